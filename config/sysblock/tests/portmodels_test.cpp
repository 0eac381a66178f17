// The port dialogs' rules: which protocol a port may run and the N:N rules across the three
// ports, and the byte encoding of every parameter dialog (defaults, each field to its bits,
// each refusal with its message and what it leaves untouched).
#include "config/sysblock/modbustcpmodel.h"
#include "config/sysblock/portmodels.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <gtest/gtest.h>

namespace sp = sysblockports;

namespace {
// Works on the models without opening a dialog. Messages are compared by id and partly by Chinese
// text, so the strings are loaded and language 2052 is set before each test; refusals go to the
// scripted prompt, which a test clears before it expects a new one.
class PortModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    CScopedScriptedPrompt prompt;
};

// Builds a parameter block from its format byte, its flags byte and pairs of word position and
// value. Words that are not listed keep the value of a fresh tagPortParam, and values are cut to
// 16 bits.
tagPortParam Block(std::uint8_t format, std::uint8_t flags, std::initializer_list<std::pair<int, int>> words = {})
{
    tagPortParam b;
    b.SetFormat(format);
    b.SetFlags(flags);
    for (const auto& [at, v] : words)
        b.SetWord(at, std::uint16_t(v));
    return b;
}

// A record whose ports run the given protocols; N:N ports get their refresh modes.
tagSysBlockInfo Ports(std::array<int, 3> protocols, std::array<int, 3> refresh = {0, 0, 0})
{
    tagSysBlockInfo r;
    for (int p = 0; p < 3; ++p) {
        // The protocol is written without asking the model, so a record can hold combinations that
        // the dialog would refuse, such as N:N on COM0.
        sp::SetProtocol(r, p, protocols[size_t(p)]);
        // The N:N block is filled for ports that run another protocol too. A test can then choose
        // N:N on such a port and have its refresh mode take part in the check without opening the
        // N:N dialog.
        sp::SetBlock(r, p, emPortNN, Block(0x20, 0x60, {{tagPortParam::nRefreshMode, refresh[size_t(p)]}}));
    }
    return r;
}
}  // namespace

// The same four protocols are offered differently per port: COM0 hides free port and N:N, while on
// COM1 the first entry reads "无协议" and has no settings button. A settings button is enabled for
// the chosen protocol only, apart from the unknown stored value at the end.
TEST_F(PortModels, Com0OffersTheProgrammingPortAndModbusOnly)
{
    tagSysBlockInfo r;
    CCommPortSettingModel com0(0, &r, {});
    EXPECT_EQ(com0.Caption(), QStringLiteral("COM0配置"));
    EXPECT_EQ(com0.RadioText(emPortProgram), QStringLiteral("编程口协议"));
    EXPECT_FALSE(com0.IsRadioVisible(emPortFreePort));
    EXPECT_FALSE(com0.IsRadioVisible(emPortNN));
    EXPECT_TRUE(com0.IsSettingsVisible(emPortProgram));
    EXPECT_EQ(com0.GetChoice(), emPortProgram);
    EXPECT_TRUE(com0.IsSettingsEnabled(emPortProgram));
    EXPECT_FALSE(com0.IsSettingsEnabled(emPortModbus));
    com0.Choose(emPortNN);  // not offered: nothing changes
    EXPECT_EQ(com0.GetChoice(), emPortProgram);

    CCommPortSettingModel com1(1, &r, {});
    EXPECT_EQ(com1.RadioText(emPortProgram), QStringLiteral("无协议"));
    EXPECT_FALSE(com1.IsSettingsVisible(emPortProgram));
    com1.Choose(emPortNN);
    EXPECT_TRUE(com1.IsSettingsEnabled(emPortNN));
    EXPECT_FALSE(com1.IsSettingsEnabled(emPortModbus));

    // A stored value outside 0-3 chooses nothing, leaves the buttons usable and stays on OK.
    sp::SetProtocol(r, 2, 9);
    CCommPortSettingModel com2(2, &r, {});
    EXPECT_EQ(com2.GetChoice(), -1);
    EXPECT_TRUE(com2.IsSettingsEnabled(emPortModbus) && com2.IsSettingsEnabled(emPortNN));
    EXPECT_TRUE(com2.OnOK());
    EXPECT_EQ(sp::GetProtocol(r, 2), 9);
}

