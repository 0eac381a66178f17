#pragma once
// The absolute folders of a build, for the generated source of each test program: cmake writes
// them into testfolders.txt in the build folder, and the program reads them at run time, so
// that no object names the folder of its clone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace testpaths {
// Line `line` of testfolders.txt (0: the repository's root, 1: bin/), found in the program's
// folder or one above it (test programs are in build/tests, benchmarks in build/bin).
inline QString BuildFolder(int line)
{
    static const QStringList folders = [] {
        QDir dir(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
        for (int up = 0; up < 3; ++up) {
            QFile f(dir.filePath(QStringLiteral("testfolders.txt")));
            if (f.open(QIODevice::ReadOnly))
                return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (!dir.cdUp())
                break;
        }
        return QStringList();
    }();
    if (line >= folders.size()) {
        std::fprintf(stderr, "testfolders.txt is missing from the build folder: configure the build again\n");
        std::abort();
    }
    return folders[line];
}
}
