/*
 * Moves files in numbered blocks between a client and its session. A download is begun, filled
 * strictly in order and then ended, which checks size and CRC before handing the data over. An
 * upload announces size and CRC first, after which its blocks may be fetched in any order and more
 * than once.
 */
#include "sim/nxtransfers.h"

using namespace tavrin;

std::uint16_t CNxTransfers::BeginDownload(NxSession& s, int code, std::uint32_t size, std::uint32_t crc)
{
    s.download = NxSession::Transfer{true, code, size, crc, 0, QByteArray()};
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
    const Bytes chunk = rd.Raw(rd.Remaining());
    if (d.next > 0 && index + 1 == d.next)
        return kResOk;  // a repeated block (its answer was lost)
    const std::uint32_t left = d.size - static_cast<std::uint32_t>(d.data.size());
    // Every block but the last must be full: with 10 bytes left, only a chunk of exactly 10 is
    // taken. A wrong index or length discards the whole transfer, so the client has to begin
    // again.
    if (index != d.next || chunk.size() != std::min<std::size_t>(kBlockSize, left)) {
        d = NxSession::Transfer{};
        return kResError;
    }
    d.data.append(reinterpret_cast<const char*>(chunk.data()), static_cast<qsizetype>(chunk.size()));
    ++d.next;
    return kResOk;
}

std::uint16_t CNxTransfers::EndDownload(NxSession& s, int& code, QByteArray& data)
{
    // The session's transfer is reset before the checks, so a failed end also finishes it; code
    // and data are then left untouched.
    auto d = std::move(s.download);
    s.download = NxSession::Transfer{};
    if (!d.active || static_cast<std::uint32_t>(d.data.size()) != d.size)
        return kResError;
    if (Crc32(reinterpret_cast<const std::uint8_t*>(d.data.constData()), static_cast<std::size_t>(d.data.size())) != d.crc)
        return kResFilesDiffer;
    code = d.code;
    data = std::move(d.data);
    return kResOk;
}

std::uint16_t CNxTransfers::BeginUpload(NxSession& s, const QByteArray& file, PayloadWriter& w)
{
    s.upload = NxSession::Upload{true, file};
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.constData());
    w.U32(static_cast<std::uint32_t>(file.size())).U32(Crc32(p, static_cast<std::size_t>(file.size())));
    return kResOk;
}

std::uint16_t CNxTransfers::UploadBlock(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    const std::uint32_t index = rd.U32();
    if (!rd.Ok() || !rd.AtEnd())
        return kResBadRequest;
    if (!s.upload.active)
        return kResError;
    const qsizetype off = static_cast<qsizetype>(index) * static_cast<qsizetype>(kBlockSize);
    // An empty file has no block 0, so even the first request for it is an error.
    if (off >= s.upload.data.size())
        return kResError;
    const qsizetype len = std::min<qsizetype>(kBlockSize, s.upload.data.size() - off);
    w.Raw(reinterpret_cast<const std::uint8_t*>(s.upload.data.constData() + off), static_cast<std::size_t>(len));
    return kResOk;
}
