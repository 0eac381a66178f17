// EtherCAT slaves, motion axes and axis groups of the project tree: the entries, their commands,
// and the bookkeeping that keeps the axes' slave references and the open documents' ids in step
// with the slaves' positions.
#include "app/projecttree/projecttree.h"
#include "app/projecttree/projecttreecfg.h"
#include "app/projecttree/projecttreehost.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"

namespace {
// Base ids of the document windows. A slave's window is the base plus the slave's position, so
// position 3 has id 20003, while axes and groups add their own number, so axis 3 has 20503.
// Positions shift when slaves are moved or deleted and numbers do not, which is why only the slave
// commands swap document ids.
constexpr int kSlaveDoc = 20000, kAxisDoc = 20500, kGroupDoc = 21000;
// Number 3 with the name Feed gives Axis3_Feed, and without a name just Axis3. EndAxisRename cuts
// a label at the first underscore, so the part before it must stay free of underscores.
QString AxisLabel(const tagEtherCATAxis& a)
{
    QString label = QStringLiteral("Axis%1").arg(a.nNumber);
    if (!a.strName.isEmpty())
        label += u'_' + a.strName;
    return label;
}
// For these kinds, deleting an axis also clears its group memberships, and pasting or deleting one
// refreshes the group documents.
bool GroupableKind(int kind) { return kind == 0 || kind == 1; }
}  // namespace

// Each entry's data is the slave's position, which the move, copy and delete commands use as an
// index into the slave list. The entries must therefore be rebuilt after a change of the order.
void CWorkSpaceTreeCtrl::BuildSlaveEntries()
{
    if (!m_nodes.ethercat)
        return;
    DeleteChildren(m_nodes.ethercat);
    tagEtherCATCfg cfg;
    if (SysBlock().LoadEtherCAT(cfg))
        for (size_t i = 0; i < cfg.slaves.size(); ++i)
            SetItemData(InsertItem(QStringLiteral("%1 - %2").arg(i).arg(cfg.slaves[i].strName), 26, m_nodes.ethercat), int(i));
    Expand(m_nodes.ethercat, TVE_EXPAND);
    // A copied slave is remembered by its position, which may mean another slave by now.
    // OnPasteSlave ends in this rebuild too, so a second paste needs a new copy.
    m_nCopiedSlave = -1;
}

// The entries carry the axis number, not a position. Deleting one axis leaves the numbers of the
// others alone, so adding, pasting and deleting a single axis can edit one entry without this
// rebuild.
void CWorkSpaceTreeCtrl::BuildAxisEntries()
{
    if (!m_nodes.axis)
        return;
    DeleteChildren(m_nodes.axis);
    tagEtherCATCfg cfg;
    if (SysBlock().LoadEtherCAT(cfg))
        for (const auto& a : cfg.axes)
            SetItemData(InsertItem(AxisLabel(a), 26, m_nodes.axis), a.nNumber);
    Expand(m_nodes.axis, TVE_EXPAND);
    m_nCopiedAxis = -1;
}

// Same scheme as the axes: the data is the group number, from which the label and the document id
// are made.
void CWorkSpaceTreeCtrl::BuildGroupEntries()
{
    if (!m_nodes.group)
        return;
    DeleteChildren(m_nodes.group);
    tagEtherCATCfg cfg;
    if (SysBlock().LoadEtherCAT(cfg))
        for (const auto& g : cfg.groups)
            SetItemData(InsertItem(QStringLiteral("Group%1").arg(g.nNumber), 26, m_nodes.group), g.nNumber);
    Expand(m_nodes.group, TVE_EXPAND);
    m_nCopiedGroup = -1;
}

