// Document tab groups through the main window: a ladder and a monitor table side by side, the
// tab menus offering only what the groups allow, and the commands following the document the
// user activated last, in whichever group.
#include "frametestutil.h"
#include "mainframe/tabgroups.h"
#include "platform/widgets/commandactions.h"
#include "resources/quillet_ids.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTest>

using namespace frametest;

namespace {
// The command ids of a menu, 0 for a separator.
QList<UINT> MenuIds(QMenu* menu)
{
    QList<UINT> ids;
    for (QAction* a : menu->actions())
        ids << (a->isSeparator() ? 0u : CCommandActions::CommandId(a));
    return ids;
}

QMenu* ShownMenu(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible() && m->objectName() == name)
            return m;
    return nullptr;
}

void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct TabGroups : FrameFixture {
    CRecordingDoc* ladder = nullptr;
    CRecordingDoc* table = nullptr;
    std::unique_ptr<CDocTemplate> t1, t2;
    CMdiTabGroups* groups = nullptr;
    QMdiSubWindow* ladderWindow = nullptr;
    QMdiSubWindow* tableWindow = nullptr;

    void Open()
    {
        StartApp();
        ASSERT_TRUE(NewProject());
        frame->CloseAllDocuments();
        Settle();
        frame->resize(1280, 800);
        frame->show();
        ladder = OpenDoc(QStringLiteral("CLDView"), 1, t1);
        table = OpenDoc(QStringLiteral("CElemMonView"), 60, t2);
        ASSERT_TRUE(ladder && table);
        groups = frame->GetTabGroups();
        ladderWindow = frame->FindChildByDocId(1);
        tableWindow = frame->FindChildByDocId(60);
        ASSERT_TRUE(ladderWindow && tableWindow);
    }
    bool Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        frame->Router().Update(ui);
        return ui.m_bEnabled;
    }
    QList<UINT> TabMenu(bool dropping)
    {
        std::unique_ptr<QMenu> menu(frame->BuildTabMenu(dropping));
        return menu ? MenuIds(menu.get()) : QList<UINT>{};
    }
    void TearDown() override
    {
        for (CRecordingDoc* d : {ladder, table})
            if (d && frame && frame->GetAllChildFrames().size())
                d->OnCloseDocument();
        Settle();
        FrameFixture::TearDown();
    }
};

const QList<UINT> kCloseItems = {ID_FILE_CLOSE, ID_WINDOW_CLOSE_ALL, ID_WINDOW_CLOSE_OTHERS, 0, ID_WINDOW_OPEN_FOLDER};
}  // namespace

