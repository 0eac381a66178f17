/*
 * Turns Modbus bytes into requests and requests into answers. On a serial line, bytes go into
 * Feed, which cuts them into frames by the length their function code implies and by CRC, and Next
 * hands out the finished ones. Answer runs CheckRequest, has the address map find the tables
 * behind the addresses, reads or writes them and builds the answer PDU, which RtuFrameOf or
 * TcpFrameOf then wraps. The receiver keeps its buffer, time stamps and discard flag between
 * calls, so the caller must pass times from one steady clock and keep calling Next even when no
 * new bytes come.
 */
#include "sim/devices/modbus/nxmodbusframe.h"
#include "extlib/tavrin/modbusgprs.h"
#include "sim/devices/modbus/nxmodbus.h"
#include "sim/memory/nxmemory.h"
#include <algorithm>
#include <modbus/modbus.h>

namespace nxmodbus {

std::uint16_t Crc16(const std::uint8_t* p, std::size_t n)
{
    return g_ModbusCrc16(p, n);
}

void PutBe16(Bytes& out, unsigned v)
{
    // Only the low 16 bits go out: 70000 (0x11170) is sent as 0x11 0x70.
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

int RequestPduLength(const std::uint8_t* p, std::size_t n)
{
    if (n < 1)
        return 0;
    switch (p[0]) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
        return 5;
    case 7:
    case 11:
    case 12:
    case 17:
        return 1;
    case 15:
    case 16:
        // The byte count sits at offset 5, so nothing can be told before six bytes are there. Two
        // registers written give 6 + 4 = 10.
        return n < 6 ? 0 : 6 + p[5];
    case 20:
    case 21:
        return n < 2 ? 0 : 2 + p[1];
    case 22: return 7;
    case 23: return n < 10 ? 0 : 10 + p[9];
    case 24: return 3;
    case 43: return n < 2 ? 0 : p[1] == 0x0E ? 4 : -1;
    default: return -1;
    }
}

int AnswerPduLength(const std::uint8_t* p, std::size_t n)
{
    if (n < 1)
        return 0;
    // An exception answer is the function with its top bit set and one code byte, whatever the
    // function was.
    if (p[0] & 0x80)
        return 2;
    switch (p[0]) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 12:
    case 17:
    case 20:
    case 21:
    case 23:
        return n < 2 ? 0 : 2 + p[1];
    case 5:
    case 6:
    case 8:
    case 11:
    case 15:
    case 16:
        return 5;
    case 7: return 2;
    case 22: return 7;
    // This answer carries a two-byte count, so the result can be far above kMaxPdu; callers must
    // bound it before they rely on it.
    case 24: return n < 3 ? 0 : 3 + Be16(p + 1);
    default: return -1;
    }
}

int CheckRequest(const std::uint8_t* p, std::size_t n)
{
    const int want = RequestPduLength(p, n);
    if (n < 1)
        return kIllegalFunction;
    const int f = p[0];
    const bool served = f == 1 || f == 2 || f == 3 || f == 4 || f == 5 || f == 6 || f == 15 || f == 16 || f == 22 || f == 23;
    if (!served)
        return kIllegalFunction;
    // The length must match exactly: a byte too many is refused like a byte too few. The fixed
    // offsets read below rely on this check.
    if (want <= 0 || std::size_t(want) != n)
        return kIllegalValue;
    // The shortest function served has five bytes, so offsets 3 and 4 exist here. For functions 5
    // and 6 this is the value to write, for 22 the AND mask.
    const int count = Be16(p + 3);
    switch (f) {
    case 1:
    case 2: return count >= 1 && count <= 2000 ? 0 : kIllegalValue;
    case 3:
    case 4: return count >= 1 && count <= 125 ? 0 : kIllegalValue;
    case 5: return count == 0xFF00 || count == 0 ? 0 : kIllegalValue;
    // The byte count must agree with the bit count rounded up: 10 coils need (10 + 7) / 8 = 2
    // bytes.
    case 15: return count >= 1 && count <= 1968 && p[5] == (count + 7) / 8 ? 0 : kIllegalValue;
    case 16: return count >= 1 && count <= 123 && p[5] == count * 2 ? 0 : kIllegalValue;
    case 23: {
        const int writes = Be16(p + 7);
        return count >= 1 && count <= 125 && writes >= 1 && writes <= 121 && p[9] == writes * 2 ? 0 : kIllegalValue;
    }
    default: return 0;
    }
}

