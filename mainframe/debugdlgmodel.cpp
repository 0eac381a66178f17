/*
 * Decides which elements may be forced or written, checks the values and turns them into request
 * maps. The batch model fills a grid from the caller's elements or the force table, and on OK
 * reads the checked rows back into one map. The set-element model keeps its own copy of the
 * elements, splits them into bit and word lists and sends one element per button press. Both check
 * word values with the same function. Addresses stay in screen numbering, octal where the area
 * uses it, until OctToDec converts the finished map just before sending.
 */
#include "mainframe/debugdlgmodel.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/elemformat.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/queryer/queryer.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"
#include "resources/quillet_ids.h"
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Unsigned and signed codes of one width are treated alike, so a WORD is checked against the
// signed INT limits.
bool IsIntType(int type) { return type == emGCMDataWord || type == emGCMDataInt; }
bool IsDIntType(int type) { return type == emGCMDataDWord || type == emGCMDataDInt; }

// A whole number written in the radix: an optional sign, then digits (no point, no exponent).
bool ReadWholeNumber(const QString& text, int radix, qint64& out)
{
    // The digit limits keep the text near 64 bits; toLongLong still fails for what overflows, such
    // as nineteen nines. Hex digits are a magnitude, not a bit pattern: FFFF reads as 65535, and
    // minus one has to be typed as -1.
    static const QRegularExpression dec(QStringLiteral("^[+-]?[0-9]{1,19}$"));
    static const QRegularExpression hex(QStringLiteral("^[+-]?[0-9A-Fa-f]{1,16}$"));
    if (!(radix == 16 ? hex : dec).match(text).hasMatch())
        return false;
    bool ok = false;
    out = text.toLongLong(&ok, radix == 16 ? 16 : 10);
    return ok;
}

void ShowRefusal(const QString& prefix, const tagValueRefusal& r)
{
    AfxMessageBox(prefix + g_FormatString(r.id, r.args), MB_OK | MB_ICONEXCLAMATION, r.id);
}

// Sends a request map: the test's recorder or the library.
void Send(int op, std::unique_ptr<CSoftAddrMap> map, const tagDebugEnv& env)
{
    // A batch with no row checked ends here without a request.
    if (!map || map->IsEmpty())
        return;
    // The callback, when set, replaces the communication library completely and becomes the owner
    // of the map.
    if (env.send)
        env.send(op, std::move(map));
    else
        g_SendDebugRequest(op, std::move(map), env.resultWnd);
}

// Without a project model no address counts as reserved.
bool IsReserved(IHardwareQueryer* hw, const QString& address) { return hw && hw->IsReservedElem(address); }
}  // namespace

void g_SendDebugRequest(int op, std::unique_ptr<CSoftAddrMap> map, HWND wnd)
{
    // A null or empty map is dropped here; the unique_ptr frees it.
    if (!map || map->IsEmpty())
        return;
    // The library takes the map over and answers the window.
    switch (op) {
    case CDebugModel::emForce: CCommunicater::Force(map.release(), wnd, nullptr, emExecuteAsync, emCommandLevelNormal); break;
    case CDebugModel::emUnforce: CCommunicater::Unforce(map.release(), wnd, nullptr, emExecuteAsync, emCommandLevelNormal); break;
    // Writes go at background level, while force and unforce above go at normal level.
    default: CCommunicater::WriteElemValue(map.release(), wnd, nullptr, emExecuteAsync, emCommandLevelBackground); break;
    }
}

QString g_DebugTypeText(int type)
{
    // WORD and DWORD show as the signed types of the same width.
    return CElemValueText::DataTypeText(IsIntType(type) ? emGCMDataInt : IsDIntType(type) ? emGCMDataDInt : type);
}

