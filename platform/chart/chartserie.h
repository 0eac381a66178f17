#pragma once
// The series of the chart. CChartSerie holds how a series is shown (colour, visibility, its own
// scale and offset, the level marker and channel number, step drawing); CChartSerieBase keeps the
// points in a chunked store sorted by time (out-of-order times are inserted, equal times keep
// their arrival order) and finds them by bisection; CChartLineSerie turns the visible points into
// a thinned pixel polyline for the chart's painter, or the polyline of the points appended since
// the last drawing, which the chart adds to its image when nothing else changed.
#include "platform/chart/chartgeom.h"
#include "platform/chart/chartthin.h"
#include "platform/chart/pointstore.h"
#include <QColor>
#include <QString>
#include <optional>
#include <vector>

class CArchive;

namespace chart {

class CChart;
class CChartAxis;

class CChartSerie {
public:
    // Created by the chart, which owns it; the axes are those of the given places of the chart.
    CChartSerie(CChart& chart, unsigned id, bool secondaryHorizontal, bool secondaryVertical);
    virtual ~CChartSerie();
    CChartSerie(const CChartSerie&) = delete;
    CChartSerie& operator=(const CChartSerie&) = delete;

    // Ids grow with every series a chart creates; they order the drawing and the marker hit test.
    unsigned GetSerieId() const { return m_id; }

    // These redraw the chart.
    void SetVisible(bool visible);
    bool IsVisible() const { return m_visible; }
    void SetColour(const QColor& colour);
    QColor GetColour() const { return m_colour; }
    void SetScale(double scale);
    double GetScale() const { return m_scale; }

    // These only store the value; the owner redraws when its changes are done.
    void SetLevelMarkerShown(bool shown) { m_levelMarker = shown; }
    bool IsLevelMarkerShown() const { return m_levelMarker; }
    // Added to every value after the scale; the level marker stands at it.
    void SetOffset(double offset) { m_offset = offset; }
    double GetOffset() const { return m_offset; }
    // Shown, plus 1, in the level marker.
    void SetChannelNumber(int channel) { m_channel = channel; }
    int GetChannelNumber() const { return m_channel; }
    // Hold each value up to the next time, then jump.
    void SetStepMode(bool step) { m_step = step; }
    bool IsStepMode() const { return m_step; }
    void SetName(const QString& name) { m_name = name; }
    const QString& GetName() const { return m_name; }

    CChartAxis* GetHorizontalAxis() const;
    CChartAxis* GetVerticalAxis() const;
    // Whether the axis in that place of the chart is one of this series' two axes.
    bool UsesAxisPosition(int position) const;
    // A value as the vertical axis places it.
    double DrawnValue(double y) const { return m_scale * y + m_offset; }

    virtual size_t GetPointsCount() const = 0;
    // Extents (FALSE when hidden or empty); y extents as drawn.
    virtual bool GetSerieXMinMax(double& min, double& max) const = 0;
    virtual bool GetSerieYMinMax(double& min, double& max) const = 0;
    // The x extent of the points inside the vertical axis's range (ordered by y only), and the y
    // extent of the points inside the horizontal axis's range (ordered by x only).
    virtual bool GetVisibleXMinMax(double& min, double& max) const = 0;
    virtual bool GetVisibleYMinMax(double& min, double& max) const = 0;
    // The pixel polyline of the visible points; empty when nothing is drawn.
    virtual const std::vector<QPoint>& BuildPolyline() = 0;
    // Whether the points added since the last drawing can be drawn onto the image as it is
    // (only appended, none dropped, inserted or reordered since), and their pixel polyline from
    // the last point drawn on; both mark the series as drawn.
    virtual bool CanDrawAppended() const = 0;
    virtual const std::vector<QPoint>& BuildAppendedPolyline() = 0;
    virtual int GetPenWidth() const { return 1; }
    // The side in pixels of the square drawn at every point; 0 for a series drawn as a line.
    virtual int GetPointSize() const { return 0; }

protected:
    void RebuildChart();

    CChart& m_chart;

private:
    unsigned m_id;
    bool m_secondaryHorizontal;
    bool m_secondaryVertical;
    bool m_visible = true;
    QColor m_colour = Qt::black;
    double m_scale = 1.0;
    double m_offset = 0.0;
    bool m_levelMarker = false;
    int m_channel = 0;
    bool m_step = false;
    QString m_name;
};

class CChartSerieBase : public CChartSerie {
public:
    enum Ordering { NoOrdering = 0, OrderByX = 1, OrderByY = 2 };
    // The store starts with room for this many points and grows by at least as many.
    static constexpr size_t kGrowSize = 100000;

    using CChartSerie::CChartSerie;

