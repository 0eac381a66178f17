#include "mainframe/plcops.h"
#include "app/dialogs/projdialogs.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "extlib/tavrin/linkchecks.h"
#include "extlib/tavrin/protocol.h"
#include "platform/core/fileio.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/queryer/queryer.h"
#include "mainframe/commreport.h"
#include "mainframe/mainfrm.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "mainframe/plcmodels.h"
#include <QElapsedTimer>
#include <QThread>

QString g_OperationResultKey(long result)
{
    switch (result) {
    case 1: return QStringLiteral("W2001");
    case 3: return QStringLiteral("W2003");
    case 4: return QStringLiteral("W2004");
    case 6: return QStringLiteral("W2006");
    case 14:
    case 21: return g_CommResultKey(result);  // a lock-out, an answer the link damaged: said as such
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

bool g_CompiledProgramCrc(const QString& projectPath, std::uint16_t& crc)
{
    QByteArray masked, plain;
    if (!g_ReadWholeFile(projectPath + QStringLiteral("/Release/PLCAPP.UCD"), masked, ucode::nMaxFileBytes) ||
        !CUCodeCrypt::Decrypt(masked, plain) || plain.isEmpty())
        return false;
    crc = tavrin::Crc16Ccitt(reinterpret_cast<const std::uint8_t*>(plain.constData()), std::size_t(plain.size()));
    return true;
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
    g_NoteRunInfoRead(rc, *rec);
    if (rc != 1) {
        g_ReportCommResult(rc, g_LoadString(63040));
        // The first read of a transfer that reaches no controller says so in a box that names the
        // link it tried and where the link is chosen (a new settings store starts on a serial
        // port). A port another program holds is named on the page already.
        if (rc == 3 || (rc == 4 && g_PortInUseText(rc, QString()).isEmpty()))
            AfxMessageBox(g_FormatCommResult(rc, g_LoadString(63040)).text + QStringLiteral("\n\n") +
                              g_DialogText(QStringLiteral("尝试的连接：%1\n请在“PLC → 连接设置”中选择控制器所接的串口或以太网地址。"))
                                  .arg(CCommunicater::DescribeLink()),
                          MB_OK | MB_ICONWARNING);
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

long SendCommand(int code) { return CCommunicater::SingleCommand(code, 0, emExecuteBlock, emCommandLevelNormal); }

// How long the read after RUN waits for the controller to end its first scan or stop, and the
// pause between its reads.
constexpr int kRunSettleMs = 3000;
constexpr int kRunSettleStepMs = 20;

// Reads the controller's information after a RUN it took, until it has ended a scan of the new
// run (its minimum scan time is 0 from RUN until then) or does not run; the last read.
long ReadAfterRun(tagGCMInfo& info)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        info = tagGCMInfo{};
        const long r = CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal);
        if (r != 1 || info.wRunState != 1 || info.wMinScanTime != 0 || t.elapsed() >= kRunSettleMs)
            return r;
        QThread::msleep(kRunSettleStepMs);
    }
}

// RUN and the read that shows whether the controller runs after it. A refusal, or a stop right
// after, names the controller's error in a box and on the communication page. Success is
// reported when report is true; every other outcome always. The result, 2 when the controller
// does not run after a RUN it took.
long RunAndConfirm(bool report)
{
    const QString op = g_LoadString(63033);
    const long r = SendCommand(emCmdRun);
    if (r == 7) {
        AfxMessageBox(62805, MB_OK | MB_ICONWARNING);
        g_ShowStateAfterCommand(r, op);
        return r;
    }
    if (r == 3 || r == 4) {
        g_ReportCommResult(r, op);
        g_ShowStateAfterCommand(r, op);
        return r;
    }
    if (r == tavrin::kResDamaged) {
        // The link damaged the answer, the controller refused nothing: its state is read again.
        g_ReportCommResult(r, op);
        g_ShowStateAfterCommand(r, op);
        AfxMessageBox(g_FormatCommResult(r, op).text, MB_OK | MB_ICONWARNING);
        return r;
    }
    tagGCMInfo info;
    const long read = r == 1 ? ReadAfterRun(info) : CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal);
    g_NoteRunInfoRead(read, info);
    if (read == 1 && info.wRunState != 1) {
        // A refused RUN is refused for the controller's newest fault (a program that cannot run);
        // a RUN taken and ended at once, for the error that stopped the program.
        int code = g_RunErrorOf(info);
        QVector<tagErrorInfo> faults;
        if (r != 1 && CCommunicater::GetPlcErrorInfo(emCmdErrorCurrent, &faults, emExecuteBlock, emCommandLevelNormal) == 1 &&
            !faults.isEmpty())
            code = faults.last().wCode;
        // A controller without a program has nothing to run: said so, not as a failed command.
        if (r != 1 && code == 0 && info.dwUCodeSize == 0) {
            const QString text = g_DialogText(QStringLiteral("%1：PLC中没有程序，没有可运行的内容；请先下载程序")).arg(op);
            g_SayOnCommPage(text);
            AfxMessageBox(text, MB_OK | MB_ICONWARNING);
            return 2;
        }
        // A refusal without a cause of the controller's is the plain failed command.
        if (code != 0 || r == 1) {
            const QString text = g_RunRefusalText(op, code, code != 0 ? g_RunErrorText(info.wModelCode, code) : QString());
            g_SayOnCommPage(text);
            AfxMessageBox(text, MB_OK | MB_ICONWARNING, 65462);
            return 2;
        }
    }
    if (r != 1 || report)
        g_ReportCommResult(r, op);
    return r;
}

