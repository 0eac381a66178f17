#include "mainframe/mainfrm.h"
#include "platform/core/services.h"
#include "mainframe/dataregdlg.h"
#include "mainframe/plcdialogs.h"
#include "mainframe/plcupdatedlg.h"
#include "app/appservices.h"
#include "mainframe/findsheet.h"
#include "app/childframe.h"
#include "app/lvtpane.h"
#include "app/panes/instructionbar.h"
#include "app/panes/outputbar.h"
#include "app/dialogs/progexportdlg.h"
#include "app/panes/workspacebar.h"
#include "app/mdidocbase.h"
#include "app/project/projcenter.h"
#include "app/panes/smallcontrols.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/mainfrm_modem.h"
#include "mainframe/modemdlgs.h"
#include "mainframe/commreport.h"
#include "mainframe/splashwnd.h"
#include "platform/core/prompt.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/menuresource.h"
#include "resources/icons/iconset.h"
#include "resources/quillet_ids.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include "mainframe/tabgroups.h"
#include <QMdiArea>
#include <QTabBar>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>

namespace {
// Status bar indicators after the message pane, with their widths.
struct PaneDef {
    UINT id;
    int width;
};

}

static void InitMenuResources() { Q_INIT_RESOURCE(mainframe_menus); }

namespace {
// The local variable pane of a program window when it holds the keyboard focus, else null.
CView* FocusedLocalVarsPane(const CChildFrame* child)
{
    if (!child)
        return nullptr;
    for (QWidget* w = QApplication::focusWidget(); w && w != child; w = w->parentWidget())
        if (auto* v = dynamic_cast<CView*>(w))
            return child->isAncestorOf(v) && dynamic_cast<ILVTPane*>(v) ? v : nullptr;
    return nullptr;
}

class CMainFrameFactory : public IMainFrameFactory {
public:
    CMainFrameServices* CreateMainFrame() override { return new CMainFrame; }
};
}

void RegisterMainFrame(CStrovikApp& app) { app.Services().Provide<IMainFrameFactory>(std::make_unique<CMainFrameFactory>()); }

