/*
 * Turns EtherCAT device description XML into a tagEsiFile, using pugixml. g_ReadEsiFile loads the
 * bytes and g_ParseEsi drives one Reader over each EtherCATInfo element: modules first, then the
 * devices, which copy the module list when they have slots. The Reader's type table is shared
 * state, refilled for each module and device, so data types must be read before the objects and
 * PDOs that name them. Passing the limit on types, objects, PDOs, modules or devices rejects the
 * whole file, while surplus members, entries, modes and commands are dropped. The result is handed
 * out only after complete success.
 */
#include "extlib/fieldbus/esireader.h"
#include "extlib/fieldbus/ecattypes.h"
#include "platform/core/fileio.h"
#include "platform/core/strings.h"
#include "platform/core/texthash.h"

#include <QFile>
#include <pugixml.hpp>
#include <algorithm>
#include <unordered_map>

// Accepts "#x1A00", "0x1A00", "6656" and negative decimals. On failure value is left untouched,
// which lets callers supply their own fallback.
bool g_ParseEsiNumber(QStringView text, std::uint32_t& value)
{
    text = text.trimmed();
    bool ok = false;
    qulonglong v = 0;
    if (text.startsWith(u"#x", Qt::CaseInsensitive))
        v = text.mid(2).toULongLong(&ok, 16);
    else if (text.startsWith(u"0x", Qt::CaseInsensitive))
        v = text.mid(2).toULongLong(&ok, 16);
    else if (text.startsWith(u'-')) {
        const qlonglong s = text.toLongLong(&ok, 10);
        // Negative numbers go down to -2147483648, the lowest that fits 32 bits; anything below is
        // refused rather than wrapped.
        ok = ok && s >= -qlonglong(0x80000000LL);
        // Narrowing to 32 bits first turns -1 into 0xFFFFFFFF; widened directly it would fail the
        // range check below.
        v = qulonglong(std::uint32_t(std::int32_t(s)));
    } else
        v = text.toULongLong(&ok, 10);
    if (!ok || v > 0xFFFFFFFFull)
        return false;
    value = std::uint32_t(v);
    return true;
}

