// The trajectory monitor chart: its register request, the decoding of the register ring into
// eight segments (word order, the newest segment and the end points, forced values), its grid,
// and the document and view in the monitoring cycle with the drawing they hand to the control.
#include "controls/lusk/luskctrl.h"
#include "controls/lusk/luskview.h"
#include "extlib/gorlen/commtypes.h"
#include "platform/widgets/flexgrid.h"
#include "tablefixture.h"
#include "tables/graphicmon.h"
#include <QImage>
#include <QLabel>
#include <map>

namespace {

// Register values as the watch buffer hands them back (INT texts, read).
struct Values {
    CSoftAddrMap map;
    void Set(int reg, int word)
    {
        tagSoftAddr r;
        r.strAddr = QStringLiteral("D%1").arg(reg);
        r.nDataType = emGCMDataInt;
        r.strValue = QString::number(std::int16_t(word));
        r.bValueRead = 1;
        map.SetAt(CSoftAddrMap::MakeKey(emGCMDataInt, r.strAddr), r);
    }
    void Set32(int reg, std::int32_t v)
    {
        Set(reg, int(std::uint32_t(v) & 0xFFFF));
        Set(reg + 1, int(std::uint32_t(v) >> 16));
    }
    // Segment s: start, type and centre.
    void Segment(int s, int x, int y, int type, int cx = 0, int cy = 0)
    {
        const int b = 5000 + 30 * (s - 1);
        Set32(b, x), Set32(b + 2, y), Set(b + 4, type), Set32(b + 25, cx), Set32(b + 27, cy);
    }
    // Every requested register read as 0.
    Values()
    {
        CSoftAddrMap request;
        CTrajectoryRegisters::BuildRegisterMap(request);
        for (const auto& [key, rec] : request.GetItems())
            Set(rec->strAddr.mid(1).toInt(), 0);
    }
};

}  // namespace

TEST(Trajectory, TheRequestHoldsTheSeventyNineRegisters)
{
    CSoftAddrMap map;
    CTrajectoryRegisters::BuildRegisterMap(map);
    ASSERT_EQ(map.GetCount(), 79);
    std::vector<int> expected;
    for (int s = 1; s <= 8; ++s)
        for (int off : {0, 1, 2, 3, 4, 25, 26, 27, 28})
            expected.push_back(5000 + 30 * (s - 1) + off);
    for (int r : {5300, 5330, 5331, 5332, 5333, 5334, 5335})
        expected.push_back(r);
    for (int reg : expected) {
        const QString name = QStringLiteral("D%1").arg(reg);
        const tagSoftAddr* rec = map.Find(QString(QChar(4)) + name);
        ASSERT_NE(rec, nullptr) << reg;
        EXPECT_EQ(rec->strAddr, name);
        EXPECT_EQ(rec->nDataType, 4);
        EXPECT_TRUE(rec->strValue.isEmpty());
        EXPECT_EQ(rec->bValueRead, 0);
    }
    EXPECT_EQ(map.Find(QString(QChar(4)) + "D5005"), nullptr);
    EXPECT_EQ(map.Find(QString(QChar(4)) + "D5029"), nullptr);
}

