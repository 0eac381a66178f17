// The cursor, the selection and the in-place edit protocol of the flex grid model.
#include "platform/widgets/flexgridmodel.h"
#include <algorithm>
#include <atomic>

namespace {
// Edit-window handles live in their own number range so that they never collide with the
// handles of message receivers.
HWND NextEditHandle()
{
    // The counter starts at 1 and is atomic, so calls from several threads get different values;
    // the first handle is 0x4000000000000001. Zero is not handed out here, since EndEdit stores 0
    // when no edit is open.
    static std::atomic<std::uint64_t> next{1};
    return HWND(0x4000000000000000ULL | next.fetch_add(1));
}
}

// ---- Cursor and selection -----------------------------------------------------------------------

void CFlexGridModel::EmitCursor()
{
    // The signal runs before the event handler. ClampCursor emits CursorChanged directly, so a
    // cursor moved by a change of shape does not raise AfterSelChange.
    emit CursorChanged();
    if (Events.AfterSelChange)
        Events.AfterSelChange();
}

bool CFlexGridModel::SetRowCol(int row, int col)
{
    if (row < m_fixedRows || row >= Rows() || col < m_fixedCols || col >= Cols())
        return false;
    // Choosing the current cell again only collapses the selection to it: with the cursor on row 3
    // and the selection end on row 7, the end returns to 3. No cell change events fire and an open
    // edit stays open.
    if (row == m_row && col == m_col) {
        if (m_rowSel != row || m_colSel != col) {
            m_rowSel = row;
            m_colSel = col;
            EmitCursor();
        }
        return true;
    }
    // The edit is stored before any event of the move, so a refused validation leaves both cursor
    // and edit where they were.
    if (m_editing && !CommitEdit())
        return false;
    // Kept because AfterRowColChange reports the old position after the members have been
    // overwritten.
    const int oldRow = m_row, oldCol = m_col;
    bool cancel = false;
    if (Events.BeforeRowColChange)
        Events.BeforeRowColChange(oldRow, oldCol, row, col, cancel);
    if (cancel)
        return false;
    if (Events.LeaveCell)
        Events.LeaveCell();
    // Cursor and selection end move together, so a move leaves a one-cell selection before any
    // handler looks at it.
    m_row = m_rowSel = row;
    m_col = m_colSel = col;
    EmitCursor();
    if (Events.AfterRowColChange)
        Events.AfterRowColChange(oldRow, oldCol, row, col);
    if (Events.EnterCell)
        Events.EnterCell();
    return true;
}

void CFlexGridModel::SetRowSel(int row)
{
    // A selection end needs a cursor as its anchor. Only the end moves here, and a row outside the
    // scrollable ones is ignored.
    if (m_row < 0 || row < m_fixedRows || row >= Rows() || row == m_rowSel)
        return;
    m_rowSel = row;
    EmitCursor();
}

void CFlexGridModel::SetColSel(int col)
{
    if (m_col < 0 || col < m_fixedCols || col >= Cols() || col == m_colSel)
        return;
    m_colSel = col;
    EmitCursor();
}

bool CFlexGridModel::Select(int row1, int col1, int row2, int col2)
{
    // SetRowCol must come first because it collapses the selection. Select(2, 1, 5, -1) on a
    // larger grid then gives rows 2 to 5 of column 1.
    if (!SetRowCol(row1, col1))
        return false;
    if (row2 >= 0)
        SetRowSel(row2);
    if (col2 >= 0)
        SetColSel(col2);
    return true;
}

bool CFlexGridModel::GetSelection(int& row1, int& col1, int& row2, int& col2) const
{
    if (m_row < 0 || m_col < 0)
        return false;
    // The end may lie above or left of the cursor: cursor row 7 with end row 3 yields rows 3 to 7.
    row1 = std::min(m_row, m_rowSel);
    row2 = std::max(m_row, m_rowSel);
    col1 = std::min(m_col, m_colSel);
    col2 = std::max(m_col, m_colSel);
    if (m_selectionMode == SelByRow) {
        col1 = m_fixedCols;
        col2 = Cols() - 1;
    } else if (m_selectionMode == SelByColumn) {
        row1 = m_fixedRows;
        row2 = Rows() - 1;
    }
    return true;
}

