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
// Writes data to path through a temporary file that replaces the old one only when every byte
// reached the disk; on failure the old file is untouched. A path that is a symbolic link leading
// out of its own folder is refused rather than written through, as is one that names anything
// but a regular file.
bool g_WriteFileAtomic(const QString& path, const QByteArray& data, FileAccess access = FileAccess::Inherited);
// The same for a file written in pieces: write puts the bytes into the device and returns false
// when one did not go, which leaves the old file untouched.
bool g_WriteFileAtomic(const QString& path, const std::function<bool(QIODevice& out)>& write,
                       FileAccess access = FileAccess::Inherited);
