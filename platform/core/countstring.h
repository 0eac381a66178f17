#pragma once
// A text of the string table that tells a count.
#include "platform/core/wintypes.h"
#include <QString>

// g_LoadString(id) with its one %s placeholder replaced by a count: a count of one takes the
// singular of the noun that follows it where the text has a plural there ("%s pasted lines"
// gives "1 pasted line", "%s elements on the clipboard" gives "1 element on the clipboard").
QString g_FormatCount(UINT id, qint64 count);
