/*
 * Answers questions about an EtherCAT master's axes and slaves, builds a slave's start-up command
 * list, stores the whole configuration as bytes, and edits its three lists. An axis names its
 * slave by position in the list, while a group names its axes by number, so edits that shift or
 * remove an entry also repair the references to it. The queries reach process data through entry
 * keys held in the axis and looked up in the slave's assigned PDOs. Reading fills a separate
 * record, which replaces the current one after its version, length and numbers have been checked.
 */
#include "extlib/fieldbus/ethercatcfg.h"
#include "extlib/fieldbus/partcap.h"
#include "platform/core/archive.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <utility>

// The position in this table is the slot number used in m_arrOutputRef, and AxisSlotLabel keeps
// its names in the same order. Output slot 1, for example, is object 0x607A and is labelled
// TargetPosition. A reordering here has to be made there too, and it would change the meaning of
// stored references.
const std::array<std::uint16_t, ecat::kAxisOutputRefs> ecat::kAxisOutputObjects = {
    0x6040, 0x607A, 0x60FF, 0x6071, 0x6060, 0x60B8, 0x607F, 0x6072, 0x60FE};
const std::array<std::uint16_t, ecat::kAxisInputRefs> ecat::kAxisInputObjects = {
    0x6041, 0x6064, 0x606C, 0x6077, 0x6061, 0x60B9, 0x60BA, 0x60BC, 0x60BB, 0x60BD, 0x60FD, 0x603F};

QString ecat::AxisSlotLabel(bool output, int slot)
{
    static const char* const kOutput[kAxisOutputRefs] = {"ControlWord",   "TargetPosition", "TargetVelocity",
                                                         "TargetTorque",  "OperationMode",  "TouchFunction",
                                                         "MaxVelocity",   "MaxTorque",      "DigitalOutput"};
    static const char* const kInput[kAxisInputRefs] = {"StatusWord",   "ActPosition",  "ActVelocity",  "ActTorque",
                                                       "ActOperationMode", "TouchStatus", "TouchPPos[0]", "TouchPPos[1]",
                                                       "TouchNPos[0]", "TouchNPos[1]", "DigitalInput", "ErrorCode"};
    // The limit depends on the direction: slot 10 is the input DigitalInput, but lies beyond the
    // nine outputs and gives an empty text.
    if (slot < 0 || slot >= (output ? kAxisOutputRefs : kAxisInputRefs))
        return {};
    return QString::fromLatin1(output ? kOutput[slot] : kInput[slot]);
}

// The first match in list order wins. The result points into master.m_arrAxis, so it must not be
// kept across an operation that adds or removes axes.
const tagEtherCATAxis* g_AxisUsingEntry(const tagEtherCATMaster& master, int slave, bool output, std::int32_t key, int* slot)
{
    // Unbound references hold -1 as well, so without this test the key -1 would match the first
    // free slot of an axis on that slave.
    if (key == -1)
        return nullptr;
    for (const tagEtherCATAxis& a : master.m_arrAxis) {
        // m_wDevice is a slave index for a bus servo alone; a local pulse axis keeps a channel
        // there that could equal the slave number by chance.
        if (!a.IsBusServo() || a.m_wDevice != slave)
            continue;
        const auto* refs = output ? a.m_arrOutputRef.data() : a.m_arrInputRef.data();
        const int count = output ? ecat::kAxisOutputRefs : ecat::kAxisInputRefs;
        for (int k = 0; k < count; ++k)
            if (refs[k] == key) {
                // The slot is written on a match and left as it was otherwise, so the caller
                // should look at it after a non-null result.
                if (slot)
                    *slot = k;
                return &a;
            }
    }
    return nullptr;
}

bool g_AxisModule(const tagEtherCATSlave& slave, const tagEtherCATAxis& axis, QString* module)
{
    // module must not be null. It is cleared first, so a plain slave and a refused slot both leave
    // it empty, and the return value tells the two apart.
    module->clear();
    if (!slave.m_bModular)
        return true;
    const size_t slot = axis.m_bySlot;
    if (slot >= slave.m_arrSlotIdent.size() || slave.m_arrSlotIdent[slot] == 0)
        return false;
    *module = slave.m_modules.GetModuleName(slave.m_arrSlotIdent[slot], int(slot));
    return true;
}

