/*
 * Turns the flat switch list of a cam record into grid rows and back. The constructor puts an
 * element row above each run of switches of the same element and ends with one append row; Store
 * walks the rows and gives each switch the element last seen above it. Row order therefore carries
 * the grouping, and inserts and deletes must keep a group's switches directly below its element.
 * An edit goes through CanEdit, Validate and AfterEdit in that order, while clicks on pictures
 * change the rows and then renumber the D-register mirror.
 */
#include "config/cam/cammandrillmodel.h"
#include "extlib/gorlen/floattext.h"
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {
enum : unsigned { kMsgMandrillRange = 62683 };
// The grid may hold at most 32767 rows; the stored form takes at most this many switches.
constexpr int kMaxMandrillRows = 32767;

bool IsSwitch(const tagMandrillRow& r)
{
    return r.kind == tagMandrillRow::Switch;
}
}  // namespace

// The position in this list is the action's stored number, so NA is 0, ON 1, OFF 2 and INV 3;
// reordering the names would change the meaning of stored records.
const QStringList& CCamMandrillModel::ActionNames()
{
    static const QStringList names = {QStringLiteral("NA"), QStringLiteral("ON"), QStringLiteral("OFF"), QStringLiteral("INV")};
    return names;
}

// Any unit but 1 counts as pulses. A master length that is not a number, is negative or is not
// finite becomes 0.
CCamMandrillModel::CCamMandrillModel(const tagCamSwitchSet& set, int unit, const QString& masterLengthText,
                                     const tagCamElemRanges& ranges)
    : m_unit(unit == 1 ? 1 : 0), m_ranges(ranges)
{
    m_masterLength = masterLengthText.trimmed().toDouble();
    if (!std::isfinite(m_masterLength) || m_masterLength < 0)
        m_masterLength = 0;
    m_sync = set.nSyncToElem != 0;
    // Both ends start at the stored first D; the last one gets its real value only with Renumber,
    // which the owner calls once it can ask the user.
    m_firstD = m_lastD = m_sync ? set.nSyncStartD : 0;
    for (size_t i = 0; i < set.lstSwitches.size(); ++i) {
        const tagMandrill& e = set.lstSwitches[i];
        // Only neighbouring entries are grouped. M5, M5, Y8 gives an element row with two
        // switches, then another with one; an M5 after that would open a third group.
        if (i == 0 || e.nElemType != set.lstSwitches[i - 1].nElemType || e.nElemNo != set.lstSwitches[i - 1].nElemNo) {
            tagMandrillRow element;
            element.kind = tagMandrillRow::Element;
            const bool y = e.nElemType == emSwitchElemY;
            element.type = y ? QStringLiteral("Y") : QStringLiteral("M");
            // Y numbers are shown in octal, so stored number 8 reads "10"; Store parses them back
            // in the same base.
            element.addr = QString::number(e.nElemNo, y ? 8 : 10);
            m_rows.push_back(element);
        }
        tagMandrillRow sw;
        sw.kind = tagMandrillRow::Switch;
        sw.pos = PositionText(e.dMasterPos);
        sw.nAction = e.nAction;
        // The older records keep the backward action in the entry's slave-output field.
        sw.nBackAction = e.nSlaveOutput;
        m_rows.push_back(sw);
    }
    // The closing append row carries only the add picture; new groups are inserted in front of it,
    // so it stays last.
    m_rows.push_back(tagMandrillRow());
}

int CCamMandrillModel::SwitchRows() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), IsSwitch));
}

QString CCamMandrillModel::PositionText(double v) const
{
    return g_CamSwitchPosText(v, m_unit == 0);
}

QString CCamMandrillModel::CellText(int row, int col) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    const tagMandrillRow& r = m_rows[size_t(row)];
    switch (r.kind) {
    case tagMandrillRow::Element: return col == colType ? r.type : col == colAddr ? r.addr : QString();
    case tagMandrillRow::Switch:
        if (col == colPos)
            return r.pos;
        if (col == colElem)
            return MirrorD(row) >= 0 ? QString::number(MirrorD(row)) : QString();
        if (col == colAction)
            return ActionText(r.nAction);
        return col == colBack ? ActionText(r.nBackAction) : QString();
    case tagMandrillRow::Append: break;
    }
    return {};
}

// Add belongs to element and append rows, delete to element and switch rows. Click relies on this
// to tell its cases apart.
bool CCamMandrillModel::HasPicture(int row, int col) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    const auto kind = m_rows[size_t(row)].kind;
    if (col == colAdd)
        return kind != tagMandrillRow::Switch;
    return col == colDel && kind != tagMandrillRow::Append;
}

