// The monitoring cycle of the main window: the monitor command, the start after the program
// check and the force table read, the timers that keep one watch list of everything visible
// and hand its values to the documents, the state poll and the status panes.
#include "app/childframe.h"
#include "app/mdidocbase.h"
#include "app/panes/outputbar.h"
#include "app/strovikapp.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/linkchecks.h"
#include "mainframe/commreport.h"
#include "mainframe/compilecmds.h"
#include "mainframe/findsheet.h"
#include "mainframe/mainfrm.h"
#include "mainframe/monitorpanes.h"
#include "mainframe/plcops.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/icons/iconset.h"
#include "resources/quillet_ids.h"
#include <QLabel>
#include "mainframe/tabgroups.h"
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int kWatchPeriodMs = 100;
constexpr int kPushPeriodMs = 150;
constexpr int kStatePeriodMs = 4000;

// The status panes the cycle writes (1-5).
constexpr UINT kMonitorPanes[] = {ID_INDICATOR_MODEM, ID_INDICATOR_PLC_STATE, ID_INDICATOR_VERSION,
                                  ID_INDICATOR_SCAN_TIME, ID_INDICATOR_FAULT};

const char* BitmapIconName(int bitmap)
{
    switch (bitmap) {
    case emStatusGood: return "status-good";
    case emStatusBad: return "status-bad";
    case emStatusModem: return "status-good";
    default: return nullptr;
    }
}

// The documents shown in front.
QList<CMDIDocBase*> VisibleDocs(const CMainFrame* frame)
{
    QList<CMDIDocBase*> out;
    for (CChildFrame* c : frame->GetShownChildFrames())
        if (auto* d = qobject_cast<CMDIDocBase*>(c->GetActiveDocument()); d && !out.contains(d))
            out << d;
    return out;
}

COutputBar* OutputBar(const CMainFrame* frame) { return qobject_cast<COutputBar*>(frame->GetPane(ID_VIEW_OUTPUTBAR)); }

}  // namespace

QList<CChildFrame*> CMainFrame::GetShownChildFrames() const
{
    QList<CChildFrame*> out;
    auto add = [&out](QMdiSubWindow* w) {
        if (auto* c = qobject_cast<CChildFrame*>(w))
            out << c;
    };
    // Each tab group shows its front window.
    for (QMdiSubWindow* w : m_pMdiArea->FrontWindows())
        add(w);
    return out;
}

void CMainFrame::RegisterMonitorCommands()
{
    // The panes of the cycle are wide enough for their longest texts in the language shown, with
    // room for the state picture.
    auto fit = [this](UINT id, const QStringList& texts, int picture) {
        QLabel* pane = GetStatusPane(id);
        if (!pane)
            return;
        int width = 0;
        for (const QString& t : texts)
            width = std::max(width, pane->fontMetrics().horizontalAdvance(t));
        pane->setFixedWidth(std::max(pane->width(), width + picture + 12));
    };
    QStringList states;
    for (ERunShown shown : {ERunShown::Running, ERunShown::Stopped, ERunShown::StoppedOnError, ERunShown::Unknown})
        states << g_RunShownPane(shown).text;
    fit(ID_INDICATOR_PLC_STATE, states, 22);
    fit(ID_INDICATOR_VERSION, {g_LoadString(62946) + QStringLiteral(" 99.99")}, 0);
    fit(ID_INDICATOR_SCAN_TIME, {g_LoadString(64350).replace(QStringLiteral("%.2f"), QStringLiteral("999.99"))}, 0);
    fit(ID_INDICATOR_FAULT, {g_LoadString(64351), g_LoadString(64352)}, 22);
    OnCommand(ID_PLC_MONITOR, [this] { OnMonitor(); });
    OnCommand(ID_PLC_ONLINE_MODIFY, [this] { OnOnlineModify(); });
    m_pWatchTimer = new QTimer(this);
    m_pWatchTimer->setInterval(kWatchPeriodMs);
    connect(m_pWatchTimer, &QTimer::timeout, this, &CMainFrame::OnWatchTimer);
    m_pPushTimer = new QTimer(this);
    m_pPushTimer->setInterval(kPushPeriodMs);
    connect(m_pPushTimer, &QTimer::timeout, this, [this] {
        if (m_nMonitoring && !m_bMonitorPaused)
            PushWatchValues();
    });
    m_pStateTimer = new QTimer(this);
    m_pStateTimer->setObjectName(QStringLiteral("plcStatePoll"));
    m_pStateTimer->setInterval(kStatePeriodMs);
    connect(m_pStateTimer, &QTimer::timeout, this, &CMainFrame::PollPlcState);
    // A document brought to the front while monitoring shows values and joins the watch list.
    connect(m_pMdiArea, &CMdiTabGroups::activeChanged, this, [this](QMdiSubWindow* w) {
        if (!m_nMonitoring)
            return;
        auto* c = qobject_cast<CChildFrame*>(w);
        if (auto* d = c ? qobject_cast<CMDIDocBase*>(c->GetActiveDocument()) : nullptr; d && !m_monitorModeDocs.contains(d)) {
            m_monitorModeDocs << d;
            d->SetMonitorMode(TRUE);
        }
        m_bWatchListChanged = TRUE;
    });
}

