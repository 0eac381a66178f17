#pragma once
// The motion slaves of the system block: 32 axes, each driven by an EtherCAT servo drive, virtual
// or following an encoder, with their mechanics, motion parameters, homing, PDO registers and
// start-up parameters. The motion-slave sheet edits one of them.
#include "extlib/fieldbus/ecatpdo.h"

#include <QByteArray>
#include <array>

struct tagMotionSlave {
    // Kind word: bits 0-1 axis kind, bits 2-4 encoder mode, bits 5-6 data-source register type.
    enum EKind : int { emServo = 0, emVirtual = 1, emEncoder = 2, emNoBasic = 3 };
    enum EEncoderMode : int { emDataSource = 4 };
    // Axis flags.
    enum : std::uint32_t {
        kRotary = 1u << 1,
        kLimitsOff = 1u << 2,
        kUnitShift = 3, kUnitMask = 7u << kUnitShift,
        kMechShift = 6, kMechMask = 3u << kMechShift,
        kRxMappable = 1u << 8,
        kTxMappable = 1u << 9,
        kByDiameter = 1u << 10,
        kAxisNoShift = 11, kAxisNoMask = 0x3FFu << kAxisNoShift,
    };
    // Motion flags.
    enum : std::uint16_t { kDecSeparate = 1u << 0, kDirect = 1u << 1 };

    std::uint16_t m_wKind = 0;
    std::uint16_t m_wSourceReg = 0;      // D or R register of encoder mode 4
    std::uint32_t m_dwDescKey = 0;       // the description's key (vendor id) in the application's map
    QString m_strName;                   // at most 20 characters
    std::uint32_t m_dwAxisFlags = 1u << kAxisNoShift;
    std::uint16_t m_wModulo = 360;
    float m_fMaxPos = 1000.0f;
    float m_fMinPos = 0.0f;
    std::uint32_t m_dwPulsePerRev = 10000;
    float m_fLead = 10.0f;
    float m_fCircumference = 31.415926f;
    std::uint16_t m_wGearM = 1;          // gearbox input revolutions
    std::uint16_t m_wGearN = 1;          // gearbox output revolutions
    std::uint16_t m_wMotionFlags = 0;
    float m_fMaxSpeed = 100.0f;          // units per second
    float m_fDec = 266.667f;             // units per second squared
    float m_fAccTime = 0.5f;             // seconds
    float m_fAccSmooth = 0.5f;           // 0 to 0.999
    float m_fDiameter = 10.0f;
    std::uint16_t m_wHomeMethod = 35;
    std::uint16_t m_wHomeSpeed1 = 100;   // r/min, 1-2000
    std::uint16_t m_wHomeSpeed2 = 10;    // r/min, 1-60
    std::uint16_t m_wRxPdoStart = 0;     // first D register of the receive PDO data
    std::uint16_t m_wTxPdoStart = 100;
    PdoList m_arrTxPdo;
    PdoList m_arrRxPdo;
    std::vector<tagStartParam> m_listStartParam;

    int Kind() const { return m_wKind & 3; }
    int EncoderMode() const { return (m_wKind >> 2) & 7; }
    int SourceType() const { return (m_wKind >> 5) & 3; }   // 0 D, 1 R
    void SetKindBits(int kind, int encoderMode, int sourceType);
    int AxisNumber() const { return int((m_dwAxisFlags & kAxisNoMask) >> kAxisNoShift); }
    void SetAxisNumber(int n);
    int Unit() const { return int((m_dwAxisFlags & kUnitMask) >> kUnitShift); }
    int Mechanism() const { return int((m_dwAxisFlags & kMechMask) >> kMechShift); }
    bool operator==(const tagMotionSlave&) const = default;
};

using MotionSlaveArray = std::array<tagMotionSlave, 32>;

namespace ecat {
constexpr int kMotionSlaves = 32;
constexpr int kMaxMotionName = 20;
}  // namespace ecat

// The stored form of the 32 records (docs/sysblock.md): empty while every record is a default
// one. Reading refuses a damaged, truncated, newer or oversized form and then leaves the array
// as it was; an empty form gives the defaults.
QByteArray g_WriteMotionSlaves(const MotionSlaveArray& slaves);
bool g_ReadMotionSlaves(const QByteArray& stored, MotionSlaveArray& slaves);
