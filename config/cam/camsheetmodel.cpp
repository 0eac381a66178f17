/*
 * Converts cam channel records to the texts and indexes shown on the pages and back, checking them
 * on the way. The load functions fill page values from a record, the read functions check values
 * and write them into a record, and the store functions do the same on a copy and add the rules
 * that involve the channel's outputs or the other trigger. CCamSheetModel keeps the values of the
 * opened pages: Open loads them once, Leave checks one page against a throwaway record, and
 * Confirm stores the opened pages into copies and commits them together. A refusal carries the
 * field to focus and the message to show.
 */
#include "config/cam/camsheetmodel.h"
#include "platform/core/strings.h"
#include "platform/core/textnum.h"
#include <iterator>
#include <limits>

using dlgtext::T;

namespace {
enum : unsigned { kMsgStartStopSame = 64239, kMsgVirtualMaster = 64240 };
// Eight rising and eight falling edges, the rows of g_CamEdgeNames.
constexpr int kEdgeCount = 16;
constexpr int kYOutputs = 8;
constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// Returns false in every case, so that a check can report and fail in one return statement. A null
// why is allowed and drops the details.
bool CamSheetRefuse(tagCamRefusal* why, CamSheetField field, const QString& message)
{
    if (why)
        *why = {field, message};
    return false;
}

// The label of a number field as its page shows it; the two axes' mechanical units are told
// apart by the axis they belong to.
QString CamNumberLabel(CamSheetField field)
{
    using F = CamSheetField;
    // Joins the axis title, without its equals sign and outer blanks, to the edit's label with a
    // slash; the label alone would be the same for both axes.
    const auto axis = [](const char* title, const char* label) {
        return T(title).remove(u'=').trimmed() + QStringLiteral(" / ") + T(label);
    };
    switch (field) {
    case F::MasterPulses: return axis("主轴脉冲位置 =", "电机旋转一圈脉冲数：");
    case F::MasterTravel: return axis("主轴脉冲位置 =", "电机旋转一圈运动距离：");
    case F::SlavePulses: return axis("从轴脉冲位置 =", "电机旋转一圈脉冲数：");
    case F::SlaveTravel: return axis("从轴脉冲位置 =", "电机旋转一圈运动距离：");
    case F::Numerator: return T("齿轮比分子：");
    case F::Denominator: return T("齿轮比分母：");
    case F::Delay: return T("延时脉冲数：");
    case F::Count: return T("非周期执行次数：");
    case F::Scale: return T("从轴缩放比例：");
    // Lists and choices have no number label; their refusals use a fixed text instead.
    default: return {};
    }
}

// A digit-only edit read as an unsigned number within [min, max]; otherwise the standard prompt
// behind the field's name.
bool CamReadNumber(const QString& text, std::uint64_t min, std::uint64_t max, CamSheetField field, std::uint64_t& out,
                   tagCamRefusal* why)
{
    // The message is built only when reading fails, because the right side of the || is not
    // evaluated after a success.
    return g_ReadDigits(text, min, max, out) ||
           CamSheetRefuse(why, field, g_FieldMessage(CamNumberLabel(field), g_DigitsRangeMessage(min, max)));
}

// The usual refused index is -1, which a list without a selected row reports.
bool CamReadList(int index, int count, CamSheetField field, tagCamRefusal* why)
{
    if (index < 0 || index >= count)
        return CamSheetRefuse(why, field, T("请从列表中选择一项。"));
    return true;
}

// One edit of a page's reading order: its text, its range and the field it fills.
template <class Values> struct tagCamNumberRead {
    CamSheetField field;
    // A pointer to member lets one table and one loop read different texts of the same values
    // object.
    QString Values::*text;
    std::uint64_t min, max;
};

// The trigger a choice stands for (the edge index for an input edge); nothing when no choice.
std::optional<std::uint16_t> CamTriggerOf(int choice, int edge)
{
    switch (choice) {
    // The row of the edge list is the trigger number itself, so callers check the row against
    // kEdgeCount before anything is stored.
    case 0: return std::uint16_t(edge);
    case 1: return camrun::nTriggerSoftware;
    case 2: return camrun::nTriggerCompare;
    // An empty result tells the caller to keep the trigger the record already has.
    default: return std::nullopt;
    }
}

// The reverse of CamTriggerOf. An input edge numbered 9 gives choice 0 and row 9, the falling edge
// of X1; a number of no known kind gives choice -1.
void CamLoadTrigger(std::uint16_t trigger, int& choice, int& edge)
{
    // For triggers other than an input edge the list still needs a valid row, since the read
    // functions check it under any choice.
    edge = 0;
    if (camrun::IsInputEdge(trigger)) {
        choice = 0;
        edge = trigger;
    } else if (trigger == camrun::nTriggerSoftware) {
        choice = 1;
    } else if (trigger == camrun::nTriggerCompare) {
        choice = 2;
    } else {
        choice = -1;
    }
}

void CamSetFlag(std::uint8_t& flags, std::uint8_t bit, bool on)
{
    // The operators widen to int, hence the casts back; the other bits of the byte stay as they
    // are.
    flags = on ? std::uint8_t(flags | bit) : std::uint8_t(flags & ~bit);
}
}  // namespace

