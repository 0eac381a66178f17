// The master sheet's models: the setting page's checks and what it stores, the SYNC question, the
// node list with automatic and manual register assignment, re-allocation and removal, the two
// small range dialogs, and OK against Cancel on the network's stored form.
#include "config/canopen/master/canopenmastermodel.h"
#include "config/canopen/tests/settingcases.h"
#include "extlib/fieldbus/canopenregs.h"
#include "extlib/fieldbus/canopenstore.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds a PDO from the bit lengths of its mapped objects. The mapping index lies 0x200 above the
// communication index, so 0x1400 gets 0x1600 and 0x1800 gets 0x1A00. With first = 0 the PDO has no
// registers and both ends are 0.
tagCanPdo PdoOf(std::uint16_t comm, std::initializer_list<int> bits, std::uint16_t first = 0)
{
    tagCanPdo p;
    p.bEnable = TRUE;
    p.wCommIndex = comm;
    p.wMapIndex = std::uint16_t(comm + 0x200);
    std::uint8_t sub = 1;
    for (int b : bits) {
        tagCanMapping m;
        // The object index carries the bit length and the subindex the position: a 32-bit entry in
        // second place becomes 6020:2. Two 8-bit entries in one PDO therefore still differ by
        // subindex.
        m.wIndex = std::uint16_t(0x6000 + b);
        m.bySubIndex = sub++;
        m.nBitLen = b;
        p.arrMapping.push_back(m);
        p.byTotalBits = std::uint8_t(p.byTotalBits + b);
    }
    p.wFirstReg = first;
    // The last register is inclusive: 16 + 32 + 8 + 8 = 64 bits take 4 registers, so a start of
    // 100 ends at 103.
    p.wLastReg = first ? std::uint16_t(first + p.RegisterCount() - 1) : 0;
    return p;
}

// The configured flag is set independently of the registers, so the caller has to keep them in
// step: a configured slave needs PDOs built with a start address, an unconfigured one PDOs
// without.
tagCanSlave SlaveOf(std::uint8_t id, bool configured, std::vector<tagCanPdo> rx, std::vector<tagCanPdo> tx)
{
    tagCanSlave s;
    s.byNodeId = id;
    s.strDeviceName = QStringLiteral("Node %1").arg(id);
    s.bConfigured = configured ? TRUE : FALSE;
    s.listRxPdo = std::move(rx);
    s.listTxPdo = std::move(tx);
    return s;
}

// Node 2 configured at D100/D200, node 5 (a SYNC producer) and node 7 not configured.
CanopenData Network()
{
    CanopenData d;
    d.m_byNodeId = 1;
    d.m_wRpdoStart = 100;
    d.m_wTpdoStart = 200;
    // The tests address slaves by position in this list, not by node ID: 0 is node 2, 1 is node 5
    // and 2 is node 7. Changing the order or the bit lengths shifts nearly every expected address
    // below.
    d.m_slaves = {SlaveOf(2, true, {PdoOf(0x1400, {16, 32, 8, 8}, 100)}, {PdoOf(0x1800, {16}, 200)}),
                  SlaveOf(5, false, {PdoOf(0x1400, {32}), PdoOf(0x1401, {})}, {PdoOf(0x1800, {16, 16, 16})}),
                  SlaveOf(7, false, {PdoOf(0x1400, {8})}, {})};
    d.m_slaves[1].bSyncProducer = TRUE;
    return d;
}

// Stands in for the two range dialogs. Each request is copied before the callback runs, so the
// recorded one shows what the model asked, not what the callback made of it. Without a callback
// the dialog counts as cancelled.
struct MasterHost : ICanopenMasterHost {
    bool RunAssign(tagCanopenAssignRequest& r) override
    {
        assigns.push_back(r);
        return assign ? assign(r) : false;
    }
    bool RunPdoRange(tagCanopenPdoRangeRequest& r) override
    {
        ranges.push_back(r);
        return range ? range(r) : false;
    }
    std::function<bool(tagCanopenAssignRequest&)> assign;
    std::function<bool(tagCanopenPdoRangeRequest&)> range;
    std::vector<tagCanopenAssignRequest> assigns;
    std::vector<tagCanopenPdoRangeRequest> ranges;
};

