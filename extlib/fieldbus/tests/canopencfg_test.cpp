/*
 * Builds small CANopen networks in memory and checks node id and register allocation, the search
 * for overlapping registers, the stored form, and the reading of typed object values. A few
 * helpers make the sample data, and one wraps a network record in a hand-written part head so that
 * versions and bytes can be paired freely. The storage tests write a network and read it back,
 * then feed earlier and damaged forms to the same reader. Some patch bytes at positions that
 * follow from the sample network, so changing that sample can move what they hit.
 */
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/fieldbus/canopentypes.h"
#include "platform/core/archive.h"

#include <gtest/gtest.h>

namespace {

// The bit total and the number of mappings are independent, so a PDO can have bits without
// mappings. The map index lies 0x200 above the communication index, 0x1400 giving 0x1600.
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
    // The last register is included: 48 bits from 100 fill three registers, 100 to 102. With 0
    // bits at register 0 the sum is -1, which the cast turns into 65535.
    p.wLastReg = std::uint16_t(first + p.RegisterCount() - 1);
    return p;
}

std::pair<int, int> Regs(const tagCanPdo& p)
{
    return {p.wFirstReg, p.wLastReg};
}

// Leaves everything but the id and the names at its default, which includes being configured:
// tests that need an unconfigured slave clear bConfigured themselves.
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
    // The length of this name fixes the offset of the flag that the damaged-form test overwrites.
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

    // The mapping list sits deep inside, in a PDO of a slave; a shallow copy would change d as
    // well.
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
    // Bits round up to whole 16-bit registers: 17 bits need 2.
    EXPECT_EQ(canopen::RegisterCount(17), 2);
}

TEST(CanopenRecord, FreeNodeIdsAndRegisters)
{
    CanopenData d;
    // Id 1 is the master's, so with 2, 3 and 5 in use the lowest free id is 4.
    d.m_byNodeId = 1;
    d.m_slaves = {Slave(2), Slave(3), Slave(5)};
    EXPECT_EQ(d.FirstFreeNodeId(), 4);
    d.m_slaves.clear();
    // Ids 2 to 63 together with the master's 1 use up the range, and 0 then says that none is
    // free.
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
    // An unconfigured slave holds no registers: counted, its PDO at 500 would make the next free
    // one 501 instead of 102.
    unconfigured.bConfigured = FALSE;
    unconfigured.listRxPdo = {Pdo(0x1400, 16, 500)};
    r.m_slaves = {a, unconfigured};
    EXPECT_EQ(r.NextFreeRegister(true), 102);
    EXPECT_EQ(r.NextFreeRegister(false), 204);

    // Automatic assignment places a slave's PDOs behind every assigned register, PDO after PDO.
    tagCanSlave c = Slave(4);
    c.listRxPdo = {Pdo(0x1400, 16, 0), Pdo(0x1401, 0, 0, 0), Pdo(0x1402, 40, 0)};
    c.listTxPdo = {Pdo(0x1800, 8, 0)};
    // c is not in r.m_slaves, so its registers start at the next free ones, 102 and 204. One
    // register for 16 bits leaves 103; the empty PDO gets 103 to 102, a range that holds nothing;
    // 40 bits then round up to three registers, 103 to 105.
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
    // The empty PDO starts at 0 and ends at 0 - 1, stored as 65535, while the 16-bit PDO still
    // gets register 0. Counting that 65535 as used would make the next free register 65536, which
    // is 0 again in 16 bits, instead of 1.
    z.AssignSlaveRegisters(e);
    EXPECT_EQ(e.listRxPdo[0].wLastReg, 0xFFFF);
    z.m_slaves = {e};
    EXPECT_EQ(z.NextFreeRegister(true), 1);
    // With automatic assignment off the same call takes the registers back: the last register of
    // the 40-bit PDO goes from 105 to 0 and the slave counts as unconfigured.
    r.m_bAutoAssign = FALSE;
    r.AssignSlaveRegisters(c);
    EXPECT_FALSE(c.bConfigured);
    EXPECT_EQ(c.listRxPdo[2].wLastReg, 0);
}

