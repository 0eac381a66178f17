/*
 * Holds the open project's records in memory, numbers and names new ones, derives their file paths
 * from the project path, and keeps a lock on the project file. Lookups by id go through Find, and
 * BuildFilePath is the one rule that turns a record into a path, so a change of name or project
 * path must pass through it again. SaveProject writes only while IsModified holds, so an edit that
 * must reach the disk has to raise the modified flag. The lock belongs to one open descriptor; a
 * save that puts a new file in place has to take it again.
 */
#include "app/project/projcenter.h"
#include "app/project/fileproblem.h"
#include "extlib/gorlen/pwdverifier.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A numbered text, with the text itself as the fallback where the table lacks it.
QString Str(UINT id, const char* fallback)
{
    const QString s = g_LoadString(id);
    return s.isEmpty() ? QString::fromUtf8(fallback) : s;
}

QString Now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
}

namespace {
QStringList IdentifierItems(const QString& identifier)
{
    QString text = identifier;
    // Line breaks go before the split, or an item after a break would start with one and fail an
    // exact comparison.
    text.remove(QStringLiteral("\r\n"));
    QStringList items = text.split(u';');
    // The split keeps empty parts and so yields at least one, even for an empty text; removing the
    // last is valid without a check. "A;B;C" gives A and B, while "A" alone gives nothing.
    items.removeLast();  // the text after the last ";" is not an item
    return items;
}
}  // namespace

QString g_ModelNameFromIdentifier(const QString& identifier)
{
    const QStringList items = IdentifierItems(identifier);
    return items.isEmpty() ? QString() : items[0];
}

bool g_IdentifierNamesModel(const QString& identifier, const QString& model)
{
    // The empty model is refused first, because a text such as "A;;" holds an empty item that
    // would match it. The comparison is case-sensitive.
    return !model.isEmpty() && IdentifierItems(identifier).contains(model);
}

CProjCenter::CProjCenter() = default;

CProjCenter::~CProjCenter() { ReleaseLock(); }

BOOL CProjCenter::SetProjectInfo(const QString& model, const QString& desc, const QString& libPath, int defaultEditor)
{
    m_strModel = model;
    m_strDesc = desc;
    m_strLibPath = libPath;
    m_nDefaultEditor = defaultEditor;
    // The version is copied at this moment; SetModelName does not refresh it. Without the callback
    // the previous text stays.
    if (m_env.cpuVersion)
        m_strCPUVersion = m_env.cpuVersion();
    m_bModified = TRUE;
    return TRUE;
}

QString CProjCenter::GetProjectFolder() const
{
    const qsizetype i = m_strProjectPath.lastIndexOf(u'/');
    return i >= 0 ? m_strProjectPath.left(i) : QString();
}

BOOL CProjCenter::SetProjectPath(const QString& path)
{
    m_strProjectPath = path;
    // Only the stored paths change, no file is moved or copied. A record without a path stays
    // without one.
    for (tagFileProp& f : m_files)
        if (!f.strPath.isEmpty())
            f.strPath = BuildFilePath(f);
    m_bModified = TRUE;
    return TRUE;
}

BOOL CProjCenter::IsModified() const
{
    if (m_bModified)
        return TRUE;
    // The callback is tested before the call, since calling an empty std::function throws. Unset
    // counts as nothing else modified.
    return m_env.othersModified && m_env.othersModified() ? TRUE : FALSE;
}

void CProjCenter::SetPassword(const QString& password)
{
    m_strPassword = password.isEmpty() ? QString() : g_MakePasswordVerifier(password);
    m_bModified = TRUE;
}

bool CProjCenter::CheckPassword(const QString& password) const
{
    // With no password stored this is false for every text, so callers must ask HasPassword to
    // tell "no password" from "wrong password".
    return !m_strPassword.isEmpty() && g_CheckPasswordVerifier(m_strPassword, password);
}

// The pointer leads into m_files and may dangle once a record is added or removed; use it before
// the list changes. Callers outside the class get copies through GetFile.
tagFileProp* CProjCenter::Find(int id)
{
    for (tagFileProp& f : m_files)
        if (f.nID == id)
            return &f;
    return nullptr;
}

const tagFileProp* CProjCenter::Find(int id) const { return const_cast<CProjCenter*>(this)->Find(id); }

BOOL CProjCenter::GetFile(int id, tagFileProp& out) const
{
    const tagFileProp* f = Find(id);
    if (!f)
        return FALSE;
    out = *f;
    return TRUE;
}

