#pragma once
// The chart of the monitor programs without a window: up to four axes around a plot, line
// series, a 10 x 10 division grid, one level marker per series left of the plot and measurement
// cursors. Everything is drawn into an off-screen image. RebuildImage lays the chart out at once
// and has the image drawn again before it is next shown (callers bracket groups of changes with
// SetRedrawEnabled so that one rebuild follows them); points appended to the series and nothing
// else (OnPointsAppended) are only added to the image as it is. So a stream of blocks costs one
// drawing a frame, not one a block. A paint of the window brings the image up to date, copies it
// and adds the zoom rectangle and the cursors. The mouse rules (zoom rectangle and its undo, pan, marker and cursor drags) work on
// plain points, so that CChartCtrl only forwards its events and tests drive them directly.
#include "platform/chart/chartgeom.h"
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QPainter;

namespace chart {

class CChartAxis;
class CChartCursor;
class CChartLineSerie;
class CChartPointsSerie;
class CChartSerie;

// A level marker as it is drawn: an arrow left of the plot pointing at the series' offset.
struct tagLevelMarker {
    unsigned serieId = 0;
    int y = 0;
    QColor colour;
    QString text;
};

class CChart {
public:
    CChart();
    virtual ~CChart();
    CChart(const CChart&) = delete;
    CChart& operator=(const CChart&) = delete;

    // Content. The chart owns what it is given; an axis replaces any axis in its place (the
    // series and cursors of that place move to the new one). Null for a place outside 0 to 3.
    template <class Axis> Axis* AttachAxis(std::unique_ptr<Axis> axis, int position)
    {
        Axis* raw = axis.get();
        return AttachAxisImpl(std::move(axis), position) ? raw : nullptr;
    }
    CChartAxis* GetAxis(int position) const;
    // A line series on the bottom (or top) and left (or right) axis, coloured from the default
    // table by the number of series.
    CChartLineSerie* AddLineSeries(bool secondaryHorizontal = false, bool secondaryVertical = false);
    // A series drawn as filled squares at its points, on the bottom and left axis.
    CChartPointsSerie* AddPointsSeries();
    void ClearSeries();
    // Removes the series with that id (nothing when there is none) and redraws.
    void RemoveSerie(unsigned id);
    CChartSerie* GetSerie(unsigned id) const;
    std::vector<CChartSerie*> GetSeries() const;  // by ascending id
    template <class Cursor> Cursor* AddCursor(std::unique_ptr<Cursor> cursor)
    {
        Cursor* raw = cursor.get();
        AddCursorImpl(std::move(cursor));
        return raw;
    }
    std::vector<CChartCursor*> GetCursors() const;  // by ascending id
    unsigned NextCursorId() { return m_nextCursorId++; }
    // Lets the axes in the visible-points automatic mode fit their series again.
    void RefitAutomaticAxes();

    // Owner hooks: after a pan step, a zoom, an undo of zoom and a level-marker drag step; and at
    // the end of every mouse move.
    void SetRangeChangedCallback(std::function<void()> callback) { m_rangeChanged = std::move(callback); }
    void SetMouseMoveCallback(std::function<void()> callback) { m_mouseMoved = std::move(callback); }

    // Appearance and switches. The layout is the sampling chart's unless set.
    void SetLayout(ChartLayout layout);
    ChartLayout GetLayout() const { return m_layout; }
    void SetBackgroundColour(const QColor& colour);
    QColor GetBackgroundColour() const { return m_background; }
    // Gradient kinds: 0 horizontal, 1 vertical, 2 horizontal there and back, 3 vertical there and back.
    void SetGradient(bool on, const QColor& first, const QColor& second, int kind);
    bool IsGradientOn() const { return m_gradient; }
    QColor GetGradientFirst() const { return m_gradientFirst; }
    QColor GetGradientSecond() const { return m_gradientSecond; }
    int GetGradientKind() const { return m_gradientKind; }
    void SetBorderColour(const QColor& colour);
    QColor GetBorderColour() const { return m_border; }
    // A line of text centred above the plot; none when empty.
    void SetTitle(const QString& title);
    const QString& GetTitle() const { return m_title; }
    // The title's rectangle as last laid out.
    QRect TitleRect() const { return m_titleRect; }
    void SetDivisionGrid(bool on);
    bool IsDivisionGridOn() const { return m_divisionGrid; }
    void SetMarkerFont(const QFont& font);
    const QFont& GetMarkerFont() const { return m_markerFont; }
    void SetZoomRectColour(const QColor& colour) { m_zoomColour = colour; }
    QColor GetZoomRectColour() const { return m_zoomColour; }
    void SetZoomRectWidth(int width) { m_zoomWidth = width; }
    int GetZoomRectWidth() const { return m_zoomWidth; }
    // While on, the pointer is the arrow everywhere; while off it is hidden over the plot.
    void SetAlwaysArrow(bool on) { m_alwaysArrow = on; }
    void SetHoverReadout(bool on) { m_hoverReadout = on; }
    void SetPanningAllowed(bool allowed) { m_panningAllowed = allowed; }
    void SetZoomingAllowed(bool allowed) { m_zoomingAllowed = allowed; }
    bool IsZoomingAllowed() const { return m_zoomingAllowed; }

