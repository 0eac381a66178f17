// The project centre's file: reading, writing and importing the project file through its codec,
// the questions around them (upgrade, password) and the binding of the records to the folder.
#include "app/project/projcenter.h"
#include "app/project/projectfilecodec.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/pwdverifier.h"
#include "extlib/queryer/modellibrary.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <unordered_set>
#include <unistd.h>
#include <vector>

namespace {
// What the protection field of an opened file says (an open program has all its bytes set).
enum class EProtectionField { emOpen, emProtected, emUnreadable };

EProtectionField ReadProtectionField(int fd, int fieldOffset)
{
    static const char open[16] = {char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
                                  char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF)};
    char field[16];
    const ssize_t got = ::pread(fd, field, sizeof field, fieldOffset);
    if (got < 0)
        return EProtectionField::emUnreadable;
    return got == ssize_t(sizeof field) && std::memcmp(field, open, sizeof field) != 0 ? EProtectionField::emProtected
                                                                                        : EProtectionField::emOpen;
}

// A record folder of the project, opened once: the files of tens of thousands of records are
// opened by their bare names inside it. Its listing, read once, names what in it is not a plain
// file (links, folders, FIFOs, devices: usually nothing), so that a record costs no look-up of
// its own to find out what it is.
struct OpenedFolder {
    QString path;
    QString prefix;  // path and '/'
    int fd = -1;
    bool listed = false;                   // the listing was read whole and gave every type
    std::unordered_set<std::string> odd;  // what the listing gave as other than a plain file
    OpenedFolder(const QString& projectFolder, const QString& sub) : path(projectFolder + u'/' + sub), prefix(path + u'/')
    {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        const int listFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!dir) {
            if (listFd >= 0)
                ::close(listFd);
            return;
        }
        errno = 0;
        bool typed = true;
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_type == DT_REG || std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            typed = typed && e->d_type != DT_UNKNOWN;  // some file systems leave the type out
            odd.emplace(e->d_name);
        }
        listed = errno == 0 && typed;
        ::closedir(dir);
        if (!listed)
            odd.clear();
    }
    ~OpenedFolder()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenedFolder(const OpenedFolder&) = delete;
    OpenedFolder& operator=(const OpenedFolder&) = delete;
};

// The stored name of a record, checked: a bare name inside the record's folder.
bool ResolveRecordPath(const OpenedFolder& folder, tagFileProp& f, int crypterOffset)
{
    // The project builds a record's path from its display name again (opening, saving elsewhere):
    // a name that would lead out of the record's folder is refused as such a file name is.
    const QString derived = CProjCenter::RecordFileName(f);
    if (!derived.isEmpty() && !g_IsBareName(derived))
        return false;
    const QString name = f.strPath;
    if (name.isEmpty())
        return true;
    if (!g_IsBareName(name))
        return false;
    f.strPath = folder.prefix + name;
    // What is there must be a file of the project: not a link leading out of its folder (it would
    // be read from and written to outside the project), not a FIFO or a device. A regular file
    // that opens without following a link is the folder's own (the folder was checked once):
    // one open serves the check and the protection field, whatever the number of programs.
    if (folder.fd >= 0) {
        // File names are UTF-8 on this system (QFile::encodeName).
        const QByteArray native = name.toUtf8();
        // A name the listing gave as a plain file (or did not give at all) needs no look-up of its
        // type: reading its field fails on anything that is not a file (a FIFO or folder put in
        // its place since), which is then checked as any other name is.
        const bool plain = folder.listed && (folder.odd.empty() || !folder.odd.count(std::string(native.constData(), std::size_t(native.size()))));
        const int fd = ::openat(folder.fd, native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            EProtectionField field = plain ? ReadProtectionField(fd, std::max(crypterOffset, 0)) : EProtectionField::emUnreadable;
            bool regular = field != EProtectionField::emUnreadable;
            if (!regular) {
                struct stat st {};
                regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
                if (regular && crypterOffset >= 0)
                    field = ReadProtectionField(fd, crypterOffset);
            }
            ::close(fd);
            if (regular && crypterOffset >= 0 && field == EProtectionField::emProtected)
                f.bProtected = TRUE;
            return regular;
        }
        struct stat st {};
        if (errno == ENOENT && (plain || ::fstatat(folder.fd, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0))
            return true;  // not there (yet)
    }
    // A link, or a file that cannot be read: resolved and checked the long way.
    const QFileInfo fi(f.strPath);
    if (!fi.exists() && !fi.isSymLink())
        return true;
    if (!fi.isFile() || !g_IsPathInside(f.strPath, folder.path))
        return false;
    int flag = 0;
    if (CCrypter::IsCrypted(f.strPath, crypterOffset, flag) && flag)
        f.bProtected = TRUE;
    return true;
}

// The record folders must be the project's own, not links to folders elsewhere.
bool RecordFoldersInside(const QString& projectFolder)
{
    for (const char* sub : {"POUS", "DATA"}) {
        const QString folder = projectFolder + u'/' + QLatin1String(sub);
        const QFileInfo fi(folder);
        if (!fi.exists() && !fi.isSymLink())
            continue;
        if (!fi.isDir() || fi.canonicalFilePath() != QFileInfo(projectFolder).canonicalFilePath() + u'/' + QLatin1String(sub))
            return false;
    }
    return true;
}

// Each record's file is opened and checked: a few system calls a record, which on a project of
// tens of thousands of programs make up much of its opening. Large lists are shared among a few
// threads of their own, each taking a contiguous run of records (the records share nothing but
// the opened folders); the answer is the same as one pass in order would give.
bool ResolveAll(QList<tagFileProp>& files, const std::function<bool(tagFileProp&)>& resolve)
{
    constexpr qsizetype kPerThread = 2048;
    const qsizetype n = files.size();
    const int threads = int(std::clamp<qsizetype>(n / kPerThread, 1, std::clamp(int(std::thread::hardware_concurrency()), 1, 4)));
    tagFileProp* const base = files.data();
    std::atomic<bool> ok{true};
    auto run = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && ok.load(std::memory_order_relaxed); ++i)
            if (!resolve(base[i]))
                ok.store(false, std::memory_order_relaxed);
    };
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(threads - 1));
    const qsizetype step = (n + threads - 1) / threads;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(run, std::min(n, t * step), std::min(n, (t + 1) * step));
    run(0, std::min(n, step));
    for (std::thread& t : pool)
        t.join();
    return ok.load();
}

