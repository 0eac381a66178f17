// The older controllers' CANopen network on the simulated bus: the master brings the slaves of
// the older record up, every mapped object travels between its node and the D register its
// slot holds, switched-off PDOs and objects without a register stay out, and only a model with
// the older port whose port is the configured master has the bus.
#include "extlib/gorlen/sysblockinfo.h"
#include "sim/devices/canopen/nxcanopen.h"
#include "sim/memory/nxmemory.h"
#include "sim/memory/nxmodel.h"
#include "sim/tests/canbusfixture.h"
#include "sim/tests/canopenoldnet.h"
#include <functional>
#include <gtest/gtest.h>

namespace {
struct CanopenOlderBus : cantest::BusFixture {
    CanopenOlderBus() : BusFixture("NX40", CNxCanopen::kOlderPort) {}
    void SetUp() override
    {
        BusFixture::SetUp();
        record = canoldtest::IoAndDrive();
        ASSERT_EQ(record.slaveList.size(), 2u);
    }
    // Configured from the record and brought up: reset, boot-up, start.
    void Up()
    {
        bus.ConfigureOlder(canoldtest::Part(record));
        Ticks(4);
    }
    std::uint32_t Value(int node, std::uint16_t index, std::uint8_t sub) const
    {
        const CNxCanNode* n = bus.Node(node);
        const int pos = n ? n->Find(index, sub) : -1;
        return pos >= 0 ? n->Value(pos) : 0xDEADBEEF;
    }
    CCommCanOpen record;
};
}  // namespace

TEST_F(CanopenOlderBus, TheMasterBringsTheSlavesUpAndTheirObjectsTravelThroughTheirSlotsRegisters)
{
    // The registers the assignment gave the slots.
    EXPECT_EQ(record.slaveList[0].rxPdo[0].wRegister[1], 301);
    EXPECT_EQ(record.slaveList[1].rxPdo[0].wRegister[1], 303);
    EXPECT_EQ(record.slaveList[1].txPdo[0].wRegister[1], 323);

    bus.ConfigureOlder(canoldtest::Part(record));
    Ticks(3, false);
    EXPECT_EQ(bus.Node(1)->State(), nxcan::kPreOperational);
    const std::uint8_t steps[] = {nxcan::kInitialising, nxcan::kPreOperational, nxcan::kPreOperational, nxcan::kOperational};
    for (std::uint8_t s : steps) {
        Tick();
        EXPECT_EQ(bus.ReportedState(1), s);
        EXPECT_EQ(bus.ReportedState(2), s);
    }
    EXPECT_EQ(bus.ReportedState(0), nxcan::kOperational);
    EXPECT_EQ(bus.Node(2)->State(), nxcan::kOperational);

    // 16 bits, 8 bits (the low byte of its register), 32 bits over two registers.
    SetD(300, 1234);
    SetD(301, 0x1A7);
    SetD(302, 15);
    SetD(303, 0xE240);
    SetD(304, 1);
    SetD(321, 0xAB00);
    ASSERT_TRUE(Command("canopen set 1 6000:01 0x3C"));
    Ticks(2);
    EXPECT_EQ(Value(1, 0x6411, 1), 1234u);
    EXPECT_EQ(Value(1, 0x6200, 1), 0xA7u);
    EXPECT_EQ(Value(2, 0x607A, 0), 123456u);
    EXPECT_EQ(D(320), 1234);
    EXPECT_EQ(D(321), 0x3C);  // the whole register: an 8-bit object has it to itself
    EXPECT_EQ(D(322), 15);
    EXPECT_EQ(D(323), 0xE240);
    EXPECT_EQ(D(324), 1);
    // Neither state registers nor the newer master's diagnostic registers.
    EXPECT_EQ(D(7800), 0);
    EXPECT_EQ(D(7801), 0);

    // A register typed for one slot: only that object moves.
    record.slaveList[1].txPdo[0].wRegister[0] = 400;
    Up();
    SetD(302, 31);
    Ticks(2);
    EXPECT_EQ(D(400), 31);
    EXPECT_EQ(D(322), 15);
    EXPECT_EQ(D(323), 0xE240);

    // STOP: pre-operational, nothing exchanged.
    Tick(false);
    EXPECT_EQ(bus.Node(1)->State(), nxcan::kPreOperational);
    SetD(300, 77);
    Ticks(2, false);
    EXPECT_EQ(Value(1, 0x6411, 1), 1234u);
}

