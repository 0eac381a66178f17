// nxsim started as a program and pushed past its bounds: a flood of faults, idle connections
// holding every place of the link, numbers that would overflow a delay, a standard-input line
// over the limit and a standard output nobody reads. Each case waits for a condition, never for a
// time.
#include "cmpfixture.h"
#include "rawclient.h"
#include "sim/tests/linkvalues.h"
#include "simfixture.h"
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace tavrin;
using namespace rawlink;

namespace {
bool Said(CNxSimProcess& sim, const QString& text)
{
    for (const QString& l : sim.Output())
        if (l.contains(text))
            return true;
    return false;
}
}  // namespace

TEST(NxSimBounds, AFloodOfFaultsKeepsTheNewestAndTheEnvironmentStillReadsThem)
{
    CNxSimProcess sim;
    const quint16 port = StartTcp(sim);
    ASSERT_NE(port, 0);
    // 5 000 faults, as a bus that is unplugged again and again raises them: far more than one
    // answer of 22 bytes a fault could carry.
    constexpr int kRaised = 5000;
    QByteArray lines;
    for (int i = 0; i < kRaised; ++i)
        lines += "error " + QByteArray::number(1000 + i) + " " + QByteArray::number(i) + '\n';
    ASSERT_TRUE(sim.CommandAndWait(lines.chopped(1), 60000));
    ASSERT_TRUE(sim.CommandAndWait("faults"));
    const int kept = int(CNxController::kNxMaxFaults);
    EXPECT_TRUE(Said(sim, QStringLiteral("faults current %1 dropped %2 history %1").arg(kept).arg(kRaised - kept)));

    UseTcp(port);
    QVector<tagErrorInfo> current, history;
    ASSERT_EQ(CCommunicater::GetPlcErrorInfo(emCmdErrorCurrent, &current, emExecuteBlock, emCommandLevelNormal), kResOk);
    ASSERT_EQ(CCommunicater::GetPlcErrorInfo(emCmdErrorHistory, &history, emExecuteBlock, emCommandLevelNormal), kResOk);
    ASSERT_EQ(current.size(), kept);
    ASSERT_EQ(history.size(), kept);
    // The newest are kept, oldest first.
    EXPECT_EQ(current.front().wCode, 1000 + kRaised - kept);
    EXPECT_EQ(current.back().wCode, 1000 + kRaised - 1);
    EXPECT_EQ(current.back().nStep, kRaised - 1);
    // Clearing the current faults starts the count of dropped ones again.
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdClearPlcError, 0, emExecuteBlock, emCommandLevelNormal), kResOk);
    ASSERT_TRUE(sim.CommandAndWait("faults"));
    EXPECT_TRUE(Said(sim, QStringLiteral("faults current 0 dropped 0 history %1").arg(kept)));
    CCommunicater::Destroy();
}

TEST(NxSimBounds, IdleConnectionsGiveTheirPlaceToTheEnvironment)
{
    CNxSimProcess sim;
    // A time-out far beyond the test: the environment must not wait for it.
    const quint16 port = StartTcp(sim, QStringLiteral("NX40"), {"--link-idle-timeout", "3600"});
    ASSERT_NE(port, 0);
    RaiseOwnDescriptorLimit(512);
    // Every place taken: one working session, the rest connections that never send a byte.
    CRawClient working = CRawClient::Connect(port);
    ASSERT_EQ(Exchange(working, Request(kCmdGetState)).status, kResOk);
    std::vector<CRawClient> idle;
    for (int i = 1; i < CNxServer::kMaxConnections; ++i) {
        idle.push_back(CRawClient::Connect(port));
        ASSERT_TRUE(idle.back().IsOpen());
    }
    ASSERT_TRUE(sim.CommandAndWait("sync idle"));

    UseTcp(port);
    tagGCMInfo info;
    EXPECT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), kResOk);
    // The oldest idle connection gave way, answered "busy"; the working one kept its place.
    bool closed = false;
    const std::vector<Frame> toOldest = Decode(idle.front().Read(kTestAnswerTimeoutMs, &closed));
    EXPECT_TRUE(closed);
    ASSERT_EQ(toOldest.size(), 1u);
    EXPECT_EQ(toOldest.front().status, kResBusy);
    EXPECT_EQ(Exchange(working, Request(kCmdGetState, {}, 2)).status, kResOk);

    // Once every place is held by a working session, a newcomer is the one turned away.
    for (std::size_t i = 1; i < idle.size(); ++i)
        ASSERT_EQ(Exchange(idle[i], Request(kCmdGetState)).status, kResOk) << "client " << i;
    CRawClient late = CRawClient::Connect(port);
    closed = false;
    const std::vector<Frame> toLate = Decode(late.Read(kTestAnswerTimeoutMs, &closed));
    EXPECT_TRUE(closed);
    ASSERT_EQ(toLate.size(), 1u);
    EXPECT_EQ(toLate.front().status, kResBusy);
    EXPECT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), kResOk);
    CCommunicater::Destroy();
}

