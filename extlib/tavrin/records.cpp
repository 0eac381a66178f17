/*
 * Converts the exchanged records and lists to payload bytes and back through PayloadWriter and
 * PayloadReader. The encoder and decoder of a record must handle the same fields in the same order
 * and widths, since nothing in the bytes names a field. Lists start with a count, which decoders
 * check against a limit and against the bytes present before they allocate. A false result means
 * the output may be untouched or partly filled and must not be used.
 */
#include "extlib/tavrin/records.h"
#include <QDate>
#include <algorithm>

namespace tavrin {

void EncodeGCMInfo(PayloadWriter& w, const tagGCMInfo& r)
{
    // The record's first 64 bytes are read as 32 words, so it must begin with exactly those,
    // without padding. Together with the five sizes this makes 64 + 20 = 84 bytes, kGCMInfoSize.
    const auto* words = reinterpret_cast<const std::uint16_t*>(&r);
    for (int i = 0; i < 32; ++i)
        w.U16(words[i]);
    w.U32(r.dwUCodeSize).U32(r.dwPOUSize).U32(r.dwGVTSize).U32(r.dwSysBlockSize).U32(r.dwDataBlockSize);
}

bool DecodeGCMInfo(PayloadReader& rd, tagGCMInfo& r)
{
    // Checking the full size first leaves r untouched when the payload is too short.
    if (!rd.CanRead(1, kGCMInfoSize))
        return false;
    auto* words = reinterpret_cast<std::uint16_t*>(&r);
    for (int i = 0; i < 32; ++i)
        words[i] = rd.U16();
    r.dwUCodeSize = rd.U32();
    r.dwPOUSize = rd.U32();
    r.dwGVTSize = rd.U32();
    r.dwSysBlockSize = rd.U32();
    r.dwDataBlockSize = rd.U32();
    return rd.Ok();
}

void EncodeMDIInfo(PayloadWriter& w, const tagMDIInfo& r)
{
    for (auto v : r.wField)
        w.U16(v);
}

bool DecodeMDIInfo(PayloadReader& rd, tagMDIInfo& r)
{
    // No size check comes first, so a short payload sets the missing words to zero and shows only
    // in the result.
    for (auto& v : r.wField)
        v = rd.U16();
    return rd.Ok();
}

void EncodeGCMTime(PayloadWriter& w, const tagGCMTime& r)
{
    w.U16(r.wYear).U16(r.wMonth).U16(r.wDay).U16(r.wHour).U16(r.wMinute).U16(r.wSecond);
}

bool DecodeGCMTime(PayloadReader& rd, tagGCMTime& r)
{
    // Only the presence of the bytes is checked; whether they form a real date is left to
    // IsValidGCMTime.
    r.wYear = rd.U16();
    r.wMonth = rd.U16();
    r.wDay = rd.U16();
    r.wHour = rd.U16();
    r.wMinute = rd.U16();
    r.wSecond = rd.U16();
    return rd.Ok();
}

void EncodeErrorInfo(PayloadWriter& w, const tagErrorInfo& r)
{
    // The flag travels as a full 32-bit value, giving 2 + 4 + 4 + 12 = 22 bytes, kErrorInfoSize.
    w.U16(r.wCode).I32(r.nStep).I32(r.bTimeOnly);
    w.U16(r.wYear).U16(r.wMonth).U16(r.wDay).U16(r.wHour).U16(r.wMinute).U16(r.wSecond);
}

bool DecodeErrorInfo(PayloadReader& rd, tagErrorInfo& r)
{
    r.wCode = rd.U16();
    r.nStep = rd.I32();
    r.bTimeOnly = rd.I32();
    r.wYear = rd.U16();
    r.wMonth = rd.U16();
    r.wDay = rd.U16();
    r.wHour = rd.U16();
    r.wMinute = rd.U16();
    r.wSecond = rd.U16();
    return rd.Ok();
}

void EncodeProgramCheck(PayloadWriter& w, const tagProgramCheck& r)
{
    w.U16(r.wResult).U16(r.wProgramCRC).U32(r.dwProgramSize);
}

bool DecodeProgramCheck(PayloadReader& rd, tagProgramCheck& r)
{
    r.wResult = rd.U16();
    r.wProgramCRC = rd.U16();
    r.dwProgramSize = rd.U32();
    return rd.Ok();
}

void EncodeStoredFiles(PayloadWriter& w, const QVector<tagStoredFile>& files)
{
    // Count and loop share the same cap, so they agree: of 20 files, 16 are announced and written
    // and the last four are left out.
    w.U8(std::uint8_t(std::min<qsizetype>(files.size(), qsizetype(kMaxStoredFiles))));
    for (qsizetype i = 0; i < files.size() && i < qsizetype(kMaxStoredFiles); ++i)
        w.U16(files[i].wCode).U8(files[i].bHeld ? 1 : 0).U32(files[i].dwSize).U32(files[i].dwCrc32);
}

bool DecodeStoredFiles(PayloadReader& rd, QVector<tagStoredFile>& files)
{
    files.clear();
    const std::uint8_t n = rd.U8();
    // A record takes 2 + 1 + 4 + 4 = 11 bytes.
    if (!rd.Ok() || n > kMaxStoredFiles || !rd.CanRead(n, 11))
        return false;
    for (int i = 0; i < n; ++i) {
        tagStoredFile f;
        f.wCode = rd.U16();
        f.bHeld = rd.U8() != 0;
        f.dwSize = rd.U32();
        f.dwCrc32 = rd.U32();
        files << f;
    }
    // Bytes left over make the answer invalid even though files is already filled.
    return rd.Ok() && rd.AtEnd();
}

bool IsValidGCMTime(const tagGCMTime& t)
{
    // QDate applies month lengths and leap years: 29 February passes for 2024 and fails for 2023.
    return t.wYear >= 2000 && t.wYear <= 2099 && QDate::isValid(t.wYear, t.wMonth, t.wDay) && t.wHour < 24 &&
           t.wMinute < 60 && t.wSecond < 60;
}

void EncodeElemList(PayloadWriter& w, const std::vector<WireElem>& list)
{
    // The count is cut to 16 bits, so a caller must keep the list within 65535 elements.
    w.U16(static_cast<std::uint16_t>(list.size()));
    for (const WireElem& e : list)
        WriteElem(w, e);
}

bool DecodeElemList(PayloadReader& rd, std::vector<WireElem>& list, std::size_t maxCount)
{
    const std::uint16_t n = rd.U16();
    // A count above maxCount does not set the reader's failure flag, so callers must go by the
    // return value and not by Ok(). The list then keeps its old content.
    if (n > maxCount || !rd.CanRead(n, kWireElemSize))
        return false;
    list.resize(n);
    for (WireElem& e : list)
        e = ReadElem(rd);
    return rd.Ok();
}

void EncodeElemValues(PayloadWriter& w, const std::vector<WireElemValue>& list)
{
    w.U16(static_cast<std::uint16_t>(list.size()));
    for (const WireElemValue& v : list) {
        WriteElem(w, v.elem);
        w.U32(v.raw);
    }
}

bool DecodeElemValues(PayloadReader& rd, std::vector<WireElemValue>& list, std::size_t maxCount)
{
    const std::uint16_t n = rd.U16();
    if (n > maxCount || !rd.CanRead(n, kWireElemSize + 4))
        return false;
    list.resize(n);
    for (WireElemValue& v : list) {
        v.elem = ReadElem(rd);
        v.raw = rd.U32();
    }
    return rd.Ok();
}

void EncodeWatchValues(PayloadWriter& w, const std::vector<WatchValue>& values, const std::vector<WireElemValue>& forced)
{
    w.U16(static_cast<std::uint16_t>(values.size()));
    // An invalid element still takes its 5 bytes, with a zero value, so values keep their position
    // in the watch list.
    for (const WatchValue& v : values)
        w.U8(v.valid ? 1 : 0).U32(v.valid ? v.raw : 0);
    EncodeElemValues(w, forced);
}

bool DecodeWatchValues(PayloadReader& rd, std::vector<WatchValue>& values, std::vector<WireElemValue>& forced)
{
    const std::uint16_t n = rd.U16();
    if (n > kMaxWatchElems || !rd.CanRead(n, 5))
        return false;
    values.resize(n);
    for (WatchValue& v : values) {
        v.valid = rd.U8() != 0;
        v.raw = rd.U32();
    }
    // 0xFFFF is the largest count a u16 can hold, so the forced elements are limited only by the
    // bytes present.
    return DecodeElemValues(rd, forced, 0xFFFF);
}

void EncodeElemStatus(PayloadWriter& w, const std::vector<std::uint8_t>& status)
{
    w.U16(static_cast<std::uint16_t>(status.size()));
    w.Raw(status.data(), status.size());
}

bool DecodeElemStatus(PayloadReader& rd, std::vector<std::uint8_t>& status)
{
    const std::uint16_t n = rd.U16();
    if (n > kMaxRequestElems || !rd.CanRead(n, 1))
        return false;
    // The vector needs its final size first, because Raw copies straight into its storage.
    status.resize(n);
    return rd.Raw(status.data(), n);
}

}  // namespace tavrin
