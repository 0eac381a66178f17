/*
 * Drives the page models of the system block sheet without their windows. The usual path is to
 * load a model from a record, set texts or choices on it, call Check, and then Store, after which
 * the tests read the record back by value or raw byte. Check has to pass before Store, and a
 * refusal is compared by string id, field number and message text. The last test runs the same
 * path through the sheet model, which decides which pages are checked and whether the record is
 * written.
 */
#include "config/sysblock/sysblockmodels.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <gtest/gtest.h>

using R = tagSysBlockInfo;

namespace {
// The capability values of the five models as the system block record's table gives them.
tagSysBlockCaps Caps(const char* model)
{
    tagSysBlockCaps c;
    c.batterySupport = c.formatForbid = c.inputPoint0to17 = 1;
    c.saveGroupNum = 2;
    const QString m = QString::fromLatin1(model);
    // A model name not listed here takes the last value, so NX40 and NX60 get layout 5; a misspelt
    // name would also get 5 and would not fail by itself.
    c.saveAreaMode = m == "NX46" ? 2 : m == "NX24" ? 1 : m == "NX20" ? 6 : 5;
    c.filterMode = m == "NX24" || m == "NX20" ? 100 : m == "NX60" ? 105 : 103;
    c.batterySaveR = m == "NX60" ? 1 : 0;
    return c;
}

// Varies the retention layout alone; the other capabilities stay those of NX40. It reaches layouts
// that none of the five models has, such as 7.
tagSysBlockCaps Layout(int saveAreaMode)
{
    tagSysBlockCaps c = Caps("NX40");
    c.saveAreaMode = saveAreaMode;
    return c;
}

// The expected messages and captions are literal texts, so the string language is set before each
// test runs. The prompt object lives as long as the fixture, which gtest builds anew for each
// test, so recorded ids do not carry over from one test to the next.
class SysBlockPages : public ::testing::Test {
protected:
    void SetUp() override { g_SetStringLanguage(QStringLiteral("quillet"), 2052); }
    CScopedScriptedPrompt prompt;
};

// Sets one range's texts in a retention model loaded from a fresh record.
void SetRange(CSaveAreaModel& m, int area, int group, int start, qint64 count)
{
    // The numbers go in as texts, as typing would deliver them, so a count of -1 or a start of
    // 65536 reaches Check unaltered.
    m.SetText(CSaveAreaModel::Field(area, group, false), QString::number(start));
    m.SetText(CSaveAreaModel::Field(area, group, true), QString::number(count));
}
}  // namespace

TEST_F(SysBlockPages, SheetShowsTheSixPagesWithTheModelsFilterPage)
{
    struct Case { const char* model; CSysBlockPageModel::Kind filter; };
    const Case cases[] = {{"NX40", CSysBlockPageModel::emInputFilter4}, {"NX46", CSysBlockPageModel::emInputFilter4},
                          {"NX24", CSysBlockPageModel::emInputFilter3}, {"NX20", CSysBlockPageModel::emInputFilter3},
                          {"NX60", CSysBlockPageModel::emInputFilter4}};
    for (const Case& c : cases) {
        R rec;
        CSystemBlockSheetModel sheet(Caps(c.model), &rec, true);
        // An assertion, not an expectation, because the lines below index into the pages.
        ASSERT_EQ(sheet.GetPageCount(), 6) << c.model;
        EXPECT_EQ(sheet.GetPage(3)->GetKind(), c.filter) << c.model;
        QStringList captions;
        for (int i = 0; i < 6; ++i)
            captions << sheet.GetPage(i)->GetCaption();
        EXPECT_EQ(captions, (QStringList{"保存范围", "输出表", "设置时间", "输入滤波器", "输入点", "高级设置"}));
    }
    // Filter mode 3 belongs to none of the five models above; it selects a third kind of filter
    // page.
    EXPECT_EQ(CInputFilterModel::KindFor(3), CSysBlockPageModel::emInputFilter);
}

