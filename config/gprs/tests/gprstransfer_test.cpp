// The GPRS tool's exchanges against the simulator's GPRS terminal, started as a process: the
// password check, the terminal read, and image transfers with a failing packet and cancels.
#include "config/gprs/gprstransfer.h"
#include "extlib/tavrin/modbusgprs.h"
#include "platform/core/registry.h"
#include "platform/testing/testutil.h"
#include "sim/tests/nxsimprocess.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
// Starts a simulated terminal as a process for each test and runs password checks, reads and
// transfers against its port. Tests compare what the transfer reports with what the terminal
// logged and stored, both fetched by text commands. Two plain tests before them check the packet
// table and the decoding of the terminal's answer without any line.
class GprsTerminalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QStringList lines = m_sim.Start({QStringLiteral("--gprs-terminal")}, 1);
        ASSERT_EQ(lines.size(), 1);
        // Takes everything from the third word on: a line "a b /dev/pts/3" gives "/dev/pts/3".
        m_port = lines[0].section(QLatin1Char(' '), 2);
        ASSERT_TRUE(m_port.startsWith(QLatin1String("/dev/")));
        CModbusGPRS::SetDefaultAnswerTimeout(kTestAnswerTimeoutMs);
    }
    QString Ask(const QByteArray& command)
    {
        // Remembers where the output ends, so that an older answer to the same command is not
        // taken for the new one.
        const qsizetype before = m_sim.Output().size();
        EXPECT_TRUE(m_sim.CommandAndWait(command));
        const QStringList out = m_sim.Output().mid(before);
        // The answer repeats the command, which is cut off: "gprs requests 3:5240" gives "3:5240".
        for (const QString& l : out)
            if (l.startsWith(QLatin1String(command)))
                return l.mid(command.size()).trimmed();
        return {};
    }
    // Asking also empties the terminal's log, which is why some tests call this and drop the
    // result. Skipping empty parts makes an empty log an empty list, not a list with one empty
    // entry.
    QStringList Requests() { return Ask("gprs requests").split(QLatin1Char(' '), Qt::SkipEmptyParts); }
    QByteArray TerminalImage() { return QByteArray::fromHex(Ask("gprs image").toLatin1()); }

    // Runs a transfer to its end; the steps it reported.
    std::vector<int> Run(CGprsTransfer& t, GprsTransferMode mode, const QByteArray& image = {})
    {
        std::vector<int> steps;
        bool done = false;
        // Connected before Start, so that the report of step 0 is not missed.
        auto c1 = QObject::connect(&t, &CGprsTransfer::Progress, [&](int step, int) { steps.push_back(step); });
        auto c2 = QObject::connect(&t, &CGprsTransfer::Finished, [&](bool) { done = true; });
        t.Start(mode, m_port, image);
        EXPECT_TRUE(testutil::WaitFor([&] { return done; }, 60000));
        // The handlers refer to locals of this method while the transfer lives on, so they must be
        // gone before it returns, also after a timeout.
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        return steps;
    }

    // Uses operator 2 with an APN of its own; otherwise the parsed settings would not equal these.
    static tagGprsConfig Sample()
    {
        tagGprsConfig c;
        c.id = QStringLiteral("ABCDEF01");
        c.domain = QStringLiteral("plc.example.org");
        c.operatorIndex = 2;
        c.apn2 = QStringLiteral("factory");
        c.sms[0].name = QStringLiteral("水位");
        c.sms[5].text[4] = QStringLiteral("高");
        return c;
    }

    CNxSimProcess m_sim;
    QString m_port;
};

std::vector<int> AllSteps()
{
    std::vector<int> s;
    // Runs up to and including the packet count: step 0 comes before the first packet, then one
    // step for each packet done.
    for (int i = 0; i <= kGprsPacketCount; ++i)
        s.push_back(i);
    return s;
}
}  // namespace

TEST(GprsPackets, StartsAndStretchesCoverTheImage)
{
    const auto& p = g_GprsPackets();
    int offset = 0;
    for (const tagGprsPacket& k : p) {
        // Each packet must begin where the one before ended, without gap or overlap; a register
        // holds two bytes.
        EXPECT_EQ(k.offset, offset);
        offset += 2 * k.registers;
    }
    EXPECT_EQ(offset, kGprsImageSize);
    EXPECT_EQ(p[6].start, 6000);
    EXPECT_EQ(p[7].start, 6005);
    EXPECT_EQ(p[19].start, 6245);
    EXPECT_EQ(p[20].start, 6265);
}

TEST(GprsPackets, TerminalInfoDecoding)
{
    // The versions are signed 16-bit numbers, high byte first: ffff is -1 and 0069 is 105. The
    // card number follows as text up to the zero byte.
    const auto info = g_GprsDecodeTerminalInfo(QByteArray::fromHex("ffff0069") + QByteArray("13912345678") + QByteArray(1, '\0'));
    EXPECT_EQ(info.hardwareVersion, -1);
    EXPECT_EQ(info.softwareVersion, 105);
    EXPECT_EQ(info.card, QStringLiteral("13912345678"));
    EXPECT_EQ(g_GprsDecodeTerminalInfo(QByteArray::fromHex("0001")).card, QString());  // short answer
}

