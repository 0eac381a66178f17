// Pictures of the main window with a project open, in Chinese and in English. Written only when
// QUILLET_SCREENSHOT_DIR names a folder (run under a display server for real window decoration).
#include "frametestutil.h"
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QPixmap>
#include <QThread>

using namespace frametest;

namespace {
struct Screenshot : FrameFixture, ::testing::WithParamInterface<int> {};
}

TEST_P(Screenshot, MainWindowWithAProject)
{
    const int language = GetParam();
    QString why;
    const QString folder = frametest::PictureFolder(language, why);
    if (folder.isEmpty())
        GTEST_SKIP() << why.toStdString();
    CRegistry::SetDword(CRegistry::SettingsKey(), "Language", DWORD(language));
    StartApp();
    ASSERT_TRUE(NewProject(language == 2052 ? QStringLiteral("Press") : QStringLiteral("Conveyor")));
    frame->resize(1280, 800);
    // Every toolbar, also the two that start hidden, so that every button is in the picture.
    for (const QString& id : frame->ToolBarIds())
        frame->GetToolBar(id.toUInt())->show();
    frame->show();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    frame->UpdateCommandUI();
    QApplication::processEvents();
    QDir().mkpath(folder);
    const QString suffix = language == 2052 ? QStringLiteral("zh") : QStringLiteral("en");
    EXPECT_TRUE(frame->grab().save(folder + QStringLiteral("/mainframe-%1.png").arg(suffix)));
    // The two trees in Chinese (the names of the pictures the documentation shows), and in English
    // beside them for the look of the longer texts.
    const QString tail = language == 2052 ? QString() : QStringLiteral("-en");
    QDockWidget* project = frame->GetPane(32803);
    QDockWidget* instructions = frame->GetPane(33037);
    if (auto* tree = project->findChild<QTreeWidget*>())
        tree->expandAll();
    if (auto* tree = instructions->findChild<QTreeWidget*>(); tree && tree->topLevelItemCount() > 0)
        tree->topLevelItem(0)->setExpanded(true);
    QApplication::processEvents();
    EXPECT_TRUE(project->grab().save(folder + QStringLiteral("/project-tree%1.png").arg(tail)));
    EXPECT_TRUE(instructions->grab().save(folder + QStringLiteral("/instruction-tree%1.png").arg(tail)));
}

INSTANTIATE_TEST_SUITE_P(Languages, Screenshot, ::testing::Values(2052, 1033));
