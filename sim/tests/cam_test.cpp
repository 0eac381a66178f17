// The electronic cams: CAM runs its channel from the master the channel settings name, drives
// the channel's output position along the table and sets the switch elements; a table that
// breaks the rules stops the program with fault 114.
#include "execfixture.h"
#include "extlib/cam/camcut.h"
#include "extlib/gorlen/camsetting.h"
#include "sim/memory/nxmodel.h"
#include "sim/tests/linkvalues.h"
#include "sim/tests/nxsimprocess.h"
#include "simfixture.h"
#include <QTemporaryDir>
#include <cmath>

namespace {
// Serializes the settings into a system block body and wraps it with the model's code. The model
// has to be one that g_FindNxModel knows, since its result is dereferenced straight away; the
// callers pass the model they also build the program for.
QByteArray CamSysBlock(const tagCamSettings& cams, const char* model = "NX46")
{
    tagSysBlockInfo info;
    info.m_cams = cams.Write();
    QByteArray body;
    CArchive ar(&body);
    info.Serialize(ar);
    // The archive is still open when the body is wrapped, so what it has buffered must be flushed
    // into the body first, or the block could come out short.
    ar.Flush();
    return ucode::Wrap(ucode::emSSC, g_FindNxModel(QString::fromLatin1(model))->code, body);
}

const char kCamProgramText[] = "LD X0\nCAM K0 M0\nEND";

// Channel Y0: master C236, a 3-point table over 100 pulses, M10 on at 50.
tagCamSettings ThreePointCam()
{
    tagCamSettings cams;
    CCamSetting& c = cams.m_CamSettings[0];
    c.m_nMasterSource = 236;
    c.m_CamTable.dMasterLength = 100;
    c.m_CamTable.dSlaveMin = 0;
    c.m_CamTable.dSlaveMax = 1000;
    // The first leg climbs 500 in 50 master pulses, which agrees with the 10 in its third field.
    // The last point returns the slave to 0, where the table begins, so one cycle runs into the
    // next without a jump.
    c.m_CamTable.lstPoints = {{0, 0, 10, 0, emCamLine}, {50, 500, 10, 0, emCamLine}, {100, 0, 0, 0, emCamCurve}};
    // The M10 entry switches on and nothing here switches it off, so M10 stays on through later
    // cycles. The Y3 entry inverts, so its state depends on how many times the master has passed
    // 90.
    c.m_CamSwitch.lstSwitches = {{50, emSwitchElemM, 10, emSwitchOn, 0, emSwitchNA},
                                 {90, emSwitchElemY, 3, emSwitchInv, 0, emSwitchNA}};
    return cams;
}
}  // namespace

