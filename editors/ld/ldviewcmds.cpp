/*
 * Answers, for one ladder command and a snapshot of the view's state, whether the command is
 * enabled, whether it shows a check mark and, in one case, why it is greyed. g_LDCommandUI resets
 * the answer and then applies a single rule chosen by the id, asking the two element-type tests
 * about the cell at the cursor. The id list and the switch have to name the same commands. Nothing
 * is remembered between calls, so the rules can be asked in any order.
 */
#include "editors/ld/ldviewcmds.h"
#include "extlib/gorlen/ldelement.h"
#include "platform/core/strings.h"


bool g_IsInvertibleElem(int t)
{
    return t == CLDElement::emOpenContact || t == CLDElement::emCloseContact || t == CLDElement::emPulseRise
           || t == CLDElement::emPulseFall || t == CLDElement::emRiseContact || t == CLDElement::emFallContact;
}

bool g_HasElemComment(int t)
{
    // An empty cell arrives as -1, which the exclusions alone would let through. As the rest is a
    // list of exclusions, a new element type counts as commentable until it is named here.
    return t >= 0 && t != CLDElement::emPulseRise && t != CLDElement::emPulseFall && t != CLDElement::emHLine
           && t != CLDElement::emVLine && t != CLDElement::emInverter && t != CLDElement::emBlockComment;
}

const std::vector<UINT>& g_LDViewCommandIds()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. An id added here without a case in g_LDCommandUI gets false from it.
    static const std::vector<UINT> ids = {
        ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEAR, ID_EDIT_SELECT_ALL,
        ID_LD_INVERT, ID_ROW_INSERT, ID_ROW_INSERT_BELOW, ID_ROW_DELETE, ID_LD_INSERT_COLUMN, ID_LD_DELETE_COLUMN, ID_EDIT_ELEMENT_COMMENT,
        ID_LD_BLOCK_COMMENT, ID_LD_LOCATE_SFC_ELEM, ID_LD_NO_CONTACT, ID_LD_NC_CONTACT, ID_LD_RISING_CONTACT,
        ID_LD_FALLING_CONTACT, ID_LD_STEP_POINT, ID_LD_COMPARE_CONTACT, ID_LD_COIL, ID_LD_APP_INSTRUCTION,
        ID_LD_SUBROUTINE_CALL, ID_LD_HLINE, ID_LD_VLINE, ID_LD_INVERTER, ID_LD_DELETE_VLINE, ID_LD_RISING_PULSE,
        ID_LD_FALLING_PULSE, ID_COMMENT_HIDE, ID_COMMENT_SHOW_2_LINES, ID_COMMENT_SHOW_4_LINES, ID_LD_OPTIMIZE_DISPLAY,
        ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_SETUP, ID_DEBUG_OPEN,
        ID_DEBUG_WRITE, ID_DEBUG_FORCE, ID_DEBUG_UNFORCE, ID_DEBUG_UNFORCE_ALL, ID_DEBUG_READ_ALL_FORCED,
        ID_DEBUG_WRITE_ELEMENT,
    };
    return ids;
}

