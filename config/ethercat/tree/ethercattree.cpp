/*
 * Puts the axes, the axis groups and the EtherCAT slaves into the project tree and carries out
 * their menu commands, opening and renaming. Most commands work on a copy: Load fetches the master
 * from the system block, the command edits it, and Store writes it back whole and marks the
 * project modified, after which the tree rows and the open documents are brought up to date. The
 * add-device dialog is the exception and edits the block in place. A row's item data ties these
 * together: the position of a slave, or the number of an axis or group, which added to a base
 * gives its document id.
 */
#include "config/ethercat/tree/ethercattree.h"
#include "app/project/filerecord.h"
#include "app/projecttree/projecttree.h"
#include "app/projecttree/projecttreehost.h"
#include "config/ethercat/devlib/devlibdlg.h"
#include "config/ethercat/devlib/devlibmodel.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"

using dlgtext::T;

namespace {
constexpr int kEntryImage = 26;
// Slave, axis and group documents take consecutive id ranges, so a range ends one below the base
// of the next. Moving a base moves the end of the range before it.
constexpr int kLastSlaveDoc = CEtherCATTreeSection::kAxisDoc - 1, kLastAxisDoc = CEtherCATTreeSection::kGroupDoc - 1;

// The running application's dialogs: the motion master settings of the system block and the
// device library.
class CAppEtherCATDialogs : public IEtherCATTreeDialogs {
public:
    explicit CAppEtherCATDialogs(const CServiceRegistry& services) : m_services(services) {}
    // Without a project service this returns false, and the caller then refreshes no documents.
    bool OpenMotionMasterDlg() override
    {
        IProjectService* project = m_services.Get<IProjectService>();
        return project && project->EditMotionMaster();
    }
    void RunEthercatAddDevDlg(tagEtherCATMaster& master, IEcatNetworkHost& host) override
    {
        g_RunEthercatAddDevDlg(master, host);
    }

private:
    // Held by reference and queried at the time of the call, so the registry must outlive the tree
    // section that owns these dialogs.
    const CServiceRegistry& m_services;
};
}  // namespace

// Takes ownership of the dialogs, which lets another implementation stand in for the
// application's. The commands are registered once here, before Build has made any nodes, so the
// handlers must cope with null list handles.
CEtherCATTreeSection::CEtherCATTreeSection(CWorkSpaceTreeCtrl& tree, std::unique_ptr<IEtherCATTreeDialogs> dialogs)
    : CProjTreeSection(tree), m_pDialogs(std::move(dialogs))
{
    RegisterCommands();
}

CEtherCATTreeSection::~CEtherCATTreeSection() = default;

// Without a system block it returns false and leaves cfg as it was; callers must then stop, or
// they would go on with an empty configuration.
bool CEtherCATTreeSection::Load(tagEtherCATMaster& cfg) const
{
    const tagSysBlockInfo* info = SysBlockInfo();
    if (info)
        cfg = info->m_ethercat;
    return info;
}

// Replaces the complete master, so anything changed in the block between Load and Store would be
// overwritten. Keep the two close together and do not edit the block directly in between.
void CEtherCATTreeSection::Store(const tagEtherCATMaster& cfg)
{
    if (tagSysBlockInfo* info = SysBlockInfo())
        info->m_ethercat = cfg;
    SetModified();
}

QString CEtherCATTreeSection::AxisLabel(const tagEtherCATAxis& a) { return g_AxisTitle(a); }

// Only direct children count. The null tests matter because the list handles are null on a model
// without motion support.
bool CEtherCATTreeSection::IsEntryOf(HTREEITEM item, HTREEITEM list) const
{
    return item && list && Tree().GetParentItem(item) == list;
}

HTREEITEM CEtherCATTreeSection::SelectedEntryOf(HTREEITEM list) const
{
    HTREEITEM s = Tree().GetSelectedItem();
    return IsEntryOf(s, list) ? s : nullptr;
}

