// The communication library's link against an in-process controller: damaged frames on both ends,
// several clients, the serial and Ethernet links, the downloaded program and queued transfers.
#include "extlib/tavrin/linkchecks.h"
#include "extlib/tavrin/protocol.h"
#include "extlib/tavrin/wirehelpers.h"
#include "execfixture.h"
#include "simfixture.h"
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <future>
#include <optional>

using namespace tavrin;

// ---- damaged frames -----------------------------------------------------------------------

// A damaged answer is the link's fault, not a refusal: its own result, and the next request is answered.
TEST_F(SimTcpTest, DamagedAnswersGiveTheirOwnResultAndTheLinkRecovers)
{
    EnumGCMState st;
    ASSERT_EQ(CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal), 1);
    struct Case {
        const char* name;
        std::atomic<int> NxFaults::*fault;
        std::vector<long> expected;
        bool completes;  // the damaged answer arrives whole; else it is waited for a short time only
    };
    const Case cases[] = {
        {"wrong crc", &NxFaults::corruptNext, {kResDamaged}, true},
        {"garbage", &NxFaults::garbageNext, {kResDamaged}, true},
        {"oversized", &NxFaults::oversizeNext, {kResDamaged}, true},
        {"truncated", &NxFaults::truncateNext, {kResDamaged, 3}, false},
        {"no answer", &NxFaults::silenceNext, {3}, false},
        {"dropped link", &NxFaults::dropNext, {4}, true},
    };
    for (const Case& c : cases) {
        host->Controller().faults.*(c.fault) = 1;
        std::optional<CShortAnswerWait> nothingMore;
        if (!c.completes)
            nothingMore.emplace();
        const long r = CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal);
        nothingMore.reset();
        EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), r), c.expected.end()) << c.name << " gave " << r;
        EXPECT_EQ(CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal), 1) << c.name;
    }
}

// A link that went away stays lost, naming its peer, until a controller answers again: a peer
// that takes the new connection but has not answered (one going away, or still starting) does not
// make a failure reported meanwhile lose the word "lost" and the peer.
TEST_F(SimTcpTest, ALostLinkStaysLostUntilAControllerAnswersOnTheNewOne)
{
    EnumGCMState st;
    ASSERT_EQ(CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_FALSE(g_LinkLost());
    host->Controller().faults.dropNext = 1;
    ASSERT_EQ(CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal), 4);
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(port);
    QString target;
    EXPECT_TRUE(g_LinkLost(&target));
    EXPECT_EQ(target, peer);

    // The next request connects again; the controller swallows the greeting's answer.
    host->Controller().faults.silenceNext = 1;
    CRecorderWnd wnd;
    ASSERT_EQ(CCommunicater::GetGCMState(&st, wnd.GetSafeHwnd(), emExecuteAsync, emCommandLevelNormal), 1);
    ASSERT_TRUE(testutil::WaitFor([&] { return host->Controller().faults.silenceNext.load() == 0; }));
    target.clear();
    EXPECT_TRUE(g_LinkLost(&target));
    EXPECT_EQ(target, peer);
    CCommunicater::CancelWaiting(true);
    ASSERT_TRUE(wnd.WaitCount(WM_PLC_STATE, 1));
    CCommunicater::CancelWaiting(false);
    EXPECT_TRUE(g_LinkLost());

    ASSERT_EQ(CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_FALSE(g_LinkLost());
}

TEST_F(SimTcpTest, DamagedRequestsGiveErrorAnswersAndTheSessionGoesOn)
{
    QTcpSocket sock;
    sock.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(sock.waitForConnected(3000));
    auto exchange = [&](const QByteArray& out, int waitMs) {
        sock.write(out);
        sock.waitForBytesWritten(1000);
        FrameDecoder d;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < waitMs) {
            if (sock.waitForReadyRead(50)) {
                const QByteArray in = sock.readAll();
                d.Feed(reinterpret_cast<const std::uint8_t*>(in.constData()), in.size());
                Frame f;
                FrameError e;
                if (d.Next(f, e) == FrameDecoder::Result::GotFrame)
                    return f;
            }
        }
        return Frame{};
    };
    Frame good;
    good.seq = 9;
    good.cmd = kCmdGetState;
    const QByteArray goodBytes = ToQByteArray(EncodeFrame(good));
    QByteArray badCrc = goodBytes;
    badCrc[badCrc.size() - 1] = static_cast<char>(badCrc[badCrc.size() - 1] ^ 1);
    QByteArray oversized = goodBytes;
    oversized[13] = 0x40;
    const struct {
        const char* name;
        QByteArray bytes;
        int waitMs;
    } cases[] = {
        {"garbage", QByteArray("GET / HTTP/1.0\r\n\r\n"), 2000},
        {"wrong crc", badCrc, 2000},
        {"oversized", oversized, 2000},
        {"truncated", goodBytes.left(10), 3000},
    };
    for (const auto& c : cases) {
        const Frame f = exchange(c.bytes, c.waitMs);
        EXPECT_EQ(f.cmd, kCmdFrameError) << c.name;
        EXPECT_EQ(f.status, kResBadFrame) << c.name;
        // A well-formed request after it is answered normally.
        const Frame ok = exchange(goodBytes, 2000);
        EXPECT_EQ(ok.cmd, kCmdGetState) << c.name;
        EXPECT_EQ(ok.seq, 9) << c.name;
        EXPECT_EQ(ok.status, kResOk) << c.name;
    }
    // A request whose payload does not fit its command.
    Frame odd;
    odd.seq = 10;
    odd.cmd = kCmdWatchSet;
    odd.payload = {0xFF, 0xFF, 1, 2};
    const Frame r = exchange(ToQByteArray(EncodeFrame(odd)), 2000);
    EXPECT_EQ(r.seq, 10);
    EXPECT_EQ(r.status, kResBadRequest);
}

