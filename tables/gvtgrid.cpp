/*
 * Shows the global variables in a grid for editing and keeps the list behind it in step. On tab 0,
 * grid row r stands for list item r - 1, and a hidden column holds the item's check bits as
 * decimal text. The other tabs show system elements of one register each, read-only. A typed edit
 * runs from grid to list: the cell is checked, bits and text are stored in both, and a uniqueness
 * pass over the list is written back to the grid. A CSV import runs the other way, building the
 * list first and filling the grid from it once.
 */
#include "tables/gvtgrid.h"
#include "app/project/fileproblem.h"
#include "extlib/gorlen/csvdatamanager.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/gorlen/gvtcheck.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"
#include "tables/tableenv.h"
#include <QFileInfo>
#include <QSet>

namespace {
// Data type bits of a global variable, from its element area.
unsigned DataTypeOfAddress(const QString& address)
{
    // The order of the tests decides the result. A K group gives 16 when its Kn is above 4 and 4
    // otherwise, so Kn 5 gives 16 and Kn 4 gives 4; a Kn that does not read as a number counts as
    // 0 and gives 4. A bit of a word, or a register in the list below, gives 1, and whatever is
    // left gives 4.
    const CSymbolNameParser p(address);
    if (p.GetSymType() == emSymKGroup || p.GetSymType() == emSymKGroupIndexed)
        return p.GetKn().toInt() > 4 ? 16 : 4;
    if (p.GetSymType() == emSymWordBit)
        return 1;
    static const QStringList bits = {"X", "Y", "M", "S", "T", "C", "SM", "LM"};
    return bits.contains(p.GetRegName()) ? 1 : 4;
}
}

quint32 g_CheckVarName(const QString& name, const CTableEnv& env, quint32 current)
{
    // An empty name skips the keyword lookup. The caller's present bits go in with the name, and
    // callers store the returned value as the whole check result of the row.
    return gvtcheck::NameBits(name, !name.isEmpty() && env.IsKeyword(name), current);
}

CGVTGrid::CGVTGrid(CFlexGridModel& grid, CTableEnv& env) : CGridTable(grid, env) { m_nCheckCol = colCheck; }

CGVTList* CGVTGrid::List() const { return m_env.GlobalVars(); }

void CGVTGrid::InitialUpdate()
{
    CFlexGridModel& g = m_grid;
    // A table opened while monitoring or modifying online is read-only from the start.
    m_bMonitoring = m_env.IsMonitoring();
    // Both flags must be set before the grid is filled and the first cell entered, because CanEdit
    // reads them to decide whether the cells open for typing.
    m_nOnlineModify = m_env.IsOnlineModify() ? 1 : 0;
    SetUpGrid(62198, 5);
    g.SetColWidth(colNumber, 800);
    g.SetColWidth(colName, 1800);
    g.SetColWidth(colAddress, 1800);
    g.SetColWidth(colCheck, 0);
    g.SetColHidden(colCheck, true);
    BuildTabs();
    FillGrid();
    OnCellEntered();
}

void CGVTGrid::BuildTabs()
{
    // Keys and captions are parallel lists indexed by tab number, so they must grow together. Tab
    // 0 holds the variables and is never looked up by its key; without system elements it is the
    // only tab.
    m_tabCaptions = {g_LoadString(64345)};
    m_arrTabKeys = {m_tabCaptions.front()};
    const CGVTList* sys = m_env.SysElems();
    if (!sys)
        return;
    // The registers of the system elements, in the order of a small string hash of 17 buckets
    // (the most recently added first within a bucket), so the tabs keep their familiar order.
    std::vector<QStringList> buckets(17);
    QSet<QString> seen;
    for (int i = 0; i < sys->GetCount(); ++i) {
        const CSymbolNameParser p(sys->GetAt(i).GetAddress());
        // Only plain elements give a tab, and each register gives just one however many of its
        // elements are listed.
        if (p.GetSymType() != emSymElem || seen.contains(p.GetRegName()))
            continue;
        seen.insert(p.GetRegName());
        // For example, SD gives 83 * 33 + 68 = 2807 and bucket 2, SM gives 2816 and bucket 11, so
        // the SD tab comes before the SM tab.
        unsigned h = 0;
        for (QChar c : p.GetRegName())
            h = h * 33 + c.unicode();
        buckets[h % 17].prepend(p.GetRegName());
    }
    for (const QStringList& b : buckets)
        for (const QString& reg : b) {
            m_arrTabKeys << reg;
            m_tabCaptions << g_FormatString(64346, {reg});
        }
}

