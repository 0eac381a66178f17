#pragma once
// Small shared types of the chart: rectangles in edge form (right and bottom are the far edges,
// so a width is right - left, as the layout rules count), the axis positions and the two layout
// styles.
#include <QRect>

namespace chart {

struct tagChartRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // Left and top edges inside, right and bottom edges outside.
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool Contains(const QPoint& p) const { return Contains(p.x(), p.y()); }
    tagChartRect Shrunk(int d) const { return {left + d, top + d, right - d, bottom - d}; }
    // The pixels from left to right - 1 and top to bottom - 1.
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    static tagChartRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    bool operator==(const tagChartRect&) const = default;
};

// The four places around the plot an axis can take.
enum AxisPosition { LeftAxis = 0, BottomAxis = 1, RightAxis = 2, TopAxis = 3, AxisPositions = 4 };

// The sampling chart writes vertical axis titles upwards and leaves room above the plot for the
// cursor handles; the path chart reads the same on both axes (horizontal titles, left labels
// against the axis line, margins from the label sizes, no room above the plot).
enum class ChartLayout { Sampling, Path };

}  // namespace chart
