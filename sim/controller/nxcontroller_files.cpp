// The controller's single commands and its file transfers: clearing, download into the file
// slots (program, system block, data block, firmware) and upload.
#include "sim/controller/nxcontroller.h"
#include "sim/exec/nxdescription.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/tavrin/wirehelpers.h"
#include <algorithm>
#include <set>

using namespace tavrin;

// The controller takes every system block the environment can store: its file at the record cap.
static_assert(std::size_t(ucode::nMaxSysBlockFileBytes) <= kMaxSysBlockTransferSize, "a system block's download fits its transfer");

namespace {
// A running controller takes the program alone (its code and description) as an online change:
// after the enter command where its model knows one, at any time where its model has none (the
// environment then sends no enter command and downloads the change into the running program).
bool TakesWhileRunning(const NxModel& model, bool online, int code)
{
    if (code != emCmdDownloadUCode && code != emCmdDownloadPOU)
        return false;
    return online || g_NxModelCapability(model, u"InOutOnline") == 0;
}
}  // namespace

std::uint16_t CNxController::ForPeer(const NxSession& s, std::uint16_t status) const
{
    // The refusals that name their cause came with link version 5: an earlier peer knows them
    // as the refusal they were before.
    const bool knows = s.peerVersion >= kLinkVersionStoredFiles && m_linkVersion >= kLinkVersionStoredFiles;
    return !knows && (status == kResUploadForbidden || status == kResOtherModel) ? std::uint16_t(kResError) : status;
}

// ---- single commands -----------------------------------------------------------------------

std::uint16_t CNxController::Single(NxSession& s, int code, const PayloadReader& request, PayloadWriter& w)
{
    switch (code) {
    case emCmdUnforceAll: m_forces.Clear(&m_mem); return kResOk;
    case emCmdClearElemValue: m_mem.ClearValues(true); ApplyForces(); MarkDirty(); return kResOk;
    case emCmdClearProgram:
    case emCmdDefaultConfig:
    case emCmdClearDataBlock:
    case emCmdFormat: return ClearFiles(s, code);
    case emCmdRun: return StartRun();
    case emCmdStop: m_running = false; return kResOk;
    case emCmdReset:
        m_mem.ClearValues(false);
        ClearCurrentFaults();
        m_firstScan = true;
        m_minScan = m_maxScan = 0;
        LoadProgram();
        ApplyForces();
        return kResOk;
    case emCmdEnterOnline: m_online = true; return kResOk;
    case emCmdLeaveOnline: m_online = false; return kResOk;
    case emCmdSolidify:
        m_solidified = true;
        m_solidProgram.reset();
        SaveState();
        return kResOk;
    case emCmdClearPlcError: ClearCurrentFaults(); return kResOk;
    case emCmdForbidUpload: m_uploadAllowed = false; MarkDirty(); return kResOk;
    case emCmdAllowUpload: m_uploadAllowed = true; MarkDirty(); return kResOk;
    case emCmdClearInverterError: return OfferToDevices(s, kCmdSingle, request, w);
    case emCmdClearUpgradePsw:
        if (!Unlocked(s, 156))
            return kResLocked;
        m_passwords.Remove(156);
        SaveState();
        return kResOk;
    case emCmdUpgrade:
        if (!Unlocked(s, 156))
            return kResLocked;
        m_upgradeMode = true;
        return kResOk;
    default: return kResError;
    }
}

// Clear program, default configuration, clear data blocks, format.
std::uint16_t CNxController::ClearFiles(NxSession& s, int code)
{
    if (!Unlocked(s, 90))
        return kResLocked;
    // The downloaded system block may forbid a format: the controller keeps its program.
    if (code == emCmdFormat && FormatForbidden())
        return kResForbidden;
    if (m_running)
        return kResNotStopped;
    if (m_check->Pending())
        return kResBusy;  // a file of a download is still being checked: it would land after the clear
    std::vector<int> slotList;
    if (code == emCmdClearProgram)
        slotList = {kSlotUCode, kSlotPOU, kSlotGVT};
    else if (code == emCmdDefaultConfig)
        slotList = {kSlotSysBlock};
    else if (code == emCmdClearDataBlock)
        slotList = {kSlotDataBlock, kSlotDatBlock};
    else
        slotList = {kSlotUCode, kSlotSysBlock, kSlotDataBlock, kSlotPOU, kSlotGVT, kSlotDatBlock};
    m_store.Clear(slotList);
    if (code == emCmdClearProgram || code == emCmdFormat)
        m_solidProgram.reset();
    if (code == emCmdFormat) {
        m_passwords.Clear();
        m_forces.Clear();
        m_history.clear();
        ClearCurrentFaults();
        m_mem.ClearValues(true);
        m_uploadAllowed = true;
    }
    LoadProgram();
    MarkDirty();
    SaveState();
    return kResOk;
}

