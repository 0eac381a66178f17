/*
 * Makes writes run out of room on demand, by filling a tmpfs or, where the mount failed, by
 * lowering the process's file size limit. The constructor's mount result decides which way Fill
 * and Free work.
 */
#include "platform/testing/fulldisk.h"
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testutil {

CFullDisk::CFullDisk(int kib)
{
    const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0777";
    m_mounted = m_dir.isValid() && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

CFullDisk::~CFullDisk()
{
    Free();
    // Runs before m_dir is destroyed, so the folder is no longer a mount point when QTemporaryDir
    // removes it.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void CFullDisk::Fill(qint64 room)
{
    // Without this, a second Fill would save the lowered limit as the old one.
    Free();
    if (!m_mounted) {
        ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops; keeping the hard one lets Free raise it again without
        // privileges.
        const struct rlimit limit = {rlim_t(room), m_oldLimit.rlim_max};
        m_limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        return;
    }
    // Every free page taken, then room given back in whole pages.
    const int fd = ::open(QFile::encodeName(Filler()).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    static const char block[64 * 1024] = {};
    for (;;) {
        const ssize_t n = ::write(fd, block, sizeof block);
        if (n < ssize_t(sizeof block))
            break;
    }
    char one = 0;
    while (::write(fd, &one, 1) == 1) {
    }
    struct statvfs fs {};
    const qint64 page = ::fstatvfs(fd, &fs) == 0 ? qint64(fs.f_frsize) : 4096;
    const qint64 size = ::lseek(fd, 0, SEEK_END);
    // Rounds up to whole pages: room 5000 with 4096-byte pages gives back 8192.
    const qint64 giveBack = (room + page - 1) / page * page;
    if (giveBack > 0 && ::ftruncate(fd, std::max<qint64>(0, (size / page) * page - giveBack)) != 0) {
    }
    ::close(fd);
}

void CFullDisk::Free()
{
    if (m_limited) {
        ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        std::signal(SIGXFSZ, m_oldHandler);
        m_limited = false;
    }
    if (m_mounted)
        QFile::remove(Filler());
}

}  // namespace testutil
