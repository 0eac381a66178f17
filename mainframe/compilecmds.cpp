// Compiling and converting through the compiler library, and the pending task that a compile's
// completion continues with.
#include "app/childframe.h"
#include "app/dialogs/projproperty.h"
#include "app/diskwatch.h"
#include "app/mdidocbase.h"
#include "app/project/fileproblem.h"
#include "app/project/modelbinding.h"
#include "app/project/refusalids.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "app/panes/workspacebar.h"
#include "app/projectcrossref.h"
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/compiler/compiler.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/errorcenter.h"
#include "mainframe/compilecmds.h"
#include "app/appservices.h"
#include "mainframe/mainfrm.h"
#include "mainframe/tabgroups.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <cerrno>
#include <unistd.h>
#include <utility>

namespace {

// The compiler's record of a project file. Its messages name the file as the project tree shows it:
// the tables by their name in the language of the interface, whatever language made the project.
tagCmpFile CmpFile(const tagFileProp& f, const CProjCenter* pc)
{
    tagCmpFile c;
    c.nID = f.nID;
    c.nType = f.nType;
    c.nKind = f.nKind;
    c.nNumber = f.nNumber;
    c.strPath = f.strPath;
    c.strAuthor = f.strAuthor;
    c.strDesc = f.strDesc;
    c.strName = pc && pc->HasFile(f.nID) ? pc->GetFileTitle(f.nID) : f.strName;
    return c;
}

CErrorCenter* Messages() { return CErrorCenter::Instance(); }

// A download whose compile failed would send the files of the last successful compile, not the
// programs the editors show: the user decides before anything is sent (No is the default and
// sends nothing). Only this project's own files compiled for its model can go; without them
// nothing could, and the compile page says why.
bool DownloadAfterFailedCompile(const compilerecord::tagExamined& release)
{
    if (!release.Own())
        return false;
    int errors = 0;
    for (int i = 0; i < Messages()->GetPageCount(emPageCompile); ++i) {
        tagErrorMessage m;
        if (Messages()->GetMessageW(i, emPageCompile, m) && m.nType == 2)
            ++errors;
    }
    const UINT id = errors > 0 ? 64920 : 64921;
    const QString text = errors > 0 ? g_FormatString(id, {QString::number(errors)}) : g_LoadString(id);
    return AfxMessageBox(text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, id) == IDYES;
}

// The compile puts its files into the project's folder (a staging folder beside "Release", then
// "Release" itself): a project on a write-protected medium or a read-only share cannot take them.
// Said in one box, naming the folder and why, before anything is laid out, saved or compiled.
bool TellCompileFolderNotWritable()
{
    CServiceRegistry* services = g_AppServices();
    IProjectService* project = services ? services->Get<IProjectService>() : nullptr;
    CProjCenter* pc = project ? project->ProjCenter() : nullptr;
    if (!pc)
        return false;
    // Nothing is compiled into another copy standing where the project's folder was.
    if (g_TellProjectMovedAway(pc))
        return true;
    const QString folder = pc->GetProjectFolder();
    for (const QString& at : {folder, folder + QStringLiteral("/Release")}) {
        if (!QFileInfo(at).isDir() || ::access(QFile::encodeName(at).constData(), W_OK) == 0)
            continue;
        const int error = errno;
        AfxMessageBox(g_FormatString(IDS_COMPILE_FOLDER_NOT_WRITABLE, {QDir::toNativeSeparators(at), g_FileErrorText(error)}),
                      MB_OK | MB_ICONEXCLAMATION, IDS_COMPILE_FOLDER_NOT_WRITABLE);
        return true;
    }
    return false;
}

}  // namespace

void CMainFrame::RegisterCompileCommands()
{
    OnCommand(ID_PLC_COMPILE, [this] { OnCompile(); });
    OnCommand(ID_PLC_COMPILE_ALL, [this] { OnCompileAll(); });
    // Convert only to another kind than the active program has.
    auto convert = [this](int target) {
        const CChildFrame* c = GetActiveChild();
        const int type = c ? c->GetDocumentType() : 9;
        if (type != 9 && type != target)
            ConvertProgramLanguage(target);
    };
    OnCommand(ID_CONVERT_TO_IL, [convert] { convert(emConvertToIL); });
    OnCommand(ID_CONVERT_TO_LD, [convert] { convert(emConvertToLD); });
    OnCommand(ID_CONVERT_TO_SFC, [convert] { convert(emConvertToSFC); });
}

