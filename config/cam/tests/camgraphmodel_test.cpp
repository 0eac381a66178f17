// The older cam point-table editor's rules without a window: grid texts, edits, inserts and
// deletes, the context menu's add, picking and dragging through a chart's pixel map, the master
// length and slave range edits, the segments and their samples, and the text file.
#include "config/cam/camgraphmodel.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Five points in pulses over a master length of 400: straight, straight, straight, quintic,
// straight; every speed as the rules keep it.
tagOldCamSetting FivePoints()
{
    // The speeds fit the points: 100 / 100 = 1 and 200 / 100 = 2 for the straight segments. The
    // quintic point at 300 has -3, the slope of the straight segment after it: (0 - 300) / 100.
    // Tests that change one value can therefore name each speed that has to follow.
    tagOldCamSetting r;
    r.m_CamTable.dMasterLength = 400;
    r.m_CamTable.dSlaveMin = -100;
    r.m_CamTable.dSlaveMax = 500;
    r.m_CamTable.lstPoints = {{0, 0, 1, 0, emCamLine},
                              {100, 100, 1, 0, emCamLine},
                              {200, 300, 2, 0, emCamLine},
                              {300, 300, -3, 0, emCamCurve},
                              {400, 0, -3, 0, emCamLine}};
    return r;
}

// The caller has to give points whose last master equals the length, since a table that ends
// elsewhere is not valid.
tagOldCamSetting TableOf(const CamLines& points, double length)
{
    tagOldCamSetting r;
    r.m_CamTable.dMasterLength = length;
    r.m_CamTable.dSlaveMin = -1000;
    r.m_CamTable.dSlaveMax = 1000;
    r.m_CamTable.lstPoints = points;
    return r;
}

// Quintic points at rest every 10 pulses. The last one stands at (n - 1) * 10, which is also the
// master length, so 360 points end at 3590. Needs n of at least 2 to give a segment.
tagOldCamSetting ManyPoints(int n)
{
    CamLines p;
    for (int i = 0; i < n; ++i)
        p.push_back({i * 10.0, 0, 0, 0, emCamCurve});
    return TableOf(p, (n - 1) * 10.0);
}

// The cells of columns 1 to 4 of every row, joined.
QStringList Rows(const CCamGraphModel& m)
{
    // Rows are counted by point index here, so entry 0 is the first point. The dialog's grid has a
    // header row and counts one higher.
    QStringList rows;
    for (int i = 0; i < m.PointCount(); ++i) {
        QStringList cells;
        for (int c = 1; c <= 4; ++c)
            cells << m.CellText(i, c);
        rows << cells.join(u' ');
    }
    return rows;
}

// x 0..400 over pixels 50..450; y -100..500 over pixels 300 (bottom) .. 0 (top).
const tagCamChartMap kPositionMap{50, 450, 0, 400, 300, 0, -100, 500};
// Speed ratio -10..10 over pixels 300 .. 0.
const tagCamChartMap kSpeedMap{50, 450, 0, 400, 300, 0, -10, 10};

class CamGraphModel : public ::testing::Test {
protected:
    // Line type names and the labels of the text file come from the string table, and the tests
    // expect them in Chinese.
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
};
}  // namespace

