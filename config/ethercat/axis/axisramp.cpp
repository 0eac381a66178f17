/*
 * Keeps the speed, times, smoothing, acceleration, deceleration and jerk of an axis's ramps
 * consistent and draws the result. Commit, ReleaseSmooth and SetDecSame write the entered value
 * into the axis record and report the change; the record is then copied into a Ramp, solved, and
 * written back only on success, before the texts are rebuilt. SetRampMode rebuilds the texts
 * alone. The model holds the record by reference, and m_bSolved remembers the last outcome for the
 * texts. The painter solves a copy of its own, so drawing leaves the record alone.
 */
#include "config/ethercat/axis/axisramp.h"
#include "config/ethercat/axis/axisnumbers.h"
#include "platform/core/strings.h"
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace axisramp {

namespace {
// The values the solver may change and where an axis keeps them.
constexpr std::pair<double Ramp::*, double tagEtherCATAxis::*> kSolvedFields[] = {
    {&Ramp::Ta, &tagEtherCATAxis::m_dAccTime},   {&Ramp::Td, &tagEtherCATAxis::m_dDecTime},
    {&Ramp::Sa, &tagEtherCATAxis::m_dAccSmooth}, {&Ramp::Sd, &tagEtherCATAxis::m_dDecSmooth},
    {&Ramp::A, &tagEtherCATAxis::m_dAcc},        {&Ramp::D, &tagEtherCATAxis::m_dDec},
    {&Ramp::J, &tagEtherCATAxis::m_dJerk},
};
}  // namespace

// FromAxis and ToAxis walk the same table, so a solved field added there travels both ways.
Ramp FromAxis(const tagEtherCATAxis& a)
{
    Ramp r;
    r.v = a.m_dTargetSpeed;
    for (const auto& [ramp, axis] : kSolvedFields)
        r.*ramp = a.*axis;
    r.mode = a.m_nRampMode ? 1 : 0;
    r.same = a.m_bDecSameAsAcc != 0;
    return r;
}

// Speed, mode and the same flag are not written back, because the solver leaves them as they are.
void ToAxis(const Ramp& r, tagEtherCATAxis& a)
{
    for (const auto& [ramp, axis] : kSolvedFields)
        a.*axis = r.*ramp;
}

namespace {
// The share of a ramp's time (percent) that its jerk phases take when it is not smoothed.
constexpr double kNoSmoothing = 0.01;

// NaN and infinity fail here as well as 0 and negative numbers.
bool Positive(double x) { return std::isfinite(x) && x > 0; }

// Deceleration like acceleration.
void DecAsAcc(Ramp& s)
{
    s.D = s.A;
    s.Td = s.Ta;
    s.Sd = s.Sa;
}

// One speed from the other through the travel per revolution and the gear: none unless every
// input and the result are positive numbers.
template <class Convert> std::optional<double> ConvertSpeed(double from, double L, double N, double G, Convert convert)
{
    // The inputs are tested before convert runs, because L, N and G serve as divisors in one
    // direction or the other.
    if (!Positive(from) || !Positive(L) || !Positive(N) || !Positive(G))
        return std::nullopt;
    const double to = convert();
    return Positive(to) ? std::optional<double>(to) : std::nullopt;
}
}  // namespace

// Both branches rest on v = A * (Ta - A / J), where A / J is the length of one jerk phase. By
// times, v 100, Ta 2 and Sa 100 give A 100 and J 100; entering that A and J directly gives Ta 2
// and Sa 100 again.
bool Solve(Ramp& r, bool adjustSmooth)
{
    Ramp s = r;
    if (!Positive(s.v))
        return false;
    // Without smoothing a ramp would reach its acceleration at once, with an endless jerk: its
    // jerk phases take the smallest share a ramp keeps, and that share is what is stored.
    if (s.Sa == 0)
        s.Sa = kNoSmoothing;
    if (s.Sd == 0)
        s.Sd = kNoSmoothing;
    // Direct values that cannot reach the full acceleration before the target speed are solved
    // from the times instead.
    const bool direct = s.mode != 0 && Positive(s.A) && Positive(s.J) && !(s.A * s.A / s.J > s.v);
    // Mode 1 also lands here when A or J is unusable, and then both are overwritten. With v 100
    // and J 100, an A of 120 would need a speed of 144 for its jerk phases alone.
    if (!direct) {
        // With same set, Td may hold anything, since DecAsAcc replaces it.
        if (!Positive(s.Ta) || (!s.same && !Positive(s.Td)))
            return false;
        s.A = (s.v / s.Ta) * (1 + s.Sa / 100);
        // The divisor is the length of one jerk phase. It would be 0 without smoothing, hence the
        // minimum share set above; a negative smoothing ends in an A or J that the last test
        // refuses.
        s.J = s.A / (s.Ta - s.v / s.A);
        if (s.same) {
            DecAsAcc(s);
        } else {
            // The deceleration has no jerk of its own: it uses the J solved for the acceleration,
            // which limits how large D can get.
            const double d = (s.v / s.Td) * (1 + s.Sd / 100);
            const double R = std::sqrt(s.v * s.J);   // the largest deceleration the jerk reaches in time
            if (d <= R) {
                s.D = d;
            } else {
                s.D = R;
                if (adjustSmooth) {
                    // Td is kept and smoothing given up: v 100, J 100, Td 1.5 and Sd 100 ask for
                    // 133.3, so D becomes 100 and Sd 50.
                    s.Sd = (R * s.Td / s.v - 1) * 100;
                    if (s.Sd <= 0) {
                        s.Sd = kNoSmoothing;
                        // Td is too short even for the least smoothing and has to grow. The factor
                        // 1.0001 is 1 + kNoSmoothing / 100 and must change with that constant, so
                        // that speed, time and smoothing still give D = R.
                        s.Td = s.v / (R / 1.0001);
                    }
                } else {
                    // Here the smoothing is kept and the time stretched: in the same example Td
                    // goes from 1.5 to 2.
                    s.Td = s.v * (1 + s.Sd / 100) / R;
                }
            }
        }
    } else {
        if (!s.same && !Positive(s.D))
            return false;
        // Two jerk phases plus the constant phase, which covers the speed they leave; the test in
        // direct ensures that this rest is not negative.
        s.Ta = 2 * s.A / s.J + (s.v - s.A * s.A / s.J) / s.A;
        s.Sa = (s.A * s.Ta / s.v - 1) * 100;
        if (s.same) {
            DecAsAcc(s);
        } else {
            s.Td = 2 * s.D / s.J + (s.v - s.D * s.D / s.J) / s.D;
            s.Sd = (s.D * s.Td / s.v - 1) * 100;
            // D is not held against the jerk beforehand as A is, so one that is too large shows up
            // here. With v 100, J 100 and D 200, Sd comes out as 400; it is cut to 100 and Td
            // becomes 1.
            if (s.Sd > 100) {
                s.Sd = 100;
                s.Td = 2 * s.v / s.D;
            }
        }
    }
    // Positive inputs can still overflow or vanish to 0 on the way, so every result is tested
    // before r is touched.
    if (!Positive(s.A) || !Positive(s.D) || !Positive(s.J) || !Positive(s.Ta) || !Positive(s.Td) || !std::isfinite(s.Sa) ||
        !std::isfinite(s.Sd))
        return false;
    r = s;
    return true;
}

// For example, v 100, L 10, N 2 and G 1 give 1200 r/min.
std::optional<double> MotorSpeed(double v, double L, double N, double G)
{
    return ConvertSpeed(v, L, N, G, [&] { return v / L * 60 * N / G; });
}

// The inverse of MotorSpeed apart from rounding: 1200 with the same L, N and G gives 100.
std::optional<double> TargetSpeed(double n, double L, double N, double G)
{
    return ConvertSpeed(n, L, N, G, [&] { return n * G / N * L / 60; });
}

namespace {
// Speed from P to Q with slope P.acc at the start and Q.acc at the end, no curvature at either.
void Blend(std::vector<Point>& out, const Point& P, const Point& Q)
{
    // Equal times would make d zero and the slope m a division by 0.
    if (!(P.t < Q.t))
        return;
    const double d = Q.t - P.t, m = (Q.speed - P.speed) / d;
    // There is no square term, so the curvature at P is 0; P.acc, c3, c4 and c5 add up to m, so u
    // = 1 lands on Q.speed.
    const double c3 = 10 * m - 4 * Q.acc - 6 * P.acc, c4 = 8 * P.acc + 7 * Q.acc - 15 * m, c5 = 6 * m - 3 * (Q.acc + P.acc);
    for (int i = 0; i <= 50; ++i) {
        const double u = i / 50.0;
        // The acceleration runs straight from P to Q instead of following the polynomial's
        // derivative. The points carry Q's jerk, because a point's jerk describes the stretch that
        // leads to it.
        out.push_back({P.t + u * d,
                       P.speed + d * (P.acc * u + c3 * u * u * u + c4 * u * u * u * u + c5 * u * u * u * u * u),
                       P.acc + (Q.acc - P.acc) * u, Q.jerk});
    }
}

// Builds a blend over tj / 2, a constant stretch centred on T / 2 and v / 2, and a second blend.
// With v 100, T 2, S 50 and a 75, tj is 1 and the corners lie at time 0.5 with speed 12.5 and time
// 1.5 with speed 87.5.
std::vector<Point> Profile(double v, double T, double S, double a, bool dec)
{
    std::vector<Point> out;
    // A ramp without smoothing is drawn with the jerk phases its jerk was solved for.
    const double tj = (S > 0 ? S : kNoSmoothing) * T / 100;
    const double sign = dec ? -1 : 1;
    const Point start{0, dec ? v : 0, 0, dec ? -1 : 1};
    const Point p1{tj / 2, v / 2 - sign * (T - tj) * a / 2, sign * a, dec ? -1 : 1};
    const Point p2{T - tj / 2, v / 2 + sign * (T - tj) * a / 2, sign * a, 0};
    const Point end{T, dec ? 0 : v, 0, dec ? 1 : -1};
    out.push_back(start);
    Blend(out, start, p1);
    // Its jerk of 0 marks the stretch from p1 as constant acceleration; the second blend then
    // repeats the same place with its own jerk.
    out.push_back(p2);
    Blend(out, p2, end);
    return out;
}
}  // namespace

std::vector<Point> AccProfile(const Ramp& r) { return Profile(r.v, r.Ta, r.Sa, r.A, false); }
std::vector<Point> DecProfile(const Ramp& r) { return Profile(r.v, r.Td, r.Sd, r.D, true); }

// Frames and names are drawn whatever the ramp holds; the curves follow only when it can be
// solved.
void DrawCurves(QPainter& p, QSize size, const QFont& font, const Ramp& r)
{
    const int W = size.width(), H = size.height();
    p.save();
    p.setFont(font);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(240, 240, 240));
    p.drawRect(QRect(-1, -1, W + 1, H + 1));
    const QFontMetrics fm(font);
    const int c = fm.height();
    const int row = c + 4;
    // Four text rows and three bands share the height: H 300 and a font height of 16 give row 20,
    // h 73 and band tops at 20, 113 and 206.
    const int h = (H - 4 * row) / 3;
    const int half = W / 2, pw0 = half - 8;
    auto centred = [&](const QString& text, int x, int y) {
        p.drawText(QRect(x - W / 4, y, W / 2, c), Qt::AlignHCenter | Qt::AlignTop, text);
    };
    p.setPen(Qt::black);
    centred(g_LoadString(64369), W / 4, 0);
    centred(g_LoadString(64370), 3 * W / 4, 0);
    const UINT bandNames[] = {64372, 64373, 64374};
    for (int b = 0; b < 3; ++b) {
        const int t = (b + 1) * row + b * h;
        p.setBrush(Qt::white);
        p.drawRect(QRect(QPoint(0, t), QPoint(pw0, t + h)));
        p.drawRect(QRect(QPoint(half, t), QPoint(half + pw0, t + h)));
        centred(g_LoadString(64371), W / 4, t + h + 1);
        centred(g_LoadString(64371), 3 * W / 4, t + h + 1);
        p.drawText(QPoint(2, t + 2 + fm.ascent()), g_LoadString(bandNames[b]));
        p.drawText(QPoint(half + 2, t + 2 + fm.ascent()), g_LoadString(bandNames[b]));
    }
    Ramp s = r;
    // A solved ramp has positive v, Ta, Td, A and D, which the scalings below divide by.
    if (h > 0 && Solve(s, true)) {
        p.setPen(QPen(QColor(68, 138, 202), 2));
        const double pw = pw0 - 2;
        auto draw = [&](const std::vector<Point>& pts, double T, double x0, bool dec) {
            if (pts.size() < 2)
                return;
            auto X = [&](const Point& q) { return q.t * pw / T + x0; };
            auto Ys = [&](const Point& q) { return (row + 2) + (h - 2) * (1 - q.speed / s.v); };
            // Acceleration rises from the band's lower edge to 80 percent of its height;
            // deceleration hangs from the upper edge and reaches 80 percent down.
            auto Ya = [&](const Point& q) {
                return dec ? 2 * row + h + h * 0.8 * q.acc / (-s.D) : 2 * row + h + h * (1 - 0.8 * q.acc / s.A);
            };
            auto Yj = [&](int sign) { return 3 * row + 2.5 * h - 0.3 * h * sign; };
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                const Point &a = pts[i], &b = pts[i + 1];
                p.drawLine(QPointF(X(a), Ys(a)), QPointF(X(b), Ys(b)));
                p.drawLine(QPointF(X(a), Ya(a)), QPointF(X(b), Ya(b)));
                // A change of jerk is drawn as an upright step at a, before the level stretch to
                // b.
                if (a.jerk != b.jerk)
                    p.drawLine(QPointF(X(a), Yj(a.jerk)), QPointF(X(a), Yj(b.jerk)));
                p.drawLine(QPointF(X(a), Yj(b.jerk)), QPointF(X(b), Yj(b.jerk)));
            }
        };
        draw(AccProfile(s), s.Ta, 1, false);
        draw(DecProfile(s), s.Td, half + 1, true);
    }
    p.restore();
}

}  // namespace axisramp

