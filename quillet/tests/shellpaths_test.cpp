// The environment's shell as a user takes it in the shown main window: an edit made after undoing
// past the saved state and redoing part of it is offered for saving; the instruction pane follows
// the window in front and is empty for a table and with no window; closing a project leaves no prompt of a button
// that went with it in the status bar; an end asked from outside (SIGTERM) while a dialog stands
// in front ends the dialog and closes the window, asking for the typed work.
#include "app/panes/instructionbar.h"
#include "app/panes/projecttreeview.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldoperanddlgs.h"
#include "mainframe/tests/showndialog.h"
#include "platform/core/termsignal.h"
#include "quillet/tests/windowfixture.h"
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <csignal>

using namespace quillettest;

namespace {

struct ShellPaths : WindowFixture {
    CLDView* Ladder() const { return qobject_cast<CLDView*>(frame->GetActiveView()); }
    // A command by its shortcut, as the key gives it: nothing while it is greyed.
    void Shortcut(UINT id, const char* keys)
    {
        QAction* a = Action(id);
        ASSERT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(keys)));
        if (a->isEnabled())
            a->trigger();
        Settle();
    }
    CInstructionBar* Instructions() const { return qobject_cast<CInstructionBar*>(frame->GetPane(ID_VIEW_INSTRUCTIONBAR)); }
};

}  // namespace

TEST_F(ShellPaths, AnEditAfterUndoingPastTheSaveAndARedoIsOfferedForSaving)
{
    ASSERT_TRUE(NewProjectIn(0));
    CLDView* view = qobject_cast<CLDView*>(Open(Record(emFileLD, emPOUMain).nID));
    ASSERT_TRUE(view);
    view->setFocus();
    TypeLadderLine(view, QStringLiteral("LD X0"));
    TypeLadderLine(view, QStringLiteral("OUT Y0"));
    CtrlS();
    ASSERT_FALSE(view->GetLDDoc()->IsModified());
    Shortcut(ID_EDIT_UNDO, "Ctrl+Z");
    Shortcut(ID_EDIT_UNDO, "Ctrl+Z");
    Shortcut(ID_EDIT_REDO, "Ctrl+Y");
    EXPECT_TRUE(view->GetLDDoc()->IsModified()) << "one step short of the saved state";
    KeyClick(view, Qt::Key_Down);
    TypeLadderLine(view, QStringLiteral("LD X3"));
    EXPECT_TRUE(view->GetLDDoc()->IsModified());
    EXPECT_TRUE(Action(ID_FILE_SAVE)->isEnabled());
    EXPECT_TRUE(Title().endsWith(u'*')) << Title().toStdString();
}

TEST_F(ShellPaths, TheInstructionPaneFollowsTheWindowInFrontAndIsEmptyForATable)
{
    ASSERT_TRUE(NewProjectIn(0));
    const int main = Record(emFileLD, emPOUMain).nID;
    ASSERT_TRUE(Open(main));
    ASSERT_EQ(Instructions()->GetTreeKind(), 1);
    EXPECT_GT(Instructions()->GetView()->topLevelItemCount(), 0);
    ASSERT_TRUE(NewMonitorTable());
    EXPECT_EQ(Instructions()->GetTreeKind(), 0);
    EXPECT_EQ(Instructions()->GetView()->topLevelItemCount(), 0);
    ASSERT_TRUE(Open(main));
    EXPECT_EQ(Instructions()->GetTreeKind(), 1);
    EXPECT_GT(Instructions()->GetView()->topLevelItemCount(), 0);
}

// The chart closed with Ctrl+F4 as the last window: the instruction pane offers no chart
// elements with no chart to take them, and they are back with the chart.
TEST_F(ShellPaths, TheInstructionPaneIsEmptyWhenTheLastWindowCloses)
{
    ASSERT_TRUE(NewProjectIn(2));
    const int main = Record(emFileSFC, emPOUMain).nID;
    ASSERT_TRUE(Open(main));
    ASSERT_EQ(Instructions()->GetTreeKind(), 3);
    ASSERT_GT(Instructions()->GetView()->topLevelItemCount(), 0);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    frame->GetActiveView()->setFocus();
    QTest::keyClick(frame->windowHandle(), Qt::Key_F4, Qt::ControlModifier);
    ASSERT_TRUE(testutil::WaitFor([&] { return frame->GetActiveDocument() == nullptr; }, 5000)) << "Ctrl+F4 closed the chart";
    Settle();
    EXPECT_EQ(Instructions()->GetTreeKind(), 0);
    EXPECT_EQ(Instructions()->GetView()->topLevelItemCount(), 0) << "chart elements with no chart";
    ASSERT_TRUE(Open(main));
    EXPECT_EQ(Instructions()->GetTreeKind(), 3);
    EXPECT_GT(Instructions()->GetView()->topLevelItemCount(), 0);
}

