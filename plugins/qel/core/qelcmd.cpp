/*
 * Runs station commands one at a time on a worker thread and carries them over the controller link
 * as MODBUS or extension-bus frames. AddCommand queues codes on the caller's thread; Run takes the
 * front one, moves words between record and module, and posts the outcome to the owner window. One
 * mutex guards the queue and the stop flag, a second the records, and neither is held during a
 * transfer. Callers that need a result sleep until the queue empties, so they must not run on the
 * worker itself.
 */
#include "plugins/qel/core/qelcmd.h"
#include "plugins/qel/core/qelfiles.h"

#include <pthread.h>

#include <algorithm>
#include <iterator>

namespace qel {

CCmdBase::CCmdBase(IQelLink& link, IQelCmdPrompts& prompts, const QelTimings& timings)
    : m_link(link), m_prompts(prompts), m_t(timings)
{}

CCmdBase::~CCmdBase()
{
    // The derived destructor must have called Stop by now: the overrides that Run calls are
    // already gone here, and destroying a joinable std::thread terminates the program.
    Q_ASSERT(!m_worker.joinable());
}

void CCmdBase::Start()
{
    m_worker = std::thread([this] {
        // Named so that a thread list (top -H, a debugger, /proc) tells the wizard's worker apart.
        pthread_setname_np(pthread_self(), kWorkerThreadName);
        Run();
    });
}

void CCmdBase::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that a waiter cannot test the flag, miss the change and then
        // sleep through the notification.
        m_stop = true;
    }
    m_cv.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

bool CCmdBase::Stopping() const
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

bool CCmdBase::Pause(std::chrono::milliseconds d)
{
    std::unique_lock lock(m_mutex);
    return !m_cv.wait_for(lock, d, [this] { return m_stop; });
}

void CCmdBase::SetOwner(HWND owner)
{
    m_owner = owner;
}

void CCmdBase::SetBfmRead()
{
    {
        std::lock_guard lock(m_mutex);
        m_bfmRead = true;
    }
    m_cv.notify_all();
}

void CCmdBase::Enqueue(CVarnConfigData* r, int code, Where where)
{
    {
        std::lock_guard lock(m_mutex);
        const CMDINFO info{code, r, r ? r->nStation : 0, ++m_serial};
        // The front element stays in the queue while it runs, so Behind goes in at index 1: with
        // 40 running and 39 waiting, adding 41 gives 40, 41, 39.
        if (where == Where::Behind && !m_queue.empty())
            m_queue.insert(m_queue.begin() + 1, info);
        else
            m_queue.push_back(info);
    }
    m_cv.notify_all();
}

void CCmdBase::Enqueue(CVarnConfigData* r, const QVector<int>& codes)
{
    {
        std::lock_guard lock(m_mutex);
        for (int c : codes)
            m_queue.push_back(CMDINFO{c, r, r ? r->nStation : 0, ++m_serial});
    }
    m_cv.notify_all();
}

void CCmdBase::ClearQueue()
{
    {
        std::lock_guard lock(m_mutex);
        // This removes the running element as well, so a waiter can wake while that transfer is
        // still going on.
        m_queue.clear();
    }
    m_cv.notify_all();
}

int CCmdBase::QueueLength() const
{
    std::lock_guard lock(m_mutex);
    return int(m_queue.size());
}

QVector<int> CCmdBase::QueuedCodes() const
{
    std::lock_guard lock(m_mutex);
    QVector<int> codes;
    for (const CMDINFO& i : m_queue)
        codes.push_back(i.nCode);
    return codes;
}

bool CCmdBase::WaitEmpty()
{
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, m_t.waitLimit, [this] { return m_stop || m_queue.empty(); }) && !m_stop;
}

bool CCmdBase::WaitBfmState()
{
    std::unique_lock lock(m_mutex);
    m_cv.wait_for(lock, m_t.waitLimit, [this] { return m_stop || m_bfmRead || m_queue.empty(); });
    return m_bfmRead && !m_stop;
}

