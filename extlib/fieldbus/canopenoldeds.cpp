/*
 * Matches the slaves of the older CANopen record with EDS files and fills them with the defaults
 * found there. COldEdsCatalogue holds the loaded files in list order, and searches return the
 * first match, so that order decides between equal files. FillSlaveFromEds takes the identity,
 * PDOs and access bits from one file. After later edits, UpdateChangeFlags compares the slave with
 * the same file, marks what differs and recounts the PDOs in use. Both go through the same number
 * helpers and narrow values alike, so an untouched communication value compares as equal.
 */
#include "extlib/fieldbus/canopenoldeds.h"
#include "extlib/fieldbus/edslibrary.h"

#include <QFileInfo>

namespace {
const QString kDefault = QStringLiteral("DefaultValue");

// A number the EDS gives, or none when the key is missing (the caller keeps its value then).
std::optional<std::uint32_t> OldEdsNumber(const CEdsFile& eds, const QString& section)
{
    // A missing section and an empty value are treated alike: neither gives a number.
    if (!eds.HasSection(section) || eds.Text(section, kDefault).isEmpty())
        return std::nullopt;
    return eds.Int(section, kDefault);
}

// For values where a missing key may count as 0. The identity in FillSlaveFromEds needs the
// difference and calls OldEdsNumber itself.
std::uint32_t OldEdsNumberOr0(const CEdsFile& eds, const QString& section)
{
    return OldEdsNumber(eds, section).value_or(0);
}

// The bit must lie in 0 to 31, since a wider shift is undefined. Other bits of the word are kept.
void SetBit(std::uint32_t& word, int bit, bool on)
{
    if (on)
        word |= 1u << bit;
    else
        word &= ~(1u << bit);
}

// Only bits 0 to 7 survive the cast back to a byte.
void SetByteBit(std::uint8_t& byte, int bit, bool on)
{
    std::uint32_t w = byte;
    SetBit(w, bit, on);
    byte = std::uint8_t(w);
}

// The entries of one side found in the EDS, packed: mapping index and COB-ID.
std::vector<std::pair<std::uint16_t, std::uint32_t>> EdsPdos(std::uint8_t nodeId, bool receive, const CEdsFile& eds)
{
    // The position in this list becomes the slot in the slave, not the PDO's number: a file with
    // only 1600h and 1602h yields slots 0 and 1. The number can still be told from the mapping
    // index kept beside the COB-ID.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> out;
    for (int n = 0; n < canopenold::kPdos; ++n) {
        const std::uint16_t map = std::uint16_t((receive ? 0x1600 : 0x1A00) + n);
        if (!eds.HasSection(eds::ObjectSection(map)))
            continue;
        if (const auto cob = canopenold::EdsCobId(nodeId, map, eds))
            out.emplace_back(map, *cob);
    }
    return out;
}

// Sets the communication values only; the object count, objects and registers of the slot stay as
// they are.
void SetCommFromEds(tagSLAVEPDO& p, bool receive, std::uint16_t map, std::uint32_t cobId, const CEdsFile& eds)
{
    // The communication object lies 200h below its mapping: 1602h gives 1402h.
    const std::uint16_t comm = std::uint16_t(map - 0x200);
    p.byMarker = canopenold::kFilledMarker;
    p.byDirection = receive ? 1 : 0;
    p.wCommIndex = comm;
    p.byTransType = std::uint8_t(OldEdsNumberOr0(eds, eds::SubSection(comm, 2)));
    p.wInhibitTime = std::uint16_t(OldEdsNumberOr0(eds, eds::SubSection(comm, 3)));
    p.wEventTimer = std::uint16_t(OldEdsNumberOr0(eds, eds::SubSection(comm, 5)));
    p.dwCobId = cobId;
}
}  // namespace

QString COldEdsCatalogue::Entry::DisplayName() const
{
    const QString product = eds ? eds->Text(u"DeviceInfo", u"ProductName") : QString();
    return product.isEmpty() ? strName : product;
}

