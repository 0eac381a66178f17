// In-place editors on the shown main window, with the program's own boxes: a tree rename refused
// (an empty name, another table's name, a forbidden character) says so once whichever way it ends
// (Enter, Escape at the box and again, File → Close Project, Ctrl+N, Ctrl+O, Window → Close All),
// before any dialog of the command, and starts again on its item; the
// key that ended it opens nothing. A cell typed into a table and left open is part of what the
// window list's Close Window and Save take. A pane's key typed in the pane hands the keys back to
// the document in front, as Tab out of the tree does, and a dialog opened from the tree with Enter
// gives them back to the tree. A held Enter ends a rename once and opens nothing; Enter pressed
// again and again on a refused rename goes no further than the rename.
#include "app/dialogs/windowsdlg.h"
#include "app/projecttree/projecttree.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "mainframe/tests/showndialog.h"
#include "platform/widgets/commandactions.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include "tables/elemmongrid.h"
#include "tables/gvtgrid.h"
#include "mainframe/tabgroups.h"
#include <QAbstractButton>
#include <QLineEdit>
#include <QTabBar>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

using namespace quillettest;

namespace {

struct InPlaceEdits : WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    CWorkSpaceTreeCtrl* Tree() const
    {
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
        return bar ? bar->GetTree() : nullptr;
    }
    // The tree's label editor while it has the keys.
    QLineEdit* LabelEditor() const
    {
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return edit && TreeView()->isAncestorOf(edit) && edit->isVisible() ? edit : nullptr;
    }
    // The node clicked, the folders above it opened first.
    void ClickNode(const QString& text, const QString& parent = {})
    {
        QTreeWidgetItem* item = Node(text, parent);
        ASSERT_TRUE(item) << text.toStdString();
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
        item = Node(text, parent);
        ASSERT_TRUE(item) << text.toStdString();
        QTest::mouseClick(TreeView()->viewport(), Qt::LeftButton, {}, TreeView()->visualItemRect(item).center());
        Settle();
        ASSERT_EQ(Current(), text);
        ASSERT_TRUE(TreeView()->hasFocus());
    }
    QString Current() const { return TreeView()->currentItem() ? TreeView()->currentItem()->text(0) : QString(); }
    // The table's node clicked, its menu opened with the Menu key and Rename clicked in it.
    void StartRename(const QString& node)
    {
        ASSERT_NO_FATAL_FAILURE(ClickNode(node, g_LoadString(IDS_TREE_MONITOR_TABLES)));
        QTest::keyClick(TreeView(), Qt::Key_Menu);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QAction* rename = nullptr;
        for (QAction* a : menu->actions())
            if (CCommandActions::CommandId(a) == ID_ITEM_RENAME)
                rename = a;
        ASSERT_TRUE(rename);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(rename).center());
        ASSERT_TRUE(testutil::WaitFor([&] { return LabelEditor() != nullptr; }, 5000));
    }
    // Replaces the editor's text as typed keys (an empty name by BackSpace).
    void TypeName(const QString& name)
    {
        QLineEdit* editor = LabelEditor();
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        KeyText(editor, name);
        ASSERT_EQ(editor->text(), name);
    }
};

}  // namespace