// Sets the master counter by hand and scans once per step, so the program runs in lockstep with
// the checks. The run starts with the master at 0, which makes the table position simply the
// master modulo 100.
TEST(CamRun, FollowsTheMasterThroughTheTable)
{
    const tagCamSettings cams = ThreePointCam();
    Sim sim(QStringLiteral("LD X0\nCAM K0 M0\nEND"), {{QStringLiteral("PLCAPP.SSC"), CamSysBlock(cams)}}, Build::Compiled,
            "NX46");
    ASSERT_TRUE(sim.ctl->HasProgram());
    ASSERT_EQ(sim.ctl->StartRun(), 1);
    // A software start: the run begins where the master stands when the instruction turns on.
    sim.Set(QStringLiteral("X0=1"));
    // This scan takes the master's starting position. Were C236 moved before it, the run would
    // begin at the moved value and the positions expected below would be off by that much.
    sim.Scans(1);
    const CamLines& pts = cams.m_CamSettings[0].m_CamTable.lstPoints;
    // Master 95 passes 90 once, so Y3 goes from 0 to 1. Master 120 is position 20 of the second
    // cycle: neither 50 nor 90 is passed on the way, so both elements keep their state while the
    // slave is back near the start of the table.
    const struct {
        int master;
        const char* m10;
        const char* y3;
    } steps[] = {{25, "1", "0"}, {50, "1", "0"}, {75, "1", "0"}, {95, "1", "1"}, {120, "1", "1"}};
    // The row for master 25 lies before the switch at 50, so M10 is expected to be 0 there
    // whatever the row's m10 says; the rows after it use their own value.
    bool first = true;
    for (const auto& s : steps) {
        sim.Set(QStringLiteral("C236=%1").arg(s.master));
        sim.Scans(1);
        ASSERT_EQ(sim.ctl->RunError(), 0);
        // SD460 is read as a whole number, so the table's value is rounded before the two are
        // compared.
        const int want = int(std::lround(g_CamValueAt(pts, std::fmod(double(s.master), 100.0)).dSlavePos));
        EXPECT_EQ(sim.Get(QStringLiteral("SD460")).toInt(), want) << s.master;
        EXPECT_EQ(sim.Get(QStringLiteral("M0")), "1");
        // M10 switches on when the master passes 50, not before.
        EXPECT_EQ(sim.Get(QStringLiteral("M10")), first ? "0" : s.m10) << s.master;
        EXPECT_EQ(sim.Get(QStringLiteral("Y3")), s.y3) << s.master;
        first = false;
    }
    sim.Set(QStringLiteral("X0=0"));
    sim.Scans(1);
    EXPECT_EQ(sim.Get(QStringLiteral("M0")), "0");
}

