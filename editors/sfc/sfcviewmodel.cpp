/*
 * Converts between pixels and grid cells and keeps the cursor, the selection rectangle and the
 * elements under it while keys and mouse move. Key moves go through MoveCursorTo, which reduces
 * the selection to one cell and collects its elements again. With the mouse, the press sets the
 * cursor, a drag spans the selection from it, and the release moves the cursor while leaving the
 * selection alone. Cursor and selection can therefore differ after a drag, and SyncCursorToMouse
 * joins them again before paging.
 */
#include "editors/sfc/sfcviewmodel.h"
#include "extlib/gorlen/ldelement.h"
#include <Qt>
#include <algorithm>

void CSFCViewModel::SetCellSize(int width, int height)
{
    // A broken setting must not make the grid collapse into a division by zero, nor make a cell's
    // position (row × height) leave the range of int.
    m_nCellWidth = width > 0 ? std::min(width, nMaxCellSize) : 72;
    m_nCellHeight = height > 0 ? std::min(height, nMaxCellSize) : 22;
}

// Right and bottom are exclusive: at a width of 72, column 2 covers 144 up to but not including
// 216 past the margin, where column 3 begins.
tagSFCRect CSFCViewModel::CellRect(const tagCoordinate& cell) const
{
    const int l = int(cell.nCol) * m_nCellWidth + nMargin, t = int(cell.nRow) * m_nCellHeight + nMargin;
    return {l, t, l + m_nCellWidth, t + m_nCellHeight};
}

// Pulls a point into the cells, since CellAt has no upper limit of its own. With 10 columns of 72,
// any x at or past 720 plus the margin becomes 719 plus the margin, which is still column 9.
void CSFCViewModel::ClampPoint(int& x, int& y) const
{
    const int right = m_nCols * m_nCellWidth + nMargin, bottom = m_nRows * m_nCellHeight + nMargin;
    if (x <= nMargin - 1)
        x = nMargin;
    else if (x >= right)
        x = right - 1;
    if (y <= nMargin - 1)
        y = nMargin;
    else if (y >= bottom)
        y = bottom - 1;
}

// The max stops a negative result from turning into a huge unsigned cell number.
tagCoordinate CSFCViewModel::CellAt(int x, int y) const
{
    return tagCoordinate(std::uint32_t(std::max(0, (y - nMargin) / m_nCellHeight)),
                         std::uint32_t(std::max(0, (x - nMargin) / m_nCellWidth)));
}

tagCoordinate CSFCViewModel::CellAtClamped(int x, int y) const
{
    ClampPoint(x, y);
    return CellAt(x, y);
}

bool CSFCViewModel::GrowToChart(long lastRow, long lastCol)
{
    const long maxRows = long(CSFCElemBase::GetMaxRows()), maxCols = long(CSFCElemBase::GetMaxCols());
    if (lastCol > maxCols || lastRow > maxRows)
        return false;
    // Keeps one empty row past the last used one: last row 9 gives 11 rows, with row 10 free. If
    // the last row is the final one allowed, there is no room for a spare. The grid only grows
    // here, it never shrinks.
    const long rows = lastRow == maxRows - 1 ? lastRow + 1 : lastRow + 2;
    const long cols = lastCol == maxCols - 1 ? lastCol + 1 : lastCol + 2;
    m_nRows = std::max(m_nRows, int(std::min(rows, maxRows)));
    m_nCols = std::max(m_nCols, int(std::min(cols, maxCols)));
    return true;
}

void g_SFCElemsInArea(const CSFCElemMap& map, const tagSFCRect& rect, int cellWidth, int cellHeight, CSFCElemList& out)
{
    constexpr int nMargin = CSFCViewModel::nMargin;
    out.clear();
    if (rect.IsEmpty() || cellWidth <= 0 || cellHeight <= 0)
        return;
    // Keys are row-major: each row of the area is one range of the map, so the cost follows the
    // area, not the chart.
    const auto first = [](int v, int size) { return std::max(0, (v - nMargin) / size); };
    // The edge is exclusive, so one pixel is taken off first: an area reaching 144 past the margin
    // ends in column 143 / 72 = 1.
    const auto last = [](int v, int size) { return (v - 1 - nMargin) / size; };
    // Integer division rounds towards zero, so an area wholly inside the margin would otherwise
    // count as touching the first cell.
    if (rect.right - 1 < nMargin || rect.bottom - 1 < nMargin)
        return;
    const int c1 = first(rect.left, cellWidth), r1 = first(rect.top, cellHeight);
    const int c2 = std::min(last(rect.right, cellWidth), int(CSFCElemBase::GetMaxCols()) - 1);
    const int r2 = std::min(last(rect.bottom, cellHeight), int(CSFCElemBase::GetMaxRows()) - 1);
    if (c1 > c2 || r1 > r2)
        return;
    const CSFCElemMap::Map& items = map.Items();
    for (int r = r1; r <= r2; ++r) {
        // The first column's cell may be empty; lower_bound then gives the next element in key
        // order, and the end key stops the walk before it reaches cells outside the area.
        const auto from = items.lower_bound(CSFCElemBase::GetItemKeyByCoordinate(tagCoordinate(r, c1)));
        const std::uint32_t end = CSFCElemBase::GetItemKeyByCoordinate(tagCoordinate(r, c2));
        for (auto it = from; it != items.end() && it->first <= end; ++it)
            out.push_back(it->second);
    }
}

