// The nxsim program over TCP loopback and over a pty: run/stop, state reports, the run
// switch, and a controller that dies in the middle of a transfer.
#include "simfixture.h"
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <csignal>

namespace {
enum class Link { Tcp, Pty };

class NxSimProcessTest : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override
    {
        const QStringList args = GetParam() == Link::Tcp
                                     ? QStringList{"--model", "NX20", "--tcp", "127.0.0.1:0"}
                                     : QStringList{"--model", "NX20", "--pty"};
        const QStringList lines = sim.Start(args, 1);
        ASSERT_EQ(lines.size(), 1);
        const QString where = lines[0].section(QLatin1Char(' '), 2);
        if (GetParam() == Link::Tcp)
            UseTcp(static_cast<quint16>(where.section(QLatin1Char(':'), -1).toUInt()));
        else
            UsePty(where);
        CCommunicater::SetResponseTimeout(1500);
    }
    void TearDown() override
    {
        CCommunicater::Destroy();
        sim.Kill();
    }
    CNxSimProcess sim;
};
}

TEST_P(NxSimProcessTest, RunAndStopAreReportedBlockingAndAsynchronously)
{
    CRecorderWnd wnd;
    EnumGCMState st = emGCMStateRun;
    ASSERT_EQ(CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(st, emGCMStateStop);

    tagGCMInfo info;
    ASSERT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(info.wModelCode, 50);  // NX20

    EXPECT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(st, emGCMStateRun);
    EXPECT_EQ(CCommunicater::GetGCMState(nullptr, wnd.GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground), 1);
    ASSERT_TRUE(wnd.WaitCount(WM_PLC_STATE, 1));
    EXPECT_EQ(wnd.Last(WM_PLC_STATE)->wParam, 1u);
    EXPECT_EQ(wnd.Last(WM_PLC_STATE)->lParam, 1);

    EXPECT_EQ(CCommunicater::SingleCommand(emCmdStop, wnd.GetSafeHwnd(), emExecuteAsync, emCommandLevelNormal), 1);
    ASSERT_TRUE(wnd.WaitCount(WM_COMM_RESULT, 1));
    EXPECT_EQ(wnd.Last(WM_COMM_RESULT)->wParam, 1u);
    EXPECT_EQ(wnd.Last(WM_COMM_RESULT)->lParam, emCmdStop);
    CCommunicater::GetGCMState(nullptr, wnd.GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground);
    ASSERT_TRUE(wnd.WaitCount(WM_PLC_STATE, 2));
    EXPECT_EQ(wnd.Last(WM_PLC_STATE)->lParam, 0);

    // With the run switch OFF the controller refuses to run.
    sim.Command("switch off");
    ASSERT_TRUE(testutil::WaitFor([] {
        return CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal) == 7;
    }));
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 7);
    ASSERT_EQ(CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(st, emGCMStateStop);
}

TEST_P(NxSimProcessTest, KilledControllerEndsTheTransferWithAFailureInTime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("PLCAPP.UCD");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100 * 1024, 'u'));
    f.close();
    sim.Command("fault delay 5");  // about two seconds for the whole file
    CRecorderWnd wnd;
    ASSERT_EQ(CCommunicater::Download(path, emCmdDownloadUCode, wnd.GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground), 1);
    ASSERT_TRUE(wnd.WaitCount(WM_TRANSFER_PROGRESS, 5));
    QElapsedTimer t;
    t.start();
    sim.Kill();
    ASSERT_TRUE(wnd.WaitCount(WM_TRANSFER_FILE_DONE, 1, 5000));
    EXPECT_LT(t.elapsed(), 1500 + 1000);  // within the response time-out
    EXPECT_EQ(wnd.Count(WM_TRANSFER_FILE_DONE), 1);
    EXPECT_NE(wnd.Last(WM_TRANSFER_FILE_DONE)->wParam, 1u);
    // The library is still usable and reports the dead link instead of hanging.
    EnumGCMState st;
    const long r = CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal);
    EXPECT_TRUE(r == 3 || r == 4) << r;
}

INSTANTIATE_TEST_SUITE_P(Links, NxSimProcessTest, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto& info) { return info.param == Link::Tcp ? "Tcp" : "Pty"; });

TEST(NxSimProgram, RefusesRemoteAddressesUnlessAllowed)
{
    QProcess p;
    p.start(QStringLiteral(QUILLET_BIN_DIR) + QStringLiteral("/nxsim"), {"--tcp", "0.0.0.0:0"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains("--allow-remote"));
}
