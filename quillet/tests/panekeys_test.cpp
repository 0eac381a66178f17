// The panes used to their end by keys in the shown main window: the project tree opens the item
// in its row with Enter, the Menu key and Shift+F10 open the item's own menu at its row with its
// first command ready for Enter (every system block page has one), the hits of a project find are
// walked by the arrows and Enter takes the user to the hit in its program, and Enter on a
// cross-reference row goes to the place it names.
#include "app/childframe.h"
#include "app/panes/outputbar.h"
#include "app/panes/outputlist.h"
#include "app/panes/projecttreeview.h"
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/propertysheet.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include "editors/ld/ldview.h"
#include "editors/sfc/sfcview.h"
#include "extlib/compiler/tests/sfctestutil.h"
#include <cstdlib>
#include "tables/crossrefgrid.h"
#include "tables/crossrefviews.h"
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidgetItemIterator>

using namespace quillettest;

namespace {

struct PaneKeys : WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    // The tree's current row is the node of that text (under that parent when one is named). The
    // widget's items are made again as the selection moves: they are found anew each time.
    bool IsCurrent(const QString& text, const QString& parent = {}) const
    {
        const QTreeWidgetItem* current = TreeView()->currentItem();
        return current && current->text(0) == text && (parent.isEmpty() || (current->parent() && current->parent()->text(0) == parent));
    }
    void Click(QTreeWidgetItem* item)
    {
        QTest::mouseClick(TreeView()->viewport(), Qt::LeftButton, {}, TreeView()->visualItemRect(item).center());
        Settle();
    }
    // A key as the window system gives it to the main window: to the widget with the focus (or
    // the menu that is open), through the window's shortcuts.
    void Key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        frame->UpdateCommandUI();
        QTest::keyClick(frame->windowHandle(), Qt::Key(key), modifiers);
        Settle();
    }
    // A shown dialog closed: the window system gives the main window back its activation.
    void BackToWindow()
    {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        Settle();
    }
    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    static std::vector<UINT> Commands(QMenu* menu)
    {
        std::vector<UINT> ids;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                ids.push_back(CCommandActions::CommandId(a));
        return ids;
    }
    // The item's rectangle on the screen.
    QRect ScreenRect(QTreeWidgetItem* item) const
    {
        const QRect r = TreeView()->visualItemRect(item);
        return QRect(TreeView()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    static void CloseMenus()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        Settle();
    }
};

}  // namespace

