// The element monitor table's row commands, fills, paste, CSV and the write, force and unforce
// of its rows.
#include "extlib/gorlen/commtypes.h"
#include "app/project/fileproblem.h"
#include "extlib/gorlen/csvdatamanager.h"
#include "extlib/gorlen/elemformat.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/queryer/queryer.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"
#include "resources/quillet_ids.h"
#include "tables/elemmongrid.h"
#include "tables/tableenv.h"
#include <QFileInfo>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <memory>

// ---- Rows --------------------------------------------------------------------------------------------

void CElemMonGrid::AppendRows(int n)
{
    if (n <= 0)
        return;
    // With 5 grid rows (the title row and 4 elements) and n = 2, first is 5, the array grows to 6,
    // the grid to 7, and rows 5 and 6 are filled.
    const int first = m_grid.Rows();
    m_data.GetElemMonArray()->AddElemtoEnd(n);
    // Grid row r shows array entry r - 1, since row 0 holds the titles. The size is read back from
    // the array and not computed from n, so the grid follows what the array really holds.
    m_grid.SetRows(m_data.GetElemMonArray()->GetCount() + 1);
    for (int r = first; r < m_grid.Rows(); ++r)
        FillRow(r);
    RowHeaders(first);
}

void CElemMonGrid::DeleteRow(int row)
{
    if (row < 1 || row >= m_grid.Rows())
        return;
    // The array entry and the grid row must go together, or every row below would show one element
    // and edit another. The rows after the gap have moved up, so the headers are redone from here
    // on.
    m_data.GetElemMonArray()->RemoveAt(row - 1);
    m_grid.RemoveItem(row);
    RowHeaders(row);
}

void CElemMonGrid::InsertRow(int row)
{
    // A row equal to Rows() is accepted and inserts after the last one; row 0 is the title row and
    // is refused.
    if (row < 1 || row > m_grid.Rows())
        return;
    // The undo step is recorded only while recording is on, which lets a larger operation such as
    // the import switch it off and push a single step of its own.
    if (m_bRecordUndo)
        PushGridCommand(emGridRowsInserted, {row}, {});
    m_data.GetElemMonArray()->AddElemAt(row - 1);
    m_grid.AddItem(QString(), row);
    FillRow(row);
    RowHeaders(row);
}

void CElemMonGrid::OnRowInsert() { InsertRow(m_grid.RowSel() > 0 ? m_grid.RowSel() : 1); }

void CElemMonGrid::OnRowAppend()
{
    AppendRows(1);
    PushGridCommand(emGridRowsAppended, {m_grid.Rows()}, {});
}

void CElemMonGrid::OnRowDelete()
{
    // The selection may have been drawn upwards, so the two ends are put in order; the clamp to 1
    // keeps the title row out of the deletion.
    int r1 = std::max(1, m_grid.Row()), r2 = std::max(1, m_grid.RowSel());
    OrderPair(&r1, &r2);
    std::vector<int> rows;
    std::vector<tagGridCell> cells;
    // Going from the bottom up keeps the numbers of the rows still to be deleted valid. For rows 3
    // to 5 the order is 5, 4, 3, and inserting each at the front leaves the undo list as 3, 4, 5.
    for (int r = r2; r >= r1; --r) {
        // The texts have to be taken before the row goes, as the undo step has no other copy of
        // them.
        for (int c = colNumber; c <= colCheck; ++c)
            cells.push_back({c, r, m_grid.TextMatrix(r, c), m_grid.TextMatrix(r, c)});
        // The count is tested anew for each row. With three rows, all selected, rows 3 and 2 are
        // deleted and row 1 is only emptied, so the step lists rows 2 and 3 but holds the cells of
        // all three.
        if (m_data.GetElemMonArray()->GetCount() <= 1) {
            // A table never loses its last row: it is emptied.
            if (CElemMonItem* item = Item(r))
                item->ClearUp();
            FillGrid();
            break;
        }
        DeleteRow(r);
        rows.insert(rows.begin(), r);
    }
    PushGridCommand(emGridRowsDeleted, std::move(rows), std::move(cells));
    NumberRows(r1);
    ClearRowSelection();
    WatchListChanged();
}

