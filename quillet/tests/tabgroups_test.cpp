// A ladder program and a monitor table side by side in two tab groups of the real program: the
// commands on "the active document" follow the one the user activated last, and the ladder goes
// back into the table's group; pictures of the groups and of the monitor table's tab menus, in
// both languages at both scales.
#include "app/childframe.h"
#include "app/mdidocbase.h"
#include "mainframe/tabgroups.h"
#include "platform/widgets/commandactions.h"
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

void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
}  // namespace

TEST_F(TabGroupProject, TheCommandsFollowTheDocumentActivatedLast)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    Write(main, {"LD X0", "OUT Y0", "END"});
    ASSERT_TRUE(app->OpenProjectFile(main.nID));
    const int table = app->AddProjectFile(emPOUNone, emFileElemMon, TRUE);
    ASSERT_GT(table, 0);
    frame->resize(1280, 800);
    frame->show();
    CMdiTabGroups* groups = frame->GetTabGroups();
    CChildFrame* ladderWindow = frame->FindChildByDocId(main.nID);
    CChildFrame* tableWindow = frame->FindChildByDocId(table);
    ASSERT_TRUE(ladderWindow && tableWindow);
    auto* ladder = qobject_cast<CMDIDocBase*>(ladderWindow->GetActiveDocument());
    auto* watch = qobject_cast<CMDIDocBase*>(tableWindow->GetActiveDocument());
    ASSERT_TRUE(ladder && watch);
    groups->setActiveSubWindow(tableWindow);
    ASSERT_TRUE(frame->Router().Route(ID_MDI_NEW_VERT_TAB_GROUP));
    Settle();
    ASSERT_EQ(groups->GroupCount(), 2);
    ASSERT_NE(groups->GroupIndexOf(ladderWindow), groups->GroupIndexOf(tableWindow));
    // The ladder has an unsaved change, the monitor table none.
    app->GetDataManageCenter()->SetModifyFlag(0);
    ladder->SetModifiedFlag(TRUE);
    watch->SetModifiedFlag(FALSE);

    auto enabled = [this](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        frame->Router().Update(ui);
        return ui.m_bEnabled != FALSE;
    };
    auto tabMenu = [this] {
        QList<UINT> ids;
        std::unique_ptr<QMenu> menu(frame->BuildTabMenu(false));
        for (QAction* a : menu ? menu->actions() : QList<QAction*>{})
            if (!a->isSeparator())
                ids << CCommandActions::CommandId(a);
        return ids;
    };
    const struct {
        CChildFrame* window;
        CMDIDocBase* doc;
        bool program;  // compile, zoom, insert mode, Save File (only the ladder has a change)
        UINT move;     // the group move the tab menu offers
    } steps[] = {
        {tableWindow, watch, false, ID_MDI_MOVE_TO_PREV_GROUP},
        {ladderWindow, ladder, true, ID_MDI_MOVE_TO_NEXT_GROUP},
        {tableWindow, watch, false, ID_MDI_MOVE_TO_PREV_GROUP},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.program ? "ladder in front" : "monitor table in front");
        groups->setActiveSubWindow(s.window);
        Settle();
        EXPECT_EQ(frame->GetActiveDocument(), s.doc);
        EXPECT_EQ(enabled(ID_PLC_COMPILE), s.program);
        EXPECT_EQ(enabled(ID_VIEW_ZOOM_COMBO), s.program);
        EXPECT_EQ(enabled(ID_INDICATOR_OVR), s.program);
        EXPECT_EQ(enabled(ID_FILE_SAVE), s.program);
        if (!s.program) {
            // Save File writes the document in front only: not the ladder beside it.
            frame->Router().Route(ID_FILE_SAVE);
            EXPECT_TRUE(ladder->IsModified());
        }
        const QList<UINT> offered = tabMenu();
        EXPECT_TRUE(offered.contains(s.move));
        EXPECT_FALSE(offered.contains(ID_MDI_NEW_VERT_TAB_GROUP)) << "a group of one document is not split";
        EXPECT_FALSE(offered.contains(ID_MDI_NEW_HORZ_TAB_GROUP));
    }
    groups->setActiveSubWindow(ladderWindow);
    Settle();
    ASSERT_TRUE(frame->Router().Route(ID_FILE_SAVE));
    EXPECT_FALSE(ladder->IsModified());

    // The ladder joins the monitor table again, in front of it.
    ASSERT_TRUE(frame->Router().Route(ID_MDI_MOVE_TO_NEXT_GROUP));
    Settle();
    EXPECT_EQ(groups->GroupCount(), 1);
    EXPECT_EQ(groups->GroupIndexOf(tableWindow), 0);
    EXPECT_EQ(frame->GetActiveDocument(), ladder);
    EXPECT_TRUE(enabled(ID_PLC_COMPILE));
    EXPECT_FALSE(tabMenu().contains(ID_MDI_MOVE_TO_PREV_GROUP));
}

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
