// The slave sheet's models on project-written EDS files: the node settings and their checks, the
// consumer heartbeat dialog, the PDO page with its registers and the PDO properties, the start-up
// SDO list page and the EDS object dialog in both modes; OK against Cancel on the stored form.
#include "config/canopen/slave/canopenobjmodel.h"
#include "config/canopen/slave/canopenpdomodel.h"
#include "config/canopen/slave/canopensdomodel.h"
#include "config/canopen/slave/canopenslavemodel.h"
#include "config/canopen/tests/canopenedsfixture.h"
#include "config/canopen/tests/settingcases.h"
#include "extlib/fieldbus/canopeneds.h"
#include "extlib/fieldbus/canopenstore.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace canopentest;

namespace {

// Each test runs against one network in memory: a master at node 1, the drive slave at node 2 and
// the I/O slave at node 3. SetUp parses both EDS files, then fills the slaves one after the other.
// Tests open a sheet on a slave, drive its page models and compare the texts, prompts and slave
// data that result. Edits stay in the sheet until OnOK writes them into a CanopenData handed to
// it, so tests pass a copy of the network and compare that copy with the original.
class CanopenSlave : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected prompts and labels below are compared in full and in Chinese, so the
        // resources and the language, 2052 (Simplified Chinese), must be in place before a model
        // is built.
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        drive = Parsed(DriveEds());
        io = Parsed(IoEds());
        // The master's values have to stand before the first Add, because filling a slave reads
        // the network. The register starts of 100 and 200 give receive and transmit PDOs separate
        // ranges, which is why the PDO test expects D100 first.
        net.m_byNodeId = 1;
        net.m_wHeartbeatTime = 200;
        net.m_wRpdoStart = 100;
        net.m_wTpdoStart = 200;
        // The order fixes the registers: the drive's receive PDO takes D100, and the I/O node,
        // filled with the drive already in the network, gets D101. The tests also rely on index 0
        // being node 2 and index 1 being node 3.
        Add(2, *drive);
        Add(3, *io);
        // Gives node 3 a producer time to check against: a consumer that watches it with less than
        // 1000 ms is refused.
        net.m_slaves[1].wHeartbeatTime = 1000;
    }
    // Builds a slave by filling it from its EDS, then making the start-up SDO list from the filled
    // slave. It joins the network last, so while its registers are chosen the network holds only
    // the slaves added before it.
    void Add(std::uint8_t id, const CEdsFile& eds)
    {
        tagCanSlave s;
        s.byNodeId = id;
        s.strEdsFile = QStringLiteral("x.eds");
        g_FillSlaveFromEds(s, eds, net);
        g_BuildStartupSdoList(s, FALSE, eds);
        net.m_slaves.push_back(s);
    }
    // Opens the sheet on the slave at this index with the matching EDS; an index other than 0 gets
    // the I/O file. The next free receive and transmit registers are worked out at the call, so
    // changes a test makes to net must come first.
    CCanopenSlaveModel Sheet(int index)
    {
        return CCanopenSlaveModel(net, index, index == 0 ? drive : io, net.NextFreeRegister(true), net.NextFreeRegister(false));
    }
    // Entry lengths in stored order, so that a test sees how the page has sorted them and not just
    // their sum.
    static std::vector<int> Bits(const tagCanPdo& p)
    {
        std::vector<int> out;
        for (const tagCanMapping& m : p.arrMapping)
            out.push_back(m.nBitLen);
        return out;
    }
    // An unsigned integer of that length, as the object dialog hands it over.
    static tagCanMapping Object(std::uint16_t index, int bits)
    {
        tagCanMapping m;
        m.wIndex = index;
        m.nBitLen = bits;
        // These are the CANopen type codes for UNSIGNED8, UNSIGNED16 and UNSIGNED32. A length
        // other than 8 or 16 ends up as "7", so callers should pass 8, 16 or 32. The code matters
        // because the PDO page judges an object by its type as well as its length.
        m.strDataType = bits == 8 ? QStringLiteral("5") : bits == 16 ? QStringLiteral("6") : QStringLiteral("7");
        return m;
    }

    // Takes the place of the message boxes for one test: Answer scripts the button, Ids and
    // Records tell what was asked. Records pile up until Clear, so a check for exactly one id
    // needs a Clear after any earlier prompt.
    CScopedScriptedPrompt prompt;
    std::shared_ptr<const CEdsFile> drive, io;
    CanopenData net;
};

}  // namespace

TEST_F(CanopenSlave, SettingPageChecksEachFieldInTurn)
{
    using S = CCanopenSlaveModel::Setting;
    using F = CCanopenSlaveModel::Field;
    // Each case gives one edit, the expected prompt id (0 for none), its text and the field at
    // fault. Node 1 lies inside 1 to 63 and still fails, by the separate check for ids in use,
    // while the slave's own id 2 must pass that check. Fields that the chosen error control or the
    // SYNC tick leaves out of use are not checked, so a heartbeat of 0 passes under guarding.
    const canopentest::SettingCase<CCanopenSlaveModel> cases[] = {
        {"node 0", [](S& s) { s.nNodeId = 0; }, 62828, "节点ID：请输入一个在1和63之间的整数", F::nodeId},
        {"node 64", [](S& s) { s.nNodeId = 64; }, 62828, "节点ID：请输入一个在1和63之间的整数", F::nodeId},
        {"the master's node", [](S& s) { s.nNodeId = 1; }, 64303, "节点ID：站点1已存在，请重新输入", F::nodeId},
        {"another slave's node", [](S& s) { s.nNodeId = 3; }, 64303, "节点ID：站点3已存在，请重新输入", F::nodeId},
        {"its own node", [](S& s) { s.nNodeId = 2; }, 0, {}, F::noField},
        {"heartbeat 9", [](S& s) { s.strHeartbeatTime = "9"; }, 62828, "心跳产生时间(ms)：请输入一个在10和65535之间的整数", F::heartbeatTime},
        {"heartbeat 65535", [](S& s) { s.strHeartbeatTime = "65535"; }, 0, {}, F::noField},
        {"guarding: heartbeat not looked at", [](S& s) { s.nErrorControl = 1; s.strHeartbeatTime = "0"; }, 0, {}, F::noField},
        {"guard time 65536", [](S& s) { s.nErrorControl = 1; s.strGuardTime = "65536"; }, 62828, "保护时间(ms)：请输入一个在0和65535之间的整数", F::guardTime},
        {"life factor 256", [](S& s) { s.nErrorControl = 1; s.strLifeFactor = "256"; }, 62828, "生命周期因子：请输入一个在0和255之间的整数", F::lifeFactor},
        {"SYNC 1", [](S& s) { s.bSyncProducer = true; s.strSyncPeriod = "1"; }, 62828, "同步周期(ms)：请输入一个在2和4294967之间的整数", F::syncPeriod},
        {"SYNC off: 1 not looked at", [](S& s) { s.strSyncPeriod = "1"; }, 0, {}, F::noField},
    };
    // The sheet goes in as a factory and not as an object, so a case can start on a fresh model
    // without the previous case's edit.
    canopentest::CheckSettingCases<CCanopenSlaveModel>(cases, net, [&] { return Sheet(0); }, *prompt);
}