void CElemMonGrid::BlankRow(int row, const QString& oldName, std::vector<tagGridCell>& cells)
{
    // A tagGridCell is column, row, new text, old text. The type, format and new value must be
    // read before the name is emptied, because UpdateItemFromCell then blanks the whole row.
    cells.push_back({colName, row, QString(), oldName});
    for (int c : {colType, colFormat, colNewValue})
        cells.push_back({c, row, QString(), m_grid.TextMatrix(row, c)});
    m_grid.SetTextMatrix(row, colName, QString());
    UpdateItemFromCell(row, colName);
}

void CElemMonGrid::DeleteSelection()
{
    int r1, r2, c1, c2;
    GetSelRange(&r1, &r2, &c1, &c2);
    if (r1 <= 0 || c1 <= 0)
        return;
    std::vector<tagGridCell> cells;
    for (int r = r1; r <= r2 && r < m_grid.Rows(); ++r) {
        // The element takes precedence: when the selection covers its column and the row has one,
        // the whole row is blanked and the new value needs no step of its own. A new value is
        // emptied alone only where its cell is editable.
        if (c1 <= colName && colName <= c2 && !m_grid.TextMatrix(r, colName).isEmpty()) {
            BlankRow(r, m_grid.TextMatrix(r, colName), cells);
        } else if (c1 <= colNewValue && colNewValue <= c2 && IsCellEditable(r, colNewValue) && !m_grid.TextMatrix(r, colNewValue).isEmpty()) {
            cells.push_back({colNewValue, r, QString(), m_grid.TextMatrix(r, colNewValue)});
            m_grid.SetTextMatrix(r, colNewValue, QString());
            UpdateItemFromCell(r, colNewValue);
        }
    }
    // A selection with nothing to empty leaves no undo step and does not disturb the watch list.
    if (cells.empty())
        return;
    PushGridCommand(emGridCellsChanged, {}, std::move(cells));
    WatchListChanged();
}

// ---- Fills and paste ---------------------------------------------------------------------------------

bool CElemMonGrid::CanCopyFill()
{
    int r1, r2, c1, c2;
    GetSelRange(&r1, &r2, &c1, &c2);
    // The top cell is the source, so it must hold text and have at least one row below it in the
    // same single column. The current value is excluded because it comes from monitoring, not from
    // the user.
    return r1 >= 1 && c1 == c2 && c1 != colValue && r2 > r1 && !m_grid.TextMatrix(r1, c1).isEmpty();
}

void CElemMonGrid::OnCopyFill()
{
    if (!CanCopyFill())
        return;
    int r1, r2, c1, c2;
    GetSelRange(&r1, &r2, &c1, &c2);
    const QString text = m_grid.TextMatrix(r1, c1);
    std::vector<tagGridCell> cells;
    for (int r = r1 + 1; r <= r2; ++r) {
        // A row that cannot take the text keeps its own and the fill goes on with the next; such a
        // row is not in the undo step either.
        if (!CanPasteInto(r, c1, text))
            continue;
        // The old text is read here, before the next line overwrites it; OnCellEdited then treats
        // the cell as if the user had typed it.
        cells.push_back({c1, r, text, m_grid.TextMatrix(r, c1)});
        m_grid.SetTextMatrix(r, c1, text);
        OnCellEdited(r, c1);
    }
    PushGridCommand(emGridRowsAppendedCellsChanged, {}, std::move(cells));
    WatchListChanged();
}

bool CElemMonGrid::CanSeriesFill() { return CanSeriesFillColumn(colName); }

void CElemMonGrid::OnSeriesFill()
{
    if (!CanSeriesFill())
        return;
    SeriesFillColumn(colName);
    WatchListChanged();
}

void CElemMonGrid::OnEditPaste()
{
    if (PasteClipRange())
        WatchListChanged();
}

bool CElemMonGrid::AcceptsPaste(int row, int col, const QString& text) { return CanPasteInto(row, col, text); }

// ---- CSV ---------------------------------------------------------------------------------------------

