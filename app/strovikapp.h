#pragma once
// The application object of the environment: start-up and shutdown, the document templates,
// the open project and everything bound to it, the recent projects, visual style and help.
#include "app/project/filerecord.h"
#include "platform/core/commands.h"
#include "platform/core/services.h"
#include "platform/core/wintypes.h"
#include "resources/quillet_ids.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CDocument;
class CDocTemplate;
class CMainFrameServices;
class CProjCenter;
class CDataManageCenter;
class CProjPropertyModel;
class CProjectFileServices;
class CProjectSession;
class CDiskWatch;
class CModelBinding;
class CFaultCodeTable;
class CGVTSymbolSource;
class CLVTList;
class CKeyWord;
class IHardwareQueryer;
class IInstructionQueryer;
class ICompileExecuter;
class QMenu;
struct tagFileProp;
struct tagSysBlockInfo;
struct tagEtherCATCfg;

class CHelpWindow;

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
    CDocument* OpenProject(const QString& path);

    // Visual style (32984-32988; 0 keeps the style as it is).
    void SetAppLook(UINT styleId);
    UINT GetAppLook() const { return m_nAppLook; }
    // Help file by the language selected for the next start.
    void SetHelpFileByLanguage();
    // The help folder of the interface language (help/2052 or help/1033 beside the program).
    QString GetHelpFilePath() const { return m_strHelpFilePath; }
    // Opens the help window at the keyword's page, at the index with the word when it is unknown,
    // or at the contents without a keyword.
    void ShowHelp(const QString& keyword = {});
    CHelpWindow* GetHelpWindow() const { return m_pHelpWindow.get(); }
    static UINT MapDialogHelpID(UINT templateId);

    // Recent projects (four entries, newest first).
    QStringList GetRecentProjects() const { return m_recent; }
    // Reads the list again as stored (another window of the program may have changed it).
    void RefreshRecentProjects();
    void AddToRecentProjects(const QString& path);
    void RemoveFromRecentProjects(int index);
    BOOL OnOpenRecentProject(UINT commandId);
    void UpdateRecentProjectMenu(CCmdUI& ui) const;

    // The interfaces higher modules provide to the lower ones (appservices.h, framesvc.h and
    // the frame host of the document templates); see docs/architecture.md.
    CServiceRegistry& Services() { return m_services; }

    // Main window: made at start-up by the registered IMainFrameFactory; it provides
    // CMainFrameServices while it exists (null before and after).
    CMainFrameServices* GetMainFrame() const;
    void SetMainFrame(CMainFrameServices* frame);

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

    // The project session (projectsession.h does the work).
    BOOL NewProject(int mode, const QString& modelName, int defaultEditor);
    // The steps of NewProject for a command that asks more before anything changes (the upload):
    // the questions, the making (beside a project it replaces), and the end (projectsession.h).
    bool AskNewProject(CProjPropertyModel& dlg);
    BOOL MakeNewProject(const CProjPropertyModel& dlg);
    BOOL FinishNewProject();
    void DropNewProject(BOOL clearMessages, bool keepFolder);
    CDocument* OnOpenProject();
    void CloseProject(BOOL keepPort, BOOL clearMessages);
    BOOL OnCloseProject();
    BOOL QuerySaveProject();
    BOOL SaveProject(BOOL saveAs);
    BOOL SaveCurrentProject();
    // Before a compile: saves what changed; an unchanged project is compiled as its files hold it.
    BOOL SaveProjectToCompile();
    BOOL SaveProjectFile();
    // Writes the system block's file (what the configuration's documents save).
    BOOL SaveConfiguration();
    BOOL ImportProject();
    void RebuildCrossReference();
    // The way out of the program. The main window calls it when it is asked to close, before it
    // closes anything and before ExitInstance: a modified project is offered for saving (Yes
    // saves, No discards, Cancel keeps the window open). FALSE means the user stays and the
    // window must not close; TRUE means the program may end (the project is left as it is on
    // disk; ExitInstance does not ask again).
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

    // What the bound model's hardware queryer told when the model was bound.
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
    // Binds the model library (strovikapp_model.cpp): queryers, verifiers, IL operand words,
    // capability values. When the library cannot be bound FALSE is returned and the earlier
    // binding stays as it was.
    BOOL CreateModelQueryers(const QString& libraryPath);
    void ReleaseModelQueryers();
    const tagBoundModel* GetBoundModel() const { return m_bModelBound ? &m_boundModel : nullptr; }
    CModelBinding* GetModelBinding() const { return m_pBinding.get(); }
    // The bound model's queryers and verifiers; null while no model is bound. The verifiers are
    // made on first use and released with the binding.
    IHardwareQueryer* GetHardwareQueryer() const;
    IInstructionQueryer* GetInstructionQueryer() const;
    ICompileExecuter* GetILVerifier();
    ICompileExecuter* GetDBVerifier();
    // The keyword list of the bound model (names no variable may take), also provided in the
    // registry as IKeyWordSource; null unbound or when it cannot be loaded.
    CKeyWord* GetKeyWord();
    // The local variables the IL verifier checks "#" operands against (null: those of the active
    // program window); returns the ones set before. CProgramVerifier sets them for one program.
    const CLVTList* SetVerifierLocals(const CLVTList* locals);
    // Crypt support of a model library (its "CryptSupport" capability); FALSE when the library
    // cannot be read. The project property dialog checks a new model with it.
    static bool ProbeModelCryptSupport(const QString& libraryPath, int& cryptSupport);

    // The fault-code table of the configuration folder, read once at start-up in the applied
    // language (a missing file leaves it empty).
    BOOL LoadFaultCodes();
    QString GetFaultTypeName(WORD code) const;
    void LookupFaultCode(QString& code, QString& stepPrefix, QString& description, QString& detail) const;
    const CFaultCodeTable& GetFaultCodeTable() const { return *m_pFaultCodes; }
    // Refills the data centre's system element list from the bound model's list.
    void LoadSysElemList();

    // The project property dialog and the password prompt through the registered
    // IProjectPrompts (the application's windows unless a test registered its answers); false
    // when cancelled or when none is registered.
    bool RunProjProperty(CProjPropertyModel& model);
    bool AskPassword(const QString& word, QString& typed);

    // Project file services (projectfileservices.h does the work).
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
    // Closes the document of a project file without asking and its window; it is no open
    // document any more from here on (the object itself goes at the next turn of the loop).
    void CloseProjectDocument(int fileId);
    // The fixed title of a document opened by type alone (11, 12, 14); empty for other types.
    static QString GetTypeDocumentTitle(int type);
    BOOL OpenProgram(const QString& path);
    // Opens the program and places the cursor: line a (IL, data block), cell (a, b) (ladder),
    // element (c, d) and its inner cell (a, b) (SFC). The views place themselves through the
    // registered IProgramPositioner; without one the program is only opened.
    BOOL OpenProgramAt(const QString& path, int a, int b, int c, int d);
    // Opens every IL and ladder program in which the controller's step exists (IL at its line,
    // ladder at its cell). The compiler's step map finds the places (IStepLocator).
    void GotoProgramStep(int step);
    // The record's kind (3 for an unknown id); the icon resource of kinds 0-2 (359-361) when asked.
    int GetProgramKind(int fileId, UINT* iconId = nullptr) const;

    // The monitor-table menu of the editors: one entry per element monitor table, commands
    // 33074-33081 for the first eight (the rest carry no command). The caller owns the menu.
    static constexpr int nMonitorMenuSlots = 20;
    static constexpr UINT nFirstMonitorCommand = ID_ADD_TO_MONITOR_FIRST;
    static constexpr int nMonitorCommands = 8;
    QMenu* BuildMonitorTableMenu(QMenu* parent = nullptr);
    // The file id of a monitor-table command (0xFFFF when no slot holds it).
    int GetMonitorSlotFile(UINT commandId) const;
    // An open table takes the element through the registered IMonitorTableEditor; else the
    // table's file is written.
    void AddToMonitorTable(UINT commandId, const QString& elemName, quint32 dataType);

    // Configuration dialogs on the system block (strovikapp_config.cpp). Each computes whether
    // the record may be changed (neither online modification nor monitoring) and runs the editor
    // its module registers (ISystemBlockEditor, IMotionMasterEditor, ICamEditors); without one
    // the user is told that the function is not available yet.
    BOOL OpenSystemBlockDlg(int page);
    int OpenCamSettingsSheet();
    BOOL OpenMotionMasterDlg();
    // The motion-slave sheet on record slave (0-31) of the system block, with the description
    // of its key from GetESIMap: 1 when it closed with OK, 0 otherwise (no such record, no
    // system block, no editor). No command opens it yet.
    int EditMotionSlave(UINT slave, const QString& caption);
    // The device descriptions by key (vendor id: the vendor's first file in the library's
    // search order, its first device), read from the description folders on first use.
    using EsiDescriptionMap = std::map<std::uint32_t, std::shared_ptr<const tagEtherCATCfg>>;
    const EsiDescriptionMap& GetESIMap();
    static EsiDescriptionMap LoadESIMap(const QStringList& folders);
    int OpenCamEditor(int channel);
    WORD GetCamType(int channel) const;
    bool IsSystemBlockEditable() const;
    // Which cam record a channel addresses and which editor it takes.
    enum CamRecord { emCamNone, emCamVariable, emCamFixed, emCamGraph };
    enum CamEditor { emCamEditorNone, emCamElectronic, emCamFlyCut, emCamFollowCut, emCamGraphEditor };
    static CamRecord GetCamRecordKind(int camModelSupport, int camNumSupport);
    static CamEditor GetCamEditorFor(CamRecord record, WORD type);
    // Open documents of every template.
    QList<CDocument*> GetOpenDocuments() const;
    bool AnyDocumentModified() const;

