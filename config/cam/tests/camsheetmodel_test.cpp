// The cam channel settings sheet without its window: loading, the reading order of each page,
// the refusals of the cross checks and a confirmation that stores all pages or none.
#include "config/cam/camsheetmodel.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <gtest/gtest.h>

namespace {
class CamSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
};

// Builds the refusal for an internal master that is one of the channel's own outputs: for y 2 and
// forbidden 3 it is "Y2-" followed by string 64240 with 3 filled in.
QString VirtualMasterRefusal(int y, int forbidden)
{
    return QStringLiteral("Y%1-").arg(y) + g_FormatString(64240, {QString::number(forbidden)});
}

const QString kRange65535 = QStringLiteral("从轴缩放比例：请输入一个介于 0 和 65535 之间的整数。");
}  // namespace

TEST_F(CamSheet, InternalMasterCannotBeTheChannelsOwnOutputs)
{
    // The channel's own Y is refused in both modes tried, 0 and 2. The next one, y + 1, is refused
    // in modes 0 and 1 but free in mode 2, as the three rows for Y2 with master Y3 show. Y0 with
    // master Y2 passes, being two up.
    const struct {
        int y;       // channel output
        int master;  // internal master Y number
        int outMode;
        int forbidden;  // -1 accepted
    } cases[] = {
        {2, 2, 0, 2}, {2, 3, 0, 3}, {2, 3, 1, 3}, {2, 3, 2, -1}, {0, 1, 0, 1}, {0, 2, 0, -1}, {6, 7, 1, 7}, {6, 6, 2, 6},
    };
    for (const auto& c : cases) {
        CCamSetting rec;
        tagCamAxisValues v = g_LoadCamAxis(rec);
        v.masterChoice = 1;
        v.yIndex = c.master;
        v.outMode = c.outMode;
        tagCamRefusal why;
        const CCamSetting before = rec;
        const bool ok = g_StoreCamAxis(v, c.y, rec, &why);
        EXPECT_EQ(ok, c.forbidden < 0) << c.y << " " << c.master << " " << c.outMode;
        if (c.forbidden >= 0) {
            EXPECT_EQ(why.message, VirtualMasterRefusal(c.y, c.forbidden));
            EXPECT_EQ(why.field, CamSheetField::YList);
            EXPECT_TRUE(rec == before);
        } else {
            EXPECT_EQ(rec.m_nMasterSource, c.master);
            // The source field is shared: 3 with this flag means output Y3, while without it the
            // number is read as a counter, such as 236.
            EXPECT_TRUE(rec.m_byCamFlags & nCamFlagInternalMaster);
        }
    }
    // Channel Y0 with master Y1 in mode 0: the text begins with Y0- and ends with Y1！.
    EXPECT_TRUE(VirtualMasterRefusal(0, 1).startsWith("Y0-"));
    EXPECT_TRUE(VirtualMasterRefusal(0, 1).endsWith(QStringLiteral("Y1！")));
}

TEST_F(CamSheet, ExternalMasterCounterLoadsAndStores)
{
    CCamSetting rec;
    rec.m_byCamFlags = nCamFlagMillimetres;
    rec.m_nMasterSource = 300;  // names no counter of the list
    tagCamAxisValues v = g_LoadCamAxis(rec);
    EXPECT_EQ(v.masterChoice, 0);
    EXPECT_EQ(g_CamCounterNames()[v.counterIndex], "C236");
    ASSERT_TRUE(g_StoreCamAxis(v, 0, rec, nullptr));
    // Storing writes the number of the counter shown, so merely confirming the page replaces 300
    // by 236.
    EXPECT_EQ(rec.m_nMasterSource, 236);
    EXPECT_EQ(rec.m_byCamFlags, nCamFlagMillimetres);  // the unit bit belongs to the cam editor
    rec.m_nMasterSource = 249;
    v = g_LoadCamAxis(rec);
    EXPECT_EQ(g_CamCounterNames()[v.counterIndex], "C249");
    // An external master equal to the channel's number is a counter, never refused.
    v.counterIndex = 0;
    EXPECT_TRUE(g_StoreCamAxis(v, 0, rec, nullptr));
}

