// The D registers the system block's configurations map, the registers beside one of them, and
// the runs two owners share, over a record with every kind of owner.
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/fieldbus/tests/canopenfixture.h"
#include "extlib/fieldbus/tests/startparam.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/regowners.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"

#include <gtest/gtest.h>

namespace {

// The buffer word holds a register number, with 0x8000 set for R: 100 is D100, 0x8000 + 5 is R5.
// Functions 1 and 15 move bits, 16 to a register and rounded up, so 20 bits fill two registers;
// functions 3 and 16 move one register per item. Fields not set here keep their defaults.
CMODLINKItem LinkRow(int function, int length, std::uint16_t buffer)
{
    CMODLINKItem r;
    r.nFunction = std::uint8_t(function);
    r.wLength = std::uint16_t(length);
    r.wBuffer = buffer;
    return r;
}

// Entries differ in size, target area and target number only, which is what decides the registers
// they fill.
tagStartParam Mapped(std::uint8_t bits, std::uint16_t type, std::uint16_t no) { return EcatEntry(0x6000, 0, bits, type, no); }

// An NX60-like record: COM1 and a Modbus TCP slave, a CANopen node, two EtherCAT slaves and a
// servo axis with mapped PDOs.
struct Owners : ::testing::Test {
    tagSysBlockInfo info;
    void SetUp() override
    {
        info.m_linkTables[tagSysBlockInfo::emLinkCom1].Add(LinkRow(3, 4, 100));           // D100-D103
        info.m_linkTables[tagSysBlockInfo::emLinkCom1].Add(std::nullopt);                 // a blank row
        info.m_linkTables[tagSysBlockInfo::emLinkCom1].Add(LinkRow(1, 20, 0x8000 + 5));   // R5-R6: no D
        info.m_linkTables[tagSysBlockInfo::emLinkCom1].Add(LinkRow(15, 20, 300));         // D300-D301
        info.m_linkTables[tagSysBlockInfo::emLinkCom2].Add(LinkRow(3, 2, 400));
        info.m_linkTables[tagSysBlockInfo::emLinkTcp0 + 2].Add(LinkRow(16, 3, 102));      // D102-D104
        sysblockports::SetTcpSlave(info, 2, true, {192, 168, 1, 3}, 502);

        tagCanopenPart part;
        tagCanSlave node;
        node.byNodeId = 2;
        node.strDeviceName = QStringLiteral("e35");
        // The first PDO fills D200-D203. The second has 0 as its last argument and gives no
        // registers in the expected list. The third claims a range up to 65535, but its 64 bits
        // need four registers, so it counts as D206-D209.
        node.listTxPdo = {canopentest::PlacedPdo(0x1800, 200, 203, 3), canopentest::PlacedPdo(0x1801, 204, 205, 0),
                          canopentest::PlacedPdo(0x1802, 206, 65535, 1)};
        part.network.m_slaves = {node};
        // The status registers start here and are indexed by node id: node 2 has D7802, next to
        // D7800 itself. D7801 belongs to no node in this record and isn't listed.
        part.network.m_wMonitorStart = 7800;
        info.m_canopen = part.Write();

        tagEtherCATSlave first, second;
        first.m_strNodeName = QStringLiteral("QB16");
        tagGroupPDO in;
        in.m_bAssigned = 1;
        // Only the D entries count: 16 bits at 200 fill D200, 32 bits at 210 fill D210-D211. The X
        // and axis entries take no D register.
        in.m_listEntry = {Mapped(16, emMapD, 200), Mapped(32, emMapD, 210), Mapped(8, emMapX, 0), Mapped(16, emMapAxis + 1, 3)};
        tagGroupPDO unassigned = in;
        unassigned.m_bAssigned = 0;
        // Lies in a group that isn't assigned, so D5000 must not appear in any list.
        unassigned.m_listEntry = {Mapped(16, emMapD, 5000)};
        first.m_arrInputPdo = {in, unassigned};
        second.m_strNodeName = QStringLiteral("QS200");
        tagGroupPDO out;
        out.m_bAssigned = 1;
        out.m_listEntry = {Mapped(16, emMapD, 211)};
        second.m_arrOutputPdo = {out};
        // The place in the array is the number in the owner's name, so a default entry at index 0
        // makes QB16 "EtherCAT 1" and QS200 "EtherCAT 2".
        info.m_ethercat.m_arrSlave = {tagEtherCATSlave(), first, second};

        tagMotionSlave& axis = info.m_motionSlaves[4];
        axis.SetAxisNumber(5);
        axis.m_dwAxisFlags |= tagMotionSlave::kTxMappable;
        axis.m_wTxPdoStart = 7000;
        tagGroupPDO objects;
        // The axis places its objects one after another from m_wTxPdoStart, whatever the entries'
        // own targets: 16 and 32 bits take one and two registers, D7000-D7002.
        objects.m_listEntry = {Mapped(16, 0, 0), Mapped(32, 0, 0)};
        axis.m_arrTxPdo = {objects};
        axis.m_arrRxPdo = {objects};   // not mappable: no registers
    }
    using Span = std::tuple<int, QString, int, int>;
    // Turns each span into a tuple, with the source as an int, so that whole lists can be compared
    // with one EXPECT_EQ, order included.
    static std::vector<Span> Of(const std::vector<tagRegSpan>& spans)
    {
        std::vector<Span> out;
        for (const tagRegSpan& s : spans)
            out.emplace_back(s.source, s.strOwner, s.nFirst, s.nLast);
        return out;
    }
};

}  // namespace

