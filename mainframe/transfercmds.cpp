// Download to the controller: the model and run-state checks, the controller password checks
// the transfer dialogs share, the download dialog and transfer, and the run question that ends
// a download.
#include "app/diskwatch.h"
#include "app/project/modelbinding.h"
#include "app/project/projcenter.h"
#include "app/dialogs/projdialogs.h"
#include "app/strovikapp.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "extlib/queryer/queryer.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/protocol.h"
#include "mainframe/commreport.h"
#include "mainframe/compilecmds.h"
#include "mainframe/compilerecord.h"
#include "mainframe/downloaddlg.h"
#include "mainframe/mainfrm.h"
#include "mainframe/monitorpanes.h"
#include "mainframe/plcops.h"
#include "mainframe/progressdlg.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/core/fileio.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QDateTime>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <utility>

namespace {

struct tagPasswordKind {
    int command;
    UINT operation;  // "下载" / "上载"
    UINT check;      // "校验下载密码" / "校验上载密码"
    EnumPasswordSlot slot;
};
const tagPasswordKind kPasswordKinds[] = {{emCmdCheckDownloadPsw, 62925, 62926, emDownloadPassword},
                                          {emCmdCheckUploadPsw, 63155, 63156, emUploadPassword}};

long CheckPassword(int command, const QString& password)
{
    return CCommunicater::CheckPassword(command, password, emExecuteBlock, emCommandLevelNormal);
}

// The transfer dialogs report the results they know by their own keys and every other one as a
// failed command.
void ReportCheck(long result, const QString& text)
{
    const bool known = result == 1 || result == 3 || result == 4 || result == 6 || result == tavrin::kResBusy ||
                       result == tavrin::kResDamaged;
    g_ReportCommResult(known ? result : 2, text);
}

// The password prompt: true when the controller accepted the entered password, which is then
// remembered for the rest of the program run.
bool PromptPassword(const tagPasswordKind& kind, QWidget* parent, bool* told)
{
    const QString operation = g_LoadString(kind.operation);
    if (told)
        *told = false;  // a cancelled prompt was told nothing
    QString entered;
    long r = 5;
    // A password the controller does not take is said and asked for again, as the box says;
    // Cancel at the password ends the asking.
    while (r == 5) {
        CPassWordDlg dlg(operation, parent);
        if (g_RunModal(dlg) != QDialog::Accepted)
            return false;
        entered = dlg.GetPassword();
        r = CheckPassword(kind.command, entered);
        if (r == 5)
            AfxMessageBox(g_FormatString(62758, {operation, operation}), MB_OK | MB_ICONWARNING, 62758);
    }
    if (told)
        *told = r == tavrin::kResBusy || r == tavrin::kResDamaged;
    ReportCheck(r, g_LoadString(kind.check));
    // A lock-out or a damaged answer is told in a box: the user who typed the right password
    // must not read it as wrong, nor think nothing happened.
    if (r == tavrin::kResBusy || r == tavrin::kResDamaged)
        AfxMessageBox(g_FormatCommResult(r, g_LoadString(kind.check)).text, MB_OK | MB_ICONWARNING);
    if (r != 1)
        return false;
    tagRememberedPassword& cached = g_RememberedPassword(kind.slot);
    cached.text = entered;
    cached.valid = true;
    return true;
}

// The parts of the project that a transfer needs to know about.
int Capability(const char* key)
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    return dc ? dc->GetCapability(QLatin1String(key)) : 0;
}

}  // namespace

void CMainFrame::RegisterTransferCommands()
{
    OnCommand(ID_PLC_DOWNLOAD, [this] { OnDownload(); });
    OnCommand(ID_PLC_UPLOAD, [this] { OnUpload(); });
    OnCommand(ID_PLC_RUN, [this] { OnRun(); });
    OnCommand(ID_PLC_COMPARE, [this] { OnCompare(); });
    OnCommand(ID_PACKAGE_GENERATE, [this] { OnGeneratePackage(); });
    OnCommand(ID_PACKAGE_DOWNLOAD, [this] { OnDownloadPackage(); });
}

