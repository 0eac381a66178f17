/*
 * Keeps the lists and selections behind an axis's type, device and drive-object choices, and
 * writes each choice straight into the axis record. Init builds the device list from the record
 * and then the mapping lists, which come from a copy of the slave merged with its description. The
 * selecting methods take row numbers of the lists built last, so Init has to run before them. They
 * change the record, rebuild what depends on it and call the environment's callbacks last, so that
 * listeners read a finished record.
 */
#include "config/ethercat/axis/axisbasemodel.h"
#include "extlib/fieldbus/esilookup.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

#include <algorithm>

namespace {
constexpr UINT kAskDropMapping = 65006;   // "选择另一个设备将清除%s已映射的全部驱动对象（%s个）。…"
}

using dlgtext::T;

// The returned function keeps the master pointer and a reference to the library, so both must
// outlive it. True means that the slave exists, not that its description was loaded.
AxisSlaveDescriber g_AxisSlaveDescriber(const tagEtherCATMaster* master, const CEsiLibrary& library)
{
    return [master, &library](int n, tagEtherCATSlave& copy, tagEtherCATCfg& desc) {
        if (!master || n < 0 || n >= int(master->m_arrSlave.size()))
            return false;
        // The merge below changes PDO lists, and the slave stored in the project must keep its
        // own.
        copy = master->m_arrSlave[size_t(n)];
        desc = tagEtherCATCfg();
        // Without its description the slave's own PDOs stay: a binding must not vanish because a
        // file is missing on this computer.
        if (g_LoadSlaveDescription(desc, copy, library))
            g_MergeSlavePdos(desc, copy);
        return true;
    };
}

namespace axisbase {

// Returns the first holder in record order; skipping axisNo lets an axis keep its own device.
// Example: axis 4 uses counter 2 in mode 0, which occupies counter 3 as well. Asked for type 3,
// device 3, the second test finds 3 - 1 = 2 and returns 4. In mode 5 axis 4 would leave counter 3
// free.
int DeviceHolder(const tagEtherCATMaster& master, int axisNo, int type, int device, int slot)
{
    for (const tagEtherCATAxis& a : master.m_arrAxis) {
        if (a.m_wAxisNo == axisNo)
            continue;
        if (a.m_wAxisType == type && a.m_wDevice == device && a.m_bySlot == slot)
            return a.m_wAxisNo;
        // A two-input counter mode also takes the next (odd) counter.
        if (type == 3 && (device & 1) && a.m_wAxisType == 3 && a.m_wDevice == device - 1 && a.m_nCounterMode != 5)
            return a.m_wAxisNo;
    }
    return -1;
}

bool IsDeviceFree(const tagEtherCATMaster& master, int axisNo, int type, int device, int slot)
{
    return DeviceHolder(master, axisNo, type, device, slot) < 0;
}

QString DeviceText(const tagEtherCATMaster& master, int axisNo)
{
    const tagEtherCATAxis* axis = master.FindAxis(axisNo);
    if (!axis || axis->m_wDevice == kUnassignedDevice)
        return g_LoadString(64290);
    // The text the axis's own device list shows for it.
    const std::int32_t own = (std::int32_t(axis->m_bySlot) << 16) | axis->m_wDevice;
    // Passing own puts this binding into the list even if the slave is gone or another axis holds
    // it too, so the lookup finds a text.
    for (const tagAxisListItem& item : DeviceItems(&master, axisNo, axis->m_wAxisType, own))
        if (item.data == own)
            return item.text;
    return QString::number(axis->m_wDevice);
}

// Row data is slot << 16 | device: slot 3 of slave 2 gives 0x30002. The type decides what a device
// number means: a slave for 0, a pulse channel for 1, a counter for 3. Without a master only the
// unassigned row comes back, whatever own says.
std::vector<tagAxisListItem> DeviceItems(const tagEtherCATMaster* master, int axisNo, int type, std::int32_t own)
{
    std::vector<tagAxisListItem> items{{g_LoadString(64290), kUnassignedDevice}};
    if (!master)
        return items;
    // The axis's own device stays listed while another axis holds it too (the compile names both).
    const auto listed = [&](int device, int slot) {
        return own == ((slot << 16) | device) || IsDeviceFree(*master, axisNo, type, device, slot);
    };
    switch (type) {
    case 0:
        for (int i = 0; i < int(master->m_arrSlave.size()); ++i) {
            const tagEtherCATSlave& s = master->m_arrSlave[size_t(i)];
            if (s.m_bModular) {
                // Empty slots and modules without a name are skipped, but k stays the position in
                // the slot list, so the stored slot numbers do not shift.
                for (int k = 0; k < int(s.m_arrSlotIdent.size()); ++k) {
                    const std::uint32_t ident = s.m_arrSlotIdent[size_t(k)];
                    if (!ident)
                        continue;
                    const QString module = s.m_modules.GetModuleName(ident, k);
                    if (!module.isEmpty() && listed(i, k))
                        items.push_back({QStringLiteral("%1-%2:%3").arg(i).arg(s.m_strNodeName, module), (k << 16) | i});
                }
            } else if (listed(i, 0)) {
                items.push_back({QStringLiteral("%1-%2").arg(i).arg(s.m_strNodeName), i});
            }
        }
        break;
    case 1:
        for (int n = 0; n < 4; ++n)
            if (listed(n, 0))
                items.push_back({QStringLiteral("Y%1/Y%2").arg(2 * n).arg(2 * n + 1), n});
        break;
    case 3:
        for (int n = 0; n < 8; ++n)
            if (listed(n, 0))
                items.push_back({g_FormatString(64356, {QString::number(n)}), n});
        break;
    default:
        break;
    }
    // Reached when the bound slave or module is no longer there. The text drops the slot (0x30002
    // reads 2), while the row's data keeps both parts.
    if (own != kUnassignedDevice && std::none_of(items.begin(), items.end(), [own](const tagAxisListItem& i) { return i.data == own; }))
        items.push_back({g_FormatText(T("%s-（网络中没有这个设备）"), {QString::number(own & 0xFFFF)}), own});
    return items;
}

}  // namespace axisbase

