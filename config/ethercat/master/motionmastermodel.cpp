/*
 * Holds the master's settings as plain copies while they are edited. The constructor reads them,
 * the setters change just the copies, and OnOK checks the offset and then writes enable, cycle and
 * offset in one go.
 */
#include "config/ethercat/master/motionmastermodel.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QStringList>
#include <iterator>

CMotionMasterModel::CMotionMasterModel(tagEtherCATMaster* master) : m_pMaster(master)
{
    // Without a master the defaults stay and OnOK returns false.
    if (!master)
        return;
    m_strName = master->m_strName.left(20);
    m_bEnable = master->m_bEnable != 0;
    const auto& table = tagEtherCATMaster::kCycleTimes;
    for (int i = 0; i < int(std::size(table)); ++i)
        if (table[i] == master->m_nCycleTime) {
            // Without a match the index stays 0, and OK then writes the table's first time.
            m_nCycleIndex = i;
            break;
        }
    m_strSyncOffset = QString::number(master->m_wSyncOffset);
    m_nSlaveCount = int(master->m_arrSlave.size());
}

QString CMotionMasterModel::Caption() { return g_LoadString(64291); }

QStringList CMotionMasterModel::CycleTexts()
{
    QStringList out;
    for (int t : tagEtherCATMaster::kCycleTimes)
        out << QString::number(t);
    return out;
}

bool CMotionMasterModel::OnOK()
{
    if (!m_pMaster)
        return false;
    bool ok = false;
    // Parsed wider than the 16-bit field, so that 65536 is seen as too large instead of wrapping
    // to 0. An empty text fails the conversion.
    const qlonglong offset = m_strSyncOffset.trimmed().toLongLong(&ok);
    // A larger offset would be cut to 16 bits without a word: it is refused instead.
    if (!ok || offset < 0 || offset > 65535) {
        AfxMessageBox(g_FieldMessage(dlgtext::T("同步偏移："), g_FormatString(62828, {QStringLiteral("0"), QStringLiteral("65535")})),
                      MB_OK | MB_ICONEXCLAMATION, 62828);
        return false;
    }
    const auto& table = tagEtherCATMaster::kCycleTimes;
    m_pMaster->m_bEnable = m_bEnable ? 1 : 0;
    // An index outside the table, such as -1 for no selection, gives 1000.
    m_pMaster->m_nCycleTime = m_nCycleIndex >= 0 && m_nCycleIndex < int(std::size(table)) ? table[m_nCycleIndex] : 1000;
    m_pMaster->m_wSyncOffset = std::uint16_t(offset);
    return true;
}
