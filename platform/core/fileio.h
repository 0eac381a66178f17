#pragma once
// Whole-file reading with a size cap, and atomic writing of files the user would lose.
#include <QByteArray>
#include <QString>
#include <functional>

class QFile;
class QIODevice;

// Opens path for reading when it is a regular file. A FIFO, a device or a socket is refused
// without waiting (opening a FIFO for reading would block until a writer came).
bool g_OpenRegularFile(const QString& path, QFile& file);
// What stands at path when it is neither a regular file nor a folder, in the words the file
// dialogs show beside it (a pipe, a character or block device, a socket, a link to nothing or to
// one of these); empty for a file, a folder or a link to one.
QString g_SpecialFileKind(const QString& path);
// Reads what is left of device when it is at most cap bytes, whatever size the device reports;
// false (out empty) when there is more or the device fails.
bool g_ReadCapped(QIODevice& device, QByteArray& out, qint64 cap);
// A file's size and modification time as one look at it gave them (size -1: no regular file).
// What tells one content of a file from another without reading it: a rewrite of the same size
// whose modification time was set back still changes the change time (which no call sets back),
// and a file put in place by a rename has another inode.
struct tagFileStamp {
    qint64 size = -1;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const tagFileStamp&) const = default;
};
// Reads the regular file when it is at most cap bytes; false when it cannot be read completely.
// seen, when given, receives the stamp of the file read, its size the largest it showed while
// it was read: a caller tells "too large" from "unreadable", and a cache keys what it parsed,
// without looking at the file a second time.
bool g_ReadWholeFile(const QString& path, QByteArray& out, qint64 cap, tagFileStamp* seen = nullptr);
// The stamp of a file as it is now; size -1 when it cannot be looked at.
tagFileStamp g_FileStamp(const QString& path);
// Who may read a file written atomically: as the file it replaces (new files by the umask), or
// its owner only (files that hold secrets).
enum class FileAccess { Inherited, OwnerOnly };

// Why a file could not be written (or read): the file as the caller named it and the system's
// error number (errno), or one of the causes below that the system has no number for.
enum : int {
    kFileErrNotRegular = -1,  // a FIFO, a device or a socket stands at the path
    kFileErrLeadsOut = -2,    // a symbolic link that leads out of its own folder
    kFileErrNotWritten = -3,  // the writer gave up (the data could not be put into the file's form)
};
struct tagFileFailure {
    QString path;
    int error = 0;       // 0: nothing failed
    bool told = false;   // the user was told of it already, in words of the caller's own
    explicit operator bool() const { return error != 0; }
};
// The last failure of an atomic write on this thread.
tagFileFailure g_LastWriteFailure();
// Forgets it: a caller that reads the failure of its own write clears it first, so that an older
// failure of the same file is not taken for the cause.
void g_ForgetWriteFailure();

// Writes data to path through a temporary file that replaces the old one only when every byte
// reached the disk; on failure the old file is untouched. A path that is a symbolic link leading
// out of its own folder is refused rather than written through, as is one that names anything
// but a regular file.
bool g_WriteFileAtomic(const QString& path, const QByteArray& data, FileAccess access = FileAccess::Inherited);
// The same for a file written in pieces: write puts the bytes into the device and returns false
// when one did not go, which leaves the old file untouched.
bool g_WriteFileAtomic(const QString& path, const std::function<bool(QIODevice& out)>& write,
                       FileAccess access = FileAccess::Inherited);
// As g_WriteFileAtomic, but a file that holds these very bytes already is left as it is, with its
// time (the compile compares times to know what changed since it ran).
bool g_WriteFileIfChanged(const QString& path, const QByteArray& data);

// The files of one save reach their places together or not at all. While a batch is open on a
// thread, each atomic write of that thread writes its file whole beside the old one and leaves
// it there (a second write of the same file replaces the first); Commit puts them all in place
// once every one was written, and a batch that failed or was left without Commit removes them,
// so that every old file stays. Until then reads see the old files. A batch opened inside
// another joins it: its Commit tells whether everything so far was written, and the outermost
// one puts the files in place; an inner batch left without Commit fails the whole.
class CFileBatch {
public:
    CFileBatch();
    ~CFileBatch();
    CFileBatch(const CFileBatch&) = delete;
    CFileBatch& operator=(const CFileBatch&) = delete;

    bool Commit();
    // The first file that could not be written or put in place, and why; empty while none failed.
    tagFileFailure Failure() const;
    // Fails the batch for a file that was not written for a reason of the caller's own.
    void Fail(const QString& path, int error, bool told = false);
    bool IsOutermost() const { return m_outermost; }

    // What follows the files of this thread's batch: run once they are in place (at once when no
    // batch is open), or once they were dropped (never when no batch is open).
    static void AfterCommit(std::function<void()> fn);
    static void IfDropped(std::function<void()> fn);
    // Whether this thread's batch holds a write of the file (it reaches its place at the commit).
    static bool Stages(const QString& path);

private:
    bool m_outermost;
    bool m_done = false;
    tagFileFailure m_failure;  // the outermost batch's, once it ended
};