bool g_CheckDebugValue(IHardwareQueryer* hardware, const QString& address, int type, const QString& text, int radix,
                       QString& value, tagValueRefusal& refusal)
{
    // The checks run from the cheapest to the most specific: empty text, then BOOL, which is
    // accepted as it stands, then REAL, then the whole-number types with their range. The value is
    // assigned only on success, the refusal id only on failure.
    const QString t = text.trimmed();
    refusal = {};
    if (t.isEmpty()) {
        refusal.id = IDS_VALUE_EMPTY;
        return false;
    }
    if (type == emGCMDataBool) {
        value = t;
        return true;
    }
    // Radix 0 marks a batch row, which keeps the user's spelling. With 10 or 16 the value is
    // rewritten in decimal.
    const bool setDialog = radix != 0;
    if (type == emGCMDataReal) {
        double d = 0;
        qint64 whole = 0;
        bool ok = false;
        if (radix == 16) {
            // Hexadecimal for a REAL means a whole number converted by value, not the bits of a
            // float: 10 becomes 16.0.
            ok = ReadWholeNumber(t, 16, whole);
            d = double(whole);
        } else {
            ok = CElemValueText::IsNumberString(t, &d);
        }
        // The number is parsed as a double but must fit a float, so larger magnitudes are refused
        // here.
        if (!ok || std::abs(d) > double(std::numeric_limits<float>::max())) {
            refusal.id = IDS_VALUE_WRONG_TYPE;
            return false;
        }
        // From the set-element dialog, 1.5 is sent as 1.500000.
        value = setDialog ? QString::asprintf("%f", d) : t;
        return true;
    }
    qint64 n = 0;
    if (t.contains(u'.') || !ReadWholeNumber(t, radix == 16 ? 16 : 10, n)) {
        refusal.id = IDS_VALUE_WRONG_TYPE;
        return false;
    }
    const bool dword = IsDIntType(type);
    qint64 lo = dword ? std::numeric_limits<std::int32_t>::min() : -32768;
    qint64 hi = dword ? std::numeric_limits<std::int32_t>::max() : 32767;
    int min = 0, max = 0;
    // The project's model may narrow the limits for this address; without a model or an entry
    // there, the data type's own limits stand.
    const bool bounded = hardware && hardware->GetElemFormat(address, min, max);
    if (bounded) {
        // The model's range, within what the data type holds.
        lo = dword ? min : std::max<qint64>(min, lo);
        hi = dword ? max : std::min<qint64>(max, hi);
    }
    if (n < lo || n > hi) {
        // The message with numbers shows the limits really used. Only a batch row without a model
        // range gets the fixed message of its type.
        if (bounded || setDialog) {
            refusal.id = IDS_VALUE_RANGE;
            refusal.args = {QString::number(lo), QString::number(hi)};
        } else {
            refusal.id = dword ? IDS_VALUE_DINT_RANGE : IDS_VALUE_INT_RANGE;
        }
        return false;
    }
    // The set-element dialog sends plain decimal, so hex 1F goes out as 31; a batch row typed as
    // 007 stays 007.
    value = setDialog ? QString::number(n) : t;
    return true;
}

// ---- The batch dialog -----------------------------------------------------------------------------

CDebugModel::CDebugModel(int mode, const CSoftAddrMap* elems, CFlexGridModel& grid, const tagDebugEnv& env)
    : m_nMode(mode >= emForce && mode <= emReadAllForced ? mode : emWrite), m_pElems(elems), m_grid(grid), m_env(env)
{
}

// The handlers set in InitDialog capture this model, so they must go before it does. The grid has
// to outlive the model.
CDebugModel::~CDebugModel() { m_grid.Events = {}; }

UINT CDebugModel::CaptionId() const
{
    switch (m_nMode) {
    case emForce: return IDS_DEBUG_CAPTION_FORCE;
    case emUnforce: return IDS_DEBUG_CAPTION_UNFORCE;
    case emReadAllForced: return IDS_DEBUG_CAPTION_READ_ALL;
    default: return IDS_DEBUG_CAPTION_WRITE;
    }
}

