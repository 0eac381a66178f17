/*
 * Keeps the system block in memory and converts it to and from one versioned byte record. Plain
 * settings live in a fixed-size little-endian image reached by offset, while tables, modules and
 * embedded objects sit in members beside it. WriteBody and the pair ReadBody and ReadTables follow
 * the same field order, so a change to one side needs the same change on the other and a new
 * version. Loading fills a temporary record that replaces the target only at the end, and a
 * failure inside a part carries that part's name up to ReadStoredForm, which turns it into a
 * problem report.
 */
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/archive.h"

// ---- Modbus link table ------------------------------------------------------------------------

const CMODLINKItem* CModLinkArray::GetAt(int i) const
{
    // The pointer leads into the table's own storage, so it must not be kept across a call that
    // resizes the table or replaces the slot.
    return i >= 0 && i < GetSize() && m_slots[size_t(i)] ? &*m_slots[size_t(i)] : nullptr;
}

CMODLINKItem* CModLinkArray::GetAt(int i)
{
    return i >= 0 && i < GetSize() && m_slots[size_t(i)] ? &*m_slots[size_t(i)] : nullptr;
}

// Growing adds empty slots at the end, shrinking drops the last ones, and a negative size empties
// the table.
void CModLinkArray::SetSize(int n) { m_slots.resize(size_t(std::max(0, n))); }

void CModLinkArray::SetAt(int i, std::optional<CMODLINKItem> item)
{
    if (i >= 0 && i < GetSize())
        m_slots[size_t(i)] = std::move(item);
}

void CModLinkArray::InsertAt(int i, std::optional<CMODLINKItem> item)
{
    // Unlike SetAt and RemoveAt, which ignore a bad index, this one moves it to the nearest end:
    // -1 inserts in front, anything past the end appends.
    i = std::clamp(i, 0, GetSize());
    m_slots.insert(m_slots.begin() + i, std::move(item));
}

void CModLinkArray::RemoveAt(int i)
{
    if (i >= 0 && i < GetSize())
        m_slots.erase(m_slots.begin() + i);
}

// ---- modules ----------------------------------------------------------------------------------

SpecModal::SpecModal() : m_entry(nEntryBytes, 0) {}

std::uint16_t SpecModal::GetIdentifier() const
{
    // Low byte first: 0x34, 0x12 gives 0x1234. The casts to unsigned keep a byte of 0x80 or more
    // from spreading its sign into the upper bits.
    return std::uint16_t(std::uint8_t(m_entry[0]) | (std::uint8_t(m_entry[1]) << 8));
}

void SpecModal::SetIdentifier(std::uint16_t id)
{
    m_entry[0] = char(id);
    m_entry[1] = char(id >> 8);
}

std::int32_t SpecModal::GetType() const
{
    // Bytes 4 to 7 are taken from the highest down, so byte 4 ends up lowest: FF 00 00 00 gives
    // 255.
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(m_entry[4 + i]);
    return std::int32_t(v);
}

void SpecModal::SetType(std::int32_t type)
{
    for (int i = 0; i < 4; ++i)
        m_entry[4 + i] = char(std::uint32_t(type) >> (8 * i));
}

int CCommModal::BodySize(std::uint16_t kind)
{
    switch (kind) {
    case emProfibus: return 12 - 8;
    case emSerial: return 68 - 8;
    case emCanOpen: return 3136 - 8;
    // Size 0 marks an unknown kind, and ReadBody refuses a module on it.
    default: return 0;
    }
}

// ---- the record -------------------------------------------------------------------------------

int tagSysBlockInfo::LinkTableOffset(int table)
{
    switch (table) {
    case emLinkCom0: return 272;
    case emLinkCom1: return 296;
    case emLinkCom2: return nCommPort2;
    // The 16 TCP tables lie 24 bytes apart: the first at 704, the last (table 18) at 704 + 24 × 15
    // = 1064, which ends exactly at nImageSize. Any other index gives -1.
    default: return table > emLinkCom2 && table < emLinkTableCount ? 704 + nLinkTableBytes * (table - emLinkTcp0) : -1;
    }
}

tagSysBlockInfo::tagSysBlockInfo() { Reset(); }

