// The application's project interface: the project session and the project file services do the
// work (projectsession.h, projectfileservices.h).
#include "app/projectfileservices.h"
#include "app/projectsession.h"
#include "app/strovikapp.h"

// Gives callers one object for project work and keeps none of that work here: each method hands
// its arguments on unchanged and returns the result as it comes. Work on the project as a whole,
// up to RebuildCrossReference, goes to the session; from GetProjectFile on, questions and actions
// about single files, documents and monitor tables go to the file services. Neither pointer is
// tested, so both objects must exist before a method that goes through them is called.
void CStrovikApp::DeleteProjectObjects()
{
    m_pSession->DeleteProjectObjects();
}

void CStrovikApp::CreateProjectFolders(const QString& folder)
{
    // Called on the class and not through m_pSession, so the folder argument is all it is told
    // about the project.
    CProjectSession::CreateProjectFolders(folder);
}

QString CStrovikApp::GetFastMonitorFilePath() const
{
    return m_pSession->GetFastMonitorFilePath();
}

BOOL CStrovikApp::WriteEmptyProjectFiles()
{
    return m_pSession->WriteEmptyProjectFiles();
}

BOOL CStrovikApp::NewProject(int mode, const QString& modelName, int defaultEditor)
{
    return m_pSession->NewProject(mode, modelName, defaultEditor);
}

bool CStrovikApp::AskNewProject(CProjPropertyModel& dlg)
{
    return m_pSession->AskNewProject(dlg);
}

BOOL CStrovikApp::MakeNewProject(const CProjPropertyModel& dlg)
{
    return m_pSession->MakeNewProject(dlg);
}

BOOL CStrovikApp::FinishNewProject()
{
    return m_pSession->FinishNewProject();
}

// BOOL and bool convert into each other silently, so swapped arguments would still compile;
// clearMessages comes first.
void CStrovikApp::DropNewProject(BOOL clearMessages, bool keepFolder)
{
    m_pSession->DropNewProject(clearMessages, keepFolder);
}

CDocument* CStrovikApp::OnOpenProject()
{
    return m_pSession->OnOpenProject();
}

CDocument* CStrovikApp::OpenProject(const QString& givenPath)
{
    return m_pSession->OpenProject(givenPath);
}

BOOL CStrovikApp::LoadProjectData()
{
    return m_pSession->LoadProjectData();
}

void CStrovikApp::TrimCrossRefPaths()
{
    m_pSession->TrimCrossRefPaths();
}

// Both flags are BOOL, so the compiler does not notice a swap: keepPort first, then clearMessages.
void CStrovikApp::CloseProject(BOOL keepPort, BOOL clearMessages)
{
    m_pSession->CloseProject(keepPort, clearMessages);
}

BOOL CStrovikApp::OnCloseProject()
{
    return m_pSession->OnCloseProject();
}

BOOL CStrovikApp::CanExit()
{
    return m_pSession->CanExit();
}

BOOL CStrovikApp::QuerySaveProject()
{
    return m_pSession->QuerySaveProject();
}

BOOL CStrovikApp::SaveCurrentProject()
{
    return m_pSession->SaveCurrentProject();
}

BOOL CStrovikApp::SaveProjectToCompile()
{
    return m_pSession->SaveProjectToCompile();
}

BOOL CStrovikApp::SaveProjectFile()
{
    return m_pSession->SaveProjectFile();
}

// The Save File command calls the session's SaveConfiguration directly and not this method, so a
// step added here would be missed on that path.
BOOL CStrovikApp::SaveConfiguration()
{
    return m_pSession->SaveConfiguration();
}

BOOL CStrovikApp::SaveProject(BOOL saveAs)
{
    return m_pSession->SaveProject(saveAs);
}

QByteArray CStrovikApp::ConvertOldProgramHeaders(const QByteArray& data)
{
    // Works on the bytes passed in and returns the result as a new array; the caller's data is
    // const and stays as it was.
    return CProjectSession::ConvertOldProgramHeaders(data);
}

BOOL CStrovikApp::CopyFolderFiles(const QString& sourceFolder, const QString& targetFolder)
{
    return CProjectSession::CopyFolderFiles(sourceFolder, targetFolder);
}

BOOL CStrovikApp::ImportProject()
{
    return m_pSession->ImportProject();
}

void CStrovikApp::RebuildCrossReference()
{
    m_pSession->RebuildCrossReference();
}