TEST(NxSimBounds, ConnectionsThatFallSilentAreClosedAfterTheIdleTimeOut)
{
    CNxSimProcess sim;
    const quint16 port = StartTcp(sim, QStringLiteral("NX40"), {"--link-idle-timeout", "1"});
    ASSERT_NE(port, 0);
    UseTcp(port);
    tagGCMInfo info;
    ASSERT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), kResOk);
    CRawClient silent = CRawClient::Connect(port);
    CRawClient worked = CRawClient::Connect(port);
    ASSERT_EQ(Exchange(worked, Request(kCmdGetState)).status, kResOk);
    for (CRawClient* c : {&silent, &worked}) {
        bool closed = false;
        EXPECT_TRUE(testutil::WaitFor(
            [&] {
                c->Read(100, &closed);
                return closed;
            },
            20000));
    }
    ASSERT_TRUE(testutil::WaitFor([&] { return sim.Output().filter(QStringLiteral("closed: idle for 1 s")).size() >= 3; }, 20000));
    CRawClient next = CRawClient::Connect(port);
    EXPECT_EQ(Exchange(next, Request(kCmdGetState)).status, kResOk);
    // The environment's own connection was closed as well: its next request opens a new one
    // instead of failing.
    EXPECT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), kResOk);
    CCommunicater::Destroy();
}

TEST(NxSimBounds, SessionsThatDripBytesWithoutARequestAreClosedAfterTheIdleTimeOut)
{
    CNxSimProcess sim;
    const quint16 port = StartTcp(sim, QStringLiteral("NX40"), {"--link-idle-timeout", "5"});
    ASSERT_NE(port, 0);
    RaiseOwnDescriptorLimit(512);
    // Every place held by a session that sent one request and from then on only a byte now and
    // then, well within the idle time-out: the start of a frame that never completes.
    std::mutex lock;
    std::vector<CRawClient> drips;
    std::atomic<bool> stop{false};
    std::thread dripper([&] {
        while (!stop) {
            {
                const std::lock_guard hold(lock);
                for (CRawClient& c : drips) {
                    c.Send(QByteArray(1, char(kMagic0)), 0);
                    c.Read(0);
                }
            }
            QThread::msleep(300);
        }
    });
    for (int i = 0; i < CNxServer::kMaxConnections; ++i) {
        CRawClient c = CRawClient::Connect(port);
        ASSERT_EQ(Exchange(c, Request(kCmdGetState)).status, kResOk) << "client " << i;
        const std::lock_guard hold(lock);
        drips.push_back(std::move(c));
    }

    // The environment gets in once the idle time-out has closed them, while they go on dripping.
    UseTcp(port);
    tagGCMInfo info;
    EXPECT_TRUE(testutil::WaitFor([&] { return CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal) == kResOk; }, 120000));
    EXPECT_TRUE(testutil::WaitFor(
        [&] { return sim.Output().filter(QStringLiteral("closed: idle for 5 s")).size() >= CNxServer::kMaxConnections; }, 60000));
    stop = true;
    dripper.join();
    CCommunicater::Destroy();
}

TEST(NxSimBounds, NumbersThatWouldOverflowAreRefusedWhereTheyAreRead)
{
    struct Case {
        QStringList args;
        const char* said;
    };
    const Case cases[] = {
        {{"--pty", "--pty-baud", "9600", "--pty-turnaround", "2147483647"}, "bad --pty-turnaround value 2147483647 (0 to 60000 ms)"},
        {{"--pty", "--pty-baud", "99999999999"}, "bad --pty-baud value 99999999999"},
        {{"--pty", "--pty-baud", "10"}, "bad --pty-baud value 10 (0, or 300 to 4000000 baud)"},
        {{"--tcp", "127.0.0.1:0", "--link-idle-timeout", "0"}, "bad --link-idle-timeout value 0 (1 to 86400 s)"},
        {{"--tcp", "127.0.0.1:0", "--link-idle-timeout", "9223372036854775808"}, "bad --link-idle-timeout value"},
        {{"--tcp", "127.0.0.1:0", "--modbus-partial-timeout", "0"}, "bad --modbus-partial-timeout value 0 (0.1 to 86400 s)"},
        {{"--tcp", "127.0.0.1:0", "--modbus-idle-timeout", "nan"}, "bad --modbus-idle-timeout value nan (0.1 to 86400 s)"},
    };
    for (const Case& c : cases) {
        CNxSimProcess sim;
        sim.Start(c.args, 1);
        EXPECT_EQ(sim.WaitExit(20000), 2) << c.said;
        EXPECT_TRUE(Said(sim, QString::fromLatin1(c.said))) << c.said << "\n" << sim.Output().join(u'\n').toStdString();
    }

    // On standard input, a delay that would overflow the paced line's arithmetic is refused
    // whole; the controller keeps answering at once.
    CNxSimProcess sim;
    const QStringList lines = sim.Start({"--pty", "--pty-baud", "115200"}, 1);
    ASSERT_EQ(lines.size(), 1);
    ASSERT_TRUE(sim.CommandAndWait("fault delay 2147483647"));
    EXPECT_TRUE(Said(sim, QStringLiteral("bad fault command: fault delay 2147483647 (0 to 600000 ms)")));
    ASSERT_TRUE(sim.CommandAndWait("fault drop 99999999999"));
    EXPECT_TRUE(Said(sim, QStringLiteral("bad fault command: fault drop 99999999999 (0 to 1000000)")));
    ASSERT_TRUE(sim.CommandAndWait("fault delay 0"));
    UsePty(lines[0].section(u' ', 2));
    EnumGCMState state;
    EXPECT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), kResOk);
    CCommunicater::Destroy();
}