bool CCmdBase::CheckUnlocked(CVarnConfigData& r, int readCode, int unlockCode)
{
    // Cleared before the read is queued, so that a state read for an earlier check cannot end the
    // wait.
    m_bfmRead = false;
    Enqueue(&r, readCode, Where::Behind);
    if (!WaitBfmState())
        return false;
    bool unlocked = false;
    {
        const auto lock = LockRecords();
        unlocked = r.bfmUnlock == 1;
    }
    if (unlocked)
        return true;
    if (!m_prompts.ConfirmUnlock()) {
        m_result = 0;
        m_prompts.Status(57669);
        return false;
    }
    {
        const auto lock = LockRecords();
        // Set before the unlock command is queued, because the worker packs its words from the
        // record when the command runs.
        r.bfmUnlock = 1;
    }
    Enqueue(&r, unlockCode, Where::Behind);
    return WaitEmpty() && m_result == 1;
}

bool CCmdBase::FinishElement(quint64 serial)
{
    std::lock_guard lock(m_mutex);
    // Searched by serial instead of popping the front: ClearQueue may have removed the element
    // during its transfer, and a command queued since with the same code must stay.
    const auto it = std::find_if(m_queue.begin(), m_queue.end(), [serial](const CMDINFO& i) { return i.nSerial == serial; });
    if (it != m_queue.end())
        m_queue.erase(it);
    return m_queue.empty();
}

void CCmdBase::DropStation(int station)
{
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_queue, [station](const CMDINFO& i) { return !i.pData || i.nStation == station; });
    }
    m_cv.notify_all();
}

void CCmdBase::PostDone(CVarnConfigData* r, int code)
{
    PostMessage(m_owner, WM_CFG_CMD_DONE, WPARAM(r), LPARAM(code));
}

void CCmdBase::PostFailed(CVarnConfigData* r, int exceptionCode)
{
    std::uint8_t monitoring = 0;
    {
        const auto lock = LockRecords();
        monitoring = r->monitoring;
    }
    PostMessage(m_owner, WM_CFG_CMD_FAILED, WPARAM(r), g_QelFailedParam(monitoring, exceptionCode));
}

// MODBUS and the extension bus ---------------------------------------------------------------

void CCmdFrames::Run()
{
    for (;;) {
        CMDINFO info;
        {
            std::unique_lock lock(m_mutex);
            if (m_stop)
                return;
            if (m_queue.empty()) {
                m_cv.wait_for(lock, m_t.idle, [this] { return m_stop || !m_queue.empty(); });
                continue;
            }
            // Copied but left in the queue, so that, unless ClearQueue ran, an empty queue means
            // the last command has finished and not merely been taken.
            info = m_queue.front();
            if (!info.pData) {
                m_queue.pop_front();
                continue;
            }
        }
        m_result = 0;
        m_exception = 0;
        if (Execute(info)) {
            // Set before the element leaves the queue, since a caller waiting for the empty queue
            // reads the result next.
            m_result = 1;
            // Only a command that leaves the queue empty pauses: of the download codes 1 to 5,
            // with nothing else queued, four are posted at once and the fifth after 500 ms by
            // default. A stop during the pause ends the worker without a message.
            if (FinishElement(info.nSerial) && !Pause(m_t.batchPause))
                return;
            m_cv.notify_all();
            PostDone(info.pData, info.nCode);
        } else {
            // A transfer cut short because the object goes is no failure of the module: the
            // owner may already work with the next mode's object.
            if (Stopping())
                return;
            FinishElement(info.nSerial);
            DropStation(info.nStation);
            PostFailed(info.pData, m_exception);
        }
    }
}

bool CCmdFrames::Execute(const CMDINFO& info)
{
    // The queue holds a bare pointer, so the record must stay alive until its command has ended.
    CVarnConfigData& r = *info.pData;
    const int code = info.nCode;
    const int station = info.nStation;
    QelImage img;
    {
        const auto lock = LockRecords();
        // Packed in one go under the lock, which is released before the transfers; a later change
        // to the record cannot mix old and new words.
        img = Image(code, r);
    }
    if (!g_IsReadCode(code)) {
        qsizetype pos = 0;
        // The transfers share one run of words: counts of 10 and 6 take words 0-9 and 10-15. When
        // a block fails, the ones before it have already been sent.
        for (const QelTransfer& t : img.transfers) {
            if (!Write(station, t, img.words.constData() + pos))
                return false;
            pos += t.count;
        }
        return true;
    }
    QVector<std::int16_t> read;
    read.reserve(img.WordCount());
    for (const QelTransfer& t : img.transfers)
        if (!Read(station, t, read))
            return false;
    {
        const auto lock = LockRecords();
        Store(code, read, r);
    }
    // Comes after Store, because the woken CheckUnlocked reads bfmUnlock from the record straight
    // away.
    if (code == 38)
        SetBfmRead();
    return true;
}