TEST_F(CanopenSlave, NodeIdErrorControlSyncAndRestore)
{
    CCanopenSlaveModel m = Sheet(0);
    EXPECT_TRUE(m.SyncCheckEnabled());
    EXPECT_TRUE(m.FactoryCheckEnabled());
    EXPECT_EQ(m.RestoreOptions(), (QStringList{"Restore all", "Restore communication"}));
    // Typing an id renews the values derived from it at once: the emergency COB-ID is 0x80 plus
    // the node id, so 12 gives 0x8c.
    m.TypeNodeId(12);
    EXPECT_EQ(m.SettingPage().strEmcyCobId, QStringLiteral("0x8c"));
    m.TypeNodeId(64);
    EXPECT_EQ(m.SettingPage().nNodeId, 12) << "a node id out of range is put back";
    EXPECT_EQ(m.InfoTexts()[1], QStringLiteral("0x00000020"));
    EXPECT_EQ(m.InfoTexts()[5], QStringLiteral("TD-1"));

    // Node guarding: the consumers are reset; the PDOs follow the new node id.
    m.Slave().arrConsumer[0] = {1, 3, 1500};
    m.SettingPage().nErrorControl = 1;
    EXPECT_TRUE(m.GuardingShown());
    m.SettingPage().bFactorySettings = true;
    m.SettingPage().nRestoreOption = 1;
    // OnOK writes into the network it is given. Working on a copy leaves net as it was for the
    // second sheet further down.
    CanopenData out = net;
    ASSERT_TRUE(m.OnOK(out));
    const tagCanSlave& s = out.m_slaves[0];
    EXPECT_EQ(s.byNodeId, 12);
    EXPECT_EQ(s.dwEmcyCobId, 0x8Cu);
    // The first receive PDO sits at 0x200 plus the node id: 0x202 for node 2 becomes 0x20C for
    // node 12.
    EXPECT_EQ(s.listRxPdo[0].dwCobId, 0x20Cu);
    EXPECT_TRUE(s.bNodeGuarding);
    EXPECT_FALSE(s.bHeartbeatProducer);
    // A reset consumer is switched off, watches node 0 and keeps 750 ms as its time.
    for (const tagCanHeartBeat& e : s.arrConsumer)
        EXPECT_EQ(e, (tagCanHeartBeat{0, 0, 750}));
    EXPECT_TRUE(s.bRestore);
    EXPECT_EQ(s.byRestoreOption, 1);

    // A device without SYNC object and restore options opens with both cleared and locked.
    net.m_slaves[1].bSyncProducer = TRUE;
    net.m_slaves[1].bRestore = TRUE;
    CCanopenSlaveModel n = Sheet(1);
    EXPECT_FALSE(n.SyncCheckEnabled());
    EXPECT_FALSE(n.SettingPage().bSyncProducer);
    EXPECT_FALSE(n.FactoryCheckEnabled());
    EXPECT_FALSE(n.SettingPage().bFactorySettings);
    // The lock holds in the model too, not just in the check box: a direct call is turned down.
    EXPECT_FALSE(n.SetSyncProducer(true));
}

// A network has one SYNC producer. Taking over the role asks first, and OnOK then clears it
// everywhere else.
TEST_F(CanopenSlave, OneSyncProducerAfterOk)
{
    net.m_bSyncProducer = TRUE;
    CCanopenSlaveModel m = Sheet(0);
    // The master holds the role, so ticking the slave asks whether to switch and names device 1.
    // Cancel makes SetSyncProducer return false; the same call succeeds once the answer is OK.
    prompt->Answer(IDCANCEL);
    EXPECT_FALSE(m.SetSyncProducer(true));
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{64304});
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("当前同步设备ID为1，是否要切换到当前设备?"));
    prompt->Answer(IDOK);
    EXPECT_TRUE(m.SetSyncProducer(true));
    EXPECT_TRUE(m.SyncPeriodEnabled());
    CanopenData out = net;
    // Set only in the copy, after the sheet was opened. OnOK must therefore clear the other
    // producers in the network it writes to, whatever the sheet saw when it opened.
    out.m_slaves[1].bSyncProducer = TRUE;
    ASSERT_TRUE(m.OnOK(out));
    EXPECT_FALSE(out.m_bSyncProducer);
    EXPECT_FALSE(out.m_slaves[1].bSyncProducer);
    EXPECT_TRUE(out.m_slaves[0].bSyncProducer);
}