// Looks for the exact key first and falls back to the object alone, because a key also carries a
// low byte that can differ between PDOs. With key 0x60640020 and an assigned entry 0x60640010,
// both shift to 0x606400, so 0x60640010 is returned.
std::int32_t g_AssignedEntryKey(const PdoList& list, std::int32_t key, const QString& module)
{
    if (key == -1)
        return -1;
    // The cast to unsigned comes before the shift, so that an index from 0x8000 up, which makes
    // the key negative, is not sign-extended.
    const std::uint32_t object = std::uint32_t(key) >> 8;   // index and sub-index
    std::int32_t sameObject = -1;
    for (const tagGroupPDO& pdo : list) {
        // An empty module name switches the module test off, which is how a plain slave is
        // searched.
        if (!pdo.m_bAssigned || (!module.isEmpty() && pdo.m_strModuleName != module))
            continue;
        for (const tagStartParam& e : pdo.m_listEntry) {
            const std::int32_t k = e.Key();
            if (k == key)
                return key;
            // The first entry of the same object is remembered while the search goes on, since a
            // later PDO may still hold the exact key.
            if (sameObject == -1 && (std::uint32_t(k) >> 8) == object)
                sameObject = k;
        }
    }
    return sameObject;
}

std::vector<tagAxisObjectGap> g_AxisObjectGaps(const tagEtherCATMaster& master)
{
    struct Needed {
        bool output;
        int slot;
    };
    // Each pair is a direction and a slot: output 0, input 0 and input 1, in the order in which
    // the labels are reported.
    static constexpr Needed kNeeded[] = {{true, 0}, {false, 0}, {false, 1}};
    std::vector<const tagEtherCATAxis*> axes;
    // Comparing with the slave count also drops unbound axes, because kNoDevice is 0xFFFF, and
    // makes the index into m_arrSlave below valid.
    for (const tagEtherCATAxis& a : master.m_arrAxis)
        if (a.IsBusServo() && a.m_wDevice < master.m_arrSlave.size())
            axes.push_back(&a);
    // The list is in order of creation, so pointers are sorted by axis number and the master
    // itself stays untouched.
    std::sort(axes.begin(), axes.end(), [](const auto* a, const auto* b) { return a->m_wAxisNo < b->m_wAxisNo; });
    std::vector<tagAxisObjectGap> gaps;
    for (const tagEtherCATAxis* a : axes) {
        const tagEtherCATSlave& slave = master.m_arrSlave[a->m_wDevice];
        QString module;
        const bool slotFilled = g_AxisModule(slave, *a, &module);
        tagAxisObjectGap gap;
        gap.axisNo = a->m_wAxisNo;
        // An empty slot reports all three objects at once. Otherwise an object is missing when its
        // reference is unbound or when no assigned PDO of the module holds it, as
        // g_AssignedEntryKey gives -1 for both.
        for (const Needed& n : kNeeded) {
            const std::int32_t ref = n.output ? a->m_arrOutputRef[size_t(n.slot)] : a->m_arrInputRef[size_t(n.slot)];
            if (!slotFilled || g_AssignedEntryKey(n.output ? slave.m_arrOutputPdo : slave.m_arrInputPdo, ref, module) == -1)
                gap.labels << ecat::AxisSlotLabel(n.output, n.slot);
        }
        if (!gap.labels.isEmpty())
            gaps.push_back(std::move(gap));
    }
    return gaps;
}

std::vector<tagAxisSlaveClash> g_AxesSharingASlave(const tagEtherCATMaster& master)
{
    std::vector<const tagEtherCATAxis*> axes;
    for (const tagEtherCATAxis& a : master.m_arrAxis)
        if (a.IsBusServo() && a.m_wDevice != tagEtherCATAxis::kNoDevice)
            axes.push_back(&a);
    std::sort(axes.begin(), axes.end(), [](const auto* a, const auto* b) { return a->m_wAxisNo < b->m_wAxisNo; });
    std::vector<tagAxisSlaveClash> clashes;
    // Each pair is compared once, and the sorting puts the lower number first. Axes 2, 5 and 7 on
    // one slave and slot give the three clashes 2-5, 2-7 and 5-7.
    for (std::size_t i = 0; i < axes.size(); ++i)
        for (std::size_t j = i + 1; j < axes.size(); ++j)
            if (axes[i]->m_wDevice == axes[j]->m_wDevice && axes[i]->m_bySlot == axes[j]->m_bySlot)
                clashes.push_back({axes[i]->m_wAxisNo, axes[j]->m_wAxisNo, axes[i]->m_wDevice, axes[i]->m_bySlot});
    return clashes;
}

QString g_SlaveTitle(int number, const tagEtherCATSlaveInfo& slave)
{
    // The name is inserted last, so a percent sign and digit inside it are not taken for a place
    // marker.
    return QStringLiteral("%1 - %2").arg(number).arg(slave.m_strNodeName);
}

QString g_AxisTitle(int number) { return QStringLiteral("Axis%1").arg(number); }