void CGVTGrid::SetTab(int tab)
{
    if (tab < 0 || tab >= m_arrTabKeys.size())
        return;
    // The tab is stored before the fill because FillGrid chooses its source, the variables or the
    // system elements, from it.
    m_nTab = tab;
    m_grid.SetEditable(tab == 0 && CanEdit() ? CFlexGridModel::EditKbdMouse : CFlexGridModel::EditNone);
    FillGrid();
}

// The one test the editing commands share: only the variable tab, and neither while monitoring nor
// during an online change.
int CGVTGrid::CanEdit() { return m_nTab == 0 && !m_bMonitoring && !m_nOnlineModify ? 1 : 0; }

// Answers for the column and the tab alone; monitoring and online change are left to CanEdit.
int CGVTGrid::IsCellEditable(int, int col) { return m_nTab == 0 && col != colNumber && col != colCheck ? 1 : 0; }

int CGVTGrid::IsColumnCopyable(int col, int) { return col != colNumber && col != colCheck ? 1 : 0; }

// An empty cell or one that is not a number reads as 0, that is, no check bit set.
quint32 CGVTGrid::RowCheck(int row) const { return m_grid.TextMatrix(row, colCheck).toUInt(); }

// Copies the item as it stands, with the bits it already carries; nothing is checked anew. Each of
// the three text cells has its mark set or cleared, so a reused row does not keep an old mark.
void CGVTGrid::FillRow(int row, const CGVTItem& item)
{
    m_grid.SetTextMatrix(row, colCheck, QString::number(item.GetCheckResult()));
    m_grid.SetTextMatrix(row, colName, item.GetName());
    m_grid.SetTextMatrix(row, colAddress, item.GetAddress());
    m_grid.SetTextMatrix(row, colComment, item.GetComment());
    for (int c : {colName, colAddress, colComment})
        ShowCellCheck(row, c, int(item.GetCheckResult()));
}

void CGVTGrid::FillGrid()
{
    // Must be created before the rows are cut to the header below, since it takes the cursor and
    // scroll position from the grid as it is now and restores them when the method ends.
    const CKeepCursor keep(m_grid);
    const bool redraw = m_grid.Redraw();
    m_grid.SetRedraw(false);
    // Undo recording is off during the fill and then returns to its former state, not simply to
    // on, so a caller that had switched it off keeps it off.
    const bool recording = m_bRecordUndo;
    m_bRecordUndo = false;
    m_grid.SetRows(1);
    if (m_nTab != 0) {
        // A system tab: the system elements of its register, read-only.
        const CGVTList* sys = m_env.SysElems();
        const QString key = m_arrTabKeys.value(m_nTab);
        int row = 1;
        for (int i = 0; sys && i < sys->GetCount(); ++i) {
            if (CSymbolNameParser(sys->GetAt(i).GetAddress()).GetRegName() != key)
                continue;
            // The number of matching elements is not known beforehand, so the grid grows by one
            // row for each match.
            m_grid.SetRows(row + 1);
            FillRow(row++, sys->GetAt(i));
        }
    } else if (CGVTList* list = List()) {
        // An empty table shows one empty row to type into.
        if (list->GetCount() == 0)
            list->AddElemToEnd(1);
        // One row more than there are variables, for the header in row 0. Variable i goes to row i
        // + 1, and the other methods rely on this when they use row - 1 as the list index.
        m_grid.SetRows(list->GetCount() + 1);
        for (int i = 0; i < list->GetCount(); ++i)
            FillRow(i + 1, list->GetAt(i));
    }
    for (int c = 1; c < m_grid.Cols(); ++c)
        m_grid.SetColAlignment(c, CFlexGridModel::AlignLeftCenter);
    WriteRowNumbers(1);
    m_bRecordUndo = recording;
    m_grid.SetRedraw(redraw);
}

