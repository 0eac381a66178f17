/*
 * Lets a test talk to nxsim byte by byte. StartTcp launches the simulator and gives its port,
 * CRawClient::Connect opens a connection to it, and Exchange sends a frame built by Request and
 * decodes the bytes that come back. Each descriptor has one owning CRawClient, and a move hands it
 * on. Failures come back as values (a client that is not open, false, port 0, a default Frame), so
 * callers have to check them.
 */
#pragma once
// A raw client end of the simulator's link for tests that play a hostile or greedy peer: a
// non-blocking descriptor, frames sent and read by hand, nxsim started on a free TCP port.
#include "extlib/tavrin/protocol.h"
#include "extlib/tavrin/wirehelpers.h"
#include "sim/tests/nxsimprocess.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace rawlink {
using namespace tavrin;

// A client end of the link, as raw descriptor, closed with the object.
class CRawClient {
public:
    CRawClient() = default;
    explicit CRawClient(int fd) : m_fd(fd)
    {
        struct stat st = {};
        // Remembers whether send can be used, as it works on sockets only; other descriptors are
        // written with write. A negative fd gives a client that is not open.
        m_socket = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
    }
    // The source is left with -1, so its destructor does not close the descriptor that now belongs
    // here.
    CRawClient(CRawClient&& o) noexcept : m_fd(std::exchange(o.m_fd, -1)), m_socket(o.m_socket) {}
    CRawClient& operator=(CRawClient&& o) noexcept
    {
        Close();
        m_fd = std::exchange(o.m_fd, -1);
        m_socket = o.m_socket;
        return *this;
    }
    ~CRawClient() { Close(); }
    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // Connects to 127.0.0.1:port within timeoutMs; the descriptor is non-blocking afterwards.
    static CRawClient Connect(quint16 port, int timeoutMs = 3000)
    {
        // Close-on-exec keeps a process started later from inheriting the descriptor, which would
        // hold the connection open after Close.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return {};
        // From here c owns fd, so each early return below also closes it.
        CRawClient c(fd);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            return c;
        if (errno != EINPROGRESS)
            return {};
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        // A failed connect makes the descriptor ready as well, so SO_ERROR has to tell whether the
        // connection stands. A poll result other than 1 is a timeout or an error.
        if (::poll(&p, 1, timeoutMs) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
            return {};
        return c;
    }

    // Writes all bytes within timeoutMs.
    bool Send(const QByteArray& bytes, int timeoutMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        qsizetype done = 0;
        while (done < bytes.size()) {
            const char* from = bytes.constData() + done;
            const auto len = static_cast<size_t>(bytes.size() - done);
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
            // SIGPIPE would end the test program.
            const ssize_t n = m_socket ? ::send(m_fd, from, len, MSG_NOSIGNAL) : ::write(m_fd, from, len);
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            // The time left counts from the start of the whole send: with 20000 ms allowed and
            // 19500 gone, poll waits at most 500. A poll that times out is followed by one more
            // attempt to write before the method gives up.
            const int left = timeoutMs - static_cast<int>(t.elapsed());
            pollfd p{m_fd, POLLOUT, 0};
            if (left <= 0 || ::poll(&p, 1, left) < 0)
                return false;
        }
        return true;
    }

    // Reads what arrives within waitMs (less once something came and the line went quiet);
    // closed is set when the peer ended the connection.
    QByteArray Read(int waitMs, bool* closed = nullptr)
    {
        QByteArray in;
        QElapsedTimer t;
        t.start();
        for (;;) {
            char buf[65536];
            // Reading comes before waiting, so even a waitMs of 0 collects what has already
            // arrived.
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0) {
                in.append(buf, n);
                continue;
            }
            // A read error counts as closed too, and the bytes read so far are still returned. The
            // flag is only ever set to true, so the caller must start it at false.
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                if (closed)
                    *closed = true;
                return in;
            }
            const int left = waitMs - static_cast<int>(t.elapsed());
            pollfd p{m_fd, POLLIN, 0};
            // Until something arrives the whole remaining time may pass, afterwards at most 50 ms
            // of silence: with waitMs 200 and a single answer at 30 ms, it returns at about 80 ms.
            if (left <= 0 || ::poll(&p, 1, in.isEmpty() ? left : std::min(left, 50)) <= 0)
                return in;
        }
    }

private:
    int m_fd = -1;
    bool m_socket = false;
};

inline QByteArray Request(std::uint16_t cmd, const Bytes& payload = {}, std::uint16_t seq = 1)
{
    Frame f;
    f.seq = seq;
    f.cmd = cmd;
    f.payload = payload;
    return ToQByteArray(EncodeFrame(f));
}

inline std::vector<Frame> Decode(const QByteArray& bytes)
{
    // The decoder is new on each call, so bytes must start at the beginning of a frame. Decoding
    // errors are passed over, and an incomplete frame at the end is left out.
    FrameDecoder d;
    d.Feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    std::vector<Frame> out;
    Frame f;
    FrameError e;
    FrameDecoder::Result r;
    while ((r = d.Next(f, e)) != FrameDecoder::Result::NeedMore)
        if (r == FrameDecoder::Result::GotFrame)
            out.push_back(f);
    return out;
}

// Sends one request and waits for its answer.
inline Frame Exchange(CRawClient& c, const QByteArray& request, int timeoutMs = kTestAnswerTimeoutMs)
{
    if (!c.Send(request))
        return {};
    // The input is collected over all reads and decoded again from its start, so an answer split
    // between reads is still found. The first frame is taken whatever its seq, so no earlier
    // answer may be left unread on the connection.
    QByteArray in;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        in += c.Read(100);
        const auto frames = Decode(in);
        if (!frames.empty())
            return frames.front();
    }
    return {};
}

inline quint16 StartTcp(CNxSimProcess& sim, const QString& model = QStringLiteral("NX40"), const QStringList& more = {})
{
    // Port 0 lets the system choose a free port; the number is taken from behind the last colon of
    // the first line printed.
    const QStringList lines = sim.Start(QStringList{"--model", model, "--tcp", "127.0.0.1:0"} + more, 1);
    return lines.isEmpty() ? 0 : static_cast<quint16>(lines[0].section(QLatin1Char(':'), -1).toUInt());
}

inline void RaiseOwnDescriptorLimit(rlim_t want)
{
    struct rlimit r = {};
    ::getrlimit(RLIMIT_NOFILE, &r);
    // The limit is only ever raised, and no higher than the hard limit: wanting 4096 with 1024 set
    // and a hard limit of 2048 gives 2048.
    if (r.rlim_cur < want) {
        r.rlim_cur = std::min(want, r.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
}

}  // namespace rawlink
