#pragma once
// A file system that fills up, for the tests of what a save does on a full disk: a small tmpfs
// mounted for the test where the system lets the test mount one; otherwise a temporary folder
// with a limit on the size of the files this process writes (RLIMIT_FSIZE, SIGXFSZ ignored),
// under which a write beyond the limit fails as one on a full disk does.
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

namespace testutil {

class CFullDisk {
public:
    // kib: the size of the tmpfs.
    explicit CFullDisk(int kib = 4096);
    ~CFullDisk();
    CFullDisk(const CFullDisk&) = delete;
    CFullDisk& operator=(const CFullDisk&) = delete;

    QString Path() const { return m_dir.path(); }
    bool IsTmpfs() const { return m_mounted; }
    // Leaves room for about room bytes more: the tmpfs filled with a file of its own up to that
    // (in pages), or the size of every file written limited to it.
    void Fill(qint64 room = 0);
    // The room given back: the filler removed, the limit lifted.
    void Free();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_limited = false;
    struct rlimit m_oldLimit {};
    void (*m_oldHandler)(int) = SIG_DFL;
    QString Filler() const { return m_dir.path() + QStringLiteral("/.filler"); }
};

}  // namespace testutil