// Rebuilds the whole list, so entry pointers obtained before must not be used afterwards. Files
// that report an error or fail to load are left out, which is why an entry's eds can be used
// without a null test.
void COldEdsCatalogue::Load(const QStringList& folders)
{
    m_entries.clear();
    m_folders = folders;
    const CEdsLibrary library(folders);
    for (const CEdsLibrary::File& f : library.AllFiles()) {
        if (f.nError != eds::ok)
            continue;
        if (auto eds = g_LoadEdsFile(f.Path()))
            m_entries.push_back({f.strName, f.Path(), f.nFolder, std::move(eds)});
    }
}

// Case is ignored and the first entry of that name wins. The pointer leads into the catalogue's
// own list, so do not keep it across Load, Put or Remove.
const COldEdsCatalogue::Entry* COldEdsCatalogue::Find(const QString& name) const
{
    for (const Entry& e : m_entries)
        if (e.strName.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

// A text without a slash is searched as a bare name, which may hit a file in another folder. With
// a slash, the absolute path must match exactly, including case.
const COldEdsCatalogue::Entry* COldEdsCatalogue::FindFile(const QString& file) const
{
    if (!file.contains(u'/'))
        return Find(file);
    const QString path = QFileInfo(file).absoluteFilePath();
    for (const Entry& e : m_entries)
        if (e.strPath == path)
            return &e;
    return nullptr;
}

bool COldEdsCatalogue::NameRepeats(const Entry& entry) const
{
    // The entry is told from the others by its address, so it must be an element of this
    // catalogue; a copy would count as its own repeat.
    for (const Entry& e : m_entries)
        if (&e != &entry && e.strName.compare(entry.strName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Returns the zero-based position of the file's folder. An unknown folder is appended, which
// leaves the numbers of the existing ones unchanged: with two folders known, a third gets 2, and
// slaves name it as 3.
int COldEdsCatalogue::FolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    for (int n = 0; n < m_folders.size(); ++n)
        if (!m_folders[n].isEmpty() && QFileInfo(m_folders[n]).absoluteFilePath() == folder)
            return n;
    m_folders << folder;
    return int(m_folders.size()) - 1;
}

// The file is loaded before the list is touched, so a failed load keeps an existing entry. A known
// path has its contents replaced in place and keeps its rank in searches; a new one goes to the
// end.
bool COldEdsCatalogue::Put(const QString& file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    auto eds = g_LoadEdsFile(path);
    if (!eds)
        return false;
    for (Entry& e : m_entries)
        if (e.strPath == path) {
            e.eds = std::move(eds);
            return true;
        }
    const int folder = FolderOf(path);
    m_entries.push_back({QFileInfo(path).fileName(), path, folder, std::move(eds)});
    return true;
}

void COldEdsCatalogue::Remove(const QString& file)
{
    if (const Entry* e = FindFile(file)) {
        // Copied because erasing moves or destroys the entry that e points to while the paths are
        // still being compared.
        const QString path = e->strPath;
        std::erase_if(m_entries, [&](const Entry& x) { return x.strPath == path; });
    }
}

// Objects the file does not give count as 0, so they match a slave whose value is 0 too.
canopenold::tagOldIdentity canopenold::EdsIdentity(const CEdsFile& eds)
{
    return {OldEdsNumberOr0(eds, QStringLiteral("1018sub1")), OldEdsNumberOr0(eds, QStringLiteral("1018sub2")),
            OldEdsNumberOr0(eds, QStringLiteral("1000"))};
}

// The identity must match in every case. A slave that names its file also needs that name, and the
// folder if it is not 0: byEdsFolder 2 fits nFolder 1. A file of the right name but another
// identity is passed over and the search goes on.
const COldEdsCatalogue::Entry* canopenold::FindSlaveEds(const tagSLAVEINFO& slave, const COldEdsCatalogue& catalogue)
{
    const tagOldIdentity id = SlaveIdentity(slave);
    for (const auto& e : catalogue.Entries()) {
        if (!slave.strEdsFile.isEmpty() &&
            (e.strName.compare(slave.strEdsFile, Qt::CaseInsensitive) != 0 ||
             (slave.byEdsFolder != 0 && e.nFolder + 1 != slave.byEdsFolder)))
            continue;
        if (EdsIdentity(*e.eds) == id)
            return &e;
    }
    return nullptr;
}

const COldEdsCatalogue::Entry* canopenold::FindEdsByProductName(const QString& name, const COldEdsCatalogue& catalogue)
{
    // Product names are compared exactly, including case. A file without the section does not
    // match, even for an empty name.
    for (const auto& e : catalogue.Entries())
        if (e.eds->HasSection(u"DeviceInfo") && e.eds->Text(u"DeviceInfo", u"ProductName") == name)
            return &e;
    return nullptr;
}

std::optional<std::uint32_t> canopenold::EdsCobId(std::uint8_t nodeId, std::uint16_t index, const CEdsFile& eds)
{
    // Clearing this bit turns a mapping index into its communication index, 1A01h into 1801h, and
    // leaves a communication index as it is, so callers may pass either.
    const std::uint16_t comm = std::uint16_t(index & ~0x200u);
    const int n = comm & 0xFF;
    const bool receive = (comm & 0xFF00) == 0x1400;
    if ((!receive && (comm & 0xFF00) != 0x1800) || n >= kPdos)
        return std::nullopt;
    const eds::tagNumber cob = eds::ReadNumber(eds.Text(eds::SubSection(comm, 1), kDefault));
    // The mask drops bit 31, which in CANopen marks a PDO as not valid: 0x80000280 with node 5
    // gives 0x285.
    if (cob.bNodeId)
        return (std::uint32_t(cob.value) & 0x7FFFFFFFu) + nodeId;
    // CANopen's default ids: for node 5 and n = 1, receive gives 0x305 and transmit 0x285.
    return receive ? std::uint32_t((n + 2) * 0x100 + nodeId) : std::uint32_t(0x180 + n * 0x100 + nodeId);
}

bool canopenold::IsRw(const CEdsFile& eds, const QString& section)
{
    return eds.Text(section, u"AccessType").compare(QLatin1String("rw"), Qt::CaseInsensitive) == 0;
}

// Entries that are missing or 0 are skipped, so each object carries its sub-index; its position in
// the list would not tell it. The cap keeps a huge count in the file from driving the loop.
std::vector<std::pair<int, std::uint32_t>> canopenold::DefaultMapping(const CEdsFile& eds, std::uint16_t mapIndex)
{
    std::vector<std::pair<int, std::uint32_t>> out;
    const std::uint32_t count = std::min<std::uint32_t>(OldEdsNumberOr0(eds, eds::SubSection(mapIndex, 0)), eds::kMaxSubIndex);
    for (std::uint32_t sub = 1; sub <= count; ++sub)
        if (const std::uint32_t v = OldEdsNumberOr0(eds, eds::SubSection(mapIndex, sub)))
            out.emplace_back(int(sub), v);
    return out;
}

// Needs the node id set beforehand, since the COB-IDs are built from it. Objects are appended
// after those a PDO already holds, so the slave should come with empty PDOs. All work is done on a
// copy that replaces the slave at the end; an error return leaves the slave untouched.
canopenold::tagFillResult canopenold::FillSlaveFromEds(tagSLAVEINFO& slave, const CEdsFile& eds)
{
    tagFillResult result;
    tagSLAVEINFO s = slave;
    // A key the file lacks keeps the slave's present value here instead of turning it into 0.
    if (const auto v = OldEdsNumber(eds, QStringLiteral("1018sub1")))
        s.dwVendorId = *v;
    if (const auto v = OldEdsNumber(eds, QStringLiteral("1018sub2")))
        s.dwProductCode = *v;
    if (const auto v = OldEdsNumber(eds, QStringLiteral("1000")))
        s.dwDeviceType = *v;
    for (bool receive : {true, false}) {
        const auto found = EdsPdos(s.byNodeId, receive, eds);
        for (std::size_t k = 0; k < found.size(); ++k) {
            SetCommFromEds(s.Pdo(receive, int(k)), receive, found[k].first, found[k].second, eds);
            (receive ? s.dwRxCobIdEds : s.dwTxCobIdEds)[k] = found[k].second;
        }
        (receive ? s.byRxCount : s.byTxCount) = std::uint8_t(found.size());
    }
    // Clears the mode as well as the two writable bits; only those bits are set again below, so a
    // filled slave starts without error control.
    s.byErrorControl = 0;
    for (bool receive : {true, false})
        for (int k = 0; k < s.PdoCount(receive); ++k) {
            tagSLAVEPDO& p = s.Pdo(receive, k);
            const std::uint16_t map = p.MapIndex();
            // Sub-index 0 is the number of mapped objects. Even at one bit each, more than 64
            // cannot fit in a PDO.
            if (OldEdsNumberOr0(eds, eds::SubSection(map, 0)) > std::uint32_t(kMaxPdoBits)) {
                result.nError = kErrPdoFull;
                return result;
            }
            int bits = 0;
            for (const auto& [sub, v] : DefaultMapping(eds, map)) {
                // An object of another length, such as 1 bit, is reported and skipped without
                // ending the fill. It uses up no bits and no slot.
                if (!IsMappableBits(ObjectBits(v))) {
                    result.unsupported.emplace_back(eds::SubSection(map, sub), ObjectBits(v));
                    continue;
                }
                // Added before the test so that the new object is included: 32 + 32 bits pass at
                // 64, and a further 8 make 72 and end the fill.
                bits += ObjectBits(v);
                // The record holds eight objects and 64 bits a PDO: a longer default cannot be kept.
                if (p.byObjectCount == kMaxObjects || bits > kMaxPdoBits) {
                    result.nError = kErrPdoFull;
                    result.unsupported.clear();
                    return result;
                }
                p.dwObject[p.byObjectCount++] = v;
            }
        }
    for (int n = 0; n < kPdos; ++n) {
        for (int sub = 1; sub <= 3; ++sub) {
            // Sub-indexes 1, 2 and 3 land in bits 20-23, 24-27 and 28-31. UpdateChangeFlags works
            // in bits 0-19, so neither disturbs the other.
            SetBit(s.dwTxFlags, 16 + 4 * sub + n, IsRw(eds, eds::SubSection(0x1400 + n, sub)));
            SetBit(s.dwRxFlags, 16 + 4 * sub + n, IsRw(eds, eds::SubSection(0x1800 + n, sub)));
        }
        SetByteBit(s.byEventTimerRw, n, IsRw(eds, eds::SubSection(0x1400 + n, 5)));
        SetByteBit(s.byEventTimerRw, 4 + n, IsRw(eds, eds::SubSection(0x1800 + n, 5)));
        SetByteBit(s.byMappingRw, n, IsRw(eds, eds::SubSection(0x1600 + n, 0)));
        SetByteBit(s.byMappingRw, 4 + n, IsRw(eds, eds::SubSection(0x1A00 + n, 0)));
    }
    SetByteBit(s.byErrorControl, 2, IsRw(eds, QStringLiteral("1017")));
    SetByteBit(s.byErrorControl, 3, IsRw(eds, QStringLiteral("1016sub1")));
    slave = s;
    return result;
}

bool canopenold::IsDefaultMapping(const tagSLAVEPDO& pdo, const CEdsFile& eds)
{
    const std::uint16_t map = pdo.MapIndex();
    const std::uint32_t count = OldEdsNumberOr0(eds, eds::SubSection(map, 0));
    if (pdo.byObjectCount != count)
        return false;
    // The counts are equal at this point, so both mappings are empty.
    if (count == 0)
        return true;
    for (int j = 0; j < pdo.byObjectCount; ++j)
        if (pdo.dwObject[j] == OldEdsNumberOr0(eds, eds::SubSection(map, j + 1)))
            return true;
    return false;
}

// Each kind of change has four bits, one per PDO slot: mapping from bit 0, transmission type from
// 4, COB-ID from 8, inhibit time from 12 and event timer from 16. A changed inhibit time in slot 2
// therefore sets bit 14.
void canopenold::UpdateChangeFlags(tagSLAVEINFO& slave, const CEdsFile& eds)
{
    for (bool receive : {true, false}) {
        std::uint32_t& flags = receive ? slave.dwRxFlags : slave.dwTxFlags;
        const auto& cobEds = receive ? slave.dwRxCobIdEds : slave.dwTxCobIdEds;
        for (int n = 0; n < slave.PdoCount(receive); ++n) {
            const tagSLAVEPDO& p = slave.Pdo(receive, n);
            const std::uint16_t comm = p.wCommIndex;
            // Without objects, the four value bits are cleared. The mapping bit is still worked
            // out, since emptying a PDO that has default objects is itself a change.
            const bool mapped = p.byObjectCount > 0;
            // The file's value is narrowed as it was when the slave was filled; otherwise one
            // above 255 would show as changed forever.
            SetBit(flags, 4 + n, mapped && p.byTransType != std::uint8_t(OldEdsNumberOr0(eds, eds::SubSection(comm, 2))));
            SetBit(flags, 8 + n, mapped && p.dwCobId != cobEds[n]);
            SetBit(flags, 12 + n, mapped && p.wInhibitTime != std::uint16_t(OldEdsNumberOr0(eds, eds::SubSection(comm, 3))));
            SetBit(flags, 16 + n, mapped && p.wEventTimer != std::uint16_t(OldEdsNumberOr0(eds, eds::SubSection(comm, 5))));
            // Bit 0 once set stays set: the controller rewrites that mapping from then on.
            if (!IsDefaultMapping(p, eds))
                flags |= 1u << n;
            else if (n != 0)
                flags &= ~(1u << n);
        }
    }
    // Has to follow the loops, because it reads the mapping bits they set.
    CountPdosInUse(slave);
}

// A PDO counts if it holds objects or its mapping bit is set, so one that was emptied against its
// default still counts. The result depends on the flags being up to date.
void canopenold::CountPdosInUse(tagSLAVEINFO& slave)
{
    for (bool receive : {true, false}) {
        const std::uint32_t flags = receive ? slave.dwRxFlags : slave.dwTxFlags;
        int inUse = 0;
        for (int n = 0; n < slave.PdoCount(receive); ++n)
            if ((flags >> n & 1) || slave.Pdo(receive, n).byObjectCount > 0)
                ++inUse;
        (receive ? slave.byRxInUse : slave.byTxInUse) = std::uint8_t(inUse);
    }
}

void canopenold::ChangeNodeId(tagSLAVEINFO& slave, std::uint8_t nodeId)
{
    for (bool receive : {true, false}) {
        auto& cobEds = receive ? slave.dwRxCobIdEds : slave.dwTxCobIdEds;
        for (int n = 0; n < slave.PdoCount(receive); ++n) {
            // Swaps the node part of the id: 0x185 moved from node 5 to 7 becomes 0x187. The PDO
            // then takes this value, which replaces a COB-ID that was edited by hand.
            cobEds[n] = cobEds[n] - slave.byNodeId + nodeId;
            slave.Pdo(receive, n).dwCobId = cobEds[n];
        }
    }
    // Set last, because the loop subtracts the old id. The change flags are not touched here;
    // UpdateChangeFlags works them out anew.
    slave.byNodeId = nodeId;
}
