// The project centre's file: reading, writing and importing the project file through its codec,
// the questions around them (upgrade, password) and the binding of the records to the folder.
#include "app/project/projcenter.h"
#include "app/project/fileproblem.h"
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
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <mutex>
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
    // A program's field follows its header, read with it: bytes that are no program header are
    // no protected program (the program's window says what they are when it opens).
    const bool program = fieldOffset == CCrypter::nFieldOffset;
    char head[CCrypter::nHeaderLen];
    const int from = program ? 0 : fieldOffset;
    const int want = program ? CCrypter::nHeaderLen : 16;
    const ssize_t got = ::pread(fd, head, size_t(want), from);
    if (got < 0)
        return EProtectionField::emUnreadable;
    if (got < want || (program && (head[0] != 6 || head[1] != 0 || std::memcmp(head + 2, "PGPROJ", 6) != 0)))
        return EProtectionField::emOpen;
    const char* field = program ? head + CCrypter::nFieldOffset : head;
    return std::memcmp(field, open, sizeof open) != 0 ? EProtectionField::emProtected : EProtectionField::emOpen;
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

// A record whose stored name is no bare name: the project file itself is damaged.
constexpr int kBadRecordName = -200;

// The stored name of a record, checked: a bare name inside the record's folder. 0, or why the
// record cannot be taken (kBadRecordName, kFileErrLeadsOut, kFileErrNotRegular). A file that
// is there but damaged (a folder, a loop of links, bytes of no program) is taken: the project
// opens, and the file's window says what is wrong with it.
int ResolveRecordPath(const OpenedFolder& folder, tagFileProp& f, int crypterOffset)
{
    // The project builds a record's path from its display name again (opening, saving elsewhere):
    // a name that would lead out of the record's folder is refused as such a file name is.
    const QString derived = CProjCenter::RecordFileName(f);
    if (!derived.isEmpty() && !g_IsBareName(derived))
        return kBadRecordName;
    const QString name = f.strPath;
    if (name.isEmpty())
        return 0;
    if (!g_IsBareName(name))
        return kBadRecordName;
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
            bool folderThere = false;
            if (!regular) {
                struct stat st {};
                const bool looked = ::fstat(fd, &st) == 0;
                regular = looked && S_ISREG(st.st_mode);
                folderThere = looked && S_ISDIR(st.st_mode);
                if (regular && crypterOffset >= 0)
                    field = ReadProtectionField(fd, crypterOffset);
            }
            ::close(fd);
            if (regular && crypterOffset >= 0 && field == EProtectionField::emProtected)
                f.bProtected = TRUE;
            return regular || folderThere ? 0 : kFileErrNotRegular;
        }
        struct stat st {};
        if (errno == ENOENT && (plain || ::fstatat(folder.fd, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0))
            return 0;  // not there (yet)
    }
    // A link, or a file that cannot be read: resolved and checked the long way.
    const QFileInfo fi(f.strPath);
    if (!fi.exists() && !fi.isSymLink())
        return 0;
    // A loop of links leads nowhere: nothing is read or written through it.
    struct stat st {};
    if (::stat(QFile::encodeName(f.strPath).constData(), &st) != 0 && errno == ELOOP)
        return 0;
    if (!g_IsPathInside(f.strPath, folder.path))
        return kFileErrLeadsOut;
    // A link to nothing in the folder is a file not there (yet); a folder is a damaged program.
    if (!fi.exists() || fi.isDir())
        return 0;
    if (!fi.isFile())
        return kFileErrNotRegular;
    int flag = 0;
    if (CCrypter::IsCrypted(f.strPath, crypterOffset, flag) && flag)
        f.bProtected = TRUE;
    return 0;
}

// The record folders must be the project's own, not links to folders elsewhere.
tagFileFailure RecordFoldersInside(const QString& projectFolder)
{
    for (const char* sub : {"POUS", "DATA"}) {
        const QString folder = projectFolder + u'/' + QLatin1String(sub);
        const QFileInfo fi(folder);
        if (!fi.exists() && !fi.isSymLink())
            continue;
        if (!fi.isDir())
            return {folder, fi.isSymLink() ? int(kFileErrLeadsOut) : ENOTDIR, false};
        if (fi.canonicalFilePath() != QFileInfo(projectFolder).canonicalFilePath() + u'/' + QLatin1String(sub))
            return {folder, kFileErrLeadsOut, false};
    }
    return {};
}

