/*
 * Plays a Modbus RTU slave on a pseudo-terminal, served by a thread of its own. Open starts that
 * thread; Run collects frames, lets Judge accept or refuse each request, has Reply carry out the
 * accepted ones, and writes the answer once its delay is over. Operator commands steer the thread
 * through atomics, while m_mutex guards the registers and the request log that both sides use. The
 * password has no such guard and must be set before Open. Close joins the thread before it closes
 * the descriptors.
 */
#include "sim/devices/gprs/nxgprsterminal.h"

#include "extlib/tavrin/link.h"
#include "sim/devices/modbus/nxmodbusserver.h"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Register r sits at index r - 4998 of m_registers, so 5240 is at index 242. Reply does no bounds
// check of its own and relies on Judge to keep requests within these limits.
constexpr int kFirstRegister = 4998;
constexpr int kLastRegister = 6268;
constexpr int kInfoRegister = 5240;

// The packet number of a transfer's request by its start register (0: not a transfer packet).
int GprsPacketOf(int start)
{
    // Packets start 20 registers apart: 5000 to 5100 are packets 1 to 6, 6000 is 7, 6005 to 6245
    // are 8 to 20, and 6265 is 21. Thus 5040 gives 3, while 5050 is no packet start and gives 0.
    if (start >= 5000 && start <= 5100 && (start - 5000) % 20 == 0)
        return (start - 5000) / 20 + 1;
    if (start == 6000)
        return 7;
    if (start >= 6005 && start <= 6245 && (start - 6005) % 20 == 0)
        return (start - 6005) / 20 + 8;
    return start == 6265 ? 21 : 0;
}

// The two blocks hold 120 and 269 registers; the gap between them, with the versions and the card
// number, can be read but not written.
bool GprsIsConfigRegister(int r)
{
    return (r >= 5000 && r <= 5119) || (r >= 6000 && r <= 6268);
}
}  // namespace

CNxGprsTerminal::CNxGprsTerminal() : m_registers(kLastRegister - kFirstRegister + 1, 0)
{
    // Hardware 2, software 105 and a card number of 11 digits.
    m_registers[kInfoRegister - kFirstRegister] = 2;
    // The hardware version is at 5240 and the software version at 5241; SetCard fills 5242 to
    // 5247.
    m_registers[kInfoRegister + 1 - kFirstRegister] = 105;
    SetCard(QStringLiteral("13912345678"));
}

CNxGprsTerminal::~CNxGprsTerminal()
{
    Close();
}

void CNxGprsTerminal::SetCard(const QString& card)
{
    // Cut or padded with zero bytes to exactly 12 characters, two to a register with the first in
    // the high byte: "13" becomes 0x3133 in 5242.
    const QByteArray b = card.left(12).toLatin1().leftJustified(12, '\0', true);
    // The card may be changed while Run is answering reads of the same registers.
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < 6; ++i)
        m_registers[size_t(kInfoRegister + 2 + i - kFirstRegister)] =
            std::uint16_t(std::uint8_t(b[2 * i]) << 8 | std::uint8_t(b[2 * i + 1]));
}

