// The pages of an axis and of an axis group without widgets: device offers and binding with the
// automatic mapping (on a single-axis drive and a two-axis drive of two slots, written for the
// tests), units and modes, the homing method filter with its speeds and pictures, the encoder
// page, the ramp solver with its curves, and the group member lists.
#include "config/ethercat/axis/axisbasemodel.h"
#include "config/ethercat/axis/axisencodermodel.h"
#include "config/ethercat/axis/axisgroupmodel.h"
#include "config/ethercat/axis/axishomingmodel.h"
#include "config/ethercat/axis/axisramp.h"
#include "config/ethercat/axis/axisunitmodel.h"
#include "config/ethercat/document/ethercatdocmodel.h"
#include "extlib/fieldbus/esilibrary.h"
#include "extlib/fieldbus/esilookup.h"
#include "extlib/fieldbus/esireader.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

namespace {

QString DataFolder() { return g_SourcePath(QStringLiteral("config/ethercat/tests/data")); }

// Builds a slave from the test description file: the device whose type matches supplies the
// identity, and g_FillNewSlave completes the rest from it. A type missing from the file yields a
// default slave without failing here, so the name passed in has to match exactly.
tagEtherCATSlave NewSlave(const char* type)
{
    tagEtherCATSlave slave;
    tagEsiFile file;
    EXPECT_EQ(g_ReadEsiFile(DataFolder() + QStringLiteral("/axisdrives.xml"), file, 1033), esi::ok);
    for (const tagEsiDevice& d : file.devices)
        if (d.info.m_strType == QLatin1String(type)) {
            // Assigns the base-class part alone; the slave's other members are set by the lines
            // that follow.
            static_cast<tagEtherCATSlaveInfo&>(slave) = d.info;
            slave.m_strEsiFile = QStringLiteral("axisdrives.xml");
            slave.m_strNodeName = QString::fromLatin1(type);
            g_FillNewSlave(slave, d);
        }
    return slave;
}

// Makes an axis record without a device unless one is given. The tests use type 0 for a bus drive,
// 1 for a pulse axis, 2 for a bus encoder and 3 for a high-speed counter; the device is then a
// slave index or a counter number, according to the type.
tagEtherCATAxis AxisRec(int no, int type, int device = tagEtherCATAxis::kNoDevice, int slot = 0)
{
    tagEtherCATAxis a;
    a.m_wAxisNo = std::uint16_t(no);
    a.m_wAxisType = std::uint16_t(type);
    a.m_wDevice = std::uint16_t(device);
    a.m_bySlot = std::uint8_t(slot);
    return a;
}

// Reduces list items to their texts, in order, so that a whole list can be compared in one
// expectation.
QStringList ItemTexts(const std::vector<tagAxisListItem>& items)
{
    QStringList l;
    for (const auto& i : items)
        l << i.text;
    return l;
}

// Shares one master with three slaves, a description library and a scripted prompt among the
// tests. Each test fills master.m_arrAxis itself before it asks for a page, and reads the callback
// counters to see which refreshes a change set off.
class AxisPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        // The expected texts are Chinese, so the language is chosen before a test loads its first
        // string.
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        // Slaves 0 and 1 single-axis drives, slave 2 the two-axis drive.
        master.m_arrSlave = {NewSlave("QS100"), NewSlave("QS100"), NewSlave("QS200")};
    }
    // Each callback only counts its calls, which lets a test tell a plain modification from a
    // refresh of the other axes, the groups or the page list.
    tagAxisPageEnv Env()
    {
        tagAxisPageEnv env;
        env.master = &master;
        env.describe = g_AxisSlaveDescriber(&master, library);
        env.modified = [this] { ++modified; };
        env.otherAxesChanged = [this] { ++othersRefreshed; };
        env.groupsChanged = [this] { ++groupsRefreshed; };
        env.pageListChanged = [this] { ++pageLists; };
        return env;
    }
    // Creates and initialises a page over the axis with this number, which must already be in the
    // master, since the result of FindAxis is dereferenced. The fixture owns the model, and the
    // returned reference survives later calls because the vector holds pointers.
    CAxisBaseModel& Base(int axisNo)
    {
        models.push_back(std::make_unique<CAxisBaseModel>(*master.FindAxis(axisNo), Env()));
        models.back()->Init();
        return *models.back();
    }
    // Gives the id of the latest message box, or 0 when none has been recorded.
    UINT LastMessage() { return prompt->Records().empty() ? 0 : prompt->Records().back().id; }

    tagEtherCATMaster master;
    CEsiLibrary library{{DataFolder()}};
    std::vector<std::unique_ptr<CAxisBaseModel>> models;
    int modified = 0, othersRefreshed = 0, groupsRefreshed = 0, pageLists = 0;
    CScopedScriptedPrompt prompt;
};

// ---- basic page ----------------------------------------------------------------------------

