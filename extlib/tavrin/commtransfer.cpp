#include "extlib/tavrin/commtransfer.h"
#include "extlib/tavrin/commengine.h"
#include "extlib/tavrin/wirehelpers.h"
#include "platform/core/fileio.h"
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace tavrin {

namespace {
constexpr int kFirstCheckPollMs = 5;
constexpr int kLastCheckPollMs = 200;
constexpr int kCheckPollSliceMs = 5;

// A transfer whose window is gone has nobody waiting for it any more: it stops at its next block
// (a download then never completes, and the controller keeps the file it had).
bool Abandoned(CCommEngine& e, HWND wnd) { return e.Stopping() || (wnd != 0 && !IsWindow(wnd)); }

// One request of a transfer. Its wait for the answer ends when the window goes too: a silent
// controller would otherwise hold the link for a whole time-out that nobody waits for.
long TransferTransact(CCommEngine& e, HWND wnd, std::uint16_t cmd, const Bytes& payload, Bytes* resp, int timeoutMs = -1)
{
    e.m_giveUpWaiting = [&e, wnd] { return Abandoned(e, wnd); };
    const long r = e.Transact(cmd, payload, resp, timeoutMs);
    e.m_giveUpWaiting = nullptr;
    return r;
}

// How long a controller may take to check a file at the end of its download (a system block's
// record is read whole), beyond the response time-out: in proportion to the file's size.
int CheckAllowanceMs(std::size_t size)
{
    constexpr std::uint64_t kMsPerMiB = 2000;
    return static_cast<int>(std::min<std::uint64_t>((static_cast<std::uint64_t>(size) * kMsPerMiB) >> 20, 24u * 3600 * 1000));
}

// The end of a download: the controller's outcome for the file, taken only once it is known.
// A controller of link version 3 answers the end at once and checks the file afterwards; it is
// asked for the outcome until it has one (urgent calls served between the questions), for as
// long as a file of this size may take. An earlier controller checks before it answers the end:
// that answer is waited for as long.
long EndDownload(CCommEngine& e, HWND wnd, std::size_t size)
{
    const int allowance = CheckAllowanceMs(size);
    if (e.m_peerVersion < kLinkVersionXferCheck)
        return TransferTransact(e, wnd, kCmdXferEnd, {}, nullptr, e.ResponseTimeout() + allowance);
    Bytes answer;
    long r = TransferTransact(e, wnd, kCmdXferEnd, {}, &answer);
    if (r != kResOk || answer.empty() || answer[0] == 0)
        return r;  // refused at once, or taken without a check
    const qint64 deadline = e.ResponseTimeout() + qint64(allowance);
    QElapsedTimer waited;
    waited.start();
    int pause = kFirstCheckPollMs;
    for (;;) {
        if (Abandoned(e, wnd))
            return kResNoLink;
        e.RunUrgent();
        r = TransferTransact(e, wnd, kCmdXferStatus, {}, &answer);
        if (r != kResOk)
            return r;
        PayloadReader rd(answer);
        const std::uint8_t state = rd.U8();
        const std::uint16_t result = rd.U16();
        if (!rd.Ok())
            return kResError;
        if (state == kXferCheckDone)
            return CCommEngine::MapStatus(result);
        if (state != kXferChecking)
            return kResError;  // the controller no longer knows the download (a new session)
        if (waited.elapsed() >= deadline)
            return kResTimeout;
        // A file of a few kilobytes is checked by the first question; a large one is asked
        // about less and less often, up to a few times a second.
        for (int slept = 0; slept < pause && !Abandoned(e, wnd); slept += kCheckPollSliceMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(kCheckPollSliceMs));
        pause = std::min(pause * 2, kLastCheckPollMs);
    }
}

static_assert(emCmdDownloadSysBlock == 94 && emCmdUploadSysBlock == 100, "the codes MaxTransferSize gives the system block's limit");

std::mutex g_uploadFailureMutex;
tagFileFailure g_uploadFailure;

bool IsSetCode(int c) { return c >= emCmdDownloadUCode && c <= emCmdDownloadDatBlock; }

long DoDownload(CCommEngine& e, const QString& path, int code, HWND wnd, bool inSet)
{
    if (Abandoned(e, wnd))
        return kResNoLink;
    QByteArray data;
    if (!g_ReadWholeFile(path, data, static_cast<qint64>(MaxTransferSize(code))))
        return kResError;
    const bool bytesProgress = code == emCmdUpgrade || code == emCmdDownloadFPGA;
    const std::size_t size = static_cast<std::size_t>(data.size());
    const std::size_t blocks = (size + kBlockSize - 1) / kBlockSize;
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.constData());
    // Whether the controller keeps sets aside is known once the link is open.
    if (inSet && IsSetCode(code)) {
        if (const long o = e.EnsureOpen(); o != kResOk)
            return o;
        inSet = e.m_peerVersion >= kLinkVersionDownloadSet;
    }
    PayloadWriter w;
    w.U16(static_cast<std::uint16_t>(code)).U32(static_cast<std::uint32_t>(size)).U32(Crc32(p, size));
    if (inSet && IsSetCode(code))
        w.U8(kXferBeginHeld);
    long r = TransferTransact(e, wnd, kCmdXferBegin, w.Take(), nullptr);
    if (r != kResOk)
        return r;
    for (std::size_t i = 0; i < blocks; ++i) {
        if (Abandoned(e, wnd))
            return kResNoLink;
        e.RunUrgent();
        const std::size_t off = i * kBlockSize;
        const std::size_t len = std::min(kBlockSize, size - off);
        PayloadWriter b;
        b.U32(static_cast<std::uint32_t>(i)).Raw(p + off, len);
        r = TransferTransact(e, wnd, kCmdXferBlock, b.Take(), nullptr);
        if (r != kResOk)
            return r;
        if (bytesProgress)
            PostMessage(wnd, WM_TRANSFER_PROGRESS, off + len, static_cast<LPARAM>(size));
        else
            PostMessage(wnd, WM_TRANSFER_PROGRESS, i, static_cast<LPARAM>(blocks));
    }
    return EndDownload(e, wnd, size);
}

long DoUpload(CCommEngine& e, const QString& path, int code, HWND wnd, bool)
{
    if (Abandoned(e, wnd))
        return kResNoLink;
    PayloadWriter w;
    w.U16(static_cast<std::uint16_t>(code));
    Bytes resp;
    long r = TransferTransact(e, wnd, kCmdUploadBegin, w.Take(), &resp);
    if (r != kResOk)
        return r;
    PayloadReader rd(resp);
    const std::uint32_t size = rd.U32();
    const std::uint32_t crc = rd.U32();
    if (!rd.Ok() || size > MaxTransferSize(code))
        return kResError;
    const std::size_t blocks = (size + kBlockSize - 1) / kBlockSize;
    Bytes data;
    data.reserve(size);
    for (std::size_t i = 0; i < blocks; ++i) {
        if (Abandoned(e, wnd))
            return kResNoLink;
        e.RunUrgent();
        PayloadWriter b;
        b.U32(static_cast<std::uint32_t>(i));
        Bytes chunk;
        r = TransferTransact(e, wnd, kCmdUploadBlock, b.Take(), &chunk);
        if (r != kResOk)
            return r;
        const std::size_t expect = std::min<std::size_t>(kBlockSize, size - i * kBlockSize);
        if (chunk.size() != expect)
            return kResError;
        data.insert(data.end(), chunk.begin(), chunk.end());
        PostMessage(wnd, WM_TRANSFER_PROGRESS, i, static_cast<LPARAM>(blocks));
    }
    if (Crc32(data.data(), data.size()) != crc)
        return kResFilesDiffer;
    // A full disk must not leave a shortened file in place of the old one, and is named as the
    // cause: the controller gave the file whole.
    if (g_WriteFileAtomic(path, ToQByteArray(data)))
        return kResOk;
    tagFileFailure failure = g_LastWriteFailure();
    if (failure.path.isEmpty())
        failure.path = path;
    if (!failure.error)
        failure.error = kFileErrNotWritten;
    const std::lock_guard lock(g_uploadFailureMutex);
    g_uploadFailure = failure;
    return kResLocalWrite;
}

bool IsDownloadCode(int c) { return (c >= 93 && c <= 98) || c == emCmdUpgrade || c == emCmdDownloadFPGA; }
bool IsUploadCode(int c) { return c >= 99 && c <= 104; }
}  // namespace

