// The trapezoidal planner of the motion page and the ramp preview on it.
#include "config/ethercat/motionslave/profileplanner.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

using motion::CProfilePlanner;

namespace {

// One sample of a planned move, in the order in which Sample returns its values.
struct PlannerTriple {
    float p, v, a;
};

// The -99 prefill is a value none of the planned moves reach, so a Sample call that writes nothing
// can be told from one that writes zeros.
PlannerTriple PlannerAt(const CProfilePlanner& planner, std::uint16_t slot, float t)
{
    PlannerTriple r{-99, -99, -99};
    planner.Sample(slot, t, &r.p, &r.v, &r.a);
    return r;
}

// Gives both directions the same acceleration and velocity and leaves the spare parameters at 0.
// out receives the ramp end and cruise end of the forward move in 0 and 1, and of the reverse move
// in 2 and 3.
int PlannerMove(CProfilePlanner& planner, std::uint16_t slot, float start, float target, float acc, float vel,
             float out[4])
{
    return planner.Plan(slot, start, 0, acc, vel, 0, acc, vel, 0, target, &out[0], &out[1], &out[2], &out[3]);
}

}  // namespace

TEST(ProfilePlanner, ForwardAndReverseSampleTheTrapezoid)
{
    CProfilePlanner planner;
    EXPECT_EQ(planner.Init(), 0);
    float out[4] = {-1, -1, -1, -1};
    // Speed 20 at acceleration 2 takes 20 / 2 = 10 and covers 100. Both ramps cover 200, so the
    // remaining 800 are cruised in 40, which puts the phase ends at 10, 50 and 60.
    ASSERT_EQ(PlannerMove(planner, 0, 0, 1000, 2, 20, out), 0);
    EXPECT_FLOAT_EQ(out[0], 10);   // forward ramp end
    EXPECT_FLOAT_EQ(out[1], 50);   // forward cruise end
    EXPECT_EQ(out[2], -1);         // the reverse outputs stay
    EXPECT_EQ(out[3], -1);
    const motion::tagMotionProfile& s = planner.Slot(0);
    // The mode tells what a slot holds: 3 after a forward plan, 4 after a reverse one and 0 once a
    // refusal has cleared it.
    EXPECT_EQ(s.mode, 3);
    EXPECT_FLOAT_EQ(s.rampTime, 10);
    EXPECT_FLOAT_EQ(s.cruiseTime, 40);
    EXPECT_FLOAT_EQ(s.t3, 60);
    EXPECT_FLOAT_EQ(planner.GetTotalTime(0), 60);

    // A time on a phase boundary belongs to the phase that starts there: t=10 already has
    // acceleration 0 and t=50 already has -2. At t=55 the remaining 5 of braking cover 0.5 * 2 *
    // 25 = 25, hence 975. Past the end the target is held at rest.
    const struct {
        float t;
        PlannerTriple want;
    } forward[] = {{-1, {0, 0, 0}}, {0, {0, 0, 0}}, {5, {25, 10, 2}}, {10, {100, 20, 0}}, {30, {500, 20, 0}},
                   {50, {900, 20, -2}}, {55, {975, 10, -2}}, {60, {1000, 0, 0}}, {70, {1000, 0, 0}}};
    for (const auto& c : forward) {
        const PlannerTriple got = PlannerAt(planner, 0, c.t);
        EXPECT_FLOAT_EQ(got.p, c.want.p) << "t=" << c.t;
        EXPECT_FLOAT_EQ(got.v, c.want.v) << "t=" << c.t;
        EXPECT_FLOAT_EQ(got.a, c.want.a) << "t=" << c.t;
    }

    // The same numbers backwards, in the other slot: the first slot keeps its plan.
    float rev[4] = {-1, -1, -1, -1};
    ASSERT_EQ(PlannerMove(planner, 1, 1000, 0, 2, 20, rev), 0);
    EXPECT_EQ(rev[0], -1);
    EXPECT_FLOAT_EQ(rev[2], 10);
    EXPECT_FLOAT_EQ(rev[3], 50);
    EXPECT_EQ(planner.Slot(1).mode, 4);
    // Two samples differ from the forward table. Before the start the position reads 0 and not the
    // start value 1000, and at t=0 the acceleration is already -2 where the forward move still
    // reports 0.
    const struct {
        float t;
        PlannerTriple want;
    } reverse[] = {{-1, {0, 0, 0}}, {0, {1000, 0, -2}}, {5, {975, -10, -2}}, {30, {500, -20, 0}},
                   {55, {25, -10, 2}}, {60, {0, 0, 0}}};
    for (const auto& c : reverse) {
        const PlannerTriple got = PlannerAt(planner, 1, c.t);
        EXPECT_FLOAT_EQ(got.p, c.want.p) << "t=" << c.t;
        EXPECT_FLOAT_EQ(got.v, c.want.v) << "t=" << c.t;
        EXPECT_FLOAT_EQ(got.a, c.want.a) << "t=" << c.t;
    }
    EXPECT_FLOAT_EQ(PlannerAt(planner, 0, 30).p, 500);

    EXPECT_EQ(planner.IsFinished(0, 60), 0);
    // The next float above 60 is finished while 60 itself is not, so the comparison with the total
    // time is strict.
    EXPECT_EQ(planner.IsFinished(0, std::nextafter(60.0f, 100.0f)), 1);
    // There are slots 0 and 1 only; any query for slot 2 answers 0 instead of failing.
    EXPECT_EQ(planner.IsFinished(2, 1000), 0);
    EXPECT_EQ(planner.GetTotalTime(2), 0);
}

