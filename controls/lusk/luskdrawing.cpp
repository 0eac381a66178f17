/*
 * Turns the host's segment arrays into pixels around an origin that can move. PlaceOrigin must run
 * first, since the axes and the range are measured from the rectangle it stores. Paint then clears
 * the area, draws the axes and last the segments, so a trajectory lies over the axes and the
 * origin mark; lines go through Map, arcs through DrawArc. The arrays are spans read anew at every
 * paint, so the host's memory must outlive the graph set here.
 */
#include "controls/lusk/luskdrawing.h"
#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>

int tagLuskGraph::DrawableCount() const
{
    // A negative Array_Size becomes 0 here; cast straight to size_t it would turn into a huge
    // count.
    std::size_t n = std::size_t(std::max(Array_Size, 0));
    for (const auto& a : {centerX_array, centerY_array, startX_array, startY_array, curX_array, curY_array, graphType})
        n = std::min(n, a.size());
    return int(n);
}

void CLuskDrawing::PlaceOrigin(const QRect& client)
{
    m_rcView = client;
    m_ptOrigin = QPoint(client.width() / 10, client.height() / 2);
}

bool CLuskDrawing::IsNearOrigin(const QPoint& p) const
{
    return std::abs(p.x() - m_ptOrigin.x()) <= 2 && std::abs(p.y() - m_ptOrigin.y()) <= 2;
}

// Undoes Map for the outermost pixels. For a 500 x 300 view with the origin at (50, 150) and scale
// 1, x runs from -50 to 500 - 50 - 1 = 449 and y from 151 - 300 = -149 to 150. The scale must not
// be 0.
QString CLuskDrawing::RangeText(double scale) const
{
    const double ox = m_ptOrigin.x(), oy = m_ptOrigin.y();
    const double w = m_rcView.width(), h = m_rcView.height();
    auto t = [](double v) { return QString::number(qint64(std::trunc(v))); };
    return QStringLiteral("X: %1~%2    Y:%3~%4")
        .arg(t(-ox / scale), t((w - ox - 1) / scale), t((oy + 1 - h) / scale), t(oy / scale));
}

QPointF CLuskDrawing::Map(double x, double y, double scale) const
{
    // The result stays in double, so a point far outside the view does not overflow an int.
    return {std::trunc(m_ptOrigin.x() + scale * x), std::trunc(m_ptOrigin.y() - scale * y)};
}

void CLuskDrawing::Paint(QPainter& p, const QRect& area, double scale, const QPoint& start, const QColor& window,
                         const QFont& labels) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(area.adjusted(-1, -1, 1, 1), window);
    DrawAxes(p, window, labels);
    DrawSegments(p, scale, start);
    p.restore();
}

void CLuskDrawing::DrawAxes(QPainter& p, const QColor& window, const QFont& labels) const
{
    const int w = m_rcView.width(), h = m_rcView.height(), ox = m_ptOrigin.x(), oy = m_ptOrigin.y();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(0, oy, w, oy);
    p.drawLine(ox, 0, ox, h);
    const QPoint yArrow[] = {{ox - 4, 5}, {ox, 0}, {ox + 5, 6}};
    p.drawPolyline(yArrow, 3);

    // Labels in black on an opaque white ground, placed by their top left corner.
    p.setFont(labels);
    const QFontMetrics fm(labels, p.device());
    auto label = [&](int x, int y, const QString& text) {
        const QRect box(x, y, fm.horizontalAdvance(text), fm.height());
        p.fillRect(box, Qt::white);
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
    };
    label(ox - 10, oy + 5, QStringLiteral("0"));
    label(ox - 15, 0, QStringLiteral("Y"));
    label(w - 15, oy + 5, QStringLiteral("X"));

    const QPoint xArrow[] = {{w - 4, oy - 5}, {w, oy}, {w - 5, oy + 6}};
    p.drawPolyline(xArrow, 3);

    p.setPen(QPen(QColor(kOriginMark), 4));
    p.setBrush(window);
    p.drawEllipse(QRect(ox - 3, oy - 3, 6, 6));
    // The arcs are painted as paths, which a leftover brush would fill.
    p.setBrush(Qt::NoBrush);
}

