// Upload into a new project: the new project for the connected model, the parts and the upload
// password, the transfer into "\UpLoad", the back-translation, and moving its files into the
// project. A project the upload replaces gives way only to a whole one; a failed upload takes
// away only what it made.
#include "app/dialogs/projproperty.h"
#include "app/project/fileproblem.h"
#include "app/project/modelbinding.h"
#include "app/project/projcenter.h"
#include "app/project/projectplace.h"
#include "app/projectcrossref.h"
#include "app/strovikapp.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/poutable.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "extlib/queryer/queryer.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "mainframe/compilecmds.h"
#include "mainframe/mainfrm.h"
#include "mainframe/progressdlg.h"
#include "mainframe/uploaddlg.h"
#include "mainframe/uploadreport.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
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

// What the connected model's library says about a transfer, read without binding it: the open
// project keeps its own model while the controller's files come.
tagTransferTraits UploadTraits(const QString& libraryPath)
{
    tagTransferTraits t;
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* instructions = nullptr;
    if (!IQueryerCreater().CreateGCMQueryer(libraryPath, hw, instructions))
        return t;
    tagDataBlockInfo db;
    if (hw->GetDataBlockInfo(db))
        t.dataBlockPair = db.dwDbsCapability != 0;
    hw->Release();
    instructions->Release();
    return t;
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

// The messages of the compile page, as they stand.
QList<tagErrorMessage> CompilePageLines()
{
    QList<tagErrorMessage> lines;
    const CErrorCenter* ec = CErrorCenter::Instance();
    for (int i = 0; i < ec->GetPageCount(emPageCompile); ++i) {
        tagErrorMessage m;
        if (ec->GetMessageW(i, emPageCompile, m))
            lines << m;
    }
    return lines;
}

// Moves the files of a folder into another (made when missing).
void MoveFiles(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        MoveFile(from + u'/' + name, to + u'/' + name);
}

// What the controller holds of the parts an upload fetches, as it tells it: the size and check
// value of each stored file (an earlier controller: its program's check). Read before the
// transfer and again once every answer is in, so that a download made meanwhile (another window,
// another computer) is not installed as what the controller holds. Empty when it could not be read.
QByteArray HeldIdentity(const CUpLoadModel& parts, long& result)
{
    QByteArray out;
    tagStoredFiles stored;
    result = CCommunicater::GetStoredFiles(&stored, emExecuteBlock, emCommandLevelNormal);
    if (result == 1 && stored.bKnown) {
        QList<int> codes;
        if (parts.m_bProgram)
            codes << emCmdDownloadUCode << emCmdDownloadPOU << emCmdDownloadGVT;
        if (parts.m_bSysBlock)
            codes << emCmdDownloadSysBlock;
        if (parts.m_bDataBlock)
            codes << emCmdDownloadDataBlock << emCmdDownloadDatBlock;
        for (const tagStoredFile& f : stored.arrFiles)
            if (codes.contains(f.wCode))
                out += QByteArray::number(f.wCode) + ':' + QByteArray::number(f.bHeld) + ':' + QByteArray::number(f.dwSize) +
                       ':' + QByteArray::number(f.dwCrc32) + ';';
        return out;
    }
    if (result == 1 && parts.m_bProgram) {
        tagProgramCheck check;
        result = CCommunicater::ProgramValidate(&check, emCmdProgramValidate, emExecuteBlock, emCommandLevelNormal);
        if (result == 1)
            out = QByteArray::number(check.wResult) + ':' + QByteArray::number(check.wProgramCRC) + ':' +
                  QByteArray::number(check.dwProgramSize);
    }
    return out;
}

}  // namespace

// An upload whose controller files and back-translation wait in a hidden folder at the new
// project's place until the project is made from them: the new project's name and place, that
// folder, and the model's data the back-translation reads and fills, apart from the open
// project's.
struct tagStagedUpload {
    explicit tagStagedUpload(const QString& model) : project(CProjPropertyModel::emUpload, 1, model, QString(), QString()) {}
    ~tagStagedUpload()
    {
        if (hardware)
            hardware->Release();
        if (instructions)
            instructions->Release();
    }
    tagStagedUpload(const tagStagedUpload&) = delete;
    tagStagedUpload& operator=(const tagStagedUpload&) = delete;