TEST_F(CanopenSlave, ConsumerHeartbeats)
{
    CCanopenSlaveModel sheet = Sheet(0);
    CCanopenHeartbeatModel d = sheet.HeartbeatDialog();
    // Node 2 is missing because a slave does not watch its own heartbeat.
    EXPECT_EQ(d.NodeChoices(), (QStringList{"3", "1"})) << "other slaves first, then the master";
    ASSERT_EQ(d.Rows().size(), 2u);
    // Rows a and b go in as tick, node and time text; ea and eb are the entries expected when id
    // is 0. For a refused case they stay empty and are not compared.
    struct Case {
        const char* what;
        CCanopenHeartbeatModel::Row a, b;
        UINT id;
        QString text;
        tagCanHeartBeat ea, eb;
    };
    // A ticked row without a node counts as unused, so its 900 is dropped and the default 750 is
    // stored. A time above 16 bits is cut, 70000 to 65535, and not refused. A time equal to the
    // producer's is allowed; only a smaller one fails. An unticked row is not checked at all: its
    // node 1 with 5 ms becomes the default entry.
    const Case cases[] = {
        {"node 3 twice", {true, "3", "1000"}, {true, "3", "2000"}, 64308, "消费节点不能重复！", {}, {}},
        {"below its producer", {true, "3", "500"}, {false, "", "750"}, 64309, "消费心跳时间不能小于心跳生产时间1000-节点3", {}, {}},
        {"ticked without a node; 70000 cut", {true, "", "900"}, {true, "1", "70000"}, 0, {}, {0, 0, 750}, {1, 1, 65535}},
        {"equal to its producer", {true, "3", "1000"}, {false, "1", "5"}, 0, {}, {1, 3, 1000}, {0, 0, 750}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompt->Clear();
        // A new dialog for each case, never applied to the sheet, so the cases do not build on one
        // another.
        CCanopenHeartbeatModel h = sheet.HeartbeatDialog();
        h.Rows() = {c.a, c.b};
        EXPECT_EQ(h.OnOK(), c.id == 0);
        if (c.id) {
            ASSERT_EQ(prompt->Ids(), std::vector<UINT>{c.id});
            EXPECT_EQ(prompt->Records()[0].text, c.text);
        } else {
            EXPECT_EQ(h.Entries(), (std::vector<tagCanHeartBeat>{c.ea, c.eb}));
        }
    }
    // A row watching node 3 shows 3 chosen in the node list.
    sheet.Slave().arrConsumer[0] = {1, 3, 1000};
    CCanopenHeartbeatModel w = sheet.HeartbeatDialog();
    EXPECT_EQ(w.Rows()[0].strNode, QStringLiteral("3"));
    // The choice is a position in NodeChoices, not a node id: "3" stands first there, hence 0.
    EXPECT_EQ(w.ChoiceOf(w.Rows()[0].strNode), 0);
    EXPECT_EQ(w.Rows()[1].strNode, QString());
    // 300 ms passes because the master, node 1, produces every 200 ms.
    w.Rows()[1] = {true, "1", "300"};
    ASSERT_TRUE(w.OnOK());
    // The accepted entries reach the sheet's slave in this step; from there they go to the network
    // with the sheet's own OnOK.
    sheet.ApplyHeartbeat(w);
    EXPECT_EQ(sheet.Slave().arrConsumer[1], (tagCanHeartBeat{1, 1, 300}));
}

TEST_F(CanopenSlave, PdoPageOrdersEntriesAndKeepsRegisters)
{
    CCanopenSlaveModel sheet = Sheet(0);
    ASSERT_TRUE(sheet.MasterAssigns());
    // The next free register counts across all slaves and not per slave, so this sheet's next
    // block starts behind a register that belongs to node 3.
    EXPECT_EQ(sheet.NextRegister(true), 102) << "behind the I/O node's byte at D101";
    CCanopenPdoPageModel page(sheet);
    // Finds a PDO's own row, marked by entry -1, wherever it stands now. Row numbers shift as
    // entries are added above, so fixed numbers hold only until the first PDO grows. An absent row
    // gives Rows().size(), which is not a valid row.
    const auto pdoRow = [&](bool receive, int pdo) {
        const auto& rows = page.Rows();
        return int(std::find(rows.begin(), rows.end(), CCanopenPdoPageModel::Row{receive, pdo, -1}) - rows.begin());
    };
    // RPDO 1400 with its entry, RPDO 1401 empty, TPDO 1800 with its entry.
    ASSERT_EQ(page.Rows().size(), 5u);
    EXPECT_EQ(page.RowTexts(0)[CCanopenPdoPageModel::colKind], QStringLiteral("RPDO"));
    // Shown in hex without a prefix: 0x200 plus node 2.
    EXPECT_EQ(page.RowTexts(0)[CCanopenPdoPageModel::colCobId], QStringLiteral("202"));
    EXPECT_EQ(page.RowTexts(1)[CCanopenPdoPageModel::colAddress], QStringLiteral("D100"));
    EXPECT_EQ(page.FoldImage(0), CCanopenPdoPageModel::imgMinus);
    EXPECT_EQ(page.CheckImage(0), CCanopenPdoPageModel::imgChecked);
    EXPECT_EQ(page.CheckImage(2), CCanopenPdoPageModel::imgUnchecked);

    // 16, 8, 16, 8 into the empty PDO: its first entry puts it at the end (D102), the next ones let
    // it grow in place as the block handed out last.
    page.Click(2, CCanopenPdoPageModel::colName);
    EXPECT_TRUE(page.AddEnabled());
    EXPECT_TRUE(page.PropertiesEnabled());
    EXPECT_FALSE(page.DeleteEnabled());
    // The focused PDO gives the direction, which decides the objects the add dialog offers.
    EXPECT_FALSE(page.AddTransmit());
    for (auto [index, bits] : {std::pair{0x6040, 16}, {0x6060, 8}, {0x2002, 16}, {0x6061, 8}}) {
        // Adding moves the focus to the new entry, so each round goes back to the PDO. Row 2 stays
        // right because nothing above it changes.
        page.SetFocus(2);
        ASSERT_TRUE(page.AddMapping(Object(std::uint16_t(index), bits)));
    }
    const tagCanPdo& two = sheet.Slave().listRxPdo[1];
    // Longer entries are sorted ahead of bytes, so a 16-bit value never straddles two registers.
    // Added as 16, 8, 16, 8, they end as two full registers, D102 and D103, and two bytes sharing
    // D104 as its low and high half.
    EXPECT_EQ(Bits(two), (std::vector<int>{16, 16, 8, 8}));
    QStringList labels;
    for (int r = 3; r <= 6; ++r)
        labels << page.RowTexts(r)[CCanopenPdoPageModel::colAddress];
    EXPECT_EQ(labels, (QStringList{"D102", "D103", "D104_L", "D104_H"}));
    EXPECT_EQ(two.byTotalBits, 48);
    // 48 bits fill three registers, D102 to D104, which leaves D105 as the next free one.
    EXPECT_EQ(sheet.NextRegister(true), 105);
    EXPECT_EQ(page.Focus(), 6) << "the new entry's row";
    EXPECT_TRUE(page.DeleteEnabled());
    EXPECT_FALSE(page.PropertiesEnabled());

    // An earlier PDO moves to the end of the handed-out registers.
    page.SetFocus(0);
    // With 16 bits at D100 and 32 more the PDO needs three registers, but D101 belongs to the I/O
    // node. The whole block therefore moves to D105 to D107, and the next free register becomes
    // 108.
    ASSERT_TRUE(page.AddMapping(Object(0x607A, 32)));
    EXPECT_EQ(sheet.Slave().listRxPdo[0].wFirstReg, 105);
    EXPECT_EQ(sheet.Slave().listRxPdo[0].wLastReg, 107);
    EXPECT_EQ(sheet.NextRegister(true), 108);

    // Limits: 1400 has no HighLimit (4 entries), 1401 takes 8 but only 64 bits.
    page.SetFocus(0);
    // These bring PDO 1400 to four entries and 16 + 32 + 8 + 8 = 64 bits. One more object would
    // break both limits, and the prompt that comes, 63450, is the one for the number of entries.
    ASSERT_TRUE(page.AddMapping(Object(0x2010, 8)));
    ASSERT_TRUE(page.AddMapping(Object(0x2011, 8)));
    prompt->Clear();
    EXPECT_FALSE(page.AddMapping(Object(0x2012, 8)));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63450});
    // The dialog stays open: a second press on an object the PDO holds maps nothing, with a word.
    page.SetFocus(pdoRow(true, 1));
    prompt->Clear();
    EXPECT_FALSE(page.AddMapping(Object(0x6060, 8)));
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_TRUE(prompt->Records()[0].text.contains(QStringLiteral("6060:00")));
    page.SetFocus(pdoRow(true, 1));
    EXPECT_TRUE(page.AddMapping(Object(0x2013, 8)));   // 56 bits
    prompt->Clear();
    // 56 + 16 = 72 bits is over the 64 a CAN frame carries, while the sixth entry is within the
    // limit of eight. Here the prompt is the one for the length, and the stored total stays at 56.
    EXPECT_FALSE(page.AddMapping(Object(0x2014, 16)));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{64312});
    EXPECT_EQ(sheet.Slave().listRxPdo[1].byTotalBits, 56);

    // The PDO the EDS leaves off, ticked on by hand: valid (bit 31 clear) in the record, so the
    // start-up list enables on the node what the page shows.
    const tagCanPdo& second = sheet.Slave().listRxPdo[1];
    // Getting entries does not switch a PDO on. It holds five by now and is still off, with bit 31
    // of its COB-ID, the CANopen mark for an invalid PDO, set over 0x302.
    EXPECT_FALSE(second.bEnable);
    EXPECT_EQ(second.dwCobId, 0x80000302u);
    page.Click(pdoRow(true, 1), CCanopenPdoPageModel::colKind);
    EXPECT_TRUE(second.bEnable);
    EXPECT_EQ(second.dwCobId, 0x302u);
    EXPECT_EQ(page.RowTexts(pdoRow(true, 1))[CCanopenPdoPageModel::colCobId], QStringLiteral("302"));

    // The check image: bit 31 of the COB-ID with the flag; a second click restores both.
    const int txRow = int(page.Rows().size()) - 2;
    ASSERT_TRUE(page.Rows()[size_t(txRow)].IsPdo());
    const std::uint32_t cob = sheet.Slave().listTxPdo[0].dwCobId;
    page.Click(txRow, CCanopenPdoPageModel::colKind);
    EXPECT_EQ(sheet.Slave().listTxPdo[0].dwCobId, cob ^ 0x80000000u);
    EXPECT_FALSE(sheet.Slave().listTxPdo[0].bEnable);
    EXPECT_EQ(page.CheckImage(txRow), CCanopenPdoPageModel::imgUnchecked);
    page.Click(txRow, CCanopenPdoPageModel::colKind);
    EXPECT_EQ(sheet.Slave().listTxPdo[0].dwCobId, cob);
    EXPECT_TRUE(page.AddTransmit());

    // Removing the last entry: registers 0, switched off, and its check image does nothing.
    page.SetFocus(txRow + 1);
    // A PDO without entries takes up no registers, and the flag and bit 31 go off together so that
    // the node is not told to send an empty PDO. The click that follows shows that it cannot be
    // ticked back on while empty.
    ASSERT_TRUE(page.DeleteEntry());
    const tagCanPdo& tx = sheet.Slave().listTxPdo[0];
    EXPECT_EQ(std::make_pair(int(tx.wFirstReg), int(tx.wLastReg)), std::make_pair(0, 0));
    EXPECT_FALSE(tx.bEnable);
    EXPECT_EQ(tx.dwCobId, cob | 0x80000000u);
    page.Click(txRow, CCanopenPdoPageModel::colKind);
    EXPECT_FALSE(tx.bEnable);
    EXPECT_EQ(tx.dwCobId, cob | 0x80000000u);

    // Folding: column 0 hides a PDO's entries; fold-all collapses, then unfolds.
    page.Click(0, CCanopenPdoPageModel::colFold);
    EXPECT_EQ(page.FoldImage(0), CCanopenPdoPageModel::imgPlus);
    EXPECT_TRUE(page.Rows()[1].IsPdo());
    // One PDO is folded and another is open at this point. FoldAll then closes everything, leaving
    // one row for each of the three PDOs, and only the next call opens them.
    page.FoldAll();
    EXPECT_EQ(page.Rows().size(), 3u);
    page.FoldAll();
    EXPECT_GT(page.Rows().size(), 3u);
}