// ---- the conversion page -------------------------------------------------------------------

namespace {
QString Shown(double v, bool fixed2 = false)
{
    if (!std::isfinite(v))
        return QStringLiteral("--");
    return fixed2 ? axisnum::Fixed2(v) : axisnum::Plain(v);
}

// A smoothing as its slider shows it.
int SmoothPos(double smooth) { return std::isfinite(smooth) ? int(std::clamp(smooth, 0.0, 100.0)) : 0; }

std::optional<double> AxisMotorSpeed(const tagEtherCATAxis& a, double targetSpeed)
{
    return axisramp::MotorSpeed(targetSpeed, a.m_fTravelPerRev, a.m_wGearNum, a.m_wGearDen);
}
}  // namespace

void CAxisConvertModel::Init()
{
    if (auto n = AxisMotorSpeed(m_axis, m_axis.m_dTargetSpeed))
        m_axis.m_dMotorSpeed = *n;
    Solve(true);
}

// On failure the record keeps its values and only m_bSolved tells the texts about it.
void CAxisConvertModel::Solve(bool adjustSmooth)
{
    axisramp::Ramp r = axisramp::FromAxis(m_axis);
    m_bSolved = axisramp::Solve(r, adjustSmooth);
    if (m_bSolved)
        axisramp::ToAxis(r, m_axis);
    UpdateTexts();
}