// Blocks the caller, first for the type and then for the lock state and perhaps the user's answer.
// The first wait needs the whole queue to empty, so commands queued for other stations delay it
// too.
bool CCmdFrames::CheckModule(CVarnConfigData& r)
{
    Enqueue(&r, 41, Where::Behind);
    if (!WaitEmpty() || m_result == 0)
        return false;
    int configured = 0, reported = 0;
    {
        const auto lock = LockRecords();
        configured = r.nType;
        reported = r.reportedType;
    }
    if (configured != reported) {
        m_prompts.TypeMismatch(TypeMismatchText(), configured, reported);
        return false;
    }
    return CheckUnlocked(r, 38, 22);
}

std::uint8_t CCmdFrames::AddCommand(CVarnConfigData* r, int kind, bool insert)
{
    if (!r)
        return 0;
    auto checked = [&] { return CheckModule(*r); };
    // A kind that only queues its command answers 1 once queued: the command's own result comes
    // later with its done or failed message, and the worker's last result would be a race here.
    switch (kind) {
    case emKindDownload: Enqueue(r, {1, 2, 3, 4, 5}); break;
    case emKindUpload: Enqueue(r, {33, 34, 35, 36, 37}); break;
    case emKindDiagram: Enqueue(r, 40, insert ? Where::Behind : Where::Append); break;
    case emKindMonitor: Enqueue(r, 39); break;
    case emKindFactoryReset:
        if (!checked())
            return 0;
        Enqueue(r, 17);
        WaitEmpty();
        break;
    case emKindPid:
        if (!checked())
            return 0;
        Enqueue(r, 23, Where::Behind);
        return 1;
    case emKindSelfTuning:
        if (!checked())
            return 0;
        Enqueue(r, 20);
        return 1;
    case emKindSaveFlash:
        if (!checked())
            return 0;
        Enqueue(r, 18);
        WaitEmpty();
        break;
    case emKindBfmLock:
        Enqueue(r, 22);
        WaitEmpty();
        break;
    case emKindStartControl:
        if (!checked())
            return 0;
        Enqueue(r, 19, Where::Behind);
        return 1;
    case emKindMultiStage:
        if (!checked())
            return 0;
        Enqueue(r, 21);
        return 1;
    default: break;
    }
    return m_result;
}

// MODBUS frames: 0x00 and a request byte ahead of the station's own MODBUS request.

CCmdModBus::CCmdModBus(IQelLink& link, IQelCmdPrompts& prompts, const QelTimings& timings) : CCmdFrames(link, prompts, timings)
{
    // Started from this constructor and not the base one, because the worker calls this class's
    // overrides.
    Start();
}

CCmdModBus::~CCmdModBus()
{
    Stop();
}

bool CCmdModBus::SendTwice(std::uint8_t* frame, int length)
{
    return m_link.ExtendSend(frame, length, length) == 1 || m_link.ExtendSend(frame, length, length) == 1;
}

bool CCmdModBus::Write(int station, const QelTransfer& t, const std::int16_t* words)
{
    if (!g_IsValidStation(QelMode::Modbus, station))
        return false;  // station 0 would be a broadcast every module takes
    std::uint8_t frame[9 + 2 * CPackModbus::kMaxBlock];
    if (t.count <= 0 || t.count > CPackModbus::kMaxBlock)
        return false;
    // Address and count go high byte first: 10 registers from address 300 (0x012C) give 01 2C 00
    // 0A, then the byte count 20, and the frame is 29 bytes long.
    const std::uint8_t head[9] = {0x00,
                                  0x0A,
                                  std::uint8_t(station),
                                  0x10,
                                  std::uint8_t(t.address >> 8),
                                  std::uint8_t(t.address),
                                  std::uint8_t(t.count >> 8),
                                  std::uint8_t(t.count),
                                  std::uint8_t(2 * t.count)};
    std::copy(std::begin(head), std::end(head), frame);
    for (int i = 0; i < t.count; ++i) {
        frame[9 + 2 * i] = std::uint8_t(std::uint16_t(words[i]) >> 8);
        frame[10 + 2 * i] = std::uint8_t(words[i]);
    }
    if (!SendTwice(frame, 9 + 2 * t.count))
        return false;
    std::uint8_t answer[256] = {};
    // At most five receives with four pauses between them; a stop during a pause gives up at once.
    for (int attempt = 0;; ++attempt) {
        if (m_link.ExtendReceive(answer, int(sizeof answer)) == 1)
            break;
        if (attempt == 4 || !Pause(m_t.retryPause))
            return false;
    }
    // A MODBUS refusal carries the function code with its top bit set, here 0x90, and the
    // exception code in the next byte.
    if (answer[1] == (0x10 | 0x80))
        m_exception = answer[2];
    return answer[1] == 0x10;
}

