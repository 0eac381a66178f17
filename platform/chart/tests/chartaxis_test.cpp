// The axes: the time axis's whole-unit divisions, zoom stack and follow; the value axis's zoom;
// the path axis's labels, zoom, undo and pan; the pixel mapping they share.
#include "platform/chart/chart.h"
#include "platform/chart/pathaxis.h"
#include "platform/chart/samplingaxes.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace chart;

namespace {

// Lays an axis out along a plot of the given pixels without a chart.
void PlaceAxis(CChartAxis& axis, int pixels)
{
    axis.SetSizes({0, 0, pixels + 100, pixels + 100}, {50, 20, 50 + pixels, 20 + pixels});
}

// An axis attached as the left axis of a chart without a window, laid out along a plot of the
// given height (pixels counted upwards from the plot's bottom at 20 + pixels).
template <class Axis> Axis* VerticalAxis(CChart& chart, int pixels)
{
    Axis* axis = chart.AttachAxis(std::make_unique<Axis>(), LeftAxis);
    axis->SetSizes({0, 0, 500, pixels + 100}, {50, 20, 450, 20 + pixels});
    return axis;
}

QStringList Labels(const CChartAxis& axis)
{
    QStringList labels;
    for (double v : axis.TickValues())
        labels << axis.GetTickLabel(v);
    return labels;
}

}  // namespace

TEST(TimeAxis, SetMinMaxSnapsToTenWholeDivisionsFromZeroOrMore)
{
    struct Case {
        double a, b;
        double min, width, max;
    } cases[] = {
        {-5, 3, 0, 1, 10},      // start clamped at 0, width at least 1
        {12.7, 40, 12, 3, 42},  // floor of the start, ceil(2.8)
        {0, 10000, 0, 1000, 10000}, {0, 0.5, 0, 1, 10},
        {7, 7, 7, 1, 17},           {std::nan(""), 20, 0, 2, 20},  // a start that is not a number counts as 0
    };
    for (const Case& c : cases) {
        sampling::CChartCustomAxisX axis;
        axis.SetMinMax(c.a, c.b);
        EXPECT_EQ(axis.GetMin(), c.min) << c.a << " " << c.b;
        EXPECT_EQ(axis.GetDivisionWidth(), c.width) << c.a << " " << c.b;
        EXPECT_EQ(axis.GetMax(), c.max) << c.a << " " << c.b;
    }
}

TEST(TimeAxis, DivisionWidthGivesElevenTicksWithWholeLabels)
{
    sampling::CChartCustomAxisX axis;
    axis.SetDivisionWidth(1000);
    EXPECT_EQ(axis.GetMin(), 0);
    EXPECT_EQ(axis.GetMax(), 10000);
    EXPECT_EQ(Labels(axis), QStringList({"0", "1000", "2000", "3000", "4000", "5000", "6000", "7000", "8000", "9000", "10000"}));
    axis.SetDivisionWidth(0.2);  // at least one unit
    EXPECT_EQ(axis.GetDivisionWidth(), 1);
    EXPECT_EQ(axis.GetMax(), 10);

    // Placed on 1000 pixels, the division rule puts a tick in the middle of its division.
    axis.SetDivisionWidth(1000);
    PlaceAxis(axis, 1000);
    EXPECT_EQ(axis.ValueToScreen(2000), 250);
    EXPECT_EQ(axis.TickToScreen(2000), 300);
    EXPECT_EQ(axis.TickToScreen(2999), 300);
    EXPECT_DOUBLE_EQ(axis.ScreenToValue(550), 5000);
}

TEST(TimeAxis, ZoomStepsSnapAndUndoWalksBackToTheReset)
{
    sampling::CChartCustomAxisX axis;
    int callbacks = 0;
    axis.SetRangeCallback([&] { return ++callbacks; });
    axis.SetDivisionWidth(1000);

    struct Step {
        char op;  // 'z' zoom to (a, b), 'u' undo
        double a, b;
        double min, max, width;
        size_t depth;
    } steps[] = {
        {'z', 2500.4, 3100, 2500, 3100, 60, 1}, {'z', 2600.2, 2603, 2600, 2610, 1, 2},  // narrower than ten units: widened to 10
        {'u', 0, 0, 2500, 3100, 60, 1},         {'z', 2700, 2900, 2700, 2900, 20, 2},  {'u', 0, 0, 2500, 3100, 60, 1},
        {'u', 0, 0, 0, 10000, 1000, 0},         {'u', 0, 0, 0, 10000, 1000, 0},  // past the bottom: the reset
    };
    int expectedCallbacks = 0;
    for (const Step& s : steps) {
        if (s.op == 'z')
            axis.PushRangeAndSetMinMax(s.a, s.b);
        else
            axis.UndoZoom();
        ++expectedCallbacks;
        EXPECT_EQ(axis.GetMin(), s.min) << s.op << s.a;
        EXPECT_EQ(axis.GetMax(), s.max) << s.op << s.a;
        EXPECT_EQ(axis.GetDivisionWidth(), s.width) << s.op << s.a;
        EXPECT_EQ(axis.GetZoomDepth(), s.depth) << s.op << s.a;
        EXPECT_EQ(callbacks, expectedCallbacks) << s.op << s.a;
    }

    // An undo past the bottom of a range set by SetMinMax resets to ten base divisions.
    axis.SetMinMax(12.7, 40);
    axis.UndoZoom();
    EXPECT_EQ(axis.GetMin(), 0);
    EXPECT_EQ(axis.GetMax(), 10000);
}

