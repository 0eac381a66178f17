// The project file services: the accessors of the open project and its file records, the opening
// of project files and programs in their documents, and the monitor-table menu.
#include "app/projectfileservices.h"
#include "app/appservices.h"
#include "app/diskwatch.h"
#include "app/framesvc.h"
#include "app/mdidocbase.h"
#include "app/project/fileproblem.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/docview.h"
#include "platform/widgets/waitcursor.h"
#include "resources/quillet_ids.h"
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

// Reads and changes the file records of the open project, and opens, finds and closes the
// documents that show them, on behalf of the application object. The project pointer is a
// reference to the application's own, so a project opened or closed there is seen here at once,
// and it is tested for null before use. Adding and removing a file ask the disk watch before any
// record changes. Opening by path resolves to a file id and ends in OpenProjectFile. The slots
// filled by BuildMonitorTableMenu give later menu commands their files.
CProjectFileServices::CProjectFileServices(CStrovikApp& app) : m_app(app), m_pProjCenter(app.m_pProjCenter)
{
    // 0xFFFF marks a slot without a table. The zeros of the member's initialiser would be taken
    // for file id 0 if a command arrived before the first menu was built.
    m_monitorSlots.fill(0xFFFF);
}

BOOL CProjectFileServices::GetProjectFile(int fileId, tagFileProp& out) const
{
    return m_pProjCenter ? m_pProjCenter->GetFile(fileId, out) : FALSE;
}

// For /a/b/x.tprj the last slash is at index 4 and the result is x.tprj; a path that holds no
// slash yields an empty string.
QString CProjectFileServices::GetProjectFileName() const
{
    if (!m_pProjCenter)
        return {};
    const QString p = m_pProjCenter->GetProjectPath();
    const qsizetype i = p.lastIndexOf(u'/');
    return i >= 0 ? p.mid(i + 1) : QString();
}

BOOL CProjectFileServices::GetPLCModel(QString& out) const
{
    if (!m_pProjCenter)
        return FALSE;
    out = m_pProjCenter->GetModelName();
    return TRUE;
}

// Where several records share the type, the first in the list is the one returned.
QString CProjectFileServices::GetFilePathByType(int type) const
{
    if (!m_pProjCenter)
        return {};
    for (const tagFileProp& f : m_pProjCenter->GetFileList())
        if (f.nType == type)
            return f.strPath;
    return {};
}

// out is written after the lookup succeeds, so on FALSE it still holds what the caller put there.
BOOL CProjectFileServices::GetProjectFilePath(int fileId, QString& out) const
{
    tagFileProp f;
    if (!GetProjectFile(fileId, f))
        return FALSE;
    out = f.strPath;
    return TRUE;
}

// Paths are compared as plain strings, with no clean-up of separators or letter case. On FALSE id
// is unchanged.
BOOL CProjectFileServices::FindFileIdByPath(const QString& path, int& id) const
{
    if (!m_pProjCenter)
        return FALSE;
    for (const tagFileProp& f : m_pProjCenter->GetFileList())
        if (f.strPath == path) {
            id = f.nID;
            return TRUE;
        }
    return FALSE;
}

// The limits come from the bound model, or are 64 and 0 without one. They and the zeroed counts
// are set ahead of the project test, so no output is left undefined when nothing is open.
void CProjectFileServices::GetProgramCounts(int& subs, int& ints, int& maxSubs, int& maxInts) const
{
    subs = ints = 0;
    const CStrovikApp::tagBoundModel* bound = m_app.GetBoundModel();
    maxSubs = bound ? bound->maxSubroutines : 64;
    maxInts = bound ? bound->maxIntRoutines : 0;
    if (!m_pProjCenter)
        return;
    for (const tagFileProp& f : m_pProjCenter->GetFileList()) {
        subs += f.nKind == emPOUSubroutine;
        ints += f.nKind == emPOUInterrupt;
    }
}

