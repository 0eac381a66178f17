// The path monitor's model: planes, the automatic and manual ranges, equal scale, typed axis
// limits and the bound of the track.
#include "monitortest.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/pathaxis.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "tools/monitorcore/monitorlang.h"
#include "tools/monitorcore/trackmodel.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct TrackFixture : ::testing::Test {
    static void SetUpTestSuite()
    {
        g_InitMonitorResources();
        g_SetStringLanguage(QStringList{"dravin", "monitor"}, 1033);
    }
    QTemporaryDir dir;
    CScriptedLink link;
    chart::CChart chart;
    std::unique_ptr<CTrackModel> model;
    CScopedScriptedPrompt prompt;
    void SetUp() override
    {
        chart.SetClientSize(QSize(900, 300));
        model = std::make_unique<CTrackModel>(link, chart, dir.path() + "/");
        chart.RebuildImage();  // lays the axes out
    }
    std::pair<double, double> H() const { return {model->HorizontalAxis()->GetMin(), model->HorizontalAxis()->GetMax()}; }
    std::pair<double, double> V() const { return {model->VerticalAxis()->GetMin(), model->VerticalAxis()->GetMax()}; }
};
}

TEST_F(TrackFixture, PlanesSwitchTitlesAndSeries)
{
    model->AddTrackItem({0, 1, 2, 3});
    const char* titles[3][2] = {{"Axis X", "Axis Y"}, {"Axis Z", "Axis X"}, {"Axis Y", "Axis Z"}};
    const double points[3][2] = {{1, 2}, {3, 1}, {2, 3}};
    for (int plane = 0; plane < 3; ++plane) {
        model->ShowPlane(plane);
        EXPECT_EQ(model->HorizontalAxis()->GetTitle()->GetText(), titles[plane][0]);
        EXPECT_EQ(model->VerticalAxis()->GetTitle()->GetText(), titles[plane][1]);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(model->Serie(s)->IsVisible(), s == plane);
        EXPECT_EQ(model->Serie(plane)->GetX(0), points[plane][0]);
        EXPECT_EQ(model->Serie(plane)->GetY(0), points[plane][1]);
    }
}

TEST_F(TrackFixture, RangesFitTheTrackOrFollowTheTypedLimits)
{
    // No track: the typed ranges; switching Auto Adjust on changes nothing until a track exists.
    model->SetAutoAdjust(false);
    EXPECT_EQ(H(), std::make_pair(-10000.0, 10000.0));
    ASSERT_TRUE(model->SetAxisLimit(0, false, "123.6"));
    EXPECT_EQ(model->m_min[0], 124);
    EXPECT_EQ(model->RowTexts(0)[3], "124");
    EXPECT_EQ(H().first, 124);
    model->SetAutoAdjust(true);
    EXPECT_EQ(H().first, 124);
    // One point: a margin of 1 on each side.
    model->AddTrackItem({0, 5, 7, 0});
    model->FitRange(false);
    EXPECT_EQ(H(), std::make_pair(4.0, 6.0));
    EXPECT_EQ(V(), std::make_pair(6.0, 8.0));
    // A span gets an 18th of it on each side; typed limits and Reset Range refit to the track.
    model->AddTrackItem({1, 23, 7 + 180, 0});
    ASSERT_TRUE(model->SetAxisLimit(1, true, "50"));
    EXPECT_EQ(H(), std::make_pair(4.0, 24.0));
    EXPECT_EQ(V(), std::make_pair(-3.0, 197.0));
    // Equal scale: both axes show the same units per pixel.
    model->SetEqualScale(true);
    const int lh = model->HorizontalAxis()->GetPixelLength(), lv = model->VerticalAxis()->GetPixelLength();
    ASSERT_GT(lh, lv);
    EXPECT_EQ(V(), std::make_pair(-3.0, 197.0));
    // (the lengths of the axes as laid out with the new labels, a few pixels from those the fit took)
    EXPECT_NEAR((H().second - H().first) / 200.0, double(lh) / lv, 0.02);
    // A minimum at or above the maximum is refused.
    EXPECT_FALSE(model->SetAxisLimit(2, false, "10001"));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{169});
    EXPECT_EQ(model->m_min[2], -10000);
    // Clear Track applies the typed ranges.
    prompt->Answer(IDYES);
    ASSERT_TRUE(model->OnClearTrack());
    EXPECT_TRUE(model->Track().empty());
    EXPECT_EQ(H(), std::make_pair(124.0, 10000.0));
}