const QStringList& g_CamCounterNames()
{
    // The row is only a position in this list: records hold the number behind the C, so they do
    // not depend on the order here.
    static const QStringList names{"C236", "C237", "C238", "C239", "C240", "C241", "C242", "C243",
                                   "C256", "C257", "C258", "C259", "C248", "C249", "C250", "C251"};
    return names;
}

// Rows 0 to 7 are the rising edges of X0 to X7 and rows 8 to 15 the falling ones. The row is
// stored as the trigger number, so this order is part of the record's meaning.
QStringList g_CamEdgeNames()
{
    QStringList names;
    for (int i = 0; i < 8; ++i)
        names << T("X%1上升沿").arg(i);
    for (int i = 0; i < 8; ++i)
        names << T("X%1下降沿").arg(i);
    return names;
}

QStringList g_CamSelectNames()
{
    // Row 0 is stored as 0 and the others as row + 9, so rows 1 to 5 become 10 to 14. The count of
    // 6 in g_ReadCamExec must match this list.
    return {T("不使用凸轮和齿轮"), T("电子齿轮"), T("1号凸轮"), T("2号凸轮"), T("3号凸轮"), T("4号凸轮")};
}

// ---- axis control ----------------------------------------------------------------------------

tagCamAxisValues g_LoadCamAxis(const CCamSetting& rec)
{
    tagCamAxisValues v;
    v.masterChoice = rec.m_byCamFlags & nCamFlagInternalMaster ? 1 : 0;
    // The list not in use stays on its first row, because g_ReadCamAxis checks both lists
    // whichever master is chosen.
    v.yIndex = 0;
    v.counterIndex = 0;
    if (v.masterChoice == 1) {
        // An output number of 8 or more gives -1: the list shows no selection and the page is
        // refused until a row is picked.
        v.yIndex = rec.m_nMasterSource < kYOutputs ? int(rec.m_nMasterSource) : -1;
    } else {
        // A number that names no counter of the list shows the first one.
        const int at = g_CamCounterNames().indexOf(QStringLiteral("C%1").arg(rec.m_nMasterSource));
        v.counterIndex = at < 0 ? 0 : at;
    }
    // Passed on unchecked. A mode above 2 matches no radio button, comes back from the page as -1
    // and is then refused.
    v.outMode = rec.m_nSlaveOutMode;
    v.numerator = QString::number(rec.m_nGearNumerator);
    v.denominator = QString::number(rec.m_nGearDenominator);
    v.masterPulses = QString::number(rec.m_nMasterPulsePerRev);
    v.masterTravel = QString::number(rec.m_nMasterTravelPerRev);
    v.slavePulses = QString::number(rec.m_nSlavePulsePerRev);
    v.slaveTravel = QString::number(rec.m_nSlaveTravelPerRev);
    return v;
}