TEST(ProfilePlanner, RefusalsAndWhatTheyLeave)
{
    CProfilePlanner planner;
    float out[4] = {};
    ASSERT_EQ(PlannerMove(planner, 0, 0, 1000, 2, 20, out), 0);
    ASSERT_EQ(PlannerMove(planner, 1, 0, 1000, 2, 20, out), 0);

    // Refused before anything is touched: the slot keeps its earlier plan.
    const struct {
        const char* name;
        std::uint16_t slot;
        float start, target, acc, vel, spare;
    } untouched[] = {
        {"slot 2", 2, 0, 1000, 2, 20, 0},        {"target equal to start", 0, 300, 300, 2, 20, 0},
        {"negative acceleration", 0, 0, 1000, -2, 20, 0}, {"negative start", 0, -1, 1000, 2, 20, 0},
        {"negative spare parameter", 0, 0, 1000, 2, 20, -1},
    };
    for (const auto& c : untouched) {
        EXPECT_EQ(planner.Plan(c.slot, c.start, c.spare, c.acc, c.vel, 0, c.acc, c.vel, 0, c.target, &out[0],
                               &out[1], &out[2], &out[3]),
                  1)
            << c.name;
        EXPECT_EQ(planner.Slot(0).mode, 3) << c.name;
        EXPECT_FLOAT_EQ(planner.GetTotalTime(0), 60) << c.name;
    }
    // A missing output pointer also counts as a refusal that leaves the slot alone.
    EXPECT_EQ(planner.Plan(0, 0, 0, 2, 20, 0, 2, 20, 0, 1000, &out[0], nullptr, &out[2], &out[3]), 1);
    EXPECT_EQ(planner.Slot(0).mode, 3);

    // Refused after clearing: the slot is no longer planned and samples nothing.
    const struct {
        const char* name;
        float start, target, acc, vel;
    } cleared[] = {
        {"velocity 40 not reached over 500", 0, 500, 2, 40},
        {"zero acceleration", 0, 500, 0, 20},
        {"zero velocity", 0, 500, 2, 0},
        {"reverse, velocity not reached", 500, 0, 2, 40},
    };
    for (const auto& c : cleared) {
        // A valid plan is put back before each case, so that mode 0 afterwards can only come from
        // the refused call.
        ASSERT_EQ(PlannerMove(planner, 1, 0, 1000, 2, 20, out), 0);
        EXPECT_EQ(PlannerMove(planner, 1, c.start, c.target, c.acc, c.vel, out), 1) << c.name;
        EXPECT_EQ(planner.Slot(1).mode, 0) << c.name;
        EXPECT_EQ(planner.GetTotalTime(1), 0) << c.name;
        const PlannerTriple got = PlannerAt(planner, 1, 5);
        EXPECT_EQ(got.p, -99) << c.name;   // nothing written
        // A cleared slot has total time 0, so time 1 lies past its end and it counts as finished,
        // unlike slot 2 above.
        EXPECT_EQ(planner.IsFinished(1, 1), 1) << c.name;
    }
    // The other direction's zero velocity does not matter.
    EXPECT_EQ(planner.Plan(0, 0, 0, 2, 20, 0, 0, 0, 0, 1000, &out[0], &out[1], &out[2], &out[3]), 0);
}

