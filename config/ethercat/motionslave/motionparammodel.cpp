// The motion parameters page's quantities, texts and solvers.
#include "config/ethercat/motionslave/motionparammodel.h"

#include "config/ethercat/motionslave/motionslavemodel.h"
#include "platform/core/strings.h"
#include "platform/core/textnum.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace motion {

namespace {
// Keeps the speed, ramp times, accelerations and jerk of an S-curve consistent while single values
// change. Load takes V, Ta, ra and D from the record and derives the rest. Enter and SetSlider
// change one quantity, run the linked or the separate solver on the shared m_q, and then let
// Refresh rewrite the texts and slider positions. OnOK stores from those texts and the slider
// position, not from m_q. A solver code names the quantity just changed, which decides what is
// held and what is derived.
enum ESolveCode { emCodeV = 1, emCodeTa = 2, emCodeRa = 3, emCodeRd = 5, emCodeA = 6, emCodeD = 7, emCodeJ = 8 };

// Holds V, Ta and ra: the share ra of Ta runs at full acceleration and two equal jerk phases split
// the rest, so V = A * (tca + tja). V 100, Ta 1 and ra 0.5 give tca 0.5, tja 0.25, A 133.333 and J
// 533.333.
void AccFromTime(tagMotionQuantities& q)
{
    q.tca = q.Ta * q.ra;
    q.tja = (q.Ta - q.tca) / 2;
    q.A = q.V / (q.tca + q.tja);
    q.J = q.A / q.tja;
}

// Holds V, D and the shared J, so J has to be final before this runs. V 100, D 100 and J 400 give
// tjd 0.25, tcd 0.75, Td 1.25 and rd 0.6.
void DecFromD(tagMotionQuantities& q)
{
    q.tjd = q.D / q.J;
    q.tcd = q.V / q.D - q.D / q.J;
    q.Td = 2 * q.tjd + q.tcd;
    q.rd = q.tcd / q.Td;
}

void AccFromA(tagMotionQuantities& q)
{
    q.tja = q.A / q.J;
    q.tca = q.V / q.A - q.A / q.J;
    q.Ta = 2 * q.tja + q.tca;
    q.ra = q.tca / q.Ta;
}

void DecLikeAcc(tagMotionQuantities& q)
{
    q.D = q.A;
    q.tjd = q.tja;
    q.tcd = q.tca;
    q.Td = q.Ta;
    q.rd = q.ra;
}

// A smoothing position from its ratio: truncated, with room for the ratio's rounding.
int SliderOf(float ratio)
{
    // As a float 0.7 lies slightly below 0.7 and would floor to 699; the added 0.001 makes it 700.
    const double pos = std::floor(double(ratio) * 1000.0 + 1e-3);
    // A ratio from 0/0 is NaN and becomes 0; the clamp keeps finite results within what int can
    // hold.
    return std::isfinite(pos) ? int(std::clamp(pos, -1.0e6, 1.0e6)) : 0;
}

QString Fixed3(double v)
{
    return QString::asprintf("%.3f", v);
}
}  // namespace

bool g_SolveSeparate(tagMotionQuantities& q, int code)
{
    switch (code) {
    case emCodeV:
    case emCodeTa:
    case emCodeRa:
        AccFromTime(q);
        // AccFromTime has just set a new J, and the deceleration side has to be worked out from
        // that one.
        DecFromD(q);
        return true;
    case emCodeRd:
        // Holds V, J and rd. From V = D * (tcd + tjd) and D = J * tjd follows V / J = tjd * tjd *
        // (1 + 2 * rd / (1 - rd)). V 120, J 1000 and rd 0.5 give tjd 0.2, Td 0.8, tcd 0.4 and D
        // 200.
        q.tjd = std::sqrt((q.V / q.J) / (1 + 2 * q.rd / (1 - q.rd)));
        q.Td = 2 * q.tjd / (1 - q.rd);
        q.tcd = q.Td * q.rd;
        q.D = q.J * q.tjd;
        return true;
    case emCodeA: AccFromA(q); return true;
    case emCodeD: DecFromD(q); return true;
    case emCodeJ:
        AccFromA(q);
        DecFromD(q);
        return true;
    default: return false;
    }
}