// Covers the ways a run can begin and end: an input edge, the instruction itself with a delay, a
// stop at once or at the end of the cycle, and a cycle count. Positions are counted from where the
// master stood at the start. In the first case X3 rises at master 10, so 35 is position 25 and 180
// is 170 pulses on, position 70; the second start, at master 200, counts from 0 again.
TEST(CamRun, ChannelSettingsStartAndStopTheRun)
{
    // Each step sets elements, scans once and expects the running flag and the slave position at
    // table position `at` (-1: the output kept its last value).
    struct Step {
        const char* set;
        const char* running;
        double at;
    };
    const struct {
        const char* what;
        std::uint8_t flags;
        // As the cases use them, 3 is X3 rising, 11 is X3 falling and 13 is X5 falling. With 16 no
        // input takes part: the run starts with the instruction.
        std::uint16_t start, stop, count;
        // Master pulses between the start and the first movement. With a delay of 20 the run flag
        // is on at master 10 while the output still waits; 45 is then position 25, and 130 is 110
        // pulses on, position 10.
        std::uint32_t delay;
        // An `at` of 100 is the end of the table, where a run that ends by itself leaves the
        // output. With two counted cycles, master 260 is past the 200 pulses they take, so the run
        // has ended at 100 and 330 changes nothing.
        std::vector<Step> steps;
    } cases[] = {
        {"X3 rising starts, X3 falling stops at once",
         nCamFlagStopAtOnce | nCamFlagPeriodic,
         3,
         11,
         0xFFFF,
         1,
         {{"C236=10", "0", -1},
          {"X3=1", "1", 0},
          {"C236=35", "1", 25},
          {"C236=180", "1", 70},
          {"X3=0", "0", -1},
          {"C236=200", "0", -1},
          {"X3=1", "1", 0},
          {"C236=230", "1", 30}}},
        {"stop at the end of the cycle",
         nCamFlagPeriodic,
         3,
         11,
         0xFFFF,
         1,
         {{"X3=1", "1", 0},
          {"C236=30", "1", 30},
          {"X3=0", "1", 30},
          {"C236=80", "1", 80},
          {"C236=130", "0", 100},
          {"C236=160", "0", -1}}},
        {"delayed software start",
         nCamFlagDelayedStart | nCamFlagPeriodic,
         16,
         16,
         0xFFFF,
         20,
         {{"C236=10", "1", -1}, {"C236=45", "1", 25}, {"C236=130", "1", 10}}},
        {"two counted cycles", 0, 16, 16, 2, 1, {{"C236=150", "1", 50}, {"C236=260", "0", 100}, {"C236=330", "0", -1}}},
        {"falling X5 starts",
         nCamFlagPeriodic,
         13,
         16,
         0xFFFF,
         1,
         {{"X5=1", "0", -1}, {"C236=20", "0", -1}, {"X5=0", "1", 0}, {"C236=60", "1", 40}}},
    };
    // A new controller for each case, so inputs, counter and output position do not carry over
    // from the case before.
    for (const auto& c : cases) {
        tagCamSettings cams = ThreePointCam();
        CCamSetting& rec = cams.m_CamSettings[0];
        // Without switch elements the cases depend on the run flag and the slave position alone.
        rec.m_CamSwitch.lstSwitches.clear();
        rec.m_byCamFlags = c.flags;
        rec.m_nStartSource = c.start;
        rec.m_nStopSource = c.stop;
        rec.m_nCycleCount = c.count;
        rec.m_nStartDelay = c.delay;
        Sim sim(QString::fromLatin1(kCamProgramText), {{QStringLiteral("PLCAPP.SSC"), CamSysBlock(cams)}}, Build::Compiled,
                "NX46");
        ASSERT_EQ(sim.ctl->StartRun(), 1) << c.what;
        sim.Set(QStringLiteral("X0=1"));
        sim.Scans(1);
        // The reading a first step with `at` -1 is compared with: X0 is already on here, but the
        // master has not moved yet.
        QString last = sim.Get(QStringLiteral("SD460"));
        for (const Step& st : c.steps) {
            sim.Set(QString::fromLatin1(st.set));
            sim.Scans(1);
            ASSERT_EQ(sim.ctl->RunError(), 0) << c.what;
            EXPECT_EQ(sim.Get(QStringLiteral("M0")), st.running) << c.what << ": " << st.set;
            // A held output is compared with the reading after the previous step, not with the
            // table, so a slave that moves after a stop is caught even when the new place is a
            // valid table value.
            const QString want =
                st.at < 0 ? last : QString::number(std::lround(g_CamValueAt(rec.m_CamTable.lstPoints, st.at).dSlavePos));
            EXPECT_EQ(sim.Get(QStringLiteral("SD460")), want) << c.what << ": " << st.set;
            last = sim.Get(QStringLiteral("SD460"));
        }
    }
}

// The middle point is moved to 100, the place of the last one, so the masters read 0, 100, 100.
// Equal positions are enough to break the table; they need not decrease.
TEST(CamRun, BrokenTableRaisesFault114)
{
    tagCamSettings cams = ThreePointCam();
    cams.m_CamSettings[0].m_CamTable.lstPoints[1].dMasterPos = 100;  // masters no longer increase
    Sim sim(QStringLiteral("LD X0\nCAM K0 M0\nEND"), {{QStringLiteral("PLCAPP.SSC"), CamSysBlock(cams)}}, Build::Compiled,
            "NX46");
    ASSERT_EQ(sim.ctl->StartRun(), 1);
    // A scan with X0 off shows that the fault comes from the instruction being on, not from
    // loading the settings or starting the run.
    sim.Scans(1);
    EXPECT_EQ(sim.ctl->RunError(), 0);  // not running: nothing to check
    sim.Set(QStringLiteral("X0=1"));
    sim.Scans(1);
    EXPECT_EQ(sim.ctl->RunError(), 114);
}

