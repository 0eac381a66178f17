#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

QString g_SpecialFileKind(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile() || info.isDir())
        return {};
    struct stat st {};
    const bool resolved = ::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) == 0;
    const QString kind = !resolved              ? g_DialogText(QStringLiteral("目标不存在"))
                         : S_ISCHR(st.st_mode)  ? g_DialogText(QStringLiteral("字符设备"))
                         : S_ISBLK(st.st_mode)  ? g_DialogText(QStringLiteral("块设备"))
                         : S_ISFIFO(st.st_mode) ? g_DialogText(QStringLiteral("管道"))
                         : S_ISSOCK(st.st_mode) ? g_DialogText(QStringLiteral("套接字"))
                                                : g_DialogText(QStringLiteral("特殊文件"));
    return info.isSymLink() ? g_DialogText(QStringLiteral("%1（链接）")).arg(kind) : kind;
}

bool g_OpenRegularFile(const QString& path, QFile& file)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool g_ReadCapped(QIODevice& device, QByteArray& out, qint64 cap)
{
    out.clear();
    // The reported size only sizes the buffer; the cap holds for what really comes.
    const qint64 hint = device.isSequential() ? 0 : device.size() - device.pos();
    if (hint > cap)
        return false;
    out.reserve(qsizetype(std::max<qint64>(hint, 0)) + 1);
    char buf[64 * 1024];
    for (;;) {
        const qint64 n = device.read(buf, sizeof buf);
        if (n < 0) {
            out.clear();
            return false;
        }
        if (n == 0)
            return true;
        if (qint64(out.size()) + n > cap) {
            out.clear();
            return false;
        }
        out.append(buf, qsizetype(n));
    }
}

namespace {
tagFileStamp StampOf(const struct stat& st)
{
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec, quint64(st.st_dev), quint64(st.st_ino)};
}
}  // namespace

tagFileStamp g_FileStamp(const QString& path)
{
    // Without QFileInfo's times, which go through the local time zone (a look at the zone's file
    // for every file of a library).
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return StampOf(st);
}

bool g_ReadWholeFile(const QString& path, QByteArray& out, qint64 cap, tagFileStamp* seen)
{
    // Straight on the descriptor: a library of a thousand small files is read with four calls a
    // file (open, stat, read, close) where a QFile takes nine.
    out.clear();
    if (seen)
        *seen = {};
    if (cap < 0)
        return false;
    cap = std::min<qint64>(cap, std::numeric_limits<qsizetype>::max() - 1);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && seen)
        *seen = StampOf(st);
    ok = ok && st.st_size <= cap;
    if (ok) {
        // One byte more than the size tells: a read that stops short is the end of the file, and
        // a file that grew meanwhile is read on, up to the cap.
        qint64 want = qint64(st.st_size) + 1;
        out.resize(qsizetype(std::min(want, cap + 1)));
        qint64 have = 0;
        for (;;) {
            const ssize_t n = ::read(fd, out.data() + have, size_t(out.size() - have));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                break;
            }
            have += n;
            if (seen)
                seen->size = std::max(seen->size, have);
            if (have > cap) {
                ok = false;
                break;
            }
            if (have < out.size())
                break;
            want = std::min(qint64(out.size()) * 2, cap + 1);
            out.resize(qsizetype(want));
        }
        if (ok)
            out.truncate(qsizetype(have));
    }
    ::close(fd);
    if (!ok)
        out.clear();
    return ok;
}

// ---- writing -------------------------------------------------------------------------------

