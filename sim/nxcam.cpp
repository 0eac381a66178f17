/*
 * Turns a master position into a cam's slave position and sets the switch elements passed on the
 * way. Load reads the stored tables; Step then serves a channel, taking its master from the
 * controller's registers and writing the result back, while Follow serves an axis with a master
 * its caller supplies. Both go through Advance, which keeps a Pass per channel or axis so that it
 * knows where the previous call stood.
 */
#include "sim/nxcam.h"
#include "sim/nxexec.h"
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
constexpr int kCamAxisPosSd = 460;  // SD460 + 2k: position of the axis of Yk (32-bit)

void CamSwitchElement(CNxExec& x, const tagMandrill& e, int action)
{
    const int area = e.nElemType == emSwitchElemY ? CElemAddr::Y : CElemAddr::M;
    // Every element type other than Y lands in M; a number past the area's end is ignored.
    if (e.nElemNo >= x.size[area] || action == emSwitchNA)
        return;
    std::uint8_t& bit = x.bits[area][e.nElemNo];
    bit = action == emSwitchOn ? 1 : action == emSwitchOff ? 0 : std::uint8_t(!bit);
}

// Whether position p lies on the way from a to b in the running direction, a excluded and b
// included; forward ways that wrap past the cycle's end take both pieces.
bool CamPassed(double p, double a, double b, bool forward, bool wrapped)
{
    // A forward step from 350 to 10 in a cycle of 360 is wrapped: switches at 355 and 5 count,
    // while one at 350 does not, as the step that ended there had it.
    if (forward)
        return wrapped ? (p > a || p <= b) : (p > a && p <= b);
    return wrapped ? (p < a || p >= b) : (p < a && p >= b);
}
}  // namespace

bool CNxCams::Load(const QByteArray& stored)
{
    m_channels.fill(Pass{});
    m_axes.fill(Pass{});
    m_cutProfiles.clear();
    m_readable = m_cams.Read(stored);
    return m_readable;
}

void CNxCams::Stop(int channel)
{
    if (channel >= 0 && channel < nChannels)
        m_channels[size_t(channel)].running = false;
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
    // A cut profile hides the stored record of the same number until Load clears the profiles.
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
    // Starting from the stored record keeps its switches and other settings; the scale, length,
    // points and limits are replaced below.
    CCamSetting rec;
    if (const CCamSetting* stored = m_cams.Record(true, table))
        rec = *stored;
    rec.m_nSlaveScale = 100;
    rec.m_CamTable.dMasterLength = masterLength;
    rec.m_CamTable.lstPoints = points;
    // Both limits start at 0, so points from 20 to 80 give a range of -1 to 81.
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

double CNxCams::Advance(CNxExec& x, const CCamSetting& rec, Pass& pass, double master)
{
    const tagCamTable& table = rec.m_CamTable;
    const double length = table.dMasterLength;
    // fmod keeps the sign of the master: -30 in a cycle of 360 stays -30 and becomes 330 below.
    double pos = std::fmod(master, length);
    if (pos < 0)
        pos += length;
    // The first call of a pass has no previous position to compare with, so it sets no switches.
    if (pass.running && master != pass.lastMaster) {
        const bool forward = master > pass.lastMaster;
        const double travel = std::fabs(master - pass.lastMaster);
        const bool wrapped = travel >= length || (forward ? pos < pass.lastPos : pos > pass.lastPos);
        for (const tagMandrill& e : rec.m_CamSwitch.lstSwitches)
            if (CamPassed(e.dMasterPos, pass.lastPos, pos, forward, wrapped))
                CamSwitchElement(x, e, forward ? e.nAction : e.nBackAction);
    }
    pass.running = true;
    pass.lastPos = pos;
    pass.lastMaster = master;
    return g_CamValueAt(table.lstPoints, pos).dSlavePos * rec.m_nSlaveScale / 100.0;
}

bool CNxCams::Step(CNxExec& x, int channel)
{
    if (channel < 0 || channel >= nChannels)
        return false;
    const CCamSetting* rec = m_cams.Record(false, channel);
    if (!rec)
        rec = m_cams.Record(true, channel - tagCamSettings::nFixed);
    rec = Valid(rec);
    if (!rec)
        return false;

    std::int64_t master = 0;
    if (rec->m_byCamFlags & nCamFlagInternalMaster) {
        const int at = kCamAxisPosSd + 2 * rec->m_nMasterSource;
        // Without both words inside SD the master stays 0. Source 2 reads SD464 (low) and SD465
        // (high).
        if (std::uint32_t(at + 1) < x.size[CElemAddr::SD])
            master = std::int32_t(x.words[CElemAddr::SD][at] | (std::uint32_t(x.words[CElemAddr::SD][at + 1]) << 16));
    } else if (rec->m_nMasterSource < x.cv32Count) {
        master = std::int32_t(x.cv32[rec->m_nMasterSource]);
    }
    const double slave = Advance(x, *rec, m_channels[size_t(channel)], double(master));
    // Clamped before the cast, since converting a double outside the 32-bit range is undefined.
    const std::int32_t out = std::int32_t(std::clamp(std::round(slave), -2147483648.0, 2147483647.0));
    // Fixed channels drive Y0, Y2, Y4, Y6; a channel of the dynamic list drives its axis's output.
    const int y = channel < tagCamSettings::nFixed ? 2 * channel : rec->m_CamSwitch.nSlaveOutput;
    const int sd = kCamAxisPosSd + 2 * y;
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
    slave = Advance(x, *rec, m_axes[size_t(axis)], master);
    return true;
}