TEST(Trajectory, TheRingDecodesIntoSegments)
{
    Values v;
    for (int s = 1; s <= 8; ++s)
        v.Segment(s, 100 * s, -10 * s, s % 2 ? 1 : 2, 7 * s, 9 * s);
    v.Set32(5332, 123456);
    v.Set32(5334, -654321);
    v.Set(5330, 3);
    tagTrajectory t = CTrajectoryRegisters::ReadSegments(v.map, nullptr);
    EXPECT_EQ(t.newest, 3);
    EXPECT_EQ(t.readOrder, (std::array<int, 8>{3, 4, 5, 6, 7, 8, 1, 2}));
    EXPECT_EQ(t.endX[2], 123456);  // the newest ends at the current position
    EXPECT_EQ(t.endY[2], -654321);
    EXPECT_EQ(t.endX[1], 300);  // segment 2 ends where 3 starts
    EXPECT_EQ(t.endY[1], -30);
    EXPECT_EQ(t.endX[7], 100);  // 8 is followed by 1
    EXPECT_EQ(t.startY[4], -50);
    // A line shows centre 0, 0 whatever its centre registers hold; arcs read theirs.
    EXPECT_EQ(t.type[0], 1);
    EXPECT_EQ(t.centerX[0], 0);
    EXPECT_EQ(t.centerY[0], 0);
    EXPECT_EQ(t.type[1], 2);
    EXPECT_EQ(t.centerX[1], 14);
    EXPECT_EQ(t.centerY[1], 18);
    EXPECT_EQ(t.abnormal, 0);

    // Low word first; each word unsigned: 0xFFFF, 0xFFFF is -1; 0x0000, 0x0001 is 65536.
    v.Set(5000, 0xFFFF), v.Set(5001, 0xFFFF), v.Set(5002, 0), v.Set(5003, 1);
    t = CTrajectoryRegisters::ReadSegments(v.map, nullptr);
    EXPECT_EQ(t.startX[0], -1);
    EXPECT_EQ(t.startY[0], 65536);
    EXPECT_EQ(t.endX[7], -1);

    // The newest taken as 1 outside 1..8.
    for (int newest : {0, 9, -2, 8}) {
        v.Set(5330, newest);
        t = CTrajectoryRegisters::ReadSegments(v.map, nullptr);
        EXPECT_EQ(t.newest, newest == 8 ? 8 : 1) << newest;
        EXPECT_EQ(t.readOrder[0], t.newest);
        EXPECT_EQ(t.endX[std::size_t(t.newest - 1)], 123456);
    }
    // A register without a value reads 0.
    CSoftAddrMap empty;
    t = CTrajectoryRegisters::ReadSegments(empty, nullptr);
    EXPECT_EQ(t.newest, 1);
    EXPECT_EQ(t.startX, tagTrajectory::Column{});
}

TEST(Trajectory, AForcedRegisterWins)
{
    Values v;
    v.Segment(1, 500, 600, 1);
    CForceTable forced;
    tagSoftAddr word;
    word.strAddr = "D5000";
    word.nDataType = emGCMDataInt;
    word.strValue = "7";
    forced.AddForceAddr(word);
    tagSoftAddr dword;
    dword.strAddr = "D5002";
    dword.nDataType = emGCMDataDInt;
    dword.strValue = "-2";
    forced.AddForceAddr(dword);
    tagSoftAddr abnormal;
    abnormal.strAddr = "D5300";
    abnormal.nDataType = emGCMDataInt;
    abnormal.strValue = "4";
    forced.AddForceAddr(abnormal);
    const tagTrajectory t = CTrajectoryRegisters::ReadSegments(v.map, &forced);
    EXPECT_EQ(t.startX[0], 7);
    EXPECT_EQ(t.startY[0], -2);  // both words of the forced 32-bit element
    EXPECT_EQ(t.abnormal, 4);
    EXPECT_EQ(CTrajectoryRegisters::GetRegisterValue(v.map, &forced, 5001), "0");
}