int CProjectFileServices::GetMonitorTableCount() const
{
    int n = 0;
    if (m_pProjCenter)
        for (const tagFileProp& f : m_pProjCenter->GetFileList())
            n += f.nType == emFileElemMon;
    return n;
}

BOOL CProjectFileServices::HasEncryptedProgram() const
{
    return m_pProjCenter && m_pProjCenter->HasProtectedProgram() ? TRUE : FALSE;
}

void CProjectFileServices::SetProjectModified(BOOL flag)
{
    if (m_pProjCenter)
        m_pProjCenter->SetModified(flag);
}

// Returns the new file's id, or -1 when nothing was added. The disk check is skipped for a project
// that has no path yet or when no watch is registered.
int CProjectFileServices::AddProjectFile(int kind, int fileType, BOOL open)
{
    if (!m_pProjCenter)
        return -1;
    // A project file changed outside the program is chosen about before anything is made.
    if (CDiskWatch* watch = m_app.Services().Get<CDiskWatch>(); watch && !m_pProjCenter->GetProjectPath().isEmpty() && !watch->BeforeProjectFileWrite())
        return -1;
    // The project's default editor overrides the caller's fileType for these two kinds: 1 means
    // IL, everything else LD. Other kinds keep the type they were given.
    if (kind == emPOUSubroutine || kind == emPOUInterrupt)
        fileType = m_pProjCenter->GetDefaultEditor() == 1 ? emFileIL : emFileLD;
    // Taken before the record is made, so that a failed add can restore the flag as it was.
    const BOOL wasModified = m_pProjCenter->IsOwnModified();
    QStringList passedBy;
    const int id = m_pProjCenter->CreateNewFileRecord(fileType, kind, passedBy);
    // A copy of the record: its name and path are still needed for the messages after the record
    // itself may have been removed.
    tagFileProp f;
    m_pProjCenter->GetFile(id, f);
    // The new file and the project file that names it reach the disk together, or neither does
    // and the record goes again: a record without its file would fail every compile.
    bool ok = false;
    {
        CFileBatch batch;
        // The project is saved after the file is written and is not tried when that write fails. A
        // project without a path has no file to save, so the new file alone decides.
        ok = gorlen::WriteEmptyDataFile(f.nType, f.nKind, f.strPath) &&
             (m_pProjCenter->GetProjectPath().isEmpty() || m_pProjCenter->SaveProject());
        // ok stands for the commit from here on: both writes can succeed and the add still fail
        // when the batch cannot be put in place.
        if (ok)
            ok = batch.Commit();
        else
            batch.Fail(f.strPath, g_LastWriteFailure() ? g_LastWriteFailure().error : int(kFileErrNotWritten));
        if (!ok) {
            // Read while the batch still exists, as it holds the cause. A failure that names no
            // path is shown with the new file's path, and one without an error code as not
            // written.
            const tagFileFailure failure = batch.Failure();
            AfxMessageBox(g_FormatString(IDS_ADD_FILE_FAILED, {f.strName, QDir::toNativeSeparators(failure.path.isEmpty() ? f.strPath : failure.path),
                                                               g_FileErrorText(failure.error ? failure.error : int(kFileErrNotWritten))}),
                          MB_OK | MB_ICONEXCLAMATION, IDS_ADD_FILE_FAILED);
        }
    }
    if (!ok) {
        // Matches by id and not by position, so just the record made above is taken out. The
        // modified flag is put back afterwards, whatever creating and saving did to it.
        m_pProjCenter->GetFileList().removeIf([id](const tagFileProp& r) { return r.nID == id; });
        m_pProjCenter->SetModified(wasModified);
        return -1;
    }
    // Told after the commit, so a failed add does not also report files its name passed by.
    TellPassedBy(f.strName, passedBy);
    if (open)
        OpenProjectFile(id);
    return id;
}