TEST_F(CanopenSlave, PdoPropertiesTransmissionTypes)
{
    const QStringList texts = CCanopenPdoPropsModel::TypeTexts();
    // The list leaves out the reserved types: 0 to 240 give 241 items and 252 to 255 four more.
    // Position and type agree up to 240; from there the type is the position plus 11, so 243 means
    // 254.
    ASSERT_EQ(texts.size(), 245);
    EXPECT_EQ(texts[0], QStringLiteral("0(非循环-同步)"));
    EXPECT_EQ(texts[240], QStringLiteral("240(循环-同步)"));
    EXPECT_EQ(texts[241], QStringLiteral("252(异步-只有RTR)"));
    EXPECT_EQ(texts[244], QStringLiteral("255(异步-设备配置文件指定)"));

    tagCanPdo p;
    // The two top bits are set on purpose. The text field covers only the lower 28 bits and shows
    // 182, and the top four must come through Apply unchanged.
    p.dwCobId = 0xC0000182;
    p.byTransType = 255;
    p.wInhibitTime = 10;
    p.wEventTimer = 100;
    CCanopenPdoPropsModel d(p);
    EXPECT_EQ(d.TypePos(), 244) << "a stored 255 opens on the last item";
    EXPECT_TRUE(d.TimesEnabled());
    EXPECT_EQ(d.strCobId, QStringLiteral("182"));
    // Type 1 is synchronous, where the two times have no use: both are set to 0 and locked. Going
    // on to 254 unlocks them but does not bring the old 10 and 100 back, so the inhibit time is
    // stored as 0.
    d.SelectTypePos(1);
    EXPECT_EQ(d.strInhibitTime, QStringLiteral("0"));
    EXPECT_EQ(d.strEventTime, QStringLiteral("0"));
    EXPECT_FALSE(d.TimesEnabled());
    d.SelectTypePos(243);
    EXPECT_EQ(d.TransType(), 254);
    EXPECT_TRUE(d.TimesEnabled());
    d.strEventTime = QStringLiteral("250");
    d.strCobId = QStringLiteral("FFFF285");
    EXPECT_TRUE(d.Apply(p));
    EXPECT_EQ(p.dwCobId, 0xCFFFF285u) << "the top four bits stay";
    EXPECT_EQ(p.byTransType, 254);
    EXPECT_EQ(p.wInhibitTime, 0);
    EXPECT_EQ(p.wEventTimer, 250);

    // A value the PDO cannot hold is refused, naming its field, and changes nothing.
    struct Case {
        const char *cobId, *inhibit, *event;
        CCanopenPdoPropsModel::Field refused;
        const char* label;
    };
    // A COB-ID needs one to seven hex digits: 10000000 is one bit too long for the 28-bit field,
    // fffffff just fits, and blanks around it are ignored. The times are plain decimal numbers
    // from 0 to 65535, so a sign or an exponent as in 1e3 is refused.
    const Case cases[] = {
        {"2z6", "0", "0", CCanopenPdoPropsModel::cobIdField, "COB-ID(0x)"},
        {"", "0", "0", CCanopenPdoPropsModel::cobIdField, "COB-ID(0x)"},
        {"10000000", "0", "0", CCanopenPdoPropsModel::cobIdField, "COB-ID(0x)"},
        {"185", "70000", "0", CCanopenPdoPropsModel::inhibitField, "InhibitTime(x100us)"},
        {"185", "-1", "0", CCanopenPdoPropsModel::inhibitField, "InhibitTime(x100us)"},
        {"185", "0", "65536", CCanopenPdoPropsModel::eventField, "EventTime(ms)"},
        {"185", "1e3", "0", CCanopenPdoPropsModel::inhibitField, "InhibitTime(x100us)"},
        {" fffffff ", "65535", "65535", CCanopenPdoPropsModel::noField, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cobId) + " " + c.inhibit + " " + c.event);
        CCanopenPdoPropsModel e(p);
        e.strCobId = QString::fromLatin1(c.cobId);
        e.strInhibitTime = QString::fromLatin1(c.inhibit);
        e.strEventTime = QString::fromLatin1(c.event);
        QString message;
        EXPECT_EQ(e.Refused(&message), c.refused);
        if (c.refused == CCanopenPdoPropsModel::noField) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        } else {
            EXPECT_TRUE(message.startsWith(QString::fromLatin1(c.label))) << message.toStdString();
        }
        // Applies to a copy, so a refused value can be shown to leave the whole PDO equal to p,
        // including the fields whose texts were valid.
        tagCanPdo kept = p;
        EXPECT_EQ(e.Apply(kept), c.refused == CCanopenPdoPropsModel::noField);
        if (c.refused != CCanopenPdoPropsModel::noField) {
            EXPECT_EQ(kept, p);
        }
    }
}

