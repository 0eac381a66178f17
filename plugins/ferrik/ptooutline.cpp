/*
 * Keeps a working list of speed and distance steps, checks edits against the motor limits and
 * draws the resulting speed curve. At most one step is selected; its values are copied into a pair
 * of edit fields, and adding or updating writes those fields back to the list only after CheckStep
 * passes. The final check walks the whole list again, because a deletion changes which steps are
 * neighbours without checking them. For the picture, Profile computes lines in a fixed logical
 * space and DrawProfile maps them onto the image.
 */
#include "plugins/ferrik/ptooutline.h"
#include "plugins/ferrik/ferrikstrings.h"
#include "plugins/ferrik/ptopages.h"
#include <QPainter>
#include <cmath>

CPTOOutline::CPTOOutline(const tagPTOConfig& config)
    : m_vmin(config.nMinSpeed), m_vmax(config.nMaxSpeed), m_ta(config.nAccTime), m_td(config.nDecTime), m_steps(config.steps)
{
    SelectStep(int(m_steps.size()) - 1);
}

quint64 CPTOOutline::Total() const
{
    quint64 sum = 0;  // 255 steps of the largest distance do not fit in 32 bits
    for (const tagPTOStepData& s : m_steps)
        sum += s.nPulses;
    return sum;
}

QString CPTOOutline::CurrentText() const
{
    return m_current < 0 ? ferrik::Text(IDS_PTO_STEP_NULL)
                         : ferrik::Format(IDS_PTO_STEP_CURRENT, {QString::number(m_current + 1)});
}

QString CPTOOutline::RangeText() const
{
    return ferrik::Format(IDS_PTO_SPEED_RANGE, {QString::number(m_vmin), QString::number(m_vmax)});
}

void CPTOOutline::SelectStep(int i)
{
    // An empty outline or a deleted only step ends here. The default fields pass as a first step:
    // starting from the minimum speed there is no ramp, so 10 pulses are enough.
    if (i < 0 || i >= m_steps.size()) {
        m_current = -1;
        m_speed = m_vmin;
        m_pulses = 10;
        return;
    }
    m_current = i;
    m_speed = m_steps[i].nSpeed;
    m_pulses = m_steps[i].nPulses;
}

// Pulses used up while ramping from u to v, where t is the time for the whole span from minimum to
// maximum speed in ms. With limits 500 and 200000 Hz and t = 1000, the full ramp needs 199500 *
// 200500 * 1000 / (199500 * 2000) = 100250 pulses. Equal limits give 0 instead of a division by
// zero.
quint64 CPTOOutline::MinPulses(quint32 u, quint32 v, quint32 t) const
{
    const double k = double(m_vmax - m_vmin) * 2000.0;
    const double d = std::fabs(double(v) - double(u)) * (double(v) + double(u)) * double(t);
    return k > 0 ? quint64(std::ceil(d / k)) : 0;
}

quint64 CPTOOutline::StepMinimum(quint32 u, quint32 v, bool last) const
{
    // The step that ends the envelope also leaves room to come down to a stop: its ramp counts
    // both ramp times. The same minimum holds when the step is typed, when a step before it
    // changes and on OK, so a step that is taken is never refused later for its pulses.
    return MinPulses(u, v, last ? m_ta + m_td : v > u ? m_ta : m_td);
}

tagPTOCheck CPTOOutline::CheckStep(bool isNew, quint32 v, quint64 p) const
{
    return CheckStep(isNew, v, p, true);
}

