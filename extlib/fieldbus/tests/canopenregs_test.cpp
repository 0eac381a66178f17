// The one register rule of the CANopen configuration: the labels of a PDO's entries, where new
// entries go, automatic assignment on and off, re-allocation, removal, manual ranges at the edge
// and a PDO growing or shrinking under the master's counters.
#include "extlib/fieldbus/canopenregs.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

tagCanMapping Entry(int bits, std::uint16_t index = 0x6000)
{
    tagCanMapping m;
    m.wIndex = index;
    m.nBitLen = bits;
    return m;
}

tagCanPdo MappedPdo(std::uint16_t comm, std::initializer_list<int> bits, std::uint16_t first = 0)
{
    tagCanPdo p;
    p.bEnable = TRUE;
    p.wCommIndex = comm;
    p.wMapIndex = std::uint16_t(comm + 0x200);
    for (int b : bits) {
        p.arrMapping.push_back(Entry(b));
        p.byTotalBits = std::uint8_t(p.byTotalBits + b);
    }
    // Not yet placed: registers 0, as a slave out of the node list has them.
    p.wFirstReg = first;
    p.wLastReg = first ? std::uint16_t(first + p.RegisterCount() - 1) : 0;
    return p;
}

tagCanSlave NodeOf(std::uint8_t id, std::vector<tagCanPdo> rx, std::vector<tagCanPdo> tx, bool configured = false)
{
    tagCanSlave s;
    s.byNodeId = id;
    s.listRxPdo = std::move(rx);
    s.listTxPdo = std::move(tx);
    s.bConfigured = configured ? TRUE : FALSE;
    return s;
}

using Range = std::pair<int, int>;
std::vector<Range> Ranges(const std::vector<tagCanPdo>& pdos)
{
    std::vector<Range> out;
    for (const tagCanPdo& p : pdos)
        out.emplace_back(p.wFirstReg, p.wLastReg);
    return out;
}

}  // namespace

