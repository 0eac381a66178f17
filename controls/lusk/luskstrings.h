#pragma once
// The control's own numbered texts. Both tables travel inside the control; the one shown is
// picked by the language the host applied (Chinese for Chinese, English for every other).
#include "platform/core/wintypes.h"
#include <QString>

enum : UINT {
    IDS_LUSK_CONTROL = 1,
    IDS_LUSK_LABEL_FONT = 9027,   // face of the axis labels
    IDS_LUSK_RANGE_BLANK = 9028,  // the range pane before the first paint
    IDS_LUSK_SCALE_RANGE = 9029,
    IDS_LUSK_PARSE_INT = 61712,
    // Context menu.
    ID_START_POINT = 32768,
    ID_ZOOM_SCALE = 32771,
    // Zoom scale dialog.
    IDS_LUSK_ZOOM_CAPTION = 20200,
    IDS_LUSK_ZOOM_SCALING = 20201,
    IDS_LUSK_ZOOM_RATIO = 20202,
    IDS_LUSK_ZOOM_OK = 20203,
    IDS_LUSK_ZOOM_CANCEL = 20204,
    // Start point dialog.
    IDS_LUSK_START_CAPTION = 20300,
    IDS_LUSK_START_X = 20301,
    IDS_LUSK_START_Y = 20302,
    IDS_LUSK_START_OK = 20303,
    IDS_LUSK_START_CANCEL = 20304,
};

// The text of the applied language; empty for a number neither table holds.
QString g_LuskString(UINT id);
// The language of the table g_LuskString reads (2052 or 1033).
int g_LuskLanguage();