BOOL CMainFrame::CheckControllerPassword(int kindIndex, BOOL askAgainOnFailure, bool* told)
{
    if (told)
        *told = true;
    const tagPasswordKind& kind = kPasswordKinds[kindIndex == 0 ? 0 : 1];
    const QString operation = g_LoadString(kind.operation);
    // Asked, not guessed with an empty password: a controller that locks checks out after wrong
    // answers would count the guess as one, and soon refuse the right password too.
    bool has = true;
    const long first = CCommunicater::HasPassword(kind.command, &has, emExecuteBlock, emCommandLevelNormal);
    switch (first) {
    case 1: break;
    case 2: AfxMessageBox(g_FormatString(62781, {operation}), MB_OK | MB_ICONERROR, 62781); return FALSE;
    case 3: AfxMessageBox(g_FormatString(62782, {operation}), MB_OK | MB_ICONERROR, 62782); return FALSE;
    case 4: AfxMessageBox(g_WithPortInUse(62783, operation), MB_OK | MB_ICONERROR, 62783); return FALSE;
    case tavrin::kResDamaged:
        ReportCheck(first, g_LoadString(kind.check));
        AfxMessageBox(g_FormatCommResult(first, g_LoadString(kind.check)).text, MB_OK | MB_ICONERROR);
        return FALSE;
    default: return TRUE;  // the controller answered without checking a password
    }
    if (!has)
        return TRUE;
    const tagRememberedPassword& cached = g_RememberedPassword(kind.slot);
    if (!cached.valid || cached.text.isEmpty())
        return PromptPassword(kind, this, told);
    const long r = CheckPassword(kind.command, cached.text);
    if (r == 1)
        return TRUE;
    if (r == 5 || (askAgainOnFailure && r != tavrin::kResBusy))
        return PromptPassword(kind, this, told);
    ReportCheck(r, g_LoadString(kind.check));
    if (r == tavrin::kResBusy || r == tavrin::kResDamaged)
        AfxMessageBox(g_FormatCommResult(r, g_LoadString(kind.check)).text, MB_OK | MB_ICONWARNING);
    return FALSE;
}

BOOL CMainFrame::CheckDownloadPassword() { return CheckControllerPassword(0, TRUE); }

BOOL CMainFrame::ReadPlcModel(QString& model, tagGCMInfo* info) { return g_ReadPlcModel(model, info); }

BOOL CMainFrame::ConfirmStopPlc(BOOL ask) { return g_ConfirmStopPlc(ask != FALSE, g_LoadString(62925), &m_bStoppedForDownload); }

BOOL CMainFrame::ConfirmRunPlc() { return g_ConfirmRunPlc(); }

void CMainFrame::OnRun()
{
    if (AfxMessageBox(g_FormatString(62853, {g_LoadString(63033)}), MB_YESNO | MB_ICONQUESTION, 62853) != IDYES)
        return;
    g_RunPlcNow();
}

void CMainFrame::EndDownloadUnchanged()
{
    m_nPendingTask = emTaskNone;
    if (std::exchange(m_bStoppedForDownload, false))
        g_OfferRunAfterStop(g_LoadString(62925));
}

bool CMainFrame::AskToStopForDownload(const QString& operation)
{
    // Only asked here: the controller stops right before the transfer, once the compile, the
    // dialog and the password have all said yes, so that a download that finds nothing to send
    // or is cancelled leaves it running.
    EnumGCMState state = emGCMStateStop;
    const long rc = CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal);
    if (rc != 1) {
        g_ReportCommResult(rc, g_LoadString(63053));
        return false;
    }
    return state != emGCMStateRun ||
           AfxMessageBox(g_StopQuestionText(operation.isEmpty() ? g_LoadString(62925) : operation), MB_OKCANCEL | MB_ICONQUESTION, 62590) ==
               IDOK;
}