TEST_F(CanopenSlave, SdoPageKeepsKindOrderAndParsesValues)
{
    tagCanSlave s = net.m_slaves[0];
    tagCanSdo user;
    user.byKind = tagCanSdo::emUser;
    user.wIndex = 0x2002;
    user.wSize = 16;
    user.bEnable = TRUE;
    tagCanSdo created = user;
    created.byKind = tagCanSdo::emEdsObject;
    created.wIndex = 0x6060;
    created.wSize = 8;
    created.bEnable = FALSE;
    s.arrSdo.push_back(user);
    s.arrSdo.push_back(created);
    // The position of the user entry. The list runs from the generated settings entries to the
    // user's own and then the EDS objects, so g - 1 is the last generated entry and g + 1 the
    // first EDS one.
    const int g = int(s.arrSdo.size()) - 2;
    const std::vector<tagCanSdo> before = s.arrSdo;

    CCanopenSdoPageModel page(s);
    page.SetFocus(g - 1);
    // Generated entries mirror the slave's settings, so the page lets the user neither modify nor
    // delete them.
    EXPECT_FALSE(page.ModifyEnabled());
    EXPECT_FALSE(page.Delete());
    page.Commit();
    EXPECT_EQ(s.arrSdo, before) << "leaving without changes rewrites nothing";

    // A value is kept in its type and shown in it; what the type cannot hold adds nothing.
    struct Case {
        const char* type;
        const char* bits;
        const char* typed;
        bool taken;
        QString shown;
    };
    // The text is read by the chosen type. Integers are shown in hex at the type's full width, so
    // -1 in 32 bits is 0xFFFFFFFF, while a real keeps its decimal form. $NODEID stands for the
    // slave's own id: for node 2, $NODEID+0x80 gives 0x00000082. Trailing letters, a number too
    // wide for the type, such as 256 in 8 bits, and string types are refused.
    for (const Case& c : {Case{"Unsigned 32", "32", "0x1F", true, "0x0000001F"}, Case{"Unsigned 32", "32", "-1", true, "0xFFFFFFFF"},
                          Case{"Real 32", "32", "2.5", true, "2.5"}, Case{"Integer 64", "64", "-1", true, "0xFFFFFFFFFFFFFFFF"},
                          Case{"Unsigned 32", "32", "$NODEID+0x80", true, QStringLiteral("0x%1").arg(0x80 + s.byNodeId, 8, 16, QLatin1Char('0'))},
                          Case{"Unsigned 32", "32", "12abc", false, {}}, Case{"Unsigned 8", "8", "256", false, {}},
                          Case{"Visible String", "", "abc", false, {}}}) {
        SCOPED_TRACE(c.typed);
        // A page of its own for each case, never committed, so s keeps the list that g and before
        // were taken from.
        CCanopenSdoPageModel trial(s);
        CCanopenEdsObjectModel d(*drive, true, false, true);
        d.strIndex = QStringLiteral("0x2000");
        d.strSubIndex = QStringLiteral("0x00");
        d.strDataType = QString::fromLatin1(c.type);
        d.strBitLength = QString::fromLatin1(c.bits);
        d.strValue = QString::fromLatin1(c.typed);
        EXPECT_EQ(trial.Add(d), c.taken);
        // A refused value has to leave a message for the dialog to show, and an accepted one must
        // leave none.
        EXPECT_EQ(d.ValueMessage().isEmpty(), c.taken) << d.ValueMessage().toStdString();
        if (c.taken) {
            EXPECT_EQ(trial.RowTexts(trial.Focus())[CCanopenSdoPageModel::colValue], c.shown);
        }
    }

    // An object the entries of the slave's settings write is no user entry: the node would take the
    // later of two values while the setting shows the other.
    struct Object {
        const char* index;
        const char* sub;
        bool refused;
    };
    // The match is by index and sub-index together. 1017:00 holds the heartbeat time and 1005:00
    // the SYNC COB-ID, both written from the settings, while 1017:01 is a different object and may
    // be added.
    for (const Object& o : {Object{"0x1017", "0x00", true}, Object{"0x1005", "0x00", true}, Object{"0x1017", "0x01", false},
                            Object{"0x2000", "0x00", false}}) {
        SCOPED_TRACE(std::string(o.index) + ":" + o.sub);
        CCanopenSdoPageModel trial(s);
        CCanopenEdsObjectModel d(*drive, true, false, true);
        d.strIndex = QString::fromLatin1(o.index);
        d.strSubIndex = QString::fromLatin1(o.sub);
        d.strDataType = QStringLiteral("Unsigned 16");
        d.strBitLength = QStringLiteral("16");
        d.strValue = QStringLiteral("500");
        EXPECT_EQ(trial.Refusal(d).isEmpty(), !o.refused) << trial.Refusal(d).toStdString();
        EXPECT_EQ(trial.Add(d), !o.refused);
    }

    // A new entry from the object dialog goes behind the last user entry, before the EDS entries.
    CCanopenEdsObjectModel add(*drive, true, false, true);
    add.strIndex = QStringLiteral("0x607A");
    add.strSubIndex = QStringLiteral("0x0");
    add.strName = QStringLiteral("Target position");
    add.strDataType = QStringLiteral("Integer 32");
    add.strBitLength = QStringLiteral("32");
    add.strValue = QStringLiteral("-1");
    ASSERT_TRUE(page.Add(add));
    // The page keeps user entries together: the new one lands right behind the user entry at g and
    // pushes the EDS entry to g + 2. The number column counts from 1, so row g + 1 shows g + 2.
    EXPECT_EQ(page.Focus(), g + 1);
    EXPECT_EQ(page.RowTexts(g + 1), (QStringList{QString::number(g + 2), "607A", "00", "Target position", "0xFFFFFFFF", "32", "*"}));
    EXPECT_EQ(page.RowTexts(g + 2)[CCanopenSdoPageModel::colNumber], QString::number(g + 3));
    EXPECT_EQ(page.Entry(g + 2).wIndex, 0x6060);

    // Modifying an EDS entry keeps its kind and place.
    page.SetFocus(g + 2);
    CCanopenEdsObjectModel mod(*drive, true, false, false);
    // Fills the dialog from the focused entry, so a modification starts from the stored index,
    // sub-index and value.
    page.PresetModify(mod);
    EXPECT_EQ(mod.strIndex, QStringLiteral("0x6060"));
    EXPECT_EQ(mod.strSubIndex, QStringLiteral("0x00"));
    EXPECT_EQ(mod.strValue, QStringLiteral("0x0"));
    mod.strValue = QStringLiteral("0x1F");
    ASSERT_TRUE(page.Modify(mod));
    // The page works on its own rows; s changes only here, when they are written back.
    page.Commit();
    ASSERT_EQ(s.arrSdo.size(), before.size() + 1);
    EXPECT_EQ(s.arrSdo[size_t(g + 1)].byKind, tagCanSdo::emUser);
    // The -1 is stored cut to its 32 bits and not sign-extended to 64. The type code 4 (INTEGER32)
    // is kept next to it, since the bits alone do not tell the sign.
    EXPECT_EQ(s.arrSdo[size_t(g + 1)].qwValue, 0xFFFFFFFFu);
    EXPECT_EQ(s.arrSdo[size_t(g + 1)].wDataType, 4);
    EXPECT_EQ(s.arrSdo.back().byKind, tagCanSdo::emEdsObject);
    EXPECT_EQ(s.arrSdo.back().qwValue, 31u);

    // Deleting the user entry.
    page.Fill();
    page.SetFocus(g);
    ASSERT_TRUE(page.Delete());
    page.Commit();
    EXPECT_EQ(s.arrSdo.size(), before.size());
    // With the entry at g gone, the 607A entry behind it moves up into its place.
    EXPECT_EQ(s.arrSdo[size_t(g)].wIndex, 0x607A);
}

