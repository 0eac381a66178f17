// The main window's operating commands of the controller: stop, reset, clearing the controller's
// and the inverter's errors, the destructive operations behind the confirmation code, and
// forgetting the passwords remembered on this computer. Each makes one blocking call of the
// communication library and reports its result in the communication page.
#include "app/strovikapp.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/protocol.h"
#include "mainframe/commreport.h"
#include "mainframe/mainfrm.h"
#include "mainframe/monitorpanes.h"
#include "mainframe/plccmds.h"
#include "mainframe/plcops.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"

namespace {
long Single(int code) { return CCommunicater::SingleCommand(code, 0, emExecuteBlock, emCommandLevelNormal); }
}  // namespace

void CMainFrame::RegisterPlcCommands()
{
    OnCommand(ID_PLC_STOP, [this] { OnStopPlc(); });
    OnCommand(ID_PLC_RESET, [this] { OnResetPlc(); });
    OnCommand(ID_PLC_CLEAR_ERRORS, [] { g_ReportCommResult(Single(emCmdClearPlcError), g_LoadString(63064)); });
    OnCommand(ID_INVERTER_CLEAR_ERRORS, [] { g_ReportCommResult(Single(emCmdClearInverterError), g_LoadString(63275)); });
    for (const tagPlcClearOp& op : g_PlcClearOps())
        OnCommand(op.id, [this, id = op.id] { OnClearPlc(id); });
    OnCommand(ID_CLEAR_LOCAL_PASSWORDS, [] {
        if (AfxMessageBox(62779, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        g_ClearRememberedPasswords();
        // Said, so that the command is seen to have done its work.
        AfxMessageBox(g_DialogText(QStringLiteral("本机记住的PLC密码已清除。")), MB_OK | MB_ICONINFORMATION);
    });
}

void CMainFrame::OnStopPlc()
{
    // The monitoring cycle's state poll shows no box of its own while these questions are open.
    m_bPromptOpen = TRUE;
    const int answer = AfxMessageBox(g_FormatString(62853, {g_LoadString(63034)}), MB_YESNO | MB_ICONQUESTION, 62853);
    m_bPromptOpen = FALSE;
    if (answer != IDYES)
        return;
    const bool online = IsOnlineModify();
    m_bPromptOpen = TRUE;
    if (online && AfxMessageBox(63035, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        m_bPromptOpen = FALSE;
        return;
    }
    const long r = Single(emCmdStop);
    g_ReportCommResult(r, g_LoadString(63034));
    // The status line shows what the controller says now, or that its state is not known.
    g_ShowStateAfterCommand(r, g_LoadString(63034));
    // Leaving tells the controller (when the model knows the command) and the documents, and
    // ends the state poll that only the mode needed (its panes cleared when not monitoring).
    if (online)
        SetOnlineModify(FALSE);
    m_bPromptOpen = FALSE;
}

void CMainFrame::OnResetPlc()
{
    if (AfxMessageBox(63036, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const long r = Single(emCmdReset);
    g_ReportCommResult(r, g_LoadString(63037));
    g_ShowStateAfterCommand(r, g_LoadString(63037));
}

void CMainFrame::OnClearPlc(UINT id)
{
    const tagPlcClearOp* op = g_FindPlcClearOp(id);
    if (!op)
        return;
    if (op->modbusRefused && CCommunicater::GetProtocal() == emProtocalModbus) {
        CStrovikApp* app = AfxGetApp();
        CDataManageCenter* dc = app && app->IsProjectOpen() ? app->GetDataManageCenter() : nullptr;
        if (!dc || dc->GetCapability(QStringLiteral("MenuEVCUPRG")) == 0) {
            AfxMessageBox(62864, MB_OK | MB_ICONWARNING);
            return;
        }
    }
    const QString operation = g_LoadString(op->text);
    // Every question first, the password too: the controller stops only once all are answered,
    // so that a Cancel anywhere leaves it running.
    if (!AskToStopForDownload(operation))
        return;
    if (AfxMessageBox(62613, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    CValidateDlg validate(this);
    if (g_RunModal(validate) != QDialog::Accepted)
        return;
    const QString needed = g_DialogText(QStringLiteral("%1：PLC设有下载密码，需要先输入下载密码；PLC中的内容没有改变")).arg(operation);
    const auto sayNeeded = [&] {
        g_SayOnCommPage(needed);
        AfxMessageBox(needed, MB_OK | MB_ICONWARNING);
    };
    if (bool told = false; !CheckControllerPassword(0, TRUE, &told)) {
        if (!told)
            sayNeeded();
        return;
    }
    bool stopped = false;
    if (!g_ConfirmStopPlc(false, operation, &stopped))
        return;
    // Refused after the stop: the controller holds what it held, and it was stopped for nothing.
    const auto unchanged = [&] {
        if (stopped)
            g_OfferRunAfterStop(operation);
    };
    long r = Single(op->code);
    if (r == tavrin::kResLocked) {
        // The controller's download password locks its clears: it is asked for, as the download
        // asks, and the clear sent again once it is given. Without it the user is told that it
        // is needed, not that a command failed.
        bool told = false;
        const bool checked = CheckControllerPassword(0, TRUE, &told) != FALSE;
        if (checked)
            r = Single(op->code);
        if (r == tavrin::kResLocked) {
            if (checked || !told)
                sayNeeded();
            return unchanged();
        }
    }
    if (r == 1 && op->forgetPasswords)
        g_ClearRememberedPasswords();
    if (r == tavrin::kResForbidden) {
        // The controller's system block forbids a format: said with its cause, not as a failed
        // command.
        const QString why = g_FormatString(64978, {operation});
        g_SayOnCommPage(why.section(u'\n', 0, 0));
        AfxMessageBox(why, MB_OK | MB_ICONWARNING, 64978);
        return unchanged();
    }
    g_ReportCommResult(r, operation);
    if (r == tavrin::kResError || r == tavrin::kResLocked)
        return unchanged();
    if (r == 3 || r == 4 || r == tavrin::kResDamaged) {
        // No answer, or one the link damaged: whether the controller cleared anything is not
        // known, nor its state.
        g_ShowStateAfterCommand(r, operation);
        return;
    }
    // Done: the stop made for it is told where it ends, with RUN offered while a program is left.
    if (stopped)
        g_EndStoppedOperation(operation, false);
    else
        g_ShowStateAfterCommand(r, operation);
}
