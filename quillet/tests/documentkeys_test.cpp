// The keys between the documents and the panes of the shown main window, typed as a user types
// them: Ctrl+Tab held walks every open document in the order of use and lands in its program
// view, Ctrl+Shift+Tab walks back; Escape, Shift+Tab and Ctrl+Tab bring the keys from the
// variable pane back to the program; a View command's shortcut puts them into the project tree or
// the output pane, and Escape there hands them back to the document.
#include "app/childframe.h"
#include "app/mdidocbase.h"
#include "app/panes/outputbar.h"
#include "app/panes/projecttreeview.h"
#include "app/panes/workspacebar.h"
#include "editors/ld/ldview.h"
#include "mainframe/tabgroups.h"
#include "platform/widgets/flexgrid.h"
#include "quillet/tests/projectfixture.h"
#include "tables/tabledocs.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/commandactions.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>

using namespace quillettest;

namespace {

struct DocumentKeys : ProjectFixture {
    QWindow* window = nullptr;

    // A ladder project with its main program in front of the shown, active main window.
    CLDView* ShowMain()
    {
        if (!NewProjectIn(0))
            return nullptr;
        Write(Record(emFileLD, emPOUMain), {"LD X5", "OUT Y5", "END"});
        frame->resize(1280, 800);
        frame->show();
        frame->activateWindow();
        if (!QTest::qWaitForWindowActive(frame))
            return nullptr;
        window = frame->windowHandle();
        auto* view = OpenFocused<CLDView>(Record(emFileLD, emPOUMain));
        return view && testutil::WaitFor([view] { return view->hasFocus(); }, 5000) ? view : nullptr;
    }
    static bool HasKeys(const QWidget* w)
    {
        const QWidget* keys = QApplication::focusWidget();
        return w && keys && (keys == w || w->isAncestorOf(keys));
    }
    // Keys as the window system gives them to the window: one press or release at a time.
    void Press(int key, Qt::KeyboardModifiers modifiers) { QTest::simulateEvent(window, true, key, modifiers, {}, false); }
    void Release(int key, Qt::KeyboardModifiers modifiers) { QTest::simulateEvent(window, false, key, modifiers, {}, false); }
    void Click(int key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(window, Qt::Key(key), modifiers); }
    // The program in front, "!" after it when the keys are anywhere else than in its program view.
    QString Front() const
    {
        auto* program = qobject_cast<CMDIDocBase*>(frame->GetActiveDocument());
        const bool inView = HasKeys(frame->GetActiveView());
        return (program ? program->GetTitle() : QStringLiteral("-")) + (inView ? QString() : QStringLiteral("!"));
    }
    // Ctrl held down while the taps go ("t" Tab, "T" Shift+Tab), then let go; what was in front
    // after each tap (while Ctrl was still held).
    QStringList WalkHeld(const QString& taps, const std::function<void()>& meanwhile = {})
    {
        QStringList shown;
        Press(Qt::Key_Control, {});
        for (QChar tap : taps) {
            if (tap == u't') {
                Press(Qt::Key_Tab, Qt::ControlModifier);
                Release(Qt::Key_Tab, Qt::ControlModifier);
            } else {
                Press(Qt::Key_Shift, Qt::ControlModifier);
                Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
                Release(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
                Release(Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
            }
            shown << Front();
            if (meanwhile)
                meanwhile();
        }
        Release(Qt::Key_Control, Qt::ControlModifier);
        return shown;
    }
    QString Title(const tagFileProp& f) const
    {
        CChildFrame* w = frame->FindChildByDocId(f.nID);
        return w && w->GetActiveDocument() ? w->GetActiveDocument()->GetTitle() : QString();
    }
};

}  // namespace

// Three programs opened one after the other: holding Ctrl, Tab reaches the second and then the
// third, each time with the keys in its ladder, and Shift+Tab comes back; only letting Ctrl go
// changes the order, so a single Ctrl+Tab goes back to the one used before. Activations arriving
// during the walk (the window activated again, as a late answer of the window system) change
// nothing, and the walk goes on through a second tab group.
TEST_F(DocumentKeys, CtrlTabWalksEveryDocumentInTheOrderOfUse)
{
    ASSERT_TRUE(ShowMain());
    const tagFileProp main = Record(emFileLD, emPOUMain);
    const tagFileProp sbr = Record(emFileLD, emPOUSubroutine);
    const tagFileProp irq = Record(emFileLD, emPOUInterrupt);
    ASSERT_GE(sbr.nID, 0);
    ASSERT_GE(irq.nID, 0);
    ASSERT_TRUE(Open(sbr.nID));
    ASSERT_TRUE(Open(irq.nID));
    const QString M = Title(main), S = Title(sbr), I = Title(irq);
    ASSERT_FALSE(M.isEmpty() || S.isEmpty() || I.isEmpty());
    frame->FindChildByDocId(irq.nID)->ActivateProgramView();
    ASSERT_TRUE(testutil::WaitFor([&] { return Front() == I; }, 5000)) << Front().toStdString();

    EXPECT_EQ(WalkHeld(QStringLiteral("tt")), (QStringList{S, M})) << "the third is reached";
    EXPECT_EQ(Front(), M);
    Click(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Front(), I) << "one Ctrl+Tab: the one used before";
    Click(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Front(), S) << "Ctrl+Shift+Tab: the one used longest ago";
    // Order now S, I, M: Tab, Tab, Shift+Tab, Tab; the window shown activated again on the way.
    CMdiTabGroups* groups = frame->GetTabGroups();
    const auto again = [&] { groups->setActiveSubWindow(groups->activeSubWindow()); };
    EXPECT_EQ(WalkHeld(QStringLiteral("ttTt"), again), (QStringList{I, M, I, M}));
    EXPECT_EQ(Front(), M);
    Click(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Front(), S);

    // The main program in a group of its own beside the others: the walk reaches across.
    ASSERT_TRUE(groups->NewGroup(frame->FindChildByDocId(main.nID), false));
    ASSERT_TRUE(testutil::WaitFor([&] { return groups->GroupCount() == 2; }, 5000));
    frame->FindChildByDocId(sbr.nID)->ActivateProgramView();
    ASSERT_TRUE(testutil::WaitFor([&] { return Front() == S; }, 5000)) << Front().toStdString();
    EXPECT_EQ(WalkHeld(QStringLiteral("tt")), (QStringList{M, I}));
    EXPECT_EQ(Front(), I);
}

// Tab takes the keys from the ladder into the variable pane above it; Escape (after a cell edit
// it cancels), Shift+Tab from the first cell and Ctrl+Tab (the program is the only document)
// bring them back to the ladder, which then takes the ladder's keys again.
TEST_F(DocumentKeys, TheKeysComeBackFromTheVariablePane)
{
    CLDView* view = ShowMain();
    ASSERT_TRUE(view);
    CLVTView* pane = nullptr;
    for (CView* v : view->GetDocument()->GetViews())
        if (auto* lvt = qobject_cast<CLVTView*>(v))
            pane = lvt;
    ASSERT_TRUE(pane);
    CFlexGrid* grid = pane->GetGrid();
    const auto intoPane = [&] {
        Click(Qt::Key_Tab);
        return testutil::WaitFor([&] { return grid->hasFocus(); }, 5000);
    };
    const auto inLadder = [&] { return testutil::WaitFor([&] { return view->hasFocus(); }, 5000); };

    ASSERT_TRUE(intoPane());
    Click(Qt::Key_Escape);
    EXPECT_TRUE(inLadder()) << "Escape";

    ASSERT_TRUE(intoPane());
    Click(Qt::Key_Home, Qt::ControlModifier);
    Click(Qt::Key_Home);
    Click(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(inLadder()) << "Shift+Tab from the first cell";

    ASSERT_TRUE(intoPane());
    Click(Qt::Key_T);
    ASSERT_TRUE(testutil::WaitFor([&] { return grid->Grid().IsEditing(); }, 5000)) << "a letter opens the cell's edit";
    Click(Qt::Key_Escape);
    ASSERT_TRUE(testutil::WaitFor([&] { return !grid->Grid().IsEditing(); }, 5000));
    EXPECT_TRUE(HasKeys(grid)) << "the first Escape cancels the edit";
    Click(Qt::Key_Escape);
    EXPECT_TRUE(inLadder()) << "the second leaves the pane";

    ASSERT_TRUE(intoPane());
    Click(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(inLadder()) << "Ctrl+Tab";
    EXPECT_EQ(Front(), Title(Record(emFileLD, emPOUMain)));

    // Back in the ladder its keys act on it: Tab goes into the pane again.
    EXPECT_TRUE(intoPane());
}

// Alt+1 (View → Project Manager) puts the keys into the project tree, whose arrow keys then move
// in it, and Escape hands them back to the ladder; Alt+2 (View → Output Window) does the same for
// the output pane. A hidden pane shows with the keys in it; the shortcut typed in the pane hides it
// and the keys go back to the ladder.
TEST_F(DocumentKeys, AViewShortcutReachesTheProjectTreeAndTheOutputPane)
{
    CLDView* view = ShowMain();
    ASSERT_TRUE(view);
    auto* project = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
    auto* output = qobject_cast<COutputBar*>(frame->GetPane(ID_VIEW_OUTPUTBAR));
    ASSERT_TRUE(project && output);
    CTreeCtrlView* tree = project->GetView();
    const auto inLadder = [&] { return testutil::WaitFor([&] { return view->hasFocus(); }, 5000); };

    Click(Qt::Key_1, Qt::AltModifier);
    ASSERT_TRUE(testutil::WaitFor([&] { return tree->hasFocus(); }, 5000)) << "Alt+1";
    tree->setCurrentItem(tree->topLevelItem(0));
    QTreeWidgetItem* before = tree->currentItem();
    ASSERT_TRUE(before);
    Click(Qt::Key_Right);  // the project node opens
    Click(Qt::Key_Down);
    EXPECT_NE(tree->currentItem(), before) << "Down moves in the tree";
    Click(Qt::Key_Escape);
    EXPECT_TRUE(inLadder()) << "Escape in the tree";

    Click(Qt::Key_2, Qt::AltModifier);
    ASSERT_TRUE(testutil::WaitFor([&] { return HasKeys(output) && !output->isHidden(); }, 5000)) << "Alt+2";
    EXPECT_TRUE(HasKeys(output->GetTabWnd()->currentWidget()));
    Click(Qt::Key_Escape);
    EXPECT_TRUE(inLadder()) << "Escape in the output pane";

    // Typed in the tree the shortcut hides the pane; typed again it shows it with the keys.
    Click(Qt::Key_1, Qt::AltModifier);
    ASSERT_TRUE(testutil::WaitFor([&] { return tree->hasFocus(); }, 5000));
    Click(Qt::Key_1, Qt::AltModifier);
    EXPECT_TRUE(testutil::WaitFor([&] { return project->isHidden(); }, 5000));
    EXPECT_TRUE(inLadder());
    Click(Qt::Key_1, Qt::AltModifier);
    EXPECT_TRUE(testutil::WaitFor([&] { return !project->isHidden() && tree->hasFocus(); }, 5000)) << "a hidden pane shows";
}

// Ctrl+F4, the key the Window menu's Close shows, closes the document in front (and only it); the
// keys go to the document in front after it.
TEST_F(DocumentKeys, CtrlF4ClosesTheDocumentInFront)
{
    CLDView* main = ShowMain();
    ASSERT_TRUE(main);
    const tagFileProp sbr = Record(emFileLD, emPOUSubroutine);
    ASSERT_TRUE(OpenFocused<CLDView>(sbr));
    ASSERT_FALSE(Title(sbr).isEmpty());
    Click(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(testutil::WaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return frame->FindChildByDocId(sbr.nID) == nullptr;
        },
        5000))
        << "the subroutine's window closed";
    EXPECT_NE(frame->FindChildByDocId(Record(emFileLD, emPOUMain).nID), nullptr);
    EXPECT_TRUE(testutil::WaitFor([&] { return Front() == Title(Record(emFileLD, emPOUMain)); }, 5000)) << Front().toStdString();
}

// Window → 打开所在文件夹 with no file manager that can open the document's folder (as on a desktop
// without one): the user is told which folder could not be opened, rather than nothing.
TEST_F(DocumentKeys, OpenContainingFolderSaysWhenNoFileManagerOpensIt)
{
    CLDView* main = ShowMain();
    ASSERT_TRUE(main);
    const QString folder = QFileInfo(Record(emFileLD, emPOUMain).strPath).absolutePath();
    CScopedScriptedPrompt prompt;
    QAction* open = frame->Actions()->Action(ID_WINDOW_OPEN_FOLDER);
    frame->Actions()->Update(open);
    ASSERT_TRUE(open->isEnabled());
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "only the offscreen platform is sure to have no file manager";
    open->trigger();
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records()[0].text,
              g_DialogText(QStringLiteral("无法打开文件夹 %1：没有可打开它的文件管理器。")).arg(QDir::toNativeSeparators(folder)));
}