// Puts the controller into the wanted state, after the question when there is one; false when
// the state could not be read, the user declined or the command failed, each reported. changed
// tells whether the command here changed the state; *sent gets the stop command's result when one
// was sent.
bool BringPlcInto(EnumGCMState wanted, UINT question, bool& changed, long* sent = nullptr, const QString& operation = {})
{
    changed = false;
    EnumGCMState state = emGCMStateStop;
    const long rc = CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal);
    g_NoteRunStateRead(rc, state);
    if (rc != 1) {
        g_ReportCommResult(rc, g_LoadString(63053));
        return false;
    }
    const bool stop = wanted == emGCMStateStop;
    if (state != (stop ? emGCMStateRun : emGCMStateStop))
        return true;
    const QString asked = question == 62590 ? g_StopQuestionText(operation) : g_LoadString(question);
    if (question && AfxMessageBox(asked, MB_OKCANCEL | MB_ICONQUESTION, question) != IDOK)
        return false;
    if (!stop) {
        changed = RunAndConfirm(false) == 1;
        return changed;
    }
    const long done = SendCommand(emCmdStop);
    if (sent)
        *sent = done;
    if (done != 1)
        g_ReportCommResult(done, g_LoadString(63034));
    g_ShowStateAfterCommand(done, g_LoadString(63034));
    changed = done == 1;
    return changed;
}

// A stop whose answer never came whole may or may not have stopped the controller; the operation
// that needed it was not started. One box says so, with the cause and the state the controller
// gives when it is read again (RUN offered when it stands still); without an answer the state is
// left unknown.
void TellStopOutcomeUnknown(const QString& operation, long result)
{
    const QString stop = g_LoadString(63034);
    QString text = g_DialogText(QStringLiteral("%1没有进行，PLC中的程序和数据没有改变。")).arg(operation) + u'\n';
    text += result == tavrin::kResDamaged ? g_DialogText(QStringLiteral("%1：PLC的回答在传送中损坏（连接的故障，不是PLC的拒绝）")).arg(stop)
                                          : g_FormatCommResult(result, stop).text;
    g_SayOnCommPage(text.section(u'\n', 0, 0));
    EnumGCMState state = emGCMStateStop;
    const long read = result == tavrin::kResDamaged ? CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal) : 0;
    if (read == 1)
        g_NoteRunStateRead(read, state);
    if (read != 1) {
        text += u'\n' + g_DialogText(QStringLiteral("PLC是否已停止不得而知：PLC的运行状态未知。"));
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        return;
    }
    if (state == emGCMStateRun) {
        text += u'\n' + g_DialogText(QStringLiteral("再次读取：PLC仍在运行。"));
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        return;
    }
    text += u'\n' + g_DialogText(QStringLiteral("再次读取：PLC处于停止状态。")) + QStringLiteral("\n\n") +
            g_DialogText(QStringLiteral("是否让PLC重新运行？"));
    // No is the default: an Enter pressed out of habit leaves the machine standing.
    if (AfxMessageBox(text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES)
        RunAndConfirm(true);
}

}  // namespace