TEST_F(AxisPages, DeviceListsOfferOnlyFreeDevices)
{
    library.Refresh();
    // Axis 0 holds slave 0 and axis 2 holds the first slot of slave 2, which leaves slave 1 and
    // the second slot to axes 1 and 3. The texts count slots from 1, so slot index 1 reads "AX
    // (2)".
    master.m_arrAxis = {AxisRec(0, 0, 0), AxisRec(1, 0), AxisRec(2, 0, 2, 0), AxisRec(3, 0)};
    // A slave bound elsewhere is missing; the axis that holds it still sees it.
    EXPECT_EQ(ItemTexts(axisbase::DeviceItems(&master, 1, 0)),
              QStringList({"未分配", "1-QS100", "2-QS200:AX (2)"}));
    EXPECT_EQ(ItemTexts(axisbase::DeviceItems(&master, 0, 0)), QStringList({"未分配", "0-QS100", "1-QS100", "2-QS200:AX (2)"}));
    // Two axes on the two slots of one modular slave: each sees the other's slot missing.
    const auto offered = axisbase::DeviceItems(&master, 3, 0);
    ASSERT_EQ(offered.size(), 3u);
    // The key carries the slot in its upper 16 bits and the slave index in the lower ones: 0x10002
    // is slot 1 of slave 2.
    EXPECT_EQ(offered[2].data, (1 << 16) | 2);
    CAxisBaseModel& a3 = Base(3);
    // SelectDevice takes the row in the offered list, not the key; row 2 is the remaining slot of
    // slave 2.
    a3.SelectDevice(2);
    EXPECT_EQ(master.FindAxis(3)->m_bySlot, 1);
    EXPECT_EQ(ItemTexts(axisbase::DeviceItems(&master, 2, 0)), QStringList({"未分配", "1-QS100", "2-QS200:AX (1)"}));
    EXPECT_EQ(axisbase::DeviceItems(&master, 2, 0)[2].data, 2);   // its own slot 0
    // After the holder turns into a pulse axis the slave is offered again; other documents refresh.
    CAxisBaseModel& a0 = Base(0);
    // The device selection above may already have raised the counter, so only its growth is
    // checked.
    const int before = othersRefreshed;
    a0.SelectType(1);
    EXPECT_GT(othersRefreshed, before);
    EXPECT_EQ(pageLists, 1);
    EXPECT_EQ(master.FindAxis(0)->m_wDevice, tagEtherCATAxis::kNoDevice);
    EXPECT_EQ(master.FindAxis(0)->m_byZSignal, 0);
    EXPECT_TRUE(ItemTexts(axisbase::DeviceItems(&master, 1, 0)).contains("0-QS100"));
    // A pulse axis is offered pairs of local outputs in place of slaves.
    EXPECT_EQ(ItemTexts(a0.Devices()), QStringList({"未分配", "Y0/Y1", "Y2/Y3", "Y4/Y5", "Y6/Y7"}));
}

// Axis 0 holds counter 0 throughout. In an A/B mode it occupies counter 1 too, so axis 1 is not
// offered that one; in mode 5 it needs a single input and counter 1 comes back, while counter 0
// itself stays taken.
TEST_F(AxisPages, CountersArePairedByTheirMode)
{
    master.m_arrAxis = {AxisRec(0, 3, 0), AxisRec(1, 3)};
    master.m_arrAxis[0].m_nCounterMode = 0;   // A/B phase: takes counter 1 as well
    EXPECT_FALSE(ItemTexts(axisbase::DeviceItems(&master, 1, 3)).contains("高速计数器1"));
    master.m_arrAxis[0].m_nCounterMode = 5;
    EXPECT_TRUE(ItemTexts(axisbase::DeviceItems(&master, 1, 3)).contains("高速计数器1"));
    EXPECT_FALSE(ItemTexts(axisbase::DeviceItems(&master, 1, 3)).contains("高速计数器0"));
    // Counter 3 is a single-input counter at once.
    CAxisBaseModel& a1 = Base(1);
    const auto& items = a1.Devices();
    // Looks the row up by its key, because a counter's position in the list depends on which
    // others are free.
    for (int i = 0; i < int(items.size()); ++i)
        if (items[size_t(i)].data == 3)
            a1.SelectDevice(i);
    EXPECT_EQ(master.FindAxis(1)->m_wDevice, 3);
    EXPECT_EQ(master.FindAxis(1)->m_nCounterMode, 5);
    // A bus encoder axis can only stay unassigned.
    EXPECT_EQ(axisbase::DeviceItems(&master, 1, 2).size(), 1u);
}

// Turning a bus drive into an encoder of either kind takes it out of its group and refreshes the
// groups once. A pulse axis can still move in a group, so it keeps its place and no group refresh
// follows. The object references are cleared in all three cases.
TEST_F(AxisPages, TypeChangesKeepOrClearGroupMembership)
{
    struct Case {
        int newType;
        std::int32_t member;
        int groupRefreshes;
    } cases[] = {{3, 0, 1}, {2, 0, 1}, {1, 0x10000, 0}};
    for (const Case& c : cases) {
        master.m_arrAxis = {AxisRec(0, 0, 0)};
        // Fills each output reference with a valid key, so that a row the type change forgets to
        // clear shows up below.
        master.m_arrAxis[0].m_arrOutputRef.fill(0x60400010);
        tagEtherCATAxisGroup g;
        // A member is stored as 0x10000 plus the axis number, so axis 0 differs from 0, which
        // means no member.
        g.m_arrMember[0] = 0x10000;
        master.m_arrGroup = {g};
        groupsRefreshed = 0;
        models.clear();
        Base(0).SelectType(c.newType);
        EXPECT_EQ(master.m_arrGroup[0].m_arrMember[0], c.member) << c.newType;
        EXPECT_EQ(groupsRefreshed, c.groupRefreshes) << c.newType;
        for (std::int32_t r : master.m_arrAxis[0].m_arrOutputRef)
            EXPECT_EQ(r, -1);
    }
}

