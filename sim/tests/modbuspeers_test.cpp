// Peers that break the rules never hold up the simulated controller: clients that stop reading,
// trickle their requests or idle, requests the controller does not serve, frames for other
// stations, a master waiting on a silent slave, a GPRS tool that stops reading. nxsim runs as a
// process; the peers are raw sockets and pseudo-terminals driven by the tests or libmodbus.
#include "cmpfixture.h"
#include "extlib/gorlen/sysblockports.h"
#include "sim/devices/modbus/nxmodbusframe.h"
#include "sim/devices/modem/nxmodem.h"
#include "sim/tests/linkvalues.h"
#include "sim/tests/modbuspeer.h"
#include "simfixture.h"
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <modbus/modbus.h>
#include <poll.h>
#include <termios.h>
#include <atomic>
#include <thread>
#include <vector>

namespace sp = sysblockports;
using nxmodbus::Bytes;

namespace {
// A raw Modbus peer on a socket or a serial line: sends frames, reads answers by their length.
struct RawPeer {
    int fd = -1;
    bool tcp = true;
    ~RawPeer()
    {
        if (fd >= 0)
            ::close(fd);
    }
    static RawPeer Tcp(quint16 port, int rcvbuf = 0)
    {
        RawPeer p;
        p.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (rcvbuf)
            ::setsockopt(p.fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(p.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(p.fd);
            p.fd = -1;
        }
        return p;
    }
    static RawPeer Serial(const QString& path)
    {
        RawPeer p;
        p.tcp = false;
        p.fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (p.fd >= 0) {
            termios t{};
            ::tcgetattr(p.fd, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(p.fd, TCSANOW, &t);
        }
        return p;
    }
    RawPeer() = default;
    RawPeer(RawPeer&& o) noexcept : fd(o.fd), tcp(o.tcp) { o.fd = -1; }
    RawPeer& operator=(RawPeer&& o) noexcept
    {
        std::swap(fd, o.fd);
        std::swap(tcp, o.tcp);
        return *this;
    }

    Bytes Frame(int station, const Bytes& pdu) const
    {
        return tcp ? nxmodbus::TcpFrameOf(0x1234, station, pdu) : nxmodbus::RtuFrameOf(station, pdu);
    }
    bool Send(const Bytes& bytes) const
    {
        return (tcp ? ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) : ::write(fd, bytes.data(), bytes.size())) ==
               ssize_t(bytes.size());
    }
    // The answer PDU to a request, or empty when none came within timeoutMs.
    Bytes Ask(int station, const Bytes& pdu, int timeoutMs = 1000) const
    {
        return Send(Frame(station, pdu)) ? Read(timeoutMs) : Bytes{};
    }
    Bytes Read(int timeoutMs) const
    {
        Bytes in;
        QElapsedTimer t;
        t.start();
        const std::size_t head = tcp ? 7 : 1;
        while (t.elapsed() < timeoutMs) {
            if (in.size() > head) {
                const int n = nxmodbus::AnswerPduLength(in.data() + head, in.size() - head);
                const std::size_t whole = n > 0 ? head + std::size_t(n) + (tcp ? 0 : 2) : 0;
                if (whole && in.size() >= whole)
                    return Bytes(in.begin() + std::ptrdiff_t(head), in.begin() + std::ptrdiff_t(whole - (tcp ? 0 : 2)));
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            std::uint8_t buf[512];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                return {};
            in.insert(in.end(), buf, buf + n);
        }
        return {};
    }
};

// A libmodbus RTU client of station 1 on a port (null when it cannot open it).
modbus_t* RtuClient(const QString& path, int baud, char parity)
{
    modbus_t* ctx = modbus_new_rtu(path.toLocal8Bit().constData(), baud, parity, 8, 1);
    if (ctx && modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return nullptr;
    }
    if (ctx) {
        modbus_set_slave(ctx, 1);
        modbus_set_response_timeout(ctx, kTestAnswerTimeoutMs / 1000, 0);
    }
    return ctx;
}

Bytes ReadRegisters(int address, int count)
{
    return {3, std::uint8_t(address >> 8), std::uint8_t(address), std::uint8_t(count >> 8), std::uint8_t(count)};
}

tagPortParam SerialPort(int format, int station, bool master = false)
{
    tagPortParam p;
    p.SetFormat(std::uint8_t(format));
    p.SetFlags(tagPortParam::nModbusMark | (master ? tagPortParam::emModbusMaster : 0));
    p.SetWord(tagPortParam::nStation, std::uint16_t(station));
    return p;
}

// Format bytes of the serial ports: 115 200 baud 8N1, 19 200 baud 8E1 (the dialog's default).
constexpr int kFast = 0x0C;
constexpr int kFormat19200Even = 0x21;

class NxModbusPeers : public ::testing::Test {
protected:
    // nxsim with its link on TCP, Modbus TCP on a free port and COM1, COM2 as pseudo-terminals.
    bool Start(const QStringList& extra = {})
    {
        const QStringList said = sim.Start(
            QStringList{"--model", "NX40", "--tcp", "127.0.0.1:0", "--modbus-tcp", "127.0.0.1:0", "--com1-pty", "--com2-pty"} + extra,
            4);
        if (said.size() != 4)
            return false;
        g_PointLinkAtTcp(g_ListeningPort(said[0]));
        tcpPort = g_ListeningPort(said[1]);
        com1 = said[2].section(u' ', 2);
        com2 = said[3].section(u' ', 2);
        return true;
    }
    // The slave roles (Modbus TCP and COM1 as station 1) and a program counting its scans in D0.
    bool Configure(int com1Format, tagSysBlockInfo info = {})
    {
        sp::SetModbusTcpRole(info, sp::emTcpSlave);
        sp::SetProtocol(info, 1, emPortModbus);
        sp::SetBlock(info, 1, emPortModbus, SerialPort(com1Format, 1));
        return Download(info) && DownloadProgram() &&
               CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal) == 1;
    }
    bool Download(const tagSysBlockInfo& info)
    {
        return CCommunicater::Download(WriteFile(dir, QStringLiteral("PLCAPP.SSC"), g_SysBlockFile(info)), emCmdDownloadSysBlock, 0,
                                       emExecuteBlock, emCommandLevelNormal) == 1;
    }
    bool DownloadProgram()
    {
        QString why;
        const auto files = simcmp::Compile(QStringLiteral("LD SM0\nINC D0\nEND"), QStringLiteral("NX40"), &why);
        return !files.empty() && CCommunicater::Download(WriteFile(dir, QStringLiteral("PLCAPP.UCD"), files.at(QStringLiteral("PLCAPP.UCD"))),
                                                         emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelNormal) == 1;
    }
    int Scans() { return simlink::WatchValue("D0", emGCMDataInt).toInt(); }
    // The controller scans and its link answers.
    bool Alive()
    {
        const int before = Scans();
        return testutil::WaitFor([&] { return Scans() != before; }, 30000);
    }
    bool Said(const QString& part)
    {
        return testutil::WaitFor(
            [&] {
                said += sim.Output();
                return said.join(u'\n').contains(part);
            },
            15000);
    }
    void TearDown() override
    {
        CCommunicater::Destroy();
        sim.Kill();
    }
    CNxSimProcess sim;
    QTemporaryDir dir;
    quint16 tcpPort = 0;
    QString com1, com2;
    QStringList said;
};
}  // namespace

TEST_F(NxModbusPeers, ClientsThatStopReadingAreDroppedWhileTheControllerScans)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Configure(kFast));
    // A TCP client sends requests and never reads an answer.
    RawPeer stuck = RawPeer::Tcp(tcpPort, 4096);
    ASSERT_GE(stuck.fd, 0);
    ::fcntl(stuck.fd, F_SETFL, O_NONBLOCK);
    const Bytes request = stuck.Frame(1, ReadRegisters(0, 100));
    ModbusCtx other{modbus_new_tcp("127.0.0.1", tcpPort)};
    ASSERT_EQ(modbus_connect(other.ctx), 0);
    modbus_set_response_timeout(other.ctx, kTestAnswerTimeoutMs / 1000, 0);
    bool checked = false;
    for (int i = 0; i < 200000 && !said.join(u'\n').contains(QLatin1String("unread")); ++i) {
        const ssize_t n = ::send(stuck.fd, request.data(), request.size(), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;  // dropped
        if (n < 0)
            QThread::msleep(5);
        if (i == 300 && !checked) {
            // Thousands of answers unread: the controller scans, its link and other clients answer.
            checked = true;
            EXPECT_TRUE(Alive());
            std::uint16_t regs[100];
            EXPECT_EQ(modbus_read_registers(other.ctx, 0, 100, regs), 100);
        }
        if (i % 1000 == 0)
            said += sim.Output();
    }
    EXPECT_TRUE(checked);
    EXPECT_TRUE(Said(QStringLiteral("unread"))) << said.join(u'\n').toStdString();
    EXPECT_TRUE(Alive());

    // A serial client writes requests and stops reading the line.
    {
        RawPeer serial = RawPeer::Serial(com1);
        ASSERT_GE(serial.fd, 0);
        const Bytes frame = serial.Frame(1, ReadRegisters(0, 100));
        for (int i = 0; i < 6000 && !said.join(u'\n').contains(QLatin1String("COM1")); ++i) {
            ASSERT_EQ(::write(serial.fd, frame.data(), frame.size()), ssize_t(frame.size()));
            QThread::msleep(5);
            said += sim.Output();
        }
        EXPECT_TRUE(Said(QStringLiteral("modbus COM1"))) << said.join(u'\n').toStdString();
        EXPECT_TRUE(Alive());
    }
    // The line is free again for the next client.
    ModbusCtx next{RtuClient(com1, 115200, 'N')};
    modbus_t* rtu = next.ctx;
    ASSERT_NE(rtu, nullptr);
    std::uint16_t regs[100];
    EXPECT_TRUE(testutil::WaitFor([&] { return modbus_read_registers(rtu, 0, 100, regs) == 100; }));
}

