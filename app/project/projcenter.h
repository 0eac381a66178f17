#pragma once
// The open project in memory: the project file's path and header values, the records of the
// project's files (programs and tables), the id and program counters and the project password
// (kept only as a verifier). Also the project folder layout and the name and place of each file.
#include "app/project/filerecord.h"
#include "app/project/projectfilecodec.h"
#include "app/project/seenfile.h"
#include "platform/core/fileio.h"
#include "platform/core/wintypes.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

// What the project centre asks of the bound model and the open windows; the application fills
// it in (every member may stay empty).
struct tagProjEnvironment {
    std::function<int()> maxSubroutines;        // limit of subroutine numbers; 64 when unset or < 0
    std::function<QString()> cpuVersion;        // CPU version text of the bound model
    std::function<bool()> othersModified;       // data centre or an open document is modified
    // Asks for a password (the word says what it is for); false when cancelled.
    std::function<bool(const QString& word, QString& typed)> askPassword;
    // Asks a yes/no question (message id, formatted text); true for yes.
    std::function<bool(UINT id, const QString& text)> askYesNo;
};

class CProjCenter : public IProjectRecords {
public:
    CProjCenter();
    virtual ~CProjCenter();
    CProjCenter(const CProjCenter&) = delete;
    CProjCenter& operator=(const CProjCenter&) = delete;

    // The project file's form (projectfilecodec.h).
    static constexpr int nFileVersion = CProjFileCodec::nFileVersion;
    static constexpr quint32 nLengthConstant = CProjFileCodec::nLengthConstant;
    static constexpr qint64 nMaxCompressed = CProjFileCodec::nMaxCompressed;
    static constexpr qint64 nMaxTextBytes = CProjFileCodec::nMaxTextBytes;
    static constexpr int nMaxRecords = CProjFileCodec::nMaxRecords;

    void SetEnvironment(const tagProjEnvironment& env) { m_env = env; }
    // The most records the project file may hold when read or written, and with it the caps of
    // its text (nMaxRecords unless a test reaches the caps with a smaller project).
    void SetRecordCap(int maxRecords) { m_nRecordCap = maxRecords; }

    BOOL SetProjectInfo(const QString& model, const QString& desc, const QString& libPath, int defaultEditor);
    BOOL SetProjectPath(const QString& path);
    QString GetProjectPath() const { return m_strProjectPath; }
    // The folder of the project file (empty when the path has no folder).
    QString GetProjectFolder() const;
    int GetDefaultEditor() const { return m_nDefaultEditor; }
    QString GetDescription() const { return m_strDesc; }
    QString GetModelName() const { return m_strModel; }
    void SetModelName(const QString& m) { m_strModel = m; }
    QString GetCPUVersion() const { return m_strCPUVersion; }
    QString GetModelLibPath() const { return m_strLibPath; }
    int GetCapability() const { return m_nCapability; }
    int GetNextFileID() const { return m_nNextFileID; }
    int GetSubroutinesCreated() const { return m_nSubCreated; }
    int GetIntRoutinesCreated() const { return m_nIntCreated; }
    void SetModified(BOOL flag) { m_bModified = flag ? TRUE : FALSE; }
    BOOL IsModified() const;
    BOOL IsOwnModified() const { return m_bModified; }

    // The project password: stored only as a verifier. An empty text removes it.
    void SetPassword(const QString& password);
    bool HasPassword() const { return !m_strPassword.isEmpty(); }
    bool CheckPassword(const QString& password) const;
    QString GetPasswordVerifier() const { return m_strPassword; }

    BOOL GetFile(int id, tagFileProp& out) const;
    BOOL FindFileByName(const QString& name, tagFileProp& out) const;
    BOOL FileNameExists(const QString& name) const;
    BOOL FileNameExistsUpper(const QString& name) const;
    void GetFileNames(QStringList& out) const;
    void GetFilePaths(QStringList& out) const;
    QString GetFilePathById(int id);
    QString RefreshFilePath(int id);
    QString SetFileName(int id, const QString& name);
    void UpdateFile(const tagFileProp* record, BOOL markModified);
    BOOL AddFile(tagFileProp& record, BOOL keepNumber);
    int CreateFileRecord(int type, int kind, BOOL highRange = FALSE);
    // A record for a program or monitor table the user adds to an open project: a name whose file
    // already lies in the project's folders (put there by hand, left by another project) is passed
    // by, and that file's path listed in passedBy; such a file is never written over.
    int CreateNewFileRecord(int type, int kind, QStringList& passedBy);
    BOOL CreateDefaultFiles(BOOL withRoutines);
    int FindFreeSubroutineNumber(BOOL highRange) const;
    // Removes the record, writes the project file without it and then deletes its file; false
    // (the record kept, the failure told) when the project file could not be written.
    bool RemoveFile(int id);
    BOOL Close();
    const QList<tagFileProp>& GetFileList() const { return m_files; }
    // Whether a program of the project is stored encrypted.
    bool HasProtectedProgram() const;
    QList<tagFileProp>& GetFileList() { return m_files; }