bool CElemMonGrid::ExportCsv(const QString& path)
{
    CCsvDataManager csv;
    for (int r = 1; r < m_grid.Rows(); ++r) {
        QStringList rec;
        // These five columns, in this order, are what ImportCsv reads back by position, so the two
        // must change together. The row number, comment and check columns are not written.
        for (int c = colName; c <= colNewValue; ++c)
            rec << m_grid.TextMatrix(r, c);
        csv.AddRow(rec);
    }
    const bool ok = csv.WriteFile(path) != 0;
    g_TellExportResult(ok, path);
    return ok;
}

QString CElemMonGrid::FormatTextOf(const QString& given) const
{
    const QString t = given.trimmed();
    // The texts of both languages, and the short names spreadsheet users write.
    static const QStringList kBinary = {QStringLiteral("二进制"), QStringLiteral("Binary"), QStringLiteral("Bin"), QStringLiteral("2")};
    static const QStringList kDecimal = {QStringLiteral("十进制"), QStringLiteral("Decimal"), QStringLiteral("Dec"), QStringLiteral("10")};
    static const QStringList kHex = {QStringLiteral("十六进制"), QStringLiteral("Hexadecimal"), QStringLiteral("Hex"), QStringLiteral("16")};
    // A match with either language counts, whatever the language the table runs in, so a file
    // exported under one can be imported under the other. " hex " is trimmed, matches "Hex"
    // without regard to case and comes back as m_hex; "16" gives the same result.
    auto named = [&t](const QString& own, const QStringList& names) {
        return t.compare(own, Qt::CaseInsensitive) == 0 || names.contains(t, Qt::CaseInsensitive);
    };
    if (named(m_bin, kBinary))
        return m_bin;
    if (named(m_dec, kDecimal))
        return m_dec;
    if (named(m_hex, kHex))
        return m_hex;
    return t;
}

