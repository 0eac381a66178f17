// The cam chart window: the left axis range and its ticks, the plot mouse messages as the window
// sends them, and the kit services the cam editor relies on (points series, removal, title).
#include "platform/chart/chartserie.h"
#include "platform/chart/stgrid.h"
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {
// A chart window with both axes and a fixed size. The bottom axis runs from 0 to 400; the left
// axis gets no range here, so a test sees it as created until it sets one.
struct CamChart {
    chart::CSTGrid grid;
    chart::CSTGridAxis* bottom;
    chart::CSTGridAxis* left;

    CamChart()
    {
        bottom = grid.CreateStandardAxis(chart::BottomAxis);
        left = grid.CreateStandardAxis(chart::LeftAxis);
        bottom->SetMinMax(0, 400);
        grid.resize(500, 300);
        // Qt delays the resize event of a hidden widget until it is shown, so the chart is given
        // the same size directly.
        grid.SetClientSize(QSize(500, 300));
        grid.RebuildImage();
    }
};

// Delivers the event synchronously, so whatever the grid emits has arrived when this returns,
// without an event loop.
void SendMouse(QWidget& w, QEvent::Type type, QPoint p, Qt::MouseButton button)
{
    // Qt's buttons() leaves out the button being released. The moves in these tests pass NoButton
    // even in mid-drag, so a drag message has to come from the remembered press, not from the
    // event.
    QMouseEvent e(type, QPointF(p), w.mapToGlobal(QPointF(p)), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}
}  // namespace

TEST(STGrid, ApplyRangeSetsTheLeftAxisAndItsTicks)
{
    // The increment is a tenth of the span: (500 - (-100)) / 10 = 60, and 0.0011 / 10 = 0.00011,
    // shown with 4 decimals. The span of 0.001 in the second case is too small to change the
    // ticks.
    const struct {
        double min, max;
        bool autoTick;
        bool ticksChange;
        double increment;
        int decimals;
    } cases[] = {
        {0, 0, false, false, 0, 0},  // a new chart: [0, 0], ticks as they were
        {10, 10.001, false, false, 0, 0}, {0, 0.0011, false, true, 0.00011, 4},
        {-100, 500, false, true, 60, 0},  {-100, 500, true, true, 60, 0},  // automatic: the axis spaces them, decimals stay
    };
    // Each case needs a new chart, because the cases without a tick change expect the values of an
    // untouched axis.
    for (const auto& c : cases) {
        CamChart ch;
        ch.grid.m_dRangeMin = c.min;
        ch.grid.m_dRangeMax = c.max;
        ch.grid.m_bAutoTick = c.autoTick;
        ch.grid.ApplyRange();
        EXPECT_EQ(ch.left->GetMin(), c.min);
        EXPECT_EQ(ch.left->GetMax(), c.max);
        // When the ticks don't change, the axis stays automatic even though the case asks for
        // fixed ticks; otherwise it follows the flag.
        EXPECT_EQ(ch.left->IsAutoTick(), !c.ticksChange || c.autoTick) << c.max;
        EXPECT_NEAR(ch.left->GetTickIncrement(), c.increment, 1e-12) << c.max;
        EXPECT_EQ(ch.left->GetDecimals(), c.decimals) << c.max;
    }
    CamChart ch;
    ch.left->SetMinMax(-100, 500);
    ch.left->SetTickIncrement(false, 60);
    // Fixed ticks count from the minimum, -100 + 10 * 60 = 500, while automatic ones fall on
    // multiples of 100 whatever increment was passed.
    EXPECT_EQ(ch.left->TickValues(), (std::vector<double>{-100, -40, 20, 80, 140, 200, 260, 320, 380, 440, 500}));
    ch.left->SetTickIncrement(true, 0);
    EXPECT_EQ(ch.left->TickValues(), (std::vector<double>{-100, 0, 100, 200, 300, 400, 500}));
}

TEST(STGrid, PlotMouseMessagesPackThePoint)
{
    CamChart ch;
    std::vector<std::pair<unsigned, quint32>> spy;
    QObject::connect(&ch.grid, &chart::CSTGrid::ChartMessage, [&spy](unsigned m, quint32 p) { spy.emplace_back(m, p); });
    // Without a listener the plot sends nothing.
    SendMouse(ch.grid, QEvent::MouseButtonPress, QPoint(300, 120), Qt::LeftButton);
    EXPECT_TRUE(spy.empty());
    ch.grid.InstallMouseListener();
    ASSERT_NE(ch.grid.m_pCustomListener, nullptr);
    const QPoint inside(300, 120), outside(2, 2);
    ASSERT_TRUE(ch.grid.PlotRect().Contains(inside));
    ASSERT_FALSE(ch.grid.PlotRect().Contains(outside));
    // The steps share one grid and depend on their order: the button state left by one decides the
    // message of the next.
    const struct {
        QEvent::Type type;
        QPoint p;
        Qt::MouseButton button;
        unsigned message;  // 0: none
    } steps[] = {
        {QEvent::MouseMove, inside, Qt::NoButton, 0},
        {QEvent::MouseButtonPress, inside, Qt::RightButton, 0},
        {QEvent::MouseButtonPress, inside, Qt::LeftButton, 1436},
        {QEvent::MouseMove, inside, Qt::NoButton, 1437},
        {QEvent::MouseButtonRelease, outside, Qt::LeftButton, 0},  // the button stays down
        {QEvent::MouseMove, inside, Qt::NoButton, 1437},
        {QEvent::MouseButtonRelease, inside, Qt::LeftButton, 1438},
        {QEvent::MouseMove, inside, Qt::NoButton, 0},
    };
    int i = 0;
    for (const auto& s : steps) {
        spy.clear();
        SendMouse(ch.grid, s.type, s.p, s.button);
        // Stops the test before spy[0] is read from an empty list.
        ASSERT_EQ(spy.size(), s.message ? 1u : 0u) << "step " << i;
        if (s.message) {
            EXPECT_EQ(spy[0].first, s.message) << "step " << i;
            // Every step that sends a message happens at the inside point, so one packed value
            // serves them all: 19660920.
            EXPECT_EQ(spy[0].second, 300u * 65536u + 120u) << "step " << i;
        }
        ++i;
    }
}

TEST(STGrid, PointsSeriesTitleAndRemoval)
{
    CamChart ch;
    ch.left->SetMinMax(0, 100);
    ch.grid.SetTitle(QStringLiteral("位移"));
    chart::CChartPointsSerie* points = ch.grid.AddPointsSeries();
    points->SetPointSize(6);
    points->SetColour(QColor(255, 186, 15));
    points->SetOrdering(chart::CChartSerieBase::NoOrdering);
    points->AddPoint(200, 50);
    chart::CChartLineSerie* line = ch.grid.AddLineSeries();
    EXPECT_EQ(line->GetSerieId(), points->GetSerieId() + 1);
    // The title and the new range affect the layout, so rebuild before reading rectangles or pixel
    // positions.
    ch.grid.RebuildImage();
    // The title takes a line above the plot.
    EXPECT_FALSE(ch.grid.TitleRect().isEmpty());
    EXPECT_GE(ch.grid.PlotRect().top, ch.grid.TitleRect().bottom());
    const QPoint at(ch.bottom->ValueToPixel(200), ch.left->ValueToPixel(50));
    const QImage image = ch.grid.GetImage();
    EXPECT_EQ(image.pixelColor(at), QColor(255, 186, 15));
    // Size 6 reaches 3 pixels from the centre, and this offset is about 2.8 away, so it still has
    // the point's colour.
    EXPECT_EQ(image.pixelColor(at + QPoint(2, 2)), QColor(255, 186, 15));
    ch.grid.RemoveSerie(points->GetSerieId());
    EXPECT_EQ(ch.grid.GetSeries().size(), 1u);
    // No explicit rebuild comes before this, so the removal alone must be enough for the next
    // image to lack the point.
    EXPECT_NE(ch.grid.GetImage().pixelColor(at), QColor(255, 186, 15));
    ch.grid.RemoveSerie(999);  // none with that id
    EXPECT_EQ(ch.grid.GetSeries().size(), 1u);
}