TEST_F(CanopenOlderBus, SwitchedOffPdosAndObjectsWithoutARegisterExchangeNothing)
{
    const struct {
        const char* what;
        std::function<void(tagSLAVEPDO&)> edit;
        std::uint32_t word, byte;  // 6411h:01 and 6200h:01 of node 1 after D300 = 7, D301 = 9
    } cases[] = {
        {"as configured", [](tagSLAVEPDO&) {}, 7, 9},
        {"COB-ID bit 31", [](tagSLAVEPDO& p) { p.dwCobId |= 0x80000000u; }, 0, 0},
        {"no register", [](tagSLAVEPDO& p) { p.wRegister[0] = canopenold::kNoRegister; }, 0, 9},
        {"24-bit object", [](tagSLAVEPDO& p) { p.dwObject[0] = 0x64110118; }, 0, 9},
        {"over 64 bits",
         [](tagSLAVEPDO& p) {
             p.byObjectCount = 4;
             p.dwObject[2] = p.dwObject[3] = 0x20000120;
         },
         0, 0},
    };
    for (const auto& c : cases) {
        CCommCanOpen r = canoldtest::IoAndDrive();
        c.edit(r.slaveList[0].rxPdo[0]);
        bus.ConfigureOlder(canoldtest::Part(r));
        Ticks(4);
        SetD(300, 7);
        SetD(301, 9);
        Ticks(2);
        EXPECT_EQ(Value(1, 0x6411, 1), c.word) << c.what;
        EXPECT_EQ(Value(1, 0x6200, 1), c.byte) << c.what;
        // The drive's PDO is not touched by its neighbour's.
        SetD(302, 5);
        Ticks(2);
        EXPECT_EQ(D(322), 5) << c.what;
        SetD(322, 0);
    }
}

TEST_F(CanopenOlderBus, OnlyAnOlderPortThatIsTheConfiguredMasterHasTheBus)
{
    const std::map<QString, QByteArray> files;
    const struct {
        const char* what;
        int canOnMain, protocol, configured;
        bool bus;
    } cases[] = {{"master", 1, 2, 1, true},      {"slave port", 1, 1, 1, false}, {"not configured", 1, 2, 0, false},
                 {"newer model", 2, 2, 1, false}, {"no CAN port", 0, 2, 1, false}};
    for (const auto& c : cases) {
        tagCanopenPart part = canoldtest::Part(record);
        part.byPortProtocol = std::uint8_t(c.protocol);
        part.byPortConfigured = std::uint8_t(c.configured);
        tagSysBlockInfo info;
        info.m_canopen = part.Write();
        CNxCanopen other(c.canOnMain);
        other.Configure(NxDownload{files, &info});
        EXPECT_EQ(!other.Empty(), c.bus) << c.what;
        EXPECT_EQ(other.Node(2) != nullptr, c.bus) << c.what;
    }
    // A part that does not read takes the configured bus away.
    tagSysBlockInfo info;
    info.m_canopen = canoldtest::Part(record).Write();
    bus.Configure(NxDownload{files, &info});
    ASSERT_FALSE(bus.Empty());
    info.m_canopen.append('\0');
    bus.Configure(NxDownload{files, &info});
    EXPECT_TRUE(bus.Empty());
    // A node id twice: the first slave of it.
    record.slaveList.push_back(record.slaveList[1]);
    record.slaveList.back().txPdo[0].wRegister[0] = 500;
    Up();
    SetD(302, 3);
    Ticks(2);
    EXPECT_EQ(D(322), 3);
    EXPECT_EQ(D(500), 0);
}

TEST_F(CanopenOlderBus, AHeartbeatSlaveOffTheBusIsReportedOfflineAndBroughtUpAgain)
{
    record.slaveList[0].byErrorControl = 1;
    record.slaveList[0].wHeartbeatTime = 100;
    Up();
    std::uint64_t producer = 0;
    EXPECT_EQ(bus.SdoRead(1, 0x1017, 0, producer), 0u);
    EXPECT_EQ(producer, 100u);
    ASSERT_TRUE(Command("canopen offline 1"));
    Ticks(9);
    EXPECT_EQ(bus.ReportedState(1), nxcan::kOperational);
    Tick();
    EXPECT_EQ(bus.ReportedState(1), nxcan::kOffline);
    EXPECT_EQ(bus.ReportedState(2), nxcan::kOperational);
    // Node 2 has no error control: off the bus it is not noticed.
    ASSERT_TRUE(Command("canopen offline 2"));
    Ticks(50);
    EXPECT_EQ(bus.ReportedState(2), nxcan::kOperational);
    ASSERT_TRUE(Command("canopen online 1"));
    ASSERT_TRUE(Command("canopen online 2"));
    Ticks(4);
    ASSERT_TRUE(Command("canopen state"));
    EXPECT_EQ(said, (QStringList{"canopen master 5", "canopen node 1 5 5", "canopen node 2 5 5"}));
}