// Every test gets a fresh scripted prompt and host, so answers and recorded requests never pass
// from one test to the next.
class CanopenMaster : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        // The expected messages are compared as Chinese text, so the language has to be set before
        // a model produces one.
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    CScopedScriptedPrompt prompt;
    MasterHost host;
};

}  // namespace

// Each case changes the page of a new model and names the expected message, its text and the field
// at fault; message 0 with noField means the input is accepted.
TEST_F(CanopenMaster, SettingPageChecksEachFieldInTurn)
{
    using S = CCanopenMasterModel::Setting;
    using F = CCanopenMasterModel::Field;
    // Limits are tested on both sides. Node 7 is refused as the master's ID although that slave is
    // not configured. The heartbeat cases leave the producer switch alone because it is on in this
    // record, while the SYNC cases must switch theirs on. The upper SYNC limit is the last whole
    // millisecond whose microseconds fit in 32 bits: 4294967000 fits, 4294968000 does not.
    const canopentest::SettingCase<CCanopenMasterModel> cases[] = {
        {"node 0", [](S& s) { s.nNodeId = 0; }, 62828, "节点ID：请输入一个在1和63之间的整数", F::nodeId},
        {"node 64", [](S& s) { s.nNodeId = 64; }, 62828, "节点ID：请输入一个在1和63之间的整数", F::nodeId},
        {"node of a slave", [](S& s) { s.nNodeId = 7; }, 64303, "节点ID：站点7已存在，请重新输入", F::nodeId},
        {"node 63", [](S& s) { s.nNodeId = 63; }, 0, {}, F::noField},
        {"heartbeat 9", [](S& s) { s.strHeartbeatTime = "9"; }, 62828, "心跳生产时间(ms)：请输入一个在10和65535之间的整数", F::heartbeatTime},
        {"heartbeat 70000", [](S& s) { s.strHeartbeatTime = "70000"; }, 62828, "心跳生产时间(ms)：请输入一个在10和65535之间的整数", F::heartbeatTime},
        {"heartbeat off: 70000 not looked at", [](S& s) { s.bHeartbeatProducer = false; s.strHeartbeatTime = "70000"; }, 0, {}, F::noField},
        {"SYNC 4294967", [](S& s) { s.bSyncProducer = true; s.strSyncPeriod = "4294967"; }, 0, {}, F::noField},
        {"SYNC 4294968", [](S& s) { s.bSyncProducer = true; s.strSyncPeriod = "4294968"; }, 62828, "同步周期(ms)：请输入一个在2和4294967之间的整数", F::syncPeriod},
        {"SYNC 1", [](S& s) { s.bSyncProducer = true; s.strSyncPeriod = "1"; }, 62828, "同步周期(ms)：请输入一个在2和4294967之间的整数", F::syncPeriod},
        {"SYNC off: 0 not looked at", [](S& s) { s.bSyncProducer = false; s.strSyncPeriod = "0"; }, 0, {}, F::noField},
        {"SDO 30000", [](S& s) { s.strSdoTimeout = "30000"; }, 0, {}, F::noField},
        {"SDO 30001", [](S& s) { s.strSdoTimeout = "30001"; }, 62828, "SDO超时时间(ms)：请输入一个在0和30000之间的整数", F::sdoTimeout},
        {"SDO empty", [](S& s) { s.strSdoTimeout = ""; }, 62828, "SDO超时时间(ms)：请输入一个在0和30000之间的整数", F::sdoTimeout},
        {"monitoring 7800", [](S& s) { s.strMonitorStart = "7800"; }, 0, {}, F::noField},
        {"monitoring 7801", [](S& s) { s.strMonitorStart = "7801"; }, 62828, "站点监控起始地址(D)：请输入一个在0和7800之间的整数", F::monitorStart},
    };
    const CanopenData record = Network();
    // The factory builds a model from the untouched record each time, so no case sees the edits of
    // the one before.
    canopentest::CheckSettingCases<CCanopenMasterModel>(cases, record, [&] { return CCanopenMasterModel(record, host); }, *prompt);
}