TEST_F(NxModbusPeers, UnservedFunctionsAndCountsAreAnsweredAtOnce)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Configure(kFast));
    struct Case {
        const char* what;
        Bytes pdu;
        int exception;
    };
    const Case cases[] = {
        {"FC 7", {7}, 1},
        {"FC 8", {8, 0, 0, 0x12, 0x34}, 1},
        {"FC 11", {11}, 1},
        {"FC 20", {20, 7, 6, 0, 1, 0, 0, 0, 1}, 1},
        {"FC 24", {24, 0, 0}, 1},
        {"FC 43", {43, 0x0E, 1, 0}, 1},
        {"FC 65", {65, 1, 2, 3}, 1},
        {"FC 3 of 0", ReadRegisters(0, 0), 3},
        {"FC 3 of 126", ReadRegisters(0, 126), 3},
        {"FC 3 beyond D", ReadRegisters(7999, 2), 2},
    };
    RawPeer tcp = RawPeer::Tcp(tcpPort);
    RawPeer rtu = RawPeer::Serial(com1);
    for (const RawPeer* peer : {&tcp, &rtu})
        for (const Case& c : cases) {
            // Ignoring such a request would leave the client without any answer; the limit is
            // only how long a loaded machine may take to answer at all.
            const Bytes answer = peer->Ask(1, c.pdu, 5000);
            EXPECT_EQ(answer, (Bytes{std::uint8_t(c.pdu[0] | 0x80), std::uint8_t(c.exception)}))
                << c.what << (peer->tcp ? " over TCP" : " over RTU");
        }
    // On the serial line, a request for station 2 right before one for station 1: the controller
    // reads the first whole, leaves it and answers the second; a broadcast after another
    // station's request is carried out too.
    const Bytes both = [&] {
        Bytes b = rtu.Frame(2, ReadRegisters(0, 1));
        const Bytes mine = rtu.Frame(1, ReadRegisters(0, 2));
        b.insert(b.end(), mine.begin(), mine.end());
        return b;
    }();
    ASSERT_TRUE(rtu.Send(both));
    const Bytes answer = rtu.Read(5000);
    ASSERT_EQ(answer.size(), 6u);
    EXPECT_EQ(answer[1], 4);
    Bytes broadcast = rtu.Frame(2, ReadRegisters(0, 1));
    const Bytes write = rtu.Frame(0, {6, 0, 5, 0, 42});
    broadcast.insert(broadcast.end(), write.begin(), write.end());
    ASSERT_TRUE(rtu.Send(broadcast));
    EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("D5", emGCMDataInt) == QLatin1String("42"); }));
}

