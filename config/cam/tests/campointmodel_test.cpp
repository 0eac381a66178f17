/*
 * Checks the editing model of a cam table without a window. Each test opens a CCamPointModel on a
 * record, edits it, and compares points, cell texts and return codes with worked numbers. Edits
 * stay in the model until Store copies them to a record, so a refused Import or Store can be
 * checked for leaving the earlier state standing. A point's line type describes the segment that
 * ends at it, which is why one edit may also rewrite the speed or slave position of a neighbour.
 */
#include "config/cam/campointmodel.h"
#include "extlib/gorlen/camcsv.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <gtest/gtest.h>
#include <functional>

namespace {
tagCamLine CamPt(double m, double s, double v, std::uint8_t type)
{
    return {m, s, v, 0.0, type};
}

// The slave limits are fixed at -1000..1000, and two later tests lean on them: a drag to 1500
// stops at 1000, and an upper limit of -1000 is refused.
CCamSetting CamRecord(const CamLines& pts, double length, bool mm)
{
    CCamSetting c;
    c.m_byCamFlags = mm ? nCamFlagMillimetres : 0;
    c.m_CamTable.dMasterLength = length;
    c.m_CamTable.dSlaveMin = -1000;
    c.m_CamTable.dSlaveMax = 1000;
    c.m_CamTable.lstPoints = pts;
    return c;
}

class CamPoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The line type texts are compared in Chinese, so language 2052, Simplified Chinese, is
        // chosen once the string resources are set up.
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
};
}  // namespace

TEST_F(CamPoints, OpensWithTheRecordsTexts)
{
    // 100.125 is exact in binary, so two decimals meet a true tie; the expected 100.13 fixes that
    // it goes up, where rounding to even would give 100.12.
    const CCamSetting rec = CamRecord({CamPt(0, 0, 1, 0), CamPt(100.125, 100, 1, 0), CamPt(200, 0, 0, 1)}, 200, true);
    CCamPointModel m(rec, false);
    EXPECT_EQ(m.CellText(1, 1), "100.13");  // the texts of the opening use the double as it is
    EXPECT_EQ(m.CellText(0, 4), "NA");
    EXPECT_EQ(m.CellText(1, 4), "直线");
    EXPECT_EQ(m.CellText(2, 4), "五次曲线");
    EXPECT_EQ(m.LengthHint(), "(0 -- 100000)");
    // Columns 1 to 4 are master, slave, speed and line type. Of the cells tried, point 0 lets just
    // its speed change, and the last point keeps its master, which is the master length, while its
    // slave stays free.
    const struct {
        int point, column;
        bool editable;
    } cells[] = {{0, 1, false}, {0, 2, false}, {0, 3, true}, {0, 4, false},
                 {2, 1, false}, {2, 2, true},  {1, 1, true}, {1, 4, true}};
    for (const auto& c : cells)
        EXPECT_EQ(m.CanEdit(c.point, c.column), c.editable) << c.point << "," << c.column;
    EXPECT_FALSE(m.IsModified());
    CCamPointModel free(rec, true);
    EXPECT_TRUE(free.IsMillimetres());
    EXPECT_EQ(free.LengthHint(), "");
}

