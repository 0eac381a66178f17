/*
 * Turns the CANopen record of the older controllers into bytes and back. The form carries no field
 * tags, so each writer and its reader must go through the same fields in the same order. Writing
 * gives the newest form, while reading is told the version and leaves out what an older record
 * lacks. Counts are checked as they are read, and a breach throws up to ReadRecord, which answers
 * false.
 */
#include "extlib/fieldbus/canopenold.h"
#include "extlib/fieldbus/partcap.h"
#include "platform/core/archive.h"

namespace {
[[noreturn]] void RefuseOld(const char* why)
{
    throw CArchiveException(CArchiveException::badLength, why);
}

// The cap itself is allowed: with a cap of 4, a 4 passes and a 5 throws. Checking here matters
// because later loops use these counts as array bounds.
std::uint8_t ReadCapped(CArchive& ar, int max, const char* why)
{
    std::uint8_t v;
    ar >> v;
    if (v > max)
        RefuseOld(why);
    return v;
}

void WriteOldPdo(CArchive& ar, const tagSLAVEPDO& p)
{
    ar << p.byMarker << p.byDirection << p.byTransType << p.byObjectCount << p.wCommIndex << p.wInhibitTime
       << p.wEventTimer << p.wReserved << p.dwCobId;
    // All eight slots are stored whatever byObjectCount says, because the reader takes a fixed
    // number of them.
    for (int j = 0; j < canopenold::kMaxObjects; ++j)
        ar << p.dwObject[j] << p.bySize[j] << p.wRegister[j];
}

tagSLAVEPDO ReadOldPdo(CArchive& ar)
{
    tagSLAVEPDO p;
    ar >> p.byMarker >> p.byDirection >> p.byTransType;
    p.byObjectCount = ReadCapped(ar, canopenold::kMaxObjects, "too many objects in an older PDO");
    ar >> p.wCommIndex >> p.wInhibitTime >> p.wEventTimer >> p.wReserved >> p.dwCobId;
    for (int j = 0; j < canopenold::kMaxObjects; ++j)
        ar >> p.dwObject[j] >> p.bySize[j] >> p.wRegister[j];
    return p;
}

void WriteOldSlave(CArchive& ar, const tagSLAVEINFO& s)
{
    ar << s.dwVendorId << s.dwProductCode << s.dwDeviceType << s.dwTxFlags;
    for (std::uint32_t c : s.dwTxCobIdEds)
        ar << c;
    ar << s.dwRxFlags;
    for (std::uint32_t c : s.dwRxCobIdEds)
        ar << c;
    ar << s.byNodeId << s.byEventTimerRw << s.byMappingRw << s.byErrorControl << s.byTxInUse << s.byRxInUse << s.byTxCount
       << s.byRxCount << s.wHeartbeatTime << s.byNodeIdCopy << s.byHeartbeatIndex << s.byConsumerNode << s.wConsumerTime
       << s.wGuardTime << s.byLifeTimeFactor;
    for (const tagSLAVEPDO& p : s.rxPdo)
        WriteOldPdo(ar, p);
    for (const tagSLAVEPDO& p : s.txPdo)
        WriteOldPdo(ar, p);
    ar << s.strEdsFile << s.byEdsFolder;
}

tagSLAVEINFO ReadOldSlave(CArchive& ar, std::uint16_t version)
{
    tagSLAVEINFO s;
    ar >> s.dwVendorId >> s.dwProductCode >> s.dwDeviceType >> s.dwTxFlags;
    for (std::uint32_t& c : s.dwTxCobIdEds)
        ar >> c;
    ar >> s.dwRxFlags;
    for (std::uint32_t& c : s.dwRxCobIdEds)
        ar >> c;
    ar >> s.byNodeId;
    // Ids 1 to 31 pass; 0, the value of an unset slave, is refused.
    if (s.byNodeId < 1 || s.byNodeId > canopenold::kMaxNodeId)
        RefuseOld("older CANopen node id out of range");
    ar >> s.byEventTimerRw >> s.byMappingRw >> s.byErrorControl;
    s.byTxInUse = ReadCapped(ar, canopenold::kPdos, "older PDO count out of range");
    s.byRxInUse = ReadCapped(ar, canopenold::kPdos, "older PDO count out of range");
    s.byTxCount = ReadCapped(ar, canopenold::kPdos, "older PDO count out of range");
    s.byRxCount = ReadCapped(ar, canopenold::kPdos, "older PDO count out of range");
    ar >> s.wHeartbeatTime >> s.byNodeIdCopy >> s.byHeartbeatIndex >> s.byConsumerNode >> s.wConsumerTime >> s.wGuardTime >>
        s.byLifeTimeFactor;
    for (tagSLAVEPDO& p : s.rxPdo)
        p = ReadOldPdo(ar);
    for (tagSLAVEPDO& p : s.txPdo)
        p = ReadOldPdo(ar);
    // The name and folder end each slave, not the record. Reading them from a version 1 form would
    // swallow the first bytes of the next slave or of the tables.
    if (version >= 2) {
        ar >> s.strEdsFile;
        // A bare file name, as the catalogue names its files.
        if (s.strEdsFile.size() > 255 || s.strEdsFile.contains(u'/') || s.strEdsFile.contains(u'\\'))
            RefuseOld("older CANopen EDS name not a bare file name");
    }
    // Before version 3 the folder stays 0, which FindSlaveEds takes as no restriction on the
    // folder.
    if (version >= 3)
        s.byEdsFolder = ReadCapped(ar, canopenold::kMaxEdsFolders, "older CANopen EDS folder out of range");
    return s;
}

// Only the used entries are stored; the rest read as empty.
void WriteOldTable(CArchive& ar, const tagCanOldTable& t)
{
    ar << t.wObjectCount << t.wStartRegister;
    for (int i = 0; i < t.wObjectCount; ++i)
        ar << t.bySize[i] << t.wRegister[i];
}

tagCanOldTable ReadOldTable(CArchive& ar)
{
    tagCanOldTable t;
    ar >> t.wObjectCount >> t.wStartRegister;
    // The count is a 16-bit value but the arrays hold 512 entries, so it must be checked before
    // the loop writes to them.
    if (t.wObjectCount > canopenold::kTableSize)
        RefuseOld("older register table over its cap");
    for (int i = 0; i < t.wObjectCount; ++i)
        ar >> t.bySize[i] >> t.wRegister[i];
    return t;
}
}  // namespace