void CMainFrame::PrepareCompilePage()
{
    ShowOutputBar(true);
    Messages()->ClearMessage(emPageCompile);
}

void CMainFrame::SayNoCompileRan()
{
    // The save said why in its box; the page says that nothing was compiled.
    PrepareCompilePage();
    WriteCompileHeader();
    auto* rec = new tagErrorMessage;
    // "Decide later" at a file changed outside the program is no failure of the save.
    CDiskWatch* watch = g_GetService<CDiskWatch>();
    const QString notReloaded = watch ? watch->TakeNotReloaded() : QString();
    rec->strText = !notReloaded.isEmpty() ? g_DialogText(QStringLiteral("未编译：%1 的文件无法重新读入，窗口保留了原来的内容")).arg(notReloaded)
                   : watch && watch->DecidedLater() ? g_DialogText(QStringLiteral("未编译：程序之外更改的文件尚未决定采用哪个版本"))
                                                    : g_DialogText(QStringLiteral("未编译：工程没有保存"));
    rec->nType = 2;
    rec->nPage = emPageCompile;
    Messages()->AddMessage(rec);
}

void CMainFrame::WriteCompileHeader()
{
    CStrovikApp* app = AfxGetApp();
    const QString name = app ? app->GetProjectFileName() : QString();
    if (name.isEmpty())
        return;
    auto* rec = new tagErrorMessage;
    rec->strText = g_FormatString(62740, {name});
    rec->nPage = emPageCompile;
    Messages()->AddMessage(rec);
}

CDataManageCenter* CMainFrame::HandQueryersToDataCentre()
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    if (!dc)
        return nullptr;
    dc->SetQueryer(app->GetHardwareQueryer(), app->GetInstructionQueryer());
    // The files carry the model the project has now: a change of model binds another library.
    const CStrovikApp::tagBoundModel* bound = app->GetBoundModel();
    dc->SetModelCode(bound ? CModelBinding::GetModelIdentifier(bound->libraryPath) : 0);
    return dc;
}

void CMainFrame::StartCompileJob(ICompileExecuter* job)
{
    ReleaseCompileJob();
    m_pCompileJob = job;
    // A question asked before the compile may have just closed: the keys are on their way back
    // to the widget of this window that had them.
    QWidget* keys = WorkFocus();
    m_pFocusBeforeCompile = keys && (keys == this || isAncestorOf(keys)) ? keys : focusWidget();
    if (job)
        job->Execute();  // posts its completion, also when it cannot start
    else
        m_nPendingTask = emTaskNone;
}

void CMainFrame::ReleaseCompileJob()
{
    if (!m_pCompileJob)
        return;
    m_pCompileJob->Release();
    m_pCompileJob = nullptr;
}

void CMainFrame::CancelCompileJob()
{
    if (!m_pCompileJob)
        return;
    m_pCompileJob->Cancel();
    m_pCompileJob->Wait(-1);
    ReleaseCompileJob();
}

void CMainFrame::RecordCompile(int option, bool ok)
{
    std::optional<tagCompileRecord> record = std::exchange(m_compileRecord, std::nullopt);
    CStrovikApp* app = AfxGetApp();
    if (!ok || !app || !app->IsProjectOpen())
        return;
    const compilerecord::tagProjectNow now = ProjectNow();
    if (option == emCmpProject && record) {
        record->outputs = compilerecord::DigestOutputs(now.folder + QStringLiteral("/Release"));
        compilerecord::Write(now.folder, *record);
    } else if (option == emCmpDataBlock) {
        // The data block compiled alone replaced its two files of the project's compile.
        QStringList inputs;
        const QDir folder(now.folder);
        for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
            if (f.nType == emFileDB)
                inputs << folder.relativeFilePath(f.strPath);
        compilerecord::Refresh(now, {QStringLiteral("PLCAPP.DB"), QStringLiteral("DatBlock.DB")}, inputs);
    }
}