TEST_F(CamPoints, PositionAndSpeedRewrites)
{
    // 0 -line- 1 -curve- 2 -line- 3 -line- 4
    const CamLines pts = {CamPt(0, 0, 1, 0), CamPt(100, 100, 1, 0), CamPt(200, 150, 0.5, 1), CamPt(300, 200, 0.5, 0),
                          CamPt(400, 0, -2, 0)};
    // Each case edits a fresh model of the table above. A line's slope is slave difference over
    // master difference, and both ends carry it: point 1 moved to (100, 50) gives 50 / 100 = 0.5
    // for points 0 and 1. A typed speed works backwards: -1 on point 4 gives slave 200 + -1 * 100
    // = 100.
    struct Case {
        const char* what;
        std::function<void(CCamPointModel&)> edit;
        // A complete table, so a rewrite that reaches too far fails as well. For speed 2 on
        // quintic point 2 the far end (300, 200) holds still and point 2 drops to 200 - 2 * 100 =
        // 0. Point 1 made quintic gets speed 0, since the segment after it is a curve with no
        // slope to take.
        CamLines want;
    } cases[] = {
        {"moving a straight end rewrites its slope and the start's",
         [](CCamPointModel& m) { m.SetPosition(1, 100, 50); },
         {CamPt(0, 0, 0.5, 0), CamPt(100, 50, 0.5, 0), CamPt(200, 150, 0.5, 1), CamPt(300, 200, 0.5, 0), CamPt(400, 0, -2, 0)}},
        {"moving a curve end before a line takes the line's slope",
         [](CCamPointModel& m) { m.SetPosition(2, 200, 100); },
         {CamPt(0, 0, 1, 0), CamPt(100, 100, 1, 0), CamPt(200, 100, 1, 1), CamPt(300, 200, 1, 0), CamPt(400, 0, -2, 0)}},
        {"a straight point's speed moves its slave",
         [](CCamPointModel& m) { m.SetSpeed(4, -1); },
         {CamPt(0, 0, 1, 0), CamPt(100, 100, 1, 0), CamPt(200, 150, 0.5, 1), CamPt(300, 200, 0.5, 0), CamPt(400, 100, -1, 0)}},
        {"a quintic point's speed before a line moves the quintic point",
         [](CCamPointModel& m) { m.SetSpeed(2, 2); },
         {CamPt(0, 0, 1, 0), CamPt(100, 100, 1, 0), CamPt(200, 0, 2, 1), CamPt(300, 200, 2, 0), CamPt(400, 0, -2, 0)}},
        {"the first point's speed drives a following line",
         [](CCamPointModel& m) { m.SetSpeed(0, 3); },
         {CamPt(0, 0, 3, 0), CamPt(100, 300, 3, 0), CamPt(200, 150, 0.5, 1), CamPt(300, 200, 0.5, 0), CamPt(400, 0, -2, 0)}},
        {"a line made quintic takes the next line's speed",
         [](CCamPointModel& m) { m.SetLineType(1, emCamCurve); },
         {CamPt(0, 0, 1, 0), CamPt(100, 100, 0, 1), CamPt(200, 150, 0.5, 1), CamPt(300, 200, 0.5, 0), CamPt(400, 0, -2, 0)}},
        {"a quintic made straight takes its slope",
         [](CCamPointModel& m) { m.SetLineType(2, emCamLine); },
         {CamPt(0, 0, 1, 0), CamPt(100, 100, 1, 0), CamPt(200, 150, 0.5, 0), CamPt(300, 200, 0.5, 0), CamPt(400, 0, -2, 0)}},
        {"deleting a point rewrites the slope that spans the gap",
         [](CCamPointModel& m) { m.Delete(3); },
         {CamPt(0, 0, 1, 0), CamPt(100, 100, 1, 0), CamPt(200, 150, -0.75, 1), CamPt(400, 0, -0.75, 0)}},
        {"a longer master length rewrites the last line's slope",
         [](CCamPointModel& m) { ASSERT_EQ(m.SetMasterLengthText("500"), 0u); },
         {CamPt(0, 0, 1, 0), CamPt(100, 100, 1, 0), CamPt(200, 150, 0.5, 1), CamPt(300, 200, 0.5, 0), CamPt(500, 0, -1, 0)}},
        {"a quintic point before the last line ends on its new slope",
         [](CCamPointModel& m) {
             // Without point 3 the last line starts at quintic point 2, (200, 150). Length 250
             // then gives (0 - 150) / (250 - 200) = -3, which the quintic must also end on.
             m.Delete(3);
             // A failed ASSERT leaves just the lambda, so the comparisons in the loop would still
             // run for this case.
             ASSERT_EQ(m.SetMasterLengthText("250"), 0u);
         },
         {CamPt(0, 0, 1, 0), CamPt(100, 100, 1, 0), CamPt(200, 150, -3, 1), CamPt(250, 0, -3, 0)}},
    };
    for (const Case& c : cases) {
        CCamPointModel m(CamRecord(pts, 400, true), false);
        c.edit(m);
        // Fatal, because the loop below indexes both tables by the size of the expected one.
        ASSERT_EQ(m.Points().size(), c.want.size()) << c.what;
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_DOUBLE_EQ(m.Points()[i].dMasterPos, c.want[i].dMasterPos) << c.what << " point " << i;
            EXPECT_DOUBLE_EQ(m.Points()[i].dSlavePos, c.want[i].dSlavePos) << c.what << " point " << i;
            EXPECT_DOUBLE_EQ(m.Points()[i].dSpeedRatio, c.want[i].dSpeedRatio) << c.what << " point " << i;
            EXPECT_EQ(m.Points()[i].byLineType, c.want[i].byLineType) << c.what << " point " << i;
            EXPECT_EQ(m.CellText(int(i), 3), g_FormatCamSpeed(c.want[i].dSpeedRatio)) << c.what << " point " << i;
        }
        EXPECT_TRUE(m.IsModified()) << c.what;
    }
}

