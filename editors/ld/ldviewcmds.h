#pragma once
// The commands of the ladder view (its menu, its two context menus and its keys) and the rules
// that enable them. A rule is a plain function of the view's state (tagLDCommandState), so the
// whole table is tested without a window; CLDView fills the state and runs the effects.
#include "platform/core/wintypes.h"
#include "resources/quillet_ids.h"
#include <QString>
#include <vector>

// Command and menu ids are the environment's (resources/quillet_ids.h): the edit context menu is
// IDR_MENU_LD_CONTEXT, the monitoring one IDR_MENU_DEBUG_CONTEXT.
// Guide numbers of the instructions that "open" starts a wizard for.
constexpr int nGuideFlyCut = 61911;
constexpr int nGuideChasingCut = 61912;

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
    bool cursorInputsOnly = false;   // the cursor's element reads inputs (X) alone
};

struct tagLDCommandUI {
    bool enabled = false;
    int check = 0;
    QString whyGreyed;  // why a greyed command cannot act here (empty: no reason to give)
};

// The state of a command of the ladder view; false for an id the view does not handle.
bool g_LDCommandUI(UINT id, const tagLDCommandState& s, tagLDCommandUI& ui);
// Every command id the ladder view handles, in menu order.
const std::vector<UINT>& g_LDViewCommandIds();
// Element types the invert command turns into their opposite.
bool g_IsInvertibleElem(int elemType);
// Element types whose operands can carry element comments.
bool g_HasElemComment(int elemType);
