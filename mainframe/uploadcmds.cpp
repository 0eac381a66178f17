// Upload into a new project: the new project for the connected model, the parts and the upload
// password, the transfer into "\UpLoad", the back-translation, and moving its files into the
// project. A project the upload replaces gives way only to a whole one; a failed upload takes
// away only what it made.
#include "app/dialogs/projproperty.h"
#include "app/project/projcenter.h"
#include "app/projectcrossref.h"
#include "app/strovikapp.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/poutable.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/compilecmds.h"
#include "mainframe/mainfrm.h"
#include "mainframe/progressdlg.h"
#include "mainframe/uploaddlg.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

void AddCompileLine(UINT textId)
{
    auto* rec = new tagErrorMessage;
    rec->strText = g_LoadString(textId);
    rec->nPage = emPageCompile;
    CErrorCenter::Instance()->AddMessage(rec);
}

// Moves a file, replacing what stands at the target.
bool MoveFile(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isFile())
        return false;
    if (QFileInfo(to).isFile() || QFileInfo(to).isSymLink())
        QFile::remove(to);
    if (QFile::rename(from, to))
        return true;
    const bool copied = QFile::copy(from, to);
    QFile::remove(from);
    return copied;
}

// The end of an upload on the compile page, where the user reads its outcome: what came back,
// each part that did not and what of a replaced project went with it, and what did not come
// back as it was written, each with why. Success is claimed only when all of it came.
void ReportUploadLosses(const tagUploadOutlook& outlook, const QStringList& notBack)
{
    if (outlook.Whole() && notBack.isEmpty()) {
        AddCompileLine(64364);
        return;
    }
    auto add = [](const QString& text, int type) {
        auto* rec = new tagErrorMessage;
        rec->strText = text;
        rec->nType = type;
        rec->nPage = emPageCompile;
        CErrorCenter::Instance()->AddMessage(rec);
    };
    if (!outlook.Whole()) {
        const QStringList lines = outlook.Report();
        for (qsizetype i = 0; i < lines.size(); ++i)
            add(lines[i], i == 0 ? 0 : 1);
    }
    if (notBack.isEmpty())
        return;
    add(g_DialogText(QStringLiteral("加载数据完成；以下 %1 项未能按原样取回：")).arg(notBack.size()), 0);
    for (const QString& item : notBack)
        add(item, 1);
}

QString Now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Makes a back-translated file the record's file: the record's earlier file goes, the record
// takes the place the project gives it and is stored (added when it is new). Returns the record
// as stored.
tagFileProp FileInto(CProjCenter& pc, tagFileProp record, bool found, const QString& earlierPath, const QString& source)
{
    if (found && !earlierPath.isEmpty())
        QFile::remove(earlierPath);
    record.strPath = pc.BuildFilePath(record);
    if (found)
        pc.UpdateFile(&record, TRUE);
    else
        pc.AddFile(record, TRUE);
    QDir().mkpath(QFileInfo(record.strPath).absolutePath());
    MoveFile(source, record.strPath);
    return record;
}

}  // namespace

