// A large system block (three modular couplers with their module descriptions: over the 4 MiB a
// reader once took; the largest configurations, 16 couplers, reach 24 MB and take the same road)
// downloaded by the environment to nxsim started as a program: the end is answered at once and
// the file checked on the side, every other client is answered meanwhile, the environment
// reports success once the controller took the file, the devices take it, and nxsim's memory
// stays within its budget. Every wait is for a condition.
#include "extlib/compiler/ucodefile.h"
#include "extlib/fieldbus/tests/largeconfig.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/tavrin/records.h"
#include "platform/core/fileio.h"
#include "rawclient.h"
#include "simfixture.h"
#include <QTemporaryDir>
#include <thread>

using namespace tavrin;
using namespace rawlink;

namespace {
bool Said(CNxSimProcess& sim, const QString& text)
{
    return !sim.Output().filter(text).isEmpty();
}

// How many requests of a command nxsim has had.
qint64 Requests(CNxSimProcess& sim, std::uint16_t cmd)
{
    const QString head = QStringLiteral("requests %1 ").arg(cmd);
    if (!sim.CommandAndWait("requests " + QByteArray::number(cmd)))
        return -1;
    const QStringList said = sim.Output().filter(head);
    return said.isEmpty() ? -1 : said.last().mid(head.size()).toLongLong();
}
}  // namespace

TEST(NxSimLargeDownload, ALargeSystemBlockIsTakenWhileOtherClientsAreAnswered)
{
    constexpr int kCouplers = 3;
    tagSysBlockInfo info;
    info.m_ethercat = largeconfig::EtherCAT(kCouplers, 125);
    CRawImage ssc(ucode::emSSC);
    ssc.m_nModel = 100;  // the NX60 it goes to
    ssc.m_body = info.GetDownloadImage();
    const QByteArray file = ssc.Encode();
    ASSERT_GT(file.size(), 4 << 20);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PLCAPP.SSC"));
    ASSERT_TRUE(g_WriteFileAtomic(path, file));

    CNxSimProcess sim;
    // The allocator's quarantine would hide what nxsim itself keeps.
    sim.SetEnvironment(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("quarantine_size_mb=1:detect_leaks=0"));
    const quint16 port = StartTcp(sim, QStringLiteral("NX60"));
    ASSERT_NE(port, 0);
    ASSERT_TRUE(sim.CommandAndWait("sync started"));
    const long rssBefore = sim.RssKb();

    // The check is held: the download's end has come and the file waits to be looked at.
    ASSERT_TRUE(sim.CommandAndWait("fault hold-check"));
    g_PointLinkAtTcp(port);
    long result = 0;
    std::thread environment(
        [&] { result = CCommunicater::Download(path, emCmdDownloadSysBlock, 0, emExecuteBlock, emCommandLevelNormal); });
    EXPECT_TRUE(testutil::WaitFor([&] { return Requests(sim, kCmdXferStatus) > 0; }, 600000))
        << "the end was answered and the environment asks for the outcome";
    CRawClient other = CRawClient::Connect(port);
    EXPECT_EQ(Exchange(other, Request(kCmdGetInfo), kTestAnswerTimeoutMs).status, kResOk) << "another client is answered meanwhile";
    EXPECT_EQ(result, 0) << "the environment waits for the outcome";

    ASSERT_TRUE(sim.CommandAndWait("fault release"));
    environment.join();
    EXPECT_EQ(result, kResOk);
    CCommunicater::Destroy();

    // Taken and applied: the controller holds the whole file and its devices the slaves.
    const Frame answer = Exchange(other, Request(kCmdGetInfo, {}, 2), kTestAnswerTimeoutMs);
    tagGCMInfo held;
    PayloadReader rd(answer.payload);
    ASSERT_TRUE(answer.status == kResOk && DecodeGCMInfo(rd, held));
    EXPECT_EQ(held.dwSysBlockSize, std::uint32_t(file.size()));
    EXPECT_TRUE(testutil::WaitFor(
        [&] { return sim.CommandAndWait("ethercat list") && Said(sim, QStringLiteral("ethercat on slaves %1").arg(kCouplers)); }, 600000));
    // nxsim's budget for a system block: the file, held while it downloads and then stored, a
    // copy of its body while its record is read, and the record, kept for the devices (about
    // four times the file in this build, whose allocator pads every small block).
    const long grownKb = sim.PeakRssKb() - rssBefore;
    const long fileKb = long(file.size() / 1024);
    EXPECT_LT(grownKb, 10 * fileKb) << "KiB beyond what nxsim held before, for a file of " << fileKb << " KiB";
}