// A cell outside the grid is refused with cursor and selection unchanged.
bool CSFCViewModel::MoveCursorTo(const tagCoordinate& cell)
{
    if (int(cell.nCol) > m_nCols - 1 || int(cell.nRow) > m_nRows - 1)
        return false;
    SetSelectionRect(CellRect(cell));
    m_cursor = cell;
    return true;
}

bool CSFCViewModel::MoveCursorToKey(std::uint32_t key)
{
    tagCoordinate cell;
    CSFCElemBase::GetCoordByKey(key, cell);
    return MoveCursorTo(cell);
}

// The return value tells whether the rectangle changed, not the elements. The same rectangle is
// still collected again, because the elements under it may have been replaced.
bool CSFCViewModel::SetSelectionRect(const tagSFCRect& rect)
{
    if (rect == m_rcSelect) {
        SelectInRect(rect);
        return false;
    }
    m_rcSelect = rect;
    SelectInRect(rect);
    return true;
}

// A null rectangle gives -1 and keeps the former selection.
int CSFCViewModel::SelectInRect(const tagSFCRect& rect)
{
    if (rect.IsNull())
        return -1;
    // The old pointers are only compared, not followed, since refilling m_selection may release
    // those elements.
    std::set<const CSFCElemBase*> before;
    before.swap(m_selected);
    ElemsInArea(rect, m_selection);
    m_nLastChanges = 0;
    for (const SFCElemPtr& e : m_selection) {
        m_selected.insert(e.get());
        if (before.erase(e.get()) == 0)
            ++m_nLastChanges;
    }
    // What remains in the old set has left the selection. Going from A, B to B, C counts C as new
    // and A as gone, so 2 changes.
    m_nLastChanges += int(before.size());
    return int(m_selection.size());
}

bool CSFCViewModel::CanCursorCmd(EnumCursorCmd cmd) const
{
    const int row = int(m_cursor.nRow), col = int(m_cursor.nCol);
    switch (cmd) {
    case emDown: return row < m_nRows;
    case emUp: return row > 0;
    case emLeft: return col > 0;
    case emRight: return col < m_nCols;
    case emHome: return col != 0;
    case emEnd: return col < m_nCols;
    case emTop: return row != 0 || col != 0;
    case emBottom: return row < m_nRows || col < m_nCols;
    }
    return false;
}

void CSFCViewModel::RunCursorCmd(EnumCursorCmd cmd)
{
    const std::uint32_t row = m_cursor.nRow, col = m_cursor.nCol;
    // At an edge the cursor stays, but the move onto its own cell collapses the selection.
    switch (cmd) {
    case emDown: MoveCursorTo(int(row) + 1 < m_nRows ? tagCoordinate(row + 1, col) : m_cursor); break;
    case emUp: MoveCursorTo(row > 0 ? tagCoordinate(row - 1, col) : m_cursor); break;
    case emLeft: MoveCursorTo(col > 0 ? tagCoordinate(row, col - 1) : m_cursor); break;
    case emRight: MoveCursorTo(int(col) + 1 < m_nCols ? tagCoordinate(row, col + 1) : m_cursor); break;
    case emHome: MoveCursorTo(tagCoordinate(row, 0)); break;
    case emEnd: MoveCursorTo(tagCoordinate(row, std::uint32_t(m_nCols - 1))); break;
    case emTop: MoveCursorToKey(0); break;
    case emBottom: MoveCursorTo(tagCoordinate(std::uint32_t(m_nRows - 1), std::uint32_t(m_nCols - 1))); break;
    }
}

int CSFCViewModel::CellsPerPage(int visibleHeight) const
{
    return (visibleHeight - 2 * nMargin) / m_nCellHeight;
}