// Returns -1 for rows without a register. The register follows from the count of switch rows
// above, skipping element rows: with rows element, switch, switch, element, switch, the last one
// has index 2.
int CCamMandrillModel::MirrorD(int row) const
{
    if (!m_sync || row < 0 || row >= int(m_rows.size()) || !IsSwitch(m_rows[size_t(row)]))
        return -1;
    const int index = int(std::count_if(m_rows.begin(), m_rows.begin() + row, IsSwitch));
    return tagCamMirror{true, m_firstD, m_lastD}.BlockOf(index);
}

// Works on a temporary mirror and copies all three values back, since the renumbering may change
// the sync state as well as the numbers. It has to run after each change of the switch count, the
// first D or the sync state.
bool CCamMandrillModel::Renumber(const std::function<bool()>& askFix)
{
    tagCamMirror mirror{m_sync, m_firstD, m_lastD};
    const bool kept = mirror.Renumber(SwitchRows(), m_ranges.dMax, askFix);
    m_sync = mirror.bSync;
    m_firstD = mirror.nFirstD;
    m_lastD = mirror.nLastD;
    return kept;
}

void CCamMandrillModel::SetSync(bool on, const std::function<bool()>& askFix)
{
    // Turned off, the edits keep their numbers for the next time.
    m_sync = on;
    Renumber(askFix);
}

tagMandrillCheck CCamMandrillModel::SetFirstD(const QString& text, const std::function<bool()>& askFix)
{
    bool ok = false;
    const int first = text.trimmed().toInt(&ok);
    if (!ok)
        return {nMsgNotInteger, tagMandrillCheck::FirstD};
    // Checked before m_firstD is assigned, so a refused number leaves the mirror as it was.
    if (const unsigned msg = tagCamMirror::CheckFirstD(first, SwitchRows(), m_ranges))
        return {msg, tagMandrillCheck::FirstD};
    m_firstD = first;
    Renumber(askFix);
    return {};
}

bool CCamMandrillModel::CanEdit(int row, int col) const
{
    if (row < 0 || row >= int(m_rows.size()) || col == colElem)
        return false;
    switch (m_rows[size_t(row)].kind) {
    case tagMandrillRow::Element: return col == colType || col == colAddr;
    case tagMandrillRow::Switch: return col == colPos || col == colAction || col == colBack;
    case tagMandrillRow::Append: break;
    }
    return false;
}

unsigned CCamMandrillModel::CheckElement(const QString& type, const QString& number) const
{
    int value = 0;
    return g_CheckCamSwitchElem(m_ranges, type.trimmed() == QStringLiteral("Y"), number, value);
}

// A new type is checked together with the number already in the row, and a new number with the
// row's type. Cells without a rule, such as the actions, pass with message 0.
tagMandrillCheck CCamMandrillModel::Validate(int row, int col, const QString& text) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    const tagMandrillRow& r = m_rows[size_t(row)];
    unsigned msg = 0;
    if (r.kind == tagMandrillRow::Switch && col == colPos) {
        double value = 0;
        msg = g_CheckCamSwitchPos(text, m_unit == 0, m_masterLength, value);
    } else if (r.kind == tagMandrillRow::Element && col == colType) {
        msg = CheckElement(text, r.addr);
    } else if (r.kind == tagMandrillRow::Element && col == colAddr) {
        msg = CheckElement(r.type, text);
    }
    return {msg, msg ? tagMandrillCheck::Cell : tagMandrillCheck::None};
}

// Expects text that Validate has accepted. A type other than "Y" becomes "M", and an action name
// that is not in the list leaves the old action in place.
void CCamMandrillModel::AfterEdit(int row, int col, const QString& text)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    tagMandrillRow& r = m_rows[size_t(row)];
    if (r.kind == tagMandrillRow::Element && col == colType)
        r.type = text.trimmed() == QStringLiteral("Y") ? QStringLiteral("Y") : QStringLiteral("M");
    else if (r.kind == tagMandrillRow::Element && col == colAddr)
        r.addr = g_fFormatFloat(text, 0);
    else if (r.kind == tagMandrillRow::Switch && col == colPos)
        r.pos = g_fFormatFloat(text, m_unit == 1 ? 2 : 0);
    else if (r.kind == tagMandrillRow::Switch && (col == colAction || col == colBack)) {
        const int index = int(ActionNames().indexOf(text.trimmed()));
        if (index >= 0)
            (col == colAction ? r.nAction : r.nBackAction) = index;
    }
}