void CEtherCATTreeSection::RefreshAxisDocs(int skipId) { Host().RefreshDocWindows(kAxisDoc, kLastAxisDoc, skipId); }

void CEtherCATTreeSection::RefreshGroupDocs() { Host().RefreshDocWindows(kGroupDoc, kLastGroupDoc, 0); }

// ---- nodes ---------------------------------------------------------------------------------

void CEtherCATTreeSection::Build(HTREEITEM comm)
{
    // Reset first, since the early return below must not leave handles of an earlier build behind.
    // Null handles switch off the menus, the opening and the rebuilding of these lists.
    m_hAxes = m_hGroups = m_hSlaves = nullptr;
    if (!ModelValue("MotionSupport"))
        return;
    m_hAxes = AddTop(comm, g_LoadString(IDS_TREE_AXES), 31);
    BuildAxisEntries();
    m_hGroups = AddTop(comm, g_LoadString(IDS_TREE_AXIS_GROUPS), 32);
    BuildGroupEntries();
    m_hSlaves = AddTop(comm, QStringLiteral("EtherCAT"), 33);
    BuildSlaveEntries();
}

// Refills a list from the stored configuration, so Store has to come before it. All rows are
// replaced, which loses the selection and invalidates item handles kept by the caller.
void CEtherCATTreeSection::RebuildList(HTREEITEM list, int& copied, const std::function<void(const tagEtherCATMaster&, CEntries&)>& entries)
{
    if (!list)
        return;
    CWorkSpaceTreeCtrl& t = Tree();
    t.DeleteChildren(list);
    tagEtherCATMaster cfg;
    // Label and item data are set together, as the data is what later finds the slave, axis or
    // group again.
    CEntries add = [&](const QString& label, int data) { t.SetItemData(t.InsertItem(label, kEntryImage, list), data); };
    if (Load(cfg))
        entries(cfg, add);
    t.Expand(list, TVE_EXPAND);
    // The copy mark is a position or number from before the rebuild. After a slave was moved or
    // deleted the same position may mean another slave, so the mark is dropped.
    copied = -1;
}

// A slave's data is its position in the array. Deleting or moving one shifts the others, which is
// why slave commands rebuild the list instead of changing single rows.
void CEtherCATTreeSection::BuildSlaveEntries()
{
    RebuildList(m_hSlaves, m_nCopiedSlave, [](const tagEtherCATMaster& cfg, CEntries& add) {
        for (size_t i = 0; i < cfg.m_arrSlave.size(); ++i)
            add(g_SlaveTitle(int(i), cfg.m_arrSlave[i]), int(i));
    });
}

// Axis rows carry the axis number and not the position, so a single row can be added or removed
// without touching the rest. The groups work the same way.
void CEtherCATTreeSection::BuildAxisEntries()
{
    RebuildList(m_hAxes, m_nCopiedAxis, [](const tagEtherCATMaster& cfg, CEntries& add) {
        for (const auto& a : cfg.m_arrAxis)
            add(AxisLabel(a), a.m_wAxisNo);
    });
}

void CEtherCATTreeSection::BuildGroupEntries()
{
    RebuildList(m_hGroups, m_nCopiedGroup, [](const tagEtherCATMaster& cfg, CEntries& add) {
        for (const auto& g : cfg.m_arrGroup)
            add(g_GroupTitle(g.m_wGroupNo), g.m_wGroupNo);
    });
}

UINT CEtherCATTreeSection::MenuId(HTREEITEM item) const
{
    // Needed before the comparisons: without motion support the list handles are null too, and a
    // null item would match the first of them.
    if (!item)
        return 0;
    if (item == m_hSlaves)
        return IDR_MENU_TREE_ETHERCAT;
    if (item == m_hAxes)
        return IDR_MENU_TREE_AXES;
    if (item == m_hGroups)
        return IDR_MENU_TREE_GROUPS;
    if (IsEntryOf(item, m_hSlaves))
        return IDR_MENU_TREE_SLAVE;
    if (IsEntryOf(item, m_hAxes))
        return IDR_MENU_TREE_AXIS;
    if (IsEntryOf(item, m_hGroups))
        return IDR_MENU_TREE_GROUP;
    return 0;
}