BOOL CProjCenter::FindFileByName(const QString& name, tagFileProp& out) const
{
    for (const tagFileProp& f : m_files)
        if (f.strName == name) {
            out = f;
            return TRUE;
        }
    return FALSE;
}

bool CProjCenter::HasProtectedProgram() const
{
    for (const tagFileProp& f : m_files)
        if (f.nKind != emPOUNone && f.bProtected)
            return true;
    return false;
}

BOOL CProjCenter::FileNameExists(const QString& name) const
{
    for (const tagFileProp& f : m_files)
        if (f.strName.compare(name, Qt::CaseInsensitive) == 0)
            return TRUE;
    return FALSE;
}

// Differs from FileNameExists where upper-casing changes the length: "ß" becomes "SS" here and so
// equals "ss", which the other comparison does not accept.
BOOL CProjCenter::FileNameExistsUpper(const QString& name) const
{
    const QString up = name.toUpper();
    for (const tagFileProp& f : m_files)
        if (f.strName.toUpper() == up)
            return TRUE;
    return FALSE;
}

void CProjCenter::GetFileNames(QStringList& out) const
{
    for (const tagFileProp& f : m_files)
        if (!f.strName.isEmpty())
            out << f.strName;
}

void CProjCenter::GetFilePaths(QStringList& out) const
{
    for (const tagFileProp& f : m_files)
        if (!f.strPath.isEmpty())
            out << f.strPath;
}

QString CProjCenter::GetFilePathById(int id)
{
    tagFileProp* f = Find(id);
    if (!f)
        return {};
    const QString p = BuildFilePath(*f);
    // The stored path is corrected only when it differs from the rule, so a plain query does not
    // make an unchanged project count as modified.
    if (p != f->strPath) {
        f->strPath = p;
        m_bModified = TRUE;
    }
    return p;
}

QString CProjCenter::RefreshFilePath(int id)
{
    tagFileProp* f = Find(id);
    if (!f || f->strPath.isEmpty())
        return {};
    f->strPath = BuildFilePath(*f);
    m_bModified = TRUE;
    return f->strPath;
}

QString CProjCenter::SetFileName(int id, const QString& name)
{
    tagFileProp* f = Find(id);
    if (!f)
        return {};
    f->strName = name;
    // The path follows the new name in the record only; renaming the file on the disk is left to
    // the caller, who gets the new path back.
    f->strPath = BuildFilePath(*f);
    m_bModified = TRUE;
    return f->strPath;
}

void CProjCenter::UpdateFile(const tagFileProp* record, BOOL markModified)
{
    if (!record)
        return;
    // The record is matched by its id and replaced whole, path and number included; an unknown id
    // changes nothing.
    tagFileProp* f = Find(record->nID);
    if (!f)
        return;
    *f = *record;
    if (markModified)
        m_bModified = TRUE;
}

int CProjCenter::MaxSubroutines() const
{
    const int n = m_env.maxSubroutines ? m_env.maxSubroutines() : -1;
    // A limit of 0 is kept as it is, and then neither range has a free number.
    return n < 0 ? 64 : n;
}

// Returns the lowest unused number of the chosen range, or -1 when it is full. With a limit of 64
// the low range is 0 to 63 and the high one 257 to 320. If 0, 1 and 3 are taken, the low range
// gives 2.
int CProjCenter::FindFreeSubroutineNumber(BOOL highRange) const
{
    const int n = MaxSubroutines();
    QSet<int> low, high;
    for (const tagFileProp& f : m_files) {
        // Only subroutines take up numbers: the main program also carries 0, yet the first
        // subroutine may still get 0.
        if (f.nKind != emPOUSubroutine)
            continue;
        (f.nNumber <= 256 ? low : high).insert(f.nNumber);
    }
    if (!highRange) {
        for (int i = 0; i < n; ++i)
            if (!low.contains(i))
                return i;
    } else {
        for (int i = 257; i <= 256 + n; ++i)
            if (!high.contains(i))
                return i;
    }
    return -1;
}

BOOL CProjCenter::AddFile(tagFileProp& record, BOOL keepNumber)
{
    if (!keepNumber) {
        // The number is found before an id is drawn, so a refusal leaves the id counter, the list
        // and the caller's record untouched.
        const int n = FindFreeSubroutineNumber(FALSE);
        if (n == -1)
            return FALSE;
        record.nNumber = n;
    }
    // The id is written into the caller's record too, which is how the caller learns it. Any id
    // already there is replaced.
    record.nID = m_nNextFileID++;
    m_files.append(record);
    m_bModified = TRUE;
    return TRUE;
}