TEST_F(GprsTerminalTest, PasswordCheckAndTerminalRead)
{
    EXPECT_FALSE(g_GprsCheckPassword(m_port, QStringLiteral("59306143")));
    EXPECT_TRUE(g_GprsCheckPassword(m_port, QStringLiteral("59306142")));
    tagGprsTerminalInfo info;
    ASSERT_TRUE(g_GprsReadTerminal(m_port, info));
    EXPECT_EQ(info.hardwareVersion, 2);
    EXPECT_EQ(info.softwareVersion, 105);
    EXPECT_EQ(info.card, QStringLiteral("13912345678"));
    // 16 is the Modbus function for writing registers, 3 the one for reading them. The wrong
    // password was sent as well, hence two writes.
    EXPECT_EQ(Requests(), (QStringList{QStringLiteral("16:4998"), QStringLiteral("16:4998"), QStringLiteral("3:5240")}));
    // The password write touches no configuration register.
    EXPECT_EQ(TerminalImage(), QByteArray(kGprsImageSize, '\0'));
    // A port that cannot be opened counts as a failed check.
    EXPECT_FALSE(g_GprsCheckPassword(QStringLiteral("/nonexistent/tty"), QStringLiteral("59306142")));
}

TEST_F(GprsTerminalTest, DownloadWritesTwentyOnePacketsThenUploadReadsThemBack)
{
    ASSERT_TRUE(g_GprsCheckPassword(m_port, QStringLiteral("59306142")));
    // Drops the password write from the log, so that only the packets are compared below.
    Requests();
    const QByteArray image = g_BuildGprsImage(Sample());
    CGprsTransfer t;
    EXPECT_EQ(Run(t, GprsTransferMode::Download, image), AllSteps());
    EXPECT_TRUE(t.Succeeded());
    QStringList expected;
    for (const tagGprsPacket& p : g_GprsPackets())
        expected << QStringLiteral("16:%1").arg(p.start);
    EXPECT_EQ(Requests(), expected);
    EXPECT_EQ(TerminalImage(), image);

    // The same object runs again, so nothing of the finished download may leak into the upload.
    EXPECT_EQ(Run(t, GprsTransferMode::Upload), AllSteps());
    ASSERT_TRUE(t.Succeeded());
    EXPECT_EQ(t.Image(), image);
    tagGprsConfig back;
    g_ParseGprsImage(t.Image(), back);
    EXPECT_EQ(back, Sample());
}

TEST_F(GprsTerminalTest, LockedTerminalRefusesTheDownload)
{
    CGprsTransfer t;
    // Without a password check before it the first packet is refused: step 0, then -1 for the
    // failure.
    EXPECT_EQ(Run(t, GprsTransferMode::Download, g_BuildGprsImage(Sample())), (std::vector<int>{0, -1}));
    EXPECT_FALSE(t.Succeeded());
}

TEST_F(GprsTerminalTest, FailedPacketStopsTheRun)
{
    ASSERT_TRUE(g_GprsCheckPassword(m_port, QStringLiteral("59306142")));
    // The terminal counts from 1, so packet 8 is entry 7 of the table, with start 6005.
    ASSERT_TRUE(m_sim.CommandAndWait("gprs fail-packet 8"));
    Requests();
    CGprsTransfer t;
    EXPECT_EQ(Run(t, GprsTransferMode::Download, g_BuildGprsImage(Sample())), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, -1}));
    EXPECT_FALSE(t.Succeeded());
    const QStringList sent = Requests();
    // Seven packets passed and one failed; a count of 8 shows that the failed one was not sent
    // again.
    ASSERT_EQ(sent.size(), 8);
    EXPECT_EQ(sent.last(), QStringLiteral("16:6005"));
    // An upload fails at the same packet and hands no image on.
    EXPECT_EQ(Run(t, GprsTransferMode::Upload).back(), -1);
    EXPECT_TRUE(t.Image().isEmpty());
}

TEST_F(GprsTerminalTest, CancelStopsAfterThePacketInFlight)
{
    // The terminal keeps the third packet's answer until the cancel is in: the worker cannot
    // have run past it, however the threads are scheduled.
    ASSERT_TRUE(m_sim.CommandAndWait("gprs hold-packet 3"));
    CGprsTransfer t;
    bool cancelled = false;
    bool done = false;
    std::vector<int> steps;
    QObject::connect(&t, &CGprsTransfer::Progress, [&](int step, int) {
        steps.push_back(step);
        if (step == 2) {
            // Called from within the report of step 2, while the third packet can already be on
            // its way.
            t.Cancel();
            cancelled = true;
        }
    });
    QObject::connect(&t, &CGprsTransfer::Finished, [&](bool) { done = true; });
    t.Start(GprsTransferMode::Upload, m_port);
    ASSERT_TRUE(testutil::WaitFor([&] { return cancelled; }, 30000));
    ASSERT_TRUE(m_sim.CommandAndWait("gprs release"));
    ASSERT_TRUE(testutil::WaitFor([&] { return done; }, 30000));
    EXPECT_FALSE(t.Succeeded());
    EXPECT_TRUE(t.Image().isEmpty());
    // The packet in flight ends (answered, or timed out on a slow machine); none follows it.
    EXPECT_EQ(Requests().size(), 3);
    // The held packet may still be reported as step 3 or not at all, so only the upper bound is
    // fixed.
    EXPECT_LE(steps.back(), 3);
}

TEST_F(GprsTerminalTest, DestroyingARunningTransferJoinsItsWorker)
{
    // Each round opens the same port again at once, with no wait for a first step, so the end can
    // come at any early point of the run.
    for (int i = 0; i < 3; ++i) {
        auto t = std::make_unique<CGprsTransfer>();
        t->Start(GprsTransferMode::Upload, m_port);
        t.reset();  // mid-run: the worker ends before the object goes
    }
    // The line is free again for the next exchange.
    EXPECT_TRUE(g_GprsCheckPassword(m_port, QStringLiteral("59306142")));
}
