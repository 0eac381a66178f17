#include "sim/devices/modbus/nxmodbusserver.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace nxmodbus;

std::int64_t g_NxModbusNowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {
constexpr std::int64_t kRetryClosedLineUs = 50000;  // a serial port nobody has open
constexpr std::size_t kTcpInputCap = 2 * kMaxTcpFrame;
// Bytes of answers in a client's socket that a client reading its answers never leaves there
// (a few answers at most).
constexpr int kUnreadInSocket = 8192;
// Requests in a row answered with an exception: a client sending what no slave serves.
constexpr int kRefusedInRow = 4;

QString PeerName(int fd)
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.ss_family != AF_INET)
        return QStringLiteral("client");
    const auto* a4 = reinterpret_cast<const sockaddr_in*>(&a);
    const std::uint32_t ip = ntohl(a4->sin_addr.s_addr);
    return QStringLiteral("%1.%2.%3.%4:%5")
        .arg(ip >> 24)
        .arg((ip >> 16) & 0xFF)
        .arg((ip >> 8) & 0xFF)
        .arg(ip & 0xFF)
        .arg(ntohs(a4->sin_port));
}
}  // namespace

// A TCP client or a serial port.
struct CNxModbusServer::Conn {
    std::uint64_t id = 0;
    int fd = -1;
    bool tcp = true;
    QString name;
    bool dead = false;
    bool counted = true;  // holds one of the places (a TCP client)
    // TCP: bytes of the requests not yet taken; the header of the request with the controller.
    Bytes in;
    std::int64_t partialSinceUs = 0;  // since when a request is half there (0: none)
    std::int64_t lastInUs = 0;
    unsigned transaction = 0;
    int unit = 0;
    bool busy = false;  // a request is with the controller
    bool backlog = false;  // more whole requests waited than one turn takes
    int refusedInRow = 0;  // its last answers were exceptions, so many in a row
    bool proven = false;   // a request of its was served (answered without an exception)
    std::int64_t acceptedUs = 0;
    Bytes out;          // answers not yet written
    // Serial port.
    int farFd = -1;
    int port = 0;
    int station = 0;
    std::int64_t charUs = 0;
    std::unique_ptr<CRtuReceiver> rtu;
    RtuFrame frame;                // the request being answered
    std::int64_t releaseUs = 0;    // the answer's last character leaves the wire then
    std::int64_t closedUntilUs = 0;
};

CNxModbusServer::CNxModbusServer(NxModbusServerLimits limits, Submit submit, Local local, Say say)
    : m_limits(limits), m_submit(std::move(submit)), m_local(std::move(local)), m_say(std::move(say))
{
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
}

