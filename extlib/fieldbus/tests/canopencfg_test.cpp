#include "extlib/fieldbus/canopenstore.h"
#include "platform/core/archive.h"

#include <gtest/gtest.h>

namespace {

tagCanPdo Pdo(std::uint16_t comm, int bits, std::uint16_t first, int mappings = 1)
{
    tagCanPdo p;
    p.bEnable = TRUE;
    p.wCommIndex = comm;
    p.wMapIndex = std::uint16_t(comm + 0x200);
    p.byTotalBits = std::uint8_t(bits);
    for (int m = 0; m < mappings; ++m)
        p.arrMapping.push_back({0x6040, 0, QStringLiteral("Controlword"), QStringLiteral("6"), 16, QStringLiteral("rw")});
    p.wFirstReg = first;
    p.wLastReg = std::uint16_t(first + p.RegisterCount() - 1);
    return p;
}

std::pair<int, int> Regs(const tagCanPdo& p)
{
    return {p.wFirstReg, p.wLastReg};
}

tagCanSlave Slave(std::uint8_t node)
{
    tagCanSlave s;
    s.byNodeId = node;
    s.strEdsFile = QStringLiteral("drive.eds");
    s.strDeviceName = QStringLiteral("J6 Servo Drive");
    return s;
}

// Two slaves with every kind of list filled.
CanopenData TwoSlaves()
{
    CanopenData d;
    d.m_byProtocol = 2;
    d.m_byConfigured = 1;
    d.m_strMasterName = QStringLiteral("NX60");
    tagCanSlave a = Slave(2);
    a.listRxPdo = {Pdo(0x1400, 48, 100, 2)};
    a.listTxPdo = {Pdo(0x1800, 64, 200, 4), Pdo(0x1801, 0, 0, 0)};
    a.arrConsumer = {{1, 3, 750}, {0, 0, 750}};
    a.arrRestoreOptions = {QStringLiteral("Restore all"), QString::fromUtf8("通信参数")};
    a.arrSdo = {{0x1000, 0, QStringLiteral("Device type"), 7, 0x20192, 32, TRUE, tagCanSdo::emGenerated},
                {0x2000, 0, QStringLiteral("Maximum current"), 6, 3000, 16, TRUE, tagCanSdo::emUser}};
    tagCanSlave b = Slave(5);
    b.nPicture = 1;
    b.bNodeGuarding = TRUE;
    b.bHeartbeatProducer = FALSE;
    b.listRxPdo = {Pdo(0x1400, 16, 103)};
    d.m_slaves = {a, b};
    return d;
}

TEST(CanopenRecord, CopiesAreIndependentAndAnEmptyNetworkCountsTheMaster)
{
    CanopenData empty;
    EXPECT_EQ(empty.GetDeviceNum(), 1);
    const CanopenData d = TwoSlaves();
    EXPECT_EQ(d.GetDeviceNum(), 3);

    tagCanSlave copy = d.m_slaves[0];
    copy.listTxPdo[0].arrMapping[0].wIndex = 0x6041;
    copy.listTxPdo[0].arrMapping.pop_back();
    EXPECT_EQ(d.m_slaves[0].listTxPdo[0].arrMapping.size(), 4u);
    EXPECT_EQ(d.m_slaves[0].listTxPdo[0].arrMapping[0].wIndex, 0x6040);

    CanopenData other = d;
    other.m_slaves[1].listRxPdo[0].arrMapping.clear();
    EXPECT_FALSE(other == d);
    other = d;
    EXPECT_TRUE(other == d);

    EXPECT_EQ(g_GetDataTypeBits(1), 0);   // BOOLEAN
    EXPECT_EQ(g_GetDataTypeBits(8), 0);   // REAL32
    EXPECT_EQ(g_GetDataTypeBits(2), 8);
    EXPECT_EQ(g_GetDataTypeBits(6), 16);
    EXPECT_EQ(g_GetDataTypeBits(4), 32);
    EXPECT_EQ(canopen::RegisterCount(0), 0);
    EXPECT_EQ(canopen::RegisterCount(17), 2);
}

TEST(CanopenRecord, FreeNodeIdsAndRegisters)
{
    CanopenData d;
    d.m_byNodeId = 1;
    d.m_slaves = {Slave(2), Slave(3), Slave(5)};
    EXPECT_EQ(d.FirstFreeNodeId(), 4);
    d.m_slaves.clear();
    for (int id = 2; id <= 63; ++id)
        d.m_slaves.push_back(Slave(std::uint8_t(id)));
    EXPECT_EQ(d.FirstFreeNodeId(), 0);

    CanopenData r;
    r.m_wRpdoStart = 100;
    r.m_wTpdoStart = 200;
    EXPECT_EQ(r.NextFreeRegister(true), 100);
    tagCanSlave a = Slave(2);
    a.listRxPdo = {Pdo(0x1400, 32, 100), Pdo(0x1401, 0, 0, 0)};   // the second: no mapping, registers 0..0
    a.listTxPdo = {Pdo(0x1800, 64, 200)};
    tagCanSlave unconfigured = Slave(3);
    unconfigured.bConfigured = FALSE;
    unconfigured.listRxPdo = {Pdo(0x1400, 16, 500)};
    r.m_slaves = {a, unconfigured};
    EXPECT_EQ(r.NextFreeRegister(true), 102);
    EXPECT_EQ(r.NextFreeRegister(false), 204);

    // Automatic assignment places a slave's PDOs behind every assigned register, PDO after PDO.
    tagCanSlave c = Slave(4);
    c.listRxPdo = {Pdo(0x1400, 16, 0), Pdo(0x1401, 0, 0, 0), Pdo(0x1402, 40, 0)};
    c.listTxPdo = {Pdo(0x1800, 8, 0)};
    r.AssignSlaveRegisters(c);
    EXPECT_TRUE(c.bConfigured);
    EXPECT_EQ(Regs(c.listRxPdo[0]), std::make_pair(102, 102));
    EXPECT_EQ(Regs(c.listRxPdo[1]), std::make_pair(103, 102));
    EXPECT_EQ(Regs(c.listRxPdo[2]), std::make_pair(103, 105));
    EXPECT_EQ(Regs(c.listTxPdo[0]), std::make_pair(204, 204));
    // An empty PDO at register 0 (last 65535) does not wrap the next register round.
    CanopenData z;
    z.m_wRpdoStart = 0;
    tagCanSlave e = Slave(2);
    e.listRxPdo = {Pdo(0x1400, 0, 0, 0), Pdo(0x1401, 16, 0)};
    z.AssignSlaveRegisters(e);
    EXPECT_EQ(e.listRxPdo[0].wLastReg, 0xFFFF);
    z.m_slaves = {e};
    EXPECT_EQ(z.NextFreeRegister(true), 1);
    r.m_bAutoAssign = FALSE;
    r.AssignSlaveRegisters(c);
    EXPECT_FALSE(c.bConfigured);
    EXPECT_EQ(c.listRxPdo[2].wLastReg, 0);
}

TEST(CanopenRecord, RegisterOverlaps)
{
    struct Case {
        const char* name;
        std::function<void(CanopenData&)> setup;
        int reg;   // -1 none
        int node;
        int pdo;
    } cases[] = {
        {"monitoring registers D7800 and D7802..D7804 with slaves 2, 3 and 4",
         [](CanopenData& d) {
             d.m_wMonitorStart = 7800;
             d.m_slaves = {Slave(2), Slave(3), Slave(4)};
             d.m_slaves[2].listRxPdo = {Pdo(0x1400, 32, 7803)};
         },
         7803, 4, 0x1400},
        {"the master's state at the start",
         [](CanopenData& d) {
             d.m_wMonitorStart = 7800;
             d.m_slaves = {Slave(2)};
             d.m_slaves[0].listTxPdo = {Pdo(0x1800, 16, 7800)};
         },
         7800, 2, 0x1800},
        {"a slave's state at the start + its node id, not + the number of slaves",
         [](CanopenData& d) {
             d.m_wMonitorStart = 7800;
             d.m_slaves = {Slave(5), Slave(9)};
             d.m_slaves[0].listRxPdo = {Pdo(0x1400, 16, 7809)};
         },
         7809, 5, 0x1400},
        {"no state between the master's and the slaves' (no node 1)",
         [](CanopenData& d) {
             d.m_wMonitorStart = 7800;
             d.m_slaves = {Slave(5), Slave(9)};
             d.m_slaves[0].listRxPdo = {Pdo(0x1400, 32, 7801)};
             d.m_slaves[1].listRxPdo = {Pdo(0x1400, 16, 7803)};
         },
         -1, 0, 0},
        {"a slave outside the master's node list has no state",
         [](CanopenData& d) {
             d.m_wMonitorStart = 7800;
             d.m_slaves = {Slave(2), Slave(6)};
             d.m_slaves[1].bConfigured = FALSE;
             d.m_slaves[0].listRxPdo = {Pdo(0x1400, 16, 7806)};
         },
         -1, 0, 0},
        {"monitoring off frees them",
         [](CanopenData& d) {
             d.m_bNodeMonitoring = FALSE;
             d.m_wMonitorStart = 7800;
             d.m_slaves = {Slave(2), Slave(3), Slave(4)};
             d.m_slaves[2].listRxPdo = {Pdo(0x1400, 32, 7803)};
         },
         -1, 0, 0},
        {"two PDOs pasted without assignment at D0",
         [](CanopenData& d) {
             d.m_slaves = {Slave(2), Slave(3)};
             d.m_slaves[0].listRxPdo = {Pdo(0x1400, 16, 0)};
             d.m_slaves[1].listRxPdo = {Pdo(0x1400, 16, 0)};
         },
         0, 3, 0x1400},
        {"a receive range meets a transmit range",
         [](CanopenData& d) {
             d.m_slaves = {Slave(2)};
             d.m_slaves[0].listRxPdo = {Pdo(0x1400, 64, 100)};
             d.m_slaves[0].listTxPdo = {Pdo(0x1801, 16, 103)};
         },
         103, 2, 0x1801},
        {"a PDO without mappings is ignored whatever its registers",
         [](CanopenData& d) {
             d.m_slaves = {Slave(2)};
             d.m_slaves[0].listRxPdo = {Pdo(0x1400, 16, 100), Pdo(0x1401, 16, 100, 0)};
         },
         -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanopenData d;
        c.setup(d);
        tagCanOverlap o;
        ASSERT_EQ(d.FindRegisterOverlap(o), c.reg >= 0);
        if (c.reg >= 0) {
            EXPECT_EQ(o.nRegister, c.reg);
            EXPECT_EQ(o.byNodeId, c.node);
            EXPECT_EQ(o.wCommIndex, c.pdo);
        }
    }
}

TEST(CanopenStore, ANetworkReadsBackEqualAndByteIdentical)
{
    tagCanopenPart part;
    part.byPortProtocol = 1;
    part.network = TwoSlaves();
    part.carried[0x43444C4F] = {3, QByteArray("older record")};
    const QByteArray stored = part.Write();
    tagCanopenPart back;
    ASSERT_TRUE(back.Read(stored));
    EXPECT_TRUE(back == part);
    EXPECT_FALSE(back.WasUpgraded());
    EXPECT_EQ(back.Write(), stored);
    // A fresh part.
    ASSERT_TRUE(back.Read(QByteArray()));
    EXPECT_TRUE(back == tagCanopenPart());
}

TEST(CanopenStore, TheEarlierHeadIsUpgraded)
{
    tagCanopenPart part;
    ASSERT_TRUE(part.Read(QByteArray("\x01\x01\x02\x01", 4)));
    EXPECT_TRUE(part.WasUpgraded());
    EXPECT_EQ(part.GetProtocol(1), 1);
    EXPECT_TRUE(part.IsConfigured(1));
    EXPECT_EQ(part.GetProtocol(2), 2);
    EXPECT_TRUE(part.IsConfigured(2));
    EXPECT_TRUE(part.network.m_slaves.empty());
    EXPECT_EQ(part.network.m_wMonitorStart, CanopenData().m_wMonitorStart);
    // A shorter head: the missing bytes are 0.
    ASSERT_TRUE(part.Read(QByteArray("\x00\x00\x02", 3)));
    EXPECT_EQ(part.GetProtocol(2), 2);
    EXPECT_FALSE(part.IsConfigured(2));
    // Once upgraded, the current form is written and read as such.
    part.SetConfigured(2, true);
    tagCanopenPart again;
    ASSERT_TRUE(again.Read(part.Write()));
    EXPECT_FALSE(again.WasUpgraded());
    EXPECT_TRUE(again.IsConfigured(2));
}

// The body of a part with one network record made by `network`.
QByteArray PartWith(const QByteArray& network, std::uint16_t netVersion = 1, std::uint16_t partVersion = 1)
{
    QByteArray out;
    CArchive ar(&out);
    ar << std::uint32_t(0x4E414351) << partVersion << std::uint16_t(1) << canopen::kTagNetwork << netVersion
       << std::uint32_t(network.size());
    ar.Write(network.constData(), network.size());
    ar.Flush();
    return out;
}

TEST(CanopenStore, DamagedFormsAreRefusedAndChangeNothing)
{
    const QByteArray good = [] {
        tagCanopenPart p;
        p.network = TwoSlaves();
        return p.Write();
    }();
    const QByteArray net = canopen::WriteNetwork(TwoSlaves());
    CanopenData many;
    for (int id = 1; id <= 63; ++id)
        many.m_slaves.push_back(Slave(std::uint8_t(id)));
    QByteArray badFlag = net;
    badFlag[20] = 7;   // the master's SYNC producer flag: behind 4 bytes, the name "NX60" and the picture
    QByteArray badNode = net;
    const qsizetype node = net.indexOf(QByteArray("\x02\xFF\xFF\x00\x00", 5));   // slave 2's node id and picture
    ASSERT_GT(node, 0);
    badNode[node] = char(64);
    const QByteArray twice = [&] {
        QByteArray b = good;
        b[6] = 4;   // one record more than is there
        return b;
    }();
    const struct {
        const char* name;
        QByteArray stored;
    } cases[] = {
        {"five bytes without the magic", QByteArray("\x00\x00\x02\x01\x00", 5)},
        {"the magic alone", QByteArray("QCAN")},
        {"cut short", good.left(good.size() - 3)},
        {"a byte behind it", good + '\0'},
        {"a newer part", PartWith(net, 1, 2)},
        {"a newer network record", PartWith(net, 2)},
        {"63 slaves", PartWith(canopen::WriteNetwork(many))},
        {"a flag that is neither 0 nor 1", PartWith(badFlag)},
        {"a node id over 63", PartWith(badNode)},
        {"bytes behind the network record", PartWith(net + "x")},
        {"a record count over what follows", twice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tagCanopenPart part;
        part.byPortProtocol = 3;
        part.network.m_strMasterName = QStringLiteral("kept");
        const tagCanopenPart before = part;
        EXPECT_FALSE(part.Read(c.stored));
        EXPECT_TRUE(part == before);
    }
}

}  // namespace
