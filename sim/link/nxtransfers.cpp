/*
 * Moves files to and from the controller in blocks and keeps their bytes within two budgets, one
 * for system blocks and one for other files. A transfer is charged for its whole size when it
 * begins, and the charge goes back when it is dropped. A download that ends well keeps its charge,
 * which passes to the caller with the file and may follow it into the session's set. Bytes must
 * therefore be charged before a file is held in a set, and given back exactly once.
 */
#include "sim/link/nxtransfers.h"
#include "extlib/tavrin/communicater.h"
#include <QDeadlineTimer>
#include <utility>

using namespace tavrin;

namespace {
// Monotonic milliseconds, so a change of the wall clock neither ages nor revives a transfer.
qint64 NowMs()
{
    return QDeadlineTimer::current().deadline();
}
}

void CNxTransfers::DropDownload(NxSession& s)
{
    // The announced size goes back, not the bytes received so far, because that is what was
    // charged. Clearing the record afterwards makes a second drop harmless.
    if (s.download.active)
        m_held[s.download.systemBlock] -= s.download.size;
    s.download = NxSession::Transfer{};
}

void CNxTransfers::DropUpload(NxSession& s)
{
    if (s.upload.active)
        m_held[s.upload.systemBlock] -= static_cast<std::size_t>(s.upload.data.size());
    s.upload = NxSession::Upload{};
}

// Adds nothing to the totals: the file arrives already charged. An earlier file of the same code
// is replaced and its charge returned.
void CNxTransfers::Hold(NxSession& s, NxSession::HeldFile file)
{
    auto& set = s.set;
    for (auto it = set.begin(); it != set.end(); ++it)
        if (it->code == file.code) {
            m_held[it->systemBlock] -= it->bytes;
            set.erase(it);
            break;
        }
    set.push_back(std::move(file));
    s.setTouched = NowMs();
}

std::vector<NxSession::HeldFile> CNxTransfers::TakeSet(NxSession& s)
{
    std::vector<NxSession::HeldFile> files = std::exchange(s.set, {});
    for (const NxSession::HeldFile& f : files)
        m_held[f.systemBlock] -= f.bytes;
    return files;
}

void CNxTransfers::Release(NxSession& s)
{
    DropDownload(s);
    DropUpload(s);
    DropSet(s);
}

bool CNxTransfers::Reserve(std::size_t bytes, bool systemBlock, const std::set<NxSession*>& sessions)
{
    // A reference, so what the drops below give back shows in the second check.
    std::size_t& held = m_held[systemBlock];
    const std::size_t budget = systemBlock ? kMaxHeldSysBlockBytes : kMaxHeldBytes;
    if (held + bytes > budget) {
        // Idle transfers are reclaimed only when room is short. An idle download goes before its
        // session's set is looked at, so both can go in one pass.
        const qint64 now = NowMs();
        for (NxSession* other : sessions) {
            if (other->download.active && now - other->download.touched > kIdleMs)
                DropDownload(*other);
            if (other->upload.active && now - other->upload.touched > kIdleMs)
                DropUpload(*other);
            // A set nobody applied for as long: its download was given up.
            if (!other->set.empty() && now - other->setTouched > kIdleMs && !other->download.active)
                DropSet(*other);
        }
    }
    if (held + bytes > budget)
        return false;
    held += bytes;
    return true;
}

std::uint16_t CNxTransfers::BeginDownload(NxSession& s, int code, std::uint32_t size, std::uint32_t crc,
                                          const std::set<NxSession*>& sessions)
{
    DropDownload(s);
    const bool systemBlock = code == emCmdDownloadSysBlock;
    if (!Reserve(size, systemBlock, sessions))
        return kResBusy;
    s.download = NxSession::Transfer{true, systemBlock, code, size, crc, 0, QByteArray(), NowMs()};
    s.download.data.reserve(static_cast<qsizetype>(size));
    return kResOk;
}

std::uint16_t CNxTransfers::DownloadBlock(NxSession& s, PayloadReader& rd)
{
    const std::uint32_t index = rd.U32();
    if (!rd.Ok())
        return kResBadRequest;
    auto& d = s.download;
    if (!d.active)
        return kResError;
    d.touched = NowMs();
    const Bytes chunk = rd.Raw(rd.Remaining());
    // With next at 3, a repeat of block 2 is accepted but not appended again. The test for next
    // above 0 keeps index 0xFFFFFFFF, which wraps to 0, from passing as a repeat at the start.
    if (d.next > 0 && index + 1 == d.next)
        return kResOk;  // a repeated block (its answer was lost)
    const std::uint32_t left = d.size - static_cast<std::uint32_t>(d.data.size());
    if (index != d.next || chunk.size() != std::min<std::size_t>(kBlockSize, left)) {
        DropDownload(s);
        return kResError;
    }
    d.data.append(reinterpret_cast<const char*>(chunk.data()), static_cast<qsizetype>(chunk.size()));
    ++d.next;
    return kResOk;
}

std::uint16_t CNxTransfers::EndDownload(NxSession& s, Ended& out)
{
    const NxSession::Transfer d = std::exchange(s.download, NxSession::Transfer{});  // shares the bytes
    if (!d.active)
        return kResError;
    if (static_cast<std::uint32_t>(d.data.size()) != d.size) {
        // The session's record is already cleared, so the charge is returned here: with 900 of
        // 1000 bytes received, all 1000 go back.
        m_held[d.systemBlock] -= d.size;
        return kResError;
    }
    out = Ended{d.code, d.data, d.crc, d.systemBlock, d.size, d.inSet};
    return kResOk;
}

std::uint16_t CNxTransfers::BeginUpload(NxSession& s, const QByteArray& file, bool systemBlock, PayloadWriter& w,
                                        const std::set<NxSession*>& sessions)
{
    DropUpload(s);
    if (!Reserve(static_cast<std::size_t>(file.size()), systemBlock, sessions))
        return kResBusy;
    s.upload = NxSession::Upload{true, systemBlock, file, NowMs()};
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.constData());
    w.U32(static_cast<std::uint32_t>(file.size())).U32(Crc32(p, static_cast<std::size_t>(file.size())));
    return kResOk;
}

std::uint16_t CNxTransfers::UploadBlock(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    const std::uint32_t index = rd.U32();
    if (!rd.Ok() || !rd.AtEnd())
        return kResBadRequest;
    auto& u = s.upload;
    if (!u.active)
        return kResError;
    u.touched = NowMs();
    const qsizetype off = static_cast<qsizetype>(index) * static_cast<qsizetype>(kBlockSize);
    // An empty file has no block to fetch, so even index 0 fails here.
    if (off >= u.data.size())
        return kResError;
    const qsizetype len = std::min<qsizetype>(kBlockSize, u.data.size() - off);
    w.Raw(reinterpret_cast<const std::uint8_t*>(u.data.constData() + off), static_cast<std::size_t>(len));
    // Serving the last block ends the upload and frees its charge without a closing request.
    if (off + len == u.data.size())
        DropUpload(s);
    return kResOk;
}