// The rules need all three ports: at most two may run N:N, and two that do must be on layer 0 and
// layer 1, one each. Refresh modes 6 to 9 belong to layer 0, 10 to 13 to layer 1, and the others
// here to the single layer.
TEST_F(PortModels, NNRulesAcrossThePorts)
{
    struct Case {
        const char* what;
        int port;
        int choose;
        std::array<int, 3> protocols, refresh;
        tagPortCaps caps;
        UINT message;  // 0: accepted
    };
    // Default capabilities allow N:N; this copy takes it away. Such a model refuses N:N itself but
    // still accepts another protocol, as the last two cases show.
    tagPortCaps noNN;
    noNN.emrbusSupport = 0;
    // For example, "both layer 0": COM1 already runs N:N with mode 7, and COM2 chooses it with
    // mode 8. Both modes are on layer 0, so 62877 appears. With mode 12 on COM2, as in the first
    // case, the layers differ and OK passes.
    const Case cases[] = {
        {"layers 0 and 1", 2, emPortNN, {0, 3, 0}, {0, 7, 12}, {}, 0},
        {"layer 1 and layer 0", 1, emPortNN, {0, 0, 3}, {0, 13, 6}, {}, 0},
        {"both layer 0", 2, emPortNN, {0, 3, 0}, {0, 7, 8}, {}, 62877},
        {"single layer and layer 1", 2, emPortNN, {0, 3, 0}, {0, 3, 12}, {}, 62877},
        {"three N:N ports", 1, emPortNN, {3, 0, 3}, {6, 10, 11}, {}, 63315},
        {"COM0's stored N:N, not offered there, still counts", 0, emPortNN, {3, 3, 3}, {6, 10, 11}, {}, 63315},
        {"model without N:N", 1, emPortNN, {0, 0, 0}, {0, 3, 0}, noNN, 62876},
        {"model without N:N, other protocol", 1, emPortModbus, {0, 0, 0}, {}, noNN, 0},
    };
    for (const Case& c : cases) {
        prompt->Clear();
        tagSysBlockInfo r = Ports(c.protocols, c.refresh);
        const tagSysBlockInfo before = r;
        CCommPortSettingModel m(c.port, &r, c.caps);
        // In the COM0 case this call changes nothing, since N:N is not offered there. The refusal
        // then comes from the stored protocols alone, three ports with N:N.
        m.Choose(c.choose);
        EXPECT_EQ(m.OnOK(), c.message == 0) << c.what;
        if (c.message) {
            EXPECT_EQ(prompt->Ids(), std::vector<UINT>{c.message}) << c.what;
            EXPECT_TRUE(r == before) << c.what << ": a refusal writes nothing";
        } else {
            EXPECT_TRUE(prompt->Records().empty()) << c.what;
            EXPECT_EQ(sp::GetProtocol(r, c.port), c.choose) << c.what;
        }
    }
}

TEST_F(PortModels, OKCopiesBackOnlyTheEditedPort)
{
    tagSysBlockInfo r;
    // A link table with an entry makes the final comparison meaningful: with empty tables, an OK
    // that lost them would go unnoticed.
    r.m_linkTables[tagSysBlockInfo::emLinkCom1].Add(CMODLINKItem{});
    const tagSysBlockInfo before = r;
    CCommPortSettingModel m(1, &r, {});
    m.Choose(emPortModbus);
    m.TakeChoice();
    // A protocol dialog confirmed on the working copy.
    m.SetBlock(emPortModbus, Block(0x02, 0x50, {{tagPortParam::nStation, 9}}));
    EXPECT_TRUE(r == before) << "nothing reaches the record before OK";
    ASSERT_TRUE(m.OnOK());
    EXPECT_EQ(sp::GetProtocol(r, 1), emPortModbus);
    EXPECT_EQ(sp::GetBlock(r, 1, emPortModbus).GetWord(tagPortParam::nStation), 9);
    // The two known changes are taken back on a copy, the protocol of COM1 and its Modbus block.
    // If that copy equals the old record, OK changed nothing else; new fields of the record are
    // covered as long as its comparison covers them.
    tagSysBlockInfo others = r;
    sp::SetProtocol(others, 1, 0);
    sp::SetBlock(others, 1, emPortModbus, {});
    EXPECT_TRUE(others == before) << "COM0, COM2 and the link tables stay as they were";
}