// The tree in the user's hands: a click on the project, Down until the global variable table,
// Enter opens it with the keyboard in it; the same for the data block, a monitor table and a
// system block page (its dialog at its page).
TEST_F(PaneKeys, TheTreeOpensTheItemInItsRowWithEnter)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp table = Record(emFileElemMon, emPOUNone);
    const struct {
        QString node, parent;
        QString title;   // of the document opened; empty: a dialog
    } cases[] = {
        {g_LoadString(IDS_GLOBAL_VARIABLE_TABLE), {}, g_LoadString(IDS_GLOBAL_VARIABLE_TABLE)},
        {g_LoadString(IDS_DATA_BLOCK), {}, g_LoadString(IDS_DATA_BLOCK)},
        {table.strName, g_LoadString(IDS_TREE_MONITOR_TABLES), table.strName},
        {g_LoadString(IDS_TREE_TIME_SETTINGS), g_LoadString(IDS_SYSTEM_BLOCK), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node.toStdString());
        frame->CloseAllDocuments();
        Settle();
        QTreeWidgetItem* root = TreeView()->topLevelItem(0);
        ASSERT_TRUE(root);
        Click(root);
        ASSERT_TRUE(TreeView()->hasFocus());
        ASSERT_TRUE(Node(c.node, c.parent));
        // A folder on the way is opened by Right, as a user does to reach the rows in it.
        for (int step = 0; step < 40 && !IsCurrent(c.node, c.parent); ++step) {
            QTreeWidgetItem* current = TreeView()->currentItem();
            if (current && current->text(0) == c.parent && !current->isExpanded())
                Key(Qt::Key_Right);
            else
                Key(Qt::Key_Down);
        }
        ASSERT_TRUE(IsCurrent(c.node, c.parent));
        QStringList shown;
        if (c.title.isEmpty()) {
            // The system block's dialog, at the page of the row (the third).
            int page = -1;
            shown = WhileShown([&] { Key(Qt::Key_Return); },
                               [&](QWidget& w, int) {
                                   if (auto* sheet = qobject_cast<CPageSheet*>(&w))
                                       page = sheet->GetActiveIndex();
                               });
            EXPECT_EQ(shown.size(), 1) << shown.join(u' ').toStdString();
            EXPECT_EQ(page, 2);
            BackToWindow();
            continue;
        }
        shown = WhileShown([&] { Key(Qt::Key_Return); }, {});
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u' ').toStdString();
        ASSERT_EQ(Title(), c.title);
        CChildFrame* child = frame->GetActiveChild();
        ASSERT_TRUE(child);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        EXPECT_TRUE(child->isAncestorOf(focus)) << focus->metaObject()->className();
    }

    // Enter on a folder opens nothing: it folds and unfolds the folder, and the keys stay there.
    frame->CloseAllDocuments();
    QTreeWidgetItem* programs = Node(g_LoadString(IDS_TREE_PROGRAMS));
    ASSERT_TRUE(programs && programs->isExpanded());
    Click(programs);
    Key(Qt::Key_Return);
    EXPECT_FALSE(Node(g_LoadString(IDS_TREE_PROGRAMS))->isExpanded());
    EXPECT_TRUE(TreeView()->hasFocus());
    EXPECT_EQ(frame->GetActiveChild(), nullptr);
    Key(Qt::Key_Return);
    EXPECT_TRUE(Node(g_LoadString(IDS_TREE_PROGRAMS))->isExpanded());
}

// The Menu key, Shift+F10 and the window system's keyboard request each open the selected item's
// whole menu in the item's row, its first command ready: one Enter gives it. Every system block
// page has its menu.
TEST_F(PaneKeys, TheMenuKeyOpensTheItemsOwnMenuAtTheItem)
{
    ASSERT_TRUE(NewProjectIn(0));
    const QString sysBlock = g_LoadString(IDS_SYSTEM_BLOCK);
    const std::vector<UINT> open{ID_ITEM_OPEN};
    const struct {
        QString node, parent;
        std::vector<UINT> commands;
    } cases[] = {
        {QStringLiteral("MAIN"), g_LoadString(IDS_TREE_PROGRAMS), {ID_ITEM_OPEN, ID_DELETE_FILE, ID_FILE_PROPERTIES, ID_FILE_ENCRYPT}},
        {g_LoadString(IDS_TREE_PROGRAMS), {}, {ID_INSERT_SUBROUTINE, ID_INSERT_INTERRUPT}},
        {g_LoadString(IDS_GLOBAL_VARIABLE_TABLE), {}, open},
        {g_LoadString(IDS_TREE_RETENTION), sysBlock, open},
        {g_LoadString(IDS_TREE_OUTPUT_TABLE), sysBlock, open},
        {g_LoadString(IDS_TREE_TIME_SETTINGS), sysBlock, open},
        {g_LoadString(IDS_TREE_INPUT_FILTERS), sysBlock, open},
        {g_LoadString(IDS_TREE_INPUT_POINTS), sysBlock, open},
        {g_LoadString(IDS_TREE_ADVANCED), sysBlock, open},
    };
    // The three ways a menu is asked for from the keyboard.
    const std::function<void()> asks[] = {
        [&] { Key(Qt::Key_Menu); },
        [&] { Key(Qt::Key_F10, Qt::ShiftModifier); },
        [&] {
            // As the window system gives the Menu key: a request with the pointer's place, far
            // from the item.
            CTreeCtrlView* view = TreeView();
            const QPoint far(view->width() - 2, view->height() - 2);
            QContextMenuEvent request(QContextMenuEvent::Keyboard, far, view->mapToGlobal(far));
            QApplication::sendEvent(view, &request);
            Settle();
        },
    };
    for (const auto& c : cases) {
        for (size_t way = 0; way < std::size(asks); ++way) {
            SCOPED_TRACE(c.node.toStdString() + " way " + std::to_string(way));
            QTreeWidgetItem* item = Node(c.node, c.parent);
            ASSERT_TRUE(item);
            Click(item);
            ASSERT_TRUE(TreeView()->hasFocus());
            asks[way]();
            QMenu* menu = OpenMenu();
            ASSERT_TRUE(menu);
            item = Node(c.node, c.parent);
            EXPECT_TRUE(ScreenRect(item).contains(menu->pos())) << menu->pos().x() << ',' << menu->pos().y();
            EXPECT_EQ(Commands(menu), c.commands);
            ASSERT_FALSE(menu->actions().isEmpty());
            EXPECT_EQ(menu->activeAction(), menu->actions().front());
            CloseMenus();
        }
    }

    // One Enter in the global variable table's menu opens the table.
    Click(Node(g_LoadString(IDS_GLOBAL_VARIABLE_TABLE)));
    Key(Qt::Key_Menu);
    ASSERT_TRUE(OpenMenu());
    Key(Qt::Key_Return);
    EXPECT_FALSE(OpenMenu());
    EXPECT_EQ(Title(), g_LoadString(IDS_GLOBAL_VARIABLE_TABLE));
}