void CWorkSpaceTreeCtrl::RegisterEtherCATCommands()
{
    auto always = [](CCmdUI& ui) { ui.Enable(true); };
    // Gives the selected item only if it is a direct child of the slave node. The node itself is
    // tested because a root item has a null parent, which would otherwise match a missing node.
    auto slaveSelected = [this] {
        HTREEITEM s = GetSelectedItem();
        return s && m_nodes.ethercat && GetParentItem(s) == m_nodes.ethercat ? s : nullptr;
    };
    // GetParentItem gives null for a null item, so the parent can be read before the selection is
    // tested. Testing p keeps a root item from matching a node that is null.
    auto axisOrGroupSelected = [this] {
        HTREEITEM s = GetSelectedItem();
        HTREEITEM p = GetParentItem(s);
        return s && p && (p == m_nodes.axis || p == m_nodes.group);
    };
    OnCommand(ID_ETHERCAT_ADD_DEVICE, [this] { m_pHost->RunEthercatAddDevDlg(); });
    OnUpdate(ID_ETHERCAT_ADD_DEVICE, always);
    OnCommand(ID_ETHERCAT_DELETE_ALL, [this] { OnDeleteAllSlaves(); });
    OnUpdate(ID_ETHERCAT_DELETE_ALL, always);
    OnCommand(ID_ITEM_MOVE_UP, [this] { OnMoveSlave(-1); });
    // The data is the position, so 0 is the first slave, which cannot go further up. OnMoveSlave
    // checks the range again by itself.
    OnUpdate(ID_ITEM_MOVE_UP, [this, slaveSelected](CCmdUI& ui) {
        HTREEITEM s = slaveSelected();
        ui.Enable(s && GetItemData(s) != 0);
    });
    OnCommand(ID_ITEM_MOVE_DOWN, [this] { OnMoveSlave(+1); });
    OnUpdate(ID_ITEM_MOVE_DOWN, [this, slaveSelected](CCmdUI& ui) {
        HTREEITEM s = slaveSelected();
        ui.Enable(s && GetNextSiblingItem(s) != nullptr);
    });
    // Copy stays enabled all the time. Used with no slave selected, it stores -1, which drops the
    // earlier copy and disables paste.
    OnCommand(ID_ITEM_COPY, [this, slaveSelected] {
        HTREEITEM s = slaveSelected();
        m_nCopiedSlave = s ? GetItemData(s) : -1;
    });
    OnUpdate(ID_ITEM_COPY, always);
    OnCommand(ID_ITEM_PASTE, [this] { OnPasteSlave(); });
    OnUpdate(ID_ITEM_PASTE, [this, slaveSelected](CCmdUI& ui) { ui.Enable(slaveSelected() && m_nCopiedSlave != -1); });
    OnCommand(ID_ITEM_DELETE, [this] { OnDeleteSlave(); });
    OnUpdate(ID_ITEM_DELETE, always);

    OnCommand(ID_AXIS_ADD, [this] { OnAddAxis(); });
    OnUpdate(ID_AXIS_ADD, always);
    OnCommand(ID_AXIS_DELETE_ALL, [this] { OnDeleteAllAxes(); });
    OnUpdate(ID_AXIS_DELETE_ALL, always);
    OnCommand(ID_AXIS_COPY, [this, axisOrGroupSelected] { m_nCopiedAxis = axisOrGroupSelected() ? GetItemData(GetSelectedItem()) : -1; });
    OnUpdate(ID_AXIS_COPY, always);
    OnCommand(ID_AXIS_PASTE, [this] { OnPasteAxis(); });
    OnUpdate(ID_AXIS_PASTE, [this, axisOrGroupSelected](CCmdUI& ui) { ui.Enable(axisOrGroupSelected() && m_nCopiedAxis != -1); });
    OnCommand(ID_AXIS_DELETE, [this] { OnDeleteAxis(); });
    OnUpdate(ID_AXIS_DELETE, always);

    OnCommand(ID_AXIS_GROUP_ADD, [this] { OnAddGroup(); });
    OnUpdate(ID_AXIS_GROUP_ADD, always);
    OnCommand(ID_AXIS_GROUP_DELETE_ALL, [this] { OnDeleteAllGroups(); });
    OnUpdate(ID_AXIS_GROUP_DELETE_ALL, always);
    OnCommand(ID_AXIS_GROUP_COPY, [this, axisOrGroupSelected] { m_nCopiedGroup = axisOrGroupSelected() ? GetItemData(GetSelectedItem()) : -1; });
    OnUpdate(ID_AXIS_GROUP_COPY, always);
    OnCommand(ID_AXIS_GROUP_PASTE, [this] { OnPasteGroup(); });
    OnUpdate(ID_AXIS_GROUP_PASTE, [this, axisOrGroupSelected](CCmdUI& ui) { ui.Enable(axisOrGroupSelected() && m_nCopiedGroup != -1); });
    OnCommand(ID_AXIS_GROUP_DELETE, [this] { OnDeleteGroup(); });
    OnUpdate(ID_AXIS_GROUP_DELETE, always);
}