// The dialog can set the baud rate but shows more than it can set. Each case gives the block
// before OK and the bytes wanted after it, so bits that the dialog has no entry for must come
// through or be cleared exactly as listed.
TEST_F(PortModels, ProgrammingPortWritesBaudAndKeepsWhatItCannotShow)
{
    struct Case {
        std::uint8_t format, flags;
        int baudIndex;  // -1: keep what the block gives
        std::uint8_t wantFormat, wantFlags;
    };
    // In the second case flags 0x5F are 0101 1111; clearing bits 0 to 4 leaves 0x40. In the last
    // one format 0x2A is 0x20 for even parity, 0x08 for 2 stop bits and 0x02 for 9600 baud;
    // dropping the parity leaves 0x0A.
    const Case cases[] = {
        {0x02, 0x00, -1, 0x02, 0x00},  // 9600 8N1 shows and stays
        {0x02, 0x5F, 7, 0x07, 0x40},   // 115200; bits 5-7 of byte 3 kept, 0-4 cleared
        {0x42, 0x00, -1, 0x42, 0x00},  // 7 data bits: no entry shown, the bit stays
        {0x2A, 0x00, -1, 0x0A, 0x00},  // even parity and 2 stop bits: parity goes, stop bits stay
    };
    for (const Case& c : cases) {
        CCppPortModel m(0, Block(c.format, c.flags));
        if (c.baudIndex >= 0)
            m.SetIndex(CCppPortModel::emBaud, c.baudIndex);
        // OK changes an existing block instead of building a new one, so it gets the same bytes
        // the model was read from. Starting from an empty block would hide whether the untouched
        // bits are kept.
        tagPortParam b = Block(c.format, c.flags);
        ASSERT_TRUE(m.OnOK(b));
        EXPECT_EQ(b.Format(), c.wantFormat) << int(c.format);
        EXPECT_EQ(b.Flags(), c.wantFlags) << int(c.format);
    }
    CCppPortModel shown(0, Block(0x42, 0));
    // List index and stored code are different numbers: 9600 baud is entry 3 but code 2 in the low
    // three bits of the format. 115200 is 7 in both, so it cannot show a mix-up of the two.
    EXPECT_EQ(shown.GetIndex(CCppPortModel::emBaud), 3);
    // 0x40 stands for 7 data bits, which this dialog does not list; -1 leaves the list without a
    // choice.
    EXPECT_EQ(shown.GetIndex(CCppPortModel::emDataBits), -1);
    EXPECT_FALSE(shown.IsListEnabled(CCppPortModel::emParity));
    // Another port's block is never written.
    tagPortParam other = Block(0x02, 0x00);
    CCppPortModel com1(1, other);
    com1.SetIndex(CCppPortModel::emBaud, 7);
    ASSERT_TRUE(com1.OnOK(other));
    EXPECT_EQ(other.Format(), 0x02);
}