signals:
    // A document that is already open was asked for: its window comes to the front.
    void activateDocument(CDocument* doc);
    // A document was opened for a project file: the active child takes the file's icon.
    void documentOpened(CDocument* doc, int fileId);
    // The EtherCAT master settings changed: the axis and axis-group documents show them anew.
    void axisDocumentsChanged();
    void recentProjectsChanged();
    // The project pane shows the project anew (opened, saved, records changed).
    void projectPaneReset();
    // One record changed (a program's notes after an edit): the pane shows that record anew.
    void projectFileChanged(int fileId);
    // The open project is about to close (its documents still open): what watches it stops.
    void projectClosing();
    // No project is open any more: trees cleared, the frame title updated.
    void projectClosed();

protected:
    void CreateDocTemplates();
    void LoadRecentProjects();
    void SaveRecentProjects() const;

    CServiceRegistry m_services;
    UINT m_nAppLook = ID_APP_LOOK_OFFICE_2003;
    CProjCenter* m_pProjCenter = nullptr;
    CDataManageCenter* m_pDataCenter = nullptr;
    IProjectRecords* m_pRecords = nullptr;
    std::array<CDocTemplate*, 15> m_templates{};
    std::vector<std::unique_ptr<CDocTemplate>> m_ownedTemplates;
    QStringList m_ilOperandWords;
    QStringList m_recent;
    QString m_strCurrentProjectPath;
    QString m_strHelpFilePath;
    std::unique_ptr<CHelpWindow> m_pHelpWindow;
    tagBoundModel m_boundModel;
    bool m_bModelBound = false;
    std::unique_ptr<CModelBinding> m_pBinding;
    std::unique_ptr<CGVTSymbolSource> m_pSymbols;
    std::unique_ptr<CFaultCodeTable> m_pFaultCodes;
    std::unique_ptr<EsiDescriptionMap> m_pEsiMap;
    // The parts that do the project work on the state above.
    friend class CProjectSession;
    friend class CProjectFileServices;
    std::unique_ptr<CProjectSession> m_pSession;
    std::unique_ptr<CProjectFileServices> m_pFileServices;
    std::unique_ptr<CDiskWatch> m_pDiskWatch;
    void WireProjectCentre();
    // What a project centre asks of the application (the bound model's limits, the password).
    void SetProjectEnvironment(CProjCenter& centre);
    // Gives the data centre the bound model's queryer and capability values.
    void BindDataCentre();
    void RegisterProjectCommands();
    int m_nStartupFailure = 1;
    bool m_bInitialised = false;
};

// The single application object (null before it is constructed and after it is destroyed).
CStrovikApp* AfxGetApp();

// Provides the application's own services to the modules above it (IProjectService,
// IQueryerService, IFrameHooks: platform/core/services.h); quillet/main.cpp calls it with the
// other registrations.
void g_RegisterAppServices(CStrovikApp& app);

// The provider of I registered with the application; null when none is (or no application).
template <class I>
I* AfxGetService()
{
    CStrovikApp* app = AfxGetApp();
    return app ? app->Services().Get<I>() : nullptr;
}
