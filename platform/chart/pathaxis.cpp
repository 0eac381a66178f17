/*
 * Holds a linear range that ticks, labels and screen positions are derived from. Zooming stacks
 * the old range and undo pops it; setting, scrolling or panning empties the stack, so the next
 * undo goes to the home range. Except in Pan, a range change also renews the label precision and
 * runs the range callback.
 */
#include "platform/chart/pathaxis.h"
#include "platform/chart/chart.h"

namespace chart::path {

CChartCustomAxisX::CChartCustomAxisX()
{
    m_min = -10000;
    m_max = 10000;
    m_tickMarks = false;
    m_autoMode = NoAutoRange;
    m_grid.SetVisible(false);
}

void CChartCustomAxisX::ApplyPrecision()
{
    const double width = m_max - m_min;
    m_precision = width < 1 ? 2 : width < 10 ? 1 : 0;
}

int CChartCustomAxisX::SetMinMax(double a, double b)
{
    m_zoomStack.clear();
    m_min = m_homeMin = a;
    m_max = m_homeMax = b;
    ApplyPrecision();
    RebuildChart();
    return NotifyRange();
}

bool CChartCustomAxisX::GetNextTickValue(double current, double& next) const
{
    next = current + DivisionWidth();
    // Repeated addition can overshoot max by a rounding error; the tolerance keeps that last tick.
    return next <= m_max || next - m_max < 0.0001;
}

int CChartCustomAxisX::TickToScreen(double value) const
{
    return DivisionMiddle(value, DivisionWidth());
}

QString CChartCustomAxisX::GetTickLabel(double value) const
{
    return g_FixedLabel(value, m_precision);
}

void CChartCustomAxisX::ScrollBySteps(int from, int to, bool backward)
{
    m_zoomStack.clear();
    // Three steps on 0 ... 100 shift it by 30, to 30 ... 130, or to -30 ... 70 backward.
    const double f = (m_max - m_min) / 10 * (to - from);
    m_min += backward ? -f : f;
    m_max += backward ? -f : f;
    ApplyPrecision();
    NotifyRange();
    if (GetChart())
        GetChart()->RefitAutomaticAxes();
}

void CChartCustomAxisX::Pan(int fromPixel, int toPixel)
{
    m_zoomStack.clear();
    // Start minus end, so the grabbed value follows the pointer; the width, and with it the
    // precision, stays.
    const double d = ScreenToValue(fromPixel) - ScreenToValue(toPixel);
    m_min += d;
    m_max += d;
}

void CChartCustomAxisX::PushRangeAndSetMinMax(double min, double max)
{
    if (m_min == m_max)
        return;
    // The division width is stored as 0 because this axis computes it from the range.
    m_zoomStack.push_back({m_min, m_max, 0});
    m_min = min;
    // A zoom to 3 ... 3.4 becomes 3 ... 4.
    m_max = max - min < 1 ? min + 1 : max;
    ApplyPrecision();
    NotifyRange();
}

void CChartCustomAxisX::UndoZoom()
{
    if (m_zoomStack.empty()) {
        SetMinMax(m_homeMin, m_homeMax);
        return;
    }
    m_min = m_zoomStack.back().min;
    m_max = m_zoomStack.back().max;
    ApplyPrecision();
    m_zoomStack.pop_back();
    RebuildChart();
    NotifyRange();
}

}  // namespace chart::path