// A project find typed and confirmed by keys: the hits take the keys, the arrows walk them and
// Enter opens the program of the hit at the hit's line; Enter on the summary opens nothing. The
// output line's menu opens at the line from the keyboard.
TEST_F(PaneKeys, TheHitsOfAProjectFindAreWalkedByKeys)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp main = Record(emFileIL, emPOUMain);
    const tagFileProp sbr = Record(emFileIL, emPOUSubroutine);
    ASSERT_GE(main.nID, 0);
    ASSERT_GE(sbr.nID, 0);
    Write(main, {"LD X0", "OUT Y2"});
    Write(sbr, {"LD X1", "OUT Y1", "LD X0", "OUT Y0", "SRET"});
    auto* mainView = OpenFocused<CILView>(main);
    ASSERT_TRUE(mainView);
    CErrorCenter::Instance()->ClearMessage(emPageFind);
    const QStringList shown = WhileShown([&] { Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier); },
                                         [](QWidget& w, int) {
                                             QWidget* edit = QApplication::focusWidget();
                                             ASSERT_TRUE(qobject_cast<QLineEdit*>(edit));
                                             ASSERT_TRUE(w.isAncestorOf(edit));
                                             KeyText(edit, QStringLiteral("X0"));
                                             KeyClick(edit, Qt::Key_Return);
                                         });
    ASSERT_EQ(shown, QStringList{QStringLiteral("CFindInProgDlg")});
    BackToWindow();
    auto* output = qobject_cast<COutputBar*>(frame->GetPane(ID_VIEW_OUTPUTBAR));
    ASSERT_TRUE(output);
    COutputList* list = output->GetList(emPageFind);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 4) << PageTexts(emPageFind);
    // The keys are in the hits, on the first.
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(list->item(1)->text().contains(main.strName)) << list->item(1)->text().toStdString();
    Key(Qt::Key_Down);
    Key(Qt::Key_Up);
    Key(Qt::Key_Down);
    ASSERT_EQ(list->currentRow(), 2);
    EXPECT_TRUE(list->item(2)->text().contains(sbr.strName)) << list->item(2)->text().toStdString();

    // The line's menu from the keyboard: at the line, its first command ready.
    Key(Qt::Key_Menu);
    QMenu* menu = OpenMenu();
    ASSERT_TRUE(menu);
    const QRect line = list->visualItemRect(list->item(2));
    EXPECT_TRUE(QRect(list->viewport()->mapToGlobal(line.topLeft()), line.size()).contains(menu->pos()));
    EXPECT_EQ(menu->activeAction(), menu->actions().front());
    CloseMenus();
    ASSERT_TRUE(list->hasFocus());

    Key(Qt::Key_Return);
    auto* view = qobject_cast<CILView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    EXPECT_EQ(qobject_cast<CMDIDocBase*>(view->GetDocument())->GetFileID(), sbr.nID);
    EXPECT_EQ(view->GetCtrl()->CaretLine(), 2);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(frame->GetActiveChild()->isAncestorOf(focus)) << focus->metaObject()->className();

    // The output window's key brings the keys back to the hits, where the walk left off; the
    // summary names no place: Enter there leaves the keys in the list.
    Key(Qt::Key_2, Qt::AltModifier);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentRow(), 2);
    Key(Qt::Key_End);
    ASSERT_EQ(list->currentRow(), 3);
    Key(Qt::Key_Return);
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(frame->GetActiveView(), view);
}

