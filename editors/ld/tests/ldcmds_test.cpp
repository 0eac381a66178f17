// The ladder view's commands (enable rules and effects) and the instruction, comment and call
// dialogs; pasting is in ldpaste_test.cpp, printing in ldprint_test.cpp.
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "editors/ld/ldcalldlg.h"
#include "editors/ld/ldclipboard.h"
#include "editors/ld/ldcommdlg.h"
#include "editors/ld/lddlgparts.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldinsdlg.h"
#include "editors/ld/ldoperandkinds.h"
#include "editors/ld/ldprint.h"
#include "editors/text/textprint.h"
#include "editors/ld/ldview.h"
#include "editors/ld/ldviewcmds.h"
#include "editors/ld/tests/ldcmdfixture.h"
#include "editors/ld/tests/ldtestutil.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/lvtlist.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QMenu>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include "platform/testing/paintrecorder.h"
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QResource>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextItem>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"

using namespace ldtest;

// ---- Enable rules

TEST(LDCommandRules, EachCommandOverTheStatesThatMatter)
{
    // The states are built by copying, so order matters: range adds elements, an undo step and a
    // ladder clipboard to edit, and the five after it start from range. A field set on range below
    // these copies would not reach them.
    tagLDCommandState edit;
    edit.cursorElemType = CLDElement::emOpenContact;
    tagLDCommandState range = edit;
    range.hasElements = true;
    range.canUndo = true;
    range.clipboardHasLadder = true;
    tagLDCommandState prot = range;
    prot.isProtected = true;
    tagLDCommandState monitor = range;
    monitor.monitoring = true;
    monitor.editBlocked = true;  // monitoring without online modification
    tagLDCommandState online = range;
    online.monitoring = true;    // online modification: editing allowed, printing not
    tagLDCommandState busy = range;
    busy.editBlocked = true;     // a communication task runs
    tagLDCommandState noClip = range;
    noClip.clipboardHasLadder = false;
    const tagLDCommandState states[] = {edit, range, prot, monitor, online, busy, noClip};
    struct Row {
        UINT id;
        const char* expected;  // one letter per state: edit, range, protected, monitor, online, busy, no clipboard
    };
    // Read a row against the states: copy, "-Y-YYYY", is off for edit because hasElements is
    // unset, off for protected, and on in the other five. Paste differs from cut in one letter,
    // the second from the end, since a running communication task blocks the edit and a missing
    // ladder clipboard blocks paste alone in the last state.
    const Row rows[] = {
        {ID_EDIT_UNDO, "-Y--Y-Y"},          {ID_EDIT_REDO, "-------"},            {ID_EDIT_CUT, "-Y--Y-Y"},
        {ID_EDIT_COPY, "-Y-YYYY"},          {ID_EDIT_PASTE, "-Y--Y--"},           {ID_EDIT_CLEAR, "-Y--Y-Y"},
        {ID_LD_DELETE_COLUMN, "-Y--Y-Y"},   {ID_EDIT_SELECT_ALL, "YY-YYYY"},      {ID_LD_INVERT, "YY--Y-Y"},
        {ID_ROW_INSERT, "YY--Y-Y"},         {ID_ROW_DELETE, "YY--Y-Y"},           {ID_LD_INSERT_COLUMN, "YY--Y-Y"},
        {ID_EDIT_ELEMENT_COMMENT, "YY--Y-Y"}, {ID_LD_BLOCK_COMMENT, "YY--Y-Y"},   {ID_LD_APP_INSTRUCTION, "YY--Y-Y"},
        {ID_LD_SUBROUTINE_CALL, "YY--Y-Y"}, {ID_LD_RISING_PULSE, "YY--Y-Y"},      {ID_COMMENT_SHOW_2_LINES, "YY-YYYY"},
        {ID_LD_OPTIMIZE_DISPLAY, "YY-YYYY"}, {ID_LD_LOCATE_SFC_ELEM, "-------"},  {ID_FILE_PRINT, "YY---YY"},
        {ID_FILE_PRINT_PREVIEW, "YY---YY"}, {ID_FILE_PRINT_SETUP, "YYY--YY"},     {ID_DEBUG_OPEN, "-------"},
    };
    // The bound 7 is both the number of states and the length of each expected string; a new state
    // needs a letter in every row and a new bound here.
    for (const Row& r : rows)
        for (int i = 0; i < 7; ++i) {
            // A fresh result for each query, so that nothing set by the previous command or state
            // can pass for an answer to this one.
            tagLDCommandUI ui;
            ASSERT_TRUE(g_LDCommandUI(r.id, states[i], ui)) << r.id;
            EXPECT_EQ(ui.enabled, r.expected[i] == 'Y') << "command " << r.id << " state " << i;
        }
    tagLDCommandUI ui;
    // False means that the command does not belong to the view, which is not the same as a
    // disabled one: ID_DEBUG_OPEN returns true above with enabled unset.
    EXPECT_FALSE(g_LDCommandUI(32992, edit, ui)) << "the compile command is not the view's";
    // Invert takes contacts and pulses; the element comment everything that has operands.
    tagLDCommandState s = edit;
    // Only the element type changes, the rest stays as in edit, so the rule must agree with
    // g_IsInvertibleElem for each type number. A type added below nElemTypeCount is covered
    // without a change here.
    for (int t = 0; t < CLDElement::nElemTypeCount; ++t) {
        s.cursorElemType = t;
        g_LDCommandUI(ID_LD_INVERT, s, ui);
        EXPECT_EQ(ui.enabled, g_IsInvertibleElem(t)) << t;
    }
    s.cursorElemType = CLDElement::emHLine;
    g_LDCommandUI(ID_EDIT_ELEMENT_COMMENT, s, ui);
    EXPECT_FALSE(ui.enabled);
    // -1 is the type number for a cursor with no element under it.
    s.cursorElemType = -1;
    g_LDCommandUI(ID_EDIT_ELEMENT_COMMENT, s, ui);
    EXPECT_FALSE(ui.enabled) << "an empty cell";
    // The comment-line entries carry the check mark of the setting.
    s.commentLines = 4;
    // The three entries act as a radio group: with commentLines at 4 just the last one may have
    // check 1, the other two must have 0.
    for (UINT id : {ID_COMMENT_HIDE, ID_COMMENT_SHOW_2_LINES, ID_COMMENT_SHOW_4_LINES}) {
        g_LDCommandUI(id, s, ui);
        EXPECT_EQ(ui.check, id == ID_COMMENT_SHOW_4_LINES ? 1 : 0);
    }
    // Open: a subroutine call or a guided motion instruction.
    s = edit;
    // None of the seven states in the table sets this flag, which is why ID_DEBUG_OPEN is off in
    // its whole row there.
    s.cursorIsCall = true;
    g_LDCommandUI(ID_DEBUG_OPEN, s, ui);
    EXPECT_TRUE(ui.enabled);
}