// ---- transfers ---------------------------------------------------------------------------

std::uint16_t CNxController::XferBegin(NxSession& s, PayloadReader& rd, PayloadWriter&)
{
    const std::uint16_t code = rd.U16();
    const std::uint32_t size = rd.U32();
    const std::uint32_t crc = rd.U32();
    // Link version 4: a flags byte may follow, marking a file of a download set.
    std::uint8_t flags = 0;
    if (rd.Ok() && !rd.AtEnd() && s.peerVersion >= kLinkVersionDownloadSet && m_linkVersion >= kLinkVersionDownloadSet)
        flags = rd.U8();
    if (!rd.Ok() || !rd.AtEnd() || size > MaxTransferSize(code) || (flags & ~kXferBeginHeld) != 0)
        return kResBadRequest;
    const int slot = SlotOfCode(code);
    if (slot < 0 || (code >= 99 && code <= 104))
        return kResBadRequest;
    const bool inSet = (flags & kXferBeginHeld) != 0;
    if (inSet && (code < emCmdDownloadUCode || code > emCmdDownloadDatBlock))
        return kResBadRequest;  // a set holds the project's files, never an update
    const int kind = (code == 153 || code == 157) ? 156 : 90;
    if (!Unlocked(s, kind))
        return kResLocked;
    if (m_running && !TakesWhileRunning(*m_model, m_online, code))
        return kResNotStopped;  // downloads need STOP, except the program of an online change
    if (code == emCmdUpgrade && !m_upgradeMode)
        return kResError;  // firmware only after the controller entered its upgrade mode
    if (s.ended.state == kXferChecking)
        return kResBusy;  // the session's last file is still being checked
    s.ended = {};
    const std::uint16_t st = m_transfers.BeginDownload(s, code, size, crc, m_sessions);
    s.download.inSet = st == kResOk && inSet;
    return st;
}

std::uint16_t CNxController::XferBlock(NxSession& s, PayloadReader& rd, PayloadWriter&)
{
    return m_transfers.DownloadBlock(s, rd);
}

std::uint16_t CNxController::XferEnd(NxSession& s, PayloadReader&, PayloadWriter& w)
{
    CNxDownloadCheck::Job job{s.id, {}, m_model->code};
    const std::uint16_t st = m_transfers.EndDownload(s, job.file);
    if (st != kResOk)
        return st;
    // The end is answered at once and the file checked on the side (a system block's record
    // takes long to read); the client asks for the outcome. A client of an earlier link version
    // takes the end's answer for the outcome: its file is checked before it is answered.
    if (s.peerVersion >= kLinkVersionXferCheck && m_linkVersion >= kLinkVersionXferCheck) {
        s.ended = {kXferChecking, 0};
        m_check->Submit(std::move(job));
        w.U8(1);
        return kResOk;
    }
    CNxDownloadCheck::Result r = CNxDownloadCheck::Check(std::move(job));
    return ForPeer(s, TakeOrHold(&s, r));
}

std::uint16_t CNxController::XferStatus(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    if (m_linkVersion < kLinkVersionXferCheck || !rd.AtEnd())
        return kResBadRequest;
    CollectChecks();
    w.U8(s.ended.state).U16(s.ended.result);
    return kResOk;
}

void CNxController::CollectChecks()
{
    for (CNxDownloadCheck::Result& r : m_check->Collect()) {
        NxSession* owner = nullptr;
        for (NxSession* s : m_sessions)
            if (s->id == r.job.session && s->ended.state == kXferChecking)
                owner = s;
        const std::uint16_t st = TakeOrHold(owner, r);
        if (owner)
            owner->ended = {kXferCheckDone, ForPeer(*owner, st)};
    }
}

std::uint16_t CNxController::TakeOrHold(NxSession* s, CNxDownloadCheck::Result& r)
{
    CNxTransfers::Ended& file = r.job.file;
    if (file.inSet && r.status == kResOk) {
        // A file of a set waits for the rest of it; a set whose session has gone was given up.
        if (s)
            m_transfers.Hold(*s, {file.code, std::move(file.data), file.systemBlock, file.held, std::move(r.sysBlock)});
        else
            m_transfers.GiveBack(file.systemBlock, file.held);
        return kResOk;
    }
    m_transfers.GiveBack(file.systemBlock, file.held);
    // A file outside a set is taken also when its session has gone meanwhile: its download was
    // complete.
    return TakeChecked(r);
}