// Returns which kind of thing the item stands for, also when the dialog was cancelled or the
// document could not be opened.
int CEtherCATTreeSection::Open(HTREEITEM item)
{
    CWorkSpaceTreeCtrl& t = Tree();
    if (item && item == m_hSlaves) {
        // The master settings change what the open documents show (their cycle times).
        if (m_pDialogs->OpenMotionMasterDlg())
            Host().RefreshDocWindows(kSlaveDoc, kLastGroupDoc, 0);
        return emOpenMaster;
    }
    if (IsEntryOf(item, m_hSlaves)) {
        // The document id is the base plus the row's data, so the slave at position 2 opens
        // kSlaveDoc + 2. That is why documents must change ids when slaves change places.
        if (!Host().OpenProjectFile(kSlaveDoc + t.GetItemData(item), emFileEtherCAT))
            projtree::Say(IDS_CONFIG_FILE_MISSING);
        return emOpenSlave;
    }
    if (IsEntryOf(item, m_hAxes)) {
        Host().OpenProjectFile(kAxisDoc + t.GetItemData(item), emFileEtherCAT);
        return emOpenAxis;
    }
    if (IsEntryOf(item, m_hGroups)) {
        Host().OpenProjectFile(kGroupDoc + t.GetItemData(item), emFileEtherCAT);
        return emOpenGroup;
    }
    // The axis and group nodes open nothing themselves (a double click folds their entries);
    // an empty one says how its first entry is added.
    if (item && (item == m_hAxes || item == m_hGroups) && !t.ItemHasChildren(item)) {
        const bool axes = item == m_hAxes;
        const QString text = axes ? QStringLiteral("还没有轴。请在“%1”的右键菜单中选择“%2”。")
                                  : QStringLiteral("还没有轴组。请在“%1”的右键菜单中选择“%2”。");
        AfxMessageBox(g_DialogText(text).arg(t.GetItemText(item), g_PlainMenuText(g_LoadString(axes ? ID_AXIS_ADD : ID_AXIS_GROUP_ADD))),
                      MB_OK | MB_ICONINFORMATION);
    }
    return CWorkSpaceTreeCtrl::emOpenNothing;
}

// ---- commands ------------------------------------------------------------------------------

