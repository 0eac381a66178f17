// The cursor and selection rules of the ladder view: keys and mouse as tables over one ladder.
#include "editors/ld/ldcursor.h"
#include "editors/ld/tests/ldtestutil.h"
#include <Qt>
#include <gtest/gtest.h>

using namespace ldtest;

namespace {

// Fixed grid sizes: cells 100 x 50, the wire band at 20..30, comment lines 16, margin 20.
struct GridFixture {
    // The grid sizes are static members shared by the whole process, so the values found at the
    // start are kept here and put back by the destructor. Without that, tests running later would
    // inherit these sizes.
    int saved[7];
    GridFixture()
    {
        // Address and value are paired by index alone. This list, the values below it and the list
        // in the destructor must keep the same order and the same seven entries, or a size ends up
        // in the wrong member.
        int* s[] = {&CLDElement::m_nGridWidth, &CLDElement::m_nGridHeight, &CLDElement::m_nGridText, &CLDElement::m_nGridGraph,
                    &CLDElement::m_nGridBlank, &CLDElement::m_nGridComment, &CLDElement::m_nGridChar};
        const int v[] = {100, 50, 20, 10, 10, 16, 7};
        for (int i = 0; i < 7; ++i) {
            saved[i] = *s[i];
            *s[i] = v[i];
        }
    }
    ~GridFixture()
    {
        int* s[] = {&CLDElement::m_nGridWidth, &CLDElement::m_nGridHeight, &CLDElement::m_nGridText, &CLDElement::m_nGridGraph,
                    &CLDElement::m_nGridBlank, &CLDElement::m_nGridComment, &CLDElement::m_nGridChar};
        for (int i = 0; i < 7; ++i)
            *s[i] = saved[i];
    }
};

// Row 0: a contact, a comparison over three cells, a coil. Row 1: a comment of two lines.
// Rows 2-4: a function block over three rows. Row 5: a contact with a line down, a coil.
const char* const kLadder = "X0 <LD=_D0_K5> . . (Y0) / #note/two / X1 {PID_D0_D1_D2} / - / - / X3| (Y3) / X4 (Y4)";

// The grid base is constructed before the engine and the model and destroyed after them, so both
// live entirely under the fixed sizes. The engine is declared before the model, which is built on
// it.
struct Cursor : GridFixture {
    CLDEditEngine engine;
    CLDCursorModel model{engine};
    Cursor()
    {
        // The ladder is filled directly, without going through an edit of the engine. The row
        // layout is therefore invalidated at the end, before a test asks for a row's top or hits a
        // cell.
        Load(*engine.GetLDData(), QString::fromLatin1(kLadder));
        engine.SetLeftMargin(20);
        engine.InvalidateRowLayout();
    }
    // Starts a case from a bare cursor: the mark is cleared and the selection collapsed onto the
    // cell, so nothing selected earlier influences the next key or click.
    void At(std::uint32_t row, std::uint32_t col)
    {
        model.SetCursorCell(tagCoordinate(row, col));
        model.SetMarked(FALSE);
        model.CollapseSelection();
    }
    // The middle of a cell in drawing units.
    std::int64_t X(std::uint32_t col) const { return 20 + std::int64_t(col) * 100 + 50; }
    // Half of a 50 high row. In the comment row, two lines of 16 and so 32 high, 25 is below the
    // middle but still inside the row.
    std::int64_t Y(std::uint32_t row) const { return engine.GetRowTop(row) + 25; }
};

}  // namespace