void CMainFrame::OnMonitor()
{
    if (IsMonitoring()) {
        StopMonitoring();
        return;
    }
    CStrovikApp* app = AfxGetApp();
    if (!app || !app->IsProjectOpen() || m_nPendingTask != emTaskNone)
        return;
    if (!app->SaveCurrentProject())
        return;
    // Programs changed since the last compile are compiled first; the compile's completion
    // goes on with BeginMonitoring when it found no errors.
    if (IsCompileStale()) {
        m_nPendingTask = emTaskMonitor;
        CompileProject();
        return;
    }
    BeginMonitoring();
}

void CMainFrame::BeginMonitoring()
{
    // The link first: a port held by another program, a lost connection or a silent controller
    // refuses the monitoring under its own name, not under the program check that follows.
    EnumGCMState state = emGCMStateStop;
    const long r = CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal);
    g_NoteRunStateRead(r, state);
    if (r != 1) {
        g_ReportCommResult(r, g_LoadString(64234));
        return;
    }
    if (!CheckPlcProgram())
        return;
    // The program the controller was found holding: the state poll checks it is still there.
    std::uint16_t crc = 0;
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    const int shown = dc && g_CompiledProgramCrc(dc->GetProjectPath(), crc) ? int(crc) : -1;
    if (ReadForceTable()) {
        StartMonitoring();
        m_nMonitorProgramCrc = shown;
    }
}

void CMainFrame::StartMonitoring()
{
    EnumGCMState state = emGCMStateStop;
    if (CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal) == 1)
        ShowRunState(state == emGCMStateRun ? ERunShown::Running : ERunShown::Stopped);
    m_nMonitoring = 1;
    if (m_pFindSheet) {
        CChildFrame* c = GetActiveChild();
        if (auto* doc = qobject_cast<CMDIDocBase*>(GetActiveDocument()))
            UpdateFindSheet(doc, c ? c->GetDocumentType() : 9);
    }
    ShowOutputBar(true);
    if (COutputBar* output = OutputBar(this))
        output->AddQuickMonitorPage();
    m_monitorCounters = {};
    m_nWatchRequests = 0;
    m_bWatchTickMissed = false;
    // The documents take their monitor mode before the first watch list is collected: a ladder
    // verifies its elements anew on entering it and a chart watches its steps only in it, so a
    // list collected before would leave the ladder's elements unverified (no force or write is
    // offered on them) and the chart's steps unwatched until something else asked for a new list.
    SetDocsMonitorMode(TRUE);
    CollectWatchElements();
    m_bWatchRegistered = true;
    if (CCommunicater::WriteWatchElem(0, 0, m_pMonitBuffer.get(), GetSafeHwnd(), emExecuteAsync,
                                      emCommandLevelBackground) == 1)
        ++m_nWatchRequests;
    // The first values are asked for at once, not a period later.
    if (CCommunicater::ReadWatchElemValue(m_pMonitBuffer.get(), GetSafeHwnd(), emExecuteAsync,
                                          emCommandLevelBackground) == 1)
        ++m_nWatchRequests;
    m_bWatchListChanged = FALSE;
    m_pWatchTimer->start();
    m_pPushTimer->start();
    StartStateTimer();
}

