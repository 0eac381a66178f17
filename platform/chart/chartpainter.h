#pragma once
// The one painter of the chart: what the axes, series and markers lay out, drawn with QPainter.
#include <QPainter>

namespace chart {

class CChart;

// The off-screen image: background and edge, axes with their ticks, labels, titles and grids,
// the plot border, the division grid, the level markers and the series.
void g_PaintChartImage(QPainter& painter, CChart& chart);
// The points appended to the series since the last drawing, added to the image as it is.
void g_PaintChartAppended(QPainter& painter, CChart& chart);
// What a paint adds over the copied image: the zoom rectangle in progress and the cursors.
void g_PaintChartOverlay(QPainter& painter, const CChart& chart);

}  // namespace chart
