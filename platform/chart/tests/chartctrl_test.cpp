// The chart window with the sampling chart's set-up, driven by mouse events: zoom and its undo,
// pan in whole time units, level-marker and cursor drags, the image and what a paint adds.
#include "platform/chart/chartctrl.h"
#include "platform/chart/chartcursor.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/samplingaxes.h"
#include <QApplication>
#include <QMouseEvent>
#include <cmath>
#include <gtest/gtest.h>

using namespace chart;

namespace {

const QColor kYellow(255, 255, 0);

// Holds a visible window set up as the sampling chart and counts the calls its callbacks make. A
// test sends mouse events with Press, Move, Release or Drag, then reads the axes, the series, the
// image or the counters. The callbacks capture this, so the fixture has to stay where it was
// built. The raw pointers refer to objects reached through ctrl, which is declared first and so is
// destroyed last.
struct SamplingCtrl {
    CChartCtrl ctrl;
    sampling::CChartCustomAxisX* time;
    sampling::CChartCustomAxisY* value;
    std::vector<CChartLineSerie*> series;
    CChartCustomLineCursor* cursors[2];
    int rangeChanged = 0;
    int timeRange = 0;
    int mouseMoves = 0;
    int cursorMoves = 0;

    SamplingCtrl()
    {
        time = ctrl.AttachAxis(std::make_unique<sampling::CChartCustomAxisX>(), BottomAxis);
        // Ten divisions of 1000 give the range 0 to 10000, which is also where an undo with an
        // empty zoom stack returns; several tests count on both numbers.
        time->SetDivisionWidth(1000);
        time->GetTitle()->SetText(QStringLiteral("Timeline(ms)"));
        time->SetRangeCallback([this] { return ++timeRange; });
        value = ctrl.AttachAxis(std::make_unique<sampling::CChartCustomAxisY>(), LeftAxis);
        // The series start hidden, and a hidden series has no level marker, so a test gets markers
        // only for the series it shows.
        for (int i = 0; i < 6; ++i) {
            CChartLineSerie* s = ctrl.AddLineSeries();
            s->SetChannelNumber(i);
            s->SetLevelMarkerShown(true);
            s->SetWidth(2);
            s->SetVisible(false);
            series.push_back(s);
        }
        for (int i = 0; i < 2; ++i) {
            cursors[i] = ctrl.AddCursor(std::make_unique<CChartCustomLineCursor>(ctrl, time));
            cursors[i]->SetPositionFraction(i ? 0.7 : 0.3);
            // Set after the first placement, so cursorMoves counts only what happens in the test
            // and not the set-up.
            cursors[i]->SetMovedCallback([this] { ++cursorMoves; });
        }
        ctrl.SetZoomRectColour(kYellow);
        ctrl.SetZoomRectWidth(2);
        ctrl.SetDivisionGrid(true);
        ctrl.SetRangeChangedCallback([this] { ++rangeChanged; });
        ctrl.SetMouseMoveCallback([this] { ++mouseMoves; });
        ctrl.resize(600, 400);
        // A hidden Qt widget gets its resize event only when it is shown, so this is what lays the
        // chart out at 600 x 400. Once visible, a later resize is handled before the call returns.
        ctrl.show();
    }

    // sendEvent calls the handlers directly, so their effects are there when Send returns. The
    // window system is not involved, which lets a test give positions outside the window, such as
    // y = -40 or x = 2000.
    void Send(QEvent::Type type, const QPoint& p, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(p), QPointF(ctrl.mapToGlobal(p)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&ctrl, &event);
    }
    // Qt's held buttons are the state after the event: a press already includes its button, a
    // release no longer does, and a move has no button of its own, only held ones.
    void Press(Qt::MouseButton b, const QPoint& p) { Send(QEvent::MouseButtonPress, p, b, b); }
    void Move(const QPoint& p, Qt::MouseButtons held = Qt::NoButton) { Send(QEvent::MouseMove, p, Qt::NoButton, held); }
    void Release(Qt::MouseButton b, const QPoint& p) { Send(QEvent::MouseButtonRelease, p, b, Qt::NoButton); }
    // One move goes straight to the end point, so a callback made for each move counts one per
    // drag.
    void Drag(Qt::MouseButton b, const QPoint& from, const QPoint& to)
    {
        Press(b, from);
        Move(to, b);
        Release(b, to);
    }
    const tagChartRect& Plot() const { return ctrl.PlotRect(); }
    QColor ImagePixel(int x, int y) const { return ctrl.GetImage().pixelColor(x, y); }
    // grab runs a full paint, so this sees the image plus what the paint adds, while ImagePixel
    // reads the kept image alone. Comparing the two shows where something is drawn.
    QColor ScreenPixel(int x, int y) { return ctrl.grab().toImage().pixelColor(x, y); }
    // Whether the colour is within a pixel of p: wide pens may fall either side of their line.
    static bool Near(const QImage& image, const QPoint& p, const QColor& colour)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.pixelColor(p + QPoint(dx, dy)) == colour)
                    return true;
        return false;
    }
    bool OnScreenNear(const QPoint& p, const QColor& colour) { return Near(ctrl.grab().toImage(), p, colour); }
    bool InImageNear(const QPoint& p, const QColor& colour) const { return Near(ctrl.GetImage(), p, colour); }
};

}  // namespace