// Goes from reading a block, through the defaults, to each option and its bit, and ends with the
// refusals. The block written in the middle part is the starting point of the refusal cases.
TEST_F(PortModels, FreePortEncodingDefaultsAndRanges)
{
    CFreePortModel fresh(1, Block(0x02, 0x00));
    EXPECT_EQ(fresh.GetIndex(CFreePortModel::emBaud), 3);
    EXPECT_EQ(fresh.GetIndex(CFreePortModel::emParity), 0);
    EXPECT_FALSE(fresh.IsValueEnabled(CFreePortModel::emStartChar));
    fresh.Defaults();
    tagPortParam b;
    ASSERT_TRUE(fresh.OnOK(b));
    EXPECT_EQ(b.Format(), 0x02);
    EXPECT_EQ(b.Flags(), 0x24);
    EXPECT_EQ(b.GetWord(tagPortParam::nFrameTimeout), 200);

    // Every option to its bit; a value is written whether its option is on or not.
    CFreePortModel m(1, Block(0x02, 0x24));
    m.SetIndex(CFreePortModel::emParity, 1);
    m.SetIndex(CFreePortModel::emValidBytes, 1);
    m.SetOn(CFreePortModel::emStartChar, true);
    m.SetValue(CFreePortModel::emStartChar, QStringLiteral("2"));
    m.SetOn(CFreePortModel::emEndChar, true);
    m.SetValue(CFreePortModel::emEndChar, QStringLiteral("3"));
    m.SetOn(CFreePortModel::emCharTimeout, true);
    m.SetValue(CFreePortModel::emCharTimeout, QStringLiteral("50"));
    m.SetOn(CFreePortModel::emFrameTimeout, false);
    m.SetValue(CFreePortModel::emFrameTimeout, QStringLiteral("500"));
    ASSERT_TRUE(m.OnOK(b));
    // 0x80 comes from the second entry of the valid bytes list, 0x30 is odd parity, and 0x02 is
    // the unchanged 9600 baud.
    EXPECT_EQ(b.Format(), 0x80 | 0x30 | 0x02);
    EXPECT_EQ(b.Flags(), 0x20 | 0x10 | 0x02 | 0x01);
    EXPECT_EQ(b.GetWord(tagPortParam::nStartChar), 2);
    EXPECT_EQ(b.GetWord(tagPortParam::nEndChar), 3);
    EXPECT_EQ(b.GetWord(tagPortParam::nCharTimeout), 50);
    EXPECT_EQ(b.GetWord(tagPortParam::nFrameTimeout), 500);

    // Out of range: 62745 with the option's range, the block untouched.
    struct Refusal {
        int option;
        const char* value;
        const char* range;
    };
    // The upper limit differs: characters go up to 65535 and timeouts up to 32767, so 32768 is the
    // first timeout refused. The frame timeout is switched off in this block and is checked
    // nevertheless.
    const Refusal refusals[] = {{CFreePortModel::emStartChar, "70000", "【0～65535】"},
                                {CFreePortModel::emFrameTimeout, "32768", "【0～32767】"}};
    for (const Refusal& r : refusals) {
        prompt->Clear();
        CFreePortModel bad(1, b);
        bad.SetValue(r.option, QString::fromLatin1(r.value));
        // OK gets a copy so that the block can be compared afterwards. A model that wrote some
        // fields before it found the bad one would show up here.
        tagPortParam kept = b;
        EXPECT_FALSE(bad.OnOK(kept));
        EXPECT_TRUE(kept == b);
        EXPECT_EQ(bad.FocusOption(), r.option);
        ASSERT_EQ(prompt->Ids(), std::vector<UINT>{62745});
        EXPECT_TRUE(prompt->Records().front().text.contains(QString::fromUtf8(r.range)))
            << prompt->Records().front().text.toStdString();
    }
}

