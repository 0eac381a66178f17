/*
 * Works out the program folder and the folders beneath it, and checks that names turned into paths
 * stay within a given folder. g_ResolveInside chains the checks: the name must be bare, it is
 * joined to the folder, and then both paths are canonicalised and compared as text. The override
 * of the program folder is shared state, guarded by a mutex.
 */
#include "platform/core/paths.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {
QMutex g_folderMutex;
QString g_programFolder;
}

QString g_GetProgramFolder()
{
    QMutexLocker lock(&g_folderMutex);
    // An override wins over QUILLET_PROGRAM_DIR, which wins over the executable's folder. Neither
    // fallback is cached, so clearing the override brings them back.
    if (!g_programFolder.isEmpty())
        return g_programFolder;
    if (qEnvironmentVariableIsSet("QUILLET_PROGRAM_DIR"))
        return QDir::cleanPath(qEnvironmentVariable("QUILLET_PROGRAM_DIR"));
    return QCoreApplication::applicationDirPath();
}

void g_SetProgramFolder(const QString& folder)
{
    QMutexLocker lock(&g_folderMutex);
    g_programFolder = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString g_fGetConfigPath() { return g_GetProgramFolder() + QStringLiteral("/config"); }
QString g_GetPluginPath() { return g_GetProgramFolder() + QStringLiteral("/plugins"); }

QString g_NativeSeparators(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

QString g_JoinPath(const QString& folder, const QString& relative)
{
    QString rel = g_NativeSeparators(relative);
    while (rel.startsWith(u'/'))
        rel.remove(0, 1);
    if (folder.isEmpty())
        return rel;
    QString f = folder;
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return rel.isEmpty() ? f : f + u'/' + rel;
}

bool g_IsBareName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u'\0' || c == u':')
            return false;
    return true;
}

static QString Canonical(const QString& path, int links = 0)
{
    QFileInfo fi(path);
    // Only what exists has a canonical path (Qt gives a loop of links its own path back).
    if (const QString c = fi.exists() ? fi.canonicalFilePath() : QString(); !c.isEmpty())
        return c;
    // A link to nothing yet: writing it would create its target, so the target is what counts
    // (a loop of links never resolves and leads nowhere safe).
    if (fi.isSymLink())
        return links < 40 ? Canonical(fi.symLinkTarget(), links + 1) : QString();
    // A path that does not exist yet: canonicalise its existing parent.
    const QString parent = fi.absolutePath();
    // Only the direct parent is resolved; when that is missing too, its absolute path is used as
    // it stands.
    const QString cp = QFileInfo(parent).canonicalFilePath();
    return QDir::cleanPath((cp.isEmpty() ? parent : cp) + u'/' + fi.fileName());
}

bool g_IsPathInside(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString f = Canonical(folder);
    const QString p = Canonical(path);
    // The added slash keeps siblings out: /a/bc starts with /a/b but not with /a/b/. The folder
    // itself does not count as inside, and an empty canonical path fails the test.
    return !f.isEmpty() && !p.isEmpty() && p.startsWith(f + u'/');
}

QString g_ResolveInside(const QString& folder, const QString& name)
{
    if (!g_IsBareName(name))
        return {};
    const QString p = g_JoinPath(folder, name);
    return g_IsPathInside(p, folder) ? p : QString();
}

QString g_FindFileNoCase(const QString& folder, const QString& name)
{
    if (!g_IsBareName(name))
        return {};
    QDir dir(folder);
    // An exact match goes first, so with both A.cfg and a.cfg present the spelling asked for wins.
    if (dir.exists(name))
        return dir.filePath(name);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}