// Each refused name ended each way: one box, the program runs on with its project, no table opens,
// the label is the table's own again and the rename starts again on the same node (the second
// Escape ends it there). A name taken ends with Enter alone: the table is renamed and stays closed.
TEST_F(InPlaceEdits, ARefusedTreeRenameSaysSoOnceAndStartsAgainOnItsNode)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp first = Record(emFileElemMon, emPOUNone);
    const int secondId = app->AddProjectFile(emPOUNone, emFileElemMon, TRUE);
    frame->CloseAllDocuments();
    Tree()->Refresh();
    tagFileProp second;
    ASSERT_TRUE(app->GetProjectFile(secondId, second));
    Settle();

    // The commands that ask for something of their own (a new project's dialog, the file to open)
    // or close windows take the name first: its refusal is the only window shown.
    enum End { Enter, EscapeTwice, CloseProject, NewProject, OpenProject, CloseAll };
    const QString names[] = {QString(), first.strName, QStringLiteral("a/b")};
    for (const End end : {Enter, EscapeTwice, CloseProject, NewProject, OpenProject, CloseAll})
        for (const QString& name : names) {
            if (end >= NewProject && name != names[2])
                continue;
            SCOPED_TRACE(testing::Message() << "end " << int(end) << ", name \"" << name.toStdString() << '"');
            ASSERT_NO_FATAL_FAILURE(StartRename(second.strName));
            ASSERT_NO_FATAL_FAILURE(TypeName(name));
            QStringList boxes, dialogs;
            // The new project's dialog, reached through the project prompts: noted and cancelled.
            prompts.property = [&dialogs](CProjPropertyModel&) {
                dialogs << QStringLiteral("New Project");
                return false;
            };
            {
                CShownPrompts shown;
                boxes = WhileShown(
                    [&] {
                        if (end == CloseProject)
                            EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_CLOSE));
                        else if (end == CloseAll)
                            EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_WINDOW_CLOSE_ALL));
                        else if (end == NewProject || end == OpenProject)
                            QTest::keyClick(LabelEditor(), end == NewProject ? Qt::Key_N : Qt::Key_O, Qt::ControlModifier);
                        else
                            QTest::keyClick(LabelEditor(), Qt::Key_Return);
                        Settle();
                    },
                    [&](QWidget& w, int) {
                        // A dialog before the refusal: left as its Cancel leaves it.
                        if (!qobject_cast<QMessageBox*>(&w)) {
                            dialogs << QString::fromLatin1(w.metaObject()->className());
                            return;
                        }
                        QTest::keyClick(&w, end == EscapeTwice ? Qt::Key_Escape : Qt::Key_Return);
                    });
            }
            prompts.property = nullptr;
            EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(u' ').toStdString();
            EXPECT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
            // The box gone, the window system gives the main window back its activation.
            frame->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
            Settle();
            ASSERT_TRUE(app->IsProjectOpen());
            EXPECT_EQ(frame->GetActiveChild(), nullptr) << "the key that ended the rename opened the table";
            EXPECT_TRUE(app->GetProjectFile(secondId, second) && second.strName != name);
            EXPECT_EQ(Tree()->GetItemText(Tree()->GetSelectedItem()), second.strName);
            ASSERT_TRUE(testutil::WaitFor([&] { return LabelEditor() != nullptr; }, 5000)) << "the rename did not start again";
            EXPECT_EQ(LabelEditor()->text(), name) << "the refused name is given back to be mended";
            QTest::keyClick(LabelEditor(), Qt::Key_Escape);
            Settle();
            EXPECT_EQ(LabelEditor(), nullptr);
            ASSERT_TRUE(Node(second.strName, g_LoadString(IDS_TREE_MONITOR_TABLES))) << "the tree kept another text";
        }

    ASSERT_NO_FATAL_FAILURE(StartRename(second.strName));
    ASSERT_NO_FATAL_FAILURE(TypeName(QStringLiteral("Watch")));
    QTest::keyClick(LabelEditor(), Qt::Key_Return);
    Settle();
    ASSERT_TRUE(app->GetProjectFile(secondId, second));
    EXPECT_EQ(second.strName, QStringLiteral("Watch"));
    EXPECT_EQ(frame->GetActiveChild(), nullptr) << "Enter that took the name also opened the table";
}