bool CFlexGridModel::IsCellSelected(int row, int col) const
{
    int r1, c1, r2, c2;
    // List box mode goes by the flag of each row, so the selected rows need not be adjacent and
    // the cursor plays no part.
    if (m_selectionMode == SelListBox)
        return IsSelected(row) && col >= m_fixedCols;
    return GetSelection(r1, c1, r2, c2) && row >= r1 && row <= r2 && col >= c1 && col <= c2;
}

bool CFlexGridModel::SetCursorForMenu(int row, int col)
{
    // A cell inside the selection returns false and changes nothing, so a selection of several
    // cells survives.
    if (row < m_fixedRows || row >= Rows() || col < m_fixedCols || col >= Cols() || IsCellSelected(row, col) ||
        !SetRowCol(row, col))
        return false;
    ShowCell(row, col);
    return true;
}

void CFlexGridModel::SetTopRow(int row)
{
    // std::clamp needs its lower bound not above the upper one, hence the inner minimum: with 3
    // rows, all fixed, both bounds are 2. An empty grid gives 0.
    row = std::clamp(row, std::min(m_fixedRows, std::max(0, Rows() - 1)), std::max(0, Rows() - 1));
    if (row == m_topRow)
        return;
    m_topRow = row;
    emit TopRowChanged(row);
}

void CFlexGridModel::SetLeftCol(int col)
{
    col = std::clamp(col, std::min(m_fixedCols, std::max(0, Cols() - 1)), std::max(0, Cols() - 1));
    if (col == m_leftCol)
        return;
    m_leftCol = col;
    emit LeftColChanged(col);
}

int CFlexGridModel::BottomRow() const
{
    if (Rows() == 0)
        return -1;
    // A negative count of visible rows stands for no limit, so the last row is the bottom one. A
    // count of 0 is treated as 1 below.
    if (m_visibleRows < 0)
        return Rows() - 1;
    return std::min(Rows() - 1, m_topRow + std::max(1, m_visibleRows) - 1);
}

void CFlexGridModel::ShowCell(int row, int col)
{
    if (row < m_fixedRows || row >= Rows())
        return;
    // Scrolls as little as possible. With rows 5 to 14 in view, row 20 makes the top row 20 - 9 =
    // 11, which puts 20 at the bottom.
    if (row < m_topRow)
        SetTopRow(row);
    else if (row > BottomRow())
        SetTopRow(row - (BottomRow() - m_topRow));
}

// ---- Editing ---------------------------------------------------------------------------------------

bool CFlexGridModel::EditCell(int row, int col)
{
    if (row < 0 && col < 0) {
        row = m_row;
        col = m_col;
    }
    // A check box is ticked (ToggleCheck), never typed into.
    if (m_editable == EditNone || !IsValidCell(row, col) || IsFixedCell(row, col) || CellChecked(row, col) != NoCheckbox)
        return false;
    // Asking again for the cell being edited succeeds without restarting it. For another cell the
    // open edit must be stored first.
    if (m_editing) {
        if (m_editRow == row && m_editCol == col)
            return true;
        if (!CommitEdit())
            return false;
    }
    if ((row != m_row || col != m_col) && !SetRowCol(row, col))
        return false;
    // Reset before BeforeEdit, so a list from an earlier edit cannot carry over while one set
    // during the event is kept.
    m_editComboList.clear();
    m_editComboSet = false;
    bool cancel = false;
    if (Events.BeforeEdit)
        Events.BeforeEdit(row, col, cancel);
    if (cancel)
        return false;
    m_editRow = row;
    m_editCol = col;
    m_editText = TextMatrix(row, col);
    // The editor starts with the item's text, not the stored number: with "#1;Low|#2;High" a
    // stored "2" opens as "High". A number that is not in the list stays as it is.
    const CFlexComboList* combo = m_editComboSet ? nullptr : m_cols[size_t(col)].combo.get();
    if (combo && combo->IsTranslated()) {
        bool ok = false;
        const qint64 v = m_editText.toLongLong(&ok);
        const int i = ok ? combo->FindData(v) : -1;
        if (i >= 0)
            m_editText = combo->items[size_t(i)].text;
    }
    // m_editing is still false here, so a cancelled start needs no EditEnded.
    if (Events.StartEdit)
        Events.StartEdit(row, col, cancel);
    if (cancel)
        return false;
    // State and handle are in place before the signal, so its receivers already see an open edit.
    m_editing = true;
    m_editHandle = NextEditHandle();
    emit EditStarted(row, col);
    return true;
}

