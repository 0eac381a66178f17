/*
 * Carries out the edits of a grid table and records them for undo. An edit is first written to the
 * grid and passed to the table's update hooks, then filed as a CGridCommand, whose first Execute
 * therefore changes nothing; later undo and redo replay the recorded cells and rows. The
 * constructor routes the grid's events to the table, and m_strOldText, taken before an edit, is
 * what RecordCellEdit compares with afterwards. Copy and paste share m_clip, a list of cells in
 * row order. Commands refer to rows by number, so sorting clears the undo list.
 */
#include "tables/gridtable.h"
#include "app/mdidocbase.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/gorlen/gvtcheck.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/archive.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/waitcursor.h"
#include "resources/quillet_ids.h"
#include "tables/tableenv.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

namespace {
QString MimeOf(const QString& format) { return QStringLiteral("application/x-quillet-clip;name=\"%1\"").arg(format); }
}

// ---- Grid command ------------------------------------------------------------------------------------

void CGridCommand::WriteCells(bool newText)
{
    // OnCellEdited follows each write so that the table can react to the restored text as it does
    // to a paste.
    CFlexGridModel& g = m_pTable->Grid();
    for (const tagGridCell& c : m_cells) {
        g.SetTextMatrix(c.row, c.col, newText ? c.text : c.oldText);
        m_pTable->OnCellEdited(c.row, c.col);
    }
}

void CGridCommand::Finish()
{
    m_pTable->CheckRows(-1);
    m_pTable->SetModified();
}

// The code that files a command has already changed the grid. The first call, made while the
// command is filed, just uses up m_bPerformed; without that, rows would be appended or deleted
// twice. Later calls are redos and do the work.
bool CGridCommand::Execute()
{
    if (m_bPerformed) {
        m_bPerformed = false;
        return true;
    }
    CFlexGridModel& g = m_pTable->Grid();
    switch (m_nKind) {
    case emGridCellsChanged: WriteCells(true); break;
    case emGridRowsInserted:
        for (int r : m_rows)
            m_pTable->InsertRow(r);
        break;
    case emGridRowsAppended:
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_pTable->AppendRows(1);
        break;
    case emGridRowsDeleted:
        // m_rows is ascending, so deletion runs from the bottom: taking out 6 before 5 leaves the
        // number 5 valid.
        for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it)
            m_pTable->DeleteRow(*it);
        // Rows the table kept were emptied instead; they lie above every deleted row.
        for (const tagGridCell& c : m_cells)
            if (std::find(m_rows.begin(), m_rows.end(), c.row) == m_rows.end()) {
                g.SetTextMatrix(c.row, c.col, c.text);
                m_pTable->OnCellEdited(c.row, c.col);
            }
        break;
    case emGridRowsAppendedCellsChanged:
        // The number of entries in m_rows counts here, not their values. The rows have to exist
        // before WriteCells fills them.
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_pTable->AppendRows(1);
        WriteCells(true);
        break;
    default: break;
    }
    Finish();
    return true;
}

bool CGridCommand::Unexecute()
{
    CFlexGridModel& g = m_pTable->Grid();
    switch (m_nKind) {
    case emGridCellsChanged: WriteCells(false); break;
    case emGridRowsInserted:
        for (int r : m_rows)
            m_pTable->DeleteRow(r);
        break;
    case emGridRowsAppended:
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_pTable->DeleteRow(g.Rows() - 1);
        break;
    case emGridRowsDeleted:
        // Inserting in ascending order puts each row back at its old number: 5 first, then 6. The
        // cells are written afterwards, since their row numbers hold once the rows are all back.
        for (int r : m_rows)
            m_pTable->InsertRow(r);
        WriteCells(false);
        break;
    case emGridRowsAppendedCellsChanged:
        // The old texts go back first, while the recorded row numbers still exist; then as many
        // rows as were appended are taken off the end.
        WriteCells(false);
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_pTable->DeleteRow(g.Rows() - 1);
        break;
    default: break;
    }
    Finish();
    return true;
}

// ---- Table -------------------------------------------------------------------------------------------