TEST(LDCommandRules, TheViewGivesTheStateOfItsSelectionAndDocument)
{
    // The rules above are tested on hand-made states; here the view has to fill the state itself
    // from its cursor, selection, mode and document. In the ladder, cell (0,1) is the vertical
    // line, row 1 is empty and row 2 holds the second rung.
    CmdFixture f;
    f.Load(QStringLiteral("X0 V (Y0) / - - - / X1 (Y1)"));
    f.At(1, 0);
    EXPECT_FALSE(f.Enabled(ID_EDIT_CLEAR)) << "an empty cell";
    f.Select(0, 0, 0, 2);
    EXPECT_TRUE(f.Enabled(ID_EDIT_CLEAR));
    // Rows 0 to 1 of column 1: the line starts in row 0 and its lower end, row 1, is selected too,
    // so it counts as an element.
    f.Select(0, 1, 1, 1);
    EXPECT_TRUE(f.Enabled(ID_EDIT_COPY)) << "the vertical line is an element of the first row";
    // Row 1 has no elements of its own; the line coming down from row 0 does not make it copyable.
    f.Select(1, 1, 1, 3);
    EXPECT_FALSE(f.Enabled(ID_EDIT_COPY));
    // The same line as before, but with row 0 as the last selected row. Its lower end is now
    // outside the block, so there is nothing to copy.
    f.Select(0, 1, 0, 1);
    EXPECT_FALSE(f.Enabled(ID_EDIT_COPY)) << "a vertical line in the last selected row leads out of it";
    f.At(0, 0);
    EXPECT_TRUE(f.Enabled(ID_LD_INVERT));
    // Filling the ladder leaves no undo step, because Load clears the undo manager.
    EXPECT_FALSE(f.Enabled(ID_EDIT_UNDO));
    // These three checks repeat the monitor column of the table: invert off, copy on, print off.
    f.view->SetViewMode(emViewMonitor);
    EXPECT_FALSE(f.Enabled(ID_LD_INVERT)) << "monitoring without a main window: edits blocked";
    EXPECT_TRUE(f.Enabled(ID_EDIT_COPY));
    EXPECT_FALSE(f.Enabled(ID_FILE_PRINT));
    f.view->SetViewMode(emViewEdit);
    // The flag is set straight on the data, with no call to the view, so the view has to read it
    // at the time of each query.
    f.doc.GetLDData()->m_bProtected = 1;
    EXPECT_FALSE(f.Enabled(ID_EDIT_COPY));
    EXPECT_FALSE(f.Enabled(ID_EDIT_SELECT_ALL));
}

// ---- Effects, each undone to the byte

