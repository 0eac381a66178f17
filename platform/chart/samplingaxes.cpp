/*
 * Implements two axes of ten equal divisions, where m_max is kept at m_min plus ten times m_width.
 * The time axis rounds a range it is given to whole units and does not scroll or pan below 0; the
 * value axis takes ranges as they come. Zooming stacks range and width together, undo restores
 * both, and an undo on an empty stack resets the axis. Only the time axis reports range changes
 * through a callback.
 */
#include "platform/chart/samplingaxes.h"
#include "platform/chart/chart.h"
#include <algorithm>
#include <cmath>

namespace chart::sampling {

CChartCustomAxisX::CChartCustomAxisX()
{
    m_tickMarks = false;
    m_autoMode = NoAutoRange;
    m_grid.SetVisible(false);
}

void CChartCustomAxisX::ApplyRange(double a, double b)
{
    double min = std::floor(a);
    if (!(min >= 0))  // also a NaN start
        min = 0;
    m_min = min;
    // Rounding up keeps b inside the range: 12.7 ... 47 starts at 12, 3.5 becomes a width of 4,
    // and the end is 52. With 1.0 as first argument, std::max also yields 1 for a NaN quotient.
    m_width = std::ceil(std::max(1.0, (b - min) / 10));
    m_max = m_min + 10 * m_width;
}

int CChartCustomAxisX::SetMinMax(double a, double b)
{
    ApplyRange(a, b);
    RebuildChart();
    return NotifyRange();
}

bool CChartCustomAxisX::GetNextTickValue(double current, double& next) const
{
    next = current + m_width;
    return m_width != 0 && next <= m_max;
}

int CChartCustomAxisX::TickToScreen(double value) const
{
    return DivisionMiddle(value, m_width);
}

QString CChartCustomAxisX::GetTickLabel(double value) const
{
    return g_FixedLabel(value, m_precision);
}

void CChartCustomAxisX::ScrollBySteps(int from, int to, bool backward)
{
    m_zoomStack.clear();
    const double e = (m_max - m_min) / 10 * (to - from);
    m_min = std::max(backward ? m_min - e : m_min + e, 0.0);
    // Derived from the clamped start so that the width survives: 20 ... 120 scrolled back three
    // steps gives 0 ... 100, not 0 ... 90.
    m_max = m_min + 10 * m_width;
    if (GetChart())
        GetChart()->RefitAutomaticAxes();
}

double CChartCustomAxisX::WholeUnitsBetween(int fromPixel, int toPixel) const
{
    // Truncates toward zero, so a drag of 2.7 units counts as 2 and one of -0.6 as 0, in either
    // direction never more than was dragged.
    return std::trunc(ScreenToValue(fromPixel) - ScreenToValue(toPixel));
}

bool CChartCustomAxisX::IsMoved(int fromPixel, int toPixel) const
{
    return std::abs(WholeUnitsBetween(fromPixel, toPixel)) >= 1;
}

void CChartCustomAxisX::Pan(int fromPixel, int toPixel)
{
    m_zoomStack.clear();
    m_min = std::max(m_min + WholeUnitsBetween(fromPixel, toPixel), 0.0);
    m_max = m_min + 10 * m_width;
}

void CChartCustomAxisX::PushRangeAndSetMinMax(double min, double max)
{
    if (m_min == m_max)
        return;
    // The width is saved as well, since ApplyRange replaces it.
    m_zoomStack.push_back({m_min, m_max, m_width});
    ApplyRange(min, max);
    NotifyRange();
}

void CChartCustomAxisX::UndoZoom()
{
    if (m_zoomStack.empty()) {
        Reset();
        return;
    }
    // A copy, because pop_back destroys the stacked element before its values are used.
    const tagZoomData top = m_zoomStack.back();
    m_zoomStack.pop_back();
    m_min = top.min;
    m_max = top.max;
    m_width = top.divisionWidth;
    RebuildChart();
    NotifyRange();
}

void CChartCustomAxisX::SetDivisionWidth(double width)
{
    // Sets the base width too, which Reset returns to; a zoom changes m_width alone.
    m_baseWidth = m_width = std::max(width, 1.0);
    m_max = m_min + 10 * m_width;
    RebuildChart();
}

void CChartCustomAxisX::FollowTo(double t)
{
    // Negated so that a NaN time leaves the range alone.
    if (!(t > m_max))
        return;
    // Needs the old m_max, so it runs before the end moves: 0 ... 100 followed to 130 becomes 30
    // ... 130.
    m_min += t - m_max;
    m_max = t;
    RebuildChart();
}

void CChartCustomAxisX::Reset()
{
    m_zoomStack.clear();
    // Must precede the computation of m_max, which would otherwise keep the zoomed width.
    m_width = m_baseWidth;
    m_min = 0;
    m_max = 10 * m_width;
    RebuildChart();
    NotifyRange();
}

CChartCustomAxisY::CChartCustomAxisY()
{
    m_tickMarks = false;
    m_tickLabels = false;
    m_autoMode = NoAutoRange;
    m_grid.SetVisible(false);
    // Matches the initial m_width of 2000, a tenth of this range.
    m_min = -10000;
    m_max = 10000;
}

int CChartCustomAxisY::SetMinMax(double a, double b)
{
    m_min = a;
    m_max = b;
    m_width = (b - a) / 10;
    RebuildChart();
    return 0;
}

bool CChartCustomAxisY::GetNextTickValue(double current, double& next) const
{
    next = current + m_width;
    // Equal ends give a width of 0, where next would stay at current and a loop over the ticks
    // would not end.
    return m_width != 0 && next <= m_max;
}

int CChartCustomAxisY::TickToScreen(double value) const
{
    return DivisionMiddle(value, m_width);
}

QString CChartCustomAxisY::GetTickLabel(double value) const
{
    return g_FixedLabel(value, m_precision);
}

void CChartCustomAxisY::ScrollBySteps(int from, int to, bool backward)
{
    m_zoomStack.clear();
    const double e = (m_max - m_min) / 10 * (to - from);
    m_min = backward ? m_min - e : m_min + e;
    m_max = m_min + 10 * m_width;
    if (GetChart())
        GetChart()->RefitAutomaticAxes();
}

void CChartCustomAxisY::Pan(int fromPixel, int toPixel)
{
    m_zoomStack.clear();
    m_min += ScreenToValue(fromPixel) - ScreenToValue(toPixel);
    m_max = m_min + 10 * m_width;
}

void CChartCustomAxisY::PushRangeAndSetMinMax(double min, double max)
{
    if (m_min == m_max)
        return;
    m_zoomStack.push_back({m_min, m_max, m_width});
    m_min = min;
    // A zoom to 1 ... 1.05 would give 0.005, so the width becomes 0.01 and the range 1 ... 1.1.
    m_width = std::max((max - min) / 10, 0.01);
    m_max = min + 10 * m_width;
}

void CChartCustomAxisY::UndoZoom()
{
    if (m_zoomStack.empty()) {
        Reset();
        return;
    }
    const tagZoomData top = m_zoomStack.back();
    m_zoomStack.pop_back();
    m_min = top.min;
    m_max = top.max;
    m_width = top.divisionWidth;
    RebuildChart();
}

void CChartCustomAxisY::Reset()
{
    // SetMinMax leaves the stack as it is, so it is emptied here.
    m_zoomStack.clear();
    SetMinMax(-10000, 10000);
}

}  // namespace chart::sampling
