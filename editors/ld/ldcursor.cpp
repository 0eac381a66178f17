/*
 * Keeps the cursor cell, the anchor cell and the selection rectangle of a ladder view in step
 * while keys and mouse actions change them. Plain moves change the cursor, clear the mark and
 * collapse the selection onto the element under the cursor; Shift and dragging move the anchor and
 * leave the cursor where the selection began. The grid turns points into cells and cells into
 * rectangles, while the engine supplies the elements to step over and the number of rows. Code
 * that moves the cursor directly must collapse or extend afterwards, or the rectangle goes stale.
 */
#include "editors/ld/ldcursor.h"
#include "editors/ld/ldengine.h"
#include <Qt>

namespace {
using ldbounds::kMinCol;
using ldbounds::kMaxCol;
using ldbounds::kMinRow;
}  // namespace

// The row has no upper limit here, so a cell below the row extent is accepted.
void CLDCursorModel::SetCursorCell(const tagCoordinate& cell)
{
    m_cursor.nCol = std::clamp(cell.nCol, kMinCol, kMaxCol);
    m_cursor.nRow = std::max(cell.nRow, kMinRow);
}

// GetCellRect moves the cell it is given to the origin of the element covering it, so a cursor set
// inside a wide element ends on its first cell. The mark is not touched: callers that drop a
// selection clear m_bMarked themselves.
void CLDCursorModel::CollapseSelection()
{
    tagCoordinate cell = m_cursor;
    m_rcSelect = m_grid.GetCellRect(cell);
    m_cursor = cell;
    m_anchor = cell;
    m_anchorSet = true;
    m_bWholeRows = false;
}

void CLDCursorModel::RefreshSelection()
{
    if (m_bMarked && m_anchorSet)
        m_rcSelect = m_grid.GetRangeRect(m_cursor.nRow, m_cursor.nCol, m_anchor.nRow, m_anchor.nCol, m_bWholeRows);
    else
        CollapseSelection();
}

// The anchor may lie on any side of the cursor. Cursor row 5, column 3 and anchor row 2, column 7
// give rows 2 to 5 and columns 3 to 7. Without a marked selection both ends are the cursor cell,
// and whole rows widen the columns to the full grid.
void CLDCursorModel::GetSelectedRange(std::uint32_t& row1, std::uint32_t& row2, std::uint32_t& col1, std::uint32_t& col2) const
{
    const tagCoordinate other = m_bMarked && m_anchorSet ? m_anchor : m_cursor;
    row1 = std::min(m_cursor.nRow, other.nRow);
    row2 = std::max(m_cursor.nRow, other.nRow);
    if (m_bWholeRows) {
        col1 = kMinCol;
        col2 = kMaxCol;
    } else {
        col1 = std::min(m_cursor.nCol, other.nCol);
        col2 = std::max(m_cursor.nCol, other.nCol);
    }
}

void CLDCursorModel::MoveDown()
{
    // A function block is left in one step by adding its height: from row 4 with height 3 the
    // cursor goes to row 7. The sum is formed in 64 bits and capped at nMaxRow. Over other cells
    // the cursor moves one row and stops at the extent.
    LDElemPtr e = m_engine.GetElem(m_cursor.nRow, m_cursor.nCol);
    if (e && e->m_bFuncBlock)
        m_cursor.nRow = std::uint32_t(std::min<std::int64_t>(std::int64_t(m_cursor.nRow) + std::max(1, e->m_nHeight), CLDData::nMaxRow));
    else if (m_cursor.nRow < m_engine.GetRowExtent())
        ++m_cursor.nRow;
}

bool CLDCursorModel::MoveRight()
{
    LDElemPtr e = m_engine.GetElem(m_cursor.nRow, m_cursor.nCol);
    // An empty cell counts as one column and an element as its width, at least 1. A block comment
    // gives 0, meaning there is nothing to its right. The false result tells AdvanceCursor to wrap
    // to the next row.
    const std::uint32_t step = !e ? 1 : e->IsBlockComment() ? 0 : std::max<std::uint32_t>(1, e->m_nWidth);
    if (step == 0 || m_cursor.nCol + step > kMaxCol)
        return false;
    m_cursor.nCol += step;
    return true;
}

