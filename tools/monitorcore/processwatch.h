#pragma once
// The end of another process, told on the thread that made the watcher: a monitor program
// started by the environment ends with it, whichever way the environment ended (closed,
// killed, crashed). The process is held by a descriptor from the moment the watcher is made,
// so a later process that gets the same number is never taken for it.
#include <QtGlobal>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

class CProcessEndWatcher {
public:
    // onEnd is called once, from the event loop, when the process has ended (at the next turn
    // of the loop when it had already ended).
    CProcessEndWatcher(qint64 pid, std::function<void()> onEnd);
    ~CProcessEndWatcher();
    CProcessEndWatcher(const CProcessEndWatcher&) = delete;
    CProcessEndWatcher& operator=(const CProcessEndWatcher&) = delete;

private:
    void Ended();

    std::function<void()> m_onEnd;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_timer;
};