// The question comes before the load, so it appears even when there are no slaves; nothing is
// changed in that case.
void CWorkSpaceTreeCtrl::OnDeleteAllSlaves()
{
    if (AfxMessageBox(IDS_DELETE_ALL_QUESTION, MB_OKCANCEL) != IDOK)
        return;
    CProjTreeSysBlock sb = SysBlock();
    tagEtherCATCfg cfg;
    if (!sb.LoadEtherCAT(cfg) || cfg.slaves.empty())
        return;
    // The window ids follow from the positions, so the windows are closed while the slave count is
    // still known.
    for (size_t i = 0; i < cfg.slaves.size(); ++i)
        m_pHost->CloseDocWindow(kSlaveDoc + int(i));
    cfg.slaves.clear();
    // No position is valid any longer, so kind 0 axes that refer to a slave are unbound. Axes of
    // other kinds stay as they are.
    for (auto& a : cfg.axes)
        if (a.nKind == 0 && a.nSlave != tagEtherCATAxis::nNoSlave)
            a.Unbind();
    sb.StoreEtherCAT(cfg);
    m_pHost->RefreshAxisDocs(0);
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    BuildSlaveEntries();
}

// Exchanges the selected slave with its neighbour and keeps what depends on positions in step: the
// list, the axes' slave references and the ids of open documents. delta must be -1 or +1, because
// axes and documents are handled as a swap of two positions; a longer jump would also shift the
// slaves in between.
void CWorkSpaceTreeCtrl::OnMoveSlave(int delta)
{
    HTREEITEM s = GetSelectedItem();
    CProjTreeSysBlock sb = SysBlock();
    tagEtherCATCfg cfg;
    if (!s || GetParentItem(s) != m_nodes.ethercat || !sb.LoadEtherCAT(cfg))
        return;
    const int a = GetItemData(s), b = a + delta;
    // Stops the first slave from going up, where b is -1, and the last from going down, where b
    // equals the size.
    if (a < 0 || b < 0 || a >= int(cfg.slaves.size()) || b >= int(cfg.slaves.size()))
        return;
    tagEtherCATSlave moved = cfg.slaves[size_t(a)];
    // The target index needs no correction in either direction. With 5 slaves, a = 3 and b = 4,
    // the erase leaves 4 slaves and the insert puts the moved one at the end, index 4.
    cfg.slaves.erase(cfg.slaves.begin() + a);
    cfg.slaves.insert(cfg.slaves.begin() + b, moved);
    for (auto& axis : cfg.axes) {
        if (axis.nKind != 0)
            continue;
        // Moving slave 2 to 1 sends the axes on 2 to 1 and those on 1 to 2. The else is needed:
        // with two separate tests, an axis just set to b would be set back to a.
        if (axis.nSlave == a)
            axis.nSlave = std::uint16_t(b);
        else if (axis.nSlave == b)
            axis.nSlave = std::uint16_t(a);
    }
    sb.StoreEtherCAT(cfg);
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    m_pHost->SwapDocIds(kSlaveDoc + a, kSlaveDoc + b);
    m_pHost->RefreshAxisDocs(0);
    BuildSlaveEntries();
    // The rebuild deleted the old entries and the selection with them. Selecting the moved slave
    // at its new position lets the user repeat the command on it.
    for (HTREEITEM h : GetChildren(m_nodes.ethercat))
        if (GetItemData(h) == b)
            SelectItem(h);
}

// The copy goes to the end of the list, so existing positions hold, and neither axis references
// nor document ids need the adjustment that a move or a deletion makes.
void CWorkSpaceTreeCtrl::OnPasteSlave()
{
    CProjTreeSysBlock sb = SysBlock();
    tagEtherCATCfg cfg;
    if (m_nCopiedSlave == -1 || !sb.LoadEtherCAT(cfg) || m_nCopiedSlave >= int(cfg.slaves.size()))
        return;
    if (int(cfg.slaves.size()) >= tagEtherCATCfg::nMaxSlaves) {
        AfxMessageBox(IDS_MAXIMUM_REACHED, MB_OK);
        return;
    }
    // std::vector allows push_back of one of its own elements, even if it has to reallocate.
    cfg.slaves.push_back(cfg.slaves[size_t(m_nCopiedSlave)]);
    sb.StoreEtherCAT(cfg);
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    m_pHost->RefreshAxisDocs(0);
    BuildSlaveEntries();
    SelectItem(GetChildren(m_nodes.ethercat).back());
}

