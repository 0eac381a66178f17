/*
 * Moves bytes over non-blocking descriptors, with poll supplying the waits. CFdLink holds the
 * descriptor and does the writing, reading and flushing for both TCP and serial; the derived
 * classes differ in how they open and close it. Open sets m_fd only once every required step has
 * succeeded, so a descriptor of 0 or more means a usable link and a failed Open leaves -1. The
 * terminal set-up is shared by serial ports and by the pseudo-terminal pair of a simulated line.
 */
#include "extlib/tavrin/link.h"
#include "extlib/tavrin/protocol.h"
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Waits for the descriptor; >0 ready, 0 time-out, <0 error/hang-up.
int WaitFd(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        // A negative time would make poll wait for ever, so it is taken as no wait at all.
        const int r = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return r;
        // Tested before the error bits: a peer that sent data and then hung up raises both, and
        // the data must still be read.
        if (p.revents & events)
            return 1;
        return -1;  // POLLERR/POLLHUP/POLLNVAL without data
    }
}

speed_t BaudConstant(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    // 0 marks a rate that is not offered; it must not reach cfsetospeed, where B0 means hang up.
    default: return 0;
    }
}
}

bool g_SetTerminalFraming(int fd, int baud, int dataBits, int stopBits, int parity)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    const speed_t sp = BaudConstant(baud);
    if (sp == 0)
        return false;
    ::cfsetispeed(&t, sp);
    ::cfsetospeed(&t, sp);
    // The old size, parity, stop bits and hardware flow control are cleared first, as the lines
    // below only add bits.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // Any size other than 7 gives 8 data bits. CLOCAL lets the line work without a carrier signal.
    t.c_cflag |= (dataBits == 7 ? CS7 : CS8) | CLOCAL | CREAD;
    if (stopBits == 2)
        t.c_cflag |= CSTOPB;
    // 1 is odd and 2 is even parity; any other value means none.
    if (parity == 1)
        t.c_cflag |= PARENB | PARODD;
    else if (parity == 2)
        t.c_cflag |= PARENB;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at 0 a read never waits in the terminal; the waiting is left to poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

void CFdLink::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a second Close harmless: the number may by then belong to another descriptor.
        m_fd = -1;
    }
}

// The time limit covers the whole buffer, not each piece. On false some bytes may already have
// gone out.
bool CFdLink::Write(const std::uint8_t* data, std::size_t len, int timeoutMs)
{
    if (m_fd < 0)
        return false;
    QElapsedTimer t;
    t.start();
    std::size_t done = 0;
    while (done < len) {
        // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end
        // the program.
        const ssize_t n = ::send(m_fd, data + done, len - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // send works on sockets only, so a terminal answers ENOTSOCK and is served by write.
        if (n < 0 && errno == ENOTSOCK) {
            const ssize_t w = ::write(m_fd, data + done, len - done);
            if (w > 0) {
                done += static_cast<std::size_t>(w);
                continue;
            }
            if (w < 0 && errno != EAGAIN && errno != EINTR)
                return false;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        // The wait shrinks with the time used: of 1000 ms with 300 gone, 700 are left.
        const int left = timeoutMs - static_cast<int>(t.elapsed());
        if (left <= 0 || WaitFd(m_fd, POLLOUT, left) <= 0)
            return false;
    }
    return true;
}

int CFdLink::Read(std::uint8_t* data, std::size_t len, int timeoutMs)
{
    if (m_fd < 0)
        return -1;
    // A negative result does not return yet: the read below still tries the descriptor before the
    // link is given up.
    const int w = WaitFd(m_fd, POLLIN, timeoutMs);
    if (w == 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, data, len);
        if (n > 0)
            return static_cast<int>(n);
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing to read after a good wait is like a time-out; after a failed wait it means the
        // link is down.
        if (n < 0 && errno == EAGAIN)
            return w < 0 ? -1 : 0;
        return -1;  // end of stream or error: the peer is gone
    }
}

void CFdLink::FlushInput()
{
    // Only what has come so far: a peer that keeps sending would otherwise hold the caller here
    // for as long as it sends.
    if (m_fd < 0)
        return;
    int queued = 0;
    // Without a count from the system, one largest frame is the bound.
    if (::ioctl(m_fd, FIONREAD, &queued) != 0 || queued < 0)
        queued = int(tavrin::kMaxFrame);
    std::uint8_t buf[4096];
    while (queued > 0 && WaitFd(m_fd, POLLIN, 0) > 0) {
        // Reads no more than was counted: 5000 queued bytes go as 4096 and then 904, and what
        // arrives later stays.
        const ssize_t n = ::read(m_fd, buf, std::min(sizeof buf, static_cast<std::size_t>(queued)));
        if (n <= 0)
            break;
        queued -= static_cast<int>(n);
    }
}

bool CTcpLink::Open(int timeoutMs)
{
    Close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(m_port));
    a.sin_addr.s_addr = m_ip;  // already in network byte order
    int r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (r != 0 && errno == EINPROGRESS) {
        // A refused connection also becomes writable, so SO_ERROR must tell success from failure.
        // On a time-out r keeps its -1.
        if (WaitFd(fd, POLLOUT, timeoutMs) > 0) {
            int err = 0;
            socklen_t l = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &l);
            r = err == 0 ? 0 : -1;
        }
    }
    if (r != 0) {
        ::close(fd);
        return false;
    }
    // Sends small requests at once instead of holding them back to join them with later data.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_fd = fd;
    return true;
}