TEST_F(SimTcpTest, SeveralClientsAtOnceAndDestroyWithQueuedCalls)
{
    // A second client (as Corvel beside the suite) has its own session.
    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(other.waitForConnected(3000));
    EnumGCMState st;
    ASSERT_EQ(CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal), 1);

    // The first call is answered; the answer to the second waits, and the rest stay queued
    // behind it however the threads are scheduled.
    host->Controller().faults.holdAfter = 1;
    CRecorderWnd wnd;
    for (int i = 0; i < 20; ++i)
        CCommunicater::GetGCMState(nullptr, wnd.GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground);
    ASSERT_TRUE(wnd.WaitCount(WM_PLC_STATE, 1, 30000));
    EXPECT_EQ(wnd.msgs.front().wParam, 1u);
    // The queued calls end at once with a failure, and so does the one waiting for its answer:
    // closing never waits out the controller's time-out.
    CCommunicater::Destroy();
    ASSERT_TRUE(wnd.WaitCount(WM_PLC_STATE, 20, 30000));
    for (std::size_t i = 1; i < wnd.msgs.size(); ++i)
        EXPECT_EQ(wnd.msgs[i].wParam, 4u) << i;
    host->Controller().faults.Release();
}

TEST(NxSimSerial, PtyAndUsbLinksAnswerTheFramingTestAndWatchReads)
{
    CNxSimHost host(QStringLiteral("NX46"));
    const QString path = host.StartPty();
    ASSERT_FALSE(path.isEmpty());
    UsePty(path);
    unsigned char framing = 0;
    QByteArray answer;
    ASSERT_EQ(CCommunicater::TestBauteRate(&framing, 100, &answer), 1);
    // The framing, then the rate the controller's line runs at.
    ASSERT_EQ(answer.size(), 5);
    EXPECT_EQ(static_cast<unsigned char>(answer[0]), 0x88);  // framing known, 8 data bits, 1 stop bit, no parity
    host.Run([&] { host.Controller().Memory().SetWord(CElemAddr::D, 3, 4242); });
    CMonitElemBuffer buf;
    buf.WriteMonitBuf(OneElem("D3", emGCMDataInt, {}).get(), 0);
    ASSERT_EQ(CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelBackground), 1);
    CSoftAddrMap out;
    buf.ReadMonitBuf(&out);
    EXPECT_EQ(out.Find(CSoftAddrMap::MakeKey(4, "D3"))->strValue, "4242");

    // The same line as a USB device.
    CCommunicater::SetUSBDeviceName(0, path);
    EXPECT_GE(CCommunicater::GetUSBCount(), 1);
    CCommunicater::SetInterface(emInterfaceUSB);
    tagGCMInfo info;
    ASSERT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(info.wModelCode, 90);
    // A port that does not exist.
    CCommunicater::SetUSBDeviceName(0, "/nonexistent/tty");
    EXPECT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 4);
    EXPECT_EQ(CCommunicater::OpenCPPSerialPort(nullptr), 0);
    CCommunicater::SetUSBDeviceName(0, QString());
    CCommunicater::Destroy();
}