// Counts up from 1 and returns the first name no program has, ignoring case: with SBR_1 and SBR_3
// present it gives SBR_2. Subroutines, interrupts and the main program share one set of names. The
// result is upper case throughout, prefix included.
QString CProjCenter::NextFreeProgramName(const QString& prefix, const std::function<bool(const QString&)>& taken) const
{
    QSet<QString> used;
    for (const tagFileProp& f : m_files)
        if (f.nKind != emPOUNone)
            used.insert(f.strName.toUpper());
    for (int i = 1;; ++i) {
        const QString name = (prefix + QString::number(i)).toUpper();
        // The disk is asked only about names the records leave free, so a project's own files are
        // not reported as passed by.
        if (!used.contains(name) && !(taken && taken(name)))
            return name;
    }
}

QString CProjCenter::NextFreeMonitorName(const QString& prefix, const std::function<bool(const QString&)>& taken) const
{
    QSet<QString> used;
    for (const tagFileProp& f : m_files)
        if (f.nType == emFileElemMon)
            used.insert(f.strName.toUpper());
    for (int i = 1;; ++i) {
        // Unlike program names, the prefix keeps its case in the result; upper case serves the
        // comparison only.
        const QString name = prefix + QString::number(i);
        if (!used.contains(name.toUpper()) && !(taken && taken(name)))
            return name;
    }
}

QString CProjCenter::DefaultTypeName(int type)
{
    switch (type) {
    case emFileGVT: return Str(IDS_GLOBAL_VARIABLE_TABLE, "全局变量表");
    case emFileDB: return Str(IDS_DATA_BLOCK, "数据块");
    case emFileSysBlock: return Str(IDS_SYSTEM_BLOCK, "系统块");
    case emFileCrossRef: return Str(IDS_CROSS_REFERENCE_TABLE, "交叉引用表");
    case emFileLinked: return Str(IDS_INVERTER_LIBRARY_TABLE, "变频器子程序库配置表");
    case emFileElemUsage: return Str(IDS_ELEMENT_USAGE_TABLE, "元件浏览表");
    case emFileTrajectory: return Str(IDS_TRAJECTORY_CHART, "轨迹监控图");
    default: return {};
    }
}

int CProjCenter::CreateFileRecord(int type, int kind, BOOL highRange)
{
    return MakeFileRecord(type, kind, highRange, nullptr);
}

int CProjCenter::CreateNewFileRecord(int type, int kind, QStringList& passedBy)
{
    return MakeFileRecord(type, kind, FALSE, &passedBy);
}

// Shared body of both creation methods. A null passedBy switches off the look at the disk, so
// names then depend on the records alone. The record is added to the list, but no file is created.
int CProjCenter::MakeFileRecord(int type, int kind, BOOL highRange, QStringList* passedBy)
{
    tagFileProp f;
    f.nID = m_nNextFileID++;
    f.nType = type;
    f.nKind = kind;
    f.nNumber = -1;
    f.strTime1 = f.strTime2 = Now();
    const auto onDisk = [&](const QString& name) {
        if (!passedBy)
            return false;
        // A copy with the candidate name runs through BuildFilePath, so the path tested is the
        // very one the record would get. Type and kind must therefore be set before a name is
        // sought.
        tagFileProp probe = f;
        probe.strName = name;
        const QString path = BuildFilePath(probe);
        const QFileInfo file(path);
        // exists() follows links and is false for a link to nothing; isSymLink() makes such a link
        // count as taken as well.
        if (path.isEmpty() || (!file.exists() && !file.isSymLink()))
            return false;
        passedBy->append(path);
        return true;
    };
    switch (kind) {
    case emPOUMain:
        f.strName = Str(IDS_MAIN_PROGRAM_NAME, "MAIN");
        f.nNumber = 0;
        break;
    case emPOUSubroutine:
        // These counters only grow and do not choose the name, which comes from the names in use.
        ++m_nSubCreated;
        f.nNumber = FindFreeSubroutineNumber(highRange);
        f.strName = NextFreeProgramName(Str(IDS_SUBROUTINE_PREFIX, "SBR_"), onDisk);
        break;
    case emPOUInterrupt:
        ++m_nIntCreated;
        f.strName = NextFreeProgramName(Str(IDS_INTERRUPT_PREFIX, "INT_"), onDisk);
        break;
    default:
        f.strName = type == emFileElemMon ? NextFreeMonitorName(Str(IDS_MONITOR_TABLE_PREFIX, "EMT_"), onDisk) : DefaultTypeName(type);
        break;
    }
    f.strPath = BuildFilePath(f);
    m_files.append(f);
    m_bModified = TRUE;
    return f.nID;
}

