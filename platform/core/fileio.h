#pragma once
// Whole-file reading with a size cap, and atomic writing of files the user would lose.
#include <QByteArray>
#include <QString>

// Reads the file when it is at most cap bytes; false when it cannot be read completely.
bool g_ReadWholeFile(const QString& path, QByteArray& out, qint64 cap);
// Who may read a file written atomically: as the file it replaces (new files by the umask), or
// its owner only (files that hold secrets).
enum class FileAccess { Inherited, OwnerOnly };
// Writes data to path through a temporary file that replaces the old one only when every byte
// reached the disk; on failure the old file is untouched.
bool g_WriteFileAtomic(const QString& path, const QByteArray& data, FileAccess access = FileAccess::Inherited);