// The deceleration side is a copy of the acceleration side here, so codes 5 and 7, which change it
// alone, are rejected with q untouched.
bool g_SolveLinked(tagMotionQuantities& q, int code)
{
    switch (code) {
    case emCodeV:
    case emCodeTa:
    case emCodeRa:
        AccFromTime(q);
        DecLikeAcc(q);
        return true;
    case emCodeA:
    case emCodeJ:
        AccFromA(q);
        DecLikeAcc(q);
        return true;
    default: return false;
    }
}

void g_InitQuantities(tagMotionQuantities& q, bool linked)
{
    AccFromTime(q);
    if (linked)
        DecLikeAcc(q);
    else
        DecFromD(q);
}

// Reads just the leading part, so "12.5x" gives 12.5 here, while Enter refuses that text.
float g_LeadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toFloat() : 0.0f;
}

void CMotionParamModel::Load(const tagMotionSlave& record)
{
    SetMechanics(record);
    m_q = {};
    m_q.V = record.m_fMaxSpeed;
    m_q.Ta = record.m_fAccTime;
    m_q.ra = record.m_fAccSmooth;
    m_q.D = record.m_fDec;
    m_linked = !(record.m_wMotionFlags & tagMotionSlave::kDecSeparate);
    m_direct = (record.m_wMotionFlags & tagMotionSlave::kDirect) != 0;
    g_InitQuantities(m_q, m_linked);
    // SetMechanics worked out the r/min text from the previous speed text; this replaces it
    // together with the others.
    Refresh();
}

void CMotionParamModel::SetMechanics(const tagMotionSlave& record)
{
    m_unit = record.Unit();
    m_gearN = record.m_wGearN;
    m_gearM = record.m_wGearM;
    m_lead = record.m_fLead;
    m_text[emRpm] = Fixed3(double(g_LeadingNumber(m_text[emV]) * RpmFactor()));
}

QString CMotionParamModel::FieldLabel(EEdit e)
{
    switch (e) {
    case emV:
    case emRpm: return dlgtext::T("最大速度：");
    case emTa: return dlgtext::T("加速时间：");
    case emTd: return dlgtext::T("减速时间：");
    case emA: return dlgtext::T("加速度：");
    case emD: return dlgtext::T("减速度：");
    case emJ: return dlgtext::T("加速度变化率：");
    default: return {};
    }
}

QString CMotionParamModel::UnitWord() const
{
    return g_UnitWord(m_unit);
}

QString CMotionParamModel::SliderLabel(bool decel) const
{
    return QString::asprintf("(%.3f)", double(Slider(decel)) / 1000.0);
}

float CMotionParamModel::RpmFactor() const
{
    // Gear N 2, M 1 and lead 10 give a travel of 20 and a factor of 3, so a speed of 100 shows as
    // 300 r/min. A factor of 0 means that no conversion is possible.
    const float travel = m_gearM != 0 ? (m_gearN / m_gearM) * m_lead : 0.0f;
    return travel != 0 && std::isfinite(travel) ? 60.0f / travel : 0.0f;
}

void CMotionParamModel::Refresh()
{
    m_text[emV] = Fixed3(double(m_q.V));
    m_text[emTa] = Fixed3(double(m_q.Ta));
    m_text[emTd] = Fixed3(double(m_q.Td));
    m_text[emA] = Fixed3(double(m_q.A));
    m_text[emD] = Fixed3(double(m_q.D));
    m_text[emJ] = Fixed3(double(m_q.J));
    m_sliderA = SliderOf(m_q.ra);
    m_sliderD = SliderOf(m_q.rd);
    // Taken from the rounded speed text rather than from m_q.V, so that the two shown speeds
    // agree.
    m_text[emRpm] = Fixed3(double(g_LeadingNumber(m_text[emV]) * RpmFactor()));
}

