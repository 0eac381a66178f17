/*
 * Holds a working copy of the Modbus TCP slaves for a dialog and writes it back on confirmation.
 * The constructor fills flags, addresses and port texts from the record, the accessors work on
 * those copies, and OnOK checks them before storing. Link tables have no copy here: they are read
 * from and replaced in the record directly, so a refused OnOK does not undo them.
 */
#include "config/sysblock/modbustcpmodel.h"
#include "config/sysblock/sysblockmodels.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

namespace sp = sysblockports;

CModbusTcpModel::CModbusTcpModel(tagSysBlockInfo* record) : m_record(record)
{
    for (int k = 0; k < nSlaves; ++k) {
        m_enabled[size_t(k)] = record && sp::IsTcpSlaveEnabled(*record, k);
        m_address[size_t(k)] = record ? sp::GetTcpSlaveAddress(*record, k) : std::array<std::uint8_t, 4>{};
        m_port[size_t(k)] = QString::number(record ? sp::GetTcpSlavePort(*record, k) : sp::nDefaultModbusTcpPort);
    }
}

QString CModbusTcpModel::Caption()
{
    return g_DialogText(QStringLiteral("Modbus Tcp 配置"));
}

QString CModbusTcpModel::SlaveText(int k)
{
    return g_DialogText(QStringLiteral("从站%1")).arg(k + 1);
}

QString CModbusTcpModel::LinksCaption()
{
    return g_LoadString(64235);
}

int CModbusTcpModel::GetLinkTable(int k) const
{
    return tagSysBlockInfo::emLinkTcp0 + k;
}

int CModbusTcpModel::GetLinkAddrFormat(int k) const
{
    return m_record ? sp::GetLinkAddrFormat(*m_record, GetLinkTable(k)) : 0;
}

const CModLinkArray& CModbusTcpModel::GetLinks(int k) const
{
    // Static, so the reference returned without a record stays valid after the call. With a
    // record, k must lie in 0..15, as it is not checked here.
    static const CModLinkArray empty;
    return m_record ? m_record->m_linkTables[size_t(GetLinkTable(k))] : empty;
}

void CModbusTcpModel::ReplaceLinks(int k, const CModLinkArray& table, int addrFormat)
{
    if (!m_record || k < 0 || k >= nSlaves)
        return;
    m_record->m_linkTables[size_t(GetLinkTable(k))] = table;
    sp::SetLinkAddrFormat(*m_record, GetLinkTable(k), addrFormat);
}

bool CModbusTcpModel::OnOK()
{
    m_focus = -1;
    std::array<std::uint16_t, nSlaves> ports{};
    // Ports of disabled slaves are parsed too, since all sixteen are written at the end. Nothing
    // is stored until every check has passed.
    for (int k = 0; k < nSlaves; ++k) {
        qint64 v = 0;
        if (!g_ParsePageInt(m_port[size_t(k)], 0, 65535, v)) {
            m_focus = k;
            AfxMessageBox(g_DialogText(QStringLiteral("请输入一个介于 0 和 65535 之间的整数。")), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        ports[size_t(k)] = std::uint16_t(v);
    }
    for (int k = 0; k < nSlaves; ++k) {
        if (!m_enabled[size_t(k)])
            continue;
        if (GetLinks(k).GetCount() == 0) {
            AfxMessageBox(g_FormatString(63416, {QString::number(k + 1)}), MB_OK | MB_ICONEXCLAMATION, 63416);
            return false;
        }
        // j starts after k, so a pair is compared once: enabled slaves 0 and 2 with equal address
        // and port are reported as 1 and 3.
        for (int j = k + 1; j < nSlaves; ++j)
            if (m_enabled[size_t(j)] && m_address[size_t(j)] == m_address[size_t(k)] && ports[size_t(j)] == ports[size_t(k)]) {
                AfxMessageBox(g_FormatString(63415, {QString::number(k + 1), QString::number(j + 1)}), MB_OK | MB_ICONEXCLAMATION,
                              63415);
                return false;
            }
    }
    if (m_record)
        for (int k = 0; k < nSlaves; ++k)
            sp::SetTcpSlave(*m_record, k, m_enabled[size_t(k)], m_address[size_t(k)], ports[size_t(k)]);
    return true;
}
