/*
 * Shows a CAN node in the project tree for models with a CAN port, and opens, adds or deletes the
 * CANopen configuration beneath it. The settings live in the system block's m_canopen bytes: Build
 * derives the tree from them, and the commands change tree and bytes together. m_hCan ties this
 * together, since menus, commands and opening recognise their item by comparing it, or its parent,
 * with that handle. The classes at the top connect the dialogs to the application's services, and
 * the two functions at the end register the section and the module editor.
 */
#include "config/canopen/tree/canopentree.h"
#include "config/canopen/old/oldsheetdlg.h"
#include "config/canopen/port/canportdlg.h"
#include "app/commmoduleeditor.h"
#include "extlib/fieldbus/edslibrary.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/queryer/queryer.h"
#include "app/project/filerecord.h"
#include "app/projecttree/projecttree.h"
#include "app/projecttree/projecttreehost.h"
#include "extlib/fieldbus/canopenhead.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"

namespace {
// The older sheet's surroundings in the running application: the model's D range, the project's
// global variable table and its file.
class CAppOldCanOpenEnv : public IOldCanOpenEnv {
public:
    // Either service may be absent; each method checks its pointer and then answers false or null,
    // or does nothing.
    explicit CAppOldCanOpenEnv(const CServiceRegistry& services)
        : m_project(services.Get<IProjectService>()), m_queryers(services.Get<IQueryerService>())
    {
    }
    // Without a hardware queryer no D address counts as existing, whatever n is.
    bool DExists(int n) override
    {
        IHardwareQueryer* q = m_queryers ? m_queryers->HardwareQueryer() : nullptr;
        return q && q->IsElemIndexValid(QStringLiteral("D"), n);
    }
    CGVTList* GlobalTable() override
    {
        CDataManageCenter* dc = m_project ? m_project->DataCenter() : nullptr;
        return dc ? dc->GetGVTList() : nullptr;
    }
    // path is set before the outcome is known, so the caller has it after a failed save too;
    // without a project it comes back empty. SaveFile reports success by a nonzero result.
    bool SaveGlobalTable(QString& path) override
    {
        CGVTList* list = GlobalTable();
        path = m_project ? m_project->FilePathByType(3) : QString();
        return list && !path.isEmpty() && list->SaveFile(path) != 0;
    }
    void SetModified() override
    {
        if (m_project)
            m_project->SetDataModified();
    }

private:
    IProjectService* m_project;
    IQueryerService* m_queryers;
};

// The running application's dialogs.
class CAppCANopenDialogs : public ICANopenTreeDialogs {
public:
    explicit CAppCANopenDialogs(const CServiceRegistry& services) : m_services(services) {}
    void RunCanOpenDlg(QByteArray& stored, int canOnMain) override { g_RunCanPortDlg(stored, canOnMain); }
    // The environment lives only for this call, so the sheet must not keep a reference to it.
    void RunOldCanOpenSheet(QByteArray& stored) override
    {
        CAppOldCanOpenEnv env(m_services);
        g_RunOldCanOpenSheet(stored, env);
    }

private:
    // Held by reference, so the registry has to outlive the dialogs.
    const CServiceRegistry& m_services;
};

class CAppCanOpenModuleEditor : public ICanOpenModuleEditor {
public:
    explicit CAppCanOpenModuleEditor(const CServiceRegistry& services) : m_services(services) {}
    // Edits body in place and passes the dialog's result on unchanged. The environment and the EDS
    // folders are fetched anew on each call, so a change of project or folders between calls is
    // picked up.
    int EditCanOpenModule(QByteArray& body) override
    {
        CAppOldCanOpenEnv env(m_services);
        return g_RunOldCanOpenModule(body, env, g_EdsFolders());
    }

private:
    const CServiceRegistry& m_services;
};
}  // namespace

CCANopenTreeSection::CCANopenTreeSection(CWorkSpaceTreeCtrl& tree, std::unique_ptr<ICANopenTreeDialogs> dialogs)
    : CProjTreeSection(tree), m_pDialogs(std::move(dialogs))
{
    OnCommand(ID_CONFIG_ADD, [this] { OnAddConfig(); });
    // A node that already has a child is refused, which keeps it to one configuration. Protocol 2
    // is the master; with no system block the command stays disabled.
    OnUpdate(ID_CONFIG_ADD, [this](CCmdUI& ui) {
        HTREEITEM s = Tree().GetSelectedItem();
        const tagSysBlockInfo* info = SysBlockInfo();
        // Only a master has a configuration to add.
        ui.Enable(s && s == m_hCan && !Tree().ItemHasChildren(s) && info &&
                  canopenhead::GetProtocol(info->m_canopen, ModelValue("CanOnMain")) == 2);
    });
    OnCommand(ID_CONFIG_DELETE, [this] { OnDeleteConfig(); });
    OnUpdate(ID_CONFIG_DELETE, [this](CCmdUI& ui) {
        HTREEITEM s = Tree().GetSelectedItem();
        // m_hCan is tested before the comparison because it is null when the model has no CAN
        // node, and an item without a parent would then compare equal to it.
        ui.Enable(s && m_hCan && Tree().GetParentItem(s) == m_hCan);
    });
}