// Follows values from the record to the page and back through OK, including those that the page
// shows differently from how they are stored or does not let through.
TEST_F(CanopenMaster, SettingPageStoresWhatItShows)
{
    CanopenData record = Network();
    record.m_byBaud = 1;   // 800 kbit/s, not offered: shown as 1 Mbit/s
    record.m_dwSyncCobId = 0x8A;
    record.m_wHeartbeatTime = 300;
    record.m_dwSyncPeriod = 20;
    CCanopenMasterModel m(record, host);
    EXPECT_EQ(CCanopenMasterModel::BaudTexts().size(), 8);
    EXPECT_EQ(m.SettingPage().nBaudPos, 0);
    EXPECT_EQ(CCanopenMasterModel::BaudTexts()[m.SettingPage().nBaudPos], QStringLiteral("1Mbps"));
    // The SYNC COB-ID appears as lower-case hexadecimal without a prefix.
    EXPECT_EQ(m.SettingPage().strSyncCobId, QStringLiteral("8a"));
    EXPECT_FALSE(m.SyncPeriodEnabled());
    EXPECT_TRUE(m.HeartbeatTimeEnabled());

    m.SettingPage().bHeartbeatProducer = false;
    m.SettingPage().strHeartbeatTime = QStringLiteral("1000");
    m.SettingPage().strSdoTimeout = QStringLiteral("800");
    m.SettingPage().strSyncCobId = QStringLiteral("99");   // shown only
    // Starts as a new network rather than a copy of the record, so the unchanged values checked
    // below show that OnOK hands over the whole network and not only the edited fields.
    CanopenData out;
    ASSERT_TRUE(m.OnOK(out));
    // The record held 1, which the list does not offer; confirming the sheet stores the rate shown
    // instead, index 0.
    EXPECT_EQ(out.m_byBaud, 0);
    EXPECT_EQ(out.m_wHeartbeatTime, 300) << "a time of a switched-off producer is not stored";
    EXPECT_EQ(out.m_dwSyncPeriod, 20u);
    EXPECT_EQ(out.m_wSdoTimeout, 800);
    EXPECT_EQ(out.m_dwSyncCobId, 0x8Au);
    EXPECT_FALSE(out.m_bHeartbeatProducer);

    // List position p stores p + 1 past the first: 500 kbit/s is index 2, 10 kbit/s index 8.
    for (auto [pos, index] : {std::pair{1, 2}, std::pair{7, 8}}) {
        // The eight positions 0 to 7 stand for the indexes 0 and 2 to 8, leaving out 1. The two
        // pairs test the first shifted position and the last one.
        CCanopenMasterModel b(record, host);
        b.SettingPage().nBaudPos = pos;
        ASSERT_TRUE(b.OnOK(out));
        EXPECT_EQ(out.m_byBaud, index);
    }
}

// Only one device may produce SYNC. Node 5 does so in this record, so switching the master on asks
// first, and the answer decides whether the switch is taken.
TEST_F(CanopenMaster, SyncProductionIsTakenOverOnlyWhenConfirmed)
{
    const CanopenData record = Network();
    CanopenData out = record;
    CCanopenMasterModel m(record, host);
    prompt->Answer(IDCANCEL);
    EXPECT_FALSE(m.SetSyncProducer(true));
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{64304});
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("当前同步设备ID为5，是否要切换到当前设备?"));
    EXPECT_FALSE(m.SettingPage().bSyncProducer);
    EXPECT_FALSE(m.SyncPeriodEnabled());

    prompt->Clear();
    prompt->Answer(IDOK);
    EXPECT_TRUE(m.SetSyncProducer(true));
    EXPECT_TRUE(m.SyncPeriodEnabled());
    ASSERT_TRUE(m.OnOK(out));
    EXPECT_TRUE(out.m_bSyncProducer);
    // Confirming moves the role: the master has it and no slave keeps its flag.
    for (const tagCanSlave& s : out.m_slaves)
        EXPECT_FALSE(s.bSyncProducer) << int(s.byNodeId);

    // Without a slave producing SYNC nothing is asked.
    CanopenData quiet = record;
    quiet.m_slaves[1].bSyncProducer = FALSE;
    CCanopenMasterModel q(quiet, host);
    prompt->Clear();
    EXPECT_TRUE(q.SetSyncProducer(true));
    EXPECT_TRUE(prompt->Ids().empty());
}

