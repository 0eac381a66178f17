/*
 * Keeps a grid of monitored elements and the item array of m_data in step, with row 0 as the
 * header and row r showing item r - 1. FillGrid carries items into cells; an edit goes the other
 * way, from OnAfterEdit through OnCellEdited to the Evaluate methods, which check the text, set
 * the item's error flags and rewrite cells. While monitoring, FillMonitorBuffer requests the rows
 * in view and ReadMonitorBuffer shows the answers, so both must use the same row range and address
 * form. SetupEditing chooses the editor for the current cell and has to run again after a move or
 * an edit.
 */
#include "tables/elemmongrid.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/csvdatamanager.h"
#include "extlib/gorlen/elemformat.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "resources/quillet_ids.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"
#include "tables/tableenv.h"
#include <QFileInfo>
#include <QPainter>

namespace {

// An 11 × 8 padlock: whole, its left or right half, in white or grey.
QImage Padlock(bool left, bool right, const QColor& body)
{
    QImage img(11, 8, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::NoBrush);
    const QRect shackle(2, 0, 6, 5);
    // QPainter counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: a
    // start of 90 * 16 gives the upper left quarter, a start of 0 the upper right one.
    if (left && right)
        p.drawArc(shackle, 0, 180 * 16);
    else if (left)
        p.drawArc(shackle, 90 * 16, 90 * 16);
    else
        p.drawArc(shackle, 0, 90 * 16);
    p.setBrush(body);
    // A half is 4 wide and starts at 1 (left) or 5 (right), so the two halves together cover the 8
    // of the whole body.
    const QRect box(left ? 1 : 5, 3, (left && right) ? 8 : 4, 4);
    p.drawRect(box);
    return img;
}
}

CElemMonGrid::CElemMonGrid(CFlexGridModel& grid, CTableEnv& env, CElemMonData& data) : CGridTable(grid, env), m_data(data)
{
    m_nCheckCol = colCheck;
    // The three format names are shown in the format column and also compared with its text to get
    // the display type back, so cells and lists must use these same strings. Text equal to neither
    // m_dec nor m_hex counts as binary.
    m_bin = g_LoadString(62680);
    m_dec = g_LoadString(62681);
    m_hex = g_LoadString(62682);
    m_pictures = {QImage(), Padlock(true, true, Qt::white), Padlock(true, false, Qt::white), Padlock(false, true, Qt::white),
                  Padlock(true, true, QColor(160, 160, 160))};
}

// Callers test the result for null before using it.
CElemMonItem* CElemMonGrid::Item(int row) const { return m_data.GetElemMonArray()->Item(row - 1); }

QString CElemMonGrid::RowAddress(int row) const
{
    const CElemMonItem* item = Item(row);
    return item ? item->GetAddress(m_env.GlobalVars()).toUpper() : QString();
}

QString CElemMonGrid::CommentOf(const QString& address) const
{
    // The project's own comment wins; the system elements are asked only when it is empty. Either
    // source may be absent, and with neither the comment is empty.
    QString c = m_env.GlobalVars() ? m_env.GlobalVars()->GetCommFromAddr(address) : QString();
    if (c.isEmpty() && m_env.SysElems())
        c = m_env.SysElems()->GetCommFromAddr(address);
    return c;
}

bool CElemMonGrid::IsReserved(const QString& address) const
{
    return m_env.Hardware() && m_env.Hardware()->IsReservedElem(address);
}

bool CElemMonGrid::CanForceOrWrite(const QString& address, int force) const
{
    // The leading :: picks the free function; without it the method would call itself endlessly. A
    // force of 0 asks about writing, 1 about forcing.
    return ::CanForceOrWrite(address, force);
}

bool CElemMonGrid::TakesNewValue(int row) const
{
    const CElemMonItem* item = Item(row);
    // The error flag of the item decides first, so a row whose element was found wrong takes no
    // value whatever its address text looks like.
    if (!item || (item->GetErrorFlags() & CElemMonItem::emElemError))
        return false;
    return TakesNewValueAt(RowAddress(row));
}

bool CElemMonGrid::CanWriteRow(int row) const
{
    // Asks about writing only, so an element that can just be forced fails here although
    // TakesNewValue may accept it.
    const QString address = RowAddress(row);
    return !address.isEmpty() && CanForceOrWrite(address, 0);
}

QString CElemMonGrid::FormatList(const QString& typeText) const { return CElemValueText::GetFormatList(typeText, m_bin, m_dec, m_hex); }

QString CElemMonGrid::AllowedTypeList(const QString& element) const
{
    return CElemValueText::GetAllowedTypeList(m_env.Hardware(), m_env.Instructions(), element);
}

