/*
 * Keeps a line cursor as a pixel along its axis and works out its value from that pixel on demand.
 * A value is stored only while the axis has no length, and the first real layout turns it into a
 * pixel. Only a press close to the line starts a drag; moves then shift the pixel and run the
 * callback until the button is released.
 */
#include "platform/chart/chartcursor.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartaxis.h"
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace chart {

namespace {
constexpr int kGrabDistance = 3;
}

CChartCursor::CChartCursor(CChart& chart) : m_chart(chart), m_id(chart.NextCursorId()) {}

CChartCursor::~CChartCursor() = default;

CChartCustomLineCursor::CChartCustomLineCursor(CChart& chart, CChartAxis* axis) : CChartCursor(chart), m_axis(axis)
{
    m_colour = QColor(255, 0, 0);
}

bool CChartCustomLineCursor::IsHorizontal() const
{
    return !m_axis || m_axis->IsHorizontal();
}

int CChartCustomLineCursor::SetPositionValue(double value)
{
    if (!m_axis)
        return m_position;
    if (m_snap)
        value = std::floor(value);
    // The clamp follows the rounding down, which can fall below the range: with a range of 0.5 to
    // 9, 0.7 becomes 0 and returns to 0.5. Taking min and max of both ends gives std::clamp
    // ordered bounds even if the range runs backwards.
    value = std::clamp(value, std::min(m_axis->GetMin(), m_axis->GetMax()), std::max(m_axis->GetMin(), m_axis->GetMax()));
    m_layoutStart = m_axis->GetStartPixel();
    m_layoutEnd = m_axis->GetEndPixel();
    // An axis with equal start and end pixels cannot tell values apart, so the value itself is
    // kept and GetValue returns it meanwhile.
    if (m_layoutStart == m_layoutEnd)
        m_pendingValue = value;
    else
        m_pendingValue.reset();
    m_position = m_axis->ValueToPixel(value);
    return m_position;
}

int CChartCustomLineCursor::SetPositionFraction(double fraction)
{
    if (!m_axis)
        return m_position;
    return SetPositionValue(m_axis->GetMin() + (m_axis->GetMax() - m_axis->GetMin()) * fraction);
}

double CChartCustomLineCursor::GetValue() const
{
    if (!m_axis)
        return 0;
    if (m_pendingValue)
        return *m_pendingValue;
    return m_axis->ScreenToValue(m_position);
}

void CChartCustomLineCursor::SetVisible(bool visible)
{
    m_visible = visible;
    m_chart.RebuildImage();
}

void CChartCustomLineCursor::OnLayoutChanged()
{
    if (!m_axis)
        return;
    const int start = m_axis->GetStartPixel();
    const int end = m_axis->GetEndPixel();
    if (start == m_layoutStart && end == m_layoutEnd)
        return;
    if (m_pendingValue && start != end) {
        m_position = m_axis->ValueToPixel(*m_pendingValue);
        m_pendingValue.reset();
    } else if (m_layoutEnd != m_layoutStart) {
        // Keeps the same share of the axis: pixel 150 on an axis from 100 to 300 is a quarter
        // along, so on one from 100 to 500 it becomes 200. Vertical axes work too, since both
        // differences change sign.
        const double fraction = double(m_position - m_layoutStart) / (m_layoutEnd - m_layoutStart);
        m_position = start + int(std::lround(fraction * (end - start)));
    }
    m_layoutStart = start;
    m_layoutEnd = end;
}

void CChartCustomLineCursor::OnAxisReplaced(CChartAxis* old, CChartAxis* replacement)
{
    if (m_axis == old)
        m_axis = replacement;
}

void CChartCustomLineCursor::OnMouseButtonDown(int x, int y)
{
    if (m_visible && std::abs(Along(x, y) - m_position) <= kGrabDistance)
        m_dragging = m_hovering = true;
}

void CChartCustomLineCursor::OnMouseMove(int x, int y)
{
    if (!m_visible)
        return;
    if (!m_dragging) {
        m_hovering = std::abs(Along(x, y) - m_position) <= kGrabDistance;
        return;
    }
    const tagChartRect& plot = m_chart.PlotRect();
    m_position = IsHorizontal() ? std::clamp(x, plot.left, plot.right) : std::clamp(y, plot.top, plot.bottom);
    // The dragged pixel now decides; a value left waiting would override it in GetValue and at the
    // next layout.
    m_pendingValue.reset();
    if (m_moved)
        m_moved();
}

void CChartCustomLineCursor::OnMouseButtonUp(int x, int y)
{
    m_dragging = m_hovering = false;
}

void CChartCustomLineCursor::Draw(QPainter& painter) const
{
    if (!m_visible)
        return;
    const tagChartRect& plot = m_chart.PlotRect();
    painter.save();
    painter.setPen(QPen(m_colour, 2, Qt::SolidLine, Qt::FlatCap));
    if (IsHorizontal()) {
        for (int y = plot.top; y <= plot.bottom; y += 10)
            painter.drawLine(m_position, y, m_position, y + 5);
        // The handle above the plot, pointing down onto it.
        painter.setPen(QPen(m_colour, 0));
        painter.setBrush(m_colour);
        painter.drawPolygon(QPolygon(
            {QPoint(m_position, plot.top), QPoint(m_position - 8, plot.top - 12), QPoint(m_position + 8, plot.top - 12)}));
    } else {
        for (int x = plot.left; x < plot.right; x += 10)
            painter.drawLine(x, m_position, x + 5, m_position);
    }
    painter.restore();
}

}  // namespace chart