TEST_F(CamGraphModel, OpensInPulsesWithFixedCellsAndIcons)
{
    tagOldCamSetting r = FivePoints();
    r.m_CamTable.lstPoints[1].dSlavePos = 100.9;  // shown truncated toward zero
    const CCamGraphModel m(r);
    EXPECT_FALSE(m.IsMillimetres());
    EXPECT_EQ(m.MasterLengthText(), "400");
    // In pulses the master length has the range of an unsigned 32-bit number and the slave limits
    // that of a signed one.
    EXPECT_EQ(m.LengthHint(), "(0 -- 4294967295)");
    EXPECT_EQ(m.RangeHint(), "(-2147483648 -- 2147483647)");
    EXPECT_EQ(Rows(m), QStringList({"0 0 1.00 直线", "100 100 1.00 直线", "200 300 2.00 直线", "300 300 -3.00 五次曲线",
                                    "400 0 -3.00 直线"}));
    // Column 0 numbers the points from 1, so index 2 shows 3.
    EXPECT_EQ(m.CellText(2, 0), "3");
    // The table starts at a fixed place, so master and slave of the first point can't be changed.
    // The last point's master is the master length and changes only through that; its slave
    // position stays free.
    EXPECT_TRUE(m.IsFixedCell(0, 1) && m.IsFixedCell(0, 2) && m.IsFixedCell(4, 1));
    EXPECT_FALSE(m.IsFixedCell(4, 2) || m.IsFixedCell(0, 3) || m.IsFixedCell(2, 1));
    EXPECT_FALSE(m.CanEdit(0, 1) || m.CanEdit(0, 2) || m.CanEdit(4, 1));
    EXPECT_TRUE(m.CanEdit(0, 3) && m.CanEdit(4, 2) && m.CanEdit(2, 1));
    EXPECT_FALSE(m.HasInsertIcon(0));
    EXPECT_TRUE(m.HasInsertIcon(4));
    EXPECT_FALSE(m.HasDeleteIcon(0) || m.HasDeleteIcon(4));
    EXPECT_TRUE(m.HasDeleteIcon(1) && m.HasDeleteIcon(3));
}

TEST_F(CamGraphModel, CellEditsKeepSpeedsAndSlopesConsistent)
{
    // A message of 0 means the edit was taken and rows holds the whole table afterwards; otherwise
    // rows is not used. Slave 150 on point 1 gives 150 / 100 and (300 - 150) / 100, both 1.50.
    // Speed 3 on point 2 gives slave 100 + 3 * 100 = 400. Master 250 on point 3 gives -300 / 150 =
    // -2.00 for it and the last point. A typed 120.7 loses its fraction and becomes 120.
    const struct {
        int point, column;
        const char* text;
        unsigned message;
        QStringList rows;
    } cases[] = {
        // A slave between two straight segments rewrites its own speed and the next one's.
        {1,
         2,
         "150",
         0,
         {"0 0 1.50 直线", "100 150 1.50 直线", "200 300 1.50 直线", "300 300 -3.00 五次曲线", "400 0 -3.00 直线"}},
        // A straight speed moves its slave; the quintic point after it keeps its own speed.
        {2, 3, "3", 0, {"0 0 1.00 直线", "100 100 1.00 直线", "200 400 3.00 直线", "300 300 -3.00 五次曲线", "400 0 -3.00 直线"}},
        // A quintic point takes the speed of the straight segment after it.
        {3,
         1,
         "250",
         0,
         {"0 0 1.00 直线", "100 100 1.00 直线", "200 300 2.00 直线", "250 300 -2.00 五次曲线", "400 0 -2.00 直线"}},
        {3, 1, "200", 63437, {}},  // on a neighbour
        {3, 1, "401", 63437, {}},
        {3, 1, "x", 63437, {}},
        {3, 4, "直线", 0, {"0 0 1.00 直线", "100 100 1.00 直线", "200 300 2.00 直线", "300 300 0.00 直线", "400 0 -3.00 直线"}},
        // Typed positions are rounded to whole pulses.
        {1,
         2,
         "120.7",
         0,
         {"0 0 1.20 直线", "100 120 1.20 直线", "200 300 1.80 直线", "300 300 -3.00 五次曲线", "400 0 -3.00 直线"}},
    };
    for (const auto& c : cases) {
        // A new model for each case, so that no edit builds on the one before.
        CCamGraphModel m(FivePoints());
        const QStringList before = Rows(m);
        EXPECT_EQ(m.EditCell(c.point, c.column, QString::fromUtf8(c.text)), c.message) << c.text;
        // All rows are compared, not just the edited one: an accepted edit may change its
        // neighbours' speeds and a refused one must change nothing.
        EXPECT_EQ(Rows(m), c.message ? before : c.rows) << c.text;
        EXPECT_EQ(m.Check(), CamTableFault::None);
    }
}