QString g_AxisTitle(const tagEtherCATAxis& axis)
{
    const QString number = g_AxisTitle(axis.m_wAxisNo);
    return axis.m_strText.isEmpty() ? number : number + u'_' + axis.m_strText;
}

QString g_GroupTitle(int number) { return QStringLiteral("Group%1").arg(number); }

// Slave operations -------------------------------------------------------------------------------

int tagEtherCATSlave::UpdateStartParam(tagStartParam& param, const EtherCATObjectMap* pObjects) const
{
    // A null dictionary counts as one without the object: the parameter stays as it is and 0 is
    // returned.
    if (!pObjects)
        return 0;
    const auto it = pObjects->find(param.m_wIndex);
    if (it == pObjects->end())
        return 0;
    const tagEtherCATItem* item = it->second.Find(param.m_bySubIndex);
    if (!item)
        return 0;
    param.m_strName = item->m_strName;
    param.m_strDataType = item->m_strDataType;
    // The parameter's length field has 8 bits. A longer object, such as a text of 320 bits, would
    // be cut to 64, so the length already there is kept instead.
    if (item->m_nBitLen <= 255)
        param.m_byBitLen = std::uint8_t(item->m_nBitLen);
    return 1;
}

namespace {

tagStartParam SysParam(std::uint16_t index, std::uint8_t sub, std::uint8_t bits, std::uint32_t value, const char* type)
{
    tagStartParam p;
    p.m_wIndex = index;
    p.m_bySubIndex = sub;
    p.m_byBitLen = bits;
    p.m_dwValue = value;
    p.m_strDataType = QString::fromLatin1(type);
    return p;
}

// Clear the list object, write its entries, then its count: a device accepts a changed list
// only while it is empty.
template <class Values> void WriteList(std::vector<tagStartParam>& out, std::uint16_t index, std::uint8_t bits,
                                       const char* type, const Values& values)
{
    // For 0x1C13 with the values 0x1A00 and 0x1A01 the writes are sub-index 0 = 0, 1 = 0x1A00, 2 =
    // 0x1A01, 0 = 2. An empty list gives two writes of 0. The sub-index has 8 bits, so a list may
    // hold at most 255 values.
    out.push_back(SysParam(index, 0, 8, 0, "USINT"));
    std::uint8_t sub = 0;
    for (std::uint32_t v : values)
        out.push_back(SysParam(index, ++sub, bits, v, type));
    out.push_back(SysParam(index, 0, 8, sub, "USINT"));
}

}  // namespace

void tagEtherCATSlave::GetSysStartParamList(std::vector<tagStartParam>& list) const
{
    // Both assignment objects are written even when no PDO is assigned, so that the device does
    // not go on with an assignment of its own.
    const std::pair<std::uint16_t, const PdoList*> assignments[] = {{0x1C12, &m_arrOutputPdo}, {0x1C13, &m_arrInputPdo}};
    for (const auto& [index, pdos] : assignments) {
        std::vector<std::uint32_t> assigned;
        for (const auto& p : *pdos)
            if (p.m_bAssigned)
                assigned.push_back(p.m_wIndex);
        WriteList(list, index, 16, "UINT", assigned);
    }
    for (const PdoList* pdos : {&m_arrOutputPdo, &m_arrInputPdo})
        for (const auto& p : *pdos) {
            // An unassigned PDO is not exchanged, and the mapping of a fixed one is not open to
            // change, so neither gets mapping writes.
            if (!p.m_bAssigned || p.m_bFixed)
                continue;
            // An entry's key doubles as the mapping value the device expects: index in the high 16
            // bits, then sub-index, then bit length. 0x607A0020 maps object 0x607A, sub-index 0,
            // with 32 bits.
            std::vector<std::uint32_t> entries;
            for (const auto& e : p.m_listEntry)
                entries.push_back(std::uint32_t(e.Key()));
            WriteList(list, p.m_wIndex, 32, "UDINT", entries);
        }
    list.insert(list.end(), m_listInitCmd.begin(), m_listInitCmd.end());
}

// Only the PDO lists grow here; the caller enters the module's identity in m_arrSlotIdent, which
// DeleteSlotData later needs to find the same PDOs.
void tagEtherCATSlave::AddModuleData(const tagEtherCATModule& module)
{
    m_arrInputPdo.insert(m_arrInputPdo.end(), module.m_arrInputPdo.begin(), module.m_arrInputPdo.end());
    m_arrOutputPdo.insert(m_arrOutputPdo.end(), module.m_arrOutputPdo.begin(), module.m_arrOutputPdo.end());
}

