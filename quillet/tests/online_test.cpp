// Working online through the real main window against nxsim started as a process: F9 starts
// monitoring after the program check and a monitor table follows the controller's values until
// the link is lost; a program changed in online modification is downloaded alone while the
// controller runs on, a program that does not compile downloads nothing, and leaving the mode
// offers to solidify.
#include "editors/text/ilview.h"
#include "extlib/compiler/cmpsource.h"
#include "editors/text/textctrl.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "mainframe/downloaddlg.h"
#include "mainframe/tests/showndialog.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/projectfixture.h"
#include "sim/tests/nxsimprocess.h"
#include "tables/elemmongrid.h"
#include "tables/tabledocs.h"
#include <QLabel>
#include <QTest>

namespace {

struct Online : quillettest::SimProjectFixture {
    CScriptedPrompt& P() { return **prompt; }
    bool StartSim() { return g_StartSimOnTcp(sim, "NX40"); }
    // A main program that counts scans in D0 and keeps 5 in D1.
    void CountingProject()
    {
        ASSERT_TRUE(NewProjectIn(1));
        Write(Record(emFileIL, emPOUMain), {"LD SM0", "INC D0", "LD SM0", "MOV K5 D1", "END"});
        Write(Record(emFileIL, emPOUSubroutine), {"LD SM0", "MOV K1 D100", "SRET"});
    }
    // Values of INT registers read from the controller.
    static QStringList Read(const QStringList& regs) { return quillettest::ReadValues(regs); }
    static EnumGCMState State()
    {
        EnumGCMState s = emGCMStateStop;
        EXPECT_EQ(CCommunicater::GetGCMState(&s, 0, emExecuteBlock, emCommandLevelNormal), 1);
        return s;
    }
};

}  // namespace

TEST_F(Online, MonitoringStartsAfterTheProgramCheckAndATableFollowsTheController)
{
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUSubroutine), {"LD SM0", "MOV K1 D100", "SRET"});
    // A program that does not compile: F9 compiles it first and stops at its errors.
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "MOV K1", "END"});
    P().Clear();
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    EXPECT_FALSE(frame->IsMonitoring());
    EXPECT_TRUE(P().Ids().empty());
    EXPECT_FALSE(Page().isEmpty());

    // Compiled now, but the controller does not hold the program: the check says so.
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "INC D0", "LD SM0", "MOV K5 D1", "END"});
    P().Clear();
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    EXPECT_FALSE(frame->IsMonitoring());
    EXPECT_EQ(P().Ids(), std::vector<UINT>{62504});
    EXPECT_TRUE(QFile::exists(Release("PLCAPP.UCD")));

    ASSERT_TRUE(Download());
    ASSERT_EQ(State(), emGCMStateRun);
    // The monitor table with three rows, in front of a window on the screen.
    frame->resize(1100, 720);
    frame->show();
    int tableId = -1;
    for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
        if (f.nType == emFileElemMon && tableId < 0)
            tableId = f.nID;
    auto* doc = qobject_cast<CElemMonDoc*>(app->OpenProjectFile(tableId));
    ASSERT_TRUE(doc);
    frame->ActivateDocumentWindow(doc);
    QCoreApplication::processEvents();
    auto* view = qobject_cast<CElemMonView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    CElemMonGrid* table = view->Rules();
    CFlexGridModel& grid = table->Grid();
    ASSERT_NO_FATAL_FAILURE(quillettest::TypeMonitorRows(*table, {"D0", "D1", "Y0"}));
    grid.SetTopRow(1);
    QCoreApplication::processEvents();
    ASSERT_GE(grid.BottomRow(), 3);

    P().Clear();
    ASSERT_TRUE(Run(ID_PLC_MONITOR));
    ASSERT_TRUE(frame->IsMonitoring());
    EXPECT_TRUE(P().Ids().empty());
    EXPECT_TRUE(table->IsMonitorMode());
    auto* output = qobject_cast<COutputBar*>(frame->GetPane(ID_VIEW_OUTPUTBAR));
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->HasQuickMonitorPage());
    auto value = [&](int row) { return grid.TextMatrix(row, CElemMonGrid::colValue); };
    ASSERT_TRUE(testutil::WaitFor([&] { return value(2) == "5"; }, 30000));
    EXPECT_EQ(value(3), "OFF");
    // The scan counter goes on and the table follows it.
    const int first = value(1).toInt();
    EXPECT_TRUE(testutil::WaitFor([&] { return value(1).toInt() != first; }, 30000)) << first;
    EXPECT_TRUE(testutil::WaitFor([&] { return frame->GetStatusPane(ID_INDICATOR_PLC_STATE)->text() == "PLC运行中"; }, 30000));
    EXPECT_TRUE(testutil::WaitFor([&] { return frame->GetStatusPane(ID_INDICATOR_FAULT)->text() == "无故障"; }, 30000));

    // The controller goes away: monitoring ends with its message, the table can be edited again
    // and nothing more is asked of the link.
    CErrorCenter::Instance()->ClearAllMessage();
    sim.Kill();
    ASSERT_TRUE(testutil::WaitFor([&] { return !frame->IsMonitoring(); }, 30000));
    EXPECT_FALSE(table->IsMonitorMode());
    EXPECT_FALSE(output->HasQuickMonitorPage());
    EXPECT_EQ(frametest::CommPageTexts(), QStringList{g_FormatCommResult(4, QStringLiteral("监控")).text});
    EXPECT_FALSE(doc->IsReadOnly());
}