// All checks come before the first write, so a refusal leaves rec unchanged. The first failing
// field in the order of the checks is the one reported.
bool g_ReadCamAxis(const tagCamAxisValues& v, CCamSetting& rec, tagCamRefusal* why)
{
    using F = CamSheetField;
    using Read = tagCamNumberRead<tagCamAxisValues>;
    // The reading order of the page; the lists and choices sit between the edits.
    if (!CamReadList(v.yIndex, kYOutputs, F::YList, why))
        return false;
    // values[i] belongs to row i of this table, so the assignments further down depend on the row
    // order. The gear terms start at 1, while pulses and travel may be 0.
    const Read first[] = {{F::MasterTravel, &tagCamAxisValues::masterTravel, 0, kU32Max},
                          {F::MasterPulses, &tagCamAxisValues::masterPulses, 0, kU32Max},
                          {F::Denominator, &tagCamAxisValues::denominator, 1, 32767},
                          {F::Numerator, &tagCamAxisValues::numerator, 1, 32767}};
    std::uint64_t values[4] = {};
    for (size_t i = 0; i < std::size(first); ++i)
        if (!CamReadNumber(v.*first[i].text, first[i].min, first[i].max, first[i].field, values[i], why))
            return false;
    if (v.masterChoice != 0 && v.masterChoice != 1)
        return CamSheetRefuse(why, F::MasterChoice, T("请从列表中选择一项。"));
    std::uint64_t slaveTravel = 0, slavePulses = 0;
    if (!CamReadNumber(v.slaveTravel, 0, kU32Max, F::SlaveTravel, slaveTravel, why) ||
        !CamReadNumber(v.slavePulses, 0, kU32Max, F::SlavePulses, slavePulses, why))
        return false;
    // Checked even when the master is internal and the list is disabled.
    if (!CamReadList(v.counterIndex, int(g_CamCounterNames().size()), F::CounterList, why))
        return false;
    if (v.outMode < 0 || v.outMode > 2)
        return CamSheetRefuse(why, F::OutMode, T("请从列表中选择一项。"));
    rec.m_nMasterTravelPerRev = std::uint32_t(values[0]);
    rec.m_nMasterPulsePerRev = std::uint32_t(values[1]);
    rec.m_nGearDenominator = std::uint16_t(values[2]);
    rec.m_nGearNumerator = std::uint16_t(values[3]);
    rec.m_nSlaveTravelPerRev = std::uint32_t(slaveTravel);
    rec.m_nSlavePulsePerRev = std::uint32_t(slavePulses);
    rec.m_nSlaveOutMode = std::uint16_t(v.outMode);
    const bool internal = v.masterChoice == 1;
    CamSetFlag(rec.m_byCamFlags, nCamFlagInternalMaster, internal);
    // For a counter the leading C is cut off: C241 is stored as 241. The flag set just above tells
    // whether the number means an output or a counter.
    rec.m_nMasterSource = internal ? std::uint16_t(v.yIndex) : std::uint16_t(g_CamCounterNames()[v.counterIndex].mid(1).toUInt());
    return true;
}

bool g_StoreCamAxis(const tagCamAxisValues& v, int yNumber, CCamSetting& rec, tagCamRefusal* why)
{
    // The master rule below is tested after the values are read in, so the work is done on a copy
    // and rec changes only when everything passes.
    CCamSetting next = rec;
    if (!g_ReadCamAxis(v, next, why))
        return false;
    // An internal master cannot be the channel's own pulse output, nor the next output while the
    // output mode uses it. An external master is a counter number and never matches.
    if (next.m_byCamFlags & nCamFlagInternalMaster) {
        // Stays -1 without a conflict. On channel Y2, master Y2 is refused in every mode, while Y3
        // is refused in modes 0 and 1 and accepted in mode 2.
        int forbidden = -1;
        if (next.m_nMasterSource == yNumber)
            forbidden = yNumber;
        else if (next.m_nSlaveOutMode != 2 && next.m_nMasterSource == yNumber + 1)
            forbidden = yNumber + 1;
        if (forbidden >= 0)
            return CamSheetRefuse(why, CamSheetField::YList,
                                  QStringLiteral("Y%1-").arg(yNumber) +
                                      g_FormatString(kMsgVirtualMaster, {QString::number(forbidden)}));
    }
    rec = next;
    return true;
}

// ---- execution control -----------------------------------------------------------------------

tagCamExecValues g_LoadCamExec(const CCamSetting& rec)
{
    tagCamExecValues v;
    CamLoadTrigger(rec.m_nStartSource, v.startChoice, v.startEdge);
    // Stored 10 to 14 become rows 1 to 5; 0 stays row 0.
    v.camIndex = rec.m_nCamSelect != 0 ? int(rec.m_nCamSelect) - 9 : 0;
    v.delayChoice = rec.m_byCamFlags & nCamFlagDelayedStart ? 1 : 0;
    v.delay = QString::number(rec.m_nStartDelay);
    // A count of 65535 is the periodic mark too (a new record carries it without the flag); shown
    // as a count it could never be confirmed.
    const bool periodic = (rec.m_byCamFlags & nCamFlagPeriodic) || rec.m_nCycleCount == camrun::nCyclesPeriodic;
    v.cycleChoice = periodic ? 0 : 1;
    // A periodic record shows 1 because the count is range-checked even when unused, and 65535
    // lies outside 1 to 32767.
    v.count = periodic ? QStringLiteral("1") : QString::number(rec.m_nCycleCount);
    v.scale = QString::number(rec.m_nSlaveScale);
    return v;
}

