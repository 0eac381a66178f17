// The project session: new, open (with the upgrade of earlier versions), close with the save
// question, save, save as, import of earlier projects and the cross reference.
#include "app/projectsession.h"
#include "app/diskwatch.h"
#include "app/framesvc.h"
#include "app/mdidocbase.h"
#include "app/projectcrossref.h"
#include "app/project/fileproblem.h"
#include "app/project/projcenter.h"
#include "app/project/projectplace.h"
#include "app/project/refusalids.h"
#include "app/project/sysblockproblem.h"
#include "app/dialogs/projproperty.h"
#include "app/strovikapp.h"
#include "extlib/fieldbus/esilookup.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/waitcursor.h"
#include "resources/quillet_ids.h"
#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QPointer>
#include <cerrno>
#include <functional>
#include <limits>
#include <memory>
#include <sys/stat.h>

namespace {
QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}
QString FolderOf(const QString& path)
{
    const qsizetype i = path.lastIndexOf(u'/');
    return i >= 0 ? path.left(i) : QString();
}
}  // namespace

CProjectSession::CProjectSession(CStrovikApp& app)
    : m_app(app), m_pProjCenter(app.m_pProjCenter), m_pDataCenter(app.m_pDataCenter)
{}

void CProjectSession::DeleteProjectObjects()
{
    if (m_app.m_pRecords == m_pProjCenter)
        m_app.m_pRecords = nullptr;
    delete m_pProjCenter;
    m_pProjCenter = nullptr;
    delete m_pDataCenter;
    m_pDataCenter = nullptr;
    m_app.m_strCurrentProjectPath.clear();
}

void CProjectSession::CreateProjectFolders(const QString& folder)
{
    for (const char* sub : {"POUS", "Release", "DATA", "Temp", "UpLoad"})
        QDir(folder).mkdir(QString::fromLatin1(sub));
}

tagFileFailure CProjectSession::TryProjectFolders(const QString& folder)
{
    CreateProjectFolders(folder);
    const QString probe = QStringLiteral("/.quillet-probe-%1").arg(QCoreApplication::applicationPid());
    for (const QString& at : {folder, folder + QStringLiteral("/POUS"), folder + QStringLiteral("/DATA")}) {
        if (!QFileInfo(at).isDir())
            return {at, ENOENT};
        if (!g_WriteFileAtomic(at + probe, QByteArrayLiteral("quillet")))
            return {at, g_LastWriteFailure() ? g_LastWriteFailure().error : int(kFileErrNotWritten)};
        QFile::remove(at + probe);
    }
    return {};
}

QString CProjectSession::GetFastMonitorFilePath() const
{
    if (!m_pProjCenter)
        return {};
    return m_pProjCenter->GetProjectFolder() + QStringLiteral("/DATA/FastMonitor.MON");
}

BOOL CProjectSession::WriteEmptyProjectFiles()
{
    if (!m_pProjCenter)
        return FALSE;
    BOOL ok = TRUE;
    QStringList written;
    for (const tagFileProp& f : m_pProjCenter->GetFileList()) {
        if (f.strPath.isEmpty() || written.contains(f.strPath))
            continue;
        // The system block of a new project holds the model's defaults.
        const bool done = f.nType == emFileSysBlock && m_pDataCenter
                              ? CDataManageCenter::WriteSysBlock(f.strPath, *m_pDataCenter->GetSysBlockInfoPtr())
                              : gorlen::WriteEmptyDataFile(f.nType, f.nKind, f.strPath);
        if (!done)
            ok = FALSE;
        written << f.strPath;
    }
    return ok;
}

BOOL CProjectSession::NewProject(int mode, const QString& modelName, int defaultEditor)
{
    if (mode == 1)
        return FALSE;
    CProjPropertyModel dlg(mode, defaultEditor, modelName, QString(), QString());
    if (!AskNewProject(dlg) || !MakeNewProject(dlg)) {
        // A folder the dialog made for a project that was never made there goes again.
        dlg.RemoveMadeFolders();
        return FALSE;
    }
    // The upload fills its project and ends it itself.
    return mode == 2 ? TRUE : FinishNewProject();
}

bool CProjectSession::AskNewProject(CProjPropertyModel& dlg)
{
    // A value still being typed is entered (or refused) before the dialog asks for anything: a
    // refusal after it would drop what the user typed into the dialog.
    if (dlg.m_nMode == 1 || !CommitTypedValues() || !m_app.RunProjProperty(dlg))
        return false;
    return !m_app.IsProjectOpen() || QuerySaveProject();
}

