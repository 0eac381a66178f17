#pragma once
// The compile's download files go into the project's "Release" folder as one set: every file
// is staged first, then the files take their places one after the other; when one of them
// cannot, those already moved are taken back and the previous set stands as it was. Staging
// folders (".compile-*" beside "Release") that a killed compile left are removed by the next.
#include <QMap>
#include <functional>
#include <QString>
#include <QStringList>

// How a file moves inside the project folder; true when it moved. Tests hand in one that fails.
using ReleaseRename = std::function<bool(const QString& from, const QString& to)>;

// Writes files (name -> plain bytes; PLCAPP.UCD and PLCAPP.DB are masked on the way) into
// projectFolder/Release. owned: the names the set consists of; those not in files are removed
// with the same all-or-nothing rule. False with the name that failed (or the folder).
// When a previous file could not be put back either, the staging folder holding it is kept (the
// next compile leaves it alone) and named in kept.
bool g_WriteReleaseSet(const QString& projectFolder, const QMap<QString, QByteArray>& files, const QStringList& owned,
                       QString* failed, QString* kept = nullptr, const ReleaseRename& rename = {});
// Removes the staging folders of compiles that no longer run.
void g_RemoveStaleStages(const QString& projectFolder);