QStringList CAxisBaseModel::TypeTexts()
{
    using dlgtext::T;
    return {T("总线伺服轴"), T("本地脉冲轴"), T("总线编码器轴"), T("本地编码器轴")};
}

void CAxisBaseModel::Modified() const
{
    if (m_env.modified)
        m_env.modified();
}

void CAxisBaseModel::Init()
{
    // An unbound axis is looked up without its slot, since a leftover slot number would make a key
    // that no row has.
    const std::int32_t want = m_axis.m_wDevice == axisbase::kUnassignedDevice
                                  ? axisbase::kUnassignedDevice
                                  : (std::int32_t(m_axis.m_bySlot) << 16) | m_axis.m_wDevice;
    m_devices = axisbase::DeviceItems(m_env.master, m_axis.m_wAxisNo, m_axis.m_wAxisType, want);
    m_nDevice = 0;
    for (int i = 0; i < int(m_devices.size()); ++i)
        if (m_devices[size_t(i)].data == want)
            m_nDevice = i;
    FillMappingLists();
}

// Fills d for the bound slave and, if it is modular, the module name that filters its PDOs and the
// offset of its object indexes: an increment of 0x800 and slot 2 give 0x1000. After false, callers
// must not use d.
bool CAxisBaseModel::Describe(Described& d) const
{
    if (!m_env.master || !m_env.describe || m_axis.m_wDevice >= m_env.master->m_arrSlave.size())
        return false;
    if (!m_env.describe(m_axis.m_wDevice, d.slave, d.desc))
        return false;
    // A slot past the list keeps the empty module name and offset 0, which means no filter.
    if (d.slave.m_bModular && m_axis.m_bySlot < d.slave.m_arrSlotIdent.size()) {
        d.module = d.slave.m_modules.GetModuleName(d.slave.m_arrSlotIdent[m_axis.m_bySlot], m_axis.m_bySlot);
        d.offset = std::uint32_t(d.slave.m_modules.m_wSlotIndexIncrement) * m_axis.m_bySlot;
    }
    return true;
}

namespace {
// Every entry of the assigned PDOs of the slot's module (of every PDO without a module filter).
template <class Fn> void ForEachEntry(const PdoList& list, const QString& module, Fn fn)
{
    // Entries are visited in list order, which AutoMap depends on when two of them match one
    // object.
    for (const tagGroupPDO& pdo : list)
        if (pdo.m_bAssigned && (module.isEmpty() || pdo.m_strModuleName == module))
            for (const tagStartParam& e : pdo.m_listEntry)
                fn(e);
}
}  // namespace