// As for the axis page, rec is written only after all checks have passed.
bool g_ReadCamExec(const tagCamExecValues& v, CCamSetting& rec, tagCamRefusal* why)
{
    using F = CamSheetField;
    if (!CamReadList(v.camIndex, 6, F::CamList, why))
        return false;
    std::uint64_t delay = 0, count = 0, scale = 0;
    // The ranges of the delay and the count are checked whether or not their edits are enabled.
    if (!CamReadNumber(v.delay, 1, 1000000, F::Delay, delay, why) || !CamReadNumber(v.count, 1, 32767, F::Count, count, why) ||
        !CamReadNumber(v.scale, 0, 65535, F::Scale, scale, why))
        return false;
    if (v.delayChoice != 0 && v.delayChoice != 1)
        return CamSheetRefuse(why, F::DelayChoice, T("请从列表中选择一项。"));
    if (v.cycleChoice != 0 && v.cycleChoice != 1)
        return CamSheetRefuse(why, F::CycleChoice, T("请从列表中选择一项。"));
    // -1 is accepted, unlike in the delay and cycle choices: a record whose trigger is not
    // recognised can be confirmed without picking a new one.
    if (v.startChoice < -1 || v.startChoice > 2)
        return CamSheetRefuse(why, F::StartChoice, T("请从列表中选择一项。"));
    if (!CamReadList(v.startEdge, kEdgeCount, F::StartEdge, why))
        return false;
    CamSetFlag(rec.m_byCamFlags, nCamFlagSoftStart, v.startChoice == 1);
    // The compare interrupt is grouped with the input edges here: the bit is clear for choices 0
    // and 2 and set for 1 and -1.
    CamSetFlag(rec.m_byCamFlags, nCamFlagStartNotEdge, v.startChoice != 0 && v.startChoice != 2);
    // Without a choice the stored start source is kept.
    if (const auto trigger = CamTriggerOf(v.startChoice, v.startEdge))
        rec.m_nStartSource = *trigger;
    rec.m_nCamSelect = v.camIndex != 0 ? std::uint16_t(v.camIndex + 9) : 0;
    CamSetFlag(rec.m_byCamFlags, nCamFlagDelayedStart, v.delayChoice == 1);
    rec.m_nStartDelay = std::uint32_t(delay);
    const bool periodic = v.cycleChoice == 0;
    CamSetFlag(rec.m_byCamFlags, nCamFlagPeriodic, periodic);
    // The typed count is dropped while the periodic choice is on, so loading the record again
    // shows 1.
    rec.m_nCycleCount = periodic ? camrun::nCyclesPeriodic : std::uint16_t(count);
    rec.m_nSlaveScale = std::uint16_t(scale);
    return true;
}

// An empty stopTrigger skips the comparison with the stop side; Confirm passes one when the stop
// page will make that comparison itself.
bool g_StoreCamExec(const tagCamExecValues& v, std::optional<std::uint16_t> stopTrigger, CCamSetting& rec, tagCamRefusal* why)
{
    CCamSetting next = rec;
    if (!g_ReadCamExec(v, next, why))
        return false;
    // Only a shared input edge is a conflict; start and stop may both be set to software or both
    // to the compare interrupt.
    if (stopTrigger && next.m_nStartSource == *stopTrigger && camrun::IsInputEdge(next.m_nStartSource))
        return CamSheetRefuse(why, CamSheetField::StartEdge, g_LoadString(kMsgStartStopSame));
    rec = next;
    return true;
}

// ---- stop control ----------------------------------------------------------------------------

tagCamStopValues g_LoadCamStop(const CCamSetting& rec)
{
    tagCamStopValues v;
    v.stopMode = rec.m_byCamFlags & nCamFlagStopAtOnce ? 1 : 0;
    CamLoadTrigger(rec.m_nStopSource, v.stopChoice, v.stopEdge);
    return v;
}

// Accepts -1 as the trigger choice for the same reason as g_ReadCamExec, and keeps the stored stop
// source then.
bool g_ReadCamStop(const tagCamStopValues& v, CCamSetting& rec, tagCamRefusal* why)
{
    using F = CamSheetField;
    if (v.stopMode != 0 && v.stopMode != 1)
        return CamSheetRefuse(why, F::StopMode, T("请从列表中选择一项。"));
    if (v.stopChoice < -1 || v.stopChoice > 2)
        return CamSheetRefuse(why, F::StopChoice, T("请从列表中选择一项。"));
    if (!CamReadList(v.stopEdge, kEdgeCount, F::StopEdge, why))
        return false;
    CamSetFlag(rec.m_byCamFlags, nCamFlagStopAtOnce, v.stopMode == 1);
    // The same grouping as for the start: clear for choices 0 and 2, set for 1 and -1.
    CamSetFlag(rec.m_byCamFlags, nCamFlagStopNotEdge, v.stopChoice != 0 && v.stopChoice != 2);
    if (const auto trigger = CamTriggerOf(v.stopChoice, v.stopEdge))
        rec.m_nStopSource = *trigger;
    return true;
}

