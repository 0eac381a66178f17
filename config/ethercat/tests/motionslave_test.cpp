// The motion-slave sheet's models without widgets: the sheet's copy and all-or-nothing OK, the
// basic, motion parameters, homing, PDO and start-up pages, and the object browser.
#include "config/ethercat/motionslave/motionparammodel.h"
#include "config/ethercat/motionslave/motionpdomodel.h"
#include "config/ethercat/motionslave/motionslavemodel.h"
#include "config/ethercat/motionslave/motionstartupmodel.h"
#include "config/ethercat/tests/rangequeryer.h"
#include "extlib/fieldbus/tests/startparam.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"

#include <gtest/gtest.h>
#include <utility>

using motion::CMotionSheetModel;

namespace {

// The type follows from the bit length alone: 8 gives SINT, 16 UINT, 32 DINT, and the 0 bits of a
// record's head also end at SINT. Rows that show a type, such as UINT for Ki, rest on these
// thresholds.
tagEtherCATItem MotionItem(std::uint32_t index, std::uint32_t sub, std::uint32_t bits, const char* name,
                           const char* access = "RW", std::uint32_t def = 0)
{
    tagEtherCATItem it;
    it.m_nIndex = index;
    it.m_nSubIndex = sub;
    it.m_nBitLen = bits;
    it.m_strName = QString::fromUtf8(name);
    it.m_strDataType = bits > 16 ? QStringLiteral("DINT") : bits > 8 ? QStringLiteral("UINT") : QStringLiteral("SINT");
    it.m_strAccess = QString::fromLatin1(access);
    it.m_nDefault = def;
    return it;
}

// There is no SINT step here, so an 8-bit entry is a UINT. The four registers in the PDO test
// therefore come from the bit lengths; counted by type there would be five.
tagStartParam MotionEntry(std::uint16_t index, std::uint8_t bits, const char* name)
{
    tagStartParam e;
    e.m_wIndex = index;
    e.m_byBitLen = bits;
    e.m_strName = QString::fromUtf8(name);
    e.m_strDataType = bits > 16 ? QStringLiteral("DINT") : QStringLiteral("UINT");
    return e;
}

// A drive: one assigned receive PDO of 16, 32 and 8 bits (with a gap), an alternative PDO that is
// not assigned, one transmit PDO; a dictionary with objects in and out of the manufacturer area.
tagEtherCATCfg MotionDrive()
{
    tagEtherCATCfg d;
    d.m_strName = QStringLiteral("QD100");
    tagGroupPDO rx;
    rx.m_wIndex = 0x1600;
    rx.m_bAssigned = 1;
    // 16 + 32 + 8 + 8 bits make four 16-bit registers. The last entry, with index 0 and no name,
    // is the gap: it fills up the fourth register but is no object to list.
    rx.m_listEntry = {MotionEntry(0x6040, 16, "Controlword"), MotionEntry(0x607A, 32, "Target position"),
                      MotionEntry(0x6060, 8, "Modes of operation"), MotionEntry(0, 8, "")};
    tagGroupPDO alt;
    alt.m_wIndex = 0x1601;
    alt.m_listEntry = {MotionEntry(0x60FF, 32, "Target velocity")};
    d.m_arrOutputPdo = {rx, alt};
    tagGroupPDO tx;
    tx.m_wIndex = 0x1A00;
    tx.m_bAssigned = 1;
    tx.m_listEntry = {MotionEntry(0x6041, 16, "Statusword"), MotionEntry(0x6064, 32, "Position actual value")};
    d.m_arrInputPdo = {tx};
    auto simple = [&](tagEtherCATItem item) { d.m_mapObject[item.m_nIndex].m_item = item; };
    // 0x1000 and 0x7000 lie on either side of the area the browser offers, so a limit dropped at
    // one end shows up as an extra row.
    simple(MotionItem(0x1000, 0, 32, "Device type", "RO"));
    simple(MotionItem(0x6060, 0, 8, "Modes of operation", "RW", 1));
    simple(MotionItem(0x7000, 0, 16, "Beyond the area"));
    tagEtherCATObject rec;
    // The head has 0 bits because the lengths are in the sub-entries. Sub-index 0 holds their
    // number, 3, and the browser test expects it to be left out.
    rec.m_item = MotionItem(0x2001, 0, 0, "Gains");
    rec.m_listSub = {MotionItem(0x2001, 0, 8, "Number of entries", "RO", 3), MotionItem(0x2001, 1, 16, "Kp"),
                     MotionItem(0x2001, 2, 16, "Ki", "RO", 0x20), MotionItem(0x2001, 3, 32, "Kd")};
    d.m_mapObject[0x2001] = rec;
    return d;
}

// Serialises the record in slot 0 of an otherwise new array, so two results differ just where the
// stored form of the record does. A test can compare the whole record this way without naming its
// fields.
QByteArray MotionBytes(const tagMotionSlave& r)
{
    MotionSlaveArray a;
    a[0] = r;
    return g_WriteMotionSlaves(a);
}

class MotionSlaveModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    CScopedScriptedPrompt prompt;
    testutil::CStubHardware queryer = SmallModelRanges();
    tagEtherCATCfg drive = MotionDrive();
};

}  // namespace

