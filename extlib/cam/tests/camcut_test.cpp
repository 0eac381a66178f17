// The cut cycles as key points: the flying-shear and chasing-cut channel cycles with and without
// dwell, and the two instructions' four-, five- and six-point profiles.
#include "extlib/cam/camcut.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {
// The type belongs to the segment that ends at the point, so the first point carries 0 without
// describing a segment.
struct ExpectedPoint {
    double master, slave, ratio;
    int type;
};

// The size assertion leaves this helper at once, which keeps the loop from indexing past the end
// of a shorter result. It does not end the calling test.
void ExpectPoints(const CamLines& got, std::initializer_list<ExpectedPoint> want, const char* what, double tol = 1e-6)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    size_t i = 0;
    for (const ExpectedPoint& w : want) {
        EXPECT_NEAR(got[i].dMasterPos, w.master, tol) << what << " point " << i;
        EXPECT_NEAR(got[i].dSlavePos, w.slave, tol) << what << " point " << i;
        EXPECT_NEAR(got[i].dSpeedRatio, w.ratio, tol) << what << " point " << i;
        EXPECT_EQ(got[i].byLineType, w.type) << what << " point " << i;
        ++i;
    }
}

// The base order behind the flying-shear cases: the zone of 36 degrees is a tenth of the 1000 mm
// order, thus 100 mm, and two knives on a 200 mm diameter stand 314.16 mm and 5000 pulses apart.
tagFlyCutInput FlyInput(double dwell)
{
    tagFlyCutInput in;
    in.dOrderLength = 1000;
    in.dSyncAngle = 36;
    in.dDwellAngle = dwell;
    in.dCompensation = 1;
    in.dStartRatio = 1.5;
    in.dKnifeDiameter = 200;
    in.nKnifeCount = 2;
    in.nKnifePulses = 10000;
    in.dFeedDiameter = 100;
    in.nFeedPulses = 3600;
    return in;
}
}  // namespace

TEST(CutCycles, FlyingShearDwellGivesFourOrSixPoints)
{
    // Ls 100, Lk 314.15926, P 5000, k Lk/P; A = (Lk - Ls)/2/k.
    const double Lk = 200 * dCutPi / 2, k = Lk / 5000, A = (Lk - 100) / 2 / k, B = 5000 - A;
    // M is the feed pulses of one cut, about 11459, u those of one degree, and Ms those of the 100
    // mm zone. The zone lies around 180 degrees, hence 162 and 198 below.
    const double M = 3600 * 1000 / (dCutPi * 100), u = M / 360, Ms = 100 * 3600 / (dCutPi * 100);
    // Slave pulses over master pulses within the zone: about 1591.5 / 1145.9 = 1.389.
    const double R = (5000 - 2 * A) / Ms;
    tagCutCycle c;
    ASSERT_EQ(g_FlyCutCycle(FlyInput(0), c), CutFault::None);
    ExpectPoints(c.points, {{0, 0, 1.5, 0}, {u * 162, A, R, 1}, {u * 198, B, R, 0}, {M, 5000, 1.5, 1}}, "dwell 0");
    EXPECT_NEAR(c.dMasterLength, M, 1e-9);
    EXPECT_EQ(c.dSlaveHigh, 10000);
    // The same output object is passed again, so the size check also proves that the old points
    // are replaced. With a dwell the cycle begins and ends at rest, and the start ratio of 1.5 no
    // longer appears; 20 degrees split into 0..10 and 350..360.
    ASSERT_EQ(g_FlyCutCycle(FlyInput(20), c), CutFault::None);
    ExpectPoints(
        c.points,
        {{0, 0, 0, 0}, {u * 10, 0, 0, 0}, {u * 162, A, R, 1}, {u * 198, B, R, 0}, {u * 350, 5000, 0, 1}, {M, 5000, 0, 0}},
        "dwell 20");
}

