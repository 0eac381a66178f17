/*
 * Turns the measures of a cutting machine into the points of one cam cycle: master place, slave
 * place, speed ratio and segment shape. g_FlyCutCycle and g_ChaseCutCycle check their own input,
 * reckon in pulses and fill the caller's cycle only on success. g_RotaryCutCycle and
 * g_ChasingCutCycle keep the units they are given and check nothing, so g_RotaryCutParamFault and
 * g_ChasingCutParamFault belong before them. g_CutCycleRatios takes a finished cycle and finds its
 * speed extremes.
 */
#include "extlib/cam/camcut.h"
#include <algorithm>
#include <cmath>

namespace {
// The type is that of the segment ending at this point, not of the one leaving it: the end of a
// synchronous zone gets emCamLine, the end of a ramp emCamCurve.
tagCamLine CutPoint(double master, double slave, double ratio, std::uint8_t type)
{
    tagCamLine p;
    p.dMasterPos = master;
    p.dSlavePos = slave;
    p.dSpeedRatio = ratio;
    p.byLineType = type;
    return p;
}

// Catches what the range tests let by: a NaN order length, for one, is not below 0.01 and would
// otherwise reach the points.
bool AllFinite(const CamLines& pts)
{
    return std::all_of(pts.begin(), pts.end(), [](const tagCamLine& p) {
        return std::isfinite(p.dMasterPos) && std::isfinite(p.dSlavePos) && std::isfinite(p.dSpeedRatio);
    });
}
}  // namespace

CutFault g_FlyCutCycle(const tagFlyCutInput& in, tagCutCycle& out)
{
    const double L = in.dOrderLength, S = in.dSyncAngle, W = in.dDwellAngle;
    if (L < 0.01)
        return CutFault::Unused;
    // A cycle needs knives, pulses and a feed roll; without them the figures are not numbers.
    if (in.nKnifeCount == 0 || in.nKnifePulses == 0 || in.nFeedPulses == 0 || !(in.dFeedDiameter > 0))
        return CutFault::Geometry;
    const double Ls = S * L / 360;
    const double Lk = in.dKnifeDiameter * dCutPi / in.nKnifeCount;
    if (Lk <= Ls)
        return CutFault::KnifePitch;
    double F = 0;
    if (in.nCutType != 0) {
        if (!(in.dFixedLength > Ls / 2 && in.dFixedLength < L))
            return CutFault::FixedLength;
        F = in.nCutType == 1 ? -in.dFixedLength : in.dFixedLength;
    }
    const unsigned P = in.nKnifePulses / in.nKnifeCount;
    if (P == 0)
        return CutFault::KnifePulses;
    const double k = Lk / P;
    // The synchronous zone lies centred in the knife's pitch, A pulses from either end. With Lk
    // 100, Ls 60, P 1000 and compensation 1, k is 0.1, A is 200 and B is 800.
    const double A = (Lk - in.dCompensation * Ls) / 2 / k;
    const double B = P - A;
    const double Ms = Ls * in.nFeedPulses / (dCutPi * in.dFeedDiameter);
    // A sync angle of 0 makes Ms 0, and the quotient would be 0/0.
    const double R = Ms > 0 ? (P - 2 * A) / Ms : 0;
    const double Fp = F / k;
    const double M = in.nFeedPulses * L / (dCutPi * in.dFeedDiameter);
    const double u = M / 360;
    const double v0 = W > 0 ? 0 : in.dStartRatio;
    tagCutCycle c;
    c.dMasterLength = M;
    c.dSlaveLow = -double(in.nKnifePulses);
    c.dSlaveHigh = double(in.nKnifePulses);
    c.points.push_back(CutPoint(0, 0, v0, emCamLine));
    // The dwell is split, half at each end of the cycle. Without it the point at 360 degrees is
    // already the last, so no second one is added at M.
    if (W > 0)
        c.points.push_back(CutPoint(u * W / 2, 0, 0, emCamLine));
    c.points.push_back(CutPoint(u * (180 - S / 2), A - Fp, R, emCamCurve));
    c.points.push_back(CutPoint(u * (180 + S / 2), B - Fp, R, emCamLine));
    c.points.push_back(CutPoint(u * (360 - W / 2), P, v0, emCamCurve));
    if (W > 0)
        c.points.push_back(CutPoint(M, P, 0, emCamLine));
    if (!AllFinite(c.points) || !std::isfinite(M))
        return CutFault::Geometry;
    out = std::move(c);
    return CutFault::None;
}

double g_ChaseCutDwellLimit(double orderLength, double masterSyncStart, double syncDistance)
{
    if (!(orderLength > 0))
        return 0;
    // Half the dwell must fit before the synchronous zone and half behind it. Order length 1000,
    // start 300 and distance 200 give min(360, 216) = 216: the first half then ends at 108
    // degrees, just where the zone starts. A zone running past the order's end gives a negative
    // limit.
    return std::min(720 - 720 * (masterSyncStart + syncDistance) / orderLength, 720 * masterSyncStart / orderLength);
}