TEST_F(NxModbusPeers, ATricklingClientDelaysNobody)
{
    // The slow client's half-sent request is given far longer than any wait of the test, so it
    // is still unfinished, and the client still connected, when the quick client's answers come.
    ASSERT_TRUE(Start({"--modbus-partial-timeout", "600"}));
    ASSERT_TRUE(Configure(kFast));
    RawPeer slow = RawPeer::Tcp(tcpPort);
    const Bytes request = slow.Frame(1, ReadRegisters(0, 10));
    ModbusCtx quick{modbus_new_tcp("127.0.0.1", tcpPort)};
    ASSERT_EQ(modbus_connect(quick.ctx), 0);
    modbus_set_response_timeout(quick.ctx, kTestAnswerTimeoutMs / 1000, 0);
    // Open, with nothing to read and not dropped: a server that waited for the rest of the slow
    // client's request would have answered the quick one only after dropping the slow one.
    const auto unfinished = [&] {
        pollfd p{slow.fd, POLLIN | POLLRDHUP, 0};
        said += sim.Output();
        return ::poll(&p, 1, 0) == 0 && !said.join(u'\n').contains(QStringLiteral("half sent"));
    };
    std::uint16_t regs[10];
    for (std::size_t i = 0; i + 1 < request.size(); ++i) {  // the last byte never comes
        ASSERT_EQ(::send(slow.fd, &request[i], 1, MSG_NOSIGNAL), 1) << "byte " << i;
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(modbus_read_registers(quick.ctx, 0, 10, regs), 10) << "byte " << i;
        ASSERT_TRUE(unfinished()) << "byte " << i << "\n" << said.join(u'\n').toStdString();
        if (i == 3) {
            // A download meanwhile is answered at once; it applies the roles again, which
            // closes the clients: both come again, the slow one with its bytes so far.
            EXPECT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
            EXPECT_TRUE(DownloadProgram());
            EXPECT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
            modbus_close(quick.ctx);
            ASSERT_EQ(modbus_connect(quick.ctx), 0);
            slow = RawPeer::Tcp(tcpPort);
            ASSERT_EQ(::send(slow.fd, request.data(), 4, MSG_NOSIGNAL), 4);
        }
    }
}

