/*
 * Turns the sections of a parsed EDS into slave settings, PDOs with mappings and registers, and
 * start-up SDO entries. The fill builds a slave from scratch: it reads the identity and texts,
 * sets defaults, then walks the optional object list and gives each PDO its mappings before its
 * registers, because the register count depends on the mapped bits. The refresh runs on an
 * existing slave and leaves its PDO registers and mapping order alone. Both share the text reader,
 * and the SDO collector works on its own from an object list. Counts read from the file are capped
 * before they drive a loop.
 */
#include "extlib/fieldbus/canopeneds.h"
#include "extlib/fieldbus/canopentypes.h"

#include <algorithm>
#include <set>

namespace {
const QString kParameterName = QStringLiteral("ParameterName");
const QString kDataType = QStringLiteral("DataType");
const QString kAccessType = QStringLiteral("AccessType");
const QString kDefaultValue = QStringLiteral("DefaultValue");
const QString kSubNumber = QStringLiteral("SubNumber");
const QString kDeviceInfo = QStringLiteral("DeviceInfo");

QString Obj(std::uint32_t index)
{
    return eds::ObjectSection(index);
}

QString Sub(std::uint32_t index, std::uint32_t sub)
{
    return eds::SubSection(index, sub);
}

// The PDO communication objects a slave takes from the file: receive PDOs at 14xxh, transmit
// PDOs at 18xxh.
bool PdoKind(std::uint32_t index, std::uint32_t& kind)
{
    // The low byte is the PDO's number within its direction: 1801h gives 18h and passes, while the
    // mapping object 1A01h gives 1Ah and does not.
    kind = (index >> 8) & 0xFF;
    return kind == 0x14 || kind == 0x18;
}

bool Writable(const CEdsFile& eds, const QString& section)
{
    // An object without an access type does not count as writable, so a section the file lacks
    // yields no SDO entry.
    return canopen::IsWritableAccess(eds.Text(section, kAccessType));
}

// Reads a 16-bit register start or an 8-bit type the way the record stores it.
template <typename T> T Narrow(std::uint32_t v)
{
    // Only the low bits survive: 0x1FF read as an 8-bit value becomes 0xFF.
    return static_cast<T>(v);
}

// wCommIndex must be set before the call, since it names the sections. Sub 4 is not read, and an
// entry the file lacks gives 0.
void ReadPdoTiming(tagCanPdo& p, const CEdsFile& eds)
{
    p.byTransType = Narrow<std::uint8_t>(eds.Int(Sub(p.wCommIndex, 2), kDefaultValue));
    p.wInhibitTime = Narrow<std::uint16_t>(eds.Int(Sub(p.wCommIndex, 3), kDefaultValue));
    p.wEventTimer = Narrow<std::uint16_t>(eds.Int(Sub(p.wCommIndex, 5), kDefaultValue));
}

// The section that describes a mapped object: the object itself when it has no sub-entries.
QString MappedSection(const CEdsFile& eds, std::uint16_t index, std::uint8_t sub)
{
    // A missing SubNumber also reads as 0, so an object the file does not describe is looked up
    // under its plain index.
    return eds.Int(Obj(index), kSubNumber) == 0 ? Obj(index) : Sub(index, sub);
}

void FillRestoreOptions(tagCanSlave& slave, const CEdsFile& eds)
{
    // The refresh calls this on a slave that already has its options; without the clear they would
    // be listed twice.
    slave.arrRestoreOptions.clear();
    for (int sub = 1; sub <= canopen::kMaxRestoreOptions; ++sub) {
        const QString name = eds.Text(Sub(0x1011, sub), kParameterName);
        if (!name.isEmpty())
            slave.arrRestoreOptions << name;
    }
}

// Used by both the fill and the refresh, so whatever is set here is overwritten on every refresh.
// The device name and the identity numbers are left to the fill for that reason. SYNC counts as
// supported when object 1006h has a name.
void FillTexts(tagCanSlave& slave, const CEdsFile& eds)
{
    slave.strVendorName = eds.Text(kDeviceInfo, QStringLiteral("VendorName"));
    slave.strOrderCode = eds.Text(kDeviceInfo, QStringLiteral("OrderCode"));
    slave.strDeviceType = eds.Text(QStringLiteral("1000"), kDefaultValue);
    slave.strDescription = eds.Text(QStringLiteral("FileInfo"), QStringLiteral("Description"));
    slave.bSyncSupported = !eds.Text(QStringLiteral("1006"), kParameterName).isEmpty();
    FillRestoreOptions(slave, eds);
}
}  // namespace

bool canopen::IsReadOnlyAccess(QStringView access)
{
    // A constant cannot be written either: a start-up write to it would only be refused by the slave.
    const QStringView a = access.trimmed();
    return a.compare(u"ro", Qt::CaseInsensitive) == 0 || a.compare(u"const", Qt::CaseInsensitive) == 0;
}

