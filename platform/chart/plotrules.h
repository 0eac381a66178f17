#pragma once
// Rules of the charts that pick and drag points on the plot (the cam editors and the motion
// pages): the tick increment a value range gives, and the mouse listener that turns left-button
// events on the plot area into the owner's messages. Plain rules, no window: the chart widgets
// apply them and the tests check them directly.
#include <cstdint>
#include <optional>

namespace chart {

struct tagTickIncrement {
    bool automatic = true;  // the axis chooses its spacing
    double increment = 0;   // else this spacing; the label decimals follow from it
};

// The ticks of a value axis whose range becomes [min, max]: a tenth of the span (or automatic),
// or nothing (the ticks stay as they were) when the span is 0.001 or less.
std::optional<tagTickIncrement> g_RangeTickIncrement(double min, double max, bool autoTick);

// The point of a plot mouse message: x in the high 16 bits and y in the low 16 bits.
constexpr std::uint32_t g_PackPlotPoint(int x, int y)
{
    return (std::uint32_t(x) << 16) | (std::uint32_t(y) & 0xFFFF);
}
constexpr int g_PlotPointX(std::uint32_t packed)
{
    return int(std::int16_t(packed >> 16));
}
constexpr int g_PlotPointY(std::uint32_t packed)
{
    return int(std::int16_t(packed & 0xFFFF));
}

// Left-button presses, moves and releases reported on a chart, as messages to its owner. The
// button counts as down from a press on the plot until a release on the plot: a release outside
// keeps it down, so moves back over the plot go on dragging.
class CCustomMouseListener {
public:
    enum Event { emPress, emMove, emRelease };
    enum Message : unsigned { emNone = 0, emButtonDown = 1436, emDrag = 1437, emButtonUp = 1438 };

    // The message for an event; onPlot: whether it happened over the plot area.
    Message OnMouse(Event event, bool onPlot);
    bool IsButtonDown() const { return m_bButtonDown; }

private:
    bool m_bButtonDown = false;
};

}  // namespace chart