CutFault g_ChaseCutCycle(const tagChaseCutInput& in, tagCutCycle& out)
{
    const double L = in.dOrderLength, W = in.dDwellAngle;
    if (L < 0.01)
        return CutFault::Unused;
    if (!(in.dTravelPerRev > 0) || !(in.dFeedDiameter > 0) || in.nFeedPulses == 0 || !(in.dSyncDistance > 0))
        return CutFault::Geometry;
    const double P1 = in.nCarriagePulses, P2 = in.nFeedPulses;
    const double sStart = in.dSlaveSyncStart * P1 / in.dTravelPerRev;
    const double sEnd = (in.dSlaveSyncStart + in.dCompensation * in.dSyncDistance) * P1 / in.dTravelPerRev;
    const double mSync = in.dSyncDistance * P2 / (dCutPi * in.dFeedDiameter);
    const double R = (sEnd - sStart) / mSync;
    const double M = P2 * L / (dCutPi * in.dFeedDiameter);
    const double u = M / 360;
    tagCutCycle c;
    c.dMasterLength = M;
    c.dSlaveLow = -P1;
    c.dSlaveHigh = P1;
    c.points.push_back(CutPoint(0, 0, 0, emCamLine));
    if (W > 0)
        c.points.push_back(CutPoint(u * W / 2, 0, 0, emCamLine));
    c.points.push_back(CutPoint(in.dMasterSyncStart * M / L, sStart, R, emCamCurve));
    c.points.push_back(CutPoint((in.dMasterSyncStart + in.dSyncDistance) * M / L, sEnd, R, emCamLine));
    // The slave returns to 0 within the cycle, whereas the fly cut's runs on to P.
    c.points.push_back(CutPoint(u * (360 - W / 2), 0, 0, emCamCurve));
    if (W > 0)
        c.points.push_back(CutPoint(M, 0, 0, emCamLine));
    if (!AllFinite(c.points) || !std::isfinite(M))
        return CutFault::Geometry;
    out = std::move(c);
    return CutFault::None;
}

double g_RotaryCutMiddleRatio(double C, double L, double S, double K)
{
    // True when C equals S: no master way is left outside the zone, and C - S below would divide
    // by zero.
    if (C - S / 2 == S / 2)
        return 0;
    const double g = (L - S * K) / (C - S);
    // g is the mean ratio outside the zone; 15/8 is the mid-way peak factor of a fifth-degree
    // curve without acceleration at its ends. C 100, L 200, S 20, K 1 give g 2.25 and about 3.34;
    // L 50 gives about -0.17, a slave running backwards.
    return K + 15.0 / 8.0 * (g - K);
}

tagCutCycle g_RotaryCutCycle(double C, double L, double S, double K, int mode)
{
    const double vm = g_RotaryCutMiddleRatio(C, L, S, K);
    tagCutCycle c;
    c.dMasterLength = C;
    c.dSlaveLow = 0;
    c.dSlaveHigh = L;
    CamLines& p = c.points;
    // Mode 1 starts the cycle in the middle of the synchronous zone; otherwise the zone lies in
    // the middle of the cycle.
    if (vm >= 0 && mode == 1) {
        p = {CutPoint(0, 0, K, emCamLine), CutPoint(S / 2, S * K / 2, K, emCamLine),
             CutPoint(C - S / 2, L - S * K / 2, K, emCamCurve), CutPoint(C, L, K, emCamLine)};
    } else if (vm >= 0) {
        p = {CutPoint(0, 0, vm, emCamLine), CutPoint(C / 2 - S / 2, L / 2 - S * K / 2, K, emCamCurve),
             CutPoint(C / 2 + S / 2, L / 2 + S * K / 2, K, emCamLine), CutPoint(C, L, vm, emCamCurve)};
    } else if (mode == 1) {
        // A negative middle ratio is replaced by a standstill. With C 100, L 50, S 20, K 1 the
        // slave stops at master 40, slave 25, and leaves again at 60. K must not be 0 here.
        p = {CutPoint(0, 0, K, emCamLine),
             CutPoint(S / 2, S * K / 2, K, emCamLine),
             CutPoint(L / K - S / 2, L / 2, 0, emCamCurve),
             CutPoint(C - L / K + S / 2, L / 2, 0, emCamCurve),
             CutPoint(C - S / 2, L - S * K / 2, K, emCamCurve),
             CutPoint(C, L, K, emCamLine)};
    } else {
        p = {CutPoint(0, 0, 0, emCamLine),
             CutPoint(C / 2 + S / 2 - L / K, 0, 0, emCamLine),
             CutPoint(C / 2 - S / 2, L / 2 - S * K / 2, K, emCamCurve),
             CutPoint(C / 2 + S / 2, L / 2 + S * K / 2, K, emCamLine),
             CutPoint(C / 2 - S / 2 + L / K, L, 0, emCamCurve),
             CutPoint(C, L, 0, emCamLine)};
    }
    return c;
}

