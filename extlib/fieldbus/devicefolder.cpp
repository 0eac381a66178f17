/*
 * Locates the user's device-file folder, lists a folder's files in a stable order and decides
 * whether a file may be deleted. An empty folder path stands for "none" throughout: nothing is
 * deletable and the list is empty.
 */
#include "extlib/fieldbus/devicefolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>

QString g_DeviceUserFolder(const QString& sub)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/Tessaly Quillet/") + sub;
}

EDeviceFileDelete g_DeviceFileDeletable(const QString& path, const QString& userFolder)
{
    const QFileInfo file(path);
    if (!file.exists())
        return EDeviceFileDelete::missing;
    const QString user = userFolder.isEmpty() ? QString() : QFileInfo(userFolder).canonicalFilePath();
    // Compares canonical folders, so links and ".." do not matter, but a file in a subfolder does
    // not qualify. A user folder that does not exist has an empty canonical path, hence the first
    // test.
    return !user.isEmpty() && QFileInfo(file.absolutePath()).canonicalFilePath() == user ? EDeviceFileDelete::deletable
                                                                                       : EDeviceFileDelete::shipped;
}

tagFileStamp g_DeviceFileStamp(const QString& path)
{
    return g_FileStamp(path);
}

QFileInfoList g_DeviceFolderFiles(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    if (!dir.exists())
        return {};
    QFileInfoList infos = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    infos.erase(std::remove_if(infos.begin(), infos.end(), [](const QFileInfo& fi) { return !fi.isFile(); }),
                infos.end());
    std::sort(infos.begin(), infos.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int c = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
        // Names that differ only in case are ordered by exact comparison, "A.eds" before "a.eds",
        // so the result never depends on the directory's order.
        return c != 0 ? c < 0 : a.fileName() < b.fileName();
    });
    return infos;
}
