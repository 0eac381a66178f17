#pragma once
// What the project tree and its sections ask of the application, the project centre, the main
// frame and the dialogs of the configuration subsystems. CAppProjTreeHost serves it from the
// running application; a dialog that does not exist yet reports that it is not available. The
// sections open their own dialogs: this interface does not grow with them.
#include "app/project/projcenter.h"
#include "platform/core/fileio.h"
#include <QString>
#include <QStringList>

class CDataManageCenter;
struct tagSysBlockInfo;

class IProjTreeHost {
public:
    virtual ~IProjTreeHost() = default;

    // Project and data.
    virtual bool IsProjectOpen() = 0;
    virtual QList<tagFileProp> GetFiles() = 0;
    virtual bool GetFile(int id, tagFileProp& out) = 0;
    virtual QString GetProjectPath() = 0;          // the project file
    virtual QString GetModelName() = 0;
    virtual CDataManageCenter* GetDataCenter() = 0;
    virtual QStringList GetGuideNames() = 0;       // instruction wizards offered for the model

    // Busy state.
    virtual bool IsCommBusy() = 0;
    virtual bool IsOnlineModify() = 0;
    virtual bool IsMonitoring() = 0;

    // Application services.
    virtual void GetProgramCounts(int& subs, int& ints, int& maxSubs, int& maxInts) = 0;
    virtual int AddProjectFile(int kind, int type, bool open) = 0;
    virtual void RemoveProjectFile(int id) = 0;
    virtual bool OpenProjectFile(int id, int type) = 0;   // true when a document resulted
    virtual bool SaveCurrentProject() = 0;
    virtual bool SaveProjectAs() = 0;
    virtual bool QuerySaveProject() = 0;
    virtual void CloseProject() = 0;
    virtual bool SaveProjectFile() = 0;
    // A record a tree command changed (a rename, its properties) taken into the project with the
    // project file written, a failure not told: false with the file and why (no failure when the
    // user chose not to write it, asked about a project file changed outside), and the project
    // then counts as modified only as it did before the command.
    virtual bool WriteFileRecord(const tagFileProp& record, tagFileFailure& failure) = 0;
    // Asked before a command changes a file the project file names: a project file changed
    // outside the program is chosen about first; false: the command changes nothing.
    virtual bool BeforeProjectFileWrite() = 0;
    virtual void SetProjectModified() = 0;
    virtual QString GetFilePathByType(int type) = 0;
    // Project centre.
    virtual QString BuildFilePath(const tagFileProp& record) = 0;
    virtual void UpdateFile(const tagFileProp& record, bool markModified) = 0;
    virtual void RefreshFilePath(int id) = 0;
    virtual void SetPassword(const QString& password) = 0;
    // Cross reference: drop a program's entries or rename them; each then saves the table.
    virtual void CrossRefRemove(const QString& fileName) = 0;
    virtual void CrossRefRename(const QString& oldName, const QString& newName) = 0;
    // Files on disk; false with the system's reason.
    virtual bool RenameFile(const QString& from, const QString& to, QString& reason) = 0;
    virtual bool FileExists(const QString& path) = 0;

    // Main frame.
    virtual void ChangePlcType() = 0;
    virtual void ResetProjectPane() = 0;
    // The open window of the file's document takes its new path and its record's title.
    virtual void RenameDocWindow(int id, const QString& path) = 0;
    virtual void CloseDocWindow(int id) = 0;
    // Puts the caret of the active ladder program on the row.
    virtual void GotoLDRow(int row) = 0;
    // The open documents of the two ids exchange them.
    virtual void SwapDocIds(int a, int b) = 0;
    // The open documents with ids from first to last, but skipId, show their records again.
    virtual void RefreshDocWindows(int first, int last, int skipId) = 0;
    virtual void OnCommSettings() = 0;
    virtual void ShowInstructionBar() = 0;
    virtual void FocusActiveChild() = 0;
    // How many modal dialogs the program has run so far: a node whose open ran one (a port's
    // settings) leaves the keys where the dialog gives them back, in the tree.
    virtual int ModalDialogsRun() const { return 0; }