void CMainFrame::StopMonitoring()
{
    m_nMonitoring = 0;
    m_nMonitorProgramCrc = -1;
    m_pWatchTimer->stop();
    m_pPushTimer->stop();
    if (!m_nOnlineModify) {
        StopStateTimer();
        ResetStatusPanes();
    }
    if (m_bWatchRegistered) {
        // Drops the queued reads and waits for a running one: the buffer is free afterwards.
        CCommunicater::ClearWatchCommand();
        m_bWatchRegistered = false;
    }
    m_nWatchRequests = 0;
    m_bWatchTickMissed = false;
    SetDocsMonitorMode(FALSE);
    if (m_pFindSheet) {
        CChildFrame* c = GetActiveChild();
        if (auto* doc = qobject_cast<CMDIDocBase*>(GetActiveDocument()))
            UpdateFindSheet(doc, c ? c->GetDocumentType() : 9);
    }
    m_pMonitBuffer->ClearBuffer();
    m_ForceTable.ClearAll();
    if (COutputBar* output = OutputBar(this))
        output->RemoveQuickMonitorPage();
}

void CMainFrame::CollectWatchElements()
{
    // Elements that stay in view keep their last values until the next read.
    CSoftAddrMap previous;
    m_pMonitBuffer->ReadMonitBuf(&previous);
    if (!m_pMonitBuffer->ClearBuffer())
        return;
    for (CMDIDocBase* doc : VisibleDocs(this))
        doc->FillMonitorBuffer(m_pMonitBuffer.get());
    if (COutputBar* output = OutputBar(this))
        output->FillQuickMonitorBuffer(m_pMonitBuffer.get());
    AddStatusRegisters();
    m_pMonitBuffer->KeepValuesOf(previous);
}

void CMainFrame::AddStatusRegisters()
{
    CSoftAddrMap map;
    g_AddStatusRegisters(map);
    map.OctToDec();
    m_pMonitBuffer->m_nMonitMode = 0;
    m_pMonitBuffer->WriteMonitBuf(&map, 0);
}

void CMainFrame::OnWatchTimer()
{
    if (!m_nMonitoring || m_bMonitorPaused)
        return;
    // One request at a time: a slow answer delays the next read, it does not queue more. The
    // tick that found it unanswered is made up as soon as the answer is in.
    if (m_nWatchRequests > 0) {
        m_bWatchTickMissed = true;
        ++m_monitorCounters.busyTicks;
        return;
    }
    RequestWatchValues();
}

void CMainFrame::OnWatchListChanged()
{
    m_bWatchListChanged = TRUE;
    if (!m_nMonitoring || m_bMonitorPaused)
        return;
    if (m_nWatchRequests > 0)
        m_bWatchTickMissed = true;  // goes out as soon as the answer is in
    else
        RequestWatchValues();
}

void CMainFrame::RequestWatchValues()
{
    if (m_bWatchListChanged) {
        CollectWatchElements();
        if (m_pMonitBuffer->GetCount() <= 0)
            return;  // nothing to watch yet: the flag stays for the next tick
        m_bWatchListChanged = FALSE;
        m_bPushOnRead = true;
    }
    // The read registers a changed list first (by difference where the controller can).
    if (CCommunicater::ReadWatchElemValue(m_pMonitBuffer.get(), GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground) == 1)
        ++m_nWatchRequests;
}

void CMainFrame::PushWatchValues()
{
    for (CMDIDocBase* doc : VisibleDocs(this)) {
        if (!doc->ReadMonitorBuffer(m_pMonitBuffer.get()) &&
            QLatin1String(doc->metaObject()->className()) == QLatin1String("CElemGraphicMonDoc")) {
            StopMonitoring();
            return;
        }
        doc->RedrawMonitorValues();
    }
    if (COutputBar* output = OutputBar(this))
        output->ReadQuickMonitorBuffer(m_pMonitBuffer.get());
    ShowStatusRegisters();
}