// A key packs the object index, the subindex and the bit length: 0x60400010 is object 0x6040,
// subindex 0, 16 bits, and 0x607A0020 is a 32-bit object. The test follows such keys from auto map
// through the lists to a cleared device.
TEST_F(AxisPages, AutoMapBindsTheDriveObjectsWithOneKey)
{
    master.m_arrAxis = {AxisRec(0, 0, 0)};
    CAxisBaseModel& a = Base(0);
    ASSERT_TRUE(a.MappingShown());
    // The lists show the assigned PDOs' entries of both output PDOs.
    EXPECT_EQ(ItemTexts(a.OutputItems()), QStringList({"未分配", "0x60400010-Controlword", "0x607A0020-Target position",
                                                   "0x60400010-Controlword", "0x60FF0020-Target velocity"}));
    a.AutoMap();
    const tagEtherCATAxis& ax = master.m_arrAxis[0];
    EXPECT_EQ(ax.m_arrOutputRef[0], 0x60400010);
    EXPECT_EQ(ax.m_arrOutputRef[1], 0x607A0020);
    EXPECT_EQ(ax.m_arrOutputRef[2], 0x60FF0020);
    // Rows for which the drive offers no matching entry stay at -1.
    EXPECT_EQ(ax.m_arrOutputRef[3], -1);
    EXPECT_EQ(ax.m_arrInputRef[0], 0x60410010);
    EXPECT_EQ(ax.m_arrInputRef[1], 0x60640020);
    EXPECT_EQ(ax.m_arrInputRef[11], 0x603F0010);
    // The entry scanned last is the one selected: its key names what auto map stored.
    EXPECT_EQ(a.OutputItems()[size_t(a.OutputIndex(0))].data, 0x60400010);
    EXPECT_EQ(a.InputItems()[size_t(a.InputIndex(11))].data, 0x603F0010);
    // A second page over the same record selects the same entries (one key everywhere).
    CAxisBaseModel& again = Base(0);
    // Rows are compared between the two pages, and the next line rules out that both merely show
    // "未分配" in row 0.
    EXPECT_EQ(again.InputIndex(1), a.InputIndex(1));
    EXPECT_NE(again.InputIndex(1), 0);
    // A list's change writes all 21 from the selections; "未分配" clears a row.
    again.SelectMapping(false, 1, 0);
    EXPECT_EQ(ax.m_arrInputRef[1], -1);
    EXPECT_EQ(ax.m_arrInputRef[0], 0x60410010);
    // Unassigning the device clears every reference: asked first, naming the axis and how many
    // objects go; No keeps the device and the mapping.
    const std::int32_t mapped = ax.m_arrOutputRef[0];
    prompt->Clear();
    // The answer has to be queued before the call, since the scripted prompt replies while
    // SelectDevice is still running.
    prompt->Answer(IDNO);
    EXPECT_FALSE(again.SelectDevice(0));
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{65006});
    // The comparison ends at the opening bracket, so the count behind it is left out of the check.
    EXPECT_TRUE(prompt->Records()[0].text.startsWith(QStringLiteral("选择另一个设备将清除Axis0已映射的全部驱动对象（"))) << prompt->Records()[0].text.toStdString();
    EXPECT_TRUE(again.MappingShown());
    EXPECT_NE(again.DeviceIndex(), 0);
    // A refusal must leave the record as well as the displayed selection as it was.
    EXPECT_EQ(ax.m_arrOutputRef[0], mapped);
    prompt->Answer(IDYES);
    EXPECT_TRUE(again.SelectDevice(0));
    EXPECT_FALSE(again.MappingShown());
    EXPECT_EQ(ax.m_arrOutputRef[0], -1);
    EXPECT_EQ(ax.m_arrInputRef[0], -1);
}

// The second slot's objects lie 0x800 above the first one's, so the status word 0x6041 is found as
// 0x6841 and the actual position 0x6064 as 0x6864. Output row 2, the target velocity on the
// single-axis drive, finds no counterpart here and stays at -1.
TEST_F(AxisPages, AutoMapOnASlotAddsTheSlotsObjectOffset)
{
    master.m_arrAxis = {AxisRec(0, 0, 2, 1)};
    CAxisBaseModel& a = Base(0);
    a.AutoMap();
    EXPECT_EQ(master.m_arrAxis[0].m_arrInputRef[0], 0x68410010);
    EXPECT_EQ(master.m_arrAxis[0].m_arrOutputRef[0], 0x68400010);
    EXPECT_EQ(master.m_arrAxis[0].m_arrInputRef[1], 0x68640020);
    EXPECT_EQ(master.m_arrAxis[0].m_arrOutputRef[2], -1);
}

// Runs auto map in three situations: the drive objects exist in unassigned PDOs, there are none at
// all, and the mapping works. The first two each give exactly one message with its own advice, the
// third none.
TEST_F(AxisPages, AutoMapSaysWhyNothingWasMapped)
{
    prompt->Clear();
    master.m_arrAxis = {AxisRec(0, 0, 0)};
    // The drive's PDOs unassigned: its objects are there, once assigned.
    for (PdoList* list : {&master.m_arrSlave[0].m_arrOutputPdo, &master.m_arrSlave[0].m_arrInputPdo})
        for (tagGroupPDO& p : *list)
            p.m_bAssigned = 0;
    // The entries are still in the PDOs, so the message must send the user to the PDO assignment
    // page and not call the slave unsuitable.
    Base(0).AutoMap();
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_TRUE(prompt->Records()[0].text.contains(QString::fromUtf8("请先在PDO分配页面分配"))) << prompt->Records()[0].text.toStdString();
    // A slave without any drive object.
    prompt->Clear();
    for (PdoList* list : {&master.m_arrSlave[0].m_arrOutputPdo, &master.m_arrSlave[0].m_arrInputPdo})
        for (tagGroupPDO& p : *list) {
            // The PDOs are assigned again, so the missing drive objects are the only reason left
            // for the second message.
            p.m_bAssigned = 1;
            for (tagStartParam& e : p.m_listEntry)
                e.m_wIndex = 0x2000;
        }
    // File name and product code are both changed, so the slave's description cannot be found and
    // supply the drive objects after all.
    master.m_arrSlave[0].m_strEsiFile = QStringLiteral("gone.xml");
    master.m_arrSlave[0].m_dwProductCode = 0x7777;
    Base(0).AutoMap();
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_TRUE(prompt->Records()[0].text.contains(QString::fromUtf8("不是可以绑定轴的驱动器")));
    EXPECT_EQ(master.m_arrAxis[0].m_arrOutputRef[0], -1);
    // Something mapped: nothing to say.
    prompt->Clear();
    // Slave 1 is built anew with its entries intact, and the axis is bound to it instead of the
    // altered slave 0.
    master.m_arrSlave[1] = NewSlave("QS100");
    master.m_arrAxis = {AxisRec(0, 0, 1)};
    Base(0).AutoMap();
    EXPECT_TRUE(prompt->Records().empty());
}

TEST_F(AxisPages, RefreshingManyAxisPagesParsesNoDescriptionAgain)
{
    library.Refresh();
    // Axes 0 and 1 take the two single-axis drives; axes 2 to 7 all point at slot 1 of slave 2, so
    // one description is asked for again and again.
    for (int n = 0; n < 8; ++n)
        master.m_arrAxis.push_back(AxisRec(n, 0, n < 2 ? n : 2, n < 2 ? 0 : 1));
    Base(0);
    // The page built above has already filled the cache. The parse counter is static, so it may
    // hold counts from elsewhere and only the difference is meaningful.
    const int parses = CEsiLibrary::CacheParses();
    // Base initialises the page once and Init runs a second time, giving sixteen refreshes that
    // must not add a parse.
    for (int n = 0; n < 8; ++n)
        Base(n).Init();
    EXPECT_EQ(CEsiLibrary::CacheParses(), parses);
}