TEST_F(MotionSlaveModels, KindsPickPagesDeviceNamesAndAxisNumbers)
{
    // Kinds 2 and 3 share a device name and differ in the basic page and the encoder box. Base()
    // can be used for kind 3 too, although its sheet has no basic page: the axis number set there
    // is checked and written by OnOK as for the others.
    const struct {
        int kind;
        std::vector<CMotionSheetModel::EPage> pages;
        const char* device;
        int maxAxis;
        bool encoder;
    } cases[] = {
        {0, {CMotionSheetModel::emBasic, CMotionSheetModel::emMotion, CMotionSheetModel::emHoming,
             CMotionSheetModel::emStartup, CMotionSheetModel::emPdo},
         "Morvane  EtherCAT Servo", 16, false},
        {1, {CMotionSheetModel::emBasic, CMotionSheetModel::emMotion, CMotionSheetModel::emHoming}, "虚轴", 32, false},
        {2, {CMotionSheetModel::emBasic, CMotionSheetModel::emMotion, CMotionSheetModel::emHoming}, "编码器轴", 32, true},
        {3, {CMotionSheetModel::emMotion, CMotionSheetModel::emHoming}, "编码器轴", 32, false},
    };
    for (const auto& c : cases) {
        tagMotionSlave r;
        r.SetKindBits(c.kind, 0, 0);
        CMotionSheetModel sheet(r, &drive, true, &queryer);
        EXPECT_EQ(sheet.Pages(), c.pages) << c.kind;
        EXPECT_EQ(sheet.MaxAxisNumber(), c.maxAxis) << c.kind;
        EXPECT_EQ(sheet.Base().DeviceName(), QString::fromUtf8(c.device)) << c.kind;
        EXPECT_EQ(sheet.Base().EncoderShown(), c.encoder) << c.kind;
        // The highest axis number passes, one more is refused by the field's range.
        sheet.Base().axisNo = QString::number(c.maxAxis);
        EXPECT_TRUE(sheet.OnOK()) << c.kind;
        EXPECT_EQ(r.AxisNumber(), c.maxAxis) << c.kind;
        sheet.Base().axisNo = QString::number(c.maxAxis + 1);
        // Taken after the accepted OK: the record now holds the highest number, and it is this
        // state that the refused 17 or 33 must leave alone.
        const QByteArray before = MotionBytes(r);
        EXPECT_FALSE(sheet.OnOK()) << c.kind;
        EXPECT_EQ(MotionBytes(r), before) << c.kind;
    }
    EXPECT_EQ(prompt->Records().size(), 4u);
}

TEST_F(MotionSlaveModels, BasicPageRulesUnitsAndDiscConversion)
{
    tagMotionSlave r;
    // Mechanism 1 is the disc, whose value can be entered as circumference or diameter; unit 2 is
    // the metre. The circumference is 10 × π, so the diameter comes out as a round 10.
    r.m_dwAxisFlags |= (1u << tagMotionSlave::kMechShift) | (2u << tagMotionSlave::kUnitShift);
    r.m_fCircumference = 31.415926f;
    CMotionSheetModel sheet(r, &drive, true, &queryer);
    motion::CMotionBaseModel& b = sheet.Base();
    EXPECT_EQ(b.ValueField(), motion::CMotionBaseModel::emCircumference);
    EXPECT_EQ(b.ValueLabel(), "周长：");
    EXPECT_EQ(b.UnitLabel(), "( 米 )");
    EXPECT_TRUE(b.DiscShown());
    b.SetDiscSetting(1);
    EXPECT_EQ(b.value, "10");
    EXPECT_EQ(b.ValueLabel(), "直径：");
    // If an unchanged setting were converted as well, the value would be divided by π again and
    // show 3.1831.
    b.SetDiscSetting(1);   // the same choice converts nothing
    EXPECT_EQ(b.value, "10");
    // The field shows six significant digits, so the way back gives 31.4159 and not the 31.415926
    // of the record.
    b.SetDiscSetting(0);
    EXPECT_EQ(b.value, "31.4159");
    b.SetDiscSetting(1);
    ASSERT_TRUE(sheet.OnOK());
    EXPECT_FLOAT_EQ(r.m_fDiameter, 10.0f);
    // EXPECT_FLOAT_EQ allows four float steps, and 31.4159 is about fourteen away from 31.415926.
    // So this line also fails if the rounded text seen in the field is written back to the
    // circumference.
    EXPECT_FLOAT_EQ(r.m_fCircumference, 31.415926f) << "only the field shown is written";
    EXPECT_EQ(r.Mechanism(), 1);
    EXPECT_TRUE(r.m_dwAxisFlags & tagMotionSlave::kByDiameter);

    // From here on fields are set directly and no OK follows; labels and enabled states have to be
    // worked out from the fields when they are asked for.
    b.mechanism = 0;
    EXPECT_EQ(b.ValueLabel(), "导程：");
    EXPECT_FALSE(b.DiscShown());
    // Linear: modulo off, limits by their check box; rotary: modulo on, limits off.
    b.rotary = false;
    b.limitsOn = false;
    EXPECT_FALSE(b.ModuloEnabled());
    EXPECT_TRUE(b.LimitCheckEnabled());
    EXPECT_FALSE(b.LimitsEnabled());
    b.rotary = true;
    EXPECT_TRUE(b.ModuloEnabled());
    EXPECT_FALSE(b.LimitCheckEnabled());
    b.unit = 1;
    EXPECT_EQ(b.UnitLabel(), "( 厘米 )");
    b.encoderMode = 4;
    EXPECT_TRUE(b.SourceEnabled());
}

