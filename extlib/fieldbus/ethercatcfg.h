#pragma once
// The EtherCAT configuration of the system block: the master settings with the slaves, motion
// axes and axis groups (tagEtherCATMaster), each slave with its identity, clock settings,
// process data and slots; and the description of a slave's device (tagEtherCATCfg), which a slave
// document builds from the description file and never stores.
#include "extlib/fieldbus/ecatinfo.h"

#include <QByteArray>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

// Which slave of the network a record is, for as long as the program runs: a copy of the record
// (the master copied, the slave moved along the bus) is the same slave, a pasted or new one is
// another. What holds a slave by its place in the bus finds it again by this after the bus
// changed. It is no part of the configuration: never stored, and records are equal whatever it
// holds.
class CSlaveIdentity {
public:
    CSlaveIdentity() : m_value(Next()) {}
    std::uint64_t Value() const { return m_value; }
    void Renew() { m_value = Next(); }
    bool operator==(const CSlaveIdentity&) const { return true; }

private:
    static std::uint64_t Next();
    std::uint64_t m_value;
};

// One configured slave: its identity (from the description), then what the user set.
struct tagEtherCATSlave : tagEtherCATSlaveInfo {
    std::int16_t m_wDcMode = 0;            // 0 free run, 1 distributed clocks, 2 sync manager
    std::uint16_t m_wDcEventEnable = 0;
    std::int16_t m_wSync0Enable = 0;
    std::int16_t m_wSync1Enable = 0;
    std::uint8_t m_bySync0CycleSel = 1;    // 0 user-defined, 1 master x1, 2 x2, 3 /2
    std::uint32_t m_dwSync0Cycle = 0;      // microseconds
    std::uint8_t m_bySync1CycleSel = 1;
    std::uint32_t m_dwSync1Cycle = 0;
    std::uint32_t m_dwSync0Shift = 0;
    std::uint32_t m_dwSync1Shift = 0;
    PdoList m_arrInputPdo;                 // TxPDOs
    PdoList m_arrOutputPdo;                // RxPDOs
    std::vector<tagStartParam> m_listStartParam;   // the user's start-up parameters
    std::int32_t m_bModular = 0;
    std::vector<std::uint32_t> m_arrSlotIdent;     // module identity per slot, 0 empty
    // The description's own start-up commands, kept with the slave so that the start-up list can
    // be built without the description file.
    std::vector<tagStartParam> m_listInitCmd;
    CSlaveIdentity m_identity;

    // Brings a start-up parameter's name, data type and bit length up to date from the
    // dictionary entry of the same index and sub-index; 0 when the dictionary has none.
    int UpdateStartParam(tagStartParam& param, const EtherCATObjectMap* pObjects) const;
    // Appends what the master sends the slave before the user's parameters: the PDO assignment
    // (0x1C12 outputs, 0x1C13 inputs), the mapping of every assigned PDO whose entries are not
    // fixed, then the description's start-up commands.
    void GetSysStartParamList(std::vector<tagStartParam>& list) const;
    // Adds the PDOs a module brings (placed with GetModuleData) to the slave's lists.
    void AddModuleData(const tagEtherCATModule& module);
    // Empties slot nSlot and removes the PDOs its module brought; nonzero when a module was there.
    int DeleteSlotData(int nSlot);

    bool operator==(const tagEtherCATSlave&) const = default;
};

// The objects a bus servo axis binds, in slot order, with the object each slot stands for.
namespace ecat {
constexpr int kAxisOutputRefs = 9;
constexpr int kAxisInputRefs = 12;
extern const std::array<std::uint16_t, kAxisOutputRefs> kAxisOutputObjects;   // 0x6040, 0x607A, ...
extern const std::array<std::uint16_t, kAxisInputRefs> kAxisInputObjects;     // 0x6041, 0x6064, ...
// The slot's name as the axis's basic page labels it ("ControlWord", "StatusWord"); empty beyond.
QString AxisSlotLabel(bool output, int slot);
}  // namespace ecat