CMainFrame::CMainFrame() : m_pMonitBuffer(std::make_unique<CMonitElemBuffer>()), m_SerialInfo(g_InitialSerialInfo())
{
    InitMenuResources();
    setObjectName(QStringLiteral("MainFrame"));
    m_pMdiArea = new CMdiTabGroups(this);
    setCentralWidget(m_pMdiArea);
    setDockNestingEnabled(true);
    resize(1024, 720);
    // Template-made documents get their windows here.
    if (CStrovikApp* app = AfxGetApp())
        app->Services().Provide<CFrameHost>(this);

    // Commands go to the active view, its document, the child frame, the main frame and the application.
    m_router.SetChain([this] {
        std::vector<CCmdTarget*> chain;
        // The table the user works in below (the quick monitor page) takes the commands before
        // the window in front, as its context menu does: Force forces its selected rows.
        if (CView* pane = FocusedPaneView())
            chain.push_back(pane);
        // The local variables above a program take the commands in the program's place while
        // they hold the keyboard: Delete, Undo or Paste typed there never reach the program.
        if (CView* vars = FocusedLocalVarsPane(GetActiveChild()))
            chain.push_back(vars);
        else if (CView* v = GetActiveView())
            chain.push_back(v);
        if (CDocument* d = GetActiveDocument())
            chain.push_back(d);
        if (CChildFrame* c = GetActiveChild())
            chain.push_back(c);
        chain.push_back(this);
        if (CStrovikApp* app = AfxGetApp())
            chain.push_back(app);
        return chain;
    });
    m_pActions = new CCommandActions(&m_router, this);
    m_pActions->Action(ID_VIEW_ZOOM_TOOLBAR)->setText(g_LoadString(IDS_TOOLBAR_ZOOM));

    CreateToolBars();
    CreateStatusBar();
    CreatePanes();
    // The controller's USB link closes when its device is unplugged.
    m_usbWatch.deviceCount = [] { return CCommunicater::GetUSBCount(); };
    m_usbWatch.interfaceType = [] { return int(CCommunicater::GetInterface()); };
    m_usbWatch.closeLink = [] { CCommunicater::CloseCPPSerialPort(); };
    auto* usbTimer = new QTimer(this);
    connect(usbTimer, &QTimer::timeout, this, [this] { m_usbWatch.Poll(); });
    usbTimer->start(2000);
    RegisterCommands();
    // The find sheet's state lives as long as the window; its buttons send to the frame.
    m_pFindModel = std::make_unique<CFindReplaceModel>([this](int command, int scope) {
        if (scope == 1) {
            RunProjectSearch(command);
            return;
        }
        SendMessage(GetSafeHwnd(), WM_FIND_REPLACE, WPARAM(command), 0);
    });
    m_pFindModel->InitPages();

    m_pModem = std::make_unique<CFrameModem>(*this);

    connect(m_pMdiArea, &CMdiTabGroups::activeChanged, this, &CMainFrame::OnActiveChildChanged);
    connect(m_pMdiArea, &CMdiTabGroups::tabMenuRequested, this, [this](QMdiSubWindow*, const QPoint& at) { ShowTabMenu(at, false); });
    connect(m_pMdiArea, &CMdiTabGroups::tabDropped, this, [this](QMdiSubWindow*, const QPoint& at) { ShowTabMenu(at, true); });
    if (CStrovikApp* app = AfxGetApp()) {
        connect(app, &CStrovikApp::projectPaneReset, this, [this] {
            ResetProjectPane();
            OnUpdateFrameTitle();
            UpdateMenuForActiveChild();
        });
        connect(app, &CStrovikApp::projectFileChanged, this, [this](int fileId) {
            if (auto* pane = qobject_cast<CWorkspaceBar*>(GetPane(ID_VIEW_WORKSPACEBAR)))
                pane->RefreshFileNode(fileId);
        });
        connect(app, &CStrovikApp::documentOpened, this, [this](CDocument*, int) { SetActiveChildIcon(); });
        connect(app, &CStrovikApp::axisDocumentsChanged, this, [this] {
            RefreshAxisDocs(-1);
            RefreshAxisGroupDocs();
        });
        // Asking for a document that is open brings its window to the front.
        if (app->metaObject()->indexOfSignal("activateDocument(CDocument*)") >= 0)
            connect(app, SIGNAL(activateDocument(CDocument*)), this, SLOT(ActivateDocumentWindow(CDocument*)));
        // The values shown are the project's: monitoring ends with it.
        connect(app, &CStrovikApp::projectClosing, this, [this] {
            if (IsMonitoring())
                StopMonitoring();
        });
        connect(app, &CStrovikApp::projectClosed, this, [this] {
            ClearTrees();
            OnUpdateFrameTitle();
            UpdateMenuForActiveChild();
        });
    }

    EnsureDefaultSettings();
    ApplyDisplayAndLinkSettings();
    CSplashWnd::ShowSplashScreen(this);
    OnUpdateFrameTitle();
    RestoreWorkspaceState();
    WatchLayout();

    auto* idle = new QTimer(this);
    idle->setInterval(250);
    connect(idle, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    idle->start();
}

CDialProcessDlg* CMainFrame::GetDialProcessDlg() const
{
    return m_pModem ? m_pModem->Progress() : nullptr;
}

CMainFrame::~CMainFrame()
{
    // A compile still running stops before the project data it reads goes away.
    CancelCompileJob();
    if (CStrovikApp* app = AfxGetApp())
        app->Services().Withdraw<CFrameHost>(this);
    delete m_pFindSheet.data();
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    // The message pane: menu prompts over the model and link of the open project.
    m_pStatusInfo = new QLabel(bar);
    m_pStatusInfo->setObjectName(QStringLiteral("StatusInfo"));
    bar->addWidget(m_pStatusInfo, 1);
    const bool zh = g_GetStringLanguage() == 2052;
    const PaneDef panes[] = {{ID_INDICATOR_MODEM, zh ? 120 : 150}, {ID_INDICATOR_PLC_STATE, 80}, {ID_INDICATOR_VERSION, 80}, {ID_INDICATOR_SCAN_TIME, 110},
                             {ID_INDICATOR_FAULT, 70},             {ID_INDICATOR_OVR, 40}, {ID_INDICATOR_SCRL, 120}};
    for (const PaneDef& p : panes) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("Indicator-%1").arg(p.id));
        label->setFixedWidth(p.width);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(label);
        m_statusPanes[p.id] = label;
    }
    // The position pane holds a position of the longest form it shows: a ladder's names its network.
    QLabel* position = m_statusPanes[ID_INDICATOR_SCRL];
    position->setFixedWidth(std::max(position->width(),
                                     position->fontMetrics().horizontalAdvance(QStringLiteral("N9999  ") + g_FormatString(ID_INDICATOR_SCRL, {"9999", "9999"})) + 12));
    // Clicking the fault pane shows the current faults.
    m_statusPanes[ID_INDICATOR_FAULT]->installEventFilter(this);
}

void CMainFrame::CreatePanes()
{
    // Instruction pane (right), project pane (left), output pane (bottom), in this order.
    auto* instructions = new CInstructionBar(this);
    instructions->setWindowTitle(g_LoadString(IDS_PANE_INSTRUCTIONS));
    addDockWidget(Qt::RightDockWidgetArea, instructions);
    m_panes[ID_VIEW_INSTRUCTIONBAR] = instructions;

    auto* project = new CWorkspaceBar(this);
    project->setWindowTitle(g_LoadString(IDS_PANE_PROJECT));
    addDockWidget(Qt::LeftDockWidgetArea, project);
    m_panes[ID_VIEW_WORKSPACEBAR] = project;

    auto* output = new COutputBar(this);
    output->setWindowTitle(g_LoadString(IDS_PANE_OUTPUT));
    output->SetMainFrame(this);
    addDockWidget(Qt::BottomDockWidgetArea, output);
    m_panes[ID_VIEW_OUTPUTBAR] = output;
    CErrorCenter::Instance()->SetOutputWnd(output->GetSafeHwnd());

    for (auto& [id, dock] : m_panes) {
        dock->setObjectName(QStringLiteral("Pane-%1").arg(id));
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        m_pActions->Action(id)->setCheckable(true);
    }
    resizeDocks({instructions, project}, {160, 160}, Qt::Horizontal);
    resizeDocks({output}, {150}, Qt::Vertical);
}

