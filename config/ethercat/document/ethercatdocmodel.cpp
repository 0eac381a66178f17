#include "config/ethercat/document/ethercatdocmodel.h"
#include "extlib/fieldbus/esilookup.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

namespace ecatdoc {

EKind Kind(int id)
{
    const unsigned u = unsigned(id);
    return u < kAxisDoc ? emSlave : u < kGroupDoc ? emAxis : emGroup;
}

int Item(int id)
{
    switch (Kind(id)) {
    case emSlave:
        return id - int(kSlaveDoc);
    case emAxis:
        return id - int(kAxisDoc);
    default:
        return id - int(kGroupDoc);
    }
}

QString Title(int id, const tagEtherCATSlaveInfo* slave)
{
    switch (Kind(id)) {
    case emSlave:
        return QStringLiteral("%1 - %2").arg(Item(id)).arg(slave ? slave->m_strNodeName : QString());
    case emAxis:
        return g_AxisTitle(Item(id));
    default:
        return g_GroupTitle(Item(id));
    }
}

QString PageText(int page)
{
    static constexpr UINT ids[kPageCount] = {64268, 64269, 64270, 64271, 64272, 64291, 64292,
                                             64293, 64294, 64293, 64368, 64291, 64296, 64375};
    return page >= 0 && page < kPageCount ? g_LoadString(ids[page]) : QString();
}

std::vector<int> SlavePages(const tagEtherCATSlave& slave)
{
    std::vector<int> pages{pgSlaveInfo, pgSlaveDc, pgSlavePdo, pgStartPdo};
    if (slave.m_bModular)
        pages.push_back(pgSlaveSlots);
    pages.push_back(pgSlaveIo);
    return pages;
}

std::vector<int> AxisPages(const tagEtherCATAxis* axis)
{
    if (!axis || axis->IsMotionAxis())
        return {pgAxisBase, pgAxisUnit, pgAxisMode, pgAxisReturn, pgAxisConvert};
    return {pgAxisBase, pgAxisUnit, pgAxisEncoderMode};
}

std::vector<int> GroupPages() { return {pgGroupBase, pgGroupParam}; }

bool FindPdoEntry(const PdoList& list, int key, const QString& moduleName)
{
    if (key == -1)
        return true;
    for (const tagGroupPDO& pdo : list)
        if (pdo.m_bAssigned && (moduleName.isEmpty() || pdo.m_strModuleName == moduleName) && pdo.FindEntry(key))
            return true;
    return false;
}

void RelinkSlaveAxes(tagEtherCATMaster& master, int n)
{
    if (n < 0 || n >= int(master.m_arrSlave.size()))
        return;
    const tagEtherCATSlave& slave = master.m_arrSlave[size_t(n)];
    // Every axis bound to the slave: one modular slave may drive an axis per slot.
    for (tagEtherCATAxis& axis : master.m_arrAxis) {
        if (!axis.IsBusServo() || axis.m_wDevice != n)
            continue;
        QString module;
        if (slave.m_bModular) {
            const size_t slot = axis.m_bySlot;
            if (slot >= slave.m_arrSlotIdent.size() || slave.m_arrSlotIdent[slot] == 0) {
                axis.Unbind();
                continue;
            }
            module = slave.m_modules.GetModuleName(slave.m_arrSlotIdent[slot], int(slot));
        }
        for (std::int32_t& ref : axis.m_arrOutputRef)
            if (!FindPdoEntry(slave.m_arrOutputPdo, ref, module))
                ref = -1;
        for (std::int32_t& ref : axis.m_arrInputRef)
            if (!FindPdoEntry(slave.m_arrInputPdo, ref, module))
                ref = -1;
    }
}

}  // namespace ecatdoc

int CEtherCATDocModel::SlaveIndex(const tagEtherCATMaster* master) const
{
    const int n = ecatdoc::Item(m_nId);
    return master && Kind() == ecatdoc::emSlave && n >= 0 && n < int(master->m_arrSlave.size()) ? n : -1;
}

bool CEtherCATDocModel::Open(const tagEtherCATMaster* master, const CEsiLibrary& library)
{
    if (master && Kind() != ecatdoc::emSlave)
        return true;
    const int n = SlaveIndex(master);
    if (n < 0)
        return false;
    m_slave = master->m_arrSlave[size_t(n)];
    m_cfg = tagEtherCATCfg();
    const bool loaded = g_LoadSlaveDescription(m_cfg, m_slave, library);
    g_MergeSlavePdos(m_cfg, m_slave);
    return loaded;
}

bool CEtherCATDocModel::Save(tagEtherCATMaster* master) const
{
    if (master && Kind() != ecatdoc::emSlave)
        return true;
    const int n = SlaveIndex(master);
    if (n < 0)
        return false;
    master->m_arrSlave[size_t(n)] = m_slave;
    ecatdoc::RelinkSlaveAxes(*master, n);
    return true;
}

std::vector<int> CEtherCATDocModel::Pages(const tagEtherCATMaster* master) const
{
    switch (Kind()) {
    case ecatdoc::emSlave:
        return ecatdoc::SlavePages(m_slave);
    case ecatdoc::emAxis:
        return ecatdoc::AxisPages(master ? master->FindAxis(ecatdoc::Item(m_nId)) : nullptr);
    default:
        return ecatdoc::GroupPages();
    }
}

unsigned CEtherCATDocModel::ClampElemNumber(unsigned value, int kind) const
{
    if (kind < 0 || kind > 2)
        return value;
    const unsigned first = unsigned(m_ranges[size_t(kind) * 2]), last = unsigned(m_ranges[size_t(kind) * 2 + 1]);
    return first <= value && value <= last ? value : first;
}

bool CEtherCATDocModel::CheckElemNumber(const QString& text, int kind, int* value) const
{
    const int first = kind >= 0 && kind <= 2 ? m_ranges[size_t(kind) * 2] : 0;
    const int last = kind >= 0 && kind <= 2 ? m_ranges[size_t(kind) * 2 + 1] : 0;
    const QString t = text.trimmed();
    if (kind == ecatdoc::emElemX) {
        for (QChar c : t)
            if (c < u'0' || c > u'7') {
                AfxMessageBox(g_LoadString(62291), MB_OK | MB_ICONEXCLAMATION, 62291);
                return false;
            }
        bool ok = true;
        const unsigned v = t.isEmpty() ? 0u : t.toUInt(&ok, 8);
        if (value)
            *value = int(v);
        if (!ok || v < unsigned(first) || v > unsigned(last)) {
            AfxMessageBox(g_FormatString(64336, {QString::number(first, 8), QString::number(last, 8)}),
                          MB_OK | MB_ICONEXCLAMATION, 64336);
            return false;
        }
        return true;
    }
    bool ok = true;
    const qlonglong v = t.isEmpty() ? 0 : t.toLongLong(&ok, 10);
    if (value)
        *value = int(v);
    if (!ok || v < first || v > last) {
        AfxMessageBox(g_FormatString(62828, {QString::number(first), QString::number(last)}), MB_OK | MB_ICONEXCLAMATION,
                      62828);
        return false;
    }
    return true;
}
