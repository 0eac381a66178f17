// The main window's commands: the chain they are routed along, where their keys go, the
// handlers the frame itself registers, and the state of every menu item, toolbar button and
// status pane.
#include "mainframe/mainfrm.h"
#include "app/appservices.h"
#include "app/childframe.h"
#include "app/dialogs/progexportdlg.h"
#include "app/dialogs/windowsdlg.h"
#include "app/lvtpane.h"
#include "app/mdidocbase.h"
#include "app/panes/outputbar.h"
#include "app/panes/projecttreeview.h"
#include "app/panes/smallcontrols.h"
#include "app/panes/workspacebar.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/resourcecenter.h"
#include "mainframe/compilecmds.h"
#include "mainframe/framerules.h"
#include "mainframe/plcdialogs.h"
#include "mainframe/plcupdatedlg.h"
#include "mainframe/dataregdlg.h"
#include "mainframe/tabgroups.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

namespace {
// A menu bar or menu that holds the keyboard only while its menus are open.
bool IsMenuWidget(const QWidget* w) { return qobject_cast<const QMenuBar*>(w) || qobject_cast<const QMenu*>(w); }

// The local variable pane of a program window when it holds the keyboard focus, else null.
CView* FocusedLocalVarsPane(const CChildFrame* child, QWidget* focus)
{
    if (!child)
        return nullptr;
    for (QWidget* w = focus; w && w != child; w = w->parentWidget())
        if (auto* v = dynamic_cast<CView*>(w))
            return child->isAncestorOf(v) && dynamic_cast<ILVTPane*>(v) ? v : nullptr;
    return nullptr;
}

}  // namespace

