// Online modification: the program may be changed and downloaded while the controller runs.
// Entering and leaving tell the controller (110, 131) when the model knows the commands; a
// program downloaded meanwhile stays in the controller only once it is solidified (129).
#include "app/childframe.h"
#include "app/mdidocbase.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "mainframe/compilecmds.h"
#include "mainframe/mainfrm.h"
#include "mainframe/monitorpanes.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMap>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace {
// The open project's records; null while none is open.
CProjCenter* OpenProject()
{
    const IProjectService* project = g_GetService<IProjectService>();
    return project ? project->ProjCenter() : nullptr;
}

int ModelCapability(const char* key)
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    return dc ? dc->GetCapability(QLatin1String(key)) : 0;
}

bool KnowsOnlineCommands() { return ModelCapability("InOutOnline") != 0; }

// A program file is read whole; one beyond this is no program the controller could run.
constexpr qint64 kMaxProgramBytes = 64 << 20;

bool IsProgram(const tagFileProp& f) { return f.nType == emFileIL || f.nType == emFileLD || f.nType == emFileSFC; }

QList<tagFileProp> Programs()
{
    QList<tagFileProp> out;
    CProjCenter* pc = OpenProject();
    if (pc)
        for (const tagFileProp& f : pc->GetFileList())
            if (IsProgram(f) && !f.strPath.isEmpty())
                out << f;
    return out;
}

QByteArray ProgramBytes(const tagFileProp& f)
{
    QByteArray bytes;
    if (CProjCenter* pc = OpenProject())
        g_ReadWholeFile(pc->BuildFilePath(f), bytes, kMaxProgramBytes);
    return bytes;
}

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

// Where a window stands: its scroll bars' positions, each named by the class of the widget that
// holds it, its direction and its place among those of the same name.
using ScrollPlace = QMap<QString, int>;

QMap<QString, QScrollBar*> ScrollBarsOf(QWidget* w)
{
    QMap<QString, QScrollBar*> bars;
    QMap<QString, int> seen;
    if (w)
        for (QScrollBar* b : w->findChildren<QScrollBar*>()) {
            const QString kind = QLatin1String(b->parentWidget() ? b->parentWidget()->metaObject()->className() : "") +
                                 (b->orientation() == Qt::Vertical ? u'|' : u'-');
            bars.insert(kind + QString::number(seen[kind]++), b);
        }
    return bars;
}

ScrollPlace PlaceOf(QWidget* w)
{
    ScrollPlace place;
    const QMap<QString, QScrollBar*> bars = ScrollBarsOf(w);
    for (auto it = bars.cbegin(); it != bars.cend(); ++it)
        place.insert(it.key(), it.value()->value());
    return place;
}

// A window opened again shows the part of the program that was shown. Its views learn their
// extents while they lay themselves out, so a bar that cannot reach its old place yet is set
// again after the events of that layout (a few rounds at most).
void ReturnTo(QWidget* w, const ScrollPlace& place, int rounds = 20)
{
    if (!w)
        return;
    bool reached = true;
    const QMap<QString, QScrollBar*> bars = ScrollBarsOf(w);
    for (auto it = place.cbegin(); it != place.cend(); ++it)
        if (QScrollBar* b = bars.value(it.key())) {
            b->setValue(it.value());
            reached = reached && b->value() == it.value();
        }
    if (!reached && rounds > 0)
        QTimer::singleShot(0, w, [window = QPointer<QWidget>(w), place, rounds] { ReturnTo(window, place, rounds - 1); });
}

}  // namespace

