/*
 * Works on PDOs, object dictionaries and slot modules, and moves them to and from an archive.
 * Lookups are linear searches that return the first match as a pointer into the caller's
 * container, so changing the container can invalidate it. Placing a module copies its type and
 * shifts the copy's indices by slot, leaving the stored type as the base for the next slot. The
 * stored forms nest: modules hold PDO lists and object maps, and PDO lists hold start parameters.
 * Each reader repeats its writer's field order, and counts are checked before records are read.
 */
#include "extlib/fieldbus/ecatpdo.h"
#include "platform/core/archive.h"

std::int32_t g_PdoEntryKey(std::uint16_t index, std::uint8_t subIndex, std::uint8_t bitLen)
{
    // The index is widened to unsigned before the shift, so its top bit does not run into the sign
    // of an int. Index 0x7000, sub-index 1, 8 bits gives 0x70000108; an index from 0x8000 up gives
    // a negative key, which still compares correctly for equality.
    return std::int32_t((std::uint32_t(index) << 16) | (std::uint32_t(subIndex) << 8) | bitLen);
}

std::int32_t tagStartParam::Key() const
{
    return g_PdoEntryKey(m_wIndex, m_bySubIndex, m_byBitLen);
}

int tagGroupPDO::BitLength() const
{
    int bits = 0;
    for (const auto& e : m_listEntry)
        bits += e.m_byBitLen;
    return bits;
}

const tagStartParam* tagGroupPDO::FindEntry(std::int32_t key) const
{
    // The key contains the bit length, so an entry with the right index and sub-index but another
    // length is not found.
    for (const auto& e : m_listEntry)
        if (e.Key() == key)
            return &e;
    return nullptr;
}

const tagGroupPDO* g_FindPdo(const PdoList& list, std::uint16_t index)
{
    for (const auto& p : list)
        if (p.m_wIndex == index)
            return &p;
    return nullptr;
}

tagGroupPDO* g_FindPdo(PdoList& list, std::uint16_t index)
{
    // std::as_const selects the const overload; without it this function would call itself. The
    // cast only gives back the write access the caller's list already had.
    return const_cast<tagGroupPDO*>(g_FindPdo(std::as_const(list), index));
}

bool tagEtherCATItem::IsReadOnly() const
{
    // Only the two letters in either case count; an empty access text makes the item writable.
    return m_strAccess.compare(QLatin1String("RO"), Qt::CaseInsensitive) == 0;
}

bool tagEtherCATItem::IsMappable(bool bInput) const
{
    // Either order of the two letters allows both directions. Any other text, an empty one
    // included, matches neither T nor R and so bars the item from mapping.
    const QString m = m_strPdoMapping.toUpper();
    if (m == QLatin1String("RT") || m == QLatin1String("TR"))
        return true;
    return m == (bInput ? QLatin1String("T") : QLatin1String("R"));
}

const tagEtherCATItem* tagEtherCATObject::Find(std::uint32_t subIndex) const
{
    // Without sub-objects the object answers for itself, and for sub-index 0 alone. Once there are
    // sub-objects, sub-index 0 too must be in the list to be found.
    if (m_listSub.empty())
        return subIndex == 0 ? &m_item : nullptr;
    for (const auto& s : m_listSub)
        if (s.m_nSubIndex == subIndex)
            return &s;
    return nullptr;
}

void g_RefreshPdo(tagGroupPDO& pdo, const tagGroupPDO& from)
{
    pdo.m_strName = from.m_strName;
    pdo.m_bFixed = from.m_bFixed;
    pdo.m_arrExclude = from.m_arrExclude;
    pdo.m_strModuleName = from.m_strModuleName;
    // m_wSm belongs to the assignment: an assigned PDO keeps its own value, an unassigned one
    // follows the description.
    if (!pdo.m_bAssigned)
        pdo.m_wSm = from.m_wSm;
}

int tagEtherCATModule::UpdatePdoParam(tagGroupPDO& pdo, int bInput) const
{
    // The indices must be on the same footing: a PDO of a placed module is found in the module
    // that GetModuleData filled for that slot, not in the unshifted type. With no match the PDO
    // stays as it was and 0 is returned.
    const tagGroupPDO* from = g_FindPdo(bInput ? m_arrInputPdo : m_arrOutputPdo, pdo.m_wIndex);
    if (!from)
        return 0;
    g_RefreshPdo(pdo, *from);
    return 1;
}