TEST_F(MotionSlaveModels, BasicPageRefusalsLeaveTheRecordByteIdentical)
{
    const struct {
        const char* what;
        std::function<void(motion::CMotionBaseModel&)> edit;
        UINT id;   // 0: a standard field message
    } cases[] = {
        {"maximum equal to minimum, limits off",
         [](motion::CMotionBaseModel& b) {
             // The range is checked even with the limits switched off, and equal ends are no
             // range: 0 to 0 is refused.
             b.limitsOn = false;
             b.minPos = "0";
             b.maxPos = "0";
         },
         63464},
        {"maximum below minimum, limits on", [](motion::CMotionBaseModel& b) { b.maxPos = "-1"; }, 63464},
        {"zero pulses per revolution", [](motion::CMotionBaseModel& b) { b.pulses = "0"; }, 63221},
        {"data source past the D range",
         [](motion::CMotionBaseModel& b) {
             b.encoderMode = 4;
             b.sourceNo = "8000";
         },
         62683},
        {"data source past the R range",
         [](motion::CMotionBaseModel& b) {
             b.encoderMode = 4;
             b.sourceType = 1;
             b.sourceNo = "1000";
         },
         62683},
        {"name of 21 characters", [](motion::CMotionBaseModel& b) { b.name = QString(21, u'x'); }, 0},
        {"gear of 0", [](motion::CMotionBaseModel& b) { b.gearN = "0"; }, 0},
        {"lead as text", [](motion::CMotionBaseModel& b) { b.value = "ten"; }, 0},
    };
    for (const auto& c : cases) {
        tagMotionSlave r;
        r.SetKindBits(tagMotionSlave::emEncoder, 0, 0);
        r.m_strName = "axis";
        const QByteArray before = MotionBytes(r);
        CMotionSheetModel sheet(r, nullptr, true, &queryer);
        sheet.Motion();   // an accepted later page must not be written either
        c.edit(sheet.Base());
        // The fixture's prompt lives through the whole loop, so the boxes of earlier cases must go
        // before a count of one means anything.
        prompt->Clear();
        std::optional<CMotionSheetModel::EPage> failed;
        EXPECT_FALSE(sheet.OnOK(&failed)) << c.what;
        EXPECT_EQ(failed, CMotionSheetModel::emBasic) << c.what;
        ASSERT_EQ(prompt->Records().size(), 1u) << c.what;
        EXPECT_EQ(prompt->Records()[0].id, c.id) << c.what;
        EXPECT_EQ(MotionBytes(r), before) << c.what;
        EXPECT_FALSE(sheet.Committed());
    }
    // The data source at the end of the D range passes; leaving the page checks the same way.
    tagMotionSlave r;
    r.SetKindBits(tagMotionSlave::emEncoder, 0, 0);
    CMotionSheetModel sheet(r, nullptr, true, &queryer);
    sheet.Base().encoderMode = 4;
    sheet.Base().sourceNo = "8000";
    prompt->Clear();
    EXPECT_FALSE(sheet.LeavePage(CMotionSheetModel::emBasic));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62683});
    sheet.Base().sourceNo = "7999";
    EXPECT_TRUE(sheet.LeavePage(CMotionSheetModel::emBasic));
    EXPECT_EQ(sheet.Copy().m_wSourceReg, 7999) << "leaving the page writes the sheet's copy";
    EXPECT_EQ(r.m_wSourceReg, 0) << "and not the record";
    ASSERT_TRUE(sheet.OnOK());
    EXPECT_EQ(r.m_wSourceReg, 7999);
    EXPECT_EQ(r.EncoderMode(), 4);
}

