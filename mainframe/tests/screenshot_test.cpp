// Pictures of the main window with a project open, in Chinese and in English. Written only when
// QUILLET_SCREENSHOT_DIR names a folder (run under a display server for real window decoration).
#include "frametestutil.h"
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QThread>

using namespace frametest;

namespace {
struct Screenshot : FrameFixture, ::testing::WithParamInterface<int> {};
}

TEST_P(Screenshot, MainWindowWithAProject)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    const int language = GetParam();
    if (language == 1033 && !QFile::exists(QString::fromUtf8(QUILLET_BIN_DIR) + "/languages.rcc"))
        GTEST_SKIP() << "languages.rcc not built";
    CRegistry::SetDword(CRegistry::SettingsKey(), "Language", DWORD(language));
    StartApp();
    ASSERT_TRUE(NewProject(language == 2052 ? QStringLiteral("Press") : QStringLiteral("Conveyor")));
    frame->resize(1280, 800);
    frame->show();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    frame->UpdateCommandUI();
    QApplication::processEvents();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/mainframe-%1.png").arg(language == 2052 ? "zh" : "en");
    EXPECT_TRUE(frame->grab().save(path));
}

INSTANTIATE_TEST_SUITE_P(Languages, Screenshot, ::testing::Values(2052, 1033));