// The object dialog over a file with the traits users bring: constants are never offered for
// writing, every basic type shows its name, length and default, and a mapping of a type the
// registers cannot hold is refused.
TEST_F(CanopenSlave, EdsObjectDialogOverEveryTypeAndConstants)
{
    CEdsFile eds;
    ASSERT_EQ(eds.Read(g_SourcePath(QStringLiteral("extlib/fieldbus/tests/data/eds/traits-drive.eds"))), eds::ok);
    // Finds a row by index and sub-index, -1 if the dialog does not offer it. Positions change
    // whenever an object is unfolded, so they are looked up again rather than kept.
    const auto rowOf = [](const CCanopenEdsObjectModel& m, const char* index, const char* sub = "0") {
        for (int r = 0; r < int(m.Rows().size()); ++r)
            if (m.Rows()[size_t(r)].strIndex == QLatin1String(index) && m.Rows()[size_t(r)].strSub == QLatin1String(sub))
                return r;
        return -1;
    };
    CCanopenEdsObjectModel sdo(eds, true, false, true);
    EXPECT_EQ(rowOf(sdo, "2101"), -1) << "a constant";
    const int limits = rowOf(sdo, "2102");
    ASSERT_GE(limits, 0);
    // Sub-entries are listed only while their object is unfolded, so without this the next check
    // would pass for the wrong reason. The object's own row keeps its position, as its sub-entries
    // come below it.
    sdo.ToggleObjectRows(limits);
    EXPECT_EQ(rowOf(sdo, "2102", "1"), -1) << "a constant sub-entry";
    EXPECT_GE(rowOf(sdo, "2102", "2"), 0);
    // Negative defaults appear in two's complement at the width of their type: -24 in 24 bits is
    // 0xFFFFE8 and -64 in 64 bits is 0xFFFFFFFFFFFFFFC0. A string's length comes from its default:
    // the six characters of TD-402 make 48 bits.
    const struct {
        const char* index;
        const char* type;
        const char* bits;
        const char* value;
    } shown[] = {{"2208", "Real 32", "32", "1.2"},
                 {"2211", "Real 64", "64", "1.6"},
                 {"2215", "Integer 64", "64", "0xFFFFFFFFFFFFFFC0"},
                 {"221B", "Unsigned 64", "64", "0x123456789ABCDEF0"},
                 {"2210", "Integer 24", "24", "0xFFFFE8"},
                 {"2209", "Visible String", "48", "TD-402"},
                 {"2201", "Boolean", "1", "0x01"}};
    for (const auto& c : shown) {
        SCOPED_TRACE(c.index);
        const int r = rowOf(sdo, c.index);
        ASSERT_GE(r, 0);
        sdo.Select(r);
        EXPECT_EQ(sdo.strDataType, QLatin1String(c.type));
        EXPECT_EQ(sdo.strBitLength, QLatin1String(c.bits));
        EXPECT_EQ(sdo.strValue, QLatin1String(c.value));
    }
    // The keyboard's selection folds nothing; an object row empties the fields.
    sdo.Select(limits);
    EXPECT_TRUE(sdo.strName.isEmpty());
    EXPECT_EQ(sdo.Rows()[size_t(limits)].nImage, 1);

    // Mapping for a receive PDO: "PDOMapping=0x1" counts, a read-only one does not.
    CCanopenEdsObjectModel rx(eds, false, false, true);
    EXPECT_GE(rowOf(rx, "2100"), 0);
    EXPECT_GE(rowOf(rx, "6040"), 0);
    EXPECT_EQ(rowOf(rx, "6041"), -1);
    rx.Select(rowOf(rx, "2100"));
    const std::optional<tagCanMapping> m = rx.Mapping();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->strDataType, QStringLiteral("6"));
    EXPECT_EQ(m->nBitLen, 16);

    // A mapped object of a type the registers cannot hold is refused at the PDO page.
    CCanopenSlaveModel sheet = Sheet(0);
    CCanopenPdoPageModel page(sheet);
    page.SetFocus(0);
    // Built by hand as a REAL32 (type code 8). With the 16 bits already mapped it makes 48, well
    // within the length and entry limits, so only the check on the type can refuse it.
    tagCanMapping real;
    real.wIndex = 0x2208;
    real.nBitLen = 32;
    real.strDataType = QStringLiteral("8");
    const std::uint8_t bits = sheet.Slave().listRxPdo[0].byTotalBits;
    EXPECT_FALSE(page.AddMapping(real));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63332});
    EXPECT_EQ(sheet.Slave().listRxPdo[0].byTotalBits, bits);
}