void CMainFrame::OnDownload()
{
    // A text typed and not entered yet is part of what goes; one that is refused ends the command
    // before the controller is asked anything.
    if (!CommitActiveEdit())
        return;
    QString plcModel;
    tagGCMInfo info;
    if (!ReadPlcModel(plcModel, &info))
        return;
    CStrovikApp* app = AfxGetApp();
    QString projectModel;
    if (!app || !app->IsProjectOpen() || !app->GetPLCModel(projectModel))
        return;
    m_nLegacySysBlock = info.wModelCode == 50 && info.wCPUVersion < 108 ? 1 : 0;
    m_bStoppedForDownload = false;
    if (projectModel != plcModel) {
        AfxMessageBox(g_FormatString(62831, {projectModel, plcModel}), MB_OK | MB_ICONWARNING, 62831);
        return;
    }
    if (IsOnlineModify()) {
        if (!ConfirmRunPlc()) {
            LeaveOnlineModifyOnStop();
            return;
        }
    } else if (!AskToStopForDownload()) {
        return;
    }
    if (!app->SaveCurrentProject()) {
        EndDownloadUnchanged();
        return;
    }
    bool recompile = true;
    QString note;
    if (!IsOnlineModify()) {
        // The last compile's files go without a compile only when they are this project's, made
        // for its model: unchanged since, or the user's choice when the question names what
        // changed. Files of another project or model are never sent; the compile says why.
        const compilerecord::tagExamined release = ExamineRelease();
        if (release.state == compilerecord::EState::Current) {
            recompile = false;
        } else if (release.state == compilerecord::EState::Changed) {
            const QString list = release.names.join(g_GetStringLanguage() == 1033 ? QStringLiteral(", ") : QStringLiteral("、"));
            // Cancel, Escape or the close box end the command: F8 pressed by mistake backs out here.
            const int answer = AfxMessageBox(g_FormatString(64922, {list}) + QStringLiteral("\n\n") + g_LoadString(62736),
                                             MB_YESNOCANCEL | MB_ICONQUESTION, 62736);
            if (answer != IDYES && answer != IDNO) {
                EndDownloadUnchanged();
                return;
            }
            recompile = answer == IDYES;
        } else if (release.state != compilerecord::EState::NoFiles) {
            note = ForeignReleaseText(release, projectModel) + u' ' + g_LoadString(IDS_RELEASE_COMPILED_FIRST);
        }
    }
    m_nPendingTask = emTaskDownload;
    if (recompile)
        CompileProject(note);
    else
        StartDownload();
}

tagTransferTraits CMainFrame::TransferTraits() const
{
    tagTransferTraits t;
    t.needSolidity = Capability("NeedSolidity") != 0;
    CStrovikApp* app = AfxGetApp();
    tagDataBlockInfo db;
    if (IHardwareQueryer* hw = app ? app->GetHardwareQueryer() : nullptr; hw && hw->GetDataBlockInfo(db))
        t.dataBlockPair = db.dwDbsCapability != 0;
    return t;
}

int CMainFrame::RunTransfer(const CTransferPlan& plan, bool* unchanged)
{
    CProgressDlg dlg(plan, this);
    // A controller that stops answering while the progress is shown ends online modification
    // with a box of its own: it comes once the progress window and its report are gone, not
    // over them.
    m_bTransferOpen = true;
    m_bStateAfterTransfer = false;
    // The dialog's window goes with it: transfers still queued for it then stop.
    const int rc = g_RunModal(dlg);
    m_bTransferOpen = false;
    if (std::exchange(m_bStateAfterTransfer, false))
        OnPlcState(0, m_nStateAfterTransfer);
    const bool ok = rc == IDOK && dlg.AllSucceeded();
    if (unchanged)
        *unchanged = !ok && dlg.Holds() == CProgressDlg::emHoldsBefore;
    return ok ? IDOK : IDCANCEL;
}

