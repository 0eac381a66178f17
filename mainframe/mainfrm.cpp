#include "mainframe/mainfrm.h"
#include "app/mdidocbase.h"
#include "app/strovikapp.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/menuresource.h"
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>

namespace {
// Shows one document's view inside an MDI window and forgets the view when the window closes.
class CDocWindow : public QMdiSubWindow {
public:
    CDocWindow(CDocument* doc, CView* view) : m_doc(doc)
    {
        setWidget(view);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    CDocument* Document() const { return m_doc; }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (m_doc && !m_closingFromDocument) {
            if (!m_doc->SaveModified()) {
                e->ignore();
                return;
            }
            m_closingFromDocument = true;
            CDocument* doc = m_doc;
            m_doc = nullptr;
            doc->OnCloseDocument();
        }
        QMdiSubWindow::closeEvent(e);
    }

public:
    bool m_closingFromDocument = false;

private:
    CDocument* m_doc;
};
}

static void InitMenuResources() { Q_INIT_RESOURCE(mainframe_menus); }

CMainFrame::CMainFrame()
{
    InitMenuResources();
    setObjectName(QStringLiteral("MainFrame"));
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setViewMode(QMdiArea::TabbedView);
    m_pMdiArea->setTabsClosable(true);
    m_pMdiArea->setTabsMovable(true);
    m_pMdiArea->setDocumentMode(true);
    setCentralWidget(m_pMdiArea);
    statusBar()->setSizeGripEnabled(false);
    setWindowTitle(g_LoadString(57344));
    resize(1024, 720);
    CDocTemplate::SetFrameHost(this);

    // Commands go to the active view, its document, the main frame and the application.
    m_router.SetChain([this] {
        std::vector<CCmdTarget*> chain;
        if (CView* v = GetActiveView())
            chain.push_back(v);
        if (CDocument* d = GetActiveDocument())
            chain.push_back(d);
        chain.push_back(this);
        chain.push_back(AfxGetApp());
        return chain;
    });
    m_pActions = new CCommandActions(&m_router, this);
    OnCommand(57665, [this] { close(); });  // exit
    OnUpdate(57665, [this](CCmdUI& ui) { ui.Enable(m_nPendingTask == 0); });
    for (UINT id = 32984; id <= 32988; ++id) {
        OnCommand(id, [id] {
            if (CStrovikApp* app = AfxGetApp())
                app->SetAppLook(id);
        });
        OnUpdate(id, [id](CCmdUI& ui) { ui.SetRadio(AfxGetApp() && AfxGetApp()->GetAppLook() == id); });
    }
    RestoreWorkspaceState();
}

CMainFrame::~CMainFrame()
{
    if (CDocTemplate::GetFrameHost() == this)
        CDocTemplate::SetFrameHost(nullptr);
}

void CMainFrame::LoadNoProjectMenu()
{
    InstallMenu(128);
}

void CMainFrame::InstallMenu(UINT menuId)
{
    CMenuResource menus;
    if (!menus.LoadLanguage(QStringLiteral("quillet"), g_GetStringLanguage()))
        return;
    const CMenuNode* menu = menus.Find(menuId);
    if (!menu)
        return;
    m_pActions->BuildMenuBar(menuBar(), *menu);
    m_nMenuId = menuId;
}

void CMainFrame::RedrawAll()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        w->update();
}

CDocument* CMainFrame::GetActiveDocument() const
{
    auto* w = dynamic_cast<CDocWindow*>(m_pMdiArea->activeSubWindow());
    return w ? w->Document() : nullptr;
}

CView* CMainFrame::GetActiveView() const
{
    QMdiSubWindow* w = m_pMdiArea->activeSubWindow();
    return w ? qobject_cast<CView*>(w->widget()) : nullptr;
}

QMdiSubWindow* CMainFrame::FindWindow(CDocument* doc) const
{
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
        if (auto* dw = dynamic_cast<CDocWindow*>(w); dw && dw->Document() == doc)
            return w;
    return nullptr;
}

QWidget* CMainFrame::AddDocumentWindow(CDocTemplate*, CDocument* doc, CView* view)
{
    auto* w = new CDocWindow(doc, view);
    m_pMdiArea->addSubWindow(w);
    w->setWindowTitle(doc->GetTitle());
    w->showMaximized();
    return w;
}

void CMainFrame::CloseDocumentWindows(CDocument* doc)
{
    while (QMdiSubWindow* w = FindWindow(doc)) {
        auto* dw = static_cast<CDocWindow*>(w);
        dw->m_closingFromDocument = true;
        w->close();
    }
}

void CMainFrame::SetDocumentWindowTitle(CDocument* doc, const QString& title)
{
    if (QMdiSubWindow* w = FindWindow(doc))
        w->setWindowTitle(title);
}

void CMainFrame::CloseDocWindow(int fileId)
{
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
        if (auto* dw = dynamic_cast<CDocWindow*>(w))
            if (auto* d = qobject_cast<CMDIDocBase*>(dw->Document()); d && d->GetFileID() == fileId)
                d->OnCloseDocument();
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (m_nPendingTask != 0) {
        e->ignore();
        return;
    }
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList()) {
        auto* dw = dynamic_cast<CDocWindow*>(w);
        if (dw && dw->Document() && !dw->Document()->SaveModified()) {
            e->ignore();
            return;
        }
    }
    // Every document was asked; now they all close without asking again.
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
        if (auto* dw = dynamic_cast<CDocWindow*>(w); dw && dw->Document())
            dw->Document()->OnCloseDocument();
    SaveWorkspaceState();
    e->accept();
}

void CMainFrame::SaveWorkspaceState()
{
    const QString key = CRegistry::WorkspaceKey() + QStringLiteral("\\MainFrame");
    CRegistry::SetBinary(key, QStringLiteral("Geometry"), saveGeometry());
    CRegistry::SetBinary(key, QStringLiteral("State"), saveState());
    CRegistry::SetDword(CRegistry::WorkspaceKey() + QStringLiteral("\\BCGToolbarParameters"), QStringLiteral("Version"), 1);
}

void CMainFrame::RestoreWorkspaceState()
{
    const QString key = CRegistry::WorkspaceKey() + QStringLiteral("\\MainFrame");
    const QByteArray geometry = CRegistry::GetBinary(key, QStringLiteral("Geometry"));
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QByteArray state = CRegistry::GetBinary(key, QStringLiteral("State"));
    if (!state.isEmpty())
        restoreState(state);
}
