#pragma once
// The main window of the environment: menu bar, seven toolbars, status bar, the project,
// instruction and output panes, and the MDI area with one tabbed child window per document.
// It keeps the online state the editors and dialogs read (monitoring, online modification,
// pending task), serves the documents as a group (zoom, addressing, insert mode, find sheet)
// and closes the program in the order the online state needs.
#include "app/framesvc.h"
#include "mainframe/usbwatch.h"
#include "mainframe/compilerecord.h"
#include "extlib/gorlen/commtypes.h"
#include "mainframe/framerules.h"
#include "mainframe/framesettings.h"
#include "mainframe/monitorpanes.h"
#include "mainframe/customizedlg.h"
#include "mainframe/toolbarset.h"
#include "mainframe/uploadreport.h"
#include "platform/widgets/docview.h"
#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class CMdiTabGroups;
class QMdiSubWindow;
class QDockWidget;
class QToolBar;
class QLabel;
class QAction;
class QMenu;
class QDialog;
class QTimer;
class CCommandActions;
class CChildFrame;
class CMDIDocBase;
class CZoomComboButton;
class CDialProcessDlg;
class CFrameModem;
class CLVTList;
class ICompileExecuter;
class CDataManageCenter;
class CFindReplaceDlg;
class CFindReplaceModel;
class CTransferPlan;
class CDebugNewDlg;
struct tagGCMInfo;
struct tagTransferTraits;
class CProjPropertyModel;
struct tagStagedUpload;

class CMainFrame : public QMainWindow, public CMainFrameServices, public CFrameHost {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // CMainFrameServices
    QWidget* GetWindow() override { return this; }
    CDocument* GetActiveDocument() const override;
    BOOL FocusActiveChild() override;
    bool IsMonitoring() const override { return m_nMonitoring != 0; }
    bool IsOnlineModify() const override { return m_nOnlineModify != 0; }
    bool IsCommBusy() const override { return m_nPendingTask != 0; }
    bool IsConversionInProgress() const override { return m_bConverting; }
    void LoadNoProjectMenu() override;
    void CloseDocWindow(int fileId) override;
    void RedrawAll() override;
    bool GetFindRequest(tagFindRequest& out) const override;
    void MoveFindSheetOff(const QPoint& screenPoint) override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // CFrameHost
    QWidget* AddDocumentWindow(CDocTemplate* tmpl, CDocument* doc, CView* view) override;
    void CloseDocumentWindows(CDocument* doc) override;
    void SetDocumentWindowTitle(CDocument* doc, const QString& title) override;

    // The document area: its tab groups and their windows.
    CMdiTabGroups* GetTabGroups() const { return m_pMdiArea; }
    // Puts menu resource menuId of the current language into the menu bar.
    void InstallMenu(UINT menuId);
    UINT GetMenuId() const { return m_nMenuId; }
    CCommandRouter& Router() { return m_router; }
    CCommandActions* Actions() const { return m_pActions; }
    // Active child window and its view.
    CChildFrame* GetActiveChild() const;
    // The document window in front: the active one, else the current tab of the area.
    QMdiSubWindow* FrontSubWindow() const;
    CView* GetActiveView() const;
    // The view of a pane (the output pane's quick monitor page) holding the keyboard focus, or null.
    CView* FocusedPaneView() const;
    // The widget the user's keys go to: the one with the focus, or, while a menu opened by its
    // Alt letter holds the keyboard, the one it gives the keyboard back to when it closes.
    QWidget* WorkFocus() const;
    // Whether the widget with the focus keeps a command's key: it is in this window or one it
    // owns but outside the document's window in front, and the command would act on that
    // document (its view, document or child frame handles it, or it is the frame's find,
    // replace, go-to or insert/overwrite on the document).
    bool KeyStaysWithFocus(QWidget* focus, UINT id) const;

    // Bars, panes and status panes by control / indicator id.
    QToolBar* GetToolBar(UINT id) const;
    QDockWidget* GetPane(UINT id) const;
    QLabel* GetStatusPane(UINT id) const;
    void SetStatusPaneText(UINT id, const QString& text);
    // The zoom combo box; null while no toolbar holds it.
    CZoomComboButton* GetZoomCombo() const;
    // The message pane's text while no prompt shows: the project's model and the PC link.
    QString StatusInfoText() const;
    // Shows the model and link in the message pane, the window widened to hold them whole.
    void ShowStatusInfo(const QString& text);
    QLabel* GetStatusInfo() const { return m_pStatusInfo; }
    // Puts the recent projects ("&1 path" …) where the recent-project item of a menu stands.
    void FillRecentProjects(QMenu* menu);
    // On a first start (no saved layout) widens the side panes to their trees' texts, once.
    void FitPanesToTheirTexts();
    QStringList ToolBarIds() const;