// Another table's name typed over EMT_2's in the project tree and not entered, MAIN and EMT_1 open
// (EMT_1 in front, with a cell entered or as saved): each command that would close EMT_1, bring
// another window to the front or change the model shows the refusal alone (no save question, no
// window list, no project dialog), and leaves the windows as they were, the rename started again on
// EMT_2. A click on a node afterwards is an ordinary click (an editor left open without the keys,
// once the save question or the window list had gone, took the program down there).
TEST_F(InPlaceEdits, ATreeRenameIsRefusedBeforeACommandMovesOrClosesTheDocuments)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp first = Record(emFileElemMon, emPOUNone);
    const int secondId = app->AddProjectFile(emPOUNone, emFileElemMon, TRUE);
    Tree()->Refresh();
    tagFileProp second;
    ASSERT_TRUE(app->GetProjectFile(secondId, second));
    const QString tables = g_LoadString(IDS_TREE_MONITOR_TABLES);

    enum Command { CtrlF4, TabCloseBox, WindowClose, CtrlTab, ListActivate, ListClose, ChangePlcType };
    const struct {
        Command command;
        bool typed;   // a cell of EMT_1 entered: its window is modified
    } cases[] = {{CtrlF4, true},       {CtrlF4, false},   {TabCloseBox, false},  {WindowClose, true}, {CtrlTab, false},
                 {ListActivate, true}, {ListClose, true}, {ChangePlcType, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << int(c.command) << (c.typed ? ", EMT_1 modified" : ""));
        (*prompt)->Answer(IDNO);   // a modified table of the case before is not saved
        frame->CloseAllDocuments();
        Settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (*prompt)->Clear();
        ASSERT_TRUE(Open(Record(emFileLD, emPOUMain).nID));
        auto* table = qobject_cast<CTableView*>(Open(first.nID));
        ASSERT_TRUE(table);
        if (c.typed) {
            CFlexGrid* grid = table->GetGrid();
            grid->setFocus();
            grid->Grid().SetRowCol(1, CElemMonGrid::colName);
            Settle();
            ASSERT_NO_FATAL_FAILURE(TypeCell(grid, QStringLiteral("M7")));
        }
        const QPointer<CView> front = table;
        const QString title = frame->FrontSubWindow()->windowTitle();
        ASSERT_EQ(title.contains(u'*'), c.typed) << title.toStdString();
        ASSERT_NO_FATAL_FAILURE(StartRename(second.strName));
        ASSERT_NO_FATAL_FAILURE(TypeName(first.strName));

        QStringList dialogs;
        prompts.property = [&dialogs](CProjPropertyModel&) {
            dialogs << QStringLiteral("PLC Type");
            return false;
        };
        frame->UpdateCommandUI();
        QStringList seen;
        {
            CShownPrompts shown;
            seen = WhileShown(
                [&] {
                    switch (c.command) {
                    case CtrlF4: QTest::keyClick(LabelEditor(), Qt::Key_F4, Qt::ControlModifier); break;
                    case TabCloseBox: {
                        QWidget* close = frametest::TabCloseBox(frame);
                        ASSERT_TRUE(close);
                        QTest::mouseClick(close, Qt::LeftButton);
                        break;
                    }
                    case CtrlTab:
                        QTest::keyClick(LabelEditor(), Qt::Key_Tab, Qt::ControlModifier);
                        QTest::keyRelease(frame->windowHandle(), Qt::Key_Control);
                        break;
                    case WindowClose: EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_FILE_CLOSE)); break;
                    case ListActivate:
                    case ListClose: EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_WINDOW_MANAGER)); break;
                    case ChangePlcType:
                        EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_CHANGE_PLC_TYPE));
                        break;
                    }
                    Settle();
                },
                [&](QWidget& w, int) {
                    auto* list = qobject_cast<CWindowsDlg*>(&w);
                    if (!list) {
                        // The refusal, or a save question (answered Yes): ended with Enter.
                        QTest::keyClick(&w, Qt::Key_Return);
                        return;
                    }
                    // MAIN chosen and activated, or EMT_1 (chosen as the window in front) closed.
                    w.setProperty("keep", true);
                    QTimer::singleShot(0, list, [list, activate = c.command == ListActivate] {
                        if (activate) {
                            list->List()->setCurrentRow(list->List()->currentRow() == 0 ? 1 : 0);
                            QTest::mouseClick(list->ActivateButton(), Qt::LeftButton);
                        } else {
                            QTest::mouseClick(list->CloseButton(), Qt::LeftButton);
                            list->accept();
                        }
                    });
                });
        }
        prompts.property = nullptr;
        EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(u' ').toStdString();
        // The refusal names the name and the table's file that holds it.
        const QString taken = g_FormatString(
            IDS_TREE_NAME_REFUSED, {first.strName, g_DialogText(QStringLiteral("已有这个名称的文件 %1")).arg(QDir::toNativeSeparators(first.strPath))});
        EXPECT_EQ(seen, QStringList{taken}) << seen.join(u'\n').toStdString();
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        Settle();
        EXPECT_TRUE(front) << "EMT_1 was closed";
        EXPECT_EQ(frame->GetActiveView(), front.data()) << "another window came to the front";
        EXPECT_EQ(frame->FrontSubWindow() ? frame->FrontSubWindow()->windowTitle() : QString(), title);
        EXPECT_TRUE(app->GetProjectFile(secondId, second) && second.strName != first.strName);
        EXPECT_TRUE(testutil::WaitFor([&] { return LabelEditor() != nullptr; }, 5000)) << "the rename did not start again";
        EXPECT_EQ(Tree()->GetItemText(Tree()->GetSelectedItem()), second.strName);
        if (LabelEditor()) {
            EXPECT_EQ(LabelEditor()->text(), first.strName) << "the refused name is given back to be mended";
        }
        if (QLineEdit* editor = LabelEditor())
            QTest::keyClick(editor, Qt::Key_Escape);
        Settle();
        // Clicked whatever became of the editor.
        QTreeWidgetItem* node = Node(first.strName, tables);
        ASSERT_TRUE(node);
        QTest::mouseClick(TreeView()->viewport(), Qt::LeftButton, {}, TreeView()->visualItemRect(node).center());
        Settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Current(), first.strName);
        EXPECT_EQ(LabelEditor(), nullptr);
        ASSERT_TRUE(Node(second.strName, tables)) << "the tree kept another text";
    }
}