void tagSysBlockInfo::Reset()
{
    // The image must have its full size before the setters below run, because they ignore writes
    // outside it.
    m_image = QByteArray(nImageSize, 0);
    m_nCom1ModbusLink = m_nCom2ModbusLink = m_nEthernetCfg = 0;
    for (CModLinkArray& t : m_linkTables)
        t.DeleteAll();
    m_intPriority.clear();
    m_specModals.clear();
    m_commModals.clear();
    m_mdiConfig.clear();
    m_canopen.clear();
    m_cams.clear();
    m_ethercat = tagEtherCATMaster();
    m_canopenMore.clear();
    m_motionSlaves = MotionSlaveArray();
    m_bUpgraded = false;
    SetU16(nWatchdog, 200);
    SetU16(nPowerLoss, 10);
    SetU8(444, 15);   // a fresh inverter list
    // One word per slave, from offset 670 to 700, so the last one ends before the link tables at
    // 704.
    for (int k = 0; k < 16; ++k)
        SetU16(670 + 2 * k, 502);   // Modbus TCP slaves on the Modbus port
}

void tagSysBlockInfo::ApplyModelDefaults(int saveAreaMode, int filterMode)
{
    // Group 1 of M, S, D, C as the retention page's defaults give them; group 2 and T empty.
    struct Row { int layouts[2]; std::uint16_t m[2], s[2], d[2], c[2]; };
    // Each pair is start and count; the two layout codes of a row share its values.
    static const Row rows[] = {
        {{1, 6}, {1280, 200}, {256, 100}, {5120, 140}, {236, 20}},
        {{3, 4}, {800, 200}, {256, 100}, {3000, 140}, {236, 20}},
    };
    // Everything is cleared first, so nothing of an earlier model's ranges survives and a mode not
    // handled below ends up without retention.
    for (int a = 0; a < emAreaCount; ++a)
        for (int g = 0; g < 2; ++g)
            SetRetention(a, g, 0, 0);
    for (const Row& r : rows)
        if (saveAreaMode == r.layouts[0] || saveAreaMode == r.layouts[1]) {
            SetRetention(emAreaM, 0, r.m[0], r.m[1]);
            SetRetention(emAreaS, 0, r.s[0], r.s[1]);
            SetRetention(emAreaD, 0, r.d[0], r.d[1]);
            SetRetention(emAreaC, 0, r.c[0], r.c[1]);
        }
    // Mode 2 is the exception that fills T and the second group as well. M, S, D and T get the
    // same range in both groups, while C gets 100 to 199 and 220 to 255.
    if (saveAreaMode == 2) {
        for (int g = 0; g < 2; ++g) {
            SetRetention(emAreaM, g, 500, 1500);
            SetRetention(emAreaS, g, 500, 492);
            SetRetention(emAreaD, g, 500, 1500);
            SetRetention(emAreaT, g, 246, 10);
        }
        SetRetention(emAreaC, 0, 100, 100);
        SetRetention(emAreaC, 1, 220, 36);
    }
    // These modes match no row above, so all other ranges stay zero; start 200 with count 0 is an
    // empty range.
    if (saveAreaMode == 5 || saveAreaMode == 7)
        SetRetention(emAreaC, 1, 200, 0);
    // Modes 100 and 101 use the eight times per input, modes 1 to 4 the two group bytes. The form
    // a mode does not use is written as 0, which clears an earlier model's values.
    const std::uint16_t filter = filterMode == 100 || filterMode == 101 ? 8 : 0;
    for (int i = 0; i < 8; ++i)
        SetFilterTime(i, filter);
    // Mode 1 gives 8 and 8, mode 2 gives 10 and 0, mode 3 gives 8 and 0, mode 4 gives 10 and 10.
    SetU8(nFilterGroup1, filterMode == 1 || filterMode == 3 ? 8 : filterMode == 2 || filterMode == 4 ? 10 : 0);
    SetU8(nFilterGroup2, filterMode == 1 ? 8 : filterMode == 4 ? 10 : 0);
}

std::uint8_t tagSysBlockInfo::GetU8(int offset) const
{
    return offset >= 0 && offset < m_image.size() ? std::uint8_t(m_image[offset]) : 0;
}