    // State of the command table, taken from the flags, the project and the active child.
    tagFrameState GetFrameState() const;
    // Refreshes toolbars and status panes from the update rules (the idle update).
    void UpdateCommandUI();
    // Greyed commands say why in their prompt and tip when monitoring or online modification
    // greys them; the prompt an action has when enabled.
    void ExplainGreyedCommands();
    // Why a command is greyed by monitoring or online modification alone; empty otherwise.
    static QString GreyedByModeText(const tagFrameCommand& c, const tagFrameState& s);
    // Why the command of a key typed is greyed: another command runs, monitoring, online
    // modification; empty for other causes. OnGreyedKey shows it as a notice.
    QString WhyKeyIsGreyed(UINT id) const;
    void OnGreyedKey(UINT id);
    UINT m_nGreyedKeyNotice = 0;  // the command a notice says is greyed
    static QString EnabledPrompt(const QAction* a);
    // The prompt saying why the action is greyed (empty when it is not greyed for a reason).
    static QString GreyedPrompt(const QAction* a);

    // State accessors of the online operations.
    BOOL IsInsertMode() const { return m_bInsertMode; }
    CForceTable* GetForceTable() { return &m_ForceTable; }
    CGDIItems* GetGDIItems() { return &m_GDIItems; }
    CMonitElemBuffer* GetMonitElemBuffer() { return m_pMonitBuffer.get(); }
    // The find sheet's window (null while it is closed) and its state (lives with the frame).
    CFindReplaceDlg* GetFindReplaceSheet() const;
    CFindReplaceModel* GetFindReplaceModel() const { return m_pFindModel.get(); }
    void SetMonitorPaused(BOOL paused) override { m_bMonitorPaused = paused; }
    BOOL IsMonitorPaused() const { return m_bMonitorPaused; }
    const tagSerialInfo& GetSerialInfo() const { return m_SerialInfo; }
    EnumInterfaceType GetInterface() const { return m_nInterface; }
    EnumProtocalType GetProtocal() const { return m_nProtocal; }
    CDialProcessDlg* GetDialProcessDlg() const;
    CFrameModem* GetModem() const { return m_pModem.get(); }
    // Status pane 1: the modem picture and "MODEM已连接" while a modem link is up.
    void SetModemPane(bool up);

    // An end of the program asked for from outside (SIGTERM): the menus and dialogs in front end
    // as their close box ends them, then the window closes as when the user closes it (open
    // edits committed, questions asked); then `closed` runs (not when the user kept the window
    // open).
    void CloseWhenFree(std::function<void()> closed = {});

    // Start-up steps of the settings (run by the constructor; public for the tests).
    QStringList EnsureDefaultSettings();
    void ApplyDisplayAndLinkSettings();
    void OnUpdateFrameTitle();