bool g_StoreCamStop(const tagCamStopValues& v, std::optional<std::uint16_t> startTrigger, CCamSetting& rec, tagCamRefusal* why)
{
    CCamSetting next = rec;
    if (!g_ReadCamStop(v, next, why))
        return false;
    // The mirror of the test in g_StoreCamExec, with the refusal put on the stop page's edge list.
    if (startTrigger && next.m_nStopSource == *startTrigger && camrun::IsInputEdge(next.m_nStopSource))
        return CamSheetRefuse(why, CamSheetField::StopEdge, g_LoadString(kMsgStartStopSame));
    rec = next;
    return true;
}

// ---- the sheet -------------------------------------------------------------------------------

CCamSheetModel::CCamSheetModel(tagCamSettings* cams, bool editable) : m_cams(cams), m_editable(editable) {}

void CCamSheetModel::Open(int page)
{
    // A page already open is not loaded again, which would overwrite the edits kept in the model.
    if (page < 0 || page >= nPages || m_open[size_t(page)])
        return;
    m_open[size_t(page)] = true;
    const int ch = ChannelOf(page);
    // Without records the page starts from the values of a default record.
    const CCamSetting rec = m_cams ? m_cams->m_CamSettings[size_t(ch)] : CCamSetting();
    switch (KindOf(page)) {
    case emAxisPage: m_axis[size_t(ch)] = g_LoadCamAxis(rec); break;
    case emExecPage: m_exec[size_t(ch)] = g_LoadCamExec(rec); break;
    case emStopPage: m_stop[size_t(ch)] = g_LoadCamStop(rec); break;
    }
}

bool CCamSheetModel::Leave(int page, tagCamRefusal* why) const
{
    // A page that was never opened has no values to check and may be left freely.
    if (page < 0 || page >= nPages || !m_open[size_t(page)])
        return true;
    const size_t ch = size_t(ChannelOf(page));
    // A default record is enough, because the read functions judge the values alone; what they
    // write into it is thrown away.
    CCamSetting scratch;
    switch (KindOf(page)) {
    case emAxisPage: return g_ReadCamAxis(m_axis[ch], scratch, why);
    case emExecPage: return g_ReadCamExec(m_exec[ch], scratch, why);
    case emStopPage: return g_ReadCamStop(m_stop[ch], scratch, why);
    }
    return true;
}

// Returns -1 when accepted, -2 when the model is not editable and otherwise the index of the first
// page that refused, with why describing the field.
int CCamSheetModel::Confirm(tagCamRefusal* why)
{
    if (!m_editable)
        return -2;
    // Every page is checked on copies first, so a refusal leaves all four records as they were.
    std::array<CCamSetting, tagCamSettings::nFixed> next;
    for (int ch = 0; ch < tagCamSettings::nFixed; ++ch) {
        // Starting from the stored record carries over the parts whose pages were never opened.
        next[size_t(ch)] = m_cams ? m_cams->m_CamSettings[size_t(ch)] : CCamSetting();
        CCamSetting& rec = next[size_t(ch)];
        const int axis = 3 * ch + emAxisPage, exec = 3 * ch + emExecPage, stop = 3 * ch + emStopPage;
        // The pages of a channel write into the same copy one after the other, so a later page
        // sees what an earlier one stored.
        if (m_open[size_t(axis)] && !g_StoreCamAxis(m_axis[size_t(ch)], YNumberOf(ch), rec, why))
            return axis;
        // The start and stop triggers are compared once: by the stop page when it is open (against
        // the start the execution page stores), else by the execution page against the stored stop.
        if (m_open[size_t(exec)] &&
            !g_StoreCamExec(m_exec[size_t(ch)],
                            m_open[size_t(stop)] ? std::nullopt : std::optional<std::uint16_t>(rec.m_nStopSource), rec, why))
            return exec;
        // At this point rec holds the start source just stored by the execution page, or the old
        // one if that page was not opened.
        if (m_open[size_t(stop)] && !g_StoreCamStop(m_stop[size_t(ch)], rec.m_nStartSource, rec, why))
            return stop;
    }
    // Reached only when no page refused. Without records nothing is stored, but the result is
    // still -1, so the sheet closes normally.
    if (m_cams)
        m_cams->m_CamSettings = next;
    return -1;
}