TEST(CutCycles, FlyingShearRefusals)
{
    const struct {
        const char* what;
        void (*change)(tagFlyCutInput&);
        CutFault fault;
    } cases[] = {
        {"unused order", [](tagFlyCutInput& i) { i.dOrderLength = 0.009; }, CutFault::Unused},
        {"negative order", [](tagFlyCutInput& i) { i.dOrderLength = -5; }, CutFault::Unused},
        {"knife pitch",
         [](tagFlyCutInput& i) {
             // One knife on 100 mm leaves an arc of 314.16 mm, while 120 degrees of the 1000 mm
             // order make a zone of 333.3 mm.
             i.dKnifeDiameter = 100;
             i.nKnifeCount = 1;
             i.dSyncAngle = 120;
         },
         CutFault::KnifePitch},
        {"fixed at half the zone",
         [](tagFlyCutInput& i) {
             // Half the 100 mm zone is 50, and the limit itself is refused; the case with 50.01
             // below passes.
             i.nCutType = 2;
             i.dFixedLength = 50;
         },
         CutFault::FixedLength},
        {"fixed at the order length",
         [](tagFlyCutInput& i) {
             i.nCutType = 1;
             i.dFixedLength = 1000;
         },
         CutFault::FixedLength},
        {"fixed just above half",
         [](tagFlyCutInput& i) {
             i.nCutType = 2;
             i.dFixedLength = 50.01;
         },
         CutFault::None},
        {"no knives", [](tagFlyCutInput& i) { i.nKnifeCount = 0; }, CutFault::Geometry},
        {"no feed roll", [](tagFlyCutInput& i) { i.dFeedDiameter = 0; }, CutFault::Geometry},
        {"fewer pulses than knives", [](tagFlyCutInput& i) { i.nKnifePulses = 1; }, CutFault::KnifePulses},
    };
    // Each case changes a fresh copy of the valid order, so the expected fault can come from that
    // change alone.
    for (const auto& c : cases) {
        tagFlyCutInput in = FlyInput(0);
        c.change(in);
        tagCutCycle out;
        EXPECT_EQ(g_FlyCutCycle(in, out), c.fault) << c.what;
    }
    // A fixed length before the cut shifts the synchronous run back by its pulses.
    tagFlyCutInput in = FlyInput(0);
    tagCutCycle plain, shifted;
    ASSERT_EQ(g_FlyCutCycle(in, plain), CutFault::None);
    in.nCutType = 1;
    in.dFixedLength = 200;
    ASSERT_EQ(g_FlyCutCycle(in, shifted), CutFault::None);
    const double k = (200 * dCutPi / 2) / 5000;
    // At 0.0628 mm a pulse, 200 mm are about 3183 pulses, added to the start of the synchronous
    // run.
    EXPECT_NEAR(shifted.points[1].dSlavePos - plain.points[1].dSlavePos, 200 / k, 1e-6);
}

TEST(CutCycles, ChasingCutFiveOrSixPoints)
{
    // The carriage moves 100 pulses per mm, so a start at 50 mm and a run of 300 mm give slave
    // positions 5000 and 35000. On the master the run goes from 100 to 400 mm of 1000, which is
    // M/10 to 0.4 M.
    tagChaseCutInput in;
    in.dOrderLength = 1000;
    in.dTravelPerRev = 100;
    in.nCarriagePulses = 10000;
    in.dSlaveSyncStart = 50;
    in.dSyncDistance = 300;
    in.dCompensation = 1;
    in.dFeedDiameter = 100;
    in.dMasterSyncStart = 100;
    in.nFeedPulses = 3600;
    const double M = 3600 * 1000 / (dCutPi * 100), u = M / 360;
    const double R = 30000 / (300 * 3600 / (dCutPi * 100));
    tagCutCycle c;
    ASSERT_EQ(g_ChaseCutCycle(in, c), CutFault::None);
    ExpectPoints(c.points, {{0, 0, 0, 0}, {M / 10, 5000, R, 1}, {M * 0.4, 35000, R, 0}, {M, 0, 0, 1}}, "dwell 0");
    in.dDwellAngle = 20;
    ASSERT_EQ(g_ChaseCutCycle(in, c), CutFault::None);
    ExpectPoints(
        c.points,
        {{0, 0, 0, 0}, {u * 10, 0, 0, 0}, {M / 10, 5000, R, 1}, {M * 0.4, 35000, R, 0}, {u * 350, 0, 0, 1}, {M, 0, 0, 0}},
        "dwell 20");
    // The room before the run is 100 mm and after it 600 mm. The smaller one bounds half the
    // dwell: 100 of 1000 mm is 36 degrees, so 72 in total. A run starting at 0 leaves no room at
    // all.
    EXPECT_DOUBLE_EQ(g_ChaseCutDwellLimit(1000, 100, 300), 72);
    EXPECT_DOUBLE_EQ(g_ChaseCutDwellLimit(500, 0, 100), 0);
    in.dTravelPerRev = 0;
    EXPECT_EQ(g_ChaseCutCycle(in, c), CutFault::Geometry);
    // The travel is restored first, so that the second refusal rests on the feed diameter alone.
    in.dTravelPerRev = 100;
    in.dFeedDiameter = 0;
    EXPECT_EQ(g_ChaseCutCycle(in, c), CutFault::Geometry);
}