void CMainFrame::OnCompile()
{
    if (!CommitActiveEdit())
        return;
    PrepareCompilePage();
    CChildFrame* child = GetActiveChild();
    CStrovikApp* app = AfxGetApp();
    if (!child || !app)
        return;
    if (!child->SaveActiveDocument()) {
        SayNoCompileRan();
        return;
    }
    // A step's or transition's ladder is a part of its chart: the chart is the program compiled.
    auto* doc = qobject_cast<CMDIDocBase*>(child->GetActiveDocument());
    CMDIDocBase* program = doc && doc->GetPartOwner() ? doc->GetPartOwner() : doc;
    if (program && program != doc && program->IsModified() && !program->DoFileSave()) {
        SayNoCompileRan();
        return;
    }
    tagFileProp record;
    if (!program || !app->GetProjectFile(program->GetFileID(), record)) {
        // Nothing silent: the page says why no program was compiled.
        WriteCompileHeader();
        auto* rec = new tagErrorMessage;
        rec->strText = g_DialogText(QStringLiteral("未编译：前台窗口不是工程中的程序"));
        rec->nType = 2;
        rec->nPage = emPageCompile;
        Messages()->AddMessage(rec);
        return;
    }
    // A data block compiled alone is put into "Release" like a whole compile: the same folder check.
    if (record.nType == emFileDB && TellCompileFolderNotWritable())
        return;
    m_nPendingTask = emTaskCompile;
    const QList<tagCmpFile> files{CmpFile(record, app->GetProjCenter())};
    PrepareCompilePage();
    CDataManageCenter* dc = HandQueryersToDataCentre();
    ICompileExecuter* job = ICompilerCreater().CreateCompiler(&files, GetSafeHwnd(), record.nType == emFileDB ? 0 : 1, dc);
    WriteCompileHeader();
    StartCompileJob(job);
}

void CMainFrame::OnCompileAll()
{
    if (!CommitActiveEdit() || TellCompileFolderNotWritable())
        return;
    // Edited ladders are laid out before they are saved, for the width of the window that shows
    // them: a ladder behind another tab has no width of its own and keeps its layout, and one
    // not edited keeps the layout its file holds (nothing the user did not change is rewritten).
    // The layout is a step the user can take back: a save that fails leaves every edit undoable.
    // A step's ladder is edited when the chart that holds it is.
    const auto edited = [](CDocument* doc) {
        auto* part = qobject_cast<CMDIDocBase*>(doc);
        CMDIDocBase* owner = part ? part->GetPartOwner() : nullptr;
        return doc && (doc->IsModified() || (owner && owner->IsModified()));
    };
    for (CChildFrame* c : GetShownChildFrames())
        if (CView* v = c->GetActiveView(); v && CChildFrame::ViewClassName(v) == QLatin1String("CLDView"))
            if (auto* ladder = dynamic_cast<CMsgWnd*>(v); ladder && edited(v->GetDocument()))
                SendMessage(ladder->GetSafeHwnd(), WM_LD_LAYOUT_AS_STEP);
    CStrovikApp* app = AfxGetApp();
    if (!app)
        return;
    if (!app->SaveProjectToCompile()) {
        SayNoCompileRan();
        return;
    }
    m_nPendingTask = emTaskCompile;
    CompileProject();
}

void CMainFrame::CompileProject(const QString& note)
{
    // A download, monitoring, comparison or package that waited for this compile ends as one
    // whose compile sent nothing.
    if (TellCompileFolderNotWritable()) {
        if (m_nPendingTask == emTaskDownload)
            EndDownloadUnchanged();
        m_nPendingTask = emTaskNone;
        return;
    }
    PrepareCompilePage();
    WriteCompileHeader();
    if (!note.isEmpty()) {
        auto* rec = new tagErrorMessage;
        rec->strText = note;
        rec->nPage = emPageCompile;
        Messages()->AddMessage(rec);
    }
    CStrovikApp* app = AfxGetApp();
    QList<tagCmpFile> files;
    if (CProjCenter* pc = app ? app->GetProjCenter() : nullptr)
        for (const tagFileProp& f : pc->GetFileList())
            files << CmpFile(f, pc);
    CDataManageCenter* dc = HandQueryersToDataCentre();
    // What the compile reads, taken before it starts: a save while it runs counts as a change.
    m_compileRecord.reset();
    if (app && app->IsProjectOpen())
        m_compileRecord = compilerecord::Start(ProjectNow());
    StartCompileJob(ICompilerCreater().CreateCompiler(&files, GetSafeHwnd(), emCmpProject, dc));
}

