/*
 * Turns the key points of a cam table into curve samples, single values, validity verdicts and
 * plot pixels. A segment runs between neighbouring points and takes its shape from the line type
 * of its end point. Sampling walks those pairs and gathers speed and acceleration extremes; the
 * extremes and samples then give the three panel ranges, from which the plot geometry is made, and
 * hit testing measures through that geometry. Looking up one position uses the same polynomial
 * directly, without samples. Nothing is kept between calls, so the caller carries samples,
 * extremes and ranges from one step to the next.
 */
#include "extlib/cam/cammath.h"
#include <algorithm>
#include <cmath>

namespace {
// Coefficients of the slave travel over t = 0..1, divided by the master span: a for t, m for t^3,
// o for t^4, f for t^5. There is no t^2 term, which makes the acceleration at the start zero.
struct QuinticCoeffs {
    double a, m, o, f, span;
};

// Solves for the end position, the end speed and zero acceleration at the end. From rest to rest
// with mean slope k this gives 10k, -15k and 6k, whose speed peaks at 1.875k halfway. The master
// span is a divisor here, so callers must keep it from being zero.
QuinticCoeffs MakeQuintic(const tagCamLine& start, const tagCamLine& end)
{
    QuinticCoeffs c;
    c.span = end.dMasterPos - start.dMasterPos;
    const double k = (end.dSlavePos - start.dSlavePos) / c.span;
    const double a = start.dSpeedRatio, b = end.dSpeedRatio;
    c.a = a;
    c.m = 10 * k - 4 * b - 6 * a;
    c.o = 7 * b + 8 * a - 15 * k;
    c.f = 6 * k - 3 * (a + b);
    return c;
}

void EvalQuintic(const QuinticCoeffs& c, const tagCamLine& start, double t, tagCamLine& out)
{
    const double t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t;
    out.dMasterPos = start.dMasterPos + c.span * t;
    out.dSlavePos = start.dSlavePos + c.span * (c.a * t + c.m * t3 + c.o * t4 + c.f * t5);
    // Derivatives are taken against the master position, not t: the span cancels out of the speed
    // but stays as a divisor in the acceleration.
    out.dSpeedRatio = c.a + 3 * c.m * t2 + 4 * c.o * t3 + 5 * c.f * t4;
    out.dAccRatio = (6 * c.m * t + 12 * c.o * t2 + 20 * c.f * t3) / c.span;
    out.byLineType = emCamCurve;
}

void TakeSpeed(tagCamExtremes& ext, double master, double v)
{
    if (v >= ext.maxSpeed.dValue)
        ext.maxSpeed = {master, v};
    if (v <= ext.minSpeed.dValue)
        ext.minSpeed = {master, v};
}

void TakeAcc(tagCamExtremes& ext, double master, double v)
{
    if (v >= ext.maxAcc.dValue)
        ext.maxAcc = {master, v};
    if (v <= ext.minAcc.dValue)
        ext.minAcc = {master, v};
}
}  // namespace

// Both ends are sampled, so two quintic segments in a row store their common key point twice. The
// caller must have initialised ext, because samples only widen it.
void g_CalcCamSegment(const tagCamLine& start, const tagCamLine& end, CamLines& samples, tagCamExtremes& ext, int n)
{
    if (end.dMasterPos - start.dMasterPos < dMinCamSpan || n < 1)
        return;
    const QuinticCoeffs c = MakeQuintic(start, end);
    tagCamLine s;
    for (int i = 0; i <= n; ++i) {
        EvalQuintic(c, start, double(i) / n, s);
        samples.push_back(s);
        TakeSpeed(ext, s.dMasterPos, s.dSpeedRatio);
        TakeAcc(ext, s.dMasterPos, s.dAccRatio);
    }
}

// Computes x from t and back again, then stores the caller's x so that rounding cannot shift it.
void g_CalcCamPointAt(const tagCamLine& start, const tagCamLine& end, tagCamLine& out, double x)
{
    const QuinticCoeffs c = MakeQuintic(start, end);
    EvalQuintic(c, start, (x - start.dMasterPos) / c.span, out);
    out.dMasterPos = x;
}

int g_RoundToInt(double x)
{
    return x >= 0 ? int(x + 0.5) : int(x - 0.5);
}