void CMainFrame::ShowStatusRegisters()
{
    CSoftAddrMap values;
    m_pMonitBuffer->ReadMonitBuf(&values);
    const tagStatusPanes panes = g_StatusPanesOf(values);
    if (!panes.version.isNull())
        SetStatusPane(ID_INDICATOR_VERSION, panes.version, emStatusNoBitmap);
    if (!panes.scanTime.isNull())
        SetStatusPane(ID_INDICATOR_SCAN_TIME, panes.scanTime, emStatusNoBitmap);
    if (!panes.runState.isNull())
        ShowRunState(panes.runBitmap == g_RunStateBitmap(1) ? ERunShown::Running : ERunShown::Stopped);
    if (!panes.fault.isNull())
        SetStatusPane(ID_INDICATOR_FAULT, panes.fault, panes.faultBitmap);
}

void CMainFrame::SetStatusPane(UINT id, const QString& text, int bitmap)
{
    QLabel* pane = GetStatusPane(id);
    if (!pane || (pane->text() == text && pane->property("bitmap").toInt() == bitmap))
        return;
    pane->setText(text);
    pane->setProperty("bitmap", bitmap);
    auto* picture = pane->findChild<QLabel*>(QStringLiteral("Bitmap"), Qt::FindDirectChildrenOnly);
    const char* icon = BitmapIconName(bitmap);
    if (icon && !picture) {
        picture = new QLabel(pane);
        picture->setObjectName(QStringLiteral("Bitmap"));
    }
    if (picture) {
        picture->setVisible(icon != nullptr);
        if (icon) {
            const int side = 16;
            picture->setPixmap(g_IconByName(QLatin1String(icon)).pixmap(side, side));
            picture->setGeometry(3, (pane->height() - side) / 2, side, side);
        }
    }
    pane->setIndent(icon ? 22 : -1);
    // Version and scan time stand out while monitoring: white on blue.
    if (id == ID_INDICATOR_VERSION || id == ID_INDICATOR_SCAN_TIME)
        pane->setStyleSheet(text.isEmpty() ? QString() : QStringLiteral("QLabel { background-color: #3399ff; color: white; }"));
    statusBar()->update();
}

void CMainFrame::ShowRunState(ERunShown shown)
{
    // The state belongs to the project's controller: without a project nothing is claimed
    // (monitoring and online modification work on one).
    CStrovikApp* app = AfxGetApp();
    if ((!app || !app->IsProjectOpen()) && !m_nMonitoring && !m_nOnlineModify)
        shown = ERunShown::Nothing;
    if (shown == ERunShown::Unknown) {
        if (!m_bRereadRunState) {
            m_bRereadRunState = true;
            StartStateTimer();
        }
    } else if (m_bRereadRunState) {
        EndRunStateReread();
    }
    m_runShown = shown;
    const tagRunShownPane pane = g_RunShownPane(shown);
    SetStatusPane(ID_INDICATOR_PLC_STATE, pane.text, pane.bitmap);
}

void CMainFrame::ShowRunStateUnanswered()
{
    if (!m_bRereadRunState)
        ShowRunState(ERunShown::Nothing);
}

void CMainFrame::ForgetRunState()
{
    if (m_bRereadRunState)
        EndRunStateReread();
    if (!m_nMonitoring)
        ShowRunState(ERunShown::Nothing);
}

void CMainFrame::EndRunStateReread()
{
    m_bRereadRunState = false;
    if (!m_nMonitoring && !m_nOnlineModify)
        StopStateTimer();
}

void CMainFrame::ResetStatusPanes()
{
    for (UINT id : kMonitorPanes) {
        // A state still being read after a command without an answer stays said as unknown.
        if (id == ID_INDICATOR_PLC_STATE && m_bRereadRunState)
            continue;
        SetStatusPane(id, QString(), emStatusNoBitmap);
    }
    if (!m_bRereadRunState)
        m_runShown = ERunShown::Nothing;
}

void CMainFrame::SetDocsMonitorMode(BOOL on)
{
    m_monitorModeDocs.clear();
    for (CMDIDocBase* doc : OpenDocs()) {
        doc->SetMonitorMode(on);
        if (on)
            m_monitorModeDocs << doc;
    }
}

void CMainFrame::StartStateTimer()
{
    if (m_bMonitorTimers)
        return;
    m_pStateTimer->start();
    m_bMonitorTimers = TRUE;
}

