/*
 * Runs a sampling session over the link. Start sends the channel set-up, then the run command, and
 * creates a worker that repeats PollOnce until it is told to stop or a read fails. Each poll sends
 * the waiting writes before it reads, so a write waits for at most one read and one pause. The
 * release and acquire on the ready flag carry a block's contents from one thread to the other. One
 * mutex guards the write queue and the outcomes, another the stop signal.
 */
#include "tools/monitorcore/samplingengine.h"
#include "platform/core/messages.h"
#include "tools/monitorcore/monitorkit.h"
#include "tools/monitorcore/monitorlink.h"
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <utility>

CSamplingEngine::CSamplingEngine(IOscilloLink& link) : m_link(link) {}

// The window is going: what waits is not sent.
CSamplingEngine::~CSamplingEngine() { EndWorker(); }

void CSamplingEngine::Post(WPARAM w, LPARAM l) const
{
    if (m_target)
        PostMessage(m_target, WM_MONITOR_DATA, w, l);
}

CSamplingEngine::StartResult CSamplingEngine::Start(const QVector<tagOscilloElem>& channels, unsigned periodMs, int interfaceType)
{
    // The old worker must have ended before the blocks and the setting change under it; its
    // leftover writes go out here, ahead of the clearing below.
    StopWorker();
    {
        std::lock_guard lock(m_writeMutex);
        m_writes.clear();
    }
    m_readyFlag = false;
    for (tagOscilloData& b : m_blocks) {
        b.arrVal.clear();
        b.arrType.clear();
        for (const tagOscilloElem& ch : channels)
            b.arrType.push_back(ch.nDataType);
    }
    m_filling = &m_blocks[0];
    m_ready = &m_blocks[1];
    m_interface = interfaceType;
    m_setting.arrElem = channels;
    m_setting.nRun = 1;
    // The period goes out in eighths of a millisecond: 10 ms gives 80. The largest that fits 16
    // bits is 8191 ms (65528). The granted period starts as the requested one, so Granted()
    // repeats the request unless the link changes it.
    m_setting.wPeriod = m_setting.wGranted = static_cast<std::uint16_t>(periodMs * 8);
    if (const long r = m_link.SetData(emCmdOscilloSetChannel, &m_setting); r != 1) {
        m_failure = r;
        return emSetupFailed;
    }
    if (const long r = m_link.SetData(emCmdOscilloRun, &m_setting); r != 1) {
        m_failure = r;
        return emRunFailed;
    }
    m_stop = false;
    m_worker.reset(QThread::create([this] { WorkerLoop(); }));
    // The highest priority the system grants; an ordinary user keeps the normal one.
    m_worker->start(QThread::HighestPriority);
    return emStarted;
}

void CSamplingEngine::StopWorker()
{
    EndWorker();
    SendQueuedWrites();
}

void CSamplingEngine::EndWorker()
{
    if (!m_worker)
        return;
    {
        // Set under the wait mutex, the flag cannot slip in between the worker's test and its
        // sleep, where the wake-up would be lost.
        std::lock_guard lock(m_waitMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // A worker that ended by itself after a failed read is also collected here; until then
    // IsWorkerRunning still says true.
    m_worker->wait();
    m_worker.reset();
}

void CSamplingEngine::SendStop()
{
    m_setting.nRun = 0;
    m_link.SetData(emCmdOscilloRun, &m_setting);
}

tagOscilloData* CSamplingEngine::ReadyBlock()
{
    return m_readyFlag.load(std::memory_order_acquire) ? m_ready.load(std::memory_order_relaxed) : nullptr;
}

void CSamplingEngine::ReleaseReady()
{
    if (!m_readyFlag.load(std::memory_order_acquire))
        return;
    // Emptied before the flag falls, because from then on the worker may take this block and fill
    // it.
    m_ready.load(std::memory_order_relaxed)->arrVal.clear();
    m_readyFlag.store(false, std::memory_order_release);
}

bool CSamplingEngine::WritePending() const
{
    std::lock_guard lock(m_writeMutex);
    return !m_writes.empty();
}

bool CSamplingEngine::QueueWrite(const tagElemWrite& write)
{
    std::lock_guard lock(m_writeMutex);
    if (int(m_writes.size()) >= kMaxQueuedWrites)
        return false;
    m_writes.push_back(write);
    return true;
}

void CSamplingEngine::SendQueuedWrites()
{
    std::deque<tagElemWrite> writes;
    {
        // The swap keeps the lock short: new writes can be queued during the slow link calls, and
        // WriteNow takes the same mutex, which would deadlock if it were still held.
        std::lock_guard lock(m_writeMutex);
        writes.swap(m_writes);
    }
    for (const tagElemWrite& w : writes)
        WriteNow(w);
}

long CSamplingEngine::WriteNow(const tagElemWrite& write)
{
    const long r = g_WriteElement(m_link, write);
    {
        std::lock_guard lock(m_writeMutex);
        m_outcomes.push_back({write, r});
    }
    Post(2, r != 1 ? 1 : 4);
    return r;
}

std::vector<tagWriteOutcome> CSamplingEngine::TakeWriteOutcomes()
{
    std::lock_guard lock(m_writeMutex);
    return std::exchange(m_outcomes, {});
}

bool CSamplingEngine::PollOnce()
{
    SendQueuedWrites();
    QElapsedTimer t0;
    t0.start();
    if (const long r = m_link.GetData(m_filling); r != 1) {
        m_failure = r;
        return false;
    }
    // While the window holds its block, or nothing was read, the worker keeps its own block and
    // passes it to the next read. A clear flag is what allows it to touch m_ready.
    if (!m_readyFlag.load(std::memory_order_acquire) && !m_filling->arrVal.isEmpty()) {
        tagOscilloData* full = m_filling;
        m_filling = m_ready.load(std::memory_order_relaxed);
        m_ready.store(full, std::memory_order_relaxed);
        m_readyFlag.store(true, std::memory_order_release);
        Post(1, 0);
    }
    // On a non-serial link a read of 10 ms is followed by a 30 ms wait, one of 40 ms by 5 ms; a
    // stop cuts either short.
    const int waitMs = m_interface != 0 && t0.elapsed() < 30 ? 30 : 5;
    std::unique_lock lock(m_waitMutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return m_stop.load(); });
    return true;
}

void CSamplingEngine::WorkerLoop()
{
    while (!m_stop.load()) {
        if (!PollOnce()) {
            // A read that fails once a stop has been asked for is not reported to the window.
            if (!m_stop.load())
                Post(2, 0);
            return;
        }
    }
}