    // Appends, or inserts an out-of-order point after the points of equal or smaller key. No redraw.
    void AddPoint(double x, double y);
    // Adds n points as AddPoint does one by one, in pieces where they are in order. No redraw.
    void AddPoints(const SChartXYPoint* points, size_t n);
    // Empties the store (and the gaps), lets automatic axes re-fit and redraws.
    void ClearPoints();
    // A gap in the curve at x: no line joins a point before x to a point at or after it (pieces
    // recorded apart, drawn on one time line). Drawn by series ordered by x; a gap goes when the
    // points before it are dropped. Not stored by Serialize. No redraw.
    void AddGap(double x);
    const std::vector<double>& GetGaps() const { return m_gaps; }
    // Drops the points up to and including the one FindIndex finds for x; nothing when x lies
    // outside the points' range. No redraw.
    void RemovePointsUpTo(double x);
    // Drops the first n points in store order (all when there are fewer). No redraw.
    void RemoveFirstPoints(size_t n);
    // Drops the first n points as RemoveFirstPoints does and gives them to the caller. No redraw.
    CPointStore TakeFirstPoints(size_t n);
    // The point whose key equals x when the bisection meets it, else the last point below x (for
    // x equal to the last key, the point before the last). FALSE when empty or x lies outside
    // the points' range.
    bool FindIndex(double x, size_t& index) const;
    double GetX(size_t index) const { return index < m_points.size() ? m_points[index].x : 0.0; }
    // The stored value, before scale and offset.
    double GetY(size_t index) const { return index < m_points.size() ? m_points[index].y : 0.0; }
    bool GetLastPoint(double* x, double* y) const;
    const CPointStore& GetPoints() const { return m_points; }
    // The extents of the stored points, before scale and offset and whether shown or not,
    // kept as points come and go; false when there are none.
    bool GetStoredExtents(double& minX, double& maxX, double& minY, double& maxY) const;
    // Storing writes the count (int32) and the points (x, y as doubles); with a time limit only
    // the points up to the one FindIndex finds for it (none when it lies outside the range).
    // Loading replaces the points; a short or impossible archive throws CArchiveException.
    void Serialize(CArchive& ar, std::optional<double> timeLimit = std::nullopt);
    void SetOrdering(Ordering ordering);
    Ordering GetOrdering() const { return m_ordering; }

    // The first and last index to draw: the points inside the range of the ordering axis, widened
    // by one on each side. FALSE when that is fewer than two points.
    bool GetVisibleRange(size_t& first, size_t& last) const;
    // The nearest point within 5 pixels of p (-1 when none); onLine tells whether p lies within
    // 3 pixels of a segment of the visible curve.
    long HitTestPoint(const QPoint& p, bool* onLine = nullptr) const;

    size_t GetPointsCount() const override { return m_points.size(); }
    bool CanDrawAppended() const override { return m_drawnCount != kNotDrawn; }
    bool GetSerieXMinMax(double& min, double& max) const override;
    bool GetSerieYMinMax(double& min, double& max) const override;
    bool GetVisibleXMinMax(double& min, double& max) const override;
    bool GetVisibleYMinMax(double& min, double& max) const override;

protected:
    double Key(size_t index) const { return m_ordering == OrderByY ? m_points[index].y : m_points[index].x; }
    bool KeyInRange(double key) const;
    // The bisection on the ordering key over all points (the store must not be empty): the
    // point whose key equals x when a probe meets it, else the last point below x, and the point
    // before the last for an x at or beyond the last key. Sorted stores answer it from a sparse
    // index of every 64th key, so that a lookup among millions of points touches a few cache
    // lines; a key equal to x takes the probes of the plain bisection, whose result it is.
    size_t Search(double key) const;
    size_t Bisect(double key) const;
    // The first point whose key is not below x (the size when there is none).
    size_t LowerBound(double key) const;
    void UpdateIndex() const;
    // After a drop from the front: the extents of what is left, the index made again, and the
    // next drawing draws the whole series.
    void AfterFrontDropped();
    void RecomputeExtents();
    // The polyline of the points from `from` to the last, unthinned.
    void AddAppendedPixels(CPixelPolyline& polyline, size_t from) const;
    // The unwidened index range of the points inside the ordering axis's range.
    bool GetInnerRange(size_t& first, size_t& last) const;

    // The pixels of the points from `from` to `last` (every stride-th, and the last), with the pen
    // lifted at the gaps between them.
    void AddPixels(CPixelPolyline& polyline, size_t from, size_t last, size_t stride) const;

    CPointStore m_points;
    std::vector<double> m_gaps;  // ascending
    double m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0;
    Ordering m_ordering = OrderByX;
    // How many points the image holds drawn; kNotDrawn until the series is drawn whole again.
    static constexpr size_t kNotDrawn = size_t(-1);
    size_t m_drawnCount = kNotDrawn;
    // The keys of points 0, 64, 128 ... of a sorted store, made again after an insert or a drop.
    static constexpr size_t kIndexStep = 64;
    mutable std::vector<double> m_blockKeys;
    mutable bool m_indexStale = false;
};

class CChartLineSerie : public CChartSerieBase {
public:
    using CChartSerieBase::CChartSerieBase;

    void SetWidth(int pixels);
    int GetWidth() const { return m_width; }
    int GetPenWidth() const override { return m_width; }
    const std::vector<QPoint>& BuildPolyline() override;
    const std::vector<QPoint>& BuildAppendedPolyline() override;

private:
    int m_width = 1;
    CPixelPolyline m_polyline;
};

// Squares at the points, no line: end-point and marker series. Every point is drawn, in the
// order given (the owner sets no ordering when the points are not sorted).
class CChartPointsSerie : public CChartSerieBase {
public:
    using CChartSerieBase::CChartSerieBase;

    void SetPointSize(int pixels);
    int GetPointSize() const override { return m_size; }
    const std::vector<QPoint>& BuildPolyline() override;
    const std::vector<QPoint>& BuildAppendedPolyline() override;

private:
    int m_size = 5;
    std::vector<QPoint> m_pixels;
};

}  // namespace chart