    // Document-window services.
    QList<CChildFrame*> GetAllChildFrames() const;
    // The windows shown in front: in tabbed windows the current tab, otherwise every window
    // that is not minimised.
    QList<CChildFrame*> GetShownChildFrames() const;
    CChildFrame* FindChildByDocId(int id) const;
    CMDIDocBase* GetOpenDocument(int id) const;
    void RenameDocWindow(int id, const QString& path) override;
    void SwapDocIds(int a, int b) override;
    void RefreshDocWindows(int first, int last, int skipId) override;
    BOOL GotoLDRow(int row) override;
    BOOL SaveModifiedDoc(int id);
    BOOL SaveAllModified();
    // Asks for each modified open document whether to save it (the documents' own question);
    // FALSE as soon as the user cancels one.
    BOOL AskToSaveModified();
    void NotifyLDDocs(int value);
    CLVTList* GetDocLocalVars(int id) const override;
    void GetOpenProgramNames(QStringList& names, BOOL activeOnly) const;
    BOOL IsActiveFileUnprotected() const;
    void RefreshAllLDDocs();
    void RefreshAxisDocs(int skipId);
    void RefreshAxisGroupDocs();
    void CloseAllDocuments();
    // Closes the document windows (all but the active one with keepActive) once every changed
    // document was asked about and the ones to keep were saved; FALSE, with every window open,
    // when the user cancelled a question or a save failed.
    BOOL CloseDocuments(BOOL keepActive);
    // The same for the windows given (the window manager's choice).
    bool CloseChildFrames(const QList<CChildFrame*>& frames);
    // The save questions of the documents, all asked before any is carried out: false when one
    // was cancelled or a save failed; else those saved are saved and the others marked unchanged.
    bool SettleDocumentChanges(const QList<CDocument*>& documents);
    BOOL InsertToActiveDoc(const QString& text);
    void DropOnActiveDoc(const QString& text, int x, int y);
    BOOL DragOverActiveDoc(const QString& text, int x, int y);
    void ShowOutputBar(bool show);
    void ShowInstructionBar() override;
    void ResetProjectPane();
    void SyncInstructionBar(bool force);
    void ClearTrees();
    // Selects (or only finds, with select FALSE) the program's node in the project tree; FALSE
    // when the tree has no node of that file.
    BOOL SelectProgramInWorkspace(int fileId, BOOL select);
    void RefreshEtherCATNodes();
    void OnChildActivate(CDocument* doc);
    void SetActiveChildIcon();
    bool CommitActiveEdit() override;
    // Enters the field that has the keys (a name being typed in the project tree too) before a
    // command moves them to another document or closes one; false when it refused its text (its
    // box said why) and the command ends there. Texts kept in windows behind wait for theirs.
    bool CommitFocusedField();

    // View and project commands.
    void OnZoom(UINT id);
    void OnZoomCombo();
    void OnShowSymbol();
    BOOL ToggleInsertMode(BOOL redraw);
    void ShowFindSheet(int page, const QString& text);
    // The find sheet's command over every program of the project (its "all programs" scope).
    void RunProjectSearch(int command);
    // The find-in-project dialog.
    void OnFindInProject();
    void OnOpenContainingFolder();
    void OnOptions();
    // The sampling monitor, the axis path monitor and the power-supply calculator.
    void OnStartTool(UINT id);
    // The temperature-module wizard plug-in (mainframe/qellaunch.cpp).
    void OnQelWizard();
    // Where the Tools menu finds its programs and how it starts them (tests record the start).
    void SetToolStarter(const QString& folder, std::function<bool(const QString&, const QStringList&)> start);
    void ChangePlcType();
    // Link settings (the link settings and serial port commands) and disconnect.
    void OnCommSettings();
    void OnDisconnect();
    // Writes the frame's link into the settings store and keeps it on disk at once, where the
    // monitor programs started from the Tools menu read it.
    void KeepLinkSettings();

    // Online operations called in the closing sequence (tests record them). Defaults: the
    // monitoring stops; leaving online modification asks the controller.
    std::function<void()> m_fnStopMonitoring;
    std::function<long()> m_fnLeaveOnlineModify;

    // Run-time state.
    int m_nMonitoring = 0;
    int m_nOnlineModify = 0;
    int m_nPendingTask = 0;
    BOOL m_bPromptOpen = FALSE;
    QMap<int, QByteArray> m_onlineBaseline;  // program file id -> its bytes
    bool m_bOnlineDownloaded = false;        // the last download in online modification went through
    // A transfer's progress window is open: a lost controller state waits for it to close.
    bool m_bTransferOpen = false;
    bool m_bStateAfterTransfer = false;  // such a state came: m_nStateAfterTransfer
    LPARAM m_nStateAfterTransfer = 0;
    bool m_bLeavingOnline = false;
    BOOL m_bWatchListChanged = FALSE;
    BOOL m_bMonitorTimers = FALSE;
    BOOL m_bMonitorPaused = FALSE;
    BOOL m_bInsertMode = FALSE;  // the ladder starts in overwrite mode
    bool m_bConverting = false;
    int m_nConvertSource = 0;
    // Set by the output pane while it adds a line; a close request then is dropped.
    bool m_bOutputBusy = false;
    // Why a greyed menu item under the pointer is greyed, while the status line shows it.
    QString m_strGreyedPrompt;
    // Some command may still show why it was greyed (the texts go back once the cause ends).
    bool m_bGreyedExplained = false;

    // Reports that a function is not part of this build.
    static void ReportNotAvailable(UINT id);

