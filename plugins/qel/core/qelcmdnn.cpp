/*
 * Carries commands to the stations through shared D registers and M relays. AddCommand, on the
 * caller's thread, queues command codes; the worker in Run takes the front one, lets Send write
 * the request and then polls Answered until the station has replied or the checks run out. Packing
 * and unpacking hold LockRecords, while the blocking link calls are made outside it. The outcome
 * goes out as a done or failed message and stays in m_result, which is meaningful to a caller only
 * after waiting for the queue.
 */
#include "plugins/qel/core/qelcmd.h"

namespace qel {

namespace {
constexpr int kRequestArea = 7500;
// For stations 1 to 7 these relays are M1400 to M1455, below the first state relay of station 1,
// M1464.
constexpr int kTuneBits = 1392;   // M(1392 + 8s + i): self-tuning bit i of station s
constexpr int kStateBits = 1400;  // M(1400 + 64s + 8(c-1) + k): alarm and self-tuning states

// The request fills 32 words, D7500 to D7531, so station 1's answers start right behind it at
// D7532 and station 2's at D7564.
int AnswerArea(int station)
{
    return kRequestArea + 32 * station;
}
}  // namespace

CCommand::CCommand(IQelLink& link, IQelCmdPrompts& prompts, const QelTimings& timings) : CCmdBase(link, prompts, timings)
{
    Start();
}

CCommand::~CCommand()
{
    // The worker has to end while this object is still whole; in the base destructor Run could
    // still be using a part already destroyed.
    Stop();
}

void CCommand::Run()
{
    for (;;) {
        CMDINFO info;
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait_for(lock, m_t.answerCheck, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            if (m_queue.empty())
                continue;
            // This is a copy: the element stays in the queue during its exchange, and the lock is
            // released before any link call. Only an element without a record is popped here, as
            // Send and Answered dereference it.
            info = m_queue.front();
            if (!info.pData) {
                m_queue.pop_front();
                continue;
            }
        }
        m_result = 0;
        const int sent = Send(info);
        bool answered = sent > 0;
        // Only 0 from Send enters the loop; 1 counts as answered at once and -1 as failed. With
        // answerChecks at 3 there are three pauses, each followed by a read, and the fourth pass
        // gives up.
        for (int checks = 0; sent == 0 && !answered; ++checks) {
            if (checks == m_t.answerChecks)
                break;
            // An interrupted pause ends the worker without posting either message for this
            // command.
            if (!Pause(m_t.answerCheck))
                return;
            answered = Answered(info);
        }
        if (answered) {
            // Set before the element is finished, so a thread waiting for the queue finds the
            // result already in place.
            m_result = 1;
            FinishElement(info.nSerial);
            m_cv.notify_all();
            PostDone(info.pData, info.nCode);
        } else {
            FinishElement(info.nSerial);
            DropStation(info.nStation);
            PostFailed(info.pData);
        }
    }
}

// Writes the request: 1 when the command needs no answer, 0 when one is awaited, -1 when the
// write failed.
int CCommand::Send(const CMDINFO& info)
{
    const int code = info.nCode;
    const int s = info.nStation;
    QVector<std::int16_t> img;
    {
        const auto lock = LockRecords();
        img = CPack::Pack(code, *info.pData);
    }
    if (code == 178) {
        QVector<bool> bits;
        for (std::int16_t v : img)
            bits.push_back(v != 0);
        return m_link.WriteBits(kTuneBits + 8 * s, bits) ? 1 : -1;
    }
    // Code 177 writes no request at all; its answer is read straight from the relays.
    if (code != 177) {
        // Words past this image keep what the last one left in the buffer.
        for (int i = 0; i < img.size() && i < 31; ++i)
            m_image[i] = img[i];
        QVector<std::int16_t> words(m_image.begin(), m_image.begin() + 31);
        // The 32nd word, D7531, repeats word 1 of the image.
        words.push_back(m_image[1]);
        if (!m_link.WriteWords(kRequestArea, words))
            return -1;
    }
    return 0;
}

// False means "not yet" as well as a failed read; Run simply asks again until its checks are used
// up.
bool CCommand::Answered(const CMDINFO& info)
{
    const int code = info.nCode;
    const int s = info.nStation;
    CVarnConfigData& r = *info.pData;
    if (code == 177) {
        QVector<bool> tune, states;
        if (!m_link.ReadBits(kTuneBits + 8 * s, 8, tune) || !m_link.ReadBits(kStateBits + 64 * s, 64, states))
            return false;
        QVector<std::int16_t> answer;
        for (bool b : tune + states)
            answer.push_back(b ? 1 : 0);
        // Both snapshots are taken under the same lock as the unpacking, so a difference between
        // them comes from this answer alone.
        std::array<std::uint8_t, 8> before{}, after{};
        {
            const auto lock = LockRecords();
            before = r.tuneState;
            CPack::Unpack(code, answer, r);
            after = r.tuneState;
        }
        // A channel whose self-tuning ended gets its start bit cleared.
        for (int c = 0; c < 8; ++c)
            if (before[c] == 1 && after[c] == 0)
                m_link.WriteBits(kTuneBits + 8 * s + c, {false});
        return true;
    }
    int expected = 0;
    {
        const auto lock = LockRecords();
        expected = CPack::ExpectedAck(code, r);
    }
    if (code > 178) {
        QVector<std::int16_t> ack;
        // The acknowledgement is the last word of the station's area, D7563 for station 1.
        // Registers are signed, so an expected 40000 is compared as -25536.
        return m_link.ReadWords(AnswerArea(s) + 31, 1, ack) && ack.size() == 1 && ack[0] == std::int16_t(expected);
    }
    QVector<std::int16_t> answer;
    if (!m_link.ReadWords(AnswerArea(s), 32, answer) || answer.size() != 32 || answer[31] != std::int16_t(expected))
        return false;
    // Of the codes that read the whole area, only these bring data for the record; for the rest
    // the matching last word is enough.
    if (code == 1 || (code >= 162 && code <= 176)) {
        {
            const auto lock = LockRecords();
            CPack::Unpack(code, answer, r);
        }
        if (code == 176)
            SetBfmRead();
    }
    return true;
}

bool CCommand::CheckModule(CVarnConfigData& r)
{
    return CheckUnlocked(r, 176, 21856);
}

std::uint8_t CCommand::AddCommand(CVarnConfigData* r, int kind, bool insert)
{
    if (!r)
        return 0;
    // A kind that only queues its command answers 1 once queued: the command's own result comes
    // later with its done or failed message, and the worker's last result would be a race here.
    switch (kind) {
    case emKindDownload: Enqueue(r, CPack::DownloadCodes()); break;
    case emKindUpload: Enqueue(r, CPack::UploadCodes()); break;
    case emKindDiagram: Enqueue(r, r->nType == 8 ? QVector<int>{162, 163, 172} : QVector<int>{162, 172}); break;
    case emKindMonitor: Enqueue(r, {177, 1}); break;
    case emKindFactoryReset:
        // A failed module check returns 0 before anything is queued.
        if (!CheckModule(*r))
            return 0;
        Enqueue(r, 21855);
        // The worker packs the record when it reaches a command, not when it is queued. The marker
        // may therefore change only after the first command has been answered; the second then
        // goes out with 0.
        if (WaitEmpty() && m_result == 1) {
            {
                const auto lock = LockRecords();
                r->factoryReset = 0;
            }
            Enqueue(r, 21855);
            WaitEmpty();
        }
        break;
    case emKindPid:
        if (!CheckModule(*r))
            return 0;
        Enqueue(r, 23, Where::Behind);
        return 1;
    case emKindSelfTuning: Enqueue(r, 178, Where::Behind); return 1;
    case emKindSaveFlash:
        if (!CheckModule(*r))
            return 0;
        // The worker may be packing the first while the marker changes for the second.
        {
            const auto lock = LockRecords();
            r->flashSave = 1;
        }
        Enqueue(r, 21854);
        {
            const auto lock = LockRecords();
            r->flashSave = 0;
        }
        Enqueue(r, 21854);
        if (WaitEmpty() && m_result == 1)
            m_prompts.Status(57654);
        break;
    case emKindBfmLock:
        Enqueue(r, 21856);
        WaitEmpty();
        break;
    case emKindStartControl:
        if (!CheckModule(*r))
            return 0;
        Enqueue(r, 19, Where::Behind);
        return 1;
    case emKindMultiStage:
        if (!CheckModule(*r))
            return 0;
        Enqueue(r, 21);
        return 1;
    default: break;
    }
    return m_result;
}

}  // namespace qel
