/*
 * Holds the logic behind the pages that edit one station's settings record: grids of rows by
 * channel, an alarm and a multi-stage grid among them, and a page that saves or loads the record.
 * The grid base class owns the cursor, the open editor and the list, while each page maps its rows
 * to fields of the record. An entry passes from the editor text through the bounds test in
 * CloseEditor to the page's SetValue, which writes straight into the shared record. SetStation has
 * to supply that record first, since the value and range functions use it unchecked. Check gathers
 * message lines, used when a page is left and by g_CheckPages for all grids together.
 */
#include "plugins/qel/wizard/cfgpages.h"

#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "plugins/qel/core/qelfiles.h"
#include "plugins/qel/core/qelstrings.h"
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace qel {

namespace {

// An input type's number is its index in kTypes, so the order of the table is fixed. Limits count
// tenths: type 1 holds -1000 and 2000, which is -100.0 to 200.0 degrees Celsius. Only type 0 has a
// null sensor.
struct InputType {
    const char* sensor;
    int low;  // the entry's range in 0.1 degree
    int high;
    bool fahrenheit;
};

// Types 23 and 25 read 32.0 to 2912.0 degrees Fahrenheit and get that range as their limits.
constexpr InputType kTypes[kInputTypes] = {
    {nullptr, 0, 12000, false},    {"K", -1000, 2000, false},     {"K", -1000, 4000, false},     {"K", -1000, 12000, false},
    {"K", -1480, 8000, true},      {"K", -1480, 21920, true},     {"J", -1000, 2000, false},     {"J", -1000, 4000, false},
    {"J", -1000, 6000, false},     {"J", -1480, 7520, true},      {"J", -1480, 11120, true},     {"E", -1000, 2000, false},
    {"E", 0, 8500, false},         {"E", -1480, 15620, true},     {"N", -1000, 12000, false},    {"N", -1480, 21920, true},
    {"T", -2000, 2000, false},     {"T", -2000, 3000, false},     {"T", 0, 3000, false},         {"T", -3280, 4000, true},
    {"T", -3280, 5720, true},      {"T", 0, 5720, true},          {"R", 0, 16000, false},        {"R", 320, 29120, true},
    {"S", 0, 16000, false},        {"S", 320, 29120, true},       {"Pt100", -500, 1500, false},  {"Pt100", -1500, 6000, false},
    {"Pt100", -2380, 3000, true},  {"Pt100", -2380, 11120, true}, {"JPt100", -500, 1500, false}, {"JPt100", -1500, 5000, false},
    {"JPt100", -2380, 3000, true}, {"JPt100", -2380, 9320, true}, {"Cu100", -300, 1200, false},  {"Cu100", -220, 2480, true},
    {"Cu50", -300, 1200, false},   {"Cu50", -220, 2480, true},    {"Ni120", -800, 2800, false},  {"Ni120", -1120, 5360, true},
};

QString CfgT(UINT id)
{
    return g_QelString(id);
}

// Always gives one decimal: -1480 becomes "-148.0" and 0 becomes "0.0".
QString CfgTenths(int v)
{
    return QString::number(v / 10.0, 'f', 1);
}

int CfgBit(std::uint16_t word, int bit)
{
    return (word >> bit) & 1;
}

// Any non-zero value sets the bit, and the other bits stay. From 5, setting bit 1 gives 7 and
// clearing bit 0 gives 4.
void CfgSetBit(std::uint16_t& word, int bit, int value)
{
    word = std::uint16_t(value ? (word | (1u << bit)) : (word & ~(1u << bit)));
}

// Joined without a separator, so lines are kept apart only by breaks in the texts themselves.
QString CfgLines(const QStringList& lines)
{
    return lines.join(QString());
}

}  // namespace

bool g_InputTypeFahrenheit(int type)
{
    return type >= 0 && type < kInputTypes && kTypes[type].fahrenheit;
}

// For an unknown type it returns false and leaves low and high untouched.
bool g_InputTypeRange(int type, int& low, int& high)
{
    if (type < 0 || type >= kInputTypes)
        return false;
    low = kTypes[type].low;
    high = kTypes[type].high;
    if (type == 0)
        low = 0;
    return true;
}

QString g_InputTypeEntry(int type)
{
    if (type < 0 || type >= kInputTypes)
        return {};
    const InputType& t = kTypes[type];
    if (!t.sensor)
        return CfgT(57800);  // "0. None"
    const QString sensor = QString::fromLatin1(t.sensor);
    // The type fills the first marker, then the other three are replaced in one step. Type 5
    // supplies "K", "-148.0" and "2192.0" to the Fahrenheit text.
    return CfgT(t.fahrenheit ? 57802 : 57801).arg(type).arg(sensor, CfgTenths(t.low), CfgTenths(t.high));
}

QStringList g_InputTypeEntries()
{
    QStringList entries;
    for (int t = 0; t < kInputTypes; ++t)
        entries << g_InputTypeEntry(t);
    return entries;
}

// The short form for a cell is the entry up to its first comma. An entry without a comma gives an
// empty cell, as does an unknown type, whose entry is itself empty.
QString g_InputTypeCell(int type)
{
    const QString entry = g_InputTypeEntry(type);
    const qsizetype comma = entry.indexOf(QLatin1Char(','));
    return comma < 0 ? QString() : entry.left(comma);
}

// Reads a leading number and ignores what follows it: "12.5" gives 12, "-7x" gives -7, and text
// without a leading number gives 0.
int g_CellValue(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    qint64 v = 0;
    // isDigit also accepts digits of other scripts, for which subtracting '0' would give nonsense,
    // hence the limit to ASCII. Clamping at each digit keeps the 64-bit product from overflowing
    // however long the text is.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i)
        v = std::min<qint64>(v * 10 + (t[i].unicode() - '0'), 0x7FFFFFFF);
    return int(negative ? -v : v);
}

// ---- grid pages -----------------------------------------------------------------------------

void CCfgGridModel::SetStation(CVarnConfigData* r)
{
    // An editor still open for the former record is dropped here without being stored.
    m_r = r;
    m_row = 0;
    // Column 0 holds the row labels, so channels start at column 1 and the channel index is the
    // column minus 1.
    m_column = 1;
    m_editorOpen = m_listOpen = m_failed = false;
    m_bounds = {-32768, 32767};
}

QStringList CCfgGridModel::Headers() const
{
    QStringList headers{CaptionId() == 57715 ? CfgT(57612) : QString()};
    for (int c = 1; c <= Channels(); ++c)
        headers << QStringLiteral("CH%1").arg(c);
    return headers;
}

QString CCfgGridModel::CellText(int row, int ch) const
{
    if (!m_r)
        return {};
    // A list row shows the entry for its stored value. An index outside the list gives an empty
    // text rather than an error.
    if (RowKind(row) == Kind::List)
        return Entries(row).value(EntryIndex(row, ch));
    return QString::number(Value(row, ch));
}

// Needs a record to be set; callers test m_r first or are reached only when there is one.
std::pair<int, int> CCfgGridModel::Range(int ch) const
{
    return {m_r->rangeLow[ch], m_r->rangeHigh[ch]};
}

QString CCfgGridModel::TypedNote(int ch, const QString& text) const
{
    // For a channel whose input type is 0 the note names that channel instead of giving the text
    // about the row.
    if (m_r && m_r->inputType[ch] == 0)
        return CfgT(57606) + CfgT(57605).arg(ch + 1);
    return CfgT(57606) + text;
}

QString CCfgGridModel::CurrentNote() const
{
    return m_r ? Note(m_row, m_column - 1) : QString();
}

bool CCfgGridModel::Open(int row, int column)
{
    if (!m_r || row < 0 || row >= Rows() || column < 1 || column > Channels())
        return false;
    // The open editor is stored before the cursor moves, because CloseEditor writes to m_row and
    // m_column. If its value is refused, the cursor stays on the old cell.
    if (m_editorOpen && !CloseEditor())
        return false;
    m_listOpen = false;
    m_row = row;
    m_column = column;
    switch (RowKind(row)) {
    case Kind::Number:
        // The bounds are taken once, on opening, and CloseEditor tests against this copy.
        m_bounds = Bounds(row, column - 1);
        m_editorText = CellText(row, column - 1);
        m_editorOpen = true;
        break;
    case Kind::List: m_listOpen = true; break;
    case Kind::ReadOnly: break;
    }
    return true;
}

// Stores the typed value if it is a whole number within the bounds, both ends included. With
// bounds 0 to 100, "100" is stored and "101" is refused. With no editor open there is nothing to
// do and it succeeds.
bool CCfgGridModel::CloseEditor()
{
    if (!m_editorOpen)
        return true;
    bool ok = false;
    const int value = m_editorText.trimmed().toInt(&ok);
    if (!ok || value < m_bounds.first || value > m_bounds.second) {
        // The editor stays open with its text. While this flag is set, Move refuses the arrow
        // keys; it is cleared by a valid value, by CancelEditor or by a new station.
        m_failed = true;
        // Named with its row and channel; a temperature says it is counted in tenths of a degree,
        // so that 250.5 is not simply refused as no integer.
        const int ch = m_column - 1;
        QString why = CfgT(57921).arg(Label(m_row)).arg(ch + 1).arg(CfgT(57798).arg(m_bounds.first).arg(m_bounds.second));
        if (InTenthsOfADegree(m_row) && m_r)
            why += u'\n' + CfgT(57922).arg(g_InputTypeFahrenheit(m_r->inputType[ch]) ? QStringLiteral("0.1°F") : QStringLiteral("0.1°C"));
        AfxMessageBox(why, MB_OK | MB_ICONEXCLAMATION, 57798);
        return false;
    }
    m_failed = false;
    m_editorOpen = false;
    m_bounds = {-32768, 32767};
    SetValue(m_row, m_column - 1, value);
    return true;
}

// Leaves the record as it was, since the typed text is written only by CloseEditor.
void CCfgGridModel::CancelEditor()
{
    m_editorOpen = false;
    m_failed = false;
    m_bounds = {-32768, 32767};
}

void CCfgGridModel::ChooseEntry(int index)
{
    if (!m_listOpen || !m_r)
        return;
    // The index counts from 0; pages whose fields count differently convert it in SetValue.
    m_listOpen = false;
    SetValue(m_row, m_column - 1, index);
}

bool CCfgGridModel::Move(Arrow key)
{
    if (!m_r || m_failed)
        return false;
    if (m_editorOpen && !CloseEditor())
        return false;
    m_listOpen = false;
    int row = m_row;
    int column = m_column;
    switch (key) {
    case Arrow::Left: column = std::max(1, column - 1); break;
    case Arrow::Right: column = std::min(Channels(), column + 1); break;
    case Arrow::Up: row = std::max(0, row - 1); break;
    // Down stops at the last editable row, which a page may set apart from its number of rows.
    case Arrow::Down: row = std::min(LastEditableRow(), row + 1); break;
    }
    // Must be worked out before Open, which overwrites the cursor.
    const bool moved = row != m_row || column != m_column;
    // Called even at the edge of the grid, where the cursor stays put: the cell was closed above
    // and is opened again with its stored value.
    Open(row, column);
    return moved;
}

bool CCfgGridModel::KillActive()
{
    if (!m_r)
        return true;
    // The editor is closed first, so that Check sees the value just typed. A refusal here or a
    // line from Check keeps the page active.
    if (m_editorOpen && !CloseEditor())
        return false;
    const QStringList lines = Check();
    if (lines.isEmpty())
        return true;
    AfxMessageBox(CfgLines(lines), MB_OK, 57621);
    return false;
}

// ---- channel page ---------------------------------------------------------------------------

QString CCfgChannelModel::Label(int row) const
{
    return CfgT(57613 + UINT(row));
}

std::pair<int, int> CCfgChannelModel::Bounds(int row, int ch) const
{
    switch (row) {
    case 0: return {0, 100};
    case 1: return {-1000, 1000};
    // D1 may lie up to 1000 either side of the channel's upper limit: with an upper limit of 2000
    // that is 1000 to 3000.
    case 2: return {Range(ch).second - 1000, Range(ch).second + 1000};
    default: return {-32768, 32767};
    }
}

QString CCfgChannelModel::Note(int row, int ch) const
{
    switch (row) {
    case 0: return TypedNote(ch, CfgT(57618));
    case 1: return TypedNote(ch, CfgT(57619));
    case 2: return TypedNote(ch, CfgT(57608).arg(Bounds(2, ch).first).arg(Bounds(2, ch).second));
    default: return TypedNote(ch, CfgT(57620));
    }
}

int CCfgChannelModel::Value(int row, int ch) const
{
    // Indexed by row, so the order must match the labels and the same array in SetValue. The row
    // must be 0 to 4.
    const Ch8* fields[] = {&m_r->filter, &m_r->d0, &m_r->d1, &m_r->a0, &m_r->a1};
    return (*fields[row])[ch];
}

void CCfgChannelModel::SetValue(int row, int ch, int value)
{
    Ch8* fields[] = {&m_r->filter, &m_r->d0, &m_r->d1, &m_r->a0, &m_r->a1};
    (*fields[row])[ch] = std::int16_t(value);
}

// Only D1 is tested again, because its bounds move with the channel's range and a value accepted
// earlier may no longer fit.
QStringList CCfgChannelModel::Check() const
{
    QStringList lines;
    for (int ch = 0; m_r && ch < Channels(); ++ch) {
        const auto [low, high] = Bounds(2, ch);
        if (m_r->d1[ch] < low || m_r->d1[ch] > high)
            lines << CfgT(57621).arg(QStringLiteral("D1")).arg(ch + 1);
    }
    return lines;
}

// ---- control page ---------------------------------------------------------------------------

QString CCfgControlModel::Label(int row) const
{
    return CfgT(57622 + UINT(row));
}

CCfgGridModel::Kind CCfgControlModel::RowKind(int row) const
{
    // Rows 0 and 6 to 8 choose from lists; Entries must supply texts for exactly these rows.
    return row == 0 || (row >= 6 && row <= 8) ? Kind::List : Kind::Number;
}

QStringList CCfgControlModel::Entries(int row) const
{
    switch (row) {
    case 0: return g_InputTypeEntries();
    case 6: return {CfgT(57803), CfgT(57804)};
    case 7: return {CfgT(57805), CfgT(57806), CfgT(57807)};
    case 8: return {CfgT(57808), CfgT(57809)};
    default: return {};
    }
}

std::pair<int, int> CCfgControlModel::Bounds(int row, int ch) const
{
    const auto [low, high] = Range(ch);
    switch (row) {
    case 1: return {low, high};
    case 2: return {1, 100};
    case 3: return {1, 10000};
    case 4: return {1, 3600};
    case 5: return {0, 3600};
    case 9: return {0, 1000};
    case 10: return {0, 999};
    // A deviation may be as large as the whole range in either direction: -1000 to 2000 gives
    // -3000 to 3000.
    case 11: return {low - high, high - low};
    default: return {-32768, 32767};
    }
}

QString CCfgControlModel::Note(int row, int ch) const
{
    // The zeros belong to rows 1 and 11, whose notes show computed bounds and never use this
    // table.
    static const UINT notes[] = {57635, 0, 57636, 57637, 57638, 57639, 57640, 57641, 57642, 57643, 57644, 0};
    if (row == 1 || row == 11)
        return TypedNote(ch, CfgT(57608).arg(Bounds(row, ch).first).arg(Bounds(row, ch).second));
    return TypedNote(ch, CfgT(notes[row]));
}

int CCfgControlModel::Value(int row, int ch) const
{
    switch (row) {
    case 0: return m_r->inputType[ch];
    case 1: return m_r->sv[ch];
    case 2: return m_r->cycle[ch];
    case 3: return m_r->pBand[ch];
    case 4: return m_r->iTime[ch];
    case 5: return m_r->dTime[ch];
    // One bit per channel, split over two words: channels 0 to 3 in the first, 4 to 7 in the
    // second. Channel 5 is bit 1 of ctrlBits58. SetValue must use the same split.
    case 6: return CfgBit(ch < 4 ? m_r->ctrlBits14 : m_r->ctrlBits58, ch % 4);
    case 7: return m_r->ctrlMode[ch];
    case 8: return m_r->heating[ch];
    case 9: return m_r->manualOut[ch];
    case 10: return m_r->sensitivity[ch];
    default: return m_r->tuneDeviation[ch];
    }
}

void CCfgControlModel::SetValue(int row, int ch, int value)
{
    const auto v = std::int16_t(value);
    switch (row) {
    // Not a plain store, because the range and the fields derived from it must change together
    // with the type.
    case 0: SetInputType(ch, value); break;
    case 1: m_r->sv[ch] = v; break;
    case 2: m_r->cycle[ch] = v; break;
    case 3: m_r->pBand[ch] = v; break;
    case 4: m_r->iTime[ch] = v; break;
    case 5: m_r->dTime[ch] = v; break;
    case 6: CfgSetBit(ch < 4 ? m_r->ctrlBits14 : m_r->ctrlBits58, ch % 4, value); break;
    case 7: m_r->ctrlMode[ch] = v; break;
    case 8: m_r->heating[ch] = v; break;
    case 9: m_r->manualOut[ch] = v; break;
    case 10: m_r->sensitivity[ch] = v; break;
    default: m_r->tuneDeviation[ch] = v; break;
    }
}

QString CCfgControlModel::CellText(int row, int ch) const
{
    // The cell shows the short form, while the opened list offers the full entries with their
    // limits.
    if (m_r && row == 0)
        return g_InputTypeCell(m_r->inputType[ch]);
    return CCfgGridModel::CellText(row, ch);
}

void CCfgControlModel::SetStation(CVarnConfigData* r)
{
    CCfgGridModel::SetStation(r);
    // Rebuilds the range and A1 of all eight channels from their input types, whatever the record
    // held. D1 is kept, as it can be edited on its own. An unknown type keeps its stored range and
    // is reported only for a channel this station shows.
    for (int ch = 0; r && ch < 8; ++ch) {
        int low = 0;
        int high = 0;
        if (g_InputTypeRange(r->inputType[ch], low, high)) {
            r->rangeLow[ch] = low;
            r->rangeHigh[ch] = high;
            r->a1[ch] = std::int16_t(high);
        } else if (ch < Channels()) {
            AfxMessageBox(CfgT(57634).arg(ch + 1), MB_OK | MB_ICONEXCLAMATION, 57634);
        }
    }
}

// Sets the range, and sets A1 and D1 to its upper limit. SV is not adjusted: going from type 2 to
// type 1 lowers the limit from 4000 to 2000, so an SV of 3000 stays and is then reported by Check.
void CCfgControlModel::SetInputType(int ch, int type)
{
    int low = 0;
    int high = 0;
    if (g_InputTypeRange(type, low, high)) {
        m_r->rangeLow[ch] = low;
        m_r->rangeHigh[ch] = high;
    }
    // Taken from the record rather than from the local, so an unknown type falls back on the range
    // already stored.
    m_r->a1[ch] = std::int16_t(m_r->rangeHigh[ch]);
    m_r->d1[ch] = std::int16_t(m_r->rangeHigh[ch]);
    m_r->inputType[ch] = std::int16_t(type);
}

QStringList CCfgControlModel::Check() const
{
    QStringList lines;
    for (int ch = 0; m_r && ch < Channels(); ++ch) {
        const auto [low, high] = Range(ch);
        if (m_r->sv[ch] < low || m_r->sv[ch] > high)
            lines << CfgT(57621).arg(CfgT(57623)).arg(ch + 1);
        // The same limits as row 11 in Bounds; the two must be changed together.
        if (m_r->tuneDeviation[ch] < low - high || m_r->tuneDeviation[ch] > high - low)
            lines << CfgT(57621).arg(CfgT(57633)).arg(ch + 1);
    }
    return lines;
}

// ---- alarm page -----------------------------------------------------------------------------

QString CCfgAlarmModel::Label(int row) const
{
    return CfgT(57604).arg(row + 1);
}

QStringList CCfgAlarmModel::ModeEntries()
{
    QStringList entries;
    // The position in the list is the mode number, 0 to 14, which Bounds switches on.
    for (UINT id = 57810; id <= 57824; ++id)
        entries << CfgT(id);
    return entries;
}

std::pair<int, int> CCfgAlarmModel::Bounds(int row, int ch) const
{
    if (!m_r)
        return {-32768, 32767};
    const auto [low, high] = Range(ch);
    // Modes 1, 2, 7 and 8 are limited by the channel's range itself, modes 3 to 6 and 9 to 14 by
    // its width in both directions. For a range of -1000 to 2000 that is -1000 to 2000 against
    // -3000 to 3000.
    switch (m_r->alarmMode[row]) {
    case 1:
    case 2:
    case 7:
    case 8: return {low, high};
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14: return {-(high - low), high - low};
    default: return {-32768, 32767};  // no alarm: no bound
    }
}

QString CCfgAlarmModel::Note(int row, int ch) const
{
    // The order matters: a channel without an input is told first, then an alarm that is off, and
    // bounds are shown only when both are in use.
    if (m_r && m_r->inputType[ch] == 0)
        return CfgT(57606) + CfgT(57605).arg(ch + 1);
    if (!m_r || m_r->alarmMode[row] == 0)
        return CfgT(57606) + CfgT(57607).arg(row + 1);
    return CfgT(57606) + CfgT(57608).arg(Bounds(row, ch).first).arg(Bounds(row, ch).second);
}

QStringList CCfgAlarmModel::Check() const
{
    QStringList lines;
    for (int k = 0; m_r && k < 4; ++k) {
        // An alarm that is off has no bounds, so its stored values are not examined.
        if (m_r->alarmMode[k] == 0)
            continue;
        for (int ch = 0; ch < Channels(); ++ch) {
            const auto [low, high] = Bounds(k, ch);
            if (m_r->alarmSv[k][ch] < low || m_r->alarmSv[k][ch] > high)
                lines << CfgT(57609).arg(k + 1).arg(ch + 1);
        }
    }
    return lines;
}

void CCfgAlarmModel::SetMode(int alarm, int mode)
{
    // The alarm's values are left alone, so a new mode can put them outside its bounds; Check then
    // reports them.
    if (m_r && alarm >= 0 && alarm < 4)
        m_r->alarmMode[alarm] = std::int16_t(mode);
}

bool CCfgAlarmModel::SetDeadZoneAndDelay(int deadZone, int delay)
{
    // Both numbers are tested before either is stored, so a refusal changes nothing.
    if (!m_r || deadZone < 0 || deadZone > 999 || delay < 0 || delay > 255)
        return false;
    m_r->deadZone = std::int16_t(deadZone);
    m_r->delayTimes = std::int16_t(delay);
    return true;
}

// ---- multi-stage page -----------------------------------------------------------------------

QString CCfgMultiStageModel::Label(int row) const
{
    // The row plan shared by all functions of this page: 0 to 7 are the step temperatures, 8 to 15
    // the step times, 16 and 17 the first and last repeated step, 18 the repeat count and 19 the
    // execution bit. Row 8 is labelled with step 1, hence the 7 taken off below.
    if (row < 8)
        return CfgT(57655).arg(row + 1);
    if (row < 16)
        return CfgT(57656).arg(row - 7);
    return CfgT(57657 + UINT(row - 16));
}

CCfgGridModel::Kind CCfgMultiStageModel::RowKind(int row) const
{
    return row == 16 || row == 17 || row == 19 ? Kind::List : Kind::Number;
}

QStringList CCfgMultiStageModel::Entries(int row) const
{
    if (row == 19)
        return {CfgT(57825), CfgT(57826)};
    if (row == 16 || row == 17)
        return {"1", "2", "3", "4", "5", "6", "7", "8"};
    return {};
}

int CCfgMultiStageModel::EntryIndex(int row, int ch) const
{
    // The repeated part's steps count from 1; their entries from 0.
    return row == 16 || row == 17 ? Value(row, ch) - 1 : Value(row, ch);
}

std::pair<int, int> CCfgMultiStageModel::Bounds(int row, int ch) const
{
    if (row < 8)
        return Range(ch);
    if (row < 16)
        return {0, 900};
    if (row == 18)
        return {0, 99};
    return {-32768, 32767};
}

QString CCfgMultiStageModel::Note(int row, int ch) const
{
    if (row < 8)
        return TypedNote(ch, CfgT(57608).arg(Range(ch).first).arg(Range(ch).second));
    if (row < 16)
        return TypedNote(ch, CfgT(57661));
    if (row <= 17)
        return TypedNote(ch, CfgT(57662));
    return TypedNote(ch, CfgT(row == 18 ? 57663 : 57664));
}

int CCfgMultiStageModel::Value(int row, int ch) const
{
    if (row < 8)
        return m_r->stepTemp[row][ch];
    if (row < 16)
        return m_r->stepTime[row - 8][ch];
    switch (row) {
    case 16: return m_r->firstRepeat[ch];
    case 17: return m_r->lastRepeat[ch];
    case 18: return m_r->repeatCount[ch];
    default: return CfgBit(m_r->execBits, ch);
    }
}

void CCfgMultiStageModel::SetValue(int row, int ch, int value)
{
    const auto v = std::int16_t(value);
    if (row < 8)
        m_r->stepTemp[row][ch] = v;
    else if (row < 16)
        m_r->stepTime[row - 8][ch] = v;
    else if (row == 16 || row == 17)
        // The list's entries are the step numbers 1 ... 8.
        (row == 16 ? m_r->firstRepeat : m_r->lastRepeat)[ch] = std::int16_t(value + 1);
    else if (row == 18)
        m_r->repeatCount[ch] = v;
    else
        CfgSetBit(m_r->execBits, ch, value);
}

QString CCfgMultiStageModel::CellText(int row, int ch) const
{
    // Shows the stored step number itself. Looking it up in the list would leave the cell blank
    // for a number outside 1 to 8.
    if (m_r && (row == 16 || row == 17))
        return QString::number(Value(row, ch));
    return CCfgGridModel::CellText(row, ch);
}

QStringList CCfgMultiStageModel::Check() const
{
    QStringList lines;
    if (!m_r)
        return lines;
    for (int ch = 0; ch < Channels(); ++ch)
        for (int step = 0; step < 8; ++step) {
            const auto [low, high] = Range(ch);
            if (m_r->stepTemp[step][ch] < low || m_r->stepTemp[step][ch] > high)
                lines << CfgT(57665).arg(ch + 1).arg(step + 1);
        }
    // The same step as first and last is accepted; a first step of 3 with a last step of 2 is
    // reported.
    for (int ch = 0; ch < 8; ++ch)
        if (m_r->lastRepeat[ch] < m_r->firstRepeat[ch])
            lines << CfgT(57666).arg(ch + 1);
    return lines;
}

// ---- save page ------------------------------------------------------------------------------

bool CCfgSaveModel::Refused() const
{
    // Without a record the refusal is silent; during monitoring the user is told why.
    if (!m_r)
        return true;
    if (m_r->monitoring) {
        AfxMessageBox(CfgT(57645), MB_OK | MB_ICONEXCLAMATION, 57645);
        return true;
    }
    return false;
}

bool CCfgSaveModel::SaveToFlash()
{
    if (Refused())
        return false;
    m_host.status(57653);
    // The host answers 1 for success. On any other answer the function leaves without the closing
    // status and message.
    if (m_host.request(m_r, 8) != 1)
        return false;
    m_host.status(57654);
    AfxMessageBox(CfgT(57649), MB_OK | MB_ICONINFORMATION, 57649);
    return true;
}

bool CCfgSaveModel::ResetBfm()
{
    if (Refused())
        return false;
    if (AfxMessageBox(CfgT(57646), MB_OKCANCEL | MB_ICONQUESTION, 57646) != IDOK)
        return false;
    // Set before the request, because the host is given the record itself.
    m_r->factoryReset = 1;
    m_host.status(57647);
    if (m_host.request(m_r, 5) != 1)
        return false;
    m_host.status(57648);
    // The upload is optional, and it runs only once the reset request has succeeded.
    if (m_host.upload)
        m_host.upload();
    return true;
}

bool CCfgSaveModel::SetBfmLock(bool unlock)
{
    if (Refused())
        return false;
    m_host.status(57650);
    // The wanted state travels in the record, so it has to be set before the request.
    m_r->bfmUnlock = unlock ? 1 : 0;
    if (m_host.request(m_r, 9) != 1)
        return false;
    m_host.status(unlock ? 57651 : 57652);
    AfxMessageBox(CfgT(57649), MB_OK | MB_ICONINFORMATION, 57649);
    return true;
}

bool CCfgSaveModel::SaveConfiguration()
{
    if (!m_r)
        return false;
    const QString path =
        g_PromptSaveFile(CfgT(57827), QStringLiteral("Config Files (*.cfg)"), QStringLiteral("cfg"), QStringLiteral("CfgData"));
    // An empty path means the prompt was cancelled, which is no error and brings no message.
    if (path.isEmpty())
        return false;
    if (g_SaveStationFile(path, *m_r))
        return true;
    AfxMessageBox(CfgT(57799).arg(path), MB_OK | MB_ICONEXCLAMATION, 57799);
    return false;
}

bool CCfgSaveModel::LoadConfiguration()
{
    if (!m_r)
        return false;
    const QString path = g_PromptOpenFile(CfgT(57828), QStringLiteral("Config Files (*.cfg)"), QStringLiteral("CfgData.cfg"));
    // No message is needed here, since g_LoadStationFile itself tells why it refused a file's
    // content.
    if (path.isEmpty() || !g_LoadStationFile(path, *m_r))
        return false;
    // The record has changed beneath the pages, so whatever displays it must be filled again.
    if (m_host.reload)
        m_host.reload();
    return true;
}

// ---- the sheet ------------------------------------------------------------------------------

bool g_CheckPages(CVarnConfigData& r)
{
    QStringList lines;
    // The stored ranges are checked as they are: they are rebuilt (and an unknown input type
    // told) only when the sheet is filled, never by a check.
    CCfgControlModel control;
    // The qualified name bypasses the override, which would rewrite the ranges and A1 in the
    // record being checked.
    control.CCfgGridModel::SetStation(&r);
    CCfgChannelModel channel;
    channel.SetStation(&r);
    CCfgMultiStageModel stages;
    stages.SetStation(&r);
    CCfgAlarmModel alarms;
    alarms.SetStation(&r);
    // The order of the pages here is the order of their lines in the single message.
    lines << channel.Check() << control.Check() << stages.Check() << alarms.Check();
    if (lines.isEmpty())
        return true;
    AfxMessageBox(CfgLines(lines), MB_OK, 57621);
    return false;
}

bool g_LoadStationFile(const QString& path, CVarnConfigData& r)
{
    // A missing file is the one failure that returns without a message.
    if (!QFileInfo::exists(path))
        return false;
    // Only a regular file of at most one record is read: a FIFO or a huge file is refused at once.
    QByteArray bytes;
    // The starting value is the reason given when reading the file fails, because the second half
    // of the condition, which would set it, is then skipped.
    QelFileError error = QelFileError::NotStationsFile;
    if (!g_ReadWholeFile(path, bytes, kRecordBytes) || (error = g_ReadStationFile(bytes, r)) != QelFileError::None) {
        AfxMessageBox(g_QelFileRefusal(error, bytes), MB_OK | MB_ICONEXCLAMATION, 57734);
        return false;
    }
    return true;
}

bool g_SaveStationFile(const QString& path, const CVarnConfigData& r)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed or
    // short write leaves an existing file as it was.
    QSaveFile file(path);
    const QByteArray bytes = g_WriteStationFile(r);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace qel