// A cell of the monitor table and of the global variable table typed and left open, then the
// window chosen in Window → 窗口管理: Close Window asks to save (Yes) and Save saves; either way the
// table opened again shows the text.
TEST_F(InPlaceEdits, TheWindowListTakesTheCellBeingTyped)
{
    ASSERT_TRUE(NewProjectIn(0));
    const struct {
        tagFileProp record;
        int col;
        QString text;
    } tables[] = {
        {Record(emFileElemMon, emPOUNone), CElemMonGrid::colName, QStringLiteral("M5")},
        {Record(emFileGVT, emPOUNone), CGVTGrid::colName, QStringLiteral("Pump")},
    };
    for (const auto& t : tables)
        for (const bool close : {true, false}) {
            SCOPED_TRACE(testing::Message() << t.record.strName.toStdString() << (close ? " closed" : " saved"));
            frame->CloseAllDocuments();
            Settle();
            auto* view = qobject_cast<CTableView*>(Open(t.record.nID));
            ASSERT_TRUE(view);
            CFlexGrid* grid = view->GetGrid();
            const QString cell = t.text + (close ? QString() : QStringLiteral("7"));
            grid->setFocus();
            grid->Grid().SetRowCol(1, t.col);
            Settle();
            KeyChar(grid, cell[0]);
            ASSERT_TRUE(grid->EditorWidget());
            QWidget* edit = grid->EditorWidget()->focusProxy() ? grid->EditorWidget()->focusProxy() : grid->EditorWidget();
            KeyText(edit, cell.mid(1));
            QStringList seen;
            {
                CShownPrompts shown;
                seen = WhileShown([&] { EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_WINDOW_MANAGER)); },
                                  [&](QWidget& w, int) {
                                      auto* dlg = qobject_cast<CWindowsDlg*>(&w);
                                      if (!dlg) {
                                          auto* box = qobject_cast<QMessageBox*>(&w);
                                          ASSERT_TRUE(box);
                                          QAbstractButton* yes = frametest::ButtonByText(*box, g_MessageBoxButtonText(IDYES));
                                          ASSERT_TRUE(yes);
                                          QTest::mouseClick(yes, Qt::LeftButton);
                                          return;
                                      }
                                      // The window in front is the one chosen.
                                      w.setProperty("keep", true);
                                      QTimer::singleShot(0, dlg, [dlg, close] {
                                          QTest::mouseClick(close ? dlg->CloseButton() : dlg->SaveButton(), Qt::LeftButton);
                                          EXPECT_TRUE(frametest::ClickButton(*dlg, g_DialogText(QStringLiteral("确定"))));
                                      });
                                  });
            }
            ASSERT_FALSE(seen.isEmpty());
            EXPECT_EQ(seen.size(), close ? 2 : 1) << seen.join(u'\n').toStdString();
            frame->CloseAllDocuments();
            Settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            auto* again = qobject_cast<CTableView*>(Open(t.record.nID));
            ASSERT_TRUE(again);
            EXPECT_EQ(again->GetGrid()->Grid().TextMatrix(1, t.col), cell);
        }
}