void g_CalcCamSamples(const CamLines& points, double masterLength, CamLines& samples, tagCamExtremes& ext)
{
    samples.clear();
    ext = tagCamExtremes();
    if (points.empty())
        return;
    // Speed extremes start from the first point, since a start at 0 would report a minimum of 0
    // for a table that never slows to it. Acceleration extremes start at 0, so the maximum is
    // never negative and the minimum never positive.
    ext.minSpeed = ext.maxSpeed = {points[0].dMasterPos, points[0].dSpeedRatio};
    samples.reserve(4000 + 24 * points.size());
    for (size_t i = 1; i < points.size(); ++i) {
        const tagCamLine& p0 = points[i - 1];
        const tagCamLine& p1 = points[i];
        if (p1.byLineType == emCamCurve) {
            // A quintic segment gets its share of 4000 steps: 100 out of a length of 200 gives
            // 2000. Short segments, and a length not above 0, fall back to 20 steps.
            const double share = masterLength > 0 ? (p1.dMasterPos - p0.dMasterPos) / masterLength * 4000 : 0;
            // The share of a segment is bounded before it becomes an int (a span far beyond the
            // length would overflow it).
            const int n = std::isfinite(share) && share > 20 ? int(std::min(share, 4000.0)) : 20;
            g_CalcCamSegment(p0, p1, samples, ext, n);
            continue;
        }
        // A straight segment needs only its ends. The speed drawn is the ratio stored in its end
        // point, and a second sample at the start makes the change of speed a vertical step.
        samples.push_back({p0.dMasterPos, p0.dSlavePos, p0.dSpeedRatio, 0.0, emCamLine});
        if (i == 1 || p0.byLineType != emCamCurve)
            samples.push_back({p0.dMasterPos, p0.dSlavePos, p1.dSpeedRatio, 0.0, emCamLine});
        samples.push_back({p1.dMasterPos, p1.dSlavePos, p1.dSpeedRatio, 0.0, emCamLine});
        TakeSpeed(ext, p1.dMasterPos, p1.dSpeedRatio);
        // While no acceleration above 0 has been met, the zero extreme moves along to the later
        // point, as ties do in TakeAcc.
        if (ext.maxAcc.dValue <= 0)
            ext.maxAcc = {p1.dMasterPos, 0.0};
        if (ext.minAcc.dValue >= 0)
            ext.minAcc = {p1.dMasterPos, 0.0};
    }
}

tagCamLine g_CamValueAt(const CamLines& points, double x)
{
    tagCamLine out;
    if (points.empty())
        return out;
    if (x <= points.front().dMasterPos || points.size() == 1) {
        out = points.front();
        out.dMasterPos = x;
        out.dAccRatio = 0;
        return out;
    }
    // The first segment whose end is not before x answers, so exactly on a key point the segment
    // ending there is used, not the one that begins.
    for (size_t i = 1; i < points.size(); ++i) {
        const tagCamLine& p0 = points[i - 1];
        const tagCamLine& p1 = points[i];
        if (x > p1.dMasterPos)
            continue;
        const double span = p1.dMasterPos - p0.dMasterPos;
        if (span <= 0)
            break;
        if (p1.byLineType == emCamCurve) {
            g_CalcCamPointAt(p0, p1, out, x);
            return out;
        }
        // The speed of a straight segment is its real slope here; the ratio stored in the end
        // point is not read.
        const double slope = (p1.dSlavePos - p0.dSlavePos) / span;
        return {x, p0.dSlavePos + slope * (x - p0.dMasterPos), slope, 0.0, emCamLine};
    }
    out = points.back();
    out.dMasterPos = x;
    out.dAccRatio = 0;
    return out;
}

// Reports the first fault found. The point count is checked before the last point is read, and
// each value is tested for being finite before it is compared. The closing tolerance grows with
// the length: 0.001 for 1000, but never less than 0.000001.
CamTableFault g_CheckCamTable(const CamLines& points, double masterLength, double slaveMin, double slaveMax)
{
    if (!std::isfinite(masterLength) || masterLength <= 0)
        return CamTableFault::BadLength;
    if (points.size() < 2 || points.size() > size_t(nMaxCamPoints))
        return CamTableFault::PointCount;
    if (!std::isfinite(slaveMin) || !std::isfinite(slaveMax))
        return CamTableFault::BadValue;
    if (slaveMin >= slaveMax)
        return CamTableFault::SlaveRange;
    for (size_t i = 0; i < points.size(); ++i) {
        const tagCamLine& p = points[i];
        if (!std::isfinite(p.dMasterPos) || !std::isfinite(p.dSlavePos) || !std::isfinite(p.dSpeedRatio))
            return CamTableFault::BadValue;
        if (p.byLineType > emCamCurve)
            return CamTableFault::LineType;
        if (i > 0 && !(p.dMasterPos > points[i - 1].dMasterPos))
            return CamTableFault::Order;
    }
    // The last master position and the length come from the same text, rounded the same way;
    // a difference beyond rounding means the table does not close its cycle.
    if (std::fabs(points.back().dMasterPos - masterLength) > 1e-6 * std::max(1.0, masterLength))
        return CamTableFault::LastPoint;
    return CamTableFault::None;
}

// The range is symmetric, which puts zero in the middle of the panel: extremes of -2 and 6 give
// -9..9.
tagCamRange g_CamSpeedRange(const tagCamExtremes& ext)
{
    const double a = std::fabs(ext.minSpeed.dValue), b = ext.maxSpeed.dValue;
    if (a <= b)
        return b == 0 ? tagCamRange{-10, 10} : tagCamRange{-1.5 * b, 1.5 * b};
    return {-1.5 * a, 1.5 * a};
}