int tagEtherCATModules::GetModuleData(std::uint32_t dwIdent, int nSlot, tagEtherCATModule& module) const
{
    // A negative slot would turn into a huge unsigned offset below. On this and every other 0
    // return the caller's module is left untouched.
    if (nSlot < 0)
        return 0;
    for (const auto& m : m_arrModule) {
        if (m.m_dwIdent != dwIdent)
            continue;
        module = m;
        const QString name = GetModuleName(dwIdent, nSlot);
        // With an index increment of 0x10 and a PDO increment of 1, slot 2 gives offsets 0x20 and
        // 2: object 0x6000 becomes 0x6020 and PDO 0x1A00 becomes 0x1A02. Slot 0 moves nothing.
        const std::uint32_t objOffset = std::uint32_t(m_wSlotIndexIncrement) * std::uint32_t(nSlot);
        const std::uint32_t pdoOffset = std::uint32_t(m_wSlotPdoIncrement) * std::uint32_t(nSlot);
        auto place = [&](PdoList& list) {
            for (auto& p : list) {
                p.m_wIndex = std::uint16_t(p.m_wIndex + pdoOffset);
                // Exclusions name other PDOs by index, so they move by the PDO offset; otherwise
                // they would still point at the unshifted PDOs.
                for (auto& ex : p.m_arrExclude)
                    ex = std::uint16_t(ex + pdoOffset);
                p.m_strModuleName = name;
                for (auto& e : p.m_listEntry)
                    if (e.m_wIndex >= 0x2000)   // communication objects keep their index
                        e.m_wIndex = std::uint16_t(e.m_wIndex + objOffset);
            }
        };
        place(module.m_arrInputPdo);
        place(module.m_arrOutputPdo);
        // The keys of a std::map cannot be changed in place, so the map is built anew from the
        // stored type. With a zero offset the copy made above is already right.
        if (objOffset) {
            EtherCATObjectMap moved;
            for (const auto& [stored, object] : m.m_mapObject) {
                std::uint32_t index = stored;
                tagEtherCATObject obj = object;
                if (index >= 0x2000) {
                    index += objOffset;
                    // The key, the object's item and its sub-objects carry the same index and must
                    // move together; g_ReadObjectMap takes the key from the item.
                    obj.m_item.m_nIndex = index;
                    for (auto& s : obj.m_listSub)
                        s.m_nIndex = index;
                }
                moved.emplace(index, std::move(obj));
            }
            module.m_mapObject = std::move(moved);
        }
        return 1;
    }
    return 0;
}

QString tagEtherCATModules::GetModuleName(std::uint32_t dwIdent, int nSlot) const
{
    if (nSlot < 0)
        return {};
    // The slot is shown counting from one: slot 0 of a type "DI16" is named "DI16 (1)".
    for (const auto& m : m_arrModule)
        if (m.m_dwIdent == dwIdent)
            return QStringLiteral("%1 (%2)").arg(m.m_strName).arg(nSlot + 1);
    return {};
}

QString g_MapElemLetters(std::uint16_t wType)
{
    static const char* const kLetters[] = {"", "D", "R", "W", "X", "Y", "M", "S"};
    // The type value is the position in the table, so the table must follow the order of
    // EnumMapElemType; the range test comes before the access.
    return wType >= emMapD && wType <= emMapS ? QString::fromLatin1(kLetters[wType]) : QString();
}

QString g_GetMapElemText(std::uint16_t wType, std::uint16_t wNo)
{
    // The axis number is what exceeds 0x8000: type 0x8003 with number 2 gives "Axis[3]-2".
    if (wType >= emMapAxis)
        return QStringLiteral("Axis[%1]-%2").arg(wType - emMapAxis).arg(wNo);
    // X and Y are numbered in octal, so element 8 reads "X10", while D, R, W, M and S stay
    // decimal.
    if (wType == emMapX || wType == emMapY)
        return g_MapElemLetters(wType) + QString::number(wNo, 8);
    if (wType >= emMapD && wType <= emMapS)
        return g_MapElemLetters(wType) + QString::number(wNo);
    return QStringLiteral("None");
}