// Each byte is range-checked by itself, so a word read at the image's last byte has 0 as its high
// half.
std::uint16_t tagSysBlockInfo::GetU16(int offset) const { return std::uint16_t(GetU8(offset) | (GetU8(offset + 1) << 8)); }

std::uint32_t tagSysBlockInfo::GetU32(int offset) const { return GetU16(offset) | (std::uint32_t(GetU16(offset + 2)) << 16); }

void tagSysBlockInfo::SetU8(int offset, std::uint8_t v)
{
    if (offset >= 0 && offset < m_image.size())
        m_image[offset] = char(v);
}

void tagSysBlockInfo::SetU16(int offset, std::uint16_t v)
{
    // Both bytes are checked up front, so a word reaching over the end of the image is dropped
    // whole and not half written.
    if (offset < 0 || offset + 1 >= m_image.size())
        return;
    SetU8(offset, std::uint8_t(v));
    SetU8(offset + 1, std::uint8_t(v >> 8));
}

void tagSysBlockInfo::SetU32(int offset, std::uint32_t v)
{
    if (offset < 0 || offset + 3 >= m_image.size())
        return;
    SetU16(offset, std::uint16_t(v));
    SetU16(offset + 2, std::uint16_t(v >> 16));
}

void tagSysBlockInfo::SetRetention(int area, int group, std::uint16_t start, std::uint16_t count)
{
    // For D (area 4) in group 1 the offset is 6 + 32 + 4 = 42: the start goes to 42 and the count
    // to 44.
    SetU16(RetentionOffset(area, group), start);
    SetU16(RetentionOffset(area, group) + 2, count);
}

// ---- serialiser -------------------------------------------------------------------------------

namespace {
[[noreturn]] void Bad(const char* what) { throw CArchiveException(CArchiveException::badLength, what); }

quint32 ReadLength(CArchive& ar, qint64 cap, const char* what)
{
    quint32 n;
    ar >> n;
    // The length is also held against the bytes left, so a damaged value is refused before a block
    // of that size is requested. The comparison is in 64 bits, which keeps lengths above 2^31 from
    // turning negative.
    if (qint64(n) > cap || qint64(n) > ar.BytesLeft())
        Bad(what);
    return n;
}

QByteArray ReadBlock(CArchive& ar, qint64 cap = tagSysBlockInfo::nMaxObjectBytes)
{
    return ar.ReadBytes(ReadLength(ar, cap, "bad system block object"));
}

// A failure while reading one part of the record: the part is named in the refusal.
class CPartException : public CArchiveException {
public:
    CPartException(int part, int index, const std::exception& e)
        : CArchiveException(badLength, e.what()), m_part(part), m_index(index)
    {}
    int m_part;
    int m_index;
};

// Reads one part; what goes wrong in it is reported as that part's.
template <class Read> void ReadPart(int part, int index, Read read)
{
    // A part already named by an inner call keeps its name, and CFileException passes unchanged so
    // that ReadStoredForm can still tell a newer version from damage. Both handlers must stay
    // ahead of the general one, which wraps the rest.
    try {
        read();
    } catch (const CPartException&) {
        throw;
    } catch (const CFileException&) {
        throw;
    } catch (const std::exception& e) {
        throw CPartException(part, index, e);
    }
}

void WriteBlock(CArchive& ar, const QByteArray& b)
{
    ar << quint32(b.size());
    ar.Write(b.constData(), b.size());
}

std::uint16_t ReadCountU16(CArchive& ar, int cap, const char* what)
{
    std::uint16_t n;
    ar >> n;
    // Refused here, before a caller sizes a vector or runs a loop by the count.
    if (n > cap)
        Bad(what);
    return n;
}

QString ReadCapped(CArchive& ar, int cap)
{
    // The string limit belongs to the archive, so the former one is put back for the strings that
    // follow.
    const quint32 keep = ar.Limit();
    ar.SetLimit(quint32(cap));
    QString s = ar.ReadString();
    ar.SetLimit(keep);
    return s;
}

// Fixed-size parts are written at their size whatever the member holds.
void WriteFixed(CArchive& ar, const QByteArray& b, int size)
{
    // No length is stored for these parts and the reader takes exactly size bytes. Shorter content
    // is filled with zeros and longer content cut: an empty Profibus body becomes 4 zero bytes.
    const QByteArray fixed = b.leftJustified(size, '\0', true);
    ar.Write(fixed.constData(), size);
}

void WriteLinkTable(CArchive& ar, const CModLinkArray& t)
{
    ar << std::uint16_t(t.GetSize());
    for (int i = 0; i < t.GetSize(); ++i) {
        const CMODLINKItem* it = t.GetAt(i);
        // A blank row is stored as a single 0 byte, so the rows behind it keep their index.
        ar << std::uint8_t(it ? 1 : 0);
        if (!it)
            continue;
        ar << it->wEntry << it->nStation;
        ar.Write(it->reserved.data(), qint64(it->reserved.size()));
        ar << it->nMode << it->nFunction << it->wTrigger << it->wSlaveAddr << it->wLength << it->wBuffer;
        // Cut to the same length that ReadLinkTable sets as its cap.
        ar.WriteString(it->strComment.left(tagSysBlockInfo::nMaxComment));
    }
}

CModLinkArray ReadLinkTable(CArchive& ar)
{
    CModLinkArray t;
    const int n = ReadCountU16(ar, CModLinkArray::nMaxEntries, "bad link table");
    for (int i = 0; i < n; ++i) {
        std::uint8_t present;
        ar >> present;
        // Any value but 0 or 1 shows that the reader is out of step with the data.
        if (present > 1)
            Bad("bad link table slot");
        if (!present) {
            t.Add(std::nullopt);
            continue;
        }
        CMODLINKItem it;
        ar >> it.wEntry >> it.nStation;
        ar.Read(it.reserved.data(), qint64(it.reserved.size()));
        ar >> it.nMode >> it.nFunction >> it.wTrigger >> it.wSlaveAddr >> it.wLength >> it.wBuffer;
        it.strComment = ReadCapped(ar, tagSysBlockInfo::nMaxComment);
        t.Add(std::move(it));
    }
    return t;
}
}  // namespace