namespace {
// What a download is to send was compiled from these files (programs and tables as the project's
// records name them, open in a window or not): their digests by path as the download begins.
// The project file counts by its records, which the disk watch looks at.
QMap<QString, QByteArray> InputDigests(const compilerecord::tagProjectNow& now)
{
    QMap<QString, QByteArray> digests;
    const QDir folder(now.folder);
    for (auto it = now.inputs.cbegin(); it != now.inputs.cend(); ++it)
        if (!now.measured.contains(it.key()))
            digests.insert(it.key(), compilerecord::Digest(folder.filePath(it.key())));
    return digests;
}

// Whether the files the compile read are still as the download found them, and those of the open
// windows as the windows hold them; a file changed, deleted or moved outside the program since is
// named in one box, and nothing is sent.
bool DiskHoldsWhatWasCompiled(const compilerecord::tagProjectNow& now, const QMap<QString, QByteArray>& digests)
{
    CDiskWatch* watch = g_GetService<CDiskWatch>();
    QStringList changed = watch ? watch->ChangedOnDisk() : QStringList();
    const QDir folder(now.folder);
    for (auto it = digests.cbegin(); it != digests.cend(); ++it) {
        const QString path = folder.filePath(it.key());
        if (compilerecord::Digest(path) == it.value())
            continue;
        const QString named = QStringLiteral("(%1)").arg(QDir::toNativeSeparators(path));
        if (std::none_of(changed.cbegin(), changed.cend(), [&](const QString& c) { return c.endsWith(named); }))
            changed << now.inputs.value(it.key()) + u' ' + named;
    }
    if (changed.isEmpty())
        return true;
    AfxMessageBox(g_FormatString(IDS_DOWNLOAD_DISK_CHANGED, {changed.join(u'\n')}), MB_OK | MB_ICONEXCLAMATION, IDS_DOWNLOAD_DISK_CHANGED);
    return false;
}
}  // namespace

void CMainFrame::StartDownload()
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    if (!dc) {
        EndDownloadUnchanged();
        return;
    }
    const QString base = dc->GetProjectPath();
    const compilerecord::tagProjectNow compiled = ProjectNow();
    const QMap<QString, QByteArray> digests = InputDigests(compiled);
    if (IsOnlineModify()) {
        if (CheckDownloadPassword() && DiskHoldsWhatWasCompiled(compiled, digests)) {
            const CTransferPlan plan(93, true, false, false, false, 2, base, true, nullptr, TransferTraits(), false);
            if (RunTransfer(plan) == IDOK) {
                m_bOnlineDownloaded = true;
                RememberOnlineBaseline();  // the controller runs these programs now
                g_ReportCommResult(1, g_LoadString(62925));
                if (GetActiveDocument())
                    PostMessage(GetSafeHwnd(), WM_WATCH_LIST_CHANGED, 0, 0);
            }
        }
        m_nPendingTask = emTaskNone;
        return;
    }
    CDownLoadModel model;
    model.Init(base + QStringLiteral("/Release"), Capability("UploadForbid") != 0);
    CDownLoadDlg dlg(model, [this] { return CheckControllerPassword(0, FALSE) != FALSE; }, this);
    // The disk is looked at again right before the transfer: the dialog and the stop question
    // may have waited while another program changed what was compiled.
    if (g_RunModal(dlg) != IDOK || !DiskHoldsWhatWasCompiled(compiled, digests) || !ConfirmStopPlc(FALSE) ||
        !DiskHoldsWhatWasCompiled(compiled, digests)) {
        EndDownloadUnchanged();
        return;
    }
    CTransferPlan plan(93, model.m_bProgram, model.m_bGvt, model.m_bSysBlock, model.m_bDataBlock, 2, base, false, nullptr,
                       TransferTraits(), m_nLegacySysBlock != 0);
    const bool canForbid = Capability("UploadForbid") != 0;
    const bool allow = model.m_nUploadPermission == 0;
    if (canForbid)
        plan.SetSentAfter(g_LoadString(allow ? 63214 : 63215));
    bool unchanged = false;
    if (RunTransfer(plan, &unchanged) != IDOK) {
        // A download the controller took part of leaves it stopped without the offer: what it
        // holds now was said by the progress window.
        if (!unchanged)
            m_bStoppedForDownload = false;
        EndDownloadUnchanged();
        return;
    }
    m_bStoppedForDownload = false;
    bool report = true;
    if (canForbid) {
        const long r = CCommunicater::SingleCommand(allow ? emCmdAllowUpload : emCmdForbidUpload, 0, emExecuteBlock,
                                                    emCommandLevelNormal);
        if (r != 1) {
            AfxMessageBox(g_FormatString(62875, {g_LoadString(allow ? 63214 : 63215)}), MB_OK | MB_ICONWARNING, 62875);
            report = false;
        }
    }
    if (model.m_nClearAfterDown == 0 &&
        CCommunicater::SingleCommand(emCmdClearElemValue, 0, emExecuteBlock, emCommandLevelNormal) != 1) {
        AfxMessageBox(g_FormatString(62875, {g_LoadString(63326)}), MB_OK | MB_ICONWARNING, 62875);
        m_nPendingTask = emTaskNone;
        return;
    }
    if (report) {
        g_ReportCommResult(1, g_LoadString(62925));
        OnRun();
    }
    m_nPendingTask = emTaskNone;
}

