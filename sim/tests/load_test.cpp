// The simulator under greedy clients, started as a program: connections capped below the
// descriptor limit with a clean refusal, buffered transfer bytes bounded in total, partial
// frames timed from their first byte, and a pty client that never reads held back. Memory and
// processor time are read from /proc; every wait has its own deadline.
#include "extlib/tavrin/link.h"
#include "extlib/tavrin/protocol.h"
#include "extlib/tavrin/wirehelpers.h"
#include "rawclient.h"
#include "simfixture.h"
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tavrin;
using namespace rawlink;

namespace {
// Answers of the allocator's quarantine would hide what the simulator itself keeps.
void MeasureMemoryPlainly(CNxSimProcess& sim)
{
    sim.SetEnvironment(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("quarantine_size_mb=1:detect_leaks=0"));
}
}  // namespace

TEST(NxSimLoad, ConnectionsAreCappedBelowTheDescriptorLimitWithACleanRefusal)
{
    // 80 descriptors leave room for 32 clients (the rest is the program's own and refusals).
    constexpr int kServed = 32;
    constexpr int kClients = 600;
    CNxSimProcess sim;
    MeasureMemoryPlainly(sim);
    sim.SetChildSetup([] {
        const struct rlimit r = {80, 80};
        ::setrlimit(RLIMIT_NOFILE, &r);
    });
    const quint16 port = StartTcp(sim);
    ASSERT_NE(port, 0);
    RaiseOwnDescriptorLimit(kClients + 64);
    QThread::msleep(200);
    const long rssBefore = sim.RssKb();

    // Every client begins a frame that claims the largest payload and sends most of it.
    QByteArray partial = Request(kCmdWatchSet, Bytes(kMaxPayload, 0)).left(60000);
    std::vector<CRawClient> clients;
    for (int i = 0; i < kClients; ++i) {
        CRawClient c = CRawClient::Connect(port);
        ASSERT_TRUE(c.IsOpen()) << "client " << i << " could not connect";
        c.Send(partial, 200);  // a refused client may be gone already
        clients.push_back(std::move(c));
    }
    // Refused clients are answered "busy" (when they still listen) and closed at once.
    int open = kClients, busy = 0;
    std::vector<bool> closed(clients.size());
    testutil::WaitFor(
        [&] {
            for (std::size_t i = 0; i < clients.size(); ++i) {
                if (closed[i])
                    continue;
                bool gone = false;
                for (const Frame& f : Decode(clients[i].Read(0, &gone)))
                    busy += f.cmd == kCmdFrameError && f.status == kResBusy;
                closed[i] = gone;
                open -= gone;
            }
            return open <= kServed;
        },
        60000);
    EXPECT_EQ(open, kServed);
    EXPECT_GT(busy, 0);

    // Held at the cap, the simulator waits instead of spinning, and its memory stays small.
    const long cpu0 = sim.CpuTicks();
    QThread::msleep(1000);
    EXPECT_LT(sim.CpuTicks() - cpu0, sysconf(_SC_CLK_TCK) / 4) << "processor time in a second at the cap";
    EXPECT_LT(sim.RssKb() - rssBefore, 48 * 1024) << "KiB more than before the clients came";

    // When the clients are gone, a new one is served.
    clients.clear();
    Frame answer;
    QElapsedTimer t;
    t.start();
    while (answer.status != kResOk && t.elapsed() < kTestAnswerTimeoutMs) {
        CRawClient c = CRawClient::Connect(port);
        answer = Exchange(c, Request(kCmdGetState));
    }
    EXPECT_EQ(answer.cmd, kCmdGetState);
    EXPECT_EQ(answer.status, kResOk);
}

TEST(NxSimLoad, BufferedTransferBytesAreBoundedInTotal)
{
    // 32 MiB for all transfers: eight of these downloads at once.
    constexpr int kClients = 30;
    constexpr int kAccepted = 8;
    constexpr std::uint32_t kSize = 4u << 20;
    CNxSimProcess sim;
    MeasureMemoryPlainly(sim);
    const quint16 port = StartTcp(sim);
    ASSERT_NE(port, 0);
    QThread::msleep(200);
    const long rssBefore = sim.RssKb();

    PayloadWriter begin;
    begin.U16(emCmdDownloadUCode).U32(kSize).U32(0);
    const QByteArray beginRequest = Request(kCmdXferBegin, begin.Take());
    std::vector<CRawClient> clients, refused;
    for (int i = 0; i < kClients; ++i) {
        CRawClient c = CRawClient::Connect(port);
        ASSERT_TRUE(c.IsOpen());
        const Frame r = Exchange(c, beginRequest);
        ASSERT_TRUE(r.status == kResOk || r.status == kResBusy) << r.status;
        (r.status == kResOk ? clients : refused).push_back(std::move(c));
    }
    ASSERT_EQ(static_cast<int>(clients.size()), kAccepted);

    // Every accepted download gets all its blocks but the last.
    const std::uint32_t blocks = (kSize + kBlockSize - 1) / kBlockSize;
    QByteArray stream;
    for (std::uint32_t i = 0; i + 1 < blocks; ++i) {
        PayloadWriter b;
        b.U32(i).Raw(Bytes(kBlockSize, static_cast<std::uint8_t>(i)));
        stream += Request(kCmdXferBlock, b.Take(), static_cast<std::uint16_t>(i + 2));
    }
    const qsizetype answerBytes = static_cast<qsizetype>(blocks - 1) * static_cast<qsizetype>(kHeaderSize + kCrcSize);
    for (CRawClient& c : clients) {
        ASSERT_TRUE(c.Send(stream, 60000));
        qsizetype got = 0;
        QElapsedTimer t;
        t.start();
        while (got < answerBytes && t.elapsed() < 60000)
            got += c.Read(200).size();
        ASSERT_EQ(got, answerBytes) << "every block answered";
    }
    EXPECT_LT(sim.RssKb() - rssBefore, (32 + 24) * 1024) << "KiB more than before the transfers";

    // A client that leaves gives its bytes back: a refused one may begin now.
    clients.pop_back();
    Frame r;
    QElapsedTimer t;
    t.start();
    while (r.status != kResOk && t.elapsed() < kTestAnswerTimeoutMs)
        r = Exchange(refused.front(), beginRequest);
    EXPECT_EQ(r.status, kResOk);
}