void CGVTGrid::ShowCellCheck(int row, int col, int result)
{
    // Each column shows only its own share of the bits. A result of 0x21 marks the name (0x01) and
    // the address (0x20) but leaves the comment, bit 0x40, unmarked. Other columns have no mark.
    quint32 mask = 0;
    switch (col) {
    case colName: mask = 0x0F; break;
    case colAddress: mask = 0x30; break;
    case colComment: mask = 0x40; break;
    default: return;
    }
    MarkCell(row, col, (quint32(result) & mask) != 0, VariableCheckText(quint32(result), mask, false));
}

void CGVTGrid::SortByColumn(int col)
{
    m_grid.SetSort(col == colAddress ? CFlexGridModel::SortCustom
                                     : (m_bSortAscending ? CFlexGridModel::SortGenericAscending : CFlexGridModel::SortGenericDescending));
}

// ---- Rows --------------------------------------------------------------------------------------------

void CGVTGrid::AppendRows(int n)
{
    CGVTList* list = List();
    if (!list || n <= 0)
        return;
    // The old row count is the index of the first new row. With 3 variables the grid has 4 rows;
    // appending 2 fills rows 4 and 5. The new row count comes from the list rather than from n, so
    // grid and list agree. No undo step is filed here; that is left to the caller.
    const int first = m_grid.Rows();
    list->AddElemToEnd(n);
    m_grid.SetRows(list->GetCount() + 1);
    for (int r = first; r < m_grid.Rows(); ++r)
        FillRow(r, list->GetAt(r - 1));
    WriteRowNumbers(first);
}

void CGVTGrid::DeleteRow(int row)
{
    CGVTList* list = List();
    if (!list || row < 1 || row >= m_grid.Rows())
        return;
    // List and grid must lose the same row together, or every later row would point at the wrong
    // variable. The rows below move up, so numbering is rewritten from this row on.
    list->RemoveAt(row - 1);
    m_grid.RemoveItem(row);
    WriteRowNumbers(row);
}

void CGVTGrid::InsertRow(int row)
{
    CGVTList* list = List();
    // A row equal to the row count is allowed and inserts after the last variable; row 0, the
    // header, is not.
    if (!list || row < 1 || row > m_grid.Rows())
        return;
    // Filed only while recording is on, so the insertion can also be carried out without creating
    // a new undo step.
    if (m_bRecordUndo)
        PushGridCommand(emGridRowsInserted, {row}, {});
    list->InsertElemAt(row - 1);
    m_grid.AddItem(QString(), row);
    FillRow(row, list->GetAt(row - 1));
    WriteRowNumbers(row);
}

void CGVTGrid::UpdateDataFromGrid()
{
    CGVTList* list = List();
    if (!list || m_nTab != 0)
        return;
    // Stops at the shorter of grid and list. Check bits are taken over from the hidden column
    // without a new check, while the data type, which has no column, is worked out from the
    // address.
    for (int r = 1; r < m_grid.Rows() && r - 1 < list->GetCount(); ++r) {
        CGVTItem* item = list->GetItem(r - 1);
        item->SetCheckResult(RowCheck(r));
        item->SetName(m_grid.TextMatrix(r, colName));
        item->SetAddress(m_grid.TextMatrix(r, colAddress));
        item->SetComment(m_grid.TextMatrix(r, colComment));
        item->SetDataType(DataTypeOfAddress(item->GetAddress()));
    }
}

// ---- Checks ------------------------------------------------------------------------------------------

void CGVTGrid::UpdateItemFromCell(int row, int col)
{
    // On a system tab the row numbers belong to system elements, so going on would change an
    // unrelated variable that happens to have the same index.
    if (row < 1 || !List() || row - 1 >= List()->GetCount() || m_nTab != 0)
        return;
    switch (col) {
    case colName: CheckName(row); break;
    case colAddress: CheckAddress(row); break;
    case colComment: CheckComment(row); break;
    default: break;
    }
}

