#include "config/cam/camswitchmodel.h"
#include <algorithm>
#include <cmath>

namespace {
enum : unsigned { kMsgElemRange = 62683, kMsgOctalOnly = 62291, kMsgElemExists = 64263, kMsgSwitchMaster = 63431 };
constexpr int kMirrorBlock = 6;
}  // namespace

tagCamRulerGeometry tagCamRulerGeometry::Make(int width, int height)
{
    return {height * 0.14, width * 0.1, width * 0.85};
}

CCamSwitchModel::CCamSwitchModel(const tagCamSwitchSet& set, UnitMode unit, const QString& masterLengthText, bool dynamic,
                                 const tagCamElemRanges& ranges)
    : m_list(set.lstSwitches), m_unit(unit), m_dynamic(dynamic), m_ranges(ranges)
{
    m_masterLength = masterLengthText.trimmed().toDouble();
    if (!std::isfinite(m_masterLength) || m_masterLength < 0)
        m_masterLength = 0;
    m_slaveOutput = dynamic ? set.nSlaveOutput : (m_list.empty() ? 0 : m_list.front().nSlaveOutput / 2);
    m_sync = set.nSyncToElem != 0;
    m_firstD = m_lastD = m_sync ? set.nSyncStartD : 0;
    if (m_sync && !m_list.empty())
        m_lastD = m_firstD + kMirrorBlock * SwitchRows() - 1;
}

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
    if (m_unit == UnitMode::Pulses)
        return QString::number(static_cast<long long>(std::trunc(std::clamp(v, -9.0e18, 9.0e18))));
    return QString::asprintf("%.2f", v);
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
    return m_sync && entry >= 0 && entry < SwitchRows() ? m_firstD + kMirrorBlock * entry : -1;
}

bool CCamSwitchModel::Renumber(const std::function<bool()>& askFix)
{
    const int n = SwitchRows();
    if (m_sync && n > 0 && m_firstD + kMirrorBlock * n - 1 > m_ranges.dMax) {
        if (askFix && askFix()) {
            m_firstD = m_ranges.dMax - kMirrorBlock * n + 1;
        } else {
            m_sync = false;
            m_modified = true;
            return false;
        }
    }
    if (m_sync)
        m_lastD = n > 0 ? m_firstD + kMirrorBlock * (n - 1) + 5 : m_firstD;
    m_modified = true;
    return true;
}

void CCamSwitchModel::SetSync(bool on, const std::function<bool()>& askFix)
{
    m_sync = on;
    if (!on)
        m_firstD = m_lastD = 0;
    Renumber(askFix);
}

unsigned CCamSwitchModel::SetFirstD(int first, const std::function<bool()>& askFix)
{
    if (first < m_ranges.dMin || first > m_ranges.dMax || first + kMirrorBlock * SwitchRows() - 1 > m_ranges.dMax)
        return kMsgElemRange;
    m_firstD = first;
    Renumber(askFix);
    return 0;
}

unsigned CCamSwitchModel::AddGroup(const std::function<bool()>& askFix)
{
    if (m_sync && m_firstD + kMirrorBlock * SwitchRows() + 5 > m_ranges.dMax)
        return kMsgElemRange;
    int number = m_ranges.mMin;
    const auto used = [&](int no) {
        return std::any_of(m_list.begin(), m_list.end(),
                           [&](const tagMandrill& e) { return e.nElemType == emSwitchElemM && e.nElemNo == no; });
    };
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
    if (m_sync && m_firstD + kMirrorBlock * SwitchRows() + 5 > m_ranges.dMax)
        return kMsgElemRange;
    const int last = groups[size_t(group)].first + groups[size_t(group)].count - 1;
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
    const QString digits = numberText.trimmed();
    int number = 0;
    if (y) {
        if (digits.isEmpty() || std::any_of(digits.begin(), digits.end(), [](QChar c) { return c < u'0' || c > u'7'; }))
            return kMsgOctalOnly;
        bool ok = false;
        number = digits.toInt(&ok, 8);
        // The queryer gives the Y range in the numbers the octal texts read as decimals.
        const int asDecimal = digits.toInt();
        if (!ok || asDecimal < m_ranges.yMin || asDecimal > m_ranges.yMax)
            return kMsgElemRange;
    } else {
        bool ok = false;
        const double v = digits.toDouble(&ok);
        number = ok && std::isfinite(v) ? int(std::lround(std::clamp(v, -1.0e9, 1.0e9))) : -1;
        if (!ok || number < m_ranges.mMin || number > m_ranges.mMax)
            return kMsgElemRange;
    }
    const std::int16_t kind = y ? emSwitchElemY : emSwitchElemM;
    for (size_t g = 0; g < groups.size(); ++g) {
        const tagMandrill& e = m_list[size_t(groups[g].first)];
        if (int(g) != group && e.nElemType == kind && e.nElemNo == number)
            return kMsgElemExists;
    }
    const Group mine = groups[size_t(group)];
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
    bool ok = false;
    double v = m_unit == UnitMode::Pulses ? double(text.trimmed().toLongLong(&ok, 10)) : text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > m_masterLength)
        return kMsgSwitchMaster;
    v = PositionText(v).toDouble();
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
    const int group = lane - 1 + m_scroll;
    if (group >= int(groups.size()))
        return RulerHit::None;
    const double on = g.OnLine(lane), off = g.OffLine(lane);
    const bool inOnTriangle = py > on && py <= on + 13;
    const bool inOffTriangle = py < off && py >= off - 13;
    const Group gr = groups[size_t(group)];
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
    const int bit = inLane >= g.dLaneHeight / 2 ? 2 : 1;
    m_list[size_t(entry)].nAction = std::int16_t(m_list[size_t(entry)].nAction ^ bit);
    m_modified = true;
}

bool CCamSwitchModel::DragTo(const tagCamRulerGeometry& g, int entry, double px)
{
    if (entry < 0 || entry >= SwitchRows() || m_masterLength <= 0 || g.dPlotWidth <= 0)
        return false;
    double share = (px - g.dLeft) / g.dPlotWidth;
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
    set.nSyncToElem = m_sync ? 1 : 0;
    set.nSyncStartD = std::uint16_t(m_firstD);
    set.lstSwitches = m_list;
    for (tagMandrill& e : set.lstSwitches) {
        e.dMasterPos = PositionText(e.dMasterPos).toDouble();
        if (!m_dynamic)
            e.nSlaveOutput = std::int16_t(m_slaveOutput * 2);
    }
}
