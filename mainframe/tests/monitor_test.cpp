// The monitoring cycle and online modification of the main window: the status panes from the
// status registers, and against nxsim started as a process a document whose values follow the
// controller's, one unanswered request at a time, the end of monitoring when the link is lost,
// and entering and leaving online modification with its questions and commands.
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "mainframe/monitorpanes.h"
#include "platform/testing/testutil.h"
#include "frametestutil.h"
#include "sim/tests/nxsimprocess.h"
#include <QLabel>
#include <QStatusBar>
#include <QDir>
#include <QApplication>

using namespace frametest;

namespace {

// A document that watches a few INT registers and records what the cycle asks of it.
class CWatchDoc : public CRecordingDoc {
public:
    QStringList elems;
    QMap<QString, QString> values;
    QList<BOOL> modes;
    QList<BOOL> onlineModes;
    int fills = 0;
    int redraws = 0;
    BOOL FillMonitorBuffer(CMonitElemBuffer* buffer) override
    {
        ++fills;
        CSoftAddrMap map;
        for (const QString& e : elems) {
            tagSoftAddr r;
            r.strAddr = e;
            r.nDataType = emGCMDataInt;
            map.AddElem(r);
        }
        buffer->WriteMonitBuf(&map, 0);
        return TRUE;
    }
    BOOL ReadMonitorBuffer(CMonitElemBuffer* buffer) override
    {
        CSoftAddrMap map;
        buffer->ReadMonitBuf(&map);
        for (const QString& e : elems)
            if (const tagSoftAddr* r = map.Find(CSoftAddrMap::MakeKey(emGCMDataInt, e)))
                values[e] = r->strValue;
        return TRUE;
    }
    BOOL RedrawMonitorValues() override { return ++redraws, TRUE; }
    BOOL SetMonitorMode(BOOL on) override { return modes << on, TRUE; }
    BOOL SetOnlineModifyMode(BOOL on) override { return onlineModes << on, TRUE; }
};

tagSoftAddr Reg(const char* name, const char* value)
{
    tagSoftAddr r;
    r.strAddr = QString::fromLatin1(name);
    r.nDataType = r.strAddr.contains(u'M') ? emGCMDataBool : emGCMDataInt;
    r.strValue = QString::fromLatin1(value);
    return r;
}

}  // namespace

TEST(MonitorPanes, StatusRegistersGiveThePaneTexts)
{
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    CSoftAddrMap registers;
    g_AddStatusRegisters(registers);
    ASSERT_EQ(registers.GetCount(), 9);
    EXPECT_TRUE(registers.Find(CSoftAddrMap::MakeKey(emGCMDataBool, QStringLiteral("SM0"))));
    EXPECT_TRUE(registers.Find(CSoftAddrMap::MakeKey(emGCMDataInt, QStringLiteral("SD53"))));

    const struct {
        std::vector<tagSoftAddr> regs;
        const char *version, *scan, *run;
        int runBitmap;
        const char* fault;
        int faultBitmap;
    } cases[] = {
        {{Reg("SD1", "105"), Reg("SD30", "12"), Reg("SM0", "ON"), Reg("SD3", "0"), Reg("SD20", "0"), Reg("SD50", "0"),
          Reg("SD51", "0"), Reg("SD52", "0"), Reg("SD53", "0")},
         "版本号 1.05", "扫描周期:1.20 ms", "PLC运行中", emStatusGood, "无故障", emStatusGood},
        {{Reg("SM0", "OFF"), Reg("SD3", "0"), Reg("SD52", "3")}, nullptr, nullptr, "PLC已停止", emStatusBad, "故障", emStatusBad},
        // Registers without a value leave their panes as they are.
        {{Reg("SD1", ""), Reg("SM0", "")}, nullptr, nullptr, nullptr, 0, nullptr, 0},
        {{Reg("SD20", "-1")}, nullptr, nullptr, nullptr, 0, "无故障", emStatusGood},
    };
    for (const auto& c : cases) {
        CSoftAddrMap values;
        for (const tagSoftAddr& r : c.regs)
            values.AddElem(r);
        const tagStatusPanes p = g_StatusPanesOf(values);
        auto same = [](const QString& got, const char* want) { return want ? got == QString::fromUtf8(want) : got.isNull(); };
        EXPECT_TRUE(same(p.version, c.version)) << p.version.toStdString();
        EXPECT_TRUE(same(p.scanTime, c.scan)) << p.scanTime.toStdString();
        EXPECT_TRUE(same(p.runState, c.run)) << p.runState.toStdString();
        EXPECT_TRUE(same(p.fault, c.fault)) << p.fault.toStdString();
        if (c.run) {
            EXPECT_EQ(p.runBitmap, c.runBitmap);
        }
        if (c.fault) {
            EXPECT_EQ(p.faultBitmap, c.faultBitmap);
        }
    }
}