TEST(LDCursor, KeysMoveTheCursorAsTheGridAndItsElementsSay)
{
    using A = CLDCursorModel::EnumKeyAction;
    // Columns run from 0 to 15, and the cursor may go down to row 10 although the last elements
    // stand in row 6. Wide and tall elements are left in one step: Right from the comparison goes
    // from column 1 to 4, Down from the function block from row 2 to 5.
    const struct {
        const char* what;
        std::uint32_t row, col;
        int key, mods;
        std::uint32_t toRow, toCol;
        A action;
    } cases[] = {
        {"right onto the comparison", 0, 0, Qt::Key_Right, 0, 0, 1, A::emKeyMoved},
        {"right over a three-cell comparison", 0, 1, Qt::Key_Right, 0, 0, 4, A::emKeyMoved},
        {"left", 0, 1, Qt::Key_Left, 0, 0, 0, A::emKeyMoved},
        {"left at the first column stays", 0, 0, Qt::Key_Left, 0, 0, 0, A::emKeyMoved},
        {"right on a block comment stays", 1, 0, Qt::Key_Right, 0, 1, 0, A::emKeyMoved},
        {"right at the last column stays", 3, 15, Qt::Key_Right, 0, 3, 15, A::emKeyMoved},
        {"down on a function block jumps below it", 2, 1, Qt::Key_Down, 0, 5, 1, A::emKeyMoved},
        {"down into a comment lands on its origin", 0, 2, Qt::Key_Down, 0, 1, 0, A::emKeyMoved},
        {"down out of the comment", 1, 0, Qt::Key_Down, 0, 2, 0, A::emKeyMoved},
        {"up at the first row stays", 0, 4, Qt::Key_Up, 0, 0, 4, A::emKeyMoved},
        {"up out of the comment", 2, 0, Qt::Key_Up, 0, 1, 0, A::emKeyMoved},
        {"down at the row extent stays", 10, 0, Qt::Key_Down, 0, 10, 0, A::emKeyMoved},
        {"home", 0, 4, Qt::Key_Home, 0, 0, 0, A::emKeyMoved},
        {"end", 6, 0, Qt::Key_End, 0, 6, 15, A::emKeyMoved},
        {"ctrl+home", 6, 3, Qt::Key_Home, Qt::ControlModifier, 0, 0, A::emKeyMoved},
        {"ctrl+end goes to the row extent", 0, 0, Qt::Key_End, Qt::ControlModifier, 10, 15, A::emKeyMoved},
        {"page down by a page", 5, 0, Qt::Key_PageDown, 0, 9, 0, A::emKeyMoved},
        {"page down stops at the row extent", 8, 0, Qt::Key_PageDown, 0, 10, 0, A::emKeyMoved},
        {"page up stops at the first row", 2, 0, Qt::Key_PageUp, 0, 0, 0, A::emKeyMoved},
        {"enter opens the element", 0, 0, Qt::Key_Return, 0, 0, 0, A::emKeyOpenElement},
        {"insert switches the mode", 0, 0, Qt::Key_Insert, 0, 0, 0, A::emKeyToggleInsert},
        {"shift+insert is a command", 0, 0, Qt::Key_Insert, Qt::ShiftModifier, 0, 0, A::emKeyIgnored},
        {"delete deletes the selection", 0, 4, Qt::Key_Delete, 0, 0, 4, A::emKeyDeleteSelection},
        {"backspace steps back first", 0, 4, Qt::Key_Backspace, 0, 0, 1, A::emKeyDeleteSelection},
        {"backspace wraps to the row above", 2, 0, Qt::Key_Backspace, 0, 1, 0, A::emKeyDeleteSelection},
        {"backspace at the first cell", 0, 0, Qt::Key_Backspace, 0, 0, 0, A::emKeyIgnored},
        {"tab does nothing", 0, 0, Qt::Key_Tab, 0, 0, 0, A::emKeyIgnored},
        {"ctrl+right is the line command", 0, 0, Qt::Key_Right, Qt::ControlModifier, 0, 0, A::emKeyIgnored},
        {"a letter is for the entry box", 0, 0, Qt::Key_A, 0, 0, 0, A::emKeyIgnored},
    };
    for (const auto& c : cases) {
        // A fresh ladder and model for each case, so no key sees the position or the mark left by
        // the one before it.
        Cursor f;
        f.At(c.row, c.col);
        // The last argument is the number of rows in a page: Page Down from row 5 ends on row 9,
        // and from row 8 it stops at 10 instead of reaching 12.
        EXPECT_EQ(f.model.OnKey(c.key, c.mods, 4), c.action) << c.what;
        EXPECT_EQ(f.model.GetCursor(), tagCoordinate(c.toRow, c.toCol)) << c.what;
        if (c.action == A::emKeyMoved) {
            EXPECT_FALSE(f.model.IsMarked()) << c.what;
        }
    }
}

