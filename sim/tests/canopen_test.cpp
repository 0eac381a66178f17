// The simulated CANopen bus of the newer controllers: the master brings the configured slaves up
// one step a scan and reports their NMT states in D, the start-up SDO lists go into the nodes'
// dictionaries, the mapped objects travel between the nodes and the D registers the
// configuration labels, nodes leave and rejoin the bus, and the standard-input commands.
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "sim/state/nxstatefile.h"
#include "sim/tests/canbusfixture.h"
#include "sim/tests/canopennet.h"
#include <QCommandLineParser>

namespace {
using cantest::kTickUs;

struct CanBus : cantest::BusFixture {
    // Configured and brought up: four scans.
    void Up(const CanopenData& net)
    {
        bus.Configure(net);
        Ticks(4);
    }
};
}  // namespace

TEST_F(CanBus, TheMasterBringsEverySlaveUpAScanAStepAndKeepsTheStatesInD)
{
    bus.Configure(cantest::IoAndDrive());
    // Nothing is reported before the first RUN.
    Ticks(3, false);
    EXPECT_EQ(D(7800), 0);
    EXPECT_EQ(D(7802), 0);
    SetD(7802, 99);
    // Reset, boot-up, start-up list, start.
    const struct {
        int master, node;
    } steps[] = {{0, 0}, {127, 127}, {127, 127}, {5, 5}, {5, 5}};
    for (const auto& s : steps) {
        Tick();
        EXPECT_EQ(D(7800), s.master);
        EXPECT_EQ(D(7802), s.node);
        EXPECT_EQ(D(7803), s.node);
    }
    EXPECT_EQ(bus.Node(2)->State(), nxcan::kOperational);
    // STOP leaves them pre-operational; the next RUN brings them up again from the reset.
    Tick(false);
    EXPECT_EQ(D(7800), 127);
    EXPECT_EQ(D(7803), 127);
    EXPECT_EQ(bus.Node(3)->State(), nxcan::kPreOperational);
    Tick();
    EXPECT_EQ(D(7803), 0);
    Ticks(3);
    EXPECT_EQ(D(7803), 5);
}

TEST_F(CanBus, StatesFollowTheMonitoringStartAndOnlyTheSlavesOfTheNodeList)
{
    CanopenData net = cantest::IoAndDrive();
    net.m_wMonitorStart = 7700;
    net.m_slaves[1].bConfigured = FALSE;
    Up(net);
    EXPECT_EQ(D(7700), 5);
    EXPECT_EQ(D(7702), 5);
    EXPECT_EQ(D(7703), 0);
    EXPECT_EQ(D(7800), 0);
    // Not in the list: never started, no process data.
    EXPECT_EQ(bus.Node(3)->State(), nxcan::kPreOperational);
    EXPECT_EQ(bus.ReportedState(3), nxcan::kOffline);
    // Without node monitoring no state register is written.
    mem.SetWord(CElemAddr::D, 7700, 0);
    net.m_bNodeMonitoring = FALSE;
    Up(net);
    EXPECT_EQ(D(7700), 0);
    EXPECT_EQ(bus.ReportedState(0), nxcan::kOperational);
}

TEST_F(CanBus, NoBusWithoutAMasterNetworkOrOnAModelWithoutTheMaster)
{
    const struct {
        const char* what;
        int canOnMain;
        int protocol, configured;
    } cases[] = {{"slave port", 2, 1, 1}, {"not configured", 2, 2, 0}, {"older controller", 1, 2, 1}, {"no CAN port", 0, 2, 1}};
    for (const auto& c : cases) {
        CNxCanopen other(c.canOnMain);
        CanopenData net = cantest::IoAndDrive();
        net.m_byProtocol = std::uint8_t(c.protocol);
        net.m_byConfigured = std::uint8_t(c.configured);
        other.Configure(net);
        EXPECT_TRUE(other.Empty()) << c.what;
        for (int k = 0; k < 5; ++k)
            other.Before(mem, true, kTickUs);
        EXPECT_EQ(D(7800), 0) << c.what;
    }
    // The device reads the record of the downloaded system block.
    tagSysBlockInfo info;
    tagCanopenPart part;
    part.network = cantest::IoAndDrive();
    info.m_canopen = part.Write();
    const std::map<QString, QByteArray> files;
    bus.Configure(NxDownload{files, &info});
    EXPECT_FALSE(bus.Empty());
    EXPECT_TRUE(bus.Node(3));
    bus.Configure(NxDownload{files, nullptr});
    EXPECT_TRUE(bus.Empty());
}

