/*
 * Runs blocking work on a second thread while a local event loop keeps the calling thread's window
 * painting.
 */
#include "plugins/qel/core/qelwait.h"

#include <QEventLoop>
#include <atomic>
#include <thread>

namespace qel {

void g_RunKeepingPainted(const std::function<void()>& work)
{
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The quit is queued, so one posted between this check and exec still ends the loop.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
}

}  // namespace qel
