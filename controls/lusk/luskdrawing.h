#pragma once
// What the trajectory view draws, without a widget, so that tests paint it into an image: the
// axes with their labels and origin mark, and the host's segments mapped around the origin with
// the zoom scale (screen x = origin x + scale * x, screen y = origin y - scale * y, truncated).
#include "platform/core/wintypes.h"
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <cstdint>
#include <span>

class QPainter;

// The host's segment arrays, kept by reference (lusk.h, ILusk::DrawGraph).
struct tagLuskGraph {
    std::span<const std::int32_t> centerX_array, centerY_array, startX_array, startY_array, curX_array, curY_array, graphType;
    int Array_Size = 0;
    int curArray_Value = 0;
    BOOL bContinuous = TRUE;

    // Segments that can be drawn: Array_Size, but no more than the shortest array holds.
    int DrawableCount() const;
};

class CLuskDrawing {
public:
    enum : int { emLine = 1, emArcClockwise = 2, emArcCounterClockwise = 3 };
    static constexpr QRgb kHighlight = 0xFF0000FF;  // the highlighted segment: blue
    static constexpr QRgb kOriginMark = 0xFF808080;

    void SetGraphData(const tagLuskGraph& graph) { m_graph = graph; }
    const tagLuskGraph& GraphData() const { return m_graph; }

    // The first paint places the origin at width / 10, height / 2 of the client rectangle and
    // keeps that rectangle as the extent of the axes and of the range: later resizing changes
    // neither.
    bool IsPlaced() const { return m_ptOrigin.x() >= 0 || m_ptOrigin.y() >= 0; }
    void PlaceOrigin(const QRect& client);
    QPoint Origin() const { return m_ptOrigin; }
    void SetOrigin(const QPoint& p) { m_ptOrigin = p; }
    QRect ViewRect() const { return m_rcView; }
    // A press this close to the origin (2 pixels each way) grabs it.
    bool IsNearOrigin(const QPoint& p) const;
    // "X: %d~%d    Y:%d~%d": the world x of the left and right pixel columns, the world y of the
    // bottom and top pixel rows.
    QString RangeText(double scale) const;
    // Screen point of a world point.
    QPointF Map(double x, double y, double scale) const;

    // Fills the area with the window colour, then draws the axes and the segments. start is the
    // stored start point of a continuous path.
    void Paint(QPainter& p, const QRect& area, double scale, const QPoint& start, const QColor& window,
               const QFont& labels) const;

private:
    void DrawAxes(QPainter& p, const QColor& window, const QFont& labels) const;
    void DrawSegments(QPainter& p, double scale, const QPoint& start) const;
    void DrawArc(QPainter& p, double scale, std::int64_t sx, std::int64_t sy, std::int64_t ex, std::int64_t ey, std::int64_t cx,
                 std::int64_t cy, bool clockwise) const;

    tagLuskGraph m_graph;
    QPoint m_ptOrigin{-1, -1};
    QRect m_rcView;
};
