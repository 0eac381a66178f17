/*
 * Keeps the local variable pane and the program's variable list in step: grid row r shows list
 * item r - 1, row 0 being the header. An edit enters at OnAfterEdit and passes through
 * UpdateItemFromCell into the item; name, kind and type edits then have the list checked or given
 * addresses again, and the results are written back to the grid. A row's check bits live both in
 * the item and in a hidden column, and the marks on name and comment are drawn from them. CanEdit
 * guards the row commands and edit events and is 0 without a list, so the code behind it uses
 * m_pList untested.
 */
#include "tables/lvtgrid.h"
#include "app/project/programlocals.h"
#include "extlib/gorlen/lvtlist.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"
#include "tables/gvtgrid.h"
#include "tables/tableenv.h"

namespace {
const QStringList& Kinds()
{
    // UpdateItemFromCell compares with these words exactly, so "in" or "Temp" is not taken.
    static const QStringList k = {QStringLiteral("IN"), QStringLiteral("IN_OUT"), QStringLiteral("OUT"), QStringLiteral("TEMP")};
    return k;
}
const QStringList& Types()
{
    static const QStringList t = {QStringLiteral("BOOL"), QStringLiteral("INT"), QStringLiteral("DINT"), QStringLiteral("REAL")};
    return t;
}
// A drop-down list of the string table without its closing separator (which would add an empty
// choice).
QString ListText(UINT id)
{
    QString list = g_LoadString(id);
    // "A|B||" becomes "A|B"; an empty text ends the loop at once.
    while (list.endsWith(u'|'))
        list.chop(1);
    return list;
}
}  // namespace

CLVTGrid::CLVTGrid(CFlexGridModel& grid, CTableEnv& env) : CGridTable(grid, env) { m_nCheckCol = colCheck; }

void CLVTGrid::InitialUpdate()
{
    CFlexGridModel& g = m_grid;
    SetUpGrid(62197, 6);
    g.SetColComboList(colKind, ListText(62195));
    g.SetColComboList(colType, ListText(62196));
    static const int widths[] = {1600, 1600, 1600, 1200, 2400, 0};
    for (int c = 0; c < 6; ++c)
        g.SetColWidth(c, widths[c]);
    g.SetColHidden(colCheck, true);
    FillGrid();
    OnCellEntered();
}

// Set the list first: without one the kind is not even stored. Only the kind cells are rewritten
// here, not the addresses.
void CLVTGrid::SetPOUKind(int kind)
{
    if (!m_pList)
        return;
    m_nPOUKind = kind;
    if (kind == emPOUMain || kind == emPOUInterrupt || kind == emPOUNone)
        m_pList->ReSetIOTypeToTEMP();
    // Both bounds are needed because SetLVTList does not refill the grid, so the grid and the list
    // may differ in length.
    for (int r = 1; r < m_grid.Rows() && r - 1 < m_pList->GetCount(); ++r)
        m_grid.SetTextMatrix(r, colKind, m_pList->GetAt(r - 1)->GetIOTypeStr());
}

void CLVTGrid::SetReadOnly(bool on)
{
    m_bReadOnly = on;
    OnCellEntered();
}

void CLVTGrid::SetMonitoring(bool on)
{
    m_bMonitoring = on;
    OnCellEntered();
}

void CLVTGrid::SetOnlineModify(int on)
{
    m_nOnlineModify = on;
    OnCellEntered();
}

int CLVTGrid::CanEdit() { return m_pList && !m_bReadOnly && !m_bMonitoring && !m_nOnlineModify ? 1 : 0; }

int CLVTGrid::IsCellEditable(int, int col) { return col == colName || col == colComment ? 1 : 0; }

// Kind is left out, and AcceptsPaste goes by the same columns. A kind change has to reorder the
// list, which only OnAfterEdit does.
int CLVTGrid::IsColumnCopyable(int col, int) { return col == colName || col == colType || col == colComment ? 1 : 0; }

// An empty or non-numeric cell gives 0, so a row whose check cell was never filled counts as
// having no check bits.
quint32 CLVTGrid::RowCheck(int row) const { return m_grid.TextMatrix(row, colCheck).toUInt(); }

