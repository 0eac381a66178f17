/*
 * Reads row counts and cell texts straight from the slave handed to Init and writes placements and
 * removals back into it, keeping no copy of its own beyond the two focused rows. Placing works
 * from the focused slot and module type; emptying needs the slot alone. The modified callback runs
 * once the slave has changed, before the slot focus advances.
 */
#include "config/ethercat/slave/slotsmodel.h"
#include "config/ethercat/slave/processdataids.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

namespace {
constexpr UINT kAskUnbind = 65005;   // "槽 %s 的模块“%s”驱动着 %s。…是否删除该模块？"
}

CSlaveSlotsModel::CSlaveSlotsModel(std::function<void()> modified) : m_modified(std::move(modified)) {}

QStringList CSlaveSlotsModel::SlotHeaders() { return {g_LoadString(ecatids::kColNumber), g_LoadString(ecatids::kColName)}; }

QStringList CSlaveSlotsModel::ModuleHeaders()
{
    return {g_LoadString(ecatids::kColName), QStringLiteral("ID"), g_LoadString(ecatids::kColDescription)};
}

void CSlaveSlotsModel::Init(tagEtherCATSlave* slave)
{
    m_pSlave = slave;
    // The setters check the row against the new slave's counts, so m_pSlave has to be assigned
    // first; a null slave or an empty list gives focus -1.
    SetSlotFocus(0);
    SetModuleFocus(0);
}

int CSlaveSlotsModel::SlotCount() const { return m_pSlave ? int(m_pSlave->m_arrSlotIdent.size()) : 0; }

int CSlaveSlotsModel::ModuleCount() const { return m_pSlave ? int(m_pSlave->m_modules.m_arrModule.size()) : 0; }

QString CSlaveSlotsModel::SlotText(int row, int column) const
{
    if (row < 0 || row >= SlotCount())
        return {};
    if (column == 0)
        return QString::number(row + 1);
    return m_pSlave->m_modules.GetModuleName(m_pSlave->m_arrSlotIdent[size_t(row)], row);
}

QString CSlaveSlotsModel::ModuleText(int row, int column) const
{
    if (row < 0 || row >= ModuleCount())
        return {};
    const tagEtherCATModule& m = m_pSlave->m_modules.m_arrModule[size_t(row)];
    switch (column) {
    case 0:
        return m.m_strName;
    case 1:
        // Only the digits are put in upper case, so ident 0x1a2b reads 0x1A2B and the prefix keeps
        // its small x.
        return QStringLiteral("0x") + QString::number(m.m_dwIdent, 16).toUpper();
    default:
        return m.m_strDesc;
    }
}

// With three slots the focus goes 0, 1, 2, 0.
void CSlaveSlotsModel::MoveOn() { m_nSlot = m_nSlot + 1 < SlotCount() ? m_nSlot + 1 : 0; }

bool CSlaveSlotsModel::Place()
{
    if (m_nSlot < 0 || m_nModule < 0)
        return false;
    m_pSlave->DeleteSlotData(m_nSlot);
    const std::uint32_t ident = m_pSlave->m_modules.m_arrModule[size_t(m_nModule)].m_dwIdent;
    tagEtherCATModule module;
    m_pSlave->m_modules.GetModuleData(ident, m_nSlot, module);
    m_pSlave->m_arrSlotIdent[size_t(m_nSlot)] = ident;
    m_pSlave->AddModuleData(module);
    m_modified.Modified();
    MoveOn();
    return true;
}

bool CSlaveSlotsModel::Empty()
{
    if (m_nSlot < 0)
        return false;
    // Saving the slave unbinds the axes of a slot left empty: the user hears of it first.
    if (m_pSlave->m_arrSlotIdent[size_t(m_nSlot)] != 0 && m_boundAxes)
        if (const QStringList axes = m_boundAxes(m_nSlot); !axes.isEmpty()) {
            const QString question = g_FormatString(kAskUnbind, {QString::number(m_nSlot + 1), SlotText(m_nSlot, 1),
                                                                 axes.join(QStringLiteral(", "))});
            // No is the default button, and any answer but Yes returns before the slave is
            // touched.
            if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, kAskUnbind) != IDYES)
                return false;
        }
    const bool removed = m_pSlave->DeleteSlotData(m_nSlot) != 0;
    if (removed)
        m_modified.Modified();
    MoveOn();
    return removed;
}