// In a continuous path segment 0 starts at the stored point and each later one at the end of the
// one before, whatever the start arrays hold.
void CLuskDrawing::DrawSegments(QPainter& p, double scale, const QPoint& start) const
{
    const tagLuskGraph& g = m_graph;
    const int count = g.DrawableCount();
    for (int i = 0; i < count; ++i) {
        // curArray_Value counts from 1: 1 marks index 0, and 0 marks none.
        const bool highlight = i == g.curArray_Value - 1;
        p.setPen(QPen(highlight ? QColor(kHighlight) : QColor(Qt::black), 1));
        std::int64_t sx = start.x(), sy = start.y();
        if (!g.bContinuous) {
            sx = g.startX_array[std::size_t(i)];
            sy = g.startY_array[std::size_t(i)];
        } else if (i > 0) {
            sx = g.curX_array[std::size_t(i) - 1];
            sy = g.curY_array[std::size_t(i) - 1];
        }
        const std::int64_t ex = g.curX_array[std::size_t(i)], ey = g.curY_array[std::size_t(i)];
        switch (g.graphType[std::size_t(i)]) {
        case emLine: p.drawLine(QLineF(Map(double(sx), double(sy), scale), Map(double(ex), double(ey), scale))); break;
        case emArcClockwise:
        case emArcCounterClockwise:
            DrawArc(p, scale, sx, sy, ex, ey, g.centerX_array[std::size_t(i)], g.centerY_array[std::size_t(i)],
                    g.graphType[std::size_t(i)] == emArcClockwise);
            break;
        default: break;
        }
    }
}

void CLuskDrawing::DrawArc(QPainter& p, double scale, std::int64_t sx, std::int64_t sy, std::int64_t ex, std::int64_t ey,
                           std::int64_t cx, std::int64_t cy, bool clockwise) const
{
    // The radius is the distance from the centre to the start point, in world units; the
    // differences of two 32-bit coordinates and their squares need more than 32 bits.
    const double dx = double(sx - cx), dy = double(sy - cy);
    const double r = std::trunc(std::sqrt(dx * dx + dy * dy));
    const double ox = m_ptOrigin.x(), oy = m_ptOrigin.y();
    const double left = std::trunc(ox + scale * (double(cx) - r)), top = std::trunc(oy - scale * (double(cy) + r));
    const double right = std::trunc(ox + scale * (double(cx) + r)), bottom = std::trunc(oy - scale * (double(cy) - r));
    // A radius that shrinks to nothing on the screen leaves no box to draw in.
    if (right <= left || bottom <= top)
        return;
    const QRectF box(left, top, right - left, bottom - top);
    // From the ray through the start point to the ray through the end point, angles counted
    // counter-clockwise on the screen; equal rays give the whole circle.
    const QPointF c = box.center(), ps = Map(double(sx), double(sy), scale), pe = Map(double(ex), double(ey), scale);
    const double a0 = qRadiansToDegrees(std::atan2(c.y() - ps.y(), ps.x() - c.x()));
    const double a1 = qRadiansToDegrees(std::atan2(c.y() - pe.y(), pe.x() - c.x()));
    // a1 - a0 lies within -360..360, so adding 720 keeps fmod's result from going negative. From
    // 90 to 0 degrees it gives 630 mod 360 = 270 counter-clockwise; the clockwise arc is then 270
    // - 360 = -90.
    double span = ps == pe ? 0.0 : std::fmod(a1 - a0 + 720.0, 360.0);
    if (clockwise)
        span = span == 0.0 ? -360.0 : span - 360.0;
    else if (span == 0.0)
        span = 360.0;
    QPainterPath path;
    // Without this move arcTo would first join the path's initial point (0, 0) to the arc with a
    // line.
    path.arcMoveTo(box, a0);
    path.arcTo(box, a0, span);
    p.drawPath(path);
}
