#pragma once
// A folder that holds only a few kilobytes, to see what writers do when the disk fills: a small
// tmpfs where this process may mount one, else a plain folder whose writers run under a
// file-size limit of the same size (a write past it fails as on a full disk).
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>

class CSmallDisk {
public:
    explicit CSmallDisk(qint64 bytes) : m_bytes(bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        m_tmpfs = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                          options.constData()) == 0;
    }
    ~CSmallDisk()
    {
        if (m_tmpfs)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    CSmallDisk(const CSmallDisk&) = delete;
    CSmallDisk& operator=(const CSmallDisk&) = delete;

    QString FilePath(const QString& name) const { return m_dir.filePath(name); }
    QString Path() const { return m_dir.path(); }
    bool IsTmpfs() const { return m_tmpfs; }

    // Runs fn with the limit on this process (nothing to do on a tmpfs).
    template <typename F>
    void Limited(F fn) const
    {
        if (m_tmpfs) {
            fn();
            return;
        }
        struct rlimit old = {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit small = {static_cast<rlim_t>(m_bytes), old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
        fn();
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    // The same for a child process, between fork and exec (an ignored signal stays ignored).
    std::function<void()> ChildLimit() const
    {
        if (m_tmpfs)
            return {};
        const rlim_t bytes = static_cast<rlim_t>(m_bytes);
        return [bytes] {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit old = {};
            ::getrlimit(RLIMIT_FSIZE, &old);
            const struct rlimit small = {bytes, old.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &small);
        };
    }

private:
    QTemporaryDir m_dir;
    qint64 m_bytes;
    bool m_tmpfs = false;
};