    // Compiling and converting (compilecmds.cpp). The commands set the pending task, start the
    // compiler library's worker and return; its completion message continues the task.
    void OnCompile();
    void OnCompileAll();
    // Compiles the whole project; note, when given, stands on the compile page under its header.
    void CompileProject(const QString& note = {});
    void ConvertProgramLanguage(int target);
    LRESULT OnCompileDone(WPARAM option, LPARAM failed);
    LRESULT OnConvertDone(WPARAM failed, LPARAM);
    // What a compile continues with for the download, monitoring, compare, executable package
    // and upload; each part fills its own road (until then it says it is not available).
    virtual void StartDownload();
    virtual void BeginMonitoring();
    virtual BOOL CheckPlcProgram();
    // The program compare of the menu: every part a download sends against the controller's, the
    // parts that differ named.
    virtual void ComparePlcProgram();
    // The models of the controller and of the project when they differ, in words; empty otherwise.
    QString OtherModelNote() const;
    virtual void WritePackage();
    virtual void LoadUploadedProject();

    // The project as a compile record is held against it: folder, model, identity, inputs.
    compilerecord::tagProjectNow ProjectNow() const;
    // What "Release" holds for the project (docs: mainframe/compilerecord.h).
    compilerecord::tagExamined ExamineRelease() const;
    // Download, program compare and the executable package (transfercmds.cpp, packagecmds.cpp).
    void OnDownload();
    BOOL ReadPlcModel(QString& model, tagGCMInfo* info);
    // The question whether a running controller may be stopped, for a download or a clear (it is
    // stopped right before the work, once every other question is answered); false when the
    // state could not be read or the user declined.
    bool AskToStopForDownload(const QString& operation = QString());
    // The controller is stopped (asking first when ask) / running; FALSE when it is not.
    BOOL ConfirmStopPlc(BOOL ask);
    BOOL ConfirmRunPlc();
    // The controller's password check of the transfer dialogs: kind 0 download, 1 upload. The
    // password entered is remembered for the program run. told: set when a box already named why
    // the check failed (the user who cancelled the prompt was told nothing).
    BOOL CheckControllerPassword(int kind, BOOL askAgainOnFailure, bool* told = nullptr);
    BOOL CheckDownloadPassword();
    void OnRun();
    void OnCompare();
    void OnGeneratePackage();
    void OnDownloadPackage();
    BOOL AskPackagePath(BOOL open, QString& path);
    // Reads a package for the controller of modelCode into folder (a private temporary one).
    BOOL ExtractPackage(int modelCode, const QString& folder, BOOL& solidify, BOOL& hasGvt);
    // 1 when the connected controller reads the system block in its earlier form.
    int m_nLegacySysBlock = 0;
    // The download under way stopped the running controller for the user.
    bool m_bStoppedForDownload = false;
    // Ends the download task. When it stopped the controller and nothing it sent took effect,
    // the communication page says so and the user is offered to put the controller back into RUN.
    void EndDownloadUnchanged();

