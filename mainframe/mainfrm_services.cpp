// The main window's services to the documents and panes, its window messages, and the view
// and project commands that act on the open documents as a group.
#include "app/appservices.h"
#include "app/childframe.h"
#include "app/diskwatch.h"
#include "app/panes/instructionbar.h"
#include "app/panes/outputbar.h"
#include "app/panes/workspacebar.h"
#include "app/projecttree/projecttree.h"
#include "app/project/languagelist.h"
#include "app/mdidocbase.h"
#include "app/dialogs/optionsdlg.h"
#include "app/project/projcenter.h"
#include "app/dialogs/projproperty.h"
#include "app/panes/smallcontrols.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/queryer/queryer.h"
#include "mainframe/commreport.h"
#include "mainframe/findsheet.h"
#include "mainframe/mainfrm.h"
#include "extlib/tavrin/linkchecks.h"
#include "mainframe/mainfrm_modem.h"
#include "platform/widgets/editcommit.h"
#include "platform/widgets/modalrunner.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/waitcursor.h"
#include "resources/quillet_ids.h"
#include <algorithm>
#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QStatusBar>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include "app/panes/projecttreeview.h"
#include "platform/widgets/commandactions.h"
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include "mainframe/tabgroups.h"
#include <QMdiSubWindow>
#include <QScreen>
#include <QUrl>

namespace {
CMDIDocBase* DocOf(CChildFrame* c) { return c ? qobject_cast<CMDIDocBase*>(c->GetActiveDocument()) : nullptr; }
}

QList<CChildFrame*> CMainFrame::GetAllChildFrames() const
{
    QList<CChildFrame*> out;
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
        if (auto* c = qobject_cast<CChildFrame*>(w))
            out << c;
    return out;
}

QList<CMDIDocBase*> CMainFrame::OpenDocs() const
{
    QList<CMDIDocBase*> out;
    for (CChildFrame* c : GetAllChildFrames())
        if (CMDIDocBase* d = DocOf(c))
            out << d;
    return out;
}

CChildFrame* CMainFrame::FindChildByDocId(int id) const
{
    for (CChildFrame* c : GetAllChildFrames())
        if (CMDIDocBase* d = DocOf(c); d && d->GetFileID() == id)
            return c;
    return nullptr;
}

CMDIDocBase* CMainFrame::GetOpenDocument(int id) const { return DocOf(FindChildByDocId(id)); }

void CMainFrame::CloseDocWindow(int fileId)
{
    if (CMDIDocBase* d = GetOpenDocument(fileId))
        d->OnCloseDocument();
}

void CMainFrame::RenameDocWindow(int id, const QString& path)
{
    CMDIDocBase* d = GetOpenDocument(id);
    if (!d)
        return;
    d->SetTitle(d->GetTitle());
    if (!path.isEmpty())
        d->SetPathName(path, FALSE);
    d->UpdateFrameTitle();
}

void CMainFrame::SwapDocIds(int a, int b)
{
    QList<CMDIDocBase*> withA, withB;
    for (CMDIDocBase* d : OpenDocs()) {
        if (d->GetFileID() == a)
            withA << d;
        else if (d->GetFileID() == b)
            withB << d;
    }
    for (CMDIDocBase* d : withA) {
        d->SetFileID(b);
        d->UpdateFrameTitle();
    }
    for (CMDIDocBase* d : withB) {
        d->SetFileID(a);
        d->UpdateFrameTitle();
    }
}

BOOL CMainFrame::SaveModifiedDoc(int id)
{
    CChildFrame* c = FindChildByDocId(id);
    return c ? c->SaveActiveDocument() : TRUE;
}