// One motion or encoder axis.
struct tagEtherCATAxis {
    static constexpr std::uint16_t kNoDevice = 0xFFFF;
    std::uint16_t m_wAxisNo = 0;           // 0-63, unique; document 20500 + number
    std::uint16_t m_wAxisType = 0;         // 0 bus servo, 1 local pulse, 2 bus encoder, 3 local encoder
    std::uint16_t m_wDevice = kNoDevice;   // slave, pulse channel or counter; 0xFFFF none
    std::uint8_t m_bySlot = 0;             // slot of a modular slave
    std::array<std::int32_t, ecat::kAxisOutputRefs> m_arrOutputRef;   // entry keys, -1 none
    std::array<std::int32_t, ecat::kAxisInputRefs> m_arrInputRef;
    std::int32_t m_nPulsePerRev = 10000;
    float m_fTravelPerRev = 10.0f;
    std::uint16_t m_wGearNum = 1;
    std::uint16_t m_wGearDen = 1;
    std::uint8_t m_byEncoderMode = 0;      // 0 incremental, 1 absolute
    std::uint8_t m_byDeviceMode = 0;       // 0 linear, 1 rotary
    std::uint8_t m_byHwPosLimitLogic = 0;
    std::uint8_t m_byHwNegLimitLogic = 0;
    std::uint8_t m_bySoftLimitEnable = 0;
    float m_fSoftLimitNeg = -100000.0f;
    float m_fSoftLimitPos = 100000.0f;
    float m_fRotationPeriod = 360.0f;
    float m_fAbnormalDec = 10000.0f;
    float m_fFollowErrLimit = 100.0f;
    float m_fMaxSpeed = 1000.0f;
    float m_fMaxAcc = 10000.0f;
    float m_fMaxJerk = 100000.0f;
    std::uint8_t m_byOriginSignal = 0xFF;  // 1 used, 0 not used, else unassigned
    std::uint8_t m_byZSignal = 0xFF;
    std::uint8_t m_byPosLimit = 0xFF;
    std::uint8_t m_byNegLimit = 0xFF;
    std::uint8_t m_byHomeDir = 0xFF;       // 1 negative, 0 positive, else unassigned
    std::uint8_t m_byOriginInputDir = 0xFF;
    std::uint16_t m_wHomeMethod = 0;       // method number - 1
    float m_fHomeSpeed = 10.0f;
    float m_fHomeAcc = 100.0f;
    float m_fHomeApproachSpeed = 1.0f;
    std::uint16_t m_wHomeTimeout = 6000;   // 10 ms units
    std::uint8_t m_byReverse = 0;
    std::uint32_t m_dwOriginInput = 0;     // low half element number, high half kind (0 X, 1 M, 2 S)
    std::int32_t m_nZInput = 0;
    std::uint32_t m_dwPosLimitInput = 0;
    std::uint32_t m_dwNegLimitInput = 0;
    std::uint32_t m_dwProbe0 = 0;          // bit 31 enabled, low half input X0-X7
    std::uint32_t m_dwProbe1 = 0;
    std::int32_t m_nPulseOutMode = 0;      // 0 pulse + direction, 1 CW/CCW
    std::uint16_t m_wCompareSignal = 0;
    std::uint16_t m_wCompareEnable = 0;
    std::uint16_t m_wCompareWidth = 10;
    std::uint16_t m_wCompareUnit = 0;
    std::int32_t m_nCounterMode = 0;
    std::uint16_t m_wResetInput = 0;
    std::uint16_t m_wResetEnable = 0;
    std::uint16_t m_wEnableInput = 0;
    std::uint16_t m_wEnableInputEnable = 0;
    std::uint8_t m_byOriginLogic = 0;
    std::uint16_t m_wMaxTorque = 3000;
    std::uint16_t m_wPresetInput = 0;
    std::uint16_t m_wPresetEnable = 0;
    QString m_strText;
    double m_dTargetSpeed = 1000.0;
    double m_dMotorSpeed = 3000.0;
    std::int32_t m_nRampMode = 0;
    std::int32_t m_bDecSameAsAcc = 1;
    double m_dAccTime = 0.1;
    double m_dDecTime = 0.1;
    double m_dAccSmooth = 0.0;
    double m_dDecSmooth = 0.0;
    double m_dAcc = 10000.0;
    double m_dDec = 10000.0;
    double m_dJerk = 0.0;