void CMainFrame::SetUpRouting()
{
    // A menu opened by its Alt letter takes the keyboard while it is open and gives it back when
    // it closes, before its command runs: the commands it offers are those of the widget the
    // keys come back to, as when the menu is opened with the mouse.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && !IsMenuWidget(now))
            m_pWorkFocus = now;
    });
    // Commands go to the active view, its document, the child frame, the main frame and the application.
    m_router.SetChain([this] {
        std::vector<CCmdTarget*> chain;
        // The table the user works in below (the quick monitor page) takes the commands before
        // the window in front, as its context menu does: Force forces its selected rows.
        if (CView* pane = FocusedPaneView())
            chain.push_back(pane);
        // The local variables above a program take the commands in the program's place while
        // they hold the keyboard: Delete, Undo or Paste typed there never reach the program.
        if (CView* vars = FocusedLocalVarsPane(GetActiveChild(), WorkFocus()))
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
    // A key goes to the widget that has the focus: a menu command's shortcut typed in a pane
    // would otherwise run on the document behind it (Delete in the project tree deleting the
    // program's element under its cursor instead of asking about the tree's file).
    m_pActions->SetFocusKeyGate([this](QWidget* focus, UINT id) { return KeyStaysWithFocus(focus, id); });
    // A key of a greyed command (F8 while the compile runs or while monitoring) says why it does
    // nothing; the notice goes once the command can run again.
    m_pActions->SetGreyedKeyHandler([this](UINT id) { OnGreyedKey(id); });
}

bool CMainFrame::KeyStaysWithFocus(QWidget* focus, UINT id) const
{
    // Keys typed in this window or in a window it owns (a floating pane, a tool window).
    bool own = false;
    for (QWidget* w = focus; w && !own; w = w->parentWidget())
        own = w == this;
    if (!own)
        return false;
    // In the document's window (the program and its local variables) the chain decides.
    if (CChildFrame* child = GetActiveChild(); child && (child == focus || child->isAncestorOf(focus)))
        return false;
    CCmdTarget* owner = nullptr;
    for (CCmdTarget* t : m_router.Targets())
        if (t && t->HasHandler(id)) {
            owner = t;
            break;
        }
    if (!owner)
        return false;
    if (owner == this) {
        // The frame's commands that work on the document in front.
        static const UINT onDocument[] = {ID_EDIT_FIND, ID_EDIT_REPLACE, ID_EDIT_GOTO, ID_EDIT_TOGGLE_INSERT};
        return GetActiveChild() && std::find(std::begin(onDocument), std::end(onDocument), id) != std::end(onDocument);
    }
    return owner == GetActiveView() || owner == GetActiveDocument() || owner == GetActiveChild();
}

QWidget* CMainFrame::WorkFocus() const
{
    QWidget* focus = QApplication::focusWidget();
    return IsMenuWidget(focus) ? m_pWorkFocus.data() : focus;
}

CView* CMainFrame::FocusedPaneView() const
{
    for (QWidget* w = WorkFocus(); w && w != this; w = w->parentWidget())
        if (auto* v = dynamic_cast<CView*>(w))
            return isAncestorOf(v) && !m_pMdiArea->isAncestorOf(v) ? v : nullptr;
    return nullptr;
}

void CMainFrame::UpdateCommandUI()
{
    m_pActions->UpdateAll();
    ExplainGreyedCommands();
    if (m_nGreyedKeyNotice)
        if (const QAction* a = m_pActions->Find(m_nGreyedKeyNotice); !a || a->isEnabled()) {
            AfxWithdrawNotice(IDS_KEY_WHILE_TASK);
            m_nGreyedKeyNotice = 0;
        }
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

QString CMainFrame::GreyedPrompt(const QAction* a) { return CCommandActions::GreyedPrompt(a); }

QString CMainFrame::EnabledPrompt(const QAction* a) { return CCommandActions::EnabledPrompt(a); }

QString CMainFrame::GreyedByModeText(const tagFrameCommand& c, const tagFrameState& s)
{
    // A command greyed only while the controller is monitored or modified online says which of
    // them holds it and what ends it: its rule is asked again as if that were off.
    if (!s.monitoring && !s.onlineModify)
        return {};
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
        return g_DialogText(QStringLiteral("监控中不可用：请先停止监控（F9）"));
    if (s.onlineModify && enabledWithout(s.monitoring, false))
        return g_DialogText(QStringLiteral("在线修改中不可用：请先退出在线修改"));
    if (s.monitoring && s.onlineModify && enabledWithout(false, false))
        return g_DialogText(QStringLiteral("监控和在线修改中不可用：请先停止监控（F9）并退出在线修改"));
    return {};
}

void CMainFrame::ExplainGreyedCommands()
{
    if (!m_nMonitoring && !m_nOnlineModify && !m_bGreyedExplained)
        return;
    const tagFrameState s = GetFrameState();
    m_bGreyedExplained = m_nMonitoring || m_nOnlineModify;
    for (const tagFrameCommand& c : g_FrameCommandTable()) {
        QAction* a = c.rule == EFrameRule::None ? nullptr : m_pActions->Find(c.id);
        if (a)
            CCommandActions::ExplainGreyed(a, a->isEnabled() ? QString() : GreyedByModeText(c, s));
    }
}

QString CMainFrame::WhyKeyIsGreyed(UINT id) const
{
    const std::vector<tagFrameCommand>& table = g_FrameCommandTable();
    const auto c = std::find_if(table.begin(), table.end(), [id](const tagFrameCommand& t) { return t.id == id && t.rule != EFrameRule::None; });
    if (c == table.end())
        return {};
    const tagFrameState s = GetFrameState();
    tagFrameState free = s;
    free.pendingTask = 0;
    CCmdUI ui;
    ui.m_nID = id;
    g_ApplyFrameRule(c->rule, free, ui);
    if (s.pendingTask != 0 && ui.m_bEnabled) {
        // The command that started what runs now, by its menu name.
        static const std::pair<int, UINT> starters[] = {
            {emTaskToLD, ID_CONVERT_TO_LD},     {emTaskToIL, ID_CONVERT_TO_IL},   {emTaskToSFC, ID_CONVERT_TO_SFC},
            {emTaskDownload, ID_PLC_DOWNLOAD},  {emTaskUpload, ID_PLC_UPLOAD},    {emTaskCompile, ID_PLC_COMPILE_ALL},
            {emTaskMonitor, ID_PLC_MONITOR},    {emTaskCompare, ID_PLC_COMPARE},  {emTaskPackage, ID_PACKAGE_GENERATE}};
        const auto* starter = std::find_if(std::begin(starters), std::end(starters), [&s](const auto& p) { return p.first == s.pendingTask; });
        auto name = [this](UINT command) {
            const QAction* a = m_pActions->Find(command);
            return g_PlainMenuText(a && !a->text().isEmpty() ? a->text() : g_LoadString(command));
        };
        const QString running = starter != std::end(starters) ? name(starter->second) : QString();
        return g_FormatString(IDS_KEY_WHILE_TASK, {name(id), running});
    }
    return GreyedByModeText(*c, s);
}

void CMainFrame::OnGreyedKey(UINT id)
{
    // A key typed in a box or dialog is that window's: the window's commands do not run from
    // there, and a notice about one would cover the question the box asks.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        return;
    const QString why = WhyKeyIsGreyed(id);
    if (why.isEmpty())
        return;
    AfxNotice(why, IDS_KEY_WHILE_TASK);
    m_nGreyedKeyNotice = id;
}

void CMainFrame::OnWindowManager()
{
    CWindowsDlg::Host host;
    host.windows = [this] { return m_pMdiArea->subWindowList(); };
    host.activate = [this](QMdiSubWindow* w) { m_pMdiArea->setActiveSubWindow(w); };
    host.save = [](QMdiSubWindow* w) {
        auto* c = qobject_cast<CChildFrame*>(w);
        return !c || c->SaveActiveDocument();
    };
    host.close = [this](const QList<QMdiSubWindow*>& windows) {
        QList<CChildFrame*> frames;
        QList<QPointer<QMdiSubWindow>> others;
        for (QMdiSubWindow* w : windows) {
            if (auto* c = qobject_cast<CChildFrame*>(w))
                frames << c;
            else
                others << w;
        }
        if (!CloseChildFrames(frames))
            return false;
        // Windows without a document have nothing to ask.
        for (const QPointer<QMdiSubWindow>& w : others)
            if (w)
                w->close();
        return true;
    };
    CWindowsDlg dlg(std::move(host), FrontSubWindow(), this);
    g_RunModal(dlg);
}

void CMainFrame::ToggleBar(UINT id)
{
    if (QToolBar* bar = GetToolBar(CToolbarSet::ToolbarOfToggleCommand(id)))
        bar->setVisible(bar->isHidden());
    else if (QDockWidget* pane = GetPane(id))
        pane->setVisible(pane->isHidden());
}

QWidget* CMainFrame::PaneKeyWidget(UINT id) const
{
    QDockWidget* pane = GetPane(id);
    if (auto* project = qobject_cast<CWorkspaceBar*>(pane))
        return project->GetView();
    if (auto* output = qobject_cast<COutputBar*>(pane))
        if (QTabWidget* pages = output->GetTabWnd(); pages && pages->currentWidget())
            return CChildFrame::KeyWidget(pages->currentWidget());
    return pane ? pane->widget() : nullptr;
}

void CMainFrame::ReachPane(UINT id)
{
    QDockWidget* pane = GetPane(id);
    if (!pane)
        return;
    // The window's focus widget, also while another application has the keys.
    QWidget* keys = pane->window()->focusWidget();
    if (!pane->isHidden() && keys && pane->isAncestorOf(keys)) {
        // The keys go back to the document in front before the pane hides: hidden with the keys,
        // the pane would hand them along the focus chain to whichever window comes next.
        const bool floating = pane->isFloating();
        if (floating)
            activateWindow();
        FocusActiveChild();
        pane->hide();
        return;
    }
    pane->show();
    pane->raise();  // in front of the panes it shares a tabbed dock with
    if (pane->isFloating())
        pane->activateWindow();
    if (QWidget* target = PaneKeyWidget(id))
        target->setFocus(Qt::ShortcutFocusReason);
}

namespace {
// The widget Tab (next) or Shift+Tab would give the keys to in the window of `from`.
QWidget* NextTabStop(QWidget* from, bool next)
{
    for (QWidget* w = from;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return nullptr;
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled() && w->window() == from->window())
            return w;
    }
}
}  // namespace

bool CMainFrame::focusNextPrevChild(bool next)
{
    // Left to the focus chain, the keys would go from a pane to whichever document window comes
    // next in it, and that window would come to the front instead of the one the user had there.
    QWidget* keys = focusWidget();
    QDockWidget* pane = nullptr;
    for (QWidget* w = keys; w && w != this && !pane; w = w->parentWidget())
        pane = qobject_cast<QDockWidget*>(w);
    if (pane && !pane->isFloating() && GetActiveChild()) {
        QWidget* target = NextTabStop(keys, next);
        if (!target || !pane->isAncestorOf(target))
            return FocusActiveChild();
    }
    return QMainWindow::focusNextPrevChild(next);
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
        if (CommitActiveEdit())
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
    for (UINT id : {ID_VIEW_WORKSPACEBAR, ID_VIEW_OUTPUTBAR})
        OnCommand(id, [this, id] { ReachPane(id); });
    for (UINT id : {ID_VIEW_INSTRUCTIONBAR, ID_VIEW_TOOLBAR, ID_VIEW_BOOKMARK_TOOLBAR, ID_VIEW_COMPILE_TOOLBAR, ID_VIEW_PLC_TOOLBAR, ID_VIEW_LD_TOOLBAR, ID_VIEW_SFC_TOOLBAR, ID_VIEW_ZOOM_TOOLBAR})
        OnCommand(id, [this, id] { ToggleBar(id); });
    OnCommandRange(ID_VIEW_USER_TOOLBAR_FIRST, ID_VIEW_USER_TOOLBAR_LAST, [this](UINT id) { ToggleBar(id); });
    OnCommand(ID_VIEW_CUSTOMIZE, [this] { OnCustomize(); });
    // The window list closes and activates windows: a value being typed (a tree name too) is
    // entered or refused before it opens.
    OnCommand(ID_WINDOW_MANAGER, [this] {
        if (CommitFocusedField())
            OnWindowManager();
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
    // A value being typed anywhere (a tree name too) is entered or refused before the questions.
    OnCommand(ID_WINDOW_CLOSE_ALL, [this] {
        if (CommitActiveEdit())
            CloseAllDocuments();
    });
    OnCommand(ID_WINDOW_CLOSE_OTHERS, [this] {
        if (CommitActiveEdit())
            CloseDocuments(TRUE);
    });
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

