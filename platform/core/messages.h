#pragma once
// Window messages between the parts of the suite. A receiver derives from CMsgWnd and
// implements OnMessage; senders address it by its HWND, which stays valid as a number after
// the receiver is gone (posting to it then does nothing). PostMessage is thread-safe and keeps
// the order of messages from one thread; SendMessage calls the receiver at once on its own
// thread and blocks a caller on another thread until the receiver has handled it.
#include "platform/core/wintypes.h"
#include <memory>

class QObject;
class QThread;

// Messages that cross subsystems (WM_USER based).
enum : UINT {
    WM_USER = 0x0400,
    WM_COMPILE_DONE = 1124,
    WM_CONVERT_DONE = 1125,
    WM_TRANSFER_FILE_DONE = 1130,
    WM_LD_RESTORE_MARGIN = 1132,
    WM_TRANSFER_PROGRESS = 1133,
    // To a ladder view before a compile's save: the ladder laid out for its window, as a step
    // the user can take back (the save may fail).
    WM_LD_LAYOUT_AS_STEP = 1135,
    WM_FIND_REPLACE = 1224,
    WM_COMM_RESULT = 1226,
    WM_FORCE_RESULT = 1227,
    WM_PLC_STATE = 1228,
    WM_MODEM_RESULT = 1231,
    WM_OUTPUT_MESSAGE = 1324,
    WM_WATCH_LIST_CHANGED = 1439,
    WM_COMM_RUN_REPORT = 1524,
    // Plain window messages the suite uses.
    WM_CLOSE = 0x0010,
    WM_KEYDOWN = 0x0100,
    WM_TIMER = 0x0113,
};

// Data that travels with a posted message and belongs to the receiver: it is freed after
// the receiver handled it, or when the message is dropped because the receiver is gone.
struct CMsgPayload {
    virtual ~CMsgPayload() = default;
};

class CMsgWnd {
public:
    CMsgWnd();
    virtual ~CMsgWnd();
    CMsgWnd(const CMsgWnd&) = delete;
    CMsgWnd& operator=(const CMsgWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    // Handles one message; lParam points at the payload when one was posted with it.
    virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

protected:
    // Messages are delivered on the thread that created the receiver.
    HWND m_hWnd = 0;

private:
    class Mailbox;
    Mailbox* m_mailbox;
    friend struct MsgRegistry;
};

// Posts a message; false when the receiver does not exist (any more).
bool PostMessage(HWND target, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Posts a message whose payload the receiver gets as lParam; the payload is freed afterwards.
bool PostMessage(HWND target, UINT msg, WPARAM wParam, std::unique_ptr<CMsgPayload> payload);
// Calls the receiver; 0 when it does not exist.
LRESULT SendMessage(HWND target, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// True while a receiver with this handle exists.
bool IsWindow(HWND target);