// MAIN and the global variable table open, the table in front: Alt+1 and Alt+2 typed twice give
// the pane the keys, then hide it with the keys back in the table.
TEST_F(InPlaceEdits, APanesKeyTypedInItGivesTheKeysBackToTheDocumentInFront)
{
    ASSERT_TRUE(NewProjectIn(0));
    ASSERT_TRUE(Open(Record(emFileLD, emPOUMain).nID));
    auto* table = qobject_cast<CTableView*>(Open(Record(emFileGVT, emPOUNone).nID));
    ASSERT_TRUE(table);
    table->GetGrid()->setFocus();
    Settle();
    const auto key = [this](int k) {
        frame->UpdateCommandUI();
        QTest::keyClick(frame->windowHandle(), Qt::Key(k), Qt::AltModifier);
        Settle();
    };
    for (const UINT pane : {UINT(ID_VIEW_WORKSPACEBAR), UINT(ID_VIEW_OUTPUTBAR)}) {
        SCOPED_TRACE(pane);
        QDockWidget* dock = frame->GetPane(pane);
        ASSERT_TRUE(dock);
        const int k = pane == ID_VIEW_WORKSPACEBAR ? Qt::Key_1 : Qt::Key_2;
        key(k);
        ASSERT_TRUE(testutil::WaitFor([&] { return dock->isAncestorOf(QApplication::focusWidget()); }, 5000));
        key(k);
        EXPECT_TRUE(dock->isHidden());
        EXPECT_EQ(frame->GetActiveView(), table) << "another document came to the front";
        EXPECT_TRUE(testutil::WaitFor([&] { return table->isAncestorOf(QApplication::focusWidget()); }, 5000));
        dock->show();
        table->GetGrid()->setFocus();
        Settle();
    }
}

// Enter held down on a refused rename ("a/b"): its first press commits and the box says why, a
// repeat dismisses the box, and the repeats after it neither commit the rename started again nor
// open the table: no window opens, no row is added, the editor holds the refused name to be
// mended. A held Enter after a name taken opens nothing either.
TEST_F(InPlaceEdits, AHeldEnterOnARefusedRenameGoesNoFurther)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp table = Record(emFileElemMon, emPOUNone);
    frame->CloseAllDocuments();
    Settle();
    const auto hold = [this](int repeats) {
        for (int i = 0; i < repeats; ++i) {
            QTest::simulateEvent(frame->windowHandle(), false, Qt::Key_Return, {}, QStringLiteral("\r"), true);
            QTest::simulateEvent(frame->windowHandle(), true, Qt::Key_Return, {}, QStringLiteral("\r"), true);
            Settle();
        }
        QTest::simulateEvent(frame->windowHandle(), false, Qt::Key_Return, {}, QStringLiteral("\r"), false);
        Settle();
    };
    ASSERT_NO_FATAL_FAILURE(StartRename(table.strName));
    ASSERT_NO_FATAL_FAILURE(TypeName(QStringLiteral("a/b")));
    QStringList boxes;
    {
        CShownPrompts shown;
        boxes = WhileShown([&] { QTest::simulateEvent(frame->windowHandle(), true, Qt::Key_Return, {}, QStringLiteral("\r"), false); },
                           [](QWidget& w, int) { QTest::simulateEvent(w.windowHandle(), true, Qt::Key_Return, {}, QStringLiteral("\r"), true); });
    }
    EXPECT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    Settle();
    ASSERT_TRUE(testutil::WaitFor([&] { return LabelEditor() != nullptr; }, 5000)) << "the rename did not start again";
    hold(18);
    EXPECT_EQ(frame->GetActiveChild(), nullptr) << "the held Enter opened the table";
    ASSERT_TRUE(LabelEditor()) << "a repeat ended the rename started again";
    EXPECT_EQ(LabelEditor()->text(), QStringLiteral("a/b")) << "the refused name is given back to be mended";

    // The name taken with the first press: the repeats open nothing.
    ASSERT_NO_FATAL_FAILURE(TypeName(QStringLiteral("Watch")));
    QTest::simulateEvent(frame->windowHandle(), true, Qt::Key_Return, {}, QStringLiteral("\r"), false);
    Settle();
    EXPECT_EQ(LabelEditor(), nullptr);
    hold(18);
    EXPECT_EQ(frame->GetActiveChild(), nullptr) << "the held Enter opened the table";
    tagFileProp renamed;
    ASSERT_TRUE(app->GetProjectFile(table.nID, renamed));
    EXPECT_EQ(renamed.strName, QStringLiteral("Watch"));
}