CNxModbusServer::~CNxModbusServer()
{
    Stop();
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

void CNxModbusServer::AddTcp(int listenFd)
{
    m_listenFd = listenFd;
    ::fcntl(listenFd, F_SETFL, ::fcntl(listenFd, F_GETFL) | O_NONBLOCK);
}

void CNxModbusServer::AddRtu(int port, int fd, int farFd, int station, int baud, char parity, int stopBits)
{
    auto c = std::make_unique<Conn>();
    c->id = m_nextId++;
    c->fd = fd;
    c->farFd = farFd;
    c->tcp = false;
    c->port = port;
    c->name = QStringLiteral("COM%1").arg(port);
    c->station = station;
    c->charUs = CharUs(baud, CharBits(parity, stopBits));
    // The silence that ends a frame: three and a half characters, never under 2 ms, for a
    // pseudo-terminal carries bytes in bursts of its own.
    c->rtu = std::make_unique<CRtuReceiver>(std::max<std::int64_t>(c->charUs * 7 / 2, 2000));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_conns.push_back(std::move(c));
}

void CNxModbusServer::Start()
{
    m_stop = false;
    m_thread = std::thread([this] {
        // By its name in the thread lists of top and ps (and where a benchmark pins it).
        ::pthread_setname_np(::pthread_self(), "nxsim-modbus");
        Run();
    });
}

void CNxModbusServer::Stop()
{
    m_stop = true;
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    for (auto& c : m_conns)
        if (c->tcp && c->fd >= 0)
            ::close(c->fd);
    m_conns.clear();
    m_clientCount = 0;
}

void CNxModbusServer::Wake()
{
    if (m_wake[1] >= 0) {
        const char c = 'w';
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
}

void CNxModbusServer::Deliver(std::uint64_t client, Bytes pdu)
{
    {
        std::lock_guard lock(m_mutex);
        m_answers.emplace_back(client, std::move(pdu));
    }
    Wake();
}

void CNxModbusServer::Drop(Conn& c, const QString& why)
{
    if (c.dead)
        return;
    if (m_say)
        m_say(QStringLiteral("modbus %1 %2").arg(c.tcp ? QStringLiteral("client %1 dropped:").arg(c.name) : c.name, why));
    if (c.tcp) {
        c.dead = true;
        return;
    }
    // A serial port stays: what nobody read goes, on both ends of the line.
    c.out.clear();
    c.rtu->Clear();
    ::tcflush(c.fd, TCIOFLUSH);
    if (c.farFd >= 0)
        ::tcflush(c.farFd, TCIOFLUSH);
}

CNxModbusServer::Conn* CNxModbusServer::PlaceForNewcomer(std::int64_t now, QString& why)
{
    // Clients that break the rules first, the oldest of them (the ones in the list the longest);
    // then the oldest that has not had a request served yet (nothing proves it a client at all);
    // then the one silent the longest, once past the grace. A client that sends a request at a
    // time and reads its answers keeps its place.
    Conn* unproven = nullptr;
    Conn* idle = nullptr;
    for (auto& cp : m_conns) {
        Conn& c = *cp;
        if (!c.tcp || c.dead)
            continue;
        if (c.partialSinceUs) {
            why = QStringLiteral("a request left half sent");
            return &c;
        }
        // Answers waiting here, or more in the socket than a client that reads ever leaves there.
        int queued = 0;
        if (::ioctl(c.fd, SIOCOUTQ, &queued) != 0)
            queued = 0;
        if (!c.out.empty() || queued > kUnreadInSocket) {
            why = QStringLiteral("%1 bytes of answers unread").arg(c.out.size() + std::size_t(std::max(queued, 0)));
            return &c;
        }
        // Bytes of a next request while one is with the controller, or more whole requests than
        // a turn took: a client that waits for its answers sends nothing meanwhile.
        if (c.backlog || (c.busy && !c.in.empty())) {
            why = QStringLiteral("requests sent ahead of their answers");
            return &c;
        }
        if (c.refusedInRow >= kRefusedInRow) {
            why = QStringLiteral("%1 requests in a row refused").arg(c.refusedInRow);
            return &c;
        }
        if (!c.proven && !c.busy && !unproven)
            unproven = &c;
        const bool silent = !c.busy && c.in.empty() && now - c.lastInUs > std::int64_t(m_limits.idleGraceMs) * 1000;
        if (silent && (!idle || c.lastInUs < idle->lastInUs))
            idle = &c;
    }
    if (unproven) {
        why = QStringLiteral("no request served in %1 ms").arg((now - unproven->acceptedUs) / 1000);
        return unproven;
    }
    if (idle)
        why = QStringLiteral("idle for %1 ms").arg((now - idle->lastInUs) / 1000);
    return idle;
}

bool CNxModbusServer::Accept()
{
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return false;
    if (m_clientCount >= m_limits.maxClients) {
        // Every place is taken: the newcomer takes the place of a client that breaks the rules
        // or idles, or is refused; either is named.
        QString why;
        Conn* victim = PlaceForNewcomer(g_NxModbusNowUs(), why);
        if (!victim) {
            if (m_say)
                m_say(QStringLiteral("modbus client %1 refused: %2 clients connected, each waiting for or reading its answers")
                          .arg(PeerName(fd))
                          .arg(m_clientCount.load()));
            ::close(fd);
            return true;
        }
        Drop(*victim, QStringLiteral("%1; its place went to %2").arg(why, PeerName(fd)));
        // Its place is free at once; the connection itself closes with the others that broke
        // the rules, before the next wait.
        ::shutdown(victim->fd, SHUT_RDWR);
        --m_clientCount;
        victim->counted = false;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    // The kernel holds no more unread answers than a few hundred: the output cap tells the rest.
    const int sendBuffer = 32 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    auto c = std::make_unique<Conn>();
    c->id = m_nextId++;
    c->fd = fd;
    c->name = PeerName(fd);
    c->lastInUs = c->acceptedUs = g_NxModbusNowUs();
    m_conns.push_back(std::move(c));
    ++m_clientCount;
    return true;
}

void CNxModbusServer::Queue(Conn& c, const Bytes& pdu, std::int64_t now)
{
    if (c.tcp) {
        const Bytes frame = TcpFrameOf(c.transaction, c.unit, pdu);
        c.out.insert(c.out.end(), frame.begin(), frame.end());
    } else {
        const Bytes frame = RtuFrameOf(c.station, pdu);
        c.out.insert(c.out.end(), frame.begin(), frame.end());
        // On a wire the answer ends after the request, three and a half characters of silence
        // and its own characters.
        const std::int64_t wire = c.charUs * (c.frame.wireBytes + std::int64_t(frame.size())) + c.charUs * 7 / 2;
        c.releaseUs = std::max(now, c.frame.firstUs + wire);
    }
    ++m_answered;
    c.refusedInRow = !pdu.empty() && (pdu[0] & 0x80) ? c.refusedInRow + 1 : 0;
    c.proven = c.proven || c.refusedInRow == 0;
    const std::size_t cap = c.tcp ? m_limits.tcpOutputCap : m_limits.rtuOutputCap;
    if (c.out.size() > cap)
        Drop(c, QStringLiteral("%1 bytes of answers unread").arg(c.out.size()));
    else
        Flush(c, now);
}

void CNxModbusServer::Flush(Conn& c, std::int64_t now)
{
    if (c.dead || c.out.empty() || (!c.tcp && now < c.releaseUs))
        return;
    const ssize_t n = c.tcp ? ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL) : ::write(c.fd, c.out.data(), c.out.size());
    if (n > 0)
        c.out.erase(c.out.begin(), c.out.begin() + n);
    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && c.tcp)
        c.dead = true;
}

void CNxModbusServer::ReadTcp(Conn& c, std::int64_t now)
{
    std::uint8_t buf[4096];
    const std::size_t room = kTcpInputCap - std::min(kTcpInputCap, c.in.size());
    if (room == 0)
        return;
    const ssize_t n = ::recv(c.fd, buf, std::min(room, sizeof buf), 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        c.dead = true;  // the client went
        return;
    }
    if (n < 0)
        return;
    c.in.insert(c.in.end(), buf, buf + n);
    c.lastInUs = now;
}

void CNxModbusServer::ReadRtu(Conn& c, std::int64_t now)
{
    std::uint8_t buf[512];
    for (;;) {
        const ssize_t n = ::read(c.fd, buf, sizeof buf);
        if (n > 0) {
            c.rtu->Feed(buf, std::size_t(n), now);
            continue;
        }
        if (n < 0 && errno == EIO)
            c.closedUntilUs = now + kRetryClosedLineUs;  // no peer has the line open
        return;
    }
}

// Takes the next whole requests of a client, when it has none with the controller, up to the
// budget of one turn: a client that sends ahead of its answers waits for the others' turn.
void CNxModbusServer::Serve(Conn& c, std::int64_t now)
{
    c.backlog = false;
    for (int taken = 0; !c.dead && !c.busy; ++taken) {
        if (c.tcp && taken >= m_limits.serveBudget) {
            c.backlog = c.in.size() >= 7;
            return;
        }
        Bytes pdu;
        if (c.tcp) {
            if (c.in.size() < 7) {
                c.partialSinceUs = c.in.empty() ? 0 : (c.partialSinceUs ? c.partialSinceUs : now);
                return;
            }
            const int length = Be16(c.in.data() + 4);
            if (Be16(c.in.data() + 2) != 0 || length < 2 || length > kMaxPdu + 1) {
                Drop(c, QStringLiteral("not a Modbus TCP frame"));
                return;
            }
            if (c.in.size() < std::size_t(6 + length)) {
                if (!c.partialSinceUs)
                    c.partialSinceUs = now;
                return;
            }
            c.transaction = Be16(c.in.data());
            c.unit = c.in[6];
            pdu.assign(c.in.begin() + 7, c.in.begin() + 6 + length);
            c.in.erase(c.in.begin(), c.in.begin() + 6 + length);
            c.partialSinceUs = 0;
        } else {
            RtuFrame f;
            if (!c.rtu->Next(now, f))
                return;
            if (f.station != c.station && f.station != 0)
                continue;  // another station's
            c.frame = std::move(f);
            pdu = c.frame.pdu;
        }
        const bool broadcast = !c.tcp && c.frame.station == 0;
        if (const int ex = CheckRequest(pdu.data(), pdu.size())) {
            if (!broadcast)
                Queue(c, Exception(pdu.empty() ? 0 : pdu[0], ex), now);
            continue;
        }
        if (Bytes answer; !broadcast && m_local && m_local(pdu, answer)) {
            Queue(c, answer, now);
            continue;
        }
        c.busy = true;
        m_submit(c.id, std::move(pdu));
    }
}

void CNxModbusServer::TakeAnswers(std::int64_t now)
{
    std::vector<std::pair<std::uint64_t, Bytes>> answers;
    {
        std::lock_guard lock(m_mutex);
        answers.swap(m_answers);
    }
    for (auto& [id, pdu] : answers) {
        const auto it = std::find_if(m_conns.begin(), m_conns.end(), [id = id](const auto& c) { return c->id == id; });
        if (it == m_conns.end())
            continue;  // the client went meanwhile
        Conn& c = **it;
        c.busy = false;
        if (!c.tcp && c.frame.station == 0)
            continue;  // a broadcast is carried out, never answered
        Queue(c, pdu, now);
    }
}

void CNxModbusServer::Run()
{
    std::vector<pollfd> fds;
    std::vector<Conn*> owners;
    while (!m_stop) {
        std::int64_t now = g_NxModbusNowUs();
        TakeAnswers(now);
        // Serve, then close what broke the rules.
        std::int64_t deadline = now + 1000000;
        for (auto& cp : m_conns) {
            Conn& c = *cp;
            Serve(c, now);
            Flush(c, now);
            if (c.tcp && !c.dead) {
                if (c.partialSinceUs && now - c.partialSinceUs > std::int64_t(m_limits.partialMs) * 1000)
                    Drop(c, QStringLiteral("a request left half sent"));
                else if (!c.busy && c.out.empty() && now - c.lastInUs > std::int64_t(m_limits.idleMs) * 1000)
                    Drop(c, QStringLiteral("idle"));
            }
            if (c.tcp) {
                if (c.partialSinceUs)
                    deadline = std::min(deadline, c.partialSinceUs + std::int64_t(m_limits.partialMs) * 1000 + 1000);
                deadline = std::min(deadline, c.lastInUs + std::int64_t(m_limits.idleMs) * 1000 + 1000);
                if (c.backlog)
                    deadline = now;  // the rest of its requests in the next turn
            } else {
                if (const std::int64_t d = c.rtu->DeadlineUs(); d >= 0)
                    deadline = std::min(deadline, d);
                if (!c.out.empty())
                    deadline = std::min(deadline, c.releaseUs);
                if (c.closedUntilUs > now)
                    deadline = std::min(deadline, c.closedUntilUs);
            }
        }
        for (auto it = m_conns.begin(); it != m_conns.end();) {
            if ((*it)->dead) {
                ::close((*it)->fd);
                if ((*it)->counted)
                    --m_clientCount;
                it = m_conns.erase(it);
            } else {
                ++it;
            }
        }
        fds.clear();
        owners.clear();
        fds.push_back({m_wake[0], POLLIN, 0});
        owners.push_back(nullptr);
        if (m_listenFd >= 0) {
            fds.push_back({m_listenFd, POLLIN, 0});
            owners.push_back(nullptr);
        }
        for (auto& cp : m_conns) {
            Conn& c = *cp;
            short events = 0;
            if (c.tcp ? c.in.size() < kTcpInputCap : c.closedUntilUs <= now)
                events |= POLLIN;
            if (!c.out.empty() && (c.tcp || now >= c.releaseUs))
                events |= POLLOUT;
            fds.push_back({c.fd, events, 0});
            owners.push_back(&c);
        }
        const int timeoutMs = int(std::clamp<std::int64_t>((deadline - now + 999) / 1000, 0, 1000));
        if (::poll(fds.data(), nfds_t(fds.size()), timeoutMs) < 0 && errno != EINTR)
            break;
        now = g_NxModbusNowUs();
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (m_listenFd >= 0 && (fds[1].revents & POLLIN))
            for (int i = 0; i < 8 && Accept(); ++i) {
            }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            Conn* c = owners[i];
            if (!c || !fds[i].revents)
                continue;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                if (c->tcp)
                    ReadTcp(*c, now);
                else if (fds[i].revents & POLLIN)
                    ReadRtu(*c, now);
                else
                    c->closedUntilUs = now + kRetryClosedLineUs;  // the far end is closed
            }
            if (fds[i].revents & POLLOUT)
                Flush(*c, now);
        }
    }
}