Bytes Exception(int function, int code)
{
    return {std::uint8_t(function | 0x80), std::uint8_t(code)};
}

namespace {
// The table behind [address, address + count) for the function, or null when the range leaves
// the area its start falls into.
template <class T> T* MapRange(T* table, int start, int size, int address, int count)
{
    // With start 100 and size 50, address 140 takes a count of 10 (150) but not 11 (151). A null
    // table means there is no such area.
    if (!table || address < start || address + count > start + size)
        return nullptr;
    return table + (address - start);
}
}  // namespace

Bytes Answer(CNxMemory& memory, const std::uint8_t* p, std::size_t n)
{
    // The check is made here again, so the offsets used below hold even for a caller that skipped
    // it. An empty request is answered as function 0.
    if (const int ex = CheckRequest(p, n))
        return Exception(n ? p[0] : 0, ex);
    const int f = p[0];
    const int address = Be16(p + 1);
    const int count = Be16(p + 3);
    modbus_mapping_t map{};
    g_NxModbusMapping(memory, f, address, map);
    Bytes out{std::uint8_t(f)};
    switch (f) {
    case 1:
    case 2: {
        const std::uint8_t* bits = f == 1 ? MapRange(map.tab_bits, map.start_bits, map.nb_bits, address, count)
                                          : MapRange(map.tab_input_bits, map.start_input_bits, map.nb_input_bits, address, count);
        if (!bits)
            return Exception(f, kIllegalAddress);
        out.push_back(std::uint8_t((count + 7) / 8));
        // Eight elements go into a byte, lowest bit first, and any nonzero element counts as 1.
        // Ten bits give two bytes, the upper six bits of the second staying 0.
        for (int i = 0; i < count; i += 8) {
            std::uint8_t b = 0;
            for (int k = 0; k < 8 && i + k < count; ++k)
                b |= std::uint8_t((bits[i + k] ? 1 : 0) << k);
            out.push_back(b);
        }
        return out;
    }
    case 3:
    case 4: {
        const std::uint16_t* regs =
            f == 3 ? MapRange(map.tab_registers, map.start_registers, map.nb_registers, address, count)
                   : MapRange(map.tab_input_registers, map.start_input_registers, map.nb_input_registers, address, count);
        if (!regs)
            return Exception(f, kIllegalAddress);
        out.push_back(std::uint8_t(count * 2));
        for (int i = 0; i < count; ++i)
            PutBe16(out, regs[i]);
        return out;
    }
    case 5: {
        std::uint8_t* bit = MapRange(map.tab_bits, map.start_bits, map.nb_bits, address, 1);
        if (!bit)
            return Exception(f, kIllegalAddress);
        *bit = count == 0xFF00 ? 1 : 0;
        return Bytes(p, p + 5);
    }
    case 6: {
        std::uint16_t* reg = MapRange(map.tab_registers, map.start_registers, map.nb_registers, address, 1);
        if (!reg)
            return Exception(f, kIllegalAddress);
        *reg = std::uint16_t(count);
        return Bytes(p, p + 5);
    }
    case 15: {
        std::uint8_t* bits = MapRange(map.tab_bits, map.start_bits, map.nb_bits, address, count);
        if (!bits)
            return Exception(f, kIllegalAddress);
        // The data start at offset 6, lowest bit first: coil 9 of the request is bit 1 of p[7].
        for (int i = 0; i < count; ++i)
            bits[i] = (p[6 + i / 8] >> (i % 8)) & 1;
        return Bytes(p, p + 5);
    }
    case 16: {
        std::uint16_t* regs = MapRange(map.tab_registers, map.start_registers, map.nb_registers, address, count);
        if (!regs)
            return Exception(f, kIllegalAddress);
        for (int i = 0; i < count; ++i)
            regs[i] = Be16(p + 6 + 2 * i);
        return Bytes(p, p + 5);
    }
    case 22: {
        std::uint16_t* reg = MapRange(map.tab_registers, map.start_registers, map.nb_registers, address, 1);
        if (!reg)
            return Exception(f, kIllegalAddress);
        const std::uint16_t andMask = Be16(p + 3), orMask = Be16(p + 5);
        *reg = std::uint16_t((*reg & andMask) | (orMask & ~andMask));
        return Bytes(p, p + 7);
    }
    case 23: {
        // The write comes first, then the read, both checked before either is done.
        const int writeAt = Be16(p + 5), writes = Be16(p + 7);
        // The write range has its own start address and may fall into another area than the read
        // range, so it needs its own mapping.
        modbus_mapping_t wmap{};
        g_NxModbusMapping(memory, f, writeAt, wmap);
        std::uint16_t* dst = MapRange(wmap.tab_registers, wmap.start_registers, wmap.nb_registers, writeAt, writes);
        const std::uint16_t* src = MapRange(map.tab_registers, map.start_registers, map.nb_registers, address, count);
        if (!dst || !src)
            return Exception(f, kIllegalAddress);
        // src points into the table and is not a copy, so this must run before the read loop:
        // registers in both ranges are answered with their new values.
        for (int i = 0; i < writes; ++i)
            dst[i] = Be16(p + 10 + 2 * i);
        out.push_back(std::uint8_t(count * 2));
        for (int i = 0; i < count; ++i)
            PutBe16(out, src[i]);
        return out;
    }
    // A function added to the served list in CheckRequest needs a case here too, or it ends up
    // refused.
    default: return Exception(f, kIllegalFunction);
    }
}