void CElemMonGrid::InitialUpdate()
{
    CFlexGridModel& g = m_grid;
    SetUpGrid(62344, 8);
    g.SetColComboList(colFormat, g_LoadString(62351));
    g.SetColWidth(colNumber, 800);
    for (int c = colName; c <= colNewValue; ++c)
        g.SetColWidth(c, 1500);
    // This column carries the row's error flags as text. FormatCell and UpdateDataFromGrid read
    // them back from it, so it is hidden, not left out.
    g.SetColWidth(colCheck, 0);
    g.SetColHidden(colCheck, true);
    FillGrid();
    // A table opened while monitoring takes part at once: the frame told the documents open
    // when monitoring began, and this one may have been told before its window was made.
    m_nOnlineModify = m_env.IsOnlineModify() ? 1 : 0;
    // The rows must be filled by now: NumberRows, called from here, colours and numbers the rows
    // that exist.
    SetMonitorMode(m_env.IsMonitoring());
    SetupEditing();
}

// ---- Filling -----------------------------------------------------------------------------------------

void CElemMonGrid::RowHeaders(int from)
{
    WriteRowNumbers(from);
    // A row added while monitoring is watched like the others and is marked so.
    if (m_bMonitor)
        for (int r = std::max(1, from); r < m_grid.Rows(); ++r)
            m_grid.SetCellBackColor(r, colNumber, m_env.WatchColor());
}

void CElemMonGrid::FillRow(int row)
{
    const CElemMonItem* item = Item(row);
    if (!item)
        return;
    // A row stored without an element (as tables once kept their last row) shows blank.
    if (item->strName.trimmed().isEmpty()) {
        ClearRow(row);
        return;
    }
    m_grid.SetTextMatrix(row, colCheck, QString::number(item->nErrorFlags));
    m_grid.SetTextMatrix(row, colName, item->strName);
    m_grid.SetTextMatrix(row, colComment, CommentOf(item->GetAddress(m_env.GlobalVars()).toUpper()));
    m_grid.SetTextMatrix(row, colNewValue, item->strNewValue);
    // An item without a data type shows no format, whatever its nDisplayType says.
    m_grid.SetTextMatrix(row, colFormat, item->nDataType == 0                     ? QString()
                                         : item->nDisplayType == emDisplayDecimal ? m_dec
                                         : item->nDisplayType == emDisplayHex     ? m_hex
                                                                                   : m_bin);
    m_grid.SetTextMatrix(row, colType, item->GetDataTypeStr());
    // Reads the check, format and type cells from the grid, so it must follow the lines that write
    // them.
    FormatCell(row, colNewValue);
    ShowCellCheck(row, colName, int(item->nErrorFlags));
    ShowCellCheck(row, colNewValue, int(item->nErrorFlags));
}

void CElemMonGrid::FillGrid()
{
    const bool redraw = m_grid.Redraw();
    m_grid.SetRedraw(false);
    // Undo recording and redraw are put back to what they were rather than switched on, so a
    // caller that had turned them off keeps them off after the fill.
    const bool recording = m_bRecordUndo;
    m_bRecordUndo = false;
    CElemMonArray* a = m_data.GetElemMonArray();
    // An empty table shows one empty row to type into.
    if (a->GetCount() == 0)
        a->AddElemtoEnd(1);
    m_grid.SetRows(a->GetCount() + 1);
    RowHeaders(1);
    for (int c = colNumber; c <= colComment; ++c)
        m_grid.SetColAlignment(c, CFlexGridModel::AlignLeftBottom);
    for (int r = 1; r < m_grid.Rows(); ++r)
        FillRow(r);
    m_bRecordUndo = recording;
    m_grid.SetRedraw(redraw);
}

void CElemMonGrid::NumberRows(int from)
{
    // Outside monitoring an invalid colour replaces the watch colour. The colour goes to every
    // row, the header too, whatever from is; only the numbering starts at from.
    const QColor watch = m_bMonitor ? m_env.WatchColor() : QColor();
    for (int r = 0; r < m_grid.Rows(); ++r)
        m_grid.SetCellBackColor(r, colNumber, watch);
    for (int r = std::max(1, from); r < m_grid.Rows(); ++r) {
        // Force pictures belong to a monitoring session and go when it ends; the value texts stay.
        if (!m_bMonitor)
            m_grid.SetCellPicture(r, colValue, QVariant());
        m_grid.SetTextMatrix(r, colNumber, QStringLiteral(" %1 ").arg(r));
    }
}

void CElemMonGrid::SetCellStyle(int row, int col, int state)
{
    if (col != colValue)
        return;
    const QImage& pic = ForcePicture(state);
    m_grid.SetCellPicture(row, col, pic.isNull() ? QVariant() : QVariant(pic));
}