TEST_F(SysBlockPages, RetentionLayoutsOfNX20AndNX60Differ)
{
    CSaveAreaModel nx20(Caps("NX20")), nx60(Caps("NX60"));
    // NX20 (layout 6): one group, T disabled, R hidden; NX60 (layout 5): two groups and R rows.
    EXPECT_FALSE(nx20.HasSecondGroup());
    EXPECT_FALSE(nx20.IsEnabled(R::emAreaT, 0));
    // The second group of M is off because layout 6 has a single group, whereas T is off even in
    // its first group.
    EXPECT_FALSE(nx20.IsEnabled(R::emAreaM, 1));
    // Enabled and visible are separate answers: the R rows count as enabled in layout 6 although
    // they are hidden.
    EXPECT_TRUE(nx20.IsEnabled(R::emAreaR, 1));
    EXPECT_FALSE(nx20.IsRVisible());
    EXPECT_TRUE(nx60.HasSecondGroup());
    EXPECT_TRUE(nx60.IsEnabled(R::emAreaT, 1));
    EXPECT_TRUE(nx60.IsRVisible());
    EXPECT_EQ(nx20.UpDownRange(R::emAreaM, 0).startHi, 2047);
    EXPECT_EQ(nx60.UpDownRange(R::emAreaM, 0).startHi, 10239);
    EXPECT_EQ(nx60.UpDownRange(R::emAreaC, 1).startLo, 200);
    EXPECT_EQ(nx60.UpDownRange(R::emAreaC, 1).countHi, 107);
    // The length limit does not enforce the range: M takes five characters although its largest
    // start here, 2047, has four digits. Check must still test the value.
    EXPECT_EQ(nx20.MaxLength(CSaveAreaModel::Field(R::emAreaM, 0, false)), 5);
    EXPECT_EQ(nx20.MaxLength(CSaveAreaModel::Field(R::emAreaS, 0, false)), 4);
}

TEST_F(SysBlockPages, RetentionChecks)
{
    struct Case {
        const char* what;
        int layout;
        int area, group, start;
        qint64 count;
        UINT id;          // 0 = passes
        QString text;
    };
    // Several limits are told apart by id. 62828 is a value outside its own range, and 62737 a
    // count that runs past the end: M ends at 10239, so from there one element fits and two do
    // not. In layout 2 group 1 of C ends at C199, so from 150 there is room for 200 - 150 = 50. T
    // in layout 7 leaves 256 - 250 = 6. 62829, 62830 and 64188 are totals over several areas.
    const Case cases[] = {
        {"layout 1 defaults pass", 1, R::emAreaM, 0, 1280, 200, 0, {}},
        {"one more bit element", 1, R::emAreaM, 0, 1280, 201, 62829, "位元件保存数量总共不能超过320个"},
        {"one more word element", 1, R::emAreaD, 0, 5120, 141, 62830, "字元件保存数量总共不能超过180个"},
        {"layout 6 defaults pass", 6, R::emAreaM, 0, 1280, 200, 0, {}},
        {"layout 6 total", 6, R::emAreaD, 0, 0, 7000, 64188, "保存范围的总数据长度不能超过2000个字节(当前为7060个)"},
        {"start at max, count 1", 5, R::emAreaM, 0, 10239, 1, 0, {}},
        {"start at max, count 2", 5, R::emAreaM, 0, 10239, 2, 62737, "M:第一组, 保存元件的数目: 元件数目超出范围，请输入一个在0～1之间的整数"},
        {"M start beyond layout 1", 1, R::emAreaM, 0, 2048, 0, 62828, "M:第一组, 保存元件的起始位置: 请输入一个在0和2047之间的整数"},
        {"count beyond the range", 5, R::emAreaS, 1, 0, 4097, 62828, "S:第二组, 保存元件的数目: 请输入一个在0和4096之间的整数"},
        {"layout 2: C group 1 ends at C199", 2, R::emAreaC, 0, 150, 51, 62737, "C:第一组, 保存元件的数目: 元件数目超出范围，请输入一个在0～50之间的整数"},
        {"layout 2: C group 1 to C199 passes", 2, R::emAreaC, 0, 150, 50, 0, {}},
        {"layout 2: C group 2 starts at 200", 2, R::emAreaC, 1, 199, 0, 62828, "C:第二组, 保存元件的起始位置: 请输入一个在200和255之间的整数"},
        {"R start 65536", 5, R::emAreaR, 0, 65536, 0, 62828, "R:第一组, 保存元件的起始位置: 请输入一个在0和32767之间的整数"},
        {"T group 2 of layout 7", 7, R::emAreaT, 1, 250, 10, 62737, "T:第二组, 保存元件的数目: 元件数目超出范围，请输入一个在0～6之间的整数"},
        {"16-bit field overflows", 5, R::emAreaD, 0, 40000, 0, 62828, "D:第一组, 保存元件的起始位置: 请输入一个在-32768和32767之间的整数"},
        {"not a number", 5, R::emAreaD, 0, 0, -1, 62828, "D:第一组, 保存元件的数目: 请输入一个在0和8000之间的整数"},
    };
    for (const Case& c : cases) {
        CSaveAreaModel m(Layout(c.layout));
        R rec;
        // The totals include the areas a case does not touch, so these must hold the layout's
        // defaults. In layout 1 the M count of 200 just passes and 201 breaks the limit of 320,
        // which means the other bit areas contribute 120.
        rec.ApplyModelDefaults(c.layout, 0);
        m.Load(rec);
        SetRange(m, c.area, c.group, c.start, c.count);
        // Declared inside the loop so that a passing case also proves that Check leaves the id 0
        // and the text empty.
        tagPageRefusal refusal;
        EXPECT_EQ(m.Check(&refusal), c.id == 0) << c.what;
        EXPECT_EQ(refusal.stringId, c.id) << c.what;
        EXPECT_EQ(refusal.text, c.text) << c.what;
    }
    // An empty edit is no number.
    CSaveAreaModel m(Layout(5));
    m.Load(R());
    m.SetText(CSaveAreaModel::Field(R::emAreaS, 0, true), QString());
    tagPageRefusal refusal;
    EXPECT_FALSE(m.Check(&refusal));
    // The refusal names the edit by the same field number that SetText takes.
    EXPECT_EQ(refusal.field, CSaveAreaModel::Field(R::emAreaS, 0, true));
}

