/*
 * Translates between the record's packed bytes and what the page shows. The constructor unpacks
 * protocol, station, baud rate and heartbeat into plain fields, the page edits those, and OnOK()
 * checks and packs them again. In the station and baud bytes the top bit means "set by software"
 * and the low seven bits carry the value.
 */
#include "config/canopen/old/oldmodulemodel.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

using dlgtext::T;

namespace {
constexpr UINT kModuleIdsStationRange = 62745;   // "请输入一个取值范围在【%d～%d】之间的数"
constexpr UINT kModuleIdsIntegerRange = 62828;   // "请输入一个在%d和%d之间的整数"
constexpr UINT kModuleIdsNotUsed = 63462;        // "不使用"
constexpr std::uint8_t kModuleBySoftware = 0x80;
constexpr std::uint8_t kModuleDipStation = 1;
constexpr std::uint8_t kModuleDipBaud = 6;   // 500 kbit/s
constexpr int kModuleMaxStation = 63;
}  // namespace

COldModulePageModel::COldModulePageModel(CCommCanOpen& record, int dipSwitchCapability)
    : m_record(record), m_nDipSwitch(dipSwitchCapability)
{
    m_nProtocol = record.byProtocol <= master ? int(record.byProtocol) : -1;
    m_strHeartbeat = QString::number(record.dwHeartbeatTime);
    const bool stationBySoftware = record.byStation & kModuleBySoftware;
    m_nStationSource = stationBySoftware ? software : dipSwitch;
    // 0x85 gives software and station 5. Without the top bit the text shows 1, whatever the low
    // bits hold.
    m_strStation = QString::number(stationBySoftware ? record.byStation & 0x7F : kModuleDipStation);
    m_nBaudSource = record.byBaud & kModuleBySoftware ? software : dipSwitch;
    // Rates are stored from 1, list positions count from 0: 0x86 gives position 5, "500". A stored
    // 0 or 9 falls outside the list and becomes -1.
    const int pos = (record.byBaud & 0x7F) - 1;
    m_nBaudPos = pos >= 0 && pos < BaudTexts().size() ? pos : -1;
}

QStringList COldModulePageModel::ProtocolTexts()
{
    return {T("从站"), T("主站")};
}

QStringList COldModulePageModel::BaudTexts()
{
    return {"10", "20", "50", "125", "250", "500", "800", "1000"};
}

QString COldModulePageModel::DipSwitchText() const
{
    return m_nDipSwitch ? T("拨码设置") : g_LoadString(kModuleIdsNotUsed);
}

QString COldModulePageModel::FieldLabel(Field field)
{
    switch (field) {
    case station: return T("站  号：");
    case heartbeat: return T("主站心跳产生时间：");
    case noField: break;
    }
    return {};
}

// Both checks come before the first write, so a refusal leaves the record untouched.
bool COldModulePageModel::OnOK()
{
    m_focus = noField;
    // The lower bound follows from the field: 1 for the station, 0 for the heartbeat time.
    const auto refuse = [this](Field field, UINT id, long long high) {
        m_focus = field;
        AfxMessageBox(g_FieldMessage(FieldLabel(field), g_FormatString(id, {QString::number(field == station ? 1 : 0), QString::number(high)})),
                      MB_OK | MB_ICONWARNING, id);
        return false;
    };
    bool ok = false;
    const qulonglong beat = m_strHeartbeat.trimmed().toULongLong(&ok);
    // Parsed in 64 bits so that a number beyond the record's 32 bits is refused instead of cut
    // off. Empty or negative text fails the conversion.
    if (!ok || beat > 0xFFFFFFFFull)
        return refuse(heartbeat, kModuleIdsIntegerRange, 0xFFFFFFFFLL);
    const uint st = m_strStation.trimmed().toUInt(&ok);
    // The station text counts only when set by software; with the DIP switch it may hold anything.
    if (m_nStationSource == software && (!ok || st < 1 || st > kModuleMaxStation))
        return refuse(station, kModuleIdsStationRange, kModuleMaxStation);
    // No protocol chosen (a stored value the list does not have) keeps the stored one.
    if (m_nProtocol >= 0)
        m_record.byProtocol = std::uint8_t(m_nProtocol);
    m_record.byStation = m_nStationSource == software ? std::uint8_t(st | kModuleBySoftware) : kModuleDipStation;
    // Position 5 is stored as 0x86. Software without a chosen rate matches neither branch and
    // keeps the stored byte.
    if (m_nBaudSource == software && m_nBaudPos >= 0)
        m_record.byBaud = std::uint8_t((m_nBaudPos + 1) | kModuleBySoftware);
    else if (m_nBaudSource != software)
        m_record.byBaud = kModuleDipBaud;
    m_record.dwHeartbeatTime = std::uint32_t(beat);
    return true;
}