TEST(NxSimBounds, AnInputLineOverTheLimitIsDiscardedWhole)
{
    CNxSimProcess sim;
    ASSERT_NE(StartTcp(sim), 0);
    // 10 000 bytes; read in pieces, a tail that begins with "quit" would end the simulator if
    // any part of the line were run.
    QByteArray line = "sync head ";
    line += QByteArray(9216 - line.size(), 'X');
    line += "quit ";
    line += QByteArray(10000 - line.size(), 'Y');
    ASSERT_EQ(line.size(), 10000);
    ASSERT_TRUE(sim.CommandAndWait(line));
    EXPECT_TRUE(Said(sim, QStringLiteral("standard input line of 10000 bytes discarded (at most 4096)")));
    EXPECT_FALSE(Said(sim, QStringLiteral("sync head")));
    EXPECT_FALSE(Said(sim, QStringLiteral("unknown command")));
    // Still running, and the next line is read as it comes.
    ASSERT_TRUE(sim.CommandAndWait("loads"));
    EXPECT_TRUE(Said(sim, QStringLiteral("loads ")));
    EXPECT_EQ(sim.WaitExit(0), -1);
}

// Standard output goes to a pipe nobody reads (a paused terminal, a driving program busy
// elsewhere) and fills many times over: the controller's link still answers, and every line is
// there once the reader comes back.
TEST(NxSimBounds, OutputNobodyReadsHoldsUpNeitherTheControllerNorItsLink)
{
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    CNxSimProcess sim;
    const int w = out[1];
    sim.SetChildSetup([w] { ::dup2(w, STDOUT_FILENO); });
    sim.Start({"--model", "NX40", "--tcp", "127.0.0.1:0"}, 0);
    ::close(out[1]);
    QByteArray got;
    const auto readSome = [&](int waitMs) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return false;
        char buf[65536];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n > 0)
            got.append(buf, n);
        return n > 0;
    };
    ASSERT_TRUE(testutil::WaitFor([&] { return readSome(100) && got.contains('\n'); }));
    const QByteArray listening = got.left(got.indexOf('\n'));
    ASSERT_TRUE(listening.startsWith("listening tcp 127.0.0.1:")) << listening.constData();
    g_PointLinkAtTcp(quint16(listening.mid(listening.lastIndexOf(':') + 1).toUInt()));
    // A program that counts its scans in D0, running.
    QTemporaryDir dir;
    QString why;
    const auto files = simcmp::Compile(QStringLiteral("LD SM0\nINC D0\nEND"), QStringLiteral("NX40"), &why);
    ASSERT_FALSE(files.empty()) << why.toStdString();
    QFile ucd(dir.filePath(QStringLiteral("PLCAPP.UCD")));
    ASSERT_TRUE(ucd.open(QIODevice::WriteOnly) && ucd.write(files.at(QStringLiteral("PLCAPP.UCD"))) > 0);
    ucd.close();
    ASSERT_EQ(CCommunicater::Download(ucd.fileName(), emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    // Unknown commands of 4 000 characters: each is said back whole, 256 KiB in all.
    QByteArray commands;
    for (int i = 0; i < 64; ++i)
        commands += QByteArray("cmd") + QByteArray::number(i).rightJustified(2, '0') + ' ' + QByteArray(3994, 'x') + '\n';
    sim.Command(commands);
    // The controller goes on scanning and its link answers.
    const int before = simlink::WatchValue("D0", emGCMDataInt).toInt();
    EXPECT_TRUE(testutil::WaitFor([&] { return simlink::WatchValue("D0", emGCMDataInt).toInt() > before + 10; }, 20000));
    CCommunicater::Destroy();
    ASSERT_TRUE(testutil::WaitFor([&] {
        while (readSome(50)) {
        }
        return got.count("unknown command: ") == 64;
    }));
    // In the order said.
    qsizetype at = 0;
    for (int i = 0; i < 64 && at >= 0; ++i) {
        at = got.indexOf("unknown command: cmd" + QByteArray::number(i).rightJustified(2, '0') + ' ', at);
        EXPECT_GE(at, 0) << i;
    }
    ::close(out[0]);
}