// Covers the values an empty block opens with, the fields that change when another one is chosen,
// and the way back: a block that was written is read again and must show the same role and mode.
TEST_F(PortModels, ModbusDefaultsRolesAndEncoding)
{
    // A block never configured opens with 19200 8E1, slave, station 1, RTU on every port.
    for (int port = 0; port < 3; ++port) {
        CModbusPortModel m(port, tagPortParam{}, {});
        tagPortParam b;
        ASSERT_TRUE(m.OnOK(b));
        // 0x21 is 0x20 for even parity plus baud code 1 for 19200; 8 data bits and 1 stop bit add
        // nothing. The flags hold the mark 0x40 without the master bit 0x10.
        EXPECT_EQ(b.Format(), 0x21) << port;
        EXPECT_EQ(b.Flags(), 0x40) << port;
        EXPECT_EQ(b.GetWord(tagPortParam::nStation), 1);
        EXPECT_EQ(b.GetWord(tagPortParam::nMasterTimeout), 1000);
    }
    // Without this capability an empty block on COM0 opens with other line settings, 38400 baud
    // and no parity, instead of the 19200 8E1 of the loop above.
    tagPortCaps noCppp;
    noCppp.com0SupportCPPP = 0;
    CModbusPortModel plain(0, tagPortParam{}, noCppp);
    EXPECT_EQ(plain.GetIndex(CModbusPortModel::emBaud), 5);  // 38400 8N1
    EXPECT_EQ(plain.GetIndex(CModbusPortModel::emParity), 0);

    CModbusPortModel m(1, Block(0x21, 0x40, {{tagPortParam::nStation, 1}}), {});
    EXPECT_FALSE(m.IsEditEnabled());
    // Becoming master is more than a flag: the edits are enabled and filled with 100 ms and 3
    // retries. Going back to slave at the end of the test puts 1000 and 0 there.
    m.SetIndex(CModbusPortModel::emMaster, 1);
    EXPECT_TRUE(m.IsEditEnabled());
    EXPECT_EQ(m.GetText(CModbusPortModel::emTimeout), QStringLiteral("100"));
    EXPECT_EQ(m.GetText(CModbusPortModel::emRetries), QStringLiteral("3"));
    m.SetIndex(CModbusPortModel::emTransfer, 1);  // ASCII takes 7 data bits
    EXPECT_EQ(m.GetIndex(CModbusPortModel::emDataBits), 1);
    m.SetIndex(CModbusPortModel::emParity, 0);  // no parity takes 2 stop bits
    EXPECT_EQ(m.GetIndex(CModbusPortModel::emStopBits), 1);
    m.SetIndex(CModbusPortModel::emParity, 1);
    EXPECT_EQ(m.GetIndex(CModbusPortModel::emStopBits), 0);
    // The list starts at station 1, so index 246 is station 247, the last address that Modbus
    // gives to a slave.
    m.SetIndex(CModbusPortModel::emStation, 246);
    m.SetIndex(CModbusPortModel::emBaud, 6);
    tagPortParam b;
    ASSERT_TRUE(m.OnOK(b));
    // Together 0x76. Choosing ASCII brought the 7 data bits and choosing odd parity took the
    // second stop bit away again, so 0x08 is absent although no parity had set it in between.
    EXPECT_EQ(b.Format(), 0x40 | 0x30 | 0x06);  // 7 data bits, odd, 57600, 1 stop bit
    EXPECT_EQ(b.Flags(), 0x40 | 0x10 | 0x08);   // mark, master, ASCII
    EXPECT_EQ(b.GetWord(tagPortParam::nStation), 247);
    EXPECT_EQ(b.GetWord(tagPortParam::nMasterTimeout), 100);
    EXPECT_EQ(b.GetWord(tagPortParam::nRetries), 3);

    // A master block reads back as such; back to slave is 1000 ms and no retries.
    CModbusPortModel again(1, b, {});
    EXPECT_EQ(again.GetIndex(CModbusPortModel::emMaster), 1);
    EXPECT_EQ(again.GetIndex(CModbusPortModel::emTransfer), 1);
    again.SetIndex(CModbusPortModel::emMaster, 0);
    EXPECT_EQ(again.GetText(CModbusPortModel::emTimeout), QStringLiteral("1000"));
    EXPECT_EQ(again.GetText(CModbusPortModel::emRetries), QStringLiteral("0"));
}