void g_NoteRunStateRead(long result, EnumGCMState state)
{
    CMainFrame* frame = g_GetMainFrame();
    if (!frame)
        return;
    if (result == 1)
        frame->ShowRunState(state == emGCMStateRun ? ERunShown::Running : ERunShown::Stopped);
    else
        frame->ShowRunStateUnanswered();
}

void g_NoteRunInfoRead(long result, const tagGCMInfo& info)
{
    CMainFrame* frame = g_GetMainFrame();
    if (!frame)
        return;
    if (result == 1)
        frame->ShowRunState(g_RunShownOfInfo(info.wRunState));
    else
        frame->ShowRunStateUnanswered();
}

void g_ShowStateAfterCommand(long result, const QString& operation)
{
    // A link that could not be opened carried nothing: the state is as unknown as before. One
    // that went away under the work may have carried the command.
    const bool unanswered = result == 3 || (result == 4 && g_LinkLost());
    if (unanswered) {
        if (CMainFrame* frame = g_GetMainFrame())
            frame->ShowRunState(ERunShown::Unknown);
        g_SayOnCommPage(g_FormatString(65466, {operation}));
        return;
    }
    if (result == 4) {
        if (CMainFrame* frame = g_GetMainFrame())
            frame->ShowRunStateUnanswered();
        return;
    }
    EnumGCMState state = emGCMStateStop;
    const long r = CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal);
    g_NoteRunStateRead(r, state);
}

int g_RunErrorOf(const tagGCMInfo& info) { return info.wExeErrCode != 0 ? info.wExeErrCode : info.wSysErrCode; }

QString g_RunRefusalText(const QString& operation, int code, const QString& errorText)
{
    if (code == 0)
        return g_FormatString(65469, {operation});
    return g_FormatString(65462, {operation, QString::number(code), errorText});
}

QString g_StopQuestionText(const QString& operation)
{
    const QString question = g_LoadString(62590);
    return operation.isEmpty() ? question : operation + QStringLiteral("\n\n") + question;
}

bool g_ConfirmStopPlc(bool ask, const QString& operation, bool* stopped)
{
    bool changed = false;
    long sent = 0;
    const bool ok = BringPlcInto(emGCMStateStop, ask ? 62590 : 0, changed, &sent, operation);
    // Stopped on the user's behalf: the status line and the communication page say so, not
    // only the controller.
    if (changed)
        g_SayOnCommPage(g_FormatString(64970, {operation.isEmpty() ? g_LoadString(63034) : operation}));
    if (stopped)
        *stopped = *stopped || changed;
    if (!ok && (sent == tavrin::kResDamaged || sent == 3 || sent == 4))
        TellStopOutcomeUnknown(operation.isEmpty() ? g_LoadString(63034) : operation, sent);
    return ok;
}

bool g_ConfirmRunPlc()
{
    bool changed = false;
    return BringPlcInto(emGCMStateRun, 62746, changed);
}

long g_RunPlcNow() { return RunAndConfirm(true); }

void g_EndStoppedOperation(const QString& operation, bool unchanged)
{
    // Nothing changed: the controller is as the stop left it, stopped with its program. Done: it
    // is read, for what the operation left (restarted, or without a program to run).
    long r = 1;
    if (!unchanged) {
        tagGCMInfo info;
        r = CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal);
        g_NoteRunInfoRead(r, info);
        if (r == 1 && info.wRunState == 1)
            return;  // running again: there is no stop to tell
        if (r == 1 && info.dwUCodeSize == 0) {
            g_SayOnCommPage(g_FormatString(65465, {operation}));
            return;
        }
    }
    g_SayOnCommPage(g_FormatString(unchanged ? 64971 : 65463, {operation}));
    // A controller that does not answer is not offered a RUN that could only fail.
    if (r != 1)
        return;
    const UINT question = unchanged ? 64972 : 65464;
    // No is the default: an Enter pressed out of habit leaves the machine standing.
    if (AfxMessageBox(g_FormatString(question, {operation}), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, question) == IDYES)
        g_RunPlcNow();
}

void g_OfferRunAfterStop(const QString& operation) { g_EndStoppedOperation(operation, true); }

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