// ---- RTU framing ---------------------------------------------------------------------------------

void CRtuReceiver::Feed(const std::uint8_t* p, std::size_t n, std::int64_t nowUs)
{
    if (n == 0)
        return;
    // The silence is judged before the new bytes are stored, otherwise the start of a new frame
    // would be glued to the remains of the old one.
    Seal(nowUs);
    if (m_discard) {
        // Skipped bytes still move the time on, so only a real pause in the stream ends the
        // discarding.
        m_lastUs = nowUs;
        return;
    }
    if (m_buf.empty())
        m_firstUs = nowUs;
    // A frame never grows past the longest one: what does is garbage up to the next silence.
    if (m_buf.size() + n > std::size_t(kMaxRtuFrame) * 2) {
        m_buf.clear();
        m_discard = true;
        ++m_dropped;
    } else {
        m_buf.insert(m_buf.end(), p, p + n);
    }
    m_lastUs = nowUs;
    Parse();
}

bool CRtuReceiver::Next(std::int64_t nowUs, RtuFrame& frame)
{
    // A frame whose function does not tell its length becomes ready only here, once the silence
    // has passed, without any further byte arriving.
    Seal(nowUs);
    Parse();
    if (m_ready.empty())
        return false;
    frame = std::move(m_ready.front());
    m_ready.pop_front();
    return true;
}

std::int64_t CRtuReceiver::DeadlineUs() const
{
    // Discarding has a deadline too, though the buffer is empty then. Frames already in m_ready do
    // not count, so the caller has to drain Next before it waits.
    return m_buf.empty() && !m_discard ? -1 : m_lastUs + m_silenceUs;
}

void CRtuReceiver::Clear()
{
    m_buf.clear();
    m_ready.clear();
    m_discard = false;
}