CCANopenTreeSection::~CCANopenTreeSection() = default;

void CCANopenTreeSection::Build(HTREEITEM comm)
{
    // Cleared first because the early return below would otherwise leave a handle from an earlier
    // build, which the other methods would go on comparing with.
    m_hCan = nullptr;
    const int canOnMain = ModelValue("CanOnMain");
    if (canOnMain != 1 && canOnMain != 2)
        return;
    m_hCan = AddTop(comm, QStringLiteral("CAN"), 18);
    const tagSysBlockInfo* info = SysBlockInfo();
    // The configuration item appears only if the stored bytes say so. Its icon and item data match
    // those in OnAddConfig, so a reloaded project shows the same item as a freshly added one.
    if (info && canopenhead::IsConfigured(info->m_canopen, canOnMain))
        Tree().SetItemData(Tree().InsertItem(g_LoadString(IDS_CANOPEN_CONFIGURATION), 26, m_hCan), -1);
}

// Returns 0 for an item outside this section.
UINT CCANopenTreeSection::MenuId(HTREEITEM item) const
{
    // The CAN node and its configuration share the ports' menu.
    return item && m_hCan && (item == m_hCan || Tree().GetParentItem(item) == m_hCan) ? UINT(IDR_MENU_TREE_COMM) : 0u;
}

// The return value tells which kind of item was opened, and it is the same whether or not a system
// block was there to edit.
int CCANopenTreeSection::Open(HTREEITEM item)
{
    if (item && item == m_hCan) {
        // Only a port the dialog changed is the project's to save: Cancel, also after a refused
        // value, and OK on the settings as they were leave it unmodified.
        if (tagSysBlockInfo* info = SysBlockInfo()) {
            // QByteArray shares its data until one side is written, so this copy costs little and
            // keeps the old bytes when the dialog changes the original.
            const QByteArray before = info->m_canopen;
            m_pDialogs->RunCanOpenDlg(info->m_canopen, ModelValue("CanOnMain"));
            if (info->m_canopen != before)
                SetModified();
        }
        return CWorkSpaceTreeCtrl::emOpenPort;
    }
    if (item && m_hCan && Tree().GetParentItem(item) == m_hCan) {
        // Generation 2 edits the network in a document window of the host; the others run the
        // older sheet directly on the stored bytes. No comparison follows here, as the sheet's
        // environment has its own SetModified to mark the project.
        if (Generation() == 2)
            Host().OpenProjectFile(kNetworkDoc, emFileCANopen);
        else if (tagSysBlockInfo* info = SysBlockInfo())
            m_pDialogs->RunOldCanOpenSheet(info->m_canopen);
        return emOpenCanopen;
    }
    return CWorkSpaceTreeCtrl::emOpenNothing;
}

void CCANopenTreeSection::OnAddConfig()
{
    HTREEITEM s = Tree().GetSelectedItem();
    tagSysBlockInfo* info = SysBlockInfo();
    if (s && s == m_hCan) {
        Tree().SetItemData(Tree().InsertItem(g_LoadString(IDS_CANOPEN_CONFIGURATION), 26, s), -1);
        // Expanding has to follow the insertion, since before it the node has no child to show.
        Tree().Expand(s, TVE_EXPAND);
        if (info)
            canopenhead::SetConfigured(info->m_canopen, Generation(), true);
    }
    SetModified();
}

// Removes the tree item, the configured flag and the stored slaves, so a configuration added again
// later does not bring the old slaves back. For generation 2 the window that Open may have opened
// is closed as well, because its network is gone.
void CCANopenTreeSection::OnDeleteConfig()
{
    HTREEITEM s = Tree().GetSelectedItem();
    tagSysBlockInfo* info = SysBlockInfo();
    if (s && m_hCan && Tree().GetParentItem(s) == m_hCan) {
        Tree().DeleteItem(s);
        if (info) {
            canopenhead::SetConfigured(info->m_canopen, Generation(), false);
            canopenhead::ClearSlaves(info->m_canopen);
        }
        if (Generation() == 2)
            Host().CloseDocWindow(kNetworkDoc);
    }
    SetModified();
}

void g_RegisterCANopenTreeSection(CServiceRegistry& services)
{
    // The factory runs later, when a tree is created, and captures the registry by reference; each
    // tree gets its own section and its own dialogs object.
    g_RegisterProjTreeSection(services, [&services](CWorkSpaceTreeCtrl& tree) {
        return std::make_unique<CCANopenTreeSection>(tree, std::make_unique<CAppCANopenDialogs>(services));
    });
}

void g_RegisterCANopenModuleEditor(CServiceRegistry& services)
{
    // The registry takes ownership of the editor, which in turn refers back to the registry to
    // find the services at each call.
    services.Provide<ICanOpenModuleEditor>(std::make_unique<CAppCanOpenModuleEditor>(services));
}