void CEtherCATTreeSection::RegisterCommands()
{
    // Commands enabled this way can arrive with nothing suitable selected or no configuration, so
    // their handlers check that themselves.
    auto always = [](CCmdUI& ui) { ui.Enable(true); };
    auto axisOrGroupSelected = [this] {
        HTREEITEM s = Tree().GetSelectedItem();
        return IsEntryOf(s, m_hAxes) || IsEntryOf(s, m_hGroups);
    };
    OnCommand(ID_ETHERCAT_ADD_DEVICE, [this] { OnAddDevice(); });
    OnUpdate(ID_ETHERCAT_ADD_DEVICE, always);
    OnCommand(ID_ETHERCAT_DELETE_ALL, [this] { OnDeleteAllSlaves(); });
    OnUpdate(ID_ETHERCAT_DELETE_ALL, always);
    OnCommand(ID_ITEM_MOVE_UP, [this] { OnMoveSlave(-1); });
    // The row with data 0 is the first slave and has nowhere to go up to.
    OnUpdate(ID_ITEM_MOVE_UP, [this](CCmdUI& ui) {
        HTREEITEM s = SelectedEntryOf(m_hSlaves);
        ui.Enable(s && Tree().GetItemData(s) != 0);
    });
    OnCommand(ID_ITEM_MOVE_DOWN, [this] { OnMoveSlave(+1); });
    OnUpdate(ID_ITEM_MOVE_DOWN, [this](CCmdUI& ui) {
        HTREEITEM s = SelectedEntryOf(m_hSlaves);
        ui.Enable(s && Tree().GetNextSiblingItem(s) != nullptr);
    });
    // Only the position is remembered, not the slave's settings: a later paste duplicates the
    // slave as it is configured then. Copying without a slave selected clears the mark.
    OnCommand(ID_ITEM_COPY, [this] {
        HTREEITEM s = SelectedEntryOf(m_hSlaves);
        m_nCopiedSlave = s ? Tree().GetItemData(s) : -1;
    });
    OnUpdate(ID_ITEM_COPY, always);
    OnCommand(ID_ITEM_PASTE, [this] { OnPasteSlave(); });
    OnUpdate(ID_ITEM_PASTE, [this](CCmdUI& ui) { ui.Enable(SelectedEntryOf(m_hSlaves) && m_nCopiedSlave != -1); });
    OnCommand(ID_ITEM_DELETE, [this] { OnDeleteSlave(); });
    OnUpdate(ID_ITEM_DELETE, always);

    // The axes' and the groups' lists have the same commands; copy takes an entry of either.
    using C = CEtherCATTreeSection;
    // One row of this table describes a list by its command ids and by pointers to the members
    // that handle them, so the loop below registers axes and groups with the same code.
    struct List {
        UINT add, deleteAll, copy, paste, del;
        int C::*copied;
        void (C::*onAdd)();
        void (C::*onDeleteAll)();
        void (C::*onPaste)();
        void (C::*onDelete)();
    };
    for (const List& l : {List{ID_AXIS_ADD, ID_AXIS_DELETE_ALL, ID_AXIS_COPY, ID_AXIS_PASTE, ID_AXIS_DELETE, &C::m_nCopiedAxis,
                               &C::OnAddAxis, &C::OnDeleteAllAxes, &C::OnPasteAxis, &C::OnDeleteAxis},
                          List{ID_AXIS_GROUP_ADD, ID_AXIS_GROUP_DELETE_ALL, ID_AXIS_GROUP_COPY, ID_AXIS_GROUP_PASTE,
                               ID_AXIS_GROUP_DELETE, &C::m_nCopiedGroup, &C::OnAddGroup, &C::OnDeleteAllGroups,
                               &C::OnPasteGroup, &C::OnDeleteGroup}}) {
        // The member pointers are captured by value, because the table is a temporary that is gone
        // after the loop while the handlers stay registered.
        OnCommand(l.add, [this, f = l.onAdd] { (this->*f)(); });
        OnUpdate(l.add, always);
        OnCommand(l.deleteAll, [this, f = l.onDeleteAll] { (this->*f)(); });
        OnUpdate(l.deleteAll, always);
        OnCommand(l.copy, [this, axisOrGroupSelected, copied = l.copied] {
            this->*copied = axisOrGroupSelected() ? Tree().GetItemData(Tree().GetSelectedItem()) : -1;
        });
        OnUpdate(l.copy, always);
        OnCommand(l.paste, [this, f = l.onPaste] { (this->*f)(); });
        OnUpdate(l.paste, [this, axisOrGroupSelected, copied = l.copied](CCmdUI& ui) {
            ui.Enable(axisOrGroupSelected() && this->*copied != -1);
        });
        OnCommand(l.del, [this, f = l.onDelete] { (this->*f)(); });
        OnUpdate(l.del, always);
    }
}

// ---- list helpers --------------------------------------------------------------------------

bool CEtherCATTreeSection::LoadWithRoom(HTREEITEM list, tagEtherCATMaster& cfg)
{
    if (!list || !Load(cfg))
        return false;
    // Any list other than the axes is measured as the groups, so do not call this for slaves;
    // OnPasteSlave makes its own check.
    const bool full = list == m_hAxes ? cfg.m_arrAxis.size() >= size_t(tagEtherCATMaster::nMaxAxes)
                                      : cfg.m_arrGroup.size() >= size_t(tagEtherCATMaster::nMaxGroups);
    if (full)
        AfxMessageBox(IDS_MAXIMUM_REACHED, MB_OK);
    return !full;
}