bool CCmdModBus::Read(int station, const QelTransfer& t, QVector<std::int16_t>& out)
{
    if (!g_IsValidStation(QelMode::Modbus, station))
        return false;
    std::uint8_t frame[8] = {0x00,
                             0x64,
                             std::uint8_t(station),
                             0x03,
                             std::uint8_t(t.address >> 8),
                             std::uint8_t(t.address),
                             std::uint8_t(t.count >> 8),
                             std::uint8_t(t.count)};
    // One pause and one receive, without the repeats of Write. A stop during the pause returns
    // false like a failure, but Run then tests Stopping and posts nothing.
    if (!SendTwice(frame, 8) || !Pause(m_t.retryPause))
        return false;
    std::uint8_t answer[256] = {};
    if (m_link.ExtendReceive(answer, int(sizeof answer)) != 1)
        return false;
    if (answer[1] == (0x03 | 0x80)) {
        m_exception = answer[2];  // the module refused the request
        return false;
    }
    // The peer's byte count must be the count asked for and fit the answer.
    const int words = std::int8_t(answer[2]) / 2;
    // For 10 registers byte 2 must be 20, with the data in bytes 3 to 22. Checking ahead of the
    // loop means out gets a whole block or nothing.
    if (answer[1] != 0x03 || answer[2] % 2 != 0 || words != t.count || 3 + 2 * words > int(sizeof answer))
        return false;
    for (int i = 0; i < words; ++i)
        out.push_back(std::int16_t(answer[3 + 2 * i] << 8 | answer[4 + 2 * i]));
    return true;
}

// Extension-bus frames: written without an answer; a read's answer replaces the frame.

CCmdParallel::CCmdParallel(IQelLink& link, IQelCmdPrompts& prompts, const QelTimings& timings)
    : CCmdFrames(link, prompts, timings)
{
    Start();
}

CCmdParallel::~CCmdParallel()
{
    Stop();
}

bool CCmdParallel::Write(int station, const QelTransfer& t, const std::int16_t* words)
{
    if (t.count <= 0 || t.count > 120)
        return false;
    std::uint8_t frame[8 + 2 * 120];
    const std::uint8_t head[8] = {0x03,
                                  0x64,
                                  std::uint8_t(station),
                                  0x10,
                                  std::uint8_t(t.address >> 8),
                                  std::uint8_t(t.address),
                                  std::uint8_t(t.count >> 8),
                                  std::uint8_t(t.count)};
    std::copy(std::begin(head), std::end(head), frame);
    for (int i = 0; i < t.count; ++i) {
        frame[8 + 2 * i] = std::uint8_t(std::uint16_t(words[i]) >> 8);
        frame[9 + 2 * i] = std::uint8_t(words[i]);
    }
    // True means only that the link reported the send as done; no answer from the module is
    // examined, so m_exception stays 0 on this bus.
    return m_link.ExtendSend(frame, 8 + 2 * t.count, 8 + 2 * t.count) == 1;
}

bool CCmdParallel::Read(int station, const QelTransfer& t, QVector<std::int16_t>& out)
{
    if (t.count <= 0 || t.count > 120)
        return false;
    // Sized for the answer and not for the 8-byte request: 4 bytes and up to 120 words make 244,
    // which is why the send passes the size of the whole frame as well.
    std::uint8_t frame[4 + 2 * 120] = {0x03,
                                       0x64,
                                       std::uint8_t(station),
                                       0x03,
                                       std::uint8_t(t.address >> 8),
                                       std::uint8_t(t.address),
                                       std::uint8_t(t.count >> 8),
                                       std::uint8_t(t.count)};
    if (m_link.ExtendSend(frame, 8, int(sizeof frame)) != 1)
        return false;
    // The answer replaced the frame: byte 3 the word count, which must be the count asked.
    if (frame[3] != t.count)
        return false;
    for (int i = 0; i < t.count; ++i)
        out.push_back(std::int16_t(frame[4 + 2 * i] << 8 | frame[5 + 2 * i]));
    return true;
}

}  // namespace qel
