#pragma once
// The user's preferred user-interface language as a language id (2052, 1033, 1049, ...), from
// the system locale. The C/POSIX locale states no preference and gives the suite's own language
// (Chinese).
#include "platform/core/wintypes.h"

DWORD g_UserDefaultUILanguage();
