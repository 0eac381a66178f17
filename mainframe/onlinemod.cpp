// Online modification: the program may be changed and downloaded while the controller runs.
// Entering and leaving tell the controller (110, 131) when the model knows the commands; a
// program downloaded meanwhile stays in the controller only once it is solidified (129).
#include "app/childframe.h"
#include "app/mdidocbase.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "mainframe/mainfrm.h"
#include "mainframe/monitorpanes.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QApplication>
#include <QCursor>

namespace {

int ModelCapability(const char* key)
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    return dc ? dc->GetCapability(QLatin1String(key)) : 0;
}

bool KnowsOnlineCommands() { return ModelCapability("InOutOnline") != 0; }

// Sets the frame's question flag while a question is open, so that a state answer arriving
// meanwhile does not ask a second one.
class CPromptOpen {
public:
    explicit CPromptOpen(BOOL& flag) : m_flag(flag) { m_flag = TRUE; }
    ~CPromptOpen() { m_flag = FALSE; }
    CPromptOpen(const CPromptOpen&) = delete;
    CPromptOpen& operator=(const CPromptOpen&) = delete;

private:
    BOOL& m_flag;
};

}  // namespace

void CMainFrame::OnOnlineModify()
{
    CStrovikApp* app = AfxGetApp();
    if (m_nProtocal == emProtocalModbus && (!app || !app->IsProjectOpen() || ModelCapability("MenuEVCUPRG") == 0)) {
        AfxMessageBox(62864, MB_OK | MB_ICONWARNING);
        return;
    }
    if (m_nOnlineModify) {
        if (KnowsOnlineCommands()) {
            CPromptOpen open(m_bPromptOpen);
            if (AfxMessageBox(62858, MB_YESNO | MB_ICONQUESTION) == IDYES)
                SolidifyProgram();
        }
        SetOnlineModify(FALSE);
        return;
    }
    {
        CPromptOpen open(m_bPromptOpen);
        if (AfxMessageBox(63056, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        if (!ConfirmRunPlc()) {
            AfxMessageBox(63057, MB_OK | MB_ICONWARNING);
            return;
        }
    }
    SetOnlineModify(TRUE);
}

void CMainFrame::SetOnlineModify(BOOL on)
{
    if (on) {
        StartStateTimer();
        EnumGCMState state = emGCMStateStop;
        if (CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal) == 1)
            SetStatusPane(ID_INDICATOR_PLC_STATE, g_RunStateText(state), g_RunStateBitmap(state));
        if (KnowsOnlineCommands()) {
            const long r = CCommunicater::SingleCommand(emCmdEnterOnline, 0, emExecuteBlock, emCommandLevelNormal);
            g_ReportCommResult(r, g_LoadString(63061));
            if (r != 1) {
                // The mode stays off: nothing is left polling for it.
                if (!m_nMonitoring) {
                    StopStateTimer();
                    ResetStatusPanes();
                }
                return;
            }
        }
        m_nOnlineModify = 1;
        ApplyOnlineModifyToActiveDoc();
        // A notice beside the work, not a box in front of it: the click and keys that follow
        // the Yes belong to the program, and a box would swallow them.
        if (KnowsOnlineCommands())
            AfxNotice(62832);
        return;
    }
    if (KnowsOnlineCommands()) {
        const long r = CCommunicater::SingleCommand(emCmdLeaveOnline, 0, emExecuteBlock, emCommandLevelNormal);
        g_ReportCommResult(r, g_LoadString(63062));
        if (r != 1)
            return;  // the mode stays on, and so does its state poll
    }
    if (!m_nMonitoring) {
        StopStateTimer();
        ResetStatusPanes();
    }
    m_nOnlineModify = 0;
    AfxWithdrawNotice(62832);
    ApplyOnlineModifyToActiveDoc();
}

void CMainFrame::SolidifyProgram()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const long r = CCommunicater::SingleCommand(emCmdSolidify, 0, emExecuteBlock, emCommandLevelNormal);
    QApplication::restoreOverrideCursor();
    g_ReportCommResult(r, g_LoadString(63063));
}

void CMainFrame::ApplyOnlineModifyToActiveDoc()
{
    auto* doc = qobject_cast<CMDIDocBase*>(GetActiveDocument());
    if (!doc)
        return;
    doc->SetOnlineModifyMode(m_nOnlineModify);
    CChildFrame* c = GetActiveChild();
    UpdateFindSheet(doc, c ? c->GetDocumentType() : 9);
}

void CMainFrame::LeaveOnlineModifyOnStop()
{
    const bool commands = KnowsOnlineCommands();
    if (commands) {
        CPromptOpen open(m_bPromptOpen);
        if (AfxMessageBox(62859, MB_YESNO | MB_ICONQUESTION) == IDYES)
            SolidifyProgram();
    }
    SetOnlineModify(FALSE);
    if (!commands)
        AfxMessageBox(62789, MB_OK | MB_ICONWARNING);
}