TEST_F(Owners, EveryConfigurationNamesItsRegisters)
{
    const std::vector<Span> all = {
        {tagRegSpan::emModbus, "Modbus COM1", 100, 103},
        {tagRegSpan::emModbus, "Modbus COM1", 300, 301},
        {tagRegSpan::emModbus, "Modbus COM2", 400, 401},
        {tagRegSpan::emModbus, "Modbus TCP 从站 3", 102, 104},
        {tagRegSpan::emCanopen, "CANopen (2) e35", 200, 203},
        {tagRegSpan::emCanopen, "CANopen (2) e35", 206, 209},   // a damaged range: what 64 bits fill
        {tagRegSpan::emCanopen, "CANopen 节点状态", 7800, 7800},
        {tagRegSpan::emCanopen, "CANopen 节点状态", 7802, 7802},
        {tagRegSpan::emEtherCAT, "EtherCAT 1 - QB16", 200, 200},
        {tagRegSpan::emEtherCAT, "EtherCAT 1 - QB16", 210, 211},
        {tagRegSpan::emEtherCAT, "EtherCAT 2 - QS200", 211, 211},
        {tagRegSpan::emAxis, "运动轴 5", 7000, 7002},
    };
    // The default scope leaves nothing out. Spans come grouped by kind of owner, and Modbus spans
    // in table order, not by register: D400 of COM2 stands before D102 of the TCP slave.
    EXPECT_EQ(Of(g_DRegisterSpans(info, {})), all);

    // A model without COM2, Modbus TCP and motion lists none of them; one with the older CANopen
    // network lists that one's objects instead.
    tagRegOwnerScope scope;
    // Turning EtherCAT off drops the servo axis along with the slaves, so with CANopen off as well
    // only the two COM1 spans remain.
    scope.bCom2 = scope.bModbusTcp = scope.bEtherCAT = false;
    scope.nCanopen = 0;
    EXPECT_EQ(Of(g_DRegisterSpans(info, scope)), (std::vector<Span>{all[0], all[1]}));
    CDataManageCenter dc;
    dc.SetCapability(QStringLiteral("CanOnMain"), 2);
    dc.SetCapability(QStringLiteral("MotionSupport"), 1);
    // The scope follows the capabilities: CanOnMain is taken over as a number, MotionSupport turns
    // EtherCAT on, and COM2 stays off because nothing here declares it.
    const tagRegOwnerScope nx = tagRegOwnerScope::Of(dc);
    EXPECT_FALSE(nx.bCom2);
    EXPECT_TRUE(nx.bEtherCAT);
    EXPECT_EQ(nx.nCanopen, 2);
}

TEST_F(Owners, TheRegistersBesideCanopenAreTheOthers)
{
    // Leaves out spans by source, not by register. D200 is still in the set because an EtherCAT
    // slave fills it too, while D201 belongs to CANopen alone and is gone.
    const canopen::CRegisterSet beside = g_RegistersBeside(g_DRegisterSpans(info, {}), tagRegSpan::emCanopen);
    for (int reg : {100, 104, 200, 210, 211, 300, 400, 7000, 7002})
        EXPECT_TRUE(beside.Meets(reg, reg)) << reg;
    // 105, 212 and 7003 lie one past the end of a run, so an end counted one too far would be
    // caught.
    for (int reg : {105, 201, 209, 212, 7800, 7003})
        EXPECT_FALSE(beside.Meets(reg, reg)) << reg;
}

TEST_F(Owners, ClashesNameTheRunAndBothOwners)
{
    // Each clash is the overlap of two spans: 100-103 and 102-104 share 102-103. The owners stand
    // in the order of the span list.
    const std::vector<tagRegClash> clashes = g_FindRegisterClashes(g_DRegisterSpans(info, {}));
    const std::vector<tagRegClash> expected = {
        {102, 103, "Modbus COM1", "Modbus TCP 从站 3"},
        {200, 200, "CANopen (2) e35", "EtherCAT 1 - QB16"},
        {211, 211, "EtherCAT 1 - QB16", "EtherCAT 2 - QS200"},
    };
    EXPECT_EQ(clashes, expected);
    EXPECT_EQ(g_RegisterRunText(200, 200), QStringLiteral("D200"));
    EXPECT_EQ(g_RegisterRunText(200, 210), QStringLiteral("D200-D210"));

    // Runs of one pair of owners merge where they meet; one owner never clashes with itself.
    const std::vector<tagRegSpan> spans = {
        {tagRegSpan::emCanopen, "CANopen (2) e35", 200, 203}, {tagRegSpan::emCanopen, "CANopen (2) e35", 204, 210},
        {tagRegSpan::emEtherCAT, "EtherCAT 1 - QB16", 200, 200}, {tagRegSpan::emEtherCAT, "EtherCAT 1 - QB16", 201, 201},
        {tagRegSpan::emEtherCAT, "EtherCAT 1 - QB16", 210, 211}, {tagRegSpan::emEtherCAT, "EtherCAT 1 - QB16", 210, 210},
    };
    // D200 and D201 come from two EtherCAT spans and two clashes that touch, so they become one
    // run. D210 is covered twice by the same slave but reported once, and that slave's own overlap
    // there is no clash.
    EXPECT_EQ(g_FindRegisterClashes(spans), (std::vector<tagRegClash>{{200, 201, "CANopen (2) e35", "EtherCAT 1 - QB16"},
                                                                      {210, 210, "CANopen (2) e35", "EtherCAT 1 - QB16"}}));
}