void CAxisBaseModel::FillMappingLists()
{
    const tagAxisListItem none{g_LoadString(64290), -1};
    m_outputs.assign(1, none);
    m_inputs.assign(1, none);
    Described d;
    if (MappingShown() && Describe(d)) {
        auto fill = [&](const PdoList& list, std::vector<tagAxisListItem>& items) {
            ForEachEntry(list, d.module, [&](const tagStartParam& e) {
                // The name as the description gives it today; the key as the slave stores the entry.
                tagStartParam named = e;
                d.slave.UpdateStartParam(named, &d.desc.m_mapObject);
                // The unsigned cast keeps a key with its top bit set from printing as negative;
                // 0x1A000 is padded to 0x0001A000.
                QString text = QStringLiteral("0x") + QString::number(quint32(e.Key()), 16).rightJustified(8, u'0').toUpper();
                if (!named.m_strName.isEmpty())
                    text += QLatin1Char('-') + named.m_strName;
                items.push_back({text, e.Key()});
            });
        };
        fill(d.slave.m_arrOutputPdo, m_outputs);
        fill(d.slave.m_arrInputPdo, m_inputs);
    }
    SelectRefs();
}

// Changes the selections alone. A key listed twice selects its first row; one not listed selects
// row 0 but stays in the record.
void CAxisBaseModel::SelectRefs()
{
    auto indexOf = [](const std::vector<tagAxisListItem>& items, std::int32_t ref) {
        for (int i = 0; i < int(items.size()); ++i)
            if (items[size_t(i)].data == ref)
                return i;
        return 0;
    };
    for (int r = 0; r < ecat::kAxisOutputRefs; ++r)
        m_outSel[size_t(r)] = indexOf(m_outputs, m_axis.m_arrOutputRef[size_t(r)]);
    for (int r = 0; r < ecat::kAxisInputRefs; ++r)
        m_inSel[size_t(r)] = indexOf(m_inputs, m_axis.m_arrInputRef[size_t(r)]);
}

void CAxisBaseModel::SelectType(int type)
{
    // Choosing the present type again must not reach Unbind and cost the axis its device.
    if (type < 0 || type > 3 || type == m_axis.m_wAxisType)
        return;
    const bool wasMotion = m_axis.IsMotionAxis();
    if (m_env.master)
        m_env.master->SetAxisType(m_axis, std::uint16_t(type));
    else
        m_axis.m_wAxisType = std::uint16_t(type);
    // Device 2 is a slave, a pulse channel or a counter depending on the type, so the old binding
    // cannot carry over.
    m_axis.Unbind();
    // 0 is the byte that the homing page shows as not used (axishome::IndexOfByte).
    if (type == 1)
        m_axis.m_byZSignal = 0;
    const bool groups = m_env.master && wasMotion != m_axis.IsMotionAxis();
    Init();
    m_nDevice = 0;
    Modified();
    if (m_env.pageListChanged)
        m_env.pageListChanged();
    if (m_env.otherAxesChanged)
        m_env.otherAxesChanged();
    if (groups && m_env.groupsChanged)
        m_env.groupsChanged();
}

bool CAxisBaseModel::SelectDevice(int index)
{
    if (index < 0 || index >= int(m_devices.size()))
        return false;
    const std::int32_t d = m_devices[size_t(index)].data;
    // Undoes the packing of DeviceItems: 0x30002 gives device 2, slot 3; the unassigned 0xFFFF
    // gives slot 0.
    const int device = d & 0xFFFF, slot = (d >> 16) & 0xFF;
    if (device == m_axis.m_wDevice && slot == m_axis.m_bySlot) {
        m_nDevice = index;
        return true;
    }
    // Another device takes every drive object the axis maps: the user hears of it first.
    if (m_axis.m_wAxisType == 0) {
        // Counts the rows in use in both directions. The question comes before any write, so No
        // leaves the record and the selection as they were.
        const auto mapped = [](const auto& refs) { return std::count_if(refs.begin(), refs.end(), [](std::int32_t r) { return r != -1; }); };
        const auto count = mapped(m_axis.m_arrOutputRef) + mapped(m_axis.m_arrInputRef);
        if (count > 0 &&
            AfxMessageBox(g_FormatString(kAskDropMapping, {g_AxisTitle(m_axis), QString::number(count)}),
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, kAskDropMapping) != IDYES)
            return false;
    }
    m_nDevice = index;
    m_axis.m_wDevice = std::uint16_t(device);
    m_axis.m_bySlot = std::uint8_t(slot);
    if (m_axis.m_wAxisType == 0) {
        m_axis.m_arrOutputRef.fill(-1);
        m_axis.m_arrInputRef.fill(-1);
    } else if (m_axis.m_wAxisType == 3 && device != axisbase::kUnassignedDevice) {
        // Mode 5 needs a single input. Counter 3 is odd, and counter 2 with an axis on 3 has no
        // second input left, so both are forced to 5; counter 2 with 3 free keeps its mode. The
        // unassigned device is excluded above because 0xFFFF is odd too.
        bool nextUsed = false;
        if (m_env.master)
            for (const tagEtherCATAxis& a : m_env.master->m_arrAxis)
                nextUsed = nextUsed || (a.m_wAxisType == 3 && a.m_wDevice == device + 1);
        if ((device & 1) || nextUsed)
            m_axis.m_nCounterMode = 5;
    }
    if (m_axis.m_wAxisType != 3) {
        m_axis.m_wCompareSignal = 0;
        m_axis.m_wCompareEnable = 0;
    }
    FillMappingLists();
    Modified();
    if (m_env.otherAxesChanged)
        m_env.otherAxesChanged();
    return true;
}

