// Project file services of the application: the accessors of the open project and its file
// records, and the opening of project files in their documents.
#include "app/appservices.h"
#include "app/framesvc.h"
#include "app/mdidocbase.h"
#include "app/projcenter.h"
#include "app/strovikapp.h"
#include "app/sysblockeditor.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/docview.h"
#include "platform/widgets/waitcursor.h"
#include "resources/quillet_ids.h"
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

// Looks up the open project's file records, opens and closes the documents that show them, builds
// the monitor-table menu and starts the system block, cam and motion master editors. Without a
// project centre the record lookups give FALSE, an empty string, zero counts or emPOUNone. Opening
// by path goes from path to file id to OpenProjectFile, which reuses a document already carrying
// that id. BuildMonitorTableMenu has to run before a menu command can be turned back into a file,
// because it fills the slots that GetMonitorSlotFile reads. Editors come from the service
// registry, and a main window that is online or monitoring makes them read-only.
BOOL CStrovikApp::GetProjectFile(int fileId, tagFileProp& out) const
{
    return m_pProjCenter ? m_pProjCenter->GetFile(fileId, out) : FALSE;
}

// The name is what follows the last slash: in /a/b/x.tprj that slash is at index 4, so mid(5)
// gives x.tprj. A path without a slash gives an empty string, not the path itself.
QString CStrovikApp::GetProjectFileName() const
{
    if (!m_pProjCenter)
        return {};
    const QString p = m_pProjCenter->GetProjectPath();
    const qsizetype i = p.lastIndexOf(u'/');
    return i >= 0 ? p.mid(i + 1) : QString();
}

BOOL CStrovikApp::GetPLCModel(QString& out) const
{
    if (!m_pProjCenter)
        return FALSE;
    out = m_pProjCenter->GetModelName();
    return TRUE;
}

// The first record of the type in list order wins; further files of the same type have to be
// reached by their id.
QString CStrovikApp::GetFilePathByType(int type) const
{
    if (!m_pProjCenter)
        return {};
    for (const tagFileProp& f : m_pProjCenter->GetFileList())
        if (f.nType == type)
            return f.strPath;
    return {};
}

// Without a matching record out keeps its old value, so the result must be tested before out is
// used.
BOOL CStrovikApp::GetProjectFilePath(int fileId, QString& out) const
{
    tagFileProp f;
    if (!GetProjectFile(fileId, f))
        return FALSE;
    out = f.strPath;
    return TRUE;
}

// The comparison is exact, so another spelling of the same path does not match. id is written on a
// match and otherwise left alone, which is why the callers here preset it to -1.
BOOL CStrovikApp::FindFileIdByPath(const QString& path, int& id) const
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

// All four outputs are set before the project is tested, so the limits are valid without one. With
// no model bound they are 64 subroutines and 0 interrupt routines.
void CStrovikApp::GetProgramCounts(int& subs, int& ints, int& maxSubs, int& maxInts) const
{
    subs = ints = 0;
    maxSubs = m_bModelBound ? m_boundModel.maxSubroutines : 64;
    maxInts = m_bModelBound ? m_boundModel.maxIntRoutines : 0;
    if (!m_pProjCenter)
        return;
    for (const tagFileProp& f : m_pProjCenter->GetFileList()) {
        // Each comparison adds 1 or 0, so records of other kinds change neither count.
        subs += f.nKind == emPOUSubroutine;
        ints += f.nKind == emPOUInterrupt;
    }
}

int CStrovikApp::GetMonitorTableCount() const
{
    int n = 0;
    if (m_pProjCenter)
        for (const tagFileProp& f : m_pProjCenter->GetFileList())
            n += f.nType == emFileElemMon;
    return n;
}

// A protected file that is not a program does not count: the record needs a program kind as well
// as the flag.
BOOL CStrovikApp::HasEncryptedProgram() const
{
    if (m_pProjCenter)
        for (const tagFileProp& f : m_pProjCenter->GetFileList())
            if (f.nKind != emPOUNone && f.bProtected)
                return TRUE;
    return FALSE;
}

void CStrovikApp::SetProjectModified(BOOL flag)
{
    if (m_pProjCenter)
        m_pProjCenter->SetModified(flag);
}