namespace {

// Downloads the program and the system block of the cams to nxsim over the link and runs it.
void DownloadCamsAndRun(const tagCamSettings& cams, const char* program = kCamProgramText)
{
    QString why;
    const std::map<QString, QByteArray> files = simcmp::Compile(QString::fromLatin1(program), QStringLiteral("NX46"), &why);
    ASSERT_FALSE(files.empty()) << why.toStdString();
    // The downloads read from files in this folder, so it has to live until both are done.
    QTemporaryDir dir;
    const QString ssc = WriteFile(dir, QStringLiteral("PLCAPP.SSC"), CamSysBlock(cams));
    const QString ucd = WriteFile(dir, QStringLiteral("PLCAPP.UCD"), files.at(QStringLiteral("PLCAPP.UCD")));
    ASSERT_EQ(CCommunicater::Download(ssc, emCmdDownloadSysBlock, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::Download(ucd, emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
}

// Starts nxsim as a process of its own for each test and talks to it over the link. The controller
// scans in its own time here, so tests wait for a value to appear instead of counting scans.
class CamProcess : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a simulator.
    void SetUp() override { ASSERT_TRUE(g_StartSimOnTcp(sim, "NX46")); }
    // Runs after a failed ASSERT too, so the link is taken down and the process ended however the
    // test went. The link goes first, while the simulator at its other end is still there.
    void TearDown() override
    {
        CCommunicater::Destroy();
        sim.Kill();
    }
    CNxSimProcess sim;
};
}  // namespace

// The cam table checked on the simulated controller as a user does: downloaded, run, the master
// counter moved over the link and the slave position and switch element watched.
TEST_F(CamProcess, DownloadedTableDrivesTheSlaveAndTheSwitch)
{
    const tagCamSettings cams = ThreePointCam();
    ASSERT_NO_FATAL_FAILURE(DownloadCamsAndRun(cams));
    ASSERT_TRUE(simlink::WriteBit("X0", true));
    // The run must have started before C236 is written, because it counts from where the master
    // stands at that moment. A write that got in first would shift the positions expected below.
    ASSERT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("M0", emGCMDataBool) == QLatin1String("ON"); }));
    const CamLines& pts = cams.m_CamSettings[0].m_CamTable.lstPoints;
    const struct {
        int master;
        const char* m10;
    } steps[] = {{25, "OFF"}, {50, "ON"}, {75, "ON"}};
    // The masters stay within the first cycle, so they are table positions as they are and need no
    // modulo.
    for (const auto& s : steps) {
        ASSERT_TRUE(simlink::WriteValue("C236", emGCMDataDInt, QString::number(s.master)));
        const QString want = QString::number(std::lround(g_CamValueAt(pts, double(s.master)).dSlavePos));
        EXPECT_TRUE(testutil::WaitFor([&] { return simlink::WatchValue("SD460", emGCMDataDInt) == want; }))
            << s.master << ": SD460 " << simlink::WatchValue("SD460", emGCMDataDInt).toStdString() << ", want "
            << want.toStdString();
        // Read once, without waiting: the slave position waited for above shows that the
        // controller has already dealt with this master value.
        EXPECT_EQ(simlink::WatchValue("M10", emGCMDataBool), QLatin1String(s.m10)) << s.master;
    }
    // SD20 holds the run error, 114 after a broken table, so 0 means the program is still running
    // without a fault.
    EXPECT_EQ(simlink::WatchValue("SD20", emGCMDataInt), QStringLiteral("0"));
}