TEST_F(Online, AChangedRungIsDownloadedAloneWhileTheControllerRuns)
{
    ASSERT_TRUE(StartSim());
    CountingProject();
    ASSERT_TRUE(Download());
    ASSERT_EQ(State(), emGCMStateRun);
    // The first scans of the downloaded program may still be coming.
    ASSERT_TRUE(testutil::WaitFor([&] { return Read({"D1", "D2"}) == QStringList{"5", "0"}; }, 30000));

    // Into online modification: the safety question, the notice.
    P().Clear();
    P().Answer(IDYES);
    ASSERT_TRUE(frame->Router().Route(ID_PLC_ONLINE_MODIFY));
    ASSERT_TRUE(frame->IsOnlineModify());
    EXPECT_EQ(P().Ids(), (std::vector<UINT>{63056, 62832}));

    // A rung added in the program's editor, as typed there.
    const tagFileProp main = Record(emFileIL, emPOUMain);
    CDocument* doc = app->OpenProjectFile(main.nID);
    ASSERT_TRUE(doc);
    frame->ActivateDocumentWindow(doc);
    auto* il = qobject_cast<CILView*>(frame->GetActiveView());
    ASSERT_TRUE(il);
    CGCMTextCtrl* ctrl = il->GetCtrl();
    ASSERT_FALSE(ctrl->IsReadOnly());
    auto insertBeforeEnd = [&](const QByteArray& lines) {
        const int end = ctrl->LineStart(ctrl->LineCount() - 1);
        for (int line = 0; line < ctrl->LineCount(); ++line)
            if (ctrl->LineText(line).trimmed() == QLatin1String("END")) {
                ctrl->SetSelection(ctrl->LineStart(line), ctrl->LineStart(line));
                ctrl->ReplaceSelection(lines);
                return;
            }
        ctrl->SetSelection(end, end);
        ctrl->ReplaceSelection(lines);
    };
    insertBeforeEnd("LD SM0\nMOV K99 D2\n");

    // F8: compiled, the program alone downloaded, no stop, no download dialog.
    P().Clear();
    CScopedModalRunner runner([](QDialog& d) { return d.exec(); });
    const int scansBefore = Read({"D0"}).value(0).toInt();
    ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
    EXPECT_EQ(runner.Dialogs(), QStringList{"CProgressDlg"});
    EXPECT_TRUE(P().Ids().empty()) << P().Ids().size();
    EXPECT_EQ(State(), emGCMStateRun);
    EXPECT_TRUE(testutil::WaitFor([&] { return Read({"D2"}).value(0) == "99"; }, 30000));
    EXPECT_GT(Read({"D0"}).value(0).toInt(), scansBefore);
    EXPECT_TRUE(frame->CheckPlcProgram());

    // A line that does not compile: nothing is downloaded, the controller keeps the new rung.
    CErrorCenter::Instance()->ClearAllMessage();
    insertBeforeEnd("MOV K1\n");
    ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
    EXPECT_EQ(runner.Dialogs(), QStringList{"CProgressDlg"});
    EXPECT_FALSE(Page().isEmpty());
    EXPECT_EQ(State(), emGCMStateRun);
    EXPECT_EQ(Read({"D2"}).value(0), "99");
    ASSERT_TRUE(frame->IsOnlineModify());

    // Leaving with that line not downloaded: it is taken back; then the solidify question, yes
    // solidifies, and the mode ends.
    P().Clear();
    P().Answer(IDNO);
    P().Answer(IDYES);
    ASSERT_TRUE(frame->Router().Route(ID_PLC_ONLINE_MODIFY));
    EXPECT_FALSE(frame->IsOnlineModify());
    ASSERT_EQ(P().Records().size(), 2u);
    EXPECT_EQ(P().Records()[1].id, 62858u);
    QStringList lines;
    tagSourceFile info;
    ASSERT_TRUE(cmpsource::ReadIL(main.strPath, lines, info));
    EXPECT_FALSE(lines.contains(QStringLiteral("MOV K1"))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("MOV K99 D2"))) << lines.join(u'|').toStdString();
    const QStringList page = frametest::CommPageTexts();
    EXPECT_EQ(page.filter(QStringLiteral("固化")).size(), 1) << page.join('\n').toStdString();
    EXPECT_EQ(page.filter(QStringLiteral("退出在线修改状态")).size(), 1) << page.join('\n').toStdString();
    EXPECT_EQ(State(), emGCMStateRun);
}

