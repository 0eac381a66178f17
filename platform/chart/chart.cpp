/*
 * Keeps a chart's axes, series and cursors, lays out its plot, caches the drawn picture and turns
 * mouse input into zooming, panning and marker drags. A change that affects the picture goes
 * through RebuildImage, which lays out at once but leaves drawing to UpdateImage, run when the
 * window paints or the image is asked for. Appended points take a shorter path that draws onto the
 * existing image where the series permit it. Pairs of SetRedrawEnabled calls fold several changes
 * into one rebuild. The mouse handlers share the drag state set on a button press and cleared on
 * its release.
 */
#include "platform/chart/chart.h"
#include "platform/chart/chartaxis.h"
#include "platform/chart/chartcursor.h"
#include "platform/chart/chartpainter.h"
#include "platform/chart/chartserie.h"
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace chart {

namespace {
// The colours new series take, by the number of series already in the chart.
const QColor kDefaultColours[10] = {QColor(255, 0, 0),   QColor(0, 150, 0),   QColor(0, 0, 255),   QColor(255, 255, 0),
                                    QColor(0, 255, 255), QColor(255, 128, 0), QColor(128, 0, 128), QColor(128, 128, 0),
                                    QColor(255, 0, 255), QColor(64, 128, 128)};
// The space between the chart's title and the plot that the sampling chart leaves for the
// cursor handles.
constexpr int kGapBelowTitle = 12;
// The band left of the plot where the level markers stand.
constexpr int kMarkerBand = 24;
constexpr int kMarkerHalfHeight = 10;
}  // namespace

CChart::CChart()
{
    const QPalette palette = QGuiApplication::palette();
    m_background = m_gradientFirst = m_gradientSecond = palette.color(QPalette::Button);
}

// Cursors go first and axes last, so whatever a cursor or series still refers to among the later
// ones exists while it is destroyed.
CChart::~CChart()
{
    m_cursors.clear();
    m_series.clear();
    for (auto& axis : m_axes)
        axis.reset();
}

// Takes ownership in every case: on a null axis or a position out of range it returns false and
// the passed axis is destroyed with the parameter.
bool CChart::AttachAxisImpl(std::unique_ptr<CChartAxis> axis, int position)
{
    if (!axis || position < 0 || position >= AxisPositions)
        return false;
    axis->Attach(this, position);
    CChartAxis* old = m_axes[position].get();
    // A replacement axis starts without the chart's existing series, so those that use this
    // position are registered with it again.
    for (auto& [id, serie] : m_series)
        if (serie->UsesAxisPosition(position))
            axis->AddSeries(serie.get());
    // Must come before the move below, which destroys the old axis: cursors get both pointers
    // while both are valid. The old one is null when the position was free.
    for (auto& [id, cursor] : m_cursors)
        cursor->OnAxisReplaced(old, axis.get());
    m_axes[position] = std::move(axis);
    RebuildImage();
    return true;
}

CChartAxis* CChart::GetAxis(int position) const
{
    return position >= 0 && position < AxisPositions ? m_axes[position].get() : nullptr;
}

void CChart::AddSerieImpl(std::unique_ptr<CChartSerie> serie)
{
    // Holds back the rebuild while colour, registration and axis fit are set up; RebuildImage
    // below then leaves a pending mark that the closing SetRedrawEnabled(true) carries out.
    SetRedrawEnabled(false);
    CChartSerie* raw = serie.get();
    // Read before the insertion, so the first series takes entry 0 and the eleventh starts over at
    // entry 0. It is the current count that decides, not the id.
    raw->SetColour(kDefaultColours[m_series.size() % 10]);
    m_series[raw->GetSerieId()] = std::move(serie);
    for (CChartAxis* axis : {raw->GetHorizontalAxis(), raw->GetVerticalAxis()}) {
        if (axis) {
            axis->AddSeries(raw);
            axis->FitToSeries();
        }
    }
    RebuildImage();
    SetRedrawEnabled(true);
}

CChartLineSerie* CChart::AddLineSeries(bool secondaryHorizontal, bool secondaryVertical)
{
    auto serie = std::make_unique<CChartLineSerie>(*this, m_nextSerieId++, secondaryHorizontal, secondaryVertical);
    CChartLineSerie* raw = serie.get();
    AddSerieImpl(std::move(serie));
    return raw;
}

CChartPointsSerie* CChart::AddPointsSeries()
{
    auto serie = std::make_unique<CChartPointsSerie>(*this, m_nextSerieId++, false, false);
    CChartPointsSerie* raw = serie.get();
    AddSerieImpl(std::move(serie));
    return raw;
}

// An unknown id leaves the chart and its image as they are.
void CChart::RemoveSerie(unsigned id)
{
    if (m_series.erase(id) == 0)
        return;
    RebuildImage();
}

void CChart::SetTitle(const QString& title)
{
    m_title = title;
    RebuildImage();
}

void CChart::ClearSeries()
{
    m_series.clear();
    RebuildImage();
}

CChartSerie* CChart::GetSerie(unsigned id) const
{
    auto it = m_series.find(id);
    return it == m_series.end() ? nullptr : it->second.get();
}

std::vector<CChartSerie*> CChart::GetSeries() const
{
    std::vector<CChartSerie*> series;
    for (auto& [id, serie] : m_series)
        series.push_back(serie.get());
    return series;
}

// A cursor whose id is already present replaces and destroys the earlier one; null is ignored. No
// rebuild is asked for here.
void CChart::AddCursorImpl(std::unique_ptr<CChartCursor> cursor)
{
    if (cursor)
        m_cursors[cursor->GetCursorId()] = std::move(cursor);
}

std::vector<CChartCursor*> CChart::GetCursors() const
{
    std::vector<CChartCursor*> cursors;
    for (auto& [id, cursor] : m_cursors)
        cursors.push_back(cursor.get());
    return cursors;
}

// Refits the ranges without rebuilding; redrawing is left to the caller.
void CChart::RefitAutomaticAxes()
{
    for (auto& axis : m_axes)
        if (axis && axis->GetAutoMode() == CChartAxis::FitVisiblePoints)
            axis->FitToSeries();
}

void CChart::SetLayout(ChartLayout layout)
{
    m_layout = layout;
    RebuildImage();
}

void CChart::SetBackgroundColour(const QColor& colour)
{
    m_background = colour;
    RebuildImage();
}

void CChart::SetGradient(bool on, const QColor& first, const QColor& second, int kind)
{
    m_gradient = on;
    m_gradientFirst = first;
    m_gradientSecond = second;
    m_gradientKind = kind;
    RebuildImage();
}

void CChart::SetBorderColour(const QColor& colour)
{
    m_border = colour;
    RebuildImage();
}

void CChart::SetDivisionGrid(bool on)
{
    m_divisionGrid = on;
    RebuildImage();
}

void CChart::SetMarkerFont(const QFont& font)
{
    m_markerFont = font;
    RebuildImage();
}

void CChart::SetClientSize(const QSize& size, qreal devicePixelRatio)
{
    m_clientSize = size;
    m_devicePixelRatio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Dropping the image makes UpdateImage allocate one of the new size and ratio.
    m_image = QImage();
    RebuildImage();
}

// Calls nest and must be balanced. Redraw is on while the counter is above zero: from 1, two calls
// with false bring it to -1, and the second call with true brings it back to 1 and runs one
// rebuild, however many were asked for meanwhile.
void CChart::SetRedrawEnabled(bool enabled)
{
    m_redrawCounter += enabled ? 1 : -1;
    if (m_redrawCounter > 0 && m_redrawPending) {
        m_redrawPending = false;
        RebuildImage();
    }
}

void CChart::LayoutChart()
{
    tagChartRect control = tagChartRect{0, 0, m_clientSize.width(), m_clientSize.height()}.Shrunk(3);
    tagChartRect plot = control;
    // A title takes a line above everything else; the sampling chart keeps the gap below it.
    m_titleRect = QRect();
    if (!m_title.isEmpty()) {
        const int height = QFontMetrics(m_markerFont).height() + 4;
        m_titleRect = QRect(control.left, control.top, control.Width(), height);
        control.top += height;
    }
    if (m_layout == ChartLayout::Sampling)
        control.top += kGapBelowTitle;
    for (auto& axis : m_axes) {
        if (!axis)
            continue;
        // Each axis sees the plot as the axes before it left it, then takes its own margin, so the
        // array order matters.
        axis->SetSizes(control, plot);
        axis->ClaimMargin(control, plot, m_layout);
    }
    // A window too small for the margins leaves an empty plot, never an inverted one.
    plot.right = std::max(plot.right, plot.left);
    plot.bottom = std::max(plot.bottom, plot.top);
    // Sizes are given again because an early axis was measured before later ones took their
    // margins; pixel conversions need the final plot.
    for (auto& axis : m_axes)
        if (axis)
            axis->SetSizes(control, plot);
    m_control = control;
    m_plot = plot;
    // Told last, when the axes and m_plot already hold the new geometry.
    for (auto& [id, cursor] : m_cursors)
        cursor->OnLayoutChanged();
}

void CChart::RebuildImage()
{
    if (m_clientSize.isEmpty())
        return;
    // With redraw off even the layout waits, so plot and axis lengths stay at their old values
    // until redraw is on again.
    if (m_redrawCounter <= 0) {
        m_redrawPending = true;
        return;
    }
    // Laid out now: owners read the axes' pixel lengths and the plot right after a change.
    LayoutChart();
    m_imageState = ImageState::Stale;
    Invalidate();
}

void CChart::OnPointsAppended()
{
    if (m_clientSize.isEmpty())
        return;
    // A stale image stays stale: it needs a whole redraw anyway, and lowering it to Appended would
    // lose that.
    if (m_imageState == ImageState::Current)
        m_imageState = ImageState::Appended;
    Invalidate();
}

void CChart::UpdateImage()
{
    if (m_clientSize.isEmpty() || m_imageState == ImageState::Current)
        return;
    bool whole = m_imageState == ImageState::Stale || m_image.isNull();
    // One visible or hidden series that cannot draw just its new points forces the whole picture
    // to be redrawn.
    if (!whole)
        for (const auto& [id, serie] : m_series)
            whole = whole || !serie->CanDrawAppended();
    if (m_image.isNull()) {
        // Allocated in device pixels but painted in logical ones: a 400 by 300 client at ratio 1.5
        // gets 600 by 450 pixels, while the painter still works in 400 by 300.
        m_image = QImage(m_clientSize * m_devicePixelRatio, QImage::Format_RGB32);
        m_image.setDevicePixelRatio(m_devicePixelRatio);
    }
    QPainter painter(&m_image);
    if (whole) {
        // Needed here too, since appended points can lead to a whole redraw without RebuildImage
        // having laid anything out.
        LayoutChart();
        g_PaintChartImage(painter, *this);
    } else {
        g_PaintChartAppended(painter, *this);
    }
    m_imageState = ImageState::Current;
}

const QImage& CChart::GetImage() const
{
    const_cast<CChart*>(this)->UpdateImage();
    return m_image;
}

void CChart::PaintWindow(QPainter& painter)
{
    UpdateImage();
    if (!m_image.isNull())
        painter.drawImage(QPoint(0, 0), m_image);
    // The overlay is painted over the cached image on each paint, so a zoom drag needs just
    // Invalidate and leaves the image untouched.
    g_PaintChartOverlay(painter, *this);
}

// Gives the pixel row of a series' level marker, or false with y unchanged when there is none to
// show. With the plot top at 20, height 200, range 0 to 100 and offset 75, y is 20 + 25 * 200 /
// 100 = 70.
bool CChart::MarkerY(const CChartSerie& serie, int& y) const
{
    const CChartAxis* left = GetAxis(LeftAxis);
    if (!left || !serie.IsLevelMarkerShown() || !serie.IsVisible())
        return false;
    const double min = left->GetMin(), max = left->GetMax(), v = serie.GetOffset();
    // Written as a negated test so that a NaN offset or limit is rejected as well.
    if (!(v >= min && v <= max))
        return false;
    // An empty range has no position for the offset: the marker stands at the bottom edge.
    if (max == min)
        y = m_plot.bottom;
    else
        y = m_plot.top + g_ClampPixel(std::trunc((max - v) * m_plot.Height() / (max - min)));
    return true;
}

std::vector<tagLevelMarker> CChart::LevelMarkers() const
{
    std::vector<tagLevelMarker> markers;
    // Highest id first, so that the lowest id ends on top.
    for (auto it = m_series.rbegin(); it != m_series.rend(); ++it) {
        int y = 0;
        // The label counts channels from one, the series from zero.
        if (MarkerY(*it->second, y))
            markers.push_back({it->first, y, it->second->GetColour(), QString::number(it->second->GetChannelNumber() + 1)});
    }
    return markers;
}

int CChart::HitTestLevelMarker(int x, int y) const
{
    const int left = m_plot.left;
    // Both ends are exclusive: with the plot starting at 60, x from 37 to 59 hits the band.
    if (!GetAxis(LeftAxis) || !(left - kMarkerBand < x && x < left))
        return -1;
    // Ascending ids match the stacking of LevelMarkers: where markers overlap, the one on top is
    // found first.
    for (auto& [id, serie] : m_series) {
        int m = 0;
        if (MarkerY(*serie, m) && m - kMarkerHalfHeight <= y && y <= m + kMarkerHalfHeight)
            return int(id);
    }
    return -1;
}

void CChart::NotifyRangeChanged() const
{
    if (m_rangeChanged)
        m_rangeChanged();
}

void CChart::OnLButtonDown(const QPoint& p)
{
    // Cursors have priority over zooming: the first one that starts dragging ends the search, and
    // cursors after it do not hear of the press.
    for (auto& [id, cursor] : m_cursors) {
        cursor->OnMouseButtonDown(p.x(), p.y());
        if (cursor->IsDragging()) {
            Invalidate();
            m_draggedMarker = HitTestLevelMarker(p.x(), p.y());
            return;
        }
    }
    if (m_plot.Contains(p) && m_zoomingAllowed) {
        m_zooming = true;
        m_zoomStart = m_zoomEnd = p;
        Invalidate();
    }
    m_draggedMarker = HitTestLevelMarker(p.x(), p.y());
}

void CChart::ZoomTo(const QPoint& start, const QPoint& end)
{
    // Each axis takes the values at the two edges of the rectangle, the lower one as minimum.
    auto zoom = [](CChartAxis* axis, int a, int b) {
        if (!axis)
            return;
        const double va = axis->ScreenToValue(a), vb = axis->ScreenToValue(b);
        // The minimum and maximum make the result independent of screen direction: edges reading
        // 80 and 20 give the range 20 to 80. The previous range is pushed for UndoZoom to return
        // to.
        axis->PushRangeAndSetMinMax(std::min(va, vb), std::max(va, vb));
    };
    zoom(GetAxis(BottomAxis), start.x(), end.x());
    zoom(GetAxis(LeftAxis), end.y(), start.y());
    zoom(GetAxis(TopAxis), start.x(), end.x());
    zoom(GetAxis(RightAxis), end.y(), start.y());
}

// From a start at (100, 100), an end at (150, 150) zooms in, (90, 150) steps back, and (150, 100)
// changes no range because the rectangle has no height. The end is the last position OnMouseMove
// stored, not the release point.
void CChart::OnLButtonUp(const QPoint& p)
{
    if (m_zooming && m_zoomingAllowed) {
        const QPoint s = m_zoomStart, e = m_zoomEnd;
        if (e.x() < s.x() || e.y() < s.y()) {
            // Dragged backwards: one zoom step back on every axis.
            SetRedrawEnabled(false);
            for (int position : {BottomAxis, LeftAxis, TopAxis, RightAxis})
                if (CChartAxis* axis = GetAxis(position))
                    axis->UndoZoom();
            // Cleared before the notification, so the callback finds the zoom finished.
            m_zooming = false;
            RebuildImage();
            SetRedrawEnabled(true);
            NotifyRangeChanged();
        } else if (s.x() != e.x() && s.y() != e.y()) {
            ZoomTo(s, e);
            m_zooming = false;
            RebuildImage();
            NotifyRangeChanged();
        } else {
            Invalidate();
        }
    }
    // Also ends a zoom that was disallowed while the button was down.
    m_zooming = false;
    m_draggedMarker = -1;
    for (auto& [id, cursor] : m_cursors)
        cursor->OnMouseButtonUp(p.x(), p.y());
}

void CChart::OnRButtonDown(const QPoint& p)
{
    if (!m_plot.Contains(p))
        return;
    // Set even when panning is not allowed; the axes then stay put, but cursor hovering and the
    // readout are suspended until the button is released.
    m_panning = true;
    if (m_panningAllowed)
        m_lastPan = m_panAnchor = p;
}

void CChart::OnRButtonUp(const QPoint& p)
{
    m_panning = false;
}

void CChart::OnMouseMove(const QPoint& p)
{
    if (m_panning && m_panningAllowed && (p != m_lastPan || p != m_panAnchor)) {
        SetRedrawEnabled(false);
        for (int position : {LeftAxis, RightAxis})
            if (CChartAxis* axis = GetAxis(position))
                axis->Pan(m_lastPan.y(), p.y());
        // The time axis moves in whole units: the anchor stays until a unit is reached.
        if (CChartAxis* bottom = GetAxis(BottomAxis); bottom && bottom->IsMoved(m_panAnchor.x(), p.x())) {
            // Measured from the anchor rather than from the last position, so moves too small on
            // their own add up.
            bottom->Pan(m_panAnchor.x(), p.x());
            m_panAnchor = p;
        }
        if (CChartAxis* top = GetAxis(TopAxis))
            top->Pan(m_lastPan.x(), p.x());
        RebuildImage();
        // Redraw must be on again before UpdateNow, or the window would be painted from the image
        // of the old ranges.
        SetRedrawEnabled(true);
        UpdateNow();
        m_lastPan = p;
        NotifyRangeChanged();
    }
    if (m_zooming) {
        m_zoomEnd = p;
        Invalidate();
    }
    // A default for this move; the cursor and marker checks below may override it.
    m_pointer = m_alwaysArrow || !m_plot.Contains(p) ? Qt::ArrowCursor : Qt::BlankCursor;
    if (!m_panning && !m_zooming && m_draggedMarker < 0) {
        for (auto& [id, cursor] : m_cursors) {
            cursor->OnMouseMove(p.x(), p.y());
            if (cursor->IsHovering()) {
                m_pointer = Qt::SizeAllCursor;
                Invalidate();
                UpdateNow();
                // Cursors after the hovered one are not told of this move.
                break;
            }
        }
    }
    bool overMarker = false;
    if (m_draggedMarker >= 0) {
        m_pointer = Qt::SizeAllCursor;
        const CChartAxis* left = GetAxis(LeftAxis);
        CChartSerie* serie = GetSerie(unsigned(m_draggedMarker));
        if (left && serie) {
            const double min = left->GetMin(), max = left->GetMax();
            // Keeps the offset within the axis range, so MarkerY still finds the marker after a
            // drag beyond the plot. LayoutChart guarantees top is not below bottom, as clamp
            // requires.
            const int y = std::clamp(p.y(), m_plot.top, m_plot.bottom);
            const int height = m_plot.Height();
            // The inverse of MarkerY: with bottom 220, height 200 and range 0 to 100, y = 70 gives
            // 150 * 100 / 200 = 75. A plot without height yields the minimum instead of dividing
            // by zero.
            serie->SetOffset(height > 0 ? min + (m_plot.bottom - y) * (max - min) / height : min);
            RebuildImage();
            NotifyRangeChanged();
        }
    } else if (HitTestLevelMarker(p.x(), p.y()) >= 0) {
        m_pointer = Qt::SizeAllCursor;
        overMarker = true;
    }
    m_lastMouse = p;
    m_hovering = m_hoverReadout && !m_panning && !m_zooming && m_draggedMarker < 0 && !overMarker;
    // Called last, so the owner reads the pointer shape, position and hover state of this move.
    if (m_mouseMoved)
        m_mouseMoved();
}

}  // namespace chart
