// The rules of the charts that pick points: the tick increment of a value range and the plot
// mouse listener's messages and button state.
#include "platform/chart/plotrules.h"
#include <gtest/gtest.h>

TEST(PlotRules, RangeGivesATenthOfItsSpanAsTicks)
{
    const struct {
        double min, max;
        bool autoTick;
        bool changes;
        double increment;
    } cases[] = {
        {0, 0, false, false, 0},        // a new chart: the ticks stay
        {10, 10.001, false, false, 0},  // 0.001 is not enough
        {0, 0.0011, false, true, 0.00011}, {-50, 150, false, true, 20},
        {-50, 150, true, true, 20},        {5, 1, false, false, 0},  // an inverted range changes nothing
    };
    for (const auto& c : cases) {
        const auto ticks = chart::g_RangeTickIncrement(c.min, c.max, c.autoTick);
        ASSERT_EQ(ticks.has_value(), c.changes) << c.min << " " << c.max;
        if (ticks) {
            EXPECT_NEAR(ticks->increment, c.increment, 1e-12);
            EXPECT_EQ(ticks->automatic, c.autoTick);
        }
    }
}

TEST(PlotRules, PlotPointPacksXHigh)
{
    EXPECT_EQ(chart::g_PackPlotPoint(300, 120), 300u * 65536u + 120u);
    EXPECT_EQ(chart::g_PlotPointX(chart::g_PackPlotPoint(300, 120)), 300);
    EXPECT_EQ(chart::g_PlotPointY(chart::g_PackPlotPoint(300, 120)), 120);
}

TEST(PlotRules, ReleaseOutsideThePlotKeepsTheButtonDown)
{
    using L = chart::CCustomMouseListener;
    L listener;
    const struct {
        L::Event event;
        bool onPlot;
        L::Message message;
        bool down;
    } steps[] = {
        {L::emMove, true, L::emNone, false},    // moves without a press send nothing
        {L::emPress, false, L::emNone, false},  // a press beside the plot
        {L::emPress, true, L::emButtonDown, true},  {L::emMove, true, L::emDrag, true},
        {L::emRelease, false, L::emNone, true},                                          // released outside: still down
        {L::emMove, false, L::emNone, true},        {L::emMove, true, L::emDrag, true},  // back over the plot: still dragging
        {L::emRelease, true, L::emButtonUp, false}, {L::emMove, true, L::emNone, false},
    };
    int i = 0;
    for (const auto& s : steps) {
        EXPECT_EQ(listener.OnMouse(s.event, s.onPlot), s.message) << "step " << i;
        EXPECT_EQ(listener.IsButtonDown(), s.down) << "step " << i;
        ++i;
    }
}