namespace {

struct MonitorCycle : FrameFixture {
    CNxSimProcess sim;
    std::unique_ptr<CDocTemplate> tmpl;
    CWatchDoc* doc = nullptr;

    void SetUp() override
    {
        FrameFixture::SetUp();
        CRuntimeClass::Register(QStringLiteral("CWatchTestDoc"), [] { return static_cast<QObject*>(new CWatchDoc); });
    }
    void TearDown() override
    {
        if (frame && frame->IsMonitoring())
            frame->StopMonitoring();
        CCommunicater::Destroy();
        sim.Kill();
        FrameFixture::TearDown();
    }
    // The controller holds a program, so that it can run.
    bool StartSim(const char* model = "NX40") { return g_StartSimOnTcp(sim, model) && g_DownloadTinyProgram(); }
    void OpenWatchDoc(QStringList elems)
    {
        tmpl = std::make_unique<CDocTemplate>(130, QStringLiteral("CWatchTestDoc"), QStringLiteral("CLDView"), QStringList{}, &app->Services());
        doc = dynamic_cast<CWatchDoc*>(tmpl->OpenDocumentFile(QString()));
        ASSERT_TRUE(doc);
        doc->SetFileID(1);
        doc->elems = std::move(elems);
    }
    static void Write(const QString& addr, const QString& value)
    {
        CSoftAddrMap map, rest;
        tagSoftAddr r;
        r.strAddr = addr;
        r.nDataType = emGCMDataInt;
        r.strValue = value;
        map.AddElem(r);
        ASSERT_EQ(CCommunicater::WriteElemValue(&map, 0, &rest, emExecuteBlock, emCommandLevelNormal), 1);
    }
    // A project, a document watching D0 in front, monitoring started and its first read in.
    void MonitorD0()
    {
        StartApp();
        ASSERT_TRUE(StartSim());
        ASSERT_TRUE(NewProject());
        OpenWatchDoc({QStringLiteral("D0")});
        ASSERT_TRUE(frame->ReadForceTable());
        frame->StartMonitoring();
        ASSERT_TRUE(testutil::WaitFor([&] { return frame->MonitorCounters().reads > 0; }, 30000));
    }
    QString Pane(UINT id) const { return frame->GetStatusPane(id)->text(); }
};

}  // namespace

