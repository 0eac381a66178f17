/*
 * Carries out what the project tree asks for by passing it to the application, the project center
 * or the main frame. These are looked up anew at each call, and a missing one generally means no
 * action, or an answer of false, zero or empty. Most methods are a single forward. Writing a file
 * record, renaming a file and changing the cross reference take several steps whose order matters,
 * because they keep memory and disk in step or preserve the cause of a failure.
 */
#include "app/projecttree/projecttreehost.h"
#include "app/appservices.h"
#include "app/diskwatch.h"
#include "app/dialogs/fileprop.h"
#include "app/dialogs/filepropdlg.h"
#include "app/dialogs/projdialogs.h"
#include "app/framesvc.h"
#include "app/project/fileproblem.h"
#include "app/project/passwordmodels.h"
#include "app/strovikapp.h"
#include "app/sysblockeditor.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/widgets/modalrunner.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/docview.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

namespace {
// Nothing is cached, so callers see the present state and must test for null. Proj() and Frame()
// allow for a missing application themselves; IsProjectOpen is just Proj() being non-null.
CStrovikApp* App() { return AfxGetApp(); }
CProjCenter* Proj() { return App() ? App()->GetProjCenter() : nullptr; }
CMainFrameServices* Frame() { return App() ? App()->GetMainFrame() : nullptr; }
}  // namespace

// Returns false so that methods with a bool result can report and return in one expression; the
// void ones drop the value.
bool CAppProjTreeHost::NotAvailable()
{
    g_ReportNotAvailable();
    return false;
}

// The frame's own commands: the change of model and the link settings.
void CAppProjTreeHost::ChangePlcType()
{
    // A missing frame and a command that OnCmdMsg does not handle are reported alike.
    if (!Frame() || !Frame()->OnCmdMsg(ID_PROJECT_CHANGE_PLC_TYPE))
        NotAvailable();
}

void CAppProjTreeHost::OnCommSettings()
{
    if (!Frame() || !Frame()->OnCmdMsg(ID_SERIAL_SETTINGS))
        NotAvailable();
}

bool CAppProjTreeHost::RunProjCryptDlg(QString& password)
{
    CProjCryptDlg dlg(Frame() ? Frame()->GetWindow() : nullptr);
    if (g_RunModal(dlg) != QDialog::Accepted)
        return false;
    // Written only after the dialog is accepted, so a cancel leaves the caller's string as it was.
    password = dlg.GetPassword();
    return true;
}

bool CAppProjTreeHost::RunCryptDlg(const tagFileProp& record)
{
    CStrovikApp* app = App();
    if (!app)
        return false;
    // The model reaches the application only through the callbacks set below. They hold the app
    // pointer tested above and therefore need no null test of their own.
    CCryptModel model(record.strPath, record.bProtected ? 0 : 1);
    model.findFileId = [app](const QString& path, int& id) { return bool(app->FindFileIdByPath(path, id)); };
    model.saveModifiedDoc = [app](int id) {
        // False means only that a modified document could not be saved. A file with no open
        // document, or with an unmodified one, counts as done.
        CDocument* doc = app->FindDocumentById(id);
        return !doc || !doc->IsModified() || doc->DoFileSave();
    };
    model.closeDocWindow = [app](int id) { app->CloseProjectDocument(id); };
    model.openProjectFile = [app](int id) { app->OpenProjectFile(id); };
    model.cryptChange = [app](const QString& fileName, int flag) {
        if (CDataManageCenter* dc = app->GetDataManageCenter())
            if (CCrossRefData* xref = dc->GetCrossRefData()) {
                // The table is changed before it is saved; the other way round the file on disk
                // would keep the old flag.
                xref->CryptChange(fileName, flag);
                xref->SaveFile(app->GetFilePathByType(emFileCrossRef));
            }
    };
    CCryptDlg dlg(model, Frame() ? Frame()->GetWindow() : nullptr);
    return g_RunModal(dlg) == QDialog::Accepted;
}

namespace {
// The port dialogs come with the system block configuration; without it they are not available.
template <typename Run> bool RunPortEditor(Run run)
{
    CDataManageCenter* dc = App() ? App()->GetDataManageCenter() : nullptr;
    IPortConfigEditor* editor = App() ? App()->Services().Get<IPortConfigEditor>() : nullptr;
    // The two refusals differ: without system block data the call fails silently, while a missing
    // editor is reported to the user. The data is tested first, so no message appears when both
    // are missing. Past these tests both references given to run are valid.
    if (!dc || !dc->GetSysBlockInfoPtr())
        return false;
    if (!editor)
        return CAppProjTreeHost::NotAvailable();
    return run(*editor, *dc) == IDOK;
}
}  // namespace

