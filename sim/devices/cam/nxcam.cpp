/*
 * Computes where cam slaves stand for a master position and applies the switch actions passed on
 * the way. Step serves a CAM instruction: it picks the record, reads the master, lets Trigger
 * decide whether the channel follows in this scan, and writes the result of Advance to SD. Follow
 * serves a coupled axis and goes to Advance without triggers. Both rely on a Pass kept between
 * calls, from which Advance knows the stretch of master travel to search for switches, so a new
 * run or coupling has to begin with a fresh one.
 */
#include "sim/devices/cam/nxcam.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "sim/exec/nxexec.h"
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
constexpr int kCamAxisPosSd = 460;  // SD460 + 2k: position of the axis of Yk (32-bit)

void CamSwitchElement(CNxExec& x, const tagMandrill& e, int action)
{
    const int area = e.nElemType == emSwitchElemY ? CElemAddr::Y : CElemAddr::M;
    if (e.nElemNo >= x.size[area] || action == emSwitchNA)
        return;
    std::uint8_t& bit = x.bits[area][e.nElemNo];
    // An action that is neither on, off nor NA inverts the element.
    bit = action == emSwitchOn ? 1 : action == emSwitchOff ? 0 : std::uint8_t(!bit);
}

// Whether position p lies on the way from a to b in the running direction, a excluded and b
// included; forward ways that wrap past the cycle's end take both pieces.
bool CamPassed(double p, double a, double b, bool forward, bool wrapped)
{
    // In a cycle of 1000, a forward way from 900 to 100 wraps and passes both 950 and 50. Leaving
    // out the start keeps a switch at 900 from acting again after the scan that reached it.
    if (forward)
        return wrapped ? (p > a || p <= b) : (p > a && p <= b);
    return wrapped ? (p < a || p >= b) : (p < a && p >= b);
}

// The level of a trigger's input (false for the software and compare triggers).
bool CamTriggerInput(const CNxExec& x, std::uint16_t trigger)
{
    if (!camrun::IsInputEdge(trigger))
        return false;
    const int n = camrun::EdgeInput(trigger);
    return std::uint32_t(n) < x.size[CElemAddr::X] && x.bits[CElemAddr::X][size_t(n)] != 0;
}

// Whether the trigger's edge came between the last level and the current one.
bool CamTriggerEdge(std::uint16_t trigger, bool last, bool now)
{
    return camrun::IsRisingEdge(trigger) ? (!last && now) : (last && !now);
}
}  // namespace

bool CNxCams::Load(const QByteArray& stored)
{
    m_channels.fill(Pass{});
    m_runs.fill(ChannelRun{});
    m_axes.fill(Pass{});
    // Cut profiles stand in for records of the former block and must not outlive it.
    m_cutProfiles.clear();
    m_readable = m_cams.Read(stored);
    return m_readable;
}

void CNxCams::Configure(const NxDownload& download)
{
    if (download.sysBlock) {
        Load(download.sysBlock->m_cams);
        return;
    }
    // No system block: no cam is configured, and none faults for that.
    Load(QByteArray());
    // Load is called above for its clearing of the run state; its result is replaced here so that
    // Valid does not refuse every record.
    m_cams = tagCamSettings{};
    m_readable = true;
}

void CNxCams::Stop(int channel)
{
    if (channel >= 0 && channel < nChannels) {
        m_channels[size_t(channel)].running = false;
        // Back to emIdle, the one state in which Trigger arms the channel.
        m_runs[size_t(channel)] = ChannelRun{};
    }
}

bool CNxCams::Running(int channel) const
{
    if (channel < 0 || channel >= nChannels)
        return false;
    const ChannelRun::State s = m_runs[size_t(channel)].state;
    return s == ChannelRun::emDelaying || s == ChannelRun::emRunning;
}