TEST_F(CamGraphModel, InsertAndDeleteFollowTheirNeighbours)
{
    {
        CCamGraphModel m(FivePoints());
        // Between (100, 100) and (200, 300) lies (150, 200). The straight segment after it still
        // has the slope 100 / 50 = 2.00, which the new quintic point takes.
        EXPECT_EQ(m.InsertBefore(2), 0u);  // the midpoint, quintic, with the straight speed after it
        EXPECT_EQ(Rows(m)[2], "150 200 2.00 五次曲线");
        EXPECT_EQ(Rows(m)[3], "200 300 2.00 直线");
        EXPECT_EQ(m.Segments().size(), 5u);
    }
    {
        // One pulse apart: the midpoint would lie on a neighbour.
        CCamGraphModel m(TableOf({{0, 0, 0, 0, emCamLine}, {1, 1, 1, 0, emCamLine}}, 1));
        EXPECT_EQ(m.InsertBefore(1), 63436u);
        EXPECT_EQ(m.PointCount(), 2);
        // There is room between the slave positions 0 and 50, but the masters are still only one
        // pulse apart, and that alone decides.
        CCamGraphModel steep(TableOf({{0, 0, 0, 0, emCamLine}, {1, 50, 50, 0, emCamLine}}, 1));
        EXPECT_EQ(steep.InsertBefore(1), 63436u);
        EXPECT_EQ(steep.PointCount(), 2);
    }
    {
        // A straight point after a quintic one deleted: the quintic one ends with speed 0 ...
        const CamLines points{{0, 0, 0, 0, emCamLine},
                              {100, 100, 1, 0, emCamCurve},
                              {200, 200, 1, 0, emCamLine},
                              {300, 100, 0, 0, emCamCurve},
                              {400, 0, 0, 0, emCamCurve}};
        CCamGraphModel m(TableOf(points, 400));
        // The points at 100 and 300 become neighbours. Both are quintic, so there is no straight
        // slope for the first to take and its speed falls from 1 to 0.
        m.Delete(2);
        EXPECT_EQ(Rows(m),
                  QStringList({"0 0 0.00 直线", "100 100 0.00 五次曲线", "300 100 0.00 五次曲线", "400 0 0.00 五次曲线"}));
        // ... unless a straight point follows, whose slope it then takes.
        CamLines straightAfter = points;
        straightAfter[3].byLineType = emCamLine;
        CCamGraphModel n(TableOf(straightAfter, 400));
        // The point at 300 is straight now and lies level with the one at 100, so the slope taken
        // over is (100 - 100) / 200 = 0.00.
        n.Delete(2);
        EXPECT_EQ(Rows(n)[1], "100 100 0.00 五次曲线");
        EXPECT_EQ(Rows(n)[2], "300 100 0.00 直线");
        n.Delete(0);  // the first and the last point stay
        // Four points are left, so index 3 is the last one. Both calls are ignored without a
        // message.
        n.Delete(3);
        EXPECT_EQ(n.PointCount(), 4);
    }
}

// At the limit both ways of adding return 0, the same as on success, so a caller can learn only
// from the point count whether a point was added.
TEST_F(CamGraphModel, AddingStopsSilentlyAt360Points)
{
    CCamGraphModel full(ManyPoints(360));
    EXPECT_EQ(full.InsertBefore(5), 0u);
    // Master 15 is free between the points at 10 and 20, so nothing but the limit can keep the
    // point out.
    EXPECT_EQ(full.AddAt(15, 0), 0u);
    EXPECT_EQ(full.PointCount(), 360);
    // One below the limit, the first insert still works and the next add does nothing, which shows
    // that 360 itself is allowed.
    CCamGraphModel room(ManyPoints(359));
    EXPECT_EQ(room.InsertBefore(5), 0u);
    EXPECT_EQ(room.PointCount(), 360);
    EXPECT_EQ(room.AddAt(15, 0), 0u);
    EXPECT_EQ(room.PointCount(), 360);
}