tagCamRange g_CamAccRange(const tagCamExtremes& ext)
{
    const double a = std::fabs(ext.minAcc.dValue), b = ext.maxAcc.dValue;
    if (a > b)
        return {-1.5 * a, 1.5 * a};
    if (b != 0)
        return {-1.5 * b, 1.5 * b};
    return {-40, 40};
}

// The upper limit is only ever raised. Given 0..100 and a largest sample of 120, Symmetric yields
// -120..120 and Raised 0..120.
tagCamRange g_CamPositionRange(tagCamRange given, CamRangeMode mode, const CamLines& samples)
{
    if (mode == CamRangeMode::Fixed)
        return given;
    for (size_t i = 1; i < samples.size(); ++i)
        given.dTop = std::max(given.dTop, samples[i].dSlavePos);
    if (mode == CamRangeMode::Symmetric)
        given.dBottom = -given.dTop;
    return given;
}

// The height is divided into 76 units: panels of 20 units start at 3, 28 and 53, leaving gaps of
// 5. At 760 pixels they are 200 high and start at 30, 280 and 530.
CCamPlotGeometry CCamPlotGeometry::Make(int width, int height, double masterLength, const std::array<tagCamRange, 3>& ranges)
{
    CCamPlotGeometry g;
    const double w = width, h = height;
    g.nWidth = width;
    g.nHeight = height;
    g.dLeft = w * 2 / 20;
    g.dPlotWidth = w * 17 / 20;
    g.dPanelHeight = h * 10 / 38;
    const double tops[3] = {3, 28, 53};
    for (int p = 0; p < 3; ++p) {
        g.top[size_t(p)] = h * tops[p] / 76;
        g.bottom[size_t(p)] = h * (tops[p] + 20) / 76;
        const tagCamRange r = ranges[size_t(p)];
        const double span = r.dTop - r.dBottom;
        // Pixel row of value 0, from which YOf and ValueAt measure. It is the panel's middle for
        // -10..10, its bottom for 0..500, and outside the panel when the range does not contain 0.
        // An empty range uses the middle instead of dividing by zero.
        g.zero[size_t(p)] = g.top[size_t(p)] + (span != 0 ? g.dPanelHeight * r.dTop / span : g.dPanelHeight / 2);
    }
    g.range = ranges;
    g.dMasterLength = masterLength;
    return g;
}

double CCamPlotGeometry::XOf(double master) const
{
    return dMasterLength > 0 ? dLeft + master * dPlotWidth / dMasterLength : dLeft;
}

double CCamPlotGeometry::MasterAt(double px) const
{
    return dPlotWidth > 0 ? (px - dLeft) * dMasterLength / dPlotWidth : 0;
}

// Pixels grow downwards, so larger values are subtracted from the zero row. Values outside the
// range are not clipped and land outside the panel.
double CCamPlotGeometry::YOf(int panel, double v) const
{
    const tagCamRange r = range[size_t(panel)];
    const double span = r.dTop - r.dBottom;
    return zero[size_t(panel)] - (span != 0 ? v * dPanelHeight / span : 0);
}

double CCamPlotGeometry::ValueAt(int panel, double py) const
{
    const tagCamRange r = range[size_t(panel)];
    return dPanelHeight > 0 ? (zero[size_t(panel)] - py) * (r.dTop - r.dBottom) / dPanelHeight : 0;
}

// Panels are tried from the top, so where a large margin makes them overlap the upper one wins.
int CCamPlotGeometry::PanelAt(double py, double margin) const
{
    for (int p = 0; p < 3; ++p)
        if (py >= top[size_t(p)] - margin && py <= bottom[size_t(p)] + margin)
            return p;
    return -1;
}

// Where handles overlap, the one with the lowest index is returned.
int g_HitCamPositionHandle(const CamLines& points, const CCamPlotGeometry& g, double px, double py, bool interiorOnly)
{
    const size_t first = interiorOnly ? 1 : 0;
    // The size is unsigned, so subtracting 1 from an empty table would wrap round; with one point
    // the loop simply has nothing to visit.
    const size_t end = interiorOnly && !points.empty() ? points.size() - 1 : points.size();
    for (size_t i = first; i < end; ++i)
        if (std::fabs(g.XOf(points[i].dMasterPos) - px) <= 4 && std::fabs(g.YOf(0, points[i].dSlavePos) - py) <= 4)
            return int(i);
    return -1;
}

int g_HitCamSpeedHandle(const CamLines& points, const CCamPlotGeometry& g, double px, double py)
{
    for (size_t i = 0; i < points.size(); ++i)
        if (std::fabs(g.XOf(points[i].dMasterPos) - px) <= 4 && std::fabs(g.YOf(1, points[i].dSpeedRatio) - py) <= 4)
            return int(i);
    return -1;
}