void CElemMonGrid::ShowCellCheck(int row, int col, int flags)
{
    // Each column looks at its own bit, so a wrong new value does not mark the element name, nor
    // the other way round.
    bool on;
    if (col == colName)
        on = flags & CElemMonItem::emElemError;
    else if (col == colNewValue)
        on = flags & CElemMonItem::emValueError;
    else
        return;
    MarkCell(row, col, on);
}

void CElemMonGrid::SortByColumn(int col)
{
    // The custom sort of names gets no direction here; the other columns are sorted in the
    // direction of m_bSortAscending.
    m_grid.SetSort(col == colName ? CFlexGridModel::SortCustom
                                  : (m_bSortAscending ? CFlexGridModel::SortGenericAscending : CFlexGridModel::SortGenericDescending));
}

// ---- Evaluation --------------------------------------------------------------------------------------

void CElemMonGrid::FormatCell(int row, int col)
{
    // Rewrites the cell in the row's type and format. ON and OFF stay as they are, and so does a
    // new value whose row has any error flag, the element's included.
    const QString text = m_grid.TextMatrix(row, col);
    if ((col == colNewValue && m_grid.TextMatrix(row, colCheck).toInt() != 0) || text.isEmpty() || text == u"ON" || text == u"OFF")
        return;
    const int type = CElemValueText::DataTypeFromText(m_grid.TextMatrix(row, colType));
    const QString f = m_grid.TextMatrix(row, colFormat);
    const int display = f == m_dec ? emDisplayDecimal : f == m_hex ? emDisplayHex : emDisplayBinary;
    m_grid.SetTextMatrix(row, col, CElemValueText::ToDisplay(text, type, display));
}

QString CElemMonGrid::ResolveElement(const QString& text, QString* shown) const
{
    // The text is taken as a symbol first, and as an address only if no symbol gives one. A symbol
    // keeps its spelling in shown while its address is returned; an address is put in capitals in
    // both, so d10 becomes D10 unless a symbol has that name.
    const CGVTList* gvt = m_env.GlobalVars();
    const QString symbolAddress = gvt ? gvt->FindAddressByName(text) : QString();
    if (shown)
        *shown = symbolAddress.isEmpty() ? text.toUpper() : text;
    return symbolAddress.isEmpty() ? text.toUpper() : symbolAddress.toUpper();
}

CElemMonGrid::tagElemFacts CElemMonGrid::FactsOf(const QString& address) const
{
    // While m_pFacts is set, an address met in several rows is worked out once; invalid addresses
    // are kept there too, with valid false. When it is null the facts are worked out on each call.
    if (m_pFacts)
        if (auto it = m_pFacts->constFind(address); it != m_pFacts->cend())
            return *it;
    tagElemFacts f;
    // The normalising call gets a copy and only its verdict is used: the type list, the
    // permissions and the key in m_pFacts go by the address as given.
    QString normal = address;
    f.valid = !address.isEmpty() && g_NormalizeElemAddress(normal, m_env.Hardware());
    if (f.valid) {
        f.types = AllowedTypeList(address);
        // One of the two permissions is enough: an input that can only be forced still takes a new
        // value, which then waits for the force.
        f.takesValue = !IsReserved(address) && (CanForceOrWrite(address, 0) || CanForceOrWrite(address, 1));
    }
    if (m_pFacts)
        m_pFacts->insert(address, f);
    return f;
}

bool CElemMonGrid::FitTypeAndFormat(const QString& address, QString& type, QString& format) const
{
    // When the address is not valid, type and format are left as the caller passed them.
    const tagElemFacts facts = FactsOf(address);
    if (!facts.valid)
        return false;
    const QString types = facts.types;
    if (address.startsWith(u'C') && !types.isEmpty()) {
        // Counters default to their word type.
        if (type.isEmpty() || !CElemValueText::IsInList(type, types))
            type = types.contains(u'|') ? types.section(u'|', 1, 1) : types;
    } else {
        type = CElemValueText::KeepIfListed(type, types);
    }
    // The type has to be settled first, because the list of formats depends on it.
    format = CElemValueText::KeepIfListed(format, FormatList(type));
    return true;
}

bool CElemMonGrid::TakesNewValueAt(const QString& address) const { return FactsOf(address).takesValue; }