TEST_F(NxModbusPeers, ARequestLeftHalfSentDropsItsClientAndNoOther)
{
    ASSERT_TRUE(Start({"--modbus-partial-timeout", "1"}));
    ASSERT_TRUE(Configure(kFast));
    RawPeer slow = RawPeer::Tcp(tcpPort);
    const Bytes request = slow.Frame(1, ReadRegisters(0, 10));
    ASSERT_EQ(::send(slow.fd, request.data(), request.size() - 1, MSG_NOSIGNAL), ssize_t(request.size() - 1));
    EXPECT_TRUE(Said(QStringLiteral("dropped: a request left half sent"))) << said.join(u'\n').toStdString();
    EXPECT_TRUE(testutil::WaitFor(
        [&] {
            char c;
            return ::recv(slow.fd, &c, 1, MSG_DONTWAIT) == 0;
        },
        kTestAnswerTimeoutMs))
        << "closed";
    RawPeer next = RawPeer::Tcp(tcpPort);
    EXPECT_EQ(next.Ask(1, ReadRegisters(0, 10), kTestAnswerTimeoutMs).size(), 2u + 20u);
}

TEST_F(NxModbusPeers, IdleClientsLeaveTheirPlacesToNewOnes)
{
    ASSERT_TRUE(Start({"--modbus-idle-timeout", "2"}));
    ASSERT_TRUE(Configure(kFast));
    std::vector<RawPeer> idle;
    for (int i = 0; i < 16; ++i) {
        idle.push_back(RawPeer::Tcp(tcpPort));
        ASSERT_GE(idle.back().fd, 0);
    }
    ModbusCtx late{modbus_new_tcp("127.0.0.1", tcpPort)};
    modbus_set_response_timeout(late.ctx, 0, 500000);
    std::uint16_t regs[1];
    // Every place is taken until the idle clients are closed, then the new client is served.
    ASSERT_TRUE(testutil::WaitFor(
        [&] {
            modbus_close(late.ctx);
            return modbus_connect(late.ctx) == 0 && modbus_read_registers(late.ctx, 0, 1, regs) == 1;
        },
        15000));
    EXPECT_TRUE(Said(QStringLiteral("idle")));
    for (RawPeer& p : idle)
        EXPECT_TRUE(p.Read(2000).empty()) << "closed";
}