std::uint16_t g_GetEdsPictureKind(const CEdsFile& eds)
{
    return g_GetEdsPictureKind(eds.Text(kDeviceInfo, QStringLiteral("BmpType")));
}

std::uint16_t g_GetEdsPictureKind(const QString& type)
{
    // The position in the table is the kind, so "J6" gives 1; reordering the table would change
    // the kind of existing devices.
    for (std::uint16_t k = 0; k < std::size(canopen::kPictureTypes); ++k)
        if (type == QLatin1String(canopen::kPictureTypes[k]))
            return k;
    return canopen::kNoPicture;
}

std::uint32_t g_GetEdsPdoCobId(std::uint8_t nodeId, std::uint16_t commIndex, const CEdsFile& eds)
{
    const eds::tagNumber n = eds::ReadNumber(eds.Text(Sub(commIndex, 1), kDefaultValue));
    const std::uint32_t v = std::uint32_t(n.value);
    // Tested before the node id is added: a node-id form whose number is 0 also ends here, without
    // its node id. The mask leaves out the top four bits, so 80000000h counts as empty and gives
    // 80000FFFh.
    if ((v & 0x0FFFFFFF) == 0)
        return v + 0xFFF;
    // A value of 180h in node-id form gives 185h for node 5; a plain 185h stays the same for every
    // node.
    return n.bNodeId ? v + nodeId : v;
}

