// The simulated CANopen master's diagnostic registers: SDO and NMT requests through the request
// block in SD354-SD361, the latest emergency, the bus load and the start-up configuration error,
// and the standard-input commands that drive them.
#include "sim/tests/canbusfixture.h"
#include "sim/tests/canopennet.h"

namespace {
struct CanopenDiag : cantest::BusFixture {
    void SetUp() override
    {
        BusFixture::SetUp();
        bus.Configure(cantest::IoAndDrive());
        Ticks(4);
    }
    int SD(int n) const { return mem.GetWord(CElemAddr::SD, n); }
    void SetSD(int n, std::uint32_t v) { mem.SetWord(CElemAddr::SD, n, std::uint16_t(v)); }
    // A request as the environment writes it: parameters first, SD361 last.
    void Request(int command, int node, std::uint16_t index = 0, int lengthSub = 0, std::uint32_t value = 0)
    {
        SetSD(354, std::uint32_t(node));
        SetSD(355, index);
        SetSD(356, std::uint32_t(lengthSub));
        SetSD(357, value & 0xFFFF);
        SetSD(358, value >> 16);
        SetSD(359, value & 0x80000000u ? 0xFFFF : 0);
        SetSD(360, value & 0x80000000u ? 0xFFFF : 0);
        SetSD(361, std::uint32_t(command));
    }
    std::uint32_t Data() const { return std::uint32_t(SD(357)) | std::uint32_t(SD(358)) << 16; }
};
}  // namespace

TEST_F(CanopenDiag, SdoRequestsKeepTheirCodeForAScanThenReportTheValueOrTheAbortCode)
{
    ASSERT_TRUE(Command("canopen set 3 6041 567"));
    const struct {
        const char* what;
        int command, node;
        std::uint16_t index;
        int lengthSub;
        std::uint32_t value;
        int status;
        std::uint32_t data;
    } cases[] = {
        {"read", 257, 3, 0x6041, 0x200, 0, 0x0001, 567},
        {"write", 256, 3, 0x1017, 0x200, 250, 0x0000, 250},  // data words stay as written
        {"read back", 257, 3, 0x1017, 0x200, 0, 0x0001, 250},
        {"write of a negative value", 256, 2, 0x1017, 0x200, 0xFFFFFFFF, 0x0000, 0xFFFFFFFF},
        {"read-only", 256, 3, 0x6041, 0x200, 1, 0x8000, nxcan::kAbortReadOnly},
        {"no object", 257, 3, 0x2345, 0x200, 0, 0x8001, nxcan::kAbortNoObject},
        {"wrong length", 256, 3, 0x1017, 0x400, 1, 0x8000, nxcan::kAbortLength},
        {"no such node", 257, 9, 0x1000, 0x400, 0, 0x8001, nxcan::kAbortTimeout},
    };
    for (const auto& c : cases) {
        Request(c.command, c.node, c.index, c.lengthSub, c.value);
        Ticks(1);
        EXPECT_EQ(SD(361), c.command) << c.what;
        Ticks(1);
        EXPECT_EQ(SD(361), c.status) << c.what;
        EXPECT_EQ(Data(), c.data) << c.what;
    }
    std::uint64_t v = 0;
    EXPECT_EQ(bus.SdoRead(2, 0x1017, 0, v), 0u);
    EXPECT_EQ(v, 0xFFFFu);
    // A node off the bus times out.
    ASSERT_TRUE(bus.SetNodeOnline(3, false));
    Request(257, 3, 0x6041, 0x200);
    Ticks(2);
    EXPECT_EQ(SD(361), 0x8001);
    EXPECT_EQ(Data(), nxcan::kAbortTimeout);
}

TEST_F(CanopenDiag, ASetDelayKeepsTheRequestPendingForItsSimulatedTime)
{
    ASSERT_TRUE(Command("canopen sdo-delay 50"));
    Request(257, 2, 0x1018, 0x401);
    int scans = 0;
    while (SD(361) == 257 && scans < 100) {
        Ticks(1);
        ++scans;
    }
    EXPECT_EQ(scans, 6);  // taken in the first scan, 50 ms later done
    EXPECT_EQ(SD(361), 1);
    EXPECT_EQ(Data(), 0x0000ABCDu);
}

TEST_F(CanopenDiag, NmtRequestsChangeTheNodeStatesAtOnce)
{
    const struct {
        int command, state;
    } cases[] = {{259, 4}, {258, 5}, {260, 127}, {258, 5}, {262, 5}, {261, 5}};
    for (const auto& c : cases) {
        Request(c.command, 3);
        Ticks(1);
        EXPECT_EQ(SD(361), 0) << c.command;
        Ticks(3);  // a reset node boots and is brought up again
        EXPECT_EQ(D(7803), c.state) << c.command;
        EXPECT_EQ(D(7802), 5) << c.command;
    }
    // Node 0: every node of the list.
    Request(259, 0);
    Ticks(2);
    EXPECT_EQ(D(7802), 4);
    EXPECT_EQ(D(7803), 4);
}

