#include "mainframe/mainfrm.h"
#include "platform/core/services.h"
#include "platform/widgets/dialoghelp.h"
#include "app/appservices.h"
#include "mainframe/findsheet.h"
#include "app/childframe.h"
#include "app/panes/instructionbar.h"
#include "app/panes/outputbar.h"
#include "app/panes/workspacebar.h"
#include "app/mdidocbase.h"
#include "app/project/projcenter.h"
#include "app/panes/smallcontrols.h"
#include "app/strovikapp.h"
#include "help/helpwindow.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/mainfrm_modem.h"
#include "mainframe/modemdlgs.h"
#include "mainframe/commreport.h"
#include "mainframe/splashwnd.h"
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
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <utility>

namespace {
// Status bar indicators after the message pane, with their widths.
struct PaneDef {
    UINT id;
    int width;
};

// The first command of the ladder's own menu: the menu that holds it is the ladder's.
constexpr UINT kLadderMenuMark = ID_LD_NO_CONTACT;

void SetChildIcon(CChildFrame* c)
{
    auto* d = c ? qobject_cast<CMDIDocBase*>(c->GetActiveDocument()) : nullptr;
    CStrovikApp* app = AfxGetApp();
    if (!d || !app)
        return;
    // Every window has the icon its node has in the project tree: main program, subroutine and
    // interrupt routine by kind, the tables and configurations by what they show. A chart's
    // inner ladder is a part of its program and has the program's icon.
    if (CMDIDocBase* owner = d->GetPartOwner())
        d = owner;
    static const int images[] = {2, 3, 5};
    const int kind = app->GetFileKind(d->GetFileID());
    if (kind >= 0 && kind <= 2) {
        c->setWindowIcon(g_ProjectTreeIcon(images[kind]));
        return;
    }
    static const std::pair<int, int> byType[] = {{3, 6}, {4, 21}, {6, 8}, {7, 13}, {10, 13}, {11, 10}, {12, 28}, {13, 33}, {14, 18}};
    int image = 9;  // a page of the configuration
    for (const auto& [type, treeImage] : byType)
        if (type == c->GetDocumentType())
            image = treeImage;
    c->setWindowIcon(g_ProjectTreeIcon(image));
}
}

static void InitMenuResources() { Q_INIT_RESOURCE(mainframe_menus); }

namespace {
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

    m_pActions = new CCommandActions(&m_router, this);
    SetUpRouting();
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
    // Each step of Ctrl+Tab lands in the document's program view, wherever the keys were (a
    // pane, the variable pane above the program), also when the document is the only one.
    m_pMdiArea->beforeWalk = [this] { return CommitFocusedField(); };
    m_pMdiArea->beforeTabClose = [this] { return CommitFocusedField(); };
    connect(m_pMdiArea, &CMdiTabGroups::walked, this, [this](QMdiSubWindow* w) {
        if (QApplication::activeWindow() != this)
            activateWindow();  // from a floating pane
        if (auto* child = qobject_cast<CChildFrame*>(w))
            child->ActivateProgramView();
    });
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
            ForgetRunState();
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

    project->installEventFilter(this);
    output->installEventFilter(this);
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
    // Escape in the project tree or the output pane (where no label edit, drag or cell edit of
    // theirs takes it) hands the keys back to the document in front.
    if (e->type() == QEvent::KeyPress && (watched == GetPane(ID_VIEW_WORKSPACEBAR) || watched == GetPane(ID_VIEW_OUTPUTBAR))) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier) && GetActiveChild()) {
            if (!isActiveWindow())
                activateWindow();  // from a floating pane
            FocusActiveChild();
            return true;
        }
    }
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
    if (auto* menu = qobject_cast<QMenu*>(watched); menu && e->type() == QEvent::KeyPress) {
        // A greyed item's letter does nothing in the menu: the one that says why it is greyed
        // puts that on the status line, as the pointer over it does.
        const QString typed = static_cast<QKeyEvent*>(e)->text().toUpper();
        const QAction* greyed = nullptr;
        bool enabledToo = false;
        for (const QAction* a : typed.size() == 1 ? menu->actions() : QList<QAction*>{}) {
            const QKeySequence letter = QKeySequence::mnemonic(a->text());
            if (letter.isEmpty() || letter[0].key() != Qt::Key(typed.at(0).unicode()) || !a->isVisible())
                continue;
            if (a->isEnabled())
                enabledToo = true;
            else if (!greyed)
                greyed = a;
        }
        if (const QString why = greyed && !enabledToo ? GreyedPrompt(greyed) : QString(); !why.isEmpty()) {
            statusBar()->showMessage(why);
            m_strGreyedPrompt = why;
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
    // The ladder's own menu stands in the program menu; with no window in front it would offer
    // drawing commands with nothing to draw in.
    const bool document = GetActiveDocument() != nullptr;
    for (QAction* a : menuBar()->actions())
        if (QMenu* m = a->menu())
            for (QAction* item : m->actions())
                if (CCommandActions::CommandId(item) == kLadderMenuMark) {
                    a->setVisible(document);
                    break;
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

void CMainFrame::SetActiveChildIcon() { SetChildIcon(GetActiveChild()); }

void CMainFrame::CloseDocumentWindows(CDocument* doc)
{
    while (CChildFrame* w = FindWindow(doc)) {
        w->m_closingFromDocument = true;
        w->close();
    }
}

void CMainFrame::SetDocumentWindowTitle(CDocument* doc, const QString& title)
{
    CChildFrame* w = FindWindow(doc);
    if (!w)
        return;
    w->setWindowTitle(title);
    // A part opened in a window of its own (a chart's inner ladder) is named once it is attached
    // to its owner, whose kind gives its icon; no project file was opened for it.
    auto* part = qobject_cast<CMDIDocBase*>(doc);
    if (part && part->GetPartOwner() && !w->testAttribute(Qt::WA_SetWindowIcon))
        SetChildIcon(w);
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
            s.hostedBySFC = s.activeDocType == 1 && doc->GetPartOwner() != nullptr;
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

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (m_bOutputBusy) {
        m_bOutputBusy = false;
        e->ignore();
        return;
    }
    if (IsCommBusy()) {
        e->ignore();
        return;
    }
    // A text typed and refused when it was entered now keeps the window open with the box that
    // says why: closing would lose it.
    if (!CommitActiveEdit()) {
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
    // Documents outside a project ask for themselves, all before any is saved.
    if (!(app && app->IsProjectOpen())) {
        QList<CDocument*> outside;
        for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
            if (auto* c = qobject_cast<CChildFrame*>(w); c && c->GetActiveDocument() && !outside.contains(c->GetActiveDocument()))
                outside << c->GetActiveDocument();
        if (!SettleDocumentChanges(outside)) {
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
    // The help is a window of its own: left open it would keep the program running behind it.
    if (CHelpWindow* help = app ? app->GetHelpWindow() : nullptr)
        help->close();
    e->accept();
}

void CMainFrame::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
        // The contents: F1 with nothing more particular in front (no project, no view taking it).
        if (IDialogHelp* help = g_GetService<IDialogHelp>())
            help->ShowTopic(QString());
        return;
    }
    QMainWindow::keyPressEvent(e);
}

CMainFrame* g_GetMainFrame()
{
    CStrovikApp* app = AfxGetApp();
    return app ? dynamic_cast<CMainFrame*>(app->GetMainFrame()) : nullptr;
}
