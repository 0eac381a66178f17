/*
 * Edits a table of Modbus links held in two parallel forms: the records in m_work and the texts in
 * the grid, where grid row r belongs to slot r - 1 and a blank row may have an empty slot.
 * FillGrid turns records into texts, and StoreCell checks one text and writes it into its record.
 * A finished cell edit stores just that cell, while OK and import rebuild all records through
 * CheckAllRows. Row commands move both forms in step. Most refusals go through Say, which shows
 * them at once or, during an import, collects them for a single box.
 */
#include "config/sysblock/modbuslinkmodel.h"
#include "app/project/fileproblem.h"
#include "extlib/gorlen/csvdatamanager.h"
#include "extlib/gorlen/elemformat.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/filefolders.h"
#include "platform/core/stringlanguages.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"
#include "resources/quillet_ids.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {
constexpr int kTitlesHex = 64196, kTitlesDec = 64197;
constexpr int kCyclic = 64223, kTriggered = 64224;
// The buffer field keeps the element number in bits 0-14 and marks R with bit 15.
constexpr int kBufferNumberMax = 0x7FFF;
constexpr UINT kMsgFlags = MB_OK | MB_ICONEXCLAMATION;

struct FunctionEntry {
    int code;
    UINT nameId;
};
// Serves both directions, code to name and name to code. A code that is not listed shows as an
// empty name and cannot be entered. The name ids do not run with the codes (4 has 64219, 5 has
// 64210), so each pair is spelled out.
constexpr FunctionEntry kFunctions[] = {{1, 64207}, {2, 64208}, {3, 64209},  {4, 64219},  {5, 64210},
                                        {6, 64211}, {8, 64212}, {15, 64213}, {16, 64214}, {65, 64215}};

// An element number's value; -1 when it is not a number the fields can hold.
qint64 ElemNumber(const QString& digits)
{
    bool ok = false;
    // The limit is the largest int, so callers can narrow an accepted number without loss. Empty
    // digits fail the conversion and also give -1.
    const qulonglong v = digits.toULongLong(&ok, 10);
    return ok && v <= 0x7FFFFFFFull ? qint64(v) : -1;
}
}  // namespace

// Without a queryer, or for an element kind it gives no range for, the values tagLinkRanges starts
// with remain.
tagLinkRanges tagLinkRanges::From(IHardwareQueryer* hw)
{
    tagLinkRanges r;
    if (!hw)
        return r;
    // Shared by the three queries; they are copied out only after a successful call, so a failed
    // one cannot pass on the values of the query before it.
    int lo = 0, hi = 0, base = 10;
    if (hw->GetElemRange(QStringLiteral("D"), 10, lo, hi, base))
        r.dLo = lo, r.dHi = hi;
    if (hw->GetElemRange(QStringLiteral("M"), 10, lo, hi, base))
        r.mLo = lo, r.mHi = hi;
    if (hw->GetElemRange(QStringLiteral("R"), 10, lo, hi, base))
        r.rLo = lo, r.rHi = hi;
    return r;
}

// The whole state of the editor before an import. Texts and records are both kept because a
// refused or not yet checked cell exists only as text.
struct CModbusLinkModel::Snapshot {
    std::vector<QStringList> texts;
    CModLinkArray work;
    int format = 0;
    int row = -1, col = -1, top = 1;
};

// Works on its own copy of the table, so the caller's stays as it is until the result is fetched.
// The grid is kept by pointer and its handlers capture this object. Any nonzero addrFormat counts
// as decimal.
CModbusLinkModel::CModbusLinkModel(CFlexGridModel& grid, const CModLinkArray& table, int addrFormat, const tagLinkRanges& ranges)
    : m_grid(&grid), m_work(table), m_addrFormat(addrFormat ? emDec : emHex), m_ranges(ranges)
{
    // Column 0 holds the row number, which NumberRows writes; a cancel already requested is
    // preserved.
    m_grid->Events.BeforeEdit = [](int, int col, bool& cancel) { cancel = cancel || col == 0; };
    m_grid->Events.AfterEdit = [this](int row, int col) { AfterCellEdit(row, col); };
    // Double clicks on the title row or the number column open no editor.
    m_grid->Events.DblClick = [this] {
        if (m_grid->Row() > 0 && m_grid->Col() > 0)
            m_grid->EditCell();
    };
}