TEST_F(CamSheet, PagesReportTheFirstControlOfTheirReadingOrder)
{
    using F = CamSheetField;
    const CCamSetting rec;
    // Runs one bad change through the axis page and returns the refusal. The store goes to a copy,
    // so that comparing it with the record shows whether refused input changed a field.
    auto axis = [&](auto change) {
        tagCamAxisValues v = g_LoadCamAxis(rec);
        change(v);
        CCamSetting out = rec;
        tagCamRefusal why;
        EXPECT_FALSE(g_StoreCamAxis(v, 0, out, &why));
        EXPECT_TRUE(out == rec);
        return why;
    };
    auto exec = [&](auto change) {
        tagCamExecValues v = g_LoadCamExec(rec);
        change(v);
        CCamSetting out = rec;
        tagCamRefusal why;
        EXPECT_FALSE(g_StoreCamExec(v, std::nullopt, out, &why));
        EXPECT_TRUE(out == rec);
        return why;
    };
    // The helpers run while this table is being filled, so their own checks fail before the loop
    // starts and without the case's name. Several upper bounds are tried one step out: 4294967296
    // against 4294967295, 32768 against 32767.
    const struct {
        const char* what;
        tagCamRefusal why;
        F field;
        QString message;
    } cases[] = {
        {"numerator 0", axis([](tagCamAxisValues& v) { v.numerator = "0"; }), F::Numerator,
         "齿轮比分子：请输入一个介于 1 和 32767 之间的整数。"},
        {"travel before numerator", axis([](tagCamAxisValues& v) {
             v.numerator = "0";
             // Both fields are wrong, and the travel is reported because its control comes first
             // on the page, not because of the order of assignment here.
             v.masterTravel = "4294967296";
         }),
         F::MasterTravel, "主轴脉冲位置 / 电机旋转一圈运动距离：请输入一个介于 0 和 4294967295 之间的整数。"},
        {"empty denominator", axis([](tagCamAxisValues& v) { v.denominator = ""; }), F::Denominator,
         "齿轮比分母：请输入一个介于 1 和 32767 之间的整数。"},
        {"Y list before all", axis([](tagCamAxisValues& v) {
             // The master choice is the same here as in the counter case below, so both lists need
             // a selection whichever of them is in use.
             v.yIndex = -1;
             v.numerator = "0";
         }),
         F::YList, "请从列表中选择一项。"},
        {"no counter", axis([](tagCamAxisValues& v) { v.counterIndex = -1; }), F::CounterList, "请从列表中选择一项。"},
        {"signed slave pulses", axis([](tagCamAxisValues& v) { v.slavePulses = "-5"; }), F::SlavePulses,
         "从轴脉冲位置 / 电机旋转一圈脉冲数：请输入一个介于 0 和 4294967295 之间的整数。"},
        // The disabled delay edit is still checked: a stored 0 must be corrected.
        {"delay 0 while off", exec([](tagCamExecValues& v) {
             v.delayChoice = 0;
             v.delay = "0";
         }),
         F::Delay, "延时脉冲数：请输入一个介于 1 和 1000000 之间的整数。"},
        {"count 32768", exec([](tagCamExecValues& v) {
             v.cycleChoice = 1;
             v.count = "32768";
         }),
         F::Count, "非周期执行次数：请输入一个介于 1 和 32767 之间的整数。"},
        {"scale 70000", exec([](tagCamExecValues& v) { v.scale = "70000"; }), F::Scale, kRange65535},
        {"no start edge", exec([](tagCamExecValues& v) { v.startEdge = -1; }), F::StartEdge, "请从列表中选择一项。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.why.field, c.field) << c.what;
        EXPECT_EQ(c.why.message, c.message) << c.what;
    }
}

TEST_F(CamSheet, ExecutionPageWordsAndFlags)
{
    CCamSetting rec;
    rec.m_byCamFlags = nCamFlagPeriodic | nCamFlagMillimetres;
    // A periodic record does not keep its count: 7 loads as 1, and the store below writes 65535.
    rec.m_nCycleCount = 7;
    // Cam numbers and list entries differ by 9: 12 is entry 3, and entry 1 is stored as 10. Entry
    // 0 is the exception and is stored as 0.
    rec.m_nCamSelect = 12;
    rec.m_nStartSource = 3;
    tagCamExecValues v = g_LoadCamExec(rec);
    EXPECT_EQ(v.count, "1");  // periodic: the disabled count shows 1
    EXPECT_EQ(v.cycleChoice, 0);
    EXPECT_EQ(v.camIndex, 3);
    EXPECT_EQ(v.startChoice, 0);
    EXPECT_EQ(v.startEdge, 3);
    ASSERT_TRUE(g_StoreCamExec(v, std::nullopt, rec, nullptr));
    EXPECT_EQ(rec.m_nCycleCount, 65535);
    EXPECT_EQ(rec.m_nCamSelect, 12);

    v.cycleChoice = 1;
    v.count = "5";
    v.delayChoice = 1;
    // Exceeds 16 bits, so both words of the delay are in use: 70000 = 1 * 65536 + 4464, with the
    // high word at 14 and the low word at 15.
    v.delay = "70000";
    v.camIndex = 1;
    // A start choice above 0 is stored as 15 plus the choice: 1 gives 16 and sets both start bits,
    // and 2 further down gives 17 and must clear them again.
    v.startChoice = 1;
    ASSERT_TRUE(g_StoreCamExec(v, std::nullopt, rec, nullptr));
    EXPECT_EQ(rec.m_nCycleCount, 5);
    EXPECT_FALSE(rec.m_byCamFlags & nCamFlagPeriodic);
    EXPECT_EQ(rec.m_nCamSelect, 10);
    EXPECT_EQ(rec.m_nStartSource, 16);
    EXPECT_EQ(rec.m_byCamFlags & (nCamFlagSoftStart | nCamFlagStartNotEdge | nCamFlagDelayedStart),
              nCamFlagSoftStart | nCamFlagStartNotEdge | nCamFlagDelayedStart);
    const camrun::SettingWords w = camrun::Words(rec);
    EXPECT_EQ(w[14], 1);
    EXPECT_EQ(w[15], 4464);

    v.startChoice = 2;  // compare interrupt: neither start bit
    v.camIndex = 0;
    ASSERT_TRUE(g_StoreCamExec(v, std::nullopt, rec, nullptr));
    EXPECT_EQ(rec.m_nStartSource, 17);
    EXPECT_EQ(rec.m_nCamSelect, 0);
    EXPECT_FALSE(rec.m_byCamFlags & (nCamFlagSoftStart | nCamFlagStartNotEdge));

    // No start choice selected leaves the stored trigger.
    rec.m_nStartSource = 99;
    // 99 is neither an input edge nor 16 or 17, so no choice is selected, and the store must not
    // put a source of its own in its place.
    v = g_LoadCamExec(rec);
    EXPECT_EQ(v.startChoice, -1);
    ASSERT_TRUE(g_StoreCamExec(v, std::nullopt, rec, nullptr));
    EXPECT_EQ(rec.m_nStartSource, 99);
}

TEST_F(CamSheet, StopPageFlags)
{
    CCamSetting rec;
    tagCamStopValues v = g_LoadCamStop(rec);
    EXPECT_EQ(v.stopChoice, 1);  // software stop by default
    // The software stop is still selected, so its bit goes in together with the stop-at-once bit.
    // Mode 0 with an input edge must then clear both, which shows that the store replaces these
    // bits instead of adding to them.
    v.stopMode = 1;
    ASSERT_TRUE(g_StoreCamStop(v, std::nullopt, rec, nullptr));
    EXPECT_EQ(rec.m_byCamFlags & (nCamFlagStopAtOnce | nCamFlagStopNotEdge), nCamFlagStopAtOnce | nCamFlagStopNotEdge);
    v.stopMode = 0;
    v.stopChoice = 0;
    v.stopEdge = 11;
    ASSERT_TRUE(g_StoreCamStop(v, std::nullopt, rec, nullptr));
    EXPECT_EQ(rec.m_nStopSource, 11);
    EXPECT_EQ(rec.m_byCamFlags & (nCamFlagStopAtOnce | nCamFlagStopNotEdge), 0);
    EXPECT_EQ(g_LoadCamStop(rec).stopEdge, 11);
}

TEST_F(CamSheet, StartAndStopOnOneInputEdgeAreRefusedByWhicheverPageChecks)
{
    // Sources 0 to 15 are input edges, and 3 and 11 are the two edges of X3, 8 apart. Start and
    // stop may share 16 or 17, but not an input edge.
    const struct {
        const char* what;
        std::uint16_t start, stop;
        bool stopPageOpen;
        int refusedPage;  // -1 accepted
    } cases[] = {
        {"X3 rising twice, stop page open", 3, 3, true, 2},
        {"X3 rising twice, stop page never opened", 3, 3, false, 1},
        {"rising and falling X3", 3, 11, true, -1},
        {"software twice", 16, 16, true, -1},
        {"compare twice", 17, 17, false, -1},
    };
    for (const auto& c : cases) {
        tagCamSettings cams;
        // Written straight to the record, so that a stop source exists even when page 2 stays
        // closed; the execution page then compares with the stored value and is the one refused.
        // With both pages open the stop page is.
        cams.m_CamSettings[0].m_nStopSource = c.stop;
        const QByteArray before = cams.Write();
        CCamSheetModel m(&cams, true);
        m.Open(1);
        // Turns a source back into the page's controls: 3 gives choice 0 with edge 3, 16 gives
        // choice 1 and 17 gives choice 2.
        m.Exec(0).startChoice = c.start <= 15 ? 0 : c.start - 15;
        m.Exec(0).startEdge = c.start <= 15 ? c.start : 0;
        if (c.stopPageOpen)
            m.Open(2);
        tagCamRefusal why;
        EXPECT_EQ(m.Confirm(&why), c.refusedPage) << c.what;
        if (c.refusedPage >= 0) {
            EXPECT_EQ(why.message, g_LoadString(64239)) << c.what;
            EXPECT_EQ(why.field, c.refusedPage == 2 ? CamSheetField::StopEdge : CamSheetField::StartEdge) << c.what;
            EXPECT_EQ(cams.Write(), before) << c.what;
        } else {
            EXPECT_EQ(cams.m_CamSettings[0].m_nStartSource, c.start) << c.what;
        }
    }
}

TEST_F(CamSheet, FailingPageLeavesAllFourRecordsByteIdentical)
{
    tagCamSettings cams;
    for (int ch = 0; ch < 4; ++ch)
        cams.m_CamSettings[size_t(ch)].m_nMasterSource = std::uint16_t(236 + ch);
    const QByteArray before = cams.Write();
    CCamSheetModel m(&cams, true);
    for (int page = 0; page < CCamSheetModel::nPages; ++page)
        m.Open(page);
    m.Axis(0).numerator = "5";  // a good change on the first page
    m.Exec(1).scale = "250";
    m.Exec(3).scale = "70000";  // refused on Y6's execution page
    tagCamRefusal why;
    // 10 is 3 * 3 + 1, the execution page of record 3. Pages 0 and 4 come before it and hold good
    // changes, so storing page by page would already have altered two records.
    EXPECT_EQ(m.Confirm(&why), 10);
    EXPECT_EQ(why.message, kRange65535);
    EXPECT_EQ(cams.Write(), before);
    // Corrected, all pages are stored.
    m.Exec(3).scale = "100";
    EXPECT_EQ(m.Confirm(&why), -1);
    EXPECT_EQ(cams.m_CamSettings[0].m_nGearNumerator, 5);
    EXPECT_EQ(cams.m_CamSettings[1].m_nSlaveScale, 250);
    EXPECT_EQ(cams.m_CamSettings[3].m_nMasterSource, 239);
}

TEST_F(CamSheet, OnlyOpenedPagesStoreAndReadOnlyRefuses)
{
    tagCamSettings cams;
    cams.m_CamSettings[0].m_nStartDelay = 0;  // would fail the execution page's range check
    cams.m_CamSettings[1].m_nMasterSource = 300;
    CCamSheetModel m(&cams, true);
    m.Open(0);  // the start page only
    tagCamRefusal why;
    // -1 means stored. The bad delay belongs to page 1 and does not count while that page is
    // closed.
    EXPECT_EQ(m.Confirm(&why), -1);
    EXPECT_EQ(cams.m_CamSettings[1].m_nMasterSource, 300);  // never opened: kept
    EXPECT_TRUE(m.Leave(1, &why));                          // a page without a window is not read
    m.Open(1);
    // Opening the page has read the record, so the delay of 0 is now among its values and leaving
    // is refused.
    EXPECT_FALSE(m.Leave(1, &why));
    EXPECT_EQ(why.field, CamSheetField::Delay);

    CCamSheetModel readOnly(&cams, false);
    readOnly.Open(0);
    // -2 keeps a read-only sheet apart from success, -1, and from a refused page, whose number is
    // 0 or higher.
    EXPECT_EQ(readOnly.Confirm(&why), -2);
}