    // ---- Monitoring and online modification (mainfrm_monitor.cpp, onlinemod.cpp) ----------
    // The monitoring cycle: F9 toggles; the start compares the program with the controller's and
    // reads its forced elements. Timer 1 (100 ms) asks for the values of one watch list of
    // everything visible, never while the previous request is unanswered; timer 2 (150 ms)
    // hands the values to the documents and the status panes; timer 3 (4 s) polls the run state
    // while monitoring or online modification is on. Results come back as posted messages.
    void OnMonitor();
    void StartMonitoring();
    void StopMonitoring();
    void CollectWatchElements();
    void AddStatusRegisters();
    void ShowStatusRegisters();
    void ResetStatusPanes();
    // The run-state pane: what the controller reported at the last read, nothing (no project,
    // no read, a read without an answer) or unknown after a command that got no answer. While
    // it is unknown the state poll reads the state again until the link answers.
    void ShowRunState(ERunShown shown);
    // A read of the state got no answer: the pane claims nothing (it stays unknown while a
    // command's outcome is still being read).
    void ShowRunStateUnanswered();
    // The link or the project changed: nothing read before is claimed any longer.
    void ForgetRunState();
    ERunShown RunStateShown() const { return m_runShown; }
    bool IsRereadingRunState() const { return m_bRereadRunState; }
    void SetDocsMonitorMode(BOOL on);
    void PushWatchValues();
    void PollPlcState();
    LRESULT OnCommResult(WPARAM result, LPARAM command);
    LRESULT OnPlcState(WPARAM result, LPARAM state);
    // The controller's program check on the state poll while monitoring: another program in the
    // controller (another window or computer downloaded one) ends monitoring with a message.
    LRESULT OnProgramCheck(WPARAM result, LPARAM crc);
    // Shows a status pane's text with its state picture (0 none, 336 good, 337 bad).
    void SetStatusPane(UINT id, const QString& text, int bitmap);
    // What the cycle did since monitoring started: value reads answered, elements they carried,
    // timer-1 ticks that found the previous request unanswered.
    struct tagMonitorCounters {
        qint64 reads = 0;
        qint64 elements = 0;
        qint64 busyTicks = 0;
    };
    const tagMonitorCounters& MonitorCounters() const { return m_monitorCounters; }
    int PendingWatchRequests() const { return m_nWatchRequests; }
    // Online modification (command 32899): entering runs the controller and sends 110, leaving
    // offers the solidify command 129 and sends 131.
    void OnOnlineModify();
    void SetOnlineModify(BOOL on);
    void SolidifyProgram();
    void ApplyOnlineModifyToActiveDoc();
    void LeaveOnlineModifyOnStop();
    // The programs as the controller runs them while online modification is on: taken when the
    // mode starts and after each download in it. An edit not downloaded yet is a program whose
    // file or open document differs from them; leaving the mode with one offers to download it
    // or to take it back.
    void RememberOnlineBaseline();
    QList<int> OnlineEditsNotDownloaded() const;
    // closing: the program is being closed (the question says so, and a program taken back is
    // not opened again).
    bool ResolveOnlineEdits(bool closing = false);
    void TakeBackOnlineEdits(const QList<int>& ids, bool reopen = true);
    // Operating commands of the controller (mainfrm_plccmds.cpp).
    void OnStopPlc();
    void OnResetPlc();
    // One of the destructive operations (format, default configuration, clearing elements,
    // program or data block): the Modbus refusal, the stop, the question and the confirmation code.
    void OnClearPlc(UINT id);
    // Upload into a new project (uploadcmds.cpp).
    void OnUpload();
    // Deletes the files (not the folders) of the project's "\Temp" folder.
    void ClearTempFolder();
    // An upload that ended before its project was made: what it made for it goes (the files
    // received, a folder the project dialog made); nothing else changed.
    void AbandonUpload(CProjPropertyModel& project, const QString& received);
    // The end of an upload's back-translation, which ran in the upload's hidden folder: the new
    // project made from it and loaded, or, when it failed, what the upload made goes and one box
    // says why; the open project is left as it was until the new one is made.
    void EndStagedUpload(bool translated);
    std::shared_ptr<tagStagedUpload> m_pStagedUpload;
    // Set from the upload dialog when the transfer starts; read when the project is loaded.
    int m_nProgramUploaded = 0;
    // What the running upload takes and what it does not, for its end on the compile page.
    tagUploadOutlook m_uploadOutlook;
    // ---- Write and force of elements (forceresult.cpp) ----
    // WM_FORCE_RESULT: keeps the force table in step with the controller and reports the outcome
    // with the element names on the communication page.
    LRESULT OnForceResult(WPARAM wParam, LPARAM lParam);
    // The element names of a map joined by "," (octal X/Y numbering again with bToOctal; the
    // symbols of the global variable table instead with the setting "bShowSymbol").
    QString FormatElemList(const CSoftAddrMap* map, BOOL bToOctal) const;
    void AddForcedElems(const CSoftAddrMap& map);
    void RemoveForcedElems(const CSoftAddrMap& map);
    // Reads the controller's forced elements into the force table (the start of monitoring);
    // FALSE after reporting a failed read.
    BOOL ReadForceTable();
    // Cancels every force in the controller and empties the force table on success.
    void UnforceAll();
    // The modeless set-element dialog: (re)created for the elements, shown centred; at most one.
    void ShowSetElementDlg(int nMode, const CSoftAddrMap* elems);
    CDebugNewDlg* GetSetElementDlg() const;
    void DestroySetElementDlg();