QString CModbusLinkModel::PortCaption(int port)
{
    return g_FormatString(64225, {QStringLiteral("COM%1").arg(port)});
}

QString CModbusLinkModel::FunctionName(int code)
{
    for (const FunctionEntry& f : kFunctions)
        if (f.code == code)
            return g_LoadString(f.nameId);
    return {};
}

int CModbusLinkModel::FunctionOfName(const QString& name)
{
    // The names of every language: a table exported in one is imported in the other.
    const QString t = name.trimmed();
    for (const FunctionEntry& f : kFunctions)
        if (g_LoadStringEveryLanguage(f.nameId).contains(t))
            return f.code;
    return -1;
}

// The result is the value stored in nMode: 0 for cyclic, 1 for triggered, and -1 for text that is
// neither.
int CModbusLinkModel::ModeOfName(const QString& name)
{
    const QString t = name.trimmed();
    if (g_LoadStringEveryLanguage(kCyclic).contains(t))
        return 0;
    if (g_LoadStringEveryLanguage(kTriggered).contains(t))
        return 1;
    return -1;
}

int CModbusLinkModel::LengthLimit(const QString& functionText)
{
    // The limit follows the function's name as it stands in the row, in whichever language. A name
    // that resolves to 16 allows 120; an empty or unknown one ends at 255.
    const int code = FunctionOfName(functionText);
    if (code == 1 || code == 15)
        return 1920;
    if (code == 3 || code == 16)
        return 120;
    return 255;
}

// ---- the grid ---------------------------------------------------------------------------------

void CModbusLinkModel::SetTitles()
{
    m_grid->SetColumnTitles(g_LoadString(m_addrFormat == emHex ? kTitlesHex : kTitlesDec));
    m_grid->SetCols(emColCount);
    // Twips per column; -1 leaves the column's width to the grid. A column not set yet reports a
    // negative width, which is below the listed value, so it is set in the loop.
    static const int widths[emColCount] = {550, 900, -1, 1800, 1350, 1800, 1000, 1500, -1};
    // A column the dialog already widened (for the titles of the language shown) keeps its width:
    // an import or a restore never cuts the titles again.
    for (int c = 0; c < emColCount; ++c)
        if (widths[c] >= 0 && m_grid->ColWidth(c) < widths[c])
            m_grid->SetColWidth(c, widths[c]);
}

void CModbusLinkModel::InitGrid()
{
    m_grid->SetFontName(g_LoadString(63108));
    m_grid->SetAllowUserResizing(1);
    m_grid->SetExtendLastCol(true);
    m_grid->SetEditable(CFlexGridModel::EditKbd);
    SetTitles();
    // The lists only offer choices. StoreCell still checks the text, since an import writes cells
    // without going through them.
    m_grid->SetColComboList(emColFunction, g_LoadString(64216));
    m_grid->SetColComboList(emColMode, g_LoadString(64222));
    m_grid->SetFixedRows(1);
    m_grid->SetFixedCols(1);
    FillGrid();
}

// Numbers start at 0, so the number shown equals the slot index in m_work: grid row 1 shows 0.
// With only the title row there is no range to align, hence the early return.
void CModbusLinkModel::NumberRows()
{
    const int last = m_grid->Rows() - 1;
    if (last < 1)
        return;
    m_grid->SetCell(CFlexGridModel::PropAlignment, 1, 0, last, emColCount - 1, CFlexGridModel::AlignCenterCenter);
    for (int r = 1; r <= last; ++r)
        m_grid->SetTextMatrix(r, emColNumber, QString::number(r - 1));
}

void CModbusLinkModel::FillGrid()
{
    // Going down to the title row first throws away the old texts, so rows of empty slots come out
    // blank.
    m_grid->SetRows(1);
    m_grid->SetRows(m_work.GetSize() + 1);
    for (int i = 0; i < m_work.GetSize(); ++i) {
        const CMODLINKItem* it = m_work.GetAt(i);
        // An empty slot still takes up its row, which keeps row r and slot r - 1 together.
        if (!it)
            continue;
        const int r = i + 1;
        // The order must match the column enum. The first text is blank because NumberRows fills
        // that column. A cyclic link shows no trigger even if its record holds one. In the buffer
        // field, 0x8064 gives R100 and 0x0064 gives D100.
        const QString texts[emColCount] = {
            QString(),
            QString::number(it->nStation),
            g_LoadString(it->nMode ? kTriggered : kCyclic),
            FunctionName(it->nFunction),
            it->nMode ? QStringLiteral("M%1").arg(it->wTrigger) : QString(),
            AddressText(it->wSlaveAddr),
            QString::number(it->wLength),
            QStringLiteral("%1%2").arg(QChar(it->wBuffer & 0x8000 ? u'R' : u'D')).arg(it->wBuffer & 0x7FFF),
            it->strComment,
        };
        for (int c = 1; c < emColCount; ++c)
            m_grid->SetTextMatrix(r, c, texts[c]);
    }
    NumberRows();
}