TEST_F(MonitorCycle, ValuesFollowTheControllerAndTheStatusPanesShowIt)
{
    StartApp();
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(NewProject());
    OpenWatchDoc({QStringLiteral("D100"), QStringLiteral("D101")});
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    Write(QStringLiteral("D100"), QStringLiteral("-42"));
    ASSERT_TRUE(frame->ReadForceTable());
    frame->StartMonitoring();
    ASSERT_TRUE(frame->IsMonitoring());
    EXPECT_EQ(doc->modes, QList<BOOL>{TRUE});
    EXPECT_EQ(Pane(ID_INDICATOR_PLC_STATE), QStringLiteral("PLC运行中"));

    EXPECT_TRUE(testutil::WaitFor([&] { return doc->values.value("D100") == "-42"; }, 30000));
    EXPECT_EQ(doc->values.value("D101"), "0");
    Write(QStringLiteral("D101"), QStringLiteral("777"));
    EXPECT_TRUE(testutil::WaitFor([&] { return doc->values.value("D101") == "777"; }, 30000));
    EXPECT_GT(doc->redraws, 0);
    EXPECT_TRUE(testutil::WaitFor([&] { return !Pane(ID_INDICATOR_SCAN_TIME).isEmpty(); }, 30000));
    EXPECT_TRUE(Pane(ID_INDICATOR_VERSION).startsWith(QStringLiteral("版本号 ")));
    EXPECT_EQ(Pane(ID_INDICATOR_FAULT), QStringLiteral("无故障"));

    // A changed watch list goes out at once (or as soon as the answer on its way is in); the
    // elements that stay keep their values meanwhile, the new element's value comes with it.
    const int fills = doc->fills;
    doc->elems << QStringLiteral("D102");
    Write(QStringLiteral("D102"), QStringLiteral("5"));
    PostMessage(frame->GetSafeHwnd(), WM_WATCH_LIST_CHANGED);
    QCoreApplication::sendPostedEvents();
    CSoftAddrMap kept;
    frame->GetMonitElemBuffer()->ReadMonitBuf(&kept);
    ASSERT_TRUE(kept.Find(CSoftAddrMap::MakeKey(emGCMDataInt, QStringLiteral("D100"))));
    EXPECT_EQ(kept.Find(CSoftAddrMap::MakeKey(emGCMDataInt, QStringLiteral("D100")))->strValue, "-42");
    EXPECT_TRUE(testutil::WaitFor([&] { return doc->values.value("D102") == "5"; }, 30000));
    EXPECT_GT(doc->fills, fills);

    // F9 while monitoring stops it: documents leave monitor mode, the panes are cleared.
    ASSERT_TRUE(frame->Router().Route(ID_PLC_MONITOR));
    EXPECT_FALSE(frame->IsMonitoring());
    EXPECT_EQ(doc->modes, (QList<BOOL>{TRUE, FALSE}));
    for (UINT id : {ID_INDICATOR_PLC_STATE, ID_INDICATOR_VERSION, ID_INDICATOR_SCAN_TIME, ID_INDICATOR_FAULT})
        EXPECT_TRUE(Pane(id).isEmpty()) << id;
    EXPECT_EQ(frame->GetMonitElemBuffer()->GetCount(), 0);
}

TEST_F(MonitorCycle, OnlyTheDocumentInFrontIsWatched)
{
    StartApp();
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(NewProject());
    OpenWatchDoc({QStringLiteral("D10")});
    CWatchDoc* first = doc;
    std::unique_ptr<CDocTemplate> firstTemplate = std::move(tmpl);
    OpenWatchDoc({QStringLiteral("D20")});
    CWatchDoc* second = doc;
    Write(QStringLiteral("D10"), QStringLiteral("10"));
    Write(QStringLiteral("D20"), QStringLiteral("20"));
    frame->ActivateDocumentWindow(second);
    ASSERT_TRUE(frame->ReadForceTable());
    frame->StartMonitoring();
    // Both show values (monitor mode); only the one in front is read.
    EXPECT_EQ(first->modes, QList<BOOL>{TRUE});
    EXPECT_EQ(second->modes, QList<BOOL>{TRUE});
    ASSERT_TRUE(testutil::WaitFor([&] { return second->values.value("D20") == "20"; }, 30000));
    EXPECT_EQ(first->fills, 0);
    EXPECT_TRUE(first->values.isEmpty());
    // The other tab comes to the front: its elements join at the next tick.
    frame->ActivateDocumentWindow(first);
    ASSERT_TRUE(testutil::WaitFor([&] { return first->values.value("D10") == "10"; }, 30000));
    CSoftAddrMap watched;
    frame->GetMonitElemBuffer()->ReadMonitBuf(&watched);
    EXPECT_FALSE(watched.Find(CSoftAddrMap::MakeKey(emGCMDataInt, QStringLiteral("D20"))));
    EXPECT_EQ(watched.GetCount(), 10);  // D10 and the nine status registers
    frame->StopMonitoring();
}

TEST_F(MonitorCycle, ASlowControllerDelaysTheCycleInsteadOfQueueingReads)
{
    ASSERT_NO_FATAL_FAILURE(MonitorD0());
    // Every answer now takes 350 ms: ticks find the request unanswered and skip their read, and
    // no more than one read is ever waiting.
    sim.Command("fault delay 350");
    const qint64 readsBefore = frame->MonitorCounters().reads;
    const qint64 busyBefore = frame->MonitorCounters().busyTicks;
    int mostPending = 0;
    EXPECT_TRUE(testutil::WaitFor(
        [&] {
            mostPending = std::max(mostPending, frame->PendingWatchRequests());
            return frame->MonitorCounters().reads - readsBefore >= 3 && frame->MonitorCounters().busyTicks - busyBefore > 5;
        },
        60000));
    EXPECT_EQ(mostPending, 1);
    sim.Command("fault clear");
    EXPECT_TRUE(frame->IsMonitoring());
}

