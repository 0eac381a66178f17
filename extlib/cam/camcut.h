#pragma once
// The cut cycles of the flying shear and the chasing cut as cam key points: the channel
// parameter dialogs, the instruction wizards and the simulator build their tables here, so a
// preview and a running controller follow the same points.
#include "extlib/cam/cammath.h"

inline constexpr double dCutPi = 3.1415926;

// Flying-shear channel parameters (lengths in mm, angles in degrees) of one order.
struct tagFlyCutInput {
    double dOrderLength = 0;    // L
    double dSyncAngle = 0;      // S
    double dDwellAngle = 0;     // W
    double dCompensation = 1;   // C
    double dStartRatio = 0;     // V0
    double dKnifeDiameter = 0;  // D
    unsigned nKnifeCount = 1;   // N
    unsigned nKnifePulses = 0;  // Pk
    double dFeedDiameter = 0;   // Df
    unsigned nFeedPulses = 0;   // Pf
    int nCutType = 0;           // T: 0 middle, 1 fixed length before, 2 after the cut
    double dFixedLength = 0;    // F
};

enum class CutFault {
    None,
    Unused,       // order length below 0.01: nothing to build
    KnifePitch,   // the arc between two knives is not longer than the synchronous zone
    FixedLength,  // the fixed length is not between half the zone and the order length
    Geometry,     // a diameter, count or pulse number that makes the cycle meaningless
    KnifePulses,  // fewer knife pulses a revolution than knives: a knife pitch of no pulse
};

struct tagCutCycle {
    CamLines points;
    double dMasterLength = 0;  // master pulses (or mm) of one cut
    double dSlaveLow = 0;      // position range of the preview
    double dSlaveHigh = 0;
};

// The cycle of one flying-shear order: half the dwell at rest, a quintic run-up, the straight
// synchronous run centred on the cycle, a quintic run to the next knife, the other half of the
// dwell; four points without dwell, six with.
CutFault g_FlyCutCycle(const tagFlyCutInput& in, tagCutCycle& out);

// Chasing-cut channel parameters (mm, degrees) of one order.
struct tagChaseCutInput {
    double dOrderLength = 0;       // L
    double dTravelPerRev = 0;      // T
    unsigned nCarriagePulses = 0;  // P1
    double dSlaveSyncStart = 0;    // B
    double dSyncDistance = 0;      // D
    double dCompensation = 1;      // K
    double dDwellAngle = 0;        // W
    double dFeedDiameter = 0;      // D2
    double dMasterSyncStart = 0;   // A
    unsigned nFeedPulses = 0;      // P2
};

// The largest dwell (exclusive) an order leaves: half of it must end before the synchronous run
// and the other half begin after it.
double g_ChaseCutDwellLimit(double orderLength, double masterSyncStart, double syncDistance);
// The cycle of one chasing-cut order: five points without dwell, six with.
CutFault g_ChaseCutCycle(const tagChaseCutInput& in, tagCutCycle& out);

// The flying-shear instruction: cut length C, slave length of one revolution L, synchronous zone
// S, compensation K; mode 1 starts the cycle in the middle of the synchronous zone, mode 0 in the
// middle of the other part. Four points, or six when the knife would have to run backwards.
tagCutCycle g_RotaryCutCycle(double cutLength, double slaveLength, double syncLength, double k, int mode);
// Its middle speed ratio: below 0 the knife rests halfway instead.
double g_RotaryCutMiddleRatio(double cutLength, double slaveLength, double syncLength, double k);

// The chasing-cut instruction: cut length C, movement range R, synchronous zone S, compensation
// K, return coefficient RC; mode 1 starts with the synchronous run, mode 0 with the run-up.
// Six points when the cycle leaves the carriage time to wait, else five.
tagCutCycle g_ChasingCutCycle(double cutLength, double range, double syncLength, double k, int returnCoef, int mode);

// Why the parameters of a cut instruction cannot make a cycle, in the order they are checked.
enum class CutParamFault {
    None,
    ReturnCoef,    // return coefficient outside 40..500
    Compensation,  // K outside 0.8..1.2
    SyncZone,      // S x K not above 0
    SyncVsCut,     // S x K not below the cut length
    SyncVsSlave,   // S x K not below the slave length of one revolution
    SyncVsRange,   // S x K not below the movement range
    RangeVsCut,    // movement range not below the cut length
    Fit,           // the cycle with its run-up and return does not fit into the cut length
};
CutParamFault g_RotaryCutParamFault(double cutLength, double slaveLength, double syncLength, double k);
CutParamFault g_ChasingCutParamFault(double cutLength, double range, double syncLength, double k, long long returnCoef, int mode);

// Speed-ratio extremes of a cycle's samples.
struct tagCutRatios {
    double dMax = 0, dMin = 0;
};
tagCutRatios g_CutCycleRatios(const tagCutCycle& cycle);