int CStrovikApp::AddProjectFile(int kind, int fileType, BOOL open)
{
    if (!m_pProjCenter)
        return -1;
    // For subroutines and interrupts the caller's fileType is replaced: a default editor of 1
    // gives IL, any other value gives LD.
    if (kind == emPOUSubroutine || kind == emPOUInterrupt)
        fileType = m_pProjCenter->GetDefaultEditor() == 1 ? emFileIL : emFileLD;
    const int id = m_pProjCenter->CreateFileRecord(fileType, kind);
    // No path was passed to the creation, so the record is read back to learn it. The file is
    // written before the opening below, because OpenProjectFile refuses a path that is not on
    // disk.
    tagFileProp f;
    m_pProjCenter->GetFile(id, f);
    gorlen::WriteEmptyDataFile(f.nType, f.nKind, f.strPath);
    if (open)
        OpenProjectFile(id);
    return id;
}

// Returns quietly without a project. The document can be closed after its record has gone, since
// it is found by the id it carries itself and not through the record.
void CStrovikApp::RemoveProjectFile(int fileId)
{
    if (!m_pProjCenter)
        return;
    m_pProjCenter->RemoveFile(fileId);
    CloseProjectDocument(fileId);
}

// Closes without a save question: clearing the modified flag gives up whatever was not saved. The
// frame is told even when no document has the id, so a window registered under it goes too.
void CStrovikApp::CloseProjectDocument(int fileId)
{
    if (CDocument* doc = FindDocumentById(fileId)) {
        doc->SetModifiedFlag(FALSE);
        doc->OnCloseDocument();
        if (CDocTemplate* t = doc->GetDocTemplate())
            t->RemoveDocument(doc);
    }
    if (CMainFrameServices* frame = GetMainFrame())
        frame->CloseDocWindow(fileId);
}

// The list is built anew for each call, so a caller may close documents while walking through it.
QList<CDocument*> CStrovikApp::GetOpenDocuments() const
{
    QList<CDocument*> docs;
    for (const auto& t : m_ownedTemplates)
        docs += t->GetDocuments();
    return docs;
}

bool CStrovikApp::AnyDocumentModified() const
{
    for (CDocument* d : GetOpenDocuments())
        if (d->IsModified())
            return true;
    return false;
}

// Documents not derived from CMDIDocBase carry no file id and are passed over.
CDocument* CStrovikApp::FindDocumentById(int fileId) const
{
    for (CDocument* d : GetOpenDocuments())
        if (auto* doc = qobject_cast<CMDIDocBase*>(d); doc && doc->GetFileID() == fileId)
            return d;
    return nullptr;
}

// An empty result means the type has no fixed title, and OpenProjectFile then leaves the
// document's title as it is.
QString CStrovikApp::GetTypeDocumentTitle(int type)
{
    switch (type) {
    case emFileTrajectory: return g_LoadString(IDS_TRAJECTORY_CHART);
    case emFileModList: return g_LoadString(IDS_EXPANSION_MODULES);
    case emFileCANopen: return g_LoadString(IDS_CANOPEN_CONFIGURATION);
    default: return {};
    }
}