// The cursor is the fixed end and is not changed. The mark is set here, so callers need not set it
// before extending.
void CLDCursorModel::ExtendTo(const tagCoordinate& cell, bool wholeRows)
{
    m_anchor = cell;
    m_anchorSet = true;
    m_bWholeRows = wholeRows;
    m_bMarked = TRUE;
    m_rcSelect = m_grid.GetRangeRect(m_cursor.nRow, m_cursor.nCol, m_anchor.nRow, m_anchor.nCol, wholeRows);
}

CLDCursorModel::EnumKeyAction CLDCursorModel::OnKey(int key, int modifiers, int rowsPerPage)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    // A page is at least one row, so the page keys still move in a very low window.
    rowsPerPage = std::max(1, rowsPerPage);
    const std::uint32_t extent = m_engine.GetRowExtent();
    switch (key) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
        break;
    case Qt::Key_Return: case Qt::Key_Enter:
        return emKeyOpenElement;
    case Qt::Key_Insert:
        return shift || ctrl ? emKeyIgnored : emKeyToggleInsert;
    case Qt::Key_Delete:
        return shift || ctrl ? emKeyIgnored : emKeyDeleteSelection;
    case Qt::Key_Backspace:
        // The first cell has nothing before it. Elsewhere the cursor steps back one cell, from the
        // first column to the last column of the row above. Collapsing then snaps to the element
        // found there, which the returned action asks the view to delete.
        if (m_cursor.nRow == kMinRow && m_cursor.nCol == kMinCol)
            return emKeyIgnored;
        if (m_cursor.nCol > kMinCol) {
            --m_cursor.nCol;
        } else {
            --m_cursor.nRow;
            m_cursor.nCol = kMaxCol;
        }
        m_bMarked = FALSE;
        CollapseSelection();
        return emKeyDeleteSelection;
    default:
        return emKeyIgnored;
    }
    // Ctrl with an arrow is a line command of the accelerators, Alt belongs to the menus.
    if (alt || (ctrl && key != Qt::Key_Home && key != Qt::Key_End))
        return emKeyIgnored;

    if (shift) {
        // The far end of the selection moves; the cursor stays where the selection began.
        tagCoordinate a = m_bMarked && m_anchorSet && !m_bWholeRows ? m_anchor : m_cursor;
        switch (key) {
        case Qt::Key_Left: if (a.nCol > kMinCol) --a.nCol; break;
        case Qt::Key_Right: if (a.nCol < kMaxCol) ++a.nCol; break;
        case Qt::Key_Up: if (a.nRow > kMinRow) --a.nRow; break;
        case Qt::Key_Down: if (a.nRow < extent) ++a.nRow; break;
        // Rows are unsigned, so the comparison must come before the subtraction; otherwise a page
        // up near the top would wrap to a huge row.
        case Qt::Key_PageUp: a.nRow = a.nRow > kMinRow + std::uint32_t(rowsPerPage) ? a.nRow - rowsPerPage : kMinRow; break;
        // The limit is the larger of the extent and the current row, so a row already below the
        // extent stays put instead of jumping up.
        case Qt::Key_PageDown: a.nRow = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(a.nRow) + rowsPerPage, std::max(extent, a.nRow))); break;
        case Qt::Key_Home: a.nCol = kMinCol; if (ctrl) a.nRow = kMinRow; break;
        case Qt::Key_End: a.nCol = kMaxCol; if (ctrl) a.nRow = std::max(extent, kMinRow); break;
        }
        ExtendTo(a, false);
        return emKeyExtended;
    }

    switch (key) {
    case Qt::Key_Left:
        // One column is enough here: if it lands inside a wide element, the collapse below moves
        // the cursor to that element's origin.
        if (m_cursor.nCol > kMinCol)
            --m_cursor.nCol;
        break;
    case Qt::Key_Right: MoveRight(); break;
    case Qt::Key_Up:
        if (m_cursor.nRow > kMinRow)
            --m_cursor.nRow;
        break;
    case Qt::Key_Down: MoveDown(); break;
    case Qt::Key_PageUp:
        m_cursor.nRow = m_cursor.nRow > kMinRow + std::uint32_t(rowsPerPage) ? m_cursor.nRow - rowsPerPage : kMinRow;
        break;
    case Qt::Key_PageDown:
        m_cursor.nRow = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(m_cursor.nRow) + rowsPerPage, std::max(extent, m_cursor.nRow)));
        break;
    case Qt::Key_Home:
        m_cursor.nCol = kMinCol;
        if (ctrl)
            m_cursor.nRow = kMinRow;
        break;
    case Qt::Key_End:
        m_cursor.nCol = kMaxCol;
        if (ctrl)
            m_cursor.nRow = extent;
        break;
    }
    // Shared end of the plain moves: the mark is dropped before the rectangle shrinks to the cell
    // reached.
    m_bMarked = FALSE;
    CollapseSelection();
    return emKeyMoved;
}