TEST_F(SysBlockPages, RetentionStoresOnlyItsLayoutsFields)
{
    // These values mark fields that a store with layout 6 must leave alone: the second groups of T
    // and M, and byte 4.
    R rec;
    rec.SetRetention(R::emAreaT, 1, 7, 8);
    rec.SetRetention(R::emAreaM, 1, 9, 10);
    rec.SetRetention(R::emAreaR, 1, 300, 4);
    rec.SetU8(4, 0x5A);
    CSaveAreaModel m(Caps("NX20"));   // layout 6, R hidden
    m.Load(rec);
    EXPECT_EQ(m.GetText(CSaveAreaModel::Field(R::emAreaT, 1, false)), "0") << "group 2 and T are not loaded";
    EXPECT_EQ(m.GetText(CSaveAreaModel::Field(R::emAreaR, 1, false)), "300") << "hidden R rows are loaded";
    SetRange(m, R::emAreaM, 0, 100, 50);
    // The refusal argument is optional; null asks for the verdict alone.
    ASSERT_TRUE(m.Check(nullptr));
    m.Store(rec);
    EXPECT_EQ(rec.GetRetentionStart(R::emAreaM, 0), 100);
    // The model shows "0" for this field because it was not loaded. If Store wrote it back, the 7
    // in the record would be lost.
    EXPECT_EQ(rec.GetRetentionStart(R::emAreaT, 1), 7);
    EXPECT_EQ(rec.GetRetentionCount(R::emAreaM, 1), 10);
    EXPECT_EQ(rec.GetRetentionStart(R::emAreaR, 1), 300);
    EXPECT_EQ(rec.GetU8(4), 0x5A);
    // Defaults and clear buttons.
    CSaveAreaModel two(Layout(2));
    two.Defaults();
    EXPECT_EQ(two.GetText(CSaveAreaModel::Field(R::emAreaT, 1, false)), "246");
    two.Clear(R::emAreaC, 1);
    // Clearing goes to the lowest allowed start, not to zero. In layout 2 the second group of C
    // begins at 200, so a 0 here would make the Check below refuse.
    EXPECT_EQ(two.GetText(CSaveAreaModel::Field(R::emAreaC, 1, false)), "200");
    EXPECT_TRUE(two.Check(nullptr));
}

