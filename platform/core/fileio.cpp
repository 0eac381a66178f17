#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool g_WriteFileAtomic(const QString& path, const QByteArray& data, FileAccess access)
{
    return g_WriteFileAtomic(path, [&data](QIODevice& out) { return out.write(data) == data.size(); }, access);
}

bool g_WriteFileAtomic(const QString& path, const std::function<bool(QIODevice& out)>& write, FileAccess access)
{
    // The temporary file is renamed over the target; a symbolic link is written through to
    // its target, which must stay in the folder the caller named.
    const QFileInfo target(path);
    if (target.isSymLink() && !g_IsPathInside(path, target.absolutePath()))
        return false;
    if (target.exists() && !target.isFile())
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (access == FileAccess::OwnerOnly && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        f.cancelWriting();
        return false;
    }
    // commit() alone does not see a failed buffered write (full disk): flush and check first.
    if (!write(f) || !f.flush()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