// What the user is told of a refused project file; most refusals leave it to the caller's
// "cannot open" message.
void ReportReadError(EProjFileError e)
{
    switch (e) {
    case EProjFileError::emTruncated:
    case EProjFileError::emTooLarge:
    case EProjFileError::emDamagedStream: AfxMessageBox(IDS_PROJECT_FILE_FORMAT_ERROR, MB_OK | MB_ICONEXCLAMATION); break;
    case EProjFileError::emNewerVersion: AfxMessageBox(IDS_PROJECT_FROM_NEWER_VERSION, MB_OK | MB_ICONEXCLAMATION); break;
    default: break;
    }
}
}  // namespace

tagProjFileData CProjCenter::FileData() const
{
    tagProjFileData d;
    d.nVersion = nFileVersion;
    d.strPassword = m_strPassword;
    d.strDesc = m_strDesc;
    d.nDefaultEditor = m_nDefaultEditor;
    d.strModel = m_strModel;
    d.strCPUVersion = m_strCPUVersion;
    d.nCapability = m_nCapability;
    d.nNextFileID = m_nNextFileID;
    d.nSubCreated = m_nSubCreated;
    d.nIntCreated = m_nIntCreated;
    d.strHardwareFile = m_strLibPath;
    d.files = m_files;
    return d;
}

bool CProjCenter::TakeFileData(tagProjFileData& d, const QString& libPath, int crypterOffset)
{
    // The records are taken over, not copied: a copy of tens of thousands of records would be
    // made again as soon as the first path is set.
    QList<tagFileProp> files = std::move(d.files);
    d.files.clear();
    const QString folder = GetProjectFolder();
    if (!RecordFoldersInside(folder))
        return false;
    const OpenedFolder pous(folder, QStringLiteral("POUS")), data(folder, QStringLiteral("DATA"));
    auto resolve = [&](tagFileProp& f) {
        // Only programs are protected with a password; the other files (tables, blocks) have
        // their own layouts, whose bytes where a program keeps its protection field mean nothing.
        const bool program = f.nType == emFileIL || f.nType == emFileLD || f.nType == emFileSFC;
        return ResolveRecordPath(CProjCenter::RecordFolder(f) == u"POUS" ? pous : data, f, program ? crypterOffset : -1);
    };
    if (!ResolveAll(files, resolve))
        return false;
    m_strDesc = d.strDesc;
    m_nDefaultEditor = d.nDefaultEditor;
    m_strCPUVersion = d.strCPUVersion;
    m_nCapability = d.nCapability;
    m_nNextFileID = d.nNextFileID;
    m_nSubCreated = d.nSubCreated;
    m_nIntCreated = d.nIntCreated;
    m_strLibPath = libPath;
    m_files = std::move(files);
    return true;
}

QString CProjCenter::BuildXmlText() const
{
    return CProjFileCodec::BuildText(FileData());
}

BOOL CProjCenter::SaveProject()
{
    if (!IsModified())
        return TRUE;
    QByteArray bytes;
    if (CProjFileCodec::Encode(FileData(), bytes, m_nRecordCap) != EProjFileError::emOK)
        return FALSE;
    // Written beside the old file and renamed over it: a failed write leaves the old project.
    if (!g_WriteFileAtomic(m_strProjectPath, bytes))
        return FALSE;
    TakeLock();  // the lock follows the new file
    m_bModified = FALSE;
    return TRUE;
}