// Each record's file is opened and checked: a few system calls a record, which on a project of
// tens of thousands of programs make up much of its opening. Large lists are shared among a few
// threads of their own, each taking a contiguous run of records (the records share nothing but
// the opened folders); the answer is the same as one pass in order would give.
// The first record refused (in the order of the list) is the one named.
tagFileFailure ResolveAll(QList<tagFileProp>& files, const std::function<int(tagFileProp&)>& resolve)
{
    constexpr qsizetype kPerThread = 2048;
    const qsizetype n = files.size();
    const int threads = int(std::clamp<qsizetype>(n / kPerThread, 1, std::clamp(int(std::thread::hardware_concurrency()), 1, 4)));
    tagFileProp* const base = files.data();
    std::atomic<bool> ok{true};
    std::mutex refusedLock;
    qsizetype refusedAt = n;
    tagFileFailure refused;
    auto run = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && ok.load(std::memory_order_relaxed); ++i)
            if (const int error = resolve(base[i])) {
                ok.store(false, std::memory_order_relaxed);
                const std::lock_guard<std::mutex> hold(refusedLock);
                if (i < refusedAt) {
                    refusedAt = i;
                    refused = {base[i].strPath, error, false};
                }
            }
    };
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(threads - 1));
    const qsizetype step = (n + threads - 1) / threads;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(run, std::min(n, t * step), std::min(n, (t + 1) * step));
    run(0, std::min(n, step));
    for (std::thread& t : pool)
        t.join();
    return refused;
}

// A project file refused: one box naming the file and the cause.
void ReportProjectRefused(const QString& path, const QString& cause)
{
    AfxMessageBox(g_FormatString(IDS_PROJECT_FILE_REFUSED, {QDir::toNativeSeparators(path), cause}), MB_OK | MB_ICONEXCLAMATION,
                  IDS_PROJECT_FILE_REFUSED);
}

// A record refused: a name of no file of the folder is the project file's damage; a file that is
// no file of the project is named with what it is.
void ReportRefusedRecord(const QString& projectPath, const tagFileFailure& refused)
{
    if (refused.error == kBadRecordName) {
        ReportProjectRefused(projectPath, g_LoadString(IDS_PROJ_ERR_RECORD_NAME));
        return;
    }
    AfxMessageBox(g_FormatString(IDS_PROJECT_RECORD_REFUSED, {refused.path, g_FileErrorText(refused.error)}),
                  MB_OK | MB_ICONEXCLAMATION, IDS_PROJECT_RECORD_REFUSED);
}