// With file and product code unknown, the list can only come from the PDO entries stored in the
// slave, and the saved reference must still find its row there.
TEST_F(AxisPages, ABoundSlaveWithoutItsFileKeepsItsOwnEntries)
{
    master.m_arrSlave[0].m_strEsiFile = QStringLiteral("gone.xml");
    master.m_arrSlave[0].m_dwProductCode = 0x7777;
    master.m_arrAxis = {AxisRec(0, 0, 0)};
    master.m_arrAxis[0].m_arrInputRef[0] = 0x60410010;
    CAxisBaseModel& a = Base(0);
    EXPECT_EQ(a.InputItems()[size_t(a.InputIndex(0))].data, 0x60410010);
    // No system block: only "未分配".
    tagEtherCATAxis lone = AxisRec(5, 0);
    tagAxisPageEnv env;
    CAxisBaseModel none(lone, env);
    none.Init();
    EXPECT_EQ(ItemTexts(none.Devices()), QStringList({"未分配"}));
}

// ---- unit and mode pages --------------------------------------------------------------------

TEST_F(AxisPages, GearRatioTakesOneTo65535AndRefusesZero)
{
    // The cases run in order on one axis, so a refused text leaves the value of the case before
    // it: "0" keeps 7 and "65536" keeps 65535. Cut to 16 bits, 65536 would become 0 and 70000
    // would become 4464, so the range must be checked before the value is narrowed.
    tagEtherCATAxis a = AxisRec(0, 0);
    CAxisUnitModel unit(a, [this] { ++modified; });
    struct Case {
        const char* text;
        bool accepted;
        int stored;
    } cases[] = {{"7", true, 7}, {"0", false, 7}, {"65535", true, 65535}, {"65536", false, 65535}, {"70000", false, 65535}};
    for (const Case& c : cases) {
        EXPECT_EQ(unit.SetGearNum(QString::fromLatin1(c.text)), c.accepted) << c.text;
        EXPECT_EQ(a.m_wGearNum, c.stored) << c.text;
        if (!c.accepted) {
            EXPECT_EQ(LastMessage(), 62828u);
            EXPECT_EQ(prompt->Records().back().text, QStringLiteral("齿轮比分子：请输入一个在1和65535之间的整数"));
        }
    }
    EXPECT_FALSE(unit.SetGearDen(QStringLiteral("70000")));
    EXPECT_EQ(prompt->Records().back().text, QStringLiteral("齿轮比分母：请输入一个在1和65535之间的整数"));
    unit.SetTravel(QStringLiteral("2.5"));
    EXPECT_FLOAT_EQ(a.m_fTravelPerRev, 2.5f);
    // These texts do not give a finite number; "1e999", for one, is beyond the range of a double.
    // The travel of 2.5 stays.
    for (const char* notANumber : {"2.5mm", "", "-", "abc", "1e999"}) {
        unit.SetTravel(QString::fromLatin1(notANumber));
        EXPECT_FLOAT_EQ(a.m_fTravelPerRev, 2.5f) << notANumber;
    }
    // The reverse flag is set in the record, yet an axis of type 2 shows the box clear and
    // disabled.
    a.m_byReverse = 1;
    a.m_wAxisType = 2;
    EXPECT_FALSE(unit.ReverseEnabled());
    EXPECT_FALSE(unit.ReverseChecked());
}

TEST_F(AxisPages, ModePageRotationPeriodSpeedAndTorque)
{
    tagEtherCATAxis a = AxisRec(0, 0);
    CAxisModeModel mode(a, [this] { ++modified; });
    // The second argument switches the shared edit: with 1 it holds the rotation period, with 0
    // the negative soft limit.
    mode.SetModes(0, 1);
    EXPECT_EQ(mode.NegOrPeriodText(), QStringLiteral("360.00"));
    // Digits after the second decimal are cut off, not rounded: 12.3456 gives 12.34 where rounding
    // would give 12.35. The returned text is what the edit should show afterwards.
    EXPECT_EQ(mode.SetNegOrPeriod(QStringLiteral("12.3456")), std::optional<QString>(QStringLiteral("12.34")));
    EXPECT_FLOAT_EQ(a.m_fRotationPeriod, 12.34f);
    // A period of 0 is refused with an empty result, and the stored period stays.
    EXPECT_FALSE(mode.SetNegOrPeriod(QStringLiteral("0")).has_value());
    EXPECT_FLOAT_EQ(a.m_fRotationPeriod, 12.34f);
    mode.SetModes(0, 0);
    mode.SetNegOrPeriod(QStringLiteral("-5"));
    EXPECT_FLOAT_EQ(a.m_fSoftLimitNeg, -5.0f);

    mode.SetMaxSpeed(QStringLiteral("500"));
    EXPECT_EQ(a.m_dTargetSpeed, 500.0);
    // A maximum of 0 is stored but does not pull the target speed down with it; that stays at 500.
    mode.SetMaxSpeed(QStringLiteral("0"));
    EXPECT_EQ(a.m_dTargetSpeed, 500.0);
    EXPECT_EQ(a.m_fMaxSpeed, 0.0f);

    // One step outside either end of 0 to 30000; the record keeps its default of 3000.
    for (const char* bad : {"30001", "-1"}) {
        EXPECT_FALSE(mode.SetMaxTorque(QString::fromLatin1(bad)));
        EXPECT_EQ(LastMessage(), 62828u);
        EXPECT_EQ(a.m_wMaxTorque, 3000);
    }
    EXPECT_TRUE(mode.SetMaxTorque(QStringLiteral("30000")));
    EXPECT_EQ(a.m_wMaxTorque, 30000);

    EXPECT_TRUE(mode.ServoRowsShown());
    EXPECT_FALSE(mode.LocalRowsShown());
    a.m_wAxisType = 1;
    EXPECT_TRUE(mode.LocalRowsShown());
    mode.SetProbeInput(1, 6);
    mode.SetProbe(1, false);
    EXPECT_EQ(a.m_dwProbe1, 6u);   // the input stays with the probe off
    mode.SetProbe(1, true);
    // Bit 31 switches the probe on and the low bits name the input: 0x80000000 with input 6 gives
    // 0x80000006.
    EXPECT_EQ(a.m_dwProbe1, 0x80000006u);
}