TEST(ChartCtrl, ForwardDragZoomsAndBackwardDragUndoesOneStepOnEveryAxis)
{
    SamplingCtrl c;
    ASSERT_EQ(c.ctrl.GetImage().size(), QSize(600, 400));
    const QPoint s(c.Plot().left + 100, c.Plot().top + 50);
    const QPoint e = s + QPoint(200, 150);
    // Read before the drag, because the zoom changes the mapping. Pixels grow downwards, so the
    // lowest value of the rectangle is at its bottom edge, e.y().
    const double t0 = c.time->ScreenToValue(s.x()), v0 = c.value->ScreenToValue(e.y());

    // While the rectangle is drawn, the paint shows it over the image; the image has none.
    c.Press(Qt::LeftButton, s);
    c.Move(e, Qt::LeftButton);
    const QPoint onEdge(s.x() + 50, s.y());
    EXPECT_TRUE(c.OnScreenNear(onEdge, kYellow));
    EXPECT_FALSE(c.InImageNear(onEdge, kYellow));
    c.Release(Qt::LeftButton, e);
    EXPECT_FALSE(c.OnScreenNear(onEdge, kYellow));

    EXPECT_EQ(c.rangeChanged, 1);
    EXPECT_EQ(c.time->GetZoomDepth(), 1u);
    EXPECT_EQ(c.value->GetZoomDepth(), 1u);
    // The time axis rounds its start down to a whole unit, while the value axis keeps the value
    // under the pixel.
    EXPECT_EQ(c.time->GetMin(), std::floor(t0));
    EXPECT_DOUBLE_EQ(c.value->GetMin(), v0);
    EXPECT_LT(c.time->GetMax(), 10000);

    // The same rectangle drawn up and to the left pops one zoom level on both axes, here back to
    // the full ranges.
    c.Drag(Qt::LeftButton, e, s);
    EXPECT_EQ(c.rangeChanged, 2);
    EXPECT_EQ(c.time->GetZoomDepth(), 0u);
    EXPECT_EQ(c.value->GetZoomDepth(), 0u);
    EXPECT_EQ(c.time->GetMin(), 0);
    EXPECT_EQ(c.time->GetMax(), 10000);
    EXPECT_EQ(c.value->GetMin(), -10000);

    // A further backward drag resets both axes; the time axis reports it.
    c.time->SetMinMax(500, 900);
    c.value->SetMinMax(-5, 5);
    // Taken after the SetMinMax calls, so that only the callback caused by the drag is counted
    // below.
    const int timeCalls = c.timeRange;
    c.Drag(Qt::LeftButton, e, s);
    EXPECT_EQ(c.timeRange, timeCalls + 1);
    EXPECT_EQ(c.time->GetMin(), 0);
    EXPECT_EQ(c.time->GetMax(), 10000);
    EXPECT_EQ(c.value->GetMin(), -10000);
    EXPECT_EQ(c.value->GetMax(), 10000);
}