void tagSysBlockInfo::WriteBody(CArchive& ar) const
{
    // Serialises the two typed objects itself; GetStorableForm calls the other overload with bytes
    // it has already measured.
    WriteBody(ar, m_ethercat.Write(), g_WriteMotionSlaves(m_motionSlaves));
}

void tagSysBlockInfo::WriteBody(CArchive& ar, const QByteArray& ethercat, const QByteArray& motion) const
{
    ar << nFileVersion;
    WriteBlock(ar, m_image);
    // The last byte is the reserved one that ReadTables reads and drops.
    ar << m_nCom1ModbusLink << m_nCom2ModbusLink << m_nEthernetCfg << std::uint8_t(0);
    // The number of tables is not stored, so changing emLinkTableCount changes the stored form.
    for (const CModLinkArray& t : m_linkTables)
        WriteLinkTable(ar, t);
    ar << std::uint16_t(m_intPriority.size());
    ar.Write(m_intPriority.data(), qint64(m_intPriority.size()));
    ar << std::uint16_t(m_specModals.size());
    // The map runs in ascending slot order, so equal module maps give equal bytes.
    for (const auto& [slot, m] : m_specModals) {
        ar << slot;
        WriteFixed(ar, m.m_entry, SpecModal::nEntryBytes);
        ar.WriteString(m.m_strName);
        ar << std::uint16_t(m.m_channels.size());
        for (const QByteArray& c : m.m_channels)
            WriteFixed(ar, c, SpecModal::nChannelBytes);
    }
    ar << std::uint16_t(m_commModals.size());
    for (const CCommModal& m : m_commModals) {
        ar << m.wId << m.wKind;
        // The kind is written ahead of the body because the reader needs it to tell a block with a
        // length from one of fixed size.
        if (m.wKind == CCommModal::emCanOpen)
            WriteBlock(ar, m.body);
        else
            WriteFixed(ar, m.body, CCommModal::BodySize(m.wKind));
    }
    ar << std::uint16_t(m_mdiConfig.size());
    for (const tagMDIConfigItem& m : m_mdiConfig)
        ar << m.nStation << m.nType;
    WriteBlock(ar, m_canopen);
    WriteBlock(ar, m_cams);
    WriteBlock(ar, ethercat);
    WriteBlock(ar, m_canopenMore);
    WriteBlock(ar, motion);
}