namespace {
struct OnlineEdit : Online {
    CGCMTextCtrl* ctrl = nullptr;
    tagFileProp main;
    // A project whose main program keeps K30 in D1, downloaded and running, in online modification
    // with the program open in its editor.
    void SetUpOnline()
    {
        ASSERT_TRUE(StartSim());
        ASSERT_TRUE(NewProjectIn(1));
        main = Record(emFileIL, emPOUMain);
        Write(main, {"LD SM0", "MOV K30 D1", "END"});
        ASSERT_TRUE(Download());
        ASSERT_TRUE(testutil::WaitFor([&] { return Read({"D1"}) == QStringList{"30"}; }, 30000));
        Enter();
        CDocument* doc = app->OpenProjectFile(main.nID);
        ASSERT_TRUE(doc);
        frame->ActivateDocumentWindow(doc);
        auto* il = qobject_cast<CILView*>(frame->GetActiveView());
        ASSERT_TRUE(il);
        ctrl = il->GetCtrl();
    }
    void Enter()
    {
        P().Clear();
        P().Answer(IDYES);
        ASSERT_TRUE(frame->Router().Route(ID_PLC_ONLINE_MODIFY));
        ASSERT_TRUE(frame->IsOnlineModify());
    }
    // The constant of the MOV typed over, as the user selects it and types.
    void TypeConstant(const QString& from, const QString& to)
    {
        const qsizetype at = ctrl->GetText().indexOf(from);
        ASSERT_GE(at, 0) << ctrl->GetText().toStdString();
        const int start = int(ctrl->GetText().left(at).toUtf8().size());
        ctrl->SetSelection(start, start + int(from.toUtf8().size()));
        QTest::keyClicks(ctrl, to);
        ASSERT_TRUE(ctrl->GetText().contains(to));
    }
    // Leaves the mode with the answers given to its questions; the texts of the questions.
    QStringList Leave(std::initializer_list<int> answers)
    {
        P().Clear();
        for (int a : answers)
            P().Answer(a);
        frame->Router().Route(ID_PLC_ONLINE_MODIFY);
        QStringList texts;
        for (const auto& r : P().Records())
            texts << r.text;
        return texts;
    }
    QStringList FileLines() const
    {
        QStringList lines;
        tagSourceFile info;
        EXPECT_TRUE(cmpsource::ReadIL(main.strPath, lines, info));
        return lines;
    }
};
}  // namespace