TEST_F(MotionSlaveModels, ReadOnlySheetAndCancelWriteNothing)
{
    tagMotionSlave r;
    r.m_strName = "x";
    const QByteArray before = MotionBytes(r);
    {
        // With false as third argument the sheet is read-only. Its pages still open and can be
        // left, so the values can be looked at, but neither the edits nor OnOK reach the record.
        CMotionSheetModel sheet(r, &drive, false, &queryer);
        sheet.Base().name = "changed";
        EXPECT_TRUE(sheet.LeavePage(CMotionSheetModel::emBasic));
        // The motion, PDO and start-up pages are touched as well, so a write from one of them
        // would show in the bytes. A new record has no start-up entries, so Delete(0) asks for a
        // row that is not there.
        sheet.Motion().Enter(motion::CMotionParamModel::emV, "300");
        sheet.Pdo();
        sheet.Startup().Delete(0);
        EXPECT_FALSE(sheet.OnOK());
        EXPECT_FALSE(sheet.Committed());
    }
    EXPECT_EQ(MotionBytes(r), before);
    {
        CMotionSheetModel sheet(r, &drive, true, &queryer);   // closed without OK
        sheet.Base().name = "changed";
        // The new name is in the sheet's copy when this block ends; dropping the sheet has to drop
        // the copy with it.
        EXPECT_TRUE(sheet.LeavePage(CMotionSheetModel::emBasic));
    }
    EXPECT_EQ(MotionBytes(r), before);
    EXPECT_TRUE(prompt->Records().empty());
}

// A plain TEST, since the solver works on numbers alone and needs no prompt, string table or
// hardware.
TEST(MotionParamSolver, CasesOfThePage)
{
    motion::tagMotionQuantities q;
    q.V = 100;
    q.Ta = 0.5f;
    q.ra = 0.5f;
    // With T_a 0.5 and r_a 0.5 the constant part is 0.25 and each of the two jerk parts 0.125. The
    // speed then gives A = V ÷ (T_a − t_ja) = 100 ÷ 0.375 = 266.667, and J = A ÷ t_ja = 2133.333.
    // Linked, the deceleration gets the same values.
    motion::g_InitQuantities(q, true);
    EXPECT_FLOAT_EQ(q.tca, 0.25f);
    EXPECT_FLOAT_EQ(q.tja, 0.125f);
    EXPECT_NEAR(q.A, 266.667, 1e-3);
    EXPECT_NEAR(q.J, 2133.333, 1e-3);
    EXPECT_FLOAT_EQ(q.D, q.A);
    EXPECT_FLOAT_EQ(q.Td, 0.5f);

    q.D = 200;
    // Separate: D is given and J stays. t_jd = 200 ÷ 2133.333 = 0.09375, T_d = 100 ÷ 200 + 0.09375
    // = 0.59375, and t_cd is T_d less two jerk parts, 0.40625. r_d = 0.40625 ÷ 0.59375 = 0.684, so
    // r is the share of constant deceleration; with 0.5, as above, it could not be told from the
    // share of the jerk parts.
    motion::g_InitQuantities(q, false);
    EXPECT_NEAR(q.tjd, 0.09375, 1e-6);
    EXPECT_NEAR(q.tcd, 0.40625, 1e-6);
    EXPECT_NEAR(q.Td, 0.59375, 1e-6);
    EXPECT_NEAR(q.rd, 0.684, 1e-3);

    // The deceleration smoothing to 0.5 with V 100 and J 2133.333.
    q.rd = 0.5f;
    // At r_d 0.5 the constant part is as long as both jerk parts, so V = J × t_jd × 3 t_jd. That
    // gives t_jd = √(100 ÷ 6400) = 0.125, T_d = 4 × 0.125 = 0.5 and D = 2133.333 × 0.125 = 266.67.
    ASSERT_TRUE(motion::g_SolveSeparate(q, 5));
    EXPECT_NEAR(q.tjd, 0.125, 1e-4);
    EXPECT_NEAR(q.Td, 0.5, 1e-4);
    EXPECT_NEAR(q.D, 266.7, 0.1);
    // Linked: the deceleration codes do not apply; the acceleration codes copy to it.
    EXPECT_FALSE(motion::g_SolveLinked(q, 5));
    EXPECT_FALSE(motion::g_SolveLinked(q, 7));
    EXPECT_FALSE(motion::g_SolveSeparate(q, 4));
    q.A = 200;
    // J is kept while A changes, so t_ja becomes 200 ÷ 2133.333 = 0.09375 and T_a 0.59375; D and
    // T_d follow by the link.
    ASSERT_TRUE(motion::g_SolveLinked(q, 6));
    EXPECT_FLOAT_EQ(q.D, 200);
    EXPECT_FLOAT_EQ(q.Ta, q.Td);
    EXPECT_NEAR(q.tja, 200 / 2133.333, 1e-5);

    // A lenient reader: blanks before the number are skipped, text after it is ignored, and text
    // without a number gives 0. Enter is stricter and refuses 266x in the next test.
    EXPECT_FLOAT_EQ(motion::g_LeadingNumber("12.5mm"), 12.5f);
    EXPECT_FLOAT_EQ(motion::g_LeadingNumber(" -5"), -5.0f);
    EXPECT_FLOAT_EQ(motion::g_LeadingNumber("abc"), 0.0f);
    EXPECT_FLOAT_EQ(motion::g_LeadingNumber(".5e1"), 5.0f);
}

