/*
 * Turns the CANopen part of the system block into bytes and back. Write puts out three known
 * records, each with its own tag, version and length, then the records it only carries; Read walks
 * the same envelope and picks a reader by tag. The network record descends from the master's
 * settings to slaves, and from there to PDOs, mappings and start-up SDOs. The bytes hold no field
 * names, so the write and read code of each level must keep the same field order. Bad input makes
 * the helpers throw; ReadNetwork and Read answer false and replace their target only once the
 * whole input has been accepted.
 */
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/fieldbus/partcap.h"
#include "platform/core/archive.h"

namespace {
// Low byte first this is 51 43 41 4E, the four characters Read looks for when it tells this form
// from the earlier head.
constexpr std::uint32_t kPartMagic = 0x4E414351;   // "QCAN"
constexpr std::uint16_t kPartVersion = 1;
// 2: a start-up value takes 64 bits and says whether it is added to the node id.
constexpr std::uint16_t kNetworkVersion = 2;
// Version 2 is eight bytes and version 1 two; Read checks the record's size against its version
// exactly.
constexpr std::uint16_t kPortVersion = 2;
constexpr int kMaxRecords = 16;
constexpr int kLegacyHead = 4;

// Unwinds through however many nested readers are active, which lets them return plain values
// without an error code.
[[noreturn]] void Refuse(const char* why)
{
    throw CArchiveException(CArchiveException::badLength, why);
}

// The cap is inclusive: with a cap of 16, 16 passes and 17 is refused. Callers put this in a
// loop's initialiser, so the count is consumed once, just before the elements it announces.
std::uint16_t ReadCount(CArchive& ar, int max)
{
    std::uint16_t n;
    ar >> n;
    if (n > max)
        Refuse("CANopen count over its cap");
    return n;
}

// The length is counted in QString's 16-bit units, not in stored bytes, and a text of exactly
// kMaxText passes.
QString ReadCanText(CArchive& ar)
{
    QString s;
    ar >> s;
    if (s.size() > canopen::kMaxText)
        Refuse("CANopen text over its cap");
    return s;
}

// Folds any nonzero BOOL to 1. ReadFlag refuses other values, so a BOOL of 5 written raw would
// make the record unreadable.
void WriteFlag(CArchive& ar, BOOL b)
{
    ar << std::uint8_t(b ? 1 : 0);
}

BOOL ReadFlag(CArchive& ar)
{
    std::uint8_t b;
    ar >> b;
    if (b > 1)
        Refuse("CANopen flag neither 0 nor 1");
    return b;
}

// ReadMapping takes these fields in the same order. The reserved fields are stored too, so a read
// and a write give them back unchanged.
void WriteMapping(CArchive& ar, const tagCanMapping& m)
{
    ar << m.wIndex << m.bySubIndex << m.strName << m.strDataType << m.nBitLen << m.strAccessType << m.nReserved1
       << m.nReserved2 << m.nDefault;
}

tagCanMapping ReadMapping(CArchive& ar)
{
    tagCanMapping m;
    ar >> m.wIndex >> m.bySubIndex;
    m.strName = ReadCanText(ar);
    m.strDataType = ReadCanText(ar);
    ar >> m.nBitLen;
    m.strAccessType = ReadCanText(ar);
    ar >> m.nReserved1 >> m.nReserved2 >> m.nDefault;
    return m;
}

void WritePdo(CArchive& ar, const tagCanPdo& p)
{
    WriteFlag(ar, p.bEnable);
    ar << p.wCommIndex << p.dwCobId << p.byTransType << p.wInhibitTime << p.wEventTimer << p.strLabel << p.byTotalBits
       << p.strCommName << p.wMapIndex << p.strMapName << std::uint16_t(p.arrMapping.size());
    for (const tagCanMapping& m : p.arrMapping)
        WriteMapping(ar, m);
    ar << p.wFirstReg << p.wLastReg;
}

// Mirrors WritePdo. Each text goes through ReadCanText for its cap, which is why the chain of
// reads is broken up; the two register numbers come after the mappings, not with the other
// numbers.
tagCanPdo ReadPdo(CArchive& ar)
{
    tagCanPdo p;
    p.bEnable = ReadFlag(ar);
    ar >> p.wCommIndex >> p.dwCobId >> p.byTransType >> p.wInhibitTime >> p.wEventTimer;
    p.strLabel = ReadCanText(ar);
    ar >> p.byTotalBits;
    p.strCommName = ReadCanText(ar);
    ar >> p.wMapIndex;
    p.strMapName = ReadCanText(ar);
    for (int n = ReadCount(ar, canopen::kMaxMappings); n > 0; --n)
        p.arrMapping.push_back(ReadMapping(ar));
    ar >> p.wFirstReg >> p.wLastReg;
    return p;
}

void WriteSlave(CArchive& ar, const tagCanSlave& s)
{
    ar << s.byNodeId << s.nPicture << s.strEdsFile << s.strDeviceName << s.dwProductCode << s.strVendorName << s.dwVendorId
       << s.strDeviceType << s.strOrderCode << s.dwRevision << s.strDescription;
    WriteFlag(ar, s.bNodeGuarding);
    ar << s.wGuardTime << s.byLifeTimeFactor;
    WriteFlag(ar, s.bHeartbeatProducer);
    ar << s.wHeartbeatTime << std::uint16_t(s.arrConsumer.size());
    // The enable field goes out in its own type here, not as a flag byte. ReadSlave reads it back
    // the same way, so the two lines can only change together.
    for (const tagCanHeartBeat& h : s.arrConsumer)
        ar << h.bEnable << h.nNodeId << h.nTime;
    WriteFlag(ar, s.bSyncSupported);
    WriteFlag(ar, s.bSyncProducer);
    ar << s.dwSyncCobId << s.dwSyncPeriod << s.dwSyncWindow;
    WriteFlag(ar, s.bEmcyEnable);
    ar << s.dwEmcyCobId;
    WriteFlag(ar, s.bRestore);
    ar << s.byRestoreOption << std::uint16_t(s.arrRestoreOptions.size());
    for (const QString& o : s.arrRestoreOptions)
        ar << o;
    // The position in this list is the only thing that identifies a flag in the bytes; ReadSlave
    // lists the same six in the same order.
    for (BOOL b : {s.bContinueOnSdoError, s.bCreateAllSdo, s.bNoInit, s.bCheckVendor, s.bCheckProduct, s.bCheckRevision})
        WriteFlag(ar, b);
    // Receive PDOs come first, then transmit PDOs, each list behind its own count.
    for (const auto* list : {&s.listRxPdo, &s.listTxPdo}) {
        ar << std::uint16_t(list->size());
        for (const tagCanPdo& p : *list)
            WritePdo(ar, p);
    }
    WriteFlag(ar, s.bConfigured);
    ar << std::uint16_t(s.arrSdo.size());
    for (const tagCanSdo& d : s.arrSdo) {
        ar << d.wIndex << d.bySubIndex << d.strName << d.wDataType << d.qwValue << d.wSize;
        WriteFlag(ar, d.bEnable);
        ar << d.byKind;
        // The last field of a start-up SDO, present from network version 2 on. Another field per
        // entry needs a new version number and a branch in ReadSlave.
        WriteFlag(ar, d.bNodeId ? TRUE : FALSE);
    }
}

// The version matters only in the start-up list, where version 1 entries are shorter; every other
// field is laid out alike in both.
tagCanSlave ReadSlave(CArchive& ar, std::uint16_t version)
{
    tagCanSlave s;
    ar >> s.byNodeId >> s.nPicture;
    s.strEdsFile = ReadCanText(ar);
    s.strDeviceName = ReadCanText(ar);
    ar >> s.dwProductCode;
    s.strVendorName = ReadCanText(ar);
    ar >> s.dwVendorId;
    s.strDeviceType = ReadCanText(ar);
    s.strOrderCode = ReadCanText(ar);
    ar >> s.dwRevision;
    s.strDescription = ReadCanText(ar);
    // Node id 0 is refused as well as those above the cap, since CANopen device ids start at 1.
    if (s.byNodeId < 1 || s.byNodeId > canopen::kMaxNodeId)
        Refuse("CANopen node id out of range");
    s.bNodeGuarding = ReadFlag(ar);
    ar >> s.wGuardTime >> s.byLifeTimeFactor;
    s.bHeartbeatProducer = ReadFlag(ar);
    ar >> s.wHeartbeatTime;
    for (int n = ReadCount(ar, canopen::kMaxHeartbeats); n > 0; --n) {
        tagCanHeartBeat h;
        ar >> h.bEnable >> h.nNodeId >> h.nTime;
        s.arrConsumer.push_back(h);
    }
    s.bSyncSupported = ReadFlag(ar);
    s.bSyncProducer = ReadFlag(ar);
    ar >> s.dwSyncCobId >> s.dwSyncPeriod >> s.dwSyncWindow;
    s.bEmcyEnable = ReadFlag(ar);
    ar >> s.dwEmcyCobId;
    s.bRestore = ReadFlag(ar);
    ar >> s.byRestoreOption;
    for (int n = ReadCount(ar, canopen::kMaxRestoreOptions); n > 0; --n)
        s.arrRestoreOptions << ReadCanText(ar);
    // The list holds pointers so that the loop fills the slave's own members; a list of values
    // would only set copies.
    for (BOOL* b : {&s.bContinueOnSdoError, &s.bCreateAllSdo, &s.bNoInit, &s.bCheckVendor, &s.bCheckProduct, &s.bCheckRevision})
        *b = ReadFlag(ar);
    for (auto* list : {&s.listRxPdo, &s.listTxPdo})
        for (int n = ReadCount(ar, canopen::kMaxPdos); n > 0; --n)
            list->push_back(ReadPdo(ar));
    s.bConfigured = ReadFlag(ar);
    for (int n = ReadCount(ar, canopen::kMaxSdos); n > 0; --n) {
        tagCanSdo d;
        ar >> d.wIndex >> d.bySubIndex;
        d.strName = ReadCanText(ar);
        ar >> d.wDataType;
        // Version 1 stored four bytes here. Reading eight would swallow the size, the flag and the
        // kind that follow, and shift all the rest of the record.
        if (version >= 2) {
            ar >> d.qwValue;
        } else {
            std::uint32_t v;
            ar >> v;
            d.qwValue = v;
        }
        ar >> d.wSize;
        d.bEnable = ReadFlag(ar);
        ar >> d.byKind;
        if (version >= 2)
            d.bNodeId = ReadFlag(ar) != FALSE;
        // The bound relies on emUser being the highest kind; a kind numbered above it needs this
        // test moved along.
        if (d.byKind > tagCanSdo::emUser)
            Refuse("unknown start-up SDO kind");
        // The size is in bits, and 64 is what qwValue can hold.
        if (d.wSize > 64)
            Refuse("start-up SDO wider than 64 bits");
        s.arrSdo.push_back(d);
    }
    return s;
}
}  // namespace