// Deletes the selected slave and closes the gap in the positions. With slaves 0 to 4 and slave 1
// deleted, the windows 20002, 20003 and 20004 become 20001, 20002 and 20003; an axis on slave 1 is
// unbound and one on slave 3 then refers to 2.
void CWorkSpaceTreeCtrl::OnDeleteSlave()
{
    HTREEITEM s = GetSelectedItem();
    CProjTreeSysBlock sb = SysBlock();
    tagEtherCATCfg cfg;
    if (!s || GetParentItem(s) != m_nodes.ethercat || !sb.LoadEtherCAT(cfg))
        return;
    const int i = GetItemData(s);
    if (i < 0 || i >= int(cfg.slaves.size()))
        return;
    if (AfxMessageBox(IDS_DELETE_FILE_QUESTION, MB_OKCANCEL) != IDOK)
        return;
    // Closing this window frees its id, and each swap below passes the free id one place up. The
    // loop has to run upwards: started from the last slave, it would carry that slave's window all
    // the way down to position i.
    m_pHost->CloseDocWindow(kSlaveDoc + i);
    // The open documents of the later slaves take the ids they are about to have.
    for (int j = i + 1; j < int(cfg.slaves.size()); ++j)
        m_pHost->SwapDocIds(kSlaveDoc + j, kSlaveDoc + j - 1);
    cfg.slaves.erase(cfg.slaves.begin() + i);
    for (auto& a : cfg.axes) {
        // The marker for no slave is skipped, so that it is not decremented as if it were a
        // position.
        if (a.nKind != 0 || a.nSlave == tagEtherCATAxis::nNoSlave)
            continue;
        if (a.nSlave == i)
            a.Unbind();
        else if (a.nSlave > i)
            --a.nSlave;
    }
    sb.StoreEtherCAT(cfg);
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    m_pHost->RefreshAxisDocs(0);
    BuildSlaveEntries();
}

void CWorkSpaceTreeCtrl::OnAddAxis()
{
    CProjTreeSysBlock sb = SysBlock();
    tagEtherCATCfg cfg;
    if (!m_nodes.axis || !sb.LoadEtherCAT(cfg))
        return;
    if (int(cfg.axes.size()) >= tagEtherCATCfg::nMaxAxes) {
        AfxMessageBox(IDS_MAXIMUM_REACHED, MB_OK);
        return;
    }
    tagEtherCATAxis a;
    a.nNumber = std::uint16_t(cfg.LowestFreeAxisNumber());
    cfg.axes.push_back(a);
    sb.StoreEtherCAT(cfg);
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    // Copy, rename and delete find the axis by this number, so the new entry needs it as data.
    SetItemData(InsertItem(AxisLabel(a), 26, m_nodes.axis), a.nNumber);
    Expand(m_nodes.axis, TVE_EXPAND);
    m_pHost->RefreshAxisDocs(0);
    m_pHost->RefreshAxisGroupDocs();
}

// The copy gets a number of its own and an empty name, and is unbound except for the binding byte.
// The remembered number is kept, so the same axis can be pasted several times.
void CWorkSpaceTreeCtrl::OnPasteAxis()
{
    CProjTreeSysBlock sb = SysBlock();
    tagEtherCATCfg cfg;
    if (!m_nodes.axis || m_nCopiedAxis == -1 || !sb.LoadEtherCAT(cfg))
        return;
    if (int(cfg.axes.size()) >= tagEtherCATCfg::nMaxAxes) {
        AfxMessageBox(IDS_MAXIMUM_REACHED, MB_OK);
        return;
    }
    const tagEtherCATAxis* source = cfg.FindAxis(m_nCopiedAxis);
    if (!source)
        return;
    // Taken by value because the push_back below may reallocate the vector, which would leave
    // source dangling.
    tagEtherCATAxis copy = *source;
    const bool groupable = GroupableKind(copy.nKind);
    const std::uint8_t binding = copy.nBinding;
    copy.strName.clear();
    copy.nNumber = std::uint16_t(cfg.LowestFreeAxisNumber());
    copy.Unbind();
    copy.nBinding = binding;   // the binding byte is copied as it is
    cfg.axes.push_back(copy);
    sb.StoreEtherCAT(cfg);
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    HTREEITEM h = InsertItem(AxisLabel(copy), 26, m_nodes.axis);
    SetItemData(h, copy.nNumber);
    SelectItem(h);
    m_pHost->RefreshAxisDocs(0);
    if (groupable)
        m_pHost->RefreshAxisGroupDocs();
}