bool CTcpLink::PeerClosed() const
{
    if (m_fd < 0)
        return false;
    // POLLRDHUP also reports a peer that has only shut its sending side; the wait of 0 makes this
    // a mere look.
    pollfd p{m_fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

QString CTcpLink::Describe() const
{
    in_addr a{m_ip};
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(::inet_ntoa(a))).arg(m_port);
}

bool CSerialLink::Open(int)
{
    Close();
    m_openError = 0;
    const int fd = ::open(m_device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_openError = errno;
        return false;
    }
    // A path that opens but is no terminal, such as a plain file, is refused before anything is
    // changed on it.
    if (!::isatty(fd)) {
        m_openError = ENOTTY;
        ::close(fd);
        return false;
    }
    // The lock tells another program of the suite (or this one) that the port is taken; it goes
    // with the descriptor, so a program that ends in any way leaves the port free.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The error is saved before close, which may change errno.
        m_openError = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return false;
    }
    // An unknown baud rate fails without setting errno; clearing it first keeps an older error
    // from being reported, and EINVAL stands in.
    errno = 0;
    if (!g_SetTerminalFraming(fd, m_baud, m_dataBits, m_stopBits, m_parity)) {
        m_openError = errno != 0 ? errno : EINVAL;
        ::close(fd);
        return false;
    }
    // Programs that take no lock are kept out by the terminal itself.
    ::ioctl(fd, TIOCEXCL);
    ::tcflush(fd, TCIOFLUSH);
    // The flush before this drops bytes that were received before the new framing took effect.
    m_fd = fd;
    return true;
}

void CSerialLink::Close()
{
    // A pseudo-terminal whose far end stays open keeps the exclusive mode after this close:
    // it is given up first, so that the next opener is not refused.
    if (m_fd >= 0)
        ::ioctl(m_fd, TIOCNXCL);
    CFdLink::Close();
}

void CSerialLink::FlushInput()
{
    // The terminal's own queue is emptied first, then the base class reads away what is still
    // counted as waiting.
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIFLUSH);
    CFdLink::FlushInput();
}

bool g_OpenPtyLine(int baud, int& master, int& slave, QString& path)
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[256] = {};
    slave = -1;
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0 && ::ptsname_r(master, name, sizeof name) == 0)
        slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Also reached when the master could not be opened or prepared, as slave is still -1 then.
    // path is set only on success.
    if (slave < 0 || !g_SetTerminalFraming(slave, baud, 8, 1, 0)) {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
        master = slave = -1;
        return false;
    }
    path = QString::fromLocal8Bit(name);
    return true;
}
