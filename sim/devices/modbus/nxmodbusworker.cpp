/*
 * Executes Run on a thread of its own and gives it waits that a stop cuts short. Stop raises
 * m_stop, wakes the thread through the pipe (WaitFor) or the condition variable (Pause), and joins
 * it. Calls for the controller go the other way, queued as events to m_context.
 */
#include "sim/devices/modbus/nxmodbusworker.h"
#include "sim/controller/nxcontroller.h"
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// ---- the thread ---------------------------------------------------------------------------------

CNxModbusWorker::CNxModbusWorker(CNxController& controller, CNxModbus::Counters& stats)
    : m_ctl(controller), m_stats(stats), m_context(std::make_unique<QObject>())
{
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
}

CNxModbusWorker::~CNxModbusWorker()
{
    Stop();
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

void CNxModbusWorker::Start()
{
    m_thread = std::thread([this] { Run(); });
}

void CNxModbusWorker::Stop()
{
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char c = 'q';
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
    {
        // The lock keeps this notify from falling between Pause's look at m_stop and its sleep,
        // which would let Pause run its full time.
        std::lock_guard lock(m_pauseMutex);
        m_pauseCv.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    // A call the thread gave up waiting for must never run: it goes with its context.
    m_context.reset();
}

bool CNxModbusWorker::OnController(const std::function<void(CNxController&)>& fn)
{
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    CNxController* ctl = &m_ctl;
    // A bare pointer to the caller's fn, which may be gone after a false return; Stop discards the
    // queued call before the controller's thread gets back to its events.
    const std::function<void(CNxController&)>* call = &fn;
    QMetaObject::invokeMethod(
        m_context.get(),
        [done, ctl, call] {
            {
                const CNxController::MemoryTurn turn(*ctl);
                (*call)(*ctl);
            }
            std::lock_guard lock(done->mutex);
            done->done = true;
            done->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(done->mutex);
    // While Stop holds the controller's thread in join, the queued call cannot run; looking at
    // m_stop every 20 ms prevents a deadlock.
    while (!done->done) {
        if (m_stop)
            return false;
        done->cv.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
}

void CNxModbusWorker::Pause(int ms)
{
    std::unique_lock lock(m_pauseMutex);
    m_pauseCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

bool CNxModbusWorker::WaitFor(int fd, short events, std::int64_t deadlineUs)
{
    while (!m_stop) {
        const std::int64_t left = deadlineUs - g_NxModbusNowUs();
        if (left <= 0)
            return false;
        pollfd fds[2] = {{fd, events, 0}, {m_wake[0], POLLIN, 0}};
        // Rounded up, so 1500 us left wait 2 ms and 1 us does not spin on a zero timeout; the 1 s
        // cap gets m_stop seen even without the pipe.
        const int n = ::poll(fds, 2, int(std::min<std::int64_t>((left + 999) / 1000, 1000)));
        if (n < 0 && errno != EINTR)
            return false;
        if (n > 0 && fds[0].revents)
            return (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
    }
    return false;
}