bool CElemMonGrid::ImportCsv(const QString& path)
{
    // The import runs in two passes. The first only reads the records and collects notes on what
    // will not be taken as written; the second, after the user's consent, replaces the table.
    // Anything that can still stop the import belongs in the first.
    CCsvDataManager csv;
    if (!ReadCsvForImport(csv, path, CElemMonArray::kMaxItems))
        return false;
    m_pFacts = std::make_unique<QHash<QString, tagElemFacts>>();
    // The remembered answers are dropped on every way out, also when the user declines the notes,
    // so that later edits ask the model afresh.
    const auto forget = qScopeGuard([this] { m_pFacts.reset(); });
    // Each record: element, data type, display format, current value (not read), new value.
    // What the table would take otherwise than the file says is named before anything is
    // replaced: fields beyond the fifth, an element or new value longer than a cell takes, a
    // type or format the element does not allow, a new value the element cannot take.
    struct Record {
        QString name, type, format, value;
    };
    std::vector<Record> records;
    std::vector<tagImportNote> notes;
    records.reserve(size_t(csv.GetRowCount()));
    const QString nameTitle = m_grid.TextMatrix(0, colName).trimmed(), valueTitle = m_grid.TextMatrix(0, colNewValue).trimmed();
    for (int i = 0; i < csv.GetRowCount(); ++i) {
        const QStringList& rec = csv.Rows().at(i);
        // A blank line (a text editor leaves one at the end) is no row.
        if (rec.size() == 1 && rec.front().isEmpty())
            continue;
        const int line = csv.LineOfRow(i);
        NoteDroppedFields(notes, line, rec, 5);
        const QString givenType = rec.value(1).trimmed(), givenFormat = rec.value(2).trimmed();
        // QStringList::value gives an empty string for a missing field, so a short record such as
        // one holding only an element is read without a length check. Index 3, the current value,
        // is passed over.
        Record r{rec.value(0).trimmed(), givenType.toUpper(), FormatTextOf(givenFormat), rec.value(4).trimmed()};
        // A field that is too long is dropped whole, not cut, because a shortened element or
        // number could be a valid but different one.
        if (!NoteLongField(notes, line, nameTitle, r.name, kMaxCellChars))
            r.name.clear();
        if (!NoteLongField(notes, line, valueTitle, r.value, kMaxCellChars))
            r.value.clear();
        const QString address = ResolveElement(r.name);
        // The fitting works on copies, so comparing them with the record shows what was changed.
        // The record itself keeps the file's type and format, which the second pass evaluates
        // again.
        QString type = r.type, format = r.format;
        // A record without an element is a blank row: a new value in it has nothing to go to.
        if (address.isEmpty() && !r.value.isEmpty())
            notes.push_back({line, g_DialogText(QStringLiteral("没有元件，新数值%1没有导入")).arg(QuotedField(r.value))});
        if (!address.isEmpty() && FitTypeAndFormat(address, type, format)) {
            // A type that had to change is reported in preference to the format, so a record
            // yields at most one of these two notes, and a field left empty in the file yields
            // neither.
            if (!givenType.isEmpty() && type != r.type)
                notes.push_back({line, g_DialogText(QStringLiteral("数据类型%1不适用于%2，改为%3")).arg(QuotedField(givenType), r.name, type)});
            else if (!givenFormat.isEmpty() && format != r.format)
                notes.push_back({line, g_DialogText(QStringLiteral("显示格式%1不适用于%2，改为%3")).arg(QuotedField(givenFormat), r.name, format)});
            // The value is judged against the fitted type, not the one in the file, since that is
            // the type the row will have. For a bool it is first brought into the table's own
            // wording.
            const int dataType = CElemValueText::DataTypeFromText(type);
            const QString value = dataType == emGCMDataBool ? CElemValueText::BoolValueText(r.value) : r.value;
            if (!r.value.isEmpty() && !TakesNewValueAt(address)) {
                notes.push_back({line, g_DialogText(QStringLiteral("%1不能写入或强制，新数值%2没有导入")).arg(r.name, r.value)});
            } else if (!r.value.isEmpty() && !CElemValueText::CheckNewValue(m_env.Hardware(), address, dataType, value)) {
                notes.push_back({line, g_DialogText(QStringLiteral("新数值%1不适用于%2（%3的取值为 %4），没有导入"))
                                           .arg(QuotedField(r.value), r.name, ValueKindText(address, dataType), CElemValueText::RangeText(m_env.Hardware(), address, dataType))});
                r.value.clear();
            }
        }
        // The record is kept even if parts of it were dropped, so the rows stay in the order of
        // the file.
        records.push_back(std::move(r));
    }
    // Up to here the table is untouched, so declining leaves it exactly as it was.
    if (!ConfirmImportNotes(notes))
        return false;
    // The import is one step of the undo list: the rows before it come back whole.
    auto before = std::make_shared<const std::vector<CElemMonItem>>(Rows());
    const bool recording = m_bRecordUndo;
    // Recording is off while the rows are rebuilt, so that no step for a single cell gets in
    // beside the one pushed at the end. It must be restored before that push.
    m_bRecordUndo = false;
    const bool redraw = m_grid.Redraw();
    m_grid.SetRedraw(false);
    CElemMonArray* a = m_data.GetElemMonArray();
    a->ReleaseAll();
    // A file without records still gives one blank row, because the table is never left without
    // any.
    a->AddElemtoEnd(std::max<int>(1, int(records.size())));
    // Shrinking to the title row first discards the old rows, so none of their texts survive in
    // the new ones.
    m_grid.SetRows(1);
    m_grid.SetRows(a->GetCount() + 1);
    for (size_t k = 0; k < records.size(); ++k) {
        const int r = int(k) + 1;
        const Record& rec = records[k];
        m_grid.SetTextMatrix(r, colName, rec.name);
        m_grid.SetTextMatrix(r, colType, rec.type);
        m_grid.SetTextMatrix(r, colFormat, rec.format);
        m_grid.SetTextMatrix(r, colNewValue, rec.value);
        m_grid.SetTextMatrix(r, colCheck, QStringLiteral("0"));
        // The element comes before the new value, as in Reevaluate, because which values are
        // allowed depends on the element and its data type.
        EvaluateElement(r);
        EvaluateNewValue(r);
        FormatCell(r, colNewValue);
    }
    RowHeaders(1);
    for (int c = colNumber; c <= colComment; ++c)
        m_grid.SetColAlignment(c, CFlexGridModel::AlignLeftBottom);
    m_grid.SetRedraw(redraw);
    m_bRecordUndo = recording;
    // Taken after the evaluation, so a redo brings back the rows as the table finally had them,
    // not the raw texts of the file. Both snapshots are shared and constant, and the command keeps
    // them alive for as long as it exists.
    auto after = std::make_shared<const std::vector<CElemMonItem>>(Rows());
    PushReplaceCommand([this, before, after](bool imported) { PutRows(imported ? *after : *before); });
    // The rows shown now are watched from the next turn of the cycle on, not after the message.
    WatchListChanged();
    AfxMessageBox(64257);
    return true;
}

