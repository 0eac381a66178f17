#pragma once
// The thinning of long curves: a visible range of any length is walked with a stride that visits
// at most about 50 000 points, and every pixel column that receives several points is drawn as
// one vertical stroke from its first value through its extremes to its last value, so that a
// curve of millions of points costs a few thousand pixel points and still shows every peak the
// visited points hold.
#include <QPoint>
#include <cstddef>
#include <limits>
#include <vector>

namespace chart {

// Visits of a visible range are thinned above this many points.
constexpr size_t kMaxVisitedPoints = 50000;

// 1, or (last - first) / 50000 when the range spans more than 50 000 points.
size_t g_ThinningStride(size_t first, size_t last);

// The point of a polyline where the pen is lifted: nothing joins the points on either side.
inline constexpr QPoint kPenUp{std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
inline bool g_IsPenUp(const QPoint& p) { return p == kPenUp; }

// Collects the pixel points of one curve, at most four per pixel column (first, lowest, highest,
// last); in step mode a jump to a new value is drawn as a horizontal then a vertical segment.
class CPixelPolyline {
public:
    void Start(bool stepMode);
    void Add(int px, int py);
    // Lifts the pen: the next point starts a new piece of the curve (kPenUp between them).
    void Break();
    // Closes the last column.
    void Finish();
    const std::vector<QPoint>& Points() const { return m_points; }

private:
    void CloseColumn();
    int LastY() const { return m_points.back().y(); }

    std::vector<QPoint> m_points;
    bool m_stepMode = false;
    bool m_started = false;
    int m_columnX = 0;
    int m_columnFirst = 0;
    int m_columnMin = 0;
    int m_columnMax = 0;
    int m_columnLast = 0;
    int m_columnCount = 0;
};

}  // namespace chart