TEST_F(CamGraphModel, ContextMenuAddAndDelete)
{
    // The fraction is dropped before the place is checked: 300.001 becomes 300 and meets the point
    // there, and 150.6 becomes 150. An occupied master gives 63438, a place outside 0 to 400 gives
    // 63437, and in both cases the count stays at 5.
    const struct {
        double x, y;
        unsigned message;
        int count;
    } cases[] = {
        {150, 120, 0, 6},   {300.001, 50, 63438, 5},  // on a point's master
        {-5, 0, 63437, 5},  {0, 0, 63438, 5},         // before the first point, on it
        {420, 0, 63437, 5}, {150.6, 120.2, 0, 6},     // rounded to whole pulses
    };
    for (const auto& c : cases) {
        CCamGraphModel m(FivePoints());
        EXPECT_EQ(m.AddAt(c.x, c.y), c.message) << c.x;
        EXPECT_EQ(m.PointCount(), c.count) << c.x;
        if (c.count == 6) {
            // Masters 100 and 200 lie around 150, so the new point is at index 2. It is quintic,
            // as an inserted one is.
            EXPECT_EQ(m.CellText(2, 4), "五次曲线");
            EXPECT_EQ(m.CellText(2, 1), QString::number(int(c.x)));
        }
    }
    CCamGraphModel m(FivePoints());
    // Within three pixels of an interior point, never the first or the last.
    EXPECT_EQ(m.DeletableAt(kPositionMap, 150 + 3, 200 - 3), 1);
    // Four pixels in one direction are too many, even with the other one met exactly.
    EXPECT_EQ(m.DeletableAt(kPositionMap, 150 + 4, 200), -1);
    EXPECT_EQ(m.DeletableAt(kPositionMap, 50, 250), -1);
    EXPECT_EQ(m.DeletableAt(kPositionMap, 450, 250), -1);
}

TEST_F(CamGraphModel, DragsOnThePositionAndTheSpeedChart)
{
    // Pixels: point (x, y) of the position chart at (50 + x, 250 - y / 2).
    CCamGraphModel m(FivePoints());
    EXPECT_EQ(m.Pick(CCamGraphModel::emPositionChart, kPositionMap, 50, 250), -1);  // the first point stands
    // Speed 1 on the chart from -10 to 10 lies at pixel 300 - 11 / 20 * 300 = 135. Only the place
    // of the first point is fixed, so it can be picked here but not on the position chart.
    EXPECT_EQ(m.Pick(CCamGraphModel::emSpeedChart, kSpeedMap, 50, 135), 0);         // its speed moves
    EXPECT_EQ(m.Pick(CCamGraphModel::emPositionChart, kPositionMap, 253, 100), 2);
    EXPECT_EQ(m.Pick(CCamGraphModel::emPositionChart, kPositionMap, 254, 100), -1);
    // The pixel is right on point 2, but the acceleration chart has no points to drag.
    EXPECT_EQ(m.Pick(CCamGraphModel::emAccChart, kPositionMap, 250, 100), -1);

    // The shown place is where the marker stands during the drag. Point 2 pulled to pixel 400
    // would be at master 350, but stops at its neighbour's 300, and dropping it there is refused.
    // Dropped at (150, 200) its speed is 100 / 50 = 2.00, and at (150, 700) it is 600 / 50 =
    // 12.00. On the speed chart, pixel 117 gives 183 / 300 * 20 - 10 = 2.2 and the master stays.
    const struct {
        CCamGraphModel::Chart chart;
        int point;
        double px, py;
        QPointF shown;
        unsigned message;
        const char* row;  // the row afterwards
    } drags[] = {
        {CCamGraphModel::emPositionChart, 4, 60, 200, {400, 100}, 0, "400 100 -2.00 直线"},      // the last point only vertically
        {CCamGraphModel::emPositionChart, 2, 400, 150, {300, 200}, 63438, "200 300 2.00 直线"},  // onto a neighbour
        {CCamGraphModel::emPositionChart, 2, 200, 150, {150, 200}, 0, "150 200 2.00 直线"},
        {CCamGraphModel::emPositionChart, 2, 200, -100, {150, 700}, 0, "150 700 12.00 直线"},  // not limited to the range
        {CCamGraphModel::emSpeedChart, 0, 300, 117, {0, 2.2}, 0, "0 0 2.20 直线"},
    };
    for (const auto& d : drags) {
        CCamGraphModel n(FivePoints());
        // Each chart has its own vertical scale, so pixels have to go through the map of the chart
        // they belong to.
        const tagCamChartMap& map = d.chart == CCamGraphModel::emSpeedChart ? kSpeedMap : kPositionMap;
        const QPointF at = n.DragPoint(d.chart, d.point, map, d.px, d.py);
        EXPECT_NEAR(at.x(), d.shown.x(), 1e-9) << d.point;
        EXPECT_NEAR(at.y(), d.shown.y(), 1e-9) << d.point;
        // Drop gets the place DragPoint returned and not the raw pixel, so what was shown is what
        // is stored or refused.
        EXPECT_EQ(n.Drop(d.chart, d.point, at), d.message) << d.point;
        EXPECT_EQ(Rows(n)[d.point], QString::fromUtf8(d.row)) << d.point;
        EXPECT_EQ(n.Check(), CamTableFault::None);
    }
}