void CMainFrame::ConvertProgramLanguage(int target)
{
    CChildFrame* child = GetActiveChild();
    CStrovikApp* app = AfxGetApp();
    if (!child || !app || !child->SaveActiveDocument())
        return;
    // The converted program and the project file naming it are written: a project file changed
    // outside the program is chosen about before the converter writes anything.
    if (CDiskWatch* watch = app->Services().Get<CDiskWatch>(); watch && !watch->BeforeProjectFileWrite())
        return;
    PrepareCompilePage();
    tagFileProp record;
    if (!app->GetProjectFile(child->GetDocumentFileID(), record))
        return;
    m_nPendingTask = target == emConvertToIL ? emTaskToIL : target == emConvertToLD ? emTaskToLD : emTaskToSFC;
    m_nConvertSource = record.nID;
    // The program first, then the others: the converter reads the parameters of the subroutines
    // the program calls.
    QList<tagCmpFile> files{CmpFile(record, app->GetProjCenter())};
    for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
        if (f.nID != record.nID)
            files << CmpFile(f, app->GetProjCenter());
    CDataManageCenter* dc = HandQueryersToDataCentre();
    StartCompileJob(ICompilerCreater().CreateConverter(&files, GetSafeHwnd(), target, dc));
}

LRESULT CMainFrame::OnCompileDone(WPARAM option, LPARAM failed)
{
    ReleaseCompileJob();
    // An upload's back-translation ran apart from the open project: its end touches nothing of it.
    if (m_nPendingTask == emTaskUpload) {
        EndStagedUpload(failed == 0);
        return 0;
    }
    CStrovikApp* app = AfxGetApp();
    RecordCompile(int(option), failed == 0);
    if (CChildFrame* active = GetActiveChild()) {
        // The window the user compiled from keeps the focus: only it makes its program view the
        // active one (which takes the focus); the others are told without being brought forward.
        auto tell = [&](CChildFrame* c) {
            CView* program = nullptr;
            if (c == active) {
                c->ActivateProgramView();
                program = c->GetActiveView();
            } else if (CDocument* doc = c->GetActiveDocument()) {
                for (CView* v : doc->GetViews())
                    if (CChildFrame::ViewClassName(v) != QLatin1String("CLVTView")) {
                        program = v;
                        break;
                    }
            }
            if (auto* view = dynamic_cast<CMsgWnd*>(program))
                SendMessage(view->GetSafeHwnd(), WM_COMPILE_DONE, option, failed);
        };
        if (option == emCmpProgram && active->GetDocumentType() == emFileLD) {
            tell(active);
        } else if (option == emCmpProject) {
            // Every ladder reloads; the ladders share one left margin, which follows the active one.
            const QList<CChildFrame*> all = GetAllChildFrames();
            for (int i = 0; i < all.size(); ++i) {
                if (all[i]->GetDocumentType() == emFileLD)
                    tell(all[i]);
                if (i + 1 < all.size() && all[i + 1]->GetDocumentType() == active->GetDocumentType())
                    if (auto* view = dynamic_cast<CMsgWnd*>(active->GetActiveView()))
                        SendMessage(view->GetSafeHwnd(), WM_LD_RESTORE_MARGIN, 0, 0);
            }
        }
        if (active->GetDocumentType() >= emFileIL && active->GetDocumentType() <= emFileSFC)
            active->OnActivated();  // its local variables are the current ones again
        // The program view was made active to take the result; the keys go back where the user
        // had them (a cell of the local variables), also behind a box the task asks next.
        if (QWidget* had = m_pFocusBeforeCompile.data(); had && active->isAncestorOf(had) && had->isVisible() && had->isEnabled())
            had->setFocus(Qt::OtherFocusReason);
    }
    m_pFocusBeforeCompile = nullptr;
    if (CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr) {
        const QString crossRef = app->GetFilePathByType(emFileCrossRef);
        if (!crossRef.isEmpty())
            dc->GetCrossRefData()->SaveFile(crossRef);
    }
    switch (m_nPendingTask) {
    case emTaskDownload: {
        if (failed != 0 && (IsOnlineModify() || !DownloadAfterFailedCompile(ExamineRelease())))
            EndDownloadUnchanged();
        else
            StartDownload();  // it ends the task itself
        break;
    }
    case emTaskMonitor:
        if (failed == 0)
            BeginMonitoring();
        m_nPendingTask = emTaskNone;
        break;
    case emTaskCompare:
        m_nPendingTask = emTaskNone;
        if (failed == 0)
            ComparePlcProgram();
        break;
    case emTaskPackage:
        if (failed == 0)
            WritePackage();  // it ends the task itself
        else
            m_nPendingTask = emTaskNone;
        break;
    default:
        m_nPendingTask = emTaskNone;
        break;
    }
    return 0;
}