void CLVTGrid::FillKindAndType(int row)
{
    const CLVTItem* item = m_pList->GetAt(row - 1);
    if (!item)
        return;
    m_grid.SetTextMatrix(row, colKind, item->GetIOTypeStr());
    m_grid.SetTextMatrix(row, colType, item->GetDataTypeStr());
}

void CLVTGrid::FillGrid()
{
    const CKeepCursor keep(m_grid);
    const bool redraw = m_grid.Redraw();
    m_grid.SetRedraw(false);
    // The old value is kept and put back, not simply set to true, so a caller that has already
    // turned recording off finds it still off.
    const bool recording = m_bRecordUndo;
    m_bRecordUndo = false;
    // Drops every variable row first; with no list the grid stays at its header alone.
    m_grid.SetRows(1);
    if (m_pList) {
        // An empty table shows one empty row to type into.
        if (m_pList->GetCount() == 0 && CanEdit())
            m_pList->AddElemToEnd(1);
        m_grid.SetRows(m_pList->GetCount() + 1);
        for (int c = 1; c < m_grid.Cols(); ++c)
            m_grid.SetColAlignment(c, CFlexGridModel::AlignLeftBottom);
        for (int r = 1; r < m_grid.Rows(); ++r) {
            const CLVTItem* item = m_pList->GetAt(r - 1);
            m_grid.SetTextMatrix(r, colAddress, item->GetAddress());
            m_grid.SetTextMatrix(r, colName, item->GetValueName());
            FillKindAndType(r);
            m_grid.SetTextMatrix(r, colCheck, QString::number(item->GetCheckResult()));
            m_grid.SetTextMatrix(r, colComment, item->GetComment());
            ShowCellCheck(r, colName, int(item->GetCheckResult()));
            ShowCellCheck(r, colComment, int(item->GetCheckResult()));
        }
    }
    m_bRecordUndo = recording;
    m_grid.SetRedraw(redraw);
}

// Bits 0x0F belong to the name and 0x10 to the comment. A result of 0x12 therefore marks both
// cells: the name for 0x02 and the comment for 0x10. Other columns are never marked here.
void CLVTGrid::ShowCellCheck(int row, int col, int result)
{
    if (col == colName)
        MarkCell(row, col, (quint32(result) & 0x0F) != 0, VariableCheckText(quint32(result), 0x0F, true));
    else if (col == colComment)
        MarkCell(row, col, (quint32(result) & emCommentLong) != 0, VariableCheckText(quint32(result), emCommentLong, true));
}

// ---- Rows --------------------------------------------------------------------------------------------

void CLVTGrid::AppendRows(int n)
{
    if (!m_pList || n <= 0)
        return;
    // Taken before the grid grows, as the first new row: with a header and 3 variables it is 4,
    // and appending 2 fills rows 4 and 5. Neither the list's limit nor undo is handled here;
    // OnRowAppend does both for its own row.
    const int first = m_grid.Rows();
    m_pList->AddElemToEnd(n);
    m_grid.SetRows(m_pList->GetCount() + 1);
    for (int r = first; r < m_grid.Rows(); ++r)
        FillKindAndType(r);
}

void CLVTGrid::DeleteRow(int row)
{
    if (!m_pList || row < 1 || row >= m_grid.Rows())
        return;
    // The item and the grid row go together; removing just one would shift every later row onto
    // the wrong variable.
    m_pList->RemoveAt(row - 1);
    m_grid.RemoveItem(row);
}

void CLVTGrid::InsertRow(int row)
{
    // A row equal to Rows() is allowed and inserts after the last variable. A refusal is silent
    // here; OnRowInsert asks the list beforehand so that it can show the message.
    if (!m_pList || row < 1 || row > m_grid.Rows() || !m_pList->CanInsertLine(row - 1))
        return;
    if (m_bRecordUndo)
        PushGridCommand(emGridRowsInserted, {row}, {});
    m_pList->AddElemAt(row - 1);
    m_grid.AddItem(QString(), row);
    FillKindAndType(row);
}

