#pragma once
// The motion axes of the simulated controller as their process data show them: 32 axes, each
// with a position that a command moves along a straight line or round a circle, two axes at a
// time, as an interpolated move of a real controller would. Values are taken at any instant of
// the axes' own clock, so that samples show the path at their own times, not at the time they
// were read. Standard input drives them: "axis line <a> <b> <x0> <y0> <x1> <y1> <ms>",
// "axis circle <a> <b> <cx> <cy> <r> <ms>" (a circle repeats every ms), "axis stop".
#include "sim/controller/nxsampler.h"
#include "sim/devices/nxdevice.h"
#include <QElapsedTimer>
#include <array>
#include <cstdint>

class CNxAxes : public INxDevice, public INxAxisSource {
public:
    static constexpr int kAxisCount = 32;
    // The process-data items the axes answer (the others read 0).
    enum Item : int {
        emOutControlWord = 0, emOutTargetPosition = 1, emOutTargetVelocity = 2, emOutOperationMode = 4,
        emInStatusWord = 16, emInActPosition = 17, emInActVelocity = 18, emInActOperationMode = 20,
    };

    CNxAxes();
    // Nanoseconds of the axes' clock.
    qint64 NowNs() const override { return m_clock.nsecsElapsed(); }
    // Moves axes a and b from (x0, y0) to (x1, y1) in ms milliseconds, then holds there.
    bool DriveLine(int a, int b, double x0, double y0, double x1, double y1, double ms);
    // Moves axes a and b round the circle of centre (cx, cy) and radius r, one turn every ms
    // milliseconds, starting at angle 0 (cx + r, cy), until stopped.
    bool DriveCircle(int a, int b, double cx, double cy, double r, double ms);
    // Every axis holds where it is now.
    void Stop();
    // The raw word of an item of an axis at an instant of the axes' clock (0 for an unknown
    // axis or item).
    std::uint32_t Read(int axis, int item, qint64 atNs) const override;
    double Position(int axis, qint64 atNs) const;

    QString CommandPrefix() const override { return QStringLiteral("axis"); }
    bool HandleCommand(const QStringList& words, const NxSay& say) override;

private:
    enum class Kind { Hold, Line, Circle };
    struct Motion {
        Kind kind = Kind::Hold;
        int a = -1, b = -1;
        double p[4] = {};      // line: x0 y0 x1 y1; circle: cx cy r
        double ms = 1;
        qint64 startNs = 0;
    };
    // Position and velocity (units per second) of an axis at an instant.
    void State(int axis, qint64 atNs, double& pos, double& vel) const;
    bool Moving(int axis) const;

    QElapsedTimer m_clock;
    std::array<double, kAxisCount> m_hold{};
    Motion m_motion;
};