// A channel set in the settings sheet to start on X3's rising edge and to stop at once on its
// falling edge; X1 (copied to M2) shows that the program has scanned a change.
TEST_F(CamProcess, InputEdgesStartAndStopTheChannel)
{
    tagCamSettings cams = ThreePointCam();
    CCamSetting& rec = cams.m_CamSettings[0];
    rec.m_CamSwitch.lstSwitches.clear();
    rec.m_byCamFlags = nCamFlagPeriodic | nCamFlagStopAtOnce;
    rec.m_nStartSource = 3;
    rec.m_nStopSource = 11;
    ASSERT_NO_FATAL_FAILURE(DownloadCamsAndRun(cams, "LD X0\nCAM K0 M0\nLD X1\nOUT M2\nEND"));
    auto watch = [](const char* elem) { return simlink::WatchValue(elem, emGCMDataBool); };
    // Makes sure the program has scanned whatever was written before the call: X1 is written last,
    // and CAM stands before OUT M2 in the program. It has to be called with the opposite value
    // each time, since M2 would already match a repeated one and the wait would end at once.
    auto scanned = [&](bool x1) {
        ASSERT_TRUE(simlink::WriteBit("X1", x1));
        ASSERT_TRUE(testutil::WaitFor([&] { return watch("M2") == QLatin1String(x1 ? "ON" : "OFF"); }));
    };
    auto slaveAt = [&](double at) { return QString::number(std::lround(g_CamValueAt(rec.m_CamTable.lstPoints, at).dSlavePos)); };
    // The master stands at 10 before X3 rises, so the check at 35 tells a position counted from
    // the start (25) from one taken from the counter itself (35).
    ASSERT_TRUE(simlink::WriteValue("C236", emGCMDataDInt, QStringLiteral("10")));
    ASSERT_TRUE(simlink::WriteBit("X0", true));
    ASSERT_NO_FATAL_FAILURE(scanned(true));
    EXPECT_EQ(watch("M0"), QLatin1String("OFF"));  // armed, waiting for X3

    ASSERT_TRUE(simlink::WriteBit("X3", true));
    ASSERT_TRUE(testutil::WaitFor([&] { return watch("M0") == QLatin1String("ON"); }));
    ASSERT_TRUE(simlink::WriteValue("C236", emGCMDataDInt, QStringLiteral("35")));  // 25 past the start
    EXPECT_TRUE(testutil::WaitFor([&] { return simlink::WatchValue("SD460", emGCMDataDInt) == slaveAt(25); }))
        << simlink::WatchValue("SD460", emGCMDataDInt).toStdString();

    ASSERT_TRUE(simlink::WriteBit("X3", false));
    ASSERT_TRUE(testutil::WaitFor([&] { return watch("M0") == QLatin1String("OFF"); }));
    ASSERT_TRUE(simlink::WriteValue("C236", emGCMDataDInt, QStringLiteral("80")));
    // That nothing happened cannot be waited for, so this waits until the new master value has
    // been scanned. A channel still running would by then be at table position 70.
    ASSERT_NO_FATAL_FAILURE(scanned(false));
    EXPECT_EQ(simlink::WatchValue("SD460", emGCMDataDInt), slaveAt(25));  // stopped: the output stays
    EXPECT_EQ(simlink::WatchValue("SD20", emGCMDataInt), QStringLiteral("0"));
}

// The same broken table as in the test without a process, seen from the environment: the fault has
// to arrive in the controller information and in SD20, and the run state has to show the stop.
TEST_F(CamProcess, DownloadedBrokenTableRaisesFault114)
{
    tagCamSettings cams = ThreePointCam();
    cams.m_CamSettings[0].m_CamTable.lstPoints[1].dMasterPos = 100;  // masters no longer increase
    ASSERT_NO_FATAL_FAILURE(DownloadCamsAndRun(cams));
    ASSERT_TRUE(simlink::WriteBit("X0", true));
    // Declared outside the wait so that the last answer remains for the failure message and for
    // the run state check.
    tagGCMInfo info;
    EXPECT_TRUE(testutil::WaitFor([&] {
        return CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal) == 1 && info.wSysErrCode == 114;
    })) << info.wSysErrCode;
    EXPECT_EQ(info.wRunState, 2);  // stopped by the fault
    EXPECT_EQ(simlink::WatchValue("SD20", emGCMDataInt), QStringLiteral("114"));
}