void CMainFrame::StopStateTimer()
{
    // The poll also reads the state of a command that got no answer, until it has it.
    if (m_bRereadRunState)
        return;
    m_pStateTimer->stop();
    m_bMonitorTimers = FALSE;
}

void CMainFrame::PollPlcState()
{
    if (m_nMonitoring || m_nOnlineModify || m_bRereadRunState)
        CCommunicater::GetGCMState(nullptr, GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground);
    // The values shown belong to the program the window shows: that the controller still holds
    // it is checked with the state (a download of this window's own is not under way).
    if (m_nMonitoring && m_nMonitorProgramCrc >= 0 && !m_bTransferOpen && m_nPendingTask == emTaskNone)
        g_QueueProgramCheck(GetSafeHwnd(), emCommandLevelBackground);
}

LRESULT CMainFrame::OnProgramCheck(WPARAM result, LPARAM crc)
{
    if (!m_nMonitoring || m_nMonitorProgramCrc < 0 || result != 1 || crc < 0 || crc == m_nMonitorProgramCrc)
        return 0;
    // This window's own download in online modification gave the controller its new compile.
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    std::uint16_t compiled = 0;
    if (m_nOnlineModify && dc && g_CompiledProgramCrc(dc->GetProjectPath(), compiled) && compiled == crc) {
        m_nMonitorProgramCrc = int(crc);
        return 0;
    }
    // A question or transfer of this window in front: asked again at the next poll.
    if (m_bPromptOpen || m_bTransferOpen || m_nPendingTask != emTaskNone)
        return 0;
    StopMonitoring();
    g_SayOnCommPage(g_LoadString(65467));
    AfxMessageBox(65467, MB_OK | MB_ICONWARNING);
    return 0;
}

LRESULT CMainFrame::OnCommResult(WPARAM result, LPARAM command)
{
    if ((command == emCmdWriteWatchElem || command == emCmdReadWatchElem) && m_nWatchRequests > 0)
        --m_nWatchRequests;
    if (result == 1) {
        if (command == emCmdReadWatchElem && m_nMonitoring) {
            ++m_monitorCounters.reads;
            m_monitorCounters.elements += m_pMonitBuffer->GetCount();
            if (m_bPushOnRead && !m_bMonitorPaused) {
                m_bPushOnRead = false;
                PushWatchValues();
                if (!m_nMonitoring)
                    return 0;  // a document ended monitoring
            }
        }
        if (m_nMonitoring && !m_bMonitorPaused && m_nWatchRequests == 0 && m_bWatchTickMissed) {
            m_bWatchTickMissed = false;
            RequestWatchValues();
        }
        return 0;
    }
    if (!m_nMonitoring)
        return 0;
    StopMonitoring();
    g_ReportCommResult(long(result), g_LoadString(64234));
    return 0;
}

LRESULT CMainFrame::OnPlcState(WPARAM, LPARAM state)
{
    // A late answer after monitoring, online modification and a pending read ended has nothing
    // to show.
    if (!m_nMonitoring && !m_nOnlineModify && !m_bRereadRunState)
        return 0;
    // The progress window of a transfer stays alone in front until it closes.
    if (m_bTransferOpen && state != emGCMStateRun) {
        m_bStateAfterTransfer = true;
        m_nStateAfterTransfer = state;
        return 0;
    }
    if (state == emGCMStateRun || state == emGCMStateStop) {
        ShowRunState(state == emGCMStateRun ? ERunShown::Running : ERunShown::Stopped);
        if (state == emGCMStateStop && !m_bPromptOpen && m_nOnlineModify)
            LeaveOnlineModifyOnStop();
        return 0;
    }
    // Still no answer: a state being read after a command stays unknown, and is read again.
    if (!m_bPromptOpen && m_nOnlineModify) {
        if (!m_nMonitoring) {
            StopStateTimer();
            ResetStatusPanes();
        }
        m_nOnlineModify = 0;
        AfxWithdrawNotice(62832);
        ApplyOnlineModifyToActiveDoc();
        AfxMessageBox(62797, MB_OK | MB_ICONWARNING);
    }
    return 0;
}