BOOL CStrovikApp::GetProjectFile(int fileId, tagFileProp& out) const
{
    return m_pFileServices->GetProjectFile(fileId, out);
}

QString CStrovikApp::GetProjectFileName() const
{
    return m_pFileServices->GetProjectFileName();
}

BOOL CStrovikApp::GetPLCModel(QString& out) const
{
    return m_pFileServices->GetPLCModel(out);
}

// Save File asks here for the emFileSysBlock path when it writes the configuration without a
// document, and hands it to g_FinishSave.
QString CStrovikApp::GetFilePathByType(int type) const
{
    return m_pFileServices->GetFilePathByType(type);
}

BOOL CStrovikApp::GetProjectFilePath(int fileId, QString& out) const
{
    return m_pFileServices->GetProjectFilePath(fileId, out);
}

BOOL CStrovikApp::FindFileIdByPath(const QString& path, int& id) const
{
    return m_pFileServices->FindFileIdByPath(path, id);
}

// The four results are all int references and are told apart by position only: the two counts
// first, then the two limits, subroutines before interrupts in each pair.
void CStrovikApp::GetProgramCounts(int& subs, int& ints, int& maxSubs, int& maxInts) const
{
    m_pFileServices->GetProgramCounts(subs, ints, maxSubs, maxInts);
}

int CStrovikApp::GetMonitorTableCount() const
{
    return m_pFileServices->GetMonitorTableCount();
}

BOOL CStrovikApp::HasEncryptedProgram() const
{
    return m_pFileServices->HasEncryptedProgram();
}

void CStrovikApp::SetProjectModified(BOOL flag)
{
    m_pFileServices->SetProjectModified(flag);
}

// All three parameters are plain integers, BOOL included, so a wrong order compiles without a
// warning.
int CStrovikApp::AddProjectFile(int kind, int fileType, BOOL open)
{
    return m_pFileServices->AddProjectFile(kind, fileType, open);
}

void CStrovikApp::RemoveProjectFile(int fileId)
{
    m_pFileServices->RemoveProjectFile(fileId);
}

void CStrovikApp::CloseProjectDocument(int fileId)
{
    m_pFileServices->CloseProjectDocument(fileId);
}

QList<CDocument*> CStrovikApp::GetOpenDocuments() const
{
    return m_pFileServices->GetOpenDocuments();
}

// The project centre's othersModified callback combines this answer with the data centre's modify
// flag, so the file services must be there whenever the centre asks.
bool CStrovikApp::AnyDocumentModified() const
{
    return m_pFileServices->AnyDocumentModified();
}

CDocument* CStrovikApp::FindDocumentById(int fileId) const
{
    return m_pFileServices->FindDocumentById(fileId);
}

QString CStrovikApp::GetTypeDocumentTitle(int type)
{
    return CProjectFileServices::GetTypeDocumentTitle(type);
}

CDocument* CStrovikApp::OpenProjectFile(int fileId, int type)
{
    return m_pFileServices->OpenProjectFile(fileId, type);
}

// The icon id is an extra result through a pointer, which is passed on as given, null included.
int CStrovikApp::GetProgramKind(int fileId, UINT* iconId) const
{
    return m_pFileServices->GetProgramKind(fileId, iconId);
}

BOOL CStrovikApp::OpenProgram(const QString& path)
{
    return m_pFileServices->OpenProgram(path);
}

// The four numbers keep their order on the way through; nothing here checks their range or gives
// them a meaning.
BOOL CStrovikApp::OpenProgramAt(const QString& path, int a, int b, int c, int d)
{
    return m_pFileServices->OpenProgramAt(path, a, b, c, d);
}

void CStrovikApp::GotoProgramStep(int step)
{
    m_pFileServices->GotoProgramStep(step);
}

QMenu* CStrovikApp::BuildMonitorTableMenu(QMenu* parent)
{
    return m_pFileServices->BuildMonitorTableMenu(parent);
}

int CStrovikApp::GetMonitorSlotFile(UINT commandId) const
{
    return m_pFileServices->GetMonitorSlotFile(commandId);
}

// The command id is passed on as received, as in GetMonitorSlotFile, so matching ids to monitor
// tables stays with the file services alone.
void CStrovikApp::AddToMonitorTable(UINT commandId, const QString& elemName, quint32 dataType)
{
    m_pFileServices->AddToMonitorTable(commandId, elemName, dataType);
}