    // The project file (projcenter_file.cpp): written and read through CProjFileCodec; reading
    // asks the upgrade and password questions and binds the records to the project folder.
    BOOL SaveProject();
    // told (when given): the user was told why the project did not open (otherwise the caller
    // says it did not, e.g. after the user cancelled a question).
    BOOL LoadProject(const QString& path, int& version, bool* told = nullptr);
    BOOL ImportOldProject(const QString& path, int& version);
    // Why the file at path cannot be opened as a project (gone, unreadable, damaged); empty when
    // it reads as one. Nothing is asked and no lock is taken.
    static QString UnusableCause(const QString& path);
    // The project file is gone while the project's folder stands (deleted outside the program):
    // what this centre holds is the project's only copy.
    bool IsFileGoneFromFolder() const;
    // The project file's text as written (also the benchmark's and the tests' view of it).
    QString BuildXmlText() const;

    // The lock: the project file held so that no other instance opens the project.
    bool TakeLock();
    bool ReleaseLock();
    bool IsLocked() const;
    // True when another holder keeps the file at this path locked.
    static bool IsFileLockedElsewhere(const QString& path);
    // Whether the project file holds other bytes than this centre last read or wrote (changed,
    // replaced or gone outside the program); now receives the file as it stands.
    bool IsFileChangedOnDisk(tagSeenFile* now = nullptr);
    // The file as it stands counts as seen: the next save writes over it.
    void AcceptFileOnDisk(const tagSeenFile& now) { m_seenFile = now; }
    // Whether path names the very file this project holds locked, wherever it stands now: a
    // project whose folder was moved or renamed while open is still this window's own.
    bool HoldsLockOn(const QString& path) const;
    // Where the file this project holds locked stands now (empty without the lock, or when it
    // was deleted).
    QString LockedFilePath() const;
    // Where this project's file is now when it was moved away from where the project was opened
    // (its folder moved or renamed; another folder may stand at the old place since); empty
    // while it is where it was, or when it was deleted or replaced.
    QString MovedTo() const;

    // Full path of a record by the folder rule; empty when the project path has no folder.
    QString BuildFilePath(const tagFileProp& record) const;
    // Folder ("POUS" or "DATA") and file name of a record.
    static QString RecordFolder(const tagFileProp& record);
    static QString RecordFileName(const tagFileProp& record);
    static QString DefaultTypeName(int type);

    // IProjectRecords
    bool HasFile(int fileId) const override;
    QString GetFileTitle(int fileId) const override;
    int GetFileKind(int fileId) const override;
    int GetFileNumber(int fileId) const override;
    void SetFileNumber(int fileId, int number) override;
    int FindFreeSubroutineNumber() const override { return FindFreeSubroutineNumber(FALSE); }
    bool SaveProjectFile() override { return SaveProject() != FALSE; }

private:
    // The project as its file holds it, and the taking of a read file (records bound to the
    // project folder and marked when protected); false when a record's name leads outside.
    tagProjFileData FileData() const;
    // refused receives the record (or record folder) that kept the data from being taken, and why.
    bool TakeFileData(tagProjFileData& data, const QString& libPath, int crypterOffset, tagFileFailure* refused = nullptr);
    // taken, when given, refuses a name the records leave free (its file is on the disk).
    QString NextFreeProgramName(const QString& prefix, const std::function<bool(const QString&)>& taken = {}) const;
    QString NextFreeMonitorName(const QString& prefix, const std::function<bool(const QString&)>& taken = {}) const;
    int MakeFileRecord(int type, int kind, BOOL highRange, QStringList* passedBy);
    int MaxSubroutines() const;
    // Asks for the password of the project file at path; a wrong one is told naming the file.
    bool AskPassword(const QString& path, bool* told = nullptr) const;
    tagFileProp* Find(int id);
    const tagFileProp* Find(int id) const;

    int m_nDefaultEditor = 0;
    QString m_strDesc;
    QString m_strModel;
    QString m_strCPUVersion;
    int m_nCapability = 0;
    int m_nNextFileID = 1;
    int m_nSubCreated = 0;
    int m_nRecordCap = nMaxRecords;
    int m_nIntCreated = 0;
    QString m_strProjectPath;
    BOOL m_bModified = FALSE;
    QString m_strLibPath;
    QList<tagFileProp> m_files;
    int m_lockFd = -1;
    QString m_strLockedPath;  // where the project file was when its lock was taken
    tagSeenFile m_seenFile;  // the project file as last read or written here
    QString m_strPassword;  // verifier
    tagProjEnvironment m_env;
};

// The model a library's identifier text names: its first item (items end with ";", text after
// the last one is not an item). That is the name the model list offers and a new project stores.
// The third item, where there is one, is the model's family name ("NX21" for the NX20), which
// earlier project files may hold as their model; reading such a file gives the model again.
QString g_ModelNameFromIdentifier(const QString& identifier);
// Whether one of the identifier's items is exactly the model name (the model or its family).
bool g_IdentifierNamesModel(const QString& identifier, const QString& model);