// "a/b" typed into a monitor table's rename and left open; the project pane then hidden with the
// mouse (View → Project Manager, or the pane's own close box) or floated by its float button. The
// refusal comes once; Enter at it ends it, the table keeping its name, and the program goes on (a
// rename started again in a pane hidden or moved meanwhile had no keys, ended at once and said the
// refusal again, for ever).
TEST_F(InPlaceEdits, ARefusedRenameInAPaneHiddenOrFloatedMeanwhileIsSaidOnce)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp table = Record(emFileElemMon, emPOUNone);
    frame->CloseAllDocuments();
    Settle();
    auto* pane = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
    ASSERT_TRUE(pane);
    enum How { Menu, CloseBox, FloatButton };
    for (const How how : {Menu, CloseBox, FloatButton}) {
        SCOPED_TRACE(testing::Message() << "way " << int(how));
        pane->setFloating(false);
        pane->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        Settle();
        ASSERT_NO_FATAL_FAILURE(StartRename(table.strName));
        ASSERT_NO_FATAL_FAILURE(TypeName(QStringLiteral("a/b")));
        QStringList boxes;
        {
            CShownPrompts shown;
            boxes = WhileShown(
                [&] {
                    if (how == Menu) {
                        EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_VIEW_WORKSPACEBAR));
                    } else {
                        auto* button = pane->findChild<QAbstractButton*>(
                            how == CloseBox ? QStringLiteral("qt_dockwidget_closebutton") : QStringLiteral("qt_dockwidget_floatbutton"));
                        ASSERT_TRUE(button);
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
                    Settle();
                },
                [&](QWidget& w, int index) {
                    // Past the first box the pane is put back, so that a fault ends here.
                    if (index >= 2) {
                        pane->setFloating(false);
                        pane->show();
                    }
                    QTest::keyClick(&w, Qt::Key_Return);
                });
        }
        EXPECT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
        Settle();
        if (how == FloatButton)
            EXPECT_TRUE(pane->isFloating());
        else
            EXPECT_FALSE(pane->isVisible());
        tagFileProp now;
        ASSERT_TRUE(app->GetProjectFile(table.nID, now));
        EXPECT_EQ(now.strName, table.strName);
        if (QLineEdit* editor = LabelEditor())
            QTest::keyClick(editor, Qt::Key_Escape);
    }
    pane->setFloating(false);
    pane->show();
    Settle();
    ASSERT_TRUE(Node(table.strName, g_LoadString(IDS_TREE_MONITOR_TABLES)));
}