// Copies the cells into the items as they stand, check bits included, without running any check
// again.
void CLVTGrid::UpdateDataFromGrid()
{
    if (!m_pList)
        return;
    for (int r = 1; r < m_grid.Rows() && r - 1 < m_pList->GetCount(); ++r) {
        CLVTItem* item = m_pList->GetAt(r - 1);
        item->SetAddress(m_grid.TextMatrix(r, colAddress));
        item->SetValueName(m_grid.TextMatrix(r, colName));
        item->SetIOTypeStr(m_grid.TextMatrix(r, colKind));
        item->SetDataTypeStr(m_grid.TextMatrix(r, colType));
        item->SetCheckResult(RowCheck(r));
        item->SetComment(m_grid.TextMatrix(r, colComment));
    }
}

// ---- Checks ------------------------------------------------------------------------------------------

void CLVTGrid::UpdateItemFromCell(int row, int col)
{
    // The check methods below use the item without testing it, so a row outside the list has to
    // stop here.
    if (!m_pList || row < 1 || row - 1 >= m_pList->GetCount())
        return;
    CLVTItem* item = m_pList->GetAt(row - 1);
    switch (col) {
    case colName: CheckName(row); break;
    case colComment: CheckComment(row); break;
    case colCheck: item->SetCheckResult(RowCheck(row)); break;  // a row restored by undo
    case colKind:
    case colType: {
        // Only the words of the drop-down lists are taken; anything else shows the item's again.
        const QString text = m_grid.TextMatrix(row, col);
        if (col == colKind && Kinds().contains(text))
            item->SetIOTypeStr(text);
        else if (col == colType && Types().contains(text))
            item->SetDataTypeStr(text);
        else
            FillKindAndType(row);
        break;
    }
    default: break;
    }
}

// Judges only the name itself. The duplicate bit 0x01 depends on the other rows and is carried
// over until CheckRows runs: a stored 0x11 with a well-formed name stays 0x11, keeping the comment
// bit as well.
void CLVTGrid::CheckName(int row)
{
    const QString name = m_grid.TextMatrix(row, colName);
    const quint32 r = g_CheckVarName(name, m_env, RowCheck(row));
    m_grid.SetTextMatrix(row, colCheck, QString::number(r));
    CLVTItem* item = m_pList->GetAt(row - 1);
    item->SetCheckResult(r);
    item->SetValueName(name);
    ShowCellCheck(row, colName, int(r));
}

void CLVTGrid::CheckComment(int row)
{
    const QString comment = m_grid.TextMatrix(row, colComment);
    quint32 r = RowCheck(row);
    // Exactly 40 characters pass and 41 set the bit; the name bits are left alone either way.
    r = comment.size() > 40 ? (r | emCommentLong) : (r & ~quint32(emCommentLong));
    m_grid.SetTextMatrix(row, colCheck, QString::number(r));
    CLVTItem* item = m_pList->GetAt(row - 1);
    item->SetCheckResult(r);
    item->SetComment(comment);
    ShowCellCheck(row, colComment, int(r));
}

void CLVTGrid::ShowAddressMessage(const QString& message) const
{
    if (!message.isEmpty())
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}

void CLVTGrid::CheckRows(int row)
{
    if (!m_pList)
        return;
    // One new name can make or end a duplicate in another row, so the whole list is checked and
    // every row is written again, not just the edited one.
    m_pList->CheckNameUnique();
    const QString message = m_pList->ReAssignAddress(0, m_env.Hardware(), row);
    const bool redraw = m_grid.Redraw();
    m_grid.SetRedraw(false);
    for (int r = 1; r < m_grid.Rows() && r - 1 < m_pList->GetCount(); ++r) {
        const CLVTItem* item = m_pList->GetAt(r - 1);
        m_grid.SetTextMatrix(r, colCheck, QString::number(item->GetCheckResult()));
        m_grid.SetTextMatrix(r, colName, item->GetValueName());
        ShowCellCheck(r, colName, int(item->GetCheckResult()));
        m_grid.SetTextMatrix(r, colAddress, item->GetAddress());
    }
    m_grid.SetRedraw(redraw);
    // Shown last, once the redraw state is back, so that the message does not hold up a grid that
    // is not painting.
    ShowAddressMessage(message);
}