TEST(TimeAxis, FollowToMovesOnlyForALaterTime)
{
    sampling::CChartCustomAxisX axis;
    axis.SetMinMax(100, 200);
    axis.FollowTo(150);
    EXPECT_EQ(axis.GetMin(), 100);
    EXPECT_EQ(axis.GetMax(), 200);
    axis.FollowTo(260);
    EXPECT_EQ(axis.GetMin(), 160);
    EXPECT_EQ(axis.GetMax(), 260);
    EXPECT_EQ(axis.GetDivisionWidth(), 10);
}

TEST(TimeAxis, PanMovesWholeUnitsAndStopsAtZero)
{
    sampling::CChartCustomAxisX axis;
    axis.SetMinMax(100, 110);  // one unit is 100 pixels
    PlaceAxis(axis, 1000);
    axis.PushRangeAndSetMinMax(102, 108);
    EXPECT_FALSE(axis.IsMoved(500, 450));
    EXPECT_TRUE(axis.IsMoved(500, 400));
    axis.Pan(500, 330);  // 1.7 units left: the range moves up by 1
    EXPECT_EQ(axis.GetMin(), 103);
    EXPECT_EQ(axis.GetMax(), 113);
    EXPECT_EQ(axis.GetZoomDepth(), 0u);
    axis.Pan(0, 1000);  // far right: clamped at 0
    EXPECT_EQ(axis.GetMin(), 93);
    axis.SetMinMax(3, 13);
    axis.Pan(0, 1000);
    EXPECT_EQ(axis.GetMin(), 0);
    EXPECT_EQ(axis.GetMax(), 10);
    axis.ScrollBySteps(0, 2, false);
    EXPECT_EQ(axis.GetMin(), 2);
    axis.ScrollBySteps(0, 5, true);
    EXPECT_EQ(axis.GetMin(), 0);
}

TEST(ValueAxis, ZoomKeepsADivisionOfAtLeastOneHundredthAndUndoResets)
{
    sampling::CChartCustomAxisY axis;
    EXPECT_EQ(axis.GetMin(), -10000);
    EXPECT_EQ(axis.GetMax(), 10000);
    EXPECT_EQ(axis.GetDivisionWidth(), 2000);
    axis.PushRangeAndSetMinMax(100, 100.05);
    EXPECT_DOUBLE_EQ(axis.GetDivisionWidth(), 0.01);
    EXPECT_DOUBLE_EQ(axis.GetMax(), 100.1);
    axis.PushRangeAndSetMinMax(-50, 150);
    EXPECT_DOUBLE_EQ(axis.GetDivisionWidth(), 20);
    axis.UndoZoom();
    EXPECT_EQ(axis.GetMin(), 100);
    EXPECT_DOUBLE_EQ(axis.GetMax(), 100.1);
    axis.UndoZoom();
    axis.UndoZoom();  // past the bottom
    EXPECT_EQ(axis.GetMin(), -10000);
    EXPECT_EQ(axis.GetMax(), 10000);

    // The value axis pans freely, keeping its width.
    CChart chart;
    auto* left = VerticalAxis<sampling::CChartCustomAxisY>(chart, 400);
    left->Pan(100, 120);  // dragged down 20 of 400 pixels: the range moves up by 1000
    EXPECT_DOUBLE_EQ(left->GetMin(), -9000);
    EXPECT_DOUBLE_EQ(left->GetMax(), 11000);
}