bool CNxCams::Trigger(const CNxExec& x, const CCamSetting& rec, int channel, double master, double& travel, bool& end)
{
    ChannelRun& run = m_runs[size_t(channel)];
    const bool startNow = CamTriggerInput(x, rec.m_nStartSource);
    const bool stopNow = CamTriggerInput(x, rec.m_nStopSource);
    bool started = false, stopped = false;
    // The arming scan only notes the input levels, so an input that is already on does not count
    // as a rising edge.
    if (run.state == ChannelRun::emIdle) {
        // Armed by the instruction: a software start (and a compare-interrupt start, which the
        // simulator has no compare unit for) begins at once; an input edge must come first.
        run.state = ChannelRun::emWaiting;
        started = !camrun::IsInputEdge(rec.m_nStartSource);
    } else {
        started = camrun::IsInputEdge(rec.m_nStartSource) && CamTriggerEdge(rec.m_nStartSource, run.startInput, startNow);
        stopped = camrun::IsInputEdge(rec.m_nStopSource) && CamTriggerEdge(rec.m_nStopSource, run.stopInput, stopNow);
    }
    // Stored before any of the returns below, so that the next scan compares with this one
    // whatever the state.
    run.startInput = startNow;
    run.stopInput = stopNow;

    // A finished channel can start again, but only on an input edge. After a software start it
    // stays done until Stop puts it back to idle.
    const bool waiting = run.state == ChannelRun::emWaiting || run.state == ChannelRun::emDone;
    if (waiting && started) {
        const bool delayed = rec.m_byCamFlags & nCamFlagDelayedStart;
        run.origin = master + (delayed ? double(rec.m_nStartDelay) : 0.0);
        run.stopAt = -1;
        run.state = delayed ? ChannelRun::emDelaying : ChannelRun::emRunning;
        // A fresh pass keeps the jump from the last run's position from setting off switches.
        m_channels[size_t(channel)] = Pass{};
        stopped = false;  // a stop edge in the scan of the start ends the next cycle at the earliest
    }
    if (run.state == ChannelRun::emDelaying) {
        if (stopped && (rec.m_byCamFlags & nCamFlagStopAtOnce)) {
            run.state = ChannelRun::emDone;
            return false;
        }
        if (master < run.origin)
            return false;
        // The travel counts from the origin, not from this scan: with a start at 1000 and a delay
        // of 200, a master found at 1230 gives a travel of 30.
        run.state = ChannelRun::emRunning;
    }
    if (run.state != ChannelRun::emRunning)
        return false;

    const double length = rec.m_CamTable.dMasterLength;
    travel = master - run.origin;
    if (stopped) {
        if (rec.m_byCamFlags & nCamFlagStopAtOnce) {
            run.state = ChannelRun::emDone;
            return false;  // the output keeps its place
        }
        // The stop waits for the end of the current cycle: with a length of 1000, a travel of 2500
        // gives 3000. Later stop edges do not move it.
        if (run.stopAt < 0)
            run.stopAt = (std::floor(std::max(travel, 0.0) / length) + 1) * length;
    }
    double limit = run.stopAt;
    const bool periodic = (rec.m_byCamFlags & nCamFlagPeriodic) || rec.m_nCycleCount == camrun::nCyclesPeriodic;
    // The earlier of the stop and the cycle count ends the run, and a count of 0 runs one cycle. A
    // periodic run without a stop keeps limit at -1 and goes on.
    if (!periodic) {
        const double counted = double(std::max<std::uint16_t>(rec.m_nCycleCount, 1)) * length;
        limit = limit < 0 ? counted : std::min(limit, counted);
    }
    end = limit >= 0 && travel >= limit;
    if (end) {
        // The master may have overshot between scans; cutting the travel back to the limit lets
        // the last scan end exactly on the cycle's end.
        travel = limit;
        run.state = ChannelRun::emDone;
    }
    return true;
}

void CNxCams::Uncouple(int axis)
{
    if (axis >= 0 && axis < nAxes)
        m_axes[size_t(axis)].running = false;
}

const CCamSetting* CNxCams::Valid(const CCamSetting* rec) const
{
    return m_readable && rec && g_CheckCamTable(rec->m_CamTable) == CamTableFault::None ? rec : nullptr;
}

const CCamSetting* CNxCams::Table(int table) const
{
    // A cut profile hides the stored record of the same number. Step reads m_cams directly, so
    // this affects coupled axes and not CAM channels.
    const auto it = m_cutProfiles.find(table);
    return it != m_cutProfiles.end() ? &it->second : m_cams.Record(true, table);
}

bool CNxCams::CanCouple(int table) const
{
    return Valid(Table(table)) != nullptr;
}

bool CNxCams::SetCutProfile(int table, const CamLines& points, double masterLength)
{
    if (table < 0 || table >= tagCamSettings::nMaxDynamic)
        return false;
    CCamSetting rec;
    // Starting from a copy of the stored record keeps its switches. The new table is not checked
    // here but by Valid, when an axis couples.
    if (const CCamSetting* stored = m_cams.Record(true, table))
        rec = *stored;
    rec.m_nSlaveScale = 100;
    rec.m_CamTable.dMasterLength = masterLength;
    rec.m_CamTable.lstPoints = points;
    // Both bounds start from 0, so the range takes in 0 as well: slave points from 20 to 50 give
    // limits of -1 and 51.
    double lo = 0, hi = 0;
    for (const tagCamLine& p : points) {
        lo = std::min(lo, p.dSlavePos);
        hi = std::max(hi, p.dSlavePos);
    }
    rec.m_CamTable.dSlaveMin = lo - 1;
    rec.m_CamTable.dSlaveMax = hi + 1;
    m_cutProfiles[table] = rec;
    return true;
}