void tagSysBlockInfo::ReadBody(CArchive& ar, std::uint16_t version)
{
    // Starts with Reset's defaults, which remain for whatever an older form lacks. A throw on the
    // way leaves this record as it was.
    tagSysBlockInfo r;
    ReadPart(emSysPartTables, 0, [&] {
        r.m_image = ReadBlock(ar, nImageSize);
        // ReadBlock bounds the length only from above; a shorter image would make the offsets near
        // its end read as 0 and lose their writes.
        if (r.m_image.size() != nImageSize)
            Bad("bad system block image");
    });
    // Version 1 has no tables or module lists: the embedded objects follow the image directly, and
    // those members stay empty.
    if (version == 1) {
        // The first form kept the configured flags in bytes that belong to the COM1 and COM2
        // Modbus blocks and to the Modbus TCP block; they move to their own fields.
        r.m_nCom1ModbusLink = r.GetU8(236) ? 1 : 0;
        r.m_nCom2ModbusLink = r.GetU8(512) ? 1 : 0;
        r.m_nEthernetCfg = r.GetU8(572) ? 1 : 0;
        // Cleared once all three flags are taken, so that they do not remain as values of the
        // Modbus blocks.
        for (int at : {236, 512, 572})
            r.SetU8(at, 0);
        r.m_bUpgraded = true;
    } else {
        ReadPart(emSysPartTables, 0, [&] { r.ReadTables(ar); });
        int nComm = 0;
        // The count is read as part of the tables and each module as a part of its own, so a
        // refusal can name the module's place.
        ReadPart(emSysPartTables, 0, [&] { nComm = ReadCountU16(ar, nMaxCommModals, "bad communication modules"); });
        for (int i = 0; i < nComm; ++i)
            ReadPart(emSysPartCommModule, i, [&] {
                CCommModal m;
                ar >> m.wId >> m.wKind;
                const int size = CCommModal::BodySize(m.wKind);
                // Without a known size the reader could not find where the next module begins.
                if (size == 0)
                    Bad("bad communication module kind");
                if (m.wKind == CCommModal::emCanOpen && version >= 4) {
                    m.body = ReadBlock(ar, CCommModal::nMaxCanOpenBody);
                } else {
                    // Read for CANopen too, although its bytes are dropped below: the archive has
                    // to move past the block to reach the next module.
                    m.body = ar.ReadBytes(size);
                    // The fixed CANopen block of the earlier forms had no room for a slave list and no
                    // editor ever filled it: the module starts from the default settings.
                    if (m.wKind == CCommModal::emCanOpen) {
                        m.body.clear();
                        r.m_bUpgraded = true;
                    }
                }
                r.m_commModals.push_back(std::move(m));
            });
        ReadPart(emSysPartTables, 0, [&] {
            const int nMdi = ReadCountU16(ar, nMaxMDIItems, "bad inverter list");
            for (int i = 0; i < nMdi; ++i) {
                tagMDIConfigItem m;
                ar >> m.nStation >> m.nType;
                r.m_mdiConfig.push_back(m);
            }
        });
    }
    ReadPart(emSysPartCanopen, 0, [&] { r.m_canopen = ReadBlock(ar); });
    ReadPart(emSysPartCams, 0, [&] { r.m_cams = ReadBlock(ar); });
    ReadPart(emSysPartEtherCAT, 0, [&] {
        if (!r.m_ethercat.Read(ReadBlock(ar)))
            Bad("bad EtherCAT configuration");
    });
    ReadPart(emSysPartCanopenMore, 0, [&] { r.m_canopenMore = ReadBlock(ar); });
    // Blocks before version 3 had no motion slaves: they keep their defaults.
    ReadPart(emSysPartMotionSlaves, 0, [&] {
        // For versions 1 and 2 the condition stops at the version test, so no block is read from
        // the archive.
        if (version >= 3 && !g_ReadMotionSlaves(ReadBlock(ar), r.m_motionSlaves))
            Bad("bad motion slaves");
    });
    ReadPart(emSysPartRecord, 0, [&] {
        // The record has to be the last thing in its archive. This also catches a damaged length
        // that happened to read without an error.
        if (ar.BytesLeft() != 0)
            Bad("bytes behind the system block");
    });
    *this = std::move(r);
}

