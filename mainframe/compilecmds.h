#pragma once
// The pending-task codes of the main window (the command ids are in resources/quillet_ids.h).
#include "platform/core/wintypes.h"
#include "resources/quillet_ids.h"

class CStrovikApp;

// What the main window continues with after a compiler or communication result.
enum EnumPendingTask : int {
    emTaskNone = 0,
    emTaskToLD = 1,
    emTaskToIL = 2,
    emTaskToSFC = 3,
    emTaskDownload = 4,
    emTaskUpload = 5,
    emTaskCompile = 6,
    emTaskMonitor = 7,
    emTaskCompare = 8,
    emTaskPackage = 9,
};

// The compiler's services of the application: the step locator over the last compile's step map.
void g_RegisterCompileServices(CStrovikApp& app);
