#pragma once
// The command objects: one per communication mode, each turning a command kind of the wizard
// into queued command codes for one station and running them one after the other on its own
// worker thread. Completed commands are posted to the owner as WM_CFG_CMD_DONE (wParam the
// record, lParam the code), failed ones as WM_CFG_CMD_FAILED (wParam the record, lParam its
// monitoring flag in bit 0 and, when the module answered with an exception instead of the
// answer asked for, the exception code in bits 8-15; 0 there means no answer came); a failure
// drops the queued commands of that station only.
#include "platform/core/messages.h"
#include "plugins/qel/core/qellink.h"
#include "plugins/qel/core/qelpack.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace qel {

enum : UINT { WM_CFG_CMD_DONE = 1176, WM_CFG_CMD_FAILED = 1179 };

// The parts of a WM_CFG_CMD_FAILED message's lParam.
inline LPARAM g_QelFailedParam(int monitoring, int exceptionCode)
{
    return LPARAM((monitoring ? 1 : 0) | ((exceptionCode & 0xFF) << 8));
}
inline int g_QelFailedMonitoring(LPARAM l)
{
    return int(l & 1);
}
inline int g_QelFailedException(LPARAM l)
{
    return int((l >> 8) & 0xFF);
}

enum QelCmdKind : int {
    emKindDownload = 1,
    emKindUpload = 2,
    emKindDiagram = 3,
    emKindMonitor = 4,
    emKindFactoryReset = 5,
    emKindPid = 6,
    emKindSelfTuning = 7,
    emKindSaveFlash = 8,
    emKindBfmLock = 9,
    emKindStartControl = 10,
    emKindMultiStage = 11,
};

// The pauses of the workers; tests shorten them.
struct QelTimings {
    std::chrono::milliseconds idle{50};          // an empty queue is looked at again after this
    std::chrono::milliseconds batchPause{500};   // between the last command of a batch and its message
    std::chrono::milliseconds retryPause{50};    // between receive attempts (MODBUS)
    std::chrono::milliseconds answerCheck{200};  // between checks of an N:N answer
    int answerChecks = 30;                       // an N:N answer missing after this many checks fails
    std::chrono::milliseconds waitLimit{60000};  // the longest a waiting kind waits for the queue
};

struct CMDINFO {
    int nCode = 0;
    CVarnConfigData* pData = nullptr;
    int nStation = 0;     // the record's station when the command was queued
    quint64 nSerial = 0;  // tells the running element from one queued later with the same code
};

class CCmdBase {
public:
    // The operating system's name of the worker thread (at most 15 characters).
    static constexpr const char* kWorkerThreadName = "qel-command";

    CCmdBase(IQelLink& link, IQelCmdPrompts& prompts, const QelTimings& timings);
    virtual ~CCmdBase();
    CCmdBase(const CCmdBase&) = delete;
    CCmdBase& operator=(const CCmdBase&) = delete;

    virtual bool CheckModule(CVarnConfigData& r) { return true; }
    void SetOwner(HWND owner);
    // Queues the codes of a kind; returns the result flag once the kind's own work is done.
    virtual std::uint8_t AddCommand(CVarnConfigData* r, int kind, bool insert) = 0;

    // Stop All: empties the queue; a running command finishes (or fails) and is reported.
    void ClearQueue();
    int QueueLength() const;
    QVector<int> QueuedCodes() const;
    std::uint8_t Result() const { return m_result.load(); }
    // The worker reads and writes a queued record only while it holds this lock, never during a
    // transfer; whoever changes a record that may be queued holds it too.
    std::unique_lock<std::mutex> LockRecords() const { return std::unique_lock(m_recordMutex); }

protected:
    enum class Where { Append, Behind };
    void Enqueue(CVarnConfigData* r, int code, Where where = Where::Append);
    // The codes of one kind go in together: a failure of the first drops them all.
    void Enqueue(CVarnConfigData* r, const QVector<int>& codes);
    // Waits until the queue is empty (false when the wait limit ran out or the object stops).
    bool WaitEmpty();
    // Waits until the BFM state has been read; false when the queue empties first.
    bool WaitBfmState();
    // The part of the module check after the type: the BFM lock state and the question.
    bool CheckUnlocked(CVarnConfigData& r, int readCode, int unlockCode);

    void Start();  // the derived constructor starts the worker once it is complete
    void Stop();   // the derived destructor stops and joins it before its parts go

