#pragma once
// The basic page of an axis without widgets: its type, the device it is bound to (a slave or a
// slot of a modular slave, a pulse channel, a high-speed counter) and, for a bus servo axis, the
// 21 drive objects bound to entries of the slave's assigned PDOs, chosen by hand or found by the
// automatic mapping. Every change goes into the axis at once. An entry is known by the key of the
// entry as the slave stores it, in the lists as in the automatic mapping, so that what one finds
// the other shows.
#include "extlib/fieldbus/ethercatcfg.h"
#include <QString>
#include <functional>
#include <vector>

class CEsiLibrary;

// A copy of slave n with its complete PDO lists and the description of its device; false when the
// master has no slave n.
using AxisSlaveDescriber = std::function<bool(int n, tagEtherCATSlave& copy, tagEtherCATCfg& desc)>;
// Through the device library (whose files are parsed once and then come from its cache).
AxisSlaveDescriber g_AxisSlaveDescriber(const tagEtherCATMaster* master, const CEsiLibrary& library);

struct tagAxisListItem {
    QString text;
    std::int32_t data = 0;
    bool operator==(const tagAxisListItem&) const = default;
};

// What the page tells the rest of the environment after a change.
struct tagAxisPageEnv {
    tagEtherCATMaster* master = nullptr;   // null: no system block
    AxisSlaveDescriber describe;
    std::function<void()> modified;        // the project changed
    std::function<void()> pageListChanged; // the axis's type changed
    std::function<void()> otherAxesChanged;   // other axis documents refresh
    std::function<void()> groupsChanged;      // open group documents refresh
};

namespace axisbase {
constexpr std::int32_t kUnassignedDevice = 0xFFFF;
// Whether an axis other than axisNo of that type holds device/slot; an odd counter is also taken
// by a local encoder axis on the counter below in a two-input mode.
bool IsDeviceFree(const tagEtherCATMaster& master, int axisNo, int type, int device, int slot);
// The number of the axis other than axisNo that holds that device (as IsDeviceFree tells), -1 none.
int DeviceHolder(const tagEtherCATMaster& master, int axisNo, int type, int device, int slot);
// The device list of an axis of that type: "未分配" (0xFFFF), then the free devices, and the one
// the axis's record holds (own: slot << 16 | device) even when another axis holds it too or the
// network has no such slave: the list always shows the binding the record holds.
std::vector<tagAxisListItem> DeviceItems(const tagEtherCATMaster* master, int axisNo, int type,
                                         std::int32_t own = kUnassignedDevice);
// The device the axis's record holds, as its device list names it ("1-TS402E", "未分配").
QString DeviceText(const tagEtherCATMaster& master, int axisNo);
}  // namespace axisbase

class CAxisBaseModel {
public:
    CAxisBaseModel(tagEtherCATAxis& axis, tagAxisPageEnv env) : m_axis(axis), m_env(std::move(env)) {}

    // Rebuilds every list from the record (each show and each refresh of the document).
    void Init();

    QString AxisNoText() const { return QString::number(m_axis.m_wAxisNo); }
    int TypeIndex() const { return m_axis.m_wAxisType; }
    static QStringList TypeTexts();
    const std::vector<tagAxisListItem>& Devices() const { return m_devices; }
    int DeviceIndex() const { return m_nDevice; }
    // The mapping rows and the automatic mapping: a bus servo axis with a device.
    bool MappingShown() const { return m_axis.m_wAxisType == 0 && m_axis.m_wDevice != axisbase::kUnassignedDevice; }
    const std::vector<tagAxisListItem>& OutputItems() const { return m_outputs; }
    const std::vector<tagAxisListItem>& InputItems() const { return m_inputs; }
    int OutputIndex(int row) const { return m_outSel[size_t(row)]; }
    int InputIndex(int row) const { return m_inSel[size_t(row)]; }

    void SelectType(int type);
    // Binds the axis to the device of the list's row. A bus servo axis that maps drive objects
    // loses them to another device: that is asked first (65006); false when the user said No, and
    // the list keeps the device it had.
    bool SelectDevice(int index);
    void AutoMap();
    // A mapping list's choice: the reference of that row takes the chosen entry ("未分配": -1).
    void SelectMapping(bool output, int row, int index);

private:
    struct Described {
        tagEtherCATSlave slave;
        tagEtherCATCfg desc;
        QString module;        // the slot's module (PDO filter), empty for all
        std::uint32_t offset = 0;   // object offset of the slot
    };
    bool Describe(Described& d) const;
    void FillMappingLists();
    void SelectRefs();
    void Modified() const;

    tagEtherCATAxis& m_axis;
    tagAxisPageEnv m_env;
    std::vector<tagAxisListItem> m_devices, m_outputs, m_inputs;
    int m_nDevice = 0;
    std::array<int, ecat::kAxisOutputRefs> m_outSel{};
    std::array<int, ecat::kAxisInputRefs> m_inSel{};
};