namespace {
// Axis 1 coupled to axis 0 by CAM1 of the dynamic list (the three-point table, M30 on at 50 and
// off again when the master runs back past it); X1 homes the master to D100, X3 uncouples.
const char kCamInProgram[] = "LD X0\nMC_POWER K0 X0 M1 M2 D0\nLD X0\nMC_POWER K1 X0 M3 M4 D2\n"
                             "LD X1\nMC_HOME K0 D100 M5 M6 M7 D4\nLD X2\nMC_CAMIN K0 K1 K1 M10 M11 M12 D6\n"
                             "LD X3\nMC_CAMOUT K1 M13 M14 M15 D8\nEND";

// Fills the dynamic list, not the fixed channels ThreePointCam sets: record 1 takes over channel
// 0's table, and record 0 stays at its defaults. Two records make K1 the last valid table number,
// which the refusal test relies on with K2.
tagCamSettings CamInSettings()
{
    tagCamSettings cams;
    cams.m_arrCamSettings.resize(2);
    cams.m_arrCamSettings[1] = ThreePointCam().m_CamSettings[0];
    // The last two fields now give an action for the way back, where ThreePointCam has 0 and
    // emSwitchNA.
    cams.m_arrCamSettings[1].m_CamSwitch.lstSwitches = {{50, emSwitchElemM, 30, emSwitchOn, 1, emSwitchOff}};
    return cams;
}

// Puts the master axis at a position by homing it there. X1 goes off for one scan and on for the
// next, so MC_HOME sees a rising edge on each call; with X1 left on, a second call would not move
// the master. It takes two scans in all.
void HomeMaster(Sim& sim, double at)
{
    sim.Set(QStringLiteral("X1=0,D100=%1").arg(at, 0, 'f', 1));
    sim.Scans(1);
    sim.Set(QStringLiteral("X1=1"));
    sim.Scans(1);
}
}  // namespace

TEST(CamRun, CamInCouplesTheSlaveAxisByTheTable)
{
    const tagCamSettings cams = CamInSettings();
    Sim sim(QString::fromLatin1(kCamInProgram), {{QStringLiteral("PLCAPP.SSC"), CamSysBlock(cams, "NX60")}}, Build::Compiled,
            "NX60");
    ASSERT_EQ(sim.ctl->StartRun(), 1);
    sim.Set(QStringLiteral("X0=1"));
    sim.Scans(1);
    sim.Set(QStringLiteral("X2=1"));
    sim.Scans(1);
    ASSERT_EQ(sim.ctl->RunError(), 0);
    EXPECT_EQ(sim.Get(QStringLiteral("M10")), "1");  // Done: coupled
    const CamLines& pts = cams.m_arrCamSettings[1].m_CamTable.lstPoints;
    const struct {
        double master;
        const char* m30;
    } steps[] = {{25, "0"}, {50, "1"}, {75, "1"}, {160, "1"}, {40, "0"}, {-30, "0"}};
    for (const auto& s : steps) {
        HomeMaster(sim, s.master);
        ASSERT_EQ(sim.ctl->RunError(), 0);
        // std::fmod keeps the sign of its first argument, so the remainder is lifted by one length
        // and reduced again: -30 gives -30, then 70, while 160 gives 60, then 160, then 60.
        const double pos = std::fmod(std::fmod(s.master, 100.0) + 100.0, 100.0);
        EXPECT_EQ(sim.Get(QStringLiteral("SD600:DINT")).toInt(), int(s.master)) << s.master;
        EXPECT_EQ(sim.Get(QStringLiteral("SD602:DINT")).toInt(), int(std::lround(g_CamValueAt(pts, pos).dSlavePos))) << s.master;
        EXPECT_EQ(sim.Get(QStringLiteral("M30")), s.m30) << s.master;
    }
    // Uncoupled, the slave keeps its place while the master moves on.
    const QString kept = sim.Get(QStringLiteral("SD602:DINT"));
    // The kept position was read before X3 goes on, so the check covers the uncoupling itself as
    // well as the master's move to 50, where a coupled slave would stand at 500.
    sim.Set(QStringLiteral("X3=1"));
    sim.Scans(1);
    HomeMaster(sim, 50);
    EXPECT_EQ(sim.Get(QStringLiteral("SD602:DINT")), kept);
}