void tagSysBlockInfo::ReadTables(CArchive& ar)
{
    std::uint8_t reserved;
    ar >> m_nCom1ModbusLink >> m_nCom2ModbusLink >> m_nEthernetCfg >> reserved;
    for (CModLinkArray& t : m_linkTables)
        t = ReadLinkTable(ar);
    const int nInt = ReadCountU16(ar, nMaxIntPriorities, "bad interrupt priorities");
    // Sized before the read, which fills the vector's storage in place.
    m_intPriority.resize(size_t(nInt));
    ar.Read(m_intPriority.data(), nInt);
    const int nSpec = ReadCountU16(ar, nMaxSpecModals, "bad module map");
    for (int i = 0; i < nSpec; ++i) {
        std::uint16_t slot;
        ar >> slot;
        // Slots run from 0 to 14, each at most once; emplace would silently keep the first of two
        // modules on the same slot.
        if (slot >= nMaxSpecModals || m_specModals.count(slot))
            Bad("bad module slot");
        SpecModal m;
        m.m_entry = ar.ReadBytes(SpecModal::nEntryBytes);
        m.m_strName = ReadCapped(ar, 64);
        const int nCh = ReadCountU16(ar, nMaxChannels, "bad module channels");
        for (int c = 0; c < nCh; ++c)
            m.m_channels.push_back(ar.ReadBytes(SpecModal::nChannelBytes));
        m_specModals.emplace(slot, std::move(m));
    }
}

void tagSysBlockInfo::Serialize(CArchive& ar)
{
    // WriteBody puts the version in front itself, while loading takes it off here and hands it to
    // ReadBody.
    if (ar.IsStoring()) {
        WriteBody(ar);
        return;
    }
    std::uint16_t version;
    ar >> version;
    // Tested before anything else is read, since the layout of a newer body is unknown; the
    // separate exception type keeps it apart from damage.
    if (version > nFileVersion)
        throw CFileException(2, "system block of a newer version");
    if (version == 0)
        Bad("bad system block version");
    ReadBody(ar, version);
}

QByteArray tagSysBlockInfo::GetDownloadImage() const
{
    QByteArray body;
    {
        CArchive ar(&body);
        WriteBody(ar);
    }
    return body;
}

bool tagSysBlockInfo::SetFromDownloadImage(const QByteArray& body)
{
    // Passing the record itself is fine, because ReadStoredForm reads into one of its own and
    // assigns only on success.
    return ReadStoredForm(body, *this);
}

bool tagSysBlockInfo::ReadStoredForm(const QByteArray& payload, tagSysBlockInfo& out, tagSysBlockProblem* problem)
{
    tagSysBlockProblem p;
    try {
        CArchive ar(payload);
        tagSysBlockInfo read;
        read.Serialize(ar);
        out = std::move(read);
        return true;
    } catch (const CFileException&) {
        p.kind = tagSysBlockProblem::emNewer;
    } catch (const CPartException& e) {
        // This handler has to stand ahead of the general one, which knows neither part nor index.
        p.kind = tagSysBlockProblem::emDamaged;
        p.part = e.m_part;
        p.index = e.m_index;
    } catch (const std::exception&) {
        // The part stays -1 here, for example when the version word is 0 or cut short.
        p.kind = tagSysBlockProblem::emDamaged;
    }
    if (problem)
        *problem = p;
    return false;
}

bool tagSysBlockInfo::operator==(const tagSysBlockInfo& o) const
{
    // m_bUpgraded is left out: a record upgraded on reading equals one with the same content read
    // from the current form.
    return m_image == o.m_image && m_nCom1ModbusLink == o.m_nCom1ModbusLink && m_nCom2ModbusLink == o.m_nCom2ModbusLink &&
           m_nEthernetCfg == o.m_nEthernetCfg && m_linkTables == o.m_linkTables && m_intPriority == o.m_intPriority &&
           m_specModals == o.m_specModals && m_commModals == o.m_commModals && m_mdiConfig == o.m_mdiConfig &&
           m_canopen == o.m_canopen && m_cams == o.m_cams && m_ethercat == o.m_ethercat && m_canopenMore == o.m_canopenMore &&
           m_motionSlaves == o.m_motionSlaves;
}