TEST_F(MonitorCycle, ALostLinkEndsMonitoringWithItsMessageAndLeavesDocumentsEditable)
{
    ASSERT_NO_FATAL_FAILURE(MonitorD0());
    CErrorCenter::Instance()->ClearAllMessage();
    sim.Kill();
    ASSERT_TRUE(testutil::WaitFor([&] { return !frame->IsMonitoring(); }, 30000));
    EXPECT_EQ(doc->modes, (QList<BOOL>{TRUE, FALSE}));
    EXPECT_TRUE(Pane(ID_INDICATOR_PLC_STATE).isEmpty());
    // The link closed: the monitor's report of result 4.
    EXPECT_EQ(CommPageTexts(), QStringList{g_FormatCommResult(4, QStringLiteral("监控")).text});
    // F9 again finds no controller: the program check says so and monitoring stays off.
    (*prompt)->Clear();
    frame->BeginMonitoring();
    EXPECT_FALSE(frame->IsMonitoring());
}

TEST_F(MonitorCycle, ForceTableIsReadBeforeMonitoringAndFailuresAreReported)
{
    StartApp();
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(NewProject());
    CSoftAddrMap force, rest;
    force.AddElem(Reg("D7", "9"));
    ASSERT_EQ(CCommunicater::Force(&force, 0, &rest, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_TRUE(frame->ReadForceTable());
    QString value;
    EXPECT_EQ(frame->GetForceTable()->GetForcedResult(QStringLiteral("D7"), emGCMDataInt, value), CForceTable::emForced);
    EXPECT_EQ(value, "9");
    sim.Kill();
    CErrorCenter::Instance()->ClearAllMessage();
    EXPECT_FALSE(frame->ReadForceTable());
    EXPECT_EQ(CommPageTexts(), QStringList{g_FormatCommResult(4, QStringLiteral("读取强制元件表")).text});
}

TEST_F(MonitorCycle, OnlineModificationEntersAndLeavesWithItsQuestions)
{
    nextModel = QStringLiteral("NX40");
    StartApp();
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(NewProject());
    OpenWatchDoc({});
    CScriptedPrompt& p = **prompt;

    // Declined: nothing happens.
    p.Answer(IDNO);
    frame->OnOnlineModify();
    EXPECT_FALSE(frame->IsOnlineModify());
    EXPECT_EQ(p.Ids(), std::vector<UINT>{63056});

    // A stopped controller that the user does not want to run: 63057, the mode stays off.
    p.Clear();
    p.Answer(IDYES);
    p.Answer(IDCANCEL);
    frame->OnOnlineModify();
    EXPECT_FALSE(frame->IsOnlineModify());
    EXPECT_EQ(p.Ids(), (std::vector<UINT>{63056, 62746, 63057}));

    // Yes and run: the controller runs, 110 is accepted and the mode is on.
    p.Clear();
    p.Answer(IDYES);
    p.Answer(IDOK);
    frame->OnOnlineModify();
    EXPECT_TRUE(frame->IsOnlineModify());
    EXPECT_EQ(p.Ids(), (std::vector<UINT>{63056, 62746, 62832}));
    EXPECT_EQ(doc->onlineModes.value(doc->onlineModes.size() - 1), TRUE);
    EXPECT_EQ(Pane(ID_INDICATOR_PLC_STATE), QStringLiteral("PLC运行中"));
    EnumGCMState state = emGCMStateStop;
    ASSERT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(state, emGCMStateRun);

    // The controller stops: the state poll asks the solidify question and leaves the mode.
    p.Clear();
    p.Answer(IDYES);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_TRUE(testutil::WaitFor([&] { return !frame->IsOnlineModify(); }, 30000));
    EXPECT_EQ(p.Ids(), std::vector<UINT>{62859});
    EXPECT_EQ(doc->onlineModes.value(doc->onlineModes.size() - 1), FALSE);
    EXPECT_TRUE(Pane(ID_INDICATOR_PLC_STATE).isEmpty());
    QStringList page = CommPageTexts();
    EXPECT_TRUE(page.filter(QStringLiteral("固化")).size() == 1) << page.join('\n').toStdString();
    EXPECT_TRUE(page.filter(QStringLiteral("退出在线修改状态")).size() == 1) << page.join('\n').toStdString();

    // Entering again and leaving by the command: the solidify question, then 131.
    p.Clear();
    p.Answer(IDYES);
    p.Answer(IDOK);
    frame->OnOnlineModify();
    ASSERT_TRUE(frame->IsOnlineModify());
    p.Clear();
    p.Answer(IDNO);
    ASSERT_TRUE(frame->Router().Route(ID_PLC_ONLINE_MODIFY));
    EXPECT_FALSE(frame->IsOnlineModify());
    EXPECT_EQ(p.Ids(), std::vector<UINT>{62858});
}

TEST_F(MonitorCycle, OnlineModificationOfAModelWithoutItsCommands)
{
    nextModel = QStringLiteral("NX24");
    StartApp();
    ASSERT_TRUE(StartSim("NX24"));
    ASSERT_TRUE(NewProject());
    OpenWatchDoc({});
    CScriptedPrompt& p = **prompt;
    ASSERT_EQ(app->GetDataManageCenter()->GetCapability(QStringLiteral("InOutOnline")), 0);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    // No enter command: the flag alone changes, without the notice.
    p.Answer(IDYES);
    frame->OnOnlineModify();
    EXPECT_TRUE(frame->IsOnlineModify());
    EXPECT_EQ(p.Ids(), std::vector<UINT>{63056});
    // The controller stops: the mode ends with 62789, no solidify question.
    p.Clear();
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_TRUE(testutil::WaitFor([&] { return !frame->IsOnlineModify(); }, 30000));
    EXPECT_EQ(p.Ids(), std::vector<UINT>{62789});

    // A stop in the mode leaves it without the leave command.
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    p.Clear();
    p.Answer(IDYES);
    frame->OnOnlineModify();
    ASSERT_TRUE(frame->IsOnlineModify());
    CErrorCenter::Instance()->ClearAllMessage();
    p.Clear();
    p.Answer(IDYES);
    p.Answer(IDYES);
    ASSERT_TRUE(frame->Router().Route(ID_PLC_STOP));
    EXPECT_FALSE(frame->IsOnlineModify());
    EXPECT_EQ(CommPageTexts(), QStringList{g_FormatCommResult(1, QStringLiteral("停止")).text});

    // A state that cannot be read drops the mode with 62797 and no command.
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    p.Clear();
    p.Answer(IDYES);
    frame->OnOnlineModify();
    ASSERT_TRUE(frame->IsOnlineModify());
    p.Clear();
    sim.Kill();
    ASSERT_TRUE(testutil::WaitFor([&] { return !frame->IsOnlineModify(); }, 30000));
    EXPECT_EQ(p.Ids(), std::vector<UINT>{62797});
}

TEST_F(MonitorCycle, StopInOnlineModificationStopsThenLeavesTheMode)
{
    nextModel = QStringLiteral("NX40");
    StartApp();
    ASSERT_TRUE(StartSim());
    ASSERT_TRUE(NewProject());
    OpenWatchDoc({QStringLiteral("D0")});
    CScriptedPrompt& p = **prompt;
    const QString stopped = g_FormatCommResult(1, QStringLiteral("停止")).text;
    const QString left = g_FormatCommResult(1, QStringLiteral("退出在线修改状态")).text;
    // Without monitoring the mode's state poll ends with it and the panes are cleared; while
    // monitoring the run-state pane keeps showing the stopped controller.
    const struct {
        bool monitoring;
        const char* pane;
        int bitmap;
    } cases[] = {{false, "", emStatusNoBitmap}, {true, "PLC已停止", emStatusBad}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.monitoring ? "monitoring" : "not monitoring");
        p.Clear();
        p.Answer(IDYES);
        p.Answer(IDOK);
        frame->OnOnlineModify();
        ASSERT_TRUE(frame->IsOnlineModify());
        if (c.monitoring && !frame->IsMonitoring()) {
            ASSERT_TRUE(frame->ReadForceTable());
            frame->StartMonitoring();
        }
        CErrorCenter::Instance()->ClearAllMessage();
        p.Clear();
        p.Answer(IDYES);
        p.Answer(IDYES);
        ASSERT_TRUE(frame->Router().Route(ID_PLC_STOP));
        EXPECT_EQ(p.Ids(), (std::vector<UINT>{62853, 63035})) << "no solidify question";
        EXPECT_EQ(CommPageTexts(), (QStringList{stopped, left})) << "the controller is told after the stop";
        EXPECT_FALSE(frame->IsOnlineModify());
        EXPECT_EQ(doc->onlineModes.value(doc->onlineModes.size() - 1), FALSE);
        EXPECT_FALSE(frame->m_bPromptOpen);
        EXPECT_EQ(bool(frame->m_bMonitorTimers), c.monitoring) << "the state poll runs only for monitoring";
        EXPECT_EQ(Pane(ID_INDICATOR_PLC_STATE), QString::fromUtf8(c.pane));
        EXPECT_EQ(frame->GetStatusPane(ID_INDICATOR_PLC_STATE)->property("bitmap").toInt(), c.bitmap);
        EnumGCMState state = emGCMStateRun;
        ASSERT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1);
        EXPECT_EQ(state, emGCMStateStop);
    }
}

