// The trapezoidal planner and the ramp preview built on it.
#include "config/ethercat/motionslave/profileplanner.h"

#include <algorithm>
#include <cmath>

namespace motion {

namespace {
constexpr int kModeForward = 3;
constexpr int kModeReverse = 4;
}  // namespace

int CProfilePlanner::Plan(std::uint16_t slot, float start, float spare1, float fwdAcc, float fwdVel, float spare2,
                          float revAcc, float revVel, float spare3, float target, float* fwdRampEnd,
                          float* fwdCruiseEnd, float* revRampEnd, float* revCruiseEnd)
{
    const float params[] = {start, spare1, fwdAcc, fwdVel, spare2, revAcc, revVel, spare3, target};
    if (slot >= kSlots || target == start || !fwdRampEnd || !fwdCruiseEnd || !revRampEnd || !revCruiseEnd)
        return 1;
    // Zero passes here because spare or unused parameters may be zero. Infinity passes as well and
    // is caught by the finite checks further down.
    for (float p : params)
        if (p < 0 || std::isnan(p))
            return 1;
    tagMotionProfile& s = m_slots[slot];
    // Clearing first means that each refusal below leaves the slot with mode 0, so Sample cannot
    // replay an older plan.
    s = {};
    const bool forward = target > start;
    const float acc = forward ? fwdAcc : revAcc;
    const float vel = forward ? fwdVel : revVel;
    // A zero acceleration or velocity has no ramp time or no cruise: nothing can be planned.
    if (!(acc > 0) || !(vel > 0) || !std::isfinite(acc) || !std::isfinite(vel))
        return 1;
    const float distance = forward ? target - start : start - target;
    const float rampTime = vel / acc;
    // The two ramps together cover V * V / A, which leaves D / V - V / A for the cruise. With D =
    // 1000, V = 20 and A = 1 the ramp takes 20, the cruise 50 - 20 = 30 and the whole move 70.
    float cruise = distance / vel - vel / acc;
    // A ramp that uses the whole distance (no cruise) comes out a rounding step below zero in
    // single precision; that is still a move without cruise, not an unreachable velocity.
    if (cruise < 0 && cruise > -1e-5f * std::max(distance / vel, 1.0f))
        cruise = 0;
    if (cruise < 0 || !std::isfinite(cruise))
        return 1;
    s.x0 = start;
    s.acc = acc;
    s.vel = vel;
    s.rampTime = rampTime;
    s.cruiseTime = cruise;
    s.target = target;
    s.t1 = rampTime;
    s.t2 = rampTime + cruise;
    s.t3 = s.t2 + rampTime;
    // The positions at the phase borders are stored so that Sample can compute each phase from its
    // own start. In the example above half is 200, p1 is 200 and p2 is 200 + 20 * 30 = 800,
    // leaving 200 for braking.
    const float half = 0.5f * acc * rampTime * rampTime;
    s.p1 = forward ? start + half : start - half;
    s.p2 = forward ? s.p1 + vel * cruise : s.p1 - vel * cruise;
    s.total = cruise + 2 * rampTime;
    s.mode = forward ? kModeForward : kModeReverse;
    *(forward ? fwdRampEnd : revRampEnd) = s.t1;
    *(forward ? fwdCruiseEnd : revCruiseEnd) = s.t2;
    return 0;
}

// Finds the phase that t falls in and evaluates it with tau, the time since that phase began. The
// results are gathered in locals, so the outputs stay untouched when the slot is not planned.
float CProfilePlanner::Sample(std::uint16_t slot, float t, float* pos, float* vel, float* acc) const
{
    if (slot >= kSlots || !pos || !vel || !acc)
        return 0.0f;
    const tagMotionProfile& s = m_slots[slot];
    float p = 0, v = 0, a = 0;
    if (s.mode == kModeForward) {
        if (t <= 0) {
        } else if (t < s.t1) {
            p = s.x0 + 0.5f * s.acc * t * t;
            v = s.acc * t;
            a = s.acc;
        } else if (t < s.t2) {
            const float tau = t - s.t1;
            p = s.p1 + s.vel * tau;
            v = s.vel;
        } else if (t < s.t3) {
            const float tau = t - s.t2;
            p = s.p2 + s.vel * tau - 0.5f * s.acc * tau * tau;
            v = s.vel - s.acc * tau;
            a = -s.acc;
        } else {
            // From t3 on the stored target is returned with zero velocity and acceleration, so
            // rounding in the phase sums does not show in the final position.
            p = s.target;
        }
    } else if (s.mode == kModeReverse) {
        // Time 0 already belongs to the ramp here, so the first sample of the deceleration preview
        // is its start of 1000.
        if (t < 0) {
        } else if (t < s.t1) {
            p = s.x0 - 0.5f * s.acc * t * t;
            v = -s.acc * t;
            a = -s.acc;
        } else if (t < s.t2) {
            const float tau = t - s.t1;
            p = s.p1 - s.vel * tau;
            v = -s.vel;
        } else if (t < s.t3) {
            const float tau = t - s.t2;
            p = s.p2 - s.vel * tau + 0.5f * s.acc * tau * tau;
            v = s.acc * tau - s.vel;
            a = s.acc;
        } else {
            p = s.target;
        }
    } else {
        return 0.0f;
    }
    *pos = p;
    *vel = v;
    *acc = a;
    return 0.0f;
}

float CProfilePlanner::GetTotalTime(std::uint16_t slot) const
{
    return slot < kSlots ? m_slots[slot].total : 0.0f;
}

// The comparison is strict: at exactly the total time the answer is still 0.
int CProfilePlanner::IsFinished(std::uint16_t slot, float t) const
{
    return slot < kSlots && m_slots[slot].total < t ? 1 : 0;
}

// One unit of planner time is one step of the chart. With rampTime 0.2, smoothing 0.5 and width
// 100, c is 0.1 and h 0.05, so d is 25 and k 50. Then v = 1000 / 75 = 13.33 and a = 0.533, and the
// plan takes 25 + 50 + 25 = 100, the full width.
tagRampPreview g_PlanRampPreview(CProfilePlanner& planner, bool decel, float rampTime, float smoothing, int width)
{
    tagRampPreview out;
    out.width = width;
    if (!(rampTime > 0) || width <= 0)
        return out;
    const float c = rampTime * smoothing;    // constant-acceleration time
    const float h = (rampTime - c) / 2;      // each jerk phase
    const float d = h / rampTime * float(width);
    const float k = float(width) * c / rampTime;
    out.v = 1000.0f / (k + d);
    out.a = out.v / d;
    // Plan writes the two outputs of the direction moved and no others, so the remaining pair
    // keeps these zeros.
    float fwdRamp = 0, fwdCruise = 0, revRamp = 0, revCruise = 0;
    const int rc = decel ? planner.Plan(1, 1000, 0, out.a, 0, out.a, out.a, out.v, out.a, 0, &fwdRamp, &fwdCruise,
                                        &revRamp, &revCruise)
                         : planner.Plan(0, 0, 0, out.a, out.v, out.a, out.a, 0, out.a, 1000, &fwdRamp, &fwdCruise,
                                        &revRamp, &revCruise);
    if (rc != 0)
        return out;
    out.rampEnd = decel ? revRamp : fwdRamp;
    out.cruiseEnd = decel ? revCruise : fwdCruise;
    out.planned = true;
    const std::uint16_t slot = decel ? 1 : 0;
    // Both ends are included, which gives width + 1 samples. Position, velocity and acceleration
    // of the plan go to the speed, acceleration and jerk curves.
    for (int i = 0; i <= width; ++i) {
        float p = 0, v = 0, a = 0;
        planner.Sample(slot, float(i), &p, &v, &a);
        out.speed.push_back(p);
        out.accel.push_back(v);
        out.jerk.push_back(a);
    }
    return out;
}

tagChartRange g_PreviewRange(const tagRampPreview& side, bool decel, int chart)
{
    const std::vector<float>& values = chart == 0 ? side.speed : chart == 1 ? side.accel : side.jerk;
    double lo = 0, hi = 0;
    if (!values.empty()) {
        const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
        lo = *mn;
        hi = *mx;
    }
    tagChartRange r;
    // Speed from 0 to 1000 gives a range of -50 to 1050, so the curve keeps clear of the chart's
    // edges.
    if (chart == 0) {
        r = {-0.05 * hi, 1.05 * hi};
    } else if (chart == 1) {
        // The deceleration curve never rises above 0: its range mirrors the acceleration chart's.
        r = decel ? tagChartRange{-1.2 * std::abs(lo), 0.05 * std::abs(lo)} : tagChartRange{-0.05 * hi, 1.2 * hi};
    } else {
        r = {1.05 * lo, 1.05 * hi};
    }
    // No samples, or a curve that is zero throughout, gives equal limits; 0 to 0 becomes -1 to 1.
    if (!(r.max > r.min))
        r = {r.min - 1, r.max + 1};
    return r;
}

}  // namespace motion