TEST(ChartCtrl, ClickAndStraightDragsChangeNothing)
{
    SamplingCtrl c;
    const QPoint s(c.Plot().left + 80, c.Plot().top + 60);
    // The three ends are a click, a purely horizontal drag and a purely vertical one. A zoom needs
    // an extent in both directions; the chart is not reset between passes, so a change made by one
    // would also show in the next.
    for (const QPoint& e : {s, s + QPoint(150, 0), s + QPoint(0, 120)}) {
        c.Drag(Qt::LeftButton, s, e);
        EXPECT_EQ(c.time->GetZoomDepth(), 0u) << e.x() << "," << e.y();
        EXPECT_EQ(c.value->GetZoomDepth(), 0u) << e.x() << "," << e.y();
        EXPECT_EQ(c.time->GetMax(), 10000);
        EXPECT_EQ(c.value->GetMin(), -10000);
        EXPECT_EQ(c.rangeChanged, 0);
        EXPECT_FALSE(c.ctrl.IsZooming());
    }
}

TEST(ChartCtrl, RightDragPansTheTimeAxisOnlyInWholeUnits)
{
    SamplingCtrl c;
    c.ctrl.SetHoverReadout(true);
    c.time->SetMinMax(100, 110);  // one unit is a tenth of the plot
    const double unit = c.Plot().Width() / 10.0;
    const QPoint start((c.Plot().left + c.Plot().right) / 2, (c.Plot().top + c.Plot().bottom) / 2);
    // The value axis spans -10000 to 10000, so one pixel of vertical drag is worth 20000 divided
    // by the plot height.
    const double valuePerPixel = 20000.0 / c.Plot().Height();

    c.Press(Qt::RightButton, start);
    // 0.6 of a unit is too little for the time axis, but the value axis has no whole-unit rule and
    // follows the 20 pixels at once.
    c.Move(start + QPoint(-int(unit * 0.6), 20), Qt::RightButton);
    EXPECT_EQ(c.time->GetMin(), 100);
    EXPECT_NEAR(c.value->GetMin(), -10000 + 20 * valuePerPixel, 1e-6);
    EXPECT_FALSE(c.ctrl.IsHovering());
    // 1.2 units from the press, but only 0.6 from the previous move: the time axis steps because
    // it still measures from the press. The height is unchanged, so the value axis must not add
    // its 20 pixels a second time.
    c.Move(start + QPoint(-int(unit * 1.2), 20), Qt::RightButton);
    EXPECT_EQ(c.time->GetMin(), 101);
    EXPECT_EQ(c.time->GetMax(), 111);
    EXPECT_NEAR(c.value->GetMin(), -10000 + 20 * valuePerPixel, 1e-6);
    EXPECT_EQ(c.rangeChanged, 2);
    c.Release(Qt::RightButton, start);
    EXPECT_FALSE(c.ctrl.IsPanning());

    // A right press outside the plot does not pan.
    c.Drag(Qt::RightButton, QPoint(1, 1), QPoint(300, 300));
    EXPECT_EQ(c.time->GetMin(), 101);
    EXPECT_EQ(c.rangeChanged, 2);
}

TEST(ChartCtrl, LevelMarkerDraggedPastThePlotStaysAtTheAxisLimits)
{
    SamplingCtrl c;
    CChartLineSerie* s = c.series[0];
    s->SetVisible(true);
    const int left = c.Plot().left;
    const int y0 = c.Plot().top + c.Plot().Height() / 2;
    EXPECT_EQ(c.ImagePixel(left - 23, y0), s->GetColour());

    c.Press(Qt::LeftButton, QPoint(left - 15, y0));
    EXPECT_EQ(c.ctrl.GetDraggedMarker(), int(s->GetSerieId()));
    // Above the window: the offset stops at exactly the axis maximum, and the marker is redrawn at
    // the plot's top during the drag, not only at the release.
    c.Move(QPoint(left - 15, -40), Qt::LeftButton);
    EXPECT_EQ(s->GetOffset(), 10000);
    EXPECT_EQ(c.ctrl.GetPointerShape(), Qt::SizeAllCursor);
    EXPECT_EQ(c.ImagePixel(left - 23, c.Plot().top), s->GetColour());
    EXPECT_NE(c.ImagePixel(left - 23, y0), s->GetColour());
    c.Move(QPoint(left - 15, 1000), Qt::LeftButton);
    EXPECT_EQ(s->GetOffset(), -10000);
    EXPECT_EQ(c.ImagePixel(left - 23, c.Plot().bottom), s->GetColour());
    c.Move(QPoint(left - 15, y0), Qt::LeftButton);
    // A pixel stands for a span of values, so coming back to the same pixel gives the old offset
    // only to within one pixel's worth.
    EXPECT_NEAR(s->GetOffset(), 0, 20000.0 / c.Plot().Height());
    c.Release(Qt::LeftButton, QPoint(left - 15, y0));
    EXPECT_EQ(c.ctrl.GetDraggedMarker(), -1);
    // One report for each of the three moves; the press and the release add none.
    EXPECT_EQ(c.rangeChanged, 3);
    EXPECT_EQ(c.value->GetZoomDepth(), 0u);

    // A marker outside the axis range is neither drawn nor hit.
    s->SetOffset(20000);
    c.ctrl.RebuildImage();
    // An offset set from code is not held to the axis limits as a dragged one is: 20000 stays
    // beyond the maximum of 10000 and the marker disappears.
    EXPECT_EQ(c.ctrl.HitTestLevelMarker(left - 15, c.Plot().top), -1);
    EXPECT_TRUE(c.ctrl.LevelMarkers().empty());
}

