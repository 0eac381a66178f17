#pragma once
// A file as a window last read or wrote it: its stamp, looked at cheaply, and a digest of its
// bytes, read only when the stamp moved, that tells a file changed behind the window's back from
// one touched or copied over with the same bytes.
#include "platform/core/fileio.h"
#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

struct tagSeenFile {
    tagFileStamp stamp;  // size -1: no file there
    QByteArray digest;

    static tagSeenFile Of(const QString& path, qint64 cap)
    {
        tagSeenFile seen;
        QByteArray bytes;
        if (g_ReadWholeFile(path, bytes, cap, &seen.stamp))
            seen.digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        else
            seen.stamp = g_FileStamp(path);
        return seen;
    }
    static tagSeenFile Written(const QString& path, const QByteArray& bytes)
    {
        return {g_FileStamp(path), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
    }
    bool Gone() const { return stamp.size < 0; }
    // Whether the file at path holds other bytes than these, or is gone; a file whose stamp alone
    // moved is taken as seen again (now, the file as it stands).
    bool ChangedAt(const QString& path, qint64 cap, tagSeenFile* now = nullptr)
    {
        tagSeenFile n{g_FileStamp(path), {}};
        if (n.stamp == stamp) {
            if (now)
                *now = *this;
            return false;
        }
        if (!n.Gone())
            n = Of(path, cap);
        if (now)
            *now = n;
        if (!n.Gone() && !n.digest.isEmpty() && n.digest == digest) {
            stamp = n.stamp;
            return false;
        }
        return true;
    }
};