// Shows nothing for an empty list; otherwise one box names all the files, one to a line.
void CProjectFileServices::TellPassedBy(const QString& name, const QStringList& passedBy)
{
    if (passedBy.isEmpty())
        return;
    QStringList files;
    for (const QString& path : passedBy)
        files << QDir::toNativeSeparators(path);
    AfxMessageBox(g_FormatString(IDS_ADDED_PAST_FOREIGN_FILES, {name, files.join(u'\n')}), MB_OK | MB_ICONINFORMATION,
                  IDS_ADDED_PAST_FOREIGN_FILES);
}

void CProjectFileServices::RemoveProjectFile(int fileId)
{
    if (!m_pProjCenter)
        return;
    // The record leaves the project file before the file leaves the disk: a project file changed
    // outside the program is chosen about first, and nothing goes unless this window's stands.
    if (CDiskWatch* watch = m_app.Services().Get<CDiskWatch>(); watch && !m_pProjCenter->GetProjectPath().isEmpty() && !watch->BeforeProjectFileWrite())
        return;
    // When the centre does not remove the file, its document stays open with its edits.
    if (!m_pProjCenter->RemoveFile(fileId))
        return;
    CloseProjectDocument(fileId);
}

// Edits not yet saved are given up, as the flag is cleared before the close. The frame's window is
// closed by id in a separate step, which also runs when no document was found.
void CProjectFileServices::CloseProjectDocument(int fileId)
{
    if (CDocument* doc = FindDocumentById(fileId)) {
        doc->SetModifiedFlag(FALSE);
        doc->OnCloseDocument();
        if (CDocTemplate* t = doc->GetDocTemplate())
            t->RemoveDocument(doc);
    }
    if (CMainFrameServices* frame = m_app.GetMainFrame())
        frame->CloseDocWindow(fileId);
}

// Gathers the documents template by template into a list of its own, which stays steady while a
// caller closes some of them.
QList<CDocument*> CProjectFileServices::GetOpenDocuments() const
{
    QList<CDocument*> docs;
    for (const auto& t : m_app.m_ownedTemplates)
        docs += t->GetDocuments();
    return docs;
}

// Documents that are not CMDIDocBase have no file-gone state, so their modified flag alone
// decides.
bool CProjectFileServices::AnyDocumentModified() const
{
    // A window whose file was deleted outside the program holds what is on no disk.
    for (CDocument* d : GetOpenDocuments())
        if (auto* doc = qobject_cast<CMDIDocBase*>(d); d->IsModified() || (doc && doc->IsFileGone()))
            return true;
    return false;
}

// The id compared is the one OpenProjectFile put on the document, not one looked up from its path.
CDocument* CProjectFileServices::FindDocumentById(int fileId) const
{
    for (CDocument* d : GetOpenDocuments())
        if (auto* doc = qobject_cast<CMDIDocBase*>(d); doc && doc->GetFileID() == fileId)
            return d;
    return nullptr;
}

QString CProjectFileServices::GetTypeDocumentTitle(int type)
{
    switch (type) {
    case emFileTrajectory: return g_LoadString(IDS_TRAJECTORY_CHART);
    case emFileModList: return g_LoadString(IDS_EXPANSION_MODULES);
    case emFileCANopen: return g_LoadString(IDS_CANOPEN_CONFIGURATION);
    default: return {};
    }
}