TEST_F(SysBlockPages, OutputTable)
{
    struct Case {
        const char* what;
        int row, col;
        int offset;
        std::uint8_t byte;
    };
    // The numbers in the names are octal, so Y17 is row 1, column 7. Rows are stored in swapped
    // pairs from byte 58: the offset is 58 + (row xor 1), giving 59 for row 0, 58 for row 1 and 72
    // for row 15. Column 0 is the top bit, 0x80, and column 7 is 0x01.
    const Case cases[] = {{"Y0", 0, 0, 59, 0x80}, {"Y17", 1, 7, 58, 0x01}, {"Y177", 15, 7, 72, 0x01}, {"Y100", 8, 0, 67, 0x80}};
    for (const Case& c : cases) {
        R rec;
        COutputTableModel m(Caps("NX40"));
        m.Load(rec);
        // The state has to be 2 for the mark to reach the record; with state 0 Store clears the
        // marks, as shown further down.
        m.SetState(2);
        m.SetMark(c.row, c.col, true);
        m.Store(rec);
        EXPECT_EQ(rec.GetU16(R::nOutputState), 2) << c.what;
        EXPECT_EQ(rec.GetU8(c.offset), c.byte) << c.what;
        // The sum over the other bytes of the table shows that one mark sets one bit and nothing
        // beside it.
        int others = 0;
        for (int i = 58; i < 74; ++i)
            others += i == c.offset ? 0 : rec.GetU8(i);
        EXPECT_EQ(others, 0) << c.what;
        EXPECT_EQ(COutputTableModel::OutputName(c.row, c.col), QString::fromLatin1(c.what));
    }
    // Freeze clears every stored mark; a state outside 0-2 opens with no choice and stores 2.
    R rec;
    rec.SetU16(R::nOutputState, 2);
    // Byte 60 holds row 3, since 58 + (3 xor 1) = 60.
    rec.SetU8(60, 0xFF);
    COutputTableModel m(Caps("NX40"));
    m.Load(rec);
    EXPECT_TRUE(m.GetMark(3, 0));
    EXPECT_EQ(m.GetExplanationId(), 62796u);
    m.SetState(0);
    EXPECT_FALSE(m.AreBoxesEnabled());
    m.Store(rec);
    EXPECT_EQ(rec.GetU8(60), 0);
    rec.SetU16(R::nOutputState, 7);
    m.Load(rec);
    EXPECT_EQ(m.GetState(), -1);
    EXPECT_EQ(m.GetExplanationId(), 0u);
    // No choice was made since the load, so this stores 2 in place of the 7 and not the -1 that
    // GetState reports.
    m.Store(rec);
    EXPECT_EQ(rec.GetU16(R::nOutputState), 2);
    // SaveGroupNum 1 hides Y100-Y177 and keeps their stored marks.
    tagSysBlockCaps caps = Caps("NX40");
    caps.saveGroupNum = 1;
    R kept;
    kept.SetU16(R::nOutputState, 2);
    // Row 12 is Y140 to Y147, which lies in the hidden half.
    kept.SetU8(R::OutputRowOffset(12), 0x42);
    COutputTableModel hidden(caps);
    hidden.Load(kept);
    EXPECT_FALSE(hidden.IsRowVisible(8));
    EXPECT_TRUE(hidden.IsRowVisible(7));
    // A change in a visible row makes sure Store has marks to write while the hidden byte must
    // survive.
    hidden.SetMark(0, 0, true);
    hidden.Store(kept);
    EXPECT_EQ(kept.GetU8(R::OutputRowOffset(12)), 0x42);
    caps.saveGroupNum = 3;
    EXPECT_FALSE(COutputTableModel(caps).IsRowVisible(4));
}