// With type 0xFFFF the document type and path come from the file's record, and a failure is shown
// to the user. Any other type reads no record and opens with an empty path; a type without a
// template gives null silently. A document already open under the id is activated and returned,
// whatever type was asked for.
CDocument* CStrovikApp::OpenProjectFile(int fileId, int type)
{
    if (CDocument* open = FindDocumentById(fileId)) {
        emit activateDocument(open);
        return open;
    }
    CDocTemplate* tmpl = nullptr;
    QString path;
    if (type == 0xFFFF) {
        tagFileProp f;
        if (!GetProjectFile(fileId, f) || !(tmpl = GetDocTemplate(f.nType)) || f.strPath.isEmpty()) {
            AfxMessageBox(IDS_OPEN_FILE_FAILED, MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
        if (!QFileInfo::exists(f.strPath)) {
            AfxMessageBox(g_FormatString(IDS_FILE_NOT_FOUND, {f.strPath}), MB_OK | MB_ICONEXCLAMATION, IDS_FILE_NOT_FOUND);
            return nullptr;
        }
        path = f.strPath;
    } else {
        tmpl = GetDocTemplate(type);
        if (!tmpl)
            return nullptr;
    }
    // The main window does not repaint while the document and its window are made.
    QWidget* frame = GetMainFrame() ? GetMainFrame()->GetWindow() : nullptr;
    // Remembers whether this call is the one that turns repainting off. If it was off already, the
    // end of the method must not turn it on for whoever did so.
    const bool locked = frame && frame->updatesEnabled();
    if (locked)
        frame->setUpdatesEnabled(false);
    CDocument* doc = tmpl->OpenDocumentFile(path, TRUE);
    auto* d = qobject_cast<CMDIDocBase*>(doc);
    if (d) {
        // The id is set before the signal, so its receivers already see it on the document.
        d->SetFileID(fileId);
        emit documentOpened(doc, fileId);
        if (type == 0xFFFF)
            d->SetTitle(QString());
        else if (const QString fixed = GetTypeDocumentTitle(type); !fixed.isEmpty())
            d->SetTitle(fixed);
        if (type == emFileCANopen)
            d->InitDocument();
        // For EtherCAT a failed InitDocument makes the caller get null, and the frame title is not
        // updated.
        if (type == emFileEtherCAT && !d->InitDocument())
            doc = nullptr;
        else
            d->UpdateFrameTitle();
    }
    // Every path after the switch-off comes through here; a return added in between would leave
    // the main window without repainting.
    if (locked)
        frame->setUpdatesEnabled(true);
    return doc;
}

int CStrovikApp::GetProgramKind(int fileId, UINT* iconId) const
{
    tagFileProp f;
    if (!m_pProjCenter || !m_pProjCenter->GetFile(fileId, f))
        return emPOUNone;
    // The icon id is the kind added to IDI_MAIN_PROGRAM, which needs the icons numbered in the
    // order of the kinds. For a kind outside the range *iconId keeps the caller's value.
    if (iconId && f.nKind >= emPOUMain && f.nKind <= emPOUInterrupt)
        *iconId = IDI_MAIN_PROGRAM + UINT(f.nKind);
    return f.nKind;
}

BOOL CStrovikApp::OpenProgram(const QString& path)
{
    int id = -1;
    if (!FindFileIdByPath(path, id))
        return FALSE;
    return OpenProjectFile(id) ? TRUE : FALSE;
}

// TRUE means the document is open, not that the cursor was placed.
BOOL CStrovikApp::OpenProgramAt(const QString& path, int a, int b, int c, int d)
{
    int id = -1;
    if (!FindFileIdByPath(path, id))
        return FALSE;
    CDocument* doc = OpenProjectFile(id);
    if (!doc)
        return FALSE;
    // The IL, data-block, ladder and chart views place their cursor through their editor's
    // positioner; without one the program shows where it is.
    if (IProgramPositioner* positioner = m_services.Get<IProgramPositioner>())
        positioner->PlaceCursor(doc, a, b, c, d);
    return TRUE;
}

// Opens every IL or LD program in which the locator finds the step; the search does not end at the
// first one.
void CStrovikApp::GotoProgramStep(int step)
{
    if (!m_pProjCenter)
        return;
    IStepLocator* locator = m_services.Get<IStepLocator>();
    if (!locator)
        return;
    CWaitCursor wait;
    // Copies: opening a program may change the record list (paths refreshed).
    const QList<tagFileProp> files = m_pProjCenter->GetFileList();
    for (const tagFileProp& f : files) {
        if ((f.nType != emFileIL && f.nType != emFileLD) || f.strPath.isEmpty())
            continue;
        int a = 0, b = 0;
        // With a = 3 and b = 2 an LD program is opened at 3, 2 and an IL program at 3, 0.
        if (locator->LocateStep(f, step, a, b))
            OpenProgramAt(f.strPath, a, f.nType == emFileIL ? 0 : b, -1, -1);
    }
}

QMenu* CStrovikApp::BuildMonitorTableMenu(QMenu* parent)
{
    auto* menu = new QMenu(parent);
    // Ids from the previous menu are cleared first; otherwise a menu with fewer tables would leave
    // old files behind the unused slots.
    m_monitorSlots.fill(0xFFFF);
    int slot = 0;
    if (m_pProjCenter)
        for (const tagFileProp& f : m_pProjCenter->GetFileList()) {
            if (f.nType != emFileElemMon || slot >= nMonitorMenuSlots)
                continue;
            QAction* act = menu->addAction(f.strName);
            // Only the first eight slots have a command; the further tables are listed without one.
            const UINT cmd = slot < nMonitorCommands ? nFirstMonitorCommand + UINT(slot) : 0;
            act->setData(cmd);
            act->setEnabled(cmd != 0);
            // The file id is kept and not the position in the list, so the command still finds its
            // table after other records come or go.
            m_monitorSlots[size_t(slot)] = f.nID;
            ++slot;
        }
    return menu;
}

// Turns a command back into its slot. With eight commands, the first id plus 3 reads slot 3, while
// the first id plus 8 is out of range. That gives 0xFFFF, as an unfilled slot does, so callers
// test one value.
int CStrovikApp::GetMonitorSlotFile(UINT commandId) const
{
    if (commandId < nFirstMonitorCommand || commandId >= nFirstMonitorCommand + UINT(nMonitorCommands))
        return 0xFFFF;
    return m_monitorSlots[size_t(commandId - nFirstMonitorCommand)];
}

void CStrovikApp::AddToMonitorTable(UINT commandId, const QString& elemName, quint32 dataType)
{
    const int fileId = GetMonitorSlotFile(commandId);
    QString path;
    // The slots date from when the menu was built: the file may have been removed since, so its
    // record is looked up again here.
    if (fileId == 0xFFFF || !m_pProjCenter || !GetProjectFilePath(fileId, path) || path.isEmpty())
        return;
    if (CDocTemplate* tmpl = GetDocTemplate(emFileElemMon))
        for (CDocument* doc : tmpl->GetDocuments()) {
            if (doc->GetPathName() != path)
                continue;
            // An open table takes the element into its document; the placeholder document of a
            // table without its editor holds no edits, so the file is written as when closed.
            IMonitorTableEditor* editor = m_services.Get<IMonitorTableEditor>();
            if (editor && editor->AddElement(doc, elemName, dataType)) {
                doc->SetModifiedFlag(TRUE);
                if (auto* d = qobject_cast<CMDIDocBase*>(doc))
                    d->UpdateFrameTitle();
                return;
            }
            break;
        }
    CElemMonData data;
    if (!data.OpenFile(path))
        return;
    data.GetElemMonArray()->AddElem(elemName, dataType);
    data.SaveFile(path);
}

// Without a main window the system block counts as editable.
bool CStrovikApp::IsSystemBlockEditable() const
{
    const CMainFrameServices* frame = GetMainFrame();
    return !(frame && (frame->IsOnlineModify() || frame->IsMonitoring()));
}

namespace {
// The configuration editors come with their modules; until one is there the user is told so.
int ReportEditorMissing(UINT captionId, bool editable)
{
    g_ReportNotAvailable(g_LoadString(captionId) + (editable ? QString() : g_DialogText(QStringLiteral("（只读）"))));
    // 0 is not the 1 that OpenMotionMasterDlg takes for an accepted edit, so a missing editor
    // leads to no axisDocumentsChanged signal.
    return 0;
}
}

// Returns TRUE on every path, so the result does not tell whether anything was edited. The data is
// marked modified when the editor ends with IDOK.
BOOL CStrovikApp::OpenSystemBlockDlg(int page)
{
    if (!m_pDataCenter || !m_pDataCenter->GetSysBlockInfoPtr())
        return TRUE;
    const bool editable = IsSystemBlockEditable();
    if (ISystemBlockEditor* editor = m_services.Get<ISystemBlockEditor>()) {
        if (editor->EditSystemBlock(*m_pDataCenter, page, editable) == IDOK)
            m_pDataCenter->SetModifyFlag(TRUE);
        return TRUE;
    }
    ReportEditorMissing(IDS_SYSTEM_BLOCK, editable);
    return TRUE;
}

int CStrovikApp::OpenCamSettingsSheet()
{
    tagSysBlockInfo* info = m_pDataCenter ? m_pDataCenter->GetSysBlockInfoPtr() : nullptr;
    if (!info)
        return 1;
    const bool editable = IsSystemBlockEditable();
    if (ICamEditors* editors = m_services.Get<ICamEditors>())
        editors->EditCamSheet(info, editable);
    else
        ReportEditorMissing(IDS_ELECTRONIC_CAM, editable);
    return 1;
}

BOOL CStrovikApp::OpenMotionMasterDlg()
{
    tagSysBlockInfo* info = m_pDataCenter ? m_pDataCenter->GetSysBlockInfoPtr() : nullptr;
    if (!info)
        return FALSE;
    const bool editable = IsSystemBlockEditable();
    IMotionMasterEditor* editor = m_services.Get<IMotionMasterEditor>();
    const int rc = editor ? editor->EditMotionMaster(info, editable) : ReportEditorMissing(IDS_SYSTEM_BLOCK, editable);
    if (rc != 1)
        return FALSE;
    emit axisDocumentsChanged();
    return TRUE;
}

// The model support is tested first and outranks the count: (2, 8) gives variable records, (0, 8)
// graph records, (0, 4) fixed ones and (0, 0) none.
CStrovikApp::CamRecord CStrovikApp::GetCamRecordKind(int camModelSupport, int camNumSupport)
{
    if (camModelSupport == 2)
        return emCamVariable;
    if (camNumSupport == 4)
        return emCamFixed;
    if (camNumSupport == 8)
        return emCamGraph;
    return emCamNone;
}

// Variable and fixed records share the type codes: 0 is the electronic cam, 1 the fly cut, and any
// other value the follow cut. Graph records have one editor, so their type is ignored.
CStrovikApp::CamEditor CStrovikApp::GetCamEditorFor(CamRecord record, WORD type)
{
    switch (record) {
    case emCamVariable:
    case emCamFixed: return type == 0 ? emCamElectronic : type == 1 ? emCamFlyCut : emCamFollowCut;
    case emCamGraph: return emCamGraphEditor;
    default: return emCamEditorNone;
    }
}

// Gives 0 without project data, without the cam editors and when the record cannot be read, so 0
// does not prove that the channel has a cam.
WORD CStrovikApp::GetCamType(int channel) const
{
    if (!m_pDataCenter)
        return 0;
    // The type comes from the variable array when the model has it, else from the fixed records.
    const CamRecord record = m_pDataCenter->GetCapability(QStringLiteral("CamModelSuppert")) == 2 ? emCamVariable : emCamFixed;
    WORD type = 0;
    ICamEditors* editors = m_services.Get<ICamEditors>();
    if (editors && !editors->ReadCamType(m_pDataCenter->GetSysBlockInfoPtr(), record, channel, type))
        return 0;
    return type;
}

// Returns 1 whether or not an editor was opened. A negative channel is turned away before any
// record is read.
int CStrovikApp::OpenCamEditor(int channel)
{
    tagSysBlockInfo* info = m_pDataCenter ? m_pDataCenter->GetSysBlockInfoPtr() : nullptr;
    if (!info || channel < 0)
        return 1;
    const CamRecord record = GetCamRecordKind(m_pDataCenter->GetCapability(QStringLiteral("CamModelSuppert")),
                                              m_pDataCenter->GetCapability(QStringLiteral("CamNumSupport")));
    WORD type = 0;
    bool exists = false;
    ICamEditors* editors = m_services.Get<ICamEditors>();
    if (editors)
        exists = editors->ReadCamType(info, record, channel, type);
    else
        // Without the cam configuration the fixed records are there with type 0; the variable
        // array is empty.
        exists = (record == emCamFixed && channel < 4) || (record == emCamGraph && channel < 8);
    // The editor kind serves as a test here: a model without cam records ends below. EditCam
    // itself is given the channel, not the kind.
    const CamEditor editor = GetCamEditorFor(record, type);
    if (!exists || editor == emCamEditorNone)
        return 1;
    const bool editable = IsSystemBlockEditable();
    if (editors)
        editors->EditCam(info, channel, editable);
    else
        ReportEditorMissing(IDS_ELECTRONIC_CAM, editable);
    return 1;
}