int g_MapElemSpan(std::uint16_t wType, int bitLen)
{
    if (bitLen <= 0)
        return 0;
    // Adding 15 rounds up to whole registers: 16 bits take (16 + 15) / 16 = 1, 17 bits take 2.
    if (wType >= emMapD && wType <= emMapW)
        return (bitLen + 15) / 16;
    if (wType >= emMapX && wType <= emMapS)
        return bitLen;
    return 0;
}

// Stored forms ----------------------------------------------------------------------------------

quint32 g_ReadCappedCount(CArchive& ar, int cap)
{
    std::uint32_t n;
    ar >> n;
    // Each record counted this way takes at least one byte, so a count above the bytes left is
    // damage. Throwing here keeps a damaged count from driving a large resize or a long loop.
    if (n > quint32(cap) || qint64(n) > ar.BytesLeft())
        throw CArchiveException(CArchiveException::badLength, "EtherCAT record count over its cap");
    return n;
}

QString g_ReadCappedText(CArchive& ar)
{
    QString s;
    ar >> s;
    // The length is tested in characters, after the text has been read.
    if (s.size() > ecat::kMaxText)
        throw CArchiveException(CArchiveException::badLength, "EtherCAT text over its cap");
    return s;
}

namespace {

void WriteItem(CArchive& ar, const tagEtherCATItem& it)
{
    ar << it.m_nIndex << it.m_nSubIndex << it.m_nBitLen << it.m_strName << it.m_strDataType << it.m_strAccess
       << it.m_nDefault << it.m_nMinimum << it.m_nMaximum << it.m_strPdoMapping << it.m_nObjectCode << it.m_nFlags;
}

void ReadItem(CArchive& ar, tagEtherCATItem& it)
{
    // The order is WriteItem's; the chain is broken up so that the texts pass through the length
    // check.
    ar >> it.m_nIndex >> it.m_nSubIndex >> it.m_nBitLen;
    it.m_strName = g_ReadCappedText(ar);
    it.m_strDataType = g_ReadCappedText(ar);
    it.m_strAccess = g_ReadCappedText(ar);
    ar >> it.m_nDefault >> it.m_nMinimum >> it.m_nMaximum;
    it.m_strPdoMapping = g_ReadCappedText(ar);
    ar >> it.m_nObjectCode >> it.m_nFlags;
}

}  // namespace

void g_WriteStartParam(CArchive& ar, const tagStartParam& p)
{
    ar << p.m_wIndex << p.m_bySubIndex << p.m_byBitLen << p.m_byFlag << p.m_dwValue << p.m_wMapType << p.m_wMapNo
       << p.m_strName << p.m_strDataType;
}

void g_ReadStartParam(CArchive& ar, tagStartParam& p)
{
    ar >> p.m_wIndex >> p.m_bySubIndex >> p.m_byBitLen >> p.m_byFlag >> p.m_dwValue >> p.m_wMapType >> p.m_wMapNo;
    p.m_strName = g_ReadCappedText(ar);
    p.m_strDataType = g_ReadCappedText(ar);
}

void g_WriteStartParams(CArchive& ar, const std::vector<tagStartParam>& list)
{
    ar << std::uint32_t(list.size());
    for (const auto& p : list)
        g_WriteStartParam(ar, p);
}

void g_ReadStartParams(CArchive& ar, std::vector<tagStartParam>& list)
{
    list.clear();
    // The count is read once, in the loop's start, and each record is read in place at the end of
    // the list. A throw midway leaves the list with the records read so far, the last perhaps
    // incomplete.
    for (quint32 n = g_ReadCappedCount(ar, ecat::kMaxStartParams); n > 0; --n)
        g_ReadStartParam(ar, list.emplace_back());
}