TEST_F(CamPoints, InsertEditAndLimits)
{
    // One pulse apart: the mean's text equals a neighbour's.
    CCamPointModel pulses(CamRecord({CamPt(0, 0, 1, 0), CamPt(1, 1, 1, 0), CamPt(100, 100, 1, 0)}, 100, false), false);
    EXPECT_EQ(pulses.InsertBefore(1), 63437u);
    EXPECT_EQ(pulses.PointCount(), 3);
    // One millimetre apart: the mean goes in, straight with the row's speed.
    CCamPointModel mm(CamRecord({CamPt(0, 0, 1, 0), CamPt(1, 1, 1, 0), CamPt(100, 100, 1, 0)}, 100, true), false);
    EXPECT_EQ(mm.InsertBefore(1), 0u);
    ASSERT_EQ(mm.PointCount(), 4);
    EXPECT_EQ(mm.CellText(1, 1), "0.50");
    EXPECT_DOUBLE_EQ(mm.Points()[1].dSpeedRatio, 1.0);
    // The master edit must lie strictly between its neighbours.
    EXPECT_EQ(mm.EditMaster(2, "0.5"), 63437u);
    // After the insertion this row lies between 0.5 and 100; reaching either value is refused like
    // passing it.
    EXPECT_EQ(mm.EditMaster(2, "100"), 63437u);
    EXPECT_EQ(mm.EditMaster(2, "50"), 0u);
    EXPECT_DOUBLE_EQ(mm.Points()[2].dMasterPos, 50.0);
    // At 361 points inserting does nothing, silently.
    CamLines many;
    for (int i = 0; i < nMaxCamPoints; ++i)
        many.push_back(CamPt(i * 10, 0, 0, 0));
    CCamPointModel full(CamRecord(many, 3600, false), false);
    // A successful insertion returns 0 too, so the unchanged count on the next line is what shows
    // that nothing went in.
    EXPECT_EQ(full.InsertBefore(5), 0u);
    EXPECT_EQ(full.PointCount(), nMaxCamPoints);
    const auto g = CCamPlotGeometry::Make(400, 304, 3600, {tagCamRange{-1000, 1000}, tagCamRange{-10, 10}, tagCamRange{-40, 40}});
    EXPECT_FALSE(full.AddAt(g, 100, 50));
}

TEST_F(CamPoints, DragsOntoNeighboursAndAdd)
{
    const CamLines pts = {CamPt(0, 0, 0, 0), CamPt(100, 50, 0, 1), CamPt(200, 100, 0, 1), CamPt(400, 0, 0, 1)};
    // The position panel covers -100..100, far less than the record's slave limits, so the test
    // can tell which of the two stops a drag.
    const auto g = CCamPlotGeometry::Make(400, 304, 400, {tagCamRange{-100, 100}, tagCamRange{-10, 10}, tagCamRange{-40, 40}});
    CCamPointModel m(CamRecord(pts, 400, false), false);
    m.EndPositionDrag(1, g, g.XOf(250), g.YOf(0, 20));  // onto and past the right neighbour
    EXPECT_DOUBLE_EQ(m.Points()[1].dMasterPos, 199);
    EXPECT_NEAR(m.Points()[1].dSlavePos, 20, 1e-9);
    m.EndPositionDrag(2, g, g.XOf(50), g.YOf(0, 1500)); // onto the left one, above the slave limits
    // Point 1 now stands at 199, so the lowest master left for point 2 is 199 + 1 = 200. The
    // number depends on the order of the two drags.
    EXPECT_DOUBLE_EQ(m.Points()[2].dMasterPos, 200);
    EXPECT_DOUBLE_EQ(m.Points()[2].dSlavePos, 1000);    // kept within the slave limits of the record
    m.EndPositionDrag(3, g, g.XOf(100), g.YOf(0, 30));  // the last point moves only vertically
    EXPECT_DOUBLE_EQ(m.Points()[3].dMasterPos, 400);
    m.EndSpeedDrag(1, g, g.top[1] - 50);  // clamped to the speed range
    EXPECT_DOUBLE_EQ(m.Points()[1].dSpeedRatio, 10);
    // Add: a quintic point inside a segment; none within 0.01 of a point.
    EXPECT_TRUE(m.AddAt(g, g.XOf(300), g.YOf(0, 10)));
    EXPECT_EQ(m.PointCount(), 5);
    // The masters are now 0, 199, 200, 300 and 400, which puts the new point at index 3.
    EXPECT_EQ(m.Points()[3].byLineType, emCamCurve);
    EXPECT_FALSE(m.AddAt(g, g.XOf(300), g.YOf(0, 10)));
}

