// Shared main() of the test programs: an offscreen QApplication whose settings and data folders
// live in a temporary folder of its own, so no test touches the user's configuration and no two
// test programs running at once see each other's files. Text is laid out
// alike on every machine: one font family (platform/testing/fonts.conf), the C locale (metric
// page sizes, plain number forms) and a fixed font size.
#include "platform/testing/sanitizerdefaults.h"
#include "platform/testing/testpaths.h"
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
    qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
    qputenv("XDG_CACHE_HOME", home.path().toUtf8() + "/cache");
    // Qt's test mode is left off on purpose: it would put the settings and data of every test
    // program into one shared folder (~/.qttest), where a language one program stores shows in
    // another, and a device file one test removes at its end vanishes under another running at
    // the same time. Each program keeps its own.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path() + QStringLiteral("/config"));
    const QString fonts = g_SourcePath(QStringLiteral("platform/testing/fonts.conf"));
    if (QFile::exists(fonts))
        qputenv("FONTCONFIG_FILE", fonts.toUtf8());
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    QLocale::setDefault(QLocale::c());
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
