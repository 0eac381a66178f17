// A maintenance engineer's day in the shown main window against nxsim started as a process:
// closing the program with an online edit the controller did not take, leaving online
// modification with No and finding the ladder where it was edited, the run state after Run and
// Stop without monitoring, a day the month does not have typed into the PLC clock, and the
// commands monitoring greys saying why.
#include "editors/ld/ldcursor.h"
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "mainframe/monitorpanes.h"
#include "mainframe/plcdialogs.h"
#include "mainframe/tests/showndialog.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/windowfixture.h"
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

using frametest::ClickMenuCommand;

struct Maintenance : quillettest::WindowFixture {
    tagFileProp main;
    CScriptedPrompt& P() { return **prompt; }
    static QStringList Read(const QStringList& regs) { return quillettest::ReadValues(regs); }
    static EnumGCMState State()
    {
        EnumGCMState s = emGCMStateStop;
        EXPECT_EQ(CCommunicater::GetGCMState(&s, 0, emExecuteBlock, emCommandLevelNormal), 1);
        return s;
    }
    QString RunStatePane() const { return frame->GetStatusPane(ID_INDICATOR_PLC_STATE)->text(); }
    // A project whose main program keeps K30 in D1 (lines: IL; rungs: ladder), downloaded and
    // running.
    void Downloaded(int editor, const QStringList& program)
    {
        ASSERT_TRUE(g_StartSimOnTcp(sim, "NX40"));
        ASSERT_TRUE(NewProjectIn(editor));
        main = Record(editor == 1 ? emFileIL : emFileLD, emPOUMain);
        Write(main, program);
        ASSERT_TRUE(Download());
        ASSERT_TRUE(testutil::WaitFor([&] { return Read({"D1"}) == QStringList{"30"}; }, 30000));
    }
    // Debug → online modification from the menu, with Yes to its safety question.
    void EnterOnline()
    {
        P().Clear();
        P().Answer(IDYES);
        ASSERT_TRUE(ClickMenuCommand(frame->menuBar(), ID_PLC_ONLINE_MODIFY));
        ASSERT_TRUE(frame->IsOnlineModify());
    }
    QStringList FileLines() const
    {
        QStringList lines;
        tagSourceFile info;
        EXPECT_TRUE(cmpsource::ReadIL(main.strPath, lines, info));
        return lines;
    }
};

// ---- Closing with an online edit -------------------------------------------------------------

struct tagExitCase {
    const char* name;
    const char* typed;      // typed over "MOV K30 D1" in the main program
    bool downloadFirst;     // F8 before closing (it saves; a program that does not compile goes nowhere)
    int answer;             // to the question about the edit
    bool closes;
    const char* fileLine;   // the main program's line on disk afterwards
    const char* controller; // D1 in the controller afterwards
};

void PrintTo(const tagExitCase& c, std::ostream* os) { *os << c.name; }

struct ExitWithOnlineEdit : Maintenance, ::testing::WithParamInterface<tagExitCase> {};