void CMainFrame::OnOnlineModify()
{
    CStrovikApp* app = AfxGetApp();
    if (m_nProtocal == emProtocalModbus && (!app || !app->IsProjectOpen() || ModelCapability("MenuEVCUPRG") == 0)) {
        AfxMessageBox(62864, MB_OK | MB_ICONWARNING);
        return;
    }
    if (m_nOnlineModify) {
        if (m_bLeavingOnline)
            return;
        // The controller keeps what was downloaded: an edit that was not is downloaded or taken
        // back first, or the mode stays on.
        if (!ResolveOnlineEdits())
            return;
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
            ShowRunState(state == emGCMStateRun ? ERunShown::Running : ERunShown::Stopped);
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
        RememberOnlineBaseline();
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
    m_onlineBaseline.clear();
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

void CMainFrame::RememberOnlineBaseline()
{
    m_onlineBaseline.clear();
    for (const tagFileProp& f : Programs())
        m_onlineBaseline.insert(f.nID, ProgramBytes(f));
}

QList<int> CMainFrame::OnlineEditsNotDownloaded() const
{
    QList<int> ids;
    for (const tagFileProp& f : Programs()) {
        const auto it = m_onlineBaseline.constFind(f.nID);
        if (it == m_onlineBaseline.cend())
            continue;  // a program added meanwhile: it has nothing to go back to
        CMDIDocBase* doc = GetOpenDocument(f.nID);
        if ((doc && (doc->IsModified() || doc->HasTypedEdit())) || ProgramBytes(f) != *it)
            ids << f.nID;
    }
    return ids;
}

bool CMainFrame::ResolveOnlineEdits(bool closing)
{
    if (!CommitActiveEdit())
        return false;
    const QList<int> edits = OnlineEditsNotDownloaded();
    if (edits.isEmpty())
        return true;
    int answer = IDCANCEL;
    {
        CPromptOpen open(m_bPromptOpen);
        // Closing the program ends the mode as well: the same choice, said of the closing.
        const QString question =
            closing ? g_DialogText(QStringLiteral("程序中有尚未下载到PLC的修改，PLC仍在运行修改前的程序。\n\n"
                                                  "是：先下载修改后的程序，再关闭\n否：撤销这些修改，恢复为PLC中运行的程序，再关闭\n"
                                                  "取消：不关闭，留在在线修改状态"))
                    : g_DialogText(QStringLiteral("程序中有尚未下载到PLC的修改，PLC仍在运行修改前的程序。\n\n"
                                                  "是：先下载修改后的程序，再退出在线修改\n否：撤销这些修改，恢复为PLC中运行的程序，再退出\n"
                                                  "取消：留在在线修改状态"));
        answer = AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONWARNING);
    }
    if (answer == IDNO) {
        TakeBackOnlineEdits(edits, !closing);
        return true;
    }
    if (answer != IDYES)
        return false;
    // F8 of the mode: compiled on the compiler's worker, then the program alone downloaded.
    m_bLeavingOnline = true;
    m_bOnlineDownloaded = false;
    OnDownload();
    if (m_nPendingTask != emTaskNone) {
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
            if (m_nPendingTask == emTaskNone)
                wait.quit();
        });
        poll.start(20);
        wait.exec();
    }
    m_bLeavingOnline = false;
    // A compile or download that failed said so; the mode stays on with the edit.
    return m_bOnlineDownloaded && m_nOnlineModify && OnlineEditsNotDownloaded().isEmpty();
}

void CMainFrame::TakeBackOnlineEdits(const QList<int>& ids, bool reopen)
{
    CProjCenter* pc = OpenProject();
    if (!pc)
        return;
    for (int id : ids) {
        tagFileProp f;
        if (!pc->GetFile(id, f))
            continue;
        CMDIDocBase* doc = GetOpenDocument(id);
        const bool open = doc != nullptr;
        // The program comes back where the user was looking, not at its first network.
        const ScrollPlace place = open ? PlaceOf(FindWindow(doc)) : ScrollPlace();
        if (open)
            CloseDocWindow(id);  // without saving: its text is what is taken back
        const QString path = pc->BuildFilePath(f);
        if (!g_WriteFileAtomic(path, m_onlineBaseline.value(id)))
            AfxMessageBox(g_FormatText(g_DialogText(QStringLiteral("文件（%s）写入失败。")), {path}));
        if (open && reopen)  // the registry offers no opening of documents; the frame's own application does
            if (CStrovikApp* app = AfxGetApp())
                if (CDocument* again = app->OpenProjectFile(id))
                    ReturnTo(FindWindow(again), place);
    }
}
