// Working online through the real main window against nxsim started as a process: F9 starts
// monitoring after the program check and a monitor table follows the controller's values until
// the link is lost; a program changed in online modification is downloaded alone while the
// controller runs on, a program that does not compile downloads nothing, and leaving the mode
// offers to solidify.
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "mainframe/downloaddlg.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/projectfixture.h"
#include "sim/tests/nxsimprocess.h"
#include "tables/elemmongrid.h"
#include "tables/tabledocs.h"
#include <QLabel>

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

    // Leaving asks whether to solidify; yes solidifies, then the mode ends.
    P().Clear();
    P().Answer(IDYES);
    ASSERT_TRUE(frame->Router().Route(ID_PLC_ONLINE_MODIFY));
    EXPECT_FALSE(frame->IsOnlineModify());
    EXPECT_EQ(P().Ids(), std::vector<UINT>{62858});
    const QStringList page = frametest::CommPageTexts();
    EXPECT_EQ(page.filter(QStringLiteral("固化")).size(), 1) << page.join('\n').toStdString();
    EXPECT_EQ(page.filter(QStringLiteral("退出在线修改状态")).size(), 1) << page.join('\n').toStdString();
    EXPECT_EQ(State(), emGCMStateRun);
}