TEST(CutCycles, RotaryCutInstructionProfiles)
{
    // Starting inside the zone, the slave follows 1:1 for 50, covers the other 400 within 100 of
    // master travel, and follows 1:1 again for the last 50.
    tagCutCycle c = g_RotaryCutCycle(200, 500, 100, 1, 1);
    ExpectPoints(c.points, {{0, 0, 1, 0}, {50, 50, 1, 0}, {150, 450, 1, 1}, {200, 500, 1, 0}}, "mode 1");
    EXPECT_EQ(c.dMasterLength, 200);
    EXPECT_EQ(c.dSlaveLow, 0);
    EXPECT_EQ(c.dSlaveHigh, 500);
    // g 4, Vm 1 + 15/8 * 3.
    c = g_RotaryCutCycle(200, 500, 100, 1, 0);
    ExpectPoints(c.points, {{0, 0, 6.625, 0}, {50, 200, 1, 1}, {150, 300, 1, 0}, {200, 500, 6.625, 1}}, "mode 0");
    // The knife would run backwards: it rests instead.
    EXPECT_NEAR(g_RotaryCutMiddleRatio(500, 200, 50, 1.1), -0.358, 1e-3);
    c = g_RotaryCutCycle(500, 200, 50, 1.1, 0);
    ASSERT_EQ(c.points.size(), 6u);
    // Half of the remaining slave travel is 72.5. A run-up from rest to 1.1 averages 0.55 and so
    // takes 131.82 of the master; 225 - 131.82 is left for the rest.
    EXPECT_NEAR(c.points[1].dMasterPos, 93.18, 0.01);
    EXPECT_EQ(c.points[1].dSlavePos, 0);
    EXPECT_EQ(c.points[1].dSpeedRatio, 0);
    c = g_RotaryCutCycle(500, 200, 50, 1.1, 1);
    ASSERT_EQ(c.points.size(), 6u);
    // Starting in the zone puts the rest in the middle of the cycle, with both of its ends at half
    // the slave length of 200.
    EXPECT_NEAR(c.points[2].dSlavePos, 100, 1e-9);
    EXPECT_NEAR(c.points[3].dSlavePos, 100, 1e-9);
    EXPECT_EQ(g_RotaryCutMiddleRatio(100, 500, 100, 1), 0);  // both ends of the run-up coincide
}

TEST(CutCycles, ChasingCutInstructionProfiles)
{
    tagCutCycle c = g_ChasingCutCycle(400, 200, 100, 1, 100, 0);
    // The run-up and the slowing-down each cover 50 of the slave in 100 of the master, a mean
    // ratio of 0.5. The return from 200 to 0 has the last 100 to itself.
    ExpectPoints(c.points, {{0, 0, 0, 0}, {100, 50, 1, 1}, {200, 150, 1, 0}, {300, 200, 0, 1}, {400, 0, 0, 1}}, "mode 0");
    EXPECT_EQ(c.dSlaveLow, 0);
    EXPECT_EQ(c.dSlaveHigh, 200);
    c = g_ChasingCutCycle(400, 200, 100, 1, 100, 1);
    ExpectPoints(c.points, {{0, 0, 1, 0}, {100, 100, 1, 0}, {150, 125, 0, 1}, {350, -25, 0, 1}, {400, 0, 1, 1}}, "mode 1");
    // Position 0 is the start of the synchronous run in this mode, so the run-up comes from below
    // it and the preview range must reach negative values.
    EXPECT_EQ(c.dSlaveLow, -25);
    EXPECT_EQ(c.dSlaveHigh, 125);
    c = g_ChasingCutCycle(1000, 200, 100, 1, 100, 0);
    // The return ends at 700, and the carriage waits at 0 until the cut length of 1000 is reached.
    ExpectPoints(c.points, {{0, 0, 0, 0}, {100, 50, 1, 1}, {200, 150, 1, 0}, {300, 200, 0, 1}, {700, 0, 0, 1}, {1000, 0, 0, 0}},
                 "long mode 0");
    c = g_ChasingCutCycle(1000, 200, 100, 1, 100, 1);
    ExpectPoints(c.points,
                 {{0, 0, 1, 0}, {100, 100, 1, 0}, {200, 150, 0, 1}, {600, -50, 0, 1}, {900, -50, 0, 0}, {1000, 0, 1, 1}},
                 "long mode 1");
    // The wait lies between 600 and 900 at -50, ahead of the run-up to the next cut.
    EXPECT_EQ(c.dSlaveLow, -50);
    EXPECT_EQ(c.dSlaveHigh, 150);
}

TEST(CutCycles, RatiosAreTheSampledExtremes)
{
    // The extremes are searched again by hand in the samples, so the test does not rely on the
    // ones the sampling gathers itself. The start values lie far outside the ratios, so the first
    // sample replaces both.
    const tagCutCycle c = g_RotaryCutCycle(200, 500, 100, 1, 1);
    const tagCutRatios r = g_CutCycleRatios(c);
    CamLines samples;
    tagCamExtremes ext;
    g_CalcCamSamples(c.points, c.dMasterLength, samples, ext);
    double hi = -1e9, lo = 1e9;
    for (const tagCamLine& s : samples) {
        hi = std::max(hi, s.dSpeedRatio);
        lo = std::min(lo, s.dSpeedRatio);
    }
    EXPECT_DOUBLE_EQ(r.dMax, hi);
    EXPECT_DOUBLE_EQ(r.dMin, lo);
    // The peak is 6.625, halfway through the quintic run; the ratio of 1 in the synchronous parts
    // is the lowest.
    EXPECT_GT(r.dMax, 6);  // the run between the synchronous parts is fast
    EXPECT_DOUBLE_EQ(r.dMin, 1);
}