// ---- homing page ----------------------------------------------------------------------------

TEST_F(AxisPages, HomingMethodsFollowTheSignals)
{
    using namespace axishome;
    // Index 0 sets no condition on a signal. For the origin, Z and limit signals 1 asks for
    // methods that use it and 2 for methods that do not; for the two directions 1 and 2 are the
    // alternatives.
    struct Case {
        std::array<int, kSignals> idx;   // origin, Z, +limit, -limit, direction, origin input direction
        std::vector<int> methods;
    } cases[] = {
        {{1, 1, 1, 1, 1, 1}, {6, 12, 14}},
        {{1, 1, 1, 1, 2, 1}, {3, 7, 9}},
        {{1, 2, 1, 1, 2, 2}, {20, 24, 26}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Methods(c.idx), c.methods);
    // Methods 15, 16, 31 and 32 are reserved in the CiA 402 drive profile, which leaves 31 of the
    // numbers 1 to 35.
    std::vector<int> all;
    for (int m = 1; m <= 35; ++m)
        if (m != 15 && m != 16 && m != 31 && m != 32)
            all.push_back(m);
    EXPECT_EQ(Methods({0, 0, 0, 0, 0, 0}), all);
    // Every combination leaves a method.
    for (int k = 0; k < 729; ++k) {
        std::array<int, kSignals> idx{};
        // Reads k as a number in base 3, one digit for each signal, so 729 = 3^6 values cover
        // every combination once. For k = 5 the digits are 2, 1, 0, 0, 0, 0.
        for (int s = 0, r = k; s < kSignals; ++s, r /= 3)
            idx[size_t(s)] = r % 3;
        EXPECT_FALSE(Methods(idx).empty()) << k;
    }
}

TEST_F(AxisPages, HomingPageStoresSignalsSpeedsAndPictures)
{
    tagEtherCATAxis a = AxisRec(0, 0);
    a.m_wHomeMethod = 40;   // not a method: the first offered one is stored
    CAxisReturnModel home(a, nullptr, [this] { ++modified; });
    home.Init();
    // The method is stored counting from 0, so 0 is the item "回零方式1".
    EXPECT_EQ(a.m_wHomeMethod, 0);
    EXPECT_EQ(home.MethodItems().front().text, QStringLiteral("回零方式1"));
    // Replacing the invalid method during Init changes the record and therefore counts as a
    // modification.
    EXPECT_EQ(modified, 1);

    home.SetSignal(axishome::sgOrigin, 1);
    // The second entry of this list is stored as 0, so the list index and the stored value differ.
    home.SetSignal(axishome::sgOriginInputDir, 2);
    EXPECT_EQ(a.m_byOriginInputDir, 0);
    EXPECT_TRUE(home.OriginDirEnabled());
    home.SetSignal(axishome::sgOrigin, 2);   // "不使用"
    EXPECT_EQ(a.m_byOriginSignal, 0);
    // Without an origin signal its input direction has no meaning: it is stored as 0xFF, shown as
    // index 0 and disabled.
    EXPECT_EQ(a.m_byOriginInputDir, 0xFF);
    EXPECT_EQ(home.SignalIndex(axishome::sgOriginInputDir), 0);
    EXPECT_FALSE(home.OriginDirEnabled());

    // The approach speed must be at least 0.01 and no higher than the homing speed. An approach of
    // 0 becomes 0.01 and one of 50 against a homing speed of 20 becomes 20; a homing speed of 5
    // below an approach of 10 is raised to 10. The value being committed is the one that gives
    // way.
    struct Speed {
        float home, approach;
        bool commitApproach;
        float wantHome, wantApproach;
    } speeds[] = {{20, 0, true, 20, 0.01f}, {20, 50, true, 20, 20}, {5, 10, false, 10, 10}};
    for (const Speed& s : speeds) {
        // Both speeds are written straight into the record, so each case starts from its own pair
        // and not from the result of the last one.
        a.m_fHomeSpeed = s.home;
        a.m_fHomeApproachSpeed = s.approach;
        if (s.commitApproach)
            home.CommitApproachSpeed(QString::number(s.approach));
        else
            home.CommitHomeSpeed(QString::number(s.home));
        EXPECT_FLOAT_EQ(a.m_fHomeSpeed, s.wantHome);
        EXPECT_FLOAT_EQ(a.m_fHomeApproachSpeed, s.wantApproach);
    }
    EXPECT_EQ(home.ApproachSpeedText(), QStringLiteral("10.00"));

    // 65535 is the largest value the 16-bit field holds; the refused 65536 leaves the default of
    // 6000.
    EXPECT_FALSE(home.SetTimeout(QStringLiteral("65536")));
    EXPECT_EQ(a.m_wHomeTimeout, 6000);
    EXPECT_TRUE(home.SetTimeout(QStringLiteral("65535")));
    EXPECT_EQ(a.m_wHomeTimeout, 65535);

    // The picture's number counts from 1 while the stored method counts from 0, so 5 belongs to
    // Home6; false selects the "-N" variant.
    EXPECT_EQ(axishome::PictureName(5, true), QStringLiteral("Home6.jpg"));
    EXPECT_EQ(axishome::PictureName(5, false), QStringLiteral("Home6-N.jpg"));
    QTemporaryDir config;
    QDir(config.path()).mkpath(QStringLiteral("pic/CN"));
    QDir(config.path()).mkpath(QStringLiteral("pic/EN"));
    // Empty files are enough, as the path lookup is judged by which names exist. Home7 is missing
    // from EN and falls back to Null.jpg there; CN has neither file, so its path is empty.
    QFile(config.path() + "/pic/EN/Null.jpg").open(QIODevice::WriteOnly);
    QFile(config.path() + "/pic/EN/Home6.jpg").open(QIODevice::WriteOnly);
    EXPECT_EQ(axishome::PicturePath(config.path(), false, "Home6.jpg"), config.path() + "/pic/EN/Home6.jpg");
    EXPECT_EQ(axishome::PicturePath(config.path(), false, "Home7.jpg"), config.path() + "/pic/EN/Null.jpg");
    EXPECT_EQ(axishome::PicturePath(config.path(), true, "Home6.jpg"), QString());
}

TEST_F(AxisPages, HomingInputsOfAPulseAxisAreCheckedElements)
{
    CEtherCATDocModel doc(20500);
    // The first pair bounds the X inputs, written in octal: 0 to 0377, which is 255. The second
    // bounds the M elements.
    doc.SetElemRanges({0, 0377, 0, 7679, 0, 1023});
    tagEtherCATAxis a = AxisRec(0, 1);
    // An element is stored as its kind in the upper 16 bits and its number in the lower ones, X
    // being kind 0 and M kind 1.
    a.m_dwOriginInput = (1u << 16) + 200;   // M200
    CAxisReturnModel home(a, &doc, [] {});
    home.Init();
    EXPECT_TRUE(home.InputsShown());
    EXPECT_FALSE(home.ZEnabled());
    // Changing the kind keeps a number that fits the new range. 200 is below 255 and stays, shown
    // in octal as 310 (3*64 + 1*8).
    home.SetInputKind(CAxisReturnModel::inOrigin, 0);   // X: 200 is X310 in range
    EXPECT_EQ(a.m_dwOriginInput, 200u);
    EXPECT_EQ(home.InputNoText(CAxisReturnModel::inOrigin), QStringLiteral("310"));
    a.m_dwOriginInput = (1u << 16) + 5000;
    home.SetInputKind(CAxisReturnModel::inOrigin, 0);   // outside X: the range's minimum
    EXPECT_EQ(a.m_dwOriginInput, 0u);
    // X numbers are typed in octal, so "8" is no valid digit, while "17" is accepted and stored as
    // 15.
    EXPECT_FALSE(home.SetInputNo(CAxisReturnModel::inOrigin, QStringLiteral("8")));
    EXPECT_EQ(LastMessage(), 62291u);
    EXPECT_TRUE(home.SetInputNo(CAxisReturnModel::inOrigin, QStringLiteral("17")));
    EXPECT_EQ(a.m_dwOriginInput, 017u);
}

// ---- encoder page ---------------------------------------------------------------------------

TEST_F(AxisPages, EncoderCounterModesByCounterAndNeighbour)
{
    // Axes 0, 1 and 2 hold counters 1, 2 and 3; axis 3 is a bus encoder without a device.
    master.m_arrAxis = {AxisRec(0, 3, 1), AxisRec(1, 3, 2), AxisRec(2, 3, 3), AxisRec(3, 2)};
    CAxisEncoderModel odd(master.m_arrAxis[0], &master, [] {});
    odd.Init();
    // An A/B pair starts at an even counter, so counter 1 is left with the single-input mode 5.
    ASSERT_EQ(odd.CounterModes().size(), 1u);
    EXPECT_EQ(odd.CounterModes()[0].data, 5);
    master.m_arrAxis[0].m_nCounterMode = 5;
    odd.Init();
    EXPECT_EQ(odd.Hint(), QStringLiteral("( X1 )"));
    CAxisEncoderModel below(master.m_arrAxis[1], &master, [] {});
    below.Init();
    EXPECT_EQ(below.CounterModes().size(), 1u);   // counter 3 is held by another axis
    // Moving axis 2 to counter 6 frees counter 3, the partner of counter 2, and the pair modes are
    // offered again.
    master.m_arrAxis[2].m_wDevice = 6;
    below.Init();
    EXPECT_EQ(below.CounterModes().size(), 6u);
    int refreshed = 0;
    // The last callback asks for the other axes to be refreshed: choosing a pair mode claims
    // counter 3 and so changes what they may be offered.
    CAxisEncoderModel pair(master.m_arrAxis[1], &master, [] {}, [&] { ++refreshed; });
    pair.Init();
    pair.SelectCounterMode(0);
    EXPECT_EQ(pair.Hint(), QStringLiteral("( X2-A;X3-B )"));
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(CAxisEncoderModel(master.m_arrAxis[3], &master, [] {}).LocalRowsShown());

    CAxisEncoderModel e(master.m_arrAxis[1], &master, [] {});
    e.SetRowInput(CAxisEncoderModel::rwReset, 4);
    // Input and enable are separate fields, so switching the row on and off again leaves input 4
    // in place.
    e.SetRowChecked(CAxisEncoderModel::rwReset, true);
    e.SetRowChecked(CAxisEncoderModel::rwReset, false);
    EXPECT_EQ(master.m_arrAxis[1].m_wResetInput, 4);
    EXPECT_EQ(master.m_arrAxis[1].m_wResetEnable, 0);
    // The width runs from 1 to 1000; the values just outside leave the default of 10.
    for (const char* bad : {"0", "1001"}) {
        EXPECT_FALSE(e.SetCompareWidth(QString::fromLatin1(bad)));
        EXPECT_EQ(LastMessage(), 62828u);
        EXPECT_EQ(master.m_arrAxis[1].m_wCompareWidth, 10);
    }
    e.SetCompareUnit(1);
    EXPECT_TRUE(e.SetCompareWidth(QStringLiteral("1000")));
    EXPECT_EQ(master.m_arrAxis[1].m_wCompareWidth, 1000);
    EXPECT_EQ(master.m_arrAxis[1].m_wCompareUnit, 1);
}

// ---- ramps ----------------------------------------------------------------------------------

bool AllFinite(const tagEtherCATAxis& a)
{
    // Covers the nine speed, time, smoothing, acceleration and jerk values; one NaN or infinity
    // among them is enough to fail.
    for (double v : {a.m_dTargetSpeed, a.m_dMotorSpeed, a.m_dAccTime, a.m_dDecTime, a.m_dAccSmooth, a.m_dDecSmooth, a.m_dAcc,
                     a.m_dDec, a.m_dJerk})
        if (!std::isfinite(v))
            return false;
    return true;
}

TEST_F(AxisPages, RampSolverCases)
{
    using axisramp::Ramp;
    Ramp r;
    // In mode 0 the times lead: A = v/Ta * (1 + Sa/100) = 10000 * 1.2 = 12000, and J = A / (Ta -
    // v/A) = 12000 / (0.1 - 0.08333) = 720000. With same set, the deceleration values are copies
    // of these.
    r.v = 1000, r.Ta = 0.1, r.Sa = 20, r.mode = 0, r.same = true;
    ASSERT_TRUE(axisramp::Solve(r, true));
    EXPECT_NEAR(r.A, 12000, 1e-6);
    EXPECT_NEAR(r.J, 720000, 1e-3);
    EXPECT_EQ(r.D, r.A);
    EXPECT_EQ(r.Td, r.Ta);
    EXPECT_EQ(r.Sd, r.Sa);

    // Separate deceleration too steep for the jerk: capped at √(vJ).
    Ramp cap = r;
    // Uncapped, D would be 1000 / 0.01 * 1.5 = 150000, far above √(1000 * 720000), about 26833.
    cap.same = false, cap.Td = 0.01, cap.Sd = 50;
    // Two copies start from the same input because Solve overwrites its argument. The flag decides
    // what gives way at the cap: with true the smoothing is worked out again first, with false it
    // stays at 50 and only the time stretches.
    Ramp typed = cap, moved = cap;
    ASSERT_TRUE(axisramp::Solve(typed, true));
    const double R = std::sqrt(1000 * 720000.0);
    EXPECT_NEAR(typed.D, R, 1e-6);
    EXPECT_NEAR(typed.Sd, 0.01, 1e-12);                // would drop to 0 or below
    EXPECT_NEAR(typed.Td, 1000 / (R / 1.0001), 1e-9);  // so the time stretches
    ASSERT_TRUE(axisramp::Solve(moved, false));
    EXPECT_NEAR(moved.D, R, 1e-6);
    EXPECT_EQ(moved.Sd, 50);
    EXPECT_NEAR(moved.Td, 1000 * 1.5 / R, 1e-12);

    // Direct values that cannot reach A: solved by times.
    Ramp direct = r;
    // Reaching A takes a speed change of A²/J, here 10^10 / 1000 = 10^7 against a v of 1000, so
    // the given A and J are discarded.
    direct.mode = 1, direct.A = 100000, direct.J = 1000;
    ASSERT_TRUE(axisramp::Solve(direct, true));
    EXPECT_NEAR(direct.A, 12000, 1e-6);
    // Direct, separate deceleration whose D²/J exceeds v.
    Ramp d2 = r;
    // On the acceleration side A²/J is 100, within v, so Ta = 1 + 0.1 = 1.1. D²/J is 2500 and too
    // much for 1000, so the constant part vanishes: smoothing 100 and Td = 2v/D = 0.4.
    d2.mode = 1, d2.same = false, d2.A = 1000, d2.J = 10000, d2.D = 5000;
    ASSERT_TRUE(axisramp::Solve(d2, true));
    EXPECT_NEAR(d2.Ta, 1000.0 / 1000 + 1000.0 / 10000, 1e-12);
    EXPECT_EQ(d2.Sd, 100);
    EXPECT_NEAR(d2.Td, 2 * 1000.0 / 5000, 1e-12);

    EXPECT_EQ(axisramp::AccProfile(r).size(), 104u);
    EXPECT_EQ(axisramp::DecProfile(r).size(), 104u);

    // A smoothing of 0, on either side, is solved and kept as 0.01.
    Ramp flat = r;
    // With a smoothing of exactly 0, v/A would equal Ta and the jerk would divide by zero. At 0.01
    // % A is 10001, which keeps a small positive difference.
    flat.same = false, flat.Sa = 0, flat.Td = 0.2, flat.Sd = 0;
    ASSERT_TRUE(axisramp::Solve(flat, true));
    EXPECT_EQ(flat.Sa, 0.01);
    EXPECT_EQ(flat.Sd, 0.01);
    EXPECT_NEAR(flat.A, 1000 / 0.1 * 1.0001, 1e-9);
    EXPECT_NEAR(flat.D, 1000 / 0.2 * 1.0001, 1e-9);
    EXPECT_NEAR(flat.J, flat.A / (0.1 - 1000 / flat.A), 1e-3);
}

TEST_F(AxisPages, ConversionPageStoresOnlyFiniteValues)
{
    // Each case puts a zero where the conversion or the ramp formulas would divide by it, or
    // leaves the direct mode without usable values.
    struct Case {
        const char* name;
        std::function<void(tagEtherCATAxis&)> set;
    } cases[] = {
        {"speed 0", [](tagEtherCATAxis& a) { a.m_dTargetSpeed = 0; }},
        {"ramp time 0", [](tagEtherCATAxis& a) { a.m_dAccTime = 0; }},
        {"dec time 0", [](tagEtherCATAxis& a) { a.m_bDecSameAsAcc = 0, a.m_dDecTime = 0; }},
        {"jerk 0 direct", [](tagEtherCATAxis& a) { a.m_nRampMode = 1, a.m_dJerk = 0, a.m_dAcc = 0; }},
        {"travel 0", [](tagEtherCATAxis& a) { a.m_fTravelPerRev = 0; }},
        {"gear 0", [](tagEtherCATAxis& a) { a.m_wGearNum = 0, a.m_wGearDen = 0; }},
    };
    for (const Case& c : cases) {
        tagEtherCATAxis a = AxisRec(0, 0);
        c.set(a);
        int changed = 0;
        CAxisConvertModel conv(a, [&] { ++changed; });
        conv.Init();
        EXPECT_TRUE(AllFinite(a)) << c.name;
        // Init may solve the ramp and fill in derived values, but opening the page must not mark
        // the document as modified.
        EXPECT_EQ(changed, 0) << c.name;
        for (int e = 0; e < CAxisConvertModel::kEdits; ++e) {
            // The results of Commit are not checked, since a refusal is as good as a correction
            // here. The edits build on each other, so later ones meet the values the earlier ones
            // left behind.
            conv.Commit(e, QStringLiteral("0"));
            conv.Commit(e, QStringLiteral("7"));
            EXPECT_TRUE(AllFinite(a)) << c.name << " edit " << e;
            EXPECT_FALSE(conv.Text(e).contains("nan") || conv.Text(e).contains("inf")) << c.name;
        }
        conv.ReleaseSmooth(0, 0);
        EXPECT_TRUE(AllFinite(a)) << c.name;
    }
    tagEtherCATAxis zero = AxisRec(0, 0);
    zero.m_dTargetSpeed = 0;
    CAxisConvertModel shown(zero, [] {});
    shown.Init();
    // With a speed of 0 there is no acceleration to compute, and the edit shows dashes instead of
    // a number.
    EXPECT_EQ(shown.Text(CAxisConvertModel::edAcc), QStringLiteral("--"));
}

TEST_F(AxisPages, ConversionPageCommits)
{
    tagEtherCATAxis a = AxisRec(0, 0);
    a.m_dTargetSpeed = 1000, a.m_dAccTime = 0.1, a.m_dAccSmooth = 20;
    CAxisConvertModel conv(a, [this] { ++modified; });
    conv.Init();
    EXPECT_EQ(modified, 0);
    EXPECT_NEAR(a.m_dAcc, 12000, 1e-6);
    // At one-to-one gearing and a travel of 10 per revolution, a speed of 1000 per second is 1000
    // * 60 / 10 = 6000 revolutions per minute.
    EXPECT_EQ(conv.Text(CAxisConvertModel::edMotorSpeed), QStringLiteral("6000.000000"));
    EXPECT_FALSE(conv.Editable(CAxisConvertModel::edDec));
    EXPECT_FALSE(conv.Editable(CAxisConvertModel::edDecTime));

    EXPECT_TRUE(conv.Commit(CAxisConvertModel::edTargetSpeed, QStringLiteral("12.346")));
    // The target speed is rounded to two decimals, so 12.346 becomes 12.35.
    EXPECT_DOUBLE_EQ(a.m_dTargetSpeed, 12.35);
    EXPECT_TRUE(conv.Commit(CAxisConvertModel::edMotorSpeed, QStringLiteral("100")));
    // Derived from the motor speed, the target is kept in full: 100 * 10 / 60 = 16.666…, not
    // 16.67.
    EXPECT_DOUBLE_EQ(a.m_dTargetSpeed, 100.0 * 1 / 1 * 10 / 60);
    EXPECT_FALSE(conv.Commit(CAxisConvertModel::edAccTime, QStringLiteral("-1")));

    // No smoothing counts as 0.01 %, and that is what is stored: the jerk stays finite.
    conv.ReleaseSmooth(0, 0);
    EXPECT_DOUBLE_EQ(a.m_dAccSmooth, 0.01);
    EXPECT_DOUBLE_EQ(a.m_dDecSmooth, 0.01);
    EXPECT_EQ(conv.AccSmoothText(), QStringLiteral("0.01"));
    EXPECT_DOUBLE_EQ(a.m_dAcc, a.m_dTargetSpeed / a.m_dAccTime * 1.0001);
    EXPECT_DOUBLE_EQ(a.m_dJerk, a.m_dAcc / (a.m_dAccTime - a.m_dTargetSpeed / a.m_dAcc));

    conv.SetRampMode(1);
    // In direct mode the acceleration is bounded by √(J*v). Twice that bound would need a speed
    // change of 4v, while half of it needs only v/4 and is accepted.
    const double J = a.m_dJerk;
    EXPECT_FALSE(conv.Commit(CAxisConvertModel::edAcc, QString::number(std::sqrt(J * a.m_dTargetSpeed) * 2)));
    EXPECT_TRUE(conv.Commit(CAxisConvertModel::edAcc, QString::number(std::sqrt(J * a.m_dTargetSpeed) / 2)));

    // Drawing into an image needs no window. The black background differs from the curve colour,
    // so only painted pixels are counted.
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    axisramp::DrawCurves(p, img.size(), QFont(), conv.Ramp());
    p.end();
    int curve = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            curve += img.pixel(x, y) == qRgb(68, 138, 202);
    // A loose lower bound: the curves must be visible, while their exact pixel count may vary with
    // the rendering.
    EXPECT_GT(curve, 100);
}

// ---- group pages ----------------------------------------------------------------------------

TEST_F(AxisPages, GroupMemberListsOfferEachAxisOnce)
{
    // Axis 2 is a counter encoder and cannot be moved, so it is missing from the member lists.
    master.m_arrAxis = {AxisRec(0, 0), AxisRec(1, 1), AxisRec(2, 3)};
    tagEtherCATAxisGroup g;
    int changed = 0;
    CAxisGroupBaseModel base(g, &master, [&] { ++changed; });
    base.Init();
    auto texts = [&](int j) {
        QStringList l;
        for (const auto& i : base.Items(j))
            l << i.text;
        return l;
    };
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(texts(j), QStringList({"未分配", "Axis0", "Axis1"}));
    base.Select(0, 1);
    EXPECT_EQ(g.m_arrMember[0], 0x10000);
    // List 0 still offers Axis0, being its own selection; the other seven lose it.
    EXPECT_EQ(texts(0), QStringList({"未分配", "Axis0", "Axis1"}));
    for (int j = 1; j < 8; ++j)
        EXPECT_EQ(texts(j), QStringList({"未分配", "Axis1"}));
    EXPECT_EQ(changed, 1);

    // A member naming no motion axis shows "未分配"; the next change writes 0 there.
    g.m_arrMember[5] = 0x10000 + 2;
    base.Init();
    EXPECT_EQ(base.Selected(5), 0);
    // Row 1 of this list is Axis1, because Axis0 is taken, so 0x10001 is stored. The change
    // rewrites the whole member array from the selections, which also clears entry 5.
    base.Select(1, 1);
    EXPECT_EQ(g.m_arrMember[5], 0);
    EXPECT_EQ(g.m_arrMember[1], 0x10001);

    CAxisGroupParamModel param(g, [&] { ++changed; });
    param.SetField(CAxisGroupParamModel::fdMaxVel, QStringLiteral("40"));
    // An empty text is ignored, so the 40 typed before it stays.
    param.SetField(CAxisGroupParamModel::fdMaxVel, QString());
    EXPECT_EQ(g.m_fMaxVel, 40.0f);
    param.SetField(CAxisGroupParamModel::fdMaxJerk, QStringLiteral("12.5"));
    EXPECT_EQ(param.Text(CAxisGroupParamModel::fdMaxJerk), QStringLiteral("12.50"));
    g.m_wStopMode = 1;
    // The stop mode serves as an index into the texts.
    EXPECT_EQ(CAxisGroupParamModel::StopModeTexts()[param.StopMode()], QStringLiteral("减速停止"));
    EXPECT_FALSE(CAxisGroupParamModel::StopModeEditable());
}

}  // namespace