TEST(NxSimLoad, PartialFrameTimeCountsFromItsFirstByte)
{
    CNxSimProcess sim;
    const quint16 port = StartTcp(sim);
    ASSERT_NE(port, 0);
    CRawClient c = CRawClient::Connect(port);
    ASSERT_TRUE(c.IsOpen());
    // A byte every 300 ms: the frame would be complete after five seconds, but its time is
    // up long before, whatever the bytes in between.
    const QByteArray frame = Request(kCmdGetState);
    std::vector<Frame> answers;
    int sent = 0;
    for (; sent < frame.size() && answers.empty(); ++sent) {
        ASSERT_TRUE(c.Send(frame.mid(sent, 1)));
        answers = Decode(c.Read(300));
    }
    ASSERT_FALSE(answers.empty()) << "no answer to the slow frame";
    EXPECT_LT(sent, frame.size());
    EXPECT_EQ(answers.front().cmd, kCmdFrameError);
    EXPECT_EQ(answers.front().status, kResBadFrame);
}

TEST(NxSimLoad, APtyClientThatNeverReadsKeepsTheSimulatorSmall)
{
    CNxSimProcess sim;
    MeasureMemoryPlainly(sim);
    const QStringList lines = sim.Start({"--model", "NX40", "--pty"}, 1);
    ASSERT_EQ(lines.size(), 1);
    const QByteArray path = lines[0].section(QLatin1Char(' '), 2).toLocal8Bit();
    CRawClient line(::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(line.IsOpen());
    ASSERT_TRUE(g_SetTerminalFraming(line.Fd(), 115200, 8, 1, 0));
    QThread::msleep(200);
    const long rssBefore = sim.RssKb();

    // The largest watch list: every read is answered with about 20 KB.
    PayloadWriter list;
    list.U16(static_cast<std::uint16_t>(kMaxWatchElems));
    for (std::size_t i = 0; i < kMaxWatchElems; ++i)
        WriteElem(list, WireElem{CElemAddr::D, static_cast<std::uint32_t>(i % 8000), 0xFF, emGCMDataInt});
    ASSERT_TRUE(line.Send(Request(kCmdWatchSet, list.Take())));
    const QByteArray read = Request(kCmdWatchRead);
    int written = 0;
    QByteArray pending;  // the rest of a request the line took only in part
    QElapsedTimer t;
    t.start();
    // Three seconds of requests, and at least a hundred of them whatever the machine's load.
    while ((t.elapsed() < 3000 || written <= 100) && t.elapsed() < 60000) {
        if (pending.isEmpty())
            pending = read;
        const ssize_t n = ::write(line.Fd(), pending.constData(), static_cast<size_t>(pending.size()));
        if (n <= 0) {
            QThread::msleep(5);
            continue;
        }
        pending.remove(0, n);
        written += pending.isEmpty();
    }
    QThread::msleep(500);
    ASSERT_GT(written, 100);
    EXPECT_LT(sim.RssKb() - rssBefore, 16 * 1024) << "KiB more after " << written << " unread watch reads";

    // Read at last, every request is answered (the list, the reads, the one partly written).
    const int expected = 1 + written + (pending.isEmpty() ? 0 : 1);
    FrameDecoder d;
    int answers = 0;
    t.restart();
    while (answers < expected && t.elapsed() < 60000) {
        const QByteArray in = line.Read(200);
        d.Feed(reinterpret_cast<const std::uint8_t*>(in.constData()), static_cast<std::size_t>(in.size()));
        Frame f;
        FrameError e;
        while (d.Next(f, e) == FrameDecoder::Result::GotFrame)
            answers += f.status == kResOk;
        if (!pending.isEmpty()) {
            const ssize_t n = ::write(line.Fd(), pending.constData(), static_cast<size_t>(pending.size()));
            if (n > 0)
                pending.remove(0, n);
        }
    }
    EXPECT_EQ(answers, expected);
}
