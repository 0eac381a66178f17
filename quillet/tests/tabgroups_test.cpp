// A ladder program and a monitor table side by side in two tab groups of the real program, with
// the tab menu of the monitor table (pictures, in both languages at both scales).
#include "mainframe/tabgroups.h"
#include "quillet/tests/projectfixture.h"
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QThread>

using namespace quillettest;

namespace {
struct TabGroupProject : ProjectFixture {
    QString pictures, lang;
};
using TabGroupPictures = PicturesIn<TabGroupProject>;
}  // namespace

TEST_P(TabGroupPictures, ALadderBesideAMonitorTable)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD X0", "OR Y0", "ANI X1", "OUT Y0", "LD M0", "AND X2", "OUT Y1", "END"});
    ASSERT_TRUE(app->OpenProjectFile(main.nID));
    const int table = app->AddProjectFile(emPOUNone, emFileElemMon, TRUE);
    ASSERT_GT(table, 0);
    frame->resize(1400, 820);
    frame->show();
    CChildFrame* tableWindow = frame->FindChildByDocId(table);
    ASSERT_TRUE(tableWindow);
    frame->GetTabGroups()->setActiveSubWindow(tableWindow);
    ASSERT_TRUE(frame->Router().Route(ID_MDI_NEW_VERT_TAB_GROUP));
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    ASSERT_EQ(frame->GetTabGroups()->GroupCount(), 2);
    frame->UpdateCommandUI();
    SaveLanguagePicture(*frame, pictures, QStringLiteral("tab-groups-") + lang);
    std::unique_ptr<QMenu> menu(frame->BuildTabMenu(false));
    ASSERT_TRUE(menu);
    menu->adjustSize();
    SaveLanguagePicture(*menu, pictures, QStringLiteral("tab-groups-menu-") + lang);
    std::unique_ptr<QMenu> drop(frame->BuildTabMenu(true));
    ASSERT_TRUE(drop);
    drop->adjustSize();
    SaveLanguagePicture(*drop, pictures, QStringLiteral("tab-groups-drop-") + lang);
}

INSTANTIATE_TEST_SUITE_P(Languages, TabGroupPictures, ::testing::Values(2052, 1033));