TEST(LDCommands, EachEditIsOneStepThatUndoesToTheSameBytes)
{
    // One command applied to one ladder: overwrite is the engine's mode before the command and
    // after is the expected dump.
    struct Case {
        const char* name;
        const char* ladder;
        std::uint32_t r1, c1, r2, c2;  // cursor, then anchor
        UINT id;
        bool overwrite;
        const char* after;
    };
    // In the ladder text " / " starts a new row, "-" is an empty cell, H a horizontal line, ~ an
    // inverter, and | after an element a vertical line down to the next row. Clearing (0,1) of "X0
    // X1 (Y0)" gives "X0 - (Y0)": the output keeps its column. A column insert there gives "X0 H
    // X1 (Y0)": the elements from the cursor on move one to the right.
    const Case cases[] = {
        {"delete", "X0 X1 (Y0) / X2 (Y1)", 0, 1, 0, 1, ID_EDIT_CLEAR, true, "X0 - (Y0) / X2 (Y1)"},
        {"delete column", "X0 X1 (Y0)", 0, 0, 0, 1, ID_LD_DELETE_COLUMN, true, "- - (Y0)"},
        {"invert", "X0 (Y0)", 0, 0, 0, 0, ID_LD_INVERT, true, "/X0 (Y0)"},
        {"row insert", "X0 (Y0) / X1 (Y1)", 1, 0, 1, 0, ID_ROW_INSERT, true, "X0 (Y0) / - / X1 (Y1)"},
        {"rows delete", "X0 (Y0) / X1 (Y1) / X2 (Y2)", 0, 0, 1, 0, ID_ROW_DELETE, true, "X2 (Y2)"},
        {"column insert pushes also in overwrite mode", "X0 X1 (Y0)", 0, 1, 0, 1, ID_LD_INSERT_COLUMN, true, "X0 H X1 (Y0)"},
        {"horizontal line overwrites", "X0 X1 (Y0)", 0, 1, 0, 1, ID_LD_HLINE, true, "X0 H (Y0)"},
        {"horizontal line inserts", "X0 X1 (Y0)", 0, 1, 0, 1, ID_LD_HLINE, false, "X0 H X1 (Y0)"},
        {"inverter", "X0 - (Y0)", 0, 1, 0, 1, ID_LD_INVERTER, true, "X0 ~ (Y0)"},
        {"rising pulse always overwrites", "X0 X1 (Y0)", 0, 1, 0, 1, ID_LD_RISING_PULSE, false, "X0 EU (Y0)"},
        {"vertical line", "X0 (Y0) / X1 (Y1)", 0, 1, 0, 1, ID_LD_VLINE, true, "X0 (Y0)| / X1 (Y1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case gives an empty undo history and a new document, so the undo
        // count of 1 below belongs to this command alone.
        CmdFixture f;
        f.Load(QString::fromLatin1(c.ladder));
        f.Engine().m_bOverwrite = c.overwrite;
        f.Select(c.r1, c.c1, c.r2, c.c2);
        // Taken after the selection and just before the command. Snapshots are compared besides
        // the dump because they hold the ladder's bytes, where the dump is just its text form.
        const QByteArray before = f.doc.GetLDData()->Snapshot();
        ASSERT_TRUE(f.Enabled(c.id));
        EXPECT_TRUE(f.view->OnCmdMsg(c.id));
        EXPECT_EQ(f.Dump(), QString::fromLatin1(c.after));
        // A command that recorded its change as two steps would still give the right dump but
        // would need two undos.
        EXPECT_EQ(f.Engine().GetUndoManager().UndoCount(), 1);
        const QByteArray after = f.doc.GetLDData()->Snapshot();
        // Undo and redo go through the view's command path like the edit itself. Undo must give
        // back the bytes from before and redo those from after, so no field may be changed outside
        // the recorded step.
        f.view->OnCmdMsg(ID_EDIT_UNDO);
        EXPECT_EQ(f.doc.GetLDData()->Snapshot(), before);
        f.view->OnCmdMsg(ID_EDIT_REDO);
        EXPECT_EQ(f.doc.GetLDData()->Snapshot(), after);
    }
}

TEST(LDCommands, SelectAllTakesTheRowBelowAVerticalLineOfTheLastRow)
{
    CmdFixture f;
    // The line at X1 leads from row 1, the last filled one, into row 2. The selection must
    // therefore end at row 2, or the line would run out of it and not count as selected.
    f.Load(QStringLiteral("X0 (Y0) / X1| (Y1)"));
    f.view->OnCmdMsg(ID_EDIT_SELECT_ALL);
    std::uint32_t r1, r2, c1, c2;
    // The arguments are both rows and then both columns, unlike Select, which takes row and column
    // pairs.
    f.view->GetSelectionBlock(r1, r2, c1, c2);
    EXPECT_EQ(r1, 0u);
    EXPECT_EQ(r2, 2u);
    EXPECT_EQ(c1, 0u);
    // The block spans the full width of the grid, not just up to the last used column.
    EXPECT_EQ(c2, CLDData::nMaxCol);
    EXPECT_TRUE(f.view->GetCursorModel().IsMarked());
}

TEST(LDCommands, CommentLinesChangeEveryLadderWindowAndTheCurrentValueDoesNothing)
{
    CmdFixture f;
    // The setting lives in a shared instance that the fixture does not reset, so the test sets its
    // own starting value and reloads the style before it measures.
    CResourceCenter::Instance()->SetInt(QStringLiteral("nElemCommentLine"), 2);
    f.view->ReloadStyle();
    f.Load(QStringLiteral("X0 X1 (Y0) / X2 (Y1)"));
    // Measured with two comment lines in force; the width with four lines is checked against this
    // value, not against a fixed number.
    const int narrow = CLDGrid::CellWidth();
    // The cursor's frame, alone and over a selection, takes the cells' new size.
    const auto frameFits = [&](const char* what) {
        SCOPED_TRACE(what);
        std::uint32_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
        f.view->GetCursorModel().GetSelectedRange(r1, r2, c1, c2);
        // A new grid is made at each call, so the expected size comes from the cell size now in
        // force. Just width and height are compared, not the position of the frame.
        const tagLDRect cells = CLDGrid(f.Engine()).GetRangeRect(r1, c1, r2, c2, false), frame = f.view->GetCursorModel().GetSelection();
        EXPECT_EQ(frame.right - frame.left, cells.right - cells.left);
        EXPECT_EQ(frame.bottom - frame.top, cells.bottom - cells.top);
    };
    // The cursor is placed before the command, so its frame was computed with the narrow cells and
    // has to be computed again.
    f.At(1, 1);
    f.view->OnCmdMsg(ID_COMMENT_SHOW_4_LINES);
    EXPECT_EQ(CResourceCenter::Instance()->GetInt(QStringLiteral("nElemCommentLine")), 4);
    EXPECT_EQ(CLDGrid::CellWidth(), 2 * narrow) << "four lines need cells twice as wide";
    frameFits("the cursor");
    CCmdUI ui;
    ui.m_nID = ID_COMMENT_SHOW_4_LINES;
    f.view->OnUpdateCmdUI(ui);
    EXPECT_EQ(ui.m_nCheck, 1);
    // The other direction: a frame over two cells, made while the cells are wide, must shrink when
    // the comments go back to two lines.
    f.Select(0, 0, 0, 1);
    f.view->OnCmdMsg(ID_COMMENT_SHOW_2_LINES);
    frameFits("a selection");
    f.view->OnCmdMsg(ID_COMMENT_HIDE);
    EXPECT_EQ(CResourceCenter::Instance()->GetInt(QStringLiteral("nElemCommentLine")), 0);
}

TEST(LDCommands, ElementsInABlockCommentRowAreRefused)
{
    CmdFixture f;
    f.Load(QStringLiteral("#note / X0 (Y0)"));
    // Column 2 is to the right of where the comment starts; the whole row belongs to the comment,
    // so the line is refused here too.
    f.At(0, 2);
    f.view->OnCmdMsg(ID_LD_HLINE);
    EXPECT_EQ(f.prompt->Ids(), std::vector<UINT>{62265});
    // The script keeps the ids of all messages since the last Clear. Without this the next check
    // would see both ids and not the second alone.
    f.prompt->Clear();
    f.At(1, 2);
    f.view->OnCmdMsg(ID_LD_BLOCK_COMMENT);
    EXPECT_EQ(f.prompt->Ids(), std::vector<UINT>{62264}) << "a block comment needs an empty row";
}

TEST(LDCommands, TheContextMenusHoldOnlyCommandsThatDoSomething)
{
    CmdFixture f;
    f.Load(QStringLiteral("X0 (Y0)"));
    f.At(0, 0);
    // The caller owns the menu that BuildContextMenu returns, hence the unique_ptr here and for
    // the monitor menu below.
    std::unique_ptr<QMenu> menu(f.view->BuildContextMenu());
    ASSERT_TRUE(menu);
    int enabled = 0;
    for (QAction* a : menu->actions()) {
        // Separators and submenus are passed over: neither is a command with an enabled state
        // worth counting.
        if (a->isSeparator() || a->menu())
            continue;
        EXPECT_FALSE(a->text().isEmpty());
        enabled += a->isEnabled();
    }
    // A lower bound and not an exact number, so that a new entry in the menu does not break the
    // test.
    EXPECT_GE(enabled, 8);
    f.view->SetViewMode(emViewMonitor);
    std::unique_ptr<QMenu> monitor(f.view->BuildContextMenu());
    ASSERT_TRUE(monitor);
    bool tables = false;
    for (QAction* a : monitor->actions())
        tables = tables || (a->menu() && a->text() == g_LoadString(62835));
    EXPECT_TRUE(tables) << "the monitor menu offers the monitor tables";
}

// ---- Comment dialogs

TEST(LDCommentDialogs, BlockCommentsAreWrittenEditedAndRemoved)
{
    CmdFixture f;
    f.Load(QStringLiteral("- / X0 (Y0)"));
    f.At(0, 0);
    // The blanks at both ends and the last line break are there to be trimmed: the dump below
    // starts with first_line and ends with rung. The inner line break shows as "/" and a space as
    // "_".
    QString typed = QStringLiteral("  first line\nsecond line, rather longer than the rung  \n");
    // The runner must exist before the command is sent, since it answers the dialog in place of a
    // user. It captures typed by reference, so a new value assigned later is what the second
    // dialog gets. The cast to a reference throws if another dialog appears.
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CLDBlockCommDlg&>(d);
        dlg.Edit()->setPlainText(typed);
        dlg.accept();
        return dlg.result();
    });
    f.view->OnCmdMsg(ID_LD_BLOCK_COMMENT);
    EXPECT_EQ(f.Dump(), "#first_line/second_line,_rather_longer_than_the_rung / X0 (Y0)");
    EXPECT_EQ(f.Engine().GetRowHeight(0), 2 * CLDElement::m_nGridComment) << "two lines tall";
    // A double click edits it; one edited down to blanks stays as an empty comment, its row and
    // the rung below where they were, as one step.
    typed = QStringLiteral("   ");
    f.At(0, 0);
    // Counted before the edit, so the check below sees the step of this edit alone and not the one
    // that wrote the comment.
    const int steps = f.Engine().GetUndoManager().UndoCount();
    // The point lies 5 to the right of the left margin and 5 down, which is inside the comment
    // row.
    f.view->OpenElementAt(f.Engine().GetLeftMargin() + 5, 5);
    EXPECT_EQ(f.Dump(), "# / X0 (Y0)");
    EXPECT_EQ(f.Engine().GetRowHeight(0), CLDElement::m_nGridComment) << "one line tall";
    EXPECT_EQ(f.Engine().GetUndoManager().UndoCount(), steps + 1);
    // One dialog from the command and one from the double click; a third, or one of another class,
    // would show up here.
    EXPECT_EQ(runner.Dialogs(), (QStringList{"CLDBlockCommDlg", "CLDBlockCommDlg"}));
}