CGridTable::CGridTable(CFlexGridModel& grid, CTableEnv& env) : m_grid(grid), m_env(env)
{
    // The handlers capture this object, so they must not outlive it; the destructor empties them.
    CFlexGridEvents& e = m_grid.Events;
    e.BeforeEdit = [this](int r, int c, bool& cancel) { OnBeforeEdit(r, c, cancel); };
    e.AfterEdit = [this](int r, int c) { OnAfterEdit(r, c); };
    e.KeyPressEdit = [this](int, int, int&) {
        // Typing clears the current cell's error marking.
        ClearCellMark(m_grid.Row(), m_grid.Col());
    };
    e.Compare = [this](int r1, int r2, int& result) { result = CompareRows(r1, r2); };
    e.EnterCell = [this] { OnCellEntered(); };
    e.KeyDown = [this](int& key, int shift) { OnKeyDown(key, shift); };
    e.DblClick = [this] { OnDblClick(); };
    e.ChangeEdit = [this] { OnChangeEdit(); };
    e.MouseDown = [this](int b, int s, int x, int y) { OnMouseDown(b, s, x, y); };
    e.MouseUp = [this](int b, int s, int x, int y) { OnMouseUp(b, s, x, y); };
}

CGridTable::~CGridTable()
{
    // The grid is held by reference and may go on raising events, which would otherwise call into
    // a destroyed table.
    m_grid.Events = {};
}

// Returns 0 when there is no document or it is not a CMDIDocBase.
int CGridTable::GetDocFileId()
{
    auto* d = qobject_cast<CMDIDocBase*>(m_pDoc);
    return d ? d->GetFileID() : 0;
}

void CGridTable::UpdateDocTitle()
{
    if (auto* d = qobject_cast<CMDIDocBase*>(m_pDoc))
        d->UpdateFrameTitle();
}

// OnTableChanged runs even when the table has no document to mark.
void CGridTable::SetModified()
{
    if (m_pDoc)
        m_pDoc->SetModifiedFlag(TRUE);
    OnTableChanged();
}

void CGridTable::OrderPair(int* a, int* b)
{
    if (*b < *a)
        std::swap(*a, *b);
}

// The selection's end can lie above or left of its start: a drag from row 7 up to row 3 gives row1
// = 3 and row2 = 7. Callers that change or copy cells still have to rule out row 0 and column 0
// themselves.
void CGridTable::GetSelRange(int* row1, int* row2, int* col1, int* col2)
{
    *row1 = m_grid.Row();
    *row2 = m_grid.RowSel();
    *col1 = m_grid.Col();
    *col2 = m_grid.ColSel();
    OrderPair(row1, row2);
    OrderPair(col1, col2);
}

// Keeps the text from before the edit, which RecordCellEdit needs to detect a change and to fill
// the undo entry.
void CGridTable::OnBeforeEdit(int row, int col, bool&)
{
    m_strOldText = m_grid.TextMatrix(row, col);
}

// Takes back the three things MarkCell sets. The validity check matters because the key handler
// passes the current cell, whatever it is at that time.
void CGridTable::ClearCellMark(int row, int col)
{
    if (!m_grid.IsValidCell(row, col))
        return;
    m_grid.SetCellFontUnderline(row, col, false);
    m_grid.SetCellForeColor(row, col, QColor());
    m_grid.SetCellToolTip(row, col, QString());
}

// With on false the underline, colour and tooltip are reset and reason is ignored.
void CGridTable::MarkCell(int row, int col, bool on, const QString& reason)
{
    m_grid.SetCellFontUnderline(row, col, on);
    m_grid.SetCellForeColor(row, col, on ? QColor(125, 0, 0) : QColor());
    m_grid.SetCellToolTip(row, col, on ? reason : QString());
}

// Gives the reasons for the bits that are set in result and wanted by mask. For the local table
// the low four bits go through the common wording and 0x10 is translated to emCommentLong: result
// 0x11 with mask 0x1F gives the reason for 0x01, a line break, then the comment's reason.
QString CGridTable::VariableCheckText(quint32 result, quint32 mask, bool localTable)
{
    if (!localTable)
        return gvtcheck::Reasons(result, mask);
    // The local table's bit 0x10 is its comment's length.
    QString reasons = gvtcheck::Reasons(result, mask & 0x0F);
    if (result & mask & 0x10)
        reasons += (reasons.isEmpty() ? QString() : QStringLiteral("\n")) + gvtcheck::Reasons(gvtcheck::emCommentLong);
    return reasons;
}

