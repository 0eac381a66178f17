#pragma once
// The application object of the environment: start-up and shutdown, the document templates,
// the open project and everything bound to it, the recent projects, visual style and help.
#include "platform/core/commands.h"
#include "platform/core/wintypes.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class CDocument;
class CDocTemplate;
class CMainFrameServices;
class CProjCenter;
class CDataManageCenter;
class CProjPropertyModel;
struct tagFileProp;

// Project-file records as the documents and templates need them; the project centre provides
// them while a project is open.
class IProjectRecords {
public:
    virtual ~IProjectRecords() = default;
    virtual bool HasFile(int fileId) const = 0;
    virtual QString GetFileTitle(int fileId) const = 0;   // display name or fixed title by type
    virtual int GetFileKind(int fileId) const = 0;        // EnumPOUKind, 3 when unknown
    virtual int GetFileNumber(int fileId) const = 0;
    virtual void SetFileNumber(int fileId, int number) = 0;  // marks the project modified
    virtual int FindFreeSubroutineNumber() const = 0;
    virtual bool SaveProjectFile() = 0;
};

class CStrovikApp : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CStrovikApp();
    ~CStrovikApp() override;

    // Start-up; FALSE ends the program. args are the program's arguments without its name.
    BOOL InitInstance(const QStringList& args);
    // Shutdown; returns the exit code.
    int ExitInstance();
    // The code the program ends with when start-up failed.
    int GetStartupFailureCode() const { return m_nStartupFailure; }

    // Document templates by file type code; null for 5, 8 and unknown codes.
    CDocTemplate* GetDocTemplate(int fileType) const;
    // The framework's open entry: opens a project.
    CDocument* OpenDocumentFile(const QString& path);
    // Opens a project; its least form until projects can be read: reports that it cannot be
    // opened. Installed by the project layer.
    using OpenProjectHandler = std::function<CDocument*(const QString& path)>;
    CDocument* OpenProject(const QString& path);
    void SetOpenProjectHandler(OpenProjectHandler handler) { m_openProject = std::move(handler); }

    // Visual style (32984-32988; 0 keeps the style as it is).
    void SetAppLook(UINT styleId);
    UINT GetAppLook() const { return m_nAppLook; }
    // Help file by the language selected for the next start.
    void SetHelpFileByLanguage();
    QString GetHelpFilePath() const { return m_strHelpFilePath; }
    void ShowHelp(const QString& keyword = {});
    static UINT MapDialogHelpID(UINT templateId);

    // Recent projects (four entries, newest first).
    QStringList GetRecentProjects() const { return m_recent; }
    void AddToRecentProjects(const QString& path);
    void RemoveFromRecentProjects(int index);
    BOOL OnOpenRecentProject(UINT commandId);
    void UpdateRecentProjectMenu(CCmdUI& ui) const;

    // Main window.
    using MainFrameFactory = std::function<CMainFrameServices*()>;
    static void SetMainFrameFactory(MainFrameFactory factory);
    CMainFrameServices* GetMainFrame() const { return m_pMainFrame; }
    void SetMainFrame(CMainFrameServices* frame) { m_pMainFrame = frame; }

    // The open project.
    CProjCenter* GetProjCenter() const { return m_pProjCenter; }
    CDataManageCenter* GetDataManageCenter() const { return m_pDataCenter; }
    QString GetProjectPath() const { return m_strCurrentProjectPath; }
    void SetProjectPath(const QString& path) { m_strCurrentProjectPath = path; }
    BOOL IsProjectOpen() const { return m_pProjCenter != nullptr; }
    void SetProjectRecords(IProjectRecords* records) { m_pRecords = records; }
    IProjectRecords* GetProjectRecords() const { return m_pRecords; }
    QString GetProjectFileTitle(int fileId) const;
    int GetFileKind(int fileId) const;
    // After a document was saved: a provisional subroutine number (above 256) gets the first
    // free number of the low range and the project file is written at once.
    void OnDocumentSaved(int fileId);

    // Context menus registered when the workspace state loads (name → menu resources).
    struct ContextMenu {
        QString name;
        UINT menuId;
    };
    static const std::vector<ContextMenu>& ContextMenuRegistrations();
    void PreLoadState();

    // Operand words of the bound model's instruction list (the IL editor reads them).
    QStringList& GetILOperandWords() { return m_ilOperandWords; }

    // Project commands (projectcmds.cpp).
    BOOL NewProject(int mode, const QString& modelName, int defaultEditor);
    CDocument* OnOpenProject();
    void CloseProject(BOOL keepPort, BOOL clearMessages);
    BOOL OnCloseProject();
    BOOL QuerySaveProject();
    BOOL SaveProject(BOOL saveAs);
    BOOL SaveCurrentProject();
    BOOL SaveProjectFile();
    BOOL ImportProject();
    void RebuildCrossReference();
    // Asks to save and closes: the way out of the program; FALSE when the user stayed.
    BOOL CanExit();
    static void CreateProjectFolders(const QString& folder);
    QString GetFastMonitorFilePath() const;
    void DeleteProjectObjects();
    BOOL LoadProjectData();
    BOOL WriteEmptyProjectFiles();
    void TrimCrossRefPaths();
    // Copies the files of a folder, putting the current program header in place of the
    // earlier one; FALSE when a file could not be copied (the others are still copied).
    static BOOL CopyFolderFiles(const QString& sourceFolder, const QString& targetFolder);
    static QByteArray ConvertOldProgramHeaders(const QByteArray& data);

    // The model bound to the open project (the model binding fills it in).
    struct tagBoundModel {
        QString libraryPath;
        QString modelName;
        QString cpuVersion;
        int maxSubroutines = 64;
        int maxIntRoutines = 0;
        int cryptSupport = 0;
        std::vector<std::pair<int, QString>> interrupts;  // number → event name
        bool hasInterruptMap = false;
    };
    // Binds the model library (queryers, verifiers, capability values); FALSE when it cannot.
    BOOL CreateModelQueryers(const QString& libraryPath);
    void ReleaseModelQueryers();
    const tagBoundModel* GetBoundModel() const { return m_bModelBound ? &m_boundModel : nullptr; }
    using ModelBinder = std::function<bool(const QString& libraryPath, tagBoundModel& out)>;
    static void SetModelBinder(ModelBinder binder);
    static bool DefaultModelBinder(const QString& libraryPath, tagBoundModel& out);

    // Dialog hooks: the default shows the dialogs; tests and scripted runs install their own.
    using ProjPropertyRunner = std::function<bool(CProjPropertyModel& model)>;
    static void SetProjPropertyRunner(ProjPropertyRunner runner);
    static bool HasProjPropertyRunner();
    using PasswordPrompt = std::function<bool(const QString& word, QString& typed)>;
    static void SetPasswordPrompt(PasswordPrompt prompt);
    static bool AskPassword(const QString& word, QString& typed);

    // Project file services (projectfiles.cpp).
    BOOL GetProjectFile(int fileId, tagFileProp& out) const;
    QString GetProjectFileName() const;
    BOOL GetPLCModel(QString& out) const;
    QString GetFilePathByType(int type) const;
    BOOL GetProjectFilePath(int fileId, QString& out) const;
    BOOL FindFileIdByPath(const QString& path, int& id) const;
    void GetProgramCounts(int& subs, int& ints, int& maxSubs, int& maxInts) const;
    int GetMonitorTableCount() const;
    BOOL HasEncryptedProgram() const;
    void SetProjectModified(BOOL flag);
    int AddProjectFile(int kind, int fileType, BOOL open);
    void RemoveProjectFile(int fileId);
    CDocument* OpenProjectFile(int fileId, int type = 0xFFFF);
    CDocument* FindDocumentById(int fileId) const;
    // Open documents of every template.
    QList<CDocument*> GetOpenDocuments() const;
    bool AnyDocumentModified() const;

signals:
    void recentProjectsChanged();
    // The project pane shows the project anew (opened, saved, records changed).
    void projectPaneReset();
    // No project is open any more: trees cleared, the frame title updated.
    void projectClosed();

protected:
    void CreateDocTemplates();
    void LoadRecentProjects();
    void SaveRecentProjects() const;

    UINT m_nAppLook = 32986;
    CProjCenter* m_pProjCenter = nullptr;
    CDataManageCenter* m_pDataCenter = nullptr;
    IProjectRecords* m_pRecords = nullptr;
    std::array<CDocTemplate*, 15> m_templates{};
    std::vector<std::unique_ptr<CDocTemplate>> m_ownedTemplates;
    QStringList m_ilOperandWords;
    QStringList m_recent;
    QString m_strCurrentProjectPath;
    QString m_strHelpFilePath;
    CMainFrameServices* m_pMainFrame = nullptr;
    OpenProjectHandler m_openProject;
    tagBoundModel m_boundModel;
    bool m_bModelBound = false;
    void WireProjectCentre();
    void RegisterProjectCommands();
    int m_nStartupFailure = 1;
    bool m_bInitialised = false;
};

// The single application object (null before it is constructed and after it is destroyed).
CStrovikApp* AfxGetApp();