void CGVTGrid::CheckName(int row)
{
    const QString name = m_grid.TextMatrix(row, colName);
    // Starts from the row's present bits and stores the result in both the hidden cell and the
    // item, which must hold the same value because later checks read the cell and RewriteColumn
    // reads the item.
    const quint32 r = g_CheckVarName(name, m_env, RowCheck(row));
    m_grid.SetTextMatrix(row, colCheck, QString::number(r));
    CGVTItem* item = List()->GetItem(row - 1);
    item->SetCheckResult(r);
    item->SetName(name);
    ShowCellCheck(row, colName, int(r));
}

quint32 CGVTGrid::CheckAddressText(QString& text, quint32 r) const { return gvtcheck::AddressBits(text, m_env.Hardware(), r); }

quint32 CGVTGrid::CheckCommentText(const QString& comment, quint32 r) { return gvtcheck::CommentBits(comment, r); }

void CGVTGrid::CheckAddress(int row)
{
    QString text = m_grid.TextMatrix(row, colAddress);
    const quint32 r = CheckAddressText(text, RowCheck(row));
    // The check takes the text by reference and may hand back another spelling, so the cell and
    // the item both get the text as it is after the check. The data type follows from that same
    // text.
    m_grid.SetTextMatrix(row, colAddress, text);
    m_grid.SetTextMatrix(row, colCheck, QString::number(r));
    CGVTItem* item = List()->GetItem(row - 1);
    item->SetCheckResult(r);
    item->SetAddress(text);
    item->SetDataType(DataTypeOfAddress(text));
    ShowCellCheck(row, colAddress, int(r));
}

void CGVTGrid::CheckComment(int row)
{
    const QString comment = m_grid.TextMatrix(row, colComment);
    const quint32 r = CheckCommentText(comment, RowCheck(row));
    m_grid.SetTextMatrix(row, colCheck, QString::number(r));
    CGVTItem* item = List()->GetItem(row - 1);
    item->SetCheckResult(r);
    item->SetComment(comment);
    ShowCellCheck(row, colComment, int(r));
}

// Brings bits and text from the list back to the grid after a uniqueness pass. All rows are
// rewritten, since an edit in one row can change the result of another that holds the same text.
// Call it only with colName or colAddress: any other column would be given the address.
void CGVTGrid::RewriteColumn(int col)
{
    CGVTList* list = List();
    for (int r = 1; list && r < m_grid.Rows() && r - 1 < list->GetCount(); ++r) {
        const CGVTItem& item = list->GetAt(r - 1);
        m_grid.SetTextMatrix(r, colCheck, QString::number(item.GetCheckResult()));
        m_grid.SetTextMatrix(r, col, col == colName ? item.GetName() : item.GetAddress());
        ShowCellCheck(r, col, int(item.GetCheckResult()));
    }
}

// The argument is ignored and the whole table is compared, because a duplicate can stand in any
// row.
void CGVTGrid::CheckRows(int)
{
    CGVTList* list = List();
    if (!list || m_nTab != 0)
        return;
    list->CheckNameUnique();
    list->CheckAddressUnique();
    RewriteColumn(colName);
    RewriteColumn(colAddress);
}

// ---- Grid events -------------------------------------------------------------------------------------

void CGVTGrid::OnAfterEdit(int row, int col)
{
    if (!CanEdit())
        return;
    // Trimming comes first so that the check and the list get the trimmed text: " Pump " is stored
    // as "Pump".
    m_grid.SetTextMatrix(row, col, m_grid.TextMatrix(row, col).trimmed());
    RecordCellEdit();
    UpdateItemFromCell(row, col);
    if (col == colName) {
        List()->CheckNameUnique();
        RewriteColumn(colName);
    } else if (col == colAddress) {
        List()->CheckAddressUnique();
        RewriteColumn(colAddress);
    }
}

void CGVTGrid::OnCellEntered()
{
    if (m_nTab != 0) {
        m_grid.SetEditable(CFlexGridModel::EditNone);
        return;
    }
    // The text is kept on entry because it is what the cell held before any edit. The fills call
    // this method again for the same reason: the text under the cursor may have changed.
    m_strOldText = m_grid.Text();
    const int col = m_grid.Col();
    m_grid.SetEditable(col != colCheck && CanEdit() ? CFlexGridModel::EditKbdMouse : CFlexGridModel::EditNone);
    // These limits apply to typing in the cell editor: 16 characters for a name, 40 for a comment
    // and 128 otherwise.
    m_grid.SetEditMaxLength(col == colName ? 16 : col == colComment ? 40 : 128);
}