TEST(Trajectory, TheGridListsTheSegments)
{
    CTestTableEnv env;
    CFlexGridModel g;
    CTrajectoryGrid::Setup(g);
    ASSERT_EQ(g.Rows(), 10);
    ASSERT_EQ(g.Cols(), 9);
    EXPECT_EQ(g.FixedRows(), 2);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.Editable(), CFlexGridModel::EditNone);
    EXPECT_EQ(g.TextMatrix(0, 2), QString::fromUtf8("起点"));
    EXPECT_EQ(g.TextMatrix(1, 7), QString::fromUtf8("Y值"));
    EXPECT_EQ(g.ColWidth(0), 500);
    EXPECT_EQ(g.ColWidth(7), 1500);
    using R = std::tuple<int, int, int, int>;
    std::vector<R> merged;
    for (const auto& m : g.MergedRanges())
        merged.emplace_back(m.row1, m.col1, m.row2, m.col2);
    EXPECT_EQ(merged, (std::vector<R>{{0, 0, 1, 0}, {0, 1, 1, 1}, {0, 2, 0, 3}, {0, 4, 0, 5}, {0, 6, 0, 7}, {0, 8, 1, 8}}));

    Values v;
    v.Segment(5, 10, 20, 9);
    v.Segment(6, -1, -2, 2, 30, 40);
    v.Set(5300, 5);
    v.Set(5330, 3);
    CTrajectoryGrid::Fill(g, CTrajectoryRegisters::ReadSegments(v.map, nullptr));
    EXPECT_EQ(g.TextMatrix(6, 0), "5");
    EXPECT_EQ(g.TextMatrix(6, 1), QString::fromUtf8("未知图形"));
    EXPECT_EQ(g.TextMatrix(7, 1), QString::fromUtf8("圆弧"));
    EXPECT_EQ(g.TextMatrix(2, 1), QString::fromUtf8("未知图形"));  // type 0
    EXPECT_EQ(g.TextMatrix(6, 2), "10");
    EXPECT_EQ(g.TextMatrix(6, 4), "-1");  // ends where 6 starts
    EXPECT_EQ(g.TextMatrix(7, 6), "30");
    EXPECT_EQ(g.TextMatrix(6, 8), QString::fromUtf8("异常"));
    EXPECT_EQ(g.TextMatrix(7, 8), QString::fromUtf8("正常"));
    for (int c = 1; c <= 8; ++c) {
        EXPECT_EQ(g.CellBackColor(6, c), QColor(255, 0, 0)) << c;
        EXPECT_EQ(g.CellBackColor(4, c), QColor(132, 112, 255)) << c;
        EXPECT_FALSE(g.CellBackColor(5, c).isValid()) << c;
    }
    // The next refresh clears the marks it no longer needs.
    v.Set(5300, 0);
    v.Set(5330, 4);
    CTrajectoryGrid::Fill(g, CTrajectoryRegisters::ReadSegments(v.map, nullptr));
    EXPECT_FALSE(g.CellBackColor(6, 3).isValid());
    EXPECT_FALSE(g.CellBackColor(4, 3).isValid());
    EXPECT_EQ(g.CellBackColor(5, 3), QColor(132, 112, 255));
    EXPECT_EQ(g.TextMatrix(6, 8), QString::fromUtf8("正常"));
}

namespace {
struct ChartView : ::testing::Test {
    CTestTableEnv env;
    CStrovikApp app;
    CElemGraphicMonDoc doc;
    std::unique_ptr<CElemGraphicMonView> view;
    CLuskView* drawing = nullptr;
    void SetUp() override
    {
        app.Services().Provide<CTableEnv>(&env);
        view = std::make_unique<CElemGraphicMonView>();
        view->SetDocument(&doc);
        view->resize(800, 600);
        view->OnInitialUpdate();
        view->show();
        drawing = static_cast<CLuskCtrl*>(view->Lusk())->View();
    }
    void TearDown() override { view.reset(); }
    // Fills the buffer as the monitoring cycle does and answers the read with the values.
    BOOL Cycle(CMonitElemBuffer& buffer, const Values& values, bool withChart = true)
    {
        buffer.ClearBuffer();
        if (withChart)
            doc.FillMonitorBuffer(&buffer);
        buffer.m_nMonitMode = 0;  // as the monitor table leaves it
        std::uint32_t version = 0;
        const QVector<tagSoftAddr> list = buffer.GetElemList(&version);
        QVector<QString> texts;
        QVector<int> valid;
        for (const tagSoftAddr& e : list) {
            const tagSoftAddr* r = values.map.Find(CSoftAddrMap::MakeKey(e.nDataType, e.strAddr));
            texts << (r ? r->strValue : QString());
            valid << (r ? 1 : 0);
        }
        buffer.SetElemValues(version, texts, valid);
        return doc.ReadMonitorBuffer(&buffer);
    }
    QImage Picture() const
    {
        QImage img(drawing->size(), QImage::Format_RGB32);
        drawing->render(&img);
        return img;
    }
};
}  // namespace

