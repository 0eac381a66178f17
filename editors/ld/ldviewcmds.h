#pragma once
// The commands of the ladder view (its menu, its two context menus and its keys) and the rules
// that enable them. A rule is a plain function of the view's state (tagLDCommandState), so the
// whole table is tested without a window; CLDView fills the state and runs the effects.
#include "platform/core/wintypes.h"
#include "resources/quillet_ids.h"
#include <vector>

namespace ldcmd {
// Command ids of the ladder view: the environment's ids (resources/quillet_ids.h).
using ::ID_FILE_PRINT_SETUP;
using ::ID_FILE_PRINT;
using ::ID_FILE_PRINT_DIRECT;
using ::ID_FILE_PRINT_PREVIEW;
using ::ID_EDIT_CLEAR;
using ::ID_EDIT_COPY;
using ::ID_EDIT_CUT;
using ::ID_EDIT_PASTE;
using ::ID_EDIT_SELECT_ALL;
using ::ID_EDIT_UNDO;
using ::ID_EDIT_REDO;
using ::ID_LD_INVERT;
using ::ID_ROW_INSERT;
using ::ID_ROW_DELETE;
using ::ID_LD_INSERT_COLUMN;
using ::ID_LD_DELETE_COLUMN;
using ::ID_EDIT_ELEMENT_COMMENT;
using ::ID_LD_BLOCK_COMMENT;
using ::ID_LD_LOCATE_SFC_ELEM;
using ::ID_COMMENT_HIDE;
using ::ID_COMMENT_SHOW_2_LINES;
using ::ID_COMMENT_SHOW_4_LINES;
using ::ID_LD_OPTIMIZE_DISPLAY;
using ::ID_LD_NO_CONTACT;
using ::ID_LD_NC_CONTACT;
using ::ID_LD_RISING_CONTACT;
using ::ID_LD_FALLING_CONTACT;
using ::ID_LD_STEP_POINT;
using ::ID_LD_COMPARE_CONTACT;
using ::ID_LD_COIL;
using ::ID_LD_APP_INSTRUCTION;
using ::ID_LD_SUBROUTINE_CALL;
using ::ID_LD_HLINE;
using ::ID_LD_VLINE;
using ::ID_LD_INVERTER;
using ::ID_LD_DELETE_VLINE;
using ::ID_LD_RISING_PULSE;
using ::ID_LD_FALLING_PULSE;
using ::ID_DEBUG_OPEN;
using ::ID_DEBUG_WRITE;
using ::ID_DEBUG_FORCE;
using ::ID_DEBUG_UNFORCE;
using ::ID_DEBUG_UNFORCE_ALL;
using ::ID_DEBUG_READ_ALL_FORCED;
using ::ID_DEBUG_WRITE_ELEMENT;
using ::ID_ADD_TO_MONITOR_FIRST;
using ::ID_ADD_TO_MONITOR_LAST;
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
    bool cursorCanForce = false;     // an element of the cursor's element may be forced
    bool cursorCanWrite = false;     // ... written
    bool cursorCanUnforce = false;   // ... is forced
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