BOOL CMainFrame::SaveAllModified()
{
    // A value still in the field it was typed into is part of what is written.
    if (!CommitActiveEdit())
        return FALSE;
    // A file changed outside the program is chosen about before anything is written, as a save of
    // the project does; "decide later" writes nothing.
    CDiskWatch* watch = g_GetService<CDiskWatch>();
    if (watch && !watch->Check(true))
        return FALSE;
    QList<CMDIDocBase*> gone;
    for (CMDIDocBase* d : OpenDocs()) {
        if (d->IsFileGone())
            gone << d;
        else if (d->IsModified() && !d->DoFileSave())
            return FALSE;
    }
    // A project file deleted outside the program is written anew, as Save Project writes it.
    QStringList projectGone;
    if (watch && !watch->WriteGoneProjectFile(projectGone))
        return FALSE;
    // A window whose file has gone from the disk is written too, and the box says which.
    if (!CMDIDocBase::SaveGoneFiles(gone, projectGone))
        return FALSE;
    // What the configuration's pages changed in the system block (an axis, a port) is saved too.
    IProjectService* project = g_GetService<IProjectService>();
    CDataManageCenter* dc = project ? project->DataCenter() : nullptr;
    return dc && dc->IsModified() && !project->SaveConfiguration() ? FALSE : TRUE;
}

BOOL CMainFrame::AskToSaveModified()
{
    if (!CommitActiveEdit())
        return FALSE;
    if (CDiskWatch* watch = g_GetService<CDiskWatch>(); watch && !watch->Check(true))
        return FALSE;
    for (CMDIDocBase* d : OpenDocs())
        if (!d->SaveModified())
            return FALSE;
    return TRUE;
}

void CMainFrame::NotifyLDDocs(int value)
{
    for (CChildFrame* c : GetAllChildFrames())
        if (c->GetDocumentType() == 1)
            if (CMDIDocBase* d = DocOf(c))
                d->InvalidateElements(value);
}

CLVTList* CMainFrame::GetDocLocalVars(int id) const
{
    QList<CChildFrame*> order = GetAllChildFrames();
    if (CChildFrame* a = GetActiveChild(); a && order.removeOne(a))
        order.prepend(a);
    for (CChildFrame* c : order)
        if (CMDIDocBase* d = DocOf(c); d && d->GetFileID() == id)
            return c->GetLVTList();
    return nullptr;
}

void CMainFrame::GetOpenProgramNames(QStringList& names, BOOL activeOnly) const
{
    names.clear();
    QList<CChildFrame*> order = GetAllChildFrames();
    CChildFrame* active = GetActiveChild();
    if (activeOnly)
        order = active ? QList<CChildFrame*>{active} : QList<CChildFrame*>{};
    else if (active && order.removeOne(active))
        order.prepend(active);
    for (CChildFrame* c : order) {
        const int type = c->GetDocumentType();
        if (type == 0 || type == 1 || type == 2)
            names << c->GetDocumentPath();
    }
}

BOOL CMainFrame::IsActiveFileUnprotected() const
{
    CMDIDocBase* d = DocOf(GetActiveChild());
    CStrovikApp* app = AfxGetApp();
    if (!d || !app)
        return FALSE;
    tagFileProp prop;
    if (!app->GetProjectFile(d->GetFileID(), prop))
        return FALSE;
    return !prop.bProtected;
}

void CMainFrame::RefreshAllLDDocs()
{
    for (CMDIDocBase* d : OpenDocs())
        if (d->inherits("CLDDoc"))
            d->RefreshLayout();
}

void CMainFrame::RefreshDocWindows(int first, int last, int skipId)
{
    for (CMDIDocBase* d : OpenDocs())
        if (d->GetFileID() >= first && d->GetFileID() <= last && d->GetFileID() != skipId)
            d->RefreshLayout();
}

void CMainFrame::RefreshAxisDocs(int skipId) { RefreshDocWindows(20500, 20999, skipId); }

void CMainFrame::RefreshAxisGroupDocs() { RefreshDocWindows(21000, 21007, -1); }

BOOL CMainFrame::GotoLDRow(int row)
{
    CChildFrame* c = GetActiveChild();
    CMDIDocBase* d = DocOf(c);
    IProgramPositioner* positioner = AfxGetService<IProgramPositioner>();
    if (!d || c->GetDocumentType() != 1 || !positioner)
        return FALSE;
    positioner->PlaceCursor(d, row, 0, -1, -1);
    return TRUE;
}

void CMainFrame::CloseAllDocuments()
{
    CWaitCursor wait;
    CloseDocuments(FALSE);
}