// ---- Grid events -------------------------------------------------------------------------------------

void CLVTGrid::OnCellEntered()
{
    m_strOldText = m_grid.Text();
    const int col = m_grid.Col();
    bool edit = CanEdit() != 0;
    // Addresses are given by the list and the check column is internal, so neither is ever typed
    // into.
    if (col == colCheck || col == colAddress)
        edit = false;
    else if (col == colKind)
        edit = edit && m_nPOUKind == emPOUSubroutine;
    m_grid.SetEditable(edit ? CFlexGridModel::EditKbdMouse : CFlexGridModel::EditNone);
    m_grid.SetEditMaxLength(col == colName ? 16 : col == colComment ? 40 : 128);
}

void CLVTGrid::OnMouseDown(int button, int, int, int)
{
    if (button != 1 || !CanEdit())
        return;
    const int row = m_grid.MouseRow(), col = m_grid.MouseCol();
    // Column 0, the address, serves as the row header: a click there selects the whole row, while
    // a click on any other cell returns to free selection.
    if (row > 0 && col == 0) {
        m_grid.SetSelectionMode(CFlexGridModel::SelByRow);
        m_grid.SetRowSel(row);
    } else if (row == 0 && col > 0) {
        m_grid.SetSelectionMode(CFlexGridModel::SelFree);
        ClearRowSelection();
    } else if (row > 0) {
        m_grid.SetSelectionMode(CFlexGridModel::SelFree);
    }
}

void CLVTGrid::OnDblClick()
{
    if (!CanEdit())
        return;
    const int row = m_grid.Row(), col = m_grid.Col();
    if (row > 0 && col != colAddress && col != colKind)
        ClearCellMark(row, col);
}

// Setting key to 0 swallows the key, so the grid does not also move the cursor after it was placed
// here.
void CLVTGrid::OnKeyDown(int& key, int)
{
    if (!CanEdit()) {
        // Down is the append key of the pane: read-only, it does nothing (the other keys move).
        if (key == Qt::Key_Down)
            key = 0;
        return;
    }
    const int row = m_grid.Row(), col = m_grid.Col();
    const int last = m_grid.Rows() - 1;
    if (key == Qt::Key_Down && row == last) {
        OnRowAppend();
        // OnRowAppend may refuse at the list's limit, and then the row count has not grown and the
        // cursor must stay.
        if (m_grid.Rows() - 1 > last)
            m_grid.SetRowCol(row + 1, col);
        key = 0;
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (col != colComment) {
            // A subroutine's parameters are chosen in the kind column, so Enter stops there;
            // elsewhere every variable is TEMP and Enter passes over it.
            const bool kindChosen = m_nPOUKind == emPOUSubroutine;
            // Outside a subroutine Enter goes from name (1) straight to type (3); otherwise it
            // moves one column on.
            m_grid.SetRowCol(row, col == colName && !kindChosen ? colType : col + 1);
        } else {
            if (row == last)
                OnRowAppend();
            if (row + 1 < m_grid.Rows())
                m_grid.SetRowCol(row + 1, colName);
        }
        key = 0;
    } else if (key == Qt::Key_Tab && row == last && col == colComment) {
        // Tab past the last comment goes on into a new variable, as Enter does.
        OnRowAppend();
        if (row + 1 < m_grid.Rows())
            m_grid.SetRowCol(row + 1, colName);
        key = 0;
    }
    m_grid.SetSelectionMode(CFlexGridModel::SelFree);
}