// Enter on a row of the cross-reference table opens the program at the row's place, as the
// table's Locate command does; the Menu key opens the table's menu at the current cell.
TEST_F(PaneKeys, EnterOnACrossReferenceRowLocatesIt)
{
    ASSERT_TRUE(NewProjectIn(1));
    const tagFileProp sbr = Record(emFileIL, emPOUSubroutine);
    Write(sbr, {"LD X1", "OUT Y1", "LD X0", "OUT Y7", "SRET"});
    const tagFileProp xref = Record(emFileCrossRef, emPOUNone);
    ASSERT_GE(xref.nID, 0);
    auto* table = qobject_cast<CCrossRefTblView*>(Open(xref.nID));
    ASSERT_TRUE(table);
    // The table is made again from the programs as they are now.
    frame->Router().Route(ID_XREF_REGENERATE);
    Settle();
    CFlexGrid* grid = table->GetGrid();
    grid->setFocus();
    Settle();
    ASSERT_TRUE(grid->hasFocus());
    int row = -1;
    for (int r = 1; r < grid->Grid().Rows() && row < 0; ++r)
        if (grid->Grid().TextMatrix(r, CCrossRefGrid::emColElement) == QStringLiteral("Y7"))
            row = r;
    ASSERT_GT(row, 0);
    for (int r = grid->Grid().Row(); r < row; ++r)
        Key(Qt::Key_Down);
    ASSERT_EQ(grid->Grid().Row(), row);

    Key(Qt::Key_Menu);
    QMenu* menu = OpenMenu();
    ASSERT_TRUE(menu);
    const QRect cell = grid->CellRect(row, grid->Grid().Col());
    EXPECT_TRUE(QRect(grid->viewport()->mapToGlobal(cell.topLeft()), cell.size()).contains(menu->pos()));
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(CCommandActions::CommandId(menu->actions().front()), UINT(ID_XREF_LOCATE));
    EXPECT_EQ(menu->activeAction(), menu->actions().front());
    CloseMenus();

    Key(Qt::Key_Return);
    auto* view = qobject_cast<CILView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    EXPECT_EQ(qobject_cast<CMDIDocBase*>(view->GetDocument())->GetFileID(), sbr.nID);
    EXPECT_EQ(view->GetCtrl()->CaretLine(), 3);
}