TEST_F(CamGraphModel, MasterLengthAndSlaveRange)
{
    // The last point moves with the length, so the length has to stay above the point before it,
    // here 300. 63434 isn't a refusal but a question for the caller to ask; the other numbers are
    // refusals.
    const struct {
        const char* text;
        unsigned check;
        const char* last;  // the last row's master afterwards
    } lengths[] = {
        {"abc", 63431, "400"}, {"-1", 63431, "400"},  {"4294967296", 63431, "400"},
        {"250", 63433, "400"}, {"300", 63433, "400"},  // not above the point before the last
        {"350", 63434, "350"}, {"500", 0, "500"},      // lowering asks first
    };
    for (const auto& c : lengths) {
        CCamGraphModel m(FivePoints());
        EXPECT_EQ(m.CheckMasterLength(QString::fromUtf8(c.text)), c.check) << c.text;
        // Called whatever the check said: the model has to ignore a refused text by itself, and it
        // takes 350 without asking, as the question is left to the caller.
        m.SetMasterLength(QString::fromUtf8(c.text));
        EXPECT_EQ(m.CellText(4, 1), QString::fromUtf8(c.last)) << c.text;
        EXPECT_EQ(m.MasterLengthText(), QString::fromUtf8(c.last)) << c.text;
        EXPECT_EQ(m.Check(), CamTableFault::None) << c.text;
    }
    CCamGraphModel m(FivePoints());
    m.SetMasterLength(QStringLiteral("500"));
    // The last segment falls by 300 over 500 - 300 = 200 pulses, which is -1.50.
    EXPECT_EQ(m.CellText(4, 3), "-1.50");  // the straight last point's slope follows
    // True sets the upper limit, false the lower one. An upper limit of -200 would lie below the
    // lower limit of -100 and is refused.
    EXPECT_EQ(m.SetSlaveLimit(true, QStringLiteral("-200")), 63435u);
    // Below -2147483648, the smallest value a slave limit can take.
    EXPECT_EQ(m.SetSlaveLimit(false, QStringLiteral("-3000000000")), 63432u);
    EXPECT_EQ(m.SetSlaveLimit(false, QStringLiteral("-400")), 0u);
    EXPECT_EQ(m.SlaveMinText(), "-400");
}

TEST_F(CamGraphModel, SegmentsAndTheirSamples)
{
    const CCamGraphModel m(FivePoints());
    const std::vector<STLineParam> s = m.Segments();
    ASSERT_EQ(s.size(), 4u);
    // Start master, slave and speed, then the same for the end, then the line type of the end
    // point.
    EXPECT_EQ(s[2], (STLineParam{200, 300, 2, 300, 300, -3, 1}));
    // Straight: a step of the speed at the start.
    const CamLines line = CCamGraphModel::SampleSegment(s[1], 400, 400);
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[0].dSpeedRatio, 1);
    EXPECT_EQ(line[1].dSpeedRatio, 2);
    EXPECT_EQ(line[2].dMasterPos, 200);
    // Quintic: one sample per pixel of the whole length.
    const struct {
        double length;
        int samples;
        size_t count;
    } cases[] = {{400, 400, 101}, {400, 300, 76}, {100, 50, 51}, {0, 40, 41}};
    for (const auto& c : cases) {
        const CamLines q = CCamGraphModel::SampleSegment(s[2], c.length, c.samples);
        ASSERT_EQ(q.size(), c.count) << c.length << " " << c.samples;
        EXPECT_EQ(q.front().dMasterPos, 200);
        EXPECT_EQ(q.back().dMasterPos, 300);
        EXPECT_NEAR(q.front().dSlavePos, 300, 1e-9);
        EXPECT_NEAR(q.back().dSpeedRatio, -3, 1e-9);
        tagCamLine mid;
        // Samples have to lie on the curve that g_CalcCamPointAt gives for the same two end
        // points. Index 10 exists in each case, as the shortest has 41 samples.
        g_CalcCamPointAt({200, 300, 2, 0, 1}, {300, 300, -3, 0, 1}, mid, q[10].dMasterPos);
        EXPECT_NEAR(q[10].dSlavePos, mid.dSlavePos, 1e-9);
        EXPECT_NEAR(q[10].dAccRatio, mid.dAccRatio, 1e-9);
    }
}