// File → Exit with an edit the controller does not run: the question of leaving online
// modification is asked before anything is saved, and the program on disk and in the controller
// end up the same (downloaded, or taken back), or the window stays with the edit.
TEST_P(ExitWithOnlineEdit, AsksAndLeavesDiskAndControllerAlike)
{
    const tagExitCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Downloaded(1, {"LD SM0", "MOV K30 D1", "END"}));
    auto* il = qobject_cast<CILView*>(Open(main.nID));
    ASSERT_TRUE(il);
    ASSERT_NO_FATAL_FAILURE(EnterOnline());
    CGCMTextCtrl* ctrl = il->GetCtrl();
    ctrl->setFocus();
    const QString text = ctrl->GetText();
    const qsizetype at = text.indexOf(QStringLiteral("MOV K30 D1"));
    ASSERT_GE(at, 0);
    const int start = int(text.left(at).toUtf8().size());
    ctrl->SetSelection(start, start + int(QByteArray("MOV K30 D1").size()));
    QTest::keyClicks(ctrl, QString::fromLatin1(c.typed));
    ASSERT_TRUE(ctrl->GetText().contains(QString::fromLatin1(c.typed)));
    CScopedModalRunner runner([](QDialog& d) { return d.exec(); });
    if (c.downloadFirst) {
        ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
        ASSERT_FALSE(Page().isEmpty()) << "the program compiled";
        ASSERT_TRUE(FileLines().contains(QString::fromLatin1(c.typed))) << "F8 saves first";
    }

    P().Clear();
    P().Answer(c.answer);
    ASSERT_TRUE(ClickMenuCommand(frame->menuBar(), ID_APP_EXIT));
    ASSERT_FALSE(P().Records().empty());
    const QString question = g_DialogText(QStringLiteral("程序中有尚未下载到PLC的修改，PLC仍在运行修改前的程序。")).left(12);
    EXPECT_TRUE(P().Records()[0].text.startsWith(question)) << P().Records()[0].text.toStdString();
    EXPECT_TRUE(P().Records()[0].text.contains(g_DialogText(QStringLiteral("是：先下载修改后的程序，再关闭")).left(8)))
        << P().Records()[0].text.toStdString();
    EXPECT_EQ(P().Records().size(), 1u) << P().Records().back().text.toStdString();
    EXPECT_EQ(frame->isVisible(), !c.closes);
    EXPECT_EQ(app->IsProjectOpen(), !c.closes);
    EXPECT_EQ(frame->IsOnlineModify(), !c.closes);
    EXPECT_TRUE(FileLines().contains(QString::fromLatin1(c.fileLine))) << FileLines().join(u'|').toStdString();
    EXPECT_TRUE(testutil::WaitFor([&] { return Read({"D1"}) == QStringList{QString::fromLatin1(c.controller)}; }, 30000))
        << Read({"D1"}).join(u'|').toStdString();
    if (!c.closes) {
        EXPECT_TRUE(ctrl->GetText().contains(QString::fromLatin1(c.typed)));
    }
    EXPECT_EQ(State(), emGCMStateRun);
}

INSTANTIATE_TEST_SUITE_P(Answers, ExitWithOnlineEdit,
                         ::testing::Values(tagExitCase{"Cancel", "MOV K50 D1", false, IDCANCEL, false, "MOV K30 D1", "30"},
                                           tagExitCase{"TakeBackAfterAFailedF8", "MOV K50", true, IDNO, true, "MOV K30 D1", "30"},
                                           tagExitCase{"Download", "MOV K50 D1", false, IDYES, true, "MOV K50 D1", "50"}),
                         [](const ::testing::TestParamInfo<tagExitCase>& i) { return std::string(i.param.name); });

// ---- Leaving online modification with No ------------------------------------------------------

// A long ladder edited far below its first network, then online modification left from the menu
// taking the edit back: the ladder opens again where the user was, with the edit gone.
TEST_F(Maintenance, TakingAnOnlineEditBackKeepsTheLadderWhereItWasEdited)
{
    QStringList rungs;
    for (int i = 0; i < 60; ++i)
        rungs << QStringLiteral("LD SM0") << QStringLiteral("MOV K%1 D%2").arg(i == 0 ? 30 : i).arg(i + 1);
    rungs << QStringLiteral("END");
    ASSERT_NO_FATAL_FAILURE(Downloaded(0, rungs));
    auto* view = qobject_cast<CLDView*>(Open(main.nID));
    ASSERT_TRUE(view);
    ASSERT_NO_FATAL_FAILURE(EnterOnline());
    view->setFocus();
    for (int i = 0; i < 45; ++i)
        quillettest::KeyClick(view, Qt::Key_Down);
    Settle();
    const std::int64_t scrolled = view->GetScrollY();
    ASSERT_GT(scrolled, 0);
    const int row = int(view->GetCursorModel().GetCursor().nRow);
    QTest::keyClick(frame->windowHandle(), Qt::Key_Delete);
    ASSERT_TRUE(view->GetLDDoc()->IsModified());

    // Leaving: No takes the edit back, No to solidifying.
    P().Clear();
    P().Answer(IDNO);
    P().Answer(IDNO);
    ASSERT_TRUE(ClickMenuCommand(frame->menuBar(), ID_PLC_ONLINE_MODIFY));
    ASSERT_FALSE(frame->IsOnlineModify());
    ASSERT_EQ(P().Records().size(), 2u);
    auto* again = qobject_cast<CLDView*>(frame->GetActiveView());
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->GetLDDoc()->IsModified());
    EXPECT_TRUE(testutil::WaitFor([&] { return again->GetScrollY() == scrolled; }, 5000))
        << again->GetScrollY() << " instead of " << scrolled << " (row " << row << ")";
    Settle();
    EXPECT_EQ(again->GetScrollY(), scrolled) << "the view stays where it was put";
}