void CMainFrame::OnCompare()
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    if (!dc || !app->SaveCurrentProject())
        return;
    if (IsCompileStale()) {
        m_nPendingTask = emTaskCompare;
        CompileProject();
        return;
    }
    ComparePlcProgram();
}

bool CMainFrame::IsCompileStale() const { return ExamineRelease().state != compilerecord::EState::Current; }

namespace {
// A record's title as the compile's record digests it: a table's fixed title in the words the
// records were first digested with, whatever the interface language, so that a language switch
// is no change of the project.
QString DigestTitle(const tagFileProp& f, const QString& shown)
{
    switch (f.nType) {
    case emFileGVT: return QStringLiteral("全局变量表");
    case emFileDB: return QStringLiteral("数据块");
    case emFileLinked: return QStringLiteral("变频器子程序库配置表");
    default: return shown;
    }
}
}  // namespace

compilerecord::tagProjectNow CMainFrame::ProjectNow() const
{
    compilerecord::tagProjectNow now;
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    CProjCenter* pc = app ? app->GetProjCenter() : nullptr;
    if (!dc || !pc)
        return now;
    now.folder = dc->GetProjectPath();
    now.model = pc->GetModelName();
    if (const CStrovikApp::tagBoundModel* bound = app->GetBoundModel())
        now.code = std::uint32_t(std::max(0, CModelBinding::GetModelIdentifier(bound->libraryPath)));
    QString born;
    for (const tagFileProp& f : pc->GetFileList())
        if (f.nKind == emPOUMain && f.nType >= emFileIL && f.nType <= emFileSFC)
            born = f.strTime1;
    now.identity = QFileInfo(pc->GetProjectPath()).fileName() + u'\n' + born;
    // What the compile reads: the programs, the tables and the configuration; not what it writes
    // itself (the cross reference) nor the tables it does not read (the monitor tables). The
    // project file holds the programs' names and numbers, which calls and the program code use.
    // Of the project file the compile reads only the records of these files, as it is handed
    // them: what they are, their order, names and numbers, and the properties an upload gets
    // back with the code.
    const QDir folder(now.folder);
    QString records;
    for (const tagFileProp& f : pc->GetFileList()) {
        const bool input = (f.nType >= emFileIL && f.nType <= emFileSysBlock) || f.nType == emFileLinked;
        if (!input || f.strPath.isEmpty())
            continue;
        const QString path = folder.relativeFilePath(f.strPath);
        const QString title = pc->GetFileTitle(f.nID);
        now.inputs.insert(path, f.nType == emFileSysBlock ? g_LoadString(64923) : title);
        records += QStringList{QString::number(f.nID), QString::number(f.nType), QString::number(f.nKind),
                               QString::number(f.nNumber), path, DigestTitle(f, title), f.strAuthor, f.strDesc}
                       .join(QChar(0x1f))
                   + QChar(0x1e);
    }
    const QString projectFile = folder.relativeFilePath(pc->GetProjectPath());
    now.inputs.insert(projectFile, g_LoadString(64924));
    now.measured.insert(projectFile, compilerecord::DigestText(records));
    return now;
}

compilerecord::tagExamined CMainFrame::ExamineRelease() const
{
    const compilerecord::tagProjectNow now = ProjectNow();
    if (now.folder.isEmpty())
        return {};
    return compilerecord::Examine(now);
}

