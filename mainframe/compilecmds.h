#pragma once
// Command ids of compiling and converting, and the pending-task codes of the main window.
#include "platform/core/wintypes.h"

class CStrovikApp;

enum : UINT {
    ID_PLC_COMPILE = 32992,      // compile the active file (Ctrl+F7)
    ID_PLC_COMPILE_ALL = 32993,  // compile the project (F7)
    ID_VIEW_TO_IL = 32867,       // convert the active program to IL
    ID_VIEW_TO_LD = 32868,       // to ladder
    ID_VIEW_TO_SFC = 32869,      // to SFC
    ID_LD_OPTIMIZE_DISPLAY = 33020,
};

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