namespace {
// The bytes of a write straight to a descriptor, gathered in pieces of 64 KiB: the error number
// of a failed write is kept (the device's own error text would lose it).
class CFdWriter final : public QIODevice {
public:
    explicit CFdWriter(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    bool Drain()
    {
        const bool ok = WriteRaw(m_buf.constData(), m_buf.size());
        m_buf.clear();
        return ok;
    }
    int Error() const { return m_error; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        if (m_error)
            return -1;
        if (m_buf.size() + len > kPiece) {
            if (!Drain())
                return -1;
            if (len >= kPiece)
                return WriteRaw(data, len) ? len : -1;
        }
        m_buf.append(data, qsizetype(len));
        return len;
    }

private:
    static constexpr qint64 kPiece = 64 * 1024;
    bool WriteRaw(const char* p, qint64 n)
    {
        while (n > 0 && !m_error) {
            const ssize_t w = ::write(m_fd, p, size_t(n));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                m_error = w < 0 ? errno : EIO;
                break;
            }
            p += w;
            n -= w;
        }
        return !m_error;
    }
    int m_fd;
    int m_error = 0;
    QByteArray m_buf;
};

// A file written whole beside its target, waiting for the commit that puts it in place.
struct tagStaged {
    QString path;    // as the caller named it
    QString target;  // where it goes: the path, or the file a link in the folder leads to
    QString temp;
};

struct tagBatchState {
    std::vector<tagStaged> staged;
    tagFileFailure failure;
    std::vector<std::function<void()>> afterCommit, ifDropped;
};

thread_local tagBatchState* t_batch = nullptr;
thread_local tagFileFailure t_lastFailure;

void Remember(const QString& path, int error)
{
    t_lastFailure = {path, error, false};
    if (t_batch && !t_batch->failure)
        t_batch->failure = t_lastFailure;
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Where the bytes for path go: the path itself, or the file a link to the same folder leads to.
// 0, or why the path is refused.
int ResolveTarget(const QString& path, QString& target)
{
    struct stat st {};
    const bool linked = ::lstat(Native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    struct stat to {};
    if (::stat(Native(path).constData(), &to) != 0) {
        if (errno == ELOOP)
            return ELOOP;
    } else if (!S_ISREG(to.st_mode)) {
        return S_ISDIR(to.st_mode) ? EISDIR : kFileErrNotRegular;
    }
    if (!linked) {
        target = path;
        return 0;
    }
    const QFileInfo info(path);
    if (!g_IsPathInside(path, info.absolutePath()))
        return kFileErrLeadsOut;
    target = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    return target.isEmpty() ? kFileErrLeadsOut : 0;
}

// A new file beside target, under a name no other file has; -1 with errno when none could be made.
int CreateBeside(const QString& target, mode_t mode, QString& name)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        name = target + u'.' + QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 36);
        const int fd = ::open(Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes the file whole beside its target; false (the failure remembered) when it could not be.
bool Stage(const QString& path, const std::function<bool(QIODevice&)>& write, FileAccess access, tagStaged& out)
{
    out.path = path;
    if (const int refused = ResolveTarget(path, out.target)) {
        Remember(path, refused);
        return false;
    }
    struct stat old {};
    const bool replaces = ::stat(Native(out.target).constData(), &old) == 0;
    const mode_t mode = access == FileAccess::OwnerOnly ? mode_t(0600) : replaces ? mode_t(old.st_mode & 07777) : mode_t(0666);
    const int fd = CreateBeside(out.target, mode, out.temp);
    if (fd < 0) {
        Remember(path, errno);
        return false;
    }
    // A new file takes the umask; one that replaces another takes its mode whole.
    int error = (replaces || access == FileAccess::OwnerOnly) && ::fchmod(fd, mode) != 0 ? errno : 0;
    if (!error) {
        CFdWriter device(fd);
        const bool wrote = write(device);
        if (!device.Drain() || !wrote)
            error = device.Error() ? device.Error() : kFileErrNotWritten;
    }
    // The bytes are on the disk before the file can replace the old one (a full disk may say so
    // only here).
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error) {
        ::unlink(Native(out.temp).constData());
        Remember(path, error);
        return false;
    }
    return true;
}

void DropStaged(std::vector<tagStaged>& staged)
{
    for (const tagStaged& s : staged)
        ::unlink(Native(s.temp).constData());
    staged.clear();
}

// Puts every staged file in place. Several files keep a second name of each old one until all
// are in place, so that a rename that fails half-way puts the old ones back.
bool PutInPlace(std::vector<tagStaged>& staged)
{
    const bool several = staged.size() > 1;
    std::vector<QString> kept(staged.size());
    std::vector<char> existed(staged.size(), 0);
    for (size_t i = 0; i < staged.size(); ++i) {
        struct stat st {};
        existed[i] = ::lstat(Native(staged[i].target).constData(), &st) == 0;
        if (!several || !existed[i])
            continue;
        QString name;
        for (int attempt = 0; attempt < 64 && kept[i].isEmpty(); ++attempt) {
            name = staged[i].target + u'.' + QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 36);
            if (::link(Native(staged[i].target).constData(), Native(name).constData()) == 0)
                kept[i] = name;
            else if (errno != EEXIST)
                break;
        }
    }
    size_t done = 0;
    int error = 0;
    for (; done < staged.size(); ++done)
        if (::rename(Native(staged[done].temp).constData(), Native(staged[done].target).constData()) != 0) {
            error = errno;
            break;
        }
    if (error) {
        for (size_t j = 0; j < done; ++j) {
            if (!kept[j].isEmpty() && ::rename(Native(kept[j]).constData(), Native(staged[j].target).constData()) == 0)
                kept[j].clear();
            else if (!existed[j])
                ::unlink(Native(staged[j].target).constData());
        }
        for (size_t j = done; j < staged.size(); ++j)
            ::unlink(Native(staged[j].temp).constData());
        Remember(staged[done].path, error);
    }
    for (const QString& k : kept)
        if (!k.isEmpty())
            ::unlink(Native(k).constData());
    staged.clear();
    return !error;
}
}  // namespace