BOOL CProjCenter::CreateDefaultFiles(BOOL withRoutines)
{
    int type;
    // The editor is checked before any record is made, so an unknown value leaves the project as
    // it was.
    switch (m_nDefaultEditor) {
    case 0: type = emFileLD; break;
    case 1: type = emFileIL; break;
    case 2: type = emFileSFC; break;
    default: return FALSE;
    }
    CreateFileRecord(type, emPOUMain);
    if (withRoutines) {
        // A project with an SFC main program gets its routines in LD: MAIN.SFC comes with SBR_1.LD
        // and INT_1.LD when the fallback names apply.
        const int routineType = type == emFileSFC ? emFileLD : type;
        CreateFileRecord(routineType, emPOUSubroutine);
        CreateFileRecord(routineType, emPOUInterrupt);
    }
    // The order fixes the ids. In a fresh project with routines the programs get 1 to 3 and these
    // tables 4 to 10.
    for (int t : {emFileGVT, emFileElemMon, emFileDB, emFileSysBlock, emFileCrossRef, emFileElemUsage, emFileLinked})
        CreateFileRecord(t, emPOUNone);
    m_bModified = TRUE;
    return TRUE;
}

bool CProjCenter::RemoveFile(int id)
{
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        if (m_files[i].nID != id)
            continue;
        // A copy, not a reference: the record is needed after it has left the list, for its path
        // and for putting it back.
        const tagFileProp removed = m_files.takeAt(i);
        const BOOL wasModified = m_bModified;
        // Must come before SaveProject, which reports success without writing when nothing is
        // modified; the file would then be deleted while the project file still named it.
        m_bModified = TRUE;
        // The record leaves the project file before the file leaves the disk: a project closed
        // afterwards without saving names no file that is gone. A project file that cannot be
        // written (said why) keeps the record and its file.
        if (!m_strProjectPath.isEmpty()) {
            CFileBatch batch;
            if (!g_FinishSave(batch, SaveProject() != FALSE, m_strProjectPath, true)) {
                // Goes back to its old index, so a failed removal leaves the order of the records
                // and the modified flag as they were.
                m_files.insert(i, removed);
                m_bModified = wasModified;
                return false;
            }
        }
        // The cross-reference and element usage tables share one file: it stays while the other
        // record still names it.
        const QString path = removed.strPath;
        bool shared = false;
        for (const tagFileProp& f : m_files)
            shared |= !path.isEmpty() && f.strPath == path;
        if (!path.isEmpty() && !shared)
            QFile::remove(path);
        return true;
    }
    return false;
}

BOOL CProjCenter::Close()
{
    m_files.clear();
    return ReleaseLock() ? TRUE : FALSE;
}

QString CProjCenter::RecordFolder(const tagFileProp& r)
{
    if (r.nKind != emPOUNone)
        return QStringLiteral("POUS");
    return (r.nType == emFileGVT || r.nType == emFileLinked) ? QStringLiteral("POUS") : QStringLiteral("DATA");
}

QString CProjCenter::RecordFileName(const tagFileProp& r)
{
    if (r.nKind != emPOUNone) {
        switch (r.nType) {
        case emFileIL: return r.strName + QStringLiteral(".IL");
        case emFileLD: return r.strName + QStringLiteral(".LD");
        case emFileSFC: return r.strName + QStringLiteral(".SFC");
        default: return r.strName;
        }
    }
    switch (r.nType) {
    case emFileGVT: return Str(IDS_GVT_FILE, "GlobalVarTbl.GVT");
    case emFileDB: return Str(IDS_DB_FILE, "DatBlock.DB");
    case emFileSysBlock: return Str(IDS_SYSTEM_BLOCK_FILE, "SysCfgInfo.SSC");
    case emFileElemMon: return r.strName + QStringLiteral(".CMT");
    case emFileCrossRef:
    case emFileElemUsage: return Str(IDS_XREF_FILE, "CrossRefTbl.CRS");
    case emFileLinked: return Str(IDS_INVERTER_LIBRARY_FILE, "AnyDrvTbl.adt");
    case emFileTrajectory: return r.strName;
    default: return {};
    }
}

