#pragma once
// Command ids of the grid tables: the environment's ids, and the tables' own names for a few.
#include "platform/core/wintypes.h"
#include "resources/quillet_ids.h"

constexpr UINT ID_ROW_APPEND = ID_LD_ADD_ROW;
constexpr UINT ID_ELEMMON_EXPORT = ID_MON_EXPORT;
constexpr UINT ID_ELEMMON_IMPORT = ID_MON_IMPORT;
constexpr UINT ID_WRITE_SELECTED = ID_DEBUG_WRITE;
constexpr UINT ID_WRITE_ELEM = ID_DEBUG_WRITE_ELEMENT;
constexpr UINT ID_WRITE_ALL = ID_DEBUG_WRITE_ALL;
constexpr UINT ID_FORCE = ID_DEBUG_FORCE;
constexpr UINT ID_UNFORCE = ID_DEBUG_UNFORCE;
constexpr UINT ID_UNFORCE_ALL = ID_DEBUG_UNFORCE_ALL;
constexpr UINT ID_READ_ALL_FORCED = ID_DEBUG_READ_ALL_FORCED;
