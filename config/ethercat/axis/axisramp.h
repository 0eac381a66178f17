#pragma once
// The S-curve ramps of a motion axis: the solver that keeps target speed, ramp times, smoothing,
// acceleration, deceleration and jerk consistent, the speed/acceleration/jerk profiles of both
// ramps, and their painter. The solver stores only finite results of positive inputs: a zero
// speed, time, jerk, travel or gear leaves the record as it was and the texts show "--". A ramp
// without smoothing (0 %) accelerates at v / Ta; its jerk phases take 0.01 % of its time, which
// keeps the jerk finite, and its smoothing stays 0.
#include "extlib/fieldbus/ethercatcfg.h"
#include <QFont>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace axisramp {
struct Ramp {
    double v = 0, Ta = 0, Td = 0, Sa = 0, Sd = 0, A = 0, D = 0, J = 0;
    int mode = 0;      // 0 by times, else direct
    bool same = true;  // deceleration as acceleration
};
Ramp FromAxis(const tagEtherCATAxis& axis);
void ToAxis(const Ramp& r, tagEtherCATAxis& axis);
// Solves the values that were not entered. False, and r unchanged, when an input the branch
// needs is not positive or a result is not finite.
bool Solve(Ramp& r, bool adjustSmooth);
// Motor r/min of target speed v through travel L per revolution and gear N/G; nullopt when not
// finite or not positive.
std::optional<double> MotorSpeed(double v, double L, double N, double G);
std::optional<double> TargetSpeed(double n, double L, double N, double G);

struct Point {
    double t, speed, acc;
    int jerk;
};
std::vector<Point> AccProfile(const Ramp& r);
std::vector<Point> DecProfile(const Ramp& r);
// Titles and band names (64369-64374) into an area of that size.
void DrawCurves(QPainter& p, QSize size, const QFont& font, const Ramp& r);
}  // namespace axisramp

class CAxisConvertModel {
public:
    enum EEdit { edTargetSpeed, edMotorSpeed, edAccTime, edDecTime, edAcc, edDec, edJerk, kEdits };
    CAxisConvertModel(tagEtherCATAxis& axis, std::function<void()> modified) : m_axis(axis), m_modified(std::move(modified)) {}
    // Recomputes and stores the ramps without marking the project modified.
    void Init();

    QString Text(int edit) const { return m_text[size_t(edit)]; }
    QString AccSmoothText() const { return m_strAccSmooth; }
    QString DecSmoothText() const { return m_strDecSmooth; }
    int AccSmoothPos() const;
    int DecSmoothPos() const;
    bool DecSame() const { return m_axis.m_bDecSameAsAcc != 0; }
    int RampMode() const { return m_axis.m_nRampMode ? 1 : 0; }
    bool Editable(int edit) const;
    bool AccSmoothEnabled() const { return RampMode() == 0; }
    bool DecSmoothEnabled() const { return RampMode() == 0 && !DecSame(); }
    axisramp::Ramp Ramp() const { return axisramp::FromAxis(m_axis); }

    // An edit lost the focus with that text. An unchanged text does nothing; a refused one returns
    // false (the edit shows Text(edit) again, silently).
    bool Commit(int edit, const QString& text);
    // A track bar was released: both smoothings from the positions.
    void ReleaseSmooth(int accPos, int decPos);
    void SetDecSame(bool on);
    void SetRampMode(int mode);

private:
    void Solve(bool adjustSmooth);
    void UpdateTexts();
    void Modified() const { if (m_modified) m_modified(); }
    tagEtherCATAxis& m_axis;
    std::function<void()> m_modified;
    std::array<QString, kEdits> m_text;
    QString m_strAccSmooth, m_strDecSmooth;
    bool m_bSolved = false;
};