bool CAppProjTreeHost::RunCommPortDlg(int port)
{
    return RunPortEditor([port](IPortConfigEditor& e, CDataManageCenter& dc) { return e.EditCommPort(dc, port); });
}

bool CAppProjTreeHost::RunModbusLinkDlg(int port)
{
    return RunPortEditor([port](IPortConfigEditor& e, CDataManageCenter& dc) { return e.EditModbusLinks(dc, port); });
}

bool CAppProjTreeHost::RunModbusTcpDlg()
{
    return RunPortEditor([](IPortConfigEditor& e, CDataManageCenter& dc) { return e.EditModbusTcp(dc); });
}

bool CAppProjTreeHost::RunEthernetDlg()
{
    return RunPortEditor([](IPortConfigEditor& e, CDataManageCenter& dc) { return e.EditEthernet(dc); });
}

void CAppProjTreeHost::OpenSystemBlockDlg(int page)
{
    if (App())
        App()->OpenSystemBlockDlg(page);
}

void CAppProjTreeHost::OpenCamSettingsSheet()
{
    if (App())
        App()->OpenCamSettingsSheet();
}

void CAppProjTreeHost::OpenCamEditor(int channel)
{
    if (App())
        App()->OpenCamEditor(channel);
}

bool CAppProjTreeHost::RunFilePropDlg(tagFileProp& record, bool editable)
{
    CFilePropDlg dlg(record, editable, Frame() ? Frame()->GetWindow() : nullptr);
    // A read-only dialog returns false even when accepted, so true means that the record was
    // replaced by the edited one.
    if (g_RunModal(dlg) != QDialog::Accepted || !editable)
        return false;
    record = dlg.Model().Result();
    return true;
}

bool CAppProjTreeHost::IsProjectOpen() { return Proj() != nullptr; }
QList<tagFileProp> CAppProjTreeHost::GetFiles() { return Proj() ? Proj()->GetFileList() : QList<tagFileProp>(); }
bool CAppProjTreeHost::GetFile(int id, tagFileProp& out) { return Proj() && Proj()->GetFile(id, out); }
QString CAppProjTreeHost::GetProjectPath() { return Proj() ? Proj()->GetProjectPath() : QString(); }
QString CAppProjTreeHost::GetModelName() { return Proj() ? Proj()->GetModelName() : QString(); }
CDataManageCenter* CAppProjTreeHost::GetDataCenter() { return App() ? App()->GetDataManageCenter() : nullptr; }
bool CAppProjTreeHost::IsCommBusy() { return Frame() && Frame()->IsCommBusy(); }
bool CAppProjTreeHost::IsOnlineModify() { return Frame() && Frame()->IsOnlineModify(); }
bool CAppProjTreeHost::IsMonitoring() { return Frame() && Frame()->IsMonitoring(); }

void CAppProjTreeHost::GetProgramCounts(int& subs, int& ints, int& maxSubs, int& maxInts)
{
    // Set before the application is asked, so that without one the caller still gets defined
    // values: 0 of 64 and 0 of 0.
    subs = ints = 0;
    maxSubs = 64;
    maxInts = 0;
    if (App())
        App()->GetProgramCounts(subs, ints, maxSubs, maxInts);
}