BOOL CMainFrame::CloseDocuments(BOOL keepActive)
{
    CChildFrame* active = GetActiveChild();
    QList<CChildFrame*> frames;
    for (CChildFrame* c : GetAllChildFrames())
        if (!keepActive || c != active)
            frames << c;
    return CloseChildFrames(frames) ? TRUE : FALSE;
}

bool CMainFrame::CloseChildFrames(const QList<CChildFrame*>& frames)
{
    QList<QPointer<CChildFrame>> closing;
    QList<CDocument*> documents;
    for (CChildFrame* c : frames) {
        if (!c)
            continue;
        closing << c;
        if (CDocument* doc = c->GetActiveDocument(); doc && !documents.contains(doc))
            documents << doc;
    }
    if (!SettleDocumentChanges(documents))
        return false;
    // Every answer is in and carried out: the documents go without asking again.
    for (const QPointer<CChildFrame>& c : closing) {
        if (!c)
            continue;
        if (CDocument* doc = c->GetActiveDocument())
            doc->OnCloseDocument();
        else
            c->close();
    }
    return std::none_of(closing.cbegin(), closing.cend(), [](const QPointer<CChildFrame>& c) { return c && c->isVisible(); });
}

bool CMainFrame::SettleDocumentChanges(const QList<CDocument*>& documents)
{
    // Every question first: Cancel at any of them leaves every window and every file as it was.
    QList<QPointer<CDocument>> save, drop;
    for (CDocument* doc : documents) {
        auto* d = qobject_cast<CMDIDocBase*>(doc);
        if (!d) {
            if (!doc->SaveModified())
                return false;
            continue;
        }
        switch (d->AskToSave()) {
        case IDCANCEL: return false;
        case IDYES: save << doc; break;
        case IDNO: drop << doc; break;
        default: break;
        }
    }
    // A file changed outside the program is chosen about for every window to be saved before any
    // is written: Cancel there too leaves every window and every file as it was; where the file's
    // version stands, the window's changes go with the window.
    QList<QPointer<CDocument>> write;
    CDiskWatch* watch = g_GetService<CDiskWatch>();
    for (const QPointer<CDocument>& doc : save) {
        switch (doc && watch ? watch->BeforeWrite(doc) : CDiskWatch::emWrite) {
        case CDiskWatch::emLater: return false;
        case CDiskWatch::emDiskStands: break;
        case CDiskWatch::emWrite: write << doc; break;
        }
    }
    // A save that fails says why and ends here: the windows stay, the changes not saved with them.
    for (const QPointer<CDocument>& doc : write)
        if (doc && !doc->DoFileSave())
            return false;
    for (const QPointer<CDocument>& doc : drop)
        if (doc)
            doc->SetModifiedFlag(FALSE);
    return true;
}

BOOL CMainFrame::FocusActiveChild()
{
    CChildFrame* c = GetActiveChild();
    if (!c)
        return FALSE;
    // The keyboard goes to what the document takes keys in (a table's grid), not to the window.
    QWidget* target = CChildFrame::KeyWidget(c->GetActiveView());
    if (target)
        target->setFocus(Qt::OtherFocusReason);
    else
        c->setFocus();
    return TRUE;
}

BOOL CMainFrame::InsertToActiveDoc(const QString& text)
{
    CMDIDocBase* d = DocOf(GetActiveChild());
    return d && d->InsertInstruction(text);
}

void CMainFrame::DropOnActiveDoc(const QString& text, int x, int y)
{
    if (CMDIDocBase* d = DocOf(GetActiveChild()))
        d->DropInstruction(text, x, y);
}

BOOL CMainFrame::DragOverActiveDoc(const QString& text, int x, int y)
{
    CMDIDocBase* d = DocOf(GetActiveChild());
    return d ? d->CanDropInstruction(text, x, y) : FALSE;
}

void CMainFrame::ShowOutputBar(bool show)
{
    QDockWidget* pane = GetPane(ID_VIEW_OUTPUTBAR);
    if (!pane || pane->isHidden() == !show)
        return;
    if (show && pane->isFloating())
        pane->setFloating(false);
    if (auto* output = qobject_cast<COutputBar*>(pane))
        output->ShowPane(show);
    pane->setVisible(show);
}