// Runs one model through a chain of steps in which each relies on the registers left by the one
// before, so a step inserted or moved changes the addresses expected after it.
TEST_F(CanopenMaster, NodeListAssignsRemovesAndReallocates)
{
    const CanopenData record = Network();
    CCanopenMasterModel m(record, host);
    EXPECT_EQ(m.Configured(), std::vector<int>{0});
    EXPECT_EQ(m.Unconfigured(), (std::vector<int>{1, 2}));
    EXPECT_EQ(m.FocusedConfigured(), 0) << "the first configured slave is shown";
    EXPECT_TRUE(m.RemoveEnabled());
    EXPECT_FALSE(m.AddEnabled());

    std::vector<QString> labels;
    for (const auto& r : m.RegisterRows(true))
        labels.push_back(r.strAddress);
    // 16 bits fill one register and 32 bits take two. The two 8-bit entries share D103, the first
    // in the low half and the second in the high half.
    EXPECT_EQ(labels, (std::vector<QString>{"D100", "D101,D102", "D103_L", "D103_H"}));
    const auto rows = m.RegisterRows(true);
    EXPECT_EQ(rows[1].strPdo, QStringLiteral("1400"));
    EXPECT_EQ(rows[1].strObject, QStringLiteral("6020:2"));
    EXPECT_EQ(rows[1].strBits, QStringLiteral("32"));
    EXPECT_EQ(m.RegisterRows(false)[0].strAddress, QStringLiteral("D200"));

    // Node 5 joins behind node 2; its empty PDO gets first r, last r - 1, the counter stays.
    m.FocusUnconfigured(1);
    EXPECT_TRUE(m.AddEnabled());
    EXPECT_FALSE(m.RemoveEnabled());
    ASSERT_TRUE(m.AddNode());
    const tagCanSlave& five = m.Data().m_slaves[1];
    // Node 2 ends at D103, so the 32 bits of node 5 get D104 and D105. On the transmit side D200
    // is taken and 48 bits get D201 to D203.
    EXPECT_EQ(std::make_pair(int(five.listRxPdo[0].wFirstReg), int(five.listRxPdo[0].wLastReg)), std::make_pair(104, 105));
    EXPECT_EQ(std::make_pair(int(five.listRxPdo[1].wFirstReg), int(five.listRxPdo[1].wLastReg)), std::make_pair(106, 105));
    EXPECT_EQ(std::make_pair(int(five.listTxPdo[0].wFirstReg), int(five.listTxPdo[0].wLastReg)), std::make_pair(201, 203));
    EXPECT_EQ(m.FocusedConfigured(), 1);
    EXPECT_EQ(m.Configured(), (std::vector<int>{0, 1}));

    // Node 2 leaves: its registers are 0; added again it goes behind node 5.
    m.FocusConfigured(0);
    m.RemoveNode();
    EXPECT_EQ(m.Data().m_slaves[0].listRxPdo[0].wFirstReg, 0);
    EXPECT_EQ(m.Data().m_slaves[0].listTxPdo[0].wLastReg, 0);
    EXPECT_FALSE(m.Data().m_slaves[0].bConfigured);
    m.FocusUnconfigured(0);
    ASSERT_TRUE(m.AddNode());
    // Allocation goes on behind the highest register in use, D105, and does not fill the gap at
    // D100 to D103 that the removal left. Transmit registers likewise continue behind D203.
    EXPECT_EQ(m.Data().m_slaves[0].listRxPdo[0].wFirstReg, 106);
    EXPECT_EQ(m.Data().m_slaves[0].listTxPdo[0].wFirstReg, 204);

    // A start of 7501 is refused on adding, on re-allocation and on OK; 7500 is accepted.
    m.RpdoStartText() = QStringLiteral("7501");
    m.FocusUnconfigured(2);
    prompt->Clear();
    EXPECT_FALSE(m.AddNode());
    EXPECT_EQ(m.FocusField(), CCanopenMasterModel::rpdoStart);
    // Re-allocation asks its question, 64319, before it checks the starts, so it needs an answer
    // even though it is then refused. This gives the order of the message IDs below.
    prompt->Answer(IDOK);
    EXPECT_FALSE(m.Reassign());
    m.ActivatePage(CCanopenMasterModel::nodesPage);
    CanopenData out = record;
    EXPECT_FALSE(m.OnOK(out));
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62828, 64319, 62828, 62828}));
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("从站接收映射寄存器起始地址(D)：请输入一个在0和7500之间的整数"));
    EXPECT_EQ(out, record);
    m.RpdoStartText() = QStringLiteral("300");
    // The receive start has to be valid here, because it is checked first and would otherwise keep
    // the transmit field from being reached.
    m.TpdoStartText() = QStringLiteral("7501");
    prompt->Clear();
    EXPECT_FALSE(m.AddNode());
    EXPECT_EQ(m.FocusField(), CCanopenMasterModel::tpdoStart);

    // Re-allocation from 7500 / 10 in list order; Cancel of the question changes nothing.
    m.RpdoStartText() = QStringLiteral("7500");
    m.TpdoStartText() = QStringLiteral("10");
    prompt->Answer(IDCANCEL);
    EXPECT_FALSE(m.Reassign());
    EXPECT_EQ(m.Data().m_slaves[0].listRxPdo[0].wFirstReg, 106);
    prompt->Answer(IDOK);
    ASSERT_TRUE(m.Reassign());
    // Both starts begin anew and list order decides, not the order of adding: node 2 comes first
    // again with D7500 to D7503, and node 5 follows at D7504.
    EXPECT_EQ(m.Data().m_slaves[0].listRxPdo[0].wFirstReg, 7500);
    EXPECT_EQ(m.Data().m_slaves[1].listRxPdo[0].wFirstReg, 7504);
    EXPECT_EQ(m.Data().m_slaves[0].listTxPdo[0].wFirstReg, 10);
    EXPECT_EQ(m.Data().m_slaves[1].listTxPdo[0].wFirstReg, 11);
    prompt->Clear();
    ASSERT_TRUE(m.OnOK(out));
    EXPECT_EQ(out.m_wRpdoStart, 7500);
    EXPECT_EQ(out.m_wTpdoStart, 10);
    tagCanOverlap o;
    EXPECT_FALSE(out.FindRegisterOverlap(o));
}