    tagEtherCATAxis() { Unbind(); }
    // No device, slot 0 and every reference -1.
    void Unbind()
    {
        m_wDevice = kNoDevice;
        m_bySlot = 0;
        m_arrOutputRef.fill(-1);
        m_arrInputRef.fill(-1);
    }
    bool IsMotionAxis() const { return m_wAxisType == 0 || m_wAxisType == 1; }
    bool IsBusServo() const { return m_wAxisType == 0; }
    bool operator==(const tagEtherCATAxis&) const = default;
};

struct tagEtherCATAxisGroup {
    static constexpr std::int32_t kMemberBase = 0x10000;
    static constexpr int kPositions = 8;   // X, Y, Z, A, B, C, H, W
    std::uint16_t m_wGroupNo = 0;
    std::array<std::int32_t, kPositions> m_arrMember{};   // 0 none, else 0x10000 + axis number
    float m_fMaxVel = 1000.0f;
    float m_fMaxAcc = 10000.0f;
    float m_fMaxJerk = 500.0f;
    std::uint16_t m_wStopMode = 0;          // 0 immediate, 1 decelerate

    static std::int32_t MemberOf(int axisNo) { return kMemberBase + axisNo; }
    // The axis number at a position, -1 when empty.
    int AxisAt(int position) const
    {
        const std::int32_t m = m_arrMember[size_t(position)];
        return m >= kMemberBase ? int(m - kMemberBase) : -1;
    }
    bool operator==(const tagEtherCATAxisGroup&) const = default;
};

// The master: its settings and the three collections. One per project, in the system block.
struct tagEtherCATMaster {
    static constexpr int nMaxSlaves = 64, nMaxAxes = 64, nMaxGroups = 8;
    static constexpr int kCycleTimes[] = {125, 250, 500, 1000, 2000, 4000, 8000};

    std::int32_t m_bEnable = 0;
    std::int32_t m_nCycleTime = 1000;      // microseconds
    std::uint16_t m_wSyncOffset = 0;       // percent of the cycle
    QString m_strName = QStringLiteral("EtherCAT Master");
    std::vector<tagEtherCATSlave> m_arrSlave;
    std::vector<tagEtherCATAxis> m_arrAxis;
    std::vector<tagEtherCATAxisGroup> m_arrGroup;

    // The stored form (the system block's EtherCAT part; docs/sysblock.md). An empty form is the
    // default configuration (and the default configuration is written empty); earlier forms are read and upgraded; a damaged, truncated or
    // oversized one is refused and leaves the record as it was.
    bool Read(const QByteArray& stored);
    QByteArray Write() const;

    // Smallest number from 0 to max that no axis (group) carries; -1 when all are used.
    int LowestFreeAxisNumber() const;
    int LowestFreeGroupNumber() const;
    const tagEtherCATAxis* FindAxis(int number) const;
    tagEtherCATAxis* FindAxis(int number);
    const tagEtherCATAxisGroup* FindGroup(int number) const;
    tagEtherCATAxisGroup* FindGroup(int number);

    // The list operations and the references they keep: a bus servo axis names its slave by
    // index, a group names its members by axis number + 0x10000. Each returns false (and changes
    // nothing) when the operation does not apply: no such entry, or the list is full.
    // Appends a slave (false at 64 slaves).
    bool AddSlave(const tagEtherCATSlave& slave);
    // Removes every slave; the bus servo axes are unbound.
    void DeleteAllSlaves();
    // Moves slave from to index to; the axes follow their slaves.
    bool MoveSlave(int from, int to);
    // Appends a copy of a slave.
    bool PasteSlave(int source);
    // Removes a slave: its axes are unbound, those of later slaves follow the new indices.
    bool DeleteSlave(int index);
    // A new axis (group) with the lowest free number; that number, -1 when the list is full.
    int AddAxis();
    int AddGroup();
    // A copy of an axis with the lowest free number, unbound, references -1 and without its text
    // (type, slot and settings as copied); its number, -1 when the list is full or no such axis.
    int PasteAxis(int source);
    // A copy of a group with the lowest free number, members and parameters included.
    int PasteGroup(int source);
    // Removes an axis; a motion axis leaves every group it is in.
    bool DeleteAxis(int number);
    // Removes every axis; every group loses its members.
    void DeleteAllAxes();
    bool DeleteGroup(int number);
    void DeleteAllGroups() { m_arrGroup.clear(); }
    // Changes an axis's type; moving between the motion and the encoder types clears its group
    // memberships.
    void SetAxisType(tagEtherCATAxis& axis, std::uint16_t type);
    // Clears every group position holding that axis.
    void RemoveFromGroups(int axisNo);

