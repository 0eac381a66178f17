#pragma once
// The five looks of the environment mapped onto Qt styles and palettes.
#include "platform/core/wintypes.h"

class QStyle;
class QPalette;

// Applies look 32984-32988 to the whole application; other ids change nothing.
bool g_ApplyAppLook(UINT styleId);
// The palette a look uses (tests compare them).
QPalette g_AppLookPalette(UINT styleId);
// The flat light-grey look with rounded toolbar buttons (look 32988).
QStyle* g_CreateMacStyle();