// Adds a single row without a rebuild, so the copy mark survives and the same axis or group can be
// pasted again. A paste selects its new row, while a plain add only unfolds the list.
HTREEITEM CEtherCATTreeSection::AppendEntry(HTREEITEM list, const QString& label, int data, bool select)
{
    HTREEITEM h = Tree().InsertItem(label, kEntryImage, list);
    Tree().SetItemData(h, data);
    if (select)
        Tree().SelectItem(h);
    else
        Tree().Expand(list, TVE_EXPAND);
    return h;
}

// Returns the row to delete, or null if nothing is selected, there is no configuration or the user
// cancels. On success cfg and number are filled for the caller, which does the deleting.
HTREEITEM CEtherCATTreeSection::ConfirmDelete(HTREEITEM list, tagEtherCATMaster& cfg, int& number)
{
    HTREEITEM s = SelectedEntryOf(list);
    if (!s || Tree().GetItemData(s) == -1 || !Load(cfg))
        return nullptr;
    number = Tree().GetItemData(s);
    // An axis's question also names the groups that lose it.
    const QString title = Tree().GetItemText(s);
    return AfxMessageBox(list == m_hAxes ? ecatlib::DeleteAxisQuestion(cfg, number, title) : g_FormatText(T("确认删除轴组“%s”？"), {title}),
                         MB_OKCANCEL) == IDOK
               ? s
               : nullptr;
}

// On a confirmed question it closes the documents of the whole list but deletes nothing: the
// caller removes the entries from cfg and stores it.
bool CEtherCATTreeSection::ConfirmDeleteAll(HTREEITEM list, tagEtherCATMaster& cfg)
{
    if (!Load(cfg))
        return false;
    // The question names what goes: the axes or groups by their titles, as the tree shows them.
    QStringList titles;
    if (list == m_hAxes)
        for (const auto& a : cfg.m_arrAxis)
            titles << g_AxisTitle(a);
    else if (list != m_hSlaves)
        for (const auto& g : cfg.m_arrGroup)
            titles << g_GroupTitle(g.m_wGroupNo);
    const QString names = titles.join(g_GetStringLanguage() == 1033 ? QStringLiteral(", ") : QStringLiteral("、"));
    // Slaves have a question of their own, so titles stays empty for them. An empty axis or group
    // list gets the general question, as there are no names to put into the brackets.
    const QString question = list == m_hSlaves ? ecatlib::DeleteAllSlavesQuestion(cfg)
                             : titles.isEmpty() ? g_LoadString(IDS_DELETE_ALL_QUESTION)
                             : list == m_hAxes  ? g_FormatText(T("确认删除全部轴（%s）？"), {names})
                                                : g_FormatText(T("确认删除全部轴组（%s）？"), {names});
    if (AfxMessageBox(question, MB_OKCANCEL) != IDOK)
        return false;
    std::vector<int> docs;
    if (list == m_hSlaves)
        for (size_t i = 0; i < cfg.m_arrSlave.size(); ++i)
            docs.push_back(kSlaveDoc + int(i));
    else if (list == m_hAxes)
        for (const auto& a : cfg.m_arrAxis)
            docs.push_back(kAxisDoc + a.m_wAxisNo);
    else
        for (const auto& g : cfg.m_arrGroup)
            docs.push_back(kGroupDoc + g.m_wGroupNo);
    for (int id : docs)
        Host().CloseDocWindow(id);
    // With nothing to delete the answer is false even after OK, so the caller does not store and
    // the project is not marked as modified.
    return !docs.empty();
}

// ---- slaves --------------------------------------------------------------------------------

void CEtherCATTreeSection::CloseDocWindow(int id) { Host().CloseDocWindow(id); }

