/*
 * Edits a private copy of a channel's switch table that goes back to the caller only through
 * Store. Entries stay in one flat list, and a group is a run of neighbours with the same element
 * type and number, worked out afresh by Groups, so group indices go stale after an insert or
 * erase. Every change in the number of rows ends in Renumber, which refits the D mirror. Typed
 * text is checked before anything is written, so a refusal leaves the table as it was. On the
 * ruler, HitRuler finds the entry that ToggleAt or DragTo then changes.
 */
#include "config/cam/camswitchmodel.h"
#include <algorithm>
#include <cmath>

namespace {
enum : unsigned { kMsgElemRange = 62683, kMsgOctalOnly = 62291, kMsgElemExists = 64263, kMsgSwitchMaster = 63431 };
}  // namespace

// With first D 100, three points and a largest D of 110, the mirror would end at 117; a yes moves
// first D to 93, so the blocks fill 93 to 110. A missing askFix counts as a no. After a no the old
// first and last D stay in place, and with no points nothing changes.
bool tagCamMirror::Renumber(int points, int dMax, const std::function<bool()>& askFix)
{
    if (bSync && points > 0 && nFirstD + nBlock * points - 1 > dMax) {
        if (!askFix || !askFix()) {
            bSync = false;
            return false;
        }
        nFirstD = dMax - nBlock * points + 1;
    }
    if (bSync && points > 0)
        nLastD = nFirstD + nBlock * (points - 1) + 5;
    return true;
}

// The three tests catch a start below the range, a start above it and a last block that runs past
// it. The second is still needed with no points, when the third only looks at first - 1.
unsigned tagCamMirror::CheckFirstD(int first, int points, const tagCamElemRanges& ranges)
{
    if (first < ranges.dMin || first > ranges.dMax || first + nBlock * points - 1 > ranges.dMax)
        return kMsgElemRange;
    return 0;
}

unsigned g_CheckCamSwitchElem(const tagCamElemRanges& ranges, bool y, const QString& text, int& number)
{
    const QString digits = text.trimmed();
    // The digit test comes before toInt so that a sign, an 8 or a 9 gets the octal message, not
    // the range one. Empty text needs its own test because any_of finds nothing in it. "17" gives
    // 15, and the range is compared with that value.
    if (y) {
        if (digits.isEmpty() || std::any_of(digits.begin(), digits.end(), [](QChar c) { return c < u'0' || c > u'7'; }))
            return kMsgOctalOnly;
        bool ok = false;
        number = digits.toInt(&ok, 8);
        return ok && number >= ranges.yMin && number <= ranges.yMax ? 0u : unsigned(kMsgElemRange);
    }
    bool ok = false;
    const double v = digits.toDouble(&ok);
    // The clamp comes before the rounding so that the result fits an int however large the typed
    // number is. Decimals are accepted and rounded: "12.6" gives 13.
    number = ok && std::isfinite(v) ? int(std::lround(std::clamp(v, -1.0e9, 1.0e9))) : -1;
    return ok && number >= ranges.mMin && number <= ranges.mMax ? 0u : unsigned(kMsgElemRange);
}

QString g_CamSwitchPosText(double v, bool pulses)
{
    // A double beyond the range of long long has no defined conversion, hence the clamp before the
    // cast.
    if (pulses)
        return QString::number(static_cast<long long>(std::trunc(std::clamp(v, -9.0e18, 9.0e18))));
    return QString::asprintf("%.2f", v);
}

unsigned g_CheckCamSwitchPos(const QString& text, bool pulses, double masterLength, double& value)
{
    bool ok = false;
    // In pulses "12.5" is refused here, since toLongLong takes whole numbers only.
    const double v = pulses ? double(text.trimmed().toLongLong(&ok, 10)) : text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > masterLength)
        return kMsgSwitchMaster;
    // The shown text is what is stored: it must stay in the range too.
    const double shown = g_CamSwitchPosText(v, pulses).toDouble();
    // Rounding can step over the limit: with a master length of 99.996 the text "99.996" passes
    // the first test, but shows as 100.00 and is refused here.
    if (shown > masterLength)
        return kMsgSwitchMaster;
    value = shown;
    return 0;
}

tagCamRulerGeometry tagCamRulerGeometry::Make(int width, int height)
{
    // Seven lanes of 14% (the scale and six groups) take 98% of the height. A frame of 1000 x 500
    // gives lanes of 70, a left edge at 100 and a plot 850 wide.
    return {height * 0.14, width * 0.1, width * 0.85};
}

