#pragma once
// The commands of the ladder view (its menu, its two context menus and its keys) and the rules
// that enable them. A rule is a plain function of the view's state (tagLDCommandState), so the
// whole table is tested without a window; CLDView fills the state and runs the effects.
#include "platform/core/wintypes.h"
#include <vector>

namespace ldcmd {
// Command ids of the ladder view (the numbers are those of the menus and accelerators).
enum : UINT {
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_EDIT_CLEAR = 57632,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_LD_INVERT = 33099,
    ID_ROW_INSERT = 32864,
    ID_ROW_DELETE = 32865,
    ID_LD_INSERT_COLUMN = 33155,
    ID_LD_DELETE_COLUMN = 33156,
    ID_EDIT_ELEMENT_COMMENT = 33114,
    ID_LD_BLOCK_COMMENT = 32954,
    ID_LD_LOCATE_SFC_ELEM = 33050,
    ID_COMMENT_HIDE = 33123,
    ID_COMMENT_SHOW_2_LINES = 33124,
    ID_COMMENT_SHOW_4_LINES = 33125,
    ID_LD_OPTIMIZE_DISPLAY = 33020,
    ID_LD_NO_CONTACT = 32931,
    ID_LD_NC_CONTACT = 32932,
    ID_LD_RISING_CONTACT = 32933,
    ID_LD_FALLING_CONTACT = 32934,
    ID_LD_STEP_POINT = 32926,
    ID_LD_COMPARE_CONTACT = 32927,
    ID_LD_COIL = 32840,
    ID_LD_APP_INSTRUCTION = 32841,
    ID_LD_SUBROUTINE_CALL = 33029,
    ID_LD_HLINE = 32937,
    ID_LD_VLINE = 32935,
    ID_LD_INVERTER = 32929,
    ID_LD_DELETE_VLINE = 32930,
    ID_LD_RISING_PULSE = 33167,
    ID_LD_FALLING_PULSE = 33168,
    ID_DEBUG_OPEN = 33198,
    ID_ADD_TO_MONITOR_FIRST = 33074,
    ID_ADD_TO_MONITOR_LAST = 33081,
};
// Context menus: editing and monitoring.
constexpr UINT IDR_LD_EDIT_MENU = 209;
constexpr UINT IDR_LD_MONITOR_MENU = 224;
// Guide numbers of the instructions that "open" starts a wizard for.
constexpr int nGuideFlyCut = 61911;
constexpr int nGuideChasingCut = 61912;
}  // namespace ldcmd

// What the enable rules look at.
struct tagLDCommandState {
    bool editBlocked = false;        // monitoring without online modification, or a communication task runs
    bool isProtected = false;        // the program is protected
    bool monitoring = false;         // the view shows live values
    bool hasElements = false;        // some cell of the selection holds an element
    bool canUndo = false;
    bool canRedo = false;
    bool clipboardHasLadder = false; // the clipboard holds ladder cells
    int cursorElemType = -1;         // element type at the cursor; -1 for an empty cell
    bool cursorIsCall = false;       // the element at the cursor calls a subroutine
    int cursorGuide = 0;             // guide number of the instruction at the cursor
    bool innerOfSfc = false;         // the ladder belongs to an SFC element
    int commentLines = 0;            // "nElemCommentLine"
    bool printable = true;           // a printer (or PDF output) is available
};

struct tagLDCommandUI {
    bool enabled = false;
    int check = 0;
};

// The state of a command of the ladder view; false for an id the view does not handle.
bool g_LDCommandUI(UINT id, const tagLDCommandState& s, tagLDCommandUI& ui);
// Every command id the ladder view handles, in menu order.
const std::vector<UINT>& g_LDViewCommandIds();
// Element types the invert command turns into their opposite.
bool g_IsInvertibleElem(int elemType);
// Element types whose operands can carry element comments.
bool g_HasElemComment(int elemType);