// Name "DC", description "Sync" and 0x300 give "DC: Sync 0x0300". ModeOf in esilookup.cpp depends
// on the name coming first and the four padded digits last.
QString tagEsiDcMode::Text() const
{
    QString text = strName;
    if (!strDesc.isEmpty())
        text += QStringLiteral(": ") + strDesc;
    return text + QStringLiteral(" 0x") + QString::number(wAssignActivate, 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

namespace {

// A missing node yields an empty string, since pugixml returns "" as the child value of a null
// node; callers can therefore chain child() calls without testing them.
QString Text(const pugi::xml_node& n)
{
    QString s = QString::fromUtf8(n.child_value()).trimmed();
    if (s.size() > ecat::kMaxText)
        s.truncate(ecat::kMaxText);
    return s;
}

std::uint32_t Number(const pugi::xml_node& n, std::uint32_t fallback = 0)
{
    // Holds nothing until the parse succeeds, so it is read only in that case; an absent node and
    // unreadable text both give the fallback.
    std::uint32_t v;
    return n && g_ParseEsiNumber(QString::fromUtf8(n.child_value()), v) ? v : fallback;
}

std::uint32_t AttrNumber(const pugi::xml_node& n, const char* name, std::uint32_t fallback = 0)
{
    const pugi::xml_attribute a = n.attribute(name);
    std::uint32_t v;
    return a && g_ParseEsiNumber(QString::fromUtf8(a.value()), v) ? v : fallback;
}

bool AttrTrue(const pugi::xml_node& n, const char* name)
{
    const QString v = QString::fromUtf8(n.attribute(name).value()).trimmed();
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The Name child in the preferred language (LcId), else the first.
QString LocalName(const pugi::xml_node& n, int language)
{
    pugi::xml_node first;
    for (pugi::xml_node c : n.children("Name")) {
        if (!first)
            first = c;
        // as_int gives 0 for a Name without LcId, so such a name is used only as the first one, as
        // long as language is not 0. For language 1031, names marked 1033 and 1031 give the
        // second; 1033 alone gives the first.
        if (c.attribute("LcId").as_int() == language)
            return Text(c);
    }
    return first ? Text(first) : QString();
}

// Hex bytes, least significant first ("0800" is 8), as the description writes default data.
std::uint32_t HexBytesLE(const QString& hex)
{
    std::uint32_t v = 0;
    // Only the first four bytes fit the result: "0102030405" gives 0x04030201. An odd last digit
    // is ignored.
    const int bytes = std::min<int>(int(hex.size() / 2), 4);
    for (int i = 0; i < bytes; ++i) {
        bool ok = false;
        const uint b = hex.mid(i * 2, 2).toUInt(&ok, 16);
        // One unreadable pair voids the whole value rather than leaving a partial number.
        if (!ok)
            return 0;
        v |= std::uint32_t(b) << (8 * i);
    }
    return v;
}

// A default value from an Info element: DefaultData (hex bytes) or DefaultValue (a number).
std::uint32_t InfoDefault(const pugi::xml_node& info)
{
    // DefaultData takes precedence by its mere presence: when it is empty or unreadable the
    // default is 0, and DefaultValue is not consulted.
    if (pugi::xml_node d = info.child("DefaultData"))
        return HexBytesLE(Text(d));
    return Number(info.child("DefaultValue"));
}

// One declared type in one of three shapes: a name on top of baseType, an array with elements
// above 0, or a record with subs. Types refer to each other by name and are looked up only on use,
// so their order in the dictionary does not matter.
struct DataType {
    std::uint32_t bitSize = 0;
    QString baseType;
    std::uint32_t lBound = 0, elements = 0;   // an array
    struct Sub {
        std::uint32_t subIdx = 0;
        // Tells a sub-index given as 0 from one not given at all; ExpandSubs numbers the two
        // differently.
        bool hasSubIdx = false;
        QString name, type, access, pdoMapping;
        std::uint32_t bitSize = 0;
    };
    std::vector<Sub> subs;
};
// Type names come from the file: kept by the keyed hash, so a file cannot make them collide.
using DataTypes = std::unordered_map<QString, DataType, CTextHash, CTextEqual>;

// Parsing state for one whole file. types belongs to the dictionary being read, while objects and
// overflow run on across all modules and devices, so the object limit is per file.
struct Reader {
    static constexpr int kMaxTypeDepth = 16;   // a chain of types on top of types, or a loop
    int language;
    DataTypes types;
    int objects = 0;
    bool overflow = false;

    void ReadDataTypes(const pugi::xml_node& dict)
    {
        for (pugi::xml_node t : dict.child("DataTypes").children("DataType")) {
            if (types.size() >= size_t(esi::kMaxDataTypes)) {
                overflow = true;
                return;
            }
            DataType dt;
            dt.bitSize = Number(t.child("BitSize"));
            dt.baseType = Text(t.child("BaseType"));
            if (pugi::xml_node a = t.child("ArrayInfo")) {
                dt.lBound = Number(a.child("LBound"));
                // Capped here because ExpandSubs loops once per element, and the count in the file
                // may be any 32-bit number.
                dt.elements = std::min<std::uint32_t>(Number(a.child("Elements")), ecat::kMaxSubItems);
            }
            for (pugi::xml_node s : t.children("SubItem")) {
                if (dt.subs.size() >= size_t(ecat::kMaxSubItems))
                    break;
                DataType::Sub sub;
                if (pugi::xml_node si = s.child("SubIdx")) {
                    sub.subIdx = Number(si);
                    sub.hasSubIdx = true;
                }
                sub.name = Text(s.child("Name"));
                sub.type = Text(s.child("Type"));
                sub.bitSize = Number(s.child("BitSize"));
                sub.access = Text(s.child("Flags").child("Access"));
                sub.pdoMapping = Text(s.child("Flags").child("PdoMapping"));
                dt.subs.push_back(sub);
            }
            // A later type of the same name replaces the earlier one.
            types[Text(t.child("Name"))] = std::move(dt);
        }
    }

    // A type the file names on top of another (a BaseType without members or elements) is shown
    // and read as the basic type it comes down to; any other name stays as the file gives it.
    QString ResolveType(const QString& name) const
    {
        // A basic name wins even if the dictionary declares a type of that name.
        if (ecat::TypeCode(name))
            return name;
        QString t = name;
        // If "A" is based on "B" and "B" on a basic type, the second pass returns that basic type.
        // A loop such as "A" on "B" on "A" runs out of passes and yields the original name.
        for (int depth = 0; depth < kMaxTypeDepth; ++depth) {
            const auto it = types.find(t);
            // Gives back the original name and not t, so a chain that breaks off midway never
            // yields an intermediate type.
            if (it == types.end() || it->second.baseType.isEmpty() || !it->second.subs.empty() || it->second.elements)
                return name;
            t = it->second.baseType;
            if (ecat::TypeCode(t))
                return t;
        }
        return name;
    }

    void ReadObjects(const pugi::xml_node& dict, EtherCATObjectMap& map)
    {
        for (pugi::xml_node o : dict.child("Objects").children("Object")) {
            // Counted before the test, so exactly kMaxObjects objects pass and the next one sets
            // overflow, which makes g_ParseEsi refuse the file.
            if (++objects > ecat::kMaxObjects) {
                overflow = true;
                return;
            }
            tagEtherCATObject obj;
            tagEtherCATItem& item = obj.m_item;
            item.m_nIndex = Number(o.child("Index")) & 0xFFFF;
            item.m_strName = LocalName(o, language);
            item.m_strDataType = Text(o.child("Type"));
            item.m_nBitLen = Number(o.child("BitSize"));
            item.m_strAccess = Text(o.child("Flags").child("Access"));
            item.m_strPdoMapping = Text(o.child("Flags").child("PdoMapping"));
            const pugi::xml_node info = o.child("Info");
            item.m_nDefault = InfoDefault(info);
            item.m_nMinimum = Number(info.child("MinValue"));
            item.m_nMaximum = Number(info.child("MaxValue"));
            // Looked up under the declared name, before ResolveType may replace it, since the
            // members hang on that name.
            const auto it = types.find(item.m_strDataType);
            if (it != types.end() && !it->second.subs.empty()) {
                // The code follows the shape of the type: 8 for members with an element count, 9
                // for members alone, 7 below for everything without members.
                item.m_nObjectCode = it->second.elements ? 8 : 9;
                ExpandSubs(it->second, info, obj);
            } else {
                item.m_nObjectCode = 7;
                item.m_strDataType = ResolveType(item.m_strDataType);
            }
            // A repeated index replaces the earlier object.
            map[item.m_nIndex] = std::move(obj);
        }
    }

    // The sub-objects of a record or array object, with their names and defaults from the
    // object's own Info/SubItem list where it gives them. An Info item belongs to the entry of its
    // name ("SubIndex 003" names an entry by its sub-index), not to the entry at its position: the
    // list may leave entries out or give them in another order. A member without a sub-index among
    // members that have one fills a gap of the layout (padding) and is no entry.
    void ExpandSubs(const DataType& dt, const pugi::xml_node& info, tagEtherCATObject& obj)
    {
        // Names are converted once here because infoOf searches this list again for each
        // sub-object.
        std::vector<std::pair<QString, pugi::xml_node>> infoSubs;
        for (pugi::xml_node s : info.children("SubItem"))
            if (infoSubs.size() < size_t(ecat::kMaxSubItems))
                infoSubs.emplace_back(Text(s.child("Name")), s);
        const auto infoOf = [&](const QString& name, std::uint32_t subIdx) -> pugi::xml_node {
            const QString bySub = QStringLiteral("SubIndex %1").arg(subIdx, 3, 10, QLatin1Char('0'));
            // The search by member name runs through the whole list before the sub-index form is
            // tried, so a real name beats a "SubIndex" match. Empty names are skipped, or an
            // unnamed member would match an unnamed item.
            for (const auto& [infoName, node] : infoSubs)
                if (!infoName.isEmpty() && infoName.compare(name, Qt::CaseInsensitive) == 0)
                    return node;
            for (const auto& [infoName, node] : infoSubs)
                if (infoName.compare(bySub, Qt::CaseInsensitive) == 0)
                    return node;
            return {};
        };
        // When no member carries a sub-index, all are entries and are counted up from 0 through
        // next.
        const bool numbered = std::any_of(dt.subs.begin(), dt.subs.end(), [](const DataType::Sub& s) { return s.hasSubIdx; });
        std::uint32_t next = 0;
        auto add = [&](std::uint32_t subIdx, const QString& name, const QString& type, std::uint32_t bits,
                       const QString& access, const QString& mapping) {
            // Checked here as well as on the type, because several array members together can
            // exceed the limit that each one keeps.
            if (obj.m_listSub.size() >= size_t(ecat::kMaxSubItems))
                return;
            tagEtherCATItem s;
            s.m_nIndex = obj.m_item.m_nIndex;
            s.m_nSubIndex = subIdx;
            s.m_strName = name;
            s.m_strDataType = ResolveType(type);
            s.m_nBitLen = bits;
            // A member without access rights of its own takes those of the object.
            s.m_strAccess = access.isEmpty() ? obj.m_item.m_strAccess : access;
            s.m_strPdoMapping = mapping;
            if (const pugi::xml_node i = infoOf(name, subIdx))
                s.m_nDefault = InfoDefault(i.child("Info"));
            obj.m_listSub.push_back(s);
        };
        for (const auto& sub : dt.subs) {
            const auto at = types.find(sub.type);
            const bool array = at != types.end() && at->second.elements;
            // An array is kept even without a sub-index and continues at next. A member at
            // sub-index 0 followed by an unnumbered array of 4 gives entries 0 and 1 to 4, and
            // next becomes 5.
            if (numbered && !sub.hasSubIdx && !array)
                continue;
            const std::uint32_t subIdx = sub.hasSubIdx ? sub.subIdx : next;
            if (array) {
                // An array member: one sub-object per element, of the array's base type.
                const DataType& arr = at->second;
                const auto base = types.find(arr.baseType);
                // The base type's declared size is preferred; otherwise the array's total is
                // shared out, so 64 bits over 4 elements make 16 each.
                const std::uint32_t bits = base != types.end() && base->second.bitSize
                                               ? base->second.bitSize
                                               : (arr.elements ? arr.bitSize / arr.elements : 0);
                for (std::uint32_t e = 0; e < arr.elements; ++e)
                    add(subIdx + e, QStringLiteral("SubIndex %1").arg(subIdx + e, 3, 10, QLatin1Char('0')),
                        arr.baseType, bits, sub.access, sub.pdoMapping);
                next = subIdx + arr.elements;
            } else {
                add(subIdx, sub.name, sub.type, sub.bitSize, sub.access, sub.pdoMapping);
                next = subIdx + 1;
            }
        }
    }

    tagStartParam ReadEntry(const pugi::xml_node& e)
    {
        tagStartParam p;
        p.m_wIndex = std::uint16_t(Number(e.child("Index")));
        p.m_bySubIndex = std::uint8_t(Number(e.child("SubIndex")));
        // Capped rather than cut to a byte: a plain cast would turn 256 bits into 0.
        p.m_byBitLen = std::uint8_t(std::min<std::uint32_t>(Number(e.child("BitLen")), 255));
        p.m_strName = LocalName(e, language);
        // Resolved against the table as it stands now, so the owner's dictionary must already be
        // loaded.
        p.m_strDataType = ResolveType(Text(e.child("DataType")));
        return p;
    }

    void ReadPdos(const pugi::xml_node& parent, const char* tag, PdoList& list)
    {
        for (pugi::xml_node x : parent.children(tag)) {
            // Too many PDOs reject the file, unlike surplus excludes and entries below, which are
            // only left out.
            if (list.size() >= size_t(ecat::kMaxPdos)) {
                overflow = true;
                return;
            }
            tagGroupPDO p;
            p.m_wIndex = std::uint16_t(Number(x.child("Index")));
            p.m_strName = LocalName(x, language);
            p.m_bFixed = AttrTrue(x, "Fixed") ? 1 : 0;
            // A PDO the description places in a sync manager is exchanged by default.
            if (x.attribute("Sm")) {
                // The presence of Sm alone marks the PDO as assigned; an unreadable number counts
                // as sync manager 0.
                p.m_wSm = std::uint16_t(AttrNumber(x, "Sm"));
                p.m_bAssigned = 1;
            }
            for (pugi::xml_node ex : x.children("Exclude"))
                if (p.m_arrExclude.size() < size_t(ecat::kMaxExcludes))
                    p.m_arrExclude.push_back(std::uint16_t(Number(ex)));
            for (pugi::xml_node e : x.children("Entry"))
                if (p.m_listEntry.size() < size_t(ecat::kMaxEntries))
                    p.m_listEntry.push_back(ReadEntry(e));
            list.push_back(std::move(p));
        }
    }

    // Expects a freshly made dev, as the lists are appended to. The steps depend on each other:
    // types feed the objects and PDOs, and the objects feed the start-up commands.
    void ReadDevice(const pugi::xml_node& d, const tagEtherCATSlaveInfo& vendor,
                    const tagEtherCATModules& modules, tagEsiDevice& dev)
    {
        types.clear();   // data types are declared per dictionary
        tagEtherCATSlaveInfo& info = dev.info;
        // Starts from the vendor's id and name, then adds the device's own fields; assigned any
        // later, it would wipe them.
        info = vendor;
        const pugi::xml_node type = d.child("Type");
        info.m_strType = Text(type);
        info.m_dwProductCode = AttrNumber(type, "ProductCode");
        info.m_dwRevisionNo = AttrNumber(type, "RevisionNo");
        info.m_strName = LocalName(d, language);
        // The catalogue prefers the device name while the node name below prefers the type.
        // TellRevisionsApart may change both once every device is read.
        info.m_strCatalogName = info.m_strName.isEmpty() ? info.m_strType : info.m_strName;
        info.m_strNodeName = !info.m_strType.isEmpty() ? info.m_strType
                             : !info.m_strName.isEmpty() ? info.m_strName
                                                         : QStringLiteral("Unknown");
        const pugi::xml_node profile = d.child("Profile");
        info.m_wProfileNo = std::uint16_t(Number(profile.child("ProfileNo")));

        const pugi::xml_node dict = profile.child("Dictionary");
        ReadDataTypes(dict);
        ReadObjects(dict, dev.mapObject);

        // Directions are named from the slave's side: what it transmits is input for the master.
        ReadPdos(d, "TxPdo", dev.arrInputPdo);
        ReadPdos(d, "RxPdo", dev.arrOutputPdo);

        for (pugi::xml_node c : d.child("Mailbox").child("CoE").children("InitCmd")) {
            if (dev.initCmds.size() >= size_t(esi::kMaxInitCmds))
                break;
            tagStartParam p;
            p.m_wIndex = std::uint16_t(Number(c.child("Index")));
            p.m_bySubIndex = std::uint8_t(Number(c.child("SubIndex")));
            const QString data = Text(c.child("Data"));
            // "0800" is two bytes, so 16 bits with the value 8. Longer data is held to 32 bits, as
            // much as HexBytesLE reads.
            p.m_byBitLen = std::uint8_t(std::min<int>(int(data.size() / 2), 4) * 8);
            p.m_dwValue = HexBytesLE(data);
            p.m_strName = Text(c.child("Comment"));
            // The dictionary fills in what the command lacks: a name only where no comment gave
            // one, but the data type whenever the entry exists.
            if (const auto obj = dev.mapObject.find(p.m_wIndex); obj != dev.mapObject.end())
                if (const tagEtherCATItem* it = obj->second.Find(p.m_bySubIndex)) {
                    if (p.m_strName.isEmpty())
                        p.m_strName = it->m_strName;
                    p.m_strDataType = it->m_strDataType;
                    // The entry's own length replaces the one counted from the data, so a 1-bit
                    // entry written as "01" gets 1 and not 8. Lengths of 0 or above 32 do not fit
                    // the 32-bit value and are passed over.
                    if (it->m_nBitLen && it->m_nBitLen <= 32)
                        p.m_byBitLen = std::uint8_t(it->m_nBitLen);
                }
            dev.initCmds.push_back(p);
        }

        for (pugi::xml_node m : d.child("Dc").children("OpMode")) {
            if (dev.dcModes.size() >= size_t(ecat::kMaxOpModes))
                break;
            tagEsiDcMode mode;
            mode.strName = Text(m.child("Name"));
            mode.strDesc = Text(m.child("Desc"));
            mode.wAssignActivate = std::uint16_t(Number(m.child("AssignActivate")));
            const pugi::xml_node c0 = m.child("CycleTimeSync0");
            // 0 stands for no Sync0 at all, and g_FillNewSlave leaves the signal off for it; an
            // element without a Factor counts as 1.
            mode.nSync0Factor = c0 ? int(AttrNumber(c0, "Factor", 1)) : 0;
            // A negative shift is kept in two's complement: -1000 becomes 0xFFFFFC18.
            mode.dwSync0Shift = Number(m.child("ShiftTimeSync0"));
            const pugi::xml_node c1 = m.child("CycleTimeSync1");
            // Unlike Sync0, an element without a Factor gives 0 here, so Sync1 stays off unless
            // the file states a factor.
            mode.nSync1Factor = c1 ? int(AttrNumber(c1, "Factor", 0)) : 0;
            mode.dwSync1Shift = Number(m.child("ShiftTimeSync1"));
            dev.dcModes.push_back(mode);
        }

        if (const pugi::xml_node slotList = d.child("Slots")) {
            dev.bModular = true;
            // Each modular device gets its own copy, because the slot increments set next differ
            // from device to device.
            info.m_modules = modules;
            info.m_modules.m_wSlotIndexIncrement = std::uint16_t(AttrNumber(slotList, "SlotIndexIncrement"));
            info.m_modules.m_wSlotPdoIncrement = std::uint16_t(AttrNumber(slotList, "SlotPdoIncrement"));
            for (pugi::xml_node s : slotList.children("Slot")) {
                // MaxInstances of 4 makes four slots with the same default module; 0 is raised to
                // 1, so a listed Slot yields at least one while there is room.
                std::uint32_t instances = std::max<std::uint32_t>(AttrNumber(s, "MaxInstances", 1), 1);
                // The module the description places there by default; none leaves the slot empty.
                std::uint32_t ident = 0;
                for (pugi::xml_node mi : s.children("ModuleIdent"))
                    if (AttrTrue(mi, "Default")) {
                        ident = Number(mi);
                        break;
                    }
                // The slot limit ends the loop too, so a huge MaxInstances costs no more than
                // kMaxSlots passes.
                for (; instances > 0 && dev.arrDefaultSlotIdent.size() < size_t(ecat::kMaxSlots); --instances)
                    dev.arrDefaultSlotIdent.push_back(ident);
            }
        }
    }

    tagEtherCATModules ReadModules(const pugi::xml_node& descriptions)
    {
        tagEtherCATModules modules;
        for (pugi::xml_node m : descriptions.child("Modules").children("Module")) {
            if (modules.m_arrModule.size() >= size_t(ecat::kMaxModules)) {
                overflow = true;
                // The shortened list is still returned, but overflow is set and g_ParseEsi
                // discards the result.
                break;
            }
            tagEtherCATModule mod;
            const pugi::xml_node type = m.child("Type");
            mod.m_dwIdent = AttrNumber(type, "ModuleIdent");
            mod.m_strName = LocalName(m, language);
            if (mod.m_strName.isEmpty())
                mod.m_strName = Text(type);
            mod.m_strDesc = Text(type);
            // The module's entries name the types of its own dictionary.
            const pugi::xml_node dict = m.child("Profile").child("Dictionary");
            // Without this, types of the previous module would remain and could resolve names this
            // module never declared.
            types.clear();
            ReadDataTypes(dict);
            ReadPdos(m, "TxPdo", mod.m_arrInputPdo);
            ReadPdos(m, "RxPdo", mod.m_arrOutputPdo);
            ReadObjects(dict, mod.m_mapObject);
            modules.m_arrModule.push_back(std::move(mod));
        }
        return modules;
    }
};

// Devices of one file that differ only in their revision would show one name in the library: each
// of them shows its revision behind it.
void TellRevisionsApart(tagEsiFile& file)
{
    // Counted in full before any renaming, as the added revision changes the very name the key is
    // built from. Two devices "Beta" of one vendor become, for example, "Beta (Rev 0x00100000)"
    // and "Beta (Rev 0x00110000)".
    std::unordered_map<QString, int> sameName;
    for (const tagEsiDevice& d : file.devices)
        ++sameName[QString::number(d.info.m_dwVendorId) + QLatin1Char('/') + d.info.m_strCatalogName];
    for (tagEsiDevice& d : file.devices)
        if (sameName[QString::number(d.info.m_dwVendorId) + QLatin1Char('/') + d.info.m_strCatalogName] > 1)
            d.info.m_strCatalogName +=
                QStringLiteral(" (Rev 0x%1)").arg(QString::number(d.info.m_dwRevisionNo, 16).toUpper().rightJustified(8, QLatin1Char('0')));
    // The slave's name in the trees: devices of one type ("Beta" and "Beta r2") would show the
    // same; each takes its own device name, or its revision where the names are the same too.
    std::unordered_map<QString, std::vector<tagEsiDevice*>> sameNode;
    // The pointers stay valid because no device is added or removed while the groups are in use.
    for (tagEsiDevice& d : file.devices)
        sameNode[QString::number(d.info.m_dwVendorId) + QLatin1Char('/') + d.info.m_strNodeName].push_back(&d);
    for (auto& [key, group] : sameNode) {
        if (group.size() < 2)
            continue;
        for (tagEsiDevice* d : group) {
            // Compares m_strName, which this loop does not change, so the outcome does not depend
            // on the order of the group.
            const auto sameName = std::count_if(group.begin(), group.end(), [d](const tagEsiDevice* o) { return o->info.m_strName == d->info.m_strName; });
            if (!d->info.m_strName.isEmpty() && sameName == 1)
                d->info.m_strNodeName = d->info.m_strName;
            else
                d->info.m_strNodeName += QStringLiteral(" (Rev 0x%1)").arg(QString::number(d->info.m_dwRevisionNo, 16).toUpper().rightJustified(8, QLatin1Char('0')));
        }
    }
}

// XML that stops where its parse failed: it begins as markup and either ends inside a tag or
// leaves elements open at its end.
bool CutShort(const QByteArray& bytes, const pugi::xml_parse_result& parsed)
{
    QByteArray text = bytes.trimmed();
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    if (!text.startsWith('<'))
        return false;
    // Measured on the untrimmed bytes, because parsed.offset counts from their start. For 100
    // bytes with 3 trailing spaces end is 97, and a failure at offset 96 or later counts as cut
    // short.
    qsizetype end = bytes.size();
    while (end > 0 && QChar::isSpace(uchar(bytes[end - 1])))
        --end;
    return !text.endsWith('>') || parsed.offset >= ptrdiff_t(end) - 1;
}

}  // namespace

// out is emptied at once and filled only at the very end, so each error code comes with an empty
// result.
int g_ParseEsi(const QByteArray& bytes, tagEsiFile& out, int language)
{
    out = tagEsiFile();
    if (bytes.size() > esi::kMaxFileBytes)
        return esi::tooLarge;
    pugi::xml_document doc;
    // Default options: no document type declaration is processed, so no entity is expanded or
    // fetched; only the predefined and character references are replaced.
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                                                          pugi::parse_default, pugi::encoding_auto);
    if (!parsed)
        return CutShort(bytes, parsed) ? esi::cutShort : esi::notXml;
    // A file holds one description, or a list of them (each with its own vendor).
    std::vector<pugi::xml_node> infos;
    if (const pugi::xml_node one = doc.child("EtherCATInfo"))
        infos.push_back(one);
    else
        for (pugi::xml_node i : doc.child("EtherCATInfoList").children("EtherCATInfo"))
            infos.push_back(i);
    if (infos.empty())
        return esi::notEsi;
    Reader reader{language ? language : g_GetStringLanguage(), {}, 0, false};
    // Language must not be 0 here, since LocalName would then take a Name without LcId for an
    // exact match.
    if (!reader.language)
        reader.language = 2052;
    tagEsiFile file;
    for (const pugi::xml_node& root : infos) {
        const pugi::xml_node vendor = root.child("Vendor");
        tagEtherCATSlaveInfo vendorInfo;
        vendorInfo.m_dwVendorId = Number(vendor.child("Id"));
        vendorInfo.m_strVendorName = LocalName(vendor, reader.language);
        const pugi::xml_node descriptions = root.child("Descriptions");
        // Read once per EtherCATInfo and ahead of its devices, each of which may copy the list.
        const tagEtherCATModules modules = reader.ReadModules(descriptions);
        for (pugi::xml_node d : descriptions.child("Devices").children("Device")) {
            // Tested before each device so that reading stops soon after a limit is passed; the
            // check after the loops catches an overflow in the last device or in modules without
            // devices.
            if (file.devices.size() >= size_t(esi::kMaxDevices) || reader.overflow)
                return esi::tooLarge;
            reader.ReadDevice(d, vendorInfo, modules, file.devices.emplace_back());
        }
    }
    if (reader.overflow)
        return esi::tooLarge;
    // Runs after all EtherCATInfo elements, because equal names may stand in different ones; the
    // vendor id in the key keeps vendors apart.
    TellRevisionsApart(file);
    out = std::move(file);
    return esi::ok;
}

int g_ReadEsiFile(const QString& path, tagEsiFile& out, int language, tagFileStamp* seen)
{
    out = tagEsiFile();
    QByteArray bytes;
    tagFileStamp stamp;
    const bool read = g_ReadWholeFile(path, bytes, esi::kMaxFileBytes, &stamp);
    // Handed over before the result is tested, so the caller gets the stamp for a failed read too.
    if (seen)
        *seen = stamp;
    // g_ParseEsi is not reached on this path, so the size in the stamp decides between too large
    // and unreadable.
    if (!read)
        return stamp.size > esi::kMaxFileBytes ? esi::tooLarge : esi::unreadable;
    return g_ParseEsi(bytes, out, language);
}
