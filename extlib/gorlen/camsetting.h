#pragma once
// The electronic cam channels of the system block: per channel its run settings, the type that
// chooses its editor, the general cam table, the cut parameters and the cam-switch table. The
// system block keeps them in their stored form (tagSysBlockInfo::m_cams); tagCamSettings reads and
// writes that form, and upgrades the older form that held only the channels' types.
#include "extlib/cam/cammath.h"
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

enum EnumCamType : std::int16_t { emGeneralCam = 0, emFlyingShear = 1, emChasingCut = 2 };
// The type a channel is edited as: a stored value outside the three types is a chasing cut.
constexpr EnumCamType g_CamEditorType(std::int16_t stored)
{
    return stored == emGeneralCam ? emGeneralCam : stored == emFlyingShear ? emFlyingShear : emChasingCut;
}

// Bits of CCamSetting::m_byCamFlags.
enum : std::uint8_t {
    nCamFlagSoftStart = 0x01,
    nCamFlagStartNotEdge = 0x02,
    nCamFlagInternalMaster = 0x04,
    nCamFlagMillimetres = 0x08,
    nCamFlagPeriodic = 0x10,
    nCamFlagStopNotEdge = 0x20,
    nCamFlagDelayedStart = 0x40,
    nCamFlagStopAtOnce = 0x80,
};

struct tagCamTable {
    double dMasterLength = 0.0;
    double dSlaveMin = 0.0;
    double dSlaveMax = 0.0;
    CamLines lstPoints;
    bool operator==(const tagCamTable&) const = default;
};

// One switch action of the cam-switch table.
struct tagMandrill {
    double dMasterPos = 0.0;
    std::int16_t nElemType = 0;     // 0 M, 1 Y
    std::uint16_t nElemNo = 0;      // M decimal, Y as its octal value
    std::int16_t nAction = 0;       // forward: 0 NA, 1 ON, 2 OFF, 3 INV
    std::int16_t nSlaveOutput = 0;  // fixed channels: the channel's Y number
    std::int16_t nBackAction = 0;   // backward, dynamic channels only
    bool operator==(const tagMandrill&) const = default;
};

enum : std::int16_t { emSwitchNA = 0, emSwitchOn = 1, emSwitchOff = 2, emSwitchInv = 3 };
enum : std::int16_t { emSwitchElemM = 0, emSwitchElemY = 1 };

struct tagCamSwitchSet {
    std::int16_t nSlaveOutput = 0;  // fixed channels: 0..3 for Y0, Y2, Y4, Y6; dynamic: axis 0..63
    std::int16_t nSyncToElem = 0;   // mirror the switch points into D registers
    std::uint16_t nSyncStartD = 0;  // first D of the mirror, 6 registers per switch point
    std::vector<tagMandrill> lstSwitches;
    bool operator==(const tagCamSwitchSet&) const = default;
};

class CCamSetting {
public:
    CCamSetting();
    virtual ~CCamSetting() = default;
    CCamSetting(const CCamSetting&) = default;
    CCamSetting& operator=(const CCamSetting&) = default;
    bool operator==(const CCamSetting&) const = default;

    bool IsMillimetres() const { return m_byCamFlags & nCamFlagMillimetres; }

    // Run settings of the channel.
    std::uint8_t m_byCamFlags = 0;
    std::uint32_t m_nMasterPulsePerRev = 0;
    std::uint32_t m_nMasterTravelPerRev = 0;
    std::uint32_t m_nSlavePulsePerRev = 0;
    std::uint32_t m_nSlaveTravelPerRev = 0;
    std::uint16_t m_nSlaveOutMode = 0;
    std::uint16_t m_nGearNumerator = 1;
    std::uint16_t m_nGearDenominator = 1;
    std::uint16_t m_nCamSelect = 0;       // 0 none, 10 gear, 11..14 cam 1..4
    std::uint16_t m_nMasterSource = 236;  // counter number, or Y number with an internal master
    std::uint16_t m_nCycleCount = 0xFFFF;
    std::uint32_t m_nStartDelay = 1;
    std::uint16_t m_nSlaveScale = 100;
    std::uint16_t m_nStartSource = 16;
    std::uint16_t m_nStopSource = 16;