// A new project that replaces another is made beside it; one made in a folder without a project
// is made in place, and what it added can be taken away again.
struct CProjectSession::tagPendingProject {
    QString path;               // where the project stands once it is finished
    QString staging;            // the hidden folder it is made in while it replaces another
    CProjectFolderHold hold;    // the replaced project's files, kept from other windows meanwhile
    CProjectPartsSnapshot made; // what the folder held before a project was made in place
    void Drop(bool keepFolder)
    {
        hold.Release();
        if (!staging.isEmpty())
            QDir(staging).removeRecursively();
        else if (!keepFolder)
            made.RemoveAdded();
    }
};

CProjectSession::~CProjectSession() = default;

BOOL CProjectSession::MakeNewProject(const CProjPropertyModel& dlg)
{
    const int mode = dlg.m_nMode;
    auto pending = std::make_unique<tagPendingProject>();
    pending->path = dlg.m_strFolder + u'/' + dlg.m_strName + QStringLiteral(".tprj");
    const QString own = m_app.IsProjectOpen() ? m_pProjCenter->GetProjectPath() : QString();
    const QString ownNow = m_app.IsProjectOpen() ? m_pProjCenter->LockedFilePath() : QString();
    const bool ownReplaced = !own.isEmpty() && QFileInfo(FolderOf(own)) == QFileInfo(dlg.m_strFolder);
    // The folder may have changed while the questions were open: checked again before the open
    // project goes.
    if (!HoldNewProjectPlace(dlg, {own, ownNow}, pending->hold))
        return FALSE;
    // Where the project is made is made and tried before the open project goes: a folder that
    // cannot be written (a read-only medium) is told and leaves the open project open.
    QString folder = dlg.m_strFolder;
    if (dlg.m_bOverwrite) {
        int error = 0;
        pending->staging = g_MakeStagingFolder(dlg.m_strFolder, &error);
        if (pending->staging.isEmpty()) {
            TellStagingFailed(dlg.m_strFolder, error);
            pending->Drop(false);
            return FALSE;
        }
        folder = pending->staging;
    } else {
        pending->made.Take(dlg.m_strFolder);
    }
    if (const tagFileFailure failure = TryProjectFolders(folder)) {
        AfxMessageBox(g_FormatString(IDS_NEW_PROJECT_NOT_WRITABLE, {QDir::toNativeSeparators(dlg.m_strFolder), g_FileErrorText(failure.error)}),
                      MB_OK | MB_ICONEXCLAMATION, IDS_NEW_PROJECT_NOT_WRITABLE);
        pending->Drop(false);
        return FALSE;
    }
    DropPendingProject();
    CloseProject(mode == 2, TRUE);
    if (dlg.m_bOverwrite && ownReplaced)
        pending->hold.TakeFile(own);
    const auto failed = [&] {
        DeleteProjectObjects();
        pending->Drop(false);
        return FALSE;
    };
    if (!m_app.CreateModelQueryers(dlg.m_strLibPath)) {
        AfxMessageBox(g_FormatString(IDS_LOAD_MODEL_FAILED, {dlg.m_strModel, g_LoadString(IDS_CREATE_PROJECT_FAILED)}),
                      MB_OK | MB_ICONEXCLAMATION, IDS_LOAD_MODEL_FAILED);
        return failed();
    }
    m_pProjCenter = new CProjCenter;
    m_pDataCenter = new CDataManageCenter;
    m_app.WireProjectCentre();
    m_pProjCenter->SetProjectInfo(dlg.m_strModel, dlg.m_strDesc, dlg.m_strLibPath, dlg.m_nEditor);
    const QString path = folder + u'/' + dlg.m_strName + QStringLiteral(".tprj");
    m_pProjCenter->SetProjectPath(path);
    m_pDataCenter->SetProjectPath(path);
    m_pDataCenter->SetModelName(dlg.m_strModel);
    m_app.BindDataCentre();
    m_pDataCenter->ResetSysBlock();
    m_app.LoadSysElemList();
    if (!m_pProjCenter->CreateDefaultFiles(mode == 0))
        return failed();
    CreateProjectFolders(folder);
    // A folder that could be written when tried and cannot now (the medium filled) is told too.
    if (!WriteEmptyProjectFiles() || !m_pProjCenter->SaveProject()) {
        const tagFileFailure failure = g_LastWriteFailure();
        QString cause = g_FileErrorText(failure.error ? failure.error : int(kFileErrNotWritten));
        if (!failure.path.isEmpty())
            cause = g_FormatString(IDS_FILE_ERR_WRITING_WITH_IT, {QDir::toNativeSeparators(failure.path), cause});
        AfxMessageBox(g_FormatString(IDS_CREATE_PROJECT_FOLDER_FAILED, {QDir::toNativeSeparators(dlg.m_strFolder), cause}),
                      MB_OK | MB_ICONEXCLAMATION, IDS_CREATE_PROJECT_FOLDER_FAILED);
        return failed();
    }
    m_app.m_strCurrentProjectPath = path;
    m_pPending = std::move(pending);
    return TRUE;
}

