/*
 * Exercises the grid model by itself, with no view attached: its size and cursor, the edit
 * protocol, selection, sorting, merging, cell properties and texts drawn from a callback. Many
 * tests start from Fill, which writes each cell's own position as its text, so a later check shows
 * at once which cell survived or moved. An edit runs from EditCell through SetEditText to
 * CommitEdit or CancelEdit, and handlers placed in Events can refuse it on the way. Case tables
 * mostly build a new model for each case; the AddItem table grows a single grid, so the order of
 * its cases matters.
 */
#include "platform/widgets/flexgridmodel.h"
#include <QFont>
#include <gtest/gtest.h>

namespace {
// A grid of `rows` × `cols` whose scrollable cells read "r,c".
void Fill(CFlexGridModel& g, int rows, int cols, int fixedRows = 1, int fixedCols = 1)
{
    // The size goes first because a fixed count is clamped to the rows or columns present at that
    // moment. The fixed cells get position texts too: the header cell (0,1) reads "0,1", which the
    // Clear test uses to tell whether the header was kept.
    g.SetRows(rows);
    g.SetCols(cols);
    g.SetFixedRows(fixedRows);
    g.SetFixedCols(fixedCols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            g.SetTextMatrix(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
}

// Starts at the first scrollable row, so expected lists in the sort and AddItem tests hold data
// rows only and leave the header out.
QStringList Column(const CFlexGridModel& g, int col)
{
    QStringList out;
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        out << g.TextMatrix(r, col);
    return out;
}
}

TEST(FlexGridModel, DefaultsAndTableModelShape)
{
    // A new grid takes no edits, which is why the tests that open an editor call SetEditable
    // first.
    CFlexGridModel g;
    EXPECT_EQ(g.Rows(), 50);
    EXPECT_EQ(g.Cols(), 10);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 1);
    // The Qt row and column counts include the fixed ones, so a model index and a grid coordinate
    // are the same pair of numbers.
    EXPECT_EQ(g.rowCount(), 50);
    EXPECT_EQ(g.columnCount(), 10);
    EXPECT_EQ(g.Editable(), CFlexGridModel::EditNone);
}

TEST(FlexGridModel, ResizeKeepsTextsAndPropertiesOfSurvivingCells)
{
    CFlexGridModel g;
    // One coloured cell, (2,2), lies inside the later 3 x 3 cut and the other, (3,3), outside it,
    // so texts and colours can be checked for both fates.
    Fill(g, 4, 4);
    g.SetCellForeColor(2, 2, Qt::red);
    g.SetCellForeColor(3, 3, Qt::blue);

    ASSERT_TRUE(g.SetRows(6));
    ASSERT_TRUE(g.SetCols(6));
    EXPECT_EQ(g.TextMatrix(3, 3), "3,3");
    EXPECT_EQ(g.TextMatrix(5, 5), "");
    EXPECT_EQ(g.CellForeColor(2, 2), QColor(Qt::red));

    // Cell (3,3) is dropped by the column cut already, while (2,2) is the last cell that stays
    // inside both cuts.
    ASSERT_TRUE(g.SetCols(3));
    ASSERT_TRUE(g.SetRows(3));
    EXPECT_EQ(g.TextMatrix(2, 2), "2,2");
    EXPECT_EQ(g.TextMatrix(3, 3), "");   // outside the grid
    // Growing again does not bring back the cut cells' texts or colours.
    g.SetRows(4);
    g.SetCols(4);
    EXPECT_EQ(g.TextMatrix(3, 3), "");
    EXPECT_FALSE(g.CellForeColor(3, 3).isValid());
    EXPECT_EQ(g.CellForeColor(2, 2), QColor(Qt::red));
}

TEST(FlexGridModel, ShapeLimitsAndCursorClamping)
{
    // The last two fields are the expected cursor; -1 means that no scrollable row, or no
    // scrollable column, is left to stand on. Row and column are judged apart: 1 x 5 with one
    // fixed row and column gives row -1 but column 1.
    struct Case { int rows, cols, fixedRows, fixedCols, row, col; };
    const Case cases[] = {
        {10, 5, 1, 1, 1, 1},
        {1, 5, 1, 1, -1, 1},   // only the header row: no current row
        {0, 0, 0, 0, -1, -1},
        {3, 1, 1, 1, 1, -1},   // only the fixed column: no current column
        {5, 5, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        CFlexGridModel g;
        // The cursor of a new grid is at (1,1). It stays there when the fixed counts drop to 0, as
        // in the 5 x 5 case, although (0,0) has become scrollable by then.
        g.SetRows(c.rows);
        g.SetCols(c.cols);
        g.SetFixedRows(c.fixedRows);
        g.SetFixedCols(c.fixedCols);
        EXPECT_EQ(g.Row(), c.row) << c.rows << "x" << c.cols;
        EXPECT_EQ(g.Col(), c.col) << c.rows << "x" << c.cols;
    }
    CFlexGridModel g;
    // A size below zero or above the limit is refused whole and the 50 rows remain. A fixed count
    // that is too large is cut down instead: 99 becomes 50.
    EXPECT_FALSE(g.SetRows(-1));
    EXPECT_FALSE(g.SetCols(CFlexGridModel::kMaxCols + 1));
    EXPECT_FALSE(g.SetRows(CFlexGridModel::kMaxRows + 1));
    EXPECT_EQ(g.Rows(), 50);
    g.SetFixedRows(99);
    EXPECT_EQ(g.FixedRows(), 50);

    // Shrinking below the cursor moves it to the last row.
    CFlexGridModel h;
    Fill(h, 10, 3);
    // The cursor is in row 8 and the far end of the selection in row 9. With five rows left both
    // must come back to row 4, or the selection would name rows that are gone.
    ASSERT_TRUE(h.Select(8, 1, 9, 2));
    h.SetRows(5);
    EXPECT_EQ(h.Row(), 4);
    EXPECT_EQ(h.RowSel(), 4);
}

TEST(FlexGridModel, OutOfRangeAccessIsHarmless)
{
    CFlexGridModel g;
    Fill(g, 3, 3);
    // Text setters report a bad position with false; the property setters return nothing and
    // change nothing. Getters answer with the value of an unset cell, so -1 from ColWidth means
    // the default width as well as a column that does not exist.
    EXPECT_FALSE(g.SetTextMatrix(3, 0, "x"));
    EXPECT_FALSE(g.SetTextMatrix(-1, 0, "x"));
    EXPECT_EQ(g.TextMatrix(0, 3), "");
    g.SetCellForeColor(7, 7, Qt::red);
    g.SetColWidth(9, 100);
    g.SetColComboList(-1, "a|b");
    EXPECT_EQ(g.ColWidth(9), -1);
    EXPECT_FALSE(g.CellForeColor(7, 7).isValid());
    EXPECT_FALSE(g.data(g.index(5, 5)).isValid());
}

TEST(FlexGridModel, FixedCellsLookAndBehaveAsHeaders)
{
    CFlexGridModel g;
    // Two fixed rows and one fixed column make (2,1) the first scrollable cell. Row 1 therefore
    // counts as header across its whole width, and column 0 down its whole height.
    Fill(g, 4, 4, 2, 1);
    g.SetEditable(CFlexGridModel::EditKbdMouse);
    g.SetBackColorFixed(Qt::lightGray);
    struct Case { int row, col; bool fixed; };
    const Case cases[] = {{0, 0, true}, {1, 3, true}, {3, 0, true}, {2, 1, false}, {3, 3, false}};
    for (const Case& c : cases) {
        const QModelIndex i = g.index(c.row, c.col);
        EXPECT_EQ(g.IsFixedCell(c.row, c.col), c.fixed);
        EXPECT_EQ(i.data(CFlexGridModel::FixedRole).toBool(), c.fixed);
        EXPECT_EQ(bool(g.flags(i) & Qt::ItemIsEditable), !c.fixed);
        EXPECT_EQ(bool(g.flags(i) & Qt::ItemIsSelectable), !c.fixed);
        // Only the colour of the fixed cells was set, so a scrollable cell reports no background
        // at all and leaves the choice to whoever paints it.
        EXPECT_EQ(i.data(Qt::BackgroundRole).isValid(), c.fixed);
        EXPECT_EQ(g.EditCell(c.row, c.col), !c.fixed);
        // Closes the editor that a scrollable case has just opened, so that the next case starts
        // without one; for a fixed cell there is nothing to close.
        g.CancelEdit();
    }
    // The cursor never lands on a fixed cell.
    EXPECT_FALSE(g.SetRowCol(1, 1));
    EXPECT_FALSE(g.SetRowCol(2, 0));
    EXPECT_TRUE(g.SetRowCol(2, 1));
}

TEST(FlexGridModel, ColumnTitlesSplitAtBars)
{
    // The number of pieces also sets the number of columns: "A||B" makes three, the middle one
    // without a title, in a grid that began with ten.
    struct Case { const char* titles; QStringList expected; };
    const Case cases[] = {
        {"A|B", {"A", "B"}},
        {"|A", {"", "A"}},
        {"A||B", {"A", "", "B"}},
        {"|主轴位置|从轴位置|速比|线类型|插入|删除", {"", "主轴位置", "从轴位置", "速比", "线类型", "插入", "删除"}},
    };
    for (const Case& c : cases) {
        CFlexGridModel g;
        g.SetColumnTitles(QString::fromUtf8(c.titles));
        ASSERT_EQ(g.Cols(), c.expected.size()) << c.titles;
        for (int i = 0; i < g.Cols(); ++i)
            EXPECT_EQ(g.TextMatrix(0, i), c.expected[i]) << c.titles;
    }
    CFlexGridModel g;
    g.SetColumnTitles("");
    EXPECT_EQ(g.Cols(), 10);
}

TEST(FlexGridModel, ComboListParsing)
{
    // A leading bar makes the list editable and adds no entry, so "|a|b" holds two texts, whereas
    // the double bar in "a||b" is a blank entry of its own. "#23;Part" ties the number 23 to the
    // text "Part", and "..." alone asks for the ellipsis and leaves the list without texts.
    struct Case {
        const char* list;
        QStringList texts;
        bool editable, ellipsis, translated;
    };
    const Case cases[] = {
        {"高|低", {"高", "低"}, false, false, false},
        {"|a|b", {"a", "b"}, true, false, false},
        {"...", {}, false, true, false},
        {"#1;Full|#23;Part", {"Full", "Part"}, false, false, true},
        {"#x;Odd|plain", {"#x;Odd", "plain"}, false, false, false},   // not a number: taken as text
        {"a||b", {"a", "", "b"}, false, false, false},
        {"", {}, false, false, false},
    };
    for (const Case& c : cases) {
        const CFlexComboList l = CFlexComboList::Parse(QString::fromUtf8(c.list));
        EXPECT_EQ(l.Texts(), c.texts) << c.list;
        EXPECT_EQ(l.editable, c.editable) << c.list;
        EXPECT_EQ(l.ellipsis, c.ellipsis) << c.list;
        EXPECT_EQ(l.IsTranslated(), c.translated) << c.list;
    }
    // Both searches return a position in the list, not the number: 23 belongs to the second entry,
    // hence 1. Numbers must match whole, so 2 is not found inside 23.
    const CFlexComboList l = CFlexComboList::Parse("#1;Full|#23;Part");
    EXPECT_EQ(l.FindData(23), 1);
    EXPECT_EQ(l.FindText("Full"), 0);
    EXPECT_EQ(l.FindData(2), -1);
}

TEST(FlexGridModel, TranslatedComboColumnStoresTheNumberAndShowsTheText)
{
    CFlexGridModel g;
    Fill(g, 3, 3);
    g.SetEditable(CFlexGridModel::EditKbdMouse);
    g.SetColComboList(2, "#1;Full|#23;Part");
    // The cell keeps "23" while the display role looks up "Part"; the edit role still gives the
    // stored number. Code that reads TextMatrix must therefore expect the number and not the shown
    // text.
    g.SetTextMatrix(1, 2, "23");
    EXPECT_EQ(g.DisplayText(1, 2), "Part");
    EXPECT_EQ(g.data(g.index(1, 2)).toString(), "Part");
    EXPECT_EQ(g.data(g.index(1, 2), Qt::EditRole).toString(), "23");

    ASSERT_TRUE(g.EditCell(1, 2));
    // The editor works with shown texts, and the commit turns them back into numbers: it opens on
    // "Part", takes "Full" and stores "1".
    EXPECT_EQ(g.EditText(), "Part");
    g.SetEditText("Full");
    ASSERT_TRUE(g.CommitEdit());
    EXPECT_EQ(g.TextMatrix(1, 2), "1");
    // A number the list does not hold shows as it is.
    g.SetTextMatrix(2, 2, "7");
    EXPECT_EQ(g.DisplayText(2, 2), "7");
}

TEST(FlexGridModel, EditProtocolEventsAndCancels)
{
    // The three cancel flags tell the handlers what to refuse, and the rest is the expected
    // outcome. The event string spells the order B, S, V, A for BeforeEdit, StartEdit,
    // ValidateEdit and AfterEdit; a refusal ends it at the event that refused.
    struct Case {
        const char* name;
        bool cancelBefore, cancelStart, cancelValidate;
        bool opened, committed;
        const char* events;
    };
    const Case cases[] = {
        {"accepted", false, false, false, true, true, "B S V A"},
        {"refused before edit", true, false, false, false, false, "B"},
        {"refused at start", false, true, false, false, false, "B S"},
        {"refused validation", false, false, true, true, false, "B S V"},
    };
    for (const Case& c : cases) {
        CFlexGridModel g;
        Fill(g, 3, 3);
        g.SetEditable(CFlexGridModel::EditKbd);
        QStringList log;
        g.Events.BeforeEdit = [&](int r, int col, bool& cancel) { log << "B"; cancel = c.cancelBefore; EXPECT_EQ(r, 2); EXPECT_EQ(col, 1); };
        g.Events.StartEdit = [&](int, int, bool& cancel) { log << "S"; cancel = c.cancelStart; };
        // During validation the typed text is available only from EditText, because the cell still
        // holds its old text. By AfterEdit the cell has been written, which the next handler
        // checks through TextMatrix.
        g.Events.ValidateEdit = [&](int, int, bool& cancel) { log << "V"; cancel = c.cancelValidate; EXPECT_EQ(g.EditText(), "new"); };
        g.Events.AfterEdit = [&](int r, int col) { log << "A"; EXPECT_EQ(g.TextMatrix(r, col), "new"); };

        EXPECT_EQ(g.EditCell(2, 1), c.opened) << c.name;
        EXPECT_EQ(g.IsEditing(), c.opened) << c.name;
        // The model reports a non-zero edit window while an edit is open, even here where no
        // widget exists, so a caller can use it as a test for an open edit.
        EXPECT_EQ(g.EditWindow() != 0, c.opened) << c.name;
        if (c.opened) {
            EXPECT_EQ(g.EditText(), "2,1");
            g.SetEditText("new");
            EXPECT_EQ(g.CommitEdit(), c.committed) << c.name;
            // A refused validation keeps the editor open with the typed text.
            EXPECT_EQ(g.IsEditing(), !c.committed) << c.name;
        }
        // With a refused validation the editor is still open with "new" in it, yet the cell must
        // read "2,1": typed text reaches the cell by an accepted commit.
        EXPECT_EQ(g.TextMatrix(2, 1), c.committed ? "new" : "2,1") << c.name;
        EXPECT_EQ(log.join(' '), c.events) << c.name;
    }
}

TEST(FlexGridModel, EscapeKeepsTheCellAndEditorLimitsApply)
{
    CFlexGridModel g;
    Fill(g, 3, 3);
    g.SetEditable(CFlexGridModel::EditKbd);
    int changes = 0, after = 0;
    g.Events.ChangeEdit = [&] { ++changes; };
    g.Events.AfterEdit = [&](int, int) { ++after; };
    // A limit set in BeforeEdit applies to the edit that is about to open, so the editor cuts
    // "abcdef" to "abc" and reports that as one change, not one for each character.
    g.Events.BeforeEdit = [&](int, int, bool&) { g.SetEditMaxLength(3); };
    ASSERT_TRUE(g.EditCell(1, 1));
    g.SetEditText("abcdef");
    EXPECT_EQ(g.EditText(), "abc");
    EXPECT_EQ(changes, 1);
    // Cancelling drops the typed "abc" and raises no AfterEdit, so code that saves in that event
    // is not run for an abandoned edit.
    g.CancelEdit();
    EXPECT_FALSE(g.IsEditing());
    EXPECT_EQ(g.EditWindow(), HWND(0));
    EXPECT_EQ(g.TextMatrix(1, 1), "1,1");
    EXPECT_EQ(after, 0);

    // The BeforeEdit handler still asks for 3 characters here, but the column's own limit wins and
    // five of the nine are kept.
    g.SetColEditMaxLength(2, 5);
    ASSERT_TRUE(g.EditCell(1, 2));
    g.SetEditText("123456789");
    EXPECT_EQ(g.EditText(), "12345");
    // Moving the cursor commits the open edit (the frame's "Return before save").
    ASSERT_TRUE(g.SetRowCol(2, 2));
    EXPECT_EQ(g.TextMatrix(1, 2), "12345");
    EXPECT_EQ(after, 1);

    // Not editable: nothing opens.
    g.SetEditable(CFlexGridModel::EditNone);
    EXPECT_FALSE(g.EditCell(1, 1));
}

TEST(FlexGridModel, RefusedValidationBlocksCursorMove)
{
    CFlexGridModel g;
    Fill(g, 4, 3);
    g.SetEditable(CFlexGridModel::EditKbd);
    // The handler judges the text at the time of the commit, so the same open editor fails with
    // "bad" and passes once "good" has replaced it.
    g.Events.ValidateEdit = [&](int, int, bool& cancel) { cancel = g.EditText() == "bad"; };
    ASSERT_TRUE(g.EditCell(1, 1));
    g.SetEditText("bad");
    // A cursor move first commits the open edit. When that is refused the move is refused too, so
    // the user stays at the cell whose text needs correcting; callers must check the returned
    // value.
    EXPECT_FALSE(g.SetRowCol(2, 1));
    EXPECT_EQ(g.Row(), 1);
    EXPECT_TRUE(g.IsEditing());
    g.SetEditText("good");
    EXPECT_TRUE(g.SetRowCol(2, 1));
    EXPECT_EQ(g.TextMatrix(1, 1), "good");
}

TEST(FlexGridModel, EditorCombosAndKeys)
{
    CFlexGridModel g;
    Fill(g, 3, 3);
    g.SetEditable(CFlexGridModel::EditKbd);
    g.SetColComboList(2, "高|低");
    // BeforeEdit may give this one edit a list of its own.
    g.Events.BeforeEdit = [&](int, int col, bool&) { if (col == 1) g.SetComboList("x|y"); };
    ASSERT_TRUE(g.EditCell(1, 2));
    EXPECT_EQ(g.ComboList(), "高|低");
    g.CancelEdit();
    ASSERT_TRUE(g.EditCell(1, 1));
    EXPECT_EQ(g.ComboList(), "x|y");
    g.CancelEdit();
    // Opens column 2 once more after column 1 was edited with its one-off list, to show that "x|y"
    // did not outlive that edit or replace the column's list.
    ASSERT_TRUE(g.EditCell(2, 2));
    EXPECT_EQ(g.ComboList(), "高|低");

    // The key is passed by reference and the handler swallows it by setting 0; the caller gets
    // back what is left, 0 for 'x' and the unchanged 'y'.
    g.Events.KeyPressEdit = [](int, int, int& key) { if (key == 'x') key = 0; };
    EXPECT_EQ(g.FireKeyPressEdit('x'), 0);
    EXPECT_EQ(g.FireKeyPressEdit('y'), 'y');
    g.CancelEdit();
    EXPECT_EQ(g.FireKeyPressEdit('x'), 'x');   // no editor: no event
}

TEST(FlexGridModel, CheckBoxesToggleThroughTheEditEvents)
{
    CFlexGridModel g;
    Fill(g, 3, 3);
    // Giving a cell a checked state, even Unchecked, is what gives it a box. Cell (2,2) never gets
    // one, so toggling it fails later although the grid is editable.
    g.SetCellChecked(1, 1, CFlexGridModel::Unchecked);
    EXPECT_FALSE(g.ToggleCheck(1, 1));   // not editable
    g.SetEditable(CFlexGridModel::EditKbdMouse);
    bool refuse = false;
    int after = 0;
    g.Events.BeforeEdit = [&](int, int, bool& cancel) { cancel = refuse; };
    g.Events.AfterEdit = [&](int, int) { ++after; };
    EXPECT_TRUE(g.ToggleCheck(1, 1));
    EXPECT_EQ(g.CellChecked(1, 1), CFlexGridModel::Checked);
    EXPECT_EQ(g.data(g.index(1, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    refuse = true;
    EXPECT_FALSE(g.ToggleCheck(1, 1));
    EXPECT_EQ(g.CellChecked(1, 1), CFlexGridModel::Checked);
    EXPECT_FALSE(g.ToggleCheck(2, 2));   // no check box
    // Of the four toggles only one went through, and only that one may raise AfterEdit; the
    // refused ones must not look like edits to the owner.
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(g.data(g.index(2, 2), Qt::CheckStateRole).isValid());
}

TEST(FlexGridModel, SelectionIsNormalised)
{
    // The first four numbers go to Select as cursor and far end, and the last four are the
    // rectangle expected back with its corners in order. In a 7 x 6 grid with one fixed row and
    // column the data spans rows 1 to 6 and columns 1 to 5, so selecting by row from (4,3) to
    // (2,3) widens to rows 2 to 4, columns 1 to 5.
    struct Case {
        int mode, row, col, rowSel, colSel;
        int r1, c1, r2, c2;
    };
    const Case cases[] = {
        {CFlexGridModel::SelFree, 5, 4, 2, 1, 2, 1, 5, 4},
        {CFlexGridModel::SelFree, 2, 1, 5, 4, 2, 1, 5, 4},
        {CFlexGridModel::SelFree, 3, 3, 3, 3, 3, 3, 3, 3},
        {CFlexGridModel::SelByRow, 4, 3, 2, 3, 2, 1, 4, 5},
        {CFlexGridModel::SelByColumn, 4, 3, 4, 2, 1, 2, 6, 3},
    };
    for (const Case& c : cases) {
        CFlexGridModel g;
        Fill(g, 7, 6);
        g.SetSelectionMode(c.mode);
        ASSERT_TRUE(g.Select(c.row, c.col, c.rowSel, c.colSel));
        int r1, c1, r2, c2;
        ASSERT_TRUE(g.GetSelection(r1, c1, r2, c2));
        EXPECT_EQ((std::vector<int>{r1, c1, r2, c2}), (std::vector<int>{c.r1, c.c1, c.r2, c.c2})) << c.mode;
        EXPECT_TRUE(g.IsCellSelected(c.r1, c.c1));
        EXPECT_FALSE(g.IsCellSelected(0, 0));
    }
    CFlexGridModel g;
    Fill(g, 7, 6);
    ASSERT_TRUE(g.Select(2, 2, 4, 4));
    // Setting the cursor collapses the selection; invalid ends are ignored.
    g.SetRow(3);
    EXPECT_EQ(g.RowSel(), 3);
    EXPECT_EQ(g.ColSel(), 2);
    // Row 0 is fixed and column 99 does not exist, so neither can end a selection and both earlier
    // ends remain.
    g.SetRowSel(0);
    g.SetColSel(99);
    EXPECT_EQ(g.RowSel(), 3);
    EXPECT_EQ(g.ColSel(), 2);
    EXPECT_FALSE(g.Select(9, 1));
}

// A right-click's cell for its menu: outside the selection it becomes current and the selection
// collapses onto it; inside the selection, on a fixed cell or outside the grid nothing moves.
TEST(FlexGridModel, ARightClickOutsideTheSelectionMakesItsCellCurrent)
{
    // The starting selection covers rows and columns 2 to 4 with its edges included, so (2,4)
    // counts as inside. That keeps a block selected when its menu is opened on a border cell.
    const struct {
        int row, col;
        bool moved;
        int r1, c1, r2, c2;   // the selection after it
    } cases[] = {
        {5, 4, true, 5, 4, 5, 4}, {3, 2, false, 2, 2, 4, 4}, {2, 4, false, 2, 2, 4, 4},
        {0, 3, false, 2, 2, 4, 4}, {3, 0, false, 2, 2, 4, 4}, {9, 9, false, 2, 2, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        // A new grid for each case, because a case that moves the cursor also collapses the
        // selection the next one needs.
        CFlexGridModel g;
        Fill(g, 7, 6);
        ASSERT_TRUE(g.Select(2, 2, 4, 4));
        EXPECT_EQ(g.SetCursorForMenu(c.row, c.col), c.moved);
        int r1, c1, r2, c2;
        ASSERT_TRUE(g.GetSelection(r1, c1, r2, c2));
        EXPECT_EQ((std::vector<int>{r1, c1, r2, c2}), (std::vector<int>{c.r1, c.c1, c.r2, c.c2}));
    }
}

TEST(FlexGridModel, CursorEventsInOrderAndRefusal)
{
    CFlexGridModel g;
    Fill(g, 5, 5);
    QStringList log;
    bool refuse = false;
    // This handler gets the old and the new cell and is the only one of the four that can refuse.
    // EnterCell has no arguments and reads Row and Col instead, so the cursor must already have
    // moved when it fires.
    g.Events.BeforeRowColChange = [&](int r0, int c0, int r1, int c1, bool& cancel) {
        log << QStringLiteral("before %1,%2>%3,%4").arg(r0).arg(c0).arg(r1).arg(c1);
        cancel = refuse;
    };
    g.Events.LeaveCell = [&] { log << "leave"; };
    g.Events.AfterRowColChange = [&](int, int, int r1, int c1) { log << QStringLiteral("after %1,%2").arg(r1).arg(c1); };
    g.Events.EnterCell = [&] { log << QStringLiteral("enter %1,%2").arg(g.Row()).arg(g.Col()); };
    int cursor = 0;
    QObject::connect(&g, &CFlexGridModel::CursorChanged, [&] { ++cursor; });
    ASSERT_TRUE(g.SetRowCol(3, 2));
    EXPECT_EQ(log, (QStringList{"before 1,1>3,2", "leave", "after 3,2", "enter 3,2"}));
    EXPECT_EQ(cursor, 1);
    log.clear();
    refuse = true;
    EXPECT_FALSE(g.SetRowCol(4, 4));
    EXPECT_EQ(g.Row(), 3);
    // A refused move ends after the first event: no leave, after or enter follows, so handlers
    // that work in pairs stay balanced.
    EXPECT_EQ(log, (QStringList{"before 3,2>4,4"}));
}

TEST(FlexGridModel, AddItemSplitsAtTabsAndRemoveItemKeepsFixedRows)
{
    CFlexGridModel g;
    // Only the header row is left, so the first item added lands in row 1.
    g.SetRows(1);
    g.SetCols(3);
    // Index -1 appends and another index inserts before that row. Missing pieces leave blank cells
    // and surplus ones are dropped: "extra" has no fourth column to go to. The cases build on each
    // other, so the insert at row 1 pushes the three earlier rows down.
    struct Case { const char* item; int index; bool ok; QStringList cells; int atRow; };
    const Case cases[] = {
        {"1\ta\tb", -1, true, {"1", "a", "b"}, 1},
        {"2\tonly", -1, true, {"2", "only", ""}, 2},
        {"3\tx\ty\textra", -1, true, {"3", "x", "y"}, 3},
        {"0\tfirst", 1, true, {"0", "first", ""}, 1},
        {"bad", 0, false, {}, 0},     // inside the fixed rows
        {"bad", 9, false, {}, 0},     // beyond the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.AddItem(QString::fromUtf8(c.item), c.index), c.ok) << c.item;
        if (!c.ok)
            continue;
        for (int i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(g.TextMatrix(c.atRow, i), c.cells[i]) << c.item;
    }
    EXPECT_EQ(Column(g, 0), (QStringList{"0", "1", "2", "3"}));
    EXPECT_FALSE(g.RemoveItem(0));
    EXPECT_FALSE(g.RemoveItem(5));
    // Row 4 holds item "3". Removing row 2 above it moves that item to row 3 and the cursor goes
    // along; removing row 3 itself then leaves the cursor on the new last row, 2.
    ASSERT_TRUE(g.Select(4, 1));
    EXPECT_TRUE(g.RemoveItem(2));
    EXPECT_EQ(Column(g, 0), (QStringList{"0", "2", "3"}));
    EXPECT_EQ(g.Row(), 3);   // follows its row
    EXPECT_EQ(g.TextMatrix(3, 1), "x");
    EXPECT_TRUE(g.RemoveItem(3));
    EXPECT_EQ(g.Row(), 2);
}

TEST(FlexGridModel, RemovingTheEditedRowClosesTheEditor)
{
    CFlexGridModel g;
    Fill(g, 4, 3);
    g.SetEditable(CFlexGridModel::EditKbd);
    ASSERT_TRUE(g.EditCell(3, 1));
    int ended = 0;
    QObject::connect(&g, &CFlexGridModel::EditEnded, [&] { ++ended; });
    // Row 3 is cut off while its editor is open. The edit has to end, and be announced once, or it
    // would later write to a row that is gone.
    g.SetRows(3);
    EXPECT_FALSE(g.IsEditing());
    EXPECT_EQ(ended, 1);
    // An open edit is not required for success, so a caller can commit before saving without
    // asking IsEditing first.
    EXPECT_TRUE(g.CommitEdit());   // nothing open: nothing to do
}

TEST(FlexGridModel, ClearWhereAndWhat)
{
    // The flags say what must survive. The selection is rows and columns 1 to 2, so (2,2) stands
    // for the inside, while the text of (3,3) and the colour of (4,4) stand for the outside; where
    // and what are thus checked independently.
    struct Case { int where, what; bool headerText, cellText, selText, selColour, outsideColour; };
    const Case cases[] = {
        {CFlexGridModel::ClearEverywhere, CFlexGridModel::ClearEverything, false, false, false, false, false},
        {CFlexGridModel::ClearScrollable, CFlexGridModel::ClearText, true, false, false, true, true},
        {CFlexGridModel::ClearSelection, CFlexGridModel::ClearEverything, true, true, false, false, true},
        {CFlexGridModel::ClearSelection, CFlexGridModel::ClearFormatting, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        CFlexGridModel g;
        Fill(g, 5, 5);
        g.SetCellForeColor(2, 2, Qt::red);
        g.SetCellForeColor(4, 4, Qt::red);
        g.Select(1, 1, 2, 2);
        g.Clear(CFlexGridModel::EClearWhere(c.where), CFlexGridModel::EClearWhat(c.what));
        EXPECT_EQ(!g.TextMatrix(0, 1).isEmpty(), c.headerText) << c.where << c.what;
        EXPECT_EQ(!g.TextMatrix(3, 3).isEmpty(), c.cellText) << c.where << c.what;
        EXPECT_EQ(!g.TextMatrix(2, 2).isEmpty(), c.selText) << c.where << c.what;
        EXPECT_EQ(g.CellForeColor(2, 2).isValid(), c.selColour) << c.where << c.what;
        EXPECT_EQ(g.CellForeColor(4, 4).isValid(), c.outsideColour) << c.where << c.what;
    }
}

TEST(FlexGridModel, SortCodesOrderTheSelectedRows)
{
    // Input order matters, since equal keys keep it: "b" stays before "B" in both directions, so
    // descending is not simply ascending reversed. Generic order puts 2 before 10 and numbers
    // before texts, string order compares characters and puts "10" before "2", and numeric order
    // places the texts ahead of 2 in the order they came.
    const QStringList input{"b", "10", "A", "2", "a", "B"};
    struct Case { int sort; QStringList expected; };
    const Case cases[] = {
        {CFlexGridModel::SortGenericAscending, {"2", "10", "A", "a", "b", "B"}},
        {CFlexGridModel::SortGenericDescending, {"b", "B", "A", "a", "10", "2"}},
        {CFlexGridModel::SortStringAscending, {"10", "2", "A", "B", "a", "b"}},
        {CFlexGridModel::SortStringNoCaseDescending, {"b", "B", "A", "a", "2", "10"}},
        {CFlexGridModel::SortNumericAscending, {"b", "A", "a", "B", "2", "10"}},
    };
    for (const Case& c : cases) {
        CFlexGridModel g;
        g.SetCols(3);
        g.SetRows(1);
        for (int i = 0; i < input.size(); ++i) {
            // The original position is stored three times, in column 0, in the row data and as the
            // red part of a colour, so a row that moved only in part would show up as a mismatch.
            g.AddItem(QStringLiteral("%1\t%2\t%3").arg(i).arg(input[i]).arg(i));
            g.SetRowData(i + 1, i);
            g.SetCellForeColor(i + 1, 2, QColor(i, 0, 0));
        }
        // The selection gives the sort both its rows and its key: rows 1 to the last, compared by
        // column 1 alone.
        g.Select(1, 1, g.Rows() - 1, 1);
        g.SetSort(c.sort);
        EXPECT_EQ(Column(g, 1), c.expected) << c.sort;
        // Rows move whole: texts, data and cell properties stay together.
        for (int r = 1; r < g.Rows(); ++r) {
            const int orig = g.TextMatrix(r, 0).toInt();
            EXPECT_EQ(g.RowData(r).toInt(), orig);
            EXPECT_EQ(g.CellForeColor(r, 2), QColor(orig, 0, 0));
        }
        // The cursor keeps its position and does not follow the row it was on, even when that row
        // moves away as in ascending order.
        EXPECT_EQ(g.Row(), 1);
    }
}

TEST(FlexGridModel, SortLeavesRowsOutsideTheSelectionAndUsesKeysInOrder)
{
    CFlexGridModel g;
    g.SetCols(3);
    g.SetRows(1);
    for (const char* row : {"z\t2\tb", "y\t1\tb", "x\t1\ta", "w\t0\ta"})
        g.AddItem(row);
    // Rows 1..3, keys columns 1 then 2; row 4 stays where it is.
    g.Select(1, 1, 3, 2);
    g.SetSort(CFlexGridModel::SortGenericAscending);
    EXPECT_EQ(Column(g, 0), (QStringList{"x", "y", "z", "w"}));

    // Custom comparison through the Compare event, reading the rows being compared.
    g.Events.Compare = [&](int r1, int r2, int& result) {
        // The handler receives row numbers and reads the texts itself, so while the sort runs
        // those numbers must still lead to the two rows being compared. It looks at column 0
        // although column 1 is selected: in a custom sort the handler alone decides.
        result = QString::compare(g.TextMatrix(r1, 0), g.TextMatrix(r2, 0));
    };
    ASSERT_TRUE(g.Select(1, 1, 4, 1));
    g.SetSort(CFlexGridModel::SortCustom);
    EXPECT_EQ(Column(g, 0), (QStringList{"w", "x", "y", "z"}));
}

TEST(FlexGridModel, FindRow)
{
    CFlexGridModel g;
    g.SetCols(2);
    g.SetRows(1);
    g.SetTextMatrix(0, 1, "Name");
    for (const char* row : {"1\tAlpha", "2\tbeta", "3\tAlphabet"})
        g.AddItem(row);
    g.SetRowData(2, "key");
    // A start of -1 means the first scrollable row, and column -1 searches the row data in place
    // of the texts. From row 2 a full match for "Alpha" fails, since the search does not wrap
    // round to row 1, while a partial match finds "Alphabet" in row 3.
    struct Case { const char* item; int start, col; bool cs, full; int expected; };
    const Case cases[] = {
        {"Alpha", -1, 1, true, true, 1},
        {"Alpha", 2, 1, true, true, -1},
        {"Alpha", 2, 1, true, false, 3},
        {"BETA", -1, 1, true, true, -1},
        {"BETA", -1, 1, false, true, 2},
        {"Name", -1, 1, true, true, -1},   // fixed rows are not searched by default
        {"Name", 0, 1, true, true, 0},
        {"key", -1, -1, true, true, 2},   // row data
        {"x", -1, 7, true, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.FindRow(c.item, c.start, c.col, c.cs, c.full), c.expected) << c.item << c.start;
}

TEST(FlexGridModel, MergedHeaderCells)
{
    // Two header rows whose equal neighbours merge across in row 0 and down in columns 0, 1, 8.
    CFlexGridModel g;
    g.SetRows(4);
    g.SetCols(9);
    g.SetFixedRows(2);
    g.SetRowTexts(0, QString::fromUtf8("序号|指令类型|起点|起点|终点|终点|圆心|圆心|状态|"));
    g.SetRowTexts(1, QString::fromUtf8("序号|指令类型|X值|Y值|X值|Y值|X值|Y值|状态|"));
    g.SetTextMatrix(2, 2, "1");
    g.SetTextMatrix(2, 3, "1");
    EXPECT_TRUE(g.MergedRanges().empty());   // merging is off by default
    // The mode and the flag of a row or column are both needed. Row 2 is flagged as well, so that
    // the mode alone keeps its two equal cells apart until MergeFree is set.
    g.SetMergeCells(CFlexGridModel::MergeFixedOnly);
    g.SetMergeRow(0, true);
    g.SetMergeRow(2, true);
    for (int c : {0, 1, 8})
        g.SetMergeCol(c, true);
    // The same range comes back for whichever of its cells is asked: (0,3) answers with columns 2
    // to 3 of row 0. A cell that merges with nothing gets a range of just itself, as (1,2) does.
    struct Case { int row, col; CFlexGridModel::Range range; };
    const Case cases[] = {
        {0, 0, {0, 0, 1, 0}}, {1, 0, {0, 0, 1, 0}}, {0, 1, {0, 1, 1, 1}},
        {0, 3, {0, 2, 0, 3}}, {0, 4, {0, 4, 0, 5}}, {1, 2, {1, 2, 1, 2}},
        {1, 8, {0, 8, 1, 8}},
        {2, 2, {2, 2, 2, 2}},   // scrollable cells do not merge in fixed-only mode
    };
    for (const Case& c : cases) {
        const auto r = g.MergedRange(c.row, c.col);
        EXPECT_EQ((std::vector<int>{r.row1, r.col1, r.row2, r.col2}),
                  (std::vector<int>{c.range.row1, c.range.col1, c.range.row2, c.range.col2}))
            << c.row << "," << c.col;
    }
    g.SetMergeCells(CFlexGridModel::MergeFree);
    const auto r = g.MergedRange(2, 2);
    EXPECT_EQ(r.col2, 3);
}

TEST(FlexGridModel, GenericCellPropertiesOverRanges)
{
    CFlexGridModel g;
    Fill(g, 5, 5);
    // A plain number is taken as a packed colour with red in the lowest byte, so 125 becomes
    // QColor(125, 0, 0). The corners are put in order first, which makes the block rows and
    // columns 1 to 3.
    g.SetCell(CFlexGridModel::PropForeColor, 3, 3, 1, 1, 125u);   // reversed corners
    g.SetCell(CFlexGridModel::PropFontUnderline, 2, 2, 2, 2, true);
    g.SetCell(CFlexGridModel::PropBackColor, 4, 1, 4, 1, QColor(Qt::yellow));
    g.SetCell(CFlexGridModel::PropAlignment, 1, 1, 4, 4, int(CFlexGridModel::AlignCenterCenter));
    g.SetCell(CFlexGridModel::PropText, 4, 4, 9, 9, "t");   // clipped at the grid's end
    EXPECT_EQ(g.Cell(CFlexGridModel::PropForeColor, 2, 2).value<QColor>(), QColor(125, 0, 0));
    EXPECT_EQ(g.CellForeColor(1, 3), QColor(125, 0, 0));
    EXPECT_FALSE(g.CellForeColor(4, 4).isValid());
    EXPECT_TRUE(g.Cell(CFlexGridModel::PropFontUnderline, 2, 2).toBool());
    EXPECT_TRUE(g.data(g.index(2, 2), Qt::FontRole).value<QFont>().underline());
    EXPECT_EQ(g.CellBackColor(4, 1), QColor(Qt::yellow));
    EXPECT_EQ(g.TextMatrix(4, 4), "t");
    EXPECT_EQ(g.data(g.index(3, 3), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignHCenter | Qt::AlignVCenter);
    // General alignment: numbers right, texts left.
    g.SetTextMatrix(1, 0, "12");
    EXPECT_TRUE(g.data(g.index(1, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(g.data(g.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
}

TEST(FlexGridModel, TopAndBottomRowFollowShowCell)
{
    CFlexGridModel g;
    Fill(g, 100, 3);
    // Without a view the number of visible rows has to be given by hand; ten rows below the header
    // show rows 1 to 10.
    g.SetVisibleRowCount(10);
    EXPECT_EQ(g.TopRow(), 1);
    EXPECT_EQ(g.BottomRow(), 10);
    // The grid scrolls just far enough: a row below the visible part becomes the bottom one, so
    // the top is 50 - 10 + 1 = 41. A row above becomes the top one, and row 7 is already within 5
    // to 14 and moves nothing.
    g.ShowCell(50, 1);
    EXPECT_EQ(g.BottomRow(), 50);
    EXPECT_EQ(g.TopRow(), 41);
    g.ShowCell(5, 1);
    EXPECT_EQ(g.TopRow(), 5);
    g.ShowCell(7, 1);
    EXPECT_EQ(g.TopRow(), 5);
}

TEST(FlexGridModel, RowsOfATextSourceCostNothingUntilAPropertyIsSet)
{
    CFlexGridModel g;
    g.SetRows(1);
    g.SetCols(3);
    // Set before the source is installed and kept afterwards: the source would answer "0:1" for
    // this cell, but the title goes on being shown.
    g.SetTextMatrix(0, 1, QStringLiteral("Title"));
    g.SetTextSource([](int row, int col) { return QStringLiteral("%1:%2").arg(row).arg(col); });
    // Far more rows than a grid of its own texts may have.
    ASSERT_TRUE(g.SetRows(CFlexGridModel::kMaxRows * 8));
    const int last = g.Rows() - 1;
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("Title"));
    EXPECT_EQ(g.TextMatrix(last, 2), QStringLiteral("%1:2").arg(last));
    // While a source supplies the texts a data cell cannot be written, and the refusal is reported
    // so that a caller does not take the text as stored.
    EXPECT_FALSE(g.SetTextMatrix(last, 2, QStringLiteral("typed")));
    EXPECT_EQ(g.RowHeight(last), -1);
    // Properties of rows far down stay with them and move up when a row above goes.
    g.SetRowHeight(last, 600);
    g.SetCellBackColor(last - 1, 1, Qt::red);
    g.SetIsSelected(5, true);
    // Everything below row 3 moves up by one: the height from last to last - 1, the colour from
    // last - 1 to last - 2 and the selected mark from row 5 to row 4. Properties left at their old
    // numbers would belong to other entries.
    ASSERT_TRUE(g.RemoveItem(3));
    EXPECT_EQ(g.Rows(), last);
    EXPECT_EQ(g.RowHeight(last - 1), 600);
    EXPECT_EQ(g.CellBackColor(last - 2, 1), QColor(Qt::red));
    EXPECT_TRUE(g.IsSelected(4));
    EXPECT_FALSE(g.IsSelected(5));
    g.Clear(CFlexGridModel::ClearScrollable, CFlexGridModel::ClearFormatting);
    EXPECT_FALSE(g.CellBackColor(last - 2, 1).isValid());
    // Shrinking drops what the rows kept; the source off gives every row texts of its own again.
    g.SetRows(10);
    g.SetRows(last);
    EXPECT_EQ(g.RowHeight(last - 1), -1);
    // Six rows fit the ordinary limit, which applies again once the source is gone, as the refused
    // size at the end shows.
    g.SetRows(6);
    g.SetRowHidden(5, true);
    g.SetTextSource({});
    // Properties outlive the change of text storage, but the source's texts do not: (4,2) is empty
    // afterwards and no longer "4:2".
    EXPECT_TRUE(g.RowHidden(5));
    EXPECT_TRUE(g.SetTextMatrix(5, 2, QStringLiteral("own")));
    EXPECT_EQ(g.TextMatrix(5, 2), QStringLiteral("own"));
    EXPECT_EQ(g.TextMatrix(4, 2), QString());
    EXPECT_FALSE(g.SetRows(CFlexGridModel::kMaxRows + 1));
}