LRESULT CMainFrame::OnConvertDone(WPARAM failed, LPARAM)
{
    ReleaseCompileJob();
    CStrovikApp* app = AfxGetApp();
    const int task = m_nPendingTask;
    m_nPendingTask = emTaskNone;
    tagFileProp record;
    if (failed != 0 || !app || !app->GetProjectFile(m_nConvertSource, record))
        return 0;
    m_bConverting = true;
    tagFileProp converted = record;
    converted.arrNotes1.clear();
    converted.arrNotes2.clear();
    QString extension;
    switch (task) {
    case emTaskToLD: extension = QStringLiteral(".LD"), converted.nType = emFileLD; break;
    case emTaskToIL: extension = QStringLiteral(".IL"), converted.nType = emFileIL; break;
    default: extension = QStringLiteral(".SFC"), converted.nType = emFileSFC; break;
    }
    // The converter wrote the program beside the old one under the new extension.
    const qsizetype dot = record.strPath.lastIndexOf(u'.');
    converted.strPath = (dot > record.strPath.lastIndexOf(u'/') ? record.strPath.left(dot) : record.strPath) + extension;
    // The converted program's window takes the old one's tab, not a new one at the end of the row.
    int group = -1, tab = -1;
    for (CChildFrame* c : GetAllChildFrames())
        if (c->GetDocumentFileID() == record.nID && (group = m_pMdiArea->GroupIndexOf(c)) >= 0)
            tab = int(m_pMdiArea->Group(group)->subWindowList().indexOf(c));
    CloseDocWindow(record.nID);
    app->GetProjCenter()->UpdateFile(&converted, TRUE);
    app->SaveProjectFile();
    app->OpenProjectFile(record.nID, 0xFFFF);
    for (CChildFrame* c : GetAllChildFrames())
        if (c->GetDocumentFileID() == record.nID && tab >= 0 && m_pMdiArea->GroupIndexOf(c) == group)
            if (QTabBar* bar = m_pMdiArea->TabBarOf(group)) {
                const int now = int(m_pMdiArea->Group(group)->subWindowList().indexOf(c));
                if (now >= 0 && now != tab && tab < bar->count())
                    bar->moveTab(now, tab);
            }
    SyncInstructionBar(true);
    if (converted.strPath != record.strPath)
        g_fSafeDelFile(record.strPath);
    // The cross reference names the program by its file: the old one's entries go, the
    // converted file's come, whichever editor opened it.
    CProjectCrossRef xref(*app);
    if (CCrossRefData* data = xref.Data()) {
        data->DelFromCrossRefTbl(QFileInfo(record.strPath).fileName());
        xref.BuildFile(converted, xref.MakeEnv());
        xref.Save();
    }
    m_bConverting = false;
    if (auto* pane = qobject_cast<CWorkspaceBar*>(GetPane(ID_VIEW_WORKSPACEBAR)))
        pane->RefreshProgramNodes(record.nID, 1);
    // A ladder shows its notes under its node itself; the other languages point the tree at it.
    if (task != emTaskToLD)
        SelectProgramInWorkspace(record.nID, TRUE);
    return 0;
}

namespace {
// A controller step is found in the program through the step map of the last compile.
class CStepMapLocator : public IStepLocator {
public:
    explicit CStepMapLocator(CStrovikApp& app) : m_app(app) {}
    bool LocateStep(const tagFileProp& program, int step, int& a, int& b) override
    {
        CDataManageCenter* dc = m_app.GetDataManageCenter();
        QByteArray bytes;
        CSourceMapImage map;
        return dc && step >= 0 &&
               g_ReadWholeFile(dc->GetProjectPath() + QStringLiteral("/Release/") + ucode::FileName(ucode::emMap), bytes,
                               ucode::nMaxFileBytes) &&
               map.Decode(bytes) && map.Find(program.strName, std::uint32_t(step), a, b);
    }

private:
    CStrovikApp& m_app;
};
}  // namespace

void g_RegisterCompileServices(CStrovikApp& app) { app.Services().Provide<IStepLocator>(std::make_unique<CStepMapLocator>(app)); }