void CMainFrame::ShowInstructionBar()
{
    QDockWidget* pane = GetPane(ID_VIEW_INSTRUCTIONBAR);
    if (!pane)
        return;
    if (pane->isFloating())
        pane->setFloating(false);
    pane->show();
}

void CMainFrame::ResetProjectPane()
{
    if (auto* pane = qobject_cast<CWorkspaceBar*>(GetPane(ID_VIEW_WORKSPACEBAR))) {
        pane->ShowProject();
        pane->setWindowTitle(g_LoadString(IDS_PANE_PROJECT));
    }
    QTimer::singleShot(0, this, [this] { FitPanesToTheirTexts(); });
}

void CMainFrame::SyncInstructionBar(bool force)
{
    if (QDockWidget* pane = GetPane(ID_VIEW_WORKSPACEBAR))
        pane->setWindowTitle(g_LoadString(IDS_PANE_PROJECT));
    CChildFrame* c = GetActiveChild();
    if (!c || !c->GetActiveDocument())
        return;
    int kind = 0;
    switch (c->GetDocumentType()) {
    case 1: kind = 1; break;
    case 2: kind = 3; break;
    case 0: kind = 2; break;
    case 12: kind = 4; break;
    default: kind = 0; break;  // tables and configuration take no instructions: the tree is emptied
    }
    auto* pane = qobject_cast<CInstructionBar*>(GetPane(ID_VIEW_INSTRUCTIONBAR));
    if (!pane || (!force && pane->GetTreeKind() == kind))
        return;
    pane->ShowInstructions(kind);
    QTimer::singleShot(0, this, [this] { FitPanesToTheirTexts(); });
}

void CMainFrame::FitPanesToTheirTexts()
{
    if (m_bPanesFitted)
        return;
    QList<QDockWidget*> docks;
    QList<int> widths;
    for (UINT id : {32803u, 33037u}) {
        QDockWidget* dock = GetPane(id);
        auto* view = dock ? qobject_cast<CTreeCtrlView*>(dock->widget()) : nullptr;
        // Both trees show what they hold (a project is open) before the panes take their width.
        if (!view || !view->model() || view->model()->rowCount() == 0)
            return;
        const int content = view->ContentWidth() + 2 * view->frameWidth() +
                            view->verticalScrollBar()->sizeHint().width() + 8;
        docks << dock;
        widths << std::clamp(content, 160, 320);
    }
    m_bPanesFitted = true;
    RememberPanesFitted();
    resizeDocks(docks, widths, Qt::Horizontal);
    // A window maximized that does not fill its screen yet waits for the window manager.
    const int fullWidth = screen() ? screen()->availableGeometry().width() : 0;
    m_bRefitWhenSized = (isMaximized() || isFullScreen()) && frameGeometry().width() < fullWidth - 2 * fontMetrics().height();
}

QString CMainFrame::StatusInfoText() const
{
    CStrovikApp* app = AfxGetApp();
    QString model;
    if (!app || !app->GetPLCModel(model) || model.isEmpty())
        return g_DialogText(QStringLiteral("就绪"));
    QString link;
    switch (m_nInterface) {
    case emInterfaceEthernet: {
        const quint32 ip = quint32(m_SerialInfo.nIPAddr);   // first octet in the lowest byte
        const QString address = QStringLiteral("%1.%2.%3.%4").arg(ip & 0xFF).arg((ip >> 8) & 0xFF).arg((ip >> 16) & 0xFF).arg(ip >> 24);
        link = g_DialogText(QStringLiteral("以太网 %1:%2")).arg(address).arg(m_SerialInfo.nTcpPort);
        break;
    }
    case emInterfaceUSB: link = QStringLiteral("USB"); break;
    default: {
        // The port by the device name the link settings list it under.
        const QString device = !m_strSerialDevice.isEmpty() ? m_strSerialDevice
                               : m_SerialInfo.nPort > 0 ? QStringLiteral("/dev/ttyS%1").arg(m_SerialInfo.nPort - 1)
                                                        : QStringLiteral("-");
        link = g_DialogText(QStringLiteral("串口 %1，%2 bps")).arg(device).arg(m_SerialInfo.nBaudRate);
        break;
    }
    }
    return g_DialogText(QStringLiteral("PLC型号 %1  ·  %2")).arg(model, link);
}