QToolBar* CMainFrame::GetToolBar(UINT id) const
{
    auto it = m_toolBars.find(id);
    return it == m_toolBars.end() ? nullptr : it->second;
}

QDockWidget* CMainFrame::GetPane(UINT id) const
{
    auto it = m_panes.find(id);
    return it == m_panes.end() ? nullptr : it->second;
}

QLabel* CMainFrame::GetStatusPane(UINT id) const
{
    auto it = m_statusPanes.find(id);
    return it == m_statusPanes.end() ? nullptr : it->second;
}

void CMainFrame::SetStatusPaneText(UINT id, const QString& text)
{
    if (QLabel* l = GetStatusPane(id))
        l->setText(text);
}

QStringList CMainFrame::ToolBarIds() const
{
    QStringList ids;
    for (const auto& [id, bar] : m_toolBars)
        ids << QString::number(id);
    return ids;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress && watched == GetStatusPane(ID_INDICATOR_FAULT) && GetStatusPane(ID_INDICATOR_FAULT)->isEnabled())
        m_router.Route(ID_INDICATOR_FAULT);
    if (auto* bar = qobject_cast<QToolBar*>(watched); bar && DropOnToolBar(bar, e))
        return true;
    if (auto* menu = qobject_cast<QMenu*>(watched); menu && e->type() == QEvent::MouseMove) {
        // A greyed menu item takes no hover of its own: the one that says why it is greyed puts
        // that on the status line while the pointer is over it.
        const QAction* a = menu->actionAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        const QString why = a ? GreyedPrompt(a) : QString();
        if (!why.isEmpty()) {
            if (statusBar()->currentMessage() != why)
                statusBar()->showMessage(why);
            m_strGreyedPrompt = why;
        } else if (!m_strGreyedPrompt.isEmpty()) {
            if (statusBar()->currentMessage() == m_strGreyedPrompt && (!a || !a->isEnabled()))
                statusBar()->clearMessage();
            m_strGreyedPrompt.clear();
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

QStringList CMainFrame::EnsureDefaultSettings()
{
    return g_EnsureCurrentDefaultSettings(*CResourceCenter::Instance());
}

void CMainFrame::ApplyDisplayAndLinkSettings()
{
    CResourceCenter* store = CResourceCenter::Instance();
    m_GDIItems.Build(*store);
    const tagLinkSetup link = g_ReadLinkSettings(*store);
    m_nInterface = EnumInterfaceType(link.interfaceType);
    CCommunicater::SetInterface(m_nInterface);
    m_SerialInfo = link.serial;
    m_ModbusInfo = link.modbus;
    m_strSerialDevice = link.device;
    CCommunicater::SetSerialDeviceName(m_SerialInfo.nPort, m_strSerialDevice);
    CCommunicater::SetCommunicatCPPCfg(&m_SerialInfo, GetSafeHwnd());
    CCommunicater::SetCommunicatModbusCfg(&m_ModbusInfo, GetSafeHwnd());
    m_nProtocal = EnumProtocalType(link.protocol);
    CCommunicater::SetProtocal(&m_nProtocal);
    // Symbolic addressing is always off after start.
    store->SetInt(QStringLiteral("bShowSymbol"), 0);
}

void CMainFrame::OnUpdateFrameTitle()
{
    const QString product = g_LoadString(IDS_PRODUCT_NAME);
    CStrovikApp* app = AfxGetApp();
    const QString path = app && app->IsProjectOpen() ? app->GetProjectPath() : QString();
    setWindowTitle(path.isEmpty() ? product : product + QStringLiteral(" - [") + path + u']');
}

void CMainFrame::LoadNoProjectMenu() { InstallMenu(IDR_MAINFRAME); }

void CMainFrame::InstallMenu(UINT menuId)
{
    CMenuResource menus;
    if (!menus.LoadLanguage(QStringLiteral("quillet"), g_GetStringLanguage()))
        return;
    const CMenuNode* menu = menus.Find(menuId);
    if (!menu)
        return;
    m_pActions->BuildMenuBar(menuBar(), *menu);
    // The recent projects take the place of their menu item whenever its menu opens.
    m_strRecentPlaceholder = m_pActions->Action(57616)->text();
    const std::function<void(QMenu*)> hookRecent = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (CCommandActions::CommandId(a) == 57616)
                connect(m, &QMenu::aboutToShow, this, [this, m] { FillRecentProjects(m); });
            else if (a->menu())
                hookRecent(a->menu());
        }
    };
    for (QAction* a : menuBar()->actions())
        if (a->menu())
            hookRecent(a->menu());
    const std::function<void(QMenu*)> watchHover = [&](QMenu* m) {
        m->installEventFilter(this);
        for (QAction* a : m->actions())
            if (a->menu())
                watchHover(a->menu());
    };
    for (QAction* a : menuBar()->actions())
        if (a->menu())
            watchHover(a->menu());
    // Symbolic addressing is offered only on a customised toolbar.
    const std::function<void(QMenu*)> strip = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (CCommandActions::CommandId(a) == ID_VIEW_SYMBOL)
                m->removeAction(a);
            else if (a->menu())
                strip(a->menu());
        }
    };
    for (QAction* a : menuBar()->actions())
        if (a->menu())
            strip(a->menu());
    HookToolbarMenus();
    m_nMenuId = menuId;
}