    // ---- Toolbars and their customization (mainfrm_toolbars.cpp) ----
    // The toolbars as the user arranged them (stored in the settings store after every change).
    const CToolbarSet& GetToolbarSet() const { return m_toolbarSet; }
    // The toolbars follow a changed set: user toolbars come and go, buttons are laid anew.
    void ApplyToolbarSet(const CToolbarSet& set);
    // The commands the customization offers, by category: the popups of the program menu.
    std::vector<tagCommandCategory> CommandCategories() const;
    // View > Toolbars > Customize.
    void OnCustomize();
    CCustomizeDlg* GetCustomizeDlg() const { return m_pCustomize; }
    // The toolbars popup: the program's toolbars, the user toolbars that exist, Customize.
    void FillToolbarMenu(QMenu* menu);
    QMenu* createPopupMenu() override;

    // ---- Document tabs and tab groups (mainfrm_tabs.cpp) ----
    // The tab menu of the active window: menu 247, or menu 133 for a tab let go over the
    // document area, with only the tab-group items the groups allow. The caller owns it.
    QMenu* BuildTabMenu(bool dropping);
    void ShowTabMenu(const QPoint& globalPos, bool dropping);

private:
    QPointer<CDebugNewDlg> m_pSetElementDlg;
    void RegisterTabCommands();
    void LoadToolbarSet();
    void SaveToolbarSet() const;
    QToolBar* MakeToolBar(UINT id);
    void FillToolBar(QToolBar* bar, const tagToolbarSpec& spec);
    void HookToolbarMenus();
    bool DropOnToolBar(QToolBar* bar, QEvent* e);
    CToolbarSet m_toolbarSet;
    QPointer<CCustomizeDlg> m_pCustomize;
    void FillTabState(tagFrameState& s) const;

public slots:
    void ActivateDocumentWindow(CDocument* doc);

protected:
    void closeEvent(QCloseEvent* e) override;
    // F1 that no window inside took (no project open, a pane without a topic): the contents.
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Tab and Shift+Tab leaving a docked pane give the keys to the document in front.
    bool focusNextPrevChild(bool next) override;

private:
    void CreateToolBars();
    void CreateStatusBar();
    void CreatePanes();
    void RegisterCommands();
    void SetUpRouting();
    void RegisterCompileCommands();
    void RegisterTransferCommands();
    void RegisterPlcCommands();
    tagTransferTraits TransferTraits() const;
    // The progress window of a transfer: IDOK when it all went through. unchanged: a download
    // that did not go through left the controller holding what it held before.
    int RunTransfer(const CTransferPlan& plan, bool* unchanged = nullptr);
    bool IsCompileStale() const;
    // Why the files in "Release" are not this project's own, in a sentence; empty when they are.
    static QString ForeignReleaseText(const compilerecord::tagExamined& e, const QString& model);
    void PrepareCompilePage();
    void WriteCompileHeader();
    // A compile that did not start because the save before it failed: said on the compile page.
    void SayNoCompileRan();
    CDataManageCenter* HandQueryersToDataCentre();
    // A compile ended: the record of what it made goes beside the files it wrote.
    void RecordCompile(int option, bool ok);
    void StartCompileJob(ICompileExecuter* job);
    void ReleaseCompileJob();
    void CancelCompileJob();
    void OnActiveChildChanged(QMdiSubWindow* w);
    void ToggleBar(UINT id);
    // The project pane's and the output pane's command (menu item, toolbar button, shortcut): a
    // hidden pane shows with the keys in it, a shown one takes the keys, and one that has them
    // hides and hands them back to the document in front.
    void ReachPane(UINT id);
    // The widget of a pane that takes its keys (the tree, the output page in front).
    QWidget* PaneKeyWidget(UINT id) const;
    // Window → 窗口管理: the list of the open windows, to activate, save or close them.
    void OnWindowManager();
    void UpdateMenuForActiveChild();
    void SaveWorkspaceState();
    void RestoreWorkspaceState();
    // Notes in the layout that the side panes were fitted to their names in this language.
    void RememberPanesFitted();
    // Fits the panes again at the window's full size when they were fitted before it had it.
    void RefitPanesWhenSized();
    // The layout (panes, toolbars, the window's place) is saved whenever it changes, so that an
    // end without a close keeps it too (mainframe/mainfrm_layout.cpp).
    void WatchLayout();
    bool m_bCloseAsked = false;  // a close waits for the dialog in front
    bool m_bCloseRunning = false;  // the close asked from outside runs (and may ask the user)
    CChildFrame* FindWindow(CDocument* doc) const;
    QList<CMDIDocBase*> OpenDocs() const;

