#pragma once
// The motion parameters page without widgets: twelve quantities of an S-curve acceleration and
// deceleration kept consistent after every accepted entry, the page's texts and enable rules,
// and the four values and two flags OK stores.
#include "extlib/fieldbus/motionslavecfg.h"

#include <QString>
#include <array>

namespace motion {

struct tagMotionQuantities {
    float V = 0;                           // maximum speed
    float Ta = 0, ra = 0, tja = 0, tca = 0, A = 0;
    float Td = 0, rd = 0, tjd = 0, tcd = 0, D = 0;
    float J = 0;                           // jerk, shared by both sides
};

// The solvers (codes: 1 V, 2 Ta, 3 r_a, 5 r_d, 6 A, 7 D, 8 J); false when the code does not apply.
bool g_SolveSeparate(tagMotionQuantities& q, int code);
bool g_SolveLinked(tagMotionQuantities& q, int code);
// The model when the page opens from V, Ta, r_a and D.
void g_InitQuantities(tagMotionQuantities& q, bool linked);
// The number at the start of a text (0 when it does not begin with one).
float g_LeadingNumber(const QString& text);

class CMotionParamModel {
public:
    enum EEdit { emV, emRpm, emTa, emTd, emA, emD, emJ, emEditCount };

    void Load(const tagMotionSlave& record);
    // The basic page's unit, gear and lead as the copy holds them now.
    void SetMechanics(const tagMotionSlave& record);

    const tagMotionQuantities& Quantities() const { return m_q; }
    QString Text(EEdit e) const { return m_text[e]; }
    int Slider(bool decel) const { return decel ? m_sliderD : m_sliderA; }
    QString SliderLabel(bool decel) const;
    bool Linked() const { return m_linked; }
    bool Direct() const { return m_direct; }
    QString UnitWord() const;

    // Accepting an edit's text when it loses the focus: false when it was refused (no number as
    // a whole, 0 or below: refusal says why, the previous text returns) or the solver did not
    // apply; true when the model was solved and the texts refreshed (the preview is drawn again).
    bool Enter(EEdit e, const QString& text, QString* refusal = nullptr);
    // The label of an edit's field, as the page shows it.
    static QString FieldLabel(EEdit e);
    // Releasing a smoothing slider at position 0-999.
    bool SetSlider(bool decel, int position);
    // Clicking one of the two linked check boxes: decel false the box of the times (1700),
    // true the box of the accelerations (1706). Texts follow; nothing is solved.
    void SetLinked(bool linked, bool fromDecelBox);
    void SetDirect(bool direct) { m_direct = direct; }

    struct tagEnabled {
        bool Ta, Td, linkTime, sliders, A, D, linkAcc, J;
    };
    tagEnabled Enabled() const;

    // Writes V (1698), D (1710), Ta (1701), r_a (slider / 1000) and the two flags.
    bool OnOK(tagMotionSlave& copy) const;

private:
    void Refresh();
    bool Solve(int code);
    float RpmFactor() const;   // r/min per unit per second

    tagMotionQuantities m_q;
    std::array<QString, emEditCount> m_text;
    int m_sliderA = 0, m_sliderD = 0;
    bool m_linked = true;
    bool m_direct = false;
    int m_unit = 0;
    float m_gearN = 1, m_gearM = 1, m_lead = 1;
};

}  // namespace motion