    // The connected model's queryers and capabilities, read without binding the model (the open
    // project keeps its own), and a new project's system block.
    bool BindModel()
    {
        if (!IQueryerCreater().CreateGCMQueryer(project.m_strLibPath, hardware, instructions) || !hardware || !instructions)
            return false;
        data.SetProjectPath(received + u'/' + project.m_strName + QStringLiteral(".tprj"));
        data.SetModelName(project.m_strModel);
        data.SetHardwareFile(project.m_strLibPath, hardware);
        data.SetQueryer(hardware, instructions);
        data.SetModelCode(CModelBinding::GetModelIdentifier(project.m_strLibPath));
        tagModCharacter caps;
        if (hardware->GetModCharacter(caps))
            for (int i = 0; i < tagModCharacter::nCount; ++i)
                data.SetCapability(tagModCharacter::Keys().at(i), caps.values[size_t(i)]);
        data.ResetSysBlock();
        return true;
    }

    CProjPropertyModel project;
    QString received;       // the hidden folder: "UpLoad" from the controller, "Temp" from the back-translation
    bool program = false;   // the program was asked for
    CDataManageCenter data;
    IHardwareQueryer* hardware = nullptr;
    IInstructionQueryer* instructions = nullptr;
};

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
    const auto staged = std::make_shared<tagStagedUpload>(plcModel);
    CProjPropertyModel& project = staged->project;
    if (!app->AskNewProject(project)) {
        project.RemoveMadeFolders();
        return;
    }
    m_nPendingTask = emTaskUpload;
    CUpLoadModel parts;
    CUpLoadDlg dlg(parts, [this] { return CheckControllerPassword(1, FALSE) != FALSE; }, this);
    if (g_RunModal(dlg) != IDOK) {
        AbandonUpload(project, QString());
        return;
    }
    // The controller's files come first, into a hidden folder at the new project's place (on its
    // disk): a refusal, a silent controller, a full disk or Cancel leaves the open project open
    // and every project on the disk as it was.
    int error = 0;
    const QString received = staged->received = g_MakeStagingFolder(project.m_strFolder, &error);
    if (received.isEmpty()) {
        AfxMessageBox(g_FormatString(IDS_CREATE_PROJECT_FOLDER_FAILED, {QDir::toNativeSeparators(project.m_strFolder), g_FileErrorText(error)}),
                      MB_OK | MB_ICONEXCLAMATION, IDS_CREATE_PROJECT_FOLDER_FAILED);
        AbandonUpload(project, QString());
        return;
    }
    const CTransferPlan plan(99, parts.m_bProgram, true, parts.m_bSysBlock, parts.m_bDataBlock, 2, received, false, &info,
                             UploadTraits(project.m_strLibPath), false);
    long heldRead = 0;
    const QByteArray held = HeldIdentity(parts, heldRead);
    if (RunTransfer(plan) != IDOK) {
        AbandonUpload(project, received);
        return;
    }
    // What a replaced project loses for nothing is named before it goes: programs the controller
    // gave none of that name back for, parts left out, what never travels to a controller.
    const QString came = received + QStringLiteral("/UpLoad/");
    m_uploadOutlook = g_UploadOutlook({parts.m_bProgram, parts.m_bSysBlock, parts.m_bDataBlock}, info,
                                      project.m_bOverwrite ? g_ReadReplacedProject(project.m_strFolder) : tagReplacedProject{},
                                      g_UploadedPrograms(came + QStringLiteral("PLCAPP.POU")));
    // A controller that holds nothing of what was asked gives no project: none is made, the open
    // one stays.
    if (m_uploadOutlook.taken.isEmpty()) {
        PrepareCompilePage();
        // Nothing is replaced: only what the controller lacks is named, no loss of the project.
        ReportUploadLosses(g_UploadOutlook({parts.m_bProgram, parts.m_bSysBlock, parts.m_bDataBlock}, info, tagReplacedProject{}), {});
        AbandonUpload(project, received);
        AfxMessageBox(g_DialogText(QStringLiteral("PLC中没有所选的内容，什么也没有取回；没有建立新工程。")), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (m_uploadOutlook.LosesSomething() && AfxMessageBox(m_uploadOutlook.Question(), MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK) {
        AbandonUpload(project, received);
        return;
    }
    // The question may have waited while the controller was downloaded to: what came is installed
    // only while the controller still holds it.
    if (long again = 0; heldRead == 1 && !held.isEmpty() && HeldIdentity(parts, again) != held) {
        const QString upload = g_LoadString(63155);
        const QString why = again == 1 ? g_DialogText(QStringLiteral("%1：取回文件之后，PLC中的内容已经改变（另一个窗口或另一台计算机向PLC下载过）；取回的不再是PLC现在所存的内容，请重新上载。")).arg(upload)
                                       : g_FormatCommResult(again, upload).text + u'\n' +
                                             g_DialogText(QStringLiteral("取回文件之后不能再次读取PLC：不知道PLC是否仍存有取回的内容。"));
        const QString text = why + u'\n' + g_DialogText(QStringLiteral("没有建立新工程；打开的工程和磁盘上的工程都没有改变。"));
        g_SayOnCommPage(why.section(u'\n', 0, 0));
        AbandonUpload(project, received);
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        return;
    }
    // The back-translation runs in the hidden folder too, apart from the open project: a program
    // it cannot translate back leaves the open project open and every project on the disk as it
    // was (EndStagedUpload).
    if (!staged->BindModel()) {
        AfxMessageBox(g_FormatString(IDS_LOAD_MODEL_FAILED, {project.m_strModel, g_LoadString(IDS_CREATE_PROJECT_FAILED)}),
                      MB_OK | MB_ICONEXCLAMATION, IDS_LOAD_MODEL_FAILED);
        AbandonUpload(project, received);
        return;
    }
    staged->program = parts.m_bProgram;
    m_pStagedUpload = staged;
    PrepareCompilePage();
    AddCompileLine(64362);
    StartCompileJob(ICompilerCreater().CreateCompiler(nullptr, GetSafeHwnd(), emCmpUpload, &staged->data));
    // Waited for here, the keys and the mouse held meanwhile: the open project is still open, and
    // nothing typed into it may be dropped when the uploaded project takes its place.
    if (m_pCompileJob)
        m_pCompileJob->Wait(-1);
    else
        EndStagedUpload(false);
}

void CMainFrame::EndStagedUpload(bool translated)
{
    const std::shared_ptr<tagStagedUpload> staged = std::exchange(m_pStagedUpload, nullptr);
    m_nPendingTask = emTaskNone;
    CStrovikApp* app = AfxGetApp();
    if (!staged || !app)
        return;
    if (!translated) {
        // The compile page names what could not be translated back; one box says it (or only
        // that it did not end, when no line says why), and that nothing changed.
        QString why;
        for (const tagErrorMessage& m : CompilePageLines())
            if (m.nType == 2) {
                why = m.strText;
                break;
            }
        AbandonUpload(staged->project, staged->received);
        const QString ended = why.isEmpty() ? g_DialogText(QStringLiteral("%1：反编译没有完成。")).arg(g_LoadString(63155))
                                            : g_DialogText(QStringLiteral("%1：反编译没有完成：%2")).arg(g_LoadString(63155), why);
        AfxMessageBox(g_LoadString(63122) + QStringLiteral("\n\n") + ended + QStringLiteral("\n\n") +
                          g_DialogText(QStringLiteral("打开的工程和磁盘上的工程都没有改变。")),
                      MB_OK | MB_ICONERROR, 63122);
        return;
    }
    // A project the upload replaces stays as it is until the uploaded one is whole. The
    // back-translation's lines stay on the compile page through the change of project.
    const QList<tagErrorMessage> lines = CompilePageLines();
    if (!app->MakeNewProject(staged->project) || !app->GetDataManageCenter()) {
        AbandonUpload(staged->project, staged->received);
        return;
    }
    for (const tagErrorMessage& m : lines)
        CErrorCenter::Instance()->AddMessage(new tagErrorMessage(m));
    ClearTempFolder();
    CDataManageCenter* dc = app->GetDataManageCenter();
    MoveFiles(staged->received + QStringLiteral("/UpLoad"), dc->GetProjectPath() + QStringLiteral("/UpLoad"));
    MoveFiles(staged->received + QStringLiteral("/Temp"), dc->GetProjectPath() + QStringLiteral("/Temp"));
    QDir(staged->received).removeRecursively();
    CPOUTable* table = dc->GetPOuTable();
    *table->GetPOUInfoList() = staged->data.GetPOuTable()->Items();
    *table->GetNotBack() = staged->data.GetPOuTable()->NotBack();
    m_nProgramUploaded = staged->program ? 1 : 0;
    HandQueryersToDataCentre();
    LoadUploadedProject();
}

void CMainFrame::AbandonUpload(CProjPropertyModel& project, const QString& received)
{
    m_nPendingTask = emTaskNone;
    m_nProgramUploaded = 0;
    // Only what the upload made goes; the open project and a project it was to replace stay as
    // they were. The failure's line stays on its page for the user to read after its box.
    if (!received.isEmpty())
        QDir(received).removeRecursively();
    project.RemoveMadeFolders();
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