TEST(LDCommentDialogs, ElementCommentsGoToTheGlobalTableOncePerElement)
{
    // A table without variables, for the last check, where no operand may be left to comment.
    const CGVTList empty;
    CGVTList gvt, sys;
    CGVTItem start;
    start.SetSymbol(QStringLiteral("Start"));
    start.SetAddress(QStringLiteral("X0"));
    start.SetComment(QStringLiteral("start button"));
    gvt.Add(start);
    CGVTItem sd;
    sd.SetAddress(QStringLiteral("SM0"));
    sd.SetComment(QStringLiteral("always on"));
    sys.Add(sd);
    // X0 twice (once by its symbol), a constant, a local variable, an LM element, a system element.
    const CLDEditCommModel model({"X0", "Start", "K5", "#a", "LM3", "SM0", "D10"}, {"Start", "Start", "", "", "", "", ""},
                                 {0, 0, 1, 0, 0, 0, 0}, &gvt, &sys);
    // Seven operands give three rows. "Start" is found in the table as X0 and joins the first row,
    // K5 is dropped by its constant flag, and #a and LM3 get no row. SM0 and D10 remain.
    ASSERT_EQ(model.Rows().size(), 3);
    EXPECT_EQ(model.Rows()[0].label, "X0(Start):");
    EXPECT_EQ(model.Rows()[0].comment, "start button");
    EXPECT_EQ(model.Rows()[1].label, "SM0:");
    EXPECT_EQ(model.Rows()[1].comment, "always on") << "the system list's comment when the table has none";
    EXPECT_EQ(model.Rows()[2].address, "D10");
    // A copy is edited; its changes reach the table at Store and not before.
    CLDEditCommModel edited = model;
    edited.SetComment(0, QString());
    // Long enough to reach the limit: the text found in the table afterwards has exactly
    // nMaxComment characters.
    edited.SetComment(2, QString(60, u'x'));
    CScopedScriptedPrompt prompt;
    // Store returns the number of rows that were refused: 0 here, 1 after the variable is marked
    // wrong below.
    EXPECT_EQ(edited.Store(gvt), 0);
    EXPECT_EQ(gvt.GetCommFromAddr(QStringLiteral("X0")), "") << "an emptied comment is removed";
    // This row was not edited and its text came from the system list, yet it is now found through
    // the global table: Store writes rows as they stand.
    EXPECT_EQ(gvt.GetCommFromAddr(QStringLiteral("SM0")), "always on");
    EXPECT_EQ(gvt.GetCommFromAddr(QStringLiteral("D10")).size(), CLDEditCommModel::nMaxComment);
    // A variable the table marks wrong refuses its comment; the other rows are still written.
    gvt.GetItem(0)->SetCheckResult(0x10);
    edited.SetComment(0, QStringLiteral("new"));
    edited.SetComment(2, QStringLiteral("level"));
    EXPECT_EQ(edited.Store(gvt), 1);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63257});
    EXPECT_EQ(gvt.GetCommFromAddr(QStringLiteral("D10")), "level");
    // Nothing to comment: the dialog does not show.
    EXPECT_TRUE(CLDEditCommModel({"K1", "LM0"}, {"", ""}, {1, 0}, &empty, nullptr).Rows().isEmpty());
}

TEST(LDCommentDialogs, TheViewShowsTheCommentsWrittenThroughTheDialog)
{
    CmdFixture f;
    CResourceCenter::Instance()->SetInt(QStringLiteral("nElemCommentLine"), 2);
    f.view->ReloadStyle();
    f.Load(QStringLiteral("X0 X1 (Y0) / #Motor_start/stop_rung"));
    f.doc.InvalidateElements(TRUE);
    f.At(0, 0);
    // The cursor is on X0, so the first edit field belongs to that address.
    CScopedModalRunner runner([](QDialog& d) {
        auto& dlg = dynamic_cast<CLDEditCommDlg&>(d);
        dlg.Edits()[0]->setText(QStringLiteral("启动按钮 Start"));
        dlg.accept();
        return dlg.result();
    });
    f.view->OnCmdMsg(ID_EDIT_ELEMENT_COMMENT);
    // Read back from the application's own table, which shows that the dialog's text reached the
    // shared data and not just the view.
    EXPECT_EQ(f.app.GetDataManageCenter()->GetGVTList()->GetCommFromAddr(QStringLiteral("X0")), QString::fromUtf8("启动按钮 Start"));
    // The picture is an extra for people to look at; without the variable the test makes its check
    // and writes nothing.
    const QByteArray dir = qgetenv("QUILLET_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        f.view->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/ladder-comments.png"));
}

