// A program whose scan never ends (its loop refreshes the watchdog) in the nxsim program: the
// link keeps answering, STOP ends the scan, a termination signal ends nxsim with its state
// saved; a standard-input fault code beyond 16 bits is refused.
#include "cmpfixture.h"
#include "platform/core/fileio.h"
#include "platform/testing/testutil.h"
#include "sim/memory/nxmemory.h"
#include "sim/state/nxstatefile.h"
#include "sim/tests/linkvalues.h"
#include "simfixture.h"
#include <QTemporaryDir>

TEST(NxSimEndlessScan, TheLinkAnswersAndStopAndTerminationEndTheScan)
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("nx.state"));
    CNxSimProcess sim;
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX40", {"--state", state}));
    QString why;
    const auto files = simcmp::Compile(QStringLiteral("LBL K1\nLD SM0\nWDT\nINC D0\nCJ K1\nEND"), QStringLiteral("NX40"), &why);
    ASSERT_FALSE(files.empty()) << why.toStdString();
    const QString ucd = WriteFile(dir, QStringLiteral("PLCAPP.UCD"), files.at(QStringLiteral("PLCAPP.UCD")));
    ASSERT_EQ(CCommunicater::Download(ucd, emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);

    // Inside the one scan the loop counts on, and every read is answered.
    const int first = simlink::WatchValue("D0", emGCMDataInt).toInt();
    EXPECT_TRUE(testutil::WaitFor([&] { return simlink::WatchValue("D0", emGCMDataInt).toInt() != first; }));
    tagGCMInfo info;
    ASSERT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(info.wRunState, 1);
    ASSERT_TRUE(simlink::WriteValue("D100", emGCMDataInt, QStringLiteral("77")));
    EXPECT_EQ(simlink::WatchValue("D100", emGCMDataInt), "77");

    // STOP ends the scan without a fault: the loop no longer counts.
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EnumGCMState st = emGCMStateRun;
    EXPECT_TRUE(testutil::WaitFor(
        [&] { return CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal) == 1 && st == emGCMStateStop; }));
    const QString stopped = simlink::WatchValue("D0", emGCMDataInt);
    EXPECT_EQ(simlink::WatchValue("D0", emGCMDataInt), stopped);
    ASSERT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(info.wRunState, 0);
    EXPECT_EQ(info.wSysErrCode, 0);

    // Running again; a termination signal ends nxsim in the middle of the scan, state saved.
    ASSERT_TRUE(
        testutil::WaitFor([] { return CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal) == 1; }));
    // RUN clears D0 before the loop counts again: 0 is not yet a count of the new run.
    EXPECT_TRUE(testutil::WaitFor([&] {
        const QString now = simlink::WatchValue("D0", emGCMDataInt);
        return now != stopped && now.toInt() != 0;
    }));
    CCommunicater::Destroy();
    sim.Terminate();
    EXPECT_EQ(sim.WaitExit(20000), 0);
    QByteArray bytes;
    ASSERT_TRUE(g_ReadWholeFile(state, bytes, g_NxMaxStateFileSize()));
    CNxMemory memory;
    memory.Init(*g_FindNxModel(QStringLiteral("NX40")));
    NxStoredState sizes, saved;
    g_NxCopyAreas(memory, sizes);
    ASSERT_TRUE(g_DecodeNxState(bytes, QStringLiteral("NX40"), sizes, saved, &why)) << why.toStdString();
    EXPECT_EQ(saved.d[100], 77);
    EXPECT_NE(saved.d[0], 0);
}

TEST(NxSimEndlessScan, FaultCodesBeyondSixteenBitsAreRefused)
{
    CNxSimProcess sim;
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX20"));
    sim.Command("error 65536");
    sim.Command("error 12x");
    sim.Command("error 7 3");
    QVector<tagErrorInfo> faults;
    EXPECT_TRUE(testutil::WaitFor([&] {
        return CCommunicater::GetPlcErrorInfo(emCmdErrorCurrent, &faults, emExecuteBlock, emCommandLevelNormal) == 1 &&
               !faults.isEmpty();
    }));
    ASSERT_EQ(faults.size(), 1);
    EXPECT_EQ(faults[0].wCode, 7);
    EXPECT_EQ(faults[0].nStep, 3);
    EXPECT_EQ(sim.Output().filter(QStringLiteral("bad error command")).size(), 2);
    CCommunicater::Destroy();
}