TEST_F(MotionSlaveModels, MotionPageEntriesAndWhatOkStores)
{
    using E = motion::CMotionParamModel;
    tagMotionSlave r;
    r.m_fMaxSpeed = 100;
    r.m_fAccTime = 0.5f;
    r.m_fAccSmooth = 0.5f;
    r.m_fDec = 200;
    r.m_wMotionFlags = tagMotionSlave::kDecSeparate | 0x80;   // bits the page does not own stay
    r.m_wGearN = 2;
    r.m_wGearM = 1;
    r.m_fLead = 5;
    CMotionSheetModel sheet(r, &drive, true, &queryer);
    E& m = sheet.Motion();
    EXPECT_FALSE(m.Linked());
    EXPECT_EQ(m.Text(E::emTd), "0.594");
    EXPECT_EQ(m.Text(E::emA), "266.667");
    EXPECT_EQ(m.Text(E::emJ), "2133.333");
    EXPECT_EQ(m.Text(E::emRpm), "600.000");   // 100 × 60 ÷ (2 × 5)
    EXPECT_EQ(m.Slider(false), 500);
    EXPECT_EQ(m.Slider(true), 684);
    EXPECT_EQ(m.SliderLabel(true), "(0.684)");
    EXPECT_EQ(m.UnitWord(), "毫米");

    // 0, negative and text entries are refused with the reason the page shows; nothing changes.
    const std::pair<const char*, const char*> refused[] = {{"0", "请输入一个大于 0 的数字。"},
                                                           {"-5", "请输入一个大于 0 的数字。"},
                                                           {"abc", "请输入一个数字。"},
                                                           {"", "请输入一个数字。"},
                                                           {"266x", "请输入一个数字。"}};
    for (const auto& [bad, why] : refused) {
        QString refusal;
        EXPECT_FALSE(m.Enter(E::emA, bad, &refusal)) << bad;
        EXPECT_EQ(refusal, dlgtext::T(why)) << bad;
        EXPECT_EQ(m.Text(E::emA), "266.667") << bad;
    }
    EXPECT_FALSE(m.Enter(E::emTd, "1.0")) << "the deceleration time takes no entry";
    EXPECT_EQ(m.Text(E::emTd), "0.594");
    // r/min sets V; a text with more than the number is no speed.
    EXPECT_FALSE(m.Enter(E::emRpm, "1200rpm"));
    EXPECT_EQ(m.Text(E::emRpm), "600.000");
    // The inverse of the 600 above: 1200 × (2 × 5) ÷ 60 = 200.
    ASSERT_TRUE(m.Enter(E::emRpm, "1200"));
    EXPECT_EQ(m.Text(E::emV), "200.000");
    // The model reports through its return value and the reason; showing a box is left to the
    // page.
    EXPECT_TRUE(prompt->Records().empty());

    // Direct mode: clicking the acceleration box links both and copies A into D.
    m.SetDirect(true);
    EXPECT_FALSE(m.Enabled().Ta);
    EXPECT_TRUE(m.Enabled().A);
    EXPECT_TRUE(m.Enabled().D);
    // Linking copies A into D without solving, so T_d goes on showing its old value until the next
    // entry that is solved.
    const QString td = m.Text(E::emTd);
    m.SetLinked(true, true);
    EXPECT_TRUE(m.Linked());
    EXPECT_EQ(m.Text(E::emD), m.Text(E::emA));
    EXPECT_EQ(m.Text(E::emTd), td);
    EXPECT_FALSE(m.Enabled().D);
    // Linked: an entered D stays without solving.
    EXPECT_FALSE(m.Enter(E::emD, "123"));
    EXPECT_EQ(m.Text(E::emD), "123");
    ASSERT_TRUE(m.Enter(E::emA, "400"));
    EXPECT_EQ(m.Text(E::emD), "400.000");

    ASSERT_TRUE(sheet.OnOK());
    EXPECT_FLOAT_EQ(r.m_fMaxSpeed, 200.0f);
    EXPECT_FLOAT_EQ(r.m_fDec, 400.0f);
    // The stored time is the number as shown, with its three decimals, and not the solver's full
    // precision. The smoothing likewise comes from the slider, which counts in thousandths.
    EXPECT_FLOAT_EQ(r.m_fAccTime, motion::g_LeadingNumber(m.Text(E::emTa)));
    EXPECT_FLOAT_EQ(r.m_fAccSmooth, float(m.Slider(false)) / 1000.0f);
    // kDecSeparate is gone because the sheet ended linked, kDirect has come in, and 0x80 is kept.
    EXPECT_EQ(r.m_wMotionFlags, tagMotionSlave::kDirect | 0x80);

    // OK right after opening keeps V, Ta and r_a and stores the deceleration shown.
    tagMotionSlave fresh;
    fresh.m_wMotionFlags = tagMotionSlave::kDecSeparate;
    fresh.m_fDec = 150.25f;
    CMotionSheetModel again(fresh, &drive, true, &queryer);
    again.Motion();
    ASSERT_TRUE(again.OnOK());
    EXPECT_FLOAT_EQ(fresh.m_fDec, 150.25f);
    EXPECT_FLOAT_EQ(fresh.m_fMaxSpeed, 100.0f);
    EXPECT_FLOAT_EQ(fresh.m_fAccTime, 0.5f);
    EXPECT_FLOAT_EQ(fresh.m_fAccSmooth, 0.5f);
    EXPECT_EQ(fresh.m_wMotionFlags, tagMotionSlave::kDecSeparate);
}