void CGridTable::OnMouseUp(int button, int, int, int)
{
    if (button == 2)
        SelectForContextMenu(m_grid.MouseRow(), m_grid.MouseCol());
}

// Keeps a selection that the click falls into, so that a menu command applies to the whole of it;
// a click elsewhere moves the selection to the clicked cell. A click in the header row outside the
// selection just drops the selected rows.
void CGridTable::SelectForContextMenu(int row, int col)
{
    if (!CanEdit() || !m_grid.IsValidCell(row, col))
        return;
    int r1, r2, c1, c2;
    GetSelRange(&r1, &r2, &c1, &c2);
    const int lastRow = m_grid.Rows() - 1, lastCol = m_grid.Cols() - 1;
    const bool inside = row >= r1 && row <= r2 && col >= c1 && col <= c2;
    // Select all starts at column 1, so column 0 is not inside the range. A click on a row number
    // still counts as inside when its row is selected across the full width, and the top left
    // corner does when the whole table is.
    const bool rowHeader = col == 0 && row >= r1 && row <= r2 && c1 <= 1 && c2 == lastCol;
    const bool corner = row == 0 && col == 0 && r1 <= 1 && r2 == lastRow && c1 <= 1 && c2 == lastCol;
    if (inside || rowHeader || corner)
        return;
    ClearRowSelection();
    if (row > 0)
        SelectCell(row, col);
}

void CGridTable::OnMouseDown(int button, int, int, int)
{
    if (button != 1 || !CanEdit())
        return;
    const int row = m_grid.MouseRow(), col = m_grid.MouseCol();
    // Pressing on a row number selects whole rows and pressing on another cell goes back to free
    // selection. The corner leaves the mode as it is.
    if (row > 0 && col == 0)
        m_grid.SetSelectionMode(CFlexGridModel::SelByRow);
    else if (!(row == 0 && col == 0))
        m_grid.SetSelectionMode(CFlexGridModel::SelFree);
}

// ---- Recording ---------------------------------------------------------------------------------------

void CGridTable::PushGridCommand(int kind, std::vector<int> rows, std::vector<tagGridCell> cells)
{
    // Do() empties the redo list and files the command; its first Execute only marks it done.
    auto* cmd = new CGridCommand(this, kind, std::move(rows), std::move(cells));
    // When Do returns false the command was not taken over, so it is deleted here. The grid has
    // changed already, which is why the document is marked modified in either case.
    if (!m_undo.Do(cmd))
        delete cmd;
    SetModified();
    UpdateDocTitle();
}

// Works on the grid's current cell, so the cursor must still be on the edited cell. It does
// nothing while m_bRecordUndo is off, as during undo, redo and the writing part of a paste.
void CGridTable::RecordCellEdit()
{
    if (!m_bRecordUndo)
        return;
    const QString now = m_grid.Text();
    if (now == m_strOldText)
        return;
    // The members of tagGridCell come in the order column, row, new text, old text.
    PushGridCommand(emGridCellsChanged, {}, {tagGridCell{m_grid.Col(), m_grid.Row(), now, m_strOldText}});
}

// Besides the row marks, a selected range is reduced to the current cell by selecting that cell
// alone.
void CGridTable::ClearRowSelection()
{
    for (int r = 0; r < m_grid.Rows(); ++r)
        if (m_grid.IsSelected(r))
            m_grid.SetIsSelected(r, false);
    if (m_grid.Row() >= 0)
        m_grid.Select(m_grid.Row(), m_grid.Col());
}

// Scrolls when the row is out of view. Column 0 holds the row number, so a request for it lands on
// column 1.
void CGridTable::SelectCell(int row, int col)
{
    m_grid.SetSelectionMode(CFlexGridModel::SelFree);
    if (row < m_grid.TopRow() || row > m_grid.BottomRow())
        m_grid.SetTopRow(row);
    m_grid.Select(row, col == 0 ? 1 : col);
}

// Returns 1 at the first cell that can be edited and is not empty. Cut and clear ask this first,
// so clearing blank cells leaves no undo step.
int CGridTable::SelectionHasContent()
{
    if (m_grid.Row() < 0 || m_grid.Col() < 0 || !CanEdit())
        return 0;
    int r1, r2, c1, c2;
    GetSelRange(&r1, &r2, &c1, &c2);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            if (IsCellEditable(r, c) && !m_grid.TextMatrix(r, c).isEmpty())
                return 1;
    return 0;
}