void CAxisConvertModel::UpdateTexts()
{
    const bool solved = m_bSolved;
    const bool motor = AxisMotorSpeed(m_axis, m_axis.m_dTargetSpeed).has_value();
    m_text[edTargetSpeed] = Shown(m_axis.m_dTargetSpeed, true);
    m_text[edMotorSpeed] = motor ? Shown(m_axis.m_dMotorSpeed) : QStringLiteral("--");
    // The order must match EEdit from edAccTime to edJerk, since the loop below indexes by the
    // distance from edAccTime.
    const double values[] = {m_axis.m_dAccTime, m_axis.m_dDecTime, m_axis.m_dAcc, m_axis.m_dDec, m_axis.m_dJerk};
    // After a failed solve the editable values stay visible so they can be corrected; the derived
    // ones turn into dashes.
    for (int e = edAccTime; e <= edJerk; ++e)
        m_text[size_t(e)] = solved || Editable(e) ? Shown(values[e - edAccTime]) : QStringLiteral("--");
    m_strAccSmooth = solved || AccSmoothEnabled() ? Shown(m_axis.m_dAccSmooth, true) : QStringLiteral("--");
    m_strDecSmooth = solved || DecSmoothEnabled() ? Shown(m_axis.m_dDecSmooth, true) : QStringLiteral("--");
}