void CElemMonGrid::EvaluateElement(int row)
{
    CElemMonItem* item = Item(row);
    if (!item)
        return;
    QString shown;
    const QString address = ResolveElement(m_grid.TextMatrix(row, colName), &shown);
    // An empty name is no error: the row turns into a blank one instead of being flagged.
    if (address.isEmpty()) {
        ClearRow(row);
        return;
    }
    m_grid.SetTextMatrix(row, colName, shown);
    m_grid.SetTextMatrix(row, colComment, CommentOf(address));
    // Starts from the flags already set, so a value error outlives this check until
    // EvaluateNewValue judges the value again.
    quint32 flags = item->GetErrorFlags();
    QString type = m_grid.TextMatrix(row, colType), format = m_grid.TextMatrix(row, colFormat);
    if (FitTypeAndFormat(address, type, format))
        flags &= ~quint32(CElemMonItem::emElemError);
    else
        flags |= CElemMonItem::emElemError;
    // The item is brought up to date before TakesNewValue is asked, since that reads the item's
    // flags and address and not the cells.
    item->strName = shown;
    item->SetErrorFlags(flags);
    item->SetDataTypeStr(type);
    item->SetDisplayType(format == m_dec ? emDisplayDecimal : format == m_hex ? emDisplayHex : emDisplayBinary);
    m_grid.SetTextMatrix(row, colType, type);
    m_grid.SetTextMatrix(row, colFormat, format);
    m_grid.SetTextMatrix(row, colCheck, QString::number(flags));
    // Only the cell is emptied here. OnCellEdited evaluates the new value next, and that carries
    // the empty text to the item.
    if (!TakesNewValue(row))
        m_grid.SetTextMatrix(row, colNewValue, QString());
    ShowCellCheck(row, colName, int(flags));
}

void CElemMonGrid::ClearRow(int row)
{
    // A row without an element is the blank row to type into: it keeps no type, format or value
    // of its own (nothing a write or a stored table would take for an element).
    CElemMonItem* item = Item(row);
    if (!item)
        return;
    // The item is emptied but stays in the array, so the rows below keep their places.
    item->ClearUp();
    for (int c = colName; c <= colComment; ++c)
        m_grid.SetTextMatrix(row, c, QString());
    m_grid.SetTextMatrix(row, colCheck, QStringLiteral("0"));
    SetCellStyle(row, colValue, emPicNone);
    ShowCellCheck(row, colName, 0);
    ShowCellCheck(row, colNewValue, 0);
}

void CElemMonGrid::EvaluateNewValue(int row)
{
    CElemMonItem* item = Item(row);
    if (!item)
        return;
    QString text = m_grid.TextMatrix(row, colNewValue);
    // Bring a BOOL text into its standard form before the check, so that the cell, the check and
    // the item all work with the same text.
    if (item->nDataType == emGCMDataBool) {
        text = CElemValueText::BoolValueText(text);
        m_grid.SetTextMatrix(row, colNewValue, text);
    }
    const QString address = RowAddress(row);
    quint32 flags = item->GetErrorFlags() & ~quint32(CElemMonItem::emValueError);
    // An empty value is never an error, and an item without a type (0) is checked as type 1.
    if (!text.isEmpty() && !CElemValueText::CheckNewValue(m_env.Hardware(), address, int(item->nDataType ? item->nDataType : 1), text))
        flags |= CElemMonItem::emValueError;
    m_grid.SetTextMatrix(row, colCheck, QString::number(flags));
    item->SetErrorFlags(flags);
    // A value without errors is stored as decimal text whatever the format: a cell showing 31 in
    // hexadecimal still gives the item 31. Empty text, ON, OFF and the value of a row with any
    // flag are stored as they stand.
    if (text.isEmpty() || text == u"ON" || text == u"OFF" || flags)
        item->SetNewValue(text);
    else
        item->SetNewValue(CElemValueText::ToDecimalText(text, int(item->nDataType)));
    ShowCellCheck(row, colNewValue, int(flags));
}

void CElemMonGrid::UpdateItemFromCell(int row, int col)
{
    CElemMonItem* item = Item(row);
    if (row < 1 || !item)
        return;
    // Names and new values go through a full evaluation that can rewrite cells and flags; the
    // other columns are copied to the item as shown.
    const QString text = m_grid.TextMatrix(row, col);
    switch (col) {
    case colName: EvaluateElement(row); break;
    case colType: item->SetDataTypeStr(text); break;
    case colFormat: item->SetDisplayType(text == m_dec ? emDisplayDecimal : text == m_hex ? emDisplayHex : emDisplayBinary); break;
    case colValue: item->SetCurValue(text); break;
    case colNewValue: EvaluateNewValue(row); break;
    default: break;
    }
}