void CMainFrame::ShowStatusInfo(const QString& text)
{
    // The indicators keep their widths; the window widens so that the model and the link stay
    // whole beside them (a long device path, or a language with longer words than the widths
    // were chosen for) and no pane's edge is drawn through them.
    m_pStatusInfo->setText(text);
    const int textWidth = m_pStatusInfo->fontMetrics().horizontalAdvance(text) + 8;
    m_pStatusInfo->setMinimumWidth(textWidth);
    QStatusBar* bar = statusBar();
    int needed = textWidth + 2 * bar->layout()->contentsMargins().left() + 8;
    for (const auto& [id, pane] : m_statusPanes)
        needed += pane->isHidden() ? 0 : pane->width() + bar->layout()->spacing() + 2;
    if (needed > width() && !isMaximized() && !isFullScreen())
        resize(needed, height());
}

void CMainFrame::FillRecentProjects(QMenu* menu)
{
    CStrovikApp* app = AfxGetApp();
    if (app)
        app->RefreshRecentProjects();
    const QStringList recent = app ? app->GetRecentProjects() : QStringList();
    QAction* first = m_pActions->Action(57616);
    for (UINT id = 57617; id <= 57619; ++id)
        if (QAction* a = m_pActions->Find(id))
            menu->removeAction(a);
    if (recent.isEmpty()) {
        first->setText(m_strRecentPlaceholder);
        m_pActions->Update(first);
        return;
    }
    // Entries follow each other where the placeholder stands: "&1 /path/to/Press.tprj".
    const QList<QAction*> items = menu->actions();
    const qsizetype at = items.indexOf(first);
    QAction* before = at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr;
    for (int i = 0; i < recent.size() && i < 4; ++i) {
        QAction* a = m_pActions->Action(57616 + UINT(i));
        QString path = QDir::toNativeSeparators(recent[i]);
        const QString shown = path.size() > 60 ? path.left(20) + QStringLiteral("…") + path.right(39) : path;
        a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QString(shown).replace(u'&', QStringLiteral("&&"))));
        a->setStatusTip(g_DialogText(QStringLiteral("打开工程 %1")).arg(path));
        a->setToolTip(path);
        if (i > 0)
            menu->insertAction(before, a);
        m_pActions->Update(a);
    }
}

void CMainFrame::RefreshEtherCATNodes()
{
    if (auto* pane = qobject_cast<CWorkspaceBar*>(GetPane(ID_VIEW_WORKSPACEBAR)))
        pane->RefreshEtherCATNodes();
}

void CMainFrame::ClearTrees()
{
    if (auto* pane = qobject_cast<CWorkspaceBar*>(GetPane(ID_VIEW_WORKSPACEBAR)))
        pane->ClearTree();
    if (auto* pane = qobject_cast<CInstructionBar*>(GetPane(ID_VIEW_INSTRUCTIONBAR)))
        pane->ClearTree();
}

BOOL CMainFrame::SelectProgramInWorkspace(int fileId, BOOL select)
{
    auto* pane = qobject_cast<CWorkspaceBar*>(GetPane(ID_VIEW_WORKSPACEBAR));
    CWorkSpaceTreeCtrl* tree = pane ? pane->GetTree() : nullptr;
    HTREEITEM programs = tree ? tree->GetNodes().programs : nullptr;
    for (HTREEITEM h = programs ? tree->GetChildItem(programs) : nullptr; h; h = tree->GetNextSiblingItem(h))
        if (tree->GetItemData(h) == fileId) {
            if (select)
                tree->SelectItem(h);
            return TRUE;
        }
    return FALSE;
}

void CMainFrame::OnChildActivate(CDocument* doc)
{
    if (!m_pFindSheet)
        return;
    auto* d = qobject_cast<CMDIDocBase*>(doc);
    if (!d) {
        CloseFindSheet();
        return;
    }
    CChildFrame* c = FindWindow(doc);
    UpdateFindSheet(d, c ? c->GetDocumentType() : 9);
}

