/*
 * Translates between the stored settings of a CAN port and the texts and list positions a dialog
 * shows, for two record layouts. Each constructor sets one of the two record pointers, and that
 * choice decides the baud list, the baud codes and the heartbeat limit. Load fills the edits once;
 * OnOK parses them into locals and writes only when all have passed, so a refusal leaves the
 * record unchanged. The record is held by pointer and must outlive the model.
 */
#include "config/canopen/port/canportmodel.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

#include <algorithm>

using dlgtext::T;

namespace {
constexpr UINT kPortIdsStationRange = 62745;   // "请输入一个取值范围在【%d～%d】之间的数"
constexpr UINT kPortIdsIntegerRange = 62828;   // "请输入一个在%d和%d之间的整数"
// These two counts must match the lengths of the lists in BaudTexts, since Load clamps list
// positions with them.
constexpr int kPortOlderBauds = 8;
constexpr int kPortNewerBauds = 8;
}  // namespace

CCanPortModel::CCanPortModel(tagCanopenPart& older) : m_pOlder(&older)
{
    Load();
}

CCanPortModel::CCanPortModel(CanopenData& newer) : m_pNewer(&newer)
{
    Load();
}

QStringList CCanPortModel::ProtocolTexts()
{
    // The position in this list is the protocol value itself, so the order has to follow the
    // Protocol enum.
    return {T("无协议"), T("从站"), T("主站"), T("自由口协议")};
}

QStringList CCanPortModel::BaudTexts() const
{
    if (IsNewer())
        return {"1000", "500", "250", "125", "100", "50", "20", "10"};
    return {"10", "20", "50", "125", "250", "500", "800", "1000"};
}

void CCanPortModel::Load()
{
    if (m_pOlder) {
        m_nProtocol = m_pOlder->byPortProtocol;
        m_strStation = QString::number(m_pOlder->byPortStation);
        // The older code is the list position plus one: a stored 4 gives position 3, "125". A
        // stored 0 would give -1 and is clamped to the first entry.
        m_nBaudPos = std::clamp(int(m_pOlder->byPortBaud) - 1, 0, kPortOlderBauds - 1);
        m_strHeartbeat = QString::number(m_pOlder->dwPortHeartbeat);
        m_strSyncPeriod = QString::number(m_pOlder->older.wSyncPeriod);
        m_strSyncCobId = QStringLiteral("0x") + QString::number(m_pOlder->older.wSyncCobId, 16).toUpper();
    } else {
        m_nProtocol = m_pNewer->m_byProtocol;
        m_strStation = QString::number(m_pNewer->m_byNodeId);
        // The newer list has no 800 kbit/s: a stored 800 shows as 1000.
        m_nBaudPos = m_pNewer->m_byBaud == 0 ? 0 : std::clamp(int(m_pNewer->m_byBaud) - 1, 0, kPortNewerBauds - 1);
        m_strHeartbeat = QString::number(m_pNewer->m_wHeartbeatTime);
        m_strSyncPeriod = QString::number(m_pNewer->m_dwSyncPeriod);
        m_strSyncCobId = QStringLiteral("0x80");
    }
    // Keeps an unknown stored protocol within the list: anything above 3 shows as the free port.
    m_nProtocol = std::clamp(m_nProtocol, 0, int(freePort));
}

// Load does not come through here, so a master's stored station survives opening. Switching away
// from master does not bring the earlier station back.
void CCanPortModel::SetProtocol(int protocol)
{
    m_nProtocol = std::clamp(protocol, 0, int(freePort));
    if (m_nProtocol == master)
        m_strStation = QStringLiteral("63");
}

QString CCanPortModel::FieldLabel(Field field)
{
    switch (field) {
    case station: return T("站  号：");
    case syncPeriod: return T("同步消息周期:");
    case heartbeatTime: return T("主站心跳产生时间：");
    case noField: break;
    }
    return {};
}

// Reads a decimal number between low and high, both inclusive; low must not be negative, as the
// comparison is unsigned. Empty or unreadable text is refused like a number out of range, with the
// same message, and out is then left untouched.
bool CCanPortModel::Number(const QString& text, long long high, Field field, UINT id, int low, long long& out)
{
    bool ok = false;
    const qulonglong v = text.trimmed().toULongLong(&ok);
    if (!ok || v < qulonglong(low) || v > qulonglong(high)) {
        m_focus = field;
        AfxMessageBox(g_FieldMessage(FieldLabel(field), g_FormatString(id, {QString::number(low), QString::number(high)})), MB_OK | MB_ICONWARNING, id);
        return false;
    }
    out = (long long)v;
    return true;
}

bool CCanPortModel::OnOK()
{
    m_focus = noField;
    long long stationValue = 0, sync = 0, heartbeat = 0;
    // The older record keeps the heartbeat time in 32 bits, the newer in 16: a longer time is refused
    // rather than cut.
    const long long heartbeatMax = IsNewer() ? 0xFFFF : 0xFFFFFFFFLL;
    // The first refusal ends the chain, so the user gets one message and m_focus names that field.
    // Fields that are disabled for the chosen protocol are checked as well.
    if (!Number(m_strStation, canopen::kMaxNodeId, station, kPortIdsStationRange, 1, stationValue) ||
        !Number(m_strSyncPeriod, 0xFFFF, syncPeriod, kPortIdsIntegerRange, 0, sync) ||
        !Number(m_strHeartbeat, heartbeatMax, heartbeatTime, kPortIdsIntegerRange, 0, heartbeat))
        return false;
    if (m_pOlder) {
        m_pOlder->byPortProtocol = std::uint8_t(m_nProtocol);
        m_pOlder->byPortStation = std::uint8_t(stationValue);
        m_pOlder->byPortBaud = std::uint8_t(m_nBaudPos + 1);
        m_pOlder->dwPortHeartbeat = std::uint32_t(heartbeat);
        // The check against 0xFFFF makes this narrowing lossless.
        m_pOlder->older.wSyncPeriod = std::uint16_t(sync);
    } else {
        m_pNewer->m_byProtocol = std::uint8_t(m_nProtocol);
        m_pNewer->m_byNodeId = std::uint8_t(stationValue);
        // Reverses Load: position 0 is code 0 and later positions are one higher, so position 1,
        // "500", is written as 2. Code 1 is never written; a port that had it gets 0 after OK.
        m_pNewer->m_byBaud = std::uint8_t(m_nBaudPos == 0 ? 0 : m_nBaudPos + 1);
        m_pNewer->m_wHeartbeatTime = std::uint16_t(heartbeat);
        m_pNewer->m_dwSyncPeriod = std::uint32_t(sync);
    }
    return true;
}
