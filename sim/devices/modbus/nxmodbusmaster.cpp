// The Modbus master of a serial port or of one Modbus TCP slave: the requests of a link table,
// with the data coming from or landing in the D or R registers each entry names.
#include "sim/controller/nxcontroller.h"
#include "sim/devices/modbus/nxmodbusworker.h"
#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Where an entry's data lie: R when bit 15 of the buffer field is set, else D.
struct BufferArea {
    int area;
    int first;
};
// The low 15 bits are the register number: 0x8064 is R100, 0x0064 is D100.
BufferArea BufferOf(const CMODLINKItem& item)
{
    return {(item.wBuffer & 0x8000) ? int(CElemAddr::R) : int(CElemAddr::D), item.wBuffer & 0x7FFF};
}

bool IsBitFunction(int f)
{
    return f == 1 || f == 2 || f == 5 || f == 15;
}

// Registers an entry occupies: one per register, or sixteen bits (lowest bit first) per register.
int WordsOf(const CMODLINKItem& item)
{
    // Rounded up, so 17 bits occupy two registers.
    return IsBitFunction(item.nFunction) ? (item.wLength + 15) / 16 : item.wLength;
}
}  // namespace

CNxModbusMaster::CNxModbusMaster(CNxController& controller, CNxModbus::Counters& stats, tagNxModbusLine line,
                                 const CModLinkArray& table)
    : CNxModbusWorker(controller, stats), m_line(std::move(line))
{
    // The entries are copied, so the worker's thread does not depend on the caller's table
    // afterwards. Empty slots are skipped.
    for (int i = 0; i < table.GetSize(); ++i)
        if (const CMODLINKItem* it = table.GetAt(i))
            m_items.push_back(*it);
}

CNxModbusMaster::~CNxModbusMaster()
{
    // Run uses m_line and m_items, which are destroyed before the base class's destructor runs, so
    // the thread has to be stopped here.
    Stop();
}

// Each round asks whether the controller runs, makes sure the line is open, then goes through the
// table once in order. Losing the controller or being told to stop ends the loop.
void CNxModbusMaster::Run()
{
    bool open = false;
    while (!Stopping()) {
        bool running = false;
        if (!OnController([&](CNxController& c) { running = c.IsRunning(); }))
            break;
        if (!running) {
            // A master sends nothing while the controller is stopped.
            Disconnect();
            open = false;
            Pause(50);
            continue;
        }
        if (!open) {
            // A serial port comes with its descriptor already open, so it is only checked; a TCP
            // connection is made here and again after each Disconnect.
            open = m_line.tcp ? Connect() : m_line.fd >= 0;
            if (!open) {
                Pause(kReconnectMs);
                continue;
            }
        }
        bool broken = false;
        for (const CMODLINKItem& item : m_items) {
            if (Stopping())
                break;
            // An entry with a mode is sent only while its M bit is set; the others are sent in
            // every pass.
            if (item.nMode) {
                bool set = false;
                if (!OnController([&](CNxController& c) { set = c.Memory().GetBit(CElemAddr::M, item.wTrigger); }))
                    break;
                if (!set)
                    continue;
            }
            Outcome outcome = emLineFailed;
            // Only a failed line is tried again: with retries at 2 an entry gets up to three
            // attempts, while a refusal is final at once.
            for (int attempt = 0; attempt <= m_line.retries && outcome == emLineFailed && !Stopping(); ++attempt)
                outcome = Transfer(item);
            if (Stopping())
                break;
            ++(outcome == emDone ? m_stats.exchanged : m_stats.failed);
            // The trigger is cleared after a failure as well as a success, so the entry is sent
            // once per setting and the program can see that it is over.
            if (item.nMode)
                OnController([&](CNxController& c) { c.Memory().SetBit(CElemAddr::M, item.wTrigger, false); });
            // On a serial line the pass simply goes on with the next entry.
            if (outcome == emLineFailed && m_line.tcp) {
                // A late answer would be taken for the next one: start on a new connection.
                broken = true;
                break;
            }
        }
        if (broken) {
            Disconnect();
            open = false;
            Pause(kReconnectMs);
            continue;
        }
        Pause(kPassGapMs);
    }
    Disconnect();
}

