/*
 * Computes axis positions and velocities from a formula instead of stepping them. One motion at a
 * time is stored with its start time, and State evaluates it for whatever instant is asked, so
 * reading changes nothing. Axes outside the motion read their value in m_hold, which Stop fills in
 * when a motion ends or is replaced.
 */
#include "sim/devices/axes/nxaxes.h"
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {
bool AxisIndexOk(int axis) { return axis >= 0 && axis < CNxAxes::kAxisCount; }
std::uint32_t RoundToWord(double v)
{
    // Clamped before the cast, because converting a double outside the range of int32 is undefined
    // in C++.
    const double clamped = std::clamp(std::round(v), -2147483648.0, 2147483647.0);
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(clamped));
}
}

CNxAxes::CNxAxes() { m_clock.start(); }

bool CNxAxes::DriveLine(int a, int b, double x0, double y0, double x1, double y1, double ms)
{
    // An infinity or NaN in one term makes the whole sum non-finite, so one test covers all five
    // numbers. Writing !(ms > 0) also refuses NaN.
    if (!AxisIndexOk(a) || !AxisIndexOk(b) || a == b || !(ms > 0) || !std::isfinite(x0 + y0 + x1 + y1 + ms))
        return false;
    // The old motion is stopped before it is overwritten, since its axes' present positions can
    // only be worked out from it.
    Stop();
    m_motion = Motion{Kind::Line, a, b, {x0, y0, x1, y1}, ms, NowNs()};
    return true;
}

bool CNxAxes::DriveCircle(int a, int b, double cx, double cy, double r, double ms)
{
    if (!AxisIndexOk(a) || !AxisIndexOk(b) || a == b || !(ms > 0) || !(r >= 0) || !std::isfinite(cx + cy + r + ms))
        return false;
    Stop();
    m_motion = Motion{Kind::Circle, a, b, {cx, cy, r, 0}, ms, NowNs()};
    return true;
}

void CNxAxes::Stop()
{
    const qint64 now = NowNs();
    // Both axes are frozen at the same instant, and before m_motion is reset. With no motion yet,
    // a and b are -1 and are skipped.
    for (int axis : {m_motion.a, m_motion.b})
        if (AxisIndexOk(axis))
            m_hold[static_cast<std::size_t>(axis)] = Position(axis, now);
    m_motion = Motion{};
}

bool CNxAxes::Moving(int axis) const
{
    return m_motion.kind != Kind::Hold && (axis == m_motion.a || axis == m_motion.b);
}

void CNxAxes::State(int axis, qint64 atNs, double& pos, double& vel) const
{
    pos = m_hold[static_cast<std::size_t>(axis)];
    vel = 0;
    if (!Moving(axis))
        return;
    const bool first = axis == m_motion.a;
    // Instants before the start count as the start, so a sample timed earlier than the motion
    // reads its first point.
    const double t = std::max<double>(0.0, double(atNs - m_motion.startNs) / 1e6);  // ms
    const double* p = m_motion.p;
    if (m_motion.kind == Kind::Line) {
        // A line from 0 to 100 in 2000 ms gives f = 0.25 after 500 ms, position 25 and velocity 50
        // per second. From f = 1 on, the axis stays at the end with velocity 0.
        const double f = std::min(1.0, t / m_motion.ms);
        const double from = first ? p[0] : p[1], to = first ? p[2] : p[3];
        pos = from + (to - from) * f;
        vel = f < 1.0 ? (to - from) / m_motion.ms * 1000.0 : 0.0;
    } else {
        const double w = 2 * std::numbers::pi / m_motion.ms;  // radians per ms
        const double angle = w * t;
        pos = first ? p[0] + p[2] * std::cos(angle) : p[1] + p[2] * std::sin(angle);
        vel = (first ? -p[2] * std::sin(angle) : p[2] * std::cos(angle)) * w * 1000.0;
    }
}

double CNxAxes::Position(int axis, qint64 atNs) const
{
    if (!AxisIndexOk(axis))
        return 0;
    double pos = 0, vel = 0;
    State(axis, atNs, pos, vel);
    return pos;
}

std::uint32_t CNxAxes::Read(int axis, int item, qint64 atNs) const
{
    if (!AxisIndexOk(axis))
        return 0;
    double pos = 0, vel = 0;
    State(axis, atNs, pos, vel);
    switch (item) {
    case emOutTargetPosition:
    case emInActPosition: return RoundToWord(pos);
    case emOutTargetVelocity:
    case emInActVelocity: return RoundToWord(vel);
    case emOutControlWord: return 0x000F;
    case emInStatusWord: return 0x0237;  // ready, switched on, operation enabled
    case emOutOperationMode:
    case emInActOperationMode: return 8;  // cyclic synchronous position
    default: return 0;
    }
}

bool CNxAxes::HandleCommand(const QStringList& w, const NxSay& say)
{
    if (w.size() < 2)
        return false;
    std::vector<double> v;
    bool ok = true;
    for (qsizetype i = 2; i < w.size() && ok; ++i)
        v.push_back(w[i].toDouble(&ok));
    // An axis number out of range becomes -1, which DriveLine and DriveCircle refuse, so the
    // command is reported as bad.
    const auto axis = [&](std::size_t i) { return v[i] >= 0 && v[i] < kAxisCount ? static_cast<int>(v[i]) : -1; };
    const QString what = w.value(1);
    bool done = false;
    if (what == QLatin1String("stop") && v.empty()) {
        Stop();
        done = true;
    } else if (what == QLatin1String("line") && ok && v.size() == 7) {
        done = DriveLine(axis(0), axis(1), v[2], v[3], v[4], v[5], v[6]);
    } else if (what == QLatin1String("circle") && ok && v.size() == 6) {
        done = DriveCircle(axis(0), axis(1), v[2], v[3], v[4], v[5]);
    }
    if (!done)
        say(QStringLiteral("bad axis command: %1").arg(w.join(QLatin1Char(' '))));
    return true;
}
