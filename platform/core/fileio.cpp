#include "platform/core/fileio.h"
#include <QFile>
#include <QSaveFile>

bool g_ReadWholeFile(const QString& path, QByteArray& out, qint64 cap)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > cap)
        return false;
    out = f.readAll();
    return out.size() == f.size();
}

bool g_WriteFileAtomic(const QString& path, const QByteArray& data, FileAccess access)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (access == FileAccess::OwnerOnly && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        f.cancelWriting();
        return false;
    }
    // commit() alone does not see a failed buffered write (full disk): flush and check first.
    if (f.write(data) != data.size() || !f.flush()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