TEST_F(TabGroups, ALadderAndAMonitorTableSideBySideAndBack)
{
    Open();
    EXPECT_EQ(groups->GroupCount(), 1);
    EXPECT_EQ(frame->FrontSubWindow(), tableWindow);
    // One group of two windows: a new group either way, no group to move to.
    EXPECT_EQ(TabMenu(false), (kCloseItems + QList<UINT>{0, ID_MDI_NEW_HORZ_TAB_GROUP, ID_MDI_NEW_VERT_TAB_GROUP}));
    EXPECT_TRUE(Enabled(ID_MDI_NEW_VERT_TAB_GROUP));
    EXPECT_FALSE(Enabled(ID_MDI_MOVE_TO_NEXT_GROUP));

    ASSERT_TRUE(frame->Router().Route(ID_MDI_NEW_VERT_TAB_GROUP));
    Settle();
    ASSERT_EQ(groups->GroupCount(), 2);
    EXPECT_EQ(groups->Orientation(), Qt::Horizontal) << "vertical groups stand side by side";
    EXPECT_EQ(groups->GroupIndexOf(ladderWindow), 0);
    EXPECT_EQ(groups->GroupIndexOf(tableWindow), 1);
    EXPECT_EQ(frame->GetActiveDocument(), table);
    for (QMdiSubWindow* w : {ladderWindow, tableWindow})
        EXPECT_TRUE(QTest::qWaitFor([w] { return w->isMaximized(); })) << "each group shows its window whole";
    // A group resized (the divider dragged) keeps its window maximised.
    auto* splitter = groups->findChild<QSplitter*>();
    ASSERT_TRUE(splitter);
    splitter->setSizes({splitter->width() / 3, splitter->width() * 2 / 3});
    Settle();
    for (QMdiSubWindow* w : {ladderWindow, tableWindow})
        EXPECT_TRUE(QTest::qWaitFor([w] { return w->isMaximized(); })) << "a resized group shows its window whole";
    // Both groups show their window: both are watched while monitoring.
    EXPECT_EQ(frame->GetShownChildFrames().size(), 2);
    // A group of one window cannot be split; the last group has no next one.
    EXPECT_EQ(TabMenu(false), (kCloseItems + QList<UINT>{0, ID_MDI_MOVE_TO_PREV_GROUP}));
    EXPECT_EQ(TabMenu(true), (QList<UINT>{ID_MDI_MOVE_TO_PREV_GROUP, 0, ID_MDI_CANCEL}));
    EXPECT_FALSE(Enabled(ID_MDI_NEW_HORZ_TAB_GROUP));
    EXPECT_FALSE(Enabled(ID_MDI_NEW_VERT_TAB_GROUP));

    // The commands follow the document activated last, in whichever group.
    const struct {
        QMdiSubWindow* window;
        CRecordingDoc* doc;
        bool ladderCommands;
        QList<UINT> groupItems;
    } steps[] = {
        {ladderWindow, ladder, true, {ID_MDI_MOVE_TO_NEXT_GROUP}},
        {tableWindow, table, false, {ID_MDI_MOVE_TO_PREV_GROUP}},
        {ladderWindow, ladder, true, {ID_MDI_MOVE_TO_NEXT_GROUP}},
    };
    for (const auto& s : steps) {
        groups->setActiveSubWindow(s.window);
        Settle();
        EXPECT_EQ(frame->FrontSubWindow(), s.window);
        EXPECT_EQ(frame->GetActiveDocument(), s.doc);
        EXPECT_EQ(Enabled(ID_VIEW_ZOOM_COMBO), s.ladderCommands) << "zoom: ladder and SFC only";
        EXPECT_EQ(Enabled(ID_INDICATOR_OVR), s.ladderCommands) << "insert mode: ladder, IL and data block";
        EXPECT_EQ(TabMenu(false), kCloseItems + QList<UINT>{0} + s.groupItems);
        // Zoom reaches the active document only.
        const qsizetype before = s.doc->zooms.size();
        ASSERT_TRUE(frame->Router().Route(ID_ZOOM_150));
        EXPECT_EQ(s.doc->zooms.size(), before + 1);
    }

    // The ladder joins the monitor table again: one group, the ladder in front.
    ASSERT_TRUE(frame->Router().Route(ID_MDI_MOVE_TO_NEXT_GROUP));
    Settle();
    EXPECT_EQ(groups->GroupCount(), 1) << "the empty group goes";
    EXPECT_EQ(groups->GroupIndexOf(ladderWindow), 0);
    EXPECT_EQ(groups->GroupIndexOf(tableWindow), 0);
    EXPECT_EQ(frame->GetActiveDocument(), ladder);
    EXPECT_TRUE(Enabled(ID_INDICATOR_OVR));
    EXPECT_FALSE(Enabled(ID_MDI_MOVE_TO_PREV_GROUP));

    // Horizontal groups stand one above the other; then no vertical group may join them.
    ASSERT_TRUE(frame->Router().Route(ID_MDI_NEW_HORZ_TAB_GROUP));
    Settle();
    EXPECT_EQ(groups->Orientation(), Qt::Vertical);
    groups->setActiveSubWindow(tableWindow);
    EXPECT_FALSE(Enabled(ID_MDI_NEW_VERT_TAB_GROUP));
    // Closing the last window of a group takes the group away and the other window is active.
    ladder->OnCloseDocument();
    ladder = nullptr;
    Settle();
    EXPECT_EQ(groups->GroupCount(), 1);
    EXPECT_EQ(frame->GetActiveDocument(), table);
}