// "a/b" typed into a monitor table's rename, then Enter pressed 20 times, each press let go: the
// presses go on between the refusal and the rename started again, which holds "a/b" for the user
// to mend. No table opens and none gets rows; Escape ends the rename with the table's name.
TEST_F(InPlaceEdits, EnterPressedAgainAndAgainOnARefusedRenameStaysWithTheRename)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp table = Record(emFileElemMon, emPOUNone);
    frame->CloseAllDocuments();
    Settle();
    ASSERT_NO_FATAL_FAILURE(StartRename(table.strName));
    ASSERT_NO_FATAL_FAILURE(TypeName(QStringLiteral("a/b")));
    int presses = 0;
    QStringList boxes;
    {
        CShownPrompts shown;
        boxes = WhileShown(
            [&] {
                while (presses < 20) {
                    ++presses;
                    QTest::keyClick(frame->windowHandle(), Qt::Key_Return);
                    Settle();
                }
            },
            [&](QWidget& w, int) {
                if (presses < 20) {
                    ++presses;
                    QTest::keyClick(&w, Qt::Key_Return);
                }
            });
    }
    EXPECT_EQ(presses, 20);
    EXPECT_EQ(boxes.size(), 10) << boxes.join(u'\n').toStdString();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    Settle();
    EXPECT_EQ(frame->GetActiveChild(), nullptr) << "an Enter opened the table";
    ASSERT_TRUE(testutil::WaitFor([&] { return LabelEditor() != nullptr; }, 5000)) << "the rename did not start again";
    EXPECT_EQ(LabelEditor()->text(), QStringLiteral("a/b"));
    QTest::keyClick(LabelEditor(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(LabelEditor(), nullptr);
    tagFileProp kept;
    ASSERT_TRUE(app->GetProjectFile(table.nID, kept));
    EXPECT_EQ(kept.strName, table.strName);
    EXPECT_TRUE(Node(table.strName, g_LoadString(IDS_TREE_MONITOR_TABLES)));
}

// MAIN and the global variable table open, the table in front with the keys in its grid: Alt+1,
// then Tab (or Shift+Tab) out of the project tree gives the keys back to the table, which stays in
// front; what is typed next goes into its cell, not into MAIN.
TEST_F(InPlaceEdits, TabOutOfTheProjectTreeGoesBackToTheDocumentInFront)
{
    ASSERT_TRUE(NewProjectIn(0));
    auto* main = qobject_cast<CLDView*>(Open(Record(emFileLD, emPOUMain).nID));
    ASSERT_TRUE(main);
    auto* table = qobject_cast<CTableView*>(Open(Record(emFileGVT, emPOUNone).nID));
    ASSERT_TRUE(table);
    CFlexGrid* grid = table->GetGrid();
    grid->setFocus();
    grid->Grid().SetRowCol(1, CGVTGrid::colName);
    Settle();
    QDockWidget* dock = frame->GetPane(ID_VIEW_WORKSPACEBAR);
    ASSERT_TRUE(dock);
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "Shift+Tab" : "Tab");
        frame->UpdateCommandUI();
        QTest::keyClick(frame->windowHandle(), Qt::Key_1, Qt::AltModifier);
        Settle();
        ASSERT_TRUE(testutil::WaitFor([&] { return TreeView()->hasFocus(); }, 5000)) << "Alt+1";
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        Settle();
        EXPECT_EQ(frame->GetActiveView(), table) << "another document came to the front";
        EXPECT_TRUE(testutil::WaitFor([&] { return table->isAncestorOf(QApplication::focusWidget()); }, 5000));
    }
    TypeAtFocus(QStringLiteral("Pump"));
    EXPECT_FALSE(main->GetInputBox()->IsOpen()) << "the letters went into MAIN";
    EXPECT_FALSE(main->GetLDDoc()->IsModified());
    ASSERT_TRUE(grid->EditorWidget()) << "the letters opened no cell of the table";
    QWidget* edit = grid->EditorWidget()->focusProxy() ? grid->EditorWidget()->focusProxy() : grid->EditorWidget();
    auto* line = qobject_cast<QLineEdit*>(edit);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), QStringLiteral("Pump"));
    QTest::keyClick(edit, Qt::Key_Escape);
}

// With a table open, the EtherNet port and COM1 opened from the tree with Enter and their dialogs
// closed with Escape: the keys are the tree's again, the table stays as it was.
TEST_F(InPlaceEdits, ADialogOpenedFromTheTreeGivesTheKeysBackToTheTree)
{
    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX60")));
    auto* table = qobject_cast<CTableView*>(Open(Record(emFileGVT, emPOUNone).nID));
    ASSERT_TRUE(table);
    for (const QString& node : {QStringLiteral("EtherNet"), g_LoadString(IDS_TREE_COM1)}) {
        SCOPED_TRACE(node.toStdString());
        ASSERT_NO_FATAL_FAILURE(ClickNode(node));
        const QStringList shown = WhileShown([&] { QTest::keyClick(TreeView(), Qt::Key_Return); },
                                             [](QWidget& w, int) { QTest::keyClick(&w, Qt::Key_Escape); });
        EXPECT_EQ(shown.size(), 1) << shown.join(u' ').toStdString();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        Settle();
        EXPECT_TRUE(TreeView()->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        EXPECT_EQ(frame->GetActiveView(), table);
    }
}