void CMainFrame::UpdateMenuForActiveChild()
{
    // With a project open and no window in front, the project's commands (close, save, save
    // as, change of model) stay in the menu: the frame's program menu stands in.
    const IProjectService* project = g_GetService<IProjectService>();
    UINT menuId = project && project->ProjCenter() ? IDR_LDTYPE : IDR_MAINFRAME;
    if (CDocument* doc = GetActiveDocument())
        if (CDocTemplate* t = doc->GetDocTemplate())
            menuId = t->GetResourceID();
    if (menuId != m_nMenuId) {
        CMenuResource menus;
        if (menus.LoadLanguage(QStringLiteral("quillet"), g_GetStringLanguage()) && menus.Find(menuId))
            InstallMenu(menuId);
        else if (menuId != IDR_MAINFRAME)
            InstallMenu(IDR_LDTYPE);
        else
            InstallMenu(IDR_MAINFRAME);
    }
}

void CMainFrame::RedrawAll()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        w->update();
}

// The window the user activated last, in whichever tab group.
QMdiSubWindow* CMainFrame::FrontSubWindow() const { return m_pMdiArea->activeSubWindow(); }

CChildFrame* CMainFrame::GetActiveChild() const { return qobject_cast<CChildFrame*>(FrontSubWindow()); }

CDocument* CMainFrame::GetActiveDocument() const
{
    CChildFrame* c = GetActiveChild();
    return c ? c->GetActiveDocument() : nullptr;
}

CView* CMainFrame::GetActiveView() const
{
    CChildFrame* c = GetActiveChild();
    return c ? c->GetActiveView() : nullptr;
}

CView* CMainFrame::FocusedPaneView() const
{
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget())
        if (auto* v = dynamic_cast<CView*>(w))
            return isAncestorOf(v) && !m_pMdiArea->isAncestorOf(v) ? v : nullptr;
    return nullptr;
}

CChildFrame* CMainFrame::FindWindow(CDocument* doc) const
{
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
        if (auto* c = qobject_cast<CChildFrame*>(w); c && c->GetActiveDocument() == doc)
            return c;
    return nullptr;
}

QWidget* CMainFrame::AddDocumentWindow(CDocTemplate* tmpl, CDocument* doc, CView* view)
{
    const QString viewClass = tmpl ? tmpl->GetViewClass() : CChildFrame::ViewClassName(view);
    QMdiArea* group = m_pMdiArea->Group(std::max(0, m_pMdiArea->GroupIndexOf(FrontSubWindow())));
    QSize client = group->viewport()->size();
    if (client.width() < 100 || client.height() < 100)
        client = group->size();
    auto* w = new CChildFrame(doc, view, viewClass, client);
    m_pMdiArea->addSubWindow(w);
    w->setWindowFlags(w->windowFlags() & ~Qt::WindowSystemMenuHint);
    w->setWindowTitle(doc->GetTitle());
    w->showMaximized();
    m_pMdiArea->setActiveSubWindow(w);
    OnActiveChildChanged(w);
    return w;
}

void CMainFrame::ActivateDocumentWindow(CDocument* doc)
{
    if (CChildFrame* w = FindWindow(doc))
        m_pMdiArea->setActiveSubWindow(w);
}

void CMainFrame::SetActiveChildIcon()
{
    CChildFrame* c = GetActiveChild();
    auto* d = c ? qobject_cast<CMDIDocBase*>(c->GetActiveDocument()) : nullptr;
    CStrovikApp* app = AfxGetApp();
    if (!d || !app)
        return;
    // Main program, subroutine and interrupt routine each have their icon, as in the project tree.
    static const int images[] = {2, 3, 5};
    const int kind = app->GetFileKind(d->GetFileID());
    if (kind >= 0 && kind <= 2)
        c->setWindowIcon(g_ProjectTreeIcon(images[kind]));
}

void CMainFrame::CloseDocumentWindows(CDocument* doc)
{
    while (CChildFrame* w = FindWindow(doc)) {
        w->m_closingFromDocument = true;
        w->close();
    }
}

void CMainFrame::SetDocumentWindowTitle(CDocument* doc, const QString& title)
{
    if (CChildFrame* w = FindWindow(doc))
        w->setWindowTitle(title);
}

void CMainFrame::OnActiveChildChanged(QMdiSubWindow* w)
{
    if (auto* c = qobject_cast<CChildFrame*>(w)) {
        c->OnActivated();
        OnChildActivate(c->GetActiveDocument());
    } else if (!w) {
        OnChildActivate(nullptr);
    }
    if (!m_bClosing) {
        UpdateMenuForActiveChild();
        SyncInstructionBar(false);
    }
}