TEST_F(CanBus, MappedObjectsTravelBetweenNodesAndTheRegistersTheConfigurationLabels)
{
    const CanopenData net = cantest::IoAndDrive();
    ASSERT_EQ(net.m_slaves[1].listRxPdo[0].wFirstReg, 102);
    ASSERT_EQ(net.m_slaves[1].listTxPdo[0].wLastReg, 204);
    Up(net);
    // The I/O node sends its analogue output back; its inputs are its own.
    SetD(100, 1234);
    SetD(101, 0x0201);
    ASSERT_TRUE(Command("canopen set 2 6000:01 5"));
    ASSERT_TRUE(Command("canopen set 2 6000:2 0xA0"));
    // The drive reports its controlword and target position as statusword and position.
    SetD(102, 0x0F);
    SetD(103, 0x86A0);
    SetD(104, 0x0001);
    Tick();
    EXPECT_EQ(D(200), 0);  // sent after the scan, back before the next one
    Tick();
    EXPECT_EQ(D(200), 1234);
    EXPECT_EQ(D(201), 0xA005);
    EXPECT_EQ(D(202), 0x0F);
    EXPECT_EQ(D(203), 0x86A0);
    EXPECT_EQ(D(204), 0x0001);
    CNxCanNode* io = bus.Node(2);
    EXPECT_EQ(io->Value(io->Find(0x6200, 2)), 0x02u);
    // A value set on a follower stays until its source moves.
    ASSERT_TRUE(Command("canopen set 3 6041 567"));
    Ticks(2);
    EXPECT_EQ(D(202), 567);
    SetD(102, 0x07);
    Ticks(2);
    EXPECT_EQ(D(202), 0x07);
}

TEST_F(CanBus, EightBitObjectsPairUpAndWiderOnesStartOnTheNextRegister)
{
    // 16, 32, 8, 8 from D100: D100 / D101,D102 / D103_L / D103_H; 8, 16, 8: D110_L / D111 / D112_L.
    CanopenData net = cantest::Master();
    tagCanSlave s = cantest::Slave(5, "IO node");
    s.listTxPdo.push_back(cantest::Pdo(0x1800, 5, {{0x2000, 1, 16}, {0x2000, 2, 32}, {0x2000, 3, 8}, {0x2000, 4, 8}}));
    s.listTxPdo.push_back(cantest::Pdo(0x1801, 5, {{0x2001, 1, 8}, {0x2001, 2, 16}, {0x2001, 3, 8}}));
    net.m_wTpdoStart = 100;
    cantest::Add(net, s);
    net.m_slaves[0].listTxPdo[1].wFirstReg = 110;
    net.m_slaves[0].listTxPdo[1].wLastReg = 112;
    Up(net);
    for (auto [object, value] : {std::pair{"2000:1", "0x1111"}, {"2000:2", "0x33332222"}, {"2000:3", "0x44"},
                                 {"2000:4", "0x55"}, {"2001:1", "0x66"}, {"2001:2", "0x7777"}, {"2001:3", "0x88"}})
        ASSERT_TRUE(Command(QStringLiteral("canopen set 5 %1 %2").arg(QLatin1String(object), QLatin1String(value))));
    SetD(112, 0xFF00);
    Tick();
    const int expected[][2] = {{100, 0x1111}, {101, 0x2222}, {102, 0x3333}, {103, 0x5544},
                               {110, 0x0066}, {111, 0x7777}, {112, 0xFF88}};
    for (const auto& e : expected)
        EXPECT_EQ(D(e[0]), e[1]) << "D" << e[0];
}