TEST_F(TrackFixture, TheTrackIsHalvedAtItsBound)
{
    // The window's track holds kTrackBound items; the halving is the same on a track of a
    // hundredth of that, fed in the same 72 blocks.
    EXPECT_EQ(model->m_trackBound, CTrackModel::kTrackBound);
    const std::uint32_t perBlock = CTrackModel::kTrackBound / 7200;
    model->m_trackBound = CTrackModel::kTrackBound / 100;
    tagOscilloData block;
    block.arrType = {emGCMDataDInt, emGCMDataDInt, emGCMDataDInt};
    block.arrVal.reserve(perBlock);
    for (std::uint32_t i = 0; i < perBlock; ++i)
        block.arrVal.push_back(tagOscilloVal{i, {i, 0, 0}});
    for (std::uint32_t b = 0; b < 72; ++b) {
        tagOscilloData copy = block;
        for (auto& v : copy.arrVal)
            v.nCount += b * perBlock;
        model->ConsumeBlock(copy);
    }
    const size_t half = model->m_trackBound / 2;
    EXPECT_EQ(model->Track().size(), half);
    EXPECT_EQ(model->Track().front().count, half);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(model->Serie(s)->GetPointsCount(), half);
    EXPECT_EQ(model->Serie(0)->GetX(0), 0);  // x of item 36 000
}

// Blocks keep a sixteenth of the track's span in hand on each side, so a track that grows a
// little with every block does not move the axes (the image only takes the new points); the
// end of the run and Reset Range fit the track exactly.
TEST_F(TrackFixture, BlocksKeepRoomAheadOfAGrowingTrack)
{
    auto feed = [&](std::uint32_t from, std::uint32_t to) {
        tagOscilloData block;
        block.arrType = {emGCMDataDInt, emGCMDataDInt, emGCMDataDInt};
        for (std::uint32_t i = from; i <= to; ++i)
            block.arrVal.push_back(tagOscilloVal{i, {i, i, 0}});
        model->ConsumeBlock(block);
    };
    model->OnRun();
    ASSERT_TRUE(model->IsRunning());
    feed(0, 160);  // extents 0-160 with 10 in hand: [-10, 170] and an 18th of that around it
    EXPECT_EQ(H(), std::make_pair(-20.0, 180.0));
    EXPECT_EQ(V(), std::make_pair(-20.0, 180.0));
    (void)chart.GetImage();
    feed(161, 170);  // within the room: the axes stay
    EXPECT_EQ(H(), std::make_pair(-20.0, 180.0));
    EXPECT_EQ(model->Serie(0)->GetPointsCount(), 171u);
    feed(171, 200);  // beyond it: room taken again from 0-200
    EXPECT_EQ(H(), std::make_pair(-25.0, 225.0));
    model->FitRange(true);  // Reset Range
    const double m = 200.0 / 18;
    EXPECT_EQ(H(), std::make_pair(-m, 200 + m));
    feed(201, 202);
    EXPECT_EQ(V(), std::make_pair(-12.625 - 227.25 / 18, 214.625 + 227.25 / 18));
    model->OnRun();  // the run's end fits exactly
    ASSERT_FALSE(model->IsRunning());
    EXPECT_EQ(V(), std::make_pair(-202.0 / 18, 202 + 202.0 / 18));
    // A block the worker sent before the stop and the window takes after it is fitted exactly
    // too: nothing grows any more, so no room is kept ahead.
    feed(203, 210);
    EXPECT_EQ(V(), std::make_pair(-210.0 / 18, 210 + 210.0 / 18));
}