    // Dialogs and documents of the configuration subsystems. The bool results are "OK".
    virtual bool RunProjCryptDlg(QString& password) = 0;
    virtual bool RunCryptDlg(const tagFileProp& record) = 0;
    virtual bool RunFilePropDlg(tagFileProp& record, bool editable) = 0;
    virtual void OpenSystemBlockDlg(int page) = 0;
    virtual bool RunCommPortDlg(int port) = 0;
    virtual bool RunEthernetDlg() = 0;
    virtual bool RunModbusLinkDlg(int port) = 0;        // edits the port's link table in place
    virtual bool RunModbusTcpDlg() = 0;
    virtual void OpenCamSettingsSheet() = 0;
    virtual void OpenCamEditor(int channel) = 0;
    virtual bool RunGuide(const QString& name) = 0;
    virtual bool ModifyGuide(const QString& name, const QString& path, int id) = 0;
};

// The running application's services.
class CAppProjTreeHost : public IProjTreeHost {
public:
    bool IsProjectOpen() override;
    QList<tagFileProp> GetFiles() override;
    bool GetFile(int id, tagFileProp& out) override;
    QString GetProjectPath() override;
    QString GetModelName() override;
    CDataManageCenter* GetDataCenter() override;
    QStringList GetGuideNames() override;
    bool IsCommBusy() override;
    bool IsOnlineModify() override;
    bool IsMonitoring() override;
    void GetProgramCounts(int& subs, int& ints, int& maxSubs, int& maxInts) override;
    int AddProjectFile(int kind, int type, bool open) override;
    void RemoveProjectFile(int id) override;
    bool OpenProjectFile(int id, int type) override;
    bool SaveCurrentProject() override;
    bool SaveProjectAs() override;
    bool QuerySaveProject() override;
    void CloseProject() override;
    bool SaveProjectFile() override;
    bool WriteFileRecord(const tagFileProp& record, tagFileFailure& failure) override;
    bool BeforeProjectFileWrite() override;
    void SetProjectModified() override;
    QString GetFilePathByType(int type) override;
    QString BuildFilePath(const tagFileProp& record) override;
    void UpdateFile(const tagFileProp& record, bool markModified) override;
    void RefreshFilePath(int id) override;
    void SetPassword(const QString& password) override;
    void CrossRefRemove(const QString& fileName) override;
    void CrossRefRename(const QString& oldName, const QString& newName) override;
    bool RenameFile(const QString& from, const QString& to, QString& reason) override;
    bool FileExists(const QString& path) override;
    void ChangePlcType() override;
    void ResetProjectPane() override;
    void RenameDocWindow(int id, const QString& path) override;
    void CloseDocWindow(int id) override;
    void GotoLDRow(int row) override;
    void SwapDocIds(int a, int b) override;
    void RefreshDocWindows(int first, int last, int skipId) override;
    void OnCommSettings() override;
    void ShowInstructionBar() override;
    void FocusActiveChild() override;
    int ModalDialogsRun() const override;
    bool RunProjCryptDlg(QString& password) override;
    bool RunCryptDlg(const tagFileProp& record) override;
    bool RunFilePropDlg(tagFileProp& record, bool editable) override;
    void OpenSystemBlockDlg(int page) override;
    bool RunCommPortDlg(int port) override;
    bool RunEthernetDlg() override;
    bool RunModbusLinkDlg(int port) override;
    bool RunModbusTcpDlg() override;
    void OpenCamSettingsSheet() override;
    void OpenCamEditor(int channel) override;
    bool RunGuide(const QString& name) override;
    bool ModifyGuide(const QString& name, const QString& path, int id) override;

    // Tells the user that the function behind a node is not available yet; false.
    static bool NotAvailable();
};