void CModbusLinkModel::SetAddrFormat(int format)
{
    // Read before FillGrid, which cuts the grid down to its title row and would lose the position.
    // The records hold plain numbers, so a switch changes only the texts: 256 is shown as 16#0100
    // or as 256.
    const int row = m_grid->Row(), col = CurrentCol();
    m_addrFormat = format ? emDec : emHex;
    SetTitles();
    FillGrid();
    if (row > 0 && row < m_grid->Rows())
        m_grid->SetRowCol(row, col);
}

// Never gives the number column, so a row command always leaves the cursor on a cell that can be
// edited.
int CModbusLinkModel::CurrentCol() const
{
    return m_grid->Col() > 0 ? m_grid->Col() : 1;
}

// ---- cells ------------------------------------------------------------------------------------

void CModbusLinkModel::Refuse(int row, int col)
{
    // This also happens while an import is being checked; Restore then puts the cursor back.
    m_grid->SetRowCol(row, col);
    if (onFocusGrid)
        onFocusGrid();
}

void CModbusLinkModel::TellRange(int col, const QString& low, const QString& high) const
{
    Say(g_FormatString(62745, {low, high}), 62745, col);
}

void CModbusLinkModel::Say(const QString& text, UINT id, int col) const
{
    // During an import the bare text is collected; ImportFrom adds the file, line and field
    // itself, so no prefixes are wanted here.
    if (m_held) {
        *m_held << text;
        return;
    }
    // A negative col adds no field title.
    QString shown = col >= 0 ? g_FieldMessage(m_grid->TextMatrix(0, col), text) : text;
    // OK checks every row: the box says which one, as the table numbers it.
    if (m_checkedRow > 0)
        shown = g_FieldMessage(m_grid->TextMatrix(0, emColNumber).trimmed() + u' ' + m_grid->TextMatrix(m_checkedRow, emColNumber), shown);
    AfxMessageBox(shown, kMsgFlags, id);
}

QString CModbusLinkModel::AddressText(int address) const
{
    // Hexadecimal is padded to four digits: 255 becomes 16#00FF.
    return m_addrFormat == emHex ? QStringLiteral("16#%1").arg(address, 4, 16, QLatin1Char('0')).toUpper()
                                 : QString::number(address);
}

// Returns 0 to 65535, or -1 for text that is no address in the given format.
int CModbusLinkModel::ParseAddress(const QString& text, int format)
{
    QString t = text.trimmed().toUpper();
    if (format == emDec) {
        // Decimal: a number, cut towards zero (so "100.0" is 100).
        double d = 0;
        // The range is tested on the truncated value, so "65535.9" gives 65535 while "65536" is
        // refused.
        if (!CElemValueText::IsNumberString(t, &d) || std::trunc(d) < 0 || std::trunc(d) > 65535)
            return -1;
        return int(d);
    }
    // At most one marker is removed: 16# or 0x in front, or h behind. Digits without a marker are
    // read as hexadecimal too, so "100" gives 256.
    if (t.startsWith(QLatin1String("16#")))
        t = t.mid(3);
    else if (t.startsWith(QLatin1String("0X")))
        t = t.mid(2);
    else if (t.endsWith(u'H'))
        t.chop(1);
    // Eight digits are the most a 32-bit value can hold, so toUInt cannot overflow and the range
    // check sees the true value: "10000" is 65536 and is refused.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-F]{1,8}$"));
    if (!hex.match(t).hasMatch())
        return -1;
    const uint v = t.toUInt(nullptr, 16);
    return v <= 65535 ? int(v) : -1;
}