TEST_F(PortModels, ModbusRefusalsAndTheModelsLimits)
{
    // The block is a master's, flags 0x50, because the timeout and the retries are the master's
    // values and its edits are enabled only then.
    const tagPortParam stored = Block(0x21, 0x50, {{tagPortParam::nStation, 5}, {tagPortParam::nMasterTimeout, 100}});
    struct Case {
        int edit;
        const char* text;
        int focus;
        const char* range;
    };
    // 30 lies below the smallest timeout of 50, and 101 is one above the most retries allowed.
    // Both give the same message id, so the range in the text and the focus tell which field was
    // meant.
    const Case cases[] = {{CModbusPortModel::emTimeout, "30", CModbusPortModel::emFocusTimeout, "【50～65535】"},
                          {CModbusPortModel::emRetries, "101", CModbusPortModel::emFocusRetries, "【0～100】"}};
    for (const Case& c : cases) {
        prompt->Clear();
        CModbusPortModel m(1, stored, {});
        m.SetText(c.edit, QString::fromLatin1(c.text));
        tagPortParam b = stored;
        EXPECT_FALSE(m.OnOK(b));
        EXPECT_TRUE(b == stored);
        EXPECT_EQ(m.GetFocus(), c.focus);
        ASSERT_EQ(prompt->Ids(), std::vector<UINT>{62745});
        EXPECT_TRUE(prompt->Records().front().text.contains(QString::fromUtf8(c.range)));
    }
    // Without ASCII only RTU is offered; a stored ASCII block shows no mode and OK asks for one.
    tagPortCaps rtuOnly;
    rtuOnly.modbusAsc = 0;
    prompt->Clear();
    // Flags 0x48 are the mark 0x40 and ASCII 0x08. With RTU as the single entry, the stored mode
    // has no place in the list; OK refuses instead of quietly turning the block into RTU.
    CModbusPortModel rtu(1, Block(0x21, 0x48), rtuOnly);
    EXPECT_EQ(rtu.Entries(CModbusPortModel::emTransfer).size(), 1);
    tagPortParam b = Block(0x21, 0x48);
    EXPECT_FALSE(rtu.OnOK(b));
    EXPECT_EQ(rtu.GetFocus(), CModbusPortModel::emFocusTransfer);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63112});

    // COM0 of a model that cannot be master there: the role stays and no retry count is written.
    tagPortCaps com0Slave;
    com0Slave.comm0SupportModbusM = 0;
    CModbusPortModel com0(
        0, Block(0x21, 0x40, {{tagPortParam::nStation, 2}, {tagPortParam::nMasterTimeout, 1000}, {tagPortParam::nRetries, 7}}),
        com0Slave);
    EXPECT_FALSE(com0.IsListEnabled(CModbusPortModel::emMaster));
    EXPECT_FALSE(com0.IsEditEnabled());
    com0.SetText(CModbusPortModel::emRetries, QStringLiteral("500"));  // not checked on COM0
    // The target block has the retry count but no station. After OK the station is 2, taken from
    // the model, and the retries are still the 7 of this block and not the 500 typed, which shows
    // that the count was not written.
    b = Block(0x21, 0x40, {{tagPortParam::nRetries, 7}});
    ASSERT_TRUE(com0.OnOK(b));
    EXPECT_EQ(b.GetWord(tagPortParam::nRetries), 7);
    EXPECT_EQ(b.GetWord(tagPortParam::nStation), 2);
}