TEST(LDCursor, ShiftExtendsTheSelectionFromTheCursor)
{
    Cursor f;
    f.At(0, 0);
    // The steps share one model and build on each other, so their order matters. The cursor stays
    // at 0,0 while the other end goes to column 1, down to row 2, to column 15, up to row 1 and
    // back to the start. Stepping down into the comment row keeps column 1 here, whereas a plain
    // Down lands on column 0.
    const struct {
        int key, mods;
        std::uint32_t r1, r2, c1, c2;
    } steps[] = {
        {Qt::Key_Right, Qt::ShiftModifier, 0, 0, 0, 1},
        {Qt::Key_Down, Qt::ShiftModifier, 0, 1, 0, 1},
        {Qt::Key_Down, Qt::ShiftModifier, 0, 2, 0, 1},
        {Qt::Key_End, Qt::ShiftModifier, 0, 2, 0, 15},
        {Qt::Key_Up, Qt::ShiftModifier, 0, 1, 0, 15},
        {Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier, 0, 0, 0, 0},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(f.model.OnKey(s.key, s.mods, 4), CLDCursorModel::emKeyExtended);
        std::uint32_t r1, r2, c1, c2;
        f.model.GetSelectedRange(r1, r2, c1, c2);
        EXPECT_EQ(f.model.GetCursor(), tagCoordinate(0, 0)) << "the cursor stays";
        EXPECT_EQ((std::vector<std::uint32_t>{r1, r2, c1, c2}), (std::vector<std::uint32_t>{s.r1, s.r2, s.c1, s.c2}));
        EXPECT_TRUE(f.model.IsMarked());
    }
    // A plain move ends the selection.
    f.model.OnKey(Qt::Key_Right, 0, 4);
    EXPECT_FALSE(f.model.IsMarked());
    // Right goes from X0 to the comparison, and the collapsed selection takes in its three cells,
    // columns 1 to 3, not just the one the cursor stands on.
    EXPECT_EQ(f.model.GetSelection(), f.model.Grid().GetRangeRect(0, 1, 0, 3, false));
}

TEST(LDCursor, ClicksHitTheCellOrTheElementThatCoversIt)
{
    Cursor f;
    // An x of 20 is the first one past the margin, so the click counts as column 0 and does not
    // select the row.
    const std::int64_t lineX = 20 + 0 * 100;  // the line of X3 leaves the cell on its left edge
    // A click inside a larger element answers with the element's origin: the block gives 2,1 for
    // its second and third rows, while column 5 beside it is a cell of its own. Clicks are not
    // held to the row extent, so row 40 is accepted, but an x beyond the 16 columns falls back to
    // column 15.
    const struct {
        const char* what;
        std::int64_t x, y;
        std::uint32_t row, col;
        bool marked, wholeRow;
    } clicks[] = {
        {"a contact", f.X(0), f.Y(0), 0, 0, false, false},
        {"the third cell of the comparison", f.X(3), f.Y(0), 0, 1, false, false},
        {"the margin selects the row", 5, f.Y(2), 2, 0, true, true},
        {"the second row of the function block", f.X(2), f.Y(3), 2, 1, false, false},
        {"the last row of the function block", f.X(4), f.Y(4), 2, 1, false, false},
        {"the cell right of the function block", f.X(5), f.Y(3), 3, 5, false, false},
        {"on the vertical line", lineX, f.Y(5) + 20, 5, 0, false, false},
        {"anywhere on the comment", f.X(9), f.Y(1), 1, 0, false, false},
        {"below the last row", f.X(2), f.engine.GetRowTop(40) + 3, 40, 2, false, false},
        {"right of the last column", 20 + 1700, f.Y(0), 0, 15, false, false},
    };
    // The clicks run on one model in turn, so the click after the one in the margin also shows
    // that the mark and the whole-row state are dropped again.
    for (const auto& c : clicks) {
        EXPECT_TRUE(f.model.OnLButtonDown(c.x, c.y, false)) << c.what;
        EXPECT_EQ(f.model.GetCursor(), tagCoordinate(c.row, c.col)) << c.what;
        EXPECT_EQ(bool(f.model.IsMarked()), c.marked) << c.what;
        EXPECT_EQ(f.model.IsWholeRows(), c.wholeRow) << c.what;
    }
    // The selection of a margin click spans every column of the row.
    f.model.OnLButtonDown(5, f.Y(5), false);
    EXPECT_EQ(f.model.GetSelection(), (tagLDRect{20, f.engine.GetRowTop(5) + 1, 20 + 1600 - 1, f.engine.GetRowTop(6)}));
}