    // The image. Without a client size (no window yet) every rebuild is skipped; a new size
    // drops the image, which is made again at the new size by the rebuild that follows.
    void SetClientSize(const QSize& size, qreal devicePixelRatio = 1.0);
    QSize GetClientSize() const { return m_clientSize; }
    // Lays the chart out and asks for the whole image to be drawn again (a repaint soon).
    void RebuildImage();
    // Points were appended to series and nothing else changed: the next drawing adds them to
    // the image, unless a series cannot (points dropped or inserted), which draws it whole.
    void OnPointsAppended();
    // Draws what RebuildImage and OnPointsAppended asked for; GetImage and the window's paint
    // call it.
    void UpdateImage();
    // Counts up for true and down for false; a rebuild asked for while the count is 0 or less
    // runs when it becomes positive again.
    void SetRedrawEnabled(bool enabled);
    // The image as the chart now stands (drawn first when something is pending: the image is a
    // cache of the chart's state).
    const QImage& GetImage() const;
    // The area inside the axes as last laid out (right and bottom are its far edges).
    const tagChartRect& PlotRect() const { return m_plot; }
    // The window's paint: the image (rebuilt on the first paint), the zoom rectangle, the cursors.
    void PaintWindow(QPainter& painter);
    std::vector<tagLevelMarker> LevelMarkers() const;  // in drawing order

    // Mouse input in client pixels.
    void OnLButtonDown(const QPoint& p);
    void OnLButtonUp(const QPoint& p);
    void OnRButtonDown(const QPoint& p);
    void OnRButtonUp(const QPoint& p);
    void OnMouseMove(const QPoint& p);
    // The id of the series whose level marker lies under (x, y), -1 when none.
    int HitTestLevelMarker(int x, int y) const;

    // Interaction state for the owner and the window.
    Qt::CursorShape GetPointerShape() const { return m_pointer; }
    QPoint GetLastMousePos() const { return m_lastMouse; }
    // True after a mouse move while the hover readout is on and no drag is under way.
    bool IsHovering() const { return m_hovering; }
    bool IsPanning() const { return m_panning; }
    bool IsZooming() const { return m_zooming; }
    QPoint GetZoomStart() const { return m_zoomStart; }
    QPoint GetZoomEnd() const { return m_zoomEnd; }
    int GetDraggedMarker() const { return m_draggedMarker; }

protected:
    // The window's part: repaint soon, or at once.
    virtual void Invalidate() {}
    virtual void UpdateNow() {}

private:
    bool AttachAxisImpl(std::unique_ptr<CChartAxis> axis, int position);
    void AddCursorImpl(std::unique_ptr<CChartCursor> cursor);
    // Takes a new series: its default colour, its axes, a redraw.
    void AddSerieImpl(std::unique_ptr<CChartSerie> serie);
    void LayoutChart();
    // Where the series' level marker stands; false when it is not drawn.
    bool MarkerY(const CChartSerie& serie, int& y) const;
    void ZoomTo(const QPoint& start, const QPoint& end);
    void NotifyRangeChanged() const;

    std::unique_ptr<CChartAxis> m_axes[AxisPositions];
    std::map<unsigned, std::unique_ptr<CChartSerie>> m_series;
    std::map<unsigned, std::unique_ptr<CChartCursor>> m_cursors;
    unsigned m_nextSerieId = 0;
    unsigned m_nextCursorId = 0;

    ChartLayout m_layout = ChartLayout::Sampling;
    QColor m_background;
    bool m_gradient = false;
    QColor m_gradientFirst;
    QColor m_gradientSecond;
    int m_gradientKind = 1;
    QColor m_border = Qt::black;
    bool m_divisionGrid = false;
    QString m_title;
    QRect m_titleRect;
    QFont m_markerFont;
    QColor m_zoomColour = QColor(255, 255, 255);
    int m_zoomWidth = 1;
    bool m_alwaysArrow = true;

    QSize m_clientSize;
    qreal m_devicePixelRatio = 1.0;
    QImage m_image;
    tagChartRect m_control;
    tagChartRect m_plot;
    // What the image lacks: nothing, appended points, or everything.
    enum class ImageState { Current, Appended, Stale };
    ImageState m_imageState = ImageState::Stale;
    int m_redrawCounter = 1;
    bool m_redrawPending = false;

    bool m_panningAllowed = true;
    bool m_panning = false;
    QPoint m_panAnchor;
    QPoint m_lastPan;
    bool m_zoomingAllowed = true;
    bool m_zooming = false;
    QPoint m_zoomStart;
    QPoint m_zoomEnd;
    int m_draggedMarker = -1;
    bool m_hoverReadout = false;
    bool m_hovering = false;
    QPoint m_lastMouse;
    Qt::CursorShape m_pointer = Qt::ArrowCursor;

    std::function<void()> m_rangeChanged;
    std::function<void()> m_mouseMoved;
};

}  // namespace chart