bool CNxModbusMaster::Connect()
{
    Disconnect();
    // The socket does not block, so an unreachable slave costs at most the line's time-out and not
    // the system's much longer one.
    m_sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_sock < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(m_line.port));
    // The host is kept in the machine's byte order and turned round here, like the port.
    a.sin_addr.s_addr = htonl(m_line.host);
    if (::connect(m_sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // The error stays EINPROGRESS when the wait times out, so the test below catches that case
        // along with a refused connection.
        int error = errno;
        if (error == EINPROGRESS && WaitFor(m_sock, POLLOUT, g_NxModbusNowUs() + std::int64_t(m_line.timeoutMs) * 1000)) {
            socklen_t len = sizeof error;
            ::getsockopt(m_sock, SOL_SOCKET, SO_ERROR, &error, &len);
        }
        if (error != 0) {
            Disconnect();
            return false;
        }
    }
    // Requests are small and each waits for its answer, so they must not be held back to be merged
    // with later data.
    const int one = 1;
    ::setsockopt(m_sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

void CNxModbusMaster::Disconnect()
{
    if (m_sock >= 0)
        ::close(m_sock);
    // With the descriptor reset, calling this again does nothing. The serial descriptor in m_line
    // is left open.
    m_sock = -1;
}

bool CNxModbusMaster::SendAll(const nxmodbus::Bytes& bytes, std::int64_t deadlineUs)
{
    const int fd = m_line.tcp ? m_sock : m_line.fd;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a connection closed by the slave into an error return instead of a
        // SIGPIPE, which would end the process.
        const ssize_t n = m_line.tcp ? ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL)
                                     : ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        // A full buffer or an interrupted call is no failure: the wait below gives it until the
        // deadline. When false is returned, part of the request may already be out.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (!WaitFor(fd, POLLOUT, deadlineUs))
            return false;
    }
    return true;
}

CNxModbusMaster::Outcome CNxModbusMaster::Exchange(int station, const nxmodbus::Bytes& pdu, nxmodbus::Bytes& rsp)
{
    using namespace nxmodbus;
    // One deadline covers sending and receiving together, so stray bytes or foreign answers cannot
    // prolong the exchange.
    const std::int64_t deadline = g_NxModbusNowUs() + std::int64_t(m_line.timeoutMs) * 1000;
    const int fd = m_line.tcp ? m_sock : m_line.fd;
    if (fd < 0)
        return emLineFailed;
    std::uint8_t buf[512];
    Bytes in;
    if (m_line.tcp) {
        // The number wraps from 65535 to 0, since the header has only 16 bits for it.
        const unsigned tid = ++m_transaction & 0xFFFF;
        if (!SendAll(TcpFrameOf(tid, station, pdu), deadline))
            return emLineFailed;
        for (;;) {
            // Answers of other transactions (late ones) are read whole and left.
            while (in.size() >= 7) {
                // The length counts the unit byte and the PDU, so 2 is the least. A length of 8
                // means a frame of 14 bytes with the PDU in bytes 7 to 13.
                const int length = Be16(in.data() + 4);
                if (Be16(in.data() + 2) != 0 || length < 2 || length > kMaxPdu + 1)
                    return emLineFailed;
                if (in.size() < std::size_t(6 + length))
                    break;
                if (Be16(in.data()) == tid) {
                    rsp.assign(in.begin() + 7, in.begin() + 6 + length);
                    return emDone;
                }
                in.erase(in.begin(), in.begin() + 6 + length);
            }
            if (!WaitFor(fd, POLLIN, deadline))
                return emLineFailed;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return emLineFailed;
            if (n > 0)
                in.insert(in.end(), buf, buf + n);
        }
    }
    // Serial: what the line held before the request is not its answer.
    while (::read(fd, buf, sizeof buf) > 0) {
    }
    if (!SendAll(RtuFrameOf(station, pdu), deadline))
        return emLineFailed;
    // Four characters' time, at least 1 ms: a charUs of 1042 gives 4 ms, while one of 87 would
    // round down to 0.
    if (station == 0) {
        // A broadcast has no answer: the slaves get the time to carry it out.
        Pause(int(std::max<std::int64_t>(m_line.charUs * 4 / 1000, 1)));
        rsp = pdu;
        return emDone;
    }
    for (;;) {
        while (in.size() >= 2) {
            const int length = AnswerPduLength(in.data() + 1, in.size() - 1);
            if (length == 0)
                break;
            if (length < 0 || length > kMaxPdu) {
                in.clear();  // garbled
                break;
            }
            const std::size_t whole = std::size_t(length) + 3;
            if (in.size() < whole)
                break;
            const bool crcOk = Crc16(in.data(), whole - 2) == (in[whole - 2] | in[whole - 1] << 8);
            // The CRC is judged before the station, because a station byte from a damaged frame
            // means nothing. A good frame of another station is removed alone, and what follows it
            // is still looked at.
            if (crcOk && in[0] == station) {
                rsp.assign(in.begin() + 1, in.begin() + std::ptrdiff_t(whole - 2));
                return emDone;
            }
            if (!crcOk) {
                in.clear();
                break;
            }
            in.erase(in.begin(), in.begin() + std::ptrdiff_t(whole));  // another station's
        }
        // This wait is the only way out of the loop without an answer, so the branches that throw
        // bytes away may simply go round again.
        if (!WaitFor(fd, POLLIN, deadline))
            return emLineFailed;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0 && in.size() + std::size_t(n) <= std::size_t(kMaxRtuFrame) * 2)
            in.insert(in.end(), buf, buf + n);
        else if (n > 0)
            in.clear();
        else if (n < 0 && errno == EIO)
            Pause(20);  // no peer has the line open
    }
}