void CWorkSpaceTreeCtrl::OnDeleteAxis()
{
    HTREEITEM s = GetSelectedItem();
    CProjTreeSysBlock sb = SysBlock();
    tagEtherCATCfg cfg;
    if (!s || GetItemData(s) == -1 || GetParentItem(s) != m_nodes.axis || !sb.LoadEtherCAT(cfg))
        return;
    const int number = GetItemData(s);
    if (AfxMessageBox(IDS_DELETE_FILE_QUESTION, MB_OKCANCEL) != IDOK)
        return;
    m_pHost->CloseDocWindow(kAxisDoc + number);
    bool groupable = false;
    for (auto it = cfg.axes.begin(); it != cfg.axes.end(); ++it)
        if (it->nNumber == number) {
            // The kind is read before the erase destroys the element. The erase also invalidates
            // the iterator, so the loop must end here.
            groupable = GroupableKind(it->nKind);
            cfg.axes.erase(it);
            break;
        }
    m_pHost->RefreshAxisDocs(kAxisDoc + number);
    if (groupable) {
        // A member slot holds the axis number plus 65536, and 0 when empty, so axis 3 is searched
        // for as 65539. Slots are zeroed in place, so the other members keep their positions in
        // the group.
        for (auto& g : cfg.groups)
            for (auto& m : g.members)
                if (m == std::uint32_t(number + 65536))
                    m = 0;
    }
    sb.StoreEtherCAT(cfg);
    if (groupable)
        m_pHost->RefreshAxisGroupDocs();
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    DeleteItem(s);
    // Cleared whichever axis had been copied, so paste is disabled until the next copy.
    m_nCopiedAxis = -1;
}

void CWorkSpaceTreeCtrl::OnDeleteAllAxes()
{
    if (AfxMessageBox(IDS_DELETE_ALL_QUESTION, MB_OKCANCEL) != IDOK)
        return;
    CProjTreeSysBlock sb = SysBlock();
    tagEtherCATCfg cfg;
    if (!sb.LoadEtherCAT(cfg) || cfg.axes.empty())
        return;
    for (const auto& a : cfg.axes)
        m_pHost->CloseDocWindow(kAxisDoc + a.nNumber);
    cfg.axes.clear();
    // With no axes left, no membership can hold, so the slots are emptied without looking at their
    // values.
    for (auto& g : cfg.groups)
        g.members.fill(0);
    sb.StoreEtherCAT(cfg);
    m_pHost->RefreshAxisGroupDocs();
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    BuildAxisEntries();
}

// Takes over the name typed in a label edit. The part with the number is fixed: with Axis3_Feed
// saved and Main typed, the label becomes Axis3_Main, and an empty input gives Axis3. This is the
// text AxisLabel builds from the stored name, so a later rebuild shows the same.
bool CWorkSpaceTreeCtrl::EndAxisRename(const QString& typed, bool& restart)
{
    restart = false;
    HTREEITEM s = GetSelectedItem();
    m_bEditLabels = false;
    // The first underscore is the separator and later ones belong to the name, so Axis3_A_B is cut
    // to Axis3 as well.
    const qsizetype at = m_strSavedLabel.indexOf(u'_');
    QString label = at < 0 ? m_strSavedLabel : m_strSavedLabel.left(at);
    if (!typed.isEmpty())
        label += u'_' + typed;
    SetItemText(s, label);
    if (GetItemData(s) != -1) {
        CProjTreeSysBlock sb = SysBlock();
        tagEtherCATCfg cfg;
        if (sb.LoadEtherCAT(cfg)) {
            if (tagEtherCATAxis* a = cfg.FindAxis(GetItemData(s))) {
                a->strName = typed;
                sb.StoreEtherCAT(cfg);
                m_pHost->GetDataCenter()->SetModifyFlag(1);
            }
        }
    }
    return false;   // the editor's own change is rejected: the label was set here
}

