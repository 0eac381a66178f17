/*
 * Finds model libraries by loading each .so of a folder and cutting the model name from the text
 * its identifier export returns. Nothing is cached: a lookup by model loads the folder's libraries
 * again.
 */
#include "app/modellibs.h"
#include "app/projcenter.h"
#include "platform/core/library.h"
#include "platform/core/paths.h"
#include <QDir>

bool g_ReadModuleIdentifier(const QString& libraryPath, QString& identifier)
{
    CLibrary lib;
    if (!lib.Load(libraryPath))
        return false;
    using Fn = const char16_t* (*)(int*);
    auto fn = lib.ResolveAs<Fn>("GetModuleIdentifier");
    if (!fn)
        return false;
    int code = 0;
    const char16_t* text = fn(&code);
    // The text is copied up to its terminating zero, so the identifier does not depend on lib. A
    // null text still counts as success, with an empty identifier.
    identifier = text ? QString::fromUtf16(text) : QString();
    return true;
}

QVector<tagGcmLib> g_ListModelLibraries(const QString& configFolder)
{
    const QString folder = configFolder.isEmpty() ? g_fGetConfigPath() : configFolder;
    QVector<tagGcmLib> out;
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    for (const QFileInfo& fi : entries) {
        tagGcmLib lib;
        lib.strPath = fi.absoluteFilePath();
        if (!g_ReadModuleIdentifier(lib.strPath, lib.strIdentifier))
            continue;
        // The list shows the library's model (the first item); the project takes the family name.
        QString text = lib.strIdentifier;
        // Only the copy loses its line breaks: "\r\nNX20;A" gives the model NX20, while
        // strIdentifier keeps them.
        text.remove(QStringLiteral("\r\n"));
        lib.strModel = text.section(u';', 0, 0);
        if (!lib.strModel.isEmpty())
            out.push_back(lib);
    }
    return out;
}

QString g_FindModelLibrary(const QString& model, const QString& configFolder)
{
    // When two libraries name the same model, the first by file name wins.
    for (const tagGcmLib& lib : g_ListModelLibraries(configFolder))
        if (lib.strModel.compare(model, Qt::CaseInsensitive) == 0)
            return lib.strPath;
    return {};
}