namespace {
// Flooding Modbus TCP clients on one thread, each coming again as soon as it is closed: a third
// send requests ahead and never read an answer, a third send frames of random blocks (answered
// with exceptions they never read), a third leave a request half sent. Runs until stopped.
class CModbusFlood {
public:
    CModbusFlood(quint16 port, int peers) : m_port(port), m_fds(std::size_t(peers), -1)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~CModbusFlood()
    {
        m_stop = true;
        m_thread.join();
        for (int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    int Connects() const { return m_connects.load(); }

private:
    void Open(std::size_t i)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(m_port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
            ::close(fd);
            return;
        }
        m_fds[i] = fd;
        ++m_connects;
        if (i % 3 == 0) {
            // Requests queued ahead of their answers, which it never reads.
            Bytes queued;
            for (int n = 0; n < 64; ++n) {
                const Bytes request = nxmodbus::TcpFrameOf(std::uint16_t(n), 1, ReadRegisters(0, 100));
                queued.insert(queued.end(), request.begin(), request.end());
            }
            ::send(fd, queued.data(), queued.size(), MSG_NOSIGNAL);
        } else if (i % 3 == 2) {
            const Bytes half = nxmodbus::TcpFrameOf(7, 1, ReadRegisters(0, 10));
            ::send(fd, half.data(), half.size() - 3, MSG_NOSIGNAL);
        }
    }
    void Run()
    {
        std::uint32_t noise = 0x1234567u;
        while (!m_stop) {
            std::vector<pollfd> polled;
            for (std::size_t i = 0; i < m_fds.size(); ++i) {
                if (m_fds[i] < 0)
                    Open(i);
                if (m_fds[i] >= 0)
                    polled.push_back({m_fds[i], POLLRDHUP, 0});
            }
            ::poll(polled.data(), nfds_t(polled.size()), 10);
            std::size_t k = 0;
            for (std::size_t i = 0; i < m_fds.size(); ++i) {
                if (m_fds[i] < 0)
                    continue;
                const pollfd& p = polled[k++];
                bool closed = (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
                if (!closed && i % 3 == 1) {
                    Bytes block(12);
                    for (std::uint8_t& b : block) {
                        noise = noise * 1103515245u + 12345u;
                        b = std::uint8_t(noise >> 16);
                    }
                    const Bytes frame = nxmodbus::TcpFrameOf(5, 1, block);
                    if (::send(m_fds[i], frame.data(), frame.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN && errno != ENOTCONN &&
                        errno != EINPROGRESS)
                        closed = true;
                }
                if (closed) {
                    ::close(m_fds[i]);
                    m_fds[i] = -1;
                }
            }
        }
    }
    quint16 m_port;
    std::vector<int> m_fds;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connects{0};
    std::thread m_thread;
};
}  // namespace

// Ninety flooding connections take every place and keep coming back as soon as they are closed;
// a client that sends one request at a time and reads its answer gets its places and its answers
// all the same, and nxsim names every client it drops or refuses.
TEST_F(NxModbusPeers, AFloodLocksOutNoClientThatFollowsTheRules)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Configure(kFast));
    CModbusFlood flood(tcpPort, 90);
    // The places are taken and given again many times over before the client comes.
    ASSERT_TRUE(testutil::WaitFor([&] { return flood.Connects() > 200; }, 60000));
    ModbusCtx good{modbus_new_tcp("127.0.0.1", tcpPort)};
    modbus_set_response_timeout(good.ctx, kTestAnswerTimeoutMs / 1000, 0);
    int answered = 0;
    bool connected = false;
    for (int i = 0; i < 10; ++i) {
        if (!connected)
            connected = modbus_connect(good.ctx) == 0;
        std::uint16_t regs[10];
        if (connected && modbus_read_registers(good.ctx, 0, 10, regs) == 10) {
            ++answered;
        } else {
            modbus_close(good.ctx);
            connected = false;
        }
    }
    EXPECT_GE(answered, 9);
    EXPECT_TRUE(Alive());
    EXPECT_TRUE(Said(QStringLiteral("its place went to"))) << said.join(u'\n').toStdString();
    // Every client dropped or refused is named by its address and port.
    static const QRegularExpression named(QStringLiteral("^modbus client 127\\.0\\.0\\.1:\\d+ (dropped|refused): .+"));
    for (const QString& line : said) {
        if (line.startsWith(QLatin1String("modbus client"))) {
            EXPECT_TRUE(named.match(line).hasMatch()) << line.toStdString();
        }
    }
}

TEST_F(NxModbusPeers, ADownloadNeverWaitsOnASilentSlave)
{
    ASSERT_TRUE(Start());
    tagSysBlockInfo info;
    tagPortParam master = SerialPort(kFormat19200Even, 1, true);
    master.SetWord(tagPortParam::nMasterTimeout, 65535);
    sp::SetProtocol(info, 2, emPortModbus);
    sp::SetBlock(info, 2, emPortModbus, master);
    info.m_linkTables[tagSysBlockInfo::emLinkCom2].Add([] {
        CMODLINKItem it;
        it.nStation = 5;
        it.nFunction = 3;
        it.wLength = 1;
        it.wBuffer = 100;
        return it;
    }());
    RawPeer line = RawPeer::Serial(com2);
    ASSERT_TRUE(Configure(kFast, info));
    // The master's request is out; station 5 never answers.
    ASSERT_TRUE(testutil::WaitFor([&] {
        pollfd p{line.fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }));
    // STOP and a download, each within the link's time-out of 3 s, not after the master's 65 s.
    EXPECT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_TRUE(Download(info));
    EXPECT_TRUE(DownloadProgram());
    EXPECT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_TRUE(Alive());
}

// Reads of 100 registers over the serial line at 19 200 baud 8E1, one after the other. The time
// they take on the wire against what the wire needs is measured in bench/modbus_bench.cpp
// (BM_ModbusRtuRead19200).
TEST_F(NxModbusPeers, SerialReadsOfAHundredRegistersAreAnsweredOneAfterTheOther)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Configure(kFormat19200Even));
    ModbusCtx c{RtuClient(com1, 19200, 'E')};
    modbus_t* rtu = c.ctx;
    ASSERT_NE(rtu, nullptr);
    std::uint16_t regs[100];
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(modbus_read_registers(rtu, 0, 100, regs), 100);
}