tagCutCycle g_ChasingCutCycle(double C, double R, double S, double K, int RC, int mode)
{
    const double rc = RC / 50.0;
    const double g = (1 - 2 * K) * S;
    // h is the master way of the whole stroke, the return taking rc * R of it. R 200, S 100, K 1,
    // RC 100 give rc 2, g -100 and h 700; a C of 1000 leaves 300 to wait.
    const double h = g + (rc + 2) * R;
    tagCutCycle c;
    c.dMasterLength = C;
    CamLines& p = c.points;
    if (C > h && mode == 1) {
        // Here slave 0 is where the zone starts, so the stroke reaches below 0: with those figures
        // from -50 to 150, still R long.
        p = {CutPoint(0, 0, K, emCamLine),
             CutPoint(S, S * K, K, emCamLine),
             CutPoint((1 - K) * S + R, (R + S * K) / 2, 0, emCamCurve),
             CutPoint((rc + 1) * R + (1 - K) * S, (S * K - R) / 2, 0, emCamCurve),
             CutPoint(C - R + S * K, (S * K - R) / 2, 0, emCamLine),
             CutPoint(C, 0, K, emCamCurve)};
    } else if (C > h) {
        p = {CutPoint(0, 0, 0, emCamLine),
             CutPoint(R - K * S, (R - K * S) / 2, K, emCamCurve),
             CutPoint((1 - K) * S + R, (R + K * S) / 2, K, emCamLine),
             CutPoint(2 * R + g, R, 0, emCamCurve),
             CutPoint(h, 0, 0, emCamCurve),
             CutPoint(C, 0, 0, emCamLine)};
    } else if (mode == 1) {
        // No time to wait: the ramps on both sides of the zone are halved, and the return takes
        // the way between them.
        p = {CutPoint(0, 0, K, emCamLine), CutPoint(S, S * K, K, emCamLine),
             CutPoint(((2 - K) * S + R) / 2, (R + 3 * K * S) / 4, 0, emCamCurve),
             CutPoint(C + (S * K - R) / 2, (S * K - R) / 4, 0, emCamCurve), CutPoint(C, 0, K, emCamCurve)};
    } else {
        p = {CutPoint(0, 0, 0, emCamLine), CutPoint(R - K * S, (R - K * S) / 2, K, emCamCurve),
             CutPoint((1 - K) * S + R, (R + K * S) / 2, K, emCamLine), CutPoint(2 * R + g, R, 0, emCamCurve),
             CutPoint(C, 0, 0, emCamCurve)};
    }
    c.dSlaveLow = c.dSlaveHigh = 0;
    for (const tagCamLine& q : p) {
        c.dSlaveLow = std::min(c.dSlaveLow, q.dSlavePos);
        c.dSlaveHigh = std::max(c.dSlaveHigh, q.dSlavePos);
    }
    return c;
}

tagCutRatios g_CutCycleRatios(const tagCutCycle& cycle)
{
    tagCutRatios r;
    if (cycle.points.empty())
        return r;
    CamLines samples;
    tagCamExtremes ext;
    // The points alone would not do, as a curve can be fastest between two of them.
    g_CalcCamSamples(cycle.points, cycle.dMasterLength, samples, ext);
    r.dMax = ext.maxSpeed.dValue;
    r.dMin = ext.minSpeed.dValue;
    return r;
}

// The first fault found is the one told. The negated comparisons also refuse NaN.
CutParamFault g_RotaryCutParamFault(double C, double L, double S, double K)
{
    const double E = S * K;
    if (!(K >= 0.8 && K <= 1.2))
        return CutParamFault::Compensation;
    if (!(E > 0))
        return CutParamFault::SyncZone;
    if (!(E < C))
        return CutParamFault::SyncVsCut;
    if (!(E < L))
        return CutParamFault::SyncVsSlave;
    return CutParamFault::None;
}

CutParamFault g_ChasingCutParamFault(double C, double R, double S, double K, long long RC, int mode)
{
    const double E = S * K;
    if (RC < 40 || RC > 500)
        return CutParamFault::ReturnCoef;
    if (!(K >= 0.8 && K <= 1.2))
        return CutParamFault::Compensation;
    if (!(E > 0))
        return CutParamFault::SyncZone;
    if (!(E < R))
        return CutParamFault::SyncVsRange;
    if (!(R < C))
        return CutParamFault::RangeVsCut;
    // Keeps master places rising when the cycle has no wait: the return must start before it ends,
    // at 2R + S - 2SK against C, or in mode 1 between the two halved ramps.
    if (mode == 1 ? !(R + S - S * K < C) : !(2 * R + S - 2 * S * K < C))
        return CutParamFault::Fit;
    return CutParamFault::None;
}