TEST_F(CanopenSlave, EdsObjectDialogFiltersByMode)
{
    const auto indexes = [](const CCanopenEdsObjectModel& m) {
        QStringList out;
        for (const auto& r : m.Rows())
            out << r.strIndex + QLatin1Char(':') + r.strSub;
        return out;
    };
    // SDO mode: no 1000, 1001, 1018 and nothing read-only; ascending order.
    CCanopenEdsObjectModel sdo(*drive, true, false, true);
    EXPECT_EQ(sdo.OkText(), QStringLiteral("新增"));
    EXPECT_TRUE(sdo.ValueShown());
    // 1601 lists no sub-object (its sub 0 reads 0 entries).
    EXPECT_EQ(indexes(sdo), (QStringList{"1006:0", "1011:0", "1016:0", "1017:0", "1400:0", "1401:0", "1600:0", "1800:0", "1A00:0",
                                         "2000:0", "2001:0", "2002:0", "6040:0", "6060:0", "607A:0"}));
    // Mapping for a receive PDO: mapped objects that are not read-only.
    CCanopenEdsObjectModel rx(*drive, false, false, true);
    EXPECT_FALSE(rx.ValueShown());
    EXPECT_EQ(indexes(rx), (QStringList{"2000:0", "2002:0", "6040:0", "6060:0", "607A:0"}));
    // For a transmit PDO: read-only objects come in, rww ones go.
    CCanopenEdsObjectModel tx(*drive, false, true, false);
    EXPECT_EQ(tx.OkText(), QStringLiteral("修改"));
    // The direction follows the data. The node sends a transmit PDO, so objects it only lets
    // others read, such as 6041 and 6064, qualify here, whereas a receive PDO writes into the node
    // and cannot use them. 6040 drops out in turn because it is rww.
    EXPECT_EQ(indexes(tx), (QStringList{"2000:0", "2002:0", "6041:0", "6060:0", "6061:0", "6064:0", "607A:0"}));

    // A record whose only mappable sub-object for a receive PDO is sub 3: folded, then only sub 3.
    ASSERT_TRUE(rx.Rows()[0].IsObjectRow());
    EXPECT_EQ(rx.Rows()[0].nImage, 0);
    // The object row shows RO and is listed all the same, because one of its sub-objects can be
    // mapped. The filter therefore has to look at the sub-objects before it drops a record.
    EXPECT_EQ(rx.Rows()[0].strAccess, QStringLiteral("RO"));
    rx.Click(0, CCanopenEdsObjectModel::colIndex);
    EXPECT_EQ(rx.Rows()[0].nImage, 1);
    EXPECT_EQ(indexes(rx).mid(0, 3), (QStringList{"2000:0", "2000:3", "2002:0"}));
    EXPECT_TRUE(rx.strIndex.isEmpty());
    rx.Click(1, CCanopenEdsObjectModel::colName);
    EXPECT_EQ(rx.strIndex, QStringLiteral("0x2000"));
    EXPECT_EQ(rx.strSubIndex, QStringLiteral("0x3"));
    EXPECT_EQ(rx.strBitLength, QStringLiteral("16"));
    const std::optional<tagCanMapping> m = rx.Mapping();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->wIndex, 0x2000);
    EXPECT_EQ(m->bySubIndex, 3);
    EXPECT_EQ(m->nBitLen, 16);
    // Clicking the object row folds it again and also takes back the choice of sub 3, so Mapping
    // returns nothing.
    rx.Click(0, CCanopenEdsObjectModel::colIndex);
    EXPECT_EQ(indexes(rx).mid(0, 2), (QStringList{"2000:0", "2002:0"}));
    EXPECT_FALSE(rx.Mapping()) << "an object row chooses nothing";
    rx.DoubleClick(0, CCanopenEdsObjectModel::colName);
    EXPECT_EQ(rx.Rows()[0].nImage, 1);
    rx.DoubleClick(0, CCanopenEdsObjectModel::colName);
    EXPECT_EQ(rx.Rows()[0].nImage, 0);

    // Integer 16 with default 5; a REAL32 shows its type and its default as the file writes it.
    const auto rowOf = [&](const QString& index) {
        for (int r = 0; r < int(sdo.Rows().size()); ++r)
            if (sdo.Rows()[size_t(r)].strIndex == index)
                return r;
        return -1;
    };
    const int torque = rowOf("2002");
    EXPECT_EQ(sdo.Rows()[size_t(torque)].strType, QStringLiteral("Integer 16"));
    // The default is padded to the width of the type, four hex digits for 16 bits.
    EXPECT_EQ(sdo.Rows()[size_t(torque)].strDefault, QStringLiteral("0x0005"));
    sdo.Click(torque, CCanopenEdsObjectModel::colName);
    EXPECT_EQ(sdo.strBitLength, QStringLiteral("16"));
    EXPECT_EQ(sdo.strValue, QStringLiteral("0x0005"));
    const int speed = rowOf("2001");
    EXPECT_EQ(sdo.Rows()[size_t(speed)].strType, QStringLiteral("Real 32"));
    EXPECT_EQ(sdo.Rows()[size_t(speed)].strDefault, QStringLiteral("5"));
    sdo.Click(speed, CCanopenEdsObjectModel::colName);
    EXPECT_EQ(sdo.strBitLength, QStringLiteral("32"));
    EXPECT_EQ(sdo.strIndex, QStringLiteral("0x2001"));

    // A missing EDS gives an empty list.
    const CEdsFile none;
    EXPECT_TRUE(CCanopenEdsObjectModel(none, true, false, true).Rows().empty());
}