tagMandrillRow CCamMandrillModel::NewSwitchRow() const
{
    tagMandrillRow r;
    r.kind = tagMandrillRow::Switch;
    r.pos = PositionText(0);
    return r;
}

// Gives the row just past the group's last switch: with the element in row 0 and switches in rows
// 1 and 2, it returns 3. That is both the place for a new switch and the end of the range to
// erase.
int CCamMandrillModel::NewRowAfterGroup(int elementRow) const
{
    int at = elementRow + 1;
    while (at < int(m_rows.size()) && IsSwitch(m_rows[size_t(at)]))
        ++at;
    return at;
}

// Returns the lowest unused number from mMin to mMax, or 0 when all are taken. With 0, 1 and 3 in
// use and mMin 0, it returns 2.
int CCamMandrillModel::GetFreeMNumber() const
{
    // Every row's number counts, whatever its type: Y10 keeps M10 from being offered.
    QSet<int> used;
    for (const tagMandrillRow& r : m_rows)
        if (r.kind == tagMandrillRow::Element)
            used.insert(r.addr.toInt());
    for (int n = m_ranges.mMin; n <= m_ranges.mMax; ++n)
        if (!used.contains(n))
            return n;
    return 0;
}

tagMandrillCheck CCamMandrillModel::Click(int row, int col, const std::function<bool()>& askFix)
{
    if (!HasPicture(row, col))
        return {};
    tagMandrillCheck result;
    const tagMandrillRow::Kind kind = m_rows[size_t(row)].kind;
    if (col == colAdd) {
        const int switches = SwitchRows();
        // At a limit, the click adds nothing and returns no message, unlike a mirror that has no
        // room to grow, which is refused with one.
        const bool full = int(m_rows.size()) + 1 > kMaxMandrillRows || switches >= tagCamSettings::nMaxSwitches;
        if (!full && !tagCamMirror{m_sync, m_firstD, m_lastD}.CanGrow(switches, m_ranges.dMax)) {
            result = {kMsgMandrillRange, tagMandrillCheck::None};
        } else if (!full && kind == tagMandrillRow::Append) {
            tagMandrillRow element;
            element.kind = tagMandrillRow::Element;
            element.type = QStringLiteral("M");
            element.addr = QString::number(GetFreeMNumber());
            // A new element comes with a first switch at position 0, because only switches are
            // stored and an element alone would leave no entry.
            m_rows.insert(m_rows.begin() + row, {element, NewSwitchRow()});
        } else if (!full) {
            m_rows.insert(m_rows.begin() + NewRowAfterGroup(row), NewSwitchRow());
        }
    } else if (kind == tagMandrillRow::Element) {
        // Deleting an element takes its switches with it; otherwise they would fall to the group
        // above.
        m_rows.erase(m_rows.begin() + row, m_rows.begin() + NewRowAfterGroup(row));
    } else {
        m_rows.erase(m_rows.begin() + row);
    }
    Renumber(askFix);
    return result;
}

// Replaces the whole list. The first D is limited to 0 to 65535 before it is narrowed to 16 bits,
// so 70000 is stored as 65535 and doesn't wrap.
void CCamMandrillModel::Store(tagCamSwitchSet& set) const
{
    set.nSyncToElem = m_sync ? 1 : 0;
    set.nSyncStartD = std::uint16_t(std::clamp(m_firstD, 0, 0xFFFF));
    set.lstSwitches.clear();
    std::int16_t kind = emSwitchElemM;
    std::uint16_t number = 0;
    for (const tagMandrillRow& r : m_rows) {
        // An element row writes nothing itself; it sets the type and number for the switches that
        // follow until the next element row.
        if (r.kind == tagMandrillRow::Element) {
            kind = r.type == QStringLiteral("Y") ? emSwitchElemY : emSwitchElemM;
            number = std::uint16_t(r.addr.toUInt(nullptr, kind == emSwitchElemY ? 8 : 10));
        } else if (r.kind == tagMandrillRow::Switch) {
            tagMandrill e;
            e.dMasterPos = r.pos.toDouble();
            e.nElemType = kind;
            e.nElemNo = number;
            e.nAction = std::int16_t(r.nAction);
            // The backward action goes back into the field the constructor read it from, and the
            // entry's own nBackAction is kept at 0.
            e.nSlaveOutput = std::int16_t(r.nBackAction);
            e.nBackAction = 0;
            set.lstSwitches.push_back(e);
        }
    }
}
