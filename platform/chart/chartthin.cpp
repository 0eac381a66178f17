/*
 * Reduces a long curve to few pixel points: the stride limits how many data points are visited,
 * and the polyline folds consecutive points of one pixel column into a stroke. Start comes first
 * and Finish last, since a column's extremes are stored only when it closes.
 */
#include "platform/chart/chartthin.h"
#include <algorithm>

namespace chart {

size_t g_ThinningStride(size_t first, size_t last)
{
    const size_t span = last > first ? last - first : 0;
    // Rounds down: 99 999 points give 1, 100 000 give 2.
    return span > kMaxVisitedPoints ? span / kMaxVisitedPoints : 1;
}

void CPixelPolyline::Start(bool stepMode)
{
    m_points.clear();
    m_stepMode = stepMode;
    m_started = false;
    m_columnCount = 0;
}

void CPixelPolyline::CloseColumn()
{
    if (m_columnCount <= 1)
        return;
    // Add has stored the first value already: rows 5, 9, 2, 4 give those four points, while 5, 9
    // gives two.
    if (m_columnMax != m_columnFirst)
        m_points.emplace_back(m_columnX, m_columnMax);
    if (m_columnMin < m_columnFirst)
        m_points.emplace_back(m_columnX, m_columnMin);
    if (m_columnLast != LastY())
        m_points.emplace_back(m_columnX, m_columnLast);
}

void CPixelPolyline::Add(int px, int py)
{
    if (m_started && px == m_columnX) {
        ++m_columnCount;
        m_columnLast = py;
        m_columnMin = std::min(m_columnMin, py);
        m_columnMax = std::max(m_columnMax, py);
        return;
    }
    if (m_started) {
        CloseColumn();
        // CloseColumn ran first, so LastY is the old column's final value, the height of the
        // horizontal segment.
        if (m_stepMode && py != LastY())
            m_points.emplace_back(px, LastY());
    }
    m_points.emplace_back(px, py);
    m_started = true;
    m_columnX = px;
    m_columnFirst = m_columnMin = m_columnMax = m_columnLast = py;
    m_columnCount = 1;
}

void CPixelPolyline::Break()
{
    if (!m_started)
        return;
    CloseColumn();
    m_points.push_back(kPenUp);
    // Keeps the next Add from taking a step corner from kPenUp, and a repeated Break from adding
    // another one.
    m_started = false;
    m_columnCount = 0;
}

void CPixelPolyline::Finish()
{
    if (m_started)
        CloseColumn();
    m_columnCount = 0;
}

}  // namespace chart
