#pragma once
// What the window asks of the link beyond the calls of CCommunicater: whether the link went away
// under the work (so that a failure is said as the connection lost, naming the port or peer), and
// the controller's program check queued on the worker, answered by a message.
#include "extlib/tavrin/communicater.h"
#include <QString>

// The queued program check's answer to its window: wParam the result, lParam the CRC-16 of the
// program the controller holds (-1 when the result is not 1).
enum : UINT { WM_PROGRAM_CHECK = 1232 };

// Whether the link in use went away (it failed under a request, or its peer ended it and it could
// not be opened again) since a controller last answered on a new link or the settings changed;
// target names the port or peer.
bool g_LinkLost(QString* target = nullptr);

// CCommunicater::ProgramValidate queued at the level; WM_PROGRAM_CHECK goes to the window
// afterwards. 1 once queued.
long g_QueueProgramCheck(HWND wnd, EnumCommandLevel level);