// Writes the layout of kNetworkVersion and no other. The version is not among the returned bytes:
// the caller has to store it and hand it to ReadNetwork.
QByteArray canopen::WriteNetwork(const CanopenData& d)
{
    QByteArray out;
    CArchive ar(&out);
    ar << d.m_byProtocol << d.m_byConfigured << d.m_byNodeId << d.m_byBaud << d.m_strMasterName << d.m_nMasterPicture;
    for (BOOL b : {d.m_bSyncProducer, d.m_bHeartbeatProducer, d.m_bNoAccessWhileRunning, d.m_bContinueOnSdoError,
                   d.m_bNodeMonitoring, d.m_bAutoAssign})
        WriteFlag(ar, b);
    ar << d.m_dwSyncCobId << d.m_dwSyncPeriod << d.m_wHeartbeatTime << d.m_wSdoTimeout << d.m_wMonitorStart << d.m_wRpdoStart
       << d.m_wTpdoStart << std::uint16_t(d.m_slaves.size());
    for (const tagCanSlave& s : d.m_slaves)
        WriteSlave(ar, s);
    // What the archive still buffers must reach the array before it is returned.
    ar.Flush();
    return out;
}

// Decodes into a local object, so a false return leaves the caller's data as it was, however far
// the reading got.
bool canopen::ReadNetwork(const QByteArray& bytes, std::uint16_t version, CanopenData& out)
{
    if (version < 1 || version > kNetworkVersion)
        return false;
    CanopenData d;
    try {
        CArchive ar(bytes);
        ar.SetLimit(kMaxText);
        ar >> d.m_byProtocol >> d.m_byConfigured >> d.m_byNodeId >> d.m_byBaud;
        d.m_strMasterName = ReadCanText(ar);
        ar >> d.m_nMasterPicture;
        for (BOOL* b : {&d.m_bSyncProducer, &d.m_bHeartbeatProducer, &d.m_bNoAccessWhileRunning, &d.m_bContinueOnSdoError,
                        &d.m_bNodeMonitoring, &d.m_bAutoAssign})
            *b = ReadFlag(ar);
        ar >> d.m_dwSyncCobId >> d.m_dwSyncPeriod >> d.m_wHeartbeatTime >> d.m_wSdoTimeout >> d.m_wMonitorStart >>
            d.m_wRpdoStart >> d.m_wTpdoStart;
        // The views and the controller hold 63 devices: a longer list is a damaged form.
        for (int n = ReadCount(ar, kMaxSlaves); n > 0; --n)
            d.m_slaves.push_back(ReadSlave(ar, version));
        // Leftover bytes mean that the writer and this reader disagree about the layout, so the
        // values read so far cannot be relied on either.
        if (ar.BytesLeft() != 0)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    out = std::move(d);
    return true;
}

bool tagCanopenPart::Read(const QByteArray& stored)
{
    if (stored.size() > sysblockcap::kMaxPartBytes)
        return false;
    tagCanopenPart part;
    // Both tests are needed: four bytes or fewer could also be the start of a cut-off current
    // form. Exactly "QCAN" goes on to the archive path instead of being taken for four settings.
    if (stored.size() <= kLegacyHead && !stored.startsWith("QCAN")) {
        // The head the earlier versions kept: older port protocol and flag, network protocol and flag.
        const auto at = [&](int i) { return i < stored.size() ? std::uint8_t(stored[i]) : std::uint8_t(0); };
        // Bytes past the end read as 0. A head of 02 01 gives port protocol 2 with its flag set,
        // and network protocol 0 with its flag clear.
        part.byPortProtocol = at(0);
        part.byPortConfigured = at(1);
        part.network.m_byProtocol = at(2);
        part.network.m_byConfigured = at(3);
        // An empty input is a fresh part, not an upgraded one.
        part.m_bUpgraded = !stored.isEmpty();
        *this = std::move(part);
        return true;
    }
    try {
        CArchive ar(stored);
        std::uint32_t magic;
        std::uint16_t version;
        ar >> magic >> version;
        if (magic != kPartMagic || version < 1 || version > kPartVersion)
            return false;
        // These refuse a second record of the same tag. A tag that is absent is no error: its
        // settings keep their defaults.
        bool seenPort = false, seenNetwork = false, seenOlder = false;
        for (int n = ReadCount(ar, kMaxRecords); n > 0; --n) {
            std::uint32_t tag, length;
            std::uint16_t recVersion;
            ar >> tag >> recVersion >> length;
            // Checked before the bytes are fetched. The comparison is in 64 bits, so a length of
            // 0xFFFFFFFF stays a large number instead of turning into -1 and passing.
            if (qint64(length) > sysblockcap::kMaxPartBytes || qint64(length) > ar.BytesLeft())
                return false;
            const QByteArray bytes = ar.ReadBytes(length);
            if (tag == canopen::kTagPort) {
                // Version 1 held the protocol and the flag only; the rest keeps its defaults.
                if (seenPort || recVersion < 1 || recVersion > kPortVersion || bytes.size() != (recVersion == 1 ? 2 : 8))
                    return false;
                seenPort = true;
                part.byPortProtocol = std::uint8_t(bytes[0]);
                part.byPortConfigured = std::uint8_t(bytes[1]);
                if (recVersion >= 2) {
                    part.byPortStation = std::uint8_t(bytes[2]);
                    part.byPortBaud = std::uint8_t(bytes[3]);
                    // Low byte first: E8 03 00 00 is 1000 ms. Each byte is made unsigned first,
                    // because a plain char may be signed and E8 would then spread ones over the
                    // upper bits.
                    part.dwPortHeartbeat = std::uint32_t(std::uint8_t(bytes[4])) | std::uint32_t(std::uint8_t(bytes[5])) << 8 |
                                           std::uint32_t(std::uint8_t(bytes[6])) << 16 |
                                           std::uint32_t(std::uint8_t(bytes[7])) << 24;
                }
            } else if (tag == canopen::kTagOlder) {
                if (seenOlder || !canopenold::ReadRecord(bytes, recVersion, part.older))
                    return false;
                seenOlder = true;
            } else if (tag == canopen::kTagNetwork) {
                // The record's own version is passed on, not that of the envelope.
                if (seenNetwork || !canopen::ReadNetwork(bytes, recVersion, part.network))
                    return false;
                seenNetwork = true;
            } else if (!part.carried.emplace(tag, Carried{recVersion, bytes}).second) {
                // The insertion fails when the tag is already in the map, so unknown records may
                // not repeat either.
                return false;
            }
        }
        if (ar.BytesLeft() != 0)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    *this = std::move(part);
    return true;
}

// The three known records are written even when they hold defaults, and in their current versions,
// whatever versions were read.
QByteArray tagCanopenPart::Write() const
{
    QByteArray out;
    CArchive ar(&out);
    // The 3 stands for the fixed record calls below; one more such call must raise it, or Read
    // finds bytes after the last record it counted.
    ar << kPartMagic << kPartVersion << std::uint16_t(3 + carried.size());
    const auto record = [&](std::uint32_t tag, std::uint16_t version, const QByteArray& bytes) {
        ar << tag << version << std::uint32_t(bytes.size());
        ar.Write(bytes.constData(), bytes.size());
    };
    QByteArray port(8, 0);
    port[0] = char(byPortProtocol);
    port[1] = char(byPortConfigured);
    port[2] = char(byPortStation);
    port[3] = char(byPortBaud);
    // Low byte first, the inverse of the assembly in Read.
    for (int i = 0; i < 4; ++i)
        port[4 + i] = char(dwPortHeartbeat >> (8 * i));
    record(canopen::kTagPort, kPortVersion, port);
    record(canopen::kTagOlder, canopenold::kRecordVersion, canopenold::WriteRecord(older));
    record(canopen::kTagNetwork, kNetworkVersion, canopen::WriteNetwork(network));
    // Carried records keep the version they came with and go out in ascending tag order, the order
    // of the map, not that of the input.
    for (const auto& [tag, c] : carried)
        record(tag, c.wVersion, c.bytes);
    ar.Flush();
    return out;
}

int tagCanopenPart::GetProtocol(int canOnMain) const
{
    return canOnMain == 2 ? network.m_byProtocol : byPortProtocol;
}

// The conditional yields the member itself, so the assignment writes through it. The value is cut
// to one byte: 256 would be stored as 0.
void tagCanopenPart::SetProtocol(int canOnMain, int protocol)
{
    (canOnMain == 2 ? network.m_byProtocol : byPortProtocol) = std::uint8_t(protocol);
}

bool tagCanopenPart::IsConfigured(int canOnMain) const
{
    // The flag byte is read without a check, so any nonzero value counts as configured.
    return (canOnMain == 2 ? network.m_byConfigured : byPortConfigured) != 0;
}

void tagCanopenPart::SetConfigured(int canOnMain, bool on)
{
    (canOnMain == 2 ? network.m_byConfigured : byPortConfigured) = on ? 1 : 0;
}
