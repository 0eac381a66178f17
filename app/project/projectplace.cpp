/*
 * Swaps a staged project into a folder by renames, locks a folder's project files, and clears away
 * what a new project added or an old one left. g_ProjectParts decides what counts as the project,
 * and both the swap and the snapshot work from its list. The swap sets the old parts aside in a
 * hidden folder, moves the staged ones in, and deletes the old only after both moves succeeded.
 */
#include "app/project/projectplace.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
QByteArray Native(const QString& path) { return QFile::encodeName(path); }

QString NameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// A new hidden folder named prefix and a random tail inside folder.
QString MakeHiddenFolder(const QString& folder, const char* prefix, int* error)
{
    int last = EEXIST;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString path = folder + u'/' + QLatin1String(prefix) +
                             QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 36);
        // mkdir tests and claims the name in one step, so two processes cannot both get the same
        // folder. Only a name already taken is worth another try.
        if (::mkdir(Native(path).constData(), 0700) == 0)
            return path;
        last = errno;
        if (last != EEXIST)
            break;
    }
    if (error)
        *error = last;
    return {};
}

// Moves each name from one folder to the other; on a failure puts back what moved and says which
// path failed and why.
bool MoveAll(const QString& from, const QString& to, const QStringList& names, tagFileFailure* failure)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A rename carries a whole subfolder, or a symbolic link itself, in one step, but only
        // within one file system, so both folders must share it.
        if (::rename(Native(from + u'/' + names[i]).constData(), Native(to + u'/' + names[i]).constData()) == 0)
            continue;
        if (failure)
            *failure = {from + u'/' + names[i], errno, false};
        for (qsizetype j = i - 1; j >= 0; --j)
            ::rename(Native(to + u'/' + names[j]).constData(), Native(from + u'/' + names[j]).constData());
        return false;
    }
    return true;
}

QStringList Names(const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out << NameOf(p);
    return out;
}
}  // namespace

const QStringList& g_ProjectSubfolders()
{
    static const QStringList subs = {QStringLiteral("POUS"), QStringLiteral("Release"), QStringLiteral("DATA"),
                                     QStringLiteral("Temp"), QStringLiteral("UpLoad")};
    return subs;
}

QStringList g_ProjectParts(const QString& folder)
{
    QStringList parts;
    const QDir dir(folder);
    for (const QString& f : dir.entryList({QStringLiteral("*.tprj")}, QDir::Files | QDir::System))
        parts << dir.filePath(f);
    for (const QString& sub : g_ProjectSubfolders()) {
        const QFileInfo fi(dir.filePath(sub));
        // exists() follows a link, so a dangling one needs the second test to be listed and moved
        // with the rest.
        if (fi.exists() || fi.isSymLink())
            parts << fi.filePath();
    }
    return parts;
}

QString g_MakeStagingFolder(const QString& folder, int* error)
{
    return MakeHiddenFolder(folder, ".quillet-new-", error);
}

bool g_ReplaceProjectParts(const QString& staging, const QString& folder, tagFileFailure* failure)
{
    const QStringList oldNames = Names(g_ProjectParts(folder));
    const QStringList newNames = Names(g_ProjectParts(staging));
    int error = 0;
    const QString trash = MakeHiddenFolder(folder, ".quillet-old-", &error);
    if (trash.isEmpty()) {
        if (failure)
            *failure = {folder, error, false};
        return false;
    }
    // On a failure MoveAll has already tried to return what it moved. rmdir refuses a folder that
    // is not empty, so an old part that could not go back is kept there.
    if (!MoveAll(folder, trash, oldNames, failure)) {
        ::rmdir(Native(trash).constData());
        return false;
    }
    if (!MoveAll(staging, folder, newNames, failure)) {
        // The staged parts have gone back first, which frees the names for the old ones. Passing
        // nullptr keeps the cause of the first failure.
        MoveAll(trash, folder, oldNames, nullptr);
        ::rmdir(Native(trash).constData());
        return false;
    }
    QDir(trash).removeRecursively();
    QDir(staging).removeRecursively();
    return true;
}