void CMainFrame::OnUpload()
{
    QString plcModel;
    tagGCMInfo info;
    if (!ReadPlcModel(plcModel, &info))
        return;
    CStrovikApp* app = AfxGetApp();
    if (!app)
        return;
    // Every question comes before anything changes (the new project's name and place, the open
    // project's changes, the parts, the controller's password): Cancel at any of them leaves the
    // open project, its windows and its files as they were. The uploaded programs are IL: the new
    // project's programs are written in IL by default.
    // A folder the project dialog made for the new project goes again when the upload ends
    // before the project is made in it.
    CProjPropertyModel project(CProjPropertyModel::emUpload, 1, plcModel, QString(), QString());
    if (!app->AskNewProject(project)) {
        project.RemoveMadeFolders();
        return;
    }
    m_nPendingTask = emTaskUpload;
    CUpLoadModel parts;
    CUpLoadDlg dlg(parts, [this] { return CheckControllerPassword(1, FALSE) != FALSE; }, this);
    if (g_RunModal(dlg) != IDOK) {
        m_nPendingTask = emTaskNone;
        project.RemoveMadeFolders();
        return;
    }
    // What a replaced project loses for nothing is named before it goes: programs no uploaded
    // program replaces, parts left out, what never travels to a controller.
    m_uploadOutlook = g_UploadOutlook({parts.m_bProgram, parts.m_bSysBlock, parts.m_bDataBlock}, info,
                                      project.m_bOverwrite ? g_ReadReplacedProject(project.m_strFolder) : tagReplacedProject{});
    if (m_uploadOutlook.LosesSomething() && AfxMessageBox(m_uploadOutlook.Question(), MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK) {
        m_nPendingTask = emTaskNone;
        project.RemoveMadeFolders();
        return;
    }
    // A project the upload replaces stays as it is until the uploaded one is whole.
    if (!app->MakeNewProject(project) || !app->GetDataManageCenter()) {
        m_nPendingTask = emTaskNone;
        project.RemoveMadeFolders();
        return;
    }
    ClearTempFolder();
    m_nProgramUploaded = parts.m_bProgram ? 1 : 0;
    const CTransferPlan plan(99, parts.m_bProgram, true, parts.m_bSysBlock, parts.m_bDataBlock, 2,
                             app->GetDataManageCenter()->GetProjectPath(), false, &info, TransferTraits(), false);
    if (RunTransfer(plan) != IDOK) {
        AbandonUpload();
        return;
    }
    PrepareCompilePage();
    AddCompileLine(64362);
    CDataManageCenter* dc = HandQueryersToDataCentre();
    StartCompileJob(ICompilerCreater().CreateCompiler(nullptr, GetSafeHwnd(), emCmpUpload, dc));
}

void CMainFrame::AbandonUpload()
{
    m_nPendingTask = emTaskNone;
    m_nProgramUploaded = 0;
    // Only what the upload made goes; a project it was to replace stays as it was. The failure's
    // line stays on its page for the user to read after its box.
    if (CStrovikApp* app = AfxGetApp())
        app->DropNewProject(FALSE, false);
}

void CMainFrame::DropUploadedProject()
{
    m_nProgramUploaded = 0;
    CStrovikApp* app = AfxGetApp();
    if (!app || !app->IsProjectOpen())
        return;
    if (CDataManageCenter* dc = app->GetDataManageCenter())
        dc->ReleasePOUTbl();
    // The back-translation's messages stay on the compile page. A project made in a folder of its
    // own stays there with what came from the controller, for the user to look into; one made to
    // replace another goes, and that one stays as it was.
    app->DropNewProject(FALSE, true);
}

void CMainFrame::ClearTempFolder()
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    if (!dc)
        return;
    QDir temp(dc->GetProjectPath() + QStringLiteral("/Temp"));
    for (const QString& name : temp.entryList(QDir::Files | QDir::Hidden | QDir::System))
        temp.remove(name);
}

