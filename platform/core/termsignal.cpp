#include "platform/core/termsignal.h"
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The write end of the watching pipe, -1 while nobody watches. A lock-free atomic is safe to
// read inside a signal handler.
std::atomic<int> g_termWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnTermSignal(int)
{
    const int saved = errno;
    const int fd = g_termWrite.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a request: nothing is lost by dropping this one.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}
}  // namespace

CTermSignalWatcher::CTermSignalWatcher(std::function<void()> onTerminate) : m_onTerminate(std::move(onTerminate))
{
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    int none = -1;
    if (!g_termWrite.compare_exchange_strong(none, fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    m_read = fds[0];
    m_write = fds[1];
    struct sigaction action {};
    action.sa_handler = OnTermSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &m_previous);
    m_notifier = std::make_unique<QSocketNotifier>(m_read, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { Drain(); });
}

CTermSignalWatcher::~CTermSignalWatcher()
{
    if (!m_notifier)
        return;
    ::sigaction(SIGTERM, &m_previous, nullptr);
    g_termWrite.store(-1);
    m_notifier.reset();
    ::close(m_read);
    ::close(m_write);
}

void CTermSignalWatcher::Drain()
{
    // Several signals before the loop came round are one request.
    char bytes[64];
    while (::read(m_read, bytes, sizeof bytes) > 0) {
    }
    if (m_onTerminate)
        m_onTerminate();
}