void CRtuReceiver::Take(std::size_t n, bool frame)
{
    if (frame) {
        RtuFrame f;
        f.station = m_buf[0];
        // n covers station, PDU and CRC, so the PDU is n - 3 bytes: a frame of 8 gives a PDU of 5.
        // Callers have checked that n is at least 4 and within the buffer.
        f.pdu.assign(m_buf.begin() + 1, m_buf.begin() + std::ptrdiff_t(n - 2));
        f.firstUs = m_firstUs;
        f.wireBytes = int(n);
        // A peer that floods the line while its last request is being answered loses the oldest.
        if (m_ready.size() >= kMaxReady) {
            m_ready.pop_front();
            ++m_dropped;
        }
        m_ready.push_back(std::move(f));
    } else {
        ++m_dropped;
    }
    m_buf.erase(m_buf.begin(), m_buf.begin() + std::ptrdiff_t(n));
}

void CRtuReceiver::Parse()
{
    auto crcOk = [this](std::size_t len) {
        // The CRC travels low byte first, unlike the other 16-bit fields. Four bytes are the least
        // a frame can have: station, function and CRC.
        return len >= 4 && len <= m_buf.size() && Crc16(m_buf.data(), len - 2) == (m_buf[len - 2] | m_buf[len - 1] << 8);
    };
    while (!m_discard && m_buf.size() >= 2) {
        const int pdu = RequestPduLength(m_buf.data() + 1, m_buf.size() - 1);
        // 0 means more bytes must come, -1 that only the silence tells the end. A length above
        // kMaxPdu, such as 6 + 250 for function 16, also waits and is dropped by Seal.
        if (pdu <= 0 || pdu > kMaxPdu)
            return;  // the silence ends it
        const std::size_t len = std::size_t(pdu) + 3;
        if (m_buf.size() < len)
            return;
        if (crcOk(len)) {
            Take(len, true);
            continue;
        }
        // Another station's answer behind its request: read whole and left.
        const int answer = AnswerPduLength(m_buf.data() + 1, m_buf.size() - 1);
        // The same bytes can have another length as an answer: function 3 with four data bytes is
        // 2 + 4 + 3 = 9 on the wire, where a request has 8.
        if (answer > 0 && crcOk(std::size_t(answer) + 3)) {
            Take(std::size_t(answer) + 3, false);
            continue;
        }
        // Garbage: everything up to the next silence goes.
        m_buf.clear();
        m_discard = true;
        ++m_dropped;
    }
}

void CRtuReceiver::Seal(std::int64_t nowUs)
{
    if ((m_buf.empty() && !m_discard) || nowUs - m_lastUs < m_silenceUs)
        return;
    // The silence ends the frame held: whole when its function does not tell its length and its
    // CRC holds, cut short otherwise.
    const int pdu = m_buf.size() >= 2 ? RequestPduLength(m_buf.data() + 1, m_buf.size() - 1) : 0;
    const std::size_t len = m_buf.size();
    // Parse has already taken frames of known length when they were complete, so what is left with
    // such a function is short or too long and counts as dropped.
    if (!m_discard && pdu < 0 && len >= 4 && len <= std::size_t(kMaxRtuFrame) &&
        Crc16(m_buf.data(), len - 2) == (m_buf[len - 2] | m_buf[len - 1] << 8))
        Take(len, true);
    else if (!m_buf.empty())
        ++m_dropped;
    m_buf.clear();
    m_discard = false;
}

Bytes RtuFrameOf(int station, const Bytes& pdu)
{
    Bytes out;
    out.reserve(pdu.size() + 3);
    out.push_back(std::uint8_t(station));
    out.insert(out.end(), pdu.begin(), pdu.end());
    const std::uint16_t crc = Crc16(out.data(), out.size());
    out.push_back(std::uint8_t(crc & 0xFF));
    out.push_back(std::uint8_t(crc >> 8));
    return out;
}

Bytes TcpFrameOf(unsigned transaction, int unit, const Bytes& pdu)
{
    Bytes out;
    out.reserve(pdu.size() + 7);
    PutBe16(out, transaction);
    PutBe16(out, 0);
    // The length field counts the unit byte and the PDU but not the six bytes before them: a PDU
    // of 5 gives 6, in a frame of 12.
    PutBe16(out, unsigned(pdu.size() + 1));
    out.push_back(std::uint8_t(unit));
    out.insert(out.end(), pdu.begin(), pdu.end());
    return out;
}

}  // namespace nxmodbus