TEST_F(SysBlockPages, Times)
{
    struct Case {
        const char* watchdog;
        const char* scan;
        UINT id;
        int field;
    };
    // The constant scan time may equal the watchdog time but not exceed it: 200/200 passes and
    // 200/201 is refused on the scan field. The watchdog accepts 1000 and refuses 99 and 1001. An
    // empty scan text is refused like a number out of range.
    const Case cases[] = {{"200", "200", 0, -1}, {"200", "201", 62698, CSettingTimeModel::emConstScan},
                          {"99", "0", 62828, CSettingTimeModel::emWatchdog}, {"1001", "0", 62828, CSettingTimeModel::emWatchdog},
                          {"1000", "1000", 0, -1}, {"500", "", 62828, CSettingTimeModel::emConstScan}};
    for (const Case& c : cases) {
        CSettingTimeModel m(Caps("NX40"));
        m.Load(R());
        m.SetText(CSettingTimeModel::emWatchdog, QString::fromLatin1(c.watchdog));
        m.SetText(CSettingTimeModel::emConstScan, QString::fromLatin1(c.scan));
        tagPageRefusal r;
        EXPECT_EQ(m.Check(&r), c.id == 0) << c.watchdog << "/" << c.scan;
        EXPECT_EQ(r.stringId, c.id);
        EXPECT_EQ(r.field, c.field);
    }
    // A stored power-loss time outside its range refuses until the defaults are taken.
    R rec;
    rec.SetU16(R::nPowerLoss, 500);
    CSettingTimeModel m(Caps("NX40"));
    m.Load(rec);
    tagPageRefusal r;
    // The user has typed nothing here; the stored 500 alone makes the page refuse.
    EXPECT_FALSE(m.Check(&r));
    EXPECT_EQ(r.text, "失电检测时间设置：请输入一个在10和100之间的整数");
    m.Defaults();
    ASSERT_TRUE(m.Check(nullptr));
    m.Store(rec);
    EXPECT_EQ(rec.GetU16(R::nPowerLoss), 10);
    EXPECT_EQ(rec.GetU16(R::nWatchdog), 200);
    // Without battery support the hidden time is neither checked nor written.
    tagSysBlockCaps noBattery = Caps("NX40");
    noBattery.batterySupport = 0;
    // Put back to 500, because the store above has just replaced it with 10.
    rec.SetU16(R::nPowerLoss, 500);
    CSettingTimeModel nb(noBattery);
    nb.Load(rec);
    ASSERT_TRUE(nb.Check(nullptr));
    nb.Store(rec);
    EXPECT_EQ(rec.GetU16(R::nPowerLoss), 500);
}

TEST_F(SysBlockPages, InputFilterTimes)
{
    struct Case {
        const char* model;
        int input;
        const char* text;
        UINT id;
        QString message;
        std::uint16_t stored;
    };
    // Text without digits such as "abc" passes and is stored as 0, whereas an empty text is
    // refused with an id of its own. The upper limit depends on the model, 60 for NX20 and 60000
    // for NX60; the latter still fits the 16-bit field.
    const Case cases[] = {
        {"NX20", 0, "60", 0, {}, 60},
        {"NX20", 0, "61", 62828, "请输入一个在0和60之间的整数", 0},
        {"NX20", 5, "-1", 62828, "请输入一个在0和60之间的整数", 0},
        {"NX20", 2, "abc", 0, {}, 0},
        {"NX20", 3, "", 62991, "滤波常数不能为空", 0},
        {"NX60", 7, "60000", 0, {}, 60000},
        {"NX60", 7, "60001", 62828, "请输入一个在0和60000之间的整数", 0},
    };
    for (const Case& c : cases) {
        CInputFilterModel m(Caps(c.model));
        R rec;
        rec.ApplyModelDefaults(0, Caps(c.model).filterMode);
        m.Load(rec);
        m.SetInputText(c.input, QString::fromLatin1(c.text));
        tagPageRefusal r;
        const bool ok = m.Check(&r);
        EXPECT_EQ(ok, c.id == 0) << c.model << " " << c.text;
        EXPECT_EQ(r.text, c.message) << c.model << " " << c.text;
        // For the single inputs the field number is the input's index; -1 means nothing was
        // refused.
        EXPECT_EQ(r.field, ok ? -1 : c.input);
        if (ok) {
            m.Store(rec);
            EXPECT_EQ(rec.GetFilterTime(c.input), c.stored);
        }
    }
    CInputFilterModel nx20(Caps("NX20")), nx60(Caps("NX60"));
    EXPECT_EQ(nx20.UnitText(), "ms");
    // The filter mode also decides the unit, so equal numbers mean different times: the NX60
    // maximum of 60000 steps of 0.25 us is 15 ms.
    EXPECT_EQ(nx60.UnitText(), "0.25us");
    nx20.Defaults();
    nx60.Defaults();
    EXPECT_EQ(nx20.GetInputText(4), "8");
    EXPECT_EQ(nx60.GetInputText(4), "0");
    // Mode 101 differs from mode 100 in which inputs can be edited.
    tagSysBlockCaps m101 = Caps("NX20");
    m101.filterMode = 101;
    EXPECT_FALSE(CInputFilterModel(m101).IsInputEnabled(6));
    EXPECT_TRUE(nx20.IsInputEnabled(7));
}