TEST_F(ShellPaths, ClosingTheProjectLeavesNoPromptOfAButtonThatWentWithIt)
{
    ASSERT_TRUE(NewProjectIn(2));
    ASSERT_TRUE(Open(Record(emFileSFC, emPOUMain).nID));
    // The pointer rests on the chart's step button: its prompt stands in the status bar.
    QToolButton* step = nullptr;
    for (QToolButton* b : frame->findChildren<QToolButton*>())
        if (b->defaultAction() && CCommandActions::CommandId(b->defaultAction()) == ID_SFC_STEP && b->isVisible())
            step = b;
    ASSERT_TRUE(step && step->isEnabled());
    QTest::mouseMove(step);
    Settle();
    if (frame->statusBar()->currentMessage().isEmpty())
        frame->statusBar()->showMessage(step->defaultAction()->statusTip());  // as the hover shows it
    ASSERT_FALSE(frame->statusBar()->currentMessage().isEmpty());
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PROJECT_CLOSE));
    Settle();
    ASSERT_FALSE(app->IsProjectOpen());
    EXPECT_TRUE(testutil::WaitFor([&] { return frame->statusBar()->currentMessage().isEmpty(); }, 5000))
        << frame->statusBar()->currentMessage().toStdString();
}

// The system ends the program (a shutdown, `kill`) while the user has the contact dialog open
// with a number typed: the dialog ends as its close box ends it (the contact is not placed for
// the user), the window closes as the user closes it, asking to save the rung typed before, and
// the program ends instead of waiting for the dialog.
TEST_F(ShellPaths, AnEndAskedFromOutsideEndsTheDialogInFrontAndClosesTheWindow)
{
    ASSERT_TRUE(NewProjectIn(0));
    const tagFileProp main = Record(emFileLD, emPOUMain);
    CLDView* view = qobject_cast<CLDView*>(Open(main.nID));
    ASSERT_TRUE(view);
    view->setFocus();
    TypeLadderLine(view, QStringLiteral("LD X0"));
    TypeLadderLine(view, QStringLiteral("OUT Y0"));
    KeyClick(view, Qt::Key_Down);
    ASSERT_TRUE(view->GetLDDoc()->IsModified());
    const std::unique_ptr<CTermSignalWatcher> watcher = g_CloseMainFrameOnTermSignal();
    ASSERT_TRUE(watcher->IsWatching());
    (*prompt)->Answer(IDYES);

    QString shown;
    bool endedBySignal = false;
    QTimer::singleShot(0, frame, [&] {
        auto* dlg = qobject_cast<CLDSimpleWizardDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        shown = QString::fromLatin1(dlg->metaObject()->className());
        QTest::mouseClick(dlg->NumberEdit(), Qt::LeftButton);
        dlg->NumberEdit()->selectAll();
        QTest::keyClicks(dlg->NumberEdit(), QStringLiteral("7"));
        ASSERT_EQ(std::raise(SIGTERM), 0);
        const QPointer<QDialog> open(dlg);
        endedBySignal = testutil::WaitFor([&] { return !open || !open->isVisible(); }, 10000);
        if (open && open->isVisible())
            open->reject();  // the test goes on to report it
    });
    QAction* contact = Action(ID_LD_NO_CONTACT);
    ASSERT_TRUE(contact->isEnabled());
    contact->trigger();  // the dialog's own loop runs until the end asked from outside ends it
    EXPECT_EQ(shown, QStringLiteral("CLDSimpleWizardDlg"));
    EXPECT_TRUE(endedBySignal) << "the dialog stayed open";

    ASSERT_TRUE(testutil::WaitFor([&] { return !frame->isVisible(); }, 10000)) << "the window waits for the dialog";
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_PROJECT_MODIFIED_SAVE});
    EXPECT_FALSE(app->IsProjectOpen());
    CLDData saved;
    tagSourceFile info;
    ASSERT_TRUE(cmpsource::ReadLadder(main.strPath, saved, info));
    QStringList rung;
    for (const auto& [key, e] : saved.m_mapElems)
        rung << e->GetWholeInstruction();
    EXPECT_TRUE(rung.contains(QStringLiteral("LD X0")) && rung.contains(QStringLiteral("OUT Y0"))) << rung.join(u',').toStdString();
    EXPECT_TRUE(rung.filter(QStringLiteral("X7")).isEmpty()) << "nothing confirmed for the user";
}
