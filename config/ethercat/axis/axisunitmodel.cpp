/*
 * Turns the texts typed on the unit and mode pages of an axis into values of its record, and the
 * record back into texts. Both models hold the record by reference, so an accepted text is stored
 * at once and the modified callback runs after the store. Limits are handled in two ways: some
 * values are clamped silently, while gear and torque are refused with false. The axismode
 * functions work on a bare record without reporting a change; the mode model wraps them and
 * reports it.
 */
#include "config/ethercat/axis/axisunitmodel.h"
#include "config/ethercat/axis/axisnumbers.h"
#include "platform/core/strings.h"
#include <algorithm>
#include <cstdint>
#include <limits>

// ---- unit page -------------------------------------------------------------------------------

QString CAxisUnitModel::TravelText() const { return axisnum::Fixed2(m_axis.m_fTravelPerRev); }

void CAxisUnitModel::SetPulse(const QString& text)
{
    if (!axisnum::Number(text))
        return;
    // Clamped while still 64 bits wide, because narrowing first would wrap: 3000000000 is stored
    // as 2147483647.
    m_axis.m_nPulsePerRev = std::int32_t(std::clamp<long long>(axisnum::Integer(text), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    if (m_modified)
        m_modified();
}

void CAxisUnitModel::SetTravel(const QString& text)
{
    if (!axisnum::StoreFloat(text, m_axis.m_fTravelPerRev))
        return;
    if (m_modified)
        m_modified();
}

bool CAxisUnitModel::SetGear(std::uint16_t& field, const QString& text, const QString& label)
{
    // An edit that is empty for the moment counts as accepted, and the field keeps its former
    // value.
    if (text.trimmed().isEmpty())
        return true;
    const long long v = axisnum::Integer(text);
    // A ratio of 0 cannot turn pulses into units, and what no 16-bit field holds would wrap into a
    // different ratio: both are refused naming the field, never stored as another number.
    if (!axisnum::CheckRange(v, 1, 65535, label))
        return false;
    field = std::uint16_t(v);
    if (m_modified)
        m_modified();
    return true;
}

bool CAxisUnitModel::SetGearNum(const QString& text)
{
    return SetGear(m_axis.m_wGearNum, text, dlgtext::T("齿轮比分子："));
}

bool CAxisUnitModel::SetGearDen(const QString& text)
{
    return SetGear(m_axis.m_wGearDen, text, dlgtext::T("齿轮比分母："));
}

void CAxisUnitModel::SetReverse(bool on)
{
    // Axis types above 1 have no direction to reverse, so their stored flag stays as it is.
    if (!ReverseEnabled())
        return;
    m_axis.m_byReverse = on ? 1 : 0;
    if (m_modified)
        m_modified();
}

// ---- mode page -------------------------------------------------------------------------------

QStringList axisprobe::InputTexts(QChar letter)
{
    // The position in this list is the index that axisprobe::Select takes, which is why both cover
    // 0 to 7.
    QStringList l;
    for (int i = 0; i < 8; ++i)
        l << QString(letter) + QString::number(i);
    return l;
}

QString axismode::NegOrPeriodText(const tagEtherCATAxis& axis)
{
    return axisnum::Fixed2(axis.m_byDeviceMode == 1 ? axis.m_fRotationPeriod : axis.m_fSoftLimitNeg);
}

std::optional<QString> axismode::SetNegOrPeriod(tagEtherCATAxis& axis, const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // The device mode decides which of the two fields the shared edit writes, so it has to be set
    // before the text is stored.
    if (axis.m_byDeviceMode != 1) {
        axisnum::StoreFloat(text, axis.m_fSoftLimitNeg);
        return std::nullopt;
    }
    std::optional<QString> cut;
    QString t = text;
    const int dot = t.indexOf(u'.');
    if (dot >= 0 && t.size() - dot - 1 > 2) {
        // Cuts instead of rounding: 12.3456 becomes 12.34. The number is read from the cut text,
        // so edit and record agree.
        t.truncate(dot + 3);
        cut = t;
    }
    const double v = axisnum::Real(t);
    // The cut text is returned even when the value is not stored, as with 0.001, which is cut to
    // 0.00.
    if (v > 0)   // a period of 0 or less is not stored
        axis.m_fRotationPeriod = float(v);
    return cut;
}

QString CAxisModeModel::NegOrPeriodText() const { return axismode::NegOrPeriodText(m_axis); }

// Gives reading and writing one shared mapping; the default case is the jerk limit, so a new
// EField needs a case of its own.
float& CAxisModeModel::Field(EField f)
{
    switch (f) {
    case fdSoftLimitPos:
        return m_axis.m_fSoftLimitPos;
    case fdAbnormalDec:
        return m_axis.m_fAbnormalDec;
    case fdFollowErr:
        return m_axis.m_fFollowErrLimit;
    case fdMaxAcc:
        return m_axis.m_fMaxAcc;
    default:
        return m_axis.m_fMaxJerk;
    }
}

// The cast only lets a const method use Field, whose result is read and not written.
QString CAxisModeModel::Text(EField f) const { return axisnum::Fixed2(const_cast<CAxisModeModel*>(this)->Field(f)); }
QString CAxisModeModel::MaxSpeedText() const { return axisnum::Fixed2(m_axis.m_fMaxSpeed); }

void CAxisModeModel::SetModes(int encoderMode, int deviceMode)
{
    m_axis.m_byEncoderMode = std::uint8_t(std::clamp(encoderMode, 0, 1));
    m_axis.m_byDeviceMode = std::uint8_t(std::clamp(deviceMode, 0, 1));
    Modified();
}

void CAxisModeModel::SetSoftLimit(bool on)
{
    m_axis.m_bySoftLimitEnable = on ? 1 : 0;
    Modified();
}

std::optional<QString> CAxisModeModel::SetNegOrPeriod(const QString& text)
{
    std::optional<QString> cut = axismode::SetNegOrPeriod(m_axis, text);
    if (!text.isEmpty())
        Modified();
    return cut;
}

void CAxisModeModel::SetField(EField f, const QString& text)
{
    if (axisnum::StoreFloat(text, Field(f)))
        Modified();
}

void CAxisModeModel::SetMaxSpeed(const QString& text)
{
    if (!axisnum::StoreFloat(text, m_axis.m_fMaxSpeed))
        return;
    // The target speed is taken from the text and not from the float, which keeps the precision of
    // a double. Only the speed changes here; motor speed and ramp values wait for the conversion
    // model to solve again.
    if (m_axis.m_fMaxSpeed > 0)
        m_axis.m_dTargetSpeed = *axisnum::Number(text);
    Modified();
}

bool CAxisModeModel::SetMaxTorque(const QString& text)
{
    // A negative result is a refusal, 0 is accepted without a change to report, and a positive one
    // means a new value was stored.
    const int r = axisnum::StoreInRange(text, 0, 30000, m_axis.m_wMaxTorque, dlgtext::T("最大转矩："));
    if (r > 0)
        Modified();
    return r >= 0;
}

void CAxisModeModel::SetProbe(int n, bool on)
{
    // Only the enable bit changes, so the chosen input survives switching the probe off and on.
    axisprobe::SetEnabled(Probe(n), on);
    Modified();
}

void CAxisModeModel::SetProbeInput(int n, int index)
{
    // Select rewrites the whole word: it enables the probe and clears the bits between the input
    // number and the enable bit.
    axisprobe::Select(Probe(n), index);
    Modified();
}

void CAxisModeModel::SetPulseOutMode(int index)
{
    m_axis.m_nPulseOutMode = std::clamp(index, 0, 1);
    Modified();
}
