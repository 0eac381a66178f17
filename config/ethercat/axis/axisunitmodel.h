#pragma once
// The unit and mode pages of an axis without widgets. The unit page holds the mechanics that turn
// a distance in Unit into pulses; the mode page (motion axes) the encoder and device modes, limits
// or rotation period, speed limits, torque, and for a local pulse axis its touch probes and pulse
// output. Each setter takes the edit's text as typed, stores at once and calls the modified
// callback; a setter that refuses returns false (after telling the user) and stores nothing.
#include "extlib/fieldbus/ethercatcfg.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class CAxisUnitModel {
public:
    CAxisUnitModel(tagEtherCATAxis& axis, std::function<void()> modified) : m_axis(axis), m_modified(std::move(modified)) {}
    QString PulseText() const { return QString::number(m_axis.m_nPulsePerRev); }
    QString TravelText() const;
    QString GearNumText() const { return QString::number(m_axis.m_wGearNum); }
    QString GearDenText() const { return QString::number(m_axis.m_wGearDen); }
    // Only the motion axes have a direction to reverse.
    bool ReverseEnabled() const { return m_axis.m_wAxisType <= 1; }
    bool ReverseChecked() const { return ReverseEnabled() && m_axis.m_byReverse; }

    void SetPulse(const QString& text);
    void SetTravel(const QString& text);
    // 0 is stored as 1; a number above 65535 is refused (62828 with 1 and 65535 behind the field's name).
    bool SetGearNum(const QString& text);
    bool SetGearDen(const QString& text);
    void SetReverse(bool on);

private:
    bool SetGear(std::uint16_t& field, const QString& text, const QString& label);
    tagEtherCATAxis& m_axis;
    std::function<void()> m_modified;
};

// The probes of a local axis: bit 31 enables, the low half is the input X0-X7.
namespace axisprobe {
inline bool Enabled(std::uint32_t w) { return w & 0x80000000u; }
inline int Input(std::uint32_t w) { return int(w & 0xFFFF); }
inline void SetEnabled(std::uint32_t& w, bool on) { w = on ? (w | 0x80000000u) : (w & ~0x80000000u); }
// Choosing an input (only possible while the probe is enabled) keeps it enabled.
inline void Select(std::uint32_t& w, int index) { w = 0x80000000u | std::uint32_t(index < 0 ? 0 : index > 7 ? 7 : index); }
QStringList InputTexts(QChar letter);   // "X0" … "X7"
}  // namespace axisprobe

class CAxisModeModel {
public:
    enum EField { fdSoftLimitPos, fdAbnormalDec, fdFollowErr, fdMaxAcc, fdMaxJerk };
    CAxisModeModel(tagEtherCATAxis& axis, std::function<void()> modified) : m_axis(axis), m_modified(std::move(modified)) {}

    int EncoderMode() const { return m_axis.m_byEncoderMode; }
    int DeviceMode() const { return m_axis.m_byDeviceMode; }
    bool Rotary() const { return m_axis.m_byDeviceMode == 1; }
    bool SoftLimit() const { return m_axis.m_bySoftLimitEnable; }
    // The negative limit in linear mode, the rotation period in rotary mode.
    QString NegOrPeriodText() const;
    QString Text(EField f) const;
    QString MaxSpeedText() const;
    QString MaxTorqueText() const { return QString::number(m_axis.m_wMaxTorque); }
    bool ProbeEnabled(int n) const { return axisprobe::Enabled(Probe(n)); }
    int ProbeInput(int n) const { return axisprobe::Input(Probe(n)); }
    int PulseOutMode() const { return m_axis.m_nPulseOutMode > 1 ? 0 : m_axis.m_nPulseOutMode; }
    // What a type shows: probes and pulse output for a local pulse axis, torque and following
    // error for a bus servo axis.
    bool LocalRowsShown() const { return m_axis.m_wAxisType == 1; }
    bool ServoRowsShown() const { return m_axis.m_wAxisType == 0; }

    void SetModes(int encoderMode, int deviceMode);
    void SetSoftLimit(bool on);
    // Rotary: a text with more than two decimals is cut to two (the cut text is returned for the
    // edit); a period ≤ 0 is not stored.
    std::optional<QString> SetNegOrPeriod(const QString& text);
    void SetField(EField f, const QString& text);
    // Also the conversion page's target speed when above 0.
    void SetMaxSpeed(const QString& text);
    // 0-30000; else 62828 with 0 and 30000 and false.
    bool SetMaxTorque(const QString& text);
    void SetProbe(int n, bool on);
    void SetProbeInput(int n, int index);
    void SetPulseOutMode(int index);

private:
    std::uint32_t Probe(int n) const { return n ? m_axis.m_dwProbe1 : m_axis.m_dwProbe0; }
    std::uint32_t& Probe(int n) { return n ? m_axis.m_dwProbe1 : m_axis.m_dwProbe0; }
    float& Field(EField f);
    void Modified() const { if (m_modified) m_modified(); }
    tagEtherCATAxis& m_axis;
    std::function<void()> m_modified;
};

// The shared part of the mode pages of both axis kinds: the negative limit or rotation period.
namespace axismode {
QString NegOrPeriodText(const tagEtherCATAxis& axis);
// Stores the text of the negative-limit/period edit; the cut text when the period had more than
// two decimals.
std::optional<QString> SetNegOrPeriod(tagEtherCATAxis& axis, const QString& text);
}  // namespace axismode