void CEtherCATTreeSection::SwapDocIds(int a, int b) { Host().SwapDocIds(a, b); }

// Does no Store because it serves changes already made in the system block's master, as by the
// add-device dialog. What is left is to mark the project modified and show the new network.
void CEtherCATTreeSection::NetworkChanged()
{
    SetModified();
    BuildSlaveEntries();
    RefreshAxisDocs(0);
}

void CEtherCATTreeSection::OnAddDevice()
{
    // The dialog edits the system block's master itself: every change is kept at once.
    if (tagSysBlockInfo* info = SysBlockInfo())
        m_pDialogs->RunEthercatAddDevDlg(info->m_ethercat, *this);
}

void CEtherCATTreeSection::OnDeleteAllSlaves()
{
    tagEtherCATMaster cfg;
    if (!ConfirmDeleteAll(m_hSlaves, cfg))
        return;
    // The slave documents were closed during the confirmation, so only the axis documents remain
    // to be refreshed.
    cfg.DeleteAllSlaves();
    Store(cfg);
    RefreshAxisDocs(0);
    BuildSlaveEntries();
}

void CEtherCATTreeSection::OnMoveSlave(int delta)
{
    HTREEITEM s = SelectedEntryOf(m_hSlaves);
    tagEtherCATMaster cfg;
    if (!s || !Load(cfg))
        return;
    // Gets this section as host so that the ids of open documents can follow the slaves. The
    // result is the slave's new position, or negative if it was not moved, in which case nothing
    // is stored.
    const int b = g_MoveSlaveWithDocs(cfg, Tree().GetItemData(s), delta, *this);
    if (b < 0)
        return;
    Store(cfg);
    RefreshAxisDocs(0);
    BuildSlaveEntries();
    // The rebuild replaced the rows, so s is no longer valid and the moved slave is found again by
    // its new position. Keeping it selected allows moving it several steps in a row.
    for (HTREEITEM h : Tree().GetChildren(m_hSlaves))
        if (Tree().GetItemData(h) == b)
            Tree().SelectItem(h);
}

void CEtherCATTreeSection::OnPasteSlave()
{
    tagEtherCATMaster cfg;
    // The mark is compared with the present size before it is used as an index into the slaves.
    if (m_nCopiedSlave == -1 || !Load(cfg) || m_nCopiedSlave >= int(cfg.m_arrSlave.size()))
        return;
    if (int(cfg.m_arrSlave.size()) >= tagEtherCATMaster::nMaxSlaves) {
        AfxMessageBox(IDS_MAXIMUM_REACHED, MB_OK);
        return;
    }
    cfg.PasteSlave(m_nCopiedSlave);
    Store(cfg);
    RefreshAxisDocs(0);
    BuildSlaveEntries();
    // Selects the last row as the pasted slave. The rebuild has cleared the copy mark, so another
    // paste needs a new copy first.
    Tree().SelectItem(Tree().GetChildren(m_hSlaves).back());
}

void CEtherCATTreeSection::OnDeleteSlave()
{
    HTREEITEM s = SelectedEntryOf(m_hSlaves);
    tagEtherCATMaster cfg;
    if (!s || !Load(cfg))
        return;
    const int i = Tree().GetItemData(s);
    if (i < 0 || i >= int(cfg.m_arrSlave.size()))
        return;
    if (AfxMessageBox(ecatlib::DeleteSlaveQuestion(cfg, i, Tree().GetItemText(s)), MB_OKCANCEL) != IDOK)
        return;
    // Deletes from the local copy and handles the documents through this host in one step; the
    // tree is rebuilt only after the result is stored.
    g_DeleteSlaveWithDocs(cfg, i, *this);
    Store(cfg);
    RefreshAxisDocs(0);
    BuildSlaveEntries();
}

// ---- axes and groups -----------------------------------------------------------------------

