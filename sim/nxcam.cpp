#include "sim/nxcam.h"
#include "sim/nxexec.h"
#include <algorithm>
#include <cmath>

namespace {
constexpr int kCamAxisPosSd = 460;  // SD460 + 2k: position of the axis of Yk (32-bit)

void CamSwitchElement(CNxExec& x, const tagMandrill& e, int action)
{
    const int area = e.nElemType == emSwitchElemY ? CElemAddr::Y : CElemAddr::M;
    if (e.nElemNo >= x.size[area] || action == emSwitchNA)
        return;
    std::uint8_t& bit = x.bits[area][e.nElemNo];
    bit = action == emSwitchOn ? 1 : action == emSwitchOff ? 0 : std::uint8_t(!bit);
}

// Whether position p lies on the way from a to b in the running direction, a excluded and b
// included; forward ways that wrap past the cycle's end take both pieces.
bool CamPassed(double p, double a, double b, bool forward, bool wrapped)
{
    if (forward)
        return wrapped ? (p > a || p <= b) : (p > a && p <= b);
    return wrapped ? (p < a || p >= b) : (p < a && p >= b);
}
}  // namespace

bool CNxCams::Load(const QByteArray& stored)
{
    m_running.fill(false);
    m_readable = m_cams.Read(stored);
    return m_readable;
}

void CNxCams::Stop(int channel)
{
    if (channel >= 0 && channel < nChannels)
        m_running[size_t(channel)] = false;
}

bool CNxCams::Step(CNxExec& x, int channel)
{
    if (!m_readable || channel < 0 || channel >= nChannels)
        return false;
    const CCamSetting* rec = m_cams.Record(false, channel);
    if (!rec)
        rec = m_cams.Record(true, channel - tagCamSettings::nFixed);
    if (!rec || g_CheckCamTable(rec->m_CamTable) != CamTableFault::None)
        return false;
    const tagCamTable& table = rec->m_CamTable;

    std::int64_t master = 0;
    if (rec->m_byCamFlags & nCamFlagInternalMaster) {
        const int at = kCamAxisPosSd + 2 * rec->m_nMasterSource;
        if (std::uint32_t(at + 1) < x.size[CElemAddr::SD])
            master = std::int32_t(x.words[CElemAddr::SD][at] | (std::uint32_t(x.words[CElemAddr::SD][at + 1]) << 16));
    } else if (rec->m_nMasterSource < x.cv32Count) {
        master = std::int32_t(x.cv32[rec->m_nMasterSource]);
    }
    const double length = table.dMasterLength;
    double pos = std::fmod(double(master), length);
    if (pos < 0)
        pos += length;

    const tagCamLine at = g_CamValueAt(table.lstPoints, pos);
    const double slave = at.dSlavePos * rec->m_nSlaveScale / 100.0;
    const std::int32_t out = std::int32_t(std::clamp(std::round(slave), -2147483648.0, 2147483647.0));
    // Fixed channels drive Y0, Y2, Y4, Y6; a channel of the dynamic list drives its axis's output.
    const int y = channel < tagCamSettings::nFixed ? 2 * channel : rec->m_CamSwitch.nSlaveOutput;
    const int sd = kCamAxisPosSd + 2 * y;
    if (y >= 0 && y < 8 && std::uint32_t(sd + 1) < x.size[CElemAddr::SD]) {
        x.words[CElemAddr::SD][sd] = std::uint16_t(out);
        x.words[CElemAddr::SD][sd + 1] = std::uint16_t(std::uint32_t(out) >> 16);
    }

    const size_t c = size_t(channel);
    if (m_running[c] && master != m_lastMaster[c]) {
        const bool forward = master > m_lastMaster[c];
        const double travel = std::fabs(double(master - m_lastMaster[c]));
        const bool wrapped = travel >= length || (forward ? pos < m_lastPos[c] : pos > m_lastPos[c]);
        for (const tagMandrill& e : rec->m_CamSwitch.lstSwitches)
            if (CamPassed(e.dMasterPos, m_lastPos[c], pos, forward, wrapped))
                CamSwitchElement(x, e, forward ? e.nAction : e.nBackAction);
    }
    m_running[c] = true;
    m_lastPos[c] = pos;
    m_lastMaster[c] = master;
    return true;
}