TEST_F(SysBlockPages, InputFilterGroups)
{
    tagSysBlockCaps caps = Caps("NX40");
    caps.filterMode = 1;
    R rec;
    // 1 is not an entry of the list. It is matched as a text prefix and so selects "16".
    rec.SetU8(R::nFilterGroup1, 1);
    rec.SetU8(R::nFilterGroup2, 64);
    CInputFilterModel lists(caps);
    lists.Load(rec);
    EXPECT_TRUE(lists.GroupUsesList());
    EXPECT_EQ(lists.GetGroupText(0), "16") << "the first entry that begins with the stored text";
    EXPECT_EQ(lists.GetGroupText(1), "64");
    lists.Store(rec);
    // Loading and storing alone turns the 1 into 16, since the store writes the selected entry.
    EXPECT_EQ(rec.GetU8(R::nFilterGroup1), 16);
    // Layout 4: a refused second group writes nothing at all.
    caps.filterMode = 4;
    CInputFilterModel edits(caps);
    rec.SetU8(R::nFilterGroup1, 5);
    edits.Load(rec);
    edits.SetGroupText(0, "30");
    edits.SetGroupText(1, "61");
    tagPageRefusal r;
    EXPECT_FALSE(edits.Check(&r));
    // Group fields are numbered from nGroupField on, so this is the second group; the 30 in the
    // first one was acceptable.
    EXPECT_EQ(r.field, CInputFilterModel::nGroupField + 1);
    // Layout 3 keeps one group; values beyond a byte are kept at 255.
    caps.filterMode = 3;
    CInputFilterModel three(caps);
    three.Load(rec);
    EXPECT_FALSE(three.IsGroup2Visible());
    three.SetGroupText(0, "512");
    three.Store(rec);
    // The value saturates. Cutting 512 to its low byte would give 0 instead.
    EXPECT_EQ(rec.GetU8(R::nFilterGroup1), 255);
    // Unlike hidden output rows, the hidden second group is not kept: it is written as 0.
    EXPECT_EQ(rec.GetU8(R::nFilterGroup2), 0);
}

TEST_F(SysBlockPages, InputPoint)
{
    struct Case {
        int list0to17;
        std::uint16_t stored;
        bool forbidden;
        int selection;
        int choose;
        std::uint16_t result;
    };
    // The word holds one bit per list entry, counted from 0. Entry 8 gives 0x0100, entry 5 of the
    // short list 0x0020. 0x0421 has bits 10, 5 and 0 set, so entry 10 is selected and 0x0400 is
    // stored. A word of 0 means the input is forbidden.
    const Case cases[] = {
        {1, 0, true, 0, -2, 0},            // nothing chosen stays nothing
        {1, 0, true, 0, 8, 0x0100},        // "X10"
        {0, 0, true, 0, 5, 0x0020},        // "X35" of the short list
        {1, 0x0421, false, 10, -1, 0x0400},// several bits: the highest is chosen, one-hot on OK
        {1, 0, true, 0, 0, 0x0001},        // unchecking keeps the first entry
    };
    for (const Case& c : cases) {
        tagSysBlockCaps caps = Caps("NX40");
        caps.inputPoint0to17 = c.list0to17;
        CInputPointModel m(caps);
        R rec;
        rec.SetU16(R::nRunInputWord, c.stored);
        m.Load(rec);
        EXPECT_EQ(m.IsForbidden(), c.forbidden);
        EXPECT_EQ(m.GetSelection(), c.selection);
        // Negative choices leave the model as loaded, which tests a plain load and store.
        if (c.choose >= 0) {
            m.SetForbidden(false);
            m.SetSelection(c.choose);
        }
        m.Store(rec);
        EXPECT_EQ(rec.GetU16(R::nRunInputWord), c.result) << c.stored << " " << c.choose;
    }
    tagSysBlockCaps shortList = Caps("NX40");
    shortList.inputPoint0to17 = 0;
    // The short list begins at X30, so bit 0 stands for X30 here and for X0 in the long list; the
    // bit is the position in the list, not the input's number.
    EXPECT_EQ(CInputPointModel(shortList).Entries(), (QStringList{"X30", "X31", "X32", "X33", "X34", "X35"}));
    EXPECT_EQ(CInputPointModel(Caps("NX40")).Entries().at(8), "X10");
}