void CDebugModel::InitDialog()
{
    CFlexGridModel& g = m_grid;
    g.SetRedraw(false);
    g.SetFontName(g_LoadString(IDS_DEFAULT_FONT));
    // Only the title row remains; AddRow then appends one data row after another.
    g.SetRows(1);
    // Titles: a leading "<" aligns the column to the left.
    const QStringList titles = g_LoadString(IDS_DEBUG_GRID_TITLES).split(u'|');
    g.SetCols(colCount);
    g.SetFixedRows(1);
    g.SetFixedCols(2);
    for (int c = 0; c < colCount; ++c) {
        // value() gives an empty title if the string resource has fewer parts than there are
        // columns.
        QString t = titles.value(c);
        if (t.startsWith(u'<')) {
            t.remove(0, 1);
            g.SetColAlignment(c, CFlexGridModel::AlignLeftCenter);
        }
        g.SetTextMatrix(0, c, t);
    }
    const int widths[colCount] = {1000, 1000, 1000, 2000, 500};
    for (int c = 0; c < colCount; ++c)
        g.SetColWidth(c, widths[c]);
    g.SetColHidden(colBlank, true);
    g.SetColHidden(colValue, m_nMode == emUnforce);
    g.SetColHidden(colCheck, m_nMode == emReadAllForced);
    g.SetEditable(m_nMode == emReadAllForced ? CFlexGridModel::EditNone : CFlexGridModel::EditKbdMouse);
    g.SetExtendLastCol(true);

    if (m_nMode == emReadAllForced) {
        // Without a force table the list simply stays empty.
        if (m_env.forceTable)
            for (const auto& [key, rec] : m_env.forceTable->GetElemMap().GetItems())
                if (Offered(*rec))
                    AddRow(*rec, g_fChangeAddrBase(rec->strAddr, 10, 8));
    } else if (m_pElems) {
        // The entries are looked up by running number rather than iterated, which keeps the
        // caller's order. A missing number is skipped.
        for (int i = 0; i < m_pElems->GetCount(); ++i)
            if (const tagSoftAddr* rec = m_pElems->Find(QString::number(i)); rec && Offered(*rec))
                AddRow(*rec, rec->strAddr);
    }
    if (g.Rows() > 1)
        g.Select(1, colValue);
    // The first columns stay in view: selecting the value cell must not scroll the type away.
    g.SetLeftCol(g.FixedCols());
    g.SetTopRow(g.FixedRows());

    // The choice list is set again at every value edit, because the rows differ: a BOOL row offers
    // ON and OFF, a number row is typed freely.
    g.Events.BeforeEdit = [this](int row, int col, bool& cancel) {
        cancel = !CanEditCell(row, col);
        if (!cancel && col == colValue)
            m_grid.SetComboList(ValueListOfRow(row));
    };
    g.Events.AfterEdit = [this](int row, int col) {
        if (col == colValue)
            AfterValueEdit(row);
    };
    g.Events.DblClick = [this] { OnDblClick(); };
    g.SetRedraw(true);
}

bool CDebugModel::Offered(const tagSoftAddr& entry) const
{
    // The controller's force table holds the link's decimal numbering; the callers' elements are
    // numbered as on screen.
    const bool fromTable = m_nMode == emReadAllForced;
    // Both numberings are needed: the reserved and force-or-write checks take the screen form, the
    // force table the decimal one. In an octal area the link's 8 is 10 on screen.
    const QString screen = fromTable ? g_fChangeAddrBase(entry.strAddr, 10, 8) : entry.strAddr;
    tagSoftAddr dec = entry;
    dec.strAddr = fromTable ? entry.strAddr : g_fChangeAddrBase(entry.strAddr, 8, 10);
    if (entry.bExclude || IsReserved(m_env.hardware, screen))
        return false;
    // Without a force table nothing can be unforced, whereas forcing below is then still offered.
    if (m_nMode == emUnforce && !(m_env.forceTable && m_env.forceTable->CanUnforce(dec)))
        return false;
    if (m_nMode == emForce && m_env.forceTable && !m_env.forceTable->CanForce(dec))
        return false;
    // Inputs can be forced (and so unforced and listed as forced) but not written.
    return CanForceOrWrite(screen, m_nMode == emWrite ? 0 : 1);
}

void CDebugModel::AddRow(const tagSoftAddr& entry, const QString& shownAddr)
{
    const int row = m_grid.Rows();
    m_grid.SetRows(row + 1);
    m_grid.SetTextMatrix(row, colAddr, shownAddr);
    m_grid.SetTextMatrix(row, colType, g_DebugTypeText(entry.nDataType));
    QString value = entry.strValue;
    if (entry.nDataType == emGCMDataBool) {
        // Any text other than ON counts as OFF. A bit that is now ON is therefore offered as OFF
        // for force and write, but shown as ON for unforce and read-all.
        const bool on = entry.strValue == u"ON";
        // Forcing and writing offer the opposite of the present state.
        const bool show = m_nMode == emForce || m_nMode == emWrite ? !on : on;
        value = show ? QStringLiteral("ON") : QStringLiteral("OFF");
    }
    m_grid.SetTextMatrix(row, colValue, value);
    // Rows start checked, so pressing OK at once takes the whole list; the user unchecks what to
    // leave out.
    m_grid.SetCellChecked(row, colCheck, CFlexGridModel::Checked);
}