std::vector<CElemMonItem> CElemMonGrid::Rows() const
{
    // The items are copied by value, so later edits to the table do not reach a snapshot held by
    // the undo list.
    const CElemMonArray* a = m_data.GetElemMonArray();
    std::vector<CElemMonItem> rows;
    rows.reserve(size_t(a->GetCount()));
    for (int i = 0; i < a->GetCount(); ++i)
        rows.push_back(a->GetAt(i));
    return rows;
}

void CElemMonGrid::PutRows(const std::vector<CElemMonItem>& rows)
{
    CElemMonArray* a = m_data.GetElemMonArray();
    a->ReleaseAll();
    // The array is given its full size before the items are assigned, since Item(i) must already
    // exist to be written through. The grid is rebuilt only after that, as FillGrid takes its rows
    // from the array.
    a->AddElemtoEnd(int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        *a->Item(int(i)) = rows[i];
    const CKeepCursor keep(m_grid);
    m_grid.SetRows(1);
    FillGrid();
    WatchListChanged();
}

void CElemMonGrid::OnExport()
{
    // An empty path means that no file was chosen, and nothing is written or reported.
    const QString path = AskCsvPath(true, QStringLiteral("Mon.csv"));
    if (!path.isEmpty())
        ExportCsv(path);
}

void CElemMonGrid::OnImport()
{
    const QString path = AskCsvPath(false, QStringLiteral("Mon.csv"));
    if (!path.isEmpty())
        ImportCsv(path);
}

// ---- Write, force, unforce ---------------------------------------------------------------------------

void CElemMonGrid::SelectedRows(int& row1, int& row2) const
{
    row1 = std::max(1, m_grid.Row());
    row2 = std::max(1, m_grid.RowSel());
    OrderPair(&row1, &row2);
}

void CElemMonGrid::Reevaluate(int row1, int row2)
{
    // The commands call this before checking, because CheckWriteOrForce and SendWriteOrForce rely
    // on the items' error flags, which must describe the rows as they are now.
    for (int r = row1; r <= row2 && r < m_grid.Rows(); ++r) {
        EvaluateElement(r);
        EvaluateNewValue(r);
    }
}

bool CElemMonGrid::CheckWriteOrForce(bool force, int row1, int row2)
{
    // Works in two parts. The limits on forced bits and words are checked over all the rows given,
    // for forcing only; the detailed refusals apply to a single row. In a larger selection,
    // unsuitable rows do not stop the command, and SendWriteOrForce sorts them out.
    const CForceTable* table = m_env.ForceTable();
    int bits = table ? table->GetForcedBitCount() : 0, words = table ? table->GetForcedDataCount() : 0;
    // The room left is fixed before the rows are added, so the message can say how much was free.
    // With 120 bits forced it is 8, and a ninth new bit brings the count to 129, over the limit of
    // 128.
    const int bitRoom = kMaxForcedBits - bits, wordRoom = kMaxForcedWords - words;
    if (row2 < row1)
        return true;
    for (int r = row1; force && r <= row2; ++r) {
        const CElemMonItem* item = Item(r);
        const QString address = RowAddress(r);
        if (!item || item->strNewValue.isEmpty() || address.isEmpty())
            continue;
        // An item without a data type (0) is treated as type 1, here and in the sending and
        // unforcing below; the three must agree.
        const int type = int(item->nDataType ? item->nDataType : 1);
        // The force table works with decimal addresses while the rows hold octal ones, so the
        // digits 17 become 15. The table tells how much this address adds to its count; without a
        // table the size of the type is used.
        const int inc = table ? table->GetIncreaseCount(g_fChangeAddrBase(address, 8, 10), type) : CElemAddr::WordCount(type) + (type == 1);
        if (type == emGCMDataBool) {
            bits += inc;
            if (bits > kMaxForcedBits) {
                AfxMessageBox(g_FormatString(62706, {QString::number(kMaxForcedBits), QString::number(bitRoom)}), MB_OK, 62706);
                return false;
            }
        } else {
            words += inc;
            if (words > kMaxForcedWords) {
                AfxMessageBox(g_FormatString(62707, {QString::number(kMaxForcedWords), QString::number(wordRoom)}), MB_OK, 62707);
                return false;
            }
        }
    }
    if (row1 != row2)
        return true;
    const CElemMonItem* item = Item(row1);
    if (!item)
        return true;
    const QString address = RowAddress(row1);
    const quint32 flags = item->GetErrorFlags();
    const QString value = m_grid.TextMatrix(row1, colNewValue);
    const int type = int(item->nDataType ? item->nDataType : 1);
    // Each refusal names the row it is about: the one the cursor is on may not be the row the
    // user last typed into (Enter moved on to the next).
    const QString rowText = QString::number(row1);
    // Both helpers return false, so a check can show its message and refuse in one statement. This
    // one puts the specific reason inside a sentence naming the row, while tell passes the row
    // straight to the message and shows it as information.
    auto refuse = [&rowText](UINT id, const QString& arg) {
        AfxMessageBox(g_FormatString(IDS_MON_ROW_REFUSED, {rowText, g_FormatString(id, {arg})}), MB_OK, id);
        return false;
    };
    auto tell = [&rowText](UINT id, const QStringList& args) {
        AfxMessageBox(g_FormatString(id, QStringList{rowText} + args), MB_OK | MB_ICONINFORMATION, id);
        return false;
    };
    // The order decides which message is seen when several apply: an empty row first, then a bad
    // value, a bad element, an element that does not allow the operation, and a missing value
    // last.
    if (address.isEmpty() && value.isEmpty())
        return tell(force ? IDS_MON_FORCE_EMPTY_ROW : IDS_MON_WRITE_EMPTY_ROW, {});
    if (!value.isEmpty() && (flags & CElemMonItem::emValueError))
        return refuse(62702, value);
    if (!address.isEmpty() && (flags & CElemMonItem::emElemError))
        return refuse(62703, item->strName);
    // Forcing needs the consent of both the model and the force table; without a table the model
    // alone decides.
    if (force && !address.isEmpty()
        && !(CanForceOrWrite(address, 1) && (!table || table->CanForce(g_fChangeAddrBase(address, 8, 10), type))))
        return refuse(62705, item->strName);
    if (!force && !address.isEmpty() && !CanForceOrWrite(address, 0))
        return refuse(62704, item->strName);
    if (value.isEmpty())
        return tell(force ? IDS_MON_FORCE_NO_VALUE : IDS_MON_WRITE_NO_VALUE, {item->strName});
    return true;
}

void CElemMonGrid::SendWriteOrForce(bool force, int row1, int row2, bool)
{
    // Rows that can go are collected in send, the others with a new value in rest, which travels
    // along with the request. The pointers free both maps if the method returns early; once
    // released, they belong to the communicater.
    auto send = std::make_unique<CSoftAddrMap>();
    auto rest = std::make_unique<CSoftAddrMap>();
    CForceTable batch;
    const CForceTable* table = m_env.ForceTable();
    const CGVTList* gvt = m_env.GlobalVars();
    for (int r = std::max(1, row1); r <= row2 && r < m_grid.Rows(); ++r) {
        const CElemMonItem* item = Item(r);
        // A row without a new value is not asked to change: it is neither sent nor reported.
        if (!item || item->strName.isEmpty() || item->strNewValue.isEmpty())
            continue;
        // Any error flag, whether of the element or of the value, keeps the row out of send.
        const bool sendable = item->GetErrorFlags() == 0;
        const QString address = RowAddress(r);
        const int type = int(item->nDataType ? item->nDataType : 1);
        const QString dec = g_fChangeAddrBase(address, 8, 10);
        bool go = false;
        if (sendable) {
            if (!force)
                go = CanForceOrWrite(address, 0);
            else
                go = CanForceOrWrite(address, 1) && (!table || table->CanForce(dec, type)) && batch.CanForce(dec, type);
        }
        item->PutIntoBuffer(go ? send.get() : rest.get(), gvt, force ? 1 : 0, 0);
        if (go && force) {
            // Two rows of one batch cannot force the same place.
            tagSoftAddr rec;
            rec.strAddr = dec;
            rec.nDataType = type;
            rec.strValue = item->strNewValue;
            batch.AddForceAddr(rec);
        }
    }
    if (send->GetCount() == 0) {
        AfxMessageBox(force ? 62628 : 62627);
        return;
    }
    // The limit counts the entries in send. A larger request is refused as a whole instead of
    // being split, so nothing of it is written or forced.
    if (send->GetCount() > kMaxBatch) {
        AfxMessageBox(62798);
        return;
    }
    // The map is filled with octal addresses and converted once, just before it is handed over;
    // rest is not converted.
    send->OctToDec();
    // Both calls run asynchronously, so returning from here does not mean the values have arrived:
    // the outcome goes to this window. Forcing is queued at normal level, writing at background
    // level.
    const HWND wnd = m_env.ResultWindow();
    if (force)
        CCommunicater::Force(send.release(), wnd, rest.release(), emExecuteAsync, emCommandLevelNormal);
    else
        CCommunicater::WriteElemValue(send.release(), wnd, rest.release(), emExecuteAsync, emCommandLevelBackground);
}

void CElemMonGrid::CommitForCommand()
{
    // A value still in the cell editor is what the command is for: it is taken first, and
    // taking it does not write it on its own (the command writes or forces it, once).
    if (!m_grid.IsEditing())
        return;
    // The flag is set only while the edit is being committed, and the guard puts back its former
    // value on leaving.
    const QScopedValueRollback guard(m_bCommandCommits, true);
    m_grid.CommitEdit();
}

void CElemMonGrid::OnWriteSelected()
{
    if (!m_bMonitor)
        return;
    // The open edit has to be taken before the rows are evaluated, or the command would work with
    // the value from before the typing.
    CommitForCommand();
    int r1, r2;
    SelectedRows(r1, r2);
    Reevaluate(r1, r2);
    if (CheckWriteOrForce(false, r1, r2))
        SendWriteOrForce(false, r1, r2);
}

void CElemMonGrid::OnWriteAll()
{
    if (!m_bMonitor)
        return;
    CommitForCommand();
    // With a single row in the table the range is 1 to 1, and the user gets the detailed messages
    // of the single-row check. With no rows the range is empty and only the message about having
    // nothing to send appears.
    const int last = m_grid.Rows() - 1;
    Reevaluate(1, last);
    if (CheckWriteOrForce(false, 1, last))
        SendWriteOrForce(false, 1, last);
}

void CElemMonGrid::OnForce()
{
    if (!m_bMonitor)
        return;
    CommitForCommand();
    int r1, r2;
    SelectedRows(r1, r2);
    Reevaluate(r1, r2);
    // Unlike a write, this check also counts the bits and words the selection would add to the
    // force table.
    if (CheckWriteOrForce(true, r1, r2))
        SendWriteOrForce(true, r1, r2);
}

void CElemMonGrid::OnUnforce()
{
    if (!m_bMonitor)
        return;
    CommitForCommand();
    int r1, r2;
    SelectedRows(r1, r2);
    auto send = std::make_unique<CSoftAddrMap>();
    auto rest = std::make_unique<CSoftAddrMap>();
    const CForceTable* table = m_env.ForceTable();
    // Neither a new value nor a fresh evaluation is needed here: the force table alone decides
    // whether a row can be unforced.
    for (int r = r1; r <= r2 && r < m_grid.Rows(); ++r) {
        const CElemMonItem* item = Item(r);
        if (!item)
            continue;
        const QString dec = g_fChangeAddrBase(RowAddress(r), 8, 10);
        const int type = int(item->nDataType ? item->nDataType : 1);
        // Without a force table nothing counts as forced, so all the rows go to rest and the
        // message below is shown.
        const bool go = table && table->CanUnforce(dec, type);
        item->PutIntoBuffer(go ? send.get() : rest.get(), m_env.GlobalVars(), 1, 0);
    }
    if (send->GetCount() == 0) {
        AfxMessageBox(62687);
        return;
    }
    send->OctToDec();
    CCommunicater::Unforce(send.release(), m_env.ResultWindow(), rest.release(), emExecuteAsync, emCommandLevelNormal);
}
