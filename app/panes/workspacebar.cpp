#include "app/panes/workspacebar.h"
#include "app/panes/panemenus.h"
#include "app/projecttree/projecttree.h"
#include "app/projecttree/projecttreehost.h"
#include "app/projecttree/projtreesection.h"
#include "app/strovikapp.h"
#include "app/panes/projecttreeview.h"
#include "platform/core/strings.h"
#include "platform/widgets/menuresource.h"
#include "resources/icons/iconset.h"
#include "resources/quillet_ids.h"
#include <QKeyEvent>
#include <QMenu>

CWorkspaceBar::CWorkspaceBar(QWidget* parent) : QDockWidget(parent), m_pHost(std::make_unique<CAppProjTreeHost>())
{
    setObjectName(QStringLiteral("WorkspaceBar"));
    setWindowTitle(g_LoadString(IDS_PANE_PROJECT));
    CreateTree();
    resize(160, 200);
}

CWorkspaceBar::~CWorkspaceBar()
{
    delete m_pView;   // listens to the tree: goes first
    m_pView = nullptr;
}

void CWorkspaceBar::SetHost(std::unique_ptr<IProjTreeHost> host)
{
    delete m_pView;
    m_pView = nullptr;
    m_pTree.reset();
    m_pHost = std::move(host);
    m_bBuilt = false;
    CreateTree();
}

void CWorkspaceBar::CreateTree()
{
    // The configuration modules' sections, as registered with the application.
    CStrovikApp* app = AfxGetApp();
    m_pTree = std::make_unique<CWorkSpaceTreeCtrl>(m_pHost.get(), app ? app->Services().Get<CProjTreeSections>() : nullptr);
    m_pView = new CTreeCtrlView(m_pTree.get(), this);
    m_pView->setObjectName(QStringLiteral("1"));
    m_pView->iconOf = [](int image) { return g_ProjectTreeIcon(image); };
    setWindowIcon(g_ProjectTreeIcon(0));
    m_pView->onDoubleClick = [this](HTREEITEM item) {
        if (!m_pTree->DoubleClick(item) && item && m_pTree->ItemHasChildren(item))
            m_pTree->Expand(item, TVE_TOGGLE);
    };
    m_pView->onContextMenu = [this](const QPoint& p, bool byKeyboard) { ShowContextMenu(p, byKeyboard); };
    m_pView->onKey = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Delete)
            m_pTree->OnCmdMsg(ID_DELETE_FILE);   // the delete handler itself, also while its menu item is disabled
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
            // A held Enter opens nothing more than its first press did (the repeats of the one
            // that ended a rename open no item).
            if (e->isAutoRepeat())
                return true;
            if (HTREEITEM item = m_pTree->GetSelectedItem(); item && !m_pTree->EnterKey(item))
                m_pTree->Expand(item, TVE_TOGGLE);
            return true;
        }
        return false;
    };
    m_pTree->onStartLabelEdit = [this](HTREEITEM item, const QString& text) { m_pView->EditLabel(item, text); };
    m_pView->onEndLabelEdit = [this](HTREEITEM item, const QString& text) {
        bool restart = false;
        const QString path = m_pTree->GetItemPath(item);
        m_pTree->SelectItem(item);
        m_pTree->EndRename(text, restart);
        if (restart) {
            // The refused rename starts again on its item once the box has gone, also when a
            // click chose another item meanwhile; the item is found again by its place, as the
            // tree may have been made anew (or closed with its project) since. The editor holds
            // the refused text to be mended, so that the keys that follow stay with the rename
            // (Enter says the refusal again) and never reach the item or a window it opens.
            QMetaObject::invokeMethod(
                m_pView,
                [this, path, text] {
                    HTREEITEM again = m_pTree->FindItemByPath(path);
                    QString editorText;
                    // A pane hidden meanwhile (closed, or being floated) cannot give an editor
                    // the keys: the rename ends there with its one box, the label as it was.
                    if (!again || m_pView->IsEditingLabel() || !m_pView->isVisible())
                        return;
                    m_pTree->SelectItem(again);
                    if (m_pTree->BeginRename(editorText))
                        m_pView->EditLabel(again, text, true);
                },
                Qt::QueuedConnection);
        }
        return !restart;
    };
    setWidget(m_pView);
}

void CWorkspaceBar::ShowProject()
{
    if (!m_bBuilt) {
        m_pTree->Build();
        m_bBuilt = true;
    }
    m_pTree->Refresh();
}

void CWorkspaceBar::ClearTree()
{
    m_pTree->Clear();
    m_bBuilt = false;
}

BOOL CWorkspaceBar::RefreshProgramNodes(int fileId, int rebuild)
{
    m_pTree->SetNoteRefresh(fileId, rebuild);
    m_pTree->Refresh();
    return m_pHost->IsProjectOpen();
}

void CWorkspaceBar::RefreshFileNode(int fileId)
{
    if (m_bBuilt)
        m_pTree->RefreshFileNode(fileId);
}

void CWorkspaceBar::RefreshEtherCATNodes()
{
    m_pTree->RefreshSectionEntries();
}

void CWorkspaceBar::ShowContextMenu(const QPoint& globalPos, bool byKeyboard)
{
    const bool hasPoint = !byKeyboard;
    HTREEITEM under = hasPoint ? m_pView->ItemAt(m_pView->viewport()->mapFromGlobal(globalPos)) : nullptr;
    const UINT menuId = m_pTree->ContextMenuFor(under, hasPoint);
    if (!menuId)
        return;
    void (*prepare)(CMenuNode&) = nullptr;
    if (menuId == IDR_MENU_TREE_CAM_CHANNEL && m_pTree->ModelValue("CamModelSuppert") == 2)
        prepare = [](CMenuNode& popup) {
            if (popup.items.size() > 1)
                popup.items.erase(popup.items.begin() + 1);   // no cam type for dynamic configurations
        };
    QMenu* menu = g_BuildPaneMenu(menuId, m_pTree.get(), this, prepare);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (byKeyboard)
        g_PopupFromKeyboard(menu, globalPos);
    else
        menu->popup(globalPos);
}