// Why the bytes of a project file are none, as the user reads it.
QString ProjectFileCause(EProjFileError e, const QByteArray& bytes, int maxRecords)
{
    // Plain text where the packed form begins: an XML file given the project's extension.
    const auto plainXml = [&] {
        QByteArray head = bytes.left(64).trimmed();
        if (head.startsWith("\xEF\xBB\xBF"))
            head.remove(0, 3);
        return head.startsWith('<') || head.startsWith("\xFF\xFE<") || head.startsWith("\xFE\xFF\0<");
    };
    switch (e) {
    case EProjFileError::emTruncated:
        return bytes.isEmpty() ? g_FileErrorText(kFileErrEmpty) : g_LoadString(IDS_PROJ_ERR_CUT_SHORT);
    case EProjFileError::emTooLarge:
    case EProjFileError::emDamagedStream:
        return plainXml() ? g_LoadString(IDS_PROJ_ERR_PLAIN_XML) : g_FileErrorText(kFileErrNotProgram);
    case EProjFileError::emNotProject: {
        using F = CProjFileCodec::EXmlFault;
        const CProjFileCodec::tagXmlProblem problem = CProjFileCodec::ExplainNotProject(bytes, maxRecords);
        if (problem.fault == F::CutShort)
            return g_LoadString(IDS_PROJ_ERR_CUT_SHORT);
        if (problem.line > 0) {
            static const std::pair<F, UINT> reasons[] = {
                {F::Tag, IDS_PROJ_XML_TAG},         {F::TagMismatch, IDS_PROJ_XML_MISMATCH}, {F::Attribute, IDS_PROJ_XML_ATTRIBUTE},
                {F::Text, IDS_PROJ_XML_TEXT},       {F::Comment, IDS_PROJ_XML_COMMENT},      {F::Declaration, IDS_PROJ_XML_DECLARATION},
            };
            UINT reason = IDS_PROJ_XML_OTHER;
            for (const auto& [fault, id] : reasons)
                if (fault == problem.fault)
                    reason = id;
            return g_FormatString(IDS_PROJ_ERR_XML_AT_LINE, {QString::number(problem.line), g_LoadString(reason)});
        }
        if (problem.what.isEmpty())
            return g_LoadString(IDS_PROJ_ERR_NO_ELEMENT);
        if (problem.what != QLatin1String("project"))
            return g_FormatString(IDS_PROJ_ERR_OTHER_XML, {problem.what});
        return g_FileErrorText(kFileErrNotProgram);
    }
    case EProjFileError::emNoVersion: return g_LoadString(IDS_PROJ_ERR_NO_VERSION);
    case EProjFileError::emNewerVersion: return g_LoadString(IDS_PROJECT_FROM_NEWER_VERSION);
    case EProjFileError::emBadPassword: return g_LoadString(IDS_PROJ_ERR_PASSWORD);
    case EProjFileError::emBadHeader: return g_LoadString(IDS_PROJ_ERR_HEADER);
    case EProjFileError::emBadLibraryName: return g_LoadString(IDS_PROJ_ERR_LIBRARY_NAME);
    case EProjFileError::emBadRecord: return g_LoadString(IDS_PROJ_ERR_RECORD);
    case EProjFileError::emNoRoomToCount: return g_LoadString(IDS_PROJ_ERR_NO_ROOM);
    default: break;
    }
    return g_FileErrorText(kFileErrNotProgram);
}