bool CProjectSession::HoldNewProjectPlace(const CProjPropertyModel& dlg, const QStringList& own, CProjectFolderHold& hold)
{
    if (QString held; !hold.Take(dlg.m_strFolder, own, &held)) {
        AfxMessageBox(g_FormatString(IDS_PROJECT_REPLACE_IN_USE, {QDir::toNativeSeparators(held)}), MB_OK | MB_ICONEXCLAMATION,
                      IDS_PROJECT_REPLACE_IN_USE);
        return false;
    }
    const QDir folder(dlg.m_strFolder);
    const QStringList projects = folder.entryList({QStringLiteral("*.tprj")}, QDir::Files | QDir::System);
    // This window's own project, its folder moved into this place while the questions were open,
    // is refused as the dialog refuses it: the new project would replace it under its window.
    for (const QString& name : projects)
        if (IsOwnMovedProject(folder.filePath(name))) {
            hold.Release();
            return false;
        }
    if (dlg.m_bOverwrite)
        return true;
    // The folder held no project when the dialog was answered (another window saved one there
    // since, or the files of one came): what the user never agreed to replace is not replaced.
    QStringList arrived;
    for (const QString& name : projects)
        if (std::none_of(own.begin(), own.end(), [&](const QString& path) {
                return !path.isEmpty() && QFileInfo(folder.filePath(name)) == QFileInfo(path);
            }))
            arrived << QDir::toNativeSeparators(folder.filePath(name));
    if (arrived.isEmpty()) {
        if (!g_TellProjectPartsWithoutProject(dlg.m_strFolder))
            return true;
        hold.Release();
        return false;
    }
    hold.Release();
    AfxMessageBox(g_FormatString(IDS_NEW_PROJECT_FOLDER_TAKEN, {QDir::toNativeSeparators(dlg.m_strFolder), arrived.join(QStringLiteral(", "))}),
                  MB_OK | MB_ICONEXCLAMATION, IDS_NEW_PROJECT_FOLDER_TAKEN);
    return false;
}

BOOL CProjectSession::FinishNewProject()
{
    const std::unique_ptr<tagPendingProject> pending = std::move(m_pPending);
    if (!pending || !m_app.IsProjectOpen())
        return FALSE;
    if (pending->staging.isEmpty()) {
        m_app.AddToRecentProjects(pending->path);
        emit m_app.projectPaneReset();
        m_app.OpenProjectFile(1);
        return TRUE;
    }
    // Whole now: the new project takes the place of the one it replaces.
    CloseProject(FALSE, FALSE);
    tagFileFailure failure;
    if (!g_ReplaceProjectParts(pending->staging, FolderOf(pending->path), &failure)) {
        AfxMessageBox(g_FormatString(IDS_PROJECT_NOT_REPLACED, {QDir::toNativeSeparators(pending->path), g_FileErrorText(failure.error)}),
                      MB_OK | MB_ICONEXCLAMATION, IDS_PROJECT_NOT_REPLACED);
        pending->Drop(false);
        return FALSE;
    }
    pending->hold.Release();
    return OpenProject(pending->path) != nullptr;
}

void CProjectSession::DropNewProject(BOOL clearMessages, bool keepFolder)
{
    const std::unique_ptr<tagPendingProject> pending = std::move(m_pPending);
    CloseProject(FALSE, clearMessages);
    if (pending)
        pending->Drop(keepFolder);
}

void CProjectSession::DropPendingProject()
{
    if (const std::unique_ptr<tagPendingProject> pending = std::move(m_pPending))
        pending->Drop(true);
}

bool CProjectSession::IsNewProjectPending() const { return m_pPending != nullptr; }

CDocument* CProjectSession::OnOpenProject()
{
    // As for a new project: the value being typed is entered before the file is chosen.
    if (!CommitTypedValues())
        return nullptr;
    const QString path = g_PromptOpenFile(QString(), g_LoadString(IDS_PROJECT_FILE_FILTER));
    if (path.isEmpty())
        return nullptr;
    return OpenProject(path);
}

bool CProjectSession::CheckProjectFile(const QString& path)
{
    const QFileInfo file(path);
    UINT id = 0;
    // A link that leads nowhere (to itself, in a loop, to nothing) is there but cannot be
    // followed: named with why, not as a file not found.
    if (!file.exists() && file.isSymLink()) {
        struct stat st {};
        const int error = ::stat(QFile::encodeName(path).constData(), &st) == 0 ? 0 : errno;
        if (error && error != ENOENT) {
            AfxMessageBox(g_FormatString(IDS_PROJECT_FILE_REFUSED, {QDir::toNativeSeparators(path), g_FileErrorText(error)}),
                          MB_OK | MB_ICONEXCLAMATION, IDS_PROJECT_FILE_REFUSED);
            return false;
        }
    }
    if (!file.exists())
        id = IDS_OPEN_PROJECT_NOT_FOUND;
    else if (!file.isFile())
        id = IDS_OPEN_PROJECT_NOT_A_FILE;  // a folder, a device, a pipe in its place
    else if (!file.isReadable())
        id = IDS_OPEN_PROJECT_NOT_READABLE;
    else if (IsOwnMovedProject(path))
        return false;
    else if (CProjCenter::IsFileLockedElsewhere(path))
        id = IDS_OPEN_PROJECT_IN_USE;
    if (id == 0)
        return true;
    AfxMessageBox(g_FormatString(id, {QDir::toNativeSeparators(path)}), MB_OK | MB_ICONEXCLAMATION, id);
    return false;
}

