#pragma once
// The trajectory drawing control: a pair of axes with an origin mark and a path of straight and
// circular segments, y growing upward, scaled by the stored zoom scale. The user drags the
// origin with the left button and sets the zoom scale and the start point of continuous paths
// from the context menu; a status pane shows the visible coordinate range.
#include "platform/core/wintypes.h"
#include <cstdint>
#include <span>

class QWidget;

// What a host calls on the control.
class ILusk {
public:
    virtual ~ILusk() = default;
    // The control's window (a child of the parent it was created with, which owns it).
    virtual QWidget* GetWindow() = 0;
    // Hands over the segments: element i of the seven arrays describes segment i. graphType 1 is a
    // straight line, 2 a clockwise arc, 3 a counter-clockwise arc, anything else draws nothing;
    // the centre is used by arcs only, the start point only when bContinuous is FALSE (otherwise
    // a segment starts where the previous one ended, the first at the stored start point).
    // curArray_Value is the 1-based number of the segment drawn in the highlight colour (none
    // outside 1..Array_Size). The control keeps the arrays by reference and reads them again at
    // every repaint, so the caller keeps them alive until the next call or the control's end;
    // at most Array_Size segments are drawn, and no more than the shortest array holds.
    // Returns TRUE.
    virtual BOOL DrawGraph(std::span<const std::int32_t> centerX_array, std::span<const std::int32_t> centerY_array,
                           std::span<const std::int32_t> startX_array, std::span<const std::int32_t> startY_array,
                           std::span<const std::int32_t> curX_array, std::span<const std::int32_t> curY_array,
                           std::span<const std::int32_t> graphType, int Array_Size, int curArray_Value, BOOL bContinuous) = 0;
    // FALSE greys the start point entry of the context menu; dragging the origin and the zoom
    // entry are not affected.
    virtual void SetOriginMove(BOOL on) = 0;
    // Shows the control's about box and returns when it is closed.
    virtual void AboutBox() = 0;
};

// Creates the control as a child of parent.
ILusk* g_CreateLuskControl(QWidget* parent);
