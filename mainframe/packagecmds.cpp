// The executable package commands: written from the compiled project, read back and
// downloaded into a controller of its model.
#include "app/project/modelbinding.h"
#include "app/project/fileproblem.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "mainframe/compilecmds.h"
#include "mainframe/mainfrm.h"
#include "extlib/compiler/ucodefile.h"
#include "mainframe/package.h"
#include "mainframe/plcops.h"
#include "mainframe/progressdlg.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <utility>

namespace {
// Every part at its largest (the system block's larger than the others) with its length.
constexpr qint64 kMaxPackageBytes =
    (package::nPartCount - 1) * (ucode::nMaxFileBytes + 8) + ucode::nMaxSysBlockFileBytes + 8 + package::nHeaderSize;
}  // namespace

BOOL CMainFrame::AskPackagePath(BOOL open, QString& path)
{
    path = open ? g_PromptOpenFile(QString(), g_LoadString(63323))
                : g_PromptSaveFile(QString(), g_LoadString(63323), QStringLiteral("cmf"));
    return !path.isEmpty();
}

void CMainFrame::OnGeneratePackage()
{
    if (!CommitActiveEdit())
        return;
    CStrovikApp* app = AfxGetApp();
    if (!app || !app->IsProjectOpen() || !app->SaveCurrentProject())
        return;
    m_nPendingTask = emTaskPackage;
    CompileProject();
}

void CMainFrame::WritePackage()
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    if (!dc) {
        m_nPendingTask = emTaskNone;
        return;
    }
    const CStrovikApp::tagBoundModel* bound = app->GetBoundModel();
    const int code = bound ? CModelBinding::GetModelIdentifier(bound->libraryPath) : 0;
    QByteArray bytes;
    QString failed;
    if (!package::Build(dc->GetProjectPath() + QStringLiteral("/Release"), std::uint32_t(code),
                        dc->GetCapability(QStringLiteral("NeedSolidity")) != 0, bytes, failed)) {
        AfxMessageBox(g_FormatString(63324, {QDir::toNativeSeparators(failed)}), MB_OK | MB_ICONERROR, 63324);
        m_nPendingTask = emTaskNone;
        return;
    }
    // A file that cannot be written (its folder missing, no permission, a full disk) is named
    // with the cause, and another one can be chosen: the compile's files are still there.
    QString path;
    while (AskPackagePath(FALSE, path)) {
        if (g_WriteFileAtomic(path, bytes)) {
            AfxMessageBox(63325, MB_OK | MB_ICONINFORMATION);
            break;
        }
        const tagFileFailure why = g_LastWriteFailure();
        AfxMessageBox(g_FormatString(63322, {QDir::toNativeSeparators(path)}) + u'\n' + g_FileErrorText(why.error) +
                          QStringLiteral("\n\n") + g_LoadString(IDS_PACKAGE_CHOOSE_AGAIN),
                      MB_OK | MB_ICONERROR, 63322);
    }
    m_nPendingTask = emTaskNone;
}

// Unpacks into folder ("Release" and "Temp" below it), a private folder of this download.
BOOL CMainFrame::ExtractPackage(int modelCode, const QString& folder, BOOL& solidify, BOOL& hasGvt)
{
    QString path;
    if (!AskPackagePath(TRUE, path))
        return FALSE;
    QByteArray bytes;
    if (!g_ReadWholeFile(path, bytes, kMaxPackageBytes)) {
        // Too big to be a package, or not readable at all.
        const bool tooBig = QFileInfo(path).size() > kMaxPackageBytes;
        AfxMessageBox(tooBig ? g_LoadString(63398) : g_FormatString(63324, {QDir::toNativeSeparators(path)}),
                      MB_OK | MB_ICONERROR, tooBig ? 63398 : 63324);
        return FALSE;
    }
    package::tagExtracted out;
    QString failed;
    const UINT refusal = package::Extract(bytes, std::uint32_t(modelCode), folder + QStringLiteral("/Release"), out, failed);
    if (refusal != 0) {
        AfxMessageBox(refusal == 63322 ? g_FormatString(63322, {QDir::toNativeSeparators(failed)}) : g_LoadString(refusal),
                      MB_OK | MB_ICONERROR, refusal);
        return FALSE;
    }
    QDir().mkpath(folder + QStringLiteral("/Temp"));
    solidify = out.solidify;
    hasGvt = out.hasGvt;
    return TRUE;
}

void CMainFrame::OnDownloadPackage()
{
    if (IsOnlineModify()) {
        AfxMessageBox(63397, MB_OK | MB_ICONWARNING);
        return;
    }
    m_bStoppedForDownload = false;
    if (!CheckDownloadPassword())
        return;
    tagGCMInfo info;
    const long r = CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal);
    if (r != 1) {
        g_ReportCommResult(r, g_LoadString(63040));
        return;
    }
    // A fresh folder only this user can read, removed with everything in it when done: no
    // fixed name another user could prepare or read.
    const QTemporaryDir unpack;
    if (!unpack.isValid()) {
        AfxMessageBox(g_FormatString(63322, {QDir::toNativeSeparators(QDir::tempPath())}), MB_OK | MB_ICONERROR, 63322);
        return;
    }
    // The package is chosen and checked before the controller is stopped: a cancel or a package
    // of another model leaves it running.
    BOOL solidify = FALSE, hasGvt = FALSE;
    if (!ExtractPackage(info.wModelCode, unpack.path(), solidify, hasGvt))
        return;
    if (!ConfirmStopPlc(FALSE)) {
        EndDownloadUnchanged();
        return;
    }
    // A package carries no second data block store.
    tagTransferTraits traits = TransferTraits();
    traits.dataBlockPair = false;
    const CTransferPlan plan(93, true, hasGvt, true, true, solidify ? 0 : 1, unpack.path(), false, nullptr, traits, false);
    bool unchanged = false;
    if (RunTransfer(plan, &unchanged) == IDOK) {
        m_bStoppedForDownload = false;
        // A package's program is not to be read back: uploads are forbidden, and the user is told.
        if (CCommunicater::SingleCommand(emCmdForbidUpload, 0, emExecuteBlock, emCommandLevelNormal) != 1) {
            AfxMessageBox(g_FormatString(62875, {g_LoadString(63215)}), MB_OK | MB_ICONWARNING, 62875);
            return;
        }
        g_ReportCommResult(1, g_LoadString(62925));
        g_SayOnCommPage(g_FormatString(IDS_PACKAGE_FORBIDS_UPLOAD, {g_LoadString(62925)}));
        OnRun();
        return;
    }
    // Part of the package went in: the stop made for it is still told, with RUN offered.
    if (!unchanged && std::exchange(m_bStoppedForDownload, false))
        g_EndStoppedOperation(g_LoadString(62925), false);
    EndDownloadUnchanged();
}