    bool operator==(const tagEtherCATMaster&) const = default;
};

// The description of one slave's device as its description file gives it.
struct tagEtherCATCfg : tagEtherCATSlaveInfo {
    QStringList m_arrDcOpMode;     // texts of the clock modes, in description order
    PdoList m_arrInputPdo;
    PdoList m_arrOutputPdo;
    EtherCATObjectMap m_mapObject;

    // Brings a copy of one of the description's PDOs up to date from it (bInput: the input
    // list); 0 when the description has no PDO of that index.
    int UpdatePdoParam(tagGroupPDO& pdo, int bInput) const;
    bool operator==(const tagEtherCATCfg&) const = default;
};

// The text of a slave in trees and titles: "3 - QD100".
QString g_SlaveTitle(int number, const tagEtherCATSlaveInfo& slave);
// The text of an axis wherever it is shown (the project tree, its document's tab, the group
// member lists): "Axis3", with "_" and its name when it has one ("Axis3_Feed"). A group: "Group1".
QString g_AxisTitle(const tagEtherCATAxis& axis);
// The bus servo axis bound to slave n whose references name that entry key (an output or an input
// slot), with the slot; null when no axis uses the entry.
const tagEtherCATAxis* g_AxisUsingEntry(const tagEtherCATMaster& master, int slave, bool output, std::int32_t key, int* slot = nullptr);
QString g_AxisTitle(int number);
QString g_GroupTitle(int number);

// An axis's reference names an object (index, sub-index) through the key of the entry it was
// bound to; it counts while an assigned PDO holds that object. A reference whose object left the
// assigned PDOs keeps its key, so that the axis takes the object back when a PDO holding it is
// assigned again.
// The module whose PDOs the axis binds on a modular slave ("<type> (<slot>)"), empty for a plain
// slave; false when the axis's slot is empty or gone.
bool g_AxisModule(const tagEtherCATSlave& slave, const tagEtherCATAxis& axis, QString* module);
// The key of the entry of an assigned PDO (of that module, when one is named) that holds the
// object key names: that key itself, else an entry of the same index and sub-index; -1 when no
// assigned PDO holds the object (or for the key -1).
std::int32_t g_AssignedEntryKey(const PdoList& list, std::int32_t key, const QString& module);
// The drive objects an axis cannot run without: the ControlWord (output 0), the StatusWord
// (input 0) and the actual position (input 1).
struct tagAxisObjectGap {
    std::uint16_t axisNo = 0;
    QStringList labels;   // "StatusWord", "ActPosition", ... as the axis's basic page names them
};
// Every bus servo axis bound to a slave of the master whose ControlWord, StatusWord or actual
// position is no entry of an assigned PDO of that slave (of its slot's module), in axis order.
std::vector<tagAxisObjectGap> g_AxisObjectGaps(const tagEtherCATMaster& master);

// Two bus servo axes bound to one slave (to one slot of a modular slave): both would command the
// same drive.
struct tagAxisSlaveClash {
    std::uint16_t firstAxis = 0, secondAxis = 0;   // axis numbers, the lower first
    std::uint16_t slave = 0;
    std::uint8_t slot = 0;
};
// Every such pair of the master, in axis order.
std::vector<tagAxisSlaveClash> g_AxesSharingASlave(const tagEtherCATMaster& master);