TEST_F(CamGraphModel, TextFileRoundTripAndUnit)
{
    CCamGraphModel m(FivePoints());
    const QString text = m.ExportText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("单位:脉冲数\r\n主轴长度:400\r\n从轴下限:-100\r\n从轴上限:500\r\n"
                                               "\t\t主轴位置\t\t从轴位置\t\t速度\t\t形状\r\n\t\t0\t\t0\t\t1.00\t\t直线\r\n")));
    // Starts with different points, length and limits, so that everything equal afterwards must
    // have come from the text.
    CCamGraphModel other(ManyPoints(7));
    EXPECT_EQ(other.Import(text), 0u);
    EXPECT_EQ(Rows(other), Rows(m));
    EXPECT_EQ(other.ExportText(), text);

    // A file in millimetres switches the unit; line feeds alone do as well.
    QString mm = text;
    mm.replace(QStringLiteral("单位:脉冲数"), QStringLiteral("单位:毫米")).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Fractions are possible in this unit. They are shown with two decimals and not cut to whole
    // numbers as in pulses.
    mm.replace(QStringLiteral("\t\t100\t\t100\t\t"), QStringLiteral("\t\t100.25\t\t100.5\t\t"));
    EXPECT_EQ(other.Import(mm), 0u);
    EXPECT_TRUE(other.IsMillimetres());
    EXPECT_EQ(other.MasterLengthText(), "400.00");
    EXPECT_EQ(Rows(other)[1], "100.25 100.50 1.00 直线");
}

TEST_F(CamGraphModel, BrokenFilesAreRefusedAndTheTableKept)
{
    // The exported text of the unchanged table serves twice: most cases are made from it, and it
    // shows afterwards whether the model is still the same.
    const QString good = CCamGraphModel(FivePoints()).ExportText();
    // Builds one point line in the layout of the export, with two tabs before each field. Only the
    // line type goes through UTF-8, as the other fields are plain digits and letters.
    auto point = [](const char* m, const char* s, const char* v, const char* t) {
        return QStringLiteral("\t\t%1\t\t%2\t\t%3\t\t%4\r\n")
            .arg(QLatin1String(m), QLatin1String(s), QLatin1String(v), QString::fromUtf8(t));
    };
    // Unit, master length, the two slave limits and the column titles. The line end is added again
    // because section leaves it out after the last part.
    const QString head = good.section(QStringLiteral("\r\n"), 0, 4) + QStringLiteral("\r\n");
    QString many = head;
    for (int i = 0; i < 362; ++i)
        many += point(QByteArray::number(i).constData(), "0", "0.00", "直线");
    // A text is refused as a whole, whatever is wrong with it. For instance, an upper slave limit
    // of -500 lies below the lower one of -100, and a table ending at 300 doesn't reach the length
    // of 400 in its head.
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"length 0", QString(good).replace(QStringLiteral("主轴长度:400"), QStringLiteral("主轴长度:0"))},
        {"length text", QString(good).replace(QStringLiteral("主轴长度:400"), QStringLiteral("主轴长度:abc"))},
        {"slave range", QString(good).replace(QStringLiteral("从轴上限:500"), QStringLiteral("从轴上限:-500"))},
        {"unordered", head + point("0", "0", "0", "直线") + point("300", "0", "0", "直线") + point("200", "0", "0", "直线") +
                          point("400", "0", "0", "直线")},
        {"repeated", head + point("0", "0", "0", "直线") + point("200", "0", "0", "直线") + point("200", "5", "0", "直线") +
                         point("400", "0", "0", "直线")},
        {"one point", head + point("400", "0", "0", "直线")},
        {"362 points", many},
        {"line type", QString(good).replace(QStringLiteral("五次曲线"), QStringLiteral("曲线"))},
        {"number", QString(good).replace(QStringLiteral("\t\t300\t\t300"), QStringLiteral("\t\t300\t\tx"))},
        {"missing field", head + point("0", "0", "0", "直线") + QStringLiteral("\t\t400\t\t0\t\t0\r\n")},
        {"last not at length", head + point("0", "0", "0", "直线") + point("300", "0", "0", "直线")},
        {"long field", head + point("0", "0", "0", "直线") + point("400", QByteArray(130, '1').constData(), "0", "直线")},
        {"speed not finite", QString(good).replace(QStringLiteral("-3.00"), QStringLiteral("inf"))},
    };
    for (const auto& c : cases) {
        CCamGraphModel m(FivePoints());
        EXPECT_EQ(m.Import(c.text), 64385u) << c.name;
        // The export covers unit, length, limits and points together, so an import that had
        // changed part of the model before it met the error would show here.
        EXPECT_EQ(m.ExportText(), good) << c.name;
    }
}

