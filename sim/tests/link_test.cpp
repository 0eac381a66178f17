// The nxsim program over TCP loopback and over a pty: run/stop, state reports, the run
// switch, and a controller that dies in the middle of a transfer.
#include "cmpfixture.h"
#include "simfixture.h"
#include "sim/tests/linkvalues.h"
#include "extlib/gorlen/ucodecrypt.h"
#include <QTemporaryDir>
#include <csignal>
#include "platform/testing/named.h"
#include "platform/testing/testpaths.h"

namespace {
enum class Link { Tcp, Pty };

class NxSimProcessTest : public ::testing::TestWithParam<testutil::Named<Link>> {
protected:
    void SetUp() override
    {
        const QStringList args = GetParam().value == Link::Tcp
                                     ? QStringList{"--model", "NX20", "--tcp", "127.0.0.1:0"}
                                     : QStringList{"--model", "NX20", "--pty"};
        const QStringList lines = sim.Start(args, 1);
        ASSERT_EQ(lines.size(), 1);
        const QString where = lines[0].section(QLatin1Char(' '), 2);
        if (GetParam().value == Link::Tcp)
            UseTcp(static_cast<quint16>(where.section(QLatin1Char(':'), -1).toUInt()));
        else
            UsePty(where);
        CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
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
    EXPECT_EQ(info.wCapacity, 16);   // the 16384 steps of its description, as the compiler counts them

    EXPECT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 2) << "nothing to run";
    DownloadSmallProgram(QStringLiteral("NX20"));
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
    // The answer to the sixth block waits: the transfer is under way, and cannot have ended
    // when the controller dies, however the threads are scheduled.
    ASSERT_TRUE(sim.CommandAndWait("fault hold-block 5"));
    CRecorderWnd wnd;
    ASSERT_EQ(CCommunicater::Download(path, emCmdDownloadUCode, wnd.GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground), 1);
    ASSERT_TRUE(wnd.WaitCount(WM_TRANSFER_PROGRESS, 5));
    // The transfer ends on the dead link instead of waiting for the rest of the file.
    sim.Kill();
    ASSERT_TRUE(wnd.WaitCount(WM_TRANSFER_FILE_DONE, 1, 60000));
    EXPECT_EQ(wnd.Count(WM_TRANSFER_FILE_DONE), 1);
    EXPECT_NE(wnd.Last(WM_TRANSFER_FILE_DONE)->wParam, 1u);
    // The library is still usable and reports the dead link instead of hanging.
    EnumGCMState st;
    const long r = CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal);
    EXPECT_TRUE(r == 3 || r == 4) << r;
}

namespace {

using simlink::WriteBit;

const char* const kLatch = "LD X0\nOR Y0\nANI X1\nOUT Y0\nEND";

// PLCAPP.UCD of the source, compiled for the model.
QByteArray Code(const QString& source, const char* model)
{
    QString why;
    const std::map<QString, QByteArray> files = simcmp::Compile(source, QString::fromLatin1(model), &why);
    EXPECT_FALSE(files.empty()) << why.toStdString();
    return files.empty() ? QByteArray() : files.at(QStringLiteral("PLCAPP.UCD"));
}
}

TEST_P(NxSimProcessTest, DownloadedProgramTurnsWrittenInputsIntoOutputs)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("PLCAPP.UCD"), Code(QString::fromLatin1(kLatch), "NX20"));
    ASSERT_EQ(CCommunicater::Download(path, emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(simlink::WatchValue("Y0", emGCMDataBool), "OFF");
    ASSERT_TRUE(WriteBit("X0", true));
    EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("Y0", emGCMDataBool) == "ON"; }));
    ASSERT_TRUE(WriteBit("X0", false));
    EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("SD30", emGCMDataInt).toInt() > 0; }));
    EXPECT_EQ(simlink::WatchValue("Y0", emGCMDataBool), "ON");  // the latch holds
    ASSERT_TRUE(WriteBit("X1", true));
    EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("Y0", emGCMDataBool) == "OFF"; }));

    // A run error stops the program; the fault reads show its code and step.
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
    WriteFile(dir, QStringLiteral("PLCAPP.UCD"), Code(QStringLiteral("LD X2\nDIV K1 D0 D2\nEND"), "NX20"));
    ASSERT_EQ(CCommunicater::Download(path, emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_TRUE(WriteBit("X2", true));
    EnumGCMState st = emGCMStateRun;
    EXPECT_TRUE(testutil::WaitFor([&] {
        return CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal) == 1 && st != emGCMStateRun;
    }));
    QVector<tagErrorInfo> faults;
    ASSERT_EQ(CCommunicater::GetPlcErrorInfo(emCmdErrorCurrent, &faults, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_FALSE(faults.isEmpty());
    EXPECT_EQ(faults[0].wCode, 103);
    EXPECT_EQ(faults[0].nStep, 2);
    EXPECT_EQ(simlink::WatchValue("SD20", emGCMDataInt), "103");
}

INSTANTIATE_TEST_SUITE_P(Links, NxSimProcessTest,
                         ::testing::Values(testutil::Named<Link>{"Tcp", Link::Tcp}, testutil::Named<Link>{"Pty", Link::Pty}));

TEST(NxSimProgram, RefusesRemoteAddressesUnlessAllowed)
{
    QProcess p;
    p.start(g_TestBinDir() + QStringLiteral("/nxsim"), {"--tcp", "0.0.0.0:0"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains("--allow-remote"));
}

namespace {
// nxsim's batch mode on a folder of download files: its exit code and printed lines.
int RunBatch(const QStringList& args, QStringList& lines)
{
    QProcess p;
    p.start(g_TestBinDir() + QStringLiteral("/nxsim"), args);
    if (!p.waitForFinished(30000))
        return -1;
    lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return p.exitCode();
}
}

TEST(NxSimProgram, BatchModeRunsAFolderOfDownloadFilesAndPrintsElements)
{
    QTemporaryDir dir;
    // The release folder keeps the code masked; the batch mode reads either form.
    WriteFile(dir, QStringLiteral("PLCAPP.UCD"),
              CUCodeCrypt::Encrypt(Code(QStringLiteral("LD X0\nOR Y0\nANI X1\nOUT Y0\nLD SM0\nTMR T200 K5\n"
                                                        "ADD D10 K1 D0\nLD X2\nDIV D0 D1 D2\nEND"),
                                        "NX40")));
    QStringList lines;
    EXPECT_EQ(RunBatch({"--model", "NX40", "--load", dir.path(), "--run", "--scans", "10", "--sim-time", "--set",
                        "X0=1,D10=5", "--print", "Y0,D0,T200,T200:BOOL"},
                       lines),
              0);
    EXPECT_EQ(lines, (QStringList{"Y0=1", "D0=6", "T200=9", "T200:BOOL=1"}));
    // A run error stops the program: exit 3 with the code and its step.
    EXPECT_EQ(RunBatch({"--model", "NX40", "--load", dir.path(), "--run", "--scans", "10", "--sim-time", "--set", "X2=1",
                        "--print", "D0"},
                       lines),
              3);
    EXPECT_EQ(lines, (QStringList{"D0=1", "run error 103 at step 19"}));
    // Bad arguments and folders say what is wrong.
    for (const QStringList& args : {QStringList{"--model", "NX40", "--load", dir.path(), "--print", "Q9"},
                                    QStringList{"--model", "NX40", "--load", dir.path(), "--set", "D0"},
                                    QStringList{"--model", "NX40", "--load", dir.filePath("none")}})
        EXPECT_EQ(RunBatch(args, lines), 2) << args.join(' ').toStdString();
}