// ---- Application instruction dialog

namespace {
// Looks for an error code on all message pages, so a test need not know which page its message
// went to. The loop counts through the page values and so relies on emPageComm to emPageFind being
// consecutive.
bool HasMessage(const QString& code)
{
    tagErrorMessage m;
    for (int page = emPageComm; page <= emPageFind; ++page)
        for (int i = CErrorCenter::Instance()->GetPageCount(page) - 1; i >= 0; --i)
            if (CErrorCenter::Instance()->GetMessageW(i, page, m) && m.strCode == code)
                return true;
    return false;
}

// Gives the position in the list, which is what SelectCategory takes, and not the category's own
// number in first. An unknown caption gives -1.
int CategoryIndex(const CLDInsModel& m, const QString& caption)
{
    for (int i = 0; i < m.Categories().size(); ++i)
        if (m.Categories()[i].second == caption)
            return i;
    return -1;
}
}  // namespace

TEST(LDInsDialog, MovFromTheDataTransferGroupIsWrittenAndAWrongOperandKeepsTheDialog)
{
    CmdFixture f;
    f.Load(QStringLiteral("X0"));
    f.At(0, 1);
    // The model is the dialog without its widgets; FALSE asks for application instructions, where
    // TRUE gives the comparison contacts, and the empty text means a new instruction. Init must
    // run before the categories are read.
    CLDInsModel m(f.app.GetInstructionQueryer(), FALSE, QString());
    m.Init();
    const int transfer = CategoryIndex(m, QString::fromUtf8("数据传送"));
    ASSERT_GE(transfer, 0);
    m.SelectCategory(transfer);
    ASSERT_TRUE(m.Names().contains(QStringLiteral("MOV")));
    m.SelectName(QStringLiteral("MOV"));
    ASSERT_EQ(m.Params().size(), 2);
    EXPECT_EQ(m.Params()[0].required, "*");
    EXPECT_FALSE(m.Params()[0].kinds.isEmpty());
    EXPECT_NE(m.Description(), "--");
    // A constant cannot take the result: the verifier's message, and nothing changes.
    m.SetValue(0, QStringLiteral("K10"));
    m.SetValue(1, QStringLiteral("K5"));
    tagCheckResult expected;
    // The expected code comes from the verifier itself, run on the same text, so the test need not
    // hold a copy of it. Had the verifier accepted the text there would be no code to look for,
    // hence ASSERT.
    ASSERT_FALSE(f.app.GetILVerifier()->Verify(QStringLiteral("MOV K10 K5"), expected, 0, 0));
    const QByteArray before = f.doc.GetLDData()->Snapshot();
    CLDInsModel::EnumFocus focus = CLDInsModel::emFocusNone;
    EXPECT_FALSE(m.OnOK(f.Engine(), f.app.GetILVerifier(), QStringLiteral("MOV"), &focus));
    // The focus tells the dialog where to put the user: the grid for a wrong operand, the name box
    // for a wrong name.
    EXPECT_EQ(focus, CLDInsModel::emFocusGrid);
    EXPECT_TRUE(HasMessage(expected.m_arrErrCode.value(0))) << "the verifier's message in the output pane";
    EXPECT_EQ(f.doc.GetLDData()->Snapshot(), before);
    // The refused model goes on being used: K10 is still in the first operand and only the wrong
    // value is typed again.
    m.SetValue(1, QStringLiteral("D0"));
    EXPECT_TRUE(m.OnOK(f.Engine(), f.app.GetILVerifier(), QStringLiteral("MOV"), &focus));
    EXPECT_EQ(f.Dump(), "X0 [MOV_K10_D0]");
    // The refused attempt has left no step behind; the single one is that of the accepted
    // instruction.
    EXPECT_EQ(f.Engine().GetUndoManager().UndoCount(), 1);
    // A name that is no instruction of the list is refused naming why: none typed, an
    // instruction typed in the ladder itself, or none of the model's.
    struct {
        const char* typed;
        UINT said;
        const char* named;
    } refused[] = {{"", 65032, ""}, {"ret", 65033, "RET"}, {"NOSUCH", 65034, "NOSUCH"}};
    // The message names the instruction in upper case, so "ret" must come back as RET. The cursor
    // and the ladder stay as they were through all three.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.typed);
        f.prompt->Clear();
        EXPECT_FALSE(m.OnOK(f.Engine(), f.app.GetILVerifier(), QString::fromLatin1(r.typed), &focus));
        EXPECT_EQ(focus, CLDInsModel::emFocusName);
        ASSERT_EQ(f.prompt->Ids(), std::vector<UINT>{r.said});
        EXPECT_TRUE(f.prompt->Records().front().text.contains(QString::fromLatin1(r.named))) << f.prompt->Records().front().text.toStdString();
    }
    EXPECT_EQ(f.Dump(), "X0 [MOV_K10_D0]");
}

TEST(LDInsDialog, EmptyOperandsAreSentAsMissingAndAnEditedInstructionShowsItsValues)
{
    CmdFixture f;
    CLDInsModel m(f.app.GetInstructionQueryer(), FALSE, QStringLiteral("mov K7 ??"));
    m.Init();
    EXPECT_EQ(m.SelectedName(), "MOV") << "the category of all instructions holds it";
    ASSERT_EQ(m.Params().size(), 2);
    EXPECT_EQ(m.Params()[0].value, "K7");
    EXPECT_EQ(m.Params()[1].value, "") << "a missing operand shows as an empty cell";
    EXPECT_TRUE(m.IsEditing());
    m.SetValue(1, QStringLiteral("-"));
    EXPECT_EQ(m.BuildOperandText(), "K7 ??");
    m.SetValue(0, QString(30, u'1'));
    // Thirty characters come back as nMaxValue of them: the limit is applied when the value is
    // set.
    EXPECT_EQ(m.Params()[0].value.size(), CLDInsModel::nMaxValue);
    // The comparison contact: one fixed category.
    CLDInsModel cmp(f.app.GetInstructionQueryer(), TRUE, QString());
    cmp.Init();
    ASSERT_EQ(cmp.Categories().size(), 1);
    EXPECT_EQ(cmp.Categories()[0].first, 1);
}