TEST_F(CamGraphModel, FuzzedFilesGiveAValidTableOrNone)
{
    const QByteArray good = CCamGraphModel(FivePoints()).ExportText().toUtf8();
    // The seed is a constant, so each run makes the same files and a failure can be repeated.
    QRandomGenerator random(48);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes = good;
        const int edits = 1 + int(random.bounded(6));
        for (int e = 0; e < edits; ++e) {
            // Six edits remove at most 48 bytes, far fewer than the text has, so the size never
            // falls to 0 here.
            const int at = int(random.bounded(bytes.size()));
            switch (random.bounded(3)) {
            case 0: bytes[at] = char(random.bounded(256)); break;
            // Near the end fewer bytes may be left than asked for; remove then takes just those. A
            // cut may also split a UTF-8 character.
            case 1: bytes.remove(at, 1 + int(random.bounded(8))); break;
            default: bytes.insert(at, "\t9\n"); break;
            }
        }
        CCamGraphModel m(FivePoints());
        // Bytes that aren't valid UTF-8 become replacement characters, so the import also sees
        // text that no export writes.
        const unsigned result = m.Import(QString::fromUtf8(bytes));
        ASSERT_TRUE(result == 0 || result == 64385u);
        // Holds for both results: a file that was taken has to give a table within the rules, and
        // a refused one leaves the five starting points.
        ASSERT_EQ(m.Check(), CamTableFault::None) << bytes.toStdString();
    }
}

TEST_F(CamGraphModel, StoreWritesTheGridAndKeepsTheSwitches)
{
    tagOldCamSetting r = FivePoints();
    r.m_CamSwitch.nSyncStartD = 100;
    CCamGraphModel m(r);
    m.EditCell(1, 2, QStringLiteral("150"));
    // The new point lies between (300, 300) and (400, 0), so the store has to write a list longer
    // than the one in the record.
    m.InsertBefore(4);
    ASSERT_TRUE(m.Store(r));
    ASSERT_EQ(r.m_CamTable.lstPoints.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const tagCamLine& p = r.m_CamTable.lstPoints[size_t(i)];
        // What is stored is what the grid shows. The positions are whole pulses here, so the
        // default number format gives the same text as the cell.
        EXPECT_EQ(QString::number(p.dMasterPos), m.CellText(i, 1));
        EXPECT_EQ(QString::number(p.dSlavePos), m.CellText(i, 2));
        EXPECT_EQ(QString::number(p.dSpeedRatio, 'f', 2), m.CellText(i, 3));
        EXPECT_EQ(p.dAccRatio, 0);
    }
    EXPECT_EQ(r.m_CamTable.lstPoints[0].byLineType, emCamLine);
    // Store writes into the record it is given and replaces only the cam table there.
    EXPECT_EQ(r.m_CamSwitch.nSyncStartD, 100);
}
