/*
 * Joins a tree model and its widget view in a dock pane. Keys, double-clicks and drags arrive at
 * the view and go through callbacks to the tree, which asks a host for the bound model, the
 * queryers and the active document. Without a host from the caller, the pane makes one that
 * answers from the running application. Icons are looked up by the kind stored in the pane, so a
 * refill sets the kind and fills the tree before it rebuilds the view.
 */
#include "app/panes/instructionbar.h"
#include "app/framesvc.h"
#include "app/panes/instructiontree.h"
#include "app/mdidocbase.h"
#include "app/project/projcenter.h"
#include "app/panes/projecttreeview.h"
#include "app/strovikapp.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/strings.h"
#include "resources/icons/iconset.h"
#include "resources/quillet_ids.h"
#include <QKeyEvent>

namespace {
// The tree in the running environment: the application's bound model and project, and the
// main window's active document.
class CAppInstructionTreeHost : public IInstructionTreeHost {
public:
    // Null without an application; the tree then stays empty after its fill has cleared it.
    IInstructionQueryer* InstructionQueryer() override { return AfxGetApp() ? AfxGetApp()->GetInstructionQueryer() : nullptr; }
    QString ModelName() override
    {
        QString model;
        if (AfxGetApp())
            AfxGetApp()->GetPLCModel(model);
        return model;
    }
    ISpecModalQueryer* CreateSpecModalQueryer() override
    {
        CStrovikApp* app = AfxGetApp();
        if (!app || !app->GetProjCenter())
            return nullptr;
        // The caller owns the result and must release it. The library path comes from the project
        // center, hence the check above.
        return IQueryerCreater().CreateSpecModalQueryer(app->GetProjCenter()->GetModelLibPath());
    }
    CMDIDocBase* ActiveDocument() override
    {
        CMainFrameServices* frame = AfxGetApp() ? AfxGetApp()->GetMainFrame() : nullptr;
        // The cast also gives null for an active document of another type, which the tree treats
        // like having no document.
        return frame ? qobject_cast<CMDIDocBase*>(frame->GetActiveDocument()) : nullptr;
    }
    void FocusActiveChild() override
    {
        if (CMainFrameServices* frame = AfxGetApp() ? AfxGetApp()->GetMainFrame() : nullptr)
            frame->FocusActiveChild();
    }
    void ShowHelpKeyword(const QString& keyword) override
    {
        if (AfxGetApp())
            AfxGetApp()->ShowHelp(keyword);
    }
};
}  // namespace

// The tree keeps a reference to the host, so a host passed in must outlive the pane. The own host
// is declared before the tree in the class and is therefore ready when the tree is built.
CInstructionBar::CInstructionBar(QWidget* parent, IInstructionTreeHost* host)
    : QDockWidget(parent),
      m_pOwnHost(host ? nullptr : std::make_unique<CAppInstructionTreeHost>()),
      m_pTree(new CInstructionTreeCtrl(host ? *host : *m_pOwnHost)),
      m_pView(nullptr)
{
    setObjectName(QStringLiteral("InstructionBar"));
    setWindowTitle(g_LoadString(IDS_PANE_INSTRUCTIONS));
    m_pView = new CTreeCtrlView(m_pTree, this);
    m_pView->setObjectName(QStringLiteral("1"));
    m_pView->setContextMenuPolicy(Qt::NoContextMenu);   // right-clicks do nothing
    // The images of the kind shown: ladder symbols, SFC elements, modules; groups as folders.
    m_pView->iconOf = [this](int image) { return g_InstructionTreeIcon(m_nKind, image); };
    // The item passed is ignored: the tree acts on its own selection.
    m_pView->onDoubleClick = [this](HTREEITEM) { m_pTree->DoubleClick(); };
    m_pView->onKey = [this](QKeyEvent* e) {
        switch (e->key()) {
        case Qt::Key_Up: return m_pTree->HandleKey(CInstructionTreeCtrl::KeyUp);
        case Qt::Key_Down: return m_pTree->HandleKey(CInstructionTreeCtrl::KeyDown);
        case Qt::Key_Return:
        case Qt::Key_Enter: return m_pTree->HandleKey(CInstructionTreeCtrl::KeyEnter);
        case Qt::Key_F1: return m_pTree->ShowHelp();
        default: return false;
        }
    };
    m_pView->onBeginDrag = [this](HTREEITEM item) { return m_pTree->BeginDrag(item); };
    m_pView->onDragMove = [this](const QPoint& p) { return m_pTree->DragMove(p.x(), p.y()); };
    m_pView->onDrop = [this](const QPoint& p) { m_pTree->Drop(p.x(), p.y()); };
    m_pView->onCancelDrag = [this] { m_pTree->CancelDrag(); };
    setWidget(m_pView);
    resize(160, 200);
}

CInstructionBar::~CInstructionBar()
{
    delete m_pView;   // the view listens to the tree: it goes first
    m_pView = nullptr;
    // The tree goes before the own host, which is a member and is destroyed after this body.
    delete m_pTree;
}

void CInstructionBar::ShowInstructions(int kind)
{
    // Painting is held back until the tree, caption, icon and view agree on the new kind.
    setUpdatesEnabled(false);
    m_nKind = kind;
    m_pTree->Fill(kind);
    setWindowTitle(g_LoadString(kind == emTreeModules ? IDS_MODULE_TREE : IDS_PANE_INSTRUCTIONS));
    // The first image of the list loaded is also the pane's icon.
    setWindowIcon(g_InstructionTreeIcon(kind, 0));
    m_pView->Rebuild();
    setUpdatesEnabled(true);
}

void CInstructionBar::ClearTree()
{
    m_pTree->DeleteAllItems();
    m_nKind = 0;
    // An empty pane is the instruction pane again: the module tree went with what it showed.
    setWindowTitle(g_LoadString(IDS_PANE_INSTRUCTIONS));
    setWindowIcon(QIcon());
}