TEST(LDInsDialog, TheGroupsAreTheModelsOwn)
{
    // Each call makes its own fixture, since the model of the build is loaded in the constructor.
    // The names are returned by value because the fixture and the model end with the call.
    auto names = [](const char* model, const QString& caption) {
        CmdFixture f(model);
        CLDInsModel m(f.app.GetInstructionQueryer(), FALSE, QString());
        m.Init();
        m.SelectCategory(CategoryIndex(m, caption));
        return m.Names();
    };
    const QString comm = QString::fromUtf8("通信指令");
    EXPECT_TRUE(names("NX46", comm).contains(QStringLiteral("CANXMT")));
    EXPECT_FALSE(names("NX20", comm).contains(QStringLiteral("CANXMT")));
}

TEST(LDInsDialog, TheDialogBindsTheModelAndRunsFromTheCommand)
{
    CmdFixture f;
    f.Load(QStringLiteral("X0"));
    f.At(0, 1);
    CScopedModalRunner runner([](QDialog& d) {
        auto& dlg = dynamic_cast<CLDInsDlg&>(d);
        const int transfer = dlg.CategoryCombo()->findText(QString::fromUtf8("数据传送"));
        dlg.CategoryCombo()->setCurrentIndex(transfer);
        const int mov = dlg.NameCombo()->findText(QStringLiteral("MOV"));
        dlg.NameCombo()->setCurrentIndex(mov);
        // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user,
        // so it is sent by hand for the dialog to act on the choice and fill the grid.
        emit dlg.NameCombo()->activated(mov);
        // One row for each operand of MOV; the two cells written next exist only once the grid has
        // been filled.
        EXPECT_EQ(dlg.Grid()->rowCount(), 2);
        dlg.Grid()->item(0, CLDInsModel::nValueColumn)->setText(QStringLiteral("K10"));
        dlg.Grid()->item(1, CLDInsModel::nValueColumn)->setText(QStringLiteral("D0"));
        EXPECT_FALSE(dlg.Grid()->item(0, 0)->flags() & Qt::ItemIsEditable) << "only the values are typed";
        dlg.accept();
        return dlg.result();
    });
    f.view->OnCmdMsg(ID_LD_APP_INSTRUCTION);
    EXPECT_EQ(f.Dump(), "X0 [MOV_K10_D0]");
}

// ---- Subroutine call dialog

namespace {
// Adds the program list that the call dialog chooses from: a main program and two subroutines. The
// tests open the dialog as program 3, SELF, so Sbr_1 is the one subroutine left to call.
struct CallFixture : CmdFixture {
    QList<tagFileProp> files;
    explicit CallFixture(int language = 2052) : CmdFixture("NX20", language)
    {
        tagFileProp main;
        main.nID = 1, main.nType = emFileLD, main.nKind = emPOUMain, main.strName = QStringLiteral("MAIN");
        tagFileProp sbr;
        sbr.nID = 2, sbr.nType = emFileLD, sbr.nKind = emPOUSubroutine, sbr.strName = QStringLiteral("Sbr_1");
        tagFileProp self;
        self.nID = 3, self.nType = emFileLD, self.nKind = emPOUSubroutine, self.strName = QStringLiteral("SELF");
        files = {main, sbr, self};
    }
    // Stands in for the lookup of a program's variables: false for any program but number 2, whose
    // table holds one variable of each sort the dialog must tell apart.
    static bool Vars(const tagFileProp& file, CLVTList& out)
    {
        if (file.nID != 2)
            return false;
        auto add = [&](const char* name, const char* io, const char* type, quint32 check = 0) {
            // The list grows by one blank entry, which is then fetched as the last and filled in.
            // The count already includes it, so the first address is V1.
            out.AddElemToEnd(1);
            CLVTItem* v = out.GetAt(out.GetCount() - 1);
            v->SetValueName(QString::fromLatin1(name));
            v->SetIOTypeStr(QString::fromLatin1(io));
            v->SetDataTypeStr(QString::fromLatin1(type));
            v->SetAddress(QStringLiteral("V%1").arg(out.GetCount()));
            v->SetCheckResult(check);
        };
        // The order matters to the tests: with tmp and the unnamed variable left out, the
        // parameters are speed, bad and done, at 0, 1 and 2.
        add("speed", "IN", "INT");
        add("tmp", "TEMP", "INT");
        add("bad", "IN", "INT", 1);
        add("", "IN", "INT");
        add("done", "OUT", "BOOL");
        return true;
    }
};
}  // namespace

TEST(LDCallDialog, ListsTheOtherSubroutinesAndTheirParameters)
{
    CallFixture f;
    // The name in the text is quoted and in upper case, while the file is called Sbr_1. Its two
    // values go by place: D0 to speed, M5 to bad, and done stays empty.
    CLDCallModel m(3, f.files, QStringLiteral("CALL \"SBR_1\" D0 M5"), &CallFixture::Vars);
    m.Init();
    ASSERT_EQ(m.Subroutines().size(), 1) << "the program being edited cannot call itself";
    EXPECT_EQ(m.CurrentSubroutine(), 0) << "the name matches whatever its case";
    // The compiler's parameters: a name the table marks wrong is one (marked), TEMP and unnamed
    // variables are none.
    ASSERT_EQ(m.Params().size(), 3) << "no TEMP, none without a name";
    EXPECT_EQ(m.Params()[0].name, "speed");
    EXPECT_EQ(m.Params()[0].value, "D0");
    EXPECT_FALSE(m.Params()[0].badName);
    EXPECT_EQ(m.Params()[1].name, "bad");
    EXPECT_TRUE(m.Params()[1].badName);
    EXPECT_EQ(m.Params()[1].value, "M5");
    EXPECT_EQ(m.Params()[2].name, "done");
    CLDCallModel bare(3, f.files, QStringLiteral("CALL"), &CallFixture::Vars);
    bare.Init();
    // A call without a name chooses nothing; the model does not fall back to the first subroutine.
    EXPECT_EQ(bare.CurrentSubroutine(), -1);
    // A value of blanks only is empty.
    m.SetValue(1, QStringLiteral("   "));
    QString values;
    int row = 0;
    EXPECT_FALSE(m.CollectParameters(values, &row));
    // The row is counted from 1, as a user would count: the blank value was set at index 1 and is
    // reported as row 2. The missing value of done, further down, is not reached.
    EXPECT_EQ(row, 2);
    EXPECT_EQ(f.prompt->Ids(), std::vector<UINT>{62827});
}