void CSFCViewModel::PageDown(int visibleHeight)
{
    SyncCursorToMouse();
    const int n = CellsPerPage(visibleHeight);
    // Moves one row less than a page, so a row of the old page stays in sight: with 10 rows per
    // page, row 5 leads to row 14, and PageUp leads back to 5.
    const int row = std::min(int(m_cursor.nRow) + n - 1, m_nRows - 1);
    // In a very low window the page can hold no whole row, which would give -1 from row 0; the max
    // catches that.
    MoveCursorTo(tagCoordinate(std::uint32_t(std::max(0, row)), m_cursor.nCol));
}

void CSFCViewModel::PageUp(int visibleHeight)
{
    SyncCursorToMouse();
    const int n = CellsPerPage(visibleHeight);
    const int row = std::max(0, int(m_cursor.nRow) - n + 1);
    MoveCursorTo(tagCoordinate(std::uint32_t(std::min(row, m_nRows - 1)), m_cursor.nCol));
}

void CSFCViewModel::OnLButtonDown(int x, int y)
{
    ClampPoint(x, y);
    MoveCursorTo(CellAt(x, y));
    m_ptDown = m_ptLast = {x, y};
}

bool CSFCViewModel::OnDrag(int x, int y)
{
    ClampPoint(x, y);
    // The cursor cell stays the fixed corner during the drag, so dragging up or left works too:
    // from cell (3, 3) to (1, 5) the selection covers rows 1 to 3 and columns 3 to 5.
    const tagSFCRect a = CellRect(m_cursor), b = CellRect(CellAt(x, y));
    const tagSFCRect span{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                          std::max(a.bottom, b.bottom)};
    m_ptLast = {x, y};
    return SetSelectionRect(span);
}

void CSFCViewModel::OnLButtonUp(int x, int y)
{
    ClampPoint(x, y);
    // Set directly, because MoveCursorTo would reduce the dragged selection to a single cell.
    m_cursor = CellAt(x, y);
}

void CSFCViewModel::OnRButtonDown(int x, int y)
{
    ClampPoint(x, y);
    // A right click inside the selection keeps it, so a context menu can act on all of it.
    if (!m_rcSelect.Contains(x, y))
        MoveCursorTo(CellAt(x, y));
    m_ptDown = m_ptLast = {x, y};
}

// Applies only while the pressed point still lies in the selection; once keys have moved the
// selection elsewhere, the cursor stays. When it applies, the selection shrinks to the last mouse
// cell.
bool CSFCViewModel::SyncCursorToMouse()
{
    if (!m_rcSelect.Contains(m_ptDown.first, m_ptDown.second))
        return false;
    MoveCursorTo(CellAt(m_ptLast.first, m_ptLast.second));
    return true;
}

CSFCViewModel::EnumKeyAction CSFCViewModel::OnKey(int key, int modifiers, int visibleHeight)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter asks for an edit only with exactly one element selected and a type no higher than
        // emReset.
        return m_selection.size() == 1 && m_selection.front()->GetType() <= CSFCElemBase::emReset ? emKeyEditElement
                                                                                                  : emKeyIgnored;
    case Qt::Key_PageUp: PageUp(visibleHeight); return emKeyMoved;
    case Qt::Key_PageDown: PageDown(visibleHeight); return emKeyMoved;
    case Qt::Key_End: RunCursorCmd(ctrl ? emBottom : emEnd); return emKeyMoved;
    case Qt::Key_Home: RunCursorCmd(ctrl ? emTop : emHome); return emKeyMoved;
    case Qt::Key_Left: RunCursorCmd(emLeft); return emKeyMoved;
    case Qt::Key_Up: RunCursorCmd(emUp); return emKeyMoved;
    case Qt::Key_Right: RunCursorCmd(emRight); return emKeyMoved;
    case Qt::Key_Down: RunCursorCmd(emDown); return emKeyMoved;
    // Nothing is deleted here; the caller has to act on the returned value.
    case Qt::Key_Delete: return emKeyDelete;
    default: return emKeyIgnored;
    }
}

QString CSFCViewModel::ToolTipText(int x, int y) const
{
    const SFCElemPtr e = m_map.At(CellAtClamped(x, y));
    if (!e)
        return {};
    QString text = e->GetSoftAddr(false);
    if (e->HasInnerLAD()) {
        const CLDData* ladder = e->GetLDData();
        // A ladder made only of horizontal and vertical lines counts as empty, as does missing
        // ladder data; the star marks both.
        const bool hasValid = ladder && std::any_of(ladder->m_mapElems.begin(), ladder->m_mapElems.end(), [](const auto& item) {
                                  const int t = item.second->m_nType;
                                  return t != CLDElement::emHLine && t != CLDElement::emVLine;
                              });
        if (!hasValid)
            text += QLatin1Char('*');
    }
    // The cut comes last, so the 79 characters include the star.
    return text.left(79);
}
