#pragma once
// Runs one worker function for an owner window and stops it cooperatively: the worker polls the
// stop flag, and Stop waits for it while the user-interface thread keeps handling its messages,
// so the owner stays responsive and the worker may still post or send to it.
#include <atomic>
#include <memory>

class QThread;

class CCustomThread {
public:
    // The block the worker receives.
    struct Param {
        void* pOwner = nullptr;
        std::atomic<int> nStop{0};
        std::atomic<int> nSuspend{0};
    };
    using WorkerFunc = unsigned (*)(void* param);  // param is a Param*

    CCustomThread();
    virtual ~CCustomThread();
    CCustomThread(const CCustomThread&) = delete;
    CCustomThread& operator=(const CCustomThread&) = delete;

    // Stops a previous worker, then starts func(&param). FALSE when the thread cannot start.
    int Start(WorkerFunc func, void* owner);
    // 0 while a stop is already under way; 1 when no worker runs (any more).
    int Stop();
    // Suspension is cooperative: a worker that calls CheckSuspend waits while suspended.
    // Both return the previous suspend count; 0 without a worker.
    int Suspend();
    int Resume();
    bool IsRunning() const { return m_thread != nullptr; }
    bool IsStopping() const { return m_param.nStop.load() != 0; }
    void* GetOwner() const { return m_param.pOwner; }

    // For workers: true when the worker should end.
    static bool ShouldStop(void* param) { return static_cast<Param*>(param)->nStop.load() != 0; }
    // For workers: blocks while the helper is suspended (returns at once when a stop begins).
    static void CheckSuspend(void* param);

private:
    QThread* m_thread = nullptr;
    Param m_param;
};