// Covers the defaults of an empty block, the mapping between refresh mode, layer and list entry,
// the station limit that depends on the mode, and the stations whose network values are not
// checked.
TEST_F(PortModels, NNDefaultsLayersAndStationLimits)
{
    CNNPortModel fresh(1, tagPortParam{});
    EXPECT_EQ(fresh.GetIndex(CNNPortModel::emBaud), 5);
    EXPECT_EQ(fresh.GetIndex(CNNPortModel::emParity), 2);
    EXPECT_EQ(fresh.GetLayer(), CNNPortModel::emSingle);
    EXPECT_EQ(fresh.RefreshMode(), 3);
    EXPECT_TRUE(fresh.AreNetworkFieldsEnabled());
    tagPortParam b;
    ASSERT_TRUE(fresh.OnOK(b));
    // Even parity is 0x20, and 38400 baud has code 0 although it is entry 5 of the list, so
    // nothing is added to it.
    EXPECT_EQ(b.Format(), 0x20);
    EXPECT_EQ(b.Flags(), 0x60);
    EXPECT_EQ(b.GetWord(tagPortParam::nRetries), 3);
    EXPECT_EQ(b.GetWord(tagPortParam::nMaxStations), 8);
    EXPECT_EQ(b.GetWord(tagPortParam::nRefreshMode), 3);

    // Refresh modes and the largest number of polled stations each allows.
    const std::pair<int, int> limits[] = {{1, 32}, {2, 16},  {3, 8},  {4, 4},   {5, 2},  {6, 16},
                                          {9, 2},  {10, 16}, {13, 2}, {14, 32}, {16, 8}, {18, 2}};
    for (const auto& [mode, most] : limits)
        EXPECT_EQ(CNNPortModel::MaxStationsOf(mode), most) << mode;

    // A stored mode chooses its layer and entry; refresh 0 is single layer with no entry.
    const std::pair<int, std::pair<int, int>> stored[] = {{12, {CNNPortModel::emLayer1, 2}},
                                                          {7, {CNNPortModel::emLayer0, 1}},
                                                          {16, {CNNPortModel::emSingle, 7}},
                                                          {0, {CNNPortModel::emSingle, -1}}};
    for (const auto& [mode, place] : stored) {
        CNNPortModel m(1, Block(0x20, 0x60, {{tagPortParam::nRefreshMode, mode}, {tagPortParam::nMaxStations, 1}}));
        EXPECT_EQ(m.GetLayer(), place.first) << mode;
        EXPECT_EQ(m.GetRefreshIndex(m.GetLayer()), place.second) << mode;
    }

    // "16(温控器)" allows 8 stations: 9 is refused with the mode and the limit, 8 passes.
    CNNPortModel m(1, Block(0x20, 0x60, {{tagPortParam::nRefreshMode, 16}, {tagPortParam::nMaxStations, 9}}));
    prompt->Clear();
    b = tagPortParam{};
    EXPECT_FALSE(m.OnOK(b));
    EXPECT_EQ(m.GetFocus(), CNNPortModel::emFocusMaxStations);
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{62872});
    EXPECT_EQ(prompt->Records().front().text, QStringLiteral("当刷新模式为16时，网络最大巡检站数不能超过8"));
    EXPECT_TRUE(b == tagPortParam{});
    m.SetText(CNNPortModel::emMaxStations, QStringLiteral("8"));
    EXPECT_TRUE(m.OnOK(b));

    // Layer 1, third entry: mode 12. Parity picks the stop bits.
    m.SetLayer(CNNPortModel::emLayer1);
    m.SetRefreshIndex(CNNPortModel::emLayer1, 2);
    m.SetText(CNNPortModel::emMaxStations, QStringLiteral("4"));
    m.SetIndex(CNNPortModel::emParity, 0);
    EXPECT_EQ(m.GetIndex(CNNPortModel::emStopBits), 1);
    ASSERT_TRUE(m.OnOK(b));
    EXPECT_EQ(b.GetWord(tagPortParam::nRefreshMode), 12);
    // The mask 0x38 covers the parity bits 0x30 and the stop bit 0x08. What remains is 0x08: no
    // parity and, chosen along with it, 2 stop bits.
    EXPECT_EQ(b.Format() & 0x38, 0x08);

    // Other refusals: fewer than one station, delay and retries out of range.
    struct Refusal {
        int edit;
        const char* text;
        UINT id;
    };
    // 0 stations has a message of its own, while 2501 and 101 are one above their ranges and share
    // the general one. GetFocus() is compared with the number of the edit, so both numberings must
    // stay in step.
    const Refusal refusals[] = {{CNNPortModel::emMaxStations, "0", 63221},
                                {CNNPortModel::emDelay, "2501", 62745},
                                {CNNPortModel::emRetries, "101", 62745}};
    for (const Refusal& r : refusals) {
        prompt->Clear();
        CNNPortModel bad(1, tagPortParam{});
        bad.SetText(r.edit, QString::fromLatin1(r.text));
        EXPECT_FALSE(bad.OnOK(b));
        EXPECT_EQ(bad.GetFocus(), r.edit);
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{r.id});
    }

    // Another station sets no network values: they are written unchecked.
    CNNPortModel station5(1, tagPortParam{});
    station5.SetIndex(CNNPortModel::emStation, 5);
    EXPECT_FALSE(station5.AreNetworkFieldsEnabled());
    // 40 is far above the 8 stations that the default refresh mode 3 allows. At station 0 it would
    // be refused; at station 5 it is stored as typed.
    station5.SetText(CNNPortModel::emMaxStations, QStringLiteral("40"));
    ASSERT_TRUE(station5.OnOK(b));
    EXPECT_EQ(b.GetWord(tagPortParam::nStation), 5);
    EXPECT_EQ(b.GetWord(tagPortParam::nMaxStations), 40);
}

