#pragma once
// Checks the files of ended downloads away from the controller's thread, so that the link goes
// on answering every client while a large file is looked at: the CRC-32 of every file, that a
// project's file was made for the controller's model in a form it reads, and for the system
// block whether its record reads (the record read is handed on, so that the devices take it
// without reading the file again). One file at a time, in the order they ended: beside the files
// waiting, memory holds one record being read.
#include "sim/link/nxtransfers.h"
#include <QByteArray>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct tagSysBlockInfo;

class CNxDownloadCheck {
public:
    struct Job {
        int session = 0;  // the session whose download ended
        CNxTransfers::Ended file;
        std::uint16_t model = 0;  // the controller's model code
    };
    struct Result {
        Job job;
        // The wire result: taken (1), refused (2), differs from its CRC (6), made for another
        // model or in a later form (kResOtherModel, told to a peer of link version 5).
        std::uint16_t status = 0;
        std::shared_ptr<const tagSysBlockInfo> sysBlock;  // the record of a system block taken
    };

    // ready is called on the checking thread whenever a result is there to be collected.
    explicit CNxDownloadCheck(std::function<void()> ready);
    ~CNxDownloadCheck();
    CNxDownloadCheck(const CNxDownloadCheck&) = delete;
    CNxDownloadCheck& operator=(const CNxDownloadCheck&) = delete;

    void Submit(Job job);
    // The results there, oldest first.
    std::deque<Result> Collect();
    // Files submitted whose results were not collected yet.
    bool Pending() const;
    // While held, the next check waits before it starts (a test holds the controller in the
    // middle of a download's end this way); Hold(false) lets it go.
    void Hold(bool on);
    bool Holding() const;

    // The check itself: what the controller answers for the file.
    static Result Check(Job job);

private:
    void Run();

    std::function<void()> m_ready;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Job> m_jobs;
    std::deque<Result> m_results;
    int m_checking = 0;
    bool m_hold = false;
    bool m_stop = false;
    std::thread m_thread;  // last: starts once everything above exists
};
