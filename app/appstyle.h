#pragma once
// The five looks of the environment mapped onto Qt styles and palettes.
#include "platform/core/wintypes.h"

class QRect;
class QStyle;
class QPalette;

// Applies look 32984-32988 to the whole application; other ids change nothing.
bool g_ApplyAppLook(UINT styleId);
// The palette a look uses (tests compare them).
QPalette g_AppLookPalette(UINT styleId);
// The flat light-grey look with rounded toolbar buttons (look 32988).
QStyle* g_CreateMacStyle();
// Where the flat look tiles its gripper: a docking pane's title 2 pixels in on every side, a
// horizontal toolbar's handle 2 in left and right and 4 top and bottom, a vertical one's the other
// way round.
QRect g_GripperRect(const QRect& rect, bool horizontal, bool pane);