TEST_F(ChartView, TheDocumentTakesPartInTheMonitoringCycle)
{
    // Form layout for 800 x 600: the control over 3/5 + 30, the caption, the grid below.
    EXPECT_EQ(view->Lusk()->GetWindow()->geometry(), QRect(0, 0, 800, 390));
    EXPECT_EQ(view->Caption()->geometry(), QRect(10, 390, 800, 20));
    EXPECT_EQ(view->GetGrid()->geometry(), QRect(0, 410, 800, 190));
    EXPECT_EQ(view->Caption()->text(), QString::fromUtf8("轨迹坐标信息"));
    EXPECT_FALSE(doc.CanSave());

    const int before = env.watchChanges;
    doc.SetMonitorMode(TRUE);
    EXPECT_EQ(env.watchChanges, before + 1);
    CFlexGridModel& g = view->GetGrid()->Grid();
    EXPECT_EQ(g.CellBackColor(4, 0), env.WatchColor());
    EXPECT_FALSE(g.CellBackColor(4, 1).isValid());

    CMonitElemBuffer buffer;
    EXPECT_EQ(doc.FillMonitorBuffer(nullptr), 0);
    EXPECT_EQ(doc.ReadMonitorBuffer(nullptr), 0);
    doc.SetMonitorListDirty(TRUE);
    doc.FillMonitorBuffer(&buffer);
    EXPECT_EQ(buffer.GetCount(), 79);
    EXPECT_EQ(buffer.m_nMonitMode, 1);
    EXPECT_FALSE(doc.IsMonitorListDirty());

    // A path: a line from (0, 0) to (100, 0), a counter-clockwise quarter about (100, 100) up to
    // (200, 100), and the newest, a line on to the current position (200, 150).
    Values v;
    v.Segment(1, 0, 0, 1);
    v.Segment(2, 100, 0, 3, 100, 100);
    v.Segment(3, 200, 100, 1);
    for (int s = 4; s <= 8; ++s)
        v.Segment(s, 0, 0, 0);
    v.Set32(5332, 200);
    v.Set32(5334, 150);
    v.Set(5330, 3);
    EXPECT_EQ(Cycle(buffer, v), 1);
    EXPECT_EQ(g.TextMatrix(3, 1), QString::fromUtf8("圆弧"));
    EXPECT_EQ(g.TextMatrix(4, 4), "200");
    EXPECT_EQ(g.TextMatrix(4, 5), "150");
    EXPECT_EQ(g.CellBackColor(4, 2), QColor(132, 112, 255));
    // The drawing: the line, the arc's middle at (170.7, 29.3) and the newest segment in blue.
    const QImage img = Picture();
    const QPoint o = drawing->Drawing().Origin();
    EXPECT_EQ(o, QPoint(drawing->width() / 10, drawing->height() / 2));
    EXPECT_EQ(img.pixel(o.x() + 50, o.y()), 0xFF000000u);
    bool arc = false;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            arc = arc || img.pixel(o.x() + 171 + dx, o.y() - 29 + dy) == 0xFF000000u;
    EXPECT_TRUE(arc);
    EXPECT_EQ(img.pixel(o.x() + 200, o.y() - 125), CLuskDrawing::kHighlight);

    // Without the chart's request in the read (the list rebuilt without it) nothing changes,
    // whatever the shared mode flag says.
    v.Set(5300, 2);
    EXPECT_EQ(Cycle(buffer, v, false), 1);
    EXPECT_EQ(g.TextMatrix(3, 8), QString::fromUtf8("正常"));
    // An abnormal segment: its row red, and the refresh asks to stop monitoring.
    EXPECT_EQ(Cycle(buffer, v), 0);
    EXPECT_EQ(g.TextMatrix(3, 8), QString::fromUtf8("异常"));
    EXPECT_EQ(g.CellBackColor(3, 5), QColor(255, 0, 0));

    doc.SetMonitorMode(FALSE);
    EXPECT_FALSE(g.CellBackColor(4, 0).isValid());
}