// ---- Commands ----------------------------------------------------------------------------------------

bool CGridTable::CanUndo() const { return !m_grid.IsEditing() && m_undo.CanUndo(); }
// Not offered while a cell is being edited: the command would rewrite the grid underneath the open
// editor.
bool CGridTable::CanRedo() const { return !m_grid.IsEditing() && m_undo.CanRedo(); }
// Row 0 is the header, so a table with one row has nothing to select.
bool CGridTable::CanSelectAll() const { return m_grid.Rows() > 1; }

// An open editor copies its own text, so copying is offered then whatever the selection; otherwise
// the range must lie clear of the header row and the number column.
bool CGridTable::CanCopy()
{
    if (m_grid.IsEditing())
        return true;
    int r1, r2, c1, c2;
    GetSelRange(&r1, &r2, &c1, &c2);
    return r1 > 0 && c1 > 0 && CanEdit();
}

bool CGridTable::CanCutOrClear() { return m_grid.IsEditing() || CanEdit(); }

bool CGridTable::CanPaste()
{
    if (!CanEdit())
        return false;
    if (m_grid.IsEditing())
        return true;
    // Text from another program is offered too; a clipboard without either is said so on paste.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // Either of the table's two clipboard formats will do, or plain text.
    if (!mime || (!mime->hasFormat(MimeOf(GetClipFormat())) && !mime->hasFormat(MimeOf(GetCopyClipFormat())) && !mime->hasText()))
        return false;
    return m_grid.Row() >= 0 && m_grid.Col() >= 0;
}

// Recording is off while the command runs, so that the cell writes of an undo do not file new
// commands. The rows are numbered again because the command may have inserted or deleted some.
void CGridTable::OnEditUndo()
{
    if (!CanUndo())
        return;
    m_bRecordUndo = false;
    m_undo.Undo();
    NumberRows(1);
    m_bRecordUndo = true;
}

// Same frame as undo: recording is off during the replay and the rows are numbered afterwards.
void CGridTable::OnEditRedo()
{
    if (!CanRedo())
        return;
    m_bRecordUndo = false;
    m_undo.Redo();
    NumberRows(1);
    m_bRecordUndo = true;
}

void CGridTable::OnEditCopy()
{
    if (m_grid.IsEditing())
        return;  // the open editor copies its own text
    ClearClipList();
    int r1, r2, c1, c2;
    GetSelRange(&r1, &r2, &c1, &c2);
    if (r1 <= 0 || c1 <= 0)
        return;
    // Cells are collected row by row. WriteClipList relies on this order for its separators, and
    // PasteClipRange for taking the first and last entries as the top and bottom rows.
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            if (c != m_nCheckCol && IsColumnCopyable(c, c1))
                m_clip.push_back({c, r, m_grid.TextMatrix(r, c), QString()});
    WriteClipList(GetCopyClipFormat());
}

void CGridTable::OnEditCut()
{
    if (m_grid.IsEditing())
        return;
    OnEditCopy();
    if (SelectionHasContent())
        DeleteSelection();
}

void CGridTable::OnEditClear()
{
    if (m_grid.IsEditing())
        return;
    if (SelectionHasContent())
        DeleteSelection();
}

// Empties the editable cells and leaves the rows in place. Each old text is saved before its cell
// is overwritten, and the whole range becomes one undo step.
void CGridTable::DeleteSelection()
{
    int r1, r2, c1, c2;
    GetSelRange(&r1, &r2, &c1, &c2);
    if (r1 <= 0 || c1 <= 0)
        return;
    std::vector<tagGridCell> cells;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) {
            if (!IsCellEditable(r, c))
                continue;
            cells.push_back({c, r, QString(), m_grid.TextMatrix(r, c)});
            SetCellStyle(r, c, 0);
            m_grid.SetTextMatrix(r, c, QString());
            UpdateItemFromCell(r, c);
        }
    CheckRows(-1);
    PushGridCommand(emGridCellsChanged, {}, std::move(cells));
}

void CGridTable::OnEditSelectAll()
{
    m_grid.SetSelectionMode(CFlexGridModel::SelFree);
    if (m_grid.Rows() > 1 && m_grid.Cols() > 1)
        m_grid.Select(1, 1, m_grid.Rows() - 1, m_grid.Cols() - 1);
}