QString CMainFrame::ForeignReleaseText(const compilerecord::tagExamined& e, const QString& model)
{
    using compilerecord::EState;
    switch (e.state) {
    case EState::Unrecorded: return g_LoadString(IDS_RELEASE_UNRECORDED);
    case EState::OtherModel: return g_FormatString(IDS_RELEASE_OTHER_MODEL, {e.recordedModel, model});
    case EState::OtherProject: return g_LoadString(IDS_RELEASE_OTHER_PROJECT);
    case EState::FilesChanged: return g_FormatString(IDS_RELEASE_FILES_CHANGED, {e.names.join(QStringLiteral(", "))});
    default: return {};
    }
}

namespace {
// A part of the project as a download sends it, by the names the download dialog gives them.
struct tagComparedPart {
    const char* name;
    QList<int> codes;  // its files' transfer codes
};
// The application program is what the controller runs (its code); the program information that
// goes with it carries what an upload brings back (comments, layout, the data block's text on the
// models that keep the block's values only) and is compared as a part of its own: a difference in
// it is no difference in what the controller runs.
const char* const kCarriedText = "随带的上载文本（注释、排列、数据块文本）";
const tagComparedPart kComparedParts[] = {{"应用程序", {emCmdDownloadUCode}},
                                          {kCarriedText, {emCmdDownloadPOU}},
                                          {"全局变量表", {emCmdDownloadGVT}},
                                          {"系统块", {emCmdDownloadSysBlock}},
                                          {"用户数据块", {emCmdDownloadDataBlock, emCmdDownloadDatBlock}}};

// The files of "Release" a download sends with a transfer code, as the controller keeps them
// (the masked ones unmasked); several for the system block, whose earlier form goes to the
// older controllers.
QList<QByteArray> SentForms(const QString& release, int code, bool& unreadable)
{
    QStringList names;
    switch (code) {
    case emCmdDownloadUCode: names = {QStringLiteral("PLCAPP.UCD")}; break;
    case emCmdDownloadPOU: names = {QStringLiteral("PLCAPP.POU")}; break;
    case emCmdDownloadGVT: names = {QStringLiteral("PLCAPP.GVT")}; break;
    case emCmdDownloadSysBlock: names = {QStringLiteral("PLCAPP.SSC"), QStringLiteral("PLCAPP1.SSC")}; break;
    case emCmdDownloadDataBlock: names = {QStringLiteral("PLCAPP.DB")}; break;
    default: names = {QStringLiteral("DatBlock.DB")}; break;
    }
    QList<QByteArray> forms;
    for (const QString& name : names) {
        const QString path = release + name;
        if (!QFileInfo::exists(path))
            continue;
        QByteArray bytes, plain;
        if (!g_ReadWholeFile(path, bytes, ucode::nMaxSysBlockFileBytes + 1024) || !CUCodeCrypt::Decrypt(bytes, plain)) {
            unreadable = true;
            continue;
        }
        forms << plain;
    }
    return forms;
}
}  // namespace