void g_WritePdoList(CArchive& ar, const PdoList& list)
{
    ar << std::uint32_t(list.size());
    for (const auto& p : list) {
        // The entries stand between the fixed fields and the name, and g_ReadPdoList expects them
        // there.
        ar << p.m_wIndex << p.m_bySubIndex << p.m_bAssigned << p.m_wSm;
        g_WriteStartParams(ar, p.m_listEntry);
        ar << p.m_strName << p.m_bFixed << std::uint32_t(p.m_arrExclude.size());
        for (auto ex : p.m_arrExclude)
            ar << ex;
        ar << p.m_strModuleName;
    }
}

void g_ReadPdoList(CArchive& ar, PdoList& list)
{
    list.clear();
    for (quint32 n = g_ReadCappedCount(ar, ecat::kMaxPdos); n > 0; --n) {
        tagGroupPDO& p = list.emplace_back();
        ar >> p.m_wIndex >> p.m_bySubIndex >> p.m_bAssigned >> p.m_wSm;
        g_ReadStartParams(ar, p.m_listEntry);
        // g_ReadStartParams allows up to kMaxStartParams (4096) records, so the narrower limit of
        // 255 for a PDO is tested afterwards.
        if (p.m_listEntry.size() > size_t(ecat::kMaxEntries))
            throw CArchiveException(CArchiveException::badLength, "too many PDO entries");
        p.m_strName = g_ReadCappedText(ar);
        ar >> p.m_bFixed;
        p.m_arrExclude.resize(g_ReadCappedCount(ar, ecat::kMaxExcludes));
        for (auto& ex : p.m_arrExclude)
            ar >> ex;
        p.m_strModuleName = g_ReadCappedText(ar);
    }
}

void g_WriteObjectMap(CArchive& ar, const EtherCATObjectMap& map)
{
    ar << std::uint32_t(map.size());
    for (const auto& [index, obj] : map) {
        // The map key is not stored: it is the item's own m_nIndex, and the two must agree or the
        // object comes back under another key.
        WriteItem(ar, obj.m_item);
        ar << std::uint32_t(obj.m_listSub.size());
        for (const auto& s : obj.m_listSub)
            WriteItem(ar, s);
    }
}

void g_ReadObjectMap(CArchive& ar, EtherCATObjectMap& map)
{
    map.clear();
    for (quint32 n = g_ReadCappedCount(ar, ecat::kMaxObjects); n > 0; --n) {
        tagEtherCATObject obj;
        ReadItem(ar, obj.m_item);
        obj.m_listSub.resize(g_ReadCappedCount(ar, ecat::kMaxSubItems));
        for (auto& s : obj.m_listSub)
            ReadItem(ar, s);
        // A repeated index replaces the object read before it, so the map may end up smaller than
        // the stored count.
        map[obj.m_item.m_nIndex] = std::move(obj);
    }
}

void g_WriteModules(CArchive& ar, const tagEtherCATModules& modules)
{
    ar << modules.m_wSlotIndexIncrement << modules.m_wSlotPdoIncrement << std::uint32_t(modules.m_arrModule.size());
    for (const auto& m : modules.m_arrModule) {
        ar << m.m_dwReserved << m.m_dwIdent << m.m_strName << m.m_strDesc;
        g_WritePdoList(ar, m.m_arrInputPdo);
        g_WritePdoList(ar, m.m_arrOutputPdo);
        ar << m.m_dwPdoIncrement;
        g_WriteObjectMap(ar, m.m_mapObject);
    }
}

void g_ReadModules(CArchive& ar, tagEtherCATModules& modules)
{
    // The two increments come before the count, as written; modules keep their stored order, which
    // decides the first match in a lookup by identity.
    ar >> modules.m_wSlotIndexIncrement >> modules.m_wSlotPdoIncrement;
    modules.m_arrModule.clear();
    for (quint32 n = g_ReadCappedCount(ar, ecat::kMaxModules); n > 0; --n) {
        tagEtherCATModule& m = modules.m_arrModule.emplace_back();
        ar >> m.m_dwReserved >> m.m_dwIdent;
        m.m_strName = g_ReadCappedText(ar);
        m.m_strDesc = g_ReadCappedText(ar);
        g_ReadPdoList(ar, m.m_arrInputPdo);
        g_ReadPdoList(ar, m.m_arrOutputPdo);
        ar >> m.m_dwPdoIncrement;
        g_ReadObjectMap(ar, m.m_mapObject);
    }
}
