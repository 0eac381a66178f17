#include "config/cam/campreview.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {
class CamPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    CamLines points = {{0, 0, 0, 0, emCamLine}, {50, 50, 0, 0, emCamCurve}, {100, 100, 0, 0, emCamCurve}};
    tagCamPreviewInput Input()
    {
        tagCamPreviewInput in;
        in.points = &points;
        in.dMasterLength = 100;
        in.position = {0, 100};
        in.dLabelSpan = 100;
        return in;
    }
};
}  // namespace

TEST_F(CamPreview, GeometryRangesAndHandles)
{
    // A wide frame: the panels start at a tenth of the width and span 17 twentieths of it.
    QImage wide(1200, 304, QImage::Format_RGB32);
    const CCamPlotGeometry w = g_PaintCamPreview(wide, Input());
    EXPECT_EQ(w.dLeft, 120);
    EXPECT_EQ(w.dPlotWidth, 1020);
    // A narrow one: a tenth is too little for the acceleration labels ("-0.173205"); the panels
    // start right of them and still end at 19 twentieths.
    QImage image(400, 304, QImage::Format_RGB32);
    const CCamPlotGeometry g = g_PaintCamPreview(image, Input());
    EXPECT_GT(g.dLeft, 40);
    EXPECT_EQ(g.dLeft + g.dPlotWidth, 380);
    // Ten thirty-eighths of the height each (80) would leave too little room under the bottom
    // panel for the master labels: the panels give up what the labels need, alike.
    QFont font(g_LoadString(63108));
    font.setPointSizeF(9);
    const QFontMetricsF fm(font);
    EXPECT_LT(g.dPanelHeight, 80);
    EXPECT_GT(g.dPanelHeight, 70);
    EXPECT_GE(304 - g.bottom[2], 5 + fm.ascent() + fm.descent());
    for (size_t k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(g.bottom[k] - g.top[k], g.dPanelHeight) << k;
    EXPECT_EQ(g.range[0].dTop, 100);
    // The quintic's speed peaks at 1.875 in the middle of each segment.
    EXPECT_DOUBLE_EQ(g.range[1].dTop, 1.5 * 1.875);
    // The handle of the middle point is filled with the handle colour at its centre.
    const QPoint handle(int(g.XOf(50)), int(g.YOf(0, 50)));
    EXPECT_EQ(image.pixelColor(handle), kCamHandleColor);
    // The curve passes the middle of the first segment.
    tagCamLine at;
    g_CalcCamPointAt(points[0], points[1], at, 25);
    bool curve = false;
    for (int dy = -2; dy <= 2; ++dy)
        curve |= image.pixelColor(int(g.XOf(25)), int(g.YOf(0, at.dSlavePos)) + dy) == kCamCurveColor;
    EXPECT_TRUE(curve);
}

TEST_F(CamPreview, FlatRangesAndCutCurves)
{
    // Only straight segments with speed 0: speed -10..10, acceleration -40..40.
    points = {{0, 0, 0, 0, emCamLine}, {100, 0, 0, 0, emCamLine}};
    QImage image(400, 304, QImage::Format_RGB32);
    CCamPlotGeometry g = g_PaintCamPreview(image, Input());
    EXPECT_EQ(g.range[1].dTop, 10);
    EXPECT_EQ(g.range[2].dBottom, -40);

    // A point outside the position range shows no handle there, and the curve stops at the edge.
    points = {{0, 0, 1, 0, emCamLine}, {50, 200, 4, 0, emCamLine}, {100, 0, -4, 0, emCamLine}};
    auto in = Input();
    g = g_PaintCamPreview(image, in);
    const int yTop = int(g.top[0]);
    for (int y = 0; y < yTop - 2; ++y)
        EXPECT_NE(image.pixelColor(int(g.XOf(50)), y), kCamHandleColor) << y;
    // The rising line meets the top limit at master 25.
    bool atEdge = false;
    for (int dx = -2; dx <= 2; ++dx)
        atEdge |= image.pixelColor(int(g.XOf(25)) + dx, yTop + 1) == kCamCurveColor;
    EXPECT_TRUE(atEdge);

    // Symmetric mode raises the range to the largest sample.
    in.mode = CamRangeMode::Symmetric;
    g = g_PaintCamPreview(image, in);
    EXPECT_EQ(g.range[0].dTop, 200);
    EXPECT_EQ(g.range[0].dBottom, -200);
}

TEST_F(CamPreview, DraggedHandleFollowsTheMouseWithinItsNeighbours)
{
    auto in = Input();
    QImage image(400, 304, QImage::Format_RGB32);
    const CCamPlotGeometry g = g_PaintCamPreview(image, in);
    in.drag = {1, false, 390, 30};  // beyond the right neighbour
    g_PaintCamPreview(image, in);
    const int x = int(g.XOf(100)) - 1;
    EXPECT_EQ(image.pixelColor(x - 1, 30), kCamHandleColor);
    EXPECT_NE(image.pixelColor(int(g.XOf(50)), int(g.YOf(0, 50))), kCamHandleColor);
}

TEST_F(CamPreview, ToolTipsReadTheGeometry)
{
    points = {{0, 0, 1, 0, emCamLine}, {40, 40, 1, 0, emCamLine}, {100, 0, 0, 0, emCamCurve}};
    QImage image(400, 304, QImage::Format_RGB32);
    const CCamPlotGeometry g = g_PaintCamPreview(image, Input());
    const tagCamLine mid = g_CamValueAt(points, 70);
    const struct {
        const char* what;
        bool mm;
        int panel;
        double master, value;  // where the cursor stands, in values
        double dy;             // pixels off the value
        QString want;
    } cases[] = {
        {"position handle", true, 0, 40, 40, 2, "X=40.00\nY=40.00"},
        {"speed handle in pulses", false, 1, 40, 1, -3, "X=40\nY=1.00"},
        {"straight segment", true, 0, 20, 20, 1, "X=20.00\nY=20.00"},
        {"quintic speed", true, 1, 70, mid.dSpeedRatio, 0, QStringLiteral("X=70.00\nY=%1").arg(mid.dSpeedRatio, 0, 'f', 2)},
        {"acceleration of a straight segment", false, 2, 20, 0, 0, "X=20\nY=0.000000"},
        {"beside the curve", true, 0, 20, 20, 12, ""},
    };
    for (const auto& c : cases) {
        const double px = g.XOf(c.master);
        const double py = g.YOf(c.panel, c.value) + c.dy;
        EXPECT_EQ(g_CamPreviewTip(g, points, c.mm, px, py), c.want) << c.what;
    }
    // Outside the panels and the plot nothing is shown.
    EXPECT_EQ(g_CamPreviewTip(g, points, true, 5, g.YOf(0, 20)), "");
    EXPECT_EQ(g_CamPreviewTip(g, points, true, g.XOf(20), (g.bottom[0] + g.top[1]) / 2), "");
}
