#pragma once
// Numbered texts of the power calculator (resources/strings/brevo/<language>.tsv).
#include "platform/core/wintypes.h"

enum : UINT {
    IDS_BREVO_READ_FAILED = 1,  // the module table cannot be read
    IDS_BREVO_GRID_HEADER = 2,  // the grid's header row, "|"-separated
    IDS_BREVO_ACTIVE = 11,      // a module that supplies power
    IDS_BREVO_PASSIVE = 12,
    IDS_BREVO_SUPPLY_LIST = 13,      // "Main module|External supply"
    IDS_BREVO_MAIN_SUPPLY = 14,      // "Main module"
    IDS_BREVO_EXTERNAL_SUPPLY = 15,  // "External supply"
    IDS_BREVO_TITLE = 102,           // the window's title
    IDS_BREVO_PLC_TYPE = 1100,       // labels of the window
    IDS_BREVO_MAIN_MODULE = 1101,
    IDS_BREVO_EXPANSION = 1102,
    IDS_BREVO_RESULT = 1103,
    IDS_BREVO_LINE_5V = 1110,
    IDS_BREVO_LINE_24V = 1111,
    IDS_BREVO_LINE_POWER = 1115,
    IDS_BREVO_CURRENT_LEFT = 1114,
    IDS_BREVO_MILLIAMPERE = 1116,
    IDS_BREVO_WITHIN = 1120,
    IDS_BREVO_OVER = 1121,
    IDS_BREVO_CLOSE = 1130,
};
