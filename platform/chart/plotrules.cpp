/*
 * Derives a tick spacing from a value range, and turns mouse events into messages using a button
 * state kept between events.
 */
#include "platform/chart/plotrules.h"

namespace chart {

std::optional<tagTickIncrement> g_RangeTickIncrement(double min, double max, bool autoTick)
{
    const double span = max - min;
    // Negated so that a NaN span is refused too; 0 ... 50 gives 5.
    if (!(span > 0.001))
        return std::nullopt;
    return tagTickIncrement{autoTick, span / 10};
}

CCustomMouseListener::Message CCustomMouseListener::OnMouse(Event event, bool onPlot)
{
    if (!onPlot)
        return emNone;
    switch (event) {
    case emPress: m_bButtonDown = true; return emButtonDown;
    case emMove: return m_bButtonDown ? emDrag : emNone;
    case emRelease: m_bButtonDown = false; return emButtonUp;
    }
    return emNone;
}

}  // namespace chart