TEST_F(SimTcpTest, EthernetLinkStateIsReportedToTheConfiguredWindow)
{
    CRecorderWnd wnd;
    tagSerialInfo si;
    si.nIPAddr = 0x0100007F;
    si.nTcpPort = port;
    CCommunicater::SetCommunicatCPPCfg(&si, wnd.GetSafeHwnd());
    EXPECT_NE(CCommunicater::OpenCPPSerialPort(&si), 0);
    ASSERT_TRUE(wnd.WaitCount(WM_COMM_RUN_REPORT, 1));
    EXPECT_EQ(wnd.Last(WM_COMM_RUN_REPORT)->wParam, 1u);
    host->Controller().faults.dropNext = 1;
    EnumGCMState st;
    EXPECT_EQ(CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal), 4);
    ASSERT_TRUE(wnd.WaitCount(WM_COMM_RUN_REPORT, 2));
    EXPECT_EQ(wnd.Last(WM_COMM_RUN_REPORT)->wParam, 0u);
}

namespace {
// Stands in for the compiled program: counts scans into D0 and copies X0 to Y0.
class CCountingProgram : public IScanProgram {
public:
    static inline std::atomic<int> loads{0};
    bool Load(const std::map<QString, QByteArray>& files, QString* error) override
    {
        ++loads;
        if (!files.count(QStringLiteral("PLCAPP.UCD"))) {
            *error = QStringLiteral("no program");
            return false;
        }
        return true;
    }
    void Scan(CNxMemory& m, const NxScanInput&, NxScanResult&) override
    {
        m.SetWord(CElemAddr::D, 0, static_cast<std::uint16_t>(m.GetWord(CElemAddr::D, 0) + 1));
        m.SetBit(CElemAddr::Y, 0, m.GetBit(CElemAddr::X, 0));
    }
};
}

TEST_F(SimTcpTest, DownloadedProgramRunsEveryScanInRunOnly)
{
    host->Run([&] { host->Controller().SetScanProgramFactory([] { return std::make_unique<CCountingProgram>(); }); });
    QTemporaryDir dir;
    ASSERT_EQ(CCommunicater::Download(WriteFile(dir, "u", "code"), emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelBackground), 1);
    ASSERT_EQ(CCommunicater::WriteElemValue(OneElem("X0", emGCMDataBool, "ON").get(), 0, nullptr, emExecuteBlock,
                                            emCommandLevelBackground),
              1);
    // A write leaves the downloaded program waiting for the rest of its download; RUN loads it.
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(CCountingProgram::loads.load(), 1);
    WORD w = 0;
    ASSERT_TRUE(testutil::WaitFor([&] {
        CCommunicater::ReadSeriesWordElem("D0", 1, &w, emExecuteBlock, emCommandLevelNormal);
        return w >= 5;
    }));
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
    CCommunicater::ReadSeriesWordElem("D0", 1, &w, emExecuteBlock, emCommandLevelNormal);
    QThread::msleep(60);
    WORD after = 0;
    CCommunicater::ReadSeriesWordElem("D0", 1, &after, emExecuteBlock, emCommandLevelNormal);
    EXPECT_EQ(after, w);  // no scans in STOP
    std::uint32_t y0 = 0;
    host->Run([&] { host->Controller().Memory().Read(tavrin::WireElem{CElemAddr::Y, 0, 0xFF, 1}, y0); });
    EXPECT_EQ(y0, 1u);
}