int tagEtherCATSlave::DeleteSlotData(int nSlot)
{
    if (nSlot < 0 || nSlot >= int(m_arrSlotIdent.size()) || !m_arrSlotIdent[size_t(nSlot)])
        return 0;
    // The identity is saved before the slot is cleared, as it is the key to the module's data. The
    // slot becomes 0 and is not erased, so later slots keep their numbers.
    const std::uint32_t ident = m_arrSlotIdent[size_t(nSlot)];
    m_arrSlotIdent[size_t(nSlot)] = 0;
    tagEtherCATModule placed;
    // The module is placed again for this slot to learn which PDOs it brought, so m_modules must
    // still hold its type.
    if (m_modules.GetModuleData(ident, nSlot, placed)) {
        // The PDOs the module brought to this slot: its indices there and its name.
        auto drop = [](PdoList& list, const PdoList& brought) {
            for (const auto& b : brought)
                for (auto it = list.begin(); it != list.end(); ++it)
                    if (it->m_wIndex == b.m_wIndex && it->m_strModuleName == b.m_strModuleName) {
                        // Erasing invalidates the iterator, so the loop ends here; each PDO
                        // brought removes at most one from the list. The name is compared along
                        // with the index to spare another module's PDO.
                        list.erase(it);
                        break;
                    }
        };
        drop(m_arrInputPdo, placed.m_arrInputPdo);
        drop(m_arrOutputPdo, placed.m_arrOutputPdo);
    }
    return 1;
}

int tagEtherCATCfg::UpdatePdoParam(tagGroupPDO& pdo, int bInput) const
{
    const tagGroupPDO* from = g_FindPdo(bInput ? m_arrInputPdo : m_arrOutputPdo, pdo.m_wIndex);
    if (!from)
        return 0;
    g_RefreshPdo(pdo, *from);
    return 1;
}

// Stored form ------------------------------------------------------------------------------------
//
// Version 1 kept only what the project tree needed (names, numbers, bindings) with the rest as
// opaque bytes; version 2 is the whole record. docs/sysblock.md describes both.

