#pragma once
// The installed model description libraries of the configuration folder: their model names,
// identifier texts and paths, read through each library's identifier export.
#include <QString>
#include <QVector>

struct tagGcmLib {
    QString strModel;       // the library's model: the first item of its identifier
    QString strIdentifier;  // the identifier text as the library gives it
    QString strPath;        // absolute path of the library
};

// Every library of the folder (default: the configuration folder) that loads and names its
// model, in file-name order.
QVector<tagGcmLib> g_ListModelLibraries(const QString& configFolder = {});
// The identifier text of one library; false when it cannot be loaded or has no such export.
bool g_ReadModuleIdentifier(const QString& libraryPath, QString& identifier);
// The library path of an installed model whose name equals the model (case-insensitive).
QString g_FindModelLibrary(const QString& model, const QString& configFolder = {});
