/*
 * Presents two lists as one table: the generated parameters, fetched once by Init, and the user's,
 * read from the slave on each call. Rows, focus and edits speak in table rows, and UserPos turns a
 * row into a position in the slave's list, so showing or hiding the generated rows shifts that
 * mapping. Add, Modify and Delete write to the slave's list and then report the modification.
 */
#include "config/ethercat/slave/startparammodel.h"
#include "config/ethercat/slave/processdataids.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "platform/core/strings.h"

CStartParamModel::CStartParamModel(std::function<void()> modified) : m_modified(std::move(modified)) {}

QStringList CStartParamModel::Headers()
{
    using namespace ecatids;
    return {g_LoadString(kColNumber), g_LoadString(kColName), g_LoadString(kColIndex),
            g_LoadString(kColSubIndex), g_LoadString(kColBitLen), g_LoadString(kColValue)};
}

void CStartParamModel::Init(tagEtherCATSlave* slave, const tagEtherCATCfg* cfg)
{
    m_pSlave = slave;
    m_pCfg = cfg;
    m_bHideSystem = true;
    m_nFocus = -1;
    // Cleared ahead of the null check, so a page without a slave does not keep the lists of the
    // one before.
    m_listSystem.clear();
    m_moduleObjects.clear();
    if (!slave)
        return;
    slave->GetSysStartParamList(m_listSystem);
    if (slave->m_bModular)
        for (size_t s = 0; s < slave->m_arrSlotIdent.size(); ++s) {
            tagEtherCATModule module;
            if (slave->m_arrSlotIdent[s] && slave->m_modules.GetModuleData(slave->m_arrSlotIdent[s], int(s), module))
                for (const auto& [index, obj] : module.m_mapObject)
                    m_moduleObjects[index] = obj;
        }
}

void CStartParamModel::SetHideSystem(bool hide)
{
    m_bHideSystem = hide;
    // The same row number means another parameter once the generated rows come or go, so the focus
    // is dropped.
    m_nFocus = -1;
}

int CStartParamModel::RowCount() const
{
    const int user = m_pSlave ? int(m_pSlave->m_listStartParam.size()) : 0;
    return user + (m_bHideSystem ? 0 : int(m_listSystem.size()));
}

int CStartParamModel::UserPos(int row) const
{
    if (row < 0 || row >= RowCount() || IsSystemRow(row))
        return -1;
    // With three generated rows shown, row 4 is user position 1; with them hidden, row 4 is
    // position 4.
    return m_bHideSystem ? row : row - int(m_listSystem.size());
}

QString CStartParamModel::Text(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        return {};
    tagStartParam p;
    if (IsSystemRow(row))
        p = m_listSystem[size_t(row)];
    else {
        p = m_pSlave->m_listStartParam[size_t(UserPos(row))];
        // Works on the local copy p, so drawing a cell leaves the stored parameter as it is.
        m_pSlave->UpdateStartParam(p, m_pCfg ? &m_pCfg->m_mapObject : nullptr);
    }
    switch (column) {
    case colNumber:
        return QString::number(row + 1);
    case colName:
        return p.m_strName;
    case colIndex:
        return ecatobj::IndexText(p.m_wIndex);
    case colSubIndex:
        return ecatobj::SubIndexText(p.m_bySubIndex);
    case colBitLen:
        return QString::number(p.m_byBitLen);
    case colValue:
        return QStringLiteral("0x") + QString::number(p.m_dwValue, 16).toUpper();
    default:
        return {};
    }
}

bool CStartParamModel::Add(const tagObjectFields& fields)
{
    if (!m_pSlave || fields.m_strIndex.isEmpty())
        return false;
    m_pSlave->m_listStartParam.push_back(ecatobj::ParamOfFields(fields));
    // User rows come last, so the last row is the new parameter whether or not the generated ones
    // are shown.
    m_nFocus = RowCount() - 1;
    m_modified.Modified();
    return true;
}

tagObjectFields CStartParamModel::ModifyFields() const
{
    const int pos = UserPos(m_nFocus);
    if (pos < 0)
        return {};
    tagStartParam p = m_pSlave->m_listStartParam[size_t(pos)];
    m_pSlave->UpdateStartParam(p, m_pCfg ? &m_pCfg->m_mapObject : nullptr);
    return ecatobj::FieldsOfParam(p);
}

bool CStartParamModel::Modify(const tagObjectFields& fields)
{
    const int pos = UserPos(m_nFocus);
    if (pos < 0 || fields.m_strIndex.isEmpty())
        return false;
    tagStartParam& stored = m_pSlave->m_listStartParam[size_t(pos)];
    tagStartParam p = ecatobj::ParamOfFields(fields);
    // The flag is carried over from the stored entry, because the whole record is replaced by one
    // built from the dialog's fields.
    p.m_byFlag = stored.m_byFlag;
    stored = p;
    m_modified.Modified();
    return true;
}

bool CStartParamModel::Delete()
{
    const int pos = UserPos(m_nFocus);
    if (pos < 0)
        return false;
    m_pSlave->m_listStartParam.erase(m_pSlave->m_listStartParam.begin() + pos);
    // The rows behind the deleted one move up, so the old focus would name a different parameter.
    m_nFocus = -1;
    m_modified.Modified();
    return true;
}