void CElemMonGrid::OnCellEdited(int row, int col)
{
    UpdateItemFromCell(row, col);
    switch (col) {
    case colName:
        // The new element may have changed the type or emptied the value cell, so the value is
        // judged again and then shown in the row's format.
        UpdateItemFromCell(row, colNewValue);
        FormatCell(row, colNewValue);
        break;
    case colType:
        UpdateItemFromCell(row, colNewValue);
        FormatCell(row, colNewValue);
        if (m_grid.TextMatrix(row, colType) == u"BOOL") {
            // Choosing BOOL sets the format back to binary, in the cell and in the item, whatever
            // it was.
            m_grid.SetTextMatrix(row, colFormat, m_bin);
            UpdateItemFromCell(row, colFormat);
        }
        break;
    case colFormat:
        // Evaluation comes before formatting: the item takes its decimal text from the cell first,
        // then the cell is rewritten in the chosen format. The monitored value is reformatted as
        // well, without waiting for the next read.
        UpdateItemFromCell(row, colNewValue);
        FormatCell(row, colNewValue);
        FormatCell(row, colValue);
        break;
    case colNewValue: FormatCell(row, colNewValue); break;
    default: break;
    }
}

void CElemMonGrid::UpdateDataFromGrid()
{
    for (int r = 1; r < m_grid.Rows(); ++r) {
        CElemMonItem* item = Item(r);
        if (!item)
            continue;
        item->strName = m_grid.TextMatrix(r, colName);
        item->SetDataTypeStr(m_grid.TextMatrix(r, colType));
        const QString f = m_grid.TextMatrix(r, colFormat);
        item->SetDisplayType(f == m_dec ? emDisplayDecimal : f == m_hex ? emDisplayHex : emDisplayBinary);
        item->SetCurValue(m_grid.TextMatrix(r, colValue));
        // The type and the flags must be in the item before its new value, since they decide
        // whether and how that text is turned into decimal.
        item->SetErrorFlags(m_grid.TextMatrix(r, colCheck).toUInt());
        const QString v = m_grid.TextMatrix(r, colNewValue);
        item->SetNewValue(item->nErrorFlags || v.isEmpty() || v == u"ON" || v == u"OFF" ? v : CElemValueText::ToDecimalText(v, int(item->nDataType)));
    }
}

bool CElemMonGrid::CanPasteInto(int row, int col, const QString& text)
{
    // Type and format are checked against the row's name and type cells as they stand at the call,
    // so a paste over several columns has to fill name, type and format in that order.
    switch (col) {
    case colName:
    case colNewValue: return true;
    case colType: return CElemValueText::IsInList(text, AllowedTypeList(m_grid.TextMatrix(row, colName)));
    case colFormat: return CElemValueText::IsInList(text, FormatList(m_grid.TextMatrix(row, colType)));
    default: return false;
    }
}

int CElemMonGrid::IsCellEditable(int row, int col)
{
    // Answers 1 only for cells that take free text. Type and format give 0 here, although
    // SetupEditing opens their lists without asking this method.
    if (col == colName)
        return 1;
    if (col == colNewValue)
        return TakesNewValue(row) ? 1 : 0;
    return 0;
}

int CElemMonGrid::IsColumnCopyable(int col, int)
{
    return col == colNumber || col == colValue || col == colComment || col == colCheck ? 0 : 1;
}

// ---- Monitoring --------------------------------------------------------------------------------------

void CElemMonGrid::WatchListChanged()
{
    if (m_bMonitor)
        m_env.PostWatchListChanged();
}

void CElemMonGrid::SetMonitorMode(bool on)
{
    // Posted directly and for both directions: WatchListChanged would stay silent at the start,
    // when m_bMonitor is still false.
    m_env.PostWatchListChanged();
    m_bMonitor = on;
    // Each session may show the note about inputs once more.
    m_bInputNoted = false;
    NumberRows(1);
}

// With 30 data rows Rows() is 31: a BottomRow of 12 gives 13, and a BottomRow of 30 gives min(30,
// 31) = 30, so the result never passes the last row.
int CElemMonGrid::LastShownRow() const
{
    // The grid counts the rows it shows whole; the one below them is shown in part whenever the
    // window's height is not a whole number of rows, and a value in it is read like the others.
    return std::min(m_grid.Rows() - 1, m_grid.BottomRow() + 1);
}