TEST_F(CanBus, PdosThatAreOffOrTooLongOrObjectsWithoutSizeAreNotExchanged)
{
    CanopenData net = cantest::Master();
    tagCanSlave s = cantest::Slave(4, "IO node");
    s.listTxPdo.push_back(cantest::Pdo(0x1800, 4, {{0x2000, 1, 16}}));
    s.listTxPdo.back().bEnable = FALSE;
    s.listTxPdo.push_back(cantest::Pdo(0x1801, 4, {{0x2001, 1, 16}}));
    s.listTxPdo.back().dwCobId |= 0x80000000u;
    s.listTxPdo.push_back(cantest::Pdo(0x1802, 4, {{0x2002, 1, 32}, {0x2002, 2, 32}, {0x2002, 3, 8}}));
    // A boolean has no size: it takes no register, the word after it does.
    s.listTxPdo.push_back(cantest::Pdo(0x1803, 4, {{0x2003, 1, 0}, {0x2003, 2, 16}}));
    net.m_wTpdoStart = 300;
    cantest::Add(net, s);
    Up(net);
    for (const char* object : {"2000:1", "2001:1", "2002:1", "2002:3", "2003:2"})
        ASSERT_TRUE(Command(QStringLiteral("canopen set 4 %1 7").arg(QLatin1String(object))));
    EXPECT_TRUE(Command("canopen set 4 2003:1 7"));
    EXPECT_EQ(said.size(), 1);
    Tick();
    // 300, 301: the two switched-off PDOs; 302-306: the one of 72 bits; 307: the last one.
    const tagCanPdo& last = bus.Network().m_slaves[0].listTxPdo[3];
    ASSERT_EQ(last.wFirstReg, 307);
    for (int reg = 300; reg < 307; ++reg)
        EXPECT_EQ(D(reg), 0) << "D" << reg;
    EXPECT_EQ(D(307), 7);

    // Whether a PDO switched on is sent is the node's COB-ID's to say: the start-up list that
    // enables it there brings it in.
    net.m_slaves[0].arrSdo = {cantest::Sdo(0x1801, 1, 0x284, 32)};
    Up(net);
    ASSERT_TRUE(Command("canopen set 4 2001:1 9"));
    Tick();
    EXPECT_EQ(D(301), 9);
}

TEST_F(CanBus, TheStartUpListGoesIntoTheDictionaryAndARefusedEntryStopsTheSlave)
{
    CanopenData net = cantest::IoAndDrive();
    tagCanSlave& drive = net.m_slaves[1];
    const auto sdo = cantest::Sdo;
    drive.arrSdo = {sdo(0x1017, 0, 300, 16), sdo(0x1011, 1, 0x6C6F6164, 32), sdo(0x6060, 0, 8, 8),
                    sdo(0x2100, 0, 7, 16)};
    drive.arrSdo[3].bEnable = FALSE;
    Up(net);
    std::uint64_t v = 0;
    EXPECT_EQ(bus.SdoRead(3, 0x1017, 0, v), 0u);
    EXPECT_EQ(v, 300u);
    EXPECT_EQ(bus.SdoRead(3, 0x6060, 0, v), 0u);
    EXPECT_EQ(v, 8u);
    EXPECT_EQ(bus.SdoRead(3, 0x2100, 0, v), 0u);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(bus.LastConfigError().node, 0);
    EXPECT_EQ(D(7803), 5);

    // An identity entry is read and compared, never written: the node's own vendor id passes, an
    // expected value of 0 checks nothing, another one stops the slave with the general error.
    drive.arrSdo.insert(drive.arrSdo.begin() + 2, sdo(0x1018, 1, drive.dwVendorId, 32));
    drive.arrSdo.insert(drive.arrSdo.begin(), sdo(0x1000, 0, 0, 32));
    Up(net);
    EXPECT_EQ(D(7803), 5);
    EXPECT_EQ(bus.LastConfigError().node, 0);
    drive.arrSdo.erase(drive.arrSdo.begin());
    drive.arrSdo[2].qwValue = 5;
    Up(net);
    EXPECT_EQ(D(7803), 127);
    EXPECT_EQ(D(7802), 5);
    EXPECT_EQ(D(7800), 5);
    EXPECT_EQ(bus.LastConfigError().node, 3);
    EXPECT_EQ(bus.LastConfigError().step, 3);
    EXPECT_EQ(bus.LastConfigError().abort, nxcan::kAbortIdentity);
    ASSERT_EQ(bus.SdoRead(3, 0x1018, 1, v), 0u);
    EXPECT_EQ(v, drive.dwVendorId);
    EXPECT_EQ(bus.SdoRead(3, 0x6060, 0, v), 0u);
    EXPECT_EQ(v, 0u);
    // A write the node refuses stops it the same way, with the node's abort code.
    drive.arrSdo[2] = sdo(0x1001, 0, 1, 8);
    Up(net);
    EXPECT_EQ(D(7803), 127);
    EXPECT_EQ(bus.LastConfigError().abort, nxcan::kAbortReadOnly);
    // Passing over SDO errors, the rest of the list is written and the slave starts.
    drive.bContinueOnSdoError = TRUE;
    Up(net);
    EXPECT_EQ(D(7803), 5);
    EXPECT_EQ(bus.LastConfigError().step, 3);
    EXPECT_EQ(bus.SdoRead(3, 0x6060, 0, v), 0u);
    EXPECT_EQ(v, 8u);
    // Not to be initialised: the list is not written.
    drive.bNoInit = TRUE;
    Up(net);
    EXPECT_EQ(bus.LastConfigError().node, 0);
    EXPECT_EQ(bus.SdoRead(3, 0x1017, 0, v), 0u);
    EXPECT_EQ(v, 0u);
}