void CLVTGrid::OnAfterEdit(int row, int col)
{
    if (!CanEdit() || row < 1 || row - 1 >= m_pList->GetCount())
        return;
    // Trimmed and written back before the checks, which read the cell, so outer spaces do not
    // count towards a comment's 40 characters.
    const QString text = m_grid.TextMatrix(row, col).trimmed();
    m_grid.SetTextMatrix(row, col, text);
    CLVTItem* item = m_pList->GetAt(row - 1);
    // Choosing the same kind again ends here silently, without clearing undo or reordering. A kind
    // the list refuses is put back too, but with a message.
    if (col == colKind && (text == item->GetIOTypeStr() || !m_pList->CanModifyIO(row - 1, text))) {
        const bool refused = text != item->GetIOTypeStr();
        m_grid.SetTextMatrix(row, colKind, item->GetIOTypeStr());
        if (refused)
            AfxMessageBox(62295, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Must come before the switch: CheckRows, ReArrange and ReAssignAddress work on the list, so
    // the item needs its new value by then.
    UpdateItemFromCell(row, col);
    switch (col) {
    case colName:
        RecordCellEdit();
        CheckRows(row);
        break;
    case colComment: RecordCellEdit(); break;
    case colKind: {
        // A kind change reorders and readdresses the whole list: it cannot be undone.
        m_undo.Clear();
        SetModified();
        UpdateDocTitle();
        // The cursor stays on the variable the user changed, wherever the reordering puts it:
        // the variables of one kind keep their order, after those of the kinds before.
        int sameKindBefore = 0;
        // Counted before ReArrange, while row - 1 is still the variable's old place. With IN, OUT,
        // TEMP, TEMP and row 4 changed to IN, the count is 1; afterwards the first IN is item 0,
        // so the cursor goes to row 0 + 1 + 1 = 2.
        for (int i = 0; i < row - 1; ++i)
            sameKindBefore += m_pList->GetAt(i)->GetIOTypeStr() == text ? 1 : 0;
        m_pList->ReArrange();
        const QString message = m_pList->ReAssignAddress(0, m_env.Hardware(), -1);
        int first = 0;
        while (first < m_pList->GetCount() && m_pList->GetAt(first)->GetIOTypeStr() != text)
            ++first;
        {
            // The block ends the keeper's life before the message is shown.
            CKeepCursor keep(m_grid);
            keep.SetRow(first + sameKindBefore + 1);
            FillGrid();
        }
        ShowAddressMessage(message);
        break;
    }
    case colType: {
        RecordCellEdit();
        // The new type can change the addresses of other variables too, so the whole grid is
        // filled again.
        const QString message = m_pList->ReAssignAddress(0, m_env.Hardware(), row);
        FillGrid();
        ShowAddressMessage(message);
        break;
    }
    default: break;
    }
}

// ---- Commands ----------------------------------------------------------------------------------------

void CLVTGrid::OnRowInsert()
{
    if (!CanEdit())
        return;
    // With the header row selected, the new variable goes in at row 1.
    const int row = std::max(1, m_grid.RowSel());
    if (!m_pList->CanInsertLine(row - 1)) {
        AfxMessageBox(62295, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    InsertRow(row);
}

void CLVTGrid::OnRowAppend()
{
    if (!CanEdit())
        return;
    if (!m_pList->CanAddLine(1)) {
        AfxMessageBox(62294, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    AppendRows(1);
    // AppendRows records nothing itself, so the command is pushed here, after the append, when the
    // last row is the new one. InsertRow, by contrast, records its own.
    PushGridCommand(emGridRowsAppended, {m_grid.Rows() - 1}, {});
}

void CLVTGrid::OnRowDelete()
{
    if (CanEdit())
        DeleteSelectedRows(colAddress, colCheck);
}

// The list keeps a variable it protects: its name and comment are emptied.
bool CLVTGrid::KeepsRow(int row) { return !m_pList->CanDelLine(row - 1); }

void CLVTGrid::OnEditPaste() { PasteClipRange(); }

// 0 means the rows fit; otherwise the result is the id of the message OnRowAppend shows for a full
// list.
UINT CLVTGrid::AppendRefusal(int rows) { return m_pList->CanAddLine(rows) ? 0 : 62294; }

// The text itself is not judged here; an unknown type word is turned down in UpdateItemFromCell.
bool CLVTGrid::AcceptsPaste(int, int col, const QString&) { return IsColumnCopyable(col, col); }

void CLVTGrid::OnTableChanged()
{
    // A negative id means there is no program file to report, so nobody is told.
    if (const int id = GetDocFileId(); id >= 0)
        CLocalVarsWatch::Tell(id);
}
