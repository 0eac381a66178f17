/*
 * Presents the settings of an encoder axis as texts and row numbers and writes edits back into its
 * record, reporting them through the modified callback. Init must run first: it builds the list of
 * counter modes that the counter number and the neighbouring axis permit, and SelectCounterMode
 * takes rows of that list. The reset, enable, preset and compare pairs all go through Half, which
 * picks the field to read or write.
 */
#include "config/ethercat/axis/axisencodermodel.h"
#include "config/ethercat/axis/axisnumbers.h"
#include "config/ethercat/axis/axisunitmodel.h"
#include "platform/core/strings.h"
#include <algorithm>

// The position is the stored mode number, and Init takes the single-input mode as texts[5], so the
// order must stay.
QStringList CAxisEncoderModel::CounterModeTexts()
{
    using dlgtext::T;
    return {T("AB相1倍频"), T("AB相2倍频"), T("AB相4倍频"), QStringLiteral("CW/CCW"), T("脉冲+方向"), T("单相计数")};
}

bool CAxisEncoderModel::NextCounterUsed() const
{
    if (!m_master)
        return false;
    for (const tagEtherCATAxis& a : m_master->m_arrAxis)
        if (a.m_wAxisType == 3 && a.m_wDevice == m_axis.m_wDevice + 1)
            return true;
    return false;
}

void CAxisEncoderModel::Init()
{
    const QStringList texts = CounterModeTexts();
    const int n = m_axis.m_wDevice;
    m_modes.clear();
    // Counter 3 is odd, and counter 2 with an axis on 3 has no second input left: both are offered
    // mode 5 alone.
    if (n != tagEtherCATAxis::kNoDevice && ((n & 1) || NextCounterUsed())) {
        m_modes.push_back({texts[5], 5});
    } else {
        for (int i = 0; i < texts.size(); ++i)
            m_modes.push_back({texts[i], i});
    }
    // A stored mode that is not offered shows as row 0, but the record keeps it until
    // SelectCounterMode.
    m_nMode = 0;
    for (int i = 0; i < int(m_modes.size()); ++i)
        if (m_modes[size_t(i)].data == m_axis.m_nCounterMode)
            m_nMode = i;
    UpdateHint();
}

// Input numbers follow from the counter, in octal: counter 6 gives X6 in mode 5 and X6-A;X7-B in
// the others.
void CAxisEncoderModel::UpdateHint()
{
    const int n = m_axis.m_wDevice;
    if (n == tagEtherCATAxis::kNoDevice)
        m_strHint.clear();
    else if (m_axis.m_nCounterMode == 5)
        m_strHint = QStringLiteral("( X%1 )").arg(n, 0, 8);
    else
        m_strHint = QStringLiteral("( X%1-A;X%2-B )").arg(n, 0, 8).arg(n + 1, 0, 8);
}

QString CAxisEncoderModel::NegOrPeriodText() const { return axismode::NegOrPeriodText(m_axis); }
QString CAxisEncoderModel::SoftLimitPosText() const { return axisnum::Fixed2(m_axis.m_fSoftLimitPos); }

// Returns a reference so that one switch serves both reading and writing. Any row but the first
// three means the compare pair.
std::uint16_t& CAxisEncoderModel::Half(int row, bool high)
{
    switch (row) {
    case rwReset:
        return high ? m_axis.m_wResetEnable : m_axis.m_wResetInput;
    case rwEnable:
        return high ? m_axis.m_wEnableInputEnable : m_axis.m_wEnableInput;
    case rwPreset:
        return high ? m_axis.m_wPresetEnable : m_axis.m_wPresetInput;
    default:
        return high ? m_axis.m_wCompareEnable : m_axis.m_wCompareSignal;
    }
}

bool CAxisEncoderModel::RowChecked(int row) const { return const_cast<CAxisEncoderModel*>(this)->Half(row, true) != 0; }
int CAxisEncoderModel::RowInput(int row) const { return const_cast<CAxisEncoderModel*>(this)->Half(row, false); }
bool CAxisEncoderModel::ProbeEnabled(int n) const { return axisprobe::Enabled(n ? m_axis.m_dwProbe1 : m_axis.m_dwProbe0); }
int CAxisEncoderModel::ProbeInput(int n) const { return axisprobe::Input(n ? m_axis.m_dwProbe1 : m_axis.m_dwProbe0); }

void CAxisEncoderModel::SetDeviceMode(int index)
{
    m_axis.m_byDeviceMode = std::uint8_t(std::clamp(index, 0, 1));
    Modified();
}

std::optional<QString> CAxisEncoderModel::SetNegOrPeriod(const QString& text)
{
    std::optional<QString> cut = axismode::SetNegOrPeriod(m_axis, text);
    if (!text.isEmpty())
        Modified();
    return cut;
}

void CAxisEncoderModel::SetSoftLimitPos(const QString& text)
{
    if (axisnum::StoreFloat(text, m_axis.m_fSoftLimitPos))
        Modified();
}

void CAxisEncoderModel::SelectCounterMode(int index)
{
    if (index < 0 || index >= int(m_modes.size()))
        return;
    m_nMode = index;
    // The index is a row, not a mode: in the reduced list, row 0 stores 5.
    m_axis.m_nCounterMode = m_modes[size_t(index)].data;
    UpdateHint();
    Modified();
    // Entering or leaving mode 5 frees or takes the next counter in the device lists of other
    // axes.
    if (m_otherAxes)
        m_otherAxes();
}

void CAxisEncoderModel::SetRowChecked(int row, bool on)
{
    Half(row, true) = on ? 1 : 0;
    Modified();
}

void CAxisEncoderModel::SetRowInput(int row, int index)
{
    Half(row, false) = std::uint16_t(std::clamp(index, 0, 7));
    Modified();
}

void CAxisEncoderModel::SetProbe(int n, bool on)
{
    axisprobe::SetEnabled(n ? m_axis.m_dwProbe1 : m_axis.m_dwProbe0, on);
    Modified();
}

void CAxisEncoderModel::SetProbeInput(int n, int index)
{
    axisprobe::Select(n ? m_axis.m_dwProbe1 : m_axis.m_dwProbe0, index);
    Modified();
}

void CAxisEncoderModel::SetCompareUnit(int index)
{
    m_axis.m_wCompareUnit = std::uint16_t(std::clamp(index, 0, 1));
    Modified();
}

bool CAxisEncoderModel::SetCompareWidth(const QString& text)
{
    // A positive result reports a change, 0 is accepted without one and a negative one is a
    // refusal.
    const int r = axisnum::StoreInRange(text, 1, 1000, m_axis.m_wCompareWidth, dlgtext::T("比较输出宽度："));
    if (r > 0)
        Modified();
    return r >= 0;
}