void CGVTGrid::OnKeyDown(int& key, int)
{
    if (!CanEdit() || m_grid.Editable() == CFlexGridModel::EditNone)
        return;
    const int row = m_grid.Row(), col = m_grid.Col();
    // Down in the last row adds a variable and moves onto it: with 6 grid rows and the cursor in
    // row 5, the new row is 6. Setting the key to 0 uses it up, so the grid does not move the
    // cursor a second time.
    if (key == Qt::Key_Down && row == m_grid.Rows() - 1) {
        OnRowAppend();
        m_grid.SetRowCol(row + 1, col);
        key = 0;
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter walks along the row and from the comment goes to the name in the next row,
        // appending one first if there is none, as the target row must exist before the cursor is
        // set.
        if (col != colComment) {
            m_grid.SetRowCol(row, col + 1);
        } else {
            if (row == m_grid.Rows() - 1)
                OnRowAppend();
            m_grid.SetRowCol(row + 1, colName);
        }
        key = 0;
    }
    m_grid.SetSelectionMode(CFlexGridModel::SelFree);
}

void CGVTGrid::OnDblClick()
{
    if (!CanEdit() || m_grid.Editable() == CFlexGridModel::EditNone)
        return;
    // The header row sorts, a data row clears the mark of the current cell, and a click outside
    // the rows, with a negative mouse row, does nothing.
    if (m_grid.MouseRow() == 0)
        SortOnHeader(m_grid.MouseCol());
    else if (m_grid.MouseRow() > 0)
        ClearCellMark(m_grid.Row(), m_grid.Col());
}

// ---- Commands ----------------------------------------------------------------------------------------

void CGVTGrid::OnRowInsert()
{
    if (!CanEdit())
        return;
    // With the selection ending on the header, the new row becomes the first variable. InsertRow
    // files the undo step itself.
    const int row = m_grid.RowSel() > 0 ? m_grid.RowSel() : 1;
    InsertRow(row);
}

void CGVTGrid::OnRowAppend()
{
    if (!CanEdit())
        return;
    // Read before appending, when the row count equals the index the new row will get; the undo
    // step needs that index. AppendRows files nothing, so the step is pushed here.
    const int n = m_grid.Rows();
    AppendRows(1);
    PushGridCommand(emGridRowsAppended, {n}, {});
}

void CGVTGrid::OnRowDelete()
{
    // The list is tested here because KeepsRow uses it without a test. The recorded columns run
    // through the hidden check column, so the check bits are kept along with the texts.
    if (CanEdit() && List())
        DeleteSelectedRows(colName, colCheck);
}

// The last variable is emptied, not removed.
bool CGVTGrid::KeepsRow(int) { return List()->GetCount() <= 1; }

void CGVTGrid::OnEditPaste() { PasteClipRange(); }

bool CGVTGrid::CanSeriesFill() { return CanSeriesFillColumn(colAddress); }

void CGVTGrid::OnSeriesFill() { SeriesFillColumn(colAddress); }

bool CGVTGrid::ExportCsv(const QString& path)
{
    CCsvDataManager csv;
    // Starts at row 0 so the column titles become the header record that ImportCsv expects. The
    // rows come from the grid, so a system tab exports its system elements.
    for (int r = 0; r < m_grid.Rows(); ++r)
        csv.AddRow({m_grid.TextMatrix(r, colName), m_grid.TextMatrix(r, colAddress), m_grid.TextMatrix(r, colComment)});
    const bool ok = csv.WriteFile(path) != 0;
    g_TellExportResult(ok, path);
    return ok;
}