void CEtherCATTreeSection::OnAddAxis()
{
    tagEtherCATMaster cfg;
    if (!LoadWithRoom(m_hAxes, cfg))
        return;
    const int number = cfg.AddAxis();
    Store(cfg);
    // The label is made from the new axis in the local copy, looked up by the number AddAxis
    // returned.
    AppendEntry(m_hAxes, AxisLabel(*cfg.FindAxis(number)), number, false);
    RefreshAxisDocs(0);
    RefreshGroupDocs();
}

void CEtherCATTreeSection::OnPasteAxis()
{
    tagEtherCATMaster cfg;
    if (m_nCopiedAxis == -1 || !LoadWithRoom(m_hAxes, cfg))
        return;
    const tagEtherCATAxis* source = cfg.FindAxis(m_nCopiedAxis);
    if (!source)
        return;
    // Read before PasteAxis, since source points into the axis list that the paste extends and
    // must not be used afterwards.
    const bool groupable = source->IsMotionAxis();
    const int number = cfg.PasteAxis(m_nCopiedAxis);
    Store(cfg);
    AppendEntry(m_hAxes, AxisLabel(*cfg.FindAxis(number)), number, true);
    RefreshAxisDocs(0);
    // Group documents are refreshed only for a motion axis; a copy of any other kind leaves them
    // alone.
    if (groupable)
        RefreshGroupDocs();
}

void CEtherCATTreeSection::OnDeleteAxis()
{
    tagEtherCATMaster cfg;
    int number = -1;
    HTREEITEM s = ConfirmDelete(m_hAxes, cfg, number);
    if (!s)
        return;
    // Closed while its id still belongs to an existing axis.
    Host().CloseDocWindow(kAxisDoc + number);
    const tagEtherCATAxis* axis = cfg.FindAxis(number);
    // The kind has to be read before DeleteAxis, after which the pointer no longer refers to this
    // axis.
    const bool groupable = axis && axis->IsMotionAxis();
    cfg.DeleteAxis(number);
    RefreshAxisDocs(kAxisDoc + number);
    Store(cfg);
    if (groupable)
        RefreshGroupDocs();
    Tree().DeleteItem(s);
    // Cleared because the copied axis may be the one just deleted; a later paste then does
    // nothing.
    m_nCopiedAxis = -1;
}

void CEtherCATTreeSection::OnDeleteAllAxes()
{
    tagEtherCATMaster cfg;
    if (!ConfirmDeleteAll(m_hAxes, cfg))
        return;
    cfg.DeleteAllAxes();
    Store(cfg);
    // The groups can lose members with the axes, so their documents are refreshed. The axis
    // documents are already closed.
    RefreshGroupDocs();
    BuildAxisEntries();
}

void CEtherCATTreeSection::OnAddGroup()
{
    tagEtherCATMaster cfg;
    if (!LoadWithRoom(m_hGroups, cfg))
        return;
    const int number = cfg.AddGroup();
    Store(cfg);
    AppendEntry(m_hGroups, g_GroupTitle(number), number, false);
    RefreshGroupDocs();
}

void CEtherCATTreeSection::OnPasteGroup()
{
    tagEtherCATMaster cfg;
    if (m_nCopiedGroup == -1 || !LoadWithRoom(m_hGroups, cfg))
        return;
    const int number = cfg.PasteGroup(m_nCopiedGroup);
    // A negative number means that no group was pasted. Returning before Store leaves the project
    // unmodified and adds no row.
    if (number < 0)
        return;
    Store(cfg);
    AppendEntry(m_hGroups, g_GroupTitle(number), number, true);
    RefreshGroupDocs();
}

void CEtherCATTreeSection::OnDeleteGroup()
{
    tagEtherCATMaster cfg;
    int number = -1;
    HTREEITEM s = ConfirmDelete(m_hGroups, cfg, number);
    if (!s)
        return;
    Host().CloseDocWindow(kGroupDoc + number);
    cfg.DeleteGroup(number);
    Store(cfg);
    Tree().DeleteItem(s);
    m_nCopiedGroup = -1;
    RefreshGroupDocs();
}