int CElemMonGrid::FillMonitorBuffer(CMonitElemBuffer* buffer)
{
    // Returns 0 when there is nothing to ask for, and 1 otherwise, even if every row in view was
    // skipped as blank or wrong.
    if (!buffer || m_grid.Rows() <= 1)
        return 0;
    CSoftAddrMap map;
    const int first = std::max(1, m_grid.TopRow()), last = LastShownRow();
    for (int r = first; r <= last; ++r) {
        const CElemMonItem* item = Item(r);
        if (!item || (item->GetErrorFlags() & CElemMonItem::emElemError) || item->strName.isEmpty())
            continue;
        item->PutIntoBuffer(&map, m_env.GlobalVars(), 0, 1);
    }
    // Turns octal addresses into decimal ones. ReadMonitorBuffer converts the names it looks up in
    // the same direction, and without that match it would not find their values.
    map.OctToDec();
    buffer->m_nMonitMode = 0;
    buffer->WriteMonitBuf(&map, 0);
    return 1;
}

int CElemMonGrid::ReadMonitorBuffer(CMonitElemBuffer* buffer)
{
    if (!buffer)
        return 0;
    CSoftAddrMap map;
    buffer->ReadMonitBuf(&map);
    const CForceTable* forced = m_env.ForceTable();
    const int first = std::max(1, m_grid.TopRow()), last = LastShownRow();
    for (int r = first; r <= last; ++r) {
        const CElemMonItem* item = Item(r);
        if (!item)
            continue;
        QString name = item->GetAddress(m_env.GlobalVars()).toUpper();
        // A blank or wrong row loses its old value and picture, so nothing stale stays beside an
        // element that is no longer read.
        if ((item->GetErrorFlags() & CElemMonItem::emElemError) || name.isEmpty()) {
            m_grid.SetTextMatrix(r, colValue, QString());
            SetCellStyle(r, colValue, emPicNone);
            continue;
        }
        int type = int(item->nDataType ? item->nDataType : 1);
        int bit = -1;
        // A bit of a D word is read through its word: D100.5 looks up D100 as an INT and keeps bit
        // 5. A word value of 33 (32 + 1) shifted right by 5 gives 1, shown as ON; bit 1 of it
        // would be OFF.
        if (name.startsWith(u'D') && name.contains(u'.')) {
            bit = name.section(u'.', 1).toInt();
            name = name.section(u'.', 0, 0);
            type = emGCMDataInt;
        }
        name = g_fChangeAddrBase(name, 8, 10);
        QString forcedValue;
        // The force table is asked for the bit itself as a BOOL, not for the word that carries it.
        const int state = forced ? forced->GetForcedResult(bit >= 0 ? name + u'.' + QString::number(bit) : name,
                                                           bit >= 0 ? emGCMDataBool : type, forcedValue)
                                 : CForceTable::emNotForced;
        SetCellStyle(r, colValue, state);
        int shownType = int(item->nDataType ? item->nDataType : 1);
        // Only these two states show the forced value in place of the read one. With any other
        // state the picture set above stands beside the value that was read.
        if (state == CForceTable::emForced || state == CForceTable::emInForcedDWord) {
            m_grid.SetTextMatrix(r, colValue, forcedValue);
        } else {
            const tagSoftAddr* rec = map.Find(CSoftAddrMap::MakeKey(type, name));
            // No answer for this element, as can happen when the table was scrolled after the
            // request: the cell keeps its text until a later read brings a value.
            if (!rec || !rec->bValueRead)
                continue;
            if (bit < 0) {
                m_grid.SetTextMatrix(r, colValue, rec->strValue);
                shownType = rec->nDataType;
            } else {
                m_grid.SetTextMatrix(r, colValue, ((rec->strValue.toLongLong() >> bit) & 1) ? QStringLiteral("ON") : QStringLiteral("OFF"));
            }
        }
        // FormatCell takes the type from the type cell, and the value may have come back with a
        // type other than the row's. The cell is lent the value's type for the formatting and then
        // gets its own text back.
        const QString saveType = m_grid.TextMatrix(r, colType);
        m_grid.SetTextMatrix(r, colType, CElemValueText::DataTypeText(shownType));
        FormatCell(r, colValue);
        m_grid.SetTextMatrix(r, colType, saveType);
        UpdateItemFromCell(r, colValue);
    }
    return 1;
}

// ---- Editing -----------------------------------------------------------------------------------------