BOOL CProjCenter::LoadProject(const QString& path, int& version)
{
    // A project another instance holds open is not opened a second time.
    if (IsFileLockedElsewhere(path))
        return FALSE;
    QFile file;
    if (!g_OpenRegularFile(path, file))
        return FALSE;
    // The size is checked before anything is read.
    tagProjFileData d;
    EProjFileError e = EProjFileError::emTooLarge;
    if (file.size() <= 4 + CProjFileCodec::CompressedCap(m_nRecordCap)) {
        const QByteArray bytes = file.readAll();
        e = bytes.size() == file.size() ? CProjFileCodec::Decode(bytes, d, m_nRecordCap) : EProjFileError::emTruncated;
    }
    file.close();
    if (e != EProjFileError::emOK) {
        ReportReadError(e);
        return FALSE;
    }
    if (CProjFileCodec::IsOldVersion(d.nVersion)) {
        const QString q = g_FormatString(IDS_OLD_PROJECT_UPGRADE, {path});
        const bool yes = m_env.askYesNo ? m_env.askYesNo(IDS_OLD_PROJECT_UPGRADE, q)
                                        : AfxMessageBox(q, MB_YESNO | MB_ICONQUESTION, IDS_OLD_PROJECT_UPGRADE) == IDYES;
        if (!yes)
            return FALSE;
    }
    // The password is asked whenever one is stored, whatever the version of the file.
    m_strPassword = d.strPassword;
    if (!m_strPassword.isEmpty() && !AskPassword())
        return FALSE;

    QString libPath = g_fGetConfigPath() + u'/' + d.strHardwareFile;
    QString model = d.strModel;
    if (!d.strHardwareFile.isEmpty() && QFileInfo(libPath).isFile()) {
        tagModelTexts texts;
        QString error;
        if (g_ReadModelLibrary(libPath, 2052, MODEL_READ_IDENTIFIER, texts, error)) {
            const QString named = g_ModelNameFromIdentifier(texts.strIdentifier);
            if (!named.isEmpty())
                model = named;
        }
    } else {
        QList<tagGcmLib> libs;
        IQueryerCreater().SupportedQuery(g_fGetConfigPath(), libs, 0xFFFF);
        for (const tagGcmLib& lib : libs) {
            if (g_IdentifierNamesModel(lib.strIdentifier, model)) {
                model = g_ModelNameFromIdentifier(lib.strIdentifier);
                libPath = lib.strPath;
                break;
            }
        }
    }
    m_strProjectPath = path;
    if (!TakeFileData(d, libPath, CCrypter::nFieldOffset)) {
        AfxMessageBox(IDS_PROJECT_FILE_FORMAT_ERROR, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_strModel = model;
    if (!TakeLock())
        return FALSE;
    m_bModified = FALSE;
    version = d.nVersion;
    return TRUE;
}

bool CProjCenter::AskPassword() const
{
    QString typed;
    const QString word =
        g_LoadString(IDS_PASSWORD_WORD_PROJECT).isEmpty() ? QStringLiteral("工程") : g_LoadString(IDS_PASSWORD_WORD_PROJECT);
    if (!m_env.askPassword || !m_env.askPassword(word, typed))
        return false;
    if (!g_CheckPasswordVerifier(m_strPassword, typed)) {
        AfxMessageBox(IDS_PROJECT_PASSWORD_WRONG, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

BOOL CProjCenter::ImportOldProject(const QString& path, int& version)
{
    QByteArray bytes;
    if (!g_ReadWholeFile(path, bytes, CProjFileCodec::nMaxOldProjectBytes))
        return FALSE;
    tagProjFileData d;
    const EProjFileError e = CProjFileCodec::DecodeOld(bytes, d);
    if (e == EProjFileError::emNewerVersion)
        ReportReadError(e);
    // Only projects of the earlier model are imported; it is named before any later refusal.
    if (!d.strModel.isEmpty() && d.strModel.compare(QStringLiteral("KR52"), Qt::CaseInsensitive) != 0) {
        AfxMessageBox(g_FormatString(IDS_OLD_MODEL_NOT_SUPPORTED, {d.strModel}), MB_OK | MB_ICONEXCLAMATION,
                      IDS_OLD_MODEL_NOT_SUPPORTED);
        return FALSE;
    }
    if (e != EProjFileError::emOK)
        return FALSE;
    m_strPassword = d.strPassword;
    m_strProjectPath = path;
    if (!TakeFileData(d, g_fGetConfigPath() + u'/' + d.strHardwareFile, 125)) {
        AfxMessageBox(63365, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_strModel = QStringLiteral("NX20");
    if (d.nVersion == 10 || d.nVersion == 20)
        CreateFileRecord(emFileElemUsage, emPOUNone);
    m_bModified = TRUE;
    version = d.nVersion;
    return TRUE;
}