int tagSLAVEPDO::TotalBits() const
{
    int bits = 0;
    // The second bound keeps the index inside the array even if a count set in memory exceeds
    // eight. Objects of 8 and 16 bits give 24.
    for (int j = 0; j < byObjectCount && j < canopenold::kMaxObjects; ++j)
        bits += canopenold::ObjectBits(dwObject[j]);
    return bits;
}

tagSLAVEINFO* CCommCanOpen::FindSlave(unsigned nodeId)
{
    // Only the low byte is compared, so 0x105 finds node 5.
    for (tagSLAVEINFO& s : slaveList)
        if (s.byNodeId == std::uint8_t(nodeId))
            return &s;
    return nullptr;
}

const tagSLAVEINFO* CCommCanOpen::FindSlave(unsigned nodeId) const
{
    return const_cast<CCommCanOpen*>(this)->FindSlave(nodeId);
}

QByteArray canopenold::WriteRecord(const CCommCanOpen& r)
{
    QByteArray out;
    CArchive ar(&out);
    ar << r.byHead[0] << r.byHead[1] << r.byProtocol << r.byStation << r.byBaud << r.wModuleKind << r.dwHeartbeatTime
       << r.dwBaudCode << r.wSyncPeriod << r.wSyncCobId << std::uint8_t(r.slaveList.size());
    for (const tagSLAVEINFO& s : r.slaveList)
        WriteOldSlave(ar, s);
    WriteOldTable(ar, r.rx);
    WriteOldTable(ar, r.tx);
    // Pushes what the archive still buffers into out before out is returned.
    ar.Flush();
    return out;
}

bool canopenold::ReadRecord(const QByteArray& bytes, std::uint16_t version, CCommCanOpen& out)
{
    if (version < 1 || version > kRecordVersion || bytes.size() > sysblockcap::kMaxPartBytes)
        return false;
    // Filled apart from out and moved there only after the last check, so a failure halfway cannot
    // leave a mixed record.
    CCommCanOpen r;
    try {
        CArchive ar(bytes);
        ar >> r.byHead[0] >> r.byHead[1] >> r.byProtocol >> r.byStation >> r.byBaud >> r.wModuleKind >> r.dwHeartbeatTime >>
            r.dwBaudCode >> r.wSyncPeriod >> r.wSyncCobId;
        // The count is read once, when the loop starts; n then only counts down.
        for (int n = ReadCapped(ar, kMaxSlaves, "too many older CANopen slaves"); n > 0; --n)
            r.slaveList.push_back(ReadOldSlave(ar, version));
        r.rx = ReadOldTable(ar);
        r.tx = ReadOldTable(ar);
        // Bytes left over mean that the form does not fit the version it was read as.
        if (ar.BytesLeft() != 0)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    out = std::move(r);
    return true;
}

QByteArray canopenold::WriteModule(const CCommCanOpen& record)
{
    QByteArray out;
    // Low byte first, the order in which ReadModule puts the version together again.
    out.append(char(kRecordVersion & 0xFF));
    out.append(char(kRecordVersion >> 8));
    return out + WriteRecord(record);
}

bool canopenold::ReadModule(const QByteArray& bytes, CCommCanOpen& out)
{
    if (bytes.isEmpty()) {
        out = CCommCanOpen();
        return true;
    }
    if (bytes.size() < 2)
        return false;
    // The bytes 03 00 give 3. The casts to unsigned come first because a plain char may be signed,
    // and a byte from 0x80 up would then spread its sign over the high byte.
    const auto version = std::uint16_t(std::uint8_t(bytes[0]) | std::uint8_t(bytes[1]) << 8);
    return ReadRecord(bytes.mid(2), version, out);
}