TEST_F(MotionSlaveModels, HomingMethodsAndSpeeds)
{
    // index is the entry selected on opening, kept the method after OK. An empty entries list
    // marks the servo, where just the selected entry is checked. A stored 5 has no entry, so
    // opening and OK change it to 1; the other two kinds offer 35 alone and turn 19 or 1 into it.
    const struct {
        int kind, stored;
        QStringList entries;
        int index, kept;
    } cases[] = {
        {0, 19, {}, 6, 19},
        {0, 5, {}, 0, 1},      // not in the list: the first entry
        {1, 19, {"35"}, 0, 35},
        {2, 1, {"35"}, 0, 35},
    };
    for (const auto& c : cases) {
        tagMotionSlave r;
        r.SetKindBits(c.kind, 0, 0);
        r.m_wHomeMethod = std::uint16_t(c.stored);
        CMotionSheetModel sheet(r, nullptr, true, &queryer);
        motion::CMotionHomingModel& h = sheet.Homing();
        if (!c.entries.isEmpty())
            EXPECT_EQ(h.Entries(), c.entries);
        else
            EXPECT_EQ(h.Entries().at(c.index), QStringLiteral("模式%1").arg(c.stored == 5 ? 1 : c.stored));
        EXPECT_EQ(h.index, c.index);
        ASSERT_TRUE(sheet.OnOK());
        EXPECT_EQ(r.m_wHomeMethod, c.kept);
    }
    tagMotionSlave r;
    const QByteArray before = MotionBytes(r);
    CMotionSheetModel sheet(r, nullptr, true, &queryer);
    // Each pair breaks one bound: the first speed ends at 2000, the second at 60, and 0 is below
    // the range of the first. The 2000 and 60 accepted afterwards sit on the upper bounds.
    for (auto [s1, s2] : {std::pair{"2001", "10"}, std::pair{"100", "61"}, std::pair{"0", "10"}}) {
        sheet.Homing().speed1 = s1;
        sheet.Homing().speed2 = s2;
        EXPECT_FALSE(sheet.OnOK());
        EXPECT_EQ(MotionBytes(r), before);
    }
    sheet.Homing().speed1 = "2000";
    sheet.Homing().speed2 = "60";
    ASSERT_TRUE(sheet.OnOK());
    EXPECT_EQ(r.m_wHomeSpeed1, 2000);
    EXPECT_EQ(r.m_wHomeSpeed2, 60);
}