TEST(ChartCtrl, EqualMarkersDrawAndPickTheLowerSeriesId)
{
    SamplingCtrl c;
    // Series 4 is shown before series 2, so the order of showing cannot be what puts 2 on top.
    for (int i : {4, 2}) {
        c.series[i]->SetVisible(true);
        c.series[i]->SetOffset(500);
    }
    c.series[2]->SetColour(QColor(0, 0, 200));
    c.series[4]->SetColour(QColor(0, 200, 0));
    const int left = c.Plot().left;
    // The last entry of the list is the marker drawn last, on top of the others.
    const int y = c.ctrl.LevelMarkers().back().y;
    EXPECT_EQ(c.ctrl.HitTestLevelMarker(left - 15, y + 9), int(c.series[2]->GetSerieId()));
    EXPECT_EQ(c.ctrl.HitTestLevelMarker(left - 15, y + 11), -1);
    EXPECT_EQ(c.ctrl.HitTestLevelMarker(left - 25, y), -1);  // left of the marker band
    EXPECT_EQ(c.ImagePixel(left - 22, y - 5), QColor(0, 0, 200));
    // The white channel number of the top marker: 2 + 1.
    EXPECT_EQ(c.ctrl.LevelMarkers().back().text, "3");
    c.Move(QPoint(left - 15, y));
    EXPECT_EQ(c.ctrl.GetPointerShape(), Qt::SizeAllCursor);
    EXPECT_EQ(c.ctrl.cursor().shape(), Qt::SizeAllCursor);
}

TEST(ChartCtrl, ResizeRecreatesTheImageAtTheNewSize)
{
    SamplingCtrl c;
    const int oldRight = c.Plot().right;
    const int row = c.Plot().top + 7;
    EXPECT_EQ(c.ImagePixel(oldRight, row), QColor(Qt::black));
    c.ctrl.resize(800, 500);
    EXPECT_EQ(c.ctrl.GetImage().size(), QSize(800, 500));
    EXPECT_EQ(c.Plot().right, 800 - 3 - 20);
    EXPECT_EQ(c.ImagePixel(c.Plot().right, row), QColor(Qt::black));
    // The old border column has to be clear of black, which shows that the chart was laid out anew
    // and not just enlarged around the old drawing.
    EXPECT_NE(c.ImagePixel(oldRight, row), QColor(Qt::black));
    EXPECT_EQ(c.ScreenPixel(c.Plot().right, row), QColor(Qt::black));
}

