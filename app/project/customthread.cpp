/*
 * Runs a worker function on its own thread, sharing one Param block with it through atomic flags.
 * Start ends an earlier worker first, and the destructor stops the current one, so the block
 * outlives the thread using it.
 */
#include "app/project/customthread.h"
#include <QEventLoop>
#include <QThread>

CCustomThread::CCustomThread() = default;

CCustomThread::~CCustomThread() { Stop(); }

int CCustomThread::Start(WorkerFunc func, void* owner)
{
    Stop();
    if (!func)
        return 0;
    m_param.pOwner = owner;
    m_param.nStop = 0;
    m_param.nSuspend = 0;
    Param* p = &m_param;
    m_thread = QThread::create([func, p] { func(p); });
    if (!m_thread) {
        m_param.pOwner = nullptr;
        return 0;
    }
    m_thread->start();
    return 1;
}

int CCustomThread::Stop()
{
    if (m_param.nStop.load())
        return 0;
    if (!m_thread)
        return 1;
    m_param.nStop = 1;
    if (!m_thread->isFinished()) {
        // Keep handling the owner thread's events (including what the worker posts or sends)
        // until the worker has ended.
        QEventLoop loop;
        // The queued quit waits in the loop's event queue, so a worker that ends just before exec
        // still ends the loop.
        QObject::connect(m_thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        if (!m_thread->isFinished())
            loop.exec();
    }
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_param.pOwner = nullptr;
    m_param.nStop = 0;
    return 1;
}

int CCustomThread::Suspend()
{
    if (!m_thread)
        return 0;
    return m_param.nSuspend.fetch_add(1);
}

int CCustomThread::Resume()
{
    if (!m_thread)
        return 0;
    int prev = m_param.nSuspend.load();
    // Lowers the count by one but not below zero: a count of 2 returns 2 and leaves 1.
    while (prev > 0 && !m_param.nSuspend.compare_exchange_weak(prev, prev - 1)) {
    }
    return prev;
}

void CCustomThread::CheckSuspend(void* param)
{
    auto* p = static_cast<Param*>(param);
    // Testing nStop here lets Stop end a suspended worker.
    while (p->nSuspend.load() > 0 && !p->nStop.load())
        QThread::msleep(5);
}
