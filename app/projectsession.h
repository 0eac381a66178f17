#pragma once
// The project session of the application: new, open (and the upgrade of earlier versions),
// close with the save question, save and save as, import of earlier projects, and the cross
// reference rebuilt for the whole project. The application object keeps the open project's state
// and the interface its callers know; it hands these operations to its session.
#include "platform/core/fileio.h"
#include "platform/core/wintypes.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class CDocument;
class CDataManageCenter;
class CProjCenter;
class CProjPropertyModel;
class CProjectFolderHold;
class CStrovikApp;

class CProjectSession {
public:
    explicit CProjectSession(CStrovikApp& app);
    ~CProjectSession();
    CProjectSession(const CProjectSession&) = delete;
    CProjectSession& operator=(const CProjectSession&) = delete;

    // New project (mode 0 with routines, 2 for a project made for another purpose and not opened;
    // mode 1 is refused), after the project property dialog.
    BOOL NewProject(int mode, const QString& modelName, int defaultEditor);
    // The steps of a new project, so that every question is answered before anything changes:
    // the dialog and the save question of the open project (false: the user cancelled); then the
    // open project closes and the new one is made, beside the project it replaces (which stays
    // whole, kept from other windows) or in place; then it is finished: it takes the replaced
    // one's place and opens, or it is dropped with only what it made.
    bool AskNewProject(CProjPropertyModel& dlg);
    BOOL MakeNewProject(const CProjPropertyModel& dlg);
    BOOL FinishNewProject();
    // keepFolder: a project made in place keeps what it made (for the user to look into).
    void DropNewProject(BOOL clearMessages, bool keepFolder);
    bool IsNewProjectPending() const;
    CDocument* OnOpenProject();
    // Opens a project; a file of an earlier version is upgraded and written at once.
    CDocument* OpenProject(const QString& givenPath);
    void CloseProject(BOOL keepPort, BOOL clearMessages);
    BOOL OnCloseProject();
    BOOL CanExit();
    // Offers a modified project for saving: FALSE when the user cancelled or saving failed.
    BOOL QuerySaveProject();
    BOOL SaveCurrentProject();
    // What a compile saves first: the files changed outside are asked about as a save asks, and
    // an unchanged project (nothing modified, no file gone) is not written at all, so that one on
    // a write-protected medium compiles and no file the user never changed is rewritten.
    BOOL SaveProjectToCompile();
    BOOL SaveProjectFile();
    // The project file written, without the look at the disk that the project's save made first.
    BOOL WriteProjectFile();
    BOOL SaveProject(BOOL saveAs);
    // Writes the system block and the cross reference's configuration entries; a failure is told.
    BOOL SaveConfiguration();
    BOOL ImportProject();
    void RebuildCrossReference();

    // Steps of the operations above.
    void DeleteProjectObjects();
    QString GetFastMonitorFilePath() const;
    BOOL WriteEmptyProjectFiles();
    BOOL LoadProjectData();
    // Ties every EtherCAT slave to its description file again (a file replaced since the project
    // was saved gives its slaves their new identity and start-up commands).
    void RefreshSlaveDescriptions();
    bool CommitTypedValues();
    void TrimCrossRefPaths();
    static void CreateProjectFolders(const QString& folder);
    static QByteArray ConvertOldProgramHeaders(const QByteArray& data);
    static BOOL CopyFolderFiles(const QString& sourceFolder, const QString& targetFolder);

private:
    // Makes the project's folders in folder and writes a file into each; the first that could
    // not be made or written, and why (empty when all could).
    static tagFileFailure TryProjectFolders(const QString& folder);
    // False, with the reason told, when the file cannot be a project to open: not there, not a
    // file, not readable, held open by another instance of the program, or this window's own
    // project found where its folder was moved to.
    bool CheckProjectFile(const QString& path);
    // Whether path is the file of this window's open project standing elsewhere than it was
    // opened from (its folder moved or renamed); true after the box that says so.
    bool IsOwnMovedProject(const QString& path);
    // The folder of a new, uploaded or imported project as it stands once every question is
    // answered (own: the file of the project this window has open, where it was opened and where
    // it stands now): a project another window holds there is refused, one that came there after
    // the dialog was answered is not replaced unasked; each said in its box. On success hold
    // keeps the folder's project files from other windows.
    bool HoldNewProjectPlace(const CProjPropertyModel& dlg, const QStringList& own, CProjectFolderHold& hold);
    // False, with the reason told, when the system block would not be read back once saved.
    bool CheckSysBlockStorable();
    // Moves the imported project to path and lists each file it names that did not reach its
    // place there, with why (missing at the source, unreadable, not written).
    static QStringList ImportedFilesMissing(CProjCenter& imported, const QString& path);
    // The project file, when a save in place finds it deleted outside the program (its folder
    // standing): marked to be written anew and given for the box that names the files written again.
    QStringList TakeGoneProjectFile(BOOL saveAs);
    // Says why the hidden folder a replacing project is made in could not be made in folder.
    static void TellStagingFailed(const QString& folder, int error);

    struct tagPendingProject;
    void DropPendingProject();

    CStrovikApp& m_app;
    std::unique_ptr<tagPendingProject> m_pPending;
    // The application's open project.
    CProjCenter*& m_pProjCenter;
    CDataManageCenter*& m_pDataCenter;
};