// ---- the GPRS terminal -------------------------------------------------------------------------

TEST(NxGprsPeer, WritesNeedTheUnlockAndAStuckPeerNeverHoldsNxsim)
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state"));
    CNxSimProcess sim;
    const QStringList said = sim.Start({"--model", "NX40", "--gprs-terminal", "--state", state}, 1);
    ASSERT_EQ(said.size(), 1);
    RawPeer tool = RawPeer::Serial(said[0].section(u' ', 2));
    ASSERT_GE(tool.fd, 0);
    struct Case {
        const char* what;
        Bytes pdu;
        int lockedException, unlockedException;  // 0: answered
    };
    const Case cases[] = {
        {"FC 6 to a configuration register", {6, 0x13, 0x88, 0, 1}, 4, 0},
        {"FC 22 to a configuration register", {22, 0x13, 0x88, 0, 0, 0, 1}, 4, 0},
        {"FC 23 writing a configuration register", {23, 0x13, 0x88, 0, 1, 0x13, 0x89, 0, 1, 2, 0, 7}, 4, 0},
        {"FC 6 to the read-only information", {6, 0x14, 0x78, 0, 1}, 2, 2},
        {"FC 16 to the read-only information", {16, 0x14, 0x78, 0, 1, 2, 0, 1}, 2, 2},
    };
    const Bytes unlock = {16, 0x13, 0x86, 0, 4, 8, '5', '9', '3', '0', '6', '1', '4', '2'};
    for (bool unlocked : {false, true}) {
        if (unlocked) {
            ASSERT_EQ(tool.Ask(1, unlock), Bytes(unlock.begin(), unlock.begin() + 5));
        }
        for (const Case& c : cases) {
            const int ex = unlocked ? c.unlockedException : c.lockedException;
            const Bytes answer = tool.Ask(1, c.pdu);
            if (ex)
                EXPECT_EQ(answer, (Bytes{std::uint8_t(c.pdu[0] | 0x80), std::uint8_t(ex)})) << c.what << " unlocked " << unlocked;
            else
                EXPECT_EQ(answer.empty() ? 0 : answer[0], c.pdu[0]) << c.what << " unlocked " << unlocked;
        }
    }
    // The tool stops reading while it keeps asking: nxsim still ends on a termination signal.
    ::fcntl(tool.fd, F_SETFL, O_NONBLOCK);
    const Bytes read = tool.Frame(1, ReadRegisters(5000, 120));
    for (int i = 0; i < 400; ++i) {
        [[maybe_unused]] const ssize_t n = ::write(tool.fd, read.data(), read.size());
        QThread::msleep(2);
    }
    sim.Terminate();
    EXPECT_EQ(sim.WaitExit(2000), 0);
    EXPECT_TRUE(QFileInfo::exists(state));
}

TEST(NxModemPeer, ItsLogKeepsTheLatestLines)
{
    CNxModem modem;
    modem.Attach([](const QByteArray&) {}, [](const QByteArray&) {});
    for (int i = 0; i < 100000; ++i)
        modem.FromLine(QByteArray("AT\r"), 1000 + i);
    modem.FromLine(QByteArray("ATZ\r"), 200000);
    QString log;
    ASSERT_TRUE(modem.HandleCommand({QStringLiteral("modem"), QStringLiteral("log")}, [&](const QString& s) { log = s; }));
    const QStringList lines = log.section(u' ', 2).split(u'|');
    EXPECT_EQ(lines.size(), 256);
    EXPECT_EQ(lines.value(255), QStringLiteral("ATZ"));
}
