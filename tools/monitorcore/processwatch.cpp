/*
 * Waits for one process to end and runs a callback once. The constructor picks a descriptor
 * notifier, a zero-delay timer if the process is already gone, or a repeated check where no
 * descriptor can be had. All three lead to Ended, which silences its source before the callback
 * runs.
 */
#include "tools/monitorcore/processwatch.h"
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

CProcessEndWatcher::CProcessEndWatcher(qint64 pid, std::function<void()> onEnd) : m_onEnd(std::move(onEnd))
{
    m_timer = std::make_unique<QTimer>();
    // No process can have such a number, and kill would take it for a process group; the watcher
    // then stays idle.
    if (pid <= 0)
        return;
    // A process descriptor turns readable when its process ends.
    m_fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { Ended(); });
        return;
    }
    // Already gone: the zero timer puts the callback off until the event loop runs, so it never
    // runs inside the constructor.
    if (errno == ESRCH) {
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { Ended(); });
        m_timer->start(0);
        return;
    }
    // A system without process descriptors: asked twice a second.
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this, pid] {
        // Signal 0 only tests for existence; a refusal for lack of rights still means the process
        // lives, so just ESRCH counts.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            Ended();
    });
    m_timer->start(500);
}

CProcessEndWatcher::~CProcessEndWatcher()
{
    // The notifier must go before the descriptor it listens on is closed.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void CProcessEndWatcher::Ended()
{
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_timer->stop();
    // The callback is moved out first, so a second call finds nothing to run.
    if (auto onEnd = std::exchange(m_onEnd, nullptr))
        onEnd();
}