// ---- Clipboard ---------------------------------------------------------------------------------------

QByteArray CGridTable::ClipListBytes(const std::vector<tagGridCell>& cells)
{
    // Per cell: row, column, old text, text. ClipListFromBytes reads the fields in the same order,
    // so the two must change together.
    QByteArray bytes;
    CArchive ar(&bytes);
    ar.WriteCount(quint32(cells.size()));
    for (const tagGridCell& c : cells)
        ar << qint32(c.row) << qint32(c.col) << c.oldText << c.text;
    return bytes;
}

bool CGridTable::ClipListFromBytes(const QByteArray& bytes, std::vector<tagGridCell>& cells)
{
    // Entries are gathered in a local list, so cells stays untouched when the data turns out to be
    // damaged halfway.
    std::vector<tagGridCell> out;
    try {
        CArchive ar(bytes);
        // The count is checked before memory is reserved for it. At 14 bytes an entry, a count of
        // 70 needs 980 bytes to be left; the product is taken in 64 bits so that it cannot
        // overflow.
        const quint32 n = ar.ReadCount();
        // Each entry holds two numbers and two string marks at least.
        if (n > quint32(kMaxClipCells) || qint64(n) * 14 > ar.BytesLeft())
            return false;
        out.reserve(n);
        for (quint32 i = 0; i < n; ++i) {
            qint32 row = 0, col = 0;
            tagGridCell c;
            ar >> row >> col >> c.oldText >> c.text;
            c.row = row;
            c.col = col;
            out.push_back(c);
        }
    } catch (const std::exception&) {
        return false;
    }
    cells = std::move(out);
    return true;
}