CNxModbusMaster::Outcome CNxModbusMaster::Transfer(const CMODLINKItem& item)
{
    using namespace nxmodbus;
    const BufferArea buf = BufferOf(item);
    const int words = WordsOf(item);
    const int n = item.wLength;
    const int f = item.nFunction;
    const int station = item.nStation;
    // The code below counts on at least one element, for example where function 8 takes data[0].
    if (n < 1)
        return emRefused;
    bool inRange = false;
    std::vector<std::uint16_t> data(size_t(std::max(words, 1)), 0);
    const bool writes = f == 5 || f == 6 || f == 8 || f == 15 || f == 16;
    // The registers the request takes from, or the check that its answer has room.
    if (!OnController([&](CNxController& c) {
            // The range is checked for reading functions too, before anything is sent, so an
            // answer without room is never asked for.
            inRange = buf.first + words <= c.Memory().Size(buf.area);
            if (inRange && writes)
                for (int i = 0; i < words; ++i)
                    data[size_t(i)] = c.Memory().GetWord(buf.area, buf.first + i);
        }))
        return emLineFailed;
    if (!inRange)
        return emRefused;
    // One request: its answer must be the function's own of the expected length, or an
    // exception answer, which refuses the entry.
    Bytes rsp;
    auto call = [&](const Bytes& pdu, std::size_t wantLength) -> Outcome {
        rsp.clear();
        const Outcome o = Exchange(station, pdu, rsp);
        if (o != emDone || station == 0)
            return o;
        if (rsp.size() == 2 && rsp[0] == (f | 0x80))
            return emRefused;
        // A wrong length or function counts as a failed line, which Run tries again, and not as a
        // refusal.
        return rsp.size() == wantLength && rsp[0] == f ? emDone : emLineFailed;
    };
    auto request = [&](int address, int count) {
        Bytes pdu{std::uint8_t(f)};
        PutBe16(pdu, unsigned(address));
        PutBe16(pdu, unsigned(count));
        return pdu;
    };
    // Bit 17 of the entry is bit 1 of its second register.
    auto bit = [&](int i) { return (data[size_t(i / 16)] >> (i % 16)) & 1; };
    auto stored = [&](bool ok) { return ok ? emDone : emLineFailed; };
    switch (f) {
    case 1:
    case 2: {
        std::vector<std::uint8_t> bits(size_t(n), 0);
        // Long entries are split at the most one request may ask for: 4500 bits go as 2000, 2000
        // and 500, the last answer having 2 + 63 bytes.
        for (int at = 0; at < n; at += 2000) {
            const int k = std::min(n - at, 2000);
            if (const Outcome o = call(request(item.wSlaveAddr + at, k), size_t(2 + (k + 7) / 8)); o != emDone)
                return o;
            for (int i = 0; i < k; ++i)
                bits[size_t(at + i)] = (rsp[size_t(2 + i / 8)] >> (i % 8)) & 1;
        }
        // Nothing is stored until every piece has arrived, so a failure halfway leaves the
        // registers as they were. Each bit is set on its own to keep the unused ones: 20 bits
        // leave bits 4 to 15 of the second register alone.
        return stored(OnController([&](CNxController& c) {
            for (int i = 0; i < n; ++i) {
                const int w = buf.first + i / 16;
                const std::uint16_t mask = std::uint16_t(1u << (i % 16));
                const std::uint16_t now = c.Memory().GetWord(buf.area, w);
                c.Memory().SetWord(buf.area, w, bits[size_t(i)] ? std::uint16_t(now | mask) : std::uint16_t(now & ~mask));
            }
        }));
    }
    case 3:
    case 4:
        // 125 registers are 250 data bytes, the most that fits an answer; 300 go as 125, 125 and
        // 50.
        for (int at = 0; at < n; at += 125) {
            const int k = std::min(n - at, 125);
            if (const Outcome o = call(request(item.wSlaveAddr + at, k), size_t(2 + 2 * k)); o != emDone)
                return o;
            for (int i = 0; i < k && station != 0; ++i)
                data[size_t(at + i)] = Be16(rsp.data() + 2 + 2 * i);
        }
        return stored(OnController([&](CNxController& c) {
            for (int i = 0; i < n; ++i)
                c.Memory().SetWord(buf.area, buf.first + i, data[size_t(i)]);
        }));
    case 5:
    case 6:
        // One request per element. A failure stops here with the earlier elements already written,
        // and a retry starts again from the first.
        for (int i = 0; i < n; ++i) {
            const Bytes pdu = request(item.wSlaveAddr + i, f == 5 ? (bit(i) ? 0xFF00 : 0) : data[size_t(i)]);
            if (const Outcome o = call(pdu, 5); o != emDone)
                return o;
            // The slave must repeat the request byte for byte; another address or value means the
            // write cannot be taken as done.
            if (station != 0 && rsp != pdu)
                return emLineFailed;
        }
        return emDone;
    case 15:
        // 1968 bits fill 246 bytes, the limit CheckRequest also sets: 3000 bits go as 1968 and
        // 1032.
        for (int at = 0; at < n; at += 1968) {
            const int k = std::min(n - at, 1968);
            Bytes pdu = request(item.wSlaveAddr + at, k);
            pdu.push_back(std::uint8_t((k + 7) / 8));
            for (int i = 0; i < k; i += 8) {
                std::uint8_t b = 0;
                for (int j = 0; j < 8 && i + j < k; ++j)
                    b |= std::uint8_t(bit(at + i + j) << j);
                pdu.push_back(b);
            }
            if (const Outcome o = call(pdu, 5); o != emDone)
                return o;
        }
        return emDone;
    case 16:
        // 123 registers make a PDU of 6 + 246 = 252 bytes, just within kMaxPdu.
        for (int at = 0; at < n; at += 123) {
            const int k = std::min(n - at, 123);
            Bytes pdu = request(item.wSlaveAddr + at, k);
            pdu.push_back(std::uint8_t(2 * k));
            for (int i = 0; i < k; ++i)
                PutBe16(pdu, data[size_t(at + i)]);
            if (const Outcome o = call(pdu, 5); o != emDone)
                return o;
        }
        return emDone;
    case 8: {
        // Diagnostics, "return query data": the slave echoes the first buffer register.
        Bytes pdu{8, 0, 0};
        // One register is sent, whatever length the entry has.
        PutBe16(pdu, data[0]);
        if (const Outcome o = call(pdu, 5); o != emDone)
            return o;
        return station == 0 || rsp == pdu ? emDone : emLineFailed;
    }
    default: return emRefused;  // function 65 and unknown codes are not sent
    }
}
