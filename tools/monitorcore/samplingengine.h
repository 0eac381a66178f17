#pragma once
// The PC side of the controller's sampling: hands the channel list and the period to the
// controller, starts and stops it, and polls the sampled records on a worker thread. The worker
// fills one of two blocks while the window empties the other: it exchanges them and posts
// WM_MONITOR_DATA (1, 0) only while the window owns no block, and the window gives its block back
// with ReleaseReady; so each block has one owner at a time and no lock is needed. A read failure
// ends the worker with (2, 0); a failed element write posts (2, 1), a written one (2, 4), and the
// window takes what became of each write with TakeWriteOutcomes. Writes asked for while
// sampling wait in a short queue for the worker; whatever the worker has not sent when it ends
// is sent by StopWorker, so a write never waits into the next run.
#include "tools/monitorcore/elemwrite.h"
#include "extlib/tavrin/communicater.h"
#include <QVector>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class IOscilloLink;
class QThread;

// A write sent to the controller and the library's result (1 = written).
struct tagWriteOutcome {
    tagElemWrite write;
    long result = 0;
};

class CSamplingEngine {
public:
    enum StartResult { emStarted = 0, emSetupFailed = 1, emRunFailed = 2 };

    explicit CSamplingEngine(IOscilloLink& link);
    // Ends the worker; the controller keeps sampling.
    ~CSamplingEngine();
    CSamplingEngine(const CSamplingEngine&) = delete;
    CSamplingEngine& operator=(const CSamplingEngine&) = delete;

    // The window the worker posts to.
    void SetTarget(HWND wnd) { m_target = wnd; }
    // Empties both blocks and the write queue, sends the channels and the period (ms x 8, 16
    // bits) and the start, and starts the worker. interfaceType 0 (serial) polls every 5 ms, the others at most every 30 ms.
    StartResult Start(const QVector<tagOscilloElem>& channels, unsigned periodMs, int interfaceType);
    // Ends the worker (waits for it) and sends the writes it left; the controller goes on sampling.
    void StopWorker();
    // Tells the controller to stop sampling.
    void SendStop();
    bool IsWorkerRunning() const { return m_worker != nullptr; }
    std::uint16_t Requested() const { return m_setting.wPeriod; }
    std::uint16_t Granted() const { return m_setting.wGranted; }
    // The data types of the channels of the run, in channel order.
    const QVector<std::int32_t>& Types() const { return m_blocks[0].arrType; }

    // The block the worker handed over, null while it has handed none; the window owns it until
    // ReleaseReady, which empties it and lets the worker hand over the next.
    tagOscilloData* ReadyBlock();
    void ReleaseReady();

    // Writes waiting for the worker (queued while sampling runs).
    bool WritePending() const;
    // Most writes that wait at once.
    static constexpr int kMaxQueuedWrites = 16;
    // False (nothing queued) when the queue is full.
    bool QueueWrite(const tagElemWrite& write);
    // Writes at once; the outcome is kept and posted as (2, 1) or (2, 4).
    long WriteNow(const tagElemWrite& write);
    // The outcomes of the writes sent since the last call, in order.
    std::vector<tagWriteOutcome> TakeWriteOutcomes();
    // The library's result of the call that failed last: the set-up or start of a run, or the
    // read that ended the worker.
    long LastFailure() const { return m_failure.load(); }

private:
    void WorkerLoop();
    bool PollOnce();
    void EndWorker();
    // Sends the queued writes in order; a failure is posted as (2, 1).
    void SendQueuedWrites();
    void Post(WPARAM w, LPARAM l) const;

    IOscilloLink& m_link;
    HWND m_target = 0;
    tagOscilloSetting m_setting;
    int m_interface = 0;
    tagOscilloData m_blocks[2];
    tagOscilloData* m_filling = &m_blocks[0];  // the worker's
    std::atomic<tagOscilloData*> m_ready{&m_blocks[1]};
    std::atomic<bool> m_readyFlag{false};
    mutable std::mutex m_writeMutex;
    std::deque<tagElemWrite> m_writes;
    std::vector<tagWriteOutcome> m_outcomes;
    std::atomic<long> m_failure{0};
    std::unique_ptr<QThread> m_worker;
    std::atomic<bool> m_stop{false};
    std::mutex m_waitMutex;
    std::condition_variable m_wake;
};
