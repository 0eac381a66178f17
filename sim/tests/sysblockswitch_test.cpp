// Two switches of the downloaded system block the controller itself acts on: the input point
// whose rising edge puts a stopped controller into RUN (with the run switch on), and the advanced
// setting that forbids formatting the controller, which then refuses the format and keeps its
// program.
#include "execfixture.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/testing/testutil.h"
#include "sim/tests/linkvalues.h"
#include "sim/tests/nxsimprocess.h"
#include "simfixture.h"
#include <QTemporaryDir>

// Named, not anonymous: the test program is built in batches of several sources.
namespace sysblockswitch {

// PLCAPP.SSC of an NX40 with the run input word (one bit per point of X0-X17) and the
// advanced settings' byte (bit 4: formatting forbidden), as a download stores it.
QByteArray SwitchesSysBlock(std::uint16_t runInput, std::uint8_t advanced)
{
    tagSysBlockInfo info;
    info.SetU16(tagSysBlockInfo::nRunInputWord, runInput);
    info.SetU8(tagSysBlockInfo::nAdvancedFlags, advanced);
    CRawImage raw(ucode::emSSC);
    raw.m_nModel = 80;
    raw.m_body = info.GetDownloadImage();
    return raw.Encode();
}

const char kCounting[] = "LD SM0\nINC D0\nEND";

// Every tick of a controller in the test's thread, from STOP: the inputs set, the run switch, a
// STOP command, then one tick; RUN follows only a rising edge of the input the system block
// names while the controller is stopped with its switch on.
TEST(SysBlockSwitches, TheRunInputsRisingEdgeRunsAStoppedController)
{
    struct Tick {
        const char* set;     // element values before the tick ("" none)
        bool switchOn = true;
        bool stop = false;   // a STOP command before the tick
        bool running;        // after it
    };
    const struct {
        const char* what;
        std::uint16_t word;
        std::vector<Tick> ticks;
    } cases[] = {
        {"X3 rises", 0x0008, {{"", true, false, false}, {"X3=1", true, false, true}}},
        {"another input rises", 0x0008, {{"X2=1,X4=1,X0=1", true, false, false}}},
        {"no run input", 0x0000, {{"X0=1,X3=1", true, false, false}}},
        {"X10 is bit 8", 0x0100, {{"X7=1", true, false, false}, {"X10=1", true, false, true}}},
        {"of several bits the highest", 0x0009, {{"X0=1", true, false, false}, {"X3=1", true, false, true}}},
        {"the run switch off", 0x0008, {{"X3=1", false, false, false}, {"X3=0", true, false, false}, {"X3=1", true, false, true}}},
        {"held on through STOP: no edge", 0x0008,
         {{"X3=1", true, false, true}, {"", true, true, false}, {"", true, false, false}, {"X3=0", true, false, false},
          {"X3=1", true, false, true}}},
        {"on before the download named it", 0x0008, {{"", true, false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool onBefore = QByteArray(c.what).startsWith("on before");
        Sim sim(QString::fromLatin1(kCounting));
        if (onBefore)
            sim.Set(QStringLiteral("X3=1"));
        sim.ctl->StoreFiles({{QStringLiteral("PLCAPP.SSC"), SwitchesSysBlock(c.word, 0)}});
        ASSERT_TRUE(sim.ctl->HasProgram());
        sim.ctl->Tick();
        ASSERT_FALSE(sim.ctl->IsRunning());
        int n = 0;
        for (const Tick& t : c.ticks) {
            SCOPED_TRACE(n++);
            sim.Set(QString::fromLatin1(t.set));
            sim.ctl->SetRunSwitch(t.switchOn);
            if (t.stop)
                sim.ctl->StopRun();
            sim.ctl->Tick();
            EXPECT_EQ(sim.ctl->IsRunning(), t.running);
        }
    }
}

struct SwitchesOnSim : ::testing::Test {
    CNxSimProcess sim;
    QTemporaryDir dir;
    void SetUp() override { ASSERT_TRUE(g_StartSimOnTcp(sim, "NX40")); }
    void TearDown() override
    {
        CCommunicater::Destroy();
        sim.Kill();
    }
    // Downloads the program and, unless empty, the system block, as the download command does.
    void Download(const QByteArray& sysBlock, const char* program = kCounting)
    {
        QString why;
        const auto files = simcmp::Compile(QString::fromLatin1(program), QStringLiteral("NX40"), &why);
        ASSERT_FALSE(files.empty()) << why.toStdString();
        if (!sysBlock.isEmpty()) {
            ASSERT_EQ(CCommunicater::Download(WriteFile(dir, QStringLiteral("PLCAPP.SSC"), sysBlock), emCmdDownloadSysBlock, 0,
                                              emExecuteBlock, emCommandLevelNormal),
                      1);
        }
        ASSERT_EQ(CCommunicater::Download(WriteFile(dir, QStringLiteral("PLCAPP.UCD"), files.at(QStringLiteral("PLCAPP.UCD"))),
                                          emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelNormal),
                  1);
    }
    static tagGCMInfo Info()
    {
        tagGCMInfo info;
        EXPECT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
        return info;
    }
    static bool Runs()
    {
        return testutil::WaitFor([] { return Info().wRunState == 1; });
    }
};

// PLC → format on a controller whose downloaded system block forbids it is refused (the refusal
// that names the system block as its cause), and the controller keeps its program and runs it; the same
// controller with a system block that allows it, or none, is formatted.
TEST_F(SwitchesOnSim, AFormatTheSystemBlockForbidsIsRefusedAndTheProgramStays)
{
    const struct {
        const char* what;
        QByteArray sysBlock;
        int result;
    } cases[] = {
        {"forbidden", SwitchesSysBlock(0, 0x10), 17},
        {"forbidden with every other setting", SwitchesSysBlock(0x0008, 0x1D), 17},
        {"every other setting", SwitchesSysBlock(0, 0x0D), 1},
        {"no system block", QByteArray(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Afresh: the default configuration (which allows the format), then formatted.
        ASSERT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
        ASSERT_EQ(CCommunicater::SingleCommand(emCmdDefaultConfig, 0, emExecuteBlock, emCommandLevelNormal), 1);
        ASSERT_EQ(CCommunicater::SingleCommand(emCmdFormat, 0, emExecuteBlock, emCommandLevelNormal), 1);
        ASSERT_NO_FATAL_FAILURE(Download(c.sysBlock));
        const std::uint32_t program = Info().dwUCodeSize;
        ASSERT_GT(program, 0u);
        EXPECT_EQ(CCommunicater::SingleCommand(emCmdFormat, 0, emExecuteBlock, emCommandLevelNormal), c.result);
        if (c.result == 1) {
            EXPECT_EQ(Info().dwUCodeSize, 0u);
            continue;
        }
        EXPECT_EQ(Info().dwUCodeSize, program);
        ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
        EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("D0", emGCMDataInt).toInt() > 0; }));
    }
}

// The system block names X3: written on over the link, it puts the stopped controller into
// RUN; after a STOP it does so again once it went off (as the running program saw, M100) and on.
TEST_F(SwitchesOnSim, TheRunInputsRisingEdgeRunsTheStoppedController)
{
    ASSERT_NO_FATAL_FAILURE(Download(SwitchesSysBlock(0x0008, 0), "LD SM0\nINC D0\nLD X3\nOUT M100\nEND"));
    ASSERT_EQ(Info().wRunState, 0);
    ASSERT_TRUE(simlink::WriteBit("X3", true));
    EXPECT_TRUE(Runs());
    EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("D0", emGCMDataInt).toInt() > 0; }));

    ASSERT_TRUE(simlink::WriteBit("X3", false));
    ASSERT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("M100", emGCMDataBool) == QLatin1String("OFF"); }));
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(Info().wRunState, 0);
    ASSERT_TRUE(simlink::WriteBit("X3", true));
    EXPECT_TRUE(Runs()) << "again after a STOP";
}

}  // namespace sysblockswitch