TEST_F(SimTcpTest, TransfersQueuedAtLevelZeroRunOneAfterAnother)
{
    // Urgent calls run between the blocks of a transfer; a second transfer must not, or it
    // would take over the controller's transfer of the first.
    QTemporaryDir dir;
    host->Controller().faults.delayMs = 4;
    const QByteArray first = Pattern(20 * 1024), second = SysBlock({{4, 10, 5}});
    CRecorderWnd a, b;
    CCommunicater::Download(WriteFile(dir, "a", first), emCmdDownloadUCode, a.GetSafeHwnd(), emExecuteAsync,
                            emCommandLevelNormal);
    ASSERT_TRUE(a.WaitCount(WM_TRANSFER_PROGRESS, 2));
    CCommunicater::Download(WriteFile(dir, "b", second), emCmdDownloadSysBlock, b.GetSafeHwnd(), emExecuteAsync,
                            emCommandLevelNormal);
    EnumGCMState st;
    EXPECT_EQ(CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_TRUE(a.WaitCount(WM_TRANSFER_FILE_DONE, 1, 30000));
    ASSERT_TRUE(b.WaitCount(WM_TRANSFER_FILE_DONE, 1, 30000));
    EXPECT_EQ(a.Last(WM_TRANSFER_FILE_DONE)->wParam, 1u);
    EXPECT_EQ(b.Last(WM_TRANSFER_FILE_DONE)->wParam, 1u);
    QByteArray ucode, sys;
    host->Run([&] {
        ucode = host->Controller().StoredFile(CNxController::kSlotUCode);
        sys = host->Controller().StoredFile(CNxController::kSlotSysBlock);
    });
    EXPECT_EQ(ucode, first);
    EXPECT_EQ(sys, second);
}

TEST_F(SimTcpTest, ATransferWhoseWindowIsGoneStopsWaitingForItsAnswer)
{
    // A time-out far beyond the limit below: the link is free again only if the wait is given up.
    CCommunicater::SetResponseTimeout(120000);
    QTemporaryDir dir;
    DownloadSmallProgram();
    auto wnd = std::make_unique<CRecorderWnd>();
    host->Controller().faults.silenceNext = 1;
    const QString path = dir.filePath(QStringLiteral("PLCAPP.UCD"));
    CCommunicater::Upload(path, emCmdUploadUCode, wnd->GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground);
    // The controller swallowed the answer: the transfer waits for it.
    ASSERT_TRUE(testutil::WaitFor([&] { return host->Controller().faults.silenceNext.load() == 0; }));
    wnd.reset();
    auto state = std::async(std::launch::async, [] {
        EnumGCMState st;
        return CCommunicater::GetGCMState(&st, 0, emExecuteBlock, emCommandLevelNormal);
    });
    ASSERT_EQ(state.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(state.get(), 1);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(SimTcpTest, AClientThatNeverReadsHoldsUpItsOwnRequests)
{
    // Answers a client leaves unread stop the controller from reading further requests of it,
    // instead of piling up in the controller's memory; reading them lets the rest through.
    QTcpSocket sock;
    sock.setReadBufferSize(4096);  // the test's event loop must not read for the client
    sock.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(sock.waitForConnected(3000));
    PayloadWriter list;
    list.U16(static_cast<std::uint16_t>(kMaxWatchElems));
    for (std::size_t i = 0; i < kMaxWatchElems; ++i)
        WriteElem(list, WireElem{CElemAddr::D, static_cast<std::uint32_t>(i), 0xFF, emGCMDataInt});
    Frame set;
    set.cmd = kCmdWatchSet;
    set.payload = list.Take();
    QByteArray out = ToQByteArray(EncodeFrame(set));
    constexpr int kReads = 3000;  // about 60 MB of answers
    for (int i = 0; i < kReads; ++i) {
        Frame rd;
        rd.seq = static_cast<std::uint16_t>(i + 1);
        rd.cmd = kCmdWatchRead;
        out += ToQByteArray(EncodeFrame(rd));
    }
    sock.write(out);
    ASSERT_TRUE(sock.waitForBytesWritten(3000));
    testutil::WaitFor([&] { return host->Controller().RequestCount(kCmdWatchRead) >= kReads; }, 1500);
    EXPECT_LT(host->Controller().RequestCount(kCmdWatchRead), static_cast<std::uint64_t>(kReads));

    FrameDecoder d;
    int answers = 0;
    QElapsedTimer t;
    t.start();
    while (answers < kReads + 1 && t.elapsed() < 90000) {
        if (sock.bytesAvailable() == 0 && !sock.waitForReadyRead(200))
            continue;
        const QByteArray in = sock.readAll();
        d.Feed(reinterpret_cast<const std::uint8_t*>(in.constData()), in.size());
        Frame f;
        FrameError e;
        while (d.Next(f, e) != FrameDecoder::Result::NeedMore)
            answers += f.status == kResOk;
    }
    EXPECT_EQ(answers, kReads + 1);
}
