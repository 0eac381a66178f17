#pragma once
// A planner of point-to-point moves with a trapezoidal velocity profile (constant acceleration,
// cruise, constant deceleration) in two independent slots, and the preview of the motion page
// that uses it to draw one side of an S-curve ramp: the planned position stands for the speed
// (0 to 1000 per mille of the maximum), its velocity for the acceleration and its acceleration for
// the jerk, stretched over as many steps as the chart is wide.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace motion {

// One profile slot; every quantity is single precision, as the controller's planner keeps it.
struct tagMotionProfile {
    int mode = 0;             // 0 not planned, 3 forward, 4 reverse
    float x0 = 0;             // start position
    float acc = 0;            // A: ramp acceleration (the deceleration ramp uses the same)
    float rampTime = 0;       // T1 = V / A
    float p1 = 0;             // position at the end of the acceleration ramp
    float vel = 0;            // V: cruise velocity
    float cruiseTime = 0;     // Tc
    float p2 = 0;             // position at the end of the cruise
    float target = 0;
    float t1 = 0, t2 = 0, t3 = 0;
    float total = 0;          // Tc + 2 T1
};

class CProfilePlanner {
public:
    static constexpr int kSlots = 2;

    int Init() { return 0; }
    // Plans slot: 0 planned, 1 refused. Refused without touching the slot: a slot of 2 or more, a
    // negative parameter, target equal to start, a missing output. Refused after clearing the
    // slot (left not planned): a velocity that the acceleration cannot reach over the distance,
    // or a zero acceleration or velocity in the direction of the move. The spare parameters are
    // only checked. Outputs: the ramp end (T1) and cruise end (T1 + Tc) of the direction moved;
    // the other direction's outputs are not written.
    int Plan(std::uint16_t slot, float start, float spare1, float fwdAcc, float fwdVel, float spare2, float revAcc,
             float revVel, float spare3, float target, float* fwdRampEnd, float* fwdCruiseEnd, float* revRampEnd,
             float* revCruiseEnd);
    // Position, velocity and acceleration at time t; writes nothing for a slot that is not planned
    // (or missing outputs). Always returns 0.
    float Sample(std::uint16_t slot, float t, float* pos, float* vel, float* acc) const;
    float GetTotalTime(std::uint16_t slot) const;
    // 1 when the slot's total time lies below t.
    int IsFinished(std::uint16_t slot, float t) const;

    const tagMotionProfile& Slot(int slot) const { return m_slots[size_t(slot)]; }

private:
    std::array<tagMotionProfile, kSlots> m_slots{};
};

// One side of the preview: the samples of the normalised ramp over width + 1 steps and where its
// jerk phases end and begin.
struct tagRampPreview {
    bool planned = false;
    int width = 0;
    float v = 0, a = 0;        // ramp velocity (per-mille steps) and acceleration
    float rampEnd = 0;         // d: end of the first jerk phase
    float cruiseEnd = 0;       // d + k: start of the second
    std::vector<float> speed, accel, jerk;   // one per step 0..width
};

// Plans and samples one side: the acceleration side on slot 0 (0 up to 1000), the deceleration
// side on slot 1 (1000 down to 0). rampTime: Ta or Td in seconds; smoothing: the share of it at
// constant acceleration (0 to 0.999); width: plot width in pixels. planned is false when the
// planner refuses (or the inputs give no ramp at all).
tagRampPreview g_PlanRampPreview(CProfilePlanner& planner, bool decel, float rampTime, float smoothing, int width);

// The fixed vertical range of one of the three charts of a side (0 speed, 1 acceleration or
// deceleration, 2 jerk) from the extent of its samples. A flat curve gets a small range around it
// so that it still shows.
struct tagChartRange {
    double min = 0, max = 0;
};
tagChartRange g_PreviewRange(const tagRampPreview& side, bool decel, int chart);

}  // namespace motion