int tagCamRulerGeometry::MinimumHeight()
{
    // Half a lane lies between the ON and OFF lines; leave 8 pixels of marker between the triangles.
    const double lane = 2 * (2 * dTriangleDepth + 8);
    // The lane comes to 2 * (2 * 13 + 8) = 68 pixels, and 68 / 0.14 rounds up to 486. The 0.14
    // must stay the same as in Make.
    return int(std::ceil(lane / 0.14));
}

CCamSwitchModel::CCamSwitchModel(const tagCamSwitchSet& set, UnitMode unit, const QString& masterLengthText, bool dynamic,
                                 const tagCamElemRanges& ranges)
    : m_list(set.lstSwitches), m_unit(unit), m_dynamic(dynamic), m_ranges(ranges)
{
    // Text that is no number reads as 0, and a length of 0 switches off hits and drags on the
    // ruler.
    m_masterLength = masterLengthText.trimmed().toDouble();
    if (!std::isfinite(m_masterLength) || m_masterLength < 0)
        m_masterLength = 0;
    // Without dynamic the output is kept in the entries as twice the combo index, so it is halved
    // here and doubled again in Store.
    m_slaveOutput = dynamic ? set.nSlaveOutput : (m_list.empty() ? 0 : m_list.front().nSlaveOutput / 2);
    m_mirror.bSync = set.nSyncToElem != 0;
    m_mirror.nFirstD = m_mirror.nLastD = m_mirror.bSync ? set.nSyncStartD : 0;
    if (m_mirror.bSync && !m_list.empty())
        m_mirror.nLastD = m_mirror.nFirstD + tagCamMirror::nBlock * SwitchRows() - 1;
}

// Only neighbours are compared: M5, M5, Y1 gives {0, 2} and {2, 1}, while M5, Y1, M5 gives three
// groups.
std::vector<CCamSwitchModel::Group> CCamSwitchModel::Groups() const
{
    std::vector<Group> groups;
    for (int i = 0; i < int(m_list.size()); ++i) {
        const tagMandrill& e = m_list[size_t(i)];
        if (i == 0 || e.nElemType != m_list[size_t(i - 1)].nElemType || e.nElemNo != m_list[size_t(i - 1)].nElemNo)
            groups.push_back({i, 0});
        ++groups.back().count;
    }
    return groups;
}

int CCamSwitchModel::GroupOf(int entry) const
{
    const auto groups = Groups();
    for (size_t g = 0; g < groups.size(); ++g)
        if (entry >= groups[g].first && entry < groups[g].first + groups[g].count)
            return int(g);
    return -1;
}

QString CCamSwitchModel::PositionText(double v) const
{
    return g_CamSwitchPosText(v, m_unit == UnitMode::Pulses);
}

QString CCamSwitchModel::ElemName(const tagMandrill& e)
{
    return e.nElemType == emSwitchElemY ? QStringLiteral("Y%1").arg(e.nElemNo, 0, 8) : QStringLiteral("M%1").arg(e.nElemNo);
}

void CCamSwitchModel::SetSlaveOutput(int index)
{
    if (index != m_slaveOutput)
        m_modified = true;
    m_slaveOutput = index;
}

int CCamSwitchModel::MirrorD(int entry) const
{
    return entry >= 0 && entry < SwitchRows() ? m_mirror.BlockOf(entry) : -1;
}

// Marks the table as modified even when the mirror is turned off by a no.
bool CCamSwitchModel::Renumber(const std::function<bool()>& askFix)
{
    m_modified = true;
    if (!m_mirror.Renumber(SwitchRows(), m_ranges.dMax, askFix))
        return false;
    // The mirror's own Renumber leaves last D alone when there are no points, so an emptied table
    // would keep the end of its former blocks.
    if (m_mirror.bSync && SwitchRows() == 0)
        m_mirror.nLastD = m_mirror.nFirstD;
    return true;
}

void CCamSwitchModel::SetSync(bool on, const std::function<bool()>& askFix)
{
    m_mirror.bSync = on;
    if (!on)
        m_mirror.nFirstD = m_mirror.nLastD = 0;
    Renumber(askFix);
}

// The check runs before the store and covers the whole mirror, so the Renumber that follows finds
// it fitting and has no cause to call askFix.
unsigned CCamSwitchModel::SetFirstD(int first, const std::function<bool()>& askFix)
{
    if (const unsigned msg = tagCamMirror::CheckFirstD(first, SwitchRows(), m_ranges))
        return msg;
    m_mirror.nFirstD = first;
    Renumber(askFix);
    return 0;
}