// A call of a subroutine with the parameters inA, inB (IN) and outQ (OUT): the box names the
// subroutine and shows every value, the output's on the right, on the screen and on paper.
TEST(LDCallDialog, TheCallBoxShowsEveryParameterOnScreenAndOnPaper)
{
    CmdFixture f;
    f.Load(QStringLiteral("X0"));
    // The box is put together by hand, so the test depends on drawing alone and not on the dialog
    // that would write such a call.
    LDElemPtr call = CLDData::CreateCorrespondElem(CLDElement::emAppInstruction);
    call->m_strText = QStringLiteral("CALL \"SBR_1\" X3 X4 Y5");
    call->m_nRow = 0;
    call->m_nCol = 1;
    call->m_nWidth = 3;
    call->m_bFuncBlock = 1;
    // One entry for each pin, 0 for an input and 1 for an output, in the same order as the names
    // below and the values in the text.
    call->m_arrFbPins = {0u, 0u, 1u};
    call->m_arrFbPinNames = {QStringLiteral("inA"), QStringLiteral("inB"), QStringLiteral("outQ")};
    // Called after the text and the pins are set, because the size of the box follows from them.
    call->UpdateFbSize();
    call->m_pOwner = f.doc.GetLDData();
    f.doc.GetLDData()->m_mapElems.Put(call);
    // The element went into the map behind the view's back, so the layout, the left margin and the
    // scroll sizes have to be brought up to date before drawing.
    f.doc.InvalidateElements(TRUE);
    f.view->UpdateLeftMargin();
    f.view->UpdateScrollSizes();
    // The recorder is a paint device that keeps the texts drawn on it, so the check needs no
    // picture to compare with.
    testutil::CTextRecorder screen;
    f.view->render(&screen);
    testutil::CTextRecorder paper;
    {
        CLDPrintLayout layout(f.Engine(), f.view->GetDrawStyle(), QRect(0, 0, 800, 1000), {"a", "b", "c", " "}, {});
        // The pages must be laid out before one can be drawn.
        layout.Paginate();
        QPainter dc(&paper);
        layout.DrawPage(dc, 1);
    }
    for (const testutil::CTextRecorder* drawn : {&screen, &paper}) {
        const QStringList& texts = drawn->engine.texts;
        // The quotes around the name belong to the stored text and are not drawn: "SBR_1" appears
        // as CALL SBR_1.
        for (const char* text : {"CALL SBR_1", "inA", "X3", "inB", "X4", "outQ", "Y5"})
            EXPECT_TRUE(texts.contains(QString::fromLatin1(text))) << text << ": " << texts.join(u'|').toStdString();
    }
    // A click on the output's pin is the call's last operand.
    EXPECT_EQ(call->GetMouseIndex(3 * CLDElement::m_nGridWidth - 5, CLDElement::m_nGridText + CLDElement::m_nGridGraph / 2), 4);
}