void CWorkSpaceTreeCtrl::OnAddGroup()
{
    CProjTreeSysBlock sb = SysBlock();
    tagEtherCATCfg cfg;
    if (!m_nodes.group || !sb.LoadEtherCAT(cfg))
        return;
    if (int(cfg.groups.size()) >= tagEtherCATCfg::nMaxGroups) {
        AfxMessageBox(IDS_MAXIMUM_REACHED, MB_OK);
        return;
    }
    tagEtherCATAxisGroup g;
    g.nNumber = std::uint16_t(cfg.LowestFreeGroupNumber());
    cfg.groups.push_back(g);
    sb.StoreEtherCAT(cfg);
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    SetItemData(InsertItem(QStringLiteral("Group%1").arg(g.nNumber), 26, m_nodes.group), g.nNumber);
    Expand(m_nodes.group, TVE_EXPAND);
    m_pHost->RefreshAxisGroupDocs();
}

// The copy differs from its source in the number only, so at first both groups have the same
// members.
void CWorkSpaceTreeCtrl::OnPasteGroup()
{
    CProjTreeSysBlock sb = SysBlock();
    tagEtherCATCfg cfg;
    if (!m_nodes.group || m_nCopiedGroup == -1 || !sb.LoadEtherCAT(cfg))
        return;
    if (int(cfg.groups.size()) >= tagEtherCATCfg::nMaxGroups) {
        AfxMessageBox(IDS_MAXIMUM_REACHED, MB_OK);
        return;
    }
    const int number = cfg.LowestFreeGroupNumber();
    const tagEtherCATAxisGroup* source = nullptr;
    for (const auto& g : cfg.groups)
        if (g.nNumber == m_nCopiedGroup)
            source = &g;
    if (!source)
        return;
    // Copied before the push_back, which may move the elements that source points into.
    tagEtherCATAxisGroup copy = *source;
    copy.nNumber = std::uint16_t(number);
    cfg.groups.push_back(copy);
    sb.StoreEtherCAT(cfg);
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    HTREEITEM h = InsertItem(QStringLiteral("Group%1").arg(number), 26, m_nodes.group);
    SetItemData(h, number);
    SelectItem(h);
    m_pHost->RefreshAxisGroupDocs();
}

void CWorkSpaceTreeCtrl::OnDeleteGroup()
{
    HTREEITEM s = GetSelectedItem();
    CProjTreeSysBlock sb = SysBlock();
    tagEtherCATCfg cfg;
    if (!s || GetItemData(s) == -1 || GetParentItem(s) != m_nodes.group || !sb.LoadEtherCAT(cfg))
        return;
    const int number = GetItemData(s);
    if (AfxMessageBox(IDS_DELETE_FILE_QUESTION, MB_OKCANCEL) != IDOK)
        return;
    m_pHost->CloseDocWindow(kGroupDoc + number);
    // The other groups keep their numbers, so their entries and window ids remain right and only
    // this entry has to go.
    for (auto it = cfg.groups.begin(); it != cfg.groups.end(); ++it)
        if (it->nNumber == number) {
            cfg.groups.erase(it);
            break;
        }
    sb.StoreEtherCAT(cfg);
    DeleteItem(s);
    m_nCopiedGroup = -1;
    m_pHost->RefreshAxisGroupDocs();
    m_pHost->GetDataCenter()->SetModifyFlag(1);
}

void CWorkSpaceTreeCtrl::OnDeleteAllGroups()
{
    if (AfxMessageBox(IDS_DELETE_ALL_QUESTION, MB_OKCANCEL) != IDOK)
        return;
    CProjTreeSysBlock sb = SysBlock();
    tagEtherCATCfg cfg;
    if (!sb.LoadEtherCAT(cfg) || cfg.groups.empty())
        return;
    // The ids need the group numbers, so the windows are closed before the list is cleared.
    for (const auto& g : cfg.groups)
        m_pHost->CloseDocWindow(kGroupDoc + g.nNumber);
    cfg.groups.clear();
    sb.StoreEtherCAT(cfg);
    m_pHost->GetDataCenter()->SetModifyFlag(1);
    BuildGroupEntries();
}