TEST(RampPreview, AccelerationSideOfTheDefaultChart)
{
    CProfilePlanner planner;
    // With width 300 and smoothing 0.5 the jerk phases are 300 * (1 - 0.5) / 2 = 75 steps long.
    // The area under the acceleration must be the speed change of 1000, so v * (300 - 75) = 1000
    // gives v = 1000 / 225, and a = v / 75.
    const motion::tagRampPreview side = motion::g_PlanRampPreview(planner, false, 0.5f, 0.5f, 300);
    ASSERT_TRUE(side.planned);
    EXPECT_NEAR(side.v, 1000.0 / 225, 1e-4);
    EXPECT_NEAR(side.a, 1000.0 / 225 / 75, 1e-6);
    EXPECT_FLOAT_EQ(side.rampEnd, 75);
    EXPECT_FLOAT_EQ(side.cruiseEnd, 225);
    // Both ends of the width are sampled, steps 0 to 300, which makes 301 points.
    ASSERT_EQ(side.speed.size(), 301u);
    ASSERT_EQ(side.accel.size(), 301u);
    ASSERT_EQ(side.jerk.size(), 301u);
    EXPECT_EQ(side.speed.front(), 0);
    EXPECT_NEAR(side.speed.back(), 1000, 1e-3);
    // A trapezoid of acceleration: up to v by the first marker, flat, down to 0 at the end.
    EXPECT_NEAR(side.accel[75], side.v, 1e-4);
    EXPECT_NEAR(side.accel[150], side.v, 1e-4);
    EXPECT_NEAR(side.accel[225], side.v, 1e-4);
    EXPECT_NEAR(side.accel[300], 0, 1e-4);
    EXPECT_FLOAT_EQ(side.jerk[10], side.a);
    EXPECT_FLOAT_EQ(side.jerk[150], 0);
    EXPECT_FLOAT_EQ(side.jerk[250], -side.a);

    // The last argument picks the curve: 0 speed, 1 acceleration, 2 jerk. The speed axis gets 5%
    // of 1000 as margin on both sides.
    const motion::tagChartRange speed = motion::g_PreviewRange(side, false, 0);
    EXPECT_NEAR(speed.min, -50, 1e-2);
    EXPECT_NEAR(speed.max, 1050, 1e-2);
    const motion::tagChartRange acc = motion::g_PreviewRange(side, false, 1);
    EXPECT_NEAR(acc.max, 1.2 * side.v, 1e-4);
    const motion::tagChartRange jerk = motion::g_PreviewRange(side, false, 2);
    EXPECT_NEAR(jerk.min, -1.05 * side.a, 1e-6);
    EXPECT_NEAR(jerk.max, 1.05 * side.a, 1e-6);
}

TEST(RampPreview, DecelerationSideAndWithoutSmoothing)
{
    CProfilePlanner planner;
    // Smoothing 0: the acceleration is a triangle and the jerk two blocks of W/2 steps.
    const motion::tagRampPreview tri = motion::g_PlanRampPreview(planner, true, 0.4f, 0.0f, 300);
    ASSERT_TRUE(tri.planned);
    EXPECT_FLOAT_EQ(tri.rampEnd, 150);
    EXPECT_FLOAT_EQ(tri.cruiseEnd, 150);
    EXPECT_EQ(tri.speed.front(), 1000);
    EXPECT_NEAR(tri.speed.back(), 0, 1e-3);
    // 150 negative and 150 positive steps out of 301 samples leave a single one with jerk 0.
    EXPECT_EQ(std::count_if(tri.jerk.begin(), tri.jerk.end(), [](float j) { return j < 0; }), 150);
    EXPECT_EQ(std::count_if(tri.jerk.begin(), tri.jerk.end(), [](float j) { return j > 0; }), 150);
    const auto lowest = *std::min_element(tri.accel.begin(), tri.accel.end());
    EXPECT_NEAR(lowest, -tri.v, 1e-4);
    EXPECT_EQ(std::count(tri.accel.begin(), tri.accel.end(), lowest), 1);   // no flat bottom
    const motion::tagChartRange dec = motion::g_PreviewRange(tri, true, 1);
    EXPECT_NEAR(dec.min, -1.2 * tri.v, 1e-4);
    EXPECT_NEAR(dec.max, 0.05 * tri.v, 1e-4);

    // The same side on the acceleration slot is unaffected.
    const motion::tagRampPreview acc = motion::g_PlanRampPreview(planner, false, 0.4f, 0.0f, 300);
    ASSERT_TRUE(acc.planned);
    // The deceleration preview was planned as a reverse move in slot 1, and planning the
    // acceleration side afterwards must not disturb it.
    EXPECT_EQ(planner.Slot(1).mode, 4);

    // Nothing to plan: no ramp time, no width, or a smoothing that leaves no jerk phase.
    EXPECT_FALSE(motion::g_PlanRampPreview(planner, false, 0.0f, 0.5f, 300).planned);
    EXPECT_FALSE(motion::g_PlanRampPreview(planner, false, 0.5f, 0.5f, 0).planned);
    // Smoothing 1 makes the jerk phases 300 * (1 - 1) / 2 = 0 steps long, so no finite jerk could
    // reach v.
    EXPECT_FALSE(motion::g_PlanRampPreview(planner, false, 0.5f, 1.0f, 300).planned);
    const motion::tagRampPreview none = motion::g_PlanRampPreview(planner, false, 0.5f, 1.0f, 300);
    EXPECT_TRUE(none.speed.empty());
}