namespace {
constexpr std::uint32_t kMagic = 0x54414345;   // "ECAT"
constexpr std::uint16_t kVersion = 2;
constexpr quint32 kMaxBlob = 4u * 1024u * 1024u;

// Ends the reading by throwing. The callers have no return after it and rely on control not coming
// back.
void Refuse(const char* why)
{
    throw CArchiveException(CArchiveException::badLength, why);
}

// The order of these fields is the stored layout, and ReadSlave must follow it step by step. A
// field added in one of them alone shifts everything read after it.
void WriteSlave(CArchive& ar, const tagEtherCATSlave& s)
{
    g_WriteSlaveInfo(ar, s);
    ar << s.m_wDcMode << s.m_wDcEventEnable << s.m_wSync0Enable << s.m_wSync1Enable << s.m_bySync0CycleSel
       << s.m_dwSync0Cycle << s.m_bySync1CycleSel << s.m_dwSync1Cycle << s.m_dwSync0Shift << s.m_dwSync1Shift;
    g_WritePdoList(ar, s.m_arrInputPdo);
    g_WritePdoList(ar, s.m_arrOutputPdo);
    g_WriteStartParams(ar, s.m_listStartParam);
    ar << s.m_bModular << std::uint32_t(s.m_arrSlotIdent.size());
    for (auto id : s.m_arrSlotIdent)
        ar << id;
    g_WriteStartParams(ar, s.m_listInitCmd);
}

void ReadSlave(CArchive& ar, tagEtherCATSlave& s)
{
    g_ReadSlaveInfo(ar, s);
    ar >> s.m_wDcMode >> s.m_wDcEventEnable >> s.m_wSync0Enable >> s.m_wSync1Enable >> s.m_bySync0CycleSel >>
        s.m_dwSync0Cycle >> s.m_bySync1CycleSel >> s.m_dwSync1Cycle >> s.m_dwSync0Shift >> s.m_dwSync1Shift;
    g_ReadPdoList(ar, s.m_arrInputPdo);
    g_ReadPdoList(ar, s.m_arrOutputPdo);
    g_ReadStartParams(ar, s.m_listStartParam);
    ar >> s.m_bModular;
    // The count goes through the cap before the list is sized, so that a damaged number does not
    // decide how much memory is taken.
    s.m_arrSlotIdent.resize(g_ReadCappedCount(ar, ecat::kMaxSlots));
    for (auto& id : s.m_arrSlotIdent)
        ar >> id;
    g_ReadStartParams(ar, s.m_listInitCmd);
}

// Every field of an axis in its order, for reading and writing alike.
template <class Ar, class Axis> void AxisFields(Ar& ar, Axis& a)
{
    // Out and In supply the operator &, so one list of fields serves both directions and they
    // cannot drift apart. Moving or inserting a field changes the stored form of version 2.
    ar & a.m_wAxisNo & a.m_wAxisType & a.m_wDevice & a.m_bySlot;
    // No count is stored for the references, so a change of kAxisOutputRefs or kAxisInputRefs also
    // changes the stored layout.
    for (auto& r : a.m_arrOutputRef)
        ar & r;
    for (auto& r : a.m_arrInputRef)
        ar & r;
    ar & a.m_nPulsePerRev & a.m_fTravelPerRev & a.m_wGearNum & a.m_wGearDen & a.m_byEncoderMode & a.m_byDeviceMode &
        a.m_byHwPosLimitLogic & a.m_byHwNegLimitLogic & a.m_bySoftLimitEnable & a.m_fSoftLimitNeg & a.m_fSoftLimitPos &
        a.m_fRotationPeriod & a.m_fAbnormalDec & a.m_fFollowErrLimit & a.m_fMaxSpeed & a.m_fMaxAcc & a.m_fMaxJerk &
        a.m_byOriginSignal & a.m_byZSignal & a.m_byPosLimit & a.m_byNegLimit & a.m_byHomeDir & a.m_byOriginInputDir &
        a.m_wHomeMethod & a.m_fHomeSpeed & a.m_fHomeAcc & a.m_fHomeApproachSpeed & a.m_wHomeTimeout & a.m_byReverse &
        a.m_dwOriginInput & a.m_nZInput & a.m_dwPosLimitInput & a.m_dwNegLimitInput & a.m_dwProbe0 & a.m_dwProbe1 &
        a.m_nPulseOutMode & a.m_wCompareSignal & a.m_wCompareEnable & a.m_wCompareWidth & a.m_wCompareUnit &
        a.m_nCounterMode & a.m_wResetInput & a.m_wResetEnable & a.m_wEnableInput & a.m_wEnableInputEnable &
        a.m_byOriginLogic & a.m_wMaxTorque & a.m_wPresetInput & a.m_wPresetEnable & a.m_strText & a.m_dTargetSpeed &
        a.m_dMotorSpeed & a.m_nRampMode & a.m_bDecSameAsAcc & a.m_dAccTime & a.m_dDecTime & a.m_dAccSmooth &
        a.m_dDecSmooth & a.m_dAcc & a.m_dDec & a.m_dJerk;
}

struct Out {
    CArchive& ar;
    template <class T> Out& operator&(const T& v)
    {
        ar << v;
        return *this;
    }
};

struct In {
    CArchive& ar;
    template <class T> In& operator&(T& v)
    {
        ar >> v;
        return *this;
    }
    // For a QString this overload is preferred to the template, which brings text under the length
    // cap.
    In& operator&(QString& s)
    {
        s = g_ReadCappedText(ar);
        return *this;
    }
};

void WriteGroup(CArchive& ar, const tagEtherCATAxisGroup& g)
{
    ar << g.m_wGroupNo;
    for (auto m : g.m_arrMember)
        ar << m;
    ar << g.m_fMaxVel << g.m_fMaxAcc << g.m_fMaxJerk << g.m_wStopMode;
}

void ReadGroup(CArchive& ar, tagEtherCATAxisGroup& g)
{
    ar >> g.m_wGroupNo;
    for (auto& m : g.m_arrMember)
        ar >> m;
    ar >> g.m_fMaxVel >> g.m_fMaxAcc >> g.m_fMaxJerk >> g.m_wStopMode;
}

QByteArray ReadBlob(CArchive& ar)
{
    std::uint32_t n;
    ar >> n;
    // The length is compared with the cap and with what is left in the archive before the bytes
    // are fetched, so a short block cannot claim a large one.
    if (n > kMaxBlob || qint64(n) > ar.BytesLeft())
        Refuse("bad EtherCAT block");
    return ar.ReadBytes(n);
}

// The first form: names, numbers and bindings, with opaque parts no program ever filled.
void ReadVersion1(CArchive& ar, tagEtherCATMaster& m)
{
    ReadBlob(ar);   // master settings: none were ever kept there
    std::uint16_t n;
    ar >> n;
    if (n > tagEtherCATMaster::nMaxSlaves)
        Refuse("too many EtherCAT slaves");
    for (; n > 0; --n) {
        // Only the name comes from this form; every other field keeps its default, and the block
        // that follows is read just to move past it.
        tagEtherCATSlave& s = m.m_arrSlave.emplace_back();
        s.m_strNodeName = g_ReadCappedText(ar);
        ReadBlob(ar);
    }
    ar >> n;
    if (n > tagEtherCATMaster::nMaxAxes)
        Refuse("too many EtherCAT axes");
    for (; n > 0; --n) {
        tagEtherCATAxis& a = m.m_arrAxis.emplace_back();
        // The type was stored as a signed number here. A stored -1 becomes 65535, which
        // CheckNumbers then refuses as greater than 3.
        std::int16_t kind;
        ar >> a.m_wAxisNo >> kind >> a.m_wDevice >> a.m_bySlot;
        a.m_wAxisType = std::uint16_t(kind);
        for (auto& r : a.m_arrOutputRef)
            ar >> r;
        for (auto& r : a.m_arrInputRef)
            ar >> r;
        a.m_strText = g_ReadCappedText(ar);
        ReadBlob(ar);
    }
    ar >> n;
    if (n > tagEtherCATMaster::nMaxGroups)
        Refuse("too many EtherCAT groups");
    for (; n > 0; --n) {
        tagEtherCATAxisGroup& g = m.m_arrGroup.emplace_back();
        std::int16_t stop;
        ar >> g.m_wGroupNo;
        for (auto& mem : g.m_arrMember)
            ar >> mem;
        ar >> g.m_fMaxVel >> g.m_fMaxAcc >> g.m_fMaxJerk >> stop;
        g.m_wStopMode = std::uint16_t(stop);
        ReadBlob(ar);
    }
}

void ReadVersion2(CArchive& ar, tagEtherCATMaster& m)
{
    ar >> m.m_bEnable >> m.m_nCycleTime >> m.m_wSyncOffset;
    m.m_strName = g_ReadCappedText(ar);
    // The slaves are newly constructed, so each gets a fresh CSlaveIdentity; a record found by
    // identity before the reading is not found again after it.
    m.m_arrSlave.resize(g_ReadCappedCount(ar, tagEtherCATMaster::nMaxSlaves));
    for (auto& s : m.m_arrSlave)
        ReadSlave(ar, s);
    m.m_arrAxis.resize(g_ReadCappedCount(ar, tagEtherCATMaster::nMaxAxes));
    for (auto& a : m.m_arrAxis) {
        In in{ar};
        AxisFields(in, a);
    }
    m.m_arrGroup.resize(g_ReadCappedCount(ar, tagEtherCATMaster::nMaxGroups));
    for (auto& g : m.m_arrGroup)
        ReadGroup(ar, g);
}

// Numbers name the axes' and groups' documents: each in range and used once.
void CheckNumbers(const tagEtherCATMaster& m)
{
    // The sets detect duplicates: insert reports false for a number already present. The numbers
    // are unsigned, so the upper bound is the one range test needed.
    std::set<int> axes, groups;
    for (const auto& a : m.m_arrAxis)
        if (a.m_wAxisNo >= tagEtherCATMaster::nMaxAxes || !axes.insert(a.m_wAxisNo).second || a.m_wAxisType > 3)
            Refuse("bad EtherCAT axis number");
    for (const auto& g : m.m_arrGroup)
        if (g.m_wGroupNo >= tagEtherCATMaster::nMaxGroups || !groups.insert(g.m_wGroupNo).second)
            Refuse("bad EtherCAT group number");
}

}  // namespace