TEST_F(CanopenSlave, CancelLeavesTheNetworkByteIdentical)
{
    // Comparing the stored form catches a change in anything that would be saved, not just in the
    // fields a test thinks of.
    const QByteArray stored = canopen::WriteNetwork(net);
    {
        // The block ends the sheet's life without OnOK, as Cancel does. The pages in it work on
        // the sheet's own slave, so leaving a page or committing one must not reach net.
        CCanopenSlaveModel sheet = Sheet(0);
        sheet.SettingPage().nNodeId = 9;
        ASSERT_TRUE(sheet.LeavePage(CCanopenSlaveModel::settingPage));
        CCanopenPdoPageModel pdo(sheet);
        pdo.SetFocus(2);
        pdo.AddMapping(Object(0x6040, 16));
        CCanopenSdoPageModel sdo(sheet.Slave());
        sdo.SetFocus(sdo.RowCount() - 1);
        sdo.Delete();
        sdo.Commit();
        // Cancel: OnOK is never called.
    }
    EXPECT_EQ(canopen::WriteNetwork(net), stored);

    // OK writes the pages' work into the slave's place.
    CCanopenSlaveModel sheet = Sheet(0);
    // The second half uses a new sheet, because the edits of the cancelled one must not show up in
    // what OK writes.
    sheet.ActivatePage(CCanopenSlaveModel::pdoPage);
    CCanopenPdoPageModel pdo(sheet);
    pdo.SetFocus(2);
    ASSERT_TRUE(pdo.AddMapping(Object(0x6040, 16)));
    CanopenData out = net;
    ASSERT_TRUE(sheet.OnOK(out));
    EXPECT_EQ(out.m_slaves[0].listRxPdo[1].arrMapping.size(), 1u);
    // OK replaces only the slave the sheet was opened on; its neighbour stays equal field by
    // field.
    EXPECT_EQ(out.m_slaves[1], net.m_slaves[1]);
}