unsigned CCamSwitchModel::AddGroup(const std::function<bool()>& askFix)
{
    if (!m_mirror.CanGrow(SwitchRows(), m_ranges.dMax))
        return kMsgElemRange;
    int number = m_ranges.mMin;
    const auto used = [&](int no) {
        return std::any_of(m_list.begin(), m_list.end(),
                           [&](const tagMandrill& e) { return e.nElemType == emSwitchElemM && e.nElemNo == no; });
    };
    // Takes the lowest free M number: with M0, M1 and M3 in use from a minimum of 0, it is 2. Y
    // entries don't count. A free number also keeps the new entry from joining the group before
    // it.
    while (number <= m_ranges.mMax && used(number))
        ++number;
    if (number > m_ranges.mMax)
        number = 0;
    tagMandrill e;
    e.nElemType = emSwitchElemM;
    e.nElemNo = std::uint16_t(number);
    m_list.push_back(e);
    Renumber(askFix);
    return 0;
}

unsigned CCamSwitchModel::AddToGroup(int group, const std::function<bool()>& askFix)
{
    const auto groups = Groups();
    if (group < 0 || group >= int(groups.size()))
        return 0;
    if (!m_mirror.CanGrow(SwitchRows(), m_ranges.dMax))
        return kMsgElemRange;
    const int last = groups[size_t(group)].first + groups[size_t(group)].count - 1;
    // The copy carries the group's element, and inserting it right after the last entry keeps the
    // run unbroken; anywhere else it would form a group of its own.
    tagMandrill e = m_list[size_t(last)];
    e.dMasterPos = 0;
    e.nAction = emSwitchNA;
    e.nSlaveOutput = 0;
    e.nBackAction = emSwitchNA;
    m_list.insert(m_list.begin() + last + 1, e);
    Renumber(askFix);
    return 0;
}

void CCamSwitchModel::DeleteGroup(int group, const std::function<bool()>& askFix)
{
    const auto groups = Groups();
    if (group < 0 || group >= int(groups.size()))
        return;
    const auto first = m_list.begin() + groups[size_t(group)].first;
    m_list.erase(first, first + groups[size_t(group)].count);
    // Fewer groups may allow less scrolling: going from seven to six brings an offset of 1 back to
    // 0.
    SetScrollOffset(m_scroll);
    Renumber(askFix);
}

void CCamSwitchModel::DeleteEntry(int entry, const std::function<bool()>& askFix)
{
    if (entry < 0 || entry >= SwitchRows())
        return;
    m_list.erase(m_list.begin() + entry);
    SetScrollOffset(m_scroll);
    Renumber(askFix);
}

unsigned CCamSwitchModel::SetElement(int group, const QString& typeText, const QString& numberText)
{
    const auto groups = Groups();
    if (group < 0 || group >= int(groups.size()))
        return 0;
    const bool y = typeText.trimmed() == QStringLiteral("Y");
    int number = 0;
    if (const unsigned msg = g_CheckCamSwitchElem(m_ranges, y, numberText, number))
        return msg;
    const std::int16_t kind = y ? emSwitchElemY : emSwitchElemM;
    // The first entry speaks for its whole group. The group being edited is skipped, so confirming
    // its present element is no duplicate.
    for (size_t g = 0; g < groups.size(); ++g) {
        const tagMandrill& e = m_list[size_t(groups[g].first)];
        if (int(g) != group && e.nElemType == kind && e.nElemNo == number)
            return kMsgElemExists;
    }
    const Group mine = groups[size_t(group)];
    // The whole run must change together, or the group would split in two.
    for (int i = mine.first; i < mine.first + mine.count; ++i) {
        m_list[size_t(i)].nElemType = kind;
        m_list[size_t(i)].nElemNo = std::uint16_t(number);
    }
    m_modified = true;
    return 0;
}

unsigned CCamSwitchModel::SetPosition(int entry, const QString& text)
{
    if (entry < 0 || entry >= SwitchRows())
        return 0;
    double v = 0;
    if (const unsigned msg = g_CheckCamSwitchPos(text, m_unit == UnitMode::Pulses, m_masterLength, v))
        return msg;
    m_list[size_t(entry)].dMasterPos = v;
    m_modified = true;
    return 0;
}

void CCamSwitchModel::SetAction(int entry, int action, bool backward)
{
    if (entry < 0 || entry >= SwitchRows() || action < emSwitchNA || action > emSwitchInv)
        return;
    (backward ? m_list[size_t(entry)].nBackAction : m_list[size_t(entry)].nAction) = std::int16_t(action);
    m_modified = true;
}

