#include "mainframe/plcops.h"
#include "app/dialogs/projdialogs.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/queryer/queryer.h"
#include "mainframe/commreport.h"
#include "mainframe/mainfrm.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"

QString g_OperationResultKey(long result)
{
    switch (result) {
    case 1: return QStringLiteral("W2001");
    case 3: return QStringLiteral("W2003");
    case 4: return QStringLiteral("W2004");
    case 6: return QStringLiteral("W2006");
    default: return QStringLiteral("W2002");
    }
}

void g_ReportOperationResult(long result, const QString& title)
{
    if (const QString inUse = g_PortInUseText(result, title); !inUse.isEmpty()) {
        g_SayOnCommPage(inUse);
        return;
    }
    auto* record = new tagErrorMessage;
    record->strCode = g_OperationResultKey(result);
    record->nPage = emPageComm;
    // The plain line of the key: the variants with more places are those of the element lists.
    CErrorCenter::Instance()->AddMessage(record, title, {});
}

bool g_FindModelByCode(int code, tagGcmLib& out)
{
    IQueryerCreater creater;
    QList<tagGcmLib> libs;
    if (!creater.SupportedQuery(g_fGetConfigPath(), libs, 2))
        return false;
    for (const tagGcmLib& l : libs)
        if (l.nCode == code) {
            out = l;
            return true;
        }
    return false;
}

bool g_ReadPlcModel(QString& model, tagGCMInfo* info)
{
    tagGCMInfo local;
    tagGCMInfo* rec = info ? info : &local;
    *rec = tagGCMInfo{};
    const long rc = CCommunicater::GetGCMInfo(rec, emExecuteBlock, emCommandLevelNormal);
    if (rc != 1) {
        g_ReportCommResult(rc, g_LoadString(63040));
        return false;
    }
    tagGcmLib lib;
    if (!g_FindModelByCode(rec->wModelCode, lib)) {
        AfxMessageBox(63059, MB_OK | MB_ICONWARNING);
        return false;
    }
    model = lib.strName;
    return true;
}

namespace {

void ShowRunState(EnumGCMState state)
{
    if (CMainFrame* frame = g_GetMainFrame())
        frame->ShowCommandedRunState(state);
}

// Puts the controller into the wanted state, after the question when there is one; false when
// the state could not be read, the user declined or the command failed, each reported. changed
// tells whether the command here changed the state.
bool BringPlcInto(EnumGCMState wanted, UINT question, bool& changed)
{
    changed = false;
    EnumGCMState state = emGCMStateStop;
    const long rc = CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal);
    if (rc != 1) {
        g_ReportCommResult(rc, g_LoadString(63053));
        return false;
    }
    const bool stop = wanted == emGCMStateStop;
    if (state != (stop ? emGCMStateRun : emGCMStateStop))
        return true;
    if (question && AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    const long done = CCommunicater::SingleCommand(stop ? emCmdStop : emCmdRun, 0, emExecuteBlock, emCommandLevelNormal);
    if (done == 1) {
        changed = true;
        ShowRunState(wanted);
        return true;
    }
    g_ReportCommResult(done, g_LoadString(stop ? 63034 : 63033));
    return false;
}

}  // namespace

bool g_ConfirmStopPlc(bool ask, const QString& operation, bool* stopped)
{
    bool changed = false;
    const bool ok = BringPlcInto(emGCMStateStop, ask ? 62590 : 0, changed);
    // Stopped on the user's behalf: the status line and the communication page say so, not
    // only the controller.
    if (changed)
        g_SayOnCommPage(g_FormatString(64970, {operation.isEmpty() ? g_LoadString(63034) : operation}));
    if (stopped)
        *stopped = *stopped || changed;
    return ok;
}

bool g_ConfirmRunPlc()
{
    bool changed = false;
    return BringPlcInto(emGCMStateRun, 62746, changed);
}

long g_RunPlcNow()
{
    const long r = CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal);
    if (r == 7) {
        AfxMessageBox(62805, MB_OK | MB_ICONWARNING);
        return r;
    }
    if (r == 1)
        ShowRunState(emGCMStateRun);
    g_ReportCommResult(r, g_LoadString(63033));
    return r;
}

void g_OfferRunAfterStop(const QString& operation)
{
    g_SayOnCommPage(g_FormatString(64971, {operation}));
    // No is the default: an Enter pressed out of habit leaves the machine standing.
    if (AfxMessageBox(g_FormatString(64972, {operation}), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, 64972) == IDYES)
        g_RunPlcNow();
}

bool g_AskPassword(const QString& word, QString& password)
{
    CPassWordDlg dlg(word);
    if (g_RunModal(dlg) != QDialog::Accepted)
        return false;
    password = dlg.GetPassword();
    return true;
}

bool g_VerifyClockPassword()
{
    const QString word = g_LoadString(63045);
    QString typed;
    if (!g_AskPassword(word, typed))
        return false;
    const long rc = CCommunicater::CheckPassword(emCmdCheckClockPsw, typed, emExecuteBlock, emCommandLevelNormal);
    if (rc == 5) {
        typed.fill(u'\0');
        AfxMessageBox(g_FormatString(62758, {word, word}), MB_OK, 62758);
        return false;
    }
    if (rc == 1) {
        tagRememberedPassword& slot = g_RememberedPassword(emClockPassword);
        slot.Clear();
        slot.text = typed;
        slot.valid = true;
    }
    typed.fill(u'\0');
    g_ReportCommResult(rc, g_LoadString(63047));
    return rc == 1;
}

bool g_CheckClockPassword()
{
    const QString word = g_LoadString(63045);
    const long rc = CCommunicater::CheckPassword(emCmdCheckClockPsw, QString(), emExecuteBlock, emCommandLevelNormal);
    switch (rc) {
    case 1: return true;
    case 2: AfxMessageBox(g_FormatString(62781, {word}), MB_OK, 62781); return false;
    case 3: AfxMessageBox(g_FormatString(62782, {word}), MB_OK, 62782); return false;
    case 4: AfxMessageBox(g_WithPortInUse(62783, word), MB_OK, 62783); return false;
    case 5: break;
    default: return true;
    }
    tagRememberedPassword& slot = g_RememberedPassword(emClockPassword);
    if (!(slot.valid && !slot.text.isEmpty()) && !g_VerifyClockPassword())
        return false;
    const long again = CCommunicater::CheckPassword(emCmdCheckClockPsw, slot.text, emExecuteBlock, emCommandLevelNormal);
    if (again == 1)
        return true;
    if (again == 5)
        return g_VerifyClockPassword();
    g_ReportCommResult(again, g_LoadString(63047));
    return false;
}