// Puts the cells on the clipboard twice, in the table's own format and as plain text. The
// clipboard takes ownership of the mime object.
void CGridTable::WriteClipList(const QString& format)
{
    CWaitCursor wait;
    auto* mime = new QMimeData;
    mime->setData(MimeOf(format), ClipListBytes(m_clip));
    // Other programs get the cells as tab-separated text, one line per row.
    QString text;
    int row = m_clip.empty() ? 0 : m_clip.front().row;
    for (size_t i = 0; i < m_clip.size(); ++i) {
        // A change of row gives a line break, otherwise a tab: cells a and b of row 2 and c of row
        // 3 become "a", tab, "b", line break, "c".
        if (i > 0)
            text += m_clip[i].row != row ? QStringLiteral("\n") : QStringLiteral("\t");
        row = m_clip[i].row;
        text += m_clip[i].text;
    }
    mime->setText(text);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// The table's own formats go before plain text, as they keep row and column numbers. Text is
// appended to m_clip, so the caller must have emptied the list first, as PasteClipRange does.
bool CGridTable::ReadClipList(const QString& format1, const QString& format2)
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) {
        AfxMessageBox(63093);
        return false;
    }
    QByteArray bytes;
    if (mime->hasFormat(MimeOf(format1))) {
        bytes = mime->data(MimeOf(format1));
    } else if (mime->hasFormat(MimeOf(format2))) {
        bytes = mime->data(MimeOf(format2));
    } else if (mime->hasText() && !mime->text().isEmpty()) {
        return ClipListFromText(mime->text());
    } else {
        AfxMessageBox(IDS_TABLE_CLIP_NOTHING, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    CWaitCursor wait;
    if (ClipListFromBytes(bytes, m_clip))
        return true;
    m_clip.clear();
    AfxMessageBox(IDS_TABLE_CLIP_DAMAGED, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool CGridTable::ClipListFromText(const QString& text)
{
    // Text from another program (a spreadsheet, an editor): a line a row, tabs between its
    // columns, from the current cell on. A text larger than any table is refused unread.
    if (text.size() > kMaxPastedTextChars) {
        AfxMessageBox(IDS_TABLE_CLIP_NOTHING, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    QStringList lines = text.split(u'\n');
    // Blank lines at the end, such as the one after a final line break, would otherwise become
    // rows of the paste.
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    // Columns count from the cursor's column, so the column comparison in PasteClipRange holds for
    // text. Rows start at 1, because a paste skips row 0 as the header. With the cursor in column
    // 2, a second field on the first line becomes row 1, column 3.
    const int col = std::max(0, m_grid.Col());
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(u'\t');
        for (int j = 0; j < cells.size(); ++j)
            m_clip.push_back({col + j, i + 1, cells[j].trimmed(), QString()});
    }
    return !m_clip.empty();
}

// Writes one cell without recording it for undo. Header cells are skipped and targets outside the
// grid are ignored.
void CGridTable::PasteCellAt(const tagGridCell& cell, int rowOffset)
{
    if (cell.row <= 0)
        return;
    const int row = cell.row + rowOffset;
    if (!m_grid.IsValidCell(row, cell.col))
        return;
    m_grid.SetTextMatrix(row, cell.col, cell.text);
    UpdateItemFromCell(row, cell.col);
}

// ---- Fill, paste and row deletion --------------------------------------------------------------------

bool CGridTable::CanSeriesFillColumn(int col)
{
    int r1, r2, c1, c2;
    GetSelRange(&r1, &r2, &c1, &c2);
    // A fill needs one column and at least two data rows: the first supplies the address, the
    // others are filled.
    if (!CanEdit() || c1 != col || c2 != col || r2 <= r1 || r1 < 1)
        return false;
    // The address is normalised in a copy, so asking whether a fill is possible leaves the cell as
    // it is.
    QString first = m_grid.TextMatrix(r1, col);
    return g_NormalizeElemAddress(first, m_env.Hardware());
}

// Counts upwards from the address in the first selected row and writes one address into each row
// below it.
void CGridTable::SeriesFillColumn(int col)
{
    if (!CanSeriesFillColumn(col))
        return;
    int r1, r2, c1, c2;
    GetSelRange(&r1, &r2, &c1, &c2);
    const CSymbolNameParser p(m_grid.TextMatrix(r1, col));
    if (p.GetSymType() != emSymElem)
        return;
    const QString reg = p.GetRegName().toUpper();
    int n = g_ParseElemNumber(reg, p.GetNumber());
    if (n < 0)
        return;
    // X and Y are numbered in octal: X6 is followed by X7 and X10, while M7 is followed by M8.
    const bool octal = reg == u"X" || reg == u"Y";
    std::vector<tagGridCell> cells;
    for (int r = r1 + 1; r <= r2; ++r) {
        ++n;
        // An address the hardware does not have leaves its cell unchanged, but the count has
        // already moved on.
        if (!m_env.Hardware() || !m_env.Hardware()->IsElemIndexValid(reg, n))
            continue;
        const QString text = reg + QString::number(n, octal ? 8 : 10);
        cells.push_back({col, r, text, m_grid.TextMatrix(r, col)});
        m_grid.SetTextMatrix(r, col, text);
        OnCellEdited(r, col);
    }
    // With no appended rows this command kind just writes the cells, both ways.
    PushGridCommand(emGridRowsAppendedCellsChanged, {}, std::move(cells));
}

// Remembers cursor, selection and scroll position for as long as the object lives; the destructor
// puts them back, even if the table was refilled in between.
CGridTable::CKeepCursor::CKeepCursor(CFlexGridModel& grid)
    : m_grid(grid), m_row(grid.Row()), m_col(grid.Col()), m_rowSel(grid.RowSel()), m_colSel(grid.ColSel()), m_top(grid.TopRow()),
      m_left(grid.LeftCol())
{
}

CGridTable::CKeepCursor::~CKeepCursor()
{
    const int last = m_grid.Rows() - 1;
    // Nothing is restored when the cursor was not on a data row, when no data row is left, or
    // while a cell is being edited. The test of last also keeps clamp's lower bound from exceeding
    // its upper one.
    if (m_row < m_grid.FixedRows() || last < m_grid.FixedRows() || m_grid.IsEditing())
        return;
    // The table may have become shorter: a cursor from row 12 lands on row 8 when 8 is now the
    // last.
    auto clamp = [&](int r) { return std::clamp(r, m_grid.FixedRows(), last); };
    m_grid.Select(clamp(m_row), m_col, clamp(m_rowSel < 0 ? m_row : m_rowSel), m_colSel < 0 ? m_col : m_colSel);
    m_grid.SetTopRow(m_top);
    m_grid.SetLeftCol(m_left);
}

// One fixed row and one fixed column, the header and the row numbers, are why data cells start at
// (1, 1) throughout the table code.
void CGridTable::SetUpGrid(UINT titlesId, int cols)
{
    m_grid.SetAllowUserResizing(3);
    m_grid.SetExtendLastCol(true);
    m_grid.SetFontName(g_LoadString(63108));
    m_grid.SetFixedRows(1);
    m_grid.SetFixedCols(1);
    m_grid.SetColumnTitles(g_LoadString(titlesId));
    m_grid.SetCols(cols);
}

// Pastes at the cursor's row, appending rows where the table is too short, and files everything as
// one undo step. The checks that can refuse the paste come before the first change to the grid.
bool CGridTable::PasteClipRange()
{
    if (!CanEdit() || m_grid.IsEditing())
        return false;
    ClearClipList();
    if (!ReadClipList(GetClipFormat(), GetCopyClipFormat()) || m_clip.empty())
        return false;
    // Cells keep their column numbers and just move up or down, so the cursor must stand in the
    // column of the first copied cell.
    if (m_grid.Col() != m_clip.front().col) {
        AfxMessageBox(62450);
        return false;
    }
    // Example: copied rows 2 to 4, cursor on row 9, Rows() = 10. The offset is 7, the last cell
    // goes to row 11, and need = 7 + 4 - 10 + 1 = 2 rows are appended, numbers 10 and 11.
    const int offset = m_grid.Row() - m_clip.front().row;
    const int need = offset + m_clip.back().row - m_grid.Rows() + 1;
    if (const UINT refusal = need > 0 ? AppendRefusal(need) : 0) {
        AfxMessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Recording stays off during the writes, because the command pushed at the end covers the
    // appended rows and the cells together.
    m_bRecordUndo = false;
    std::vector<int> appended;
    for (int i = 0; i < need; ++i)
        appended.push_back(m_grid.Rows() + i);
    if (need > 0)
        AppendRows(need);
    std::vector<tagGridCell> cells, left;
    for (const tagGridCell& c : m_clip) {
        const int row = c.row + offset;
        if (c.row <= 0)
            continue;
        if (!m_grid.IsValidCell(row, c.col) || !AcceptsPaste(row, c.col, c.text)) {
            // An empty cell left out loses nothing; a text is named to the user.
            if (!c.text.isEmpty())
                left.push_back({c.col, row, c.text, QString()});
            continue;
        }
        // The old text must be read before the write, or undo would restore the pasted text.
        cells.push_back({c.col, row, c.text, m_grid.TextMatrix(row, c.col)});
        m_grid.SetTextMatrix(row, c.col, c.text);
        OnCellEdited(row, c.col);
    }
    if (cells.empty()) {
        // Nothing went in: the rows made for it go again, and there is nothing to undo.
        for (auto it = appended.rbegin(); it != appended.rend(); ++it)
            DeleteRow(*it);
        m_bRecordUndo = true;
        TellCellsLeftOut(left, true);
        return false;
    }
    m_bRecordUndo = true;
    PushGridCommand(emGridRowsAppendedCellsChanged, std::move(appended), std::move(cells));
    CheckRows(-1);
    TellCellsLeftOut(left, false);
    return true;
}

// Names the cells a paste left out, with the row they would have gone to. It stays silent when
// nothing was left out, unless the paste took no cell at all; then the message comes even with an
// empty list.
void CGridTable::TellCellsLeftOut(const std::vector<tagGridCell>& left, bool nothingTaken)
{
    if (left.empty() && !nothingTaken)
        return;
    // A long list would not fit a message box: the first cells stand for the rest.
    constexpr size_t kShown = 15;
    QStringList lines;
    for (size_t i = 0; i < left.size() && i < kShown; ++i) {
        const tagGridCell& c = left[i];
        // A column the user does not see (hidden, or right of the last) is outside the table.
        const bool shown = c.col < m_grid.Cols() && !m_grid.ColHidden(c.col);
        const QString title = shown ? m_grid.TextMatrix(0, c.col).trimmed() : QString();
        const QString column = title.isEmpty() ? g_LoadString(IDS_TABLE_PASTE_COLUMN_OUTSIDE) : title;
        lines << g_FormatString(IDS_TABLE_PASTE_CELL_LEFT, {QString::number(c.row), column, QuotedField(c.text)});
    }
    // With 20 cells left out, 15 are listed and this line gives the other 5.
    if (left.size() > kShown)
        lines << g_DialogText(QStringLiteral("……另有%1处")).arg(left.size() - kShown);
    const UINT id = nothingTaken ? IDS_TABLE_PASTE_NOTHING_TAKEN : IDS_TABLE_PASTE_CELLS_LEFT;
    AfxMessageBox(g_FormatString(id, {lines.join(u'\n')}), MB_OK | MB_ICONEXCLAMATION, id);
}

// Deletes the selected rows, or empties those that KeepsRow holds on to, and files both as one
// command. It runs from the bottom up so that a deletion does not shift the rows still to come.
void CGridTable::DeleteSelectedRows(int firstCol, int lastCol)
{
    int r1 = m_grid.Row(), r2 = m_grid.RowSel();
    OrderPair(&r1, &r2);
    // The header row is not deleted even when the selection reaches it.
    r1 = std::max(r1, 1);
    std::vector<int> rows;
    std::vector<tagGridCell> cells;
    for (int r = std::min(r2, m_grid.Rows() - 1); r >= r1; --r) {
        if (!KeepsRow(r)) {
            // The texts are saved before the row goes, for undo to write back. Redo skips these
            // entries, since their row is in the deleted list.
            for (int c = firstCol; c <= lastCol; ++c)
                cells.push_back({c, r, m_grid.TextMatrix(r, c), m_grid.TextMatrix(r, c)});
            // Going upwards, each row is put in front, which gives the ascending order that
            // CGridCommand needs for deleting and inserting again.
            rows.insert(rows.begin(), r);
            DeleteRow(r);
            continue;
        }
        for (int c = firstCol; c <= lastCol; ++c) {
            if (!IsCellEditable(r, c))
                continue;
            cells.push_back({c, r, QString(), m_grid.TextMatrix(r, c)});
            m_grid.SetTextMatrix(r, c, QString());
            UpdateItemFromCell(r, c);
        }
    }
    PushGridCommand(emGridRowsDeleted, std::move(rows), std::move(cells));
    CheckRows(-1);
    NumberRows(r1);
    ClearRowSelection();
}

// ---- Sorting and numbering ---------------------------------------------------------------------------

void CGridTable::SortOnHeader(int col)
{
    // The direction flips with each sort, whichever column is chosen.
    if (col <= 0 || col >= m_grid.Cols())
        return;
    CWaitCursor wait;
    m_bSortAscending = !m_bSortAscending;
    // Sorting stops at the last row with text in this column, so blank rows at the end stay at the
    // end instead of moving to the top.
    int last = 1;
    for (int r = m_grid.Rows() - 1; r > 1; --r)
        if (!m_grid.TextMatrix(r, col).isEmpty()) {
            last = r;
            break;
        }
    if (m_grid.Rows() <= 1)
        return;
    // The selection sets the range to sort and also the current column, which CompareRows reads
    // back as its key.
    m_grid.Select(1, col, last, m_grid.Cols() - 1);
    SortByColumn(col);
    // Recorded commands hold row numbers from before the sort and would write into the wrong rows.
    m_undo.Clear();
    NumberRows(1);
    ClearRowSelection();
    // The rows have moved in the grid alone so far; the table's data is brought in line with them
    // here.
    UpdateDataFromGrid();
    m_grid.Select(1, std::max(1, m_grid.FixedCols()));
}

// Compares the sort keys made from the two addresses rather than the texts shown. A result of 1
// puts row1 after row2: a greater key gives 1 when ascending and -1 when descending.
int CGridTable::CompareRows(int row1, int row2)
{
    const int col = m_grid.Col();
    QString k1 = m_grid.TextMatrix(row1, col), k2 = m_grid.TextMatrix(row2, col);
    g_MakeElemSortKey(k1);
    g_MakeElemSortKey(k2);
    if (k1 == k2)
        return 0;
    const bool greater = k1 > k2;
    return greater == m_bSortAscending ? 1 : -1;
}

void CGridTable::WriteRowNumbers(int fromRow)
{
    // Starts at row 1 at the earliest, so that the header's first cell is not overwritten, and
    // runs to the end because every row below an insertion or deletion has a new number.
    for (int r = std::max(1, fromRow); r < m_grid.Rows(); ++r)
        m_grid.SetTextMatrix(r, 0, QStringLiteral(" %1 ").arg(r));
}
