/*
 * Turns frames into bytes and back, and packs values into their payloads, low byte first.
 * EncodeFrame lays out header, payload and CRC-32 in one buffer. On the receiving side Feed
 * appends raw bytes to a buffer and Next is called again and again, moving a read position over
 * one frame or one error per call, until it answers NeedMore. PayloadReader then takes a payload
 * apart; its first failed read sticks, so a whole record can be read before the result is checked.
 */
#include "extlib/tavrin/protocol.h"
#include <algorithm>
#include <array>
#include <cstring>

namespace tavrin {

std::size_t MaxTransferSize(int code)
{
    return code == 94 || code == 100 ? kMaxSysBlockTransferSize : kMaxTransferSize;
}

const char* FrameErrorText(FrameError e)
{
    switch (e) {
    case FrameError::None: return "none";
    case FrameError::Garbage: return "garbage";
    case FrameError::Oversized: return "oversized";
    case FrameError::BadCrc: return "bad crc";
    case FrameError::BadVersion: return "bad version";
    }
    return "?";
}

namespace {
std::array<std::uint32_t, 256> MakeCrc32Table()
{
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        // Eight steps, low bit first, give the CRC effect of one whole byte, so Crc32 needs a
        // single lookup per input byte.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p)
{
    // Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t len, std::uint32_t crc)
{
    static const auto table = MakeCrc32Table();
    // Inverting on entry and on exit lets a call continue an earlier one: passing the CRC of the
    // first part as crc gives the CRC of both parts joined.
    crc = ~crc;
    for (std::size_t i = 0; i < len; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint16_t Crc16Ccitt(const std::uint8_t* data, std::size_t len, std::uint16_t initial)
{
    std::uint16_t crc = initial;
    for (std::size_t i = 0; i < len; ++i) {
        // The byte enters at the top because this CRC works from the high bit down, the opposite
        // of Crc32.
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

Bytes EncodeFrame(const Frame& f)
{
    if (f.payload.size() > kMaxPayload)
        return {};
    Bytes b;
    b.reserve(kHeaderSize + f.payload.size() + kCrcSize);
    b.push_back(kMagic0);
    b.push_back(kMagic1);
    b.push_back(kProtocolVersion);
    b.push_back(f.flags);
    Put16(b, f.seq);
    Put16(b, f.cmd);
    Put16(b, f.status);
    // The length field counts the payload alone; a 3-byte payload makes a frame of 14 + 3 + 4 = 21
    // bytes.
    Put32(b, static_cast<std::uint32_t>(f.payload.size()));
    b.insert(b.end(), f.payload.begin(), f.payload.end());
    // The CRC covers everything written so far, header included, so it has to come last.
    Put32(b, Crc32(b.data(), b.size()));
    return b;
}

// ---------------------------------------------------------------------------------------------

void FrameDecoder::Feed(const std::uint8_t* data, std::size_t len)
{
    if (len == 0)
        return;
    // Consumed bytes are dropped only here or when the buffer runs empty; Next just advances
    // m_pos, which saves moving the rest of the buffer after every frame.
    Compact();
    m_buf.insert(m_buf.end(), data, data + len);
}

void FrameDecoder::Reset()
{
    m_buf.clear();
    m_pos = 0;
}

void FrameDecoder::Compact()
{
    if (m_pos > 0) {
        m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_pos));
        m_pos = 0;
    }
}

std::size_t FrameDecoder::PendingFrameSize() const
{
    // The start bytes are not checked here, so the size means something only after Next has
    // answered NeedMore. A claimed length above kMaxPayload also gives 0.
    if (Buffered() < kHeaderSize)
        return 0;
    const std::uint32_t len = Get32(m_buf.data() + m_pos + 10);
    return len > kMaxPayload ? 0 : kHeaderSize + len + kCrcSize;
}

FrameDecoder::Result FrameDecoder::Next(Frame& frame, FrameError& error)
{
    const std::size_t end = m_buf.size();
    // Skip to the next frame start; skipped bytes are reported as one garbage error.
    std::size_t start = m_pos;
    while (start < end) {
        // A lone kMagic0 at the very end counts as a possible start, since its partner may arrive
        // with the next Feed.
        if (m_buf[start] == kMagic0 && (start + 1 == end || m_buf[start + 1] == kMagic1))
            break;
        ++start;
    }
    // The skipped run is reported before the frame behind it is looked at: for 00 00 51 4E this
    // call moves m_pos to 2 and returns Garbage, and the next call starts at 51.
    if (start != m_pos) {
        m_pos = start;
        error = FrameError::Garbage;
        if (m_pos == end)
            Reset();
        return Result::GotError;
    }
    if (end - m_pos < kHeaderSize)
        return Result::NeedMore;
    const std::uint8_t* h = m_buf.data() + m_pos;
    if (h[2] != kProtocolVersion) {
        // Only one byte is passed over, not the claimed frame, so that a real frame beginning
        // inside the damaged bytes can still be found.
        m_pos += 1;
        error = FrameError::BadVersion;
        return Result::GotError;
    }
    const std::uint32_t len = Get32(h + 10);
    // This has to precede the wait for the full frame, or a corrupt length would keep the decoder
    // waiting for bytes that never come.
    if (len > kMaxPayload) {
        m_pos += 1;
        error = FrameError::Oversized;
        return Result::GotError;
    }
    const std::size_t total = kHeaderSize + len + kCrcSize;
    if (end - m_pos < total)
        return Result::NeedMore;
    const std::uint32_t crc = Get32(h + kHeaderSize + len);
    if (crc != Crc32(h, kHeaderSize + len)) {
        m_pos += 1;
        error = FrameError::BadCrc;
        return Result::GotError;
    }
    frame.flags = h[3];
    frame.seq = Get16(h + 4);
    frame.cmd = Get16(h + 6);
    frame.status = Get16(h + 8);
    frame.payload.assign(h + kHeaderSize, h + kHeaderSize + len);
    m_pos += total;
    if (m_pos == m_buf.size())
        Reset();
    return Result::GotFrame;
}

// ---------------------------------------------------------------------------------------------

PayloadWriter& PayloadWriter::U8(std::uint8_t v)
{
    m_data.push_back(v);
    return *this;
}
PayloadWriter& PayloadWriter::U16(std::uint16_t v)
{
    Put16(m_data, v);
    return *this;
}
PayloadWriter& PayloadWriter::U32(std::uint32_t v)
{
    Put32(m_data, v);
    return *this;
}
PayloadWriter& PayloadWriter::Raw(const std::uint8_t* data, std::size_t len)
{
    m_data.insert(m_data.end(), data, data + len);
    return *this;
}
PayloadWriter& PayloadWriter::Str(const std::string& s)
{
    // Text beyond 65535 bytes is cut, so that the u16 prefix and the bytes after it agree.
    const std::size_t n = std::min<std::size_t>(s.size(), 0xFFFF);
    U16(static_cast<std::uint16_t>(n));
    return Raw(reinterpret_cast<const std::uint8_t*>(s.data()), n);
}

bool PayloadReader::Take(std::size_t n)
{
    // Comparing with what is left, instead of adding n to m_pos, cannot overflow, as m_pos never
    // passes m_len. The position stays put; the caller advances it after reading.
    if (!m_ok || n > m_len - m_pos) {
        m_ok = false;
        return false;
    }
    return true;
}

std::uint8_t PayloadReader::U8()
{
    if (!Take(1))
        return 0;
    return m_data[m_pos++];
}
std::uint16_t PayloadReader::U16()
{
    if (!Take(2))
        return 0;
    const std::uint16_t v = Get16(m_data + m_pos);
    m_pos += 2;
    return v;
}
std::uint32_t PayloadReader::U32()
{
    if (!Take(4))
        return 0;
    const std::uint32_t v = Get32(m_data + m_pos);
    m_pos += 4;
    return v;
}
bool PayloadReader::Raw(std::uint8_t* out, std::size_t len)
{
    if (!Take(len)) {
        std::memset(out, 0, len);
        return false;
    }
    if (len)
        std::memcpy(out, m_data + m_pos, len);
    m_pos += len;
    return true;
}
Bytes PayloadReader::Raw(std::size_t len)
{
    if (!Take(len))
        return {};
    Bytes b(m_data + m_pos, m_data + m_pos + len);
    m_pos += len;
    return b;
}
std::string PayloadReader::Str(std::size_t maxLen)
{
    const std::uint16_t n = U16();
    // A text longer than maxLen fails the whole reader, although its prefix is already consumed,
    // so later reads yield zeros too.
    if (n > maxLen) {
        m_ok = false;
        return {};
    }
    if (!Take(n))
        return {};
    std::string s(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n;
    return s;
}
bool PayloadReader::CanRead(std::size_t count, std::size_t recordSize)
{
    // Dividing avoids an overflow of count * recordSize. With 20 bytes left and 7-byte records, 20
    // / 7 = 2, so a count of 3 fails. Decoders call this before they size a list from a received
    // count.
    if (!m_ok || (recordSize && count > (m_len - m_pos) / recordSize)) {
        m_ok = false;
        return false;
    }
    return true;
}

void WriteElem(PayloadWriter& w, const WireElem& e)
{
    w.U8(e.area).U32(e.index).U8(e.bit).U8(e.dataType);
}

WireElem ReadElem(PayloadReader& r)
{
    // Separate statements fix the read order to that of WriteElem. After a failed read the bit is
    // 0, not its default 0xFF, so check Ok() before using the element.
    WireElem e;
    e.area = r.U8();
    e.index = r.U32();
    e.bit = r.U8();
    e.dataType = r.U8();
    return e;
}

}  // namespace tavrin