void CElemMonGrid::SetupEditing()
{
    const int row = m_grid.Row(), col = m_grid.Col();
    // Kept as the text before an edit: RefuseTypedValue compares with it and restores it, and
    // OnAfterEdit uses it to tell a deleted name from a cell that was blank already.
    m_strOldText = m_grid.Text();
    int mode = CFlexGridModel::EditNone;
    QString list;
    // A row gets its type and format from its element: a blank row has none to choose.
    const bool blank = row >= 1 && m_grid.TextMatrix(row, colName).isEmpty();
    if (row >= 1 && !(blank && (col == colType || col == colFormat))) {
        switch (col) {
        case colName: mode = CFlexGridModel::EditKbdMouse; break;
        case colType:
            mode = CFlexGridModel::EditKbdMouse;
            list = AllowedTypeList(m_grid.TextMatrix(row, colName));
            break;
        case colFormat:
            mode = CFlexGridModel::EditKbdMouse;
            list = FormatList(m_grid.TextMatrix(row, colType));
            break;
        case colNewValue:
            if (IsCellEditable(row, col)) {
                mode = CFlexGridModel::EditKbdMouse;
                // Typed (1 and 0 as well) or chosen.
                if (m_grid.TextMatrix(row, colType) == u"BOOL")
                    list = QStringLiteral("|ON|OFF");
            }
            break;
        default: break;
        }
    }
    // Online modification locks the whole table, whatever the cell would allow.
    m_grid.SetEditable(m_nOnlineModify ? CFlexGridModel::EditNone : mode);
    // The type and new value lists belong to the current row, so they are taken off again when the
    // cursor is elsewhere. The format list stays until another format cell is entered.
    m_grid.SetColComboList(colType, col == colType ? list : QString());
    m_grid.SetColComboList(colNewValue, col == colNewValue ? list : QString());
    if (col == colFormat)
        m_grid.SetColComboList(colFormat, list);
    m_grid.SetEditMaxLength(kMaxCellChars);
}

void CElemMonGrid::OnCellEntered()
{
    // Without this reset the first Enter in the next cell would be taken for the end of an edit
    // already written, and would send nothing.
    m_bWrittenOnEdit = false;
    SetupEditing();
}

bool CElemMonGrid::RefuseTypedValue(int row)
{
    const CElemMonItem* item = Item(row);
    QString text = m_grid.TextMatrix(row, colNewValue);
    // Text that was not changed is not judged again, so opening and closing the editor on an old
    // wrong value brings no message. A true result means the cell is already restored and the user
    // told.
    if (!item || text.isEmpty() || text == m_strOldText)
        return false;
    const int type = int(item->nDataType ? item->nDataType : int(emGCMDataBool));
    if (type == emGCMDataBool)
        text = CElemValueText::BoolValueText(text);
    const QString address = RowAddress(row);
    if (address.isEmpty() || CElemValueText::CheckNewValue(m_env.Hardware(), address, type, text))
        return false;
    // The cell gets back what it held: a value the element cannot take is neither kept nor sent.
    const QString typed = m_grid.TextMatrix(row, colNewValue);
    m_grid.SetTextMatrix(row, colNewValue, m_strOldText);
    AfxMessageBox(g_FormatString(IDS_MON_VALUE_REFUSED,
                                 {m_grid.TextMatrix(row, colName), typed, ValueKindText(address, type),
                                  CElemValueText::RangeText(m_env.Hardware(), address, type)}),
                  MB_OK | MB_ICONWARNING, IDS_MON_VALUE_REFUSED);
    return true;
}

QString CElemMonGrid::ValueKindText(const QString& address, int type) const
{
    // A group of bits narrower than its type (K2M10: 8 bits read as an INT) holds what its bits
    // hold, not what the type does.
    CElemAddr a;
    // K2M10 read as an INT has 8 bits, fewer than the 16 of one word, so the message names its bit
    // count; a group filling all 16 gets the type's name. REAL is always named by its type.
    if (type != emGCMDataReal && CElemAddr::Parse(g_ConvertXYAddrBase(address, 8, 10), type, a) && a.digits > 0
        && a.GroupBits() < 16 * CElemAddr::WordCount(type))
        return g_FormatString(IDS_MON_GROUP_KIND, {QString::number(a.GroupBits())});
    return CElemValueText::DataTypeText(type);
}

void CElemMonGrid::NoteInputValue(int row)
{
    // Inputs follow their terminals: only a force sets them. Said once a monitoring session.
    if (m_bInputNoted || !m_bMonitor || m_grid.TextMatrix(row, colNewValue).isEmpty() || CanWriteRow(row))
        return;
    const QString address = RowAddress(row);
    // The row is known not to be writable here. An element that cannot be forced either gets no
    // note, as advice to force it would be wrong.
    if (address.isEmpty() || !CanForceOrWrite(address, 1))
        return;
    // Set before the box opens, so that another edit handled while it is open brings up no second
    // one.
    m_bInputNoted = true;
    AfxMessageBox(g_FormatString(IDS_MON_INPUT_IS_FORCED, {m_grid.TextMatrix(row, colName)}), MB_OK | MB_ICONINFORMATION,
                  IDS_MON_INPUT_IS_FORCED);
}