void CCamSwitchModel::SetScrollOffset(int offset)
{
    const int groups = int(Groups().size());
    const int max = groups > nShownLanes ? groups - nShownLanes : 0;
    m_scroll = std::clamp(offset, 0, max);
}

// The entry must be valid, as it isn't checked here. With a left edge of 100, a plot of 850 and a
// master length of 360, position 90 stands at 312.5.
double CCamSwitchModel::MarkerX(const tagCamRulerGeometry& g, int entry) const
{
    if (m_masterLength <= 0)
        return g.dLeft;
    return g.dLeft + g.dPlotWidth * m_list[size_t(entry)].dMasterPos / m_masterLength;
}

CCamSwitchModel::RulerHit CCamSwitchModel::HitRuler(const tagCamRulerGeometry& g, double px, double py, int& entry) const
{
    entry = -1;
    // Without a master length nothing stands on the ruler.
    if (g.dLaneHeight <= 0 || m_masterLength <= 0)
        return RulerHit::None;
    const int lane = int(std::floor(py / g.dLaneHeight));
    if (lane < 1 || lane > nShownLanes)
        return RulerHit::None;
    const auto groups = Groups();
    // Lane 1 shows the group at the scroll offset, so with an offset of 2 it is group 2.
    const int group = lane - 1 + m_scroll;
    if (group >= int(groups.size()))
        return RulerHit::None;
    const double on = g.OnLine(lane), off = g.OffLine(lane);
    const bool inOnTriangle = py > on && py <= on + g.dTriangleDepth;
    const bool inOffTriangle = py < off && py >= off - g.dTriangleDepth;
    const Group gr = groups[size_t(group)];
    // Triangles of all the group's entries are tried before any marker, so a triangle wins where
    // it covers a neighbour's marker. Among entries at the same place the first in the list is
    // taken.
    for (int i = gr.first; i < gr.first + gr.count; ++i) {
        const double dx = std::fabs(MarkerX(g, i) - px);
        if ((inOnTriangle || inOffTriangle) && dx <= 5) {
            entry = i;
            return RulerHit::Triangle;
        }
    }
    for (int i = gr.first; i < gr.first + gr.count; ++i)
        if (std::fabs(MarkerX(g, i) - px) <= 2 && py > on && py < off) {
            entry = i;
            return RulerHit::Marker;
        }
    return RulerHit::None;
}

void CCamSwitchModel::ToggleAt(const tagCamRulerGeometry& g, int entry, double py)
{
    if (entry < 0 || entry >= SwitchRows() || g.dLaneHeight <= 0)
        return;
    const double inLane = py - std::floor(py / g.dLaneHeight) * g.dLaneHeight;
    // Bit 1 is ON and bit 2 is OFF, and the exclusive or leaves the other bit alone: action 3
    // clicked in the upper half becomes 2. Only the forward action changes.
    const int bit = inLane >= g.dLaneHeight / 2 ? 2 : 1;
    m_list[size_t(entry)].nAction = std::int16_t(m_list[size_t(entry)].nAction ^ bit);
    m_modified = true;
}

bool CCamSwitchModel::DragTo(const tagCamRulerGeometry& g, int entry, double px)
{
    if (entry < 0 || entry >= SwitchRows() || m_masterLength <= 0 || g.dPlotWidth <= 0)
        return false;
    double share = (px - g.dLeft) / g.dPlotWidth;
    // The last hundredth of the plot snaps to the full master length, so the end can be reached
    // without hitting the exact pixel.
    if (share > 0.99)
        share = 1;
    if (share < 0)
        share = 0;
    m_list[size_t(entry)].dMasterPos = share * m_masterLength;
    m_modified = true;
    return true;
}

void CCamSwitchModel::Store(tagCamSwitchSet& set) const
{
    set.nSlaveOutput = std::int16_t(m_slaveOutput);
    set.nSyncToElem = m_mirror.bSync ? 1 : 0;
    set.nSyncStartD = std::uint16_t(m_mirror.nFirstD);
    set.lstSwitches = m_list;
    for (tagMandrill& e : set.lstSwitches) {
        // A drag leaves an unrounded position; it is stored as the table shows it, e.g. 33.3333 as
        // 33.33 outside pulses.
        e.dMasterPos = PositionText(e.dMasterPos).toDouble();
        if (!m_dynamic)
            e.nSlaveOutput = std::int16_t(m_slaveOutput * 2);
    }
}