// An edit made in online modification and not downloaded: leaving says so and offers to download
// it, to take it back, or to stay; the controller then runs what the editor shows.
TEST_F(OnlineEdit, LeavingWithAnEditNotDownloadedOffersToDownloadOrTakeItBack)
{
    ASSERT_NO_FATAL_FAILURE(SetUpOnline());
    ASSERT_NO_FATAL_FAILURE(TypeConstant(QStringLiteral("K30"), QStringLiteral("K50")));
    const QString question = g_DialogText(QStringLiteral("程序中有尚未下载到PLC的修改，PLC仍在运行修改前的程序。")).left(12);

    // Cancel: the mode stays on, the edit stays.
    QStringList asked = Leave({IDCANCEL});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(question)) << asked[0].toStdString();
    EXPECT_TRUE(frame->IsOnlineModify());
    EXPECT_TRUE(ctrl->GetText().contains(QStringLiteral("K50")));

    // Download: the controller runs K50, then the solidify question, then the mode ends.
    CScopedModalRunner runner([](QDialog& d) { return d.exec(); });
    asked = Leave({IDYES, IDYES});
    ASSERT_EQ(asked.size(), 2) << asked.join(u'|').toStdString();
    EXPECT_TRUE(asked[0].startsWith(question));
    EXPECT_EQ(P().Records()[1].id, 62858u);
    EXPECT_FALSE(frame->IsOnlineModify());
    EXPECT_TRUE(testutil::WaitFor([&] { return Read({"D1"}) == QStringList{"50"}; }, 30000));
    EXPECT_TRUE(FileLines().contains(QStringLiteral("MOV K50 D1")));
    EXPECT_EQ(frametest::CommPageTexts().filter(QStringLiteral("固化")).size(), 1);

    // Take back: the editor and the file show again what the controller runs.
    ASSERT_NO_FATAL_FAILURE(Enter());
    auto* il = qobject_cast<CILView*>(frame->GetActiveView());
    ASSERT_TRUE(il);
    ctrl = il->GetCtrl();
    ASSERT_NO_FATAL_FAILURE(TypeConstant(QStringLiteral("K50"), QStringLiteral("K70")));
    ASSERT_TRUE(app->SaveCurrentProject()) << "saved is not downloaded";
    asked = Leave({IDNO, IDNO});
    ASSERT_EQ(asked.size(), 2) << asked.join(u'|').toStdString();
    EXPECT_FALSE(frame->IsOnlineModify());
    EXPECT_TRUE(FileLines().contains(QStringLiteral("MOV K50 D1"))) << FileLines().join(u'|').toStdString();
    auto* shown = qobject_cast<CILView*>(frame->GetActiveView());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->GetCtrl()->GetText().contains(QStringLiteral("MOV K50 D1")));
    EXPECT_FALSE(shown->GetCtrl()->GetText().contains(QStringLiteral("K70")));
    EXPECT_EQ(Read({"D1"}), QStringList{"50"});

    // Leaving without an edit asks the solidify question alone, as before.
    ASSERT_NO_FATAL_FAILURE(Enter());
    asked = Leave({IDNO});
    EXPECT_EQ(P().Ids(), std::vector<UINT>{62858});
    EXPECT_FALSE(frame->IsOnlineModify());
}

// A model without the enter and leave commands of online modification: the controller takes the
// program changed in the mode while it runs, and runs the new value.
TEST_F(OnlineEdit, AModelWithoutTheOnlineCommandsTakesTheChangeWhileRunning)
{
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX24"));
    ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX24")));
    ASSERT_EQ(app->GetDataManageCenter()->GetCapability(QStringLiteral("InOutOnline")), 0);
    main = Record(emFileIL, emPOUMain);
    Write(main, {"LD SM0", "MOV K9 D1", "END"});
    ASSERT_TRUE(Download());
    ASSERT_TRUE(testutil::WaitFor([&] { return Read({"D1"}) == QStringList{"9"}; }, 30000));
    ASSERT_NO_FATAL_FAILURE(Enter());
    EXPECT_EQ(P().Ids(), std::vector<UINT>{63056});
    ASSERT_TRUE(Open(main.nID));
    auto* il = qobject_cast<CILView*>(frame->GetActiveView());
    ASSERT_TRUE(il);
    ctrl = il->GetCtrl();
    ASSERT_NO_FATAL_FAILURE(TypeConstant(QStringLiteral("K9"), QStringLiteral("K11")));

    // F8: the program alone goes to the running controller, which runs the new value.
    P().Clear();
    CScopedModalRunner runner([](QDialog& d) { return d.exec(); });
    ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
    EXPECT_EQ(runner.Dialogs(), QStringList{"CProgressDlg"});
    EXPECT_TRUE(P().Ids().empty()) << (P().Records().empty() ? std::string() : P().Records()[0].text.toStdString());
    EXPECT_TRUE(testutil::WaitFor([&] { return Read({"D1"}) == QStringList{"11"}; }, 30000));
    EXPECT_EQ(State(), emGCMStateRun);

    // Leaving asks nothing of the controller (no solidify question) and the mode ends.
    EXPECT_TRUE(Leave({}).isEmpty());
    EXPECT_FALSE(frame->IsOnlineModify());
    EXPECT_EQ(State(), emGCMStateRun);
    EXPECT_EQ(Read({"D1"}), QStringList{"11"});
}

