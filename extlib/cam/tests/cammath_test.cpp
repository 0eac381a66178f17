/*
 * Checks the cam curve arithmetic against values that can be worked out by hand, from single
 * segments up to whole tables. The first tests sample one segment and look at the samples and at
 * the speed and acceleration records gathered with them. The sampler tests then run lists of
 * points, and the later ones turn records and samples into plot ranges, and ranges into pixels and
 * handle hits. The last two cover the rules for a stored table and the value at a master position.
 * Each test builds its own points through the helper below, so no state passes from one test to
 * another.
 */
#include "extlib/cam/cammath.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {
// The type belongs to the segment that ends at the point, not to the one that leaves it: in the
// tests below a line point followed by a curve point gives a curve. The first point's type
// therefore shapes nothing.
tagCamLine Pt(double m, double s, double v, std::uint8_t type = emCamCurve)
{
    return {m, s, v, 0.0, type};
}

// Seeds both speed records with the first point, so that they start from a speed the curve really
// has. The acceleration records keep their defaults.
tagCamExtremes StartExtremes(const tagCamLine& first)
{
    tagCamExtremes e;
    e.minSpeed = e.maxSpeed = {first.dMasterPos, first.dSpeedRatio};
    return e;
}
}  // namespace

TEST(CamCurve, QuinticFromRestToRest)
{
    const tagCamLine a = Pt(0, 0, 0), b = Pt(100, 100, 0);
    CamLines s;
    auto e = StartExtremes(a);
    g_CalcCamSegment(a, b, s, e, 20);
    // An assertion that ends the test, because the lines below index sample 10. Twenty steps give
    // 21 samples, both ends included, which puts sample 10 at the middle.
    ASSERT_EQ(s.size(), 21u);
    EXPECT_DOUBLE_EQ(s[10].dSlavePos, 50.0);
    // A rest-to-rest quintic has the speed 30t²(1-t)² times the mean slope. At t = 0.5 that is
    // 30/16 = 1.875, and the slope here is 100/100 = 1.
    EXPECT_DOUBLE_EQ(s[10].dSpeedRatio, 1.875);
    EXPECT_NEAR(s.front().dAccRatio, 0.0, 1e-12);
    EXPECT_NEAR(s.back().dAccRatio, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(s.back().dSlavePos, 100.0);
    EXPECT_EQ(s[10].byLineType, emCamCurve);
    // The largest speed stands in the middle; the smallest (0) is taken by the later end.
    EXPECT_DOUBLE_EQ(e.maxSpeed.dMasterPos, 50.0);
    EXPECT_DOUBLE_EQ(e.minSpeed.dMasterPos, 100.0);

    // The direct calculation at one master position must agree with sample 10 above, which stands
    // at the same place.
    tagCamLine at;
    g_CalcCamPointAt(a, b, at, 50);
    EXPECT_DOUBLE_EQ(at.dSlavePos, 50.0);
    EXPECT_DOUBLE_EQ(at.dSpeedRatio, 1.875);
    EXPECT_EQ(at.byLineType, emCamCurve);
}

TEST(CamCurve, SpansAndStraightQuintic)
{
    struct Case {
        // Spans on both sides of the shortest one that is sampled: 0.009 gives nothing, while 0.01
        // already gets the full 21 samples.
        double span;
        size_t samples;
    } cases[] = {{0.009, 0}, {0.01, 21}, {1.0, 21}};
    for (const auto& c : cases) {
        CamLines s;
        tagCamExtremes e = StartExtremes(Pt(0, 0, 3));
        g_CalcCamSegment(Pt(0, 0, 3), Pt(c.span, 1, 0), s, e, 20);
        EXPECT_EQ(s.size(), c.samples) << c.span;
        // A segment too short to sample must leave the records as they were: the speed stays at
        // the seeded 3 and the acceleration at 0.
        if (c.samples == 0) {
            EXPECT_EQ(e.maxSpeed.dValue, 3);
            EXPECT_EQ(e.minAcc.dValue, 0);
        }
    }
    // Equal speed ratios at the slope: a straight line with zero acceleration.
    CamLines s;
    // The slope is 20/10 = 2, the same as the speed ratio at both ends, so the quintic has nothing
    // to bend.
    tagCamExtremes e = StartExtremes(Pt(0, 0, 2));
    g_CalcCamSegment(Pt(0, 0, 2), Pt(10, 20, 2), s, e, 20);
    for (const auto& p : s) {
        EXPECT_NEAR(p.dSpeedRatio, 2.0, 1e-12);
        EXPECT_NEAR(p.dAccRatio, 0.0, 1e-12);
        EXPECT_NEAR(p.dSlavePos, 2 * p.dMasterPos, 1e-9);
    }
    // Ties: the later sample holds the record.
    EXPECT_DOUBLE_EQ(e.maxSpeed.dMasterPos, 10.0);
}

TEST(CamCurve, RoundToInt)
{
    // Halves go away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3; neither truncation
    // nor rounding to even would pass.
    const std::pair<double, int> cases[] = {{0.5, 1}, {0.49, 0}, {-0.5, -1}, {-0.49, 0}, {2.5, 3}, {-2.5, -3}, {0, 0}};
    for (auto [x, want] : cases)
        EXPECT_EQ(g_RoundToInt(x), want) << x;
}

TEST(CamSampler, SegmentCountsAndSteps)
{
    // A tiny quintic segment (0.1 % of the length) still gets 21 samples; a straight segment after a
    // straight one shows the speed step.
    const CamLines pts = {Pt(0, 0, 0, emCamLine), Pt(1, 1, 0), Pt(500, 100, 1, emCamLine), Pt(1000, 300, 0.4, emCamLine)};
    // The quintic over 0.1 % of the length: int(4) is below 20.
    CamLines s;
    tagCamExtremes e;
    g_CalcCamSamples(pts, 1000, s, e);
    // 21 (the tiny quintic) + 2 (straight after a quintic) + 3 (straight after straight)
    EXPECT_EQ(s.size(), 21u + 2u + 3u);
    // The last three samples belong to the final straight segment. The first carries the old speed
    // 1.0, the second the new one at the same master position 500, and the third is the segment's
    // end. The new speed is (300 - 100) / (1000 - 500) = 0.4.
    const size_t step = s.size() - 3;
    EXPECT_DOUBLE_EQ(s[step].dSpeedRatio, 1.0);
    EXPECT_DOUBLE_EQ(s[step + 1].dSpeedRatio, 0.4);
    EXPECT_DOUBLE_EQ(s[step + 1].dMasterPos, 500.0);
    EXPECT_EQ(s.back().byLineType, emCamLine);
    // Straight ends reset acceleration records that were not already past 0.
    EXPECT_LE(e.minAcc.dValue, 0.0);
    EXPECT_GE(e.maxAcc.dValue, 0.0);
}

TEST(CamSampler, FullCycleAndOnlyStraight)
{
    CamLines s;
    tagCamExtremes e;
    // One quintic over the whole master length gets 4000 steps, hence 4001 samples. A shorter one
    // gets its share of the 4000, but not fewer than 20 steps.
    g_CalcCamSamples({Pt(0, 0, 0, emCamLine), Pt(360, 100, 0)}, 360, s, e);
    EXPECT_EQ(s.size(), 4001u);
    // Only straight segments: the acceleration records stay (last master, 0).
    g_CalcCamSamples({Pt(0, 0, 1, emCamLine), Pt(10, 10, 1, emCamLine), Pt(20, 20, 1, emCamLine)}, 20, s, e);
    EXPECT_EQ(e.maxAcc.dValue, 0);
    EXPECT_EQ(e.maxAcc.dMasterPos, 20);
    EXPECT_EQ(e.minAcc.dMasterPos, 20);
    // With both acceleration records at 0 there is nothing to scale by, and the range falls back
    // to 40 each way.
    EXPECT_EQ(g_CamAccRange(e).dTop, 40);
}

TEST(CamRanges, SpeedAndAcceleration)
{
    struct Case {
        // The range is symmetric and reaches 1.5 times the larger magnitude: for -4 and 2 that is
        // 4 * 1.5 = 6. When both records are 0 it is 10 each way, so the panel never has zero
        // height in value.
        double minV, maxV, bottom, top;
    } speed[] = {{0, 0, -10, 10}, {-1, 2, -3, 3}, {-4, 2, -6, 6}, {-2, 2, -3, 3}, {-1, 0, -1.5, 1.5}};
    for (const auto& c : speed) {
        tagCamExtremes e;
        e.minSpeed.dValue = c.minV;
        e.maxSpeed.dValue = c.maxV;
        const auto r = g_CamSpeedRange(e);
        EXPECT_EQ(r.dBottom, c.bottom) << c.minV << " " << c.maxV;
        EXPECT_EQ(r.dTop, c.top) << c.minV << " " << c.maxV;
    }
    // The same rule of 1.5 times holds for acceleration, with 40 in place of 10 for the flat case.
    Case acc[] = {{0, 0, -40, 40}, {-1, 2, -3, 3}, {-4, 2, -6, 6}, {-2, 2, -3, 3}};
    for (const auto& c : acc) {
        tagCamExtremes e;
        e.minAcc.dValue = c.minV;
        e.maxAcc.dValue = c.maxV;
        const auto r = g_CamAccRange(e);
        EXPECT_EQ(r.dBottom, c.bottom) << c.minV << " " << c.maxV;
        EXPECT_EQ(r.dTop, c.top) << c.minV << " " << c.maxV;
    }
    // The first sample is by far the largest, so counting it by mistake would show as 900 in the
    // results below.
    const CamLines samples = {Pt(0, 900, 0), Pt(1, 50, 0), Pt(2, 120, 0)};
    const tagCamRange given{-20, 100};
    EXPECT_EQ(g_CamPositionRange(given, CamRangeMode::Fixed, samples).dTop, 100);
    EXPECT_EQ(g_CamPositionRange(given, CamRangeMode::Raised, samples).dTop, 120);  // the first sample does not count
    EXPECT_EQ(g_CamPositionRange(given, CamRangeMode::Raised, samples).dBottom, -20);
    // The symmetric mode mirrors the largest counted sample, 120, to the bottom and does not keep
    // the given -20.
    EXPECT_EQ(g_CamPositionRange(given, CamRangeMode::Symmetric, samples).dBottom, -120);
}

TEST(CamGeometry, PanelsPixelsAndHandles)
{
    // The numbers divide evenly: three panels of 80 with gaps of 20 and margins of 12 make 304 in
    // height, and the plot runs from x = 40 to 380. Master 50 of 100 is then 40 + 170 = 210.
    const auto g = CCamPlotGeometry::Make(400, 304, 100, {tagCamRange{0, 100}, tagCamRange{-10, 10}, tagCamRange{-40, 40}});
    EXPECT_EQ(g.dLeft, 40);
    EXPECT_EQ(g.dPlotWidth, 340);
    EXPECT_EQ(g.dPanelHeight, 80);
    EXPECT_EQ(g.top[0], 12);
    EXPECT_EQ(g.bottom[0], 92);
    EXPECT_EQ(g.top[2], 212);
    EXPECT_EQ(g.bottom[2], 292);
    EXPECT_EQ(g.zero[0], 92);   // range 0..100: zero at the bottom
    EXPECT_EQ(g.zero[1], 152);  // symmetric: zero in the middle
    EXPECT_EQ(g.XOf(50), 210);
    EXPECT_EQ(g.YOf(0, 50), 52);
    EXPECT_DOUBLE_EQ(g.MasterAt(210), 50);
    EXPECT_DOUBLE_EQ(g.ValueAt(0, 52), 50);
    // The last argument widens each panel by that many pixels. A y of 10 lies within 4 of the top
    // at 12, but 100 lies in the gap between 92 and 112, too far from either edge.
    EXPECT_EQ(g.PanelAt(10, 4), 0);
    EXPECT_EQ(g.PanelAt(100, 4), -1);

    const CamLines pts = {Pt(0, 0, 0, emCamLine), Pt(50, 50, 0), Pt(100, 100, 5)};
    // The handle of point 1 is drawn at (210, 52). Three pixels off in both directions still hits
    // it, five pixels off in x does not.
    EXPECT_EQ(g_HitCamPositionHandle(pts, g, 213, 49, true), 1);
    EXPECT_EQ(g_HitCamPositionHandle(pts, g, 215, 52, true), -1);
    EXPECT_EQ(g_HitCamPositionHandle(pts, g, 40, 92, true), -1);  // the first point is fixed
    EXPECT_EQ(g_HitCamPositionHandle(pts, g, 40, 92, false), 0);
    // Speed handles lie in panel 1. The last point stands at x = 380, the right edge of the plot.
    EXPECT_EQ(g_HitCamSpeedHandle(pts, g, 380, g.YOf(1, 5)), 2);

    // A zero master length puts everything at the left instead of dividing by it.
    const auto flat = CCamPlotGeometry::Make(400, 304, 0, g.range);
    EXPECT_EQ(flat.XOf(10), 40);
}

TEST(CamTable, RulesOfAStoredTable)
{
    const CamLines good = {Pt(0, 0, 0, emCamLine), Pt(50, 50, 0), Pt(100, 0, 0)};
    struct Case {
        CamLines pts;
        double len, lo, hi;
        // The first fault expected for the row. Some rows break more than one rule: the 362 equal
        // points are also out of order, so the count has to be judged before the order.
        CamTableFault want;
    } cases[] = {
        {good, 100, 0, 100, CamTableFault::None},
        {good, 0, 0, 100, CamTableFault::BadLength},
        {good, NAN, 0, 100, CamTableFault::BadLength},
        {{Pt(0, 0, 0)}, 100, 0, 100, CamTableFault::PointCount},
        {CamLines(362, Pt(0, 0, 0)), 100, 0, 100, CamTableFault::PointCount},
        {{Pt(0, 0, 0), Pt(50, 1, 0), Pt(50, 2, 0), Pt(100, 0, 0)}, 100, 0, 100, CamTableFault::Order},
        {{Pt(0, 0, 0), Pt(60, 1, 0), Pt(50, 2, 0), Pt(100, 0, 0)}, 100, 0, 100, CamTableFault::Order},
        {{Pt(0, 0, 0), Pt(50, 1, 0, 7), Pt(100, 0, 0)}, 100, 0, 100, CamTableFault::LineType},
        {{Pt(0, 0, 0), Pt(50, INFINITY, 0), Pt(100, 0, 0)}, 100, 0, 100, CamTableFault::BadValue},
        {good, 120, 0, 100, CamTableFault::LastPoint},
        {good, 100, 100, 100, CamTableFault::SlaveRange},
    };
    // The index is printed on failure, since the rows carry no names.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(g_CheckCamTable(cases[i].pts, cases[i].len, cases[i].lo, cases[i].hi), cases[i].want) << i;
}

TEST(CamTable, ValueAtFollowsTheSegments)
{
    const CamLines pts = {Pt(0, 0, 0, emCamLine), Pt(50, 100, 0), Pt(100, 0, -2, emCamLine)};
    struct Case {
        // Positions before the first point and behind the last one take the value of that end
        // point, as -5 and 120 show. At 25 the rest-to-rest curve is halfway up by symmetry, which
        // gives 50.
        double x, slave;
    } cases[] = {{-5, 0}, {0, 0}, {25, 50}, {50, 100}, {75, 50}, {100, 0}, {120, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(g_CamValueAt(pts, c.x).dSlavePos, c.slave, 1e-9) << c.x;
    // On a straight segment the speed ratio is its slope, (0 - 100) / (100 - 50) = -2.
    EXPECT_DOUBLE_EQ(g_CamValueAt(pts, 75).dSpeedRatio, -2.0);
}