QString CProjCenter::BuildFilePath(const tagFileProp& r) const
{
    // Without a "/" there is no folder to build on, and an empty path is returned instead of one
    // starting at the root. For a project at /work/demo/p1, an LD program MAIN gives
    // /work/demo/POUS/MAIN.LD.
    if (!m_strProjectPath.contains(u'/'))
        return {};
    return GetProjectFolder() + u'/' + RecordFolder(r) + u'/' + RecordFileName(r);
}

bool CProjCenter::HasFile(int fileId) const { return Find(fileId) != nullptr; }

QString CProjCenter::GetFileTitle(int fileId) const
{
    const tagFileProp* f = Find(fileId);
    if (!f)
        return {};
    // These tables show the text for their type whatever name the record stores; programs, monitor
    // tables and the system block show their stored name.
    switch (f->nType) {
    case emFileGVT:
    case emFileDB:
    case emFileCrossRef:
    case emFileLinked:
    case emFileElemUsage: return DefaultTypeName(f->nType);
    default: return f->strName;
    }
}

int CProjCenter::GetFileKind(int fileId) const
{
    const tagFileProp* f = Find(fileId);
    // An unknown id gives the same answer as a table; HasFile tells the two apart.
    return f ? f->nKind : emPOUNone;
}

int CProjCenter::GetFileNumber(int fileId) const
{
    const tagFileProp* f = Find(fileId);
    return f ? f->nNumber : -1;
}

void CProjCenter::SetFileNumber(int fileId, int number)
{
    if (tagFileProp* f = Find(fileId)) {
        f->nNumber = number;
        m_bModified = TRUE;
    }
}

// The lock is an exclusive advisory lock on the open project file: a second instance (or a
// second project centre) cannot take it while the project is open.
bool CProjCenter::TakeLock()
{
    // The old lock goes first: flock treats a second open of the same file as another holder, even
    // within one process, so retaking it would otherwise fail. After a failure no lock is held.
    ReleaseLock();
    if (m_strProjectPath.isEmpty())
        return true;
    // O_CLOEXEC keeps the descriptor out of started programs, which could otherwise hold the lock
    // on after this one ends.
    const int fd = ::open(QFile::encodeName(m_strProjectPath).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    m_strLockedPath = m_strProjectPath;
    return true;
}

bool CProjCenter::ReleaseLock()
{
    if (m_lockFd < 0)
        return true;
    const int fd = m_lockFd;
    // The member is cleared before the close, so a close that reports an error is not repeated on
    // a number the system may have given to another file.
    m_lockFd = -1;
    m_strLockedPath.clear();
    ::flock(fd, LOCK_UN);
    return ::close(fd) == 0;
}

bool CProjCenter::IsLocked() const { return m_lockFd >= 0; }

bool CProjCenter::HoldsLockOn(const QString& path) const
{
    struct stat held {}, named {};
    if (m_lockFd < 0 || path.isEmpty() || ::fstat(m_lockFd, &held) != 0 || ::stat(QFile::encodeName(path).constData(), &named) != 0)
        return false;
    // Device and inode together identify a file whatever its path, so a renamed folder still
    // matches, while a new file put at the old path does not.
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

QString CProjCenter::LockedFilePath() const
{
    if (m_lockFd < 0)
        return {};
    // The system follows an open file through renames of its folders.
    const QString now = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(m_lockFd)).symLinkTarget();
    // For a deleted file the link's text no longer names it, so the target is checked against the
    // held file before it is returned.
    return HoldsLockOn(now) ? now : QString();
}

QString CProjCenter::MovedTo() const
{
    // Compared with where the lock was taken, not with the project's path: a Save As names the
    // new path before its files are written and the lock follows them.
    const QString now = LockedFilePath();
    return !now.isEmpty() && !HoldsLockOn(m_strLockedPath) ? now : QString();
}

// Opened without waiting: a FIFO in place of the project must not hold the program up.
bool CProjCenter::IsFileLockedElsewhere(const QString& path)
{
    // A file that cannot be opened counts as not locked; LoadProject finds the cause when it opens
    // the file itself.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The test takes the lock for a moment and gives it back. A lock held by this same program
    // through another descriptor also counts as held elsewhere.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}