QByteArray tagEtherCATMaster::Write() const
{
    // A project that never configured EtherCAT keeps an empty part.
    if (*this == tagEtherCATMaster())
        return {};
    QByteArray out;
    CArchive ar(&out);
    // Writing uses the current version whatever form was read, so a configuration of version 1 is
    // upgraded when it is next written.
    ar << kMagic << kVersion << m_bEnable << m_nCycleTime << m_wSyncOffset << m_strName;
    ar << std::uint32_t(m_arrSlave.size());
    for (const auto& s : m_arrSlave)
        WriteSlave(ar, s);
    ar << std::uint32_t(m_arrAxis.size());
    for (const auto& a : m_arrAxis) {
        Out o{ar};
        AxisFields(o, a);
    }
    ar << std::uint32_t(m_arrGroup.size());
    for (const auto& g : m_arrGroup)
        WriteGroup(ar, g);
    // The archive is still alive when out is returned, so bytes it may hold back have to reach out
    // first.
    ar.Flush();
    return out;
}

bool tagEtherCATMaster::Read(const QByteArray& stored)
{
    if (stored.isEmpty()) {
        *this = tagEtherCATMaster();
        return true;
    }
    if (stored.size() > sysblockcap::kMaxPartBytes)
        return false;
    // Everything is read into this local record, and the early returns and exceptions below just
    // drop it.
    tagEtherCATMaster m;
    try {
        CArchive ar(stored);
        ar.SetLimit(ecat::kMaxText);
        std::uint32_t magic;
        std::uint16_t version;
        ar >> magic >> version;
        if (magic != kMagic || version == 0 || version > kVersion)
            return false;
        if (version == 1)
            ReadVersion1(ar, m);
        else
            ReadVersion2(ar, m);
        // Bytes left over mean that the data does not have the layout its version promises, so the
        // record is refused even though each field could be read.
        if (ar.BytesLeft() != 0)
            return false;
        CheckNumbers(m);
    } catch (const std::exception&) {
        return false;
    }
    *this = std::move(m);
    return true;
}