QString CFlexGridModel::ComboList() const
{
    // A list set for this edit wins over the column's list even when it is empty.
    if (m_editComboSet)
        return m_editComboList;
    const int col = m_editing ? m_editCol : m_col;
    return ColComboList(col);
}

int CFlexGridModel::EffectiveEditMaxLength() const
{
    const int col = m_editing ? m_editCol : m_col;
    const int own = ColEditMaxLength(col);
    return own > 0 ? own : m_editMaxLength;
}

void CFlexGridModel::SetEditText(const QString& text)
{
    if (!m_editing)
        return;
    // A column limit above 0 wins over the grid's own. Longer text is cut, not refused: a limit of
    // 5 turns "abcdefg" into "abcde".
    const int max = EffectiveEditMaxLength();
    const QString t = max > 0 && text.size() > max ? text.left(max) : text;
    if (t == m_editText)
        return;
    m_editText = t;
    if (Events.ChangeEdit)
        Events.ChangeEdit();
}

bool CFlexGridModel::CommitEdit()
{
    // Having nothing to commit counts as success, so callers can treat false as a refusal.
    if (!m_editing)
        return true;
    // Copied because EndEdit sets both members to -1 before the text is stored.
    const int row = m_editRow, col = m_editCol;
    bool cancel = false;
    if (Events.ValidateEdit)
        Events.ValidateEdit(row, col, cancel);
    // The handler may have ended the edit itself; then nothing is stored.
    if (cancel || !m_editing)
        return false;
    // A translated column stores the number of the chosen item.
    QString stored = m_editText;
    const CFlexComboList* combo = m_editComboSet ? nullptr : m_cols[size_t(col)].combo.get();
    if (combo && combo->IsTranslated()) {
        // Undoes the translation made in EditCell, so "High" is stored as "2". Text that matches
        // no item is stored as typed.
        const int i = combo->FindText(m_editText);
        if (i >= 0 && combo->items[size_t(i)].hasData)
            stored = QString::number(combo->items[size_t(i)].data);
    }
    // The edit closes before the cell changes, so receivers of dataChanged and AfterEdit find no
    // edit open.
    EndEdit(true);
    SetTextMatrix(row, col, stored);
    if (Events.AfterEdit)
        Events.AfterEdit(row, col);
    return true;
}

void CFlexGridModel::CancelEdit()
{
    // Neither validation nor AfterEdit runs, and the cell keeps its old text.
    if (m_editing)
        EndEdit(true);
}

void CFlexGridModel::EndEdit(bool notifyView)
{
    // Saved for EditEnded, which goes out after the members are reset.
    const int row = m_editRow, col = m_editCol;
    m_editing = false;
    m_editHandle = 0;
    m_editRow = m_editCol = -1;
    m_editComboSet = false;
    m_editComboList.clear();
    if (notifyView)
        emit EditEnded(row, col);
}

int CFlexGridModel::FireKeyPress(int key)
{
    // Without a handler the key comes back unchanged; otherwise the caller gets what is in key
    // after the handler ran.
    if (Events.KeyPress)
        Events.KeyPress(key);
    return key;
}

int CFlexGridModel::FireKeyPressEdit(int key)
{
    if (m_editing && Events.KeyPressEdit)
        Events.KeyPressEdit(m_editRow, m_editCol, key);
    return key;
}

int CFlexGridModel::FireKeyDown(int keyCode, int shift)
{
    if (Events.KeyDown)
        Events.KeyDown(keyCode, shift);
    return keyCode;
}

bool CFlexGridModel::ToggleCheck(int row, int col)
{
    if (m_editable == EditNone || !IsValidCell(row, col) || IsFixedCell(row, col))
        return false;
    const int check = CellChecked(row, col);
    if (check == NoCheckbox)
        return false;
    // A tick raises BeforeEdit and AfterEdit like an edit, but opens no editor, so ValidateEdit
    // and StartEdit are not raised.
    bool cancel = false;
    if (Events.BeforeEdit)
        Events.BeforeEdit(row, col, cancel);
    if (cancel)
        return false;
    // Any state other than Checked becomes Checked.
    SetCellChecked(row, col, check == Checked ? Unchecked : Checked);
    if (Events.AfterEdit)
        Events.AfterEdit(row, col);
    return true;
}