TEST(LDCursor, DraggingSelectsBlocksAndWholeRows)
{
    Cursor f;
    f.model.OnLButtonDown(f.X(0), f.Y(0), false);
    // The press was 25 below the row's top and this point is 30 below it, still in the same 50
    // high cell.
    EXPECT_FALSE(f.model.OnDrag(f.X(0), f.Y(0) + 5)) << "moving inside the cursor cell selects nothing";
    EXPECT_TRUE(f.model.OnDrag(f.X(3), f.Y(2)));
    std::uint32_t r1, r2, c1, c2;
    f.model.GetSelectedRange(r1, r2, c1, c2);
    EXPECT_EQ((std::vector<std::uint32_t>{r1, r2, c1, c2}), (std::vector<std::uint32_t>{0, 2, 0, 3}));
    EXPECT_TRUE(f.model.IsMarked());
    // Dragging beyond the grid clamps to its last column and the row extent.
    f.model.OnDrag(5000, f.engine.GetRowTop(500));
    // The anchor is the end that follows the mouse. Unlike a click, which may land on row 40, a
    // drag to row 500 stops at row 10.
    EXPECT_EQ(f.model.GetAnchor(), tagCoordinate(10, 15));
    // From the margin: whole rows.
    f.model.OnLButtonDown(5, f.Y(5), false);
    // The mouse stays at x 5 in the margin, yet the range covers columns 0 to 15, because a drag
    // begun there counts rows alone.
    EXPECT_TRUE(f.model.OnDrag(5, f.Y(6)));
    EXPECT_TRUE(f.model.IsWholeRows());
    f.model.GetSelectedRange(r1, r2, c1, c2);
    EXPECT_EQ((std::vector<std::uint32_t>{r1, r2, c1, c2}), (std::vector<std::uint32_t>{5, 6, 0, 15}));
    // A right click keeps a dragged selection; without one it moves the cursor.
    EXPECT_FALSE(f.model.OnRButtonDown(f.X(2), f.Y(0)));
    // Clears the whole-row selection left by the drag. With it still marked, the next right click
    // would leave the cursor where it is, like the one above.
    f.At(0, 0);
    EXPECT_TRUE(f.model.OnRButtonDown(f.X(4), f.Y(0)));
    EXPECT_EQ(f.model.GetCursor(), tagCoordinate(0, 4));
}

TEST(LDCursor, AdvanceAfterAnInsertion)
{
    // With nextRow FALSE the cursor passes the element's width, or goes to column 0 of the next
    // row after an output. With TRUE it passes the element's height and keeps the column, so the
    // three-row block at 2,1 leads to 5,1.
    const struct {
        std::uint32_t row, col;
        BOOL nextRow;
        std::uint32_t toRow, toCol;
    } cases[] = {
        {0, 0, FALSE, 0, 1},   // a contact: the cell to its right
        {0, 1, FALSE, 0, 4},   // the comparison: behind its three cells
        {0, 4, FALSE, 1, 0},   // a coil: the start of the next row (a comment's origin)
        {5, 0, TRUE, 6, 0},    // the Down key
        {2, 1, TRUE, 5, 1},    // the Down key on a function block
        {7, 0, FALSE, 7, 0},   // no element at the cursor: nothing
        {6, 1, FALSE, 7, 0},   // the coil of the last row: the empty row below it
    };
    for (const auto& c : cases) {
        Cursor f;
        f.At(c.row, c.col);
        f.model.AdvanceCursor(c.nextRow);
        EXPECT_EQ(f.model.GetCursor(), tagCoordinate(c.toRow, c.toCol)) << c.row << "," << c.col;
    }
}