tagFileFailure g_LastWriteFailure() { return t_lastFailure; }

void g_ForgetWriteFailure() { t_lastFailure = {}; }

bool g_WriteFileAtomic(const QString& path, const QByteArray& data, FileAccess access)
{
    return g_WriteFileAtomic(path, [&data](QIODevice& out) { return out.write(data) == data.size(); }, access);
}

bool g_WriteFileAtomic(const QString& path, const std::function<bool(QIODevice& out)>& write, FileAccess access)
{
    tagStaged staged;
    if (!Stage(path, write, access, staged))
        return false;
    if (!t_batch) {
        std::vector<tagStaged> one{staged};
        return PutInPlace(one);
    }
    // A file written again within the batch: the later bytes stand.
    auto& list = t_batch->staged;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->target == staged.target) {
            ::unlink(Native(it->temp).constData());
            list.erase(it);
            break;
        }
    list.push_back(staged);
    return true;
}

bool g_WriteFileIfChanged(const QString& path, const QByteArray& data)
{
    // A file written within the open batch is written again: what is on the disk is the old one.
    bool staged = false;
    if (t_batch)
        for (const tagStaged& s : t_batch->staged)
            staged = staged || s.path == path;
    QByteArray old;
    if (!staged && QFileInfo(path).size() == data.size() && g_ReadWholeFile(path, old, data.size()) && old == data)
        return true;
    return g_WriteFileAtomic(path, data);
}

CFileBatch::CFileBatch() : m_outermost(t_batch == nullptr)
{
    if (m_outermost)
        t_batch = new tagBatchState;
}

CFileBatch::~CFileBatch()
{
    if (m_done)
        return;
    if (!m_outermost) {
        if (!t_batch->failure)
            t_batch->failure = {QString(), kFileErrNotWritten, false};
        return;
    }
    Fail(QString(), kFileErrNotWritten);
    Commit();
}

bool CFileBatch::Commit()
{
    if (m_done)
        return !Failure();
    m_done = true;
    if (!m_outermost)
        return !t_batch->failure;
    std::unique_ptr<tagBatchState> state(t_batch);
    t_batch = nullptr;
    const bool ok = !state->failure && PutInPlace(state->staged);
    if (!ok) {
        DropStaged(state->staged);
        if (!state->failure)
            state->failure = t_lastFailure;
        m_failure = state->failure;
    }
    for (const auto& fn : ok ? state->afterCommit : state->ifDropped)
        fn();
    return ok;
}

tagFileFailure CFileBatch::Failure() const
{
    if (m_outermost && m_done)
        return m_failure;
    return t_batch ? t_batch->failure : m_failure;
}

void CFileBatch::Fail(const QString& path, int error, bool told)
{
    if (t_batch && !t_batch->failure)
        t_batch->failure = {path, error, told};
}

void CFileBatch::AfterCommit(std::function<void()> fn)
{
    if (t_batch)
        t_batch->afterCommit.push_back(std::move(fn));
    else
        fn();
}

bool CFileBatch::Stages(const QString& path)
{
    if (!t_batch)
        return false;
    for (const tagStaged& s : t_batch->staged)
        if (s.path == path)
            return true;
    return false;
}

void CFileBatch::IfDropped(std::function<void()> fn)
{
    if (t_batch)
        t_batch->ifDropped.push_back(std::move(fn));
}