void CMainFrame::UpdateFindSheet(CMDIDocBase* doc, int docType)
{
    if (!m_pFindSheet)
        return;
    if (doc)
        m_pFindSheet->EnableReplace(!doc->IsReadOnly());
    // The project-wide scope is the programs' (the chart's with its elements' ladders).
    m_pFindSheet->EnableProjectScope(doc && docType >= 0 && docType <= 2);
}

void CMainFrame::MoveFindSheetOff(const QPoint& screenPoint)
{
    if (!m_pFindSheet)
        return;
    const QRect sheet = m_pFindSheet->frameGeometry();
    const QScreen* screen = m_pFindSheet->screen();
    const int screenHeight = screen ? screen->geometry().height() : 1080;
    if (int top = 0; g_FindSheetTopAvoiding(sheet, screenPoint, screenHeight, top))
        m_pFindSheet->move(sheet.left(), top);
}

CFindReplaceDlg* CMainFrame::GetFindReplaceSheet() const { return m_pFindSheet.data(); }

void CMainFrame::CloseFindSheet()
{
    if (m_pFindSheet)
        m_pFindSheet->close();
}

bool CMainFrame::GetFindRequest(tagFindRequest& out) const
{
    if (!m_pFindSheet)
        return false;
    out = m_pFindModel->GetRequest();
    return true;
}

void CMainFrame::ToggleActiveInsertMode()
{
    auto* doc = qobject_cast<CMDIDocBase*>(GetActiveDocument());
    if (doc && doc->GetEditInsertMode() >= 0) {
        doc->ToggleEditInsertMode();
        SetStatusPaneText(59140, g_LoadString(doc->GetEditInsertMode() ? 63031 : 63032));
        return;
    }
    ToggleInsertMode(TRUE);
}

bool CMainFrame::CommitActiveEdit()
{
    // Whatever page or grid of the window holds the focus commits the value typed into it, and a
    // text kept in a window behind (a ladder's entry box) is entered too. A text refused ends the
    // command that asked, in one box, before it saves, compiles or asks the controller anything.
    if (!g_CommitFocusedEdit(this))
        return false;   // the field's own box has said why
    const QStringList refused = g_CommitPendingEdits(this);
    if (refused.isEmpty())
        return true;
    AfxMessageBox(refused.join(QStringLiteral("\n\n")), MB_OK | MB_ICONWARNING, IDS_PENDING_ENTRY_REFUSED);
    return false;
}

LRESULT CMainFrame::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_WATCH_LIST_CHANGED: OnWatchListChanged(); return 0;
    case WM_COMM_RESULT: return OnCommResult(wParam, lParam);
    case WM_PLC_STATE: return OnPlcState(wParam, lParam);
    case WM_PROGRAM_CHECK: return OnProgramCheck(wParam, lParam);
    case WM_COMPILE_DONE: return OnCompileDone(wParam, lParam);
    case WM_CONVERT_DONE: return OnConvertDone(wParam, lParam);
    case WM_COMM_RUN_REPORT:
        if (wParam == 0)
            g_ReportCommResult(10, g_LoadString(IDS_RUN));
        else if (wParam == 1)
            g_ReportCommResult(8, g_LoadString(IDS_RUN));
        return 0;
    case WM_FORCE_RESULT: return OnForceResult(wParam, lParam);
    case WM_MODEM_RESULT:
        if (m_pModem)
            m_pModem->Dialer().OnResult(long(wParam), long(lParam));
        return 0;
    case WM_FIND_REPLACE: {
        // The sheet's request goes to the active view (command 4, find all, too: a view that
        // lists its matches answers it, the others leave it).
        if (!m_pFindSheet)
            return 0;
        if (auto* target = dynamic_cast<CMsgWnd*>(GetActiveView()))
            SendMessage(target->GetSafeHwnd(), WM_FIND_REPLACE, wParam, lParam);
        return 1;
    }
    case WM_CLOSE: close(); return 0;
    default: return 0;
    }
}

// View and project commands.