int CAxisConvertModel::AccSmoothPos() const { return SmoothPos(m_axis.m_dAccSmooth); }

int CAxisConvertModel::DecSmoothPos() const { return SmoothPos(m_axis.m_dDecSmooth); }

bool CAxisConvertModel::Editable(int edit) const
{
    const bool times = RampMode() == 0;
    switch (edit) {
    case edTargetSpeed:
    case edMotorSpeed:
        return true;
    case edAccTime:
        return times;
    case edDecTime:
        return times && !DecSame();
    case edAcc:
    case edJerk:
        return !times;
    case edDec:
        return !times && !DecSame();
    default:
        return false;
    }
}

// Each case tests first and stores afterwards, so a refusal leaves the record untouched. Modified
// runs before Solve: the callback sees the entered value, but not yet the values and texts that
// depend on it.
bool CAxisConvertModel::Commit(int edit, const QString& text)
{
    if (edit < 0 || edit >= kEdits || text == m_text[size_t(edit)])
        return true;
    double value = axisnum::Real(text);
    switch (edit) {
    case edTargetSpeed: {
        // Going through Fixed2 makes the stored speed the one the edit will show, and a speed that
        // shows as zero is refused.
        value = axisnum::Real(axisnum::Fixed2(value));
        if (!(value > 0))
            return false;
        m_axis.m_dTargetSpeed = value;
        if (auto n = AxisMotorSpeed(m_axis, value))
            m_axis.m_dMotorSpeed = *n;
        break;
    }
    case edMotorSpeed: {
        const auto v = axisramp::TargetSpeed(value, m_axis.m_fTravelPerRev, m_axis.m_wGearNum, m_axis.m_wGearDen);
        if (!v)
            return false;
        m_axis.m_dMotorSpeed = value;
        m_axis.m_dTargetSpeed = *v;
        break;
    }
    case edAccTime:
    case edDecTime:
        if (!(value > 0))
            return false;
        (edit == edAccTime ? m_axis.m_dAccTime : m_axis.m_dDecTime) = value;
        break;
    case edAcc:
        // The same limit as in axisramp::Solve: beyond it the solver would go by the times and
        // overwrite the entry. With speed 100 and jerk 100, an acceleration of 100 is accepted and
        // 101 refused.
        if (!(value > 0) || !(m_axis.m_dJerk > 0) || value * value / m_axis.m_dJerk > m_axis.m_dTargetSpeed)
            return false;
        m_axis.m_dAcc = value;
        break;
    case edDec:
        if (!(value > 0))
            return false;
        m_axis.m_dDec = value;
        break;
    default:   // jerk
        if (!(value > 0) || m_axis.m_dAcc * m_axis.m_dAcc / value > m_axis.m_dTargetSpeed)
            return false;
        m_axis.m_dJerk = value;
        break;
    }
    Modified();
    Solve(true);
    return true;
}

// Passing false makes the solver keep the released deceleration smoothing and lengthen the time if
// the jerk is too small for both.
void CAxisConvertModel::ReleaseSmooth(int accPos, int decPos)
{
    m_axis.m_dAccSmooth = std::clamp(accPos, 0, 100);
    m_axis.m_dDecSmooth = std::clamp(decPos, 0, 100);
    Modified();
    Solve(false);
}

// Once solved with the flag on, the former deceleration values are replaced by copies and do not
// return when it is switched off.
void CAxisConvertModel::SetDecSame(bool on)
{
    m_axis.m_bDecSameAsAcc = on ? 1 : 0;
    Modified();
    Solve(true);
}

void CAxisConvertModel::SetRampMode(int mode)
{
    m_axis.m_nRampMode = mode ? 1 : 0;
    Modified();
    UpdateTexts();   // nothing is solved again: the enabled edits show what the record holds
}