// ---- The run state on the status line ---------------------------------------------------------

// Without monitoring, the run state pane shows what the download's run and the Stop and Run
// commands brought the controller into.
TEST_F(Maintenance, TheRunStateShowsAfterRunAndStopWithoutMonitoring)
{
    ASSERT_NO_FATAL_FAILURE(Downloaded(1, {"LD SM0", "MOV K30 D1", "END"}));
    ASSERT_FALSE(frame->IsMonitoring());
    EXPECT_EQ(RunStatePane(), g_RunStateText(1)) << "after the download's run";

    P().Clear();
    P().Answer(IDYES);
    ASSERT_TRUE(ClickMenuCommand(frame->menuBar(), ID_PLC_STOP));
    ASSERT_EQ(State(), emGCMStateStop);
    EXPECT_EQ(RunStatePane(), g_RunStateText(0));

    P().Clear();
    P().Answer(IDYES);
    ASSERT_TRUE(ClickMenuCommand(frame->menuBar(), ID_PLC_RUN));
    ASSERT_EQ(State(), emGCMStateRun);
    EXPECT_EQ(RunStatePane(), g_RunStateText(1));
    EXPECT_FALSE(frame->IsMonitoring());
}

// ---- The PLC clock -----------------------------------------------------------------------------

// "31" typed into the day with February chosen stays as typed; setting the time refuses it in a
// box that names the day and its range, the day keeps the focus with its text selected, and the
// controller's clock is not touched until a day February has is typed.
TEST_F(Maintenance, TheClockRefusesADayTheMonthHasNotAndNamesTheField)
{
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX40"));
    ASSERT_TRUE(NewProjectIn(1));
    tagGCMTime before;
    ASSERT_EQ(CCommunicater::GetGCMClock(&before, emExecuteBlock, emCommandLevelNormal), 1);
    const bool shown = frametest::RunShownDialog<CSetGCMTimeDlg>(
        [&] { EXPECT_TRUE(ClickMenuCommand(frame->menuBar(), ID_PLC_CLOCK)); },
        [&](CSetGCMTimeDlg& dlg) {
            auto type = [&](CGCMTimeModel::Field f, const QString& text) {
                QSpinBox* spin = dlg.Spin(f);
                QTest::mouseClick(spin->findChild<QLineEdit*>(), Qt::LeftButton);
                QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(spin, text);
            };
            type(CGCMTimeModel::emYear, QStringLiteral("2027"));
            type(CGCMTimeModel::emMonth, QStringLiteral("2"));
            type(CGCMTimeModel::emDay, QStringLiteral("31"));
            QSpinBox* day = dlg.Spin(CGCMTimeModel::emDay);
            EXPECT_EQ(day->cleanText(), QStringLiteral("31")) << "the day as typed";
            P().Clear();
            ASSERT_TRUE(frametest::ClickButton(dlg, g_DialogText(QStringLiteral("设置时间"))));
            EXPECT_EQ(P().Ids(), std::vector<UINT>{63144});
            EXPECT_TRUE(P().Records().empty() || P().Records()[0].text.startsWith(g_LoadString(63144).left(4)));
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_TRUE(day->hasFocus());
            EXPECT_EQ(day->findChild<QLineEdit*>()->selectedText(), QStringLiteral("31"));
            tagGCMTime now;
            ASSERT_EQ(CCommunicater::GetGCMClock(&now, emExecuteBlock, emCommandLevelNormal), 1);
            EXPECT_NE(now.wYear, 2027);
            // A day February has, typed over the selection: set.
            QTest::keyClicks(day, QStringLiteral("28"));
            P().Clear();
            ASSERT_TRUE(frametest::ClickButton(dlg, g_DialogText(QStringLiteral("设置时间"))));
            EXPECT_TRUE(P().Ids().empty());
            EXPECT_FALSE(dlg.isVisible());
        });
    ASSERT_TRUE(shown);
    tagGCMTime t;
    ASSERT_EQ(CCommunicater::GetGCMClock(&t, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(QDate(t.wYear, t.wMonth, t.wDay), QDate(2027, 2, 28));
}

// ---- Commands greyed by monitoring -------------------------------------------------------------

// While monitoring, Download, Compare and Save Project As are greyed; each says why where the
// user looks: the tool tip of the greyed toolbar button, and the status line over the greyed
// menu item. Monitoring stopped, they are offered with their own texts again.
TEST_F(Maintenance, CommandsGreyedByMonitoringSayWhy)
{
    ASSERT_NO_FATAL_FAILURE(Downloaded(1, {"LD SM0", "MOV K30 D1", "END"}));
    QAction* download = Action(ID_PLC_DOWNLOAD);
    const QString downloadTip = download->toolTip();
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    ASSERT_TRUE(frame->IsMonitoring());
    const QString why = g_DialogText(QStringLiteral("监控中不可用：请先停止监控（F9）"));

    // The toolbar button: greyed, and its tip says why when the pointer rests on it.
    QToolButton* button = nullptr;
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(download)); b && b->isVisible())
            button = b;
    ASSERT_TRUE(button);
    ASSERT_TRUE(testutil::WaitFor([&] { return !button->isEnabled() && button->toolTip().contains(why); }, 5000))
        << button->toolTip().toStdString();
    QTest::mouseMove(button);
    const QPoint centre = button->rect().center();
    QHelpEvent hover(QEvent::ToolTip, centre, button->mapToGlobal(centre));
    QApplication::sendEvent(button, &hover);
    EXPECT_TRUE(testutil::WaitFor([&] { return QToolTip::isVisible() && QToolTip::text().contains(why); }, 5000))
        << QToolTip::text().toStdString();
    QToolTip::hideText();

    // The menu items: greyed, the pointer over them puts why on the status line.
    for (UINT id : {UINT(ID_PLC_COMPARE), UINT(ID_PROJECT_SAVE_AS), UINT(ID_PLC_DOWNLOAD)}) {
        SCOPED_TRACE(id);
        QList<QAction*> chain;
        ASSERT_TRUE(frametest::FindMenuChain(frame->menuBar()->actions(), id, chain));
        ASSERT_EQ(chain.size(), 2);
        QTest::mouseClick(frame->menuBar(), Qt::LeftButton, {}, frame->menuBar()->actionGeometry(chain[0]).center());
        QMenu* menu = chain[0]->menu();
        ASSERT_TRUE(testutil::WaitFor([&] { return menu->isVisible(); }, 5000));
        EXPECT_FALSE(chain[1]->isEnabled());
        QTest::mouseMove(menu, menu->actionGeometry(chain[1]).center());
        EXPECT_TRUE(testutil::WaitFor([&] { return frame->statusBar()->currentMessage().contains(why); }, 5000))
            << frame->statusBar()->currentMessage().toStdString();
        frametest::CloseMenus();
    }

    // Monitoring stopped: offered again, with the tip it had.
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    ASSERT_FALSE(frame->IsMonitoring());
    EXPECT_TRUE(testutil::WaitFor([&] { return button->isEnabled() && button->toolTip() == downloadTip; }, 5000))
        << button->toolTip().toStdString();
    EXPECT_FALSE(Action(ID_PROJECT_SAVE_AS)->statusTip().contains(why));
}

}  // namespace