// The node id must be set beforehand, since the COB-IDs and mapping defaults use it. PDOs are
// appended to the slave's lists, which are not cleared here, so the lists have to be empty at the
// call.
int g_FillSlaveFromEds(tagCanSlave& slave, const CEdsFile& eds, const CanopenData& network, const canopen::CRegisterSet& others,
                       std::vector<tagEdsLeftOut>* leftOutList)
{
    slave.nPicture = g_GetEdsPictureKind(eds);
    slave.strDeviceName = eds.Text(kDeviceInfo, QStringLiteral("ProductName"));
    const tagEdsIdentity id = g_GetEdsIdentity(eds);
    slave.dwVendorId = id.dwVendorId;
    slave.dwProductCode = id.dwProductCode;
    slave.dwRevision = id.dwRevision;
    FillTexts(slave, eds);

    slave.bHeartbeatProducer = TRUE;
    slave.wHeartbeatTime = 300;
    slave.bNodeGuarding = FALSE;
    slave.wGuardTime = 200;
    slave.byLifeTimeFactor = 3;

    slave.arrConsumer.clear();
    const std::uint32_t consumers = std::min<std::uint32_t>(eds.Int(u"1016sub0", kDefaultValue), canopen::kMaxHeartbeats);
    // One entry for each consumer slot of the device, switched off, with node 0 and 750 ms.
    for (std::uint32_t k = 0; k < consumers; ++k)
        slave.arrConsumer.push_back({0, 0, 750});

    // Node 5 gets 85h. The value is worked out once, so a later change of the node id does not
    // carry over to it by itself.
    slave.dwEmcyCobId = 0x80u + slave.byNodeId;
    slave.bSyncProducer = FALSE;
    slave.dwSyncCobId = 0x80;
    slave.dwSyncPeriod = 200;
    slave.dwSyncWindow = 0;
    slave.bEmcyEnable = FALSE;
    slave.bRestore = FALSE;
    slave.byRestoreOption = 0;
    slave.bContinueOnSdoError = slave.bCreateAllSdo = slave.bNoInit = FALSE;
    slave.bCheckVendor = slave.bCheckProduct = slave.bCheckRevision = FALSE;

    // Has to be set before the PDO loop, which gives out registers only to a configured slave.
    slave.bConfigured = network.m_bAutoAssign;
    // Asked once for each direction; from here on the loop moves the two positions itself as it
    // places PDOs.
    std::uint16_t nextRx = network.NextFreeRegister(true), nextTx = network.NextFreeRegister(false);

    int leftOut = 0;
    const QString list = QStringLiteral("OptionalObjects");
    const std::uint32_t count = std::min<std::uint32_t>(eds.Int(list, QStringLiteral("SupportedObjects")), eds::kMaxListObjects);
    for (std::uint32_t i = 1; i <= count; ++i) {
        // A number missing from the list reads as 0, which is no PDO object and is skipped.
        const std::uint32_t x = eds.Int(list, QString::number(i));
        std::uint32_t kind = 0;
        if (!PdoKind(x, kind))
            continue;
        auto& pdos = kind == 0x14 ? slave.listRxPdo : slave.listTxPdo;
        if (int(pdos.size()) >= canopen::kMaxPdos)
            continue;
        tagCanPdo p;
        p.strLabel = QStringLiteral("Rx");
        p.wCommIndex = std::uint16_t(x);
        // 1400h maps through 1600h, and 1800h through 1A00h.
        p.wMapIndex = std::uint16_t(x + 0x200);
        ReadPdoTiming(p, eds);
        p.strCommName = eds.Text(Obj(x), kParameterName);
        p.dwCobId = g_GetEdsPdoCobId(slave.byNodeId, p.wCommIndex, eds);
        p.strMapName = eds.Text(Obj(p.wMapIndex), kParameterName);
        const std::uint32_t k = eds.Int(Sub(p.wMapIndex, 0), kDefaultValue);
        if (k > 0) {
            int total = 0;
            for (std::uint32_t j = 1; j <= std::min<std::uint32_t>(k, canopen::kMaxMappings); ++j) {
                // The entry packs index, sub-index and bit length: 60410010h is object 6041h, sub
                // 0, 16 bits. The length in the low byte goes only into the left-out report; the
                // size used comes from the object's data type.
                const std::uint32_t v = eds.Int(Sub(p.wMapIndex, j), kDefaultValue);
                tagCanMapping m;
                m.wIndex = std::uint16_t(v >> 16);
                m.bySubIndex = std::uint8_t(v >> 8);
                const QString section = MappedSection(eds, m.wIndex, m.bySubIndex);
                m.strName = eds.Text(section, kParameterName);
                m.strAccessType = eds.Text(section, kAccessType);
                m.nDefault = std::int32_t(eds.Int(section, kDefaultValue, slave.byNodeId));
                const std::uint32_t type = eds.Int(section, kDataType);
                m.strDataType = QString::number(type, 16).toUpper();
                m.nBitLen = canopen::DataTypeBits(int(type));
                // An object without a size cannot be mapped, and a PDO carries 64 bits at most.
                if (m.nBitLen == 0 || total + m.nBitLen > canopen::kMaxPdoBits) {
                    ++leftOut;
                    if (leftOutList)
                        leftOutList->push_back({Sub(p.wMapIndex, j), section, int(v & 0xFF), int(type), m.nBitLen != 0});
                    // The loop goes on instead of stopping: with 56 bits used, a 16-bit object is
                    // left out, but an 8-bit one after it still fits.
                    continue;
                }
                total += m.nBitLen;
                // Objects of 16 and 32 bits go ahead of the first 8-bit one, so each starts on a
                // whole register: 8, 16, 32 becomes 16, 32, 8. A further 8-bit object also goes in
                // front of the earlier ones, so the order differs from the file's.
                auto at = std::find_if(p.arrMapping.begin(), p.arrMapping.end(), [](const tagCanMapping& e) { return e.nBitLen == 8; });
                p.arrMapping.insert(at, m);
            }
            p.byTotalBits = std::uint8_t(total);
        }
        // A PDO whose default maps nothing the registers can hold stays off and takes none.
        p.SetEnabled(!p.arrMapping.empty());
        if (!p.arrMapping.empty() && slave.bConfigured) {
            std::uint16_t& next = kind == 0x14 ? nextRx : nextTx;
            const int n = p.RegisterCount();
            // With next at 100, a 64-bit PDO needs 4 registers; if others hold 102..103, it moves
            // to 104..107 and next becomes 108.
            next = std::uint16_t(others.FirstFree(next, n));
            p.wFirstReg = next;
            p.wLastReg = std::uint16_t(next + n - 1);
            next = std::uint16_t(next + n);
        }
        pdos.push_back(std::move(p));
    }
    return leftOut;
}

std::vector<std::uint16_t> g_UnlistedEdsPdos(const CEdsFile& eds)
{
    // Reads the list under the same cap as the fill, so both agree on which PDOs are listed.
    const QString list = QStringLiteral("OptionalObjects");
    std::set<std::uint32_t> listed;
    const std::uint32_t count = std::min<std::uint32_t>(eds.Int(list, QStringLiteral("SupportedObjects")), eds::kMaxListObjects);
    for (std::uint32_t i = 1; i <= count; ++i)
        listed.insert(eds.Int(list, QString::number(i)));
    std::vector<std::uint16_t> out;
    for (const CEdsFile::ObjectKey& k : eds.ObjectSections()) {
        std::uint32_t kind = 0;
        // An object and its sub-entries share one index, so 1400 and 1400sub1 would report it
        // twice. Comparing with the last result is enough only while equal indexes come one after
        // another.
        if (PdoKind(k.index, kind) && !listed.count(k.index) && (out.empty() || out.back() != k.index))
            out.push_back(std::uint16_t(k.index));
    }
    return out;
}

