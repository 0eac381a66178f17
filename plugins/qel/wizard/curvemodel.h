#pragma once
// The monitoring curve without its window: a station's samples mapped into a logical plot of
// 3200 × 3200 units (ten divisions of 320 each way, x to the right, y upwards), the zoom and
// drag of that view, the polylines of the measured values (smoothed when zoomed in far) and of
// the control outputs, the axis labels and the cursor read-out; and the painter that draws all
// of it into an image. Only the samples inside the view are ever mapped, so a redraw costs the
// same for ten samples as for a million.
#include "plugins/qel/core/qelrecord.h"
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <array>
#include <vector>

namespace qel {

inline constexpr int kCurvePlot = 3200;  // logical size of the plot, both ways
inline constexpr int kCurveDiv = 320;    // logical size of one division

class CCurveModel {
public:
    // The record whose samples are shown (not owned; nullptr shows an empty plot). The view
    // parameters and the visibility flags stay; the view scrolls when the newest sample has just
    // reached the right edge, and a view that showed the newest sample keeps showing it when
    // several arrive at once. Until the value axis is zoomed or dragged, the first values of a
    // station move it (and widen it when needed) so that the shown channels lie inside the plot.
    void SetStation(const CVarnConfigData* r);
    // A sample was appended to the shown record: the same scroll rule, then the view is current.
    void SamplesChanged() { SetStation(m_r); }
    const CVarnConfigData* Station() const { return m_r; }
    int SampleCount() const { return m_r ? int(m_r->samples.size()) : 0; }
    int Channels() const { return m_r && m_r->nType == 8 ? 8 : 4; }

    double XScale() const { return m_xScale; }    // logical units per sample
    double YScale() const { return m_yScale; }    // logical units per 0.1 degree
    double XStep() const { return m_xStep; }      // samples per division
    double YStep() const { return m_yStep; }      // 0.1 degree per division
    double XOffset() const { return m_xOffset; }  // sample index at the left edge
    double YOffset() const { return m_yOffset; }  // value (0.1 degree) at the bottom edge
    // A view placed by hand: the value axis stays where it is put.
    void SetOffsets(double x, double y)
    {
        m_xOffset = x;
        m_yOffset = y;
        m_yChosen = true;
    }
    // True when the view changed (false at the limits: x step 5 … 320, y step 6.25 … 800).
    // Zooming in on x keeps the newest sample in a view that showed it.
    bool ZoomInX();
    bool ZoomOutX();
    bool ZoomInY();
    bool ZoomOutY();
    bool Smoothed() const { return m_xStep <= 10; }

    // Dragging with the left button, in logical coordinates: the view moves by whole divisions
    // only, each time the pointer has gone at least one division from where the last move left it.
    void BeginDrag(QPointF logical);
    bool DragTo(QPointF logical);  // true when the view moved
    void EndDrag() { m_dragging = false; }
    bool Dragging() const { return m_dragging; }

    // Which curves are drawn: the measured value of CH1-CH8 (shown at first) and the control
    // output of CH1-CH8 (hidden at first); channel 0 = CH1.
    bool TempShown(int ch) const { return ch >= 0 && ch < 8 && m_tempShown[std::size_t(ch)]; }
    bool DutyShown(int ch) const { return ch >= 0 && ch < 8 && m_dutyShown[std::size_t(ch)]; }
    void ToggleTemp(int ch);
    void ToggleDuty(int ch);

    // The curves as polylines in logical coordinates: each polyline is one unbroken piece. A
    // piece ends where a sample's value is 0 (the module had no reading: nothing is drawn to or
    // from it) and where the curve runs along the top or bottom edge outside the value range.
    std::vector<QPolygon> TempCurve(int ch) const;
    std::vector<QPolygon> DutyCurve(int ch) const;

    // The labels of the time axis at the divisions 1 … 9 (elapsed time since the first sample,
    // "--:--" outside the samples; empty where it repeats its left neighbour) and of the value
    // axis at the divisions 1 … 10, in degrees.
    QStringList TimeLabels() const;
    QStringList ValueLabels() const;
    // The cursor read-out at a logical point: the value in degrees, and the date and time of the
    // sample under it (empty when there is none).
    QString CursorValue(QPointF logical) const;
    QString CursorTime(QPointF logical) const;

private:
    std::vector<QPolygon> Curve(int ch, bool duty) const;
    // Whether the newest sample lies inside the view (at most at its right edge).
    bool NewestInView() const;
    // Moves the view on so that the newest sample is inside it.
    void FollowNewest();
    // Places the value axis over the shown channels' values in view, once per station.
    void FitValues();

    const CVarnConfigData* m_r = nullptr;
    double m_xScale = 16.0;
    double m_yScale = 3.2;
    double m_xStep = 20.0;
    double m_yStep = 100.0;
    double m_xOffset = 0;
    double m_yOffset = 0;
    std::array<bool, 8> m_tempShown{true, true, true, true, true, true, true, true};
    std::array<bool, 8> m_dutyShown{};
    bool m_dragging = false;
    bool m_yFitted = false;  // the value axis was placed over the station's values
    bool m_yChosen = false;  // the user zoomed or dragged the value axis: it stays as chosen
    QPointF m_dragPoint;
    int m_seen = 0;  // samples of the record when it was last taken
};

// The pen colour of a channel's curves (0 = CH1).
QColor g_CurveColor(int ch);

// Where the logical plot lies on a surface of a given size: margins for the axis labels in the
// surface's font (valueName: the value axis's name, left of it), the rest for the plot.
class CCurveFrame {
public:
    CCurveFrame(const QSizeF& size, const QFont& font, const QString& valueName);
    QRectF Plot() const { return m_plot; }  // device rectangle of logical 0 … 3200
    QTransform ToDevice() const { return m_toDevice; }
    QPointF ToLogical(QPointF device) const { return m_toDevice.inverted().map(device); }

private:
    QRectF m_plot;
    QTransform m_toDevice;
};

// The texts the painter writes on the surface.
struct CCurveTexts {
    QString unit;       // above the value axis
    QString time;       // under the origin
    QString timeUnit;   // at the right end of the time axis
    QString valueName;  // left of the value axis, low down
};

// Draws the whole surface: white ground, axes, grid, labels and the visible curves.
void g_PaintCurve(QImage& image, const CCurveModel& model, const CCurveTexts& texts, const QFont& font);

}  // namespace qel