// What the user is told, in one box naming the file, of a file refused as an earlier project to
// import: a project of this program is sent to Open Project.
void ReportImportError(const QString& path, EProjFileError e, const QByteArray& bytes)
{
    if (e == EProjFileError::emNewerVersion) {
        AfxMessageBox(IDS_PROJECT_FROM_NEWER_VERSION, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    tagProjFileData current;
    const EProjFileError now = CProjFileCodec::Decode(bytes, current);
    if (now == EProjFileError::emOK || now == EProjFileError::emBadPassword) {
        AfxMessageBox(g_FormatString(IDS_IMPORT_CURRENT_FORMAT, {QDir::toNativeSeparators(path)}), MB_OK | MB_ICONEXCLAMATION,
                      IDS_IMPORT_CURRENT_FORMAT);
        return;
    }
    AfxMessageBox(g_FormatString(IDS_IMPORT_NOT_READ, {QDir::toNativeSeparators(path), ProjectFileCause(e, bytes, CProjFileCodec::nMaxRecords)}),
                  MB_OK | MB_ICONEXCLAMATION, IDS_IMPORT_NOT_READ);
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

bool CProjCenter::TakeFileData(tagProjFileData& d, const QString& libPath, int crypterOffset, tagFileFailure* refused)
{
    // The records are taken over, not copied: a copy of tens of thousands of records would be
    // made again as soon as the first path is set.
    QList<tagFileProp> files = std::move(d.files);
    d.files.clear();
    const QString folder = GetProjectFolder();
    if (const tagFileFailure outside = RecordFoldersInside(folder)) {
        if (refused)
            *refused = outside;
        return false;
    }
    const OpenedFolder pous(folder, QStringLiteral("POUS")), data(folder, QStringLiteral("DATA"));
    auto resolve = [&](tagFileProp& f) {
        // Only programs are protected with a password; the other files (tables, blocks) have
        // their own layouts, whose bytes where a program keeps its protection field mean nothing.
        const bool program = f.nType == emFileIL || f.nType == emFileLD || f.nType == emFileSFC;
        return ResolveRecordPath(CProjCenter::RecordFolder(f) == u"POUS" ? pous : data, f, program ? crypterOffset : -1);
    };
    if (const tagFileFailure bad = ResolveAll(files, resolve)) {
        if (refused)
            *refused = bad;
        return false;
    }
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
    // The lock follows the new file once it is in place (with the other files of the save).
    CFileBatch::AfterCommit([this, bytes] {
        m_seenFile = tagSeenFile::Written(m_strProjectPath, bytes);
        TakeLock();
    });
    CFileBatch::IfDropped([this] { m_bModified = TRUE; });
    m_bModified = FALSE;
    return TRUE;
}

BOOL CProjCenter::LoadProject(const QString& path, int& version, bool* told)
{
    bool toldHere = false;
    bool& said = told ? *told : toldHere;
    said = false;
    // A project another instance holds open is not opened a second time, also when it took the
    // project while this one's questions were open: the box says so, naming it.
    const auto inUse = [&] {
        AfxMessageBox(g_FormatString(IDS_OPEN_PROJECT_IN_USE, {QDir::toNativeSeparators(path)}), MB_OK | MB_ICONEXCLAMATION,
                      IDS_OPEN_PROJECT_IN_USE);
        said = true;
        return FALSE;
    };
    if (IsFileLockedElsewhere(path))
        return inUse();
    const auto refuse = [&](const QString& cause) {
        ReportProjectRefused(path, cause);
        said = true;
        return FALSE;
    };
    QFile file;
    if (!g_OpenRegularFile(path, file)) {
        const int error = g_FileReadError(path, std::numeric_limits<qint64>::max());
        return refuse(g_FileErrorText(error ? error : int(kFileErrNotRegular)));
    }
    // The size is checked before anything is read.
    tagProjFileData d;
    if (file.size() > 4 + CProjFileCodec::CompressedCap(m_nRecordCap))
        return refuse(g_FileErrorText(kFileErrTooLarge));
    const QByteArray bytes = file.readAll();
    const bool whole = bytes.size() == file.size();
    file.close();
    if (!whole) {
        const int error = g_FileReadError(path, std::numeric_limits<qint64>::max());
        return refuse(g_FileErrorText(error ? error : int(kFileErrNotProgram)));
    }
    if (bytes.isEmpty())
        return refuse(g_FileErrorText(kFileErrEmpty));
    if (const EProjFileError e = CProjFileCodec::Decode(bytes, d, m_nRecordCap); e != EProjFileError::emOK)
        return refuse(ProjectFileCause(e, bytes, m_nRecordCap));
    if (CProjFileCodec::IsOldVersion(d.nVersion)) {
        const QString q = g_FormatString(IDS_OLD_PROJECT_UPGRADE, {path});
        const bool yes = m_env.askYesNo ? m_env.askYesNo(IDS_OLD_PROJECT_UPGRADE, q)
                                        : AfxMessageBox(q, MB_YESNO | MB_ICONQUESTION, IDS_OLD_PROJECT_UPGRADE) == IDYES;
        if (!yes)
            return FALSE;
    }
    // The password is asked whenever one is stored, whatever the version of the file.
    m_strPassword = d.strPassword;
    if (!m_strPassword.isEmpty() && !AskPassword(path, &said))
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
    if (tagFileFailure refused; !TakeFileData(d, libPath, CCrypter::nFieldOffset, &refused)) {
        ReportRefusedRecord(path, refused);
        said = true;
        return FALSE;
    }
    m_strModel = model;
    if (!TakeLock()) {
        if (IsFileLockedElsewhere(path))
            return inUse();
        const int error = g_FileReadError(path, std::numeric_limits<qint64>::max());
        return refuse(g_FileErrorText(error ? error : int(kFileErrNotRegular)));
    }
    m_bModified = FALSE;
    m_seenFile = tagSeenFile::Written(path, bytes);
    version = d.nVersion;
    return TRUE;
}

bool CProjCenter::IsFileChangedOnDisk(tagSeenFile* now)
{
    if (m_strProjectPath.isEmpty() || m_seenFile.digest.isEmpty())
        return false;
    return m_seenFile.ChangedAt(m_strProjectPath, 4 + CProjFileCodec::CompressedCap(m_nRecordCap), now);
}

bool CProjCenter::AskPassword(const QString& path, bool* told) const
{
    QString typed;
    const QString word =
        g_LoadString(IDS_PASSWORD_WORD_PROJECT).isEmpty() ? QStringLiteral("工程") : g_LoadString(IDS_PASSWORD_WORD_PROJECT);
    if (!m_env.askPassword || !m_env.askPassword(word, typed))
        return false;
    if (!g_CheckPasswordVerifier(m_strPassword, typed)) {
        // Several projects may be opened one after the other (recent list, command line): the box
        // says which one the password did not open.
        AfxMessageBox(g_LoadString(IDS_PROJECT_PASSWORD_WRONG) + u'\n' + QDir::toNativeSeparators(path), MB_OK | MB_ICONEXCLAMATION,
                      IDS_PROJECT_PASSWORD_WRONG);
        if (told)
            *told = true;
        return false;
    }
    return true;
}

QString CProjCenter::UnusableCause(const QString& path)
{
    QByteArray bytes;
    const qint64 cap = 4 + CProjFileCodec::CompressedCap(CProjFileCodec::nMaxRecords);
    if (!g_ReadWholeFile(path, bytes, cap)) {
        const int error = g_FileReadError(path, cap);
        return g_FileErrorText(error ? error : int(kFileErrTooLarge), path);
    }
    if (bytes.isEmpty())
        return g_FileErrorText(kFileErrEmpty);
    tagProjFileData d;
    const EProjFileError e = CProjFileCodec::Decode(bytes, d);
    return e == EProjFileError::emOK ? QString() : ProjectFileCause(e, bytes, CProjFileCodec::nMaxRecords);
}

bool CProjCenter::IsFileGoneFromFolder() const
{
    const QFileInfo file(m_strProjectPath);
    return !m_strProjectPath.isEmpty() && !file.exists() && !file.isSymLink() && QFileInfo(file.absolutePath()).isDir();
}

BOOL CProjCenter::ImportOldProject(const QString& path, int& version)
{
    QByteArray bytes;
    if (!g_ReadWholeFile(path, bytes, CProjFileCodec::nMaxOldProjectBytes)) {
        const int error = g_FileReadError(path, CProjFileCodec::nMaxOldProjectBytes);
        AfxMessageBox(g_FormatString(IDS_IMPORT_NOT_READ, {QDir::toNativeSeparators(path),
                                                           g_FileErrorText(error ? error : int(kFileErrTooLarge), path)}),
                      MB_OK | MB_ICONEXCLAMATION, IDS_IMPORT_NOT_READ);
        return FALSE;
    }
    tagProjFileData d;
    const EProjFileError e = CProjFileCodec::DecodeOld(bytes, d);
    // Only projects of the earlier model are imported; it is named before any later refusal.
    if (!d.strModel.isEmpty() && d.strModel.compare(QStringLiteral("KR52"), Qt::CaseInsensitive) != 0) {
        AfxMessageBox(g_FormatString(IDS_OLD_MODEL_NOT_SUPPORTED, {d.strModel}), MB_OK | MB_ICONEXCLAMATION,
                      IDS_OLD_MODEL_NOT_SUPPORTED);
        return FALSE;
    }
    if (e != EProjFileError::emOK) {
        ReportImportError(path, e, bytes);
        return FALSE;
    }
    m_strPassword = d.strPassword;
    m_strProjectPath = path;
    if (tagFileFailure refused; !TakeFileData(d, g_fGetConfigPath() + u'/' + d.strHardwareFile, 125, &refused)) {
        ReportRefusedRecord(path, refused);
        return FALSE;
    }
    m_strModel = QStringLiteral("NX20");
    if (d.nVersion == 10 || d.nVersion == 20)
        CreateFileRecord(emFileElemUsage, emPOUNone);
    m_bModified = TRUE;
    version = d.nVersion;
    return TRUE;
}