// Changes text to upper case in place, so the caller can write the tidy form back to the cell:
// "m5" becomes "M5" and number 5. An M outside the range gets a message with the limits; anything
// that is not an M element gets a different one.
bool CModbusLinkModel::CheckTriggerElement(QString& text, QString& letters, int& number)
{
    text = text.toUpper();
    const CSymbolNameParser p(text, 0);
    letters = p.GetRegName().toUpper();
    if (p.GetSymType() == emSymElem && letters == u"M") {
        const qint64 n = ElemNumber(p.GetNumber());
        if (n >= m_ranges.mLo && n <= m_ranges.mHi) {
            number = int(n);
            return true;
        }
        Say(g_FormatString(62843, {text, QStringLiteral("M"), QString::number(m_ranges.mLo), QString::number(m_ranges.mHi)}), 62843);
        return false;
    }
    Say(g_FormatString(64217, {text, QStringLiteral("M")}), 64217);
    return false;
}

bool CModbusLinkModel::CheckBufferElement(QString& text, QString& letters, int& number)
{
    text = text.toUpper();
    const CSymbolNameParser p(text, 0);
    letters = p.GetRegName().toUpper();
    if (p.GetSymType() == emSymElem && (letters == u"D" || letters == u"R")) {
        const bool r = letters == u"R";
        const int lo = r ? m_ranges.rLo : m_ranges.dLo;
        // The number has only 15 bits in the record, so a device range reaching 40000 is still cut
        // to 32767, and the message names that lower limit.
        const int hi = std::min(r ? m_ranges.rHi : m_ranges.dHi, kBufferNumberMax);
        const qint64 n = ElemNumber(p.GetNumber());
        if (n >= lo && n <= hi) {
            number = int(n);
            return true;
        }
        Say(g_FormatString(62843, {text, letters, QString::number(lo), QString::number(hi)}), 62843);
        return false;
    }
    Say(g_FormatString(64218, {text, QStringLiteral("D"), QStringLiteral("R")}), 64218);
    return false;
}

// Checks one cell and writes it into rec. On refusal the message is given, the cursor is put on
// the cell and rec keeps its old value.
bool CModbusLinkModel::StoreCell(int row, int col, CMODLINKItem* rec)
{
    QString text = m_grid->TextMatrix(row, col);
    // An empty cell is accepted and leaves the field as it is: the default when CheckAllRows has
    // just made the record, the earlier value after a single edit.
    if (text.isEmpty())
        return true;
    switch (col) {
    case emColStation:
    case emColLength: {
        // The length depends on the function in the same row. Changing the function later does not
        // test the length again; the next CheckAllRows does.
        const int limit = col == emColStation ? 255 : LengthLimit(m_grid->TextMatrix(row, emColFunction));
        double d = 0;
        // Fractions are cut before the test: "1.9" is stored as 1 and "0.5" is refused.
        if (!CElemValueText::IsNumberString(text, &d) || std::trunc(d) < 1 || std::trunc(d) > limit) {
            TellRange(col, QStringLiteral("1"), QString::number(limit));
            Refuse(row, col);
            return false;
        }
        if (col == emColStation)
            rec->nStation = std::uint8_t(int(d));
        else
            rec->wLength = std::uint16_t(int(d));
        return true;
    }
    case emColMode: {
        // Only the two modes: any other text would be read as one of them without a word.
        const int mode = ModeOfName(text);
        if (mode < 0) {
            Say(dlgtext::T("“%1”不是通讯方式，请选择%2或%3").arg(text, g_LoadString(kCyclic), g_LoadString(kTriggered)), 64222, col);
            Refuse(row, col);
            return false;
        }
        rec->nMode = std::uint8_t(mode);
        // Writes the name back in the current language, as an imported table may hold it in
        // another one.
        m_grid->SetTextMatrix(row, col, g_LoadString(mode ? kTriggered : kCyclic));
        return true;
    }
    case emColFunction: {
        const int code = FunctionOfName(text);
        if (code < 0) {
            Say(dlgtext::T("“%1”不是表中的功能").arg(text), 64216, col);
            Refuse(row, col);
            return false;
        }
        rec->nFunction = std::uint8_t(code);
        m_grid->SetTextMatrix(row, col, FunctionName(code));
        return true;
    }
    case emColTrigger: {
        QString letters;
        int n = 0;
        if (!CheckTriggerElement(text, letters, n)) {
            Refuse(row, col);
            return false;
        }
        m_grid->SetTextMatrix(row, col, text);
        rec->wTrigger = std::uint16_t(n);
        return true;
    }
    case emColAddress: {
        // Stored as typed, in the table's format; the cell then shows the value as the table
        // shows its addresses, so what stands there is what is polled.
        const int address = ParseAddress(text, m_addrFormat);
        if (address < 0) {
            // The limits are given in the notation of the table: 16#0000 to 16#FFFF, or 0 to
            // 65535.
            if (m_addrFormat == emHex)
                TellRange(col, AddressText(0), AddressText(65535));
            else
                TellRange(col, QStringLiteral("0"), QStringLiteral("65535"));
            Refuse(row, col);
            return false;
        }
        rec->wSlaveAddr = std::uint16_t(address);
        m_grid->SetTextMatrix(row, col, AddressText(address));
        return true;
    }
    case emColBuffer: {
        QString letters;
        int n = 0;
        if (!CheckBufferElement(text, letters, n)) {
            Refuse(row, col);
            return false;
        }
        m_grid->SetTextMatrix(row, col, text);
        // CheckBufferElement keeps n within bits 0-14, so the R mark cannot collide with it: R100
        // is stored as 0x8064.
        rec->wBuffer = std::uint16_t(n | (letters == u"R" ? 0x8000 : 0));
        return true;
    }
    case emColComment: rec->strComment = text; return true;
    default: return false;
    }
}