// ---- Picture of the status bar while monitoring (written when QUILLET_SCREENSHOT_DIR is set) ----

namespace {
struct MonitorPicture : MonitorCycle, ::testing::WithParamInterface<int> {};
}  // namespace

TEST_P(MonitorPicture, StatusBarWhileMonitoring)
{
    const int language = GetParam();
    QString why;
    const QString folder = frametest::PictureFolder(language, why);
    if (folder.isEmpty())
        GTEST_SKIP() << why.toStdString();
    CRegistry::SetDword(CRegistry::SettingsKey(), "Language", DWORD(language));
    ASSERT_NO_FATAL_FAILURE(MonitorD0());
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    frame->resize(1280, 800);
    frame->show();
    ASSERT_TRUE(testutil::WaitFor([&] { return !Pane(ID_INDICATOR_SCAN_TIME).isEmpty() && !Pane(ID_INDICATOR_FAULT).isEmpty(); }, 30000));
    ASSERT_TRUE(testutil::WaitFor([&] { return frame->GetStatusPane(ID_INDICATOR_PLC_STATE)->property("bitmap").toInt() == emStatusGood; }, 30000));
    QApplication::processEvents();
    QDir().mkpath(folder);
    QStatusBar* bar = frame->statusBar();
    const QRect right = bar->rect().adjusted(bar->width() - 700, 0, 0, 0);
    EXPECT_TRUE(bar->grab(right).save(folder + QStringLiteral("/monitor-status-%1.png").arg(language == 2052 ? "zh" : "en")));
    frame->StopMonitoring();
}