void CMainFrame::OnZoom(UINT id)
{
    const int percent = g_ZoomPercentOfCommand(id);
    CResourceCenter::Instance()->SetInt(QStringLiteral("nZoomScale"), percent);
    if (auto* d = qobject_cast<CMDIDocBase*>(GetActiveDocument()))
        d->SetZoom(percent);
    if (m_pZoomCombo)
        m_pZoomCombo->SelectZoom(percent);
}

void CMainFrame::OnZoomCombo()
{
    if (!m_pZoomCombo)
        return;
    const int percent = g_ZoomPercentOfIndex(m_pZoomCombo->currentIndex());
    CResourceCenter::Instance()->SetInt(QStringLiteral("nZoomScale"), percent);
    if (auto* d = qobject_cast<CMDIDocBase*>(GetActiveDocument()))
        d->SetZoom(percent);
}

void CMainFrame::OnShowSymbol()
{
    CResourceCenter* store = CResourceCenter::Instance();
    const int value = store->GetInt(QStringLiteral("bShowSymbol"), 0) ? 0 : 1;
    store->SetInt(QStringLiteral("bShowSymbol"), value);
    for (CMDIDocBase* d : OpenDocs())
        d->SetAddressingWay(value);
}

BOOL CMainFrame::ToggleInsertMode(BOOL redraw)
{
    m_bInsertMode = !m_bInsertMode;
    if (redraw)
        for (CChildFrame* c : GetAllChildFrames())
            if (c->GetDocumentType() == 1)
                if (CView* v = c->GetActiveView())
                    v->update();
    SetStatusPaneText(ID_INDICATOR_OVR, g_LoadString(m_bInsertMode ? IDS_INSERT : IDS_OVERWRITE));
    return m_bInsertMode;
}

void CMainFrame::ShowFindSheet(int page, const QString& text)
{
    if (!GetActiveChild() || !GetActiveView())
        return;
    if (!m_pFindSheet) {
        auto* sheet = new CFindReplaceDlg(*m_pFindModel, this);
        m_pFindSheet = sheet;
        connect(sheet, &CFindReplaceDlg::closed, this, [this](const QPoint& topLeft) {
            CResourceCenter* store = CResourceCenter::Instance();
            store->SetInt(QStringLiteral("FindDlgPos_X"), topLeft.x());
            store->SetInt(QStringLiteral("FindDlgPos_Y"), topLeft.y());
            // The keyboard goes back to the program the sheet searched once the sheet is gone:
            // without it the main window's shortcuts stay dead while typing still reaches the view.
            QTimer::singleShot(0, this, [this] {
                activateWindow();
                if (CView* view = GetActiveView())
                    view->setFocus(Qt::OtherFocusReason);
            });
        });
        sheet->adjustSize();
        const CResourceCenter* store = CResourceCenter::Instance();
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                              : QRect(0, 0, 1920, 1080);
        int x = 0, y = 0;
        if (g_FindSheetPosition(store->GetInt(QStringLiteral("FindDlgPos_X"), 0xFFFF),
                                store->GetInt(QStringLiteral("FindDlgPos_Y"), 0xFFFF), sheet->width(), sheet->height(),
                                screen.width(), screen.height(), x, y))
            sheet->move(x, y);
        sheet->show();
    }
    auto* doc = qobject_cast<CMDIDocBase*>(GetActiveDocument());
    UpdateFindSheet(doc, GetActiveChild()->GetDocumentType());
    m_pFindSheet->SetActivePage(page);
    m_pFindSheet->SetFindWhat(text);
    m_pFindSheet->show();
    m_pFindSheet->raise();
    m_pFindSheet->activateWindow();
    m_pFindSheet->FocusFindText();
}

void CMainFrame::OnOpenContainingFolder()
{
    CChildFrame* c = GetActiveChild();
    const QString path = c ? c->GetDocumentPath() : QString();
    if (path.isEmpty())
        return;
    // The file manager opens the folder of the document (no shell command line); without one
    // the user is told which folder it was, rather than nothing happening.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        AfxMessageBox(g_DialogText(QStringLiteral("无法打开文件夹 %1：没有可打开它的文件管理器。")).arg(QDir::toNativeSeparators(folder)),
                      MB_OK | MB_ICONEXCLAMATION);
}