// Runs after each finished cell edit and keeps mode and trigger in agreement: a cyclic row has no
// trigger, and a row switched to triggered gets one.
void CModbusLinkModel::AfterCellEdit(int row, int col)
{
    CMODLINKItem* rec = row >= 1 ? m_work.GetAt(row - 1) : nullptr;
    if (!rec)
        return;  // a blank slot gets its record from the next whole-table check
    // Leaves a note of the refusal for CModbusLinkDlg::accept, which must not go on to the
    // whole-table check after it.
    const auto store = [&](int c) {
        if (!StoreCell(row, c, rec))
            m_editRefused = true;
    };
    const bool isCyclic = ModeOfName(m_grid->TextMatrix(row, emColMode)) == 0;
    const bool noTrigger = m_grid->TextMatrix(row, emColTrigger).isEmpty();
    // The mode decides about the trigger: switching to cyclic clears it, and switching to
    // triggered with a blank trigger enters M0. M0 passes through StoreCell like typed text, so it
    // is checked against the M range.
    if (col == emColMode) {
        if (isCyclic && !noTrigger) {
            m_grid->SetTextMatrix(row, emColTrigger, QString());
            store(emColTrigger);
        } else if (!isCyclic && noTrigger) {
            m_grid->SetTextMatrix(row, emColTrigger, QStringLiteral("M0"));
            store(emColTrigger);
        }
        store(emColMode);
        return;
    }
    // A trigger typed into a cyclic row is reported and removed; the store below then meets an
    // empty cell and accepts it.
    if (col == emColTrigger && isCyclic && !noTrigger) {
        AfxMessageBox(64226, kMsgFlags);
        m_grid->SetTextMatrix(row, emColTrigger, QString());
    }
    store(col);
}

// Trigger and comment do not count, so a row holding only those is treated as blank and gets no
// record.
bool CModbusLinkModel::IsRowEmpty(int row) const
{
    for (int c : {emColMode, emColStation, emColFunction, emColAddress, emColLength, emColBuffer})
        if (!m_grid->TextMatrix(row, c).isEmpty())
            return false;
    return true;
}