TEST_F(MotionSlaveModels, PdoRegistersRangesAndStoredGroups)
{
    tagMotionSlave r;
    r.m_wRxPdoStart = 100;
    r.m_wTxPdoStart = 200;
    r.m_dwAxisFlags |= tagMotionSlave::kTxMappable;
    CMotionSheetModel sheet(r, &drive, true, &queryer);
    motion::CMotionPdoModel& p = sheet.Pdo();
    EXPECT_EQ(motion::CMotionPdoModel::ColumnTitles(), QStringList({"通道", "类型", "大小", "默认值"}));
    const auto rx = p.Rows(false);
    ASSERT_EQ(rx.size(), 3u) << "the assigned PDO's objects, without the gap";
    // The 16-bit word takes D100 and the 32-bit position D101 and D102, so the 8-bit mode starts
    // at D103.
    EXPECT_EQ(rx[0][3], "D100");
    EXPECT_EQ(rx[1][3], "D101");
    EXPECT_EQ(rx[2][3], "D103");
    EXPECT_EQ(rx[1][0], "Target position");
    EXPECT_EQ(rx[1][2], "32");
    // The gap counts here though it is not listed: the two 8-bit entries share the fourth
    // register.
    EXPECT_EQ(p.Direction(false).count, 4);
    EXPECT_FALSE(p.Direction(false).mappable);
    EXPECT_TRUE(p.Direction(true).mappable);

    // Renumbering: 7996 + 4 fits D7999, 7997 does not.
    p.Direction(false).startText = "7997";
    EXPECT_FALSE(p.Renumber(false));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62683});
    EXPECT_EQ(p.Rows(false)[0][3], "D100");
    p.Direction(false).startText = "7996";
    EXPECT_TRUE(p.Renumber(false));
    EXPECT_EQ(p.Rows(false)[2][3], "D7999");

    // OK refusals: past the range, and transmit overlapping receive from either side.
    const QByteArray before = MotionBytes(r);
    // Receive takes four registers and transmit three, 16 + 32 bits. 7997 runs past D7999; receive
    // 100 to 103 meets transmit at 103; transmit 98 to 100 reaches receive at 100.
    for (auto [rs, ts] : {std::pair{"7997", "200"}, std::pair{"100", "103"}, std::pair{"100", "98"}}) {
        p.Direction(false).startText = rs;
        p.Direction(true).startText = ts;
        prompt->Clear();
        std::optional<CMotionSheetModel::EPage> failed;
        EXPECT_FALSE(sheet.OnOK(&failed)) << rs << " " << ts;
        EXPECT_EQ(failed, CMotionSheetModel::emPdo);
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62683});
        EXPECT_EQ(MotionBytes(r), before);
    }
    // OnOK reads the start texts itself, so transmit needs no Renumber. 7996 to 7999 and 104 to
    // 106 lie apart.
    p.Direction(false).startText = "7996";
    p.Direction(true).startText = "104";
    p.Direction(false).mappable = true;
    p.Direction(true).mappable = false;
    ASSERT_TRUE(sheet.OnOK());
    EXPECT_EQ(r.m_wRxPdoStart, 7996);
    EXPECT_EQ(r.m_wTxPdoStart, 104);
    EXPECT_TRUE(r.m_dwAxisFlags & tagMotionSlave::kRxMappable);
    EXPECT_FALSE(r.m_dwAxisFlags & tagMotionSlave::kTxMappable);
    // One group per direction: the unassigned PDO and the gap are not stored. The entry read below
    // keeps its index and length but no name, which the description can supply again.
    ASSERT_EQ(r.m_arrRxPdo.size(), 1u);
    ASSERT_EQ(r.m_arrTxPdo.size(), 1u);
    ASSERT_EQ(r.m_arrRxPdo[0].m_listEntry.size(), 3u);
    const tagStartParam& e = r.m_arrRxPdo[0].m_listEntry[1];
    EXPECT_EQ(e.m_wIndex, 0x607A);
    EXPECT_EQ(e.m_byBitLen, 32);
    EXPECT_TRUE(e.m_strName.isEmpty());
    EXPECT_EQ(r.m_arrTxPdo[0].m_listEntry[0].m_wIndex, 0x6041);

    // Opened again, the page lists the description's objects, not the stored groups.
    r.m_arrRxPdo[0].m_listEntry.clear();
    CMotionSheetModel again(r, &drive, true, &queryer);
    EXPECT_EQ(again.Pdo().Rows(false).size(), 3u);
    // No description: empty grids and empty groups.
    CMotionSheetModel none(r, nullptr, true, &queryer);
    EXPECT_TRUE(none.Pdo().Rows(false).empty());
    ASSERT_TRUE(none.OnOK());
    EXPECT_TRUE(r.m_arrRxPdo.at(0).m_listEntry.empty());
}