TEST(PathAxis, LabelsTakeTheirDecimalsFromTheWidth)
{
    struct Case {
        double a, b;
        int precision;
        QStringList labels;
    } cases[] = {
        {0, 5, 1, {"0.0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0"}},
        {-0.3, 0.3, 2, {"-0.30", "-0.24", "-0.18", "-0.12", "-0.06", "0.00", "0.06", "0.12", "0.18", "0.24", "0.30"}},
        {-10000, 10000, 0, {"-10000", "-8000", "-6000", "-4000", "-2000", "0", "2000", "4000", "6000", "8000", "10000"}},
        {0, 100, 0, {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}},
    };
    for (const Case& c : cases) {
        path::CChartCustomAxisX axis;
        axis.SetMinMax(c.a, c.b);
        EXPECT_EQ(axis.GetPrecision(), c.precision) << c.a << " " << c.b;
        EXPECT_EQ(Labels(axis), c.labels) << c.a << " " << c.b;
    }
}

TEST(PathAxis, AccumulatedStepErrorStillGivesTheTickAtMax)
{
    // Ten steps of a tenth of 0.3 add up to slightly more than 0.3.
    double sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += 0.3 / 10;
    ASSERT_GT(sum, 0.3);
    path::CChartCustomAxisX axis;
    axis.SetMinMax(0, 0.3);
    const QStringList labels = Labels(axis);
    ASSERT_EQ(labels.size(), 11);
    EXPECT_EQ(labels.last(), "0.30");
}

TEST(PathAxis, ZoomKeepsAWidthOfOneAndUndoEndsAtTheRangeLastSet)
{
    path::CChartCustomAxisX axis;
    axis.SetMinMax(0, 100);
    axis.PushRangeAndSetMinMax(40, 60);
    axis.PushRangeAndSetMinMax(45.3, 45.5);  // 0.2 wide: one unit from its left value
    EXPECT_DOUBLE_EQ(axis.GetMin(), 45.3);
    EXPECT_DOUBLE_EQ(axis.GetMax(), 46.3);
    EXPECT_EQ(axis.GetPrecision(), 1);
    axis.UndoZoom();
    EXPECT_EQ(axis.GetMin(), 40);
    EXPECT_EQ(axis.GetMax(), 60);
    EXPECT_EQ(axis.GetPrecision(), 0);
    axis.UndoZoom();
    EXPECT_EQ(axis.GetMin(), 0);
    EXPECT_EQ(axis.GetMax(), 100);
    axis.UndoZoom();  // empty stack: the range of the last SetMinMax
    EXPECT_EQ(axis.GetMin(), 0);
    EXPECT_EQ(axis.GetMax(), 100);
    axis.SetMinMax(5, 5);
    axis.PushRangeAndSetMinMax(1, 2);  // an empty range does not zoom
    EXPECT_EQ(axis.GetMin(), 5);
    EXPECT_EQ(axis.GetZoomDepth(), 0u);
}

TEST(PathAxis, PanMovesBothEndsByTheValueBetweenThePixels)
{
    CChart chart;
    auto* axis = VerticalAxis<path::CChartCustomAxisX>(chart, 370);
    axis->SetMinMax(-5000, 20000);
    axis->PushRangeAndSetMinMax(0, 10000);
    ASSERT_EQ(axis->GetZoomDepth(), 1u);
    axis->Pan(100, 137);  // dragged 37 pixels down: the view moves up by 1000
    EXPECT_NEAR(axis->GetMin(), 1000, 1e-6);
    EXPECT_NEAR(axis->GetMax(), 11000, 1e-6);
    EXPECT_EQ(axis->GetZoomDepth(), 0u);
    EXPECT_EQ(axis->GetPrecision(), 0);
    axis->ScrollBySteps(0, 1, true);
    EXPECT_NEAR(axis->GetMin(), 0, 1e-6);
    EXPECT_NEAR(axis->GetMax(), 10000, 1e-6);
}

TEST(AxisMapping, ValuesAndPixelsRoundTripOnBothDirections)
{
    path::CChartCustomAxisX axis;
    axis.SetMinMax(-100, 100);
    PlaceAxis(axis, 200);
    EXPECT_EQ(axis.ValueToPixel(-100), 50);
    EXPECT_EQ(axis.ValueToPixel(100), 250);
    EXPECT_EQ(axis.ValueToPixel(0.5), 150);
    EXPECT_DOUBLE_EQ(axis.ScreenToValue(200), 50);
    // Values far outside the range stay drawable, and an empty range maps to the middle.
    EXPECT_GT(axis.ValueToPixel(1e300), 1000000);
    EXPECT_LT(axis.ValueToPixel(-1e300), -1000000);
    EXPECT_EQ(axis.ValueToPixel(std::nan("")), 50);
    axis.SetMinMax(3, 3);
    EXPECT_EQ(axis.ValueToPixel(3), 150);
    EXPECT_EQ(axis.ScreenToValue(70), 3);
    EXPECT_EQ(axis.TickValues(), std::vector<double>{3});
}