// Rebuilds m_work from the grid's texts and stops at the first refused cell, giving its place in
// row and col. By then m_work holds only the rows up to there, so a caller must put back its own
// copy on false, as OnOK and ImportFrom do.
bool CModbusLinkModel::CheckAllRows(int& row, int& col)
{
    // Resets the row on every way out, so that messages about later single edits do not name a
    // row.
    const auto done = qScopeGuard([this] { m_checkedRow = 0; });
    m_work.DeleteAll();
    // One slot per grid row; those of blank rows stay empty and keep the numbering intact.
    m_work.SetSize(m_grid->Rows() - 1);
    for (int r = 1; r < m_grid->Rows(); ++r) {
        if (IsRowEmpty(r))
            continue;
        CMODLINKItem item;
        // The slot index cut to eight bits: row 1 gives 0, row 256 gives 255.
        item.wEntry = std::uint16_t((r - 1) & 0xFF);
        m_work.SetAt(r - 1, item);
        // The record inside the array is the one to fill, not the local item.
        CMODLINKItem* rec = m_work.GetAt(r - 1);
        m_checkedRow = r;
        // The function comes before the length, so an unknown function is reported itself before a
        // length is measured against the limit for unknown ones.
        for (int c : {emColMode, emColTrigger, emColStation, emColFunction, emColAddress, emColLength, emColBuffer, emColComment})
            if (!StoreCell(r, c, rec)) {
                row = r;
                col = c;
                return false;
            }
    }
    return true;
}

// ---- row commands -----------------------------------------------------------------------------

namespace {
std::optional<CMODLINKItem> SlotOf(const CModLinkArray& t, int i)
{
    const CMODLINKItem* it = t.GetAt(i);
    return it ? std::optional<CMODLINKItem>(*it) : std::nullopt;
}

void SwapSlots(CModLinkArray& t, int a, int b)
{
    // Both slots are read before either is written. An empty slot travels as nullopt, so a blank
    // row can change places with a filled one.
    std::optional<CMODLINKItem> x = SlotOf(t, a), y = SlotOf(t, b);
    t.SetAt(a, std::move(y));
    t.SetAt(b, std::move(x));
}
}  // namespace

// Both callbacks must make the same change, one to the slots and one to the texts, each indexed
// from 0 for grid row 1. An empty string list in the texts marks a new row.
void CModbusLinkModel::MoveRows(const std::function<void(CModLinkArray&)>& moveSlots, const std::function<void(std::vector<QStringList>&)>& moveTexts)
{
    // The rows move with their texts as the grid shows them, not as the records hold them: a row
    // typed into a blank slot, or a cell refused and left for the user to correct, stays typed.
    std::vector<QStringList> rows;
    for (int r = 1; r < m_grid->Rows(); ++r) {
        QStringList cells;
        for (int c = 1; c < emColCount; ++c)
            cells << m_grid->TextMatrix(r, c);
        rows.push_back(cells);
    }
    // FillGrid sizes the grid from the moved slots and writes the record texts; the saved texts
    // are then laid over them.
    moveSlots(m_work);
    moveTexts(rows);
    FillGrid();
    // A row the command made (no texts of its own) shows its new record.
    for (int r = 1; r < m_grid->Rows() && r - 1 < int(rows.size()); ++r)
        for (int c = 1; c < emColCount && !rows[size_t(r - 1)].isEmpty(); ++c)
            m_grid->SetTextMatrix(r, c, rows[size_t(r - 1)].value(c - 1));
}

void CModbusLinkModel::OnAdd()
{
    // Tested before anything changes, so a full table stays untouched.
    if (m_work.GetSize() >= CModLinkArray::nMaxEntries) {
        AfxMessageBox(64241, kMsgFlags);
        return;
    }
    const int col = CurrentCol();
    // The texts get no entry for the new row, so it lies past their end and shows what FillGrid
    // made of the default record.
    MoveRows([](CModLinkArray& t) { t.Add(CMODLINKItem{}); }, [](std::vector<QStringList>&) {});
    const int last = m_grid->Rows() - 1;
    m_grid->SetRowCol(last, col);
    m_grid->SetTopRow(last);
}

void CModbusLinkModel::OnInsert()
{
    if (m_work.GetSize() >= CModLinkArray::nMaxEntries) {
        AfxMessageBox(64241, kMsgFlags);
        return;
    }
    const int r = m_grid->Row();
    if (r <= 0)
        return;
    // Cursor and scroll position are read first because MoveRows refills the grid.
    const int col = CurrentCol(), top = m_grid->TopRow();
    // The new row goes in front of the selected one: with row 3 selected it takes slot 2 and
    // becomes row 3, and the old row 3 becomes row 4.
    MoveRows([r](CModLinkArray& t) { t.InsertAt(r - 1, CMODLINKItem{}); },
             [r](std::vector<QStringList>& rows) { rows.insert(rows.begin() + (r - 1), QStringList()); });
    m_grid->SetRowCol(r, col);
    m_grid->SetTopRow(top);
}