TEST_F(MotionSlaveModels, BrowserOffersTheManufacturerArea)
{
    const motion::EthObjectMap dict = motion::g_EthObjectsOf(&drive);
    motion::CEthObjectsModel browser(dict);
    std::vector<QString> keys;
    for (const auto& row : browser.Rows())
        keys.push_back(row[0]);
    // 2001:00 is missing because it holds the number of entries, while 6060 has no sub-entries and
    // is listed itself as 00. The rows run by index, then sub-index.
    EXPECT_EQ(keys, (std::vector<QString>{"2001:01", "2001:02", "2001:03", "6060:00"}));
    EXPECT_EQ(browser.Rows()[1][2], "RO");
    EXPECT_EQ(browser.Rows()[1][5], "20");
    const auto& mode = browser.Rows()[3];
    EXPECT_EQ(mode[1], "Modes of operation");
    EXPECT_EQ(mode[2], "RW");
    EXPECT_EQ(mode[3], "8");
    EXPECT_EQ(mode[5], "1");
    EXPECT_EQ(browser.index, "2001") << "the fields start from the first row";
    EXPECT_EQ(browser.subIndex, "01");

    std::vector<QString> added;
    browser.onAdd = [&](const motion::CEthObjectsModel& b) { added.push_back(b.index + ":" + b.subIndex + "=" + b.value); };
    browser.Select(3);
    browser.value = "1g";
    EXPECT_FALSE(browser.Add());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63453});
    browser.value = "ab";
    EXPECT_TRUE(browser.Add());
    // The capitals are in place before onAdd runs, since the text collected there reads AB as
    // well.
    EXPECT_EQ(browser.value, "AB");
    browser.value = "";
    EXPECT_TRUE(browser.Add()) << "an empty value passes";
    EXPECT_EQ(added, (std::vector<QString>{"6060:00=AB", "6060:00="}));

    motion::CEthObjectsModel empty(motion::EthObjectMap{});
    EXPECT_TRUE(empty.Rows().empty());
    EXPECT_TRUE(empty.index.isEmpty());
}

TEST_F(MotionSlaveModels, StartupRowsEditsAndWhatOkStores)
{
    tagMotionSlave r;
    // The low bits of the length byte are the length, and 0x80 goes with access RW: 0x88 shows as
    // 8 and RW, 16 as RO. The second object is not in the dictionary and still gets a row, with
    // name and type empty.
    r.m_listStartParam = {TestStartParam(0x2001, 2, 16, 0x10), TestStartParam(0x1234, 0, 0x88, 0xFF)};
    CMotionSheetModel sheet(r, &drive, true, &queryer);
    motion::CMotionStartupModel& s = sheet.Startup();
    EXPECT_EQ(motion::CMotionStartupModel::ColumnTitles().size(), 6);
    ASSERT_EQ(s.Rows().size(), 2u);
    EXPECT_EQ(s.Rows()[0], (motion::CMotionStartupModel::Row{"2001:02", "Ki", "10", "16", "RO", "UINT"}));
    EXPECT_EQ(s.Rows()[1], (motion::CMotionStartupModel::Row{"1234:00", "", "FF", "8", "RW", ""}));

    // 6060:00 from the browser with value 8.
    motion::CEthObjectsModel browser(s.Dictionary());
    browser.onAdd = [&](const motion::CEthObjectsModel& b) { s.Append(b); };
    browser.Select(3);
    browser.value = "8";
    ASSERT_TRUE(browser.Add());
    ASSERT_EQ(s.Rows().size(), 3u);
    EXPECT_EQ(s.Rows()[2], (motion::CMotionStartupModel::Row{"6060:00", "Modes of operation", "8", "8", "RW", "SINT"}));

    EXPECT_TRUE(motion::CMotionStartupModel::CanEdit(2));
    EXPECT_FALSE(motion::CMotionStartupModel::CanEdit(1));
    EXPECT_FALSE(s.EditValue(0, "xyz"));
    EXPECT_FALSE(s.EditValue(0, "123456789")) << "more than a 32-bit value";
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{63453, 63453}));
    EXPECT_TRUE(s.EditValue(0, "7f"));
    EXPECT_EQ(s.Rows()[0][2], "7f") << "kept as typed";

    EXPECT_FALSE(s.MoveUp(0));
    EXPECT_FALSE(s.MoveDown(2));
    EXPECT_TRUE(s.MoveUp(2));
    EXPECT_EQ(s.Rows()[1][0], "6060:00");
    // After the move the order is 2001:02, 6060:00, 1234:00. This removes the edited row, and OK
    // stores the other two in that order.
    s.Delete(0);
    ASSERT_EQ(s.Rows().size(), 2u);

    ASSERT_TRUE(sheet.OnOK());
    ASSERT_EQ(r.m_listStartParam.size(), 2u);
    const tagStartParam& p = r.m_listStartParam[0];
    EXPECT_EQ(p.m_wIndex, 0x6060);
    EXPECT_EQ(p.m_bySubIndex, 0);
    // 0x80 for RW plus the length 8. The name stays out of the record, as in the PDO groups.
    EXPECT_EQ(p.m_byBitLen, 0x88);
    EXPECT_EQ(p.m_dwValue, 8u);
    EXPECT_TRUE(p.m_strName.isEmpty());
    EXPECT_EQ(r.m_listStartParam[1].m_wIndex, 0x1234);
    EXPECT_EQ(r.m_listStartParam[1].m_byBitLen, 0x88);
    EXPECT_EQ(r.m_listStartParam[1].m_dwValue, 0xFFu);
}