// Unlike the cut instructions further down, MC_CAMIN answers what it cannot follow with a run
// error. Each row spoils one thing: a length of 0 breaks the table, while 100 is the length it
// already has, so the other two rows fail by their operands alone.
TEST(CamRun, CamInRefusesTablesItCannotFollow)
{
    const struct {
        const char* what;
        const char* operands;  // master, slave, table
        double length;
        int fault;
    } cases[] = {
        {"broken table", "K0 K1 K1", 0, 114},
        {"no such record", "K0 K1 K2", 100, 114},
        {"master is the slave", "K1 K1 K1", 100, 102},
    };
    for (const auto& c : cases) {
        tagCamSettings cams = CamInSettings();
        cams.m_arrCamSettings[1].m_CamTable.dMasterLength = c.length;
        QString program = QString::fromLatin1(kCamInProgram);
        // Swaps the operands by matching the program text, so a change to that line of
        // kCamInProgram has to be made here too, or the rows would run with the valid operands.
        program.replace(QLatin1String("MC_CAMIN K0 K1 K1"), QLatin1String("MC_CAMIN ") + QLatin1String(c.operands));
        Sim sim(program, {{QStringLiteral("PLCAPP.SSC"), CamSysBlock(cams, "NX60")}}, Build::Compiled, "NX60");
        ASSERT_EQ(sim.ctl->StartRun(), 1) << c.what;
        sim.Set(QStringLiteral("X0=1,X2=1"));
        sim.Scans(2);
        EXPECT_EQ(sim.ctl->RunError(), c.fault) << c.what;
    }
}

namespace {
// Axis 1 coupled to axis 0 through record 1, whose table MC_RotaryCut (X4) replaces with the cut
// cycle of C 200, L 500, S 100, K 1 in mode 1; X1 homes the master to D100.
const char kRotaryCutProgram[] = "LD X0\nMC_POWER K0 X0 M1 M2 D0\nLD X0\nMC_POWER K1 X0 M3 M4 D2\n"
                                 "LD X1\nMC_HOME K0 D100 M5 M6 M7 D4\n"
                                 "LD X4\nMC_ROTARYCUT K1 1 500.000000 100.000000 %1 200.000000 K0 M20 D20 D22 M21 M22 M23 M24 D24\n"
                                 "LD X2\nMC_CAMIN K0 K1 K1 M10 M11 M12 D6\nEND";

// Fills the one placeholder, the K operand. The other operands stay as they are, so the parameters
// g_RotaryCutCycle gets in the test below must match those in the text.
QString RotaryCutProgram(const char* k = "1.000000")
{
    return QString::fromLatin1(kRotaryCutProgram).arg(QLatin1String(k));
}
}  // namespace