tagFrameState CMainFrame::GetFrameState() const
{
    tagFrameState s;
    CStrovikApp* app = AfxGetApp();
    s.projectOpen = app && app->IsProjectOpen();
    s.monitoring = m_nMonitoring != 0;
    s.onlineModify = m_nOnlineModify != 0;
    s.pendingTask = m_nPendingTask;
    s.interfaceType = m_nInterface;
    if (CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr) {
        s.menuEVCUPRG = dc->GetCapability(QStringLiteral("MenuEVCUPRG"));
        s.supportVarn = dc->GetCapability(QStringLiteral("SupportVarn"));
    }
    if (CChildFrame* c = GetActiveChild()) {
        s.activeChild = true;
        s.activeDocType = c->GetDocumentType();
        auto* doc = qobject_cast<CMDIDocBase*>(c->GetActiveDocument());
        s.activeDoc = doc != nullptr;
        s.activeDocHasPath = !c->GetDocumentPath().isEmpty();
        if (doc) {
            s.activePOUKind = doc->GetPOUKind();
            const QVariant host = doc->property("ldHostKind");
            s.hostedBySFC = s.activeDocType == 1 && host.isValid() && host.toInt() != emStandAlone;
        }
        s.unprotected = IsActiveFileUnprotected();
        switch (s.activeDocType) {
        case 0: s.activeViewKind = emViewIL; break;
        case 1: s.activeViewKind = emViewLadder; break;
        case 2: s.activeViewKind = emViewChart; break;
        case 4: s.activeViewKind = emViewDataBlock; break;
        default: s.activeViewKind = emViewOther; break;
        }
    }
    s.insertMode = m_bInsertMode;
    // A text editor keeps its own insert/overwrite state.
    if (auto* doc = qobject_cast<CMDIDocBase*>(GetActiveDocument()); doc && doc->GetEditInsertMode() >= 0)
        s.insertMode = doc->GetEditInsertMode() != 0;
    s.zoomScale = CResourceCenter::Instance()->GetInt(QStringLiteral("nZoomScale"), 100);
    // A user toolbar's entries go by its show/hide command.
    for (const auto& [id, bar] : m_toolBars) {
        const UINT command = CToolbarSet::ToggleCommandOf(id);
        if (CToolbarSet::IsUserToolbar(id))
            s.userToolbars.insert(command);
        if (!bar->isHidden())
            s.visibleBars.insert(command);
    }
    for (const auto& [id, pane] : m_panes)
        if (!pane->isHidden())
            s.visibleBars.insert(id);
    s.appLook = app ? app->GetAppLook() : 0;
    FillTabState(s);
    return s;
}