bool g_LDCommandUI(UINT id, const tagLDCommandState& s, tagLDCommandUI& ui)
{
    // Monitoring is not tested here: with online modification editBlocked can be false while
    // values are live, and the editing commands then stay enabled.
    const bool editable = !s.editBlocked && !s.isProtected;
    // Clears what a reused ui still holds, so a rule sets only what differs from disabled,
    // unchecked and without a reason.
    ui = tagLDCommandUI();
    switch (id) {
    case ID_EDIT_UNDO: ui.enabled = editable && s.canUndo; break;
    case ID_EDIT_REDO: ui.enabled = editable && s.canRedo; break;
    case ID_EDIT_CUT:
    case ID_EDIT_CLEAR:
    case ID_LD_DELETE_COLUMN: ui.enabled = editable && s.hasElements; break;
    // Copying only reads the ladder: it stays available while monitoring.
    case ID_EDIT_COPY: ui.enabled = s.hasElements && !s.isProtected; break;
    case ID_EDIT_PASTE: ui.enabled = editable && s.clipboardHasLadder; break;
    case ID_EDIT_SELECT_ALL: ui.enabled = !s.isProtected; break;
    case ID_LD_INVERT: ui.enabled = editable && g_IsInvertibleElem(s.cursorElemType); break;
    case ID_EDIT_ELEMENT_COMMENT: ui.enabled = editable && g_HasElemComment(s.cursorElemType); break;
    case ID_LD_LOCATE_SFC_ELEM: ui.enabled = s.innerOfSfc && !s.isProtected; break;
    case ID_COMMENT_HIDE:
    case ID_COMMENT_SHOW_2_LINES:
    case ID_COMMENT_SHOW_4_LINES: {
        // The id gives the line count it stands for, 0, 2 or 4. With commentLines at 2 only
        // ID_COMMENT_SHOW_2_LINES is checked; a value of 3 would check none.
        const int lines = id == ID_COMMENT_HIDE ? 0 : id == ID_COMMENT_SHOW_2_LINES ? 2 : 4;
        ui.enabled = !s.isProtected;
        ui.check = s.commentLines == lines ? 1 : 0;
        break;
    }
    case ID_LD_OPTIMIZE_DISPLAY: ui.enabled = !s.isProtected; break;
    case ID_ROW_INSERT: case ID_ROW_INSERT_BELOW: case ID_ROW_DELETE: case ID_LD_INSERT_COLUMN: case ID_LD_BLOCK_COMMENT:
    case ID_LD_NO_CONTACT: case ID_LD_NC_CONTACT: case ID_LD_RISING_CONTACT: case ID_LD_FALLING_CONTACT:
    case ID_LD_STEP_POINT: case ID_LD_COMPARE_CONTACT: case ID_LD_COIL: case ID_LD_APP_INSTRUCTION:
    case ID_LD_SUBROUTINE_CALL: case ID_LD_HLINE: case ID_LD_VLINE: case ID_LD_INVERTER: case ID_LD_DELETE_VLINE:
    case ID_LD_RISING_PULSE: case ID_LD_FALLING_PULSE:
        ui.enabled = editable;
        break;
    case ID_FILE_PRINT_PREVIEW:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT: ui.enabled = !s.isProtected && !s.monitoring && s.printable; break;
    // Unlike the printing commands above, the page set-up stays available on a protected program.
    case ID_FILE_PRINT_SETUP: ui.enabled = !s.monitoring && s.printable; break;
    // Open: a subroutine call opens its program, a guided motion instruction its wizard.
    case ID_DEBUG_OPEN: ui.enabled = s.cursorIsCall || s.cursorGuide == nGuideFlyCut || s.cursorGuide == nGuideChasingCut; break;
    // Write and force act on the controller: only while monitoring, and not on a protected program.
    case ID_DEBUG_FORCE: ui.enabled = s.monitoring && s.cursorCanForce && !s.isProtected; break;
    case ID_DEBUG_UNFORCE: ui.enabled = s.monitoring && s.cursorCanUnforce && !s.isProtected; break;
    case ID_DEBUG_WRITE:
    case ID_DEBUG_WRITE_ELEMENT:
        // While monitoring an unprotected program, an element with inputs alone that cannot be
        // written leaves this false and gets the reason below; without monitoring the command is
        // greyed with no reason.
        ui.enabled = s.monitoring && s.cursorCanWrite && !s.isProtected;
        // An input follows its terminal at every scan: a written value would not hold.
        if (!ui.enabled && s.monitoring && !s.isProtected && s.cursorInputsOnly)
            ui.whyGreyed = g_DialogText(QStringLiteral("输入（X）不能写入：请用强制"));
        break;
    // These two depend neither on the cursor nor on protection, so monitoring alone enables them.
    case ID_DEBUG_UNFORCE_ALL:
    case ID_DEBUG_READ_ALL_FORCED: ui.enabled = s.monitoring; break;
    default: return false;
    }
    return true;
}