void CMainFrame::ComparePlcProgram()
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    if (!dc)
        return;
    tagStoredFiles stored;
    const long r = CCommunicater::GetStoredFiles(&stored, emExecuteBlock, emCommandLevelNormal);
    if (r != 1) {
        g_ReportCommResult(r, g_LoadString(63044));
        return;
    }
    if (!stored.bKnown) {
        // An earlier controller tells the check value of its program alone: the answer says that
        // nothing else was compared.
        if (CheckPlcProgram())
            AfxMessageBox(IDS_COMPARE_PROGRAM_ONLY, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Every part a download sends: the one that differs is named, and so is what was compared.
    const QString release = dc->GetProjectPath() + QStringLiteral("/Release/");
    QStringList compared, differ, missing;
    bool unreadable = false;
    for (const tagComparedPart& part : kComparedParts) {
        bool local = false, same = true, inPlc = false;
        for (const int code : part.codes) {
            const QList<QByteArray> forms = SentForms(release, code, unreadable);
            if (forms.isEmpty())
                continue;
            local = true;
            const auto held = std::find_if(stored.arrFiles.cbegin(), stored.arrFiles.cend(),
                                           [code](const tagStoredFile& f) { return f.wCode == code; });
            const bool matches = held != stored.arrFiles.cend() && held->bHeld &&
                                 std::any_of(forms.cbegin(), forms.cend(), [&](const QByteArray& b) {
                                     return std::uint32_t(b.size()) == held->dwSize &&
                                            tavrin::Crc32(reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())) ==
                                                held->dwCrc32;
                                 });
            same = same && matches;
            inPlc = inPlc || (held != stored.arrFiles.cend() && held->bHeld);
        }
        if (!local)
            continue;
        compared << g_DialogText(QString::fromUtf8(part.name));
        // A part the controller does not hold is named as such: it does not run another one.
        if (!inPlc)
            missing << compared.constLast();
        else if (!same)
            differ << compared.constLast();
    }
    if (unreadable || !compared.contains(g_DialogText(QStringLiteral("应用程序")))) {
        AfxMessageBox(62531, MB_OK | MB_ICONWARNING);
        return;
    }
    const QString comma = g_GetStringLanguage() == 1033 ? QStringLiteral(", ") : QStringLiteral("、");
    if (differ.isEmpty() && missing.isEmpty()) {
        AfxMessageBox(g_FormatString(IDS_COMPARE_SAME, {compared.join(comma)}), MB_OK | MB_ICONINFORMATION, IDS_COMPARE_SAME);
        return;
    }
    QString text;
    if (!missing.isEmpty()) {
        if (missing.contains(g_DialogText(QStringLiteral("应用程序"))))
            text = g_DialogText(QStringLiteral("PLC中没有程序：请先下载。")) + QStringLiteral("\n");
        text += g_DialogText(QStringLiteral("PLC中没有以下部分：%1。")).arg(missing.join(comma)) + QStringLiteral("\n");
    }
    // A controller of another model holds files of its own: both models are named.
    text += differ.isEmpty() ? g_DialogText(QStringLiteral("比较的部分：%1。")).arg(compared.join(comma))
                             : g_FormatString(IDS_COMPARE_DIFFER, {differ.join(comma), compared.join(comma)});
    if (const QString other = OtherModelNote(); !other.isEmpty())
        text += QStringLiteral("\n") + other;
    else if (differ == QStringList{g_DialogText(QString::fromUtf8(kCarriedText))})
        text += QStringLiteral("\n") + g_DialogText(QStringLiteral("PLC运行的程序与上一次编译的相同；只有上载时取回的文本不同，上载将取回PLC中的旧文本。"));
    AfxMessageBox(text, MB_OK | MB_ICONWARNING, IDS_COMPARE_DIFFER);
}

QString CMainFrame::OtherModelNote() const
{
    tagGCMInfo info;
    if (CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal) != 1)
        return {};
    const compilerecord::tagProjectNow now = ProjectNow();
    if (!now.code || info.wModelCode == now.code)
        return {};
    tagGcmLib lib;
    const QString plc = g_FindModelByCode(int(info.wModelCode), lib) ? lib.strName : QString::number(info.wModelCode);
    return g_DialogText(QStringLiteral("PLC的型号是 %1，工程的PLC型号是 %2：各部分都不相同。")).arg(plc, now.model);
}

BOOL CMainFrame::CheckPlcProgram()
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    if (!dc)
        return FALSE;
    const QString base = dc->GetProjectPath();
    const QString plainPath = base + QStringLiteral("/Temp/PLCAPP.UCD");
    QDir().mkpath(base + QStringLiteral("/Temp"));
    QByteArray plain;
    if (!CUCodeCrypt::UCodeDecrypt(base + QStringLiteral("/Release/PLCAPP.UCD"), plainPath) ||
        !g_ReadWholeFile(plainPath, plain, ucode::nMaxFileBytes) || plain.isEmpty()) {
        AfxMessageBox(62531, MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    tagProgramCheck check;
    const long r = CCommunicater::ProgramValidate(&check, emCmdProgramValidate, emExecuteBlock, emCommandLevelNormal);
    if (r != 1) {
        g_ReportCommResult(r, g_LoadString(63044));
        return FALSE;
    }
    const std::uint16_t crc = tavrin::Crc16Ccitt(reinterpret_cast<const std::uint8_t*>(plain.constData()), std::size_t(plain.size()));
    if (crc == check.wProgramCRC)
        return TRUE;
    AfxMessageBox(62504, MB_OK | MB_ICONWARNING);
    return FALSE;
}