    std::int16_t m_nCamType = emGeneralCam;
    tagCamTable m_CamTable;
    QByteArray m_FlyCut;     // flying-shear parameters, carried unchanged
    QByteArray m_FollowCut;  // chasing-cut parameters, carried unchanged
    tagCamSwitchSet m_CamSwitch;
};

// A cam channel of the models that keep eight older records: only its table and its switch
// table (the table is always in pulses).
struct tagOldCamSetting {
    tagCamTable m_CamTable;
    tagCamSwitchSet m_CamSwitch;
    bool operator==(const tagOldCamSetting&) const = default;
};

// The channels of one system block: four fixed records (Y0, Y2, Y4, Y6), the dynamic list and
// the eight older records; a project uses one of the three, as its model says.
struct tagCamSettings {
    static constexpr int nFixed = 4;
    static constexpr int nMaxDynamic = 64;
    static constexpr int nMaxSwitches = 1024;
    // 1: the 32-bit run settings as little-endian u32; 2: as two words, the high word first;
    // 3: the eight older records follow the dynamic list.
    static constexpr std::uint16_t nVersion = 3;

    std::array<CCamSetting, nFixed> m_CamSettings;
    std::vector<CCamSetting> m_arrCamSettings;
    static constexpr int nOld = 8;
    std::array<tagOldCamSetting, nOld> m_OldCamSettings;

    // An empty form gives the default channels; the types-only form is upgraded (WasUpgraded);
    // a malformed, newer or oversized form is refused and leaves the record as it was.
    bool Read(const QByteArray& stored);
    QByteArray Write() const;
    bool WasUpgraded() const { return m_upgraded; }

    // The record of a channel: fixed 0..3, or index into the dynamic list; null when none.
    CCamSetting* Record(bool dynamic, int index);
    const CCamSetting* Record(bool dynamic, int index) const;

    bool operator==(const tagCamSettings& o) const
    {
        return m_CamSettings == o.m_CamSettings && m_arrCamSettings == o.m_arrCamSettings &&
               m_OldCamSettings == o.m_OldCamSettings;
    }

private:
    bool m_upgraded = false;
};

// The run settings of a channel as the controller takes them: the flags byte, then 16-bit
// words in the record's field order, each 32-bit value as two words with the HIGH word first.
namespace camrun {
constexpr int nSettingWords = 19;
using SettingWords = std::array<std::uint16_t, nSettingWords>;
constexpr std::uint16_t HighWord(std::uint32_t v)
{
    return std::uint16_t(v >> 16);
}
constexpr std::uint16_t LowWord(std::uint32_t v)
{
    return std::uint16_t(v & 0xFFFF);
}
constexpr std::uint32_t JoinWords(std::uint16_t high, std::uint16_t low)
{
    return (std::uint32_t(high) << 16) + low;
}
SettingWords Words(const CCamSetting& c);
void FromWords(CCamSetting& c, const SettingWords& w);

// Start and stop triggers: 0..7 rising edge of X0..X7, 8..15 falling edge, 16 software, 17
// compare interrupt.
enum : std::uint16_t { nTriggerSoftware = 16, nTriggerCompare = 17 };
constexpr bool IsInputEdge(std::uint16_t trigger)
{
    return trigger <= 15;
}
constexpr int EdgeInput(std::uint16_t trigger)
{
    return trigger % 8;
}
constexpr bool IsRisingEdge(std::uint16_t trigger)
{
    return trigger < 8;
}
// The channel repeats without end; else it runs m_nCycleCount cycles.
constexpr std::uint16_t nCyclesPeriodic = 0xFFFF;
}  // namespace camrun

// The rule check of a channel's table (cammath's rules on the record's fields).
CamTableFault g_CheckCamTable(const tagCamTable& table);