// List operations --------------------------------------------------------------------------------

namespace {
// Axes and groups are numbered records: the number names them, the place in the list does not.
std::uint16_t& NumberOf(tagEtherCATAxis& a) { return a.m_wAxisNo; }
std::uint16_t& NumberOf(tagEtherCATAxisGroup& g) { return g.m_wGroupNo; }
// The const forms return a copy for searching, while the ones above return a reference through
// which AppendNumbered sets the number.
std::uint16_t NumberOf(const tagEtherCATAxis& a) { return a.m_wAxisNo; }
std::uint16_t NumberOf(const tagEtherCATAxisGroup& g) { return g.m_wGroupNo; }

// The stored number is widened to int for the comparison, so a negative argument matches nothing,
// not even 65535.
template <class Record> const Record* FindNumbered(const std::vector<Record>& list, int number)
{
    for (const Record& r : list)
        if (NumberOf(r) == number)
            return &r;
    return nullptr;
}

template <class Record> int LowestFree(const std::vector<Record>& list, int max)
{
    // Gaps are filled first: with 0, 1 and 3 in use the result is 2.
    for (int n = 0; n < max; ++n)
        if (!FindNumbered(list, n))
            return n;
    return -1;
}

// Appends the record with the lowest free number; that number, -1 when the list is full.
template <class Record> int AppendNumbered(std::vector<Record>& list, int max, Record made)
{
    // While the numbers are unique and below max, a list that is not full has a free one; the size
    // test covers the full list.
    const int number = int(list.size()) < max ? LowestFree(list, max) : -1;
    if (number >= 0) {
        NumberOf(made) = std::uint16_t(number);
        list.push_back(std::move(made));
    }
    return number;
}

template <class Record> bool EraseNumbered(std::vector<Record>& list, int number)
{
    const auto it = std::find_if(list.begin(), list.end(), [number](const Record& r) { return NumberOf(r) == number; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// Both tests matter to the callers that adjust indices: a local axis has a channel in m_wDevice,
// and an unbound 0xFFFF would count as a later slave in DeleteSlave and be lowered to 0xFFFE.
bool BoundToSlave(const tagEtherCATAxis& a)
{
    return a.IsBusServo() && a.m_wDevice != tagEtherCATAxis::kNoDevice;
}
}  // namespace

int tagEtherCATMaster::LowestFreeAxisNumber() const { return LowestFree(m_arrAxis, nMaxAxes); }
int tagEtherCATMaster::LowestFreeGroupNumber() const { return LowestFree(m_arrGroup, nMaxGroups); }
const tagEtherCATAxis* tagEtherCATMaster::FindAxis(int number) const { return FindNumbered(m_arrAxis, number); }
const tagEtherCATAxisGroup* tagEtherCATMaster::FindGroup(int number) const { return FindNumbered(m_arrGroup, number); }

tagEtherCATAxis* tagEtherCATMaster::FindAxis(int number)
{
    // as_const selects the const overload; without it this function would call itself. The cast is
    // valid because the master is not const here.
    return const_cast<tagEtherCATAxis*>(std::as_const(*this).FindAxis(number));
}

tagEtherCATAxisGroup* tagEtherCATMaster::FindGroup(int number)
{
    return const_cast<tagEtherCATAxisGroup*>(std::as_const(*this).FindGroup(number));
}

std::uint64_t CSlaveIdentity::Next()
{
    // The counter is atomic, so records made on different threads get different values. The first
    // value handed out is 1.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

bool tagEtherCATMaster::AddSlave(const tagEtherCATSlave& slave)
{
    if (int(m_arrSlave.size()) >= nMaxSlaves)
        return false;
    // The new slave goes to the end, so no existing index moves and no axis needs adjusting.
    m_arrSlave.push_back(slave);
    return true;
}

void tagEtherCATMaster::DeleteAllSlaves()
{
    m_arrSlave.clear();
    for (auto& a : m_arrAxis)
        if (BoundToSlave(a))
            a.Unbind();
}

bool tagEtherCATMaster::MoveSlave(int from, int to)
{
    const int n = int(m_arrSlave.size());
    if (from < 0 || to < 0 || from >= n || to >= n || from == to)
        return false;
    tagEtherCATSlave moved = std::move(m_arrSlave[size_t(from)]);
    // The target is the index after the removal. Moving 0 to 2 in A B C D gives B C D, then B C A
    // D: axes on 0 go to 2, those on 1 and 2 go to 0 and 1, and those on 3 stay.
    m_arrSlave.erase(m_arrSlave.begin() + from);
    m_arrSlave.insert(m_arrSlave.begin() + to, std::move(moved));
    // The slaves between the two places shift by one towards the place the moved one left.
    for (auto& a : m_arrAxis) {
        if (!BoundToSlave(a))
            continue;
        const int s = a.m_wDevice;
        if (s == from)
            a.m_wDevice = std::uint16_t(to);
        else if (from < to && s > from && s <= to)
            a.m_wDevice = std::uint16_t(s - 1);
        else if (to < from && s >= to && s < from)
            a.m_wDevice = std::uint16_t(s + 1);
    }
    return true;
}

bool tagEtherCATMaster::PasteSlave(int source)
{
    if (source < 0 || source >= int(m_arrSlave.size()))
        return false;
    // The axes remain with the source slave; the copy starts with none bound to it.
    tagEtherCATSlave copy(m_arrSlave[size_t(source)]);
    copy.m_identity.Renew();   // another device on the bus
    return AddSlave(copy);
}

bool tagEtherCATMaster::DeleteSlave(int index)
{
    if (index < 0 || index >= int(m_arrSlave.size()))
        return false;
    m_arrSlave.erase(m_arrSlave.begin() + index);
    // Deleting slave 1 of three unbinds its axes and moves those of slave 2 to index 1. Without
    // the shift they would point past the end or at another drive.
    for (auto& a : m_arrAxis) {
        if (!BoundToSlave(a))
            continue;
        if (a.m_wDevice == index)
            a.Unbind();
        else if (a.m_wDevice > index)
            --a.m_wDevice;
    }
    return true;
}

int tagEtherCATMaster::AddAxis() { return AppendNumbered(m_arrAxis, nMaxAxes, tagEtherCATAxis()); }

int tagEtherCATMaster::PasteAxis(int source)
{
    const tagEtherCATAxis* from = FindAxis(source);
    if (!from)
        return -1;
    // A copy by value is needed, because appending may move the list's storage and leave the
    // pointer from dangling. Unbind also resets the slot, hence the saved value.
    tagEtherCATAxis copy = *from;
    const std::uint8_t slot = copy.m_bySlot;
    copy.Unbind();
    copy.m_bySlot = slot;   // the slot is copied as it is
    copy.m_strText.clear();
    return AppendNumbered(m_arrAxis, nMaxAxes, std::move(copy));
}

void tagEtherCATMaster::RemoveFromGroups(int axisNo)
{
    // Members are compared in their stored form, 0x10003 for axis 3, so axis 0 is distinct from an
    // empty position. The position is set to 0 and the others keep their places.
    for (auto& g : m_arrGroup)
        for (auto& m : g.m_arrMember)
            if (m == tagEtherCATAxisGroup::MemberOf(axisNo))
                m = 0;
}

bool tagEtherCATMaster::DeleteAxis(int number)
{
    const tagEtherCATAxis* axis = FindAxis(number);
    // The type is read before the erase, after which the pointer no longer refers to this axis.
    const bool motion = axis && axis->IsMotionAxis();
    if (!EraseNumbered(m_arrAxis, number))
        return false;
    // The freed number may be given to the next new axis, which would otherwise inherit these
    // group positions.
    if (motion)
        RemoveFromGroups(number);
    return true;
}

void tagEtherCATMaster::DeleteAllAxes()
{
    m_arrAxis.clear();
    for (auto& g : m_arrGroup)
        g.m_arrMember.fill(0);
}

void tagEtherCATMaster::SetAxisType(tagEtherCATAxis& axis, std::uint16_t type)
{
    // The old kind is taken before the type is overwritten. A change from 0 to 1 stays among the
    // motion types and keeps the memberships; one from 0 to 2 clears them.
    const bool wasMotion = axis.IsMotionAxis();
    axis.m_wAxisType = type;
    if (wasMotion != axis.IsMotionAxis())
        RemoveFromGroups(axis.m_wAxisNo);
}

int tagEtherCATMaster::AddGroup() { return AppendNumbered(m_arrGroup, nMaxGroups, tagEtherCATAxisGroup()); }

int tagEtherCATMaster::PasteGroup(int source)
{
    // The group is copied into a temporary before the list grows, so the pointer is not used after
    // its storage may have moved.
    const tagEtherCATAxisGroup* from = FindGroup(source);
    return from ? AppendNumbered(m_arrGroup, nMaxGroups, tagEtherCATAxisGroup(*from)) : -1;
}

bool tagEtherCATMaster::DeleteGroup(int number) { return EraseNumbered(m_arrGroup, number); }
