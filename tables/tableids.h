#pragma once
// Command ids of the grid tables (the numbers of the menus they come from).
#include "platform/core/wintypes.h"

constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT ID_EDIT_CLEAR = 57632;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_EDIT_REDO = 57644;
constexpr UINT ID_ROW_INSERT = 32864;
constexpr UINT ID_ROW_DELETE = 32865;
constexpr UINT ID_ROW_APPEND = 33013;
constexpr UINT ID_SERIES_FILL = 33082;
constexpr UINT ID_COPY_FILL = 33083;
constexpr UINT ID_GVT_EXPORT = 33093;
constexpr UINT ID_GVT_IMPORT = 33094;
constexpr UINT ID_ELEMMON_EXPORT = 33095;
constexpr UINT ID_ELEMMON_IMPORT = 33096;
constexpr UINT ID_WRITE_SELECTED = 32966;
constexpr UINT ID_WRITE_ELEM = 33149;
constexpr UINT ID_WRITE_ALL = 33017;
constexpr UINT ID_FORCE = 32895;
constexpr UINT ID_UNFORCE = 32896;
constexpr UINT ID_UNFORCE_ALL = 32897;
constexpr UINT ID_READ_ALL_FORCED = 32898;