tagPTOCheck CPTOOutline::CheckStep(bool isNew, quint32 v, quint64 p, bool withNext) const
{
    const QStringList range{QString::number(m_vmin), QString::number(m_vmax)};
    if (v < m_vmin || v > m_vmax)
        return tagPTOCheck::Fail(IDS_PTO_SPEED_OUT, range, IDC_PTO_STEP_SPEED);
    // A new step goes to the end whatever is selected, so its predecessor is the last stored step;
    // an existing one is measured from the step before the selection.
    const int before = isNew ? int(m_steps.size()) - 1 : m_current - 1;
    const bool last = isNew || m_current + 1 >= m_steps.size();
    // The first step ramps up from the start speed, and unlike later steps it may stay at that
    // speed.
    quint32 u = m_vmin;
    if (before >= 0) {
        u = m_steps[before].nSpeed;
        if (v == u)
            return tagPTOCheck::Fail(IDS_PTO_SAME_PREVIOUS, {}, IDC_PTO_STEP_PULSES);
    }
    const quint64 m = StepMinimum(u, v, last);
    if (p < m)
        return tagPTOCheck::Fail(last && before >= 0 ? IDS_PTO_LAST_TOO_LOW : IDS_PTO_TOO_LOW, {QString::number(m)},
                                 IDC_PTO_STEP_PULSES);
    // A changed speed is also the speed the next step starts from, so that step must still fit.
    // Appending needs no such look back: the former last step then counts one ramp time instead of
    // two, which only lowers its minimum.
    if (withNext && !isNew && m_current >= 0 && m_current + 1 < m_steps.size()) {
        const tagPTOStepData& next = m_steps[m_current + 1];
        if (next.nSpeed == v)
            return tagPTOCheck::Fail(IDS_PTO_SAME_NEXT, {}, IDC_PTO_STEP_PULSES);
        const quint64 m2 = StepMinimum(v, next.nSpeed, m_current + 2 == m_steps.size());
        if (next.nPulses < m2)
            return tagPTOCheck::Fail(IDS_PTO_NEXT_TOO_LOW, {QString::number(m2)}, IDC_PTO_STEP_SPEED);
    }
    // The sum still holds the selected step's old distance, which is taken out again: with steps
    // of 1000 and 2000, changing the second to 2500 gives 3000 + 2500 - 2000 = 3500.
    quint64 total = Total() + p;
    if (!isNew && m_current >= 0)
        total -= m_steps[m_current].nPulses;
    if (total > kPTOMaxPulses) {
        tagPTOCheck c = tagPTOCheck::Fail(IDS_PTO_TOTAL_TOO_LARGE, {}, 0);
        c.bPlainBox = true;
        return c;
    }
    return {};
}

tagPTOCheck CPTOOutline::NewStep()
{
    if (m_steps.size() >= kPTOMaxSteps)
        return tagPTOCheck::Fail(IDS_PTO_TOO_MANY_STEPS, {QString::number(kPTOMaxSteps)}, 0);
    const tagPTOCheck c = CheckStep(true, m_speed, m_pulses);
    if (!c.Passed())
        return c;
    // The passed check limits the total, and with it this distance, to kPTOMaxPulses, so the cast
    // to 32 bits loses nothing.
    m_steps << tagPTOStepData{m_speed, quint32(m_pulses)};
    SelectStep(int(m_steps.size()) - 1);
    return {};
}

tagPTOCheck CPTOOutline::UpdateStep()
{
    if (m_current < 0)
        return {};
    const tagPTOCheck c = CheckStep(false, m_speed, m_pulses);
    if (c.Passed())
        m_steps[m_current] = tagPTOStepData{m_speed, quint32(m_pulses)};
    return c;
}

void CPTOOutline::DeleteStep()
{
    if (m_current < 0)
        return;
    m_steps.removeAt(m_current);
    // After the removal the same index names the following step. Deleting the last of three leaves
    // index 2 out of range and selects 1; deleting the only step selects none.
    SelectStep(m_current < m_steps.size() ? m_current : m_current - 1);
}

void CPTOOutline::Previous()
{
    // Moving reloads the fields from the list, so typed values that were not stored with
    // UpdateStep are dropped.
    if (m_current > 0)
        SelectStep(m_current - 1);
}

void CPTOOutline::Next()
{
    if (CanNext())
        SelectStep(m_current + 1);
}

// The return value decides, not the list: a refused field update adds a message, yet the result is
// true when the stored steps pass.
bool CPTOOutline::FinalCheck(QList<tagPTOCheck>& messages)
{
    if (m_steps.isEmpty())
        return true;
    // The fields first, as Update Step takes them; a refusal is shown and the check goes on.
    // Fields that still show the current step add nothing: the step's own check below tells.
    const bool typed = m_current >= 0 && (m_steps[m_current].nSpeed != m_speed || m_steps[m_current].nPulses != m_pulses);
    if (tagPTOCheck c = typed ? UpdateStep() : tagPTOCheck{}; !c.Passed())
        messages << c;
    // Every step by the rule it was entered with, in order; the first that fails is selected. A
    // step is measured against the one before it, so each pair is checked once, by the later step.
    for (int i = 0; i < m_steps.size(); ++i) {
        // CheckStep finds the neighbours through m_current, so the selection has to move along
        // with the loop.
        m_current = i;
        const tagPTOCheck c = CheckStep(false, m_steps[i].nSpeed, m_steps[i].nPulses, false);
        if (!c.Passed()) {
            SelectStep(i);
            messages << c;
            return false;
        }
    }
    return true;
}