void CMainFrame::LoadUploadedProject()
{
    CStrovikApp* app = AfxGetApp();
    CProjCenter* pc = app ? app->GetProjCenter() : nullptr;
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    if (!pc || !dc)
        return;
    AddCompileLine(64363);
    CloseDocuments(FALSE);
    const QString folder = dc->GetProjectPath();
    const QString temp = folder + QStringLiteral("/Temp/"), upload = folder + QStringLiteral("/UpLoad/"),
                  release = folder + QStringLiteral("/Release/");

    // The tables: the record of the same kind takes the back-translated file.
    struct tagTable {
        const char* file;
        int type;
    };
    static const tagTable tables[] = {{"GlobalVarTbl.GVT", emFileGVT},
                                      {"AnyDrvTbl.adt", emFileLinked},
                                      {"SysCfgInfo.SSC", emFileSysBlock},
                                      {"DatBlock.DB", emFileDB}};
    bool sysBlock = false, dataBlock = false;
    for (const tagTable& t : tables) {
        const QString source = temp + QString::fromLatin1(t.file);
        if (!QFileInfo(source).isFile())
            continue;
        tagFileProp record;
        const bool found = pc->FindFileByName(CProjCenter::DefaultTypeName(t.type), record);
        if (!found) {
            record.nType = t.type;
            record.nKind = emPOUNone;
            record.strName = CProjCenter::DefaultTypeName(t.type);
            record.strTime1 = record.strTime2 = Now();
        }
        FileInto(*pc, record, found, record.strPath, source);
        sysBlock |= t.type == emFileSysBlock;
        dataBlock |= t.type == emFileDB;
    }
    // The controller's transfer files of what was taken over are the project's compiled ones.
    if (sysBlock)
        MoveFile(upload + QStringLiteral("PLCAPP.SSC"), release + QStringLiteral("PLCAPP.SSC"));
    if (dataBlock) {
        if (MoveFile(upload + QStringLiteral("PLCAPP.DB"), release + QStringLiteral("PLCAPP.DB")))
            CUCodeCrypt::UCodeFileEncrypt(release + QStringLiteral("PLCAPP.DB"));
        MoveFile(upload + QStringLiteral("DatBlock.DB"), release + QStringLiteral("DatBlock.DB"));
    }

    // The programs, in the order of the controller's program table; each readable one enters
    // its elements into the cross reference.
    CProjectCrossRef crossRef(*app);
    const tagXrefEnv xrefEnv = crossRef.MakeEnv();
    CPOUTable* table = dc->GetPOuTable();
    for (const tagPOUINFO& p : table->Items()) {
        // The ladder or chart the program was written as, when the back-translation could draw
        // it so; its instruction list otherwise.
        QString source;
        int type = emFileIL;
        static const std::pair<const char*, int> forms[] = {{".il", emFileIL}, {".ld", emFileLD}, {".sfc", emFileSFC}};
        for (const auto& [extension, fileType] : forms)
            if (QFileInfo(temp + p.strName + QLatin1String(extension)).isFile()) {
                source = temp + p.strName + QLatin1String(extension);
                type = fileType;
                break;
            }
        if (source.isEmpty())
            continue;
        tagFileProp record;
        bool found = false;
        if (p.nKind == emPOUMain)
            for (const tagFileProp& f : pc->GetFileList())
                if (f.nKind == emPOUMain) {
                    record = f;
                    found = true;
                    break;
                }
        const QString earlierPath = record.strPath;
        // The program has the back-translation's language, whatever the new project's main program had.
        record.nType = type;
        record.nKind = p.nKind;
        record.nNumber = p.nKind == emPOUMain ? 0 : p.bNumbered ? p.nNumber : -1;
        record.strName = p.strName;
        record.strAuthor = p.strAuthor;
        record.strDesc = p.strDesc;
        record.strTime1 = record.strTime2 = Now();
        record.bProtected = p.strProtection.isEmpty() ? FALSE : TRUE;
        record.arrNotes1.clear();
        record.arrNotes2.clear();
        const tagFileProp stored = FileInto(*pc, record, found, earlierPath, source);
        if (!stored.bProtected)
            crossRef.BuildFile(stored, xrefEnv);
    }
    crossRef.Save();
    if (m_nProgramUploaded) {
        if (MoveFile(upload + QStringLiteral("PLCAPP.UCD"), release + QStringLiteral("PLCAPP.UCD")))
            CUCodeCrypt::UCodeFileEncrypt(release + QStringLiteral("PLCAPP.UCD"));
        m_nProgramUploaded = 0;
    }
    const QStringList notBack = table->NotBack();
    dc->ReleasePOUTbl();
    app->LoadProjectData();
    ResetProjectPane();
    // Saved whole, the project takes the place of the one it replaces and opens; a save that
    // failed said why, and the project it was to replace stays.
    if (!app->SaveCurrentProject()) {
        app->DropNewProject(FALSE, true);
        return;
    }
    if (app->FinishNewProject())
        ReportUploadLosses(m_uploadOutlook, notBack);
}