TEST(CanopenRecord, RegisterOverlaps)
{
    // reg is the lowest register the two ranges share; node and pdo name the PDO that is reported.
    // Where two PDOs meet in these cases it is the later one: slave 3 rather than 2, transmit
    // rather than receive.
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
             // 32 bits give 7803 and 7804, the states of slaves 3 and 4; the lower one is
             // reported.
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
             // Slave 9's state lies at 7800 + 9; the report names slave 5, whose PDO lies on it.
             d.m_slaves[0].listRxPdo = {Pdo(0x1400, 16, 7809)};
         },
         7809, 5, 0x1400},
        {"no state between the master's and the slaves' (no node 1)",
         [](CanopenData& d) {
             d.m_wMonitorStart = 7800;
             d.m_slaves = {Slave(5), Slave(9)};
             // States lie at 7800, 7805 and 7809, so 7801 to 7803 are free; numbering them by
             // position in the list would put them on 7801 and 7802.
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
             // The second PDO has 16 bits at the occupied register 100; having no mapping is what
             // takes it out of the search.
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
    // Two bytes a port, protocol then configured flag: port 1 has 1 and 1, port 2 has 2 and 1.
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
QByteArray PartWith(const QByteArray& network, std::uint16_t netVersion = 2, std::uint16_t partVersion = 1)
{
    // The layout is magic, part version, a record count of 1, then the record's tag, version and
    // length before its bytes. It is written without tagCanopenPart::Write, so a test can announce
    // versions of its own choice.
    QByteArray out;
    CArchive ar(&out);
    ar << std::uint32_t(0x4E414351) << partVersion << std::uint16_t(1) << canopen::kTagNetwork << netVersion
       << std::uint32_t(network.size());
    ar.Write(network.constData(), network.size());
    ar.Flush();
    return out;
}

TEST(CanopenStore, AStartupValueOfTheFirstFormKeepsItsBits)
{
    // The first form held a start-up value in 32 bits and had no node-id mark: the same network
    // written that way (the entry is the record's last bytes) reads back with the value widened.
    CanopenData d;
    tagCanSlave s = Slave(5);
    // All 32 bits are set, so widening with the sign would read back as 64 set bits instead of
    // 0xFFFFFFFF.
    s.arrSdo = {{0x2008, 0, QStringLiteral("Gain"), 7, 0xFFFFFFFF, 32, TRUE, tagCanSdo::emUser}};
    d.m_slaves = {s};
    const QByteArray current = canopen::WriteNetwork(d);
    QByteArray tail;
    CArchive ar(&tail);
    ar << std::uint32_t(0xFFFFFFFF) << std::uint16_t(32) << std::uint8_t(1) << std::uint8_t(tagCanSdo::emUser);
    ar.Flush();
    // The current entry ends in 13 bytes: value 8, size 2, flag 1, origin 1, node-id mark 1. The
    // first form has 8 in their place, with a 4-byte value and no mark.
    const QByteArray first = current.left(current.size() - 13) + tail;
    tagCanopenPart part;
    ASSERT_TRUE(part.Read(PartWith(first, 1)));
    ASSERT_EQ(part.network.m_slaves.size(), 1u);
    EXPECT_EQ(part.network.m_slaves[0].arrSdo, s.arrSdo);
    // The current form keeps 64 bits and the mark.
    s.arrSdo[0].qwValue = 0x8000000000000001ull;
    s.arrSdo[0].bNodeId = true;
    d.m_slaves = {s};
    CanopenData back;
    ASSERT_TRUE(canopen::ReadNetwork(canopen::WriteNetwork(d), 2, back));
    EXPECT_EQ(back, d);
}

// A value typed for an object is read whole, in the object's type, or refused with the reason.
TEST(CanopenTypes, ValuesAreReadInTheirTypeOrRefused)
{
    using canopen::ValueCheck;
    // Decimal text must fit the type, but hexadecimal text is taken as raw bits: as an 8-bit
    // signed value 128 is refused while 0xFF is kept, and 0x3F800000 as a 32-bit float is 1. A
    // leading zero doesn't mean octal, so 010 is 10. As an unsigned 32-bit value -1 sets all 32
    // bits. A sum with $NODEID must fit beyond the node at hand: 0xF0 is refused in 8 bits
    // although 0xF0 + 5 = 245 would fit.
    const struct {
        int type;
        const char* text;
        ValueCheck check;
        std::uint64_t value;
        bool nodeId;
        const char* shown;   // at node id 5
    } cases[] = {
        {7, "0x1F", canopen::valueOk, 31, false, "0x0000001F"},
        {7, "31", canopen::valueOk, 31, false, "0x0000001F"},
        {7, " 010 ", canopen::valueOk, 10, false, "0x0000000A"},
        {7, "-1", canopen::valueOk, 0xFFFFFFFF, false, "0xFFFFFFFF"},
        {7, "4294967296", canopen::valueOutOfRange, 0, false, ""},
        {7, "12abc", canopen::valueMalformed, 0, false, ""},
        {7, "0x", canopen::valueMalformed, 0, false, ""},
        {7, "", canopen::valueEmpty, 0, false, ""},
        {7, "$NODEID+0x80", canopen::valueOk, 0x80, true, "0x00000085"},
        {7, "0x180 + $nodeid", canopen::valueOk, 0x180, true, "0x00000185"},
        {7, "$NODEID", canopen::valueOk, 0, true, "0x00000005"},
        {7, "$NODEID-1", canopen::valueMalformed, 0, false, ""},
        {5, "$NODEID+0xF0", canopen::valueOutOfRange, 0, false, ""},
        {2, "-128", canopen::valueOk, 0x80, false, "0x80"},
        {2, "128", canopen::valueOutOfRange, 0, false, ""},
        {2, "0xFF", canopen::valueOk, 0xFF, false, "0xFF"},
        {5, "256", canopen::valueOutOfRange, 0, false, ""},
        {0x10, "-1", canopen::valueOk, 0xFFFFFF, false, "0xFFFFFF"},
        {0x15, "-1", canopen::valueOk, ~0ull, false, "0xFFFFFFFFFFFFFFFF"},
        {0x15, "-9223372036854775808", canopen::valueOk, 0x8000000000000000ull, false, "0x8000000000000000"},
        {0x15, "9223372036854775808", canopen::valueOutOfRange, 0, false, ""},
        {0x1B, "18446744073709551615", canopen::valueOk, ~0ull, false, "0xFFFFFFFFFFFFFFFF"},
        {0x1B, "18446744073709551616", canopen::valueOutOfRange, 0, false, ""},
        {8, "2.5", canopen::valueOk, 0x40200000, false, "2.5"},
        {8, "1.2", canopen::valueOk, 0x3F99999A, false, "1.2"},
        {8, "0x3F800000", canopen::valueOk, 0x3F800000, false, "1"},
        {8, "1e39", canopen::valueOutOfRange, 0, false, ""},
        {8, "2,5", canopen::valueMalformed, 0, false, ""},
        {8, "$NODEID", canopen::valueMalformed, 0, false, ""},
        {0x11, "-0.1", canopen::valueOk, 0xBFB999999999999Aull, false, "-0.1"},
        {1, "1", canopen::valueOk, 1, false, "0x01"},
        {1, "2", canopen::valueOutOfRange, 0, false, ""},
        {9, "abc", canopen::valueUnsupported, 0, false, ""},
        {0, "1", canopen::valueUnsupported, 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.text);
        canopen::tagTypedValue v;
        ASSERT_EQ(canopen::ReadTypedValue(c.type, QString::fromUtf8(c.text), v), c.check);
        if (c.check != canopen::valueOk)
            continue;
        EXPECT_EQ(v.value, c.value);
        EXPECT_EQ(v.bNodeId, c.nodeId);
        // The value goes through a start-up entry because ValueAt adds the node id to a marked
        // value: 0x80 at node 5 shows as 0x00000085.
        tagCanSdo e;
        e.wDataType = std::uint16_t(c.type);
        e.wSize = std::uint16_t(canopen::ValueBits(c.type));
        e.qwValue = v.value;
        e.bNodeId = v.bNodeId;
        EXPECT_EQ(canopen::TypedValueText(c.type, e.wSize, e.ValueAt(5)), QString::fromLatin1(c.shown));
        // What the object dialog presets reads back the same.
        canopen::tagTypedValue again;
        // The preset text has to keep the node id symbolic: the resolved 0x85 would read back as a
        // plain number without the mark.
        ASSERT_EQ(canopen::ReadTypedValue(c.type, canopen::TypedValueInput(c.type, v), again), canopen::valueOk);
        EXPECT_EQ(again.value, v.value);
        EXPECT_EQ(again.bNodeId, v.bNodeId);
    }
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
    // Without a match node is -1, and the write below would fall outside the array.
    ASSERT_GT(node, 0);
    badNode[node] = char(64);
    const QByteArray twice = [&] {
        QByteArray b = good;
        // Byte 6 is the low byte of the record count, behind a 4-byte magic and a 2-byte version;
        // good holds 3 records.
        b[6] = 4;   // one record more than is there
        return b;
    }();
    // The earlier head has no magic and at most four bytes, so five bytes without one belong to
    // neither form.
    const struct {
        const char* name;
        QByteArray stored;
    } cases[] = {
        {"five bytes without the magic", QByteArray("\x00\x00\x02\x01\x00", 5)},
        {"the magic alone", QByteArray("QCAN")},
        {"cut short", good.left(good.size() - 3)},
        {"a byte behind it", good + '\0'},
        {"a newer part", PartWith(net, 1, 2)},
        {"a newer network record", PartWith(net, 3)},
        {"63 slaves", PartWith(canopen::WriteNetwork(many))},
        {"a flag that is neither 0 nor 1", PartWith(badFlag)},
        {"a node id over 63", PartWith(badNode)},
        {"bytes behind the network record", PartWith(net + "x")},
        {"a record count over what follows", twice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tagCanopenPart part;
        // These values differ from the defaults, so a refused read that reset the part would be
        // noticed as well as one that filled it halfway.
        part.byPortProtocol = 3;
        part.network.m_strMasterName = QStringLiteral("kept");
        const tagCanopenPart before = part;
        EXPECT_FALSE(part.Read(c.stored));
        EXPECT_TRUE(part == before);
    }
}

}  // namespace