std::uint16_t CNxController::TakeChecked(CNxDownloadCheck::Result& r)
{
    if (r.status != kResOk)
        return r.status;
    const int code = r.job.file.code;
    if (code == emCmdUpgrade || code == emCmdDownloadFPGA)
        return ReceiveUpdate(code, r.job.file.data);
    StoreDownloaded(code, std::move(r.job.file.data), std::move(r.sysBlock));
    SaveState();
    return kResOk;
}

void CNxController::StoreDownloaded(int code, QByteArray data, std::shared_ptr<const tagSysBlockInfo> record)
{
    const int slot = SlotOfCode(code);
    // A program changed in online modification is kept over a power cycle only once it is
    // solidified; until then the one it replaced is. A download outside it is kept as it comes.
    if (slot == kSlotUCode || slot == kSlotPOU || slot == kSlotGVT) {
        if (!m_online)
            m_solidProgram.reset();
        else if (!m_solidProgram)
            m_solidProgram = m_store.memory;
    }
    if (slot == kSlotSysBlock) {
        // The devices take the record read in the check: the file is not read a second time.
        m_sysBlockRecord = std::move(record);
        m_sysBlockRecordOf = data;
    }
    m_store.Store(slot, std::move(data));
    // The files of a download are applied together, once, after the last of them (a program
    // with its description, system and data block): a half-replaced set never runs, and an
    // online change swaps the program once. The data block's values go into the registers then.
    if (slot == kSlotUCode || slot == kSlotSysBlock || slot == kSlotDataBlock || slot == kSlotPOU) {
        m_loadPending = true;
        m_pendingDataBlock = m_pendingDataBlock || slot == kSlotDataBlock;
        m_sinceStored.start();
    }
    m_solidified = false;
}

std::uint16_t CNxController::XferSet(NxSession& s, PayloadReader& rd, PayloadWriter&)
{
    if (m_linkVersion < kLinkVersionDownloadSet || s.peerVersion < kLinkVersionDownloadSet)
        return kResBadRequest;
    const std::uint8_t op = rd.U8();
    if (op == kXferSetDrop) {
        if (!rd.Ok() || !rd.AtEnd())
            return kResBadRequest;
        m_transfers.DropSet(s);
        return kResOk;
    }
    const std::uint8_t n = rd.U8();
    if (op != kXferSetApply || !rd.CanRead(n, 2))
        return kResBadRequest;
    std::set<int> named;
    for (int i = 0; i < n; ++i)
        named.insert(rd.U16());
    if (!rd.Ok() || !rd.AtEnd())
        return kResBadRequest;
    if (s.ended.state == kXferChecking)
        return kResBusy;  // the set's last file is still being checked
    // The set is applied whole or not at all: a file missing (its transfer broke, or the
    // connection was opened again meanwhile) leaves the controller as it was. A file kept from
    // an earlier set that was given up is no part of this one: it goes.
    std::vector<NxSession::HeldFile> files = m_transfers.TakeSet(s);
    std::erase_if(files, [&](const NxSession::HeldFile& f) { return !named.contains(f.code); });
    if (named.empty() || files.size() != named.size())
        return kResError;
    if (m_running && std::any_of(files.begin(), files.end(), [&](const NxSession::HeldFile& f) {
            return !TakesWhileRunning(*m_model, m_online, f.code);
        }))
        return kResNotStopped;
    for (NxSession::HeldFile& f : files)
        StoreDownloaded(f.code, std::move(f.data), std::move(f.record));
    SaveState();
    ApplyDownload();
    return kResOk;
}

std::uint16_t CNxController::UploadBegin(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    const std::uint16_t code = rd.U16();
    if (!rd.Ok() || !rd.AtEnd() || code < 99 || code > 104)
        return kResBadRequest;
    if (!Unlocked(s, 88))
        return kResLocked;
    if (!m_uploadAllowed)
        return ForPeer(s, kResUploadForbidden);
    const int slot = SlotOfCode(code);
    // A controller always holds a configuration: until one is downloaded (or after a clear), the
    // model's own defaults.
    const bool standard = slot == kSlotSysBlock && !m_store.Has(slot);
    const QByteArray file = standard ? g_NxDefaultSysBlock(*m_model) : m_store.File(slot);
    if (standard ? file.isEmpty() : !m_store.Has(slot))
        return kResError;
    return m_transfers.BeginUpload(s, file, slot == kSlotSysBlock, w, m_sessions);
}

std::uint16_t CNxController::UploadBlock(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    return m_transfers.UploadBlock(s, rd, w);
}