void CModbusLinkModel::OnDelete()
{
    int r = m_grid->Row();
    if (r <= 0)
        return;
    const int col = CurrentCol(), top = m_grid->TopRow();
    MoveRows([r](CModLinkArray& t) { t.RemoveAt(r - 1); },
             [r](std::vector<QStringList>& rows) { rows.erase(rows.begin() + (r - 1)); });
    // After the last row is deleted the cursor moves to the one above: deleting row 3 of three
    // leaves Rows() at 3, so r becomes 2. If the table is now empty, r is 0 and nothing is
    // selected.
    if (r >= m_grid->Rows())
        --r;
    if (r >= 1)
        m_grid->SetRowCol(r, col);
    m_grid->SetTopRow(top);
}

void CModbusLinkModel::OnMoveUp()
{
    const int r = m_grid->Row();
    // The first link, row 1, has nothing but the titles above it.
    if (r < 2)
        return;
    const int col = CurrentCol(), top = m_grid->TopRow();
    // Row 3 exchanges slots 2 and 1; the cursor then follows the moved row.
    MoveRows([r](CModLinkArray& t) { SwapSlots(t, r - 1, r - 2); },
             [r](std::vector<QStringList>& rows) { std::swap(rows[size_t(r - 1)], rows[size_t(r - 2)]); });
    m_grid->SetRowCol(r - 1, col);
    m_grid->SetTopRow(top);
}

void CModbusLinkModel::OnMoveDown()
{
    const int r = m_grid->Row();
    // The last row cannot move further down; without this test, r would index past the end of the
    // texts.
    if (r < 1 || r >= m_grid->Rows() - 1)
        return;
    const int col = CurrentCol(), top = m_grid->TopRow();
    MoveRows([r](CModLinkArray& t) { SwapSlots(t, r - 1, r); },
             [r](std::vector<QStringList>& rows) { std::swap(rows[size_t(r - 1)], rows[size_t(r)]); });
    m_grid->SetRowCol(r + 1, col);
    m_grid->SetTopRow(top);
}

void CModbusLinkModel::OnClear()
{
    // Empties only the working copy, at once and without asking.
    m_work.DeleteAll();
    FillGrid();
}

// ---- CSV --------------------------------------------------------------------------------------

namespace {
CFileDialogRequest CsvRequest(bool save)
{
    CFileDialogRequest r;
    r.save = save;
    r.initialPath = QStringLiteral("Modbus.csv");
    r.filter = QStringLiteral("*.csv|*.csv||");
    r.defaultExt = QStringLiteral("csv");
    r.callerConfirmsOverwrite = true;  // the export asks, naming the file
    return r;
}
}  // namespace

bool CModbusLinkModel::ExportTo(const QString& path)
{
    CCsvDataManager csv;
    // Starts with the title row and includes the number column. ImportFrom counts on this layout:
    // it skips the first line as data and reads the address format from its titles. The texts go
    // out as shown, without a check.
    for (int r = 0; r < m_grid->Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < emColCount; ++c)
            cells << m_grid->TextMatrix(r, c);
        csv.AddRow(cells);
    }
    return csv.WriteFile(path) != 0;
}

void CModbusLinkModel::OnExport()
{
    const QString path = g_PromptFileDialog(CsvRequest(true));
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) && AfxMessageBox(g_FormatString(62199, {path}), MB_YESNO | MB_ICONQUESTION, 62199) != IDYES)
        return;
    g_TellExportResult(ExportTo(path), path);
}

CModbusLinkModel::Snapshot CModbusLinkModel::Save() const
{
    Snapshot s;
    for (int r = 0; r < m_grid->Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < emColCount; ++c)
            cells << m_grid->TextMatrix(r, c);
        s.texts.push_back(cells);
    }
    s.work = m_work;
    s.format = m_addrFormat;
    s.row = m_grid->Row();
    s.col = m_grid->Col();
    s.top = m_grid->TopRow();
    return s;
}