TEST(ChartCtrl, CursorsSnapStayOnThePlotAndAreDrawnOnlyByThePaint)
{
    SamplingCtrl c;
    // Placed before the window had a size, the cursors still stand at 30 % and 70 %.
    const double pixelValue = 10000.0 / c.Plot().Width();
    EXPECT_NEAR(c.cursors[0]->GetValue(), 3000, pixelValue);
    EXPECT_NEAR(c.cursors[1]->GetValue(), 7000, pixelValue);
    CChartCustomLineCursor* cursor = c.cursors[0];
    const int x = cursor->GetPosition();
    const int y = c.Plot().top + 2;
    EXPECT_TRUE(c.OnScreenNear(QPoint(x, y), QColor(255, 0, 0)));
    EXPECT_FALSE(c.InImageNear(QPoint(x, y), QColor(255, 0, 0)));

    // Two pixels beside the line still grabs the cursor, and the grab takes precedence over
    // starting a zoom rectangle.
    c.Press(Qt::LeftButton, QPoint(x + 2, y + 100));
    EXPECT_TRUE(cursor->IsDragging());
    EXPECT_FALSE(c.ctrl.IsZooming());
    c.Move(QPoint(2000, y + 100), Qt::LeftButton);
    EXPECT_EQ(cursor->GetPosition(), c.Plot().right);
    EXPECT_EQ(c.cursorMoves, 1);
    c.Release(Qt::LeftButton, QPoint(2000, y));
    EXPECT_FALSE(cursor->IsDragging());
    EXPECT_EQ(c.time->GetZoomDepth(), 0u);

    // Values snap to whole units and stay inside the range.
    c.time->SetMinMax(2990, 3000);
    // 2999.7 is rounded down to 2999, and below 5000 is held at the range's end, 3000. The call
    // returns the pixel the cursor now stands on.
    EXPECT_EQ(cursor->SetPositionValue(2999.7), c.time->ValueToPixel(2999));
    EXPECT_NEAR(cursor->GetValue(), 2999, 10.0 / c.Plot().Width());
    EXPECT_EQ(cursor->SetPositionValue(5000), c.time->ValueToPixel(3000));
    EXPECT_EQ(cursor->SetPositionFraction(0.5), c.time->ValueToPixel(2995));

    // Hidden cursors are neither drawn nor grabbed.
    cursor->SetVisible(false);
    c.Press(Qt::LeftButton, QPoint(cursor->GetPosition(), y + 100));
    EXPECT_FALSE(cursor->IsDragging());
    c.Release(Qt::LeftButton, QPoint(cursor->GetPosition(), y + 100));
}

TEST(ChartCtrl, HoverIsReportedWithEveryMouseMove)
{
    SamplingCtrl c;
    c.ctrl.SetHoverReadout(true);
    const QPoint p(c.Plot().left + 10, c.Plot().top + 40);
    c.Move(p);
    EXPECT_TRUE(c.ctrl.IsHovering());
    EXPECT_EQ(c.ctrl.GetLastMousePos(), p);
    EXPECT_EQ(c.mouseMoves, 1);
    c.ctrl.SetAlwaysArrow(false);
    c.Move(p + QPoint(1, 0));
    EXPECT_EQ(c.ctrl.cursor().shape(), Qt::BlankCursor);
    c.Move(QPoint(1, 1));
    EXPECT_EQ(c.ctrl.cursor().shape(), Qt::ArrowCursor);
    c.ctrl.SetHoverReadout(false);
    c.Move(p);
    EXPECT_FALSE(c.ctrl.IsHovering());
    // All four moves are reported, including the one outside the plot and the one with the readout
    // switched off.
    EXPECT_EQ(c.mouseMoves, 4);
}

TEST(ChartCtrl, AnEmptyValueRangePutsMarkersAtTheBottomAndNeverGivesNaN)
{
    SamplingCtrl c;
    c.value->SetMinMax(5, 5);
    CChartLineSerie* s = c.series[3];
    s->SetVisible(true);
    s->SetOffset(5);
    c.ctrl.RebuildImage();
    ASSERT_EQ(c.ctrl.LevelMarkers().size(), 1u);
    EXPECT_EQ(c.ctrl.LevelMarkers().front().y, c.Plot().bottom);
    const int left = c.Plot().left;
    EXPECT_EQ(c.ImagePixel(left - 23, c.Plot().bottom), s->GetColour());

    c.Press(Qt::LeftButton, QPoint(left - 15, c.Plot().bottom));
    c.Move(QPoint(left - 15, c.Plot().top), Qt::LeftButton);
    c.Release(Qt::LeftButton, QPoint(left - 15, c.Plot().top));
    // Every pixel of an empty axis stands for the same value, 5, so dragging from bottom to top
    // leaves the offset alone.
    EXPECT_EQ(s->GetOffset(), 5);

    // Neither a zoom nor a pan moves an empty range.
    const QPoint p(c.Plot().left + 50, c.Plot().top + 50);
    c.Drag(Qt::LeftButton, p, p + QPoint(100, 100));
    c.Drag(Qt::RightButton, p, p + QPoint(30, 40));
    EXPECT_EQ(c.value->GetMin(), 5);
    EXPECT_EQ(c.value->GetMax(), 5);
    EXPECT_FALSE(std::isnan(c.time->GetMin()));
    EXPECT_LT(c.time->GetMin(), c.time->GetMax());
}