// path is written without a check and must not be null; error may be.
bool CNxGprsTerminal::Open(QString* path, QString* error)
{
    int master = -1, slave = -1;
    if (!g_OpenPtyLine(9600, master, slave, *path)) {
        if (error)
            *error = QStringLiteral("cannot open a pseudo-terminal for the GPRS terminal");
        return false;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    // The slave end stays open so that Run can flush it, and so that the master sees no hang-up
    // while no tool has the line open.
    m_slave = slave;
    // Must be cleared before the thread starts: after an earlier Close it is still true, and Run
    // would return at once.
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

// The thread has to end first, or it could poll a descriptor already closed and reused. Setting
// each descriptor to -1 makes a second call harmless, as when the destructor follows an explicit
// Close.
void CNxGprsTerminal::Close()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (int* fd : {&m_master, &m_slave})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

// The first rule that fails decides the exception, so the order of the checks shows on the line.
// Nothing is changed here; Reply may run only after a result of 0.
int CNxGprsTerminal::Judge(const nxmodbus::Bytes& pdu)
{
    using namespace nxmodbus;
    const int function = pdu.empty() ? 0 : pdu[0];
    if (const int ex = CheckRequest(pdu.data(), pdu.size()))
        return ex;
    if (function != 3 && function != 6 && function != 16 && function != 22 && function != 23)
        return kIllegalAddress;  // the terminal has holding registers only
    const int start = Be16(pdu.data() + 1);
    // Has to leave before the write check below, which would refuse 4998 as no configuration
    // register.
    if (function == 16 && start == kFirstRegister && Be16(pdu.data() + 3) == 4)
        return 0;  // the password: judged by its content
    const int packet = GprsPacketOf(start);
    // The test for 0 keeps ordinary requests from matching the "none" setting. With packet 3 set
    // to fail, reads and writes starting at 5040 both get exception 4.
    if (packet != 0 && packet == m_failPacket)
        return kDeviceFailure;
    // What is read, then what is written.
    int readAt = start, reads = 0, writeAt = start, writes = 0;
    switch (function) {
    case 3: reads = Be16(pdu.data() + 3); break;
    case 6:
    case 22: writes = 1; break;
    case 16: writes = Be16(pdu.data() + 3); break;
    case 23:
        reads = Be16(pdu.data() + 3);
        writeAt = Be16(pdu.data() + 5);
        writes = Be16(pdu.data() + 7);
        break;
    default: break;
    }
    // The last register is included: one register at 6268 can be read, but two would end at 6269
    // and are refused.
    if (reads && (readAt < kFirstRegister || readAt + reads - 1 > kLastRegister))
        return kIllegalAddress;
    // Only the configuration registers take writes, and only once the password unlocked them.
    for (int r = writeAt; r < writeAt + writes; ++r)
        if (!GprsIsConfigRegister(r))
            return kIllegalAddress;
    // Tested after the addresses, so a locked terminal still answers exception 2 for a bad
    // address. Function 23 is refused as a whole, its read part included.
    if (writes && !m_unlocked)
        return kDeviceFailure;
    return 0;
}

// Relies on the caller holding m_mutex; taking it again here would deadlock, as the mutex is not
// recursive.
nxmodbus::Bytes CNxGprsTerminal::Reply(const nxmodbus::Bytes& pdu)
{
    using namespace nxmodbus;
    const int function = pdu[0];
    const int start = Be16(pdu.data() + 1);
    auto reg = [this](int r) -> std::uint16_t& { return m_registers[size_t(r - kFirstRegister)]; };
    if (function == 16 && start == kFirstRegister && Be16(pdu.data() + 3) == 4) {
        // The password passes through the request only: it is stored nowhere.
        const QByteArray given(reinterpret_cast<const char*>(pdu.data() + 6), 8);
        // The stored password is padded with zero bytes to the eight that four registers carry. A
        // wrong password also locks a terminal that was unlocked before.
        m_unlocked = given == m_password.leftJustified(8, '\0', true);
        // A function 16 answer repeats just the function, start and count, which are the first
        // five bytes of the request.
        return m_unlocked ? Bytes(pdu.begin(), pdu.begin() + 5) : Exception(function, kIllegalValue);
    }
    Bytes out{std::uint8_t(function)};
    switch (function) {
    case 3: {
        const int count = Be16(pdu.data() + 3);
        out.push_back(std::uint8_t(2 * count));
        for (int r = start; r < start + count; ++r)
            PutBe16(out, reg(r));
        return out;
    }
    case 6: reg(start) = Be16(pdu.data() + 3); return pdu;
    case 16:
        for (int i = 0; i < Be16(pdu.data() + 3); ++i)
            reg(start + i) = Be16(pdu.data() + 6 + 2 * i);
        return Bytes(pdu.begin(), pdu.begin() + 5);
    case 22: {
        const std::uint16_t andMask = Be16(pdu.data() + 3), orMask = Be16(pdu.data() + 5);
        // Bits set in andMask keep their old value, the others come from orMask: 0x1234 with masks
        // 0xFF00 and 0x0056 becomes 0x1256.
        reg(start) = std::uint16_t((reg(start) & andMask) | (orMask & ~andMask));
        return pdu;
    }
    case 23: {
        const int count = Be16(pdu.data() + 3), writeAt = Be16(pdu.data() + 5), writes = Be16(pdu.data() + 7);
        // The write comes before the read, so where the two ranges overlap the answer carries the
        // new values.
        for (int i = 0; i < writes; ++i)
            reg(writeAt + i) = Be16(pdu.data() + 10 + 2 * i);
        out.push_back(std::uint8_t(2 * count));
        for (int r = start; r < start + count; ++r)
            PutBe16(out, reg(r));
        return out;
    }
    default: return Exception(function, kIllegalFunction);
    }
}

// The thread's loop: take a request, send what is due, then sleep in poll until input, a deadline
// or the next look at m_stop.
void CNxGprsTerminal::Run()
{
    using namespace nxmodbus;
    // The Modbus RTU gap of 3.5 characters in microseconds, with a floor of 2000. Ten bits at 9600
    // baud take about 1042, so the gap here is about 3.6 ms.
    CRtuReceiver receiver(std::max<std::int64_t>(CharUs(9600, 10) * 7 / 2, 2000));
    Bytes out;                // answers not yet written
    std::int64_t sendAt = 0;  // the operator's delay before an answer
    std::uint8_t buf[512];
    while (!m_stop) {
        std::int64_t now = g_NxModbusNowUs();
        RtuFrame frame;
        // No new request is taken while an answer is pending, so two answers never mix in out.
        while (out.empty() && receiver.Next(now, frame)) {
            if (frame.station != 1)
                continue;  // noise or another station
            const int function = frame.pdu.empty() ? 0 : frame.pdu[0];
            // Requests are logged before Judge has seen them, so short ones need the length checks
            // here.
            const int start = frame.pdu.size() >= 3 ? Be16(frame.pdu.data() + 1) : 0;
            // Covers the log, Judge and Reply, and is released before the write and the poll, so
            // an operator's command does not wait for the line.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(QStringLiteral("%1:%2").arg(function).arg(start));
            while (m_requests.size() > kRequestLog)
                m_requests.pop_front();
            const int refusal = Judge(frame.pdu);
            out = RtuFrameOf(1, refusal ? Exception(function, refusal) : Reply(frame.pdu));
            sendAt = now + std::int64_t(m_delayMs.load()) * 1000;
            const int packet = start >= 0 ? GprsPacketOf(start) : 0;
            int hold = packet;
            // Succeeds only for the packet chosen by the operator and resets the choice to 0, so
            // one command holds one answer and a repeat of the packet passes.
            if (packet != 0 && m_holdPacket.compare_exchange_strong(hold, 0))
                m_holding = true;
        }
        // A held answer starts its delay only once released: the peer is not taken for stuck.
        if (m_holding)
            sendAt = now + std::max<std::int64_t>(m_delayMs.load(), 1) * 1000;
        if (!out.empty() && now >= sendAt) {
            const ssize_t n = ::write(m_master, out.data(), out.size());
            // A partial write leaves the rest in out for the next turns, and a failed one leaves
            // it whole.
            if (n > 0)
                out.erase(out.begin(), out.begin() + n);
        }
        // A peer that reads no answers: what it left unread goes, so that the line is free again.
        if (!out.empty() && now >= sendAt + kStuckMs * 1000) {
            out.clear();
            ::tcflush(m_slave, TCIOFLUSH);
        }
        short events = POLLIN;
        // Asked for only when the answer is due; otherwise a writable line would wake poll at once
        // and the loop would spin through the delay.
        if (!out.empty() && now >= sendAt)
            events |= POLLOUT;
        // At most 200 ms of sleep, which bounds how long Close waits in join.
        std::int64_t wait = 200000;
        if (const std::int64_t d = receiver.DeadlineUs(); d >= 0)
            wait = std::min(wait, d - now);
        if (!out.empty())
            wait = std::min(wait, std::max<std::int64_t>(sendAt - now, 10000));
        pollfd pfd{m_master, events, 0};
        // Rounds up to whole milliseconds so that a wait of a few microseconds does not become a
        // busy loop; a deadline already past is clamped to 0.
        if (::poll(&pfd, 1, int(std::clamp<std::int64_t>((wait + 999) / 1000, 0, 200))) <= 0)
            continue;
        if (pfd.revents & POLLIN) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            // Takes the time afresh, because poll may have slept since now was read and the
            // receiver times its gaps by it.
            if (n > 0)
                receiver.Feed(buf, std::size_t(n), g_NxModbusNowUs());
        }
    }
}

// Writes both configuration blocks end to end, high byte first: 389 registers make 778 bytes, and
// register 6000 starts at byte 240.
QByteArray CNxGprsTerminal::Image() const
{
    QByteArray out;
    std::lock_guard lock(m_mutex);
    const auto add = [&](int from, int to) {
        for (int r = from; r <= to; ++r) {
            const std::uint16_t v = m_registers[size_t(r - kFirstRegister)];
            out.append(char(v >> 8));
            out.append(char(v & 0xFF));
        }
    };
    add(5000, 5119);
    add(6000, 6268);
    return out;
}

bool CNxGprsTerminal::HandleCommand(const QStringList& w, const std::function<void(const QString&)>& say)
{
    if (w.isEmpty() || w[0] != QLatin1String("gprs") || w.size() < 2)
        return false;
    if (w[1] == QLatin1String("fail-packet") && w.size() == 3) {
        bool ok = false;
        const int n = w[2].toInt(&ok);
        // 21 is the highest number GprsPacketOf returns, and 0 switches the failure off.
        if (!ok || n < 0 || n > 21)
            return false;
        m_failPacket = n;
    } else if (w[1] == QLatin1String("delay") && w.size() == 3) {
        bool ok = false;
        const int ms = w[2].toInt(&ok);
        if (!ok || ms < 0 || ms > 5000)
            return false;
        m_delayMs = ms;
    } else if (w[1] == QLatin1String("hold-packet") && w.size() == 3) {
        bool ok = false;
        const int n = w[2].toInt(&ok);
        if (!ok || n < 0 || n > 21)
            return false;
        m_holdPacket = n;
    } else if (w[1] == QLatin1String("release") && w.size() == 2) {
        // Drops a hold not yet used as well as the one in force.
        m_holdPacket = 0;
        m_holding = false;
    } else if (w[1] == QLatin1String("image") && w.size() == 2) {
        say(QStringLiteral("gprs image %1").arg(QString::fromLatin1(Image().toHex())));
    } else if (w[1] == QLatin1String("requests") && w.size() == 2) {
        // Locked until the log is cleared, so no request slips in unreported; each call thus shows
        // those since the last one.
        std::lock_guard lock(m_mutex);
        say(QStringLiteral("gprs requests %1").arg(QStringList(m_requests.begin(), m_requests.end()).join(QLatin1Char(' '))).trimmed());
        m_requests.clear();
    } else if (w[1] == QLatin1String("lock") && w.size() == 2) {
        // The tool has to send the password again before its next write.
        m_unlocked = false;
    } else {
        return false;
    }
    return true;
}

void CNxGprsTerminal::AddOptions(QCommandLineParser& p)
{
    g_NxAddGprsTerminalOptions(p);
}

int CNxGprsTerminal::Prepare(NxDeviceSetUp& setUp)
{
    // Only the default link is turned off here; the pseudo-terminal is opened in Start.
    if (setUp.options.isSet(QStringLiteral("gprs-terminal")))
        setUp.defaultLink = false;
    return 0;
}

int CNxGprsTerminal::Start(NxDeviceSetUp& setUp)
{
    return g_NxSetUpGprsTerminal(*this, setUp.options, setUp.say) ? 0 : 1;
}

void g_NxAddGprsTerminalOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("gprs-terminal"),
                 QStringLiteral("Open a pseudo-terminal with a GPRS data terminal (Modbus RTU slave 1).")});
    p.addOption({QStringLiteral("gprs-password"), QStringLiteral("The GPRS terminal's configuration password."),
                 QStringLiteral("text"), QStringLiteral("59306142")});
}

bool g_NxSetUpGprsTerminal(CNxGprsTerminal& terminal, const QCommandLineParser& p, const std::function<void(const QString&)>& say)
{
    // Without the option there is nothing to start, which counts as success.
    if (!p.isSet(QStringLiteral("gprs-terminal")))
        return true;
    // Comes before Open, whose thread reads the password without a lock.
    terminal.SetPassword(p.value(QStringLiteral("gprs-password")));
    QString path, error;
    if (!terminal.Open(&path, &error)) {
        say(error);
        return false;
    }
    say(QStringLiteral("listening gprs %1").arg(path));
    return true;
}
