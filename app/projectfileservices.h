#pragma once
// The project file services of the application: the accessors of the open project's file
// records, adding and removing records, opening project files and programs in their documents
// (and placing the cursor through the registered IProgramPositioner), and the monitor-table menu
// of the editors. The application object keeps the interface its callers know and hands these
// to its file services.
#include "platform/core/wintypes.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class CDocument;
class CProjCenter;
class CStrovikApp;
class QMenu;
struct tagFileProp;

class CProjectFileServices {
public:
    explicit CProjectFileServices(CStrovikApp& app);
    CProjectFileServices(const CProjectFileServices&) = delete;
    CProjectFileServices& operator=(const CProjectFileServices&) = delete;

    // Records of the open project (FALSE or empty without one).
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
    // Says which files lying in the project's folders a new program's name passed by (left as
    // they are), naming the program added.
    static void TellPassedBy(const QString& name, const QStringList& passedBy);
    void RemoveProjectFile(int fileId);
    int GetProgramKind(int fileId, UINT* iconId) const;

    // Documents of the project's files.
    CDocument* OpenProjectFile(int fileId, int type = 0xFFFF);
    CDocument* FindDocumentById(int fileId) const;
    void CloseProjectDocument(int fileId);
    QList<CDocument*> GetOpenDocuments() const;
    bool AnyDocumentModified() const;
    static QString GetTypeDocumentTitle(int type);
    BOOL OpenProgram(const QString& path);
    BOOL OpenProgramAt(const QString& path, int a, int b, int c, int d);
    void GotoProgramStep(int step);

    // The monitor-table menu (see CStrovikApp::BuildMonitorTableMenu).
    QMenu* BuildMonitorTableMenu(QMenu* parent);
    int GetMonitorSlotFile(UINT commandId) const;
    void AddToMonitorTable(UINT commandId, const QString& elemName, quint32 dataType);

private:
    CStrovikApp& m_app;
    // The application's open project.
    CProjCenter*& m_pProjCenter;
    // The file id behind each entry of the last monitor-table menu.
    std::array<int, 20> m_monitorSlots{};  // CStrovikApp::nMonitorMenuSlots
};
