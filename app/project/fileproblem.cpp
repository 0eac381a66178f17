/*
 * Turns file errors into text for the user and shows the message boxes that end a save or an
 * export. System error numbers and the program's own kFileErr codes share one int, so a single
 * switch words them both. g_FileReadError yields such a code, and g_FinishSave and
 * g_TellExportResult take theirs from recorded write failures.
 */
#include "app/project/fileproblem.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString g_FileErrorText(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return g_LoadString(IDS_FILE_ERR_DISK_FULL);
    case EFBIG: return g_LoadString(IDS_FILE_ERR_TOO_LARGE_FOR_SYSTEM);
    case EACCES:
    case EPERM: return g_LoadString(IDS_FILE_ERR_NO_PERMISSION);
    case EROFS: return g_LoadString(IDS_FILE_ERR_READ_ONLY_FS);
    case EISDIR: return g_LoadString(IDS_FILE_ERR_IS_FOLDER);
    case ELOOP: return g_LoadString(IDS_FILE_ERR_LINK_LOOP);
    case ENOENT: return g_LoadString(IDS_FILE_ERR_MISSING);
    case ENOTDIR: return g_LoadString(IDS_FILE_ERR_NOT_FOLDER);
    case ENAMETOOLONG: return g_LoadString(IDS_FILE_ERR_NAME_TOO_LONG);
    case kFileErrNotRegular: return g_LoadString(IDS_FILE_ERR_NOT_REGULAR);
    case kFileErrLeadsOut: return g_LoadString(IDS_FILE_ERR_LEADS_OUT);
    case kFileErrNotWritten: return g_LoadString(IDS_FILE_ERR_NOT_WRITTEN);
    case kFileErrEmpty: return g_LoadString(IDS_FILE_ERR_EMPTY);
    case kFileErrNotProgram: return g_LoadString(IDS_FILE_ERR_NOT_PROGRAM);
    case kFileErrNewer: return g_LoadString(IDS_FILE_ERR_NEWER);
    case kFileErrTooLarge: return g_LoadString(IDS_FILE_ERR_TOO_LARGE);
    case kFileErrProtectedBad: return g_LoadString(IDS_FILE_ERR_PROTECTED_DAMAGED);
    default: break;
    }
    // A number without a text of its own is shown together with the system's description.
    return g_FormatString(IDS_FILE_ERR_SYSTEM, {QString::number(error), QString::fromLocal8Bit(std::strerror(error))});
}

QString g_FileErrorText(int error, const QString& path)
{
    // The path is examined again to name the kind. If that gives nothing, the general text is
    // used.
    if (error == kFileErrNotRegular)
        if (const QString kind = g_SpecialFileKind(path); !kind.isEmpty())
            return g_DialogText(QStringLiteral("该路径是%1，不是普通文件")).arg(kind);
    return g_FileErrorText(error);
}

int g_FileReadError(const QString& path, qint64 cap)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // stat follows symbolic links, so the checks below apply to the target.
    if (::stat(native.constData(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return kFileErrNotRegular;
    if (st.st_size > cap)
        return kFileErrTooLarge;
    // O_NONBLOCK keeps open from hanging should the path have become a pipe since the stat call.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    char byte;
    // Reading one byte brings out errors that opening does not show. An empty file reads 0 bytes
    // and counts as no error. errno is saved before close can change it.
    const int error = ::read(fd, &byte, 1) < 0 ? errno : 0;
    ::close(fd);
    return error;
}

bool g_FinishSave(CFileBatch& batch, bool ok, const QString& fallback, bool project)
{
    // A cause already recorded is kept, being more exact than this general one.
    if (!ok && !batch.Failure())
        batch.Fail(fallback, kFileErrNotWritten);
    const bool written = batch.Commit();
    // An inner batch returns without a box and leaves the telling to the outermost one.
    if (written || !batch.IsOutermost())
        return written;
    const tagFileFailure failure = batch.Failure();
    if (failure.told)
        return false;
    // The file saved is named as the user knows it (the program, the system block); a file
    // written with it that failed is named in the cause.
    const QString file = failure.path.isEmpty() ? fallback : failure.path;
    const QString named = fallback.isEmpty() ? file : fallback;
    QString cause = g_FileErrorText(failure.error);
    // If saving A fails on its companion B, the box names A and the cause names B.
    if (file != named)
        cause = g_FormatString(IDS_FILE_ERR_WRITING_WITH_IT, {file, cause});
    const UINT id = project ? IDS_SAVE_PROJECT_FILE_FAILED : IDS_SAVE_FILE_FAILED;
    AfxMessageBox(g_FormatString(id, {named, cause}), MB_OK | MB_ICONEXCLAMATION, id);
    return false;
}

void g_TellExportResult(bool written, const QString& path)
{
    if (written) {
        AfxMessageBox(64256, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const tagFileFailure failure = g_LastWriteFailure();
    QString text = g_LoadString(64384) + QStringLiteral(": ") + QDir::toNativeSeparators(path);
    // The last failure may concern another file, so its cause is added only when the paths match.
    if (failure && QFileInfo(failure.path) == QFileInfo(path))
        text += u'\n' + g_FileErrorText(failure.error, path);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION, 64384);
}