// Without an application the id returned is 0.
int CAppProjTreeHost::AddProjectFile(int kind, int type, bool open) { return App() ? App()->AddProjectFile(kind, type, open) : 0; }
void CAppProjTreeHost::RemoveProjectFile(int id)
{
    if (App())
        App()->RemoveProjectFile(id);
}
bool CAppProjTreeHost::OpenProjectFile(int id, int type) { return App() && App()->OpenProjectFile(id, type); }
bool CAppProjTreeHost::SaveCurrentProject() { return App() && App()->SaveCurrentProject(); }
bool CAppProjTreeHost::SaveProjectAs() { return App() && App()->SaveProject(TRUE); }
bool CAppProjTreeHost::QuerySaveProject() { return App() && App()->QuerySaveProject(); }
void CAppProjTreeHost::CloseProject()
{
    if (App())
        App()->CloseProject(FALSE, TRUE);
}
bool CAppProjTreeHost::SaveProjectFile() { return App() && App()->SaveProjectFile(); }
// Stores the record in the project and then saves the project file. There are three outcomes:
// true; false with failure filled in, for a write error; and false with failure untouched, when
// there is no project or the save ended without recording an error. Callers must tell the last two
// apart before showing a message.
bool CAppProjTreeHost::WriteFileRecord(const tagFileProp& record, tagFileFailure& failure)
{
    CProjCenter* proj = Proj();
    if (!proj)
        return false;
    // Read before UpdateFile is told to mark the project, so that the failure path can put the
    // earlier state back.
    const BOOL wasModified = proj->IsOwnModified();
    proj->UpdateFile(&record, TRUE);
    proj->RefreshFilePath(record.nID);
    // A project without a path has no file to write yet, so the change in memory is the whole job.
    if (proj->GetProjectPath().isEmpty())
        return true;
    // The outermost batch: the save's failure comes back here, for the command to tell in its
    // own words.
    CFileBatch batch;
    const bool saved = App()->SaveProjectFile() != FALSE;
    // Must be worked out before the Fail call below, which records a failure itself. If the save
    // returns false and the batch holds no failure, this is true; if a write error was recorded,
    // it is false.
    const bool declined = !saved && !batch.Failure();
    // Makes sure the batch holds a failure whenever the save returned false, so that Commit does
    // not report success for it.
    if (!saved)
        batch.Fail(proj->GetProjectPath(), kFileErrNotWritten);
    // Commit has the last word, also when the save itself returned true.
    if (batch.Commit())
        return true;
    // The caller's failure stays as it was, which tells it that there is no write error to show.
    if (declined)
        return false;
    failure = batch.Failure();
    // A failure recorded without a path is given the project file's, so the message can name a
    // file.
    if (failure.path.isEmpty())
        failure.path = proj->GetProjectPath();
    // Only the modified flag goes back. The record and its refreshed path stay changed in the
    // project center, so a caller wanting the old values must store them again.
    proj->SetModified(wasModified);
    return false;
}

bool CAppProjTreeHost::BeforeProjectFileWrite()
{
    CDiskWatch* watch = App() ? App()->Services().Get<CDiskWatch>() : nullptr;
    // With no watch service or no project path there is nothing to ask, and the write may go
    // ahead. App() needs no test here, because a non-null watch can only have come from it.
    return !watch || App()->GetProjectPath().isEmpty() || watch->BeforeProjectFileWrite();
}
void CAppProjTreeHost::SetProjectModified()
{
    if (App())
        App()->SetProjectModified(TRUE);
}
QString CAppProjTreeHost::GetFilePathByType(int type) { return App() ? App()->GetFilePathByType(type) : QString(); }
QString CAppProjTreeHost::BuildFilePath(const tagFileProp& r) { return Proj() ? Proj()->BuildFilePath(r) : QString(); }
void CAppProjTreeHost::UpdateFile(const tagFileProp& r, bool mark)
{
    if (Proj())
        Proj()->UpdateFile(&r, mark);
}
void CAppProjTreeHost::RefreshFilePath(int id)
{
    if (Proj())
        Proj()->RefreshFilePath(id);
}
void CAppProjTreeHost::SetPassword(const QString& password)
{
    if (Proj())
        Proj()->SetPassword(password);
}

// Drops the name's entries and sets its crypt flag to 0 before the single SaveFile, so one write
// covers both changes. Without cross reference data nothing is touched, on disk either.
void CAppProjTreeHost::CrossRefRemove(const QString& fileName)
{
    CDataManageCenter* dc = GetDataCenter();
    if (!dc || !dc->GetCrossRefData())
        return;
    CCrossRefData* x = dc->GetCrossRefData();
    x->DelFromCrossRefTbl(fileName);
    x->CryptChange(fileName, 0);
    x->SaveFile(GetFilePathByType(emFileCrossRef));
}

void CAppProjTreeHost::CrossRefRename(const QString& oldName, const QString& newName)
{
    CDataManageCenter* dc = GetDataCenter();
    if (!dc || !dc->GetCrossRefData())
        return;
    CCrossRefData* x = dc->GetCrossRefData();
    // Renamed in memory first, because SaveFile writes what the table holds at that moment.
    x->ChangeFileName(oldName, newName);
    x->SaveFile(GetFilePathByType(emFileCrossRef));
}