TEST_F(CanopenDiag, TheLatestEmergencyTheLoadAndTheConfigurationErrorAreShown)
{
    EXPECT_EQ(SD(348), 0);
    ASSERT_TRUE(Command("canopen emcy 3 0x8130 0x11 0x34 0x12 0xAB 0 7"));
    Ticks(1);
    EXPECT_EQ(SD(348), 3);
    EXPECT_EQ(SD(349), 0x8130);
    EXPECT_EQ(SD(350), 0x11);
    EXPECT_EQ(SD(351), 0x1234);
    EXPECT_EQ(SD(352), 0x00AB);
    EXPECT_EQ(bus.Node(3)->Emergencies().size(), 1u);
    ASSERT_TRUE(Command("canopen emcy 2 0x1000 1"));
    Ticks(1);
    EXPECT_EQ(SD(348), 2);
    EXPECT_EQ(SD(351), 0);

    // Without SYNC the synchronous PDOs make no load; with it, at 500 kbit/s and 10 ms, the four
    // PDOs of 32, 32, 48 and 48 bits take (2 × 91 + 2 × 107 + 49) × 100 / 5000 = 8.9 %.
    EXPECT_EQ(SD(347), 0);
    CanopenData net = cantest::IoAndDrive();
    net.m_bSyncProducer = TRUE;
    for (tagCanSlave& s : net.m_slaves)
        for (auto* list : {&s.listRxPdo, &s.listTxPdo})
            for (tagCanPdo& p : *list)
                p.byTransType = 1;
    // The start-up entry that checks the vendor id of node 2 expects another one.
    const tagCanSdo vendor = cantest::Sdo(0x1018, 1, 5, 32);
    net.m_slaves[0].arrSdo = {vendor, vendor};
    net.m_slaves[0].arrSdo[0].bEnable = FALSE;
    bus.Configure(net);
    Ticks(4);
    EXPECT_EQ(SD(348), 0);
    EXPECT_EQ(SD(347), 9);
    EXPECT_EQ(SD(365), 2);
    EXPECT_EQ(SD(366), 2);
    EXPECT_EQ(SD(362), 0x0000);
    EXPECT_EQ(SD(363), 0x0800);
    Ticks(1, false);
    EXPECT_EQ(SD(347), 0);
    ASSERT_TRUE(Command("canopen load 77"));
    Ticks(1, false);
    EXPECT_EQ(SD(347), 77);
    ASSERT_TRUE(Command("canopen load auto"));
    Ticks(1);
    EXPECT_EQ(SD(347), 9);
}

TEST_F(CanopenDiag, DiagnosticCommandsRefuseWhatTheyCannotTake)
{
    ASSERT_TRUE(bus.SetNodeOnline(2, false));
    for (const char* bad : {"canopen emcy 9 1 1", "canopen emcy 2 1 1", "canopen emcy 3 0x10000 1", "canopen emcy 3 1 256",
                            "canopen emcy 3 1 1 1 2 3 4 5 6", "canopen emcy 3 1", "canopen load 101", "canopen load -1",
                            "canopen sdo-delay x", "canopen sdo-delay 3600001"}) {
        EXPECT_TRUE(Command(QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(said, QStringList{QStringLiteral("bad canopen command: %1").arg(QLatin1String(bad))}) << bad;
    }
    Ticks(1);
    EXPECT_EQ(SD(348), 0);
    // Without a master network nothing is served.
    CNxCanopen none;
    SetSD(361, 257);
    none.Before(mem, true, cantest::kTickUs);
    none.Before(mem, true, cantest::kTickUs);
    EXPECT_EQ(SD(361), 257);
}

// A 64-bit object: the start-up list writes the whole value, and a request of 8 bytes carries its
// high half in SD359/SD360 both ways.
TEST_F(CanopenDiag, ValuesOfMoreThanFourBytesUseAllFourDataWords)
{
    CanopenData net = cantest::IoAndDrive();
    tagCanSdo wide = cantest::Sdo(0x2215, 0, 0, 64);
    wide.qwValue = 0xFFFFFFFFFFFFFFC0ull;   // -64
    net.m_slaves[1].arrSdo.push_back(wide);
    tagCanSdo real = cantest::Sdo(0x2208, 0, 0x40200000, 32);   // 2.5 as a REAL32
    net.m_slaves[1].arrSdo.push_back(real);
    tagCanSdo emcy = cantest::Sdo(0x1014, 0, 0x80, 32);
    emcy.bNodeId = true;
    net.m_slaves[1].arrSdo.push_back(emcy);
    bus.Configure(net);
    Ticks(4);
    std::uint64_t v = 0;
    ASSERT_EQ(bus.SdoRead(3, 0x2215, 0, v), 0u);
    EXPECT_EQ(v, wide.qwValue);
    ASSERT_EQ(bus.SdoRead(3, 0x2208, 0, v), 0u);
    EXPECT_EQ(v, 0x40200000u);
    ASSERT_EQ(bus.SdoRead(3, 0x1014, 0, v), 0u);
    EXPECT_EQ(v, 0x83u) << "a node-id value takes the node's id";

    Request(257, 3, 0x2215, 0x800);
    Ticks(2);
    ASSERT_EQ(SD(361), 1);
    EXPECT_EQ((std::uint64_t(SD(360)) << 48) | (std::uint64_t(SD(359)) << 32) | Data(), wide.qwValue);
    SetSD(354, 3);
    SetSD(355, 0x2215);
    SetSD(356, 0x800);
    SetSD(357, 0x0004);
    SetSD(358, 0x0003);
    SetSD(359, 0x0002);
    SetSD(360, 0x0001);
    SetSD(361, 256);
    Ticks(2);
    ASSERT_EQ(SD(361), 0);
    ASSERT_EQ(bus.SdoRead(3, 0x2215, 0, v), 0u);
    EXPECT_EQ(v, 0x0001000200030004ull);
}