void CAxisBaseModel::AutoMap()
{
    if (!MappingShown())
        return;
    // The old references go first, so a run that finds nothing leaves every row unassigned and
    // still counts as a change.
    m_axis.m_arrOutputRef.fill(-1);
    m_axis.m_arrInputRef.fill(-1);
    Described d;
    const bool described = Describe(d);
    // A match in any PDO of the module sets unassigned, even in an assigned one. It is read only
    // when nothing was mapped, and then it means that the objects sit in PDOs not assigned.
    bool mapped = false, unassigned = false;
    if (described) {
        auto map = [&](const PdoList& list, const auto& objects, auto& refs) {
            ForEachEntry(list, d.module, [&](const tagStartParam& e) {
                // Taking off the slot's offset gives the index to compare: 0x7040 with offset
                // 0x1000 becomes 0x6040. An index below the offset wraps to a huge unsigned value
                // and does not match.
                for (size_t k = 0; k < objects.size(); ++k)
                    if (std::uint32_t(e.m_wIndex) - d.offset == objects[k]) {
                        refs[k] = e.Key();   // the entry scanned last wins
                        mapped = true;
                    }
            });
            // Where the drive objects would be found once their PDO is assigned.
            for (const tagGroupPDO& pdo : list)
                if (d.module.isEmpty() || pdo.m_strModuleName == d.module)
                    for (const tagStartParam& e : pdo.m_listEntry)
                        unassigned = unassigned ||
                                     std::find(objects.begin(), objects.end(), std::uint32_t(e.m_wIndex) - d.offset) != objects.end();
        };
        map(d.slave.m_arrOutputPdo, ecat::kAxisOutputObjects, m_axis.m_arrOutputRef);
        map(d.slave.m_arrInputPdo, ecat::kAxisInputObjects, m_axis.m_arrInputRef);
    }
    FillMappingLists();
    Modified();
    // Every field "not assigned" would say nothing of why.
    if (!mapped)
        AfxMessageBox(!described  ? T("自动映射：找不到该轴绑定的从站，未映射任何对象。")
                      : unassigned ? T("自动映射：从站已分配的PDO中没有驱动器对象（控制字6040h、状态字6041h、目标位置607Ah、实际位置6064h等），"
                                       "未映射任何对象。请先在PDO分配页面分配含有这些对象的PDO。")
                                   : T("自动映射：从站没有驱动器对象（控制字6040h、状态字6041h、目标位置607Ah、实际位置6064h等），"
                                       "不是可以绑定轴的驱动器，未映射任何对象。"),
                      MB_OK | MB_ICONINFORMATION);
}

void CAxisBaseModel::SelectMapping(bool output, int row, int index)
{
    const auto& items = output ? m_outputs : m_inputs;
    if (row < 0 || row >= (output ? ecat::kAxisOutputRefs : ecat::kAxisInputRefs) || index < 0 || index >= int(items.size()))
        return;
    (output ? m_outSel.data() : m_inSel.data())[row] = index;
    // Only the row chosen: another row that shows "未分配" may keep the key of an object whose PDO
    // is not assigned now, and takes it back when it is.
    (output ? m_axis.m_arrOutputRef.data() : m_axis.m_arrInputRef.data())[row] = items[size_t(index)].data;
    Modified();
}