// The model collects enabled marks, addresses and ports, and OK either writes them for the whole
// list or leaves the record alone. Two enabled slaves may share an address or a port but not both,
// and an enabled slave needs at least one request.
TEST_F(PortModels, ModbusTcpSlaveListChecksEnabledSlavesBeforeWriting)
{
    CMODLINKItem request;
    request.nStation = 1;
    request.nFunction = 3;
    request.wLength = 1;
    using Addr = std::array<std::uint8_t, 4>;
    struct Slave {
        int k;
        bool enabled;
        Addr address;
        const char* port;
        bool links;
    };
    struct Case {
        const char* name;
        std::vector<Slave> slaves;
        UINT message;  // 0: accepted
        int focus;     // the refused port box
    };
    const Addr a = {192, 168, 1, 10}, b = {192, 168, 1, 11};
    // The last case is a disabled slave: its port text is checked too, as the text has to become a
    // number before it can be stored. A missing request, by contrast, is no reason to refuse a
    // slave that is disabled.
    const Case cases[] = {
        {"one address and port twice", {{0, true, a, "502", true}, {2, true, a, "502", true}}, 63415, -1},
        {"one address, two ports", {{0, true, a, "502", true}, {2, true, a, "503", true}}, 0, -1},
        {"the copy is disabled", {{0, true, a, "502", true}, {2, false, a, "502", true}}, 0, -1},
        {"two addresses", {{0, true, a, "502", true}, {1, true, b, "502", true}}, 0, -1},
        {"enabled without requests", {{0, true, a, "502", true}, {4, true, b, "502", false}}, 63416, -1},
        {"disabled without requests", {{4, false, b, "502", false}}, 0, -1},
        {"port beyond 65535", {{3, true, a, "65536", true}}, 0, 3},
        {"port not a number", {{5, false, a, "5x", true}}, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tagSysBlockInfo record;
        CModbusTcpModel m(&record);
        for (const Slave& s : c.slaves) {
            m.SetEnabled(s.k, s.enabled);
            m.SetAddress(s.k, s.address);
            m.SetPortText(s.k, QString::fromLatin1(s.port));
            if (s.links) {
                CModLinkArray t;
                t.Add(request);
                m.ReplaceLinks(s.k, t, 0);
            }
        }
        prompt->Clear();
        // A bad port has no id in the table, so such a case is known by its focus. It still has to
        // give exactly one box, which the count below checks; the id is compared just for the
        // other refusals.
        const bool refused = c.message || c.focus >= 0;
        EXPECT_EQ(m.OnOK(), !refused);
        if (c.message) {
            EXPECT_EQ(prompt->Ids(), std::vector<UINT>{c.message});
        }
        EXPECT_EQ(prompt->Records().size(), refused ? 1u : 0u);
        EXPECT_EQ(m.FocusSlave(), c.focus);
        for (const Slave& s : c.slaves) {
            // Refused: nothing of the list reaches the record.
            EXPECT_EQ(sp::IsTcpSlaveEnabled(record, s.k), !refused && s.enabled) << s.k;
            // The record was new at the start of the case, so after a refusal the address must
            // still be all zeros and the port the default. The link tables are not compared here,
            // since they do not wait for this OK.
            EXPECT_EQ(sp::GetTcpSlaveAddress(record, s.k), refused ? Addr{} : s.address) << s.k;
            EXPECT_EQ(sp::GetTcpSlavePort(record, s.k), refused ? sp::nDefaultModbusTcpPort : QString::fromLatin1(s.port).toInt())
                << s.k;
        }
    }
}