void CElemMonGrid::OnAfterEdit(int row, int col)
{
    // Trimmed before the checks, so a name of blanks counts as deleted and added blanks do not
    // count as a change of value.
    m_grid.SetTextMatrix(row, col, m_grid.TextMatrix(row, col).trimmed());
    if (col == colNewValue && RefuseTypedValue(row)) {
        SetupEditing();
        m_bWrittenOnEdit = true;  // the Enter that ended the refused edit writes nothing either
        m_bEditRefused = true;    // nor moves on or adds a row
        return;
    }
    if (col == colName && m_grid.TextMatrix(row, colName).isEmpty() && !m_strOldText.isEmpty()) {
        // The element typed away: the row goes blank as with Delete, and an undo brings it back.
        std::vector<tagGridCell> cells;
        BlankRow(row, m_strOldText, cells);
        if (m_bRecordUndo)
            PushGridCommand(emGridCellsChanged, {}, std::move(cells));
    } else {
        // Recorded before OnCellEdited, which goes on to rewrite other cells of the row.
        RecordCellEdit();
        OnCellEdited(row, col);
    }
    // A new value is written when it is typed; an input's waits for Force, and one that a
    // command takes is that command's.
    const bool write = m_bMonitor && !m_bCommandCommits && col == colNewValue && CanWriteRow(row);
    if (col == colNewValue && !m_bCommandCommits)
        NoteInputValue(row);
    if (m_bMonitor) {
        m_env.PostWatchListChanged();
        if (write)
            OnWriteSelected();
    }
    // Type, format and text may have changed, so the lists and m_strOldText are taken anew for the
    // next edit in the same cell.
    SetupEditing();
    // Tells OnKeyDown that the value has gone out already; otherwise the Enter that ended the edit
    // would send it twice.
    m_bWrittenOnEdit = write;
}

void CElemMonGrid::OnChangeEdit()
{
    // A choice in a drop-down list takes effect when the editor closes (AfterEdit).
}

void CElemMonGrid::OnDblClick()
{
    const int row = m_grid.MouseRow(), col = m_grid.MouseCol();
    if (row == 0) {
        SortOnHeader(col);
        return;
    }
    // Where SetupEditing opens no editor, the double click brings up a message naming the element
    // instead.
    if (row > 0 && col == colNewValue && !IsCellEditable(row, col))
        OnDblClickValue(row);
}

void CElemMonGrid::OnDblClickValue(int row)
{
    AfxMessageBox(g_FormatString(62641, {m_grid.TextMatrix(row, colName)}), MB_OK, 62641);
}

void CElemMonGrid::OnKeyDown(int& key, int shift)
{
    const int row = m_grid.Row(), col = m_grid.Col();
    // Both marks are taken and cleared on any key, so they affect only the first key after the
    // edit. A key handled below is set to 0; others are left as they came.
    const bool writtenOnEdit = std::exchange(m_bWrittenOnEdit, false);
    const bool editRefused = std::exchange(m_bEditRefused, false);
    if ((shift & 2) && key == Qt::Key_C) {
        OnEditCopy();
        key = 0;
    } else if ((shift & 2) && key == Qt::Key_X) {
        OnEditCut();
        key = 0;
    } else if ((shift & 2) && key == Qt::Key_V) {
        OnEditPaste();
        key = 0;
    } else if ((shift & 1) && key == Qt::Key_Insert) {
        OnRowInsert();
        key = 0;
    } else if ((shift & 1) && key == Qt::Key_Delete) {
        OnRowDelete();
        key = 0;
    } else if (key == Qt::Key_Delete) {
        OnEditClear();
        key = 0;
    } else if (key == Qt::Key_Down && row == m_grid.Rows() - 1) {
        // The row is added before the cursor moves, because row + 1 does not exist until then.
        OnRowAppend();
        m_grid.SetRowCol(row + 1, col);
        key = 0;
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Names are typed one below the other (their type and format follow from the name);
        // the lists in between are reached with Tab or the mouse. The Enter of a refused value
        // leaves the cursor on it.
        if (editRefused) {
            key = 0;
            return;
        }
        if (col == colType || col == colFormat || col == colValue) {
            // From colFormat on, Enter jumps to the new value; before it, Enter steps one column
            // on.
            m_grid.SetRowCol(row, col >= colFormat ? colNewValue : col + 1);
        } else {
            if (row == m_grid.Rows() - 1)
                OnRowAppend();
            // Enter on a value that was not just written sends it again, for this row only, so the
            // same value can be repeated without typing it.
            if (col == colNewValue && m_bMonitor && !writtenOnEdit && CanWriteRow(row))
                SendWriteOrForce(false, row, row);
            m_grid.SetRowCol(row + 1, colName);
        }
        key = 0;
    }
}