TEST_F(CanBus, NodesAnswerSdosWithThePublicAbortCodes)
{
    Up(cantest::IoAndDrive());
    std::uint64_t v = 0;
    const struct {
        const char* what;
        std::uint16_t index;
        std::uint8_t sub;
        bool write;
        std::uint32_t value;
        int bytes;
        std::uint32_t abort;
    } cases[] = {
        {"unknown object", 0x2222, 0, false, 0, 0, nxcan::kAbortNoObject},
        {"unknown sub-index", 0x1018, 9, false, 0, 0, nxcan::kAbortNoSubIndex},
        {"read-only", 0x1018, 2, true, 1, 4, nxcan::kAbortReadOnly},
        {"read-only mapped object", 0x6041, 0, true, 1, 2, nxcan::kAbortReadOnly},
        {"wrong length", 0x1017, 0, true, 1, 4, nxcan::kAbortLength},
        {"wrong restore signature", 0x1011, 1, true, 0x64616F6C, 4, nxcan::kAbortNotStored},
        {"restore signature", 0x1011, 1, true, nxcan::kRestoreSignature, 4, 0},
        {"save signature", 0x1010, 1, true, nxcan::kSaveSignature, 4, 0},
        {"one byte of -1", 0x6040, 0, true, 0xFFFFFFFF, 0, 0},
        {"product code", 0x1018, 2, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const std::uint32_t abort =
            c.write ? bus.SdoWrite(3, c.index, c.sub, c.value, c.bytes) : bus.SdoRead(3, c.index, c.sub, v);
        EXPECT_EQ(abort, c.abort) << c.what;
    }
    EXPECT_EQ(bus.SdoRead(3, 0x1018, 2, v), 0u);
    EXPECT_EQ(v, 0x103u);
    EXPECT_EQ(bus.SdoRead(3, 0x6041, 0, v), 0u);
    EXPECT_EQ(v, 0xFFFFu);
    // A node off the bus, or none at all, times out.
    EXPECT_EQ(bus.SdoRead(9, 0x1000, 0, v), nxcan::kAbortTimeout);
    ASSERT_TRUE(bus.SetNodeOnline(3, false));
    EXPECT_EQ(bus.SdoWrite(3, 0x1017, 0, 5, 2), nxcan::kAbortTimeout);
}

TEST_F(CanBus, NmtCommandsChangeTheReportedStateAndResetsBringTheNodeUpAgain)
{
    Up(cantest::IoAndDrive());
    bus.SendNmt(3, nxcan::kNmtStop);
    Tick();
    EXPECT_EQ(D(7803), 4);
    // A stopped node exchanges nothing.
    SetD(102, 44);
    Ticks(2);
    EXPECT_EQ(D(202), 0);
    bus.SendNmt(3, nxcan::kNmtStart);
    Ticks(2);
    EXPECT_EQ(D(7803), 5);
    EXPECT_EQ(D(202), 44);
    bus.SendNmt(0, nxcan::kNmtEnterPreOperational);
    Tick();
    EXPECT_EQ(D(7802), 127);
    EXPECT_EQ(D(7803), 127);
    // Reset node: back to its power-on values, booted, configured and started again.
    ASSERT_TRUE(Command("canopen set 3 6041 567"));
    bus.SendNmt(3, nxcan::kNmtResetNode);
    Tick();
    EXPECT_EQ(D(7803), 127);
    Ticks(2);
    EXPECT_EQ(D(7803), 5);
    std::uint64_t v = 1;
    EXPECT_EQ(bus.SdoRead(3, 0x6041, 0, v), 0u);
    EXPECT_EQ(v, 44u);  // 6040h came again from D102 after the start
}

TEST_F(CanBus, ANodeOffTheBusIsReportedOfflineAfterItsMonitoringTimeAndComesBack)
{
    CanopenData net = cantest::IoAndDrive();
    net.m_slaves[1].bHeartbeatProducer = FALSE;
    net.m_slaves[1].bNodeGuarding = TRUE;  // 200 ms x 3
    Up(net);
    SetD(100, 10);
    Ticks(2);
    ASSERT_EQ(D(200), 10);
    ASSERT_TRUE(Command("canopen offline 2"));
    ASSERT_TRUE(Command("canopen offline 3"));
    EXPECT_TRUE(said.isEmpty());
    // Heartbeat 300 ms for node 2, guarding 600 ms for node 3; process data stop at once.
    SetD(100, 11);
    Ticks(29);
    EXPECT_EQ(D(7802), 5);
    EXPECT_EQ(D(200), 10);
    Tick();
    EXPECT_EQ(D(7802), 255);
    EXPECT_EQ(D(7803), 5);
    Ticks(30);
    EXPECT_EQ(D(7803), 255);
    EXPECT_EQ(D(7800), 5);
    // Back on the bus it boots with its power-on values and is brought up again.
    ASSERT_TRUE(Command("canopen online 2"));
    Ticks(3);
    EXPECT_EQ(D(7802), 5);
    EXPECT_EQ(D(200), 0);
    Tick();
    EXPECT_EQ(D(200), 11);

    // Off the bus when the master starts: initialising until the SDO time-out (500 ms).
    ASSERT_TRUE(Command("canopen state"));
    EXPECT_EQ(said, (QStringList{"canopen master 5", "canopen node 2 5 5", "canopen node 3 255 offline"}));
    Tick(false);
    Ticks(50);
    EXPECT_EQ(D(7803), 0);
    EXPECT_EQ(D(7800), 127);
    Tick();
    EXPECT_EQ(D(7803), 255);
    EXPECT_EQ(D(7800), 5);
}

TEST_F(CanBus, CommandsRefuseWhatNamesNoNodeOrObject)
{
    Up(cantest::IoAndDrive());
    ASSERT_TRUE(Command("canopen get 3 1018:02"));
    EXPECT_EQ(said, QStringList{"canopen 3 1018:02 259"});
    for (const char* bad : {"canopen offline 9", "canopen set 3 2222 1", "canopen set 3 6041 x", "canopen get 3 60411",
                            "canopen set 9 6041 1"}) {
        EXPECT_TRUE(Command(QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(said, QStringList{QStringLiteral("bad canopen command: %1").arg(QLatin1String(bad))}) << bad;
    }
    for (const char* unknown : {"canopen", "canopen fly 3", "canopen offline two", "module 1 list"})
        EXPECT_FALSE(Command(QString::fromLatin1(unknown))) << unknown;
}

TEST_F(CanBus, TheStateFileAndTheOptionKeepNodesOffTheBus)
{
    ASSERT_TRUE(Command("canopen offline 3"));  // no network yet: nothing to take off
    EXPECT_EQ(said.size(), 1);
    Up(cantest::IoAndDrive());
    ASSERT_TRUE(Command("canopen offline 3"));
    NxStoredState state;
    bus.SaveState(state);
    CNxCanopen next;
    next.RestoreState(state);
    next.Configure(cantest::IoAndDrive());
    EXPECT_FALSE(next.Node(3)->Online());
    EXPECT_TRUE(next.Node(2)->Online());
    // A damaged part leaves every node on the bus.
    for (QByteArray bad : {QByteArray("\x01\x00\x02\x03", 4), QByteArray("\x02\x00\x01\x03", 4), QByteArray("\x01\x00\x01\x40", 4)}) {
        state.devices[QStringLiteral("canopen")] = bad;
        CNxCanopen other;
        other.RestoreState(state);
        other.Configure(cantest::IoAndDrive());
        EXPECT_TRUE(other.Node(3)->Online()) << bad.toHex().constData();
    }

    QCommandLineParser p;
    CNxCanopen::AddOptions(p);
    for (auto [value, rc] : {std::pair{"2,3", 0}, {"2,64", 2}, {"x", 2}}) {
        ASSERT_TRUE(p.parse({QStringLiteral("nxsim"), QStringLiteral("--canopen-offline"), QString::fromLatin1(value)}));
        QStringList lines;
        NxDeviceSetUp setUp{p, nullptr, [&lines](const QString& l) { lines << l; }};
        CNxCanopen withOption;
        EXPECT_EQ(withOption.Start(setUp), rc) << value;
        EXPECT_EQ(lines.size(), rc ? 1 : 0) << value;
        if (rc == 0) {
            withOption.Configure(cantest::IoAndDrive());
            EXPECT_FALSE(withOption.Node(2)->Online());
            EXPECT_FALSE(withOption.Node(3)->Online());
        }
    }
}
