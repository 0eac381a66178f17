#pragma once
// An end of the process asked for from outside (SIGTERM: a shutdown, `kill`) handed to the event
// loop, so that the program can end as it ends when the user closes it. The signal handler only
// writes a byte into a pipe; a socket notifier reads it on the thread that made the watcher and
// calls the handler there. One watcher watches at a time; when it goes, the signal's earlier
// handling comes back.
#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

class CTermSignalWatcher {
public:
    explicit CTermSignalWatcher(std::function<void()> onTerminate);
    ~CTermSignalWatcher();
    CTermSignalWatcher(const CTermSignalWatcher&) = delete;
    CTermSignalWatcher& operator=(const CTermSignalWatcher&) = delete;

    // False when another watcher watches or the pipe could not be made (the signal then keeps
    // its earlier handling).
    bool IsWatching() const { return m_notifier != nullptr; }

private:
    void Drain();

    std::function<void()> m_onTerminate;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_read = -1;
    int m_write = -1;
    struct sigaction m_previous {};
};