bool CGVTGrid::ImportCsv(const QString& path)
{
    CGVTList* list = List();
    if (!list || !CanEdit())
        return false;
    CCsvDataManager csv;
    // The first record is the header, not a variable.
    if (!ReadCsvForImport(csv, path, CGVTList::kMaxItems, 1))
        return false;
    // The header's cells say how many cells of each record are read (three at most): what a
    // record holds beyond them is named before anything is replaced.
    const int h = csv.GetRowCount() > 0 ? std::min(3, int(csv.Rows().front().size())) : 0;
    std::vector<tagImportNote> notes;
    if (csv.GetRowCount() > 0) {
        // A file whose first line is a variable lost its header (a spreadsheet user deleted
        // it): the line is still read as the header, but not in silence.
        QString address = csv.GetField(0, 1).trimmed().toUpper();
        // Works on a trimmed, upper-case copy, so the test leaves the record itself unchanged.
        if (!address.isEmpty() && g_NormalizeElemAddress(address, m_env.Hardware()))
            notes.push_back({csv.LineOfRow(0), g_DialogText(QStringLiteral("作为表头跳过：%1")).arg(csv.Rows().front().join(u','))});
    }
    std::vector<int> records;
    records.reserve(size_t(std::max(0, csv.GetRowCount() - 1)));
    for (int i = 1; i < csv.GetRowCount(); ++i) {
        const QStringList& rec = csv.Rows().at(i);
        // A blank line (a text editor leaves one at the end) is no variable.
        if (rec.size() == 1 && rec.front().isEmpty())
            continue;
        // Keeps record indices, so blank lines leave no gaps in the table: with record 2 blank,
        // records 1 and 3 become items 0 and 1.
        records.push_back(i);
        NoteDroppedFields(notes, csv.LineOfRow(i), rec, h);
    }
    // The last point where the import can stop with the variables untouched; every refusal must
    // come before the list is emptied.
    if (!ConfirmImportNotes(notes))
        return false;
    // The import is one step of the undo list: the variables before it come back whole.
    const CGVTList before = *list;
    // The variables are checked as they are typed (address, comment, name, then uniqueness)
    // straight into the list, which fills the grid once.
    list->ReleaseAll();
    list->AddElemToEnd(int(records.size()));
    for (size_t k = 0; k < records.size(); ++k) {
        CGVTItem* item = list->GetItem(int(k));
        // Cells beyond the header's width read as empty: a header of two cells gives h = 2, so
        // names and addresses are read and each comment stays empty.
        const QString name = h > 0 ? csv.GetField(records[k], 0) : QString();
        QString address = h > 1 ? csv.GetField(records[k], 1) : QString();
        const QString comment = h > 2 ? csv.GetField(records[k], 2) : QString();
        // The bits start at 0 and pass through the three checks in turn, each getting the result
        // of the one before. The address check also comes before the data type is worked out,
        // because it may change the text.
        quint32 r = CheckAddressText(address, 0);
        r = CheckCommentText(comment, r);
        r = g_CheckVarName(name, m_env, r);
        item->SetName(name);
        item->SetAddress(address);
        item->SetDataType(DataTypeOfAddress(address));
        item->SetComment(comment);
        item->SetCheckResult(r);
    }
    list->CheckNameUnique();
    list->CheckAddressUnique();
    // Filed after the uniqueness passes so that the copy for redo carries their results. Both
    // states are held as full copies, independent of later edits to the list.
    PushReplaceCommand([this, before, after = *list](bool imported) { PutList(imported ? after : before); });
    m_nTab = 0;
    FillGrid();
    OnCellEntered();
    AfxMessageBox(64257);
    return true;
}

void CGVTGrid::PutList(const CGVTList& variables)
{
    CGVTList* list = List();
    if (!list)
        return;
    *list = variables;
    // The grid is refilled from the restored list, then the current cell is entered again so that
    // the kept old text and the editor settings match it.
    FillGrid();
    OnCellEntered();
}

void CGVTGrid::OnExport()
{
    // Needs no CanEdit, since exporting changes nothing; an empty path means the user cancelled.
    const QString path = AskCsvPath(true, QStringLiteral("GVT.csv"));
    if (!path.isEmpty())
        ExportCsv(path);
}

void CGVTGrid::OnImport()
{
    // Tested before the file dialog so the user is not asked for a file that could not be
    // imported; ImportCsv tests again for itself.
    if (!CanEdit())
        return;
    const QString path = AskCsvPath(false, QStringLiteral("GVT.csv"));
    if (!path.isEmpty())
        ImportCsv(path);
}
