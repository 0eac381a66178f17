#pragma once
// Where a test program finds its data, the sources and the built programs. One small generated
// source of each test program defines the three functions from testfolders.h, so that every
// object compiles the same in every clone of the repository (and the compiler cache shares them).
#include <QString>

QString g_TestDataDir();   // the module's tests/data folder
QString g_TestBinDir();    // the folder of the built programs (bin/)
QString g_SourceRoot();    // the repository's root folder

inline QString g_TestDataPath(const QString& name) { return g_TestDataDir() + QLatin1Char('/') + name; }
inline QString g_TestBinPath(const QString& name) { return g_TestBinDir() + QLatin1Char('/') + name; }
inline QString g_SourcePath(const QString& name) { return g_SourceRoot() + QLatin1Char('/') + name; }