bool CProjectFolderHold::Take(const QString& folder, const QStringList& skip, QString* heldElsewhere)
{
    QList<QFileInfo> own;
    for (const QString& s : skip)
        own << QFileInfo(s);
    const QDir dir(folder);
    for (const QString& f : dir.entryList({QStringLiteral("*.tprj")}, QDir::Files | QDir::System)) {
        const QString path = dir.filePath(f);
        // A flock lock belongs to one opening of the file, so opening a file this window has
        // already locked would clash with its own lock.
        if (own.contains(QFileInfo(path)))
            continue;
        if (!TakeFile(path)) {
            if (heldElsewhere)
                *heldElsewhere = path;
            Release();
            return false;
        }
    }
    return true;
}

bool CProjectFolderHold::TakeFile(const QString& path)
{
    // Opened without waiting: a FIFO in place of a project file must not hold the program up.
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return true;  // nothing there to hold
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting. The lock lasts only
    // while the descriptor is open, so m_fds keeps it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fds.push_back(fd);
    return true;
}

void CProjectFolderHold::Release()
{
    // The list is emptied first, so a second call, such as the destructor's, closes no descriptor
    // number that has since been reused.
    for (int fd : std::exchange(m_fds, {})) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}

void CProjectPartsSnapshot::Take(const QString& folder)
{
    m_folder = folder;
    m_before.clear();
    for (const QString& part : g_ProjectParts(folder)) {
        m_before.insert(part);
        if (!QFileInfo(part).isDir() || QFileInfo(part).isSymLink())
            continue;
        QDirIterator it(part, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            m_before.insert(it.next());
    }
}

void CProjectPartsSnapshot::RemoveAdded() const
{
    // An empty path would make QDir mean the current directory, and with nothing recorded the
    // project parts there would be removed.
    if (m_folder.isEmpty())
        return;
    for (const QString& part : g_ProjectParts(m_folder)) {
        const QFileInfo fi(part);
        if (!m_before.contains(part)) {
            // isDir() follows links, so without the second test removeRecursively would empty the
            // folder a link points to.
            if (fi.isDir() && !fi.isSymLink())
                QDir(part).removeRecursively();
            else
                QFile::remove(part);
            continue;
        }
        if (!fi.isDir() || fi.isSymLink())
            continue;
        // Deepest first, so that a folder the making added is empty when its turn comes.
        QStringList added;
        QDirIterator it(part, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (!m_before.contains(p))
                added << p;
        }
        for (qsizetype i = added.size() - 1; i >= 0; --i) {
            const QFileInfo a(added[i]);
            if (a.isDir() && !a.isSymLink())
                QDir(added[i]).removeRecursively();
            else
                QFile::remove(added[i]);
        }
    }
    QDir().rmdir(m_folder);
}

void g_RemoveReplacedProjectFiles(const QString& folder, const QStringList& keep, const QString& spare)
{
    QSet<QString> kept;
    for (const QString& k : keep)
        kept.insert(QFileInfo(k).absoluteFilePath());
    const QString spared = spare.isEmpty() ? QString() : QFileInfo(spare).absoluteFilePath() + u'/';
    // The added slash makes the match end at a folder name: with spare /p/a, /p/a/x is spared but
    // /p/ab is not. An empty spare is tested apart, as every string starts with an empty one.
    const auto isSpared = [&](const QString& p) { return !spared.isEmpty() && (p + u'/').startsWith(spared); };
    for (const QString& sub : g_ProjectSubfolders()) {
        const QString path = QFileInfo(folder + u'/' + sub).absoluteFilePath();
        if (isSpared(path) || !QFileInfo(path).isDir() || QFileInfo(path).isSymLink())
            continue;
        QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        // Collected first and removed after, so the walk does not run over a folder that is
        // changing. Emptied folders stay.
        QStringList gone;
        while (it.hasNext()) {
            const QString p = it.next();
            if (!kept.contains(p) && !isSpared(p))
                gone << p;
        }
        for (const QString& p : gone)
            QFile::remove(p);
    }
}