// A blocking transfer also tells the window of its end; an asynchronous one runs as a transfer
// job and posts WM_TRANSFER_FILE_DONE.
long RunTransfer(bool upload, const QString& path, int cmd, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level, bool inSet)
{
    CCommEngine& e = Engine();
    auto post = [wnd](long r) { PostMessage(wnd, WM_TRANSFER_FILE_DONE, static_cast<WPARAM>(r), 0); };
    if (!(upload ? IsUploadCode(cmd) : IsDownloadCode(cmd))) {
        if (mode == emExecuteAsync)
            post(kResError);
        return kResError;
    }
    auto work = upload ? &DoUpload : &DoDownload;
    if (mode == emExecuteBlock) {
        const long r = e.RunBlocking(level, [&] { return work(e, path, cmd, wnd, inSet); }, true);
        post(r);
        return r;
    }
    return e.Exec(mode, level, [&e, work, path, cmd, wnd, inSet] { return work(e, path, cmd, wnd, inSet); }, post, false, true);
}

tagFileFailure LastUploadWriteFailure()
{
    const std::lock_guard lock(g_uploadFailureMutex);
    return g_uploadFailure;
}

long FinishDownloadSet(const QVector<int>& codes, bool apply, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (apply && (codes.isEmpty() || codes.size() > 255 || !std::all_of(codes.begin(), codes.end(), IsSetCode)))
        return kResError;
    CCommEngine& e = Engine();
    return e.Exec(mode, level, [&e, codes, apply] {
        if (const long o = e.EnsureOpen(); o != kResOk)
            return o;
        // An earlier controller took each file as it came: there is nothing left to apply.
        if (e.m_peerVersion < kLinkVersionDownloadSet)
            return long(kResOk);
        PayloadWriter w;
        if (apply) {
            w.U8(kXferSetApply).U8(static_cast<std::uint8_t>(codes.size()));
            for (int c : codes)
                w.U16(static_cast<std::uint16_t>(c));
        } else {
            w.U8(kXferSetDrop);
        }
        return e.Transact(kCmdXferSet, w.Take(), nullptr);
    });
}

}  // namespace tavrin