void CMainFrame::UpdateCommandUI()
{
    m_pActions->UpdateAll();
    ExplainGreyedCommands();
    // A toolbar button greyed under the pointer (closing a project greys them while the pointer
    // rests on one) never reports the pointer leaving: its prompt goes when it is greyed. Why it
    // is greyed is its prompt now, and stays.
    if (const QString shown = statusBar()->currentMessage(); !shown.isEmpty() && !QApplication::activePopupWidget())
        for (QToolBar* bar : findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (!a->isEnabled() && EnabledPrompt(a) == shown && GreyedPrompt(a) != shown) {
                    statusBar()->clearMessage();
                    break;
                }
    if (m_pStatusInfo && m_pStatusInfo->text() != StatusInfoText())
        ShowStatusInfo(StatusInfoText());
    const void* activeView = GetActiveView();
    for (UINT id : {ID_INDICATOR_MODEM, ID_INDICATOR_PLC_STATE, ID_INDICATOR_VERSION, ID_INDICATOR_SCAN_TIME, ID_INDICATOR_FAULT, ID_INDICATOR_OVR, ID_INDICATOR_SCRL}) {
        CCmdUI ui;
        ui.m_nID = id;
        m_router.Update(ui);
        QLabel* l = GetStatusPane(id);
        l->setEnabled(ui.m_bEnabled);
        if (ui.m_bTextSet)
            l->setText(ui.m_strText);
        else if (id == 59139 && activeView != m_pPositionView)
            l->clear();  // the position shown was another view's; a view that sets it itself does so again
    }
    m_pPositionView = activeView;
    if (m_pZoomCombo) {
        CCmdUI ui;
        ui.m_nID = CZoomComboButton::kCommandId;
        m_router.Update(ui);
        m_pZoomCombo->setEnabled(ui.m_bEnabled);
    }
}

namespace {
// An action greyed for a reason keeps the prompt and tip it has when enabled here, and what it
// was given instead.
constexpr const char* kGreyedWhy = "greyedWhy";
constexpr const char* kEnabledPrompt = "enabledPrompt";
constexpr const char* kEnabledTip = "enabledTip";
constexpr const char* kShownPrompt = "shownPrompt";
constexpr const char* kShownTip = "shownTip";

// Shows why the action is greyed in its status-line prompt and its tool tip (none: as enabled).
void ExplainGreyed(QAction* a, const QString& why)
{
    const bool explained = a->property(kGreyedWhy).isValid();
    QString prompt = a->statusTip();
    QString tip = a->toolTip();
    if (explained) {
        // What was given here stands for the enabled text unless another hand (the menus built
        // anew in another language) has since set its own.
        if (prompt == a->property(kShownPrompt).toString())
            prompt = a->property(kEnabledPrompt).toString();
        if (tip == a->property(kShownTip).toString())
            tip = a->property(kEnabledTip).toString();
    }
    if (why.isEmpty()) {
        if (!explained)
            return;
        a->setStatusTip(prompt);
        a->setToolTip(tip);
        for (const char* key : {kGreyedWhy, kEnabledPrompt, kEnabledTip, kShownPrompt, kShownTip})
            a->setProperty(key, QVariant());
        return;
    }
    const QString shownPrompt = prompt.isEmpty() ? why : g_FormatText(g_DialogText(QStringLiteral("%s（%s）")), {prompt, why});
    const QString shownTip = tip.isEmpty() ? why : tip + u'\n' + why;
    a->setProperty(kGreyedWhy, why);
    a->setProperty(kEnabledPrompt, prompt);
    a->setProperty(kEnabledTip, tip);
    a->setProperty(kShownPrompt, shownPrompt);
    a->setProperty(kShownTip, shownTip);
    a->setStatusTip(shownPrompt);
    a->setToolTip(shownTip);
}
}  // namespace

QString CMainFrame::GreyedPrompt(const QAction* a)
{
    return !a->isEnabled() && a->property(kGreyedWhy).isValid() ? a->statusTip() : QString();
}

QString CMainFrame::EnabledPrompt(const QAction* a)
{
    const QVariant prompt = a->property(kEnabledPrompt);
    return a->property(kGreyedWhy).isValid() && prompt.isValid() ? prompt.toString() : a->statusTip();
}

void CMainFrame::ExplainGreyedCommands()
{
    // A command greyed only while the controller is monitored or modified online says which of
    // them holds it and what ends it: its rule is asked again as if that were off.
    if (!m_nMonitoring && !m_nOnlineModify && !m_bGreyedExplained)
        return;
    const tagFrameState s = GetFrameState();
    m_bGreyedExplained = m_nMonitoring || m_nOnlineModify;
    for (const tagFrameCommand& c : g_FrameCommandTable()) {
        QAction* a = c.rule == EFrameRule::None ? nullptr : m_pActions->Find(c.id);
        if (!a)
            continue;
        QString why;
        if (!a->isEnabled() && (s.monitoring || s.onlineModify)) {
            auto enabledWithout = [&](bool monitoring, bool online) {
                tagFrameState other = s;
                other.monitoring = monitoring;
                other.onlineModify = online;
                CCmdUI ui;
                ui.m_nID = c.id;
                g_ApplyFrameRule(c.rule, other, ui);
                return ui.m_bEnabled;
            };
            if (s.monitoring && enabledWithout(false, s.onlineModify))
                why = g_DialogText(QStringLiteral("监控中不可用：请先停止监控（F9）"));
            else if (s.onlineModify && enabledWithout(s.monitoring, false))
                why = g_DialogText(QStringLiteral("在线修改中不可用：请先退出在线修改"));
            else if (s.monitoring && s.onlineModify && enabledWithout(false, false))
                why = g_DialogText(QStringLiteral("监控和在线修改中不可用：请先停止监控（F9）并退出在线修改"));
        }
        ExplainGreyed(a, why);
    }
}

void CMainFrame::ToggleBar(UINT id)
{
    if (QToolBar* bar = GetToolBar(CToolbarSet::ToolbarOfToggleCommand(id)))
        bar->setVisible(bar->isHidden());
    else if (QDockWidget* pane = GetPane(id))
        pane->setVisible(pane->isHidden());
}

void CMainFrame::ReportNotAvailable(UINT id)
{
    g_ReportNotAvailable(g_LoadString(id).section(u'\n', -1));
}

void CMainFrame::RegisterCommands()
{
    auto withApp = [](auto fn) {
        return [fn] {
            if (CStrovikApp* a = AfxGetApp())
                fn(a);
        };
    };
    // File: the project commands of the application, started from here.
    OnCommand(ID_PROJECT_NEW, withApp([](CStrovikApp* a) { a->NewProject(0, QString(), 0); }));
    OnCommand(ID_PROJECT_OPEN, withApp([](CStrovikApp* a) { a->OnOpenProject(); }));
    OnCommand(ID_PROJECT_SAVE, withApp([this](CStrovikApp* a) {
        CommitActiveEdit();
        a->SaveCurrentProject();
    }));
    OnCommand(ID_PROJECT_SAVE_AS, withApp([](CStrovikApp* a) { a->SaveProject(TRUE); }));
    OnCommand(ID_PROJECT_CLOSE, withApp([](CStrovikApp* a) { a->OnCloseProject(); }));
    OnCommand(ID_PROJECT_CHANGE_PLC_TYPE, [this] { ChangePlcType(); });
    // Program export and import save the project first and open their dialog only then.
    OnCommand(ID_PROGRAM_EXPORT, [this] { g_RunProgramExport(this); });
    OnCommand(ID_PROGRAM_IMPORT, [this] { g_RunProgramImport(this); });
    // Link
    OnCommand(ID_LINK_SETTINGS, [this] { OnCommSettings(); });
    OnCommand(ID_SERIAL_SETTINGS, [this] { OnCommSettings(); });
    OnCommand(ID_LINK_DISCONNECT, [this] { OnDisconnect(); });
    OnCommand(ID_PROJECT_IMPORT, withApp([](CStrovikApp* a) { a->ImportProject(); }));
    OnCommand(ID_APP_EXIT, [this] { close(); });
    // View
    for (UINT id : {ID_VIEW_INSTRUCTIONBAR, ID_VIEW_WORKSPACEBAR, ID_VIEW_OUTPUTBAR, ID_VIEW_TOOLBAR, ID_VIEW_BOOKMARK_TOOLBAR, ID_VIEW_COMPILE_TOOLBAR, ID_VIEW_PLC_TOOLBAR, ID_VIEW_LD_TOOLBAR, ID_VIEW_SFC_TOOLBAR, ID_VIEW_ZOOM_TOOLBAR})
        OnCommand(id, [this, id] { ToggleBar(id); });
    OnCommandRange(ID_VIEW_USER_TOOLBAR_FIRST, ID_VIEW_USER_TOOLBAR_LAST, [this](UINT id) { ToggleBar(id); });
    OnCommand(ID_VIEW_CUSTOMIZE, [this] { OnCustomize(); });
    OnCommand(ID_WINDOW_MANAGER, [this] {
        // Window list: activates the chosen document window.
        QMenu menu(this);
        for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
            menu.addAction(w->windowTitle(), this, [this, w] { m_pMdiArea->setActiveSubWindow(w); });
        if (!menu.isEmpty())
            menu.exec(mapToGlobal(rect().center()));
    });
    OnCommandRange(ID_APP_LOOK, ID_APP_LOOK_FLAT, [](UINT id) {
        if (CStrovikApp* a = AfxGetApp())
            a->SetAppLook(id);
    });
    OnCommand(ID_VIEW_SYMBOL, [this] { OnShowSymbol(); });
    OnCommandRange(ID_ZOOM_50, ID_ZOOM_200, [this](UINT id) { OnZoom(id); });
    OnCommand(ID_VIEW_ZOOM_COMBO, [this] { OnZoomCombo(); });
    OnCommand(ID_VIEW_HIDE_OUTPUT, [this] { ShowOutputBar(false); });
    // Edit and window
    // The sheet opens with the active document's word (the ladder: the operand at its cursor).
    const auto searchText = [this] {
        auto* doc = qobject_cast<CMDIDocBase*>(GetActiveDocument());
        return doc ? doc->GetSearchText() : QString();
    };
    OnCommand(ID_EDIT_FIND, [this, searchText] { ShowFindSheet(0, searchText()); });
    OnCommand(ID_EDIT_REPLACE, [this, searchText] { ShowFindSheet(1, searchText()); });
    OnCommand(ID_EDIT_GOTO, [this] { ShowFindSheet(2, QString()); });
    OnCommand(ID_EDIT_FIND_IN_PROJECT, [this] { OnFindInProject(); });
    OnCommand(ID_EDIT_TOGGLE_INSERT, [this] { ToggleActiveInsertMode(); });
    OnCommand(ID_INDICATOR_OVR, [this] { ToggleActiveInsertMode(); });
    OnCommand(ID_WINDOW_CLOSE_ALL, [this] { CloseAllDocuments(); });
    OnCommand(ID_WINDOW_CLOSE_OTHERS, [this] { CloseDocuments(TRUE); });
    OnCommand(ID_FILE_SAVE_ALL, [this] { SaveAllModified(); });
    OnCommand(ID_WINDOW_OPEN_FOLDER, [this] { OnOpenContainingFolder(); });
    OnCommand(ID_MDI_CANCEL, [] {});  // the tab menu's Cancel: closing the menu is all it does
    // Tools and help
    OnCommand(ID_TOOLS_OPTIONS, [this] { OnOptions(); });
    // The instruction guides are the editors' (registered as IInstructionGuides).
    OnCommand(ID_TOOLS_INSTRUCTION_WIZARD, [] {
        if (IInstructionGuides* guides = AfxGetService<IInstructionGuides>())
            guides->OnInstructionGuide();
        else
            ReportNotAvailable(ID_TOOLS_INSTRUCTION_WIZARD);
    });
    for (UINT id : {ID_TOOLS_TIMING_MONITOR, ID_TOOLS_TRAJECTORY_MONITOR, ID_TOOLS_POWER_CALCULATOR, ID_GPRS_CONFIG})
        OnCommand(id, [this, id] { OnStartTool(id); });
    OnCommand(ID_TOOLS_QEL, [this] { OnQelWizard(); });
    OnCommand(ID_HELP_TOPICS, withApp([](CStrovikApp* a) { a->ShowHelp(); }));
    // The status panes that only show a state: their commands keep them drawn enabled; a click
    // on them does nothing (the fault pane's runs the current faults).
    for (UINT id : {ID_INDICATOR_MODEM, ID_INDICATOR_PLC_STATE, ID_INDICATOR_VERSION, ID_INDICATOR_SCAN_TIME})
        OnCommand(id, [] {});
    OnCommand(ID_INDICATOR_FAULT, [this] { m_router.Route(ID_PLC_CURRENT_FAULTS); });
    // Controller dialogs.
    OnCommand(ID_PLC_DOWNLOAD_PASSWORD, [] { g_OnSetPlcPassword(0); });
    OnCommand(ID_PLC_UPLOAD_PASSWORD, [] { g_OnSetPlcPassword(1); });
    OnCommand(ID_PLC_CLOCK_PASSWORD, [] { g_OnSetPlcPassword(2); });
    OnCommand(ID_PLC_CLOCK, [] { g_OnPlcClock(); });
    OnCommand(ID_PLC_STORAGE_CARD, [] { g_OnStorageCard(); });
    OnCommand(ID_PLC_CLEAR_STORAGE_CARD_PASSWORD, [] { g_OnCardPassword(1); });  // 33122: upload kind
    OnCommand(ID_PLC_STORAGE_CARD_PASSWORD, [] { g_OnCardPassword(2); });        // 33121: download kind
    OnCommand(ID_PLC_INFORMATION, [] { g_OnPlcInfo(); });
    OnCommand(ID_INVERTER_INFORMATION, [] { g_OnInverterInfo(); });
    OnCommand(ID_PLC_CURRENT_FAULTS, [] { g_OnPlcFaults(); });
    OnCommand(ID_PLC_FAULT_HISTORY, [] { g_OnPlcFaultHistory(); });
    OnCommand(ID_PLC_FIRMWARE_UPGRADE, [] { g_OnFirmwareUpgrade(); });
    OnCommand(ID_PLC_DOWNLOAD_FPGA, [] { g_OnFpgaDownload(); });
    OnCommand(ID_PLC_READ_DATA_BLOCK, [] { g_OnReadDataRegisters(); });
    RegisterCompileCommands();
    RegisterTransferCommands();
    RegisterPlcCommands();
    RegisterMonitorCommands();
    RegisterModemCommands();
    RegisterTabCommands();
    // What is not built yet is present and says so; its owner takes the id over when it lands.
    for (const tagFrameCommand& c : g_FrameCommandTable())
        if (c.owner == ECmdOwner::NotBuilt)
            OnCommand(c.id, [id = c.id] { ReportNotAvailable(id); });
    for (const tagFrameCommand& c : g_FrameCommandTable()) {
        if (c.rule == EFrameRule::None)
            continue;
        OnUpdate(c.id, [this, rule = c.rule](CCmdUI& ui) { g_ApplyFrameRule(rule, GetFrameState(), ui); });
    }
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    CommitActiveEdit();
    if (m_bOutputBusy) {
        m_bOutputBusy = false;
        e->ignore();
        return;
    }
    if (IsCommBusy()) {
        e->ignore();
        return;
    }
    // An edit the controller did not take is downloaded or taken back before anything is saved
    // (the save question would otherwise keep a program the controller does not run), or the
    // window stays with the mode on.
    if (m_nOnlineModify && !ResolveOnlineEdits(true)) {
        e->ignore();
        return;
    }
    CStrovikApp* app = AfxGetApp();
    if (app && !app->CanExit()) {
        e->ignore();
        return;
    }
    // Documents outside a project ask for themselves.
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList()) {
        auto* c = qobject_cast<CChildFrame*>(w);
        if (c && c->GetActiveDocument() && !(app && app->IsProjectOpen()) && !c->GetActiveDocument()->SaveModified()) {
            e->ignore();
            return;
        }
    }
    if (m_fnStopMonitoring)
        m_fnStopMonitoring();
    else if (IsMonitoring() || m_bWatchRegistered)
        StopMonitoring();
    m_nMonitoring = 0;
    StopStateTimer();
    if (m_nOnlineModify) {
        CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
        if (dc && dc->GetCapability(QStringLiteral("InOutOnline")) != 0) {
            const long rc = m_fnLeaveOnlineModify ? m_fnLeaveOnlineModify()
                                                  : CCommunicater::SingleCommand(emCmdLeaveOnline, 0, emExecuteBlock,
                                                                                  emCommandLevelNormal);
            g_ReportCommResult(rc, g_LoadString(IDS_LEAVE_ONLINE_MODIFY));
        }
        m_nOnlineModify = 0;
    }
    CloseFindSheet();
    m_bClosing = true;
    if (app && app->IsProjectOpen())
        app->CloseProject(FALSE, TRUE);
    // Every document was asked; now they all close without asking again.
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
        if (auto* c = qobject_cast<CChildFrame*>(w); c && c->GetActiveDocument())
            c->GetActiveDocument()->OnCloseDocument();
    SaveWorkspaceState();
    m_bClosing = false;
    e->accept();
}

CMainFrame* g_GetMainFrame()
{
    CStrovikApp* app = AfxGetApp();
    return app ? dynamic_cast<CMainFrame*>(app->GetMainFrame()) : nullptr;
}