CPTOOutline::tagProfile CPTOOutline::Profile() const
{
    tagProfile out;
    if (m_steps.isEmpty())
        return out;
    quint32 top = 0;
    for (const tagPTOStepData& s : m_steps)
        top = std::max(top, s.nSpeed);
    const double total = double(Total());
    // The logical picture spans x 0 to 2000 for the total distance and y 200 to 1000 for minimum
    // to top speed. Both scales guard their divisor, for steps all at minimum speed and for a zero
    // total.
    out.ky = 800.0 / (top == m_vmin ? 1.0 : double(top) - double(m_vmin));
    out.kx = total > 0 ? 2000.0 / total : 0.0;
    // Points are truncated toward zero, as the drawing takes them.
    auto pt = [](double x, double y) { return QPointF(std::trunc(x), std::trunc(y)); };
    double x = 0;
    QPointF at = pt(0, 200);
    auto lineTo = [&](double nx, double ny, bool current) {
        const QPointF to = pt(nx, ny);
        out.lines << QLineF(at, to);
        out.current << current;
        at = to;
    };
    for (int j = 0; j < m_steps.size(); ++j) {
        const bool current = j == m_current;
        const double vj = m_steps[j].nSpeed;
        const double y = (vj - m_vmin) * out.ky + 200.0;
        // A ramp is drawn with a width of a fifth of its height, not to the scale of its real
        // pulses: a rise over the full 800 is 160 wide. A step no wider than its ramp gives half
        // its width to it.
        double r = j == 0 ? (y - 200.0) * 0.2 : std::fabs(vj - double(m_steps[j - 1].nSpeed)) * out.ky * 0.2;
        const double w = m_steps[j].nPulses * out.kx;
        if (w <= r)
            r = w * 0.5;
        x += r;
        lineTo(x, y, current);
        if (j + 1 < m_steps.size()) {
            x += w - r;
            lineTo(x, y, current);
        } else {
            const double d = (vj - m_vmin) * out.ky * 0.2;
            // The flat part stops early enough for the final descent. A single step at top speed
            // is 2000 wide, rises until 160 and stays level until 1840; without that room the line
            // falls straight from the end of the ramp.
            if (d <= w - r) {
                x += w - r - d;
                lineTo(x, y, current);
            }
            lineTo(2000, 200, current);
        }
    }
    return out;
}

void CPTOOutline::DrawProfile(QImage& image) const
{
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    // Logical x −100…2100 left to right, y 1100…−100 top to bottom.
    const double sx = image.width() / 2200.0 / image.devicePixelRatio();
    const double sy = image.height() / 1200.0 / image.devicePixelRatio();
    QTransform map;
    map.scale(sx, -sy);
    // Qt applies the translation before the scaling, so y is flipped about 1100. At 1100 by 600
    // pixels and ratio 1 both scales are 0.5, and (0, 200) lands on (50, 450).
    map.translate(100, -1100);
    // Points are mapped one by one and the painter keeps its own coordinates; setting the flipped
    // transform on it would turn the texts upside down.
    auto toView = [&map](QPointF pt) { return map.map(pt); };
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen black(Qt::black, 1);
    black.setCosmetic(true);
    QPen dotted = black;
    dotted.setStyle(Qt::DotLine);
    p.setPen(dotted);
    p.drawLine(toView({0, 200}), toView({2000, 200}));
    p.setPen(black);
    p.drawLine(toView({0, 0}), toView({2000, 0}));
    p.drawLine(toView({0, 0}), toView({0, 1000}));
    QFont font(ferrik::Text(IDS_PTO_FONT));
    font.setStyleHint(QFont::Serif);
    // Qt does not accept a pixel size of 0, which a very low image would give.
    font.setPixelSize(std::max(1, int(80 * sy)));
    p.setFont(font);
    const QFontMetrics fm(font);
    // drawText places the baseline, so adding the ascent makes the mapped point the top of the
    // text.
    p.drawText(toView({-80, 1080}) + QPointF(0, fm.ascent()), ferrik::Text(IDS_PTO_SPEED));
    p.drawText(toView({20, 180}) + QPointF(0, fm.ascent()), QString::number(m_vmin));
    const QString position = ferrik::Text(IDS_PTO_POSITION);
    p.drawText(toView({2000, -10}) + QPointF(-fm.horizontalAdvance(position), fm.ascent()), position);
    const tagProfile profile = Profile();
    QPen blue(QColor(0, 0, 255), 1);
    blue.setCosmetic(true);
    for (int i = 0; i < profile.lines.size(); ++i) {
        p.setPen(profile.current[i] ? blue : black);
        p.drawLine(QLineF(toView(profile.lines[i].p1()), toView(profile.lines[i].p2())));
    }
}