double CNxCams::Advance(CNxExec& x, const CCamSetting& rec, Pass& pass, double master, bool end)
{
    const tagCamTable& table = rec.m_CamTable;
    const double length = table.dMasterLength;
    // fmod keeps the sign of the master, so -30 in a cycle of 100 gives -30 and is moved up to 70.
    double pos = std::fmod(master, length);
    if (pos < 0)
        pos += length;
    if (end && pos == 0 && master > 0)
        pos = length;
    // The first call of a pass has no earlier position to compare with, so it applies no switches
    // and only records where it is.
    if (pass.running && master != pass.lastMaster) {
        const bool forward = master > pass.lastMaster;
        const double travel = std::fabs(master - pass.lastMaster);
        // A position behind the last one while running forward means the cycle's end was crossed.
        // After a full length or more every switch counts as passed, and acts once however many
        // cycles went by.
        const bool wrapped = travel >= length || (forward ? pos < pass.lastPos : pos > pass.lastPos);
        for (const tagMandrill& e : rec.m_CamSwitch.lstSwitches)
            if (CamPassed(e.dMasterPos, pass.lastPos, pos, forward, wrapped))
                CamSwitchElement(x, e, forward ? e.nAction : e.nBackAction);
    }
    pass.running = true;
    pass.lastPos = pos;
    pass.lastMaster = master;
    // The scale is in percent: a table value of 400 at scale 50 gives 200.
    return g_CamValueAt(table.lstPoints, pos).dSlavePos * rec.m_nSlaveScale / 100.0;
}

bool CNxCams::Step(CNxExec& x, int channel)
{
    if (channel < 0 || channel >= nChannels)
        return false;
    // Channels from nFixed up without a fixed record count through the dynamic list, starting at
    // its record 0.
    const CCamSetting* rec = m_cams.Record(false, channel);
    if (!rec)
        rec = m_cams.Record(true, channel - tagCamSettings::nFixed);
    rec = Valid(rec);
    if (!rec)
        return false;

    std::int64_t master = 0;
    if (rec->m_byCamFlags & nCamFlagInternalMaster) {
        const int at = kCamAxisPosSd + 2 * rec->m_nMasterSource;
        // The low word comes first, so source 1 is read from SD462 and SD463. A source out of
        // range leaves the master at 0.
        if (std::uint32_t(at + 1) < x.size[CElemAddr::SD])
            master = std::int32_t(x.words[CElemAddr::SD][at] | (std::uint32_t(x.words[CElemAddr::SD][at + 1]) << 16));
    } else if (rec->m_nMasterSource < x.cv32Count) {
        master = std::int32_t(x.cv32[rec->m_nMasterSource]);
    }
    double travel = 0;
    bool end = false;
    if (!Trigger(x, *rec, channel, double(master), travel, end))
        return true;  // not following: the output keeps its place
    const double slave = Advance(x, *rec, m_channels[size_t(channel)], travel, end);
    const std::int32_t out = std::int32_t(std::clamp(std::round(slave), -2147483648.0, 2147483647.0));
    // Fixed channels drive Y0, Y2, Y4, Y6; a channel of the dynamic list drives its axis's output.
    const int y = channel < tagCamSettings::nFixed ? 2 * channel : rec->m_CamSwitch.nSlaveOutput;
    const int sd = kCamAxisPosSd + 2 * y;
    // Without a valid output no position is written, though the switches have already acted in
    // Advance.
    if (y >= 0 && y < 8 && std::uint32_t(sd + 1) < x.size[CElemAddr::SD]) {
        x.words[CElemAddr::SD][sd] = std::uint16_t(out);
        x.words[CElemAddr::SD][sd + 1] = std::uint16_t(std::uint32_t(out) >> 16);
    }
    return true;
}

bool CNxCams::Follow(CNxExec& x, int table, int axis, double master, double& slave)
{
    const CCamSetting* rec = Valid(Table(table));
    if (!rec || axis < 0 || axis >= nAxes)
        return false;
    // The master is used as given, with no origin and no end of run, so a whole number of cycles
    // reads the table's start.
    slave = Advance(x, *rec, m_axes[size_t(axis)], master);
    return true;
}