TEST(CanopenRegisters, EntryLabelsFollowTheMappingOrder)
{
    struct Case {
        std::initializer_list<int> bits;
        int first;
        QStringList labels;
        int registers;
    };
    const Case cases[] = {
        {{16, 32, 8, 8}, 100, {"D100", "D101,D102", "D103_L", "D103_H"}, 4},
        {{8, 8, 8}, 5, {"D5_L", "D5_H", "D6_L"}, 2},
        // A word behind an unpaired low byte starts in the next register.
        {{8, 16}, 10, {"D10_L", "D11"}, 2},
        {{8, 32}, 10, {"D10_L", "D11,D12"}, 3},
        {{32, 32}, 7999, {"D7999,D8000", "D8001,D8002"}, 4},
        {{}, 300, {}, 0},
        // An entry of another length takes no register and has no label.
        {{0, 16}, 20, {"", "D20"}, 1},
    };
    for (const Case& c : cases) {
        const tagCanPdo p = MappedPdo(0x1400, c.bits, std::uint16_t(c.first));
        SCOPED_TRACE(c.labels.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(canopen::MappingLabels(p), c.labels);
        EXPECT_EQ(p.RegisterCount(), c.registers);
    }
    const std::vector<canopen::tagRegPlace> places = canopen::PlaceMappings(MappedPdo(0x1800, {16, 32, 8, 8}, 100));
    using P = canopen::tagRegPlace;
    EXPECT_EQ(places, (std::vector<P>{{100, P::word}, {101, P::dword}, {103, P::low}, {103, P::high}}));
}

TEST(CanopenRegisters, NewWordsGoInFrontOfTheBytes)
{
    // Mapped 16, 8, 16, 8 in that order: the words first, then the bytes, three registers.
    tagCanPdo p = MappedPdo(0x1400, {}, 100);
    for (int bits : {16, 8, 16, 8})
        canopen::InsertMapping(p, Entry(bits, std::uint16_t(0x6000 + bits)));
    std::vector<int> order;
    for (const tagCanMapping& m : p.arrMapping)
        order.push_back(m.nBitLen);
    EXPECT_EQ(order, (std::vector<int>{16, 16, 8, 8}));
    EXPECT_EQ(p.byTotalBits, 48);
    canopen::ResizeAddedPdo(p, nullptr);
    EXPECT_EQ(canopen::MappingLabels(p), (QStringList{"D100", "D101", "D102_L", "D102_H"}));
    EXPECT_EQ(Range(p.wFirstReg, p.wLastReg), Range(100, 102));
    canopen::InsertMapping(p, Entry(32));
    EXPECT_EQ(p.arrMapping[2].nBitLen, 32);
}

TEST(CanopenRegisters, AutomaticAssignmentReallocationAndRemoval)
{
    CanopenData d;
    d.m_wRpdoStart = 100;
    d.m_wTpdoStart = 200;
    d.m_slaves = {NodeOf(2, {MappedPdo(0x1400, {16, 32}), MappedPdo(0x1401, {})}, {MappedPdo(0x1800, {8})}),
                  NodeOf(3, {MappedPdo(0x1400, {16})}, {MappedPdo(0x1800, {32, 16}), MappedPdo(0x1801, {8, 8, 8})})};
    tagCanSlave& a = d.m_slaves[0];
    tagCanSlave& b = d.m_slaves[1];

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<Range> aRx, aTx, bRx, bTx;
        int nextRx, nextTx;
    };
    const Step steps[] = {
        {"nothing configured: the counters stand at the starts", [] {}, {{0, 0}, {0, 0}}, {{0, 0}}, {{0, 0}}, {{0, 0}, {0, 0}}, 100, 200},
        {"automatic on: the first slave from the starts, its empty PDO takes nothing",
         [&] { d.AssignSlaveRegisters(a); }, {{100, 102}, {103, 102}}, {{200, 200}}, {{0, 0}}, {{0, 0}, {0, 0}}, 103, 201},
        {"the second slave lands behind the first",
         [&] { d.AssignSlaveRegisters(b); }, {{100, 102}, {103, 102}}, {{200, 200}}, {{103, 103}}, {{201, 203}, {204, 205}}, 104, 206},
        {"removal clears every register of the slave",
         [&] { canopen::UnconfigureSlave(a); }, {{0, 0}, {0, 0}}, {{0, 0}}, {{103, 103}}, {{201, 203}, {204, 205}}, 104, 206},
        {"added again it goes behind every other configured slave",
         [&] { d.AssignSlaveRegisters(a); }, {{104, 106}, {107, 106}}, {{206, 206}}, {{103, 103}}, {{201, 203}, {204, 205}}, 107, 207},
        {"re-allocation closes the gaps in list order from new starts",
         [&] { d.m_wRpdoStart = 7500; d.m_wTpdoStart = 0; canopen::ReassignRegisters(d, 7500, 0); },
         {{7500, 7502}, {7503, 7502}}, {{0, 0}}, {{7503, 7503}}, {{1, 3}, {4, 5}}, 7504, 6},
        {"automatic off: the slave is left out with registers 0",
         [&] { d.m_bAutoAssign = FALSE; d.AssignSlaveRegisters(b); },
         {{7500, 7502}, {7503, 7502}}, {{0, 0}}, {{0, 0}}, {{0, 0}, {0, 0}}, 7503, 1},
        {"re-allocation passes over slaves not configured",
         [&] { d.m_wRpdoStart = 10; d.m_wTpdoStart = 20; canopen::ReassignRegisters(d, 10, 20); },
         {{10, 12}, {13, 12}}, {{20, 20}}, {{0, 0}}, {{0, 0}, {0, 0}}, 13, 21},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(Ranges(a.listRxPdo), s.aRx);
        EXPECT_EQ(Ranges(a.listTxPdo), s.aTx);
        EXPECT_EQ(Ranges(b.listRxPdo), s.bRx);
        EXPECT_EQ(Ranges(b.listTxPdo), s.bTx);
        EXPECT_EQ(d.NextFreeRegister(true), s.nextRx);
        EXPECT_EQ(d.NextFreeRegister(false), s.nextTx);
        // The save check counts every slave's mapped PDOs, also those out of the node list at D0.
        tagCanOverlap o;
        if (a.bConfigured && b.bConfigured) {
            EXPECT_FALSE(d.FindRegisterOverlap(o)) << "the save check finds no register used twice";
        }
    }
    // A start typed on the page counts instead of the stored one.
    EXPECT_EQ(canopen::NextFreeRegister(d, true, 500), 500);
    EXPECT_EQ(canopen::NextFreeRegister(d, true, 11), 13);
}

TEST(CanopenRegisters, ManualRangesAndStartsAtTheirEdges)
{
    struct Case {
        long long start;
        int count;
        bool fits;
    };
    for (const Case& c : {Case{0, 1, true}, Case{7999, 1, true}, Case{7999, 2, false}, Case{7996, 4, true},
                          Case{7997, 4, false}, Case{-1, 1, false}, Case{65535, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.count));
        EXPECT_EQ(canopen::ManualRangeFits(c.start, c.count), c.fits);
    }
    EXPECT_TRUE(canopen::StartRegisterFits(7500));
    EXPECT_FALSE(canopen::StartRegisterFits(7501));
    EXPECT_FALSE(canopen::StartRegisterFits(-1));

    // A slave placed by hand needs the sum of its PDOs' registers, at least one.
    tagCanSlave s = NodeOf(4, {MappedPdo(0x1400, {16, 32, 8}), MappedPdo(0x1401, {64})}, {MappedPdo(0x1800, {})});
    EXPECT_EQ(canopen::ManualRegisterCount(s, true), 8);
    EXPECT_EQ(canopen::ManualRegisterCount(s, false), 1);
    EXPECT_TRUE(canopen::ManualRangeFits(7992, 8));
    EXPECT_FALSE(canopen::ManualRangeFits(7993, 8));
    canopen::ConfigureSlave(s, 7992, 7999);
    EXPECT_EQ(Ranges(s.listRxPdo), (std::vector<Range>{{7992, 7995}, {7996, 7999}}));
    EXPECT_EQ(Ranges(s.listTxPdo), (std::vector<Range>{{7999, 7998}}));
    EXPECT_TRUE(s.bConfigured);
}