void CMainFrame::OnOptions()
{
    COptionModel model;
    QStringList models;
    IQueryerCreater creater;
    QList<tagGcmLib> libs;
    if (creater.SupportedQuery(g_fGetConfigPath(), libs, 2))
        for (const tagGcmLib& l : libs)
            models << l.strName;
    QStringList languages;
    CLanguageList* list = g_GetLanguageList();
    int current = -1;
    if (list) {
        for (int i = 0; i < list->GetCount(); ++i)
            languages << list->GetEntry(i).m_strName;
        current = list->FindSelectedIndex();
    }
    model.Init(*CResourceCenter::Instance(), models, languages, current);
    model.selectLanguage = [list](int index) {
        if (list)
            list->SelectLanguage(index);
    };
    COptionDlg dlg(model, this);
    if (g_RunModal(dlg) != QDialog::Accepted || !model.IsLanguageChanged())
        return;
    if (list)
        list->SetLanguageChanged(TRUE);
    if (AfxMessageBox(IDS_LANGUAGE_CHANGED_RESTART, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
        PostMessage(GetSafeHwnd(), WM_CLOSE);
}

void CMainFrame::ChangePlcType()
{
    CStrovikApp* app = AfxGetApp();
    CProjCenter* proj = app ? app->GetProjCenter() : nullptr;
    if (!proj || !CommitActiveEdit())
        return;
    // The change of model runs the project property dialog in its properties mode.
    if (!app->Services().Get<IProjectPrompts>()) {
        ReportNotAvailable(ID_PROJECT_CHANGE_PLC_TYPE);
        return;
    }
    const QString oldModel = proj->GetModelName();
    CProjPropertyModel dlg(CProjPropertyModel::emProperties, proj->GetDefaultEditor(), oldModel, proj->GetDescription(),
                           proj->GetProjectPath());
    if (!app->RunProjProperty(dlg))
        return;
    if (dlg.m_strModel == oldModel) {
        proj->SetProjectInfo(dlg.m_strModel, dlg.m_strDesc, dlg.m_strLibPath, dlg.m_nEditor);
        return;
    }
    // Every window asks about its changes before anything changes: Cancel (or a save that
    // failed) leaves the windows, the files and the model as they were.
    if (!CloseDocuments(FALSE))
        return;
    // The closed documents go now, so that the main program opens afresh below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!app->CreateModelQueryers(dlg.m_strLibPath)) {
        AfxMessageBox(g_FormatString(IDS_LOAD_MODEL_FAILED, {dlg.m_strModel, g_LoadString(IDS_MODEL_CHANGE_CANCELLED)}), MB_OK | MB_ICONEXCLAMATION, IDS_LOAD_MODEL_FAILED);
        // The project stays bound to its model.
        app->CreateModelQueryers(proj->GetModelLibPath());
        return;
    }
    proj->SetProjectInfo(dlg.m_strModel, dlg.m_strDesc, dlg.m_strLibPath, dlg.m_nEditor);
    CDataManageCenter* dc = app->GetDataManageCenter();
    if (dc) {
        // The sheets, the link tables and the cam dialogs read the new model at once, not only
        // after the next compile.
        dc->SetHardwareFile(dlg.m_strLibPath, app->GetHardwareQueryer());
        dc->SetModelName(dlg.m_strModel);
        dc->SetModifyFlag(1);
    }
    ClearTrees();
    // The old model's ports, retention, cams and bus settings mean nothing to the new one: the
    // system block starts from the new model's defaults, as the user was told.
    if (dc)
        dc->ResetSysBlock();
    app->SaveCurrentProject();
    app->LoadSysElemList();
    app->OpenProjectFile(1, 0xFFFF);
    SyncInstructionBar(true);
    // The compiled files of the earlier model are of no use any more.
    QDir release(proj->GetProjectFolder() + QStringLiteral("/Release"));
    bool failed = false;
    if (release.exists())
        for (const QFileInfo& f : release.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            failed |= !QFile::remove(f.absoluteFilePath());
    if (failed)
        AfxMessageBox(IDS_MODEL_CHANGE_RELEASE_NOT_CLEARED, MB_OK | MB_ICONEXCLAMATION);
}