TEST_F(SysBlockPages, AdvancedSettings)
{
    R rec;
    // 0xE2 has bits 1, 5, 6 and 7 set, none of which belongs to a flag. Setting all flags gives
    // 0x1D, bits 0, 2, 3 and 4, so Store builds the byte anew and drops the old bits.
    rec.SetU8(R::nAdvancedFlags, 0xE2);
    rec.SetU8(R::nAdvancedFlags2, 0x77);
    CAdvancedModel m(Caps("NX40"));
    m.Load(rec);
    for (int f = 0; f < CAdvancedModel::emFlagCount; ++f)
        m.Set(f, true);
    m.Store(rec);
    EXPECT_EQ(rec.GetU8(R::nAdvancedFlags), 0x1D);
    EXPECT_EQ(rec.GetU8(R::nAdvancedFlags2), 0);
    // Without the capabilities bits 0 and 4 are neither offered nor kept.
    tagSysBlockCaps none = Caps("NX40");
    none.batterySupport = none.formatForbid = 0;
    CAdvancedModel n(none);
    n.Load(rec);
    EXPECT_FALSE(n.IsOffered(CAdvancedModel::emFormatForbid));
    EXPECT_FALSE(n.Get(CAdvancedModel::emBatteryLess));
    n.Store(rec);
    // 0x1D without bits 0 and 4 is 0x0C.
    EXPECT_EQ(rec.GetU8(R::nAdvancedFlags), 0x0C);
    n.Defaults();
    n.Store(rec);
    EXPECT_EQ(rec.GetU8(R::nAdvancedFlags), 0);
}

TEST_F(SysBlockPages, SheetWritesNothingUntilEveryOpenedPageAccepts)
{
    R rec;
    rec.ApplyModelDefaults(5, 103);
    // A full copy, so that a write to any field the record compares would show up after the
    // refusal.
    const R before = rec;
    CSystemBlockSheetModel sheet(Caps("NX40"), &rec, true);
    // Retention and output table are changed and fine; the times page refuses.
    sheet.OpenPage(0);
    sheet.OpenPage(1);
    sheet.OpenPage(2);
    // The casts rely on the page order: 0 retention, 1 output table, 2 times, 4 input point.
    static_cast<CSaveAreaModel*>(sheet.GetPage(0))->SetText(CSaveAreaModel::Field(R::emAreaM, 0, true), "5");
    static_cast<COutputTableModel*>(sheet.GetPage(1))->SetState(1);
    static_cast<CSettingTimeModel*>(sheet.GetPage(2))->SetText(CSettingTimeModel::emConstScan, "300");
    tagPageRefusal r;
    // The result is the index of the refusing page, -1 when the sheet was accepted and -2 when it
    // is read-only.
    EXPECT_EQ(sheet.OnOK(&r), 2);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62698});
    EXPECT_TRUE(rec == before) << "a refused sheet writes nothing";
    // The same sheet is corrected and tried again, so the edits on pages 0 and 1 must have
    // survived the refusal.
    static_cast<CSettingTimeModel*>(sheet.GetPage(2))->SetText(CSettingTimeModel::emConstScan, "100");
    EXPECT_EQ(sheet.OnOK(), -1);
    EXPECT_EQ(rec.GetRetentionCount(R::emAreaM, 0), 5);
    EXPECT_EQ(rec.GetU16(R::nOutputState), 1);
    EXPECT_EQ(rec.GetU16(R::nConstScan), 100);
    // Pages never opened are neither checked nor stored; a read-only sheet stores nothing.
    R other;
    other.ApplyModelDefaults(5, 103);
    // With several bits set the word works as a detector: storing the input point page would
    // reduce it to 0x0400.
    other.SetU16(R::nRunInputWord, 0x0421);
    CSystemBlockSheetModel untouched(Caps("NX40"), &other, true);
    untouched.OpenPage(0);
    EXPECT_EQ(untouched.OnOK(), -1);
    EXPECT_EQ(other.GetU16(R::nRunInputWord), 0x0421);
    CSystemBlockSheetModel readOnly(Caps("NX40"), &other, false);
    readOnly.OpenPage(4);
    static_cast<CInputPointModel*>(readOnly.GetPage(4))->SetForbidden(true);
    EXPECT_EQ(readOnly.OnOK(), -2);
    EXPECT_EQ(other.GetU16(R::nRunInputWord), 0x0421);
}