bool CMotionParamModel::Solve(int code)
{
    return m_linked ? g_SolveLinked(m_q, code) : g_SolveSeparate(m_q, code);
}

bool CMotionParamModel::Enter(EEdit e, const QString& text, QString* refusal)
{
    // The deceleration time is only ever derived: leaving its edit puts the page's text back.
    if (e == emTd || e >= emEditCount)
        return false;
    // "12.5x" is no speed of 12.5: the page refuses it naming the field, and neither the text nor
    // the number goes into the model.
    const std::optional<double> typed = g_ReadNumber(text);
    // The form !(x > 0) catches NaN as well, and the upper bound keeps the conversion to float
    // below from overflowing.
    if (!typed || !(*typed > 0) || *typed > double(std::numeric_limits<float>::max())) {
        if (refusal)
            *refusal = typed && !(*typed > 0) ? dlgtext::T("请输入一个大于 0 的数字。") : dlgtext::T("请输入一个数字。");
        return false;
    }
    const float n = float(*typed);
    m_text[e] = text;
    if (e == emTa && m_linked)
        m_text[emTd] = text;
    if (e == emA && m_linked)
        m_text[emD] = text;
    int code = 0;
    switch (e) {
    case emV: m_q.V = n; code = emCodeV; break;
    case emRpm: {
        const float factor = RpmFactor();
        // Without a usable gear and lead an r/min entry has no matching speed, and the next step
        // would divide by 0.
        if (factor == 0)
            return false;
        m_q.V = n / factor;
        code = emCodeV;
        break;
    }
    case emTa: m_q.Ta = n; code = emCodeTa; break;
    case emA: m_q.A = n; code = emCodeA; break;
    case emD: m_q.D = n; code = emCodeD; break;
    case emJ: m_q.J = n; code = emCodeJ; break;
    default: return false;
    }
    if (!Solve(code))
        return false;
    Refresh();
    return true;
}

bool CMotionParamModel::SetSlider(bool decel, int position)
{
    // A ratio of 1 would leave no time for jerk, and the solvers would divide by 0 for J or by 1 -
    // rd; 0.999 is the largest ratio let through.
    position = std::clamp(position, 0, 999);
    (decel ? m_sliderD : m_sliderA) = position;
    (decel ? m_q.rd : m_q.ra) = float(position) / 1000.0f;
    if (!Solve(decel ? emCodeRd : emCodeRa))
        return false;
    Refresh();
    return true;
}

void CMotionParamModel::SetLinked(bool linked, bool fromDecelBox)
{
    m_linked = linked;
    if (linked)
        m_text[fromDecelBox ? emD : emTd] = m_text[fromDecelBox ? emA : emTa];
}

CMotionParamModel::tagEnabled CMotionParamModel::Enabled() const
{
    if (m_direct)
        return {false, false, false, false, true, !m_linked, true, true};
    return {true, !m_linked, true, true, false, false, false, false};
}

bool CMotionParamModel::OnOK(tagMotionSlave& copy) const
{
    // Stored from the texts, so a solved quantity loses what lies beyond its three decimals.
    copy.m_fMaxSpeed = g_LeadingNumber(m_text[emV]);
    copy.m_fDec = g_LeadingNumber(m_text[emD]);
    copy.m_fAccTime = g_LeadingNumber(m_text[emTa]);
    copy.m_fAccSmooth = float(m_sliderA) / 1000.0f;
    const unsigned separate = m_linked ? 0u : unsigned(tagMotionSlave::kDecSeparate);
    const unsigned direct = m_direct ? unsigned(tagMotionSlave::kDirect) : 0u;
    // Replaces the two low bits and keeps the other flags the copy already has.
    copy.m_wMotionFlags = std::uint16_t((copy.m_wMotionFlags & ~3u) | separate | direct);
    return true;
}

}  // namespace motion