bool CDebugModel::CanEditCell(int row, int col) const
{
    if (row < 1 || row >= m_grid.Rows())
        return false;
    // When unforcing, the check box is the only cell that can be edited, as no value is sent.
    if (col == colCheck)
        return m_nMode != emReadAllForced;
    return col == colValue && m_nMode != emReadAllForced && m_nMode != emUnforce;
}

QString CDebugModel::ValueListOfRow(int row) const
{
    return m_grid.TextMatrix(row, colType) == u"BOOL" ? QStringLiteral("ON|OFF") : QString();
}

void CDebugModel::AfterValueEdit(int row)
{
    const QString typed = m_grid.TextMatrix(row, colValue);
    const QString t = typed.trimmed();
    double d = 0;
    if (!CElemValueText::IsNumberString(t, &d))
        return;  // left as typed: OK names it
    QString out = t;
    // A REAL inside these bounds is cut to the six significant digits of %g and rewritten as float
    // text: 3.14159265 goes in as 3.14159. Other numbers only lose the surrounding blanks.
    if (CElemValueText::DataTypeFromText(m_grid.TextMatrix(row, colType)) == emGCMDataReal && d >= -2147483648.0 && d <= 4294967295.0)
        out = g_FloatToText(QString::asprintf("%g", d).toFloat());
    m_grid.SetTextMatrix(row, colValue, out);
}

bool CDebugModel::OnDblClick()
{
    // Row 0 holds the titles, and a cell already being edited is left alone.
    if (m_nMode == emReadAllForced || m_grid.IsEditing() || m_grid.Row() < 1)
        return false;
    return m_grid.EditCell();
}

void CDebugModel::SelectValueCell(int row)
{
    m_grid.Select(row, colValue);
    m_grid.ShowCell(row, colValue);
}

// Collects the checked rows into one map and sends it only when every one of them has passed. The
// first row that fails shows its message, is selected and keeps the dialog open with nothing sent.
bool CDebugModel::OnOK()
{
    // The open cell is committed first; otherwise the loop would read its old text from the grid.
    if (m_grid.IsEditing() && !m_grid.CommitEdit())
        return false;
    if (m_nMode == emReadAllForced)
        return true;
    const bool force = m_nMode == emForce;
    const CForceTable* table = m_env.forceTable;
    // The counters start from what is already forced and grow row by row, while the free counts
    // are fixed before the loop for the message. With two bits free and three rows adding one
    // each, the third row is refused and the message names 2.
    int bits = table ? table->GetForcedBitCount() : 0;
    int words = table ? table->GetForcedDataCount() : 0;
    const int freeBits = std::max(0, CForceTable::kMaxForcedBits - bits);
    const int freeWords = std::max(0, CForceTable::kMaxForcedWords - words);
    auto map = std::make_unique<CSoftAddrMap>();
    for (int row = 1; row < m_grid.Rows(); ++row) {
        if (m_grid.CellChecked(row, colCheck) != CFlexGridModel::Checked)
            continue;
        tagSoftAddr rec;
        rec.strAddr = m_grid.TextMatrix(row, colAddr);
        // The type is read back from the shown text, so a WORD element is no longer told apart
        // from an INT here.
        rec.nDataType = CElemValueText::DataTypeFromText(m_grid.TextMatrix(row, colType));
        if (force) {
            rec.bRequest = 1;
            const QString dec = g_fChangeAddrBase(rec.strAddr, 8, 10);
            // The table says how much the row adds to what is already forced. Without a table a
            // bit counts as 1 and another type as its number of words.
            const int inc = table ? table->GetIncreaseCount(dec, rec.nDataType)
                                  : (rec.nDataType == emGCMDataBool ? 1 : CElemAddr::WordCount(rec.nDataType));
            if (rec.nDataType == emGCMDataBool) {
                bits += inc;
                if (bits > CForceTable::kMaxForcedBits) {
                    AfxMessageBox(g_FormatString(IDS_FORCE_BITS_FULL, {QString::number(CForceTable::kMaxForcedBits), QString::number(freeBits)}),
                                  MB_OK | MB_ICONEXCLAMATION, IDS_FORCE_BITS_FULL);
                    SelectValueCell(row);
                    return false;
                }
            } else {
                words += inc;
                if (words > CForceTable::kMaxForcedWords) {
                    AfxMessageBox(g_FormatString(IDS_FORCE_WORDS_FULL, {QString::number(CForceTable::kMaxForcedWords), QString::number(freeWords)}),
                                  MB_OK | MB_ICONEXCLAMATION, IDS_FORCE_WORDS_FULL);
                    SelectValueCell(row);
                    return false;
                }
            }
        }
        // Unforcing needs only address and type, so its rows carry no value to check.
        if (m_nMode != emUnforce) {
            tagValueRefusal refusal;
            if (!g_CheckDebugValue(m_env.hardware, rec.strAddr, rec.nDataType, m_grid.TextMatrix(row, colValue), 0, rec.strValue,
                                   refusal)) {
                ShowRefusal(g_FormatString(IDS_VALUE_ROW, {QString::number(row)}), refusal);
                SelectValueCell(row);
                return false;
            }
        }
        // The same address and type twice: the later row's record stands.
        map->SetAt(CSoftAddrMap::MakeKey(rec.nDataType, rec.strAddr), rec);
    }
    // Converted only now, because the value check and the messages above work with the addresses
    // as shown.
    map->OctToDec();
    // The mode numbers 1 to 3 are also the operation codes, so the mode is passed on directly.
    Send(m_nMode, std::move(map), m_env);
    return true;
}