// On failure reason gets a text for the user; on success it is left alone. The causes are tried
// from the most specific down: source gone, target taken, folder not writable, then the error of
// the rename itself.
bool CAppProjTreeHost::RenameFile(const QString& from, const QString& to, QString& reason)
{
    QFile f(from);
    // QFile::rename can fail without a system error, for instance when the target already exists.
    // Clearing errno first keeps an older, unrelated error from being reported.
    errno = 0;
    if (f.rename(to))
        return true;
    // Copied at once, since the file checks that follow make system calls which may overwrite
    // errno.
    const int failed = errno;
    // The cause the user can act on: the file that is missing, or what stands at the new name,
    // or the folder that cannot be written (a read-only medium), in the words of the program's
    // language (the system's own are English).
    const QFileInfo source(from), target(to);
    // exists() follows links, so a link whose target is gone counts as missing although the link
    // itself is there. The isSymLink tests here and for the target catch that case.
    if (!source.exists() && !source.isSymLink()) {
        reason = g_FormatString(IDS_RENAME_SOURCE_GONE, {QDir::toNativeSeparators(from)});
    } else if (target.exists() || target.isSymLink()) {
        reason = g_FormatString(IDS_RENAME_TARGET_TAKEN, {QDir::toNativeSeparators(to)});
    } else {
        // The folder is the new name's, since that is where the entry has to be created.
        const QByteArray folder = QFile::encodeName(target.absolutePath());
        // A folder that cannot be written gives the errno of access, such as EACCES or EROFS;
        // otherwise the error kept from the rename is used. If that is 0 as well, the next line
        // falls back to kFileErrNotWritten.
        const int error = ::access(folder.constData(), W_OK) != 0 ? errno : failed;
        reason = g_FileErrorText(error ? error : int(kFileErrNotWritten), to);
    }
    return false;
}

bool CAppProjTreeHost::FileExists(const QString& path) { return QFileInfo::exists(path); }

// The instruction guides: the editors' guide host.
QStringList CAppProjTreeHost::GetGuideNames()
{
    IInstructionGuides* guides = AfxGetService<IInstructionGuides>();
    // Listing needs an open project as well as the service, and a lack of either gives an empty
    // list without a message. RunGuide and ModifyGuide need only the service but report when it is
    // missing.
    return guides && IsProjectOpen() ? guides->GuideNames() : QStringList();
}

bool CAppProjTreeHost::RunGuide(const QString& name)
{
    IInstructionGuides* guides = AfxGetService<IInstructionGuides>();
    return guides ? guides->RunGuide(name) : NotAvailable();
}

bool CAppProjTreeHost::ModifyGuide(const QString& name, const QString& path, int id)
{
    IInstructionGuides* guides = AfxGetService<IInstructionGuides>();
    return guides ? guides->ModifyGuide(name, path, id) : NotAvailable();
}

void CAppProjTreeHost::ResetProjectPane()
{
    // The signal belongs to the application object, so receivers connect there and need not know
    // this class.
    if (App())
        emit App()->projectPaneReset();
}

// The document windows: the main window's.
void CAppProjTreeHost::CloseDocWindow(int id)
{
    // Without a main frame the request is dropped silently, as in the other window methods below.
    if (Frame())
        Frame()->CloseDocWindow(id);
}

void CAppProjTreeHost::RenameDocWindow(int id, const QString& path)
{
    if (Frame())
        Frame()->RenameDocWindow(id, path);
}

void CAppProjTreeHost::GotoLDRow(int row)
{
    if (Frame())
        Frame()->GotoLDRow(row);
}

void CAppProjTreeHost::SwapDocIds(int a, int b)
{
    if (Frame())
        Frame()->SwapDocIds(a, b);
}

void CAppProjTreeHost::RefreshDocWindows(int first, int last, int skipId)
{
    if (Frame())
        Frame()->RefreshDocWindows(first, last, skipId);
}

void CAppProjTreeHost::ShowInstructionBar()
{
    if (Frame())
        Frame()->ShowInstructionBar();
}

void CAppProjTreeHost::FocusActiveChild()
{
    if (Frame())
        Frame()->FocusActiveChild();
}

// Taken from the modal runner, so it needs neither an application nor a project.
int CAppProjTreeHost::ModalDialogsRun() const { return g_ModalDialogsRun(); }