namespace {
// The menu a view opens for a request as the window system makes it (a right click gives the
// mouse's place; the Menu key a keyboard request, the place of which the view chooses); its
// commands and where it stands on the screen. Closed again.
struct OpenedMenu {
    std::vector<UINT> commands;
    QPoint at;
};
OpenedMenu MenuOf(QWidget* view, QContextMenuEvent::Reason reason, const QPoint& pos)
{
    QContextMenuEvent request(reason, pos, view->mapToGlobal(pos));
    QApplication::sendEvent(view, &request);
    OpenedMenu opened;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                opened.commands.push_back(CCommandActions::CommandId(a));
        opened.at = menu->pos();
    }
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    return opened;
}
}  // namespace

// The Menu key in a ladder and in a chart opens the menu a right click on the cursor's cell opens,
// under that cell, not in the middle of the view where the window system places the request.
TEST_F(PaneKeys, TheMenuKeyOpensTheLaddersMenuUnderTheCursorCell)
{
    ASSERT_TRUE(NewProjectIn(0));
    Write(Record(emFileLD, emPOUMain), {"LD X5", "OUT Y5", "LD X6", "OUT Y6", "LD X7", "OUT Y7", "END"});
    auto* ld = OpenFocused<CLDView>(Record(emFileLD, emPOUMain));
    ASSERT_TRUE(ld);
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right})
        Key(key);
    const tagCoordinate c = ld->GetCursorModel().GetCursor();
    ASSERT_GT(c.nRow + c.nCol, 0u) << "the cursor moved";
    const QPoint cell = CellPoint(ld, c.nRow, c.nCol);
    const QPoint middle = ld->rect().center();
    ASSERT_GT((middle - cell).manhattanLength(), 2 * CLDGrid::CellHeight()) << "the test tells the two places apart";
    const OpenedMenu clicked = MenuOf(ld, QContextMenuEvent::Mouse, cell);
    const OpenedMenu keyed = MenuOf(ld, QContextMenuEvent::Keyboard, middle);
    ASSERT_FALSE(clicked.commands.empty());
    EXPECT_EQ(keyed.commands, clicked.commands);
    const QPoint ldCell = ld->mapToGlobal(cell);
    EXPECT_LE(std::abs(keyed.at.x() - ldCell.x()), CLDGrid::CellWidth()) << keyed.at.x() << " " << ldCell.x();
    EXPECT_LE(std::abs(keyed.at.y() - ldCell.y()), CLDGrid::CellHeight()) << keyed.at.y() << " " << ldCell.y();
}

TEST_F(PaneKeys, TheMenuKeyOpensTheChartsMenuUnderTheCursorCell)
{
    ASSERT_TRUE(NewProjectIn(2));
    ASSERT_NO_FATAL_FAILURE(WriteChart([this](CSFCData& chart) { ASSERT_TRUE(sfctest::BuildSampleChart(model, chart)); }));
    auto* sfc = qobject_cast<CSFCView*>(Open(Record(emFileSFC, emPOUMain).nID));
    ASSERT_TRUE(sfc);
    sfc->setFocus();
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down})
        Key(key);
    const tagCoordinate step = sfc->GetModel()->GetCursor();
    const QPoint stepPoint = ChartCellPoint(sfc, step);
    const OpenedMenu chartClicked = MenuOf(sfc, QContextMenuEvent::Mouse, stepPoint);
    const OpenedMenu chartKeyed = MenuOf(sfc, QContextMenuEvent::Keyboard, sfc->rect().center());
    ASSERT_FALSE(chartClicked.commands.empty());
    EXPECT_EQ(chartKeyed.commands, chartClicked.commands);
    const tagSFCRect r = sfc->GetModel()->CellRect(step);
    const QPoint chartCell = sfc->mapToGlobal(stepPoint);
    const int w = int(r.right - r.left), h = int(r.bottom - r.top);
    EXPECT_LE(std::abs(chartKeyed.at.x() - chartCell.x()), w) << chartKeyed.at.x() << " " << chartCell.x();
    EXPECT_LE(std::abs(chartKeyed.at.y() - chartCell.y()), h) << chartKeyed.at.y() << " " << chartCell.y();
}