// A controller that no longer holds online modification (it was restarted meanwhile) refuses the
// change while it runs: the box says why and that the controller runs what it ran, and so does
// the communication page; the mode and the edit stay.
TEST_F(OnlineEdit, ARefusedChangeSaysTheControllerRuns)
{
    ASSERT_NO_FATAL_FAILURE(SetUpOnline());
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdLeaveOnline, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_NO_FATAL_FAILURE(TypeConstant(QStringLiteral("K30"), QStringLiteral("K40")));
    CErrorCenter::Instance()->ClearAllMessage();
    P().Clear();
    CScopedModalRunner runner([](QDialog& d) { return d.exec(); });
    ASSERT_TRUE(Run(ID_PLC_DOWNLOAD));
    ASSERT_EQ(P().Ids(), std::vector<UINT>{63121});
    const QString cause = g_FormatCommResult(16, g_LoadString(62925)).text;
    EXPECT_TRUE(cause.contains(g_LoadString(62925))) << cause.toStdString();
    EXPECT_TRUE(P().Records()[0].text.endsWith(cause + QStringLiteral("\n\n") + g_LoadString(64973))) << P().Records()[0].text.toStdString();
    EXPECT_TRUE(frametest::CommPageTexts().contains(cause)) << frametest::CommPageTexts().join(u'\n').toStdString();
    EXPECT_TRUE(frame->IsOnlineModify());
    EXPECT_TRUE(ctrl->GetText().contains(QStringLiteral("K40")));
    EXPECT_EQ(Read({"D1"}), QStringList{"30"});
    EXPECT_EQ(State(), emGCMStateRun);
}

// A digit typed into the data block in online modification (monitoring off): the text stays as it
// was and the notice names the data block and why, not the program and monitoring.
TEST_F(OnlineEdit, TheDataBlockSaysItIsChangedOfflineOnly)
{
    ASSERT_NO_FATAL_FAILURE(SetUpOnline());
    ASSERT_FALSE(frame->IsMonitoring());
    frame->resize(1280, 800);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CDocument* block = app->OpenProjectFile(Record(emFileDB, emPOUNone).nID);
    ASSERT_TRUE(block);
    frame->ActivateDocumentWindow(block);
    QCoreApplication::processEvents();
    auto* db = qobject_cast<CGCMTextCtrl*>(QApplication::focusWidget());
    ASSERT_TRUE(db);
    const QString before = db->GetText();
    P().Clear();
    QTest::keyClick(db, Qt::Key_5);
    EXPECT_EQ(db->GetText(), before);
    ASSERT_EQ(P().Records().size(), 1u) << "the notice";
    EXPECT_EQ(P().Records()[0].id, UINT(IDS_READONLY_KEY_NOTICE));
    EXPECT_EQ(P().Records()[0].text, g_DialogText(QStringLiteral("在线修改中不能修改数据块：数据块只能离线修改，请先退出在线修改")));

    // The way out it names is there with the data block in front: the menu's online modification
    // (No to keeping the program in the controller), and the digit then goes in.
    P().Clear();
    P().Answer(IDNO);
    ASSERT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), ID_PLC_ONLINE_MODIFY));
    EXPECT_FALSE(frame->IsOnlineModify());
    db->setFocus();
    QTest::keyClick(db, Qt::Key_5);
    EXPECT_NE(db->GetText(), before);
}