// The format is set before SetTitles, which chooses the titles by it. The saved texts include the
// title row, so their count is directly the grid's row count; copying starts at row 1 because
// SetTitles has already written the titles.
void CModbusLinkModel::Restore(const Snapshot& s)
{
    m_addrFormat = s.format;
    m_work = s.work;
    SetTitles();
    m_grid->SetRows(1);
    m_grid->SetRows(int(s.texts.size()));
    for (int r = 1; r < int(s.texts.size()); ++r)
        for (int c = 0; c < emColCount; ++c)
            m_grid->SetTextMatrix(r, c, s.texts[size_t(r)].value(c));
    NumberRows();
    if (s.row > 0 && s.row < m_grid->Rows())
        m_grid->SetRowCol(s.row, s.col > 0 ? s.col : 1);
    m_grid->SetTopRow(s.top);
}

// Puts the file's cells into the grid as plain text and then runs the same check as OK. Whenever
// it returns false, the dialog's table is as it was before.
bool CModbusLinkModel::ImportFrom(const QString& path)
{
    CCsvDataManager csv;
    if (!csv.ReadFile(path)) {
        const QString reason = csv.Error() == CCsvDataManager::emOpenQuote
                                   ? g_DialogText(QStringLiteral("第%1行开始的引号没有结束")).arg(csv.ErrorLine())
                                   : g_DialogText(QStringLiteral("文件无法读取"));
        AfxMessageBox(g_FormatString(IDS_TABLE_IMPORT_REFUSED, {QDir::toNativeSeparators(path), reason}), kMsgFlags,
                      IDS_TABLE_IMPORT_REFUSED);
        return false;
    }
    const QVector<QStringList>& rows = csv.Rows();
    // The title line is not counted. An empty file gives -1 and passes, as does one with titles
    // only; both lead to an empty table.
    if (rows.size() - 1 > CModLinkArray::nMaxEntries) {
        AfxMessageBox(64241, kMsgFlags);
        return false;
    }
    // Taken after the early refusals, which change nothing, and before the first change to table
    // or grid.
    const Snapshot before = Save();
    const QString file = QDir::toNativeSeparators(path);
    m_work.DeleteAll();
    m_grid->SetRows(1);
    if (rows.size() > 1) {
        m_grid->SetRows(int(rows.size()));
        const QStringList& header = rows.front();
        // The title of the address column tells the format: an H after its first character means
        // hexadecimal, otherwise decimal. With fewer than six titles the current format stays. It
        // must be settled before CheckAllRows, which reads the addresses by it.
        if (header.size() > 5)
            m_addrFormat = header[5].indexOf(u'H', 1) >= 1 ? emHex : emDec;
        // Lines with too few cells are filled up with blanks, and the numbers from the file are
        // replaced by NumberRows.
        for (int r = 1; r < int(rows.size()); ++r)
            for (int c = 0; c < emColCount; ++c)
                m_grid->SetTextMatrix(r, c, rows[r].value(c));
        NumberRows();
    }
    SetTitles();
    int row = 0, col = 0;
    // One box names the file, the line, the field and why; the table the dialog had stays.
    QStringList held;
    // Points to a local list, so it has to be cleared as soon as the check is over, before this
    // function returns.
    m_held = &held;
    const bool taken = CheckAllRows(row, col);
    m_held = nullptr;
    if (!taken) {
        Restore(before);
        const QString why = g_FieldMessage(m_grid->TextMatrix(0, col), held.join(u'\n'));
        // The reader supplies the file line, because a row's index need not equal its line in the
        // file.
        const QString reason = g_DialogText(QStringLiteral("第%1行：%2")).arg(csv.LineOfRow(row)).arg(why);
        AfxMessageBox(g_FormatString(IDS_TABLE_IMPORT_REFUSED, {file, reason}), kMsgFlags, IDS_TABLE_IMPORT_REFUSED);
        return false;
    }
    AfxMessageBox(64257, MB_OK | MB_ICONINFORMATION);
    return true;
}

void CModbusLinkModel::OnImport()
{
    const QString path = g_PromptFileDialog(CsvRequest(false));
    if (!path.isEmpty())
        ImportFrom(path);
}

// On success m_work matches the grid and is ready for the dialog's caller. On failure the user has
// been told and the cursor stands on the refused cell.
bool CModbusLinkModel::OnOK()
{
    // A refused confirmation leaves the working copy as it was, not with only the records built
    // up to the refused row: a row command that fills the grid again keeps the rows after it.
    const CModLinkArray before = m_work;
    int row = 0, col = 0;
    if (CheckAllRows(row, col))
        return true;
    m_work = before;
    return false;
}