    QString m_toolFolder;
    std::function<bool(const QString&, const QStringList&)> m_toolStarter;
    CMdiTabGroups* m_pMdiArea = nullptr;
    CCommandActions* m_pActions = nullptr;
    CCommandRouter m_router;
    CUsbRemovalWatcher m_usbWatch;
    UINT m_nMenuId = 0;
    std::map<UINT, QToolBar*> m_toolBars;
    std::map<UINT, QDockWidget*> m_panes;
    std::map<UINT, QLabel*> m_statusPanes;
    QPointer<CZoomComboButton> m_pZoomCombo;  // null while no toolbar holds it
    QLabel* m_pStatusInfo = nullptr;
    QString m_strRecentPlaceholder;
    bool m_bPanesFitted = false;
    // The panes were fitted while the window waited for the window manager to give it its
    // maximized size: they are fitted again once it has it (mainframe/mainfrm_layout.cpp).
    bool m_bRefitWhenSized = false;
    QPointer<CFindReplaceDlg> m_pFindSheet;
    std::unique_ptr<CFindReplaceModel> m_pFindModel;
    void CloseFindSheet();
    void UpdateFindSheet(CMDIDocBase* doc, int docType);
    void ToggleActiveInsertMode();
    const void* m_pPositionView = nullptr;  // the view whose position the status line shows
    QPointer<QWidget> m_pWorkFocus;           // the last widget other than a menu that had the focus
    std::unique_ptr<CFrameModem> m_pModem;

    CForceTable m_ForceTable;
    CGDIItems m_GDIItems;
    std::unique_ptr<CMonitElemBuffer> m_pMonitBuffer;
    tagSerialInfo m_SerialInfo;
    tagModbusSerialInfo m_ModbusInfo;
    EnumInterfaceType m_nInterface = emInterfaceSerial;
    EnumProtocalType m_nProtocal = emProtocalProgramPort;
    QString m_strSerialDevice;   // the serial device of the link when chosen by its path
    bool m_bClosing = false;
    ICompileExecuter* m_pCompileJob = nullptr;
    QPointer<QWidget> m_pFocusBeforeCompile;  // where the keys were when the compile began
    // The record of the project compile under way (what it reads); written beside its files once
    // it made them.
    std::optional<tagCompileRecord> m_compileRecord;

    // Monitoring and online modification.
    void RegisterMonitorCommands();
    void RegisterModemCommands();
    void OnWatchTimer();
    // A document's visible elements changed: the new list goes out at once (or as soon as the
    // request on its way is answered), and its first values are shown as soon as they are in.
    void OnWatchListChanged();
    void RequestWatchValues();
    void StartStateTimer();
    void StopStateTimer();
    QTimer* m_pWatchTimer = nullptr;  // timer 1
    QTimer* m_pPushTimer = nullptr;   // timer 2
    QTimer* m_pStateTimer = nullptr;  // timer 3 (running: m_bMonitorTimers)
    int m_nWatchRequests = 0;         // watch requests queued and not answered yet
    bool m_bWatchTickMissed = false;  // a timer-1 tick came while a request was unanswered
    bool m_bPushOnRead = false;       // the next values read are shown at once (the list changed)
    tagMonitorCounters m_monitorCounters;
    QList<QPointer<CMDIDocBase>> m_monitorModeDocs;  // documents told to show values
    bool m_bWatchRegistered = false;  // the library holds the watch buffer until ClearWatchCommand
    // The CRC of the program monitoring shows (the project's compile the controller held when
    // it started); -1 while unknown.
    int m_nMonitorProgramCrc = -1;
    ERunShown m_runShown = ERunShown::Nothing;
    bool m_bRereadRunState = false;  // a command's outcome is unknown: the poll reads the state
    void EndRunStateReread();
};

// The application's main window; null while there is none (before start-up, in tests without one).
CMainFrame* g_GetMainFrame();

// While the result lives, SIGTERM closes the application's main window as the user would
// (CMainFrame::CloseWhenFree); without a window the event loop ends.
class CTermSignalWatcher;
std::unique_ptr<CTermSignalWatcher> g_CloseMainFrameOnTermSignal();

// Registers the main window with the application: the factory that makes it at start-up.
class CStrovikApp;
void RegisterMainFrame(CStrovikApp& app);