// With an empty EDS the names and access types become empty, while mappings, bit lengths and
// registers stay.
void g_RefreshSlaveFromEds(tagCanSlave& slave, const CEdsFile& eds)
{
    FillTexts(slave, eds);
    for (auto* list : {&slave.listRxPdo, &slave.listTxPdo})
        for (tagCanPdo& p : *list) {
            // Records of earlier versions may hold an enabled PDO whose COB-ID says it is not valid.
            p.SetEnabled(p.bEnable && !p.arrMapping.empty());
            // A PDO that maps something keeps the timing held in the record; only one without
            // mappings takes the file's values again.
            if (p.arrMapping.empty())
                ReadPdoTiming(p, eds);
            p.strCommName = eds.Text(Obj(p.wCommIndex), kParameterName);
            p.strMapName = eds.Text(Obj(p.wMapIndex), kParameterName);
            for (tagCanMapping& m : p.arrMapping) {
                // The sub-index is written in hexadecimal: sub 16 is "sub10".
                const QString section = eds.Int(Obj(m.wIndex), kSubNumber) == 0
                                            ? Obj(m.wIndex)
                                            : Obj(m.wIndex) + QStringLiteral("sub") + QString::number(m.bySubIndex, 16);
                m.strName = eds.Text(section, kParameterName);
                m.strAccessType = eds.Text(section, kAccessType).toUpper();
                m.nDefault = std::int32_t(eds.Int(section, kDefaultValue, slave.byNodeId));
                m.strDataType = QString::number(eds.Int(section, kDataType), 16);
            }
        }
    for (tagCanSdo& d : slave.arrSdo) {
        // Generated entries come from the slave's settings, so their names and types are not
        // looked up in the file.
        if (d.byKind == tagCanSdo::emGenerated)
            continue;
        const QString section = eds.Int(Obj(d.wIndex), kSubNumber) != 0
                                    ? Obj(d.wIndex) + QStringLiteral("sub") + QString::number(d.bySubIndex, 16)
                                    : Obj(d.wIndex);
        // Only name and type are read again; the entry's value, size and enable flag stay.
        d.strName = eds.Text(section, kParameterName);
        d.wDataType = std::uint16_t(eds.Int(section, kDataType));
    }
}

void g_AddEdsObjectSdos(const CEdsFile& eds, const QString& section, std::vector<tagCanSdo>& out)
{
    const auto add = [&](std::uint32_t index, std::uint32_t sub, const QString& from) {
        // The limit counts what the list held before the call too, because entries are appended.
        if (!Writable(eds, from) || int(out.size()) >= canopen::kMaxSdos)
            return;
        tagCanSdo d;
        d.wIndex = std::uint16_t(index);
        d.bySubIndex = std::uint8_t(sub);
        d.strName = eds.Text(from, kParameterName);
        d.wDataType = std::uint16_t(eds.Int(from, kDataType));
        // Follows from the type alone, whatever the default's text is; 0 for a type without size.
        d.wSize = std::uint16_t(canopen::ValueBits(d.wDataType));
        // The default in the object's type; a node-id form stays one, so that it follows the node id.
        canopen::tagTypedValue v;
        const QString text = eds.Text(from, kDefaultValue);
        if (canopen::ReadTypedValue(d.wDataType, text, v) == canopen::valueOk) {
            // The node id is kept apart from the number: 80h in node-id form is stored as 80h with
            // the flag, and ValueAt(5) gives 85h.
            d.qwValue = v.value;
            d.bNodeId = v.bNodeId;
        } else {
            // As the file writes it where it is no whole number of the type ("0x10 ; units").
            const eds::tagNumber n = eds::ReadNumber(text);
            d.qwValue = n.value;
            d.bNodeId = n.bNodeId;
        }
        d.bEnable = TRUE;
        d.byKind = tagCanSdo::emEdsObject;
        out.push_back(d);
    };
    const std::uint32_t n = std::min<std::uint32_t>(eds.Int(section, QStringLiteral("SupportedObjects")), eds::kMaxListObjects);
    for (std::uint32_t i = 1; i <= n; ++i) {
        const std::uint32_t x = eds.Int(section, QString::number(i));
        if (x == 0x1000 || x == 0x1001 || x == 0x1018)
            continue;
        if (eds.Int(Obj(x), kSubNumber) != 0) {
            // The default of sub 0 is taken as the highest sub-index. Sub 0 itself is offered as
            // well, and gaps in the numbering drop out in add because they have no access type.
            const std::uint32_t m = std::min<std::uint32_t>(eds.Int(Sub(x, 0), kDefaultValue), eds::kMaxSubIndex);
            for (std::uint32_t j = 0; j <= m; ++j)
                add(x, j, Sub(x, j));
        } else {
            add(x, 0, Obj(x));
        }
    }
}