TEST_F(CamPoints, UnitsLengthAndRanges)
{
    const CamLines pts = {CamPt(0, 0, 1, 0), CamPt(100.4, 100.6, 1, 0), CamPt(1000.4, 0, 0, 1)};
    CCamPointModel m(CamRecord(pts, 1000.4, true), false);
    EXPECT_EQ(m.SetUnit(false), 0u);
    EXPECT_EQ(m.MasterLengthText(), "1000");
    EXPECT_EQ(m.CellText(1, 2), "101");
    EXPECT_DOUBLE_EQ(m.Points()[1].dSlavePos, 100.6);  // the points keep their values
    CCamSetting out;
    ASSERT_TRUE(m.Store(out));
    // The length is stored as its rounded text reads, 1000 for 1000.4, unlike the points, which
    // keep their fractions.
    EXPECT_EQ(out.m_CamTable.dMasterLength, 1000);
    EXPECT_DOUBLE_EQ(out.m_CamTable.lstPoints[1].dSlavePos, 100.6);
    EXPECT_FALSE(out.IsMillimetres());

    // want is 0 for accepted text. A limited millimetre length ends at 100000, so 100001 gives
    // 63431; 50 gives 63433, as the inner point at 100.4 would lie beyond the end. In pulses,
    // 4294967296 is one past 32 unsigned bits and 2147483648 one past 32 signed bits. An upper
    // slave limit of -1000 would meet the lower one.
    struct Case {
        bool freeRange, mm;
        bool upper;  // slave limit, else master length
        const char* master;
        const char* text;
        unsigned want;
    } cases[] = {
        {false, true, false, "", "100001", 63431},     {false, true, false, "", "50", 63433},
        {false, true, false, "", "2000", 0},           {false, false, false, "", "4294967296", 63431},
        {true, true, false, "", "500000", 0},          {false, true, true, "", "100001", 63432},
        {true, true, true, "", "300000", 0},           {false, true, true, "", "-1000", 63435},
        {false, false, true, "", "2147483648", 63432}, {false, true, false, "", "abc", 63431},
    };
    for (const Case& c : cases) {
        CCamPointModel k(CamRecord(pts, 1000.4, c.mm), c.freeRange);
        const unsigned got = c.upper ? k.SetSlaveLimitText(true, c.text) : k.SetMasterLengthText(c.text);
        EXPECT_EQ(got, c.want) << c.text;
    }
    CCamPointModel big(CamRecord(pts, 1000.4, false), false);
    // 200000 is in range for pulses but above the 100000 allowed for millimetres, so the unit
    // cannot change while this length stands.
    ASSERT_EQ(big.SetMasterLengthText("200000"), 0u);
    EXPECT_EQ(big.SetUnit(true), 63431u);
    EXPECT_FALSE(big.IsMillimetres());
}

TEST_F(CamPoints, ImportExportAndRefusedFiles)
{
    const CamLines pts = {CamPt(0, 0, 1, 0), CamPt(100, 100, 1, 0), CamPt(250.5, 10, 0, 1), CamPt(400, 0, 0, 1)};
    CCamPointModel m(CamRecord(pts, 400, true), false);
    const auto rows = m.ExportRows();
    CCamPointModel other(CamRecord({CamPt(0, 0, 0, 0), CamPt(10, 5, 0, 1)}, 10, false), false);
    ASSERT_TRUE(other.Import(rows));
    EXPECT_TRUE(other.IsMillimetres());
    EXPECT_EQ(other.Points(), pts);
    EXPECT_EQ(other.MasterLengthText(), "400.00");

    // A refused import does not return to the last good one but to the record the model was opened
    // on, two points in pulses, because the first import was never stored.
    auto broken = rows;
    broken[0][1] = QStringLiteral("inch");
    EXPECT_FALSE(other.Import(broken));
    // The stored table is shown again.
    EXPECT_EQ(other.PointCount(), 2);
    EXPECT_FALSE(other.IsMillimetres());

    // OK is refused while the table breaks the rules.
    CCamPointModel bad(CamRecord({CamPt(0, 0, 0, 0), CamPt(50, 5, 0, 1), CamPt(50, 5, 0, 1), CamPt(100, 0, 0, 1)}, 100, false),
                       false);
    CCamSetting out;
    const CCamSetting before = out;
    // Two points at master 50 break the strict rise from point to point.
    EXPECT_EQ(bad.Check(), CamTableFault::Order);
    EXPECT_FALSE(bad.Store(out));
    EXPECT_TRUE(out == before);
}