INSTANTIATE_TEST_SUITE_P(Languages, MonitorPicture, ::testing::Values(2052, 1033));

// The PLC state pane is wide enough for every state it shows, with the state picture, in the
// language the program runs in ("PLC state unknown" is the longest English one).
namespace {
struct StatePaneWidth : MonitorCycle, ::testing::WithParamInterface<int> {};
}  // namespace

TEST_P(StatePaneWidth, EveryStateTextFitsThePane)
{
    const int language = GetParam();
    if (language == 1033 && !QFile::exists(g_TestBinDir() + QStringLiteral("/languages.rcc")))
        GTEST_SKIP() << "languages.rcc not built";
    CRegistry::SetDword(CRegistry::SettingsKey(), "Language", DWORD(language));
    StartApp();
    QLabel* pane = frame->GetStatusPane(ID_INDICATOR_PLC_STATE);
    ASSERT_TRUE(pane);
    EXPECT_EQ(g_LoadString(65461), language == 2052 ? QStringLiteral("PLC状态未知") : QStringLiteral("PLC state unknown"));
    for (ERunShown shown : {ERunShown::Running, ERunShown::Stopped, ERunShown::StoppedOnError, ERunShown::Unknown}) {
        const tagRunShownPane p = g_RunShownPane(shown);
        const int picture = p.bitmap == emStatusNoBitmap ? 0 : 22;
        EXPECT_GE(pane->contentsRect().width(), pane->fontMetrics().horizontalAdvance(p.text) + picture) << p.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, StatePaneWidth, ::testing::Values(2052, 1033));