// ---- The set-element dialog ---------------------------------------------------------------------------

CDebugNewModel::CDebugNewModel(const tagDebugEnv& env) : m_env(env) {}
CDebugNewModel::~CDebugNewModel() = default;

void CDebugNewModel::SetElements(const CSoftAddrMap* elems, int index)
{
    m_strPreselect = QString::number(index);
    if (!elems)
        return;
    // A private copy, so the caller's map need not outlive the call and FillLists may change the
    // entries.
    m_pElems.reset(elems->Clone());
    FillLists();
}

// Rebuilds both lists from the copied map, leaving out excluded, reserved, unwritable and
// unrecognised addresses. The list positions therefore differ from the map's numbers, which is why
// each item keeps its key.
void CDebugNewModel::FillLists()
{
    m_bitItems.clear();
    m_wordItems.clear();
    m_nBitIndex = m_nWordIndex = -1;
    int preBit = -1, preWord = -1;
    for (int i = 0; m_pElems && i < m_pElems->GetCount(); ++i) {
        const QString key = QString::number(i);
        tagSoftAddr* e = m_pElems->Find(key);
        if (!e || e->bExclude)
            continue;
        QString addr = e->strAddr;
        if (!g_NormalizeElemAddress(addr, m_env.hardware) || !CanForceOrWrite(addr, 0) || IsReserved(m_env.hardware, addr))
            continue;
        // The normalised address goes back into the copy, so WriteToggle can compare it with the
        // text of the bit box.
        e->strAddr = addr;
        if (e->nDataType == emGCMDataBool) {
            const bool listed = std::any_of(m_bitItems.begin(), m_bitItems.end(), [&](const tagListItem& it) { return it.text == addr; });
            if (!listed)
                m_bitItems.push_back({addr, emGCMDataBool, key});
            if (key == m_strPreselect)
                preBit = int(m_bitItems.size()) - 1;
        } else {
            if (m_wordItems.empty())
                m_strValue = e->strValue;
            // Word entries are not merged by address as bits are, since each carries its own data
            // type.
            m_wordItems.push_back({addr, e->nDataType, key});
            if (key == m_strPreselect)
                preWord = int(m_wordItems.size()) - 1;
        }
    }
    // The preselected entry wins, then the first one; an empty list gives -1. The preselect key
    // belongs to one entry, so the other list starts at its first item.
    SelectBitItem(preBit >= 0 ? preBit : (m_bitItems.empty() ? -1 : 0));
    SelectWordItem(preWord >= 0 ? preWord : (m_wordItems.empty() ? -1 : 0));
}