void CLDCursorModel::SetCursorFromPoint(std::int64_t x, std::int64_t y)
{
    const CLDGrid::Hit h = m_grid.HitTest(x, y);
    // The hit column is clamped as a signed 64-bit number before it is narrowed, so a column left
    // of the grid cannot turn into a large unsigned one.
    SetCursorCell(tagCoordinate(h.row, std::uint32_t(std::clamp<std::int64_t>(h.col, kMinCol, kMaxCol))));
    m_bMarked = FALSE;
    CollapseSelection();
}

bool CLDCursorModel::OnLButtonDown(std::int64_t x, std::int64_t y, bool shift)
{
    if (shift) {
        // Marking first keeps OnDrag from dismissing a Shift click on the cursor's own cell as no
        // movement.
        m_bMarked = TRUE;
        return OnDrag(x, y);
    }
    const CLDGrid::Hit h = m_grid.HitTest(x, y);
    if (!h.inMargin) {
        SetCursorFromPoint(x, y);
        return true;
    }
    // A click in the margin selects the whole row.
    m_cursor = tagCoordinate(h.row, kMinCol);
    m_anchor = m_cursor;
    m_anchorSet = true;
    m_bWholeRows = true;
    m_bMarked = TRUE;
    m_rcSelect = m_grid.GetRowsRect(h.row, h.row);
    return true;
}

bool CLDCursorModel::OnDrag(std::int64_t x, std::int64_t y)
{
    const CLDGrid::Hit h = m_grid.HitTest(x, y);
    const tagCoordinate cell(std::min(h.row, std::max(m_engine.GetRowExtent(), kMinRow)),
                             std::uint32_t(std::clamp<std::int64_t>(h.col, kMinCol, kMaxCol)));
    // The comparison uses the element's origin, so small movements inside the element just pressed
    // do not start a selection. Once marked, the selection may shrink back to that element.
    tagCoordinate origin = cell;
    m_grid.GetCellRect(origin);
    if (origin == m_cursor && !m_bMarked)
        return false;
    const tagLDRect before = m_rcSelect;
    ExtendTo(cell, h.inMargin);
    return m_rcSelect != before;
}

void CLDCursorModel::OnLButtonUp(std::int64_t x, std::int64_t y)
{
    const CLDGrid::Hit h = m_grid.HitTest(x, y);
    if (h.inMargin || h.col > std::int64_t(kMaxCol))
        return;
    m_anchor = tagCoordinate(h.row, std::uint32_t(h.col));
    m_anchorSet = true;
}

bool CLDCursorModel::OnRButtonDown(std::int64_t x, std::int64_t y)
{
    // A marked selection survives the right click, so a menu command can still apply to it. In the
    // margin nothing moves either.
    if (m_bMarked || m_grid.HitTest(x, y).inMargin)
        return false;
    SetCursorFromPoint(x, y);
    return true;
}

tagLDRect CLDCursorModel::AnchorRect()
{
    // A copy is passed because GetCellRect may move the cell, and the anchor must keep its place.
    tagCoordinate a = m_anchorSet ? m_anchor : m_cursor;
    return m_grid.GetCellRect(a);
}

void CLDCursorModel::AdvanceCursor(BOOL bNextRow)
{
    LDElemPtr e = m_engine.GetElem(m_cursor.nRow, m_cursor.nCol);
    if (!e)
        return;
    // Below the last rung there is a row to go on in (CLDEditEngine::GetRowExtent), so an output
    // of the last rung leads to the next rung as any other output does.
    const bool below = m_cursor.nRow < m_engine.GetRowExtent();
    if (bNextRow) {
        MoveDown();
    } else if (e->IsOutput() && below) {
        m_cursor.nCol = kMinCol;
        MoveDown();
    } else if (!MoveRight() && below) {
        m_cursor.nCol = kMinCol;
        MoveDown();
    }
    m_bMarked = FALSE;
    CollapseSelection();
}

void CLDCursorModel::NewLine()
{
    if (m_cursor.nRow >= m_engine.GetRowExtent())
        return;
    m_cursor.nCol = kMinCol;
    ++m_cursor.nRow;
    m_bMarked = FALSE;
    CollapseSelection();
}