bool CProjectSession::IsOwnMovedProject(const QString& path)
{
    return m_app.IsProjectOpen() && g_TellOwnMovedProject(m_pProjCenter, path);
}

CDocument* CProjectSession::OpenProject(const QString& givenPath)
{
    CWaitCursor wait;
    const QString path = QFileInfo(givenPath).absoluteFilePath();
    if (m_app.IsProjectOpen() && m_pProjCenter->GetProjectPath() == path)
        return nullptr;
    // What keeps the file from opening is told before the open project is asked about.
    if (!CheckProjectFile(path))
        return nullptr;
    if (m_app.IsProjectOpen() && !QuerySaveProject())
        return nullptr;
    // The project is read (its password asked) before the open one goes: one that does not open
    // leaves the open project as it was.
    auto next = std::make_unique<CProjCenter>();
    m_app.SetProjectEnvironment(*next);
    next->SetProjectPath(path);
    int version = CProjCenter::nFileVersion;
    // A refusal the reading told names the file and its cause: no second box follows it.
    if (bool told = false; !next->LoadProject(path, version, &told)) {
        if (!told)
            AfxMessageBox(IDS_OPEN_PROJECT_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    CloseProject(FALSE, TRUE);
    m_pProjCenter = next.release();
    m_pDataCenter = new CDataManageCenter;
    m_app.WireProjectCentre();
    m_pDataCenter->SetProjectPath(path);
    m_pDataCenter->SetModelName(m_pProjCenter->GetModelName());
    switch (version) {
    case 10: m_app.AddProjectFile(emPOUNone, emFileLinked, FALSE); [[fallthrough]];
    case 20:
        m_pProjCenter->CreateFileRecord(emFileElemUsage, emPOUNone);
        TrimCrossRefPaths();
        [[fallthrough]];
    case 23:
    case 236:
        // The upgraded project stays open and modified when it cannot be saved: the user is
        // told now and asked again when closing.
        m_pProjCenter->SetModified(TRUE);
        {
            CFileBatch batch;
            g_FinishSave(batch, m_pProjCenter->SaveProject(), path, true);
        }
        break;
    default: break;
    }
    if (!m_app.CreateModelQueryers(m_pProjCenter->GetModelLibPath())) {
        AfxMessageBox(
            g_FormatString(IDS_LOAD_MODEL_FAILED, {m_pProjCenter->GetModelName(), g_LoadString(IDS_OPEN_PROJECT_FAILED_2)}),
            MB_OK | MB_ICONEXCLAMATION, IDS_LOAD_MODEL_FAILED);
        m_pProjCenter->Close();
        DeleteProjectObjects();
        return nullptr;
    }
    m_app.m_strCurrentProjectPath = path;
    m_app.BindDataCentre();
    LoadProjectData();
    emit m_app.projectPaneReset();
    m_app.AddToRecentProjects(path);
    return m_app.OpenProjectFile(1);
}

BOOL CProjectSession::LoadProjectData()
{
    if (!m_pDataCenter)
        return FALSE;
    const BOOL ok = m_pDataCenter->LoadAll(m_app.GetFilePathByType(emFileGVT), m_app.GetFilePathByType(emFileCrossRef),
                                           m_app.GetFilePathByType(emFileSysBlock), m_app.GetFilePathByType(emFileLinked));
    m_app.LoadSysElemList();
    if (m_pDataCenter->GetSysBlockRefused()) {
        // The defaults stand in for the refused record: the user is told which file, why, and
        // where its bytes were kept.
        const QString file = m_app.GetFilePathByType(emFileSysBlock);
        const QString why = g_SysBlockProblemText(m_pDataCenter->GetSysBlockProblem());
        const QString kept = m_pDataCenter->KeptSysBlockCopy();
        const UINT id = kept.isEmpty() ? IDS_SYSTEM_BLOCK_NOT_READ_NO_COPY : IDS_SYSTEM_BLOCK_NOT_READ;
        AfxMessageBox(g_FormatString(id, kept.isEmpty() ? QStringList{file, why} : QStringList{file, why, kept}),
                      MB_OK | MB_ICONEXCLAMATION, id);
    }
    if (ok && m_pDataCenter->GetCapability(QStringLiteral("MotionSupport")))
        RefreshSlaveDescriptions();
    return ok;
}

void CProjectSession::RefreshSlaveDescriptions()
{
    tagSysBlockInfo* info = m_pDataCenter ? m_pDataCenter->GetSysBlockInfoPtr() : nullptr;
    if (!info || info->m_ethercat.m_arrSlave.empty())
        return;
    const CEsiLibrary library(g_EsiFolders());
    for (tagEtherCATSlave& slave : info->m_ethercat.m_arrSlave)
        g_RefreshSlaveAtLoad(slave, library);
}

void CProjectSession::TrimCrossRefPaths()
{
    const QString path = m_app.GetFilePathByType(emFileCrossRef);
    CCrossRefData crs;
    if (path.isEmpty() || !crs.OpenFile(path))
        return;
    crs.TrimFullPath();
    crs.SaveFile(path);
}

void CProjectSession::CloseProject(BOOL keepPort, BOOL clearMessages)
{
    if (!m_app.IsProjectOpen())
        return;
    emit m_app.projectClosing();
    if (clearMessages)
        CErrorCenter::Instance()->ClearAllMessage();
    // The documents go without asking: the save question was asked for the whole project.
    for (CDocument* doc : m_app.GetOpenDocuments()) {
        doc->SetModifiedFlag(FALSE);
        doc->OnCloseDocument();
    }
    m_app.ReleaseModelQueryers();
    m_pProjCenter->Close();
    DeleteProjectObjects();
    m_app.m_ilOperandWords.clear();
    // A new project closed before it was finished leaves the project it would have replaced.
    DropPendingProject();
    // The programming port belongs to the communication layer; keepPort is passed on there.
    emit m_app.projectClosed();
}

BOOL CProjectSession::OnCloseProject()
{
    if (!QuerySaveProject())
        return FALSE;
    CloseProject(FALSE, TRUE);
    return TRUE;
}

BOOL CProjectSession::CanExit()
{
    return QuerySaveProject();
}

bool CProjectSession::CommitTypedValues()
{
    // A value still in the field it was typed into belongs to what is saved (or asked about); a
    // text refused there ends the save or close.
    CMainFrameServices* frame = m_app.GetMainFrame();
    return !frame || frame->CommitActiveEdit();
}

BOOL CProjectSession::QuerySaveProject()
{
    if (!CommitTypedValues())
        return FALSE;
    if (!m_app.IsProjectOpen())
        return TRUE;
    // A project file deleted outside leaves the window's project the only copy: asked about too.
    if (m_pProjCenter->IsFileGoneFromFolder())
        m_pProjCenter->SetModified(TRUE);
    if (!m_pProjCenter->IsModified())
        return TRUE;
    QString text = g_FormatString(IDS_PROJECT_MODIFIED_SAVE, {FileNameOf(m_pProjCenter->GetProjectPath())});
    // A program whose file went outside the program counts as a change the user never made: the
    // question says which, or No would look harmless and lose it.
    QStringList gone;
    for (CDocument* doc : m_app.GetOpenDocuments())
        if (auto* d = qobject_cast<CMDIDocBase*>(doc); d && d->IsFileGone())
            gone << QStringLiteral("%1 (%2)").arg(d->SaveQuestionName(), QDir::toNativeSeparators(d->GetPathName()));
    if (!gone.isEmpty())
        text += QStringLiteral("\n\n") + g_DialogText(QStringLiteral("以下程序的文件已在程序之外被删除或移动，窗口中显示的内容可能是它们唯一的副本：\n%1"))
                                              .arg(gone.join(u'\n'));
    switch (AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION, IDS_PROJECT_MODIFIED_SAVE)) {
    case IDYES: return SaveCurrentProject();
    case IDNO: return TRUE;
    default: return FALSE;
    }
}

BOOL CProjectSession::SaveProjectToCompile()
{
    if (!m_app.IsProjectOpen() || !CommitTypedValues())
        return FALSE;
    if (CDiskWatch* watch = m_app.Services().Get<CDiskWatch>(); watch && !watch->Check(true))
        return FALSE;
    const QList<CDocument*> docs = m_app.GetOpenDocuments();
    const bool unchanged = !m_pProjCenter->IsModified() && !m_pProjCenter->IsFileGoneFromFolder() &&
                           std::none_of(docs.begin(), docs.end(), [](CDocument* doc) {
                               auto* d = qobject_cast<CMDIDocBase*>(doc);
                               return d && d->IsFileGone();
                           });
    return unchanged ? TRUE : SaveProject(FALSE);
}

QStringList CProjectSession::TakeGoneProjectFile(BOOL saveAs)
{
    if (saveAs || !m_pProjCenter->IsFileGoneFromFolder())
        return {};
    // Deleted outside the program: written anew from what this window holds, and said.
    m_pProjCenter->SetModified(TRUE);
    return {QDir::toNativeSeparators(m_pProjCenter->GetProjectPath())};
}

BOOL CProjectSession::SaveCurrentProject()
{
    return m_app.IsProjectOpen() ? SaveProject(FALSE) : FALSE;
}

BOOL CProjectSession::SaveProjectFile()
{
    if (!m_app.IsProjectOpen())
        return FALSE;
    // A project file changed outside the program is written over only once the user chose this
    // window's project (a tree command then changes nothing, as when the write fails).
    if (CDiskWatch* watch = m_app.Services().Get<CDiskWatch>(); watch && !watch->BeforeProjectFileWrite())
        return FALSE;
    return WriteProjectFile();
}

BOOL CProjectSession::WriteProjectFile()
{
    if (!m_app.IsProjectOpen())
        return FALSE;
    // A project file that cannot be written is told (which file, why) once, by the outermost save.
    CFileBatch batch;
    if (!g_FinishSave(batch, m_pProjCenter->SaveProject() != FALSE, m_pProjCenter->GetProjectPath(), true))
        return FALSE;
    emit m_app.projectPaneReset();
    return TRUE;
}

BOOL CProjectSession::SaveProject(BOOL saveAs)
{
    if (!m_app.IsProjectOpen() || !CommitTypedValues())
        return FALSE;
    // Nothing goes into another copy standing where the project's folder was before it moved (a
    // stick brought back), and no question is asked about that copy's files.
    if (!saveAs && g_TellProjectMovedAway(m_pProjCenter))
        return FALSE;
    // A program changed outside the program is chosen about before anything is written (a Save
    // As writes what every window shows).
    if (CDiskWatch* watch = m_app.Services().Get<CDiskWatch>(); !saveAs && watch && !watch->Check(true))
        return FALSE;
    // A project whose folder has gone (moved, renamed, its medium removed) is not written piece
    // by piece into folders made anew where it was: the box names the folder, not a file in it.
    if (const QString folder = FolderOf(m_pProjCenter->GetProjectPath()); !saveAs && !QFileInfo(folder).isDir()) {
        AfxMessageBox(g_FormatString(IDS_PROJECT_FOLDER_GONE, {QDir::toNativeSeparators(folder)}), MB_OK | MB_ICONEXCLAMATION,
                      IDS_PROJECT_FOLDER_GONE);
        return FALSE;
    }
    CWaitCursor wait;
    // A system block that the next open would refuse is not saved, and nothing else is: every
    // file of the project stays as it was, the project stays open and modified.
    if (!CheckSysBlockStorable())
        return FALSE;
    // Every file of the project is written before any replaces its old copy: a save that cannot
    // write one of them (a full disk) leaves every file as it was and every window modified. A
    // Save As writes the copies of the files into the same batch: one that fails leaves nothing
    // of the new project behind (the folders it made go too) and the project where it was.
    CFileBatch batch;
    struct tagUnread {
        QString from, to;
        int error;
    };
    QList<tagUnread> unread;   // files a Save As could not read to copy
    bool folderLost = false;   // the project's folder has gone to a place not known
    std::function<void()> undoSaveAs = [] {};
    bool replacing = false;    // a Save As onto the file of another project
    QString oldFolder;
    QStringList madeFolders;   // the folders a Save As made, deepest last
    CProjectFolderHold targetHold;  // the project a Save As replaces, kept from other windows until it is written
    if (saveAs) {
        const QString oldPath = m_pProjCenter->GetProjectPath();
        const QString initial = FolderOf(FolderOf(oldPath));
        QString target;
        const auto makeFolder = [&madeFolders](const QString& folder) {
            QStringList missing;
            for (QString f = QDir::cleanPath(folder); !f.isEmpty() && !QFileInfo::exists(f); f = FolderOf(f))
                missing.prepend(f);
            QDir().mkpath(folder);
            for (const QString& f : missing)
                if (QFileInfo(f).isDir())
                    madeFolders << f;
        };
        const auto removeMadeFolders = [&madeFolders] {
            // Only what this Save As made, and only while it is empty.
            for (qsizetype i = madeFolders.size() - 1; i >= 0; --i)
                QDir().rmdir(madeFolders[i]);
            madeFolders.clear();
        };
        for (;;) {
            // No default suffix: a name typed without ".tprj" comes back as typed and names the
            // project's own folder.
            // The replace question is asked once, naming the project (the file dialog asks none).
            const QString chosen = g_PromptSaveFileCallerAsks(QString(), g_LoadString(IDS_PROJECT_FILE_FILTER), QString(), initial);
            if (chosen.isEmpty())
                return FALSE;
            // A chosen ".tprj" keeps its folder; any other name becomes the project's folder.
            QString folder, name;
            if (chosen.right(5).compare(QStringLiteral(".tprj"), Qt::CaseInsensitive) == 0) {
                folder = FolderOf(chosen);
                name = FileNameOf(chosen);
            } else {
                folder = chosen;
                name = FileNameOf(chosen) + QStringLiteral(".tprj");
            }
            makeFolder(folder);
            // This window's own project, found where its folder was moved to, is named as such.
            if (IsOwnMovedProject(folder + u'/' + name)) {
                removeMadeFolders();
                continue;
            }
            target = g_CheckProjectSaveAsTarget(folder + u'/' + name, oldPath, &targetHold);
            if (!target.isEmpty())
                break;
            removeMadeFolders();
        }
        replacing = QFileInfo::exists(target);
        oldFolder = FolderOf(oldPath);
        // A folder moved since the project was opened (a file manager, a colleague) is where this
        // window's hold on the project file followed it: the files are copied from there. One
        // gone to a place not known is named once, as the folder.
        QString sourceFolder = oldFolder;
        if (const QString moved = m_pProjCenter->MovedTo(); !moved.isEmpty()) {
            // Moved, and maybe another copy standing where it was: the files are this window's.
            sourceFolder = FolderOf(moved);
        } else if (!QFileInfo(oldFolder).isDir()) {
            folderLost = true;
        }
        const auto source = [&oldFolder, sourceFolder](const QString& path) {
            return path.startsWith(oldFolder + u'/') ? sourceFolder + path.mid(oldFolder.size()) : path;
        };
        const QString oldMonitor = source(GetFastMonitorFilePath());
        for (const char* sub : {"POUS", "Release", "DATA", "Temp", "UpLoad"})
            makeFolder(FolderOf(target) + u'/' + QLatin1String(sub));
        QStringList oldPaths, newPaths;
        m_pProjCenter->GetFilePaths(oldPaths);
        QList<std::pair<QPointer<CDocument>, QString>> oldDocPaths;
        for (CDocument* doc : m_app.GetOpenDocuments())
            oldDocPaths.append({doc, doc->GetPathName()});
        const BOOL wasModified = m_pProjCenter->IsModified();
        const QString oldCurrent = m_app.m_strCurrentProjectPath;
        undoSaveAs = [this, oldPath, oldDocPaths, wasModified, oldCurrent, removeMadeFolders]() mutable {
            m_pProjCenter->SetProjectPath(oldPath);
            m_pDataCenter->SetProjectPath(oldPath);
            for (const auto& [doc, path] : oldDocPaths)
                if (doc)
                    doc->SetPathName(path, FALSE);
            m_pProjCenter->SetModified(wasModified);
            m_app.m_strCurrentProjectPath = oldCurrent;
            removeMadeFolders();
        };
        m_pProjCenter->SetProjectPath(target);
        m_pDataCenter->SetProjectPath(target);
        m_pProjCenter->GetFilePaths(newPaths);
        // The copies go into the batch: they reach the new folder with the saved files, or not at
        // all. A file that cannot be read (gone with a moved folder, unreadable) is not copied and
        // is named once the save has ended, unless its window or the save writes it anew.
        const auto copy = [&batch, &unread](const QString& from, const QString& to) {
            QByteArray bytes;
            if (!g_ReadWholeFile(from, bytes, std::numeric_limits<qint64>::max())) {
                const int error = g_FileReadError(from, std::numeric_limits<qint64>::max());
                unread.append({from, to, error ? error : int(ENOENT)});
                return true;
            }
            return g_WriteFileAtomic(to, bytes);
        };
        for (qsizetype i = 0; i < oldPaths.size() && i < newPaths.size(); ++i) {
            if (oldPaths[i] == newPaths[i])
                continue;
            if (!copy(source(oldPaths[i]), newPaths[i])) {
                g_FinishSave(batch, false, newPaths[i], true);
                undoSaveAs();
                return FALSE;
            }
        }
        // The fast monitor's settings are the program's own, made when first used.
        if (QFile::exists(oldMonitor) && !copy(oldMonitor, GetFastMonitorFilePath())) {
            g_FinishSave(batch, false, GetFastMonitorFilePath(), true);
            undoSaveAs();
            return FALSE;
        }
        // Open documents follow their files.
        for (CDocument* doc : m_app.GetOpenDocuments())
            if (auto* d = qobject_cast<CMDIDocBase*>(doc); d && d->GetFileID() >= 0) {
                const QString p = m_pProjCenter->GetFilePathById(d->GetFileID());
                if (!p.isEmpty())
                    d->SetPathName(p, FALSE);
            }
        // The new project file must exist before the lock can follow it.
        m_pProjCenter->SetModified(TRUE);
        m_app.m_strCurrentProjectPath = target;
    }
    const auto failed = [&](const QString& path) {
        g_FinishSave(batch, false, path, true);
        undoSaveAs();
        return FALSE;
    };
    QList<CMDIDocBase*> gone;
    const QStringList projectGone = TakeGoneProjectFile(saveAs);
    for (CDocument* doc : m_app.GetOpenDocuments()) {
        // A Save As writes what every program window holds, whether or not its file still does.
        auto* d = qobject_cast<CMDIDocBase*>(doc);
        tagFileProp record;
        const bool fromMemory = saveAs && d && d->GetFileID() >= 0 && m_pProjCenter->GetFile(d->GetFileID(), record) &&
                                !record.strPath.isEmpty();
        // A save in place writes a window's file that has gone as well, and says so.
        if (!saveAs && d && d->IsFileGone()) {
            gone << d;
            continue;
        }
        if ((doc->IsModified() || fromMemory) && !doc->DoFileSave())
            return failed(doc->GetPathName());
    }
    if (!CMDIDocBase::SaveGoneFiles(gone, projectGone))
        return failed(QString());
    if (!SaveConfiguration())
        return failed(m_app.GetFilePathByType(emFileSysBlock));
    if (!WriteProjectFile())
        return failed(m_pProjCenter->GetProjectPath());
    // What was not copied and not written anew either is missing from the new project.
    QStringList notCopied;
    for (const tagUnread& u : unread)
        if (!CFileBatch::Stages(u.to))
            notCopied << QDir::toNativeSeparators(u.from) + (folderLost ? QString() : QStringLiteral(": ") + g_FileErrorText(u.error, u.from));
    if (!g_FinishSave(batch, true, QString(), true)) {
        undoSaveAs();
        return FALSE;
    }
    const QString saved = QDir::toNativeSeparators(m_pProjCenter->GetProjectPath());
    if (!notCopied.isEmpty() && folderLost)
        AfxMessageBox(g_FormatString(IDS_SAVE_AS_FOLDER_GONE, {saved, QDir::toNativeSeparators(oldFolder), notCopied.join(u'\n')}),
                      MB_OK | MB_ICONEXCLAMATION, IDS_SAVE_AS_FOLDER_GONE);
    else if (!notCopied.isEmpty())
        AfxMessageBox(g_FormatString(IDS_SAVE_AS_NOT_COPIED, {saved, notCopied.join(u'\n')}), MB_OK | MB_ICONEXCLAMATION, IDS_SAVE_AS_NOT_COPIED);
    if (saveAs) {
        // What the replaced project left (its compiled files above all) is not this project's.
        if (replacing) {
            QStringList keep;
            m_pProjCenter->GetFilePaths(keep);
            keep << GetFastMonitorFilePath() << m_pProjCenter->GetProjectPath();
            g_RemoveReplacedProjectFiles(m_pProjCenter->GetProjectFolder(), keep, oldFolder);
        }
        m_app.AddToRecentProjects(m_pProjCenter->GetProjectPath());
    }
    return TRUE;
}
BOOL CProjectSession::SaveConfiguration()
{
    // The system block and the cross reference made from it are written together or not at all.
    CFileBatch batch;
    const QString ssc = m_app.GetFilePathByType(emFileSysBlock);
    tagSysBlockProblem problem;
    if (!ssc.isEmpty() && !m_pDataCenter->SaveAll(ssc, &problem)) {
        if (problem.kind != tagSysBlockProblem::emNone) {
            AfxMessageBox(g_FormatString(IDS_SYSTEM_BLOCK_NOT_STORED, {g_SysBlockProblemText(problem)}), MB_OK | MB_ICONEXCLAMATION,
                          IDS_SYSTEM_BLOCK_NOT_STORED);
            batch.Fail(ssc, kFileErrNotWritten, true);
        }
        return g_FinishSave(batch, false, ssc);
    }
    CFileBatch::IfDropped([dc = m_pDataCenter] { dc->SetModified(TRUE); });
    // The configuration's entries follow the system block as it was saved.
    CProjectCrossRef(m_app).BuildConfig();
    const QString crs = m_app.GetFilePathByType(emFileCrossRef);
    const bool ok = crs.isEmpty() || (!QFile::exists(crs) && !CFileBatch::Stages(crs)) || m_pDataCenter->GetCrossRefData()->SaveFile(crs);
    return g_FinishSave(batch, ok, crs);
}

bool CProjectSession::CheckSysBlockStorable()
{
    tagSysBlockProblem problem;
    QByteArray form;
    if (m_app.GetFilePathByType(emFileSysBlock).isEmpty() || m_pDataCenter->GetSysBlockInfoPtr()->GetStorableForm(form, &problem))
        return true;
    AfxMessageBox(g_FormatString(IDS_SYSTEM_BLOCK_NOT_STORED, {g_SysBlockProblemText(problem)}), MB_OK | MB_ICONEXCLAMATION,
                  IDS_SYSTEM_BLOCK_NOT_STORED);
    return false;
}

void CProjectSession::RebuildCrossReference()
{
    if (m_app.IsProjectOpen())
        CProjectCrossRef(m_app).Rebuild();
}