    void PostDone(CVarnConfigData* r, int code);
    // exceptionCode: what the module answered instead (0: it did not answer).
    void PostFailed(CVarnConfigData* r, int exceptionCode = 0);
    // Removes the element that ran (if Stop All left it) and reports whether the queue is empty.
    bool FinishElement(quint64 serial);
    void DropStation(int station);
    // Sleeps d unless the object stops first; false when it stops.
    bool Pause(std::chrono::milliseconds d);
    bool Stopping() const;
    // The worker read the BFM lock state (wakes CheckModule).
    void SetBfmRead();

    virtual void Run() = 0;

    IQelLink& m_link;
    IQelCmdPrompts& m_prompts;
    const QelTimings m_t;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<CMDINFO> m_queue;
    std::atomic<std::uint8_t> m_result{0};
    std::atomic<bool> m_bfmRead{false};
    std::atomic<HWND> m_owner{0};
    bool m_stop = false;  // under m_mutex

private:
    mutable std::mutex m_recordMutex;
    quint64 m_serial = 0;
    std::thread m_worker;
};

// MODBUS (Qel modules behind the controller's MODBUS master) and the extension bus (Quon
// modules): the two share the worker and the kinds, and differ in their frames and images.
class CCmdFrames : public CCmdBase {
public:
    using CCmdBase::CCmdBase;
    bool CheckModule(CVarnConfigData& r) override;
    std::uint8_t AddCommand(CVarnConfigData* r, int kind, bool insert) override;

protected:
    void Run() override;
    virtual QelImage Image(int code, const CVarnConfigData& r) const = 0;
    virtual void Store(int code, const QVector<std::int16_t>& image, CVarnConfigData& r) const = 0;
    virtual bool Write(int station, const QelTransfer& t, const std::int16_t* words) = 0;
    virtual bool Read(int station, const QelTransfer& t, QVector<std::int16_t>& out) = 0;
    virtual unsigned TypeMismatchText() const = 0;
    // The exception code of the module's last answer when it refused a request (worker only).
    int m_exception = 0;

private:
    bool Execute(const CMDINFO& info);
};

class CCmdModBus final : public CCmdFrames {
public:
    CCmdModBus(IQelLink& link, IQelCmdPrompts& prompts, const QelTimings& timings = {});
    ~CCmdModBus() override;

protected:
    QelImage Image(int code, const CVarnConfigData& r) const override { return CPackModbus::Pack(code, r); }
    void Store(int code, const QVector<std::int16_t>& image, CVarnConfigData& r) const override
    {
        CPackModbus::Unpack(code, image, r);
    }
    bool Write(int station, const QelTransfer& t, const std::int16_t* words) override;
    bool Read(int station, const QelTransfer& t, QVector<std::int16_t>& out) override;
    unsigned TypeMismatchText() const override { return 57667; }

private:
    bool SendTwice(std::uint8_t* frame, int length);
};

class CCmdParallel final : public CCmdFrames {
public:
    CCmdParallel(IQelLink& link, IQelCmdPrompts& prompts, const QelTimings& timings = {});
    ~CCmdParallel() override;

protected:
    QelImage Image(int code, const CVarnConfigData& r) const override { return CPackParallel::Pack(code, r); }
    void Store(int code, const QVector<std::int16_t>& image, CVarnConfigData& r) const override
    {
        CPackParallel::Unpack(code, image, r);
    }
    bool Write(int station, const QelTransfer& t, const std::int16_t* words) override;
    bool Read(int station, const QelTransfer& t, QVector<std::int16_t>& out) override;
    unsigned TypeMismatchText() const override { return 57670; }
};

// Qel modules on the controller's N:N network, reached through its data registers: a request
// image goes to D7500-D7531, the module answers in D(7500+32s)-D(7531+32s) with its
// acknowledgement in the last word.
class CCommand final : public CCmdBase {
public:
    CCommand(IQelLink& link, IQelCmdPrompts& prompts, const QelTimings& timings = {});
    ~CCommand() override;
    bool CheckModule(CVarnConfigData& r) override;
    std::uint8_t AddCommand(CVarnConfigData* r, int kind, bool insert) override;

protected:
    void Run() override;

private:
    int Send(const CMDINFO& info);
    bool Answered(const CMDINFO& info);

    std::array<std::int16_t, CPack::kImageWords> m_image{};  // kept between commands
};

}  // namespace qel
