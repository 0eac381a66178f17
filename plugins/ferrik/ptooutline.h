#pragma once
// The outline editor's model: a working copy of the envelope, the checks that each speed change
// can be reached with the configured ramps, and the speed profile drawn from it.
#include "plugins/ferrik/ptoconfig.h"
#include <QImage>
#include <QLineF>
#include <QList>

class CPTOOutline {
public:
    // A working copy of the configuration's steps; the last one current.
    explicit CPTOOutline(const tagPTOConfig& config);

    const QList<tagPTOStepData>& Steps() const { return m_steps; }
    int Current() const { return m_current; }
    // The fields of the editor.
    quint32 FieldSpeed() const { return m_speed; }
    quint32 FieldPulses() const { return m_pulses; }
    void SetFields(quint32 speed, quint32 pulses)
    {
        m_speed = speed;
        m_pulses = pulses;
    }
    quint64 Total() const;
    QString CurrentText() const;
    QString RangeText() const;
    bool CanPrevious() const { return m_current > 0; }
    bool CanNext() const { return m_current >= 0 && m_current < m_steps.size() - 1; }
    bool CanEdit() const { return m_current >= 0; }

    // Makes step i current (−1: none) and fills the fields from it.
    void SelectStep(int i);
    // Whether the fields' speed and pulses may become a new step (isNew) or the current step.
    tagPTOCheck CheckStep(bool isNew, quint32 v, quint64 p) const;
    tagPTOCheck NewStep();
    tagPTOCheck UpdateStep();
    void DeleteStep();
    void Previous();
    void Next();
    // The check on OK: every message to show in order; true when the configuration may take the
    // steps (Apply).
    bool FinalCheck(QList<tagPTOCheck>& messages);
    void Apply(tagPTOConfig& config) const { config.steps = m_steps; }

    // Minimum pulses of a ramp from u to v in t ms (rounded up).
    quint64 MinPulses(quint32 u, quint32 v, quint32 t) const;
    // Minimum pulses of a step at speed v after speed u (the minimum speed for the first step);
    // the last step's ramp takes both ramp times.
    quint64 StepMinimum(quint32 u, quint32 v, bool last) const;

    // The profile in the logical space of the graph: x 0…2000, y 0…1000 (min speed at 200).
    struct tagProfile {
        double ky = 0, kx = 0;
        QList<QLineF> lines;
        QList<bool> current;  // per line: drawn as the current step
    };
    tagProfile Profile() const;
    // The graph: axes, texts and the profile scaled into the image.
    void DrawProfile(QImage& image) const;

private:
    // withNext: also whether the following step can still be reached from this one.
    tagPTOCheck CheckStep(bool isNew, quint32 v, quint64 p, bool withNext) const;

    quint32 m_vmin, m_vmax, m_ta, m_td;
    QList<tagPTOStepData> m_steps;
    int m_current = -1;
    quint32 m_speed = 0;
    quint64 m_pulses = 10;
};