TEST(CanopenRegisters, PdoGrowsInPlaceOrMovesToTheEnd)
{
    // Two PDOs handed out 100..100 and 101..101; the side's counter stands at 102.
    tagCanPdo first = MappedPdo(0x1400, {16}, 100), last = MappedPdo(0x1401, {16}, 101);
    std::uint16_t counter = 102;
    canopen::InsertMapping(last, Entry(16));
    canopen::ResizeAddedPdo(last, &counter);
    EXPECT_EQ(Range(last.wFirstReg, last.wLastReg), Range(101, 102)) << "the last block grows in place";
    EXPECT_EQ(counter, 103);
    canopen::InsertMapping(first, Entry(32));
    canopen::ResizeAddedPdo(first, &counter);
    EXPECT_EQ(Range(first.wFirstReg, first.wLastReg), Range(103, 105)) << "an earlier block moves to the end";
    EXPECT_EQ(counter, 106);

    // Removing from the block at the end gives its registers back; from another block it does not.
    canopen::RemoveMapping(first, 1, &counter);
    EXPECT_EQ(Range(first.wFirstReg, first.wLastReg), Range(103, 103));
    EXPECT_EQ(counter, 104);
    canopen::RemoveMapping(last, 0, &counter);
    EXPECT_EQ(Range(last.wFirstReg, last.wLastReg), Range(101, 101));
    EXPECT_EQ(counter, 104);
    // The last entry gone: registers 0, switched off, the COB-ID marked not valid.
    first.dwCobId = 0x201;
    canopen::RemoveMapping(first, 0, &counter);
    EXPECT_EQ(Range(first.wFirstReg, first.wLastReg), Range(0, 0));
    EXPECT_FALSE(first.bEnable);
    EXPECT_EQ(first.dwCobId, 0x80000201u);
    EXPECT_EQ(first.byTotalBits, 0);
    EXPECT_EQ(counter, 103);
    // Without the master's counter the first register stays.
    tagCanPdo manual = MappedPdo(0x1800, {8}, 40);
    canopen::InsertMapping(manual, Entry(32));
    canopen::ResizeAddedPdo(manual, nullptr);
    EXPECT_EQ(Range(manual.wFirstReg, manual.wLastReg), Range(40, 42));
}

// Registers held by the controller's other configurations: the set merges what it is given, and
// every automatic placement (a new slave, re-allocation, a PDO that grows) passes over them
// while each PDO keeps its registers in a row.
TEST(CanopenRegisters, AutomaticAssignmentPassesOverOthersRegisters)
{
    canopen::CRegisterSet others;
    others.Add(200, 200);
    others.Add(210, 211);
    others.Add(212, 212);   // touches the run before: one run 210..212
    others.Add(5, 4);       // empty
    struct Free {
        int from, count, first;
    };
    for (const Free& f : {Free{195, 4, 195}, Free{197, 4, 201}, Free{200, 1, 201}, Free{201, 9, 201}, Free{201, 10, 213},
                          Free{209, 1, 209}, Free{209, 2, 213}, Free{200, 0, 200}}) {
        SCOPED_TRACE(std::to_string(f.from) + " + " + std::to_string(f.count));
        EXPECT_EQ(others.FirstFree(f.from, f.count), f.first);
    }
    EXPECT_TRUE(others.Meets(205, 210));
    EXPECT_FALSE(others.Meets(201, 209));
    EXPECT_FALSE(others.Meets(213, 9000));

    // A node of four transmit PDOs (1, 4, 4 and 2 registers) from D200: none on D200, D210..D212.
    CanopenData d;
    d.m_wTpdoStart = 200;
    d.m_slaves = {NodeOf(2, {}, {MappedPdo(0x1800, {16}), MappedPdo(0x1801, {16, 16, 16, 16}), MappedPdo(0x1802, {32, 32}),
                                 MappedPdo(0x1803, {32})})};
    tagCanSlave& s = d.m_slaves[0];
    d.AssignSlaveRegisters(s, others);
    EXPECT_EQ(Ranges(s.listTxPdo), (std::vector<Range>{{201, 201}, {202, 205}, {206, 209}, {213, 214}}));
    EXPECT_EQ(d.NextFreeRegister(false), 215);
    canopen::ReassignRegisters(d, 100, 198, others);
    EXPECT_EQ(Ranges(s.listTxPdo), (std::vector<Range>{{198, 198}, {201, 204}, {205, 208}, {213, 214}}));

    // The PDO handed out last grows into D210: it moves behind the run; the counter follows.
    std::uint16_t counter = 209;
    tagCanPdo last = MappedPdo(0x1804, {16}, 208);
    canopen::InsertMapping(last, Entry(32));
    canopen::ResizeAddedPdo(last, &counter, others);
    EXPECT_EQ(Range(last.wFirstReg, last.wLastReg), Range(213, 215));
    EXPECT_EQ(counter, 216);
}