// A start address may not lie above registers already given out: node 2 begins at D100, so 101 is
// refused both on leaving the page and on OK. The refused OK leaves the output untouched.
TEST_F(CanopenMaster, StartAboveAnAssignedRangeIsRefusedOnOk)
{
    const CanopenData record = Network();
    CCanopenMasterModel m(record, host);
    m.ActivatePage(CCanopenMasterModel::nodesPage);
    m.RpdoStartText() = QStringLiteral("101");
    CanopenData out = record;
    EXPECT_FALSE(m.LeavePage(CCanopenMasterModel::nodesPage));
    EXPECT_FALSE(m.OnOK(out));
    ASSERT_FALSE(prompt->Records().empty());
    EXPECT_EQ(prompt->Records()[0].id, 64320u);
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("站点2分配的地址D100小于起始地址D101，请重新分配"));
    EXPECT_EQ(out, record);

    // Automatic assignment off: the starts are neither checked nor stored.
    m.SetAutoAssign(false);
    m.RpdoStartText() = QStringLiteral("99999");
    prompt->Clear();
    ASSERT_TRUE(m.OnOK(out));
    EXPECT_FALSE(out.m_bAutoAssign);
    EXPECT_EQ(out.m_wRpdoStart, 100);
}

// With automatic assignment off, the registers come from the two range dialogs, whose callbacks
// check the request and place it themselves. D7999 is the last register a range may reach.
TEST_F(CanopenMaster, ManualPlacementKeepsRangesBelowD8000)
{
    CanopenData record = Network();
    record.m_bAutoAssign = FALSE;
    CCanopenMasterModel m(record, host);

    // Node 5 needs 2 receive registers (32 bits and an empty PDO) and 3 transmit registers.
    host.assign = [](tagCanopenAssignRequest& r) {
        EXPECT_EQ(r.strNodeId, QStringLiteral("5"));
        EXPECT_EQ(r.rx.Count(), 2);
        EXPECT_EQ(r.tx.Count(), 3);
        // The range starts at 0 and its end is inclusive: 0 + 3 - 1 = 2.
        EXPECT_EQ(r.tx.End(), 2);
        EXPECT_TRUE(r.rx.SetStart(7998));
        EXPECT_EQ(r.rx.End(), 7999);
        EXPECT_TRUE(r.tx.SetStart(7997));
        EXPECT_FALSE(r.tx.SetStart(7998)) << "7998 + 3 - 1 passes D7999: put back";
        EXPECT_FALSE(r.tx.SetStart(-1));
        EXPECT_EQ(r.tx.Start(), 7997);
        return true;
    };
    m.FocusUnconfigured(1);
    ASSERT_TRUE(m.AddNode());
    const tagCanSlave& five = m.Data().m_slaves[1];
    // The starts accepted in the dialog arrive in the slave's PDOs: receive at 7998, and transmit
    // from 7997 for 3 registers, so the last is 7999.
    EXPECT_EQ(five.listRxPdo[0].wFirstReg, 7998);
    EXPECT_EQ(five.listTxPdo[0].wLastReg, 7999);

    // Cancel of the placement leaves the slave out.
    host.assign = [](tagCanopenAssignRequest&) { return false; };
    m.FocusUnconfigured(2);
    EXPECT_FALSE(m.AddNode());
    EXPECT_FALSE(m.Data().m_slaves[2].bConfigured);

    // One PDO placed by hand: row 3 of node 2's receive list belongs to its only PDO.
    host.range = [](tagCanopenPdoRangeRequest& r) {
        // 64 bits make 4 registers, so 7996 is the highest start: 7996 + 4 - 1 = 7999, while 7997
        // would end at 8000.
        EXPECT_EQ(r.strMapIndex, QStringLiteral("1600"));
        EXPECT_EQ(r.nBits, 64);
        EXPECT_EQ(r.range.Count(), 4);
        EXPECT_EQ(r.range.StartText(), QStringLiteral("D100"));
        EXPECT_EQ(r.range.EndText(), QStringLiteral("D103"));
        EXPECT_FALSE(r.range.SetStart(7997));
        EXPECT_TRUE(r.range.SetStart(7996));
        EXPECT_EQ(r.range.EndText(), QStringLiteral("D7999"));
        return true;
    };
    m.FocusConfigured(0);
    // Rows count from 0 and this list has four. Had the dialog opened here, its callback would
    // have moved the PDO, and the next call would no longer find it at D100.
    EXPECT_FALSE(m.EditPdoRange(true, 4)) << "no such row";
    ASSERT_TRUE(m.EditPdoRange(true, 3));
    EXPECT_EQ(m.Data().m_slaves[0].listRxPdo[0].wFirstReg, 7996);
    EXPECT_EQ(m.Data().m_slaves[0].listRxPdo[0].wLastReg, 7999);
    // The row is the second 8-bit entry, so after the move it lies in the high half of the PDO's
    // last register.
    EXPECT_EQ(m.RegisterRows(true)[3].strAddress, QStringLiteral("D7999_H"));

    // With automatic assignment on, a PDO is not placed by hand.
    m.SetAutoAssign(true);
    // Drops the requests recorded above, so an empty list afterwards shows that the dialog was not
    // opened.
    host.ranges.clear();
    EXPECT_FALSE(m.EditPdoRange(true, 0));
    EXPECT_TRUE(host.ranges.empty());
}

// The model edits its own copy, and changes leave it only through OnOK. Comparing the stored form
// covers everything written to the project, not just selected fields.
TEST_F(CanopenMaster, CancelLeavesTheRecordByteIdentical)
{
    CanopenData record = Network();
    const QByteArray stored = canopen::WriteNetwork(record);
    {
        // The inner block destroys the model before the comparison, so a write on closing would be
        // noticed too.
        CCanopenMasterModel m(record, host);
        m.SettingPage().nNodeId = 9;
        m.FocusUnconfigured(1);
        m.AddNode();
        // The question has to be accepted, otherwise re-allocation would stop before changing
        // anything and the test would prove less.
        prompt->Answer(IDOK);
        m.Reassign();
        // The sheet is closed with Cancel: OnOK is never called.
    }
    EXPECT_EQ(canopen::WriteNetwork(record), stored);
}