void CEtherCATTreeSection::OnDeleteAllGroups()
{
    tagEtherCATMaster cfg;
    if (!ConfirmDeleteAll(m_hGroups, cfg))
        return;
    cfg.DeleteAllGroups();
    Store(cfg);
    BuildGroupEntries();
}

// Only axes can be renamed; for other items false keeps the editor from opening.
bool CEtherCATTreeSection::BeginRename(HTREEITEM item, const QString& label, QString& editorText)
{
    if (!IsEntryOf(item, m_hAxes))
        return false;
    // The editor shows the name part of "Axis3_Feed".
    const qsizetype at = label.indexOf(u'_');
    // The cut is at the first underscore, so a name may contain more of them: "Axis3_Feed_2" is
    // edited as "Feed_2". A label without one starts with an empty editor.
    editorText = at < 0 ? QString() : label.mid(at + 1);
    return true;
}

// Returns the title of the axis that already uses the name, or an empty string if it is free. Case
// is ignored, and the numbered titles of other axes count as taken too, so axis 5 cannot be called
// "axis3" while axis 3 exists. An empty name is free for any number of axes.
QString CEtherCATTreeSection::AxisNameTakenBy(const tagEtherCATMaster& cfg, int axisNo, const QString& name)
{
    if (name.isEmpty())
        return {};
    for (const tagEtherCATAxis& a : cfg.m_arrAxis)
        if (a.m_wAxisNo != axisNo &&
            (a.m_strText.compare(name, Qt::CaseInsensitive) == 0 || g_AxisTitle(a.m_wAxisNo).compare(name, Qt::CaseInsensitive) == 0))
            return g_AxisTitle(a);
    return {};
}

// The result is false on all paths; whether the name was refused is told by restart, which asks
// for the editor to be opened again. A refused name changes neither the label nor the
// configuration.
bool CEtherCATTreeSection::EndRename(HTREEITEM item, const QString& savedLabel, const QString& typed, bool& restart)
{
    restart = false;
    tagEtherCATMaster cfg;
    const int axisNo = Tree().GetItemData(item);
    // Two axes of one name could not be told apart where the name stands for the axis.
    if (axisNo != -1 && Load(cfg))
        if (const QString other = AxisNameTakenBy(cfg, axisNo, typed); !other.isEmpty()) {
            projtree::Say(IDS_TREE_NAME_REFUSED, {typed, g_FormatText(T("轴 %s 已使用这个名称"), {other})});
            restart = true;
            return false;
        }
    const qsizetype at = savedLabel.indexOf(u'_');
    // Keeps the numbered part and replaces the rest: "Axis3_Feed" with "Lift" typed becomes
    // "Axis3_Lift", and with nothing typed it becomes "Axis3".
    QString label = at < 0 ? savedLabel : savedLabel.left(at);
    if (!typed.isEmpty())
        label += u'_' + typed;
    Tree().SetItemText(item, label);
    if (axisNo != -1 && Load(cfg))
        if (tagEtherCATAxis* a = cfg.FindAxis(axisNo)) {
            // Changes the axis inside the local copy, so the new name takes effect only with the
            // Store that follows.
            a->m_strText = typed;
            Store(cfg);
            RefreshAxisDocs(0);   // its open document takes the new name
        }
    return false;   // the editor's own change is rejected: the label was set here
}

void g_RegisterEtherCATTreeSection(CServiceRegistry& services)
{
    // The factory runs when a tree asks for its section, which then gets dialogs of its own. It
    // holds the registry by reference, so the registry must still exist at that time.
    g_RegisterProjTreeSection(services, [&services](CWorkSpaceTreeCtrl& tree) {
        return std::make_unique<CEtherCATTreeSection>(tree, std::make_unique<CAppEtherCATDialogs>(services));
    });
}