// The default type 0xFFFF opens the file its record names; an explicit type opens a document with
// no path, under the given id. Null means that nothing was opened or, for EtherCAT, that
// InitDocument failed. The search for an open document comes first, so a file is not opened twice
// under one id.
CDocument* CProjectFileServices::OpenProjectFile(int fileId, int type)
{
    if (CDocument* open = FindDocumentById(fileId)) {
        emit m_app.activateDocument(open);
        return open;
    }
    CDocTemplate* tmpl = nullptr;
    QString path;
    if (type == 0xFFFF) {
        tagFileProp f;
        if (!GetProjectFile(fileId, f) || !(tmpl = m_app.GetDocTemplate(f.nType)) || f.strPath.isEmpty()) {
            AfxMessageBox(IDS_OPEN_FILE_FAILED, MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
        // A link that leads nowhere is there: opening it says why it cannot be read.
        if (!QFileInfo::exists(f.strPath) && !QFileInfo(f.strPath).isSymLink()) {
            AfxMessageBox(g_FormatString(IDS_FILE_NOT_FOUND, {f.strPath}), MB_OK | MB_ICONEXCLAMATION, IDS_FILE_NOT_FOUND);
            return nullptr;
        }
        path = f.strPath;
    } else {
        tmpl = m_app.GetDocTemplate(type);
        if (!tmpl)
            return nullptr;
    }
    // The main window does not repaint while the document and its window are made.
    QWidget* frame = m_app.GetMainFrame() ? m_app.GetMainFrame()->GetWindow() : nullptr;
    // True when this call switches repainting off, and so when it must switch it on again. A frame
    // already held still by a caller stays that way.
    const bool locked = frame && frame->updatesEnabled();
    if (locked)
        frame->setUpdatesEnabled(false);
    CDocument* doc = tmpl->OpenDocumentFile(path, TRUE);
    auto* d = qobject_cast<CMDIDocBase*>(doc);
    if (d) {
        // Comes before documentOpened so that the receivers find the id in place.
        d->SetFileID(fileId);
        emit m_app.documentOpened(doc, fileId);
        // A file opened through its record has its title cleared; a document opened by type gets
        // the fixed title of that type, if there is one.
        if (type == 0xFFFF)
            d->SetTitle(QString());
        else if (const QString fixed = GetTypeDocumentTitle(type); !fixed.isEmpty())
            d->SetTitle(fixed);
        if (type == emFileCANopen)
            d->InitDocument();
        if (type == emFileEtherCAT && !d->InitDocument())
            doc = nullptr;
        else
            d->UpdateFrameTitle();
    }
    // No path may leave between the switch-off and this point, or the main window would stay
    // frozen.
    if (locked)
        frame->setUpdatesEnabled(true);
    return doc;
}

int CProjectFileServices::GetProgramKind(int fileId, UINT* iconId) const
{
    tagFileProp f;
    if (!m_pProjCenter || !m_pProjCenter->GetFile(fileId, f))
        return emPOUNone;
    // Kinds from main to interrupt have icons, numbered upwards from IDI_MAIN_PROGRAM by the
    // kind's value. For others *iconId is not touched, so a caller should preset it.
    if (iconId && f.nKind >= emPOUMain && f.nKind <= emPOUInterrupt)
        *iconId = IDI_MAIN_PROGRAM + UINT(f.nKind);
    return f.nKind;
}

BOOL CProjectFileServices::OpenProgram(const QString& path)
{
    int id = -1;
    if (!FindFileIdByPath(path, id))
        return FALSE;
    return OpenProjectFile(id) ? TRUE : FALSE;
}

// Fails when no record has the path or the document does not open. A missing positioner is no
// failure.
BOOL CProjectFileServices::OpenProgramAt(const QString& path, int a, int b, int c, int d)
{
    int id = -1;
    if (!FindFileIdByPath(path, id))
        return FALSE;
    CDocument* doc = OpenProjectFile(id);
    if (!doc)
        return FALSE;
    // The IL, data-block, ladder and chart views place their cursor through their editor's
    // positioner; without one the program shows where it is.
    if (IProgramPositioner* positioner = m_app.Services().Get<IProgramPositioner>())
        positioner->PlaceCursor(doc, a, b, c, d);
    return TRUE;
}

// Does nothing without a locator. Each IL or LD program with a path is asked in turn, and all that
// contain the step are opened, so the last match is opened last.
void CProjectFileServices::GotoProgramStep(int step)
{
    if (!m_pProjCenter)
        return;
    IStepLocator* locator = m_app.Services().Get<IStepLocator>();
    if (!locator)
        return;
    CWaitCursor wait;
    // Copies: opening a program may change the record list (paths refreshed).
    const QList<tagFileProp> files = m_pProjCenter->GetFileList();
    for (const tagFileProp& f : files) {
        if ((f.nType != emFileIL && f.nType != emFileLD) || f.strPath.isEmpty())
            continue;
        int a = 0, b = 0;
        // An IL program takes the first value and 0; an LD program takes both. If the locator
        // gives 5 and 1, that means 5, 0 or 5, 1.
        if (locator->LocateStep(f, step, a, b))
            OpenProgramAt(f.strPath, a, f.nType == emFileIL ? 0 : b, -1, -1);
    }
}

// The menu belongs to parent, which deletes it as its child. Tables beyond the last slot are left
// out.
QMenu* CProjectFileServices::BuildMonitorTableMenu(QMenu* parent)
{
    auto* menu = new QMenu(parent);
    // Each build starts from empty slots, so commands without a table in this menu give 0xFFFF and
    // not a file of the last one.
    m_monitorSlots.fill(0xFFFF);
    int slot = 0;
    if (m_pProjCenter)
        for (const tagFileProp& f : m_pProjCenter->GetFileList()) {
            if (f.nType != emFileElemMon || slot >= CStrovikApp::nMonitorMenuSlots)
                continue;
            QAction* act = menu->addAction(f.strName);
            // Only the first eight slots have a command; the further tables are listed without one.
            const UINT cmd = slot < CStrovikApp::nMonitorCommands ? CStrovikApp::nFirstMonitorCommand + UINT(slot) : 0;
            act->setData(cmd);
            act->setEnabled(cmd != 0);
            m_monitorSlots[size_t(slot)] = f.nID;
            ++slot;
        }
    return menu;
}

// Accepts ids from the first command up to, but not including, the first plus the number of
// commands. With eight of them the offsets 0 to 7 are valid. Slots past those are filled by the
// menu but cannot be reached here.
int CProjectFileServices::GetMonitorSlotFile(UINT commandId) const
{
    if (commandId < CStrovikApp::nFirstMonitorCommand ||
        commandId >= CStrovikApp::nFirstMonitorCommand + UINT(CStrovikApp::nMonitorCommands))
        return 0xFFFF;
    return m_monitorSlots[size_t(commandId - CStrovikApp::nFirstMonitorCommand)];
}

void CProjectFileServices::AddToMonitorTable(UINT commandId, const QString& elemName, quint32 dataType)
{
    const int fileId = GetMonitorSlotFile(commandId);
    QString path;
    // The record is fetched afresh, since a table listed in the menu may have been removed before
    // its command arrives.
    if (fileId == 0xFFFF || !m_pProjCenter || !GetProjectFilePath(fileId, path) || path.isEmpty())
        return;
    if (CDocTemplate* tmpl = m_app.GetDocTemplate(emFileElemMon))
        for (CDocument* doc : tmpl->GetDocuments()) {
            if (doc->GetPathName() != path)
                continue;
            // An open table takes the element into its document; the placeholder document of a
            // table without its editor holds no edits, so the file is written as when closed.
            IMonitorTableEditor* editor = m_app.Services().Get<IMonitorTableEditor>();
            if (editor && editor->AddElement(doc, elemName, dataType)) {
                doc->SetModifiedFlag(TRUE);
                if (auto* d = qobject_cast<CMDIDocBase*>(doc))
                    d->UpdateFrameTitle();
                return;
            }
            // The document showing the file has been found, so the search ends and the element
            // goes into the file below.
            break;
        }
    // Loads the whole table, adds the element and writes it back. A table that cannot be read is
    // left as it is.
    CElemMonData data;
    if (!data.OpenFile(path))
        return;
    data.GetElemMonArray()->AddElem(elemName, dataType);
    data.SaveFile(path);
}
