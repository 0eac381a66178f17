/*
 * Paints a chart in three passes: the whole image, the newly appended curve parts on top of an
 * existing image, and the overlay of zoom rectangle and cursors. The image is built from back to
 * front, so that curves lie over grids and border. Curves take two steps: each series yields a
 * polyline in pixels, which is then broken into filled rectangles and a few stroked lines. The
 * full and the appended pass share the second step and differ in the polylines they ask for.
 * Positions come from the chart's rectangles, so its layout must be up to date first.
 */
#include "platform/chart/chartpainter.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartaxis.h"
#include "platform/chart/chartcursor.h"
#include "platform/chart/chartserie.h"
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPalette>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

namespace chart {

namespace {

void PaintBackground(QPainter& painter, const CChart& chart, const QRect& r)
{
    if (!chart.IsGradientOn()) {
        painter.fillRect(r, chart.GetBackgroundColour());
    } else {
        const QColor a = chart.GetGradientFirst(), b = chart.GetGradientSecond();
        const int kind = chart.GetGradientKind();
        // Kinds 0 and 2 run from left to right, the others from top to bottom. From 2 upwards the
        // second colour sits in the middle and the first returns at the far edge.
        const bool horizontal = kind == 0 || kind == 2;
        QLinearGradient gradient(r.topLeft(), horizontal ? r.topRight() : r.bottomLeft());
        gradient.setColorAt(0, a);
        if (kind >= 2) {
            gradient.setColorAt(0.5, b);
            gradient.setColorAt(1, a);
        } else {
            gradient.setColorAt(1, b);
        }
        painter.fillRect(r, gradient);
    }
    // A raised edge of two lines on every side.
    const QPalette palette = QGuiApplication::palette();
    // QRect's right() and bottom() are the last pixels inside the rectangle, so lines drawn at
    // them stay within the image.
    const int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
    painter.setPen(QPen(palette.color(QPalette::Light), 0));
    painter.drawLine(l, t, rr - 1, t);
    painter.drawLine(l, t, l, b - 1);
    painter.setPen(QPen(palette.color(QPalette::Shadow), 0));
    painter.drawLine(l, b, rr, b);
    painter.drawLine(rr, t, rr, b);
    painter.setPen(QPen(palette.color(QPalette::Midlight), 0));
    painter.drawLine(l + 1, t + 1, rr - 2, t + 1);
    painter.drawLine(l + 1, t + 1, l + 1, b - 2);
    painter.setPen(QPen(palette.color(QPalette::Dark), 0));
    painter.drawLine(l + 1, b - 1, rr - 1, b - 1);
    painter.drawLine(rr - 1, t + 1, rr - 1, b - 1);
}

// Dashes of three pixels every six pixels: horizontal ones rightwards from the left edge,
// vertical ones upwards from the bottom edge.
void AddHorizontalDashes(QVector<QLine>& lines, int y, const tagChartRect& plot)
{
    for (int x = plot.left; x < plot.right; x += 6)
        lines.append(QLine(x, y, x + 2, y));
}

void AddVerticalDashes(QVector<QLine>& lines, int x, const tagChartRect& plot)
{
    for (int y = plot.bottom; y > plot.top; y -= 6)
        lines.append(QLine(x, y, x, y - 2));
}

void PaintText(QPainter& painter, const tagAxisText& text, bool vertical, int inset)
{
    painter.save();
    painter.setClipRect(text.rect);
    if (vertical) {
        // Written upwards from the bottom left of its rectangle.
        painter.translate(text.rect.left() + inset, text.rect.top() + text.rect.height() - inset);
        // After this turn the painter's x runs up the screen and its y runs to the right, which is
        // why the text rectangle below swaps width and height.
        painter.rotate(-90);
        painter.drawText(QRect(0, 0, text.rect.height() - 2 * inset, text.rect.width() - 2 * inset),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text.text);
    } else {
        painter.drawText(text.rect.adjusted(inset, inset, -inset, -inset), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         text.text);
    }
    painter.restore();
}

void PaintAxis(QPainter& painter, const CChartAxis& axis, ChartLayout layout, const tagChartRect& plot)
{
    if (!axis.IsVisible())
        return;
    // The geometry is worked out afresh at each paint, from the pixels of the last layout.
    const tagAxisDrawing d = axis.Layout(layout);
    painter.setPen(QPen(axis.GetAxisColour(), 0));
    painter.drawLine(d.line);
    if (!d.tickMarks.empty())
        painter.drawLines(d.tickMarks.data(), int(d.tickMarks.size()));
    if (!d.title.text.isEmpty()) {
        painter.setFont(axis.GetTitle()->GetFont());
        painter.setPen(axis.GetTitle()->GetColour());
        PaintText(painter, d.title, d.titleVertical, d.titleInset);
    }
    painter.setFont(axis.GetTickFont());
    painter.setPen(axis.GetTextColour());
    for (const tagAxisText& label : d.labels)
        painter.drawText(label.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, label.text);
    if (axis.GetGrid()->IsVisible()) {
        QVector<QLine> dashes;
        for (int t : d.gridTicks) {
            if (d.gridVertical)
                AddVerticalDashes(dashes, t, plot);
            else
                AddHorizontalDashes(dashes, t, plot);
        }
        painter.save();
        // The last dash can reach past the right or top edge, so it is cut there. ToQRect leaves
        // out the right and bottom edges; the added pixel brings them back.
        painter.setClipRect(plot.ToQRect().adjusted(0, 0, 1, 1));
        painter.setPen(QPen(axis.GetGrid()->GetColour(), 0));
        painter.drawLines(dashes);
        painter.restore();
    }
}

void PaintDivisionGrid(QPainter& painter, const tagChartRect& plot)
{
    QVector<QLine> dashes;
    // Nine lines at the tenths of the plot, the edges left to the border. With top 30 and height
    // 205 the first falls at 50.5 and is cut to 50.
    for (int k = 1; k <= 9; ++k)
        AddHorizontalDashes(dashes, int(std::trunc(plot.top + k * plot.Height() * 0.1)), plot);
    for (int k = 1; k <= 9; ++k)
        AddVerticalDashes(dashes, int(std::trunc(plot.left + k * plot.Width() * 0.1)), plot);
    painter.setPen(QPen(QColor(128, 128, 128), 0));
    painter.drawLines(dashes);
}

void PaintLevelMarkers(QPainter& painter, const CChart& chart)
{
    const int l = chart.PlotRect().left;
    painter.setFont(chart.GetMarkerFont());
    for (const tagLevelMarker& m : chart.LevelMarkers()) {
        const int y = m.y;
        painter.setPen(QPen(QColor(240, 240, 240), 0));
        painter.setBrush(m.colour);
        // A tag pointing right, its tip one pixel left of the plot at the marker's row. It spans
        // 10 pixels above and below y, and the text box of 21 rows is centred on the same row.
        painter.drawPolygon(QPolygon(
            {QPoint(l - 1, y), QPoint(l - 11, y - 10), QPoint(l - 25, y - 10), QPoint(l - 25, y + 10), QPoint(l - 11, y + 10)}));
        painter.setPen(Qt::white);
        painter.drawText(QRect(l - 25, y - 10, 20, 21), Qt::AlignCenter | Qt::TextDontClip, m.text);
    }
    painter.setBrush(Qt::NoBrush);
}

// A thinned curve is mostly vertical strokes within a pixel column and steps between neighbouring
// columns. Those are filled as rectangles of the pen's width (a stroke over its extent, a step
// split at its middle between the two columns), which costs a fraction of stroking the polyline
// with a wide pen; level runs become one horizontal rectangle; only the other segments are
// stroked as lines.
struct tagCurveShapes {
    std::vector<QRect> rects;
    std::vector<QLine> lines;
};

// Goes through the polyline one column at a time: the points of a run merge into one stroke over
// their extent, then the last of them is joined to the first point of the next column. A pen-up
// point breaks the curve, so nothing is joined to or from it. The shapes are cleared first, which
// lets the caller reuse their memory from series to series.
void ToShapes(const std::vector<QPoint>& points, int width, tagCurveShapes& shapes)
{
    shapes.rects.clear();
    shapes.lines.clear();
    const int half = width / 2;
    // Accepts the ends in either order and widens them by the pen. With width 3, column 10 from 20
    // to 25 gives a rectangle at x 9 and y 19, 3 wide and 8 high, so rows 19 to 26 are filled.
    auto column = [&](int x, int a, int b) {
        if (a > b)
            std::swap(a, b);
        shapes.rects.emplace_back(x - half, a - half, width, b - a + width);
    };
    const size_t n = points.size();
    for (size_t i = 0; i < n;) {
        if (g_IsPenUp(points[i])) {
            ++i;
            continue;
        }
        // The run of points in one column.
        size_t j = i;
        int lo = points[i].y(), hi = lo;
        while (j + 1 < n && points[j + 1].x() == points[i].x()) {
            ++j;
            lo = std::min(lo, points[j].y());
            hi = std::max(hi, points[j].y());
        }
        // A single point has no extent to fill here; the segments joining it to its neighbours
        // cover it.
        if (j > i)
            column(points[i].x(), lo, hi);
        if (j + 1 < n && !g_IsPenUp(points[j + 1])) {
            const QPoint a = points[j], b = points[j + 1];
            // Never 0 here, because the loop above has already taken in the points that share this
            // column.
            const int dx = b.x() - a.x();
            if (dx == 1 || dx == -1) {
                // From (10, 20) to (11, 30) the middle is 25: column 10 is filled from 20 to 25
                // and column 11 from 25 to 30. Both take in row 25, so the step has no gap.
                const int middle = (a.y() + b.y()) / 2;
                column(a.x(), a.y(), middle);
                column(b.x(), middle, b.y());
            } else if (a.y() == b.y()) {
                // The pen's width is added to the distance so that both end points are covered:
                // from x 10 to 15 with width 3 the rectangle fills 9 to 16.
                shapes.rects.emplace_back(std::min(a.x(), b.x()) - half, a.y() - half, std::abs(dx) + width, width);
            } else {
                shapes.lines.emplace_back(a, b);
            }
        }
        // The next run starts at the point just joined to, so its own column is still merged and
        // no segment is made twice.
        i = j + 1;
    }
}

// The pixel polylines of the series. A walk over a long recording is bound by memory latency,
// not by the processor, so the walks of several long series run side by side; each reads only
// its own points and writes only its own polyline, and all of them end before drawing starts.
std::vector<const std::vector<QPoint>*> BuildPolylines(const std::vector<CChartSerie*>& series)
{
    // Sized before any walk starts: each one then writes its own element and the vector never
    // moves under them.
    std::vector<const std::vector<QPoint>*> polylines(series.size(), nullptr);
    size_t longSeries = 0;
    for (const CChartSerie* serie : series)
        if (serie->IsVisible() && serie->GetPointsCount() > 4 * kMaxVisitedPoints)
            ++longSeries;
    // With fewer than two long series there is nothing to run side by side, so threads are not
    // started.
    if (longSeries < 2) {
        for (size_t i = 0; i < series.size(); ++i)
            polylines[i] = &series[i]->BuildPolyline();
        return polylines;
    }
    std::vector<std::future<void>> walks;
    // The first series is walked on the calling thread and each other one, long or short, on its
    // own. At least two long series were counted, so series[0] exists.
    for (size_t i = 1; i < series.size(); ++i)
        walks.push_back(std::async(std::launch::async, [&polylines, &series, i] { polylines[i] = &series[i]->BuildPolyline(); }));
    polylines[0] = &series[0]->BuildPolyline();
    for (std::future<void>& walk : walks)
        walk.get();
    return polylines;
}

// Expects polylines to match series index by index. Later series are drawn over earlier ones.
void PaintPolylines(QPainter& painter, const CChart& chart, const std::vector<CChartSerie*>& series,
                    const std::vector<const std::vector<QPoint>*>& polylines)
{
    tagCurveShapes shapes;
    const tagChartRect& plot = chart.PlotRect();
    painter.save();
    // One pixel more at the right and bottom, so that a curve along the far edges shows.
    painter.setClipRect(QRect(plot.left, plot.top, plot.Width() + 1, plot.Height() + 1));
    for (size_t i = 0; i < series.size(); ++i) {
        const CChartSerie* serie = series[i];
        const std::vector<QPoint>& points = *polylines[i];
        // A point size above zero draws squares in place of the curve. Without a pen the square is
        // exactly that size: 5 at x 10 fills 8 to 12.
        if (const int size = serie->GetPointSize(); size > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(serie->GetColour());
            for (const QPoint& p : points)
                painter.drawRect(QRect(p.x() - size / 2, p.y() - size / 2, size, size));
            continue;
        }
        if (points.size() < 2)
            continue;
        // A width of 0 would make the rectangles empty, so the curve is at least one pixel wide.
        const int width = std::max(serie->GetPenWidth(), 1);
        ToShapes(points, width, shapes);
        painter.setPen(Qt::NoPen);
        painter.setBrush(serie->GetColour());
        painter.drawRects(shapes.rects.data(), int(shapes.rects.size()));
        // Square caps carry each line half a pen width beyond its ends, so that it overlaps the
        // rectangles it continues.
        painter.setPen(QPen(serie->GetColour(), width, Qt::SolidLine, Qt::SquareCap));
        painter.drawLines(shapes.lines.data(), int(shapes.lines.size()));
    }
    painter.setBrush(Qt::NoBrush);
    painter.restore();
}

void PaintSeries(QPainter& painter, const CChart& chart)
{
    const std::vector<CChartSerie*> series = chart.GetSeries();
    PaintPolylines(painter, chart, series, BuildPolylines(series));
}

}  // namespace

// The background must come first because it fills the whole client area. Each part sets the pen,
// brush and font it needs, since the ones before leave theirs changed.
void g_PaintChartImage(QPainter& painter, CChart& chart)
{
    const QRect client(QPoint(0, 0), chart.GetClientSize());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBackgroundMode(Qt::TransparentMode);
    PaintBackground(painter, chart, client);
    if (!chart.GetTitle().isEmpty()) {
        painter.setPen(Qt::black);
        painter.setFont(chart.GetMarkerFont());
        painter.drawText(chart.TitleRect(), Qt::AlignCenter, chart.GetTitle());
    }

    const tagChartRect& plot = chart.PlotRect();
    for (int position = 0; position < AxisPositions; ++position)
        if (const CChartAxis* axis = chart.GetAxis(position))
            PaintAxis(painter, *axis, chart.GetLayout(), plot);

    painter.setPen(QPen(chart.GetBorderColour(), 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(QPolygon({QPoint(plot.left, plot.top), QPoint(plot.right, plot.top), QPoint(plot.right, plot.bottom),
                                  QPoint(plot.left, plot.bottom)}));
    if (chart.IsDivisionGridOn())
        PaintDivisionGrid(painter, plot);
    PaintLevelMarkers(painter, chart);
    PaintSeries(painter, chart);
}

// Paints no background, so what the image already shows stays and the new parts are added to it.
// Every series gets an entry, even with nothing to draw, to keep both lists in step.
void g_PaintChartAppended(QPainter& painter, CChart& chart)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    const std::vector<CChartSerie*> series = chart.GetSeries();
    std::vector<const std::vector<QPoint>*> polylines;
    for (CChartSerie* serie : series)
        polylines.push_back(&serie->BuildAppendedPolyline());
    PaintPolylines(painter, chart, series, polylines);
}

void g_PaintChartOverlay(QPainter& painter, const CChart& chart)
{
    if (chart.IsZoomingAllowed() && chart.IsZooming()) {
        const QPoint s = chart.GetZoomStart(), e = chart.GetZoomEnd();
        painter.setPen(QPen(chart.GetZoomRectColour(), chart.GetZoomRectWidth()));
        painter.setBrush(Qt::NoBrush);
        // The corners are built from the two drag points, so the rectangle comes out right in
        // whichever direction the drag went.
        painter.drawPolygon(QPolygon({s, QPoint(e.x(), s.y()), e, QPoint(s.x(), e.y())}));
    }
    for (const CChartCursor* cursor : chart.GetCursors())
        cursor->Draw(painter);
}

}  // namespace chart