TEST_F(TabGroups, RightClickAndDropOnATabShowTheirMenus)
{
    Open();
    QTabBar* tabs = groups->TabBarOf(0);
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 2);
    // A right click on the ladder's tab brings it in front with menu 247.
    const QPoint at = tabs->tabRect(0).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, tabs->mapToGlobal(at));
    QApplication::sendEvent(tabs, &menuEvent);
    Settle();
    EXPECT_EQ(frame->GetActiveDocument(), ladder);
    QMenu* menu = ShownMenu(QStringLiteral("TabMenu"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(MenuIds(menu), (kCloseItems + QList<UINT>{0, ID_MDI_NEW_HORZ_TAB_GROUP, ID_MDI_NEW_VERT_TAB_GROUP}));
    menu->close();
    Settle();

    // A tab dragged down off its bar and let go over the documents: menu 133.
    const QPoint from = tabs->tabRect(1).center();
    const QPoint to = from + QPoint(0, 300);
    QMouseEvent press(QEvent::MouseButtonPress, from, tabs->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(tabs, &press);
    QMouseEvent move(QEvent::MouseMove, to, tabs->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(tabs, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, tabs->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(tabs, &release);
    Settle();
    QMenu* drop = ShownMenu(QStringLiteral("TabDropMenu"));
    ASSERT_TRUE(drop);
    EXPECT_EQ(MenuIds(drop), (QList<UINT>{ID_MDI_NEW_HORZ_TAB_GROUP, ID_MDI_NEW_VERT_TAB_GROUP, 0, ID_MDI_CANCEL}));
    // Choosing the new vertical group from it.
    for (QAction* a : drop->actions())
        if (CCommandActions::CommandId(a) == ID_MDI_NEW_VERT_TAB_GROUP)
            a->trigger();
    drop->close();
    Settle();
    EXPECT_EQ(groups->GroupCount(), 2);
}

// A window moved into a group that already shows one: the group shows the moved window whole and
// the other one only as its tab, with no title bar of its own left standing over the documents.
TEST_F(TabGroups, AWindowMovedIntoAGroupLeavesNoTitleBarStanding)
{
    Open();
    std::unique_ptr<CDocTemplate> t3;
    CRecordingDoc* third = OpenDoc(QStringLiteral("CLDView"), 2, t3);
    ASSERT_TRUE(third);
    Settle();
    QMdiSubWindow* thirdWindow = frame->FindChildByDocId(2);
    // The tab's own menu, item chosen with the mouse, as the user does.
    auto chooseFromTab = [&](QMdiSubWindow* w, UINT id) {
        const int group = groups->GroupIndexOf(w);
        QTabBar* tabs = groups->TabBarOf(group);
        const QList<QMdiSubWindow*> order = groups->Group(group)->subWindowList(QMdiArea::CreationOrder);
        const QPoint at = tabs->tabRect(int(order.indexOf(w))).center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, tabs->mapToGlobal(at));
        QApplication::sendEvent(tabs, &menuEvent);
        Settle();
        QMenu* menu = ShownMenu(QStringLiteral("TabMenu"));
        ASSERT_TRUE(menu);
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (CCommandActions::CommandId(a) == id)
                item = a;
        ASSERT_TRUE(item) << id;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        Settle();
    };
    chooseFromTab(thirdWindow, ID_MDI_NEW_VERT_TAB_GROUP);
    ASSERT_EQ(groups->GroupCount(), 2);
    chooseFromTab(tableWindow, ID_MDI_MOVE_TO_NEXT_GROUP);
    ASSERT_EQ(groups->GroupIndexOf(tableWindow), 1);
    EXPECT_EQ(groups->FrontWindowOf(1), tableWindow);
    // Each group shows its front window whole, with nothing of another window standing over it.
    for (int g = 0; g < groups->GroupCount(); ++g) {
        QMdiArea* area = groups->Group(g);
        QMdiSubWindow* front = groups->FrontWindowOf(g);
        EXPECT_EQ(front->geometry(), area->viewport()->rect()) << "group " << g;
        QList<QWidget*> stacked;
        for (QObject* o : area->viewport()->children())
            if (auto* w = qobject_cast<QMdiSubWindow*>(o); w && w->isVisible())
                stacked << w;
        EXPECT_EQ(stacked.value(stacked.size() - 1), front) << "group " << g << ": the front window lies on top";
    }
    third->OnCloseDocument();
    Settle();
}