void CDebugNewModel::SelectBitItem(int index)
{
    // An index out of range becomes -1 and clears the text.
    m_nBitIndex = index >= 0 && index < int(m_bitItems.size()) ? index : -1;
    m_strBitElem = m_nBitIndex >= 0 ? m_bitItems[std::size_t(m_nBitIndex)].text : QString();
}

void CDebugNewModel::SelectWordItem(int index)
{
    m_nWordIndex = index >= 0 && index < int(m_wordItems.size()) ? index : -1;
    if (m_nWordIndex < 0) {
        m_strWordElem.clear();
        return;
    }
    const tagListItem& it = m_wordItems[std::size_t(m_nWordIndex)];
    m_strWordElem = it.text;
    // The type box has no BOOL entry, so INT stands in for it.
    m_strType = g_DebugTypeText(it.data) == u"BOOL" ? QStringLiteral("INT") : g_DebugTypeText(it.data);
}

// Works from the text, so an address typed by hand need not be in the list. One that can't be
// normalised, written or is reserved gives false without a message.
bool CDebugNewModel::WriteBit(bool on)
{
    QString addr = m_strBitElem.trimmed();
    if (!g_NormalizeElemAddress(addr, m_env.hardware) || !CanForceOrWrite(addr, 0) || IsReserved(m_env.hardware, addr))
        return false;
    tagSoftAddr rec;
    rec.strAddr = addr;
    rec.nDataType = emGCMDataBool;
    rec.strValue = on ? QStringLiteral("ON") : QStringLiteral("OFF");
    rec.bRequest = 1;
    auto map = std::make_unique<CSoftAddrMap>();
    map->SetAt(CSoftAddrMap::MakeKey(rec.nDataType, rec.strAddr), rec);
    map->OctToDec();
    Send(CDebugModel::emWrite, std::move(map), m_env);
    return true;
}

bool CDebugNewModel::WriteOn()
{
    // The toggle goes on from this state: after writing ON, the next toggle writes OFF.
    m_bLastOn = true;
    m_bPressed = true;
    return WriteBit(true);
}

bool CDebugNewModel::WriteOff()
{
    m_bLastOn = false;
    m_bPressed = true;
    return WriteBit(false);
}

bool CDebugNewModel::WriteToggle()
{
    if (!m_bPressed) {
        // Before any press the toggle starts from the element's value as last read.
        const tagSoftAddr* e = m_nBitIndex >= 0 && m_pElems ? m_pElems->Find(m_bitItems[std::size_t(m_nBitIndex)].key) : nullptr;
        // If the text no longer matches the listed entry, the start is OFF. An element last read
        // as ON thus gets OFF on the first toggle and ON on the second; an unlisted one gets ON
        // first.
        m_bLastOn = e && e->strAddr == m_strBitElem.trimmed().toUpper() && e->strValue == u"ON";
    }
    m_bPressed = true;
    m_bLastOn = !m_bLastOn;
    return WriteBit(m_bLastOn);
}

bool CDebugNewModel::OnSet()
{
    QString addr = m_strWordElem.trimmed();
    if (!g_NormalizeElemAddress(addr, m_env.hardware) || !CanForceOrWrite(addr, 0) || IsReserved(m_env.hardware, addr))
        return false;
    tagSoftAddr rec;
    rec.strAddr = addr;
    rec.nDataType = CElemValueText::DataTypeFromText(m_strType);
    if (rec.nDataType == emGCMDataBool)
        rec.nDataType = emGCMDataInt;
    tagValueRefusal refusal;
    // The radix passed is 10 or 16, never 0, so the checked value comes back in plain decimal
    // whatever the user typed.
    if (!g_CheckDebugValue(m_env.hardware, addr, rec.nDataType, m_strValue, m_nRadix == 1 ? 16 : 10, rec.strValue, refusal)) {
        ShowRefusal(QString(), refusal);
        return false;
    }
    auto map = std::make_unique<CSoftAddrMap>();
    map->SetAt(CSoftAddrMap::MakeKey(rec.nDataType, rec.strAddr), rec);
    // A bit area written as a word is numbered in octal on screen too.
    map->OctToDec();
    Send(CDebugModel::emWrite, std::move(map), m_env);
    return true;
}