// The values of an edited call go to the parameters its box showed them at, whatever order the
// subroutine has them in now; a value whose parameter went, or one typed beyond the parameters,
// keeps a row of its own and is never dropped unasked: OK names it until it is cleared.
TEST(LDCallDialog, ValuesGoToTheParametersTheirBoxShowedAndNoneIsDroppedUnasked)
{
    CallFixture f;
    // In the first case M5 was shown at done and D0 at speed, so they change places and bad stays
    // empty. In the second K7 belonged to a parameter that is gone: it gets a row of its own at
    // the end and is not moved into the empty bad. Without names the values go by place, and a
    // fourth value gets a row without a name.
    const struct {
        const char* what;
        const char* text;
        QStringList boundTo;
        QStringList rows;  // name=value
        bool complete;
    } cases[] = {
        {"by the box's names", "CALL SBR_1 M5 D0", {"done", "speed"}, {"speed=D0", "bad=", "done=M5"}, false},
        {"a parameter gone", "CALL SBR_1 D0 K7 M5", {"speed", "gone", "done"}, {"speed=D0", "bad=", "done=M5", "gone=K7"}, false},
        {"typed by place", "CALL SBR_1 D0 K1 M5", {}, {"speed=D0", "bad=K1", "done=M5"}, true},
        {"typed beyond the parameters", "CALL SBR_1 D0 K1 M5 M6", {}, {"speed=D0", "bad=K1", "done=M5", "=M6"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLDCallModel m(3, f.files, QString::fromLatin1(c.text), &CallFixture::Vars);
        // The names are given before Init so that they are known when the values are placed; an
        // empty list means placing by order.
        m.SetBoundTo(c.boundTo);
        m.Init();
        QStringList rows;
        for (const CLDCallModel::Param& p : m.Params())
            rows << p.name + u'=' + p.value;
        EXPECT_EQ(rows, c.rows);
        // Complete needs a value for every parameter and no value left over, which is why the last
        // case fails although speed, bad and done are all filled.
        EXPECT_EQ(m.IsComplete(), c.complete);
    }
    // The value for no parameter is named until it is cleared.
    CLDCallModel m(3, f.files, QStringLiteral("CALL SBR_1 D0 K1 M5 M6"), &CallFixture::Vars);
    m.Init();
    QString values;
    int row = 0;
    EXPECT_FALSE(m.CollectParameters(values, &row));
    // Row 4 counted from 1 is the same row that is cleared below at index 3.
    EXPECT_EQ(row, 4);
    ASSERT_EQ(f.prompt->Records().size(), 1u);
    EXPECT_TRUE(f.prompt->Records()[0].text.contains(QStringLiteral("M6"))) << f.prompt->Records()[0].text.toStdString();
    m.SetValue(3, QString());
    EXPECT_TRUE(m.IsComplete());
    ASSERT_TRUE(m.CollectParameters(values, &row));
    // The cleared extra row adds nothing to the text, not even a placeholder.
    EXPECT_EQ(values, QStringLiteral("D0 K1 M5"));
}

TEST(LDCallDialog, RefusesAValueThatDoesNotFitItsParameterAndWritesTheCallAsOneStep)
{
    CallFixture f;
    f.Load(QStringLiteral("X0"));
    f.At(0, 1);
    CLDCallModel m(3, f.files, QString(), &CallFixture::Vars);
    m.Init();
    // With no call text nothing is chosen yet; index 0 is Sbr_1, the only one listed.
    m.SelectSubroutine(0);
    ASSERT_EQ(m.Params().size(), 3);
    m.SetValue(0, QStringLiteral("K100"));
    // This goes to the parameter with the wrong name. The mark does not stop the call from being
    // written, as the accepted OnOK below shows.
    m.SetValue(1, QStringLiteral("K5"));
    m.SetValue(2, QStringLiteral("K1"));  // a constant cannot take an output
    const QByteArray before = f.doc.GetLDData()->Snapshot();
    CLDCallModel::EnumFocus focus = CLDCallModel::emFocusNone;
    EXPECT_FALSE(m.OnOK(f.Engine(), f.app.GetILVerifier(), f.app.GetInstructionQueryer(), &focus));
    EXPECT_EQ(focus, CLDCallModel::emFocusGrid);
    ASSERT_EQ(f.prompt->Records().size(), 1u);
    EXPECT_TRUE(f.prompt->Records()[0].text.contains(QStringLiteral("K1")));
    m.SetValue(2, QStringLiteral("D3"));  // a word into a BOOL parameter
    EXPECT_FALSE(m.OnOK(f.Engine(), f.app.GetILVerifier(), f.app.GetInstructionQueryer(), &focus));
    // One comparison covers both refusals: neither the constant nor the word operand may have
    // touched the ladder.
    EXPECT_EQ(f.doc.GetLDData()->Snapshot(), before);
    m.SetValue(2, QStringLiteral("M3"));
    EXPECT_TRUE(m.OnOK(f.Engine(), f.app.GetILVerifier(), f.app.GetInstructionQueryer(), &focus));
    // The call is written with the name of the file, Sbr_1, and the values in the order of the
    // parameters.
    EXPECT_EQ(f.Dump(), "X0 {CALL_Sbr_1_K100_K5_M3}");
    EXPECT_EQ(f.Engine().GetUndoManager().UndoCount(), 1);
    f.view->OnCmdMsg(ID_EDIT_UNDO);
    EXPECT_EQ(f.doc.GetLDData()->Snapshot(), before);
    // Without a choice.
    CLDCallModel none(3, f.files, QString(), &CallFixture::Vars);
    none.Init();
    // The two refusals above have left their messages, which would otherwise stand before the one
    // expected here.
    f.prompt->Clear();
    EXPECT_FALSE(none.OnOK(f.Engine(), f.app.GetILVerifier(), f.app.GetInstructionQueryer(), &focus));
    EXPECT_EQ(f.prompt->Ids(), std::vector<UINT>{63078});
}

// ---- Pictures of the dialogs and of a printed page (written when QUILLET_SCREENSHOT_DIR is set;
// run once more with QT_SCALE_FACTOR=2 for the pictures at 200 %).

class LDPictures : public ::testing::TestWithParam<int> {};

TEST_P(LDPictures, DialogsAndPrintPreview)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("QUILLET_SCREENSHOT_DIR"));
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    const int language = GetParam();
    // The strings of this language are in a resource file, which must be registered before the
    // fixture is made, because its constructor already selects the language.
    if (language == 1033) {
        ASSERT_TRUE(QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc"))));
    }
    CallFixture f(language);
    const QString suffix = (language == 1033 ? QStringLiteral("-en") : QStringLiteral("-zh"))
                           + (qgetenv("QT_SCALE_FACTOR") == "2" ? QStringLiteral("-200") : QString());
    // The events are processed between show and grab so that the widget is laid out and painted
    // when its picture is taken. Hiding it keeps it from staying open over the next one.
    auto save = [&](QWidget& w, const char* name) {
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name) + suffix + QStringLiteral(".png")));
        w.hide();
    };
    CLDBlockCommDlg block;
    block.Edit()->setPlainText(QString::fromUtf8("电机起停控制\nMotor start/stop with interlock"));
    save(block, "ld-blockcomment");
    CGVTList gvt;
    CGVTItem start;
    start.SetSymbol(QStringLiteral("Start"));
    start.SetAddress(QStringLiteral("X0"));
    start.SetComment(QString::fromUtf8("启动按钮"));
    gvt.Add(start);
    // There is no system list here, so null is passed, and K5 is flagged as a constant and gets no
    // row: the dialog shows X0 and D10.
    CLDEditCommModel comments({"X0", "D10", "K5"}, {"Start", "", ""}, {0, 0, 1}, &gvt, nullptr);
    CLDEditCommDlg commentDlg(comments);
    save(commentDlg, "ld-elemcomment");
    f.Load(QStringLiteral("X0 [MOV_K10_D0]"));
    f.At(0, 1);
    CLDInsDlg ins(f.Engine(), f.app.GetInstructionQueryer(), FALSE, QStringLiteral("MOV K10 D0"));
    save(ins, "ld-insdlg");
    CLDCallModel callModel(3, f.files, QStringLiteral("CALL \"Sbr_1\" D0 M5"), &CallFixture::Vars);
    // The dialog is given a model that is already filled, so Init comes first.
    callModel.Init();
    CLDCallDlg call(f.Engine(), callModel);
    save(call, "ld-calldlg");
    // A printed page of a program with local variables, through the print preview.
    QStringList rows;
    // Forty rows, every fifth a block comment: eight comments, Station_0 to Station_7, and 32
    // rungs. Row 13, for example, is "X5 M13 (Y5)", as 13 % 8 is 5 and both %1 take the same
    // value.
    for (int i = 0; i < 40; ++i)
        rows << (i % 5 == 0 ? QStringLiteral("#Station_%1:_conveyor_and_gate").arg(i / 5)
                            : QStringLiteral("X%1 M%2 (Y%1)").arg(i % 8).arg(i));
    f.Load(rows.join(QStringLiteral(" / ")));
    f.doc.InvalidateElements(TRUE);
    f.view->UpdateLeftMargin();
    CLVTList vars;
    // files[1] is Sbr_1, the one program for which Vars has variables.
    CallFixture::Vars(f.files[1], vars);
    *f.doc.GetLVTList() = vars;  // the program's variables as its pane holds them
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintPreviewDialog preview(&printer);
    // The preview asks for its pages through this signal when it needs them, so it must be
    // connected before the dialog is shown. The view then prints into the printer the preview
    // hands over.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [&](QPrinter* p) { f.view->PrintLadder(*p); });
    preview.resize(760, 980);
    save(preview, "ld-printpreview");
    // Taken out again with the same path, so that tests after this one do not find the resource
    // registered.
    if (language == 1033)
        QResource::unregisterResource(g_TestBinPath(QStringLiteral("languages.rcc")));
}

// Each language runs as a test of its own with its own suffix, -zh for 2052 and -en for 1033, so
// the pictures of one do not overwrite those of the other.
INSTANTIATE_TEST_SUITE_P(Languages, LDPictures, ::testing::Values(2052, 1033));