// The system block configures no cam, so the motion checked here comes from the table the cut
// instruction writes. The expected values come from the library's own cycle for the same
// parameters, not from figures worked out by hand.
TEST(CamRun, RotaryCutDrivesTheCoupledSlaveThroughItsCycle)
{
    Sim sim(RotaryCutProgram(), {{QStringLiteral("PLCAPP.SSC"), CamSysBlock(tagCamSettings{}, "NX60")}}, Build::Compiled, "NX60");
    ASSERT_EQ(sim.ctl->StartRun(), 1);
    // X4 goes on a scan before X2, so record 1 already holds the cut cycle when MC_CAMIN couples
    // by it.
    sim.Set(QStringLiteral("X0=1,X4=1"));
    sim.Scans(1);
    sim.Set(QStringLiteral("X2=1"));
    sim.Scans(1);
    ASSERT_EQ(sim.ctl->RunError(), 0);
    EXPECT_EQ(sim.Get(QStringLiteral("M22")), "1");  // Busy
    EXPECT_EQ(sim.Get(QStringLiteral("M21")), "0");
    EXPECT_EQ(sim.Get(QStringLiteral("M10")), "1");  // coupled
    const tagCutCycle cycle = g_RotaryCutCycle(200, 500, 100, 1, 1);
    const tagCutRatios ratios = g_CutCycleRatios(cycle);
    EXPECT_NEAR(sim.Get(QStringLiteral("D20:REAL")).toDouble(), ratios.dMax, 1e-3);
    EXPECT_NEAR(sim.Get(QStringLiteral("D22:REAL")).toDouble(), ratios.dMin, 1e-3);
    for (double master : {0.0, 25.0, 50.0, 100.0, 150.0, 175.0, 230.0, 399.0}) {
        HomeMaster(sim, master);
        // The cycle is 200 long, not 100 as in the three-point table: master 230 is position 30
        // and 399 is position 199, just before the cycle closes. The masters are not negative, so
        // a single fmod is enough.
        const double want = g_CamValueAt(cycle.points, std::fmod(master, 200.0)).dSlavePos;
        EXPECT_NEAR(sim.Get(QStringLiteral("SD602:DINT")).toDouble(), want, 1.0) << master;
    }
    // Busy holds as long as X4 is on; Done comes when it is released.
    sim.Set(QStringLiteral("X4=0"));
    sim.Scans(1);
    EXPECT_EQ(sim.Get(QStringLiteral("M22")), "0");
    EXPECT_EQ(sim.Get(QStringLiteral("M21")), "1");  // Done
}

// A refused cut does not stop the program: the run error stays 0, and the reason goes to D24 with
// the flag M24. The two chasing cut rows differ in one operand, 200.0 against 400.0, and the
// accepted one shows that the refusal comes from that value.
TEST(CamRun, CutInstructionsRefuseParametersWithoutACycle)
{
    const struct {
        const char* what;
        QString program;
        const char* errorId;
    } cases[] = {
        {"K 1.3", RotaryCutProgram("1.300000"), "2"},
        {"no such record", RotaryCutProgram().replace(QLatin1String("MC_ROTARYCUT K1"), QLatin1String("MC_ROTARYCUT K64")), "1"},
        {"chasing cut range not below the cut",
         QString::fromLatin1("LD X4\nMC_CHASINGCUT K1 0 200.0 100 100.0 1.0 200.0 K0 M20 D20 D22 M21 M22 M23 M24 D24\nEND"), "2"},
        {"chasing cut defaults", QString::fromLatin1("LD X4\nMC_CHASINGCUT K1 0 200.0 100 100.0 1.0 400.0 K0 M20 D20 D22 M21 M22 M23 M24 D24\nEND"),
         "0"},
    };
    for (const auto& c : cases) {
        Sim sim(c.program, {{QStringLiteral("PLCAPP.SSC"), CamSysBlock(tagCamSettings{}, "NX60")}}, Build::Compiled, "NX60");
        ASSERT_EQ(sim.ctl->StartRun(), 1) << c.what;
        sim.Set(QStringLiteral("X4=1"));
        sim.Scans(1);
        EXPECT_EQ(sim.ctl->RunError(), 0) << c.what;
        EXPECT_EQ(sim.Get(QStringLiteral("D24")), c.errorId) << c.what;
        // Both sides are wrapped in QLatin1String to compare the text; a plain == on two char
        // pointers would compare addresses. Error and Busy are opposites here: a refused
        // instruction sets M24 and leaves M22 off.
        EXPECT_EQ(sim.Get(QStringLiteral("M24")), QLatin1String(c.errorId) == QLatin1String("0") ? "0" : "1") << c.what;
        EXPECT_EQ(sim.Get(QStringLiteral("M22")), QLatin1String(c.errorId) == QLatin1String("0") ? "1" : "0") << c.what;
    }
}
