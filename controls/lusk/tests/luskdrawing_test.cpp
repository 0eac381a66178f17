// The trajectory drawing painted into a 500 x 300 image: where the origin goes and the range it
// shows, the mapping with the zoom scale, lines and arcs in both directions, the highlighted
// segment, continuous paths, and arrays shorter than the count or with extreme coordinates.
#include "controls/lusk/luskdrawing.h"
#include <QImage>
#include <QPainter>
#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Seven arrays of one length, segments added one by one.
struct Segments {
    std::vector<std::int32_t> cx, cy, sx, sy, ex, ey, type;
    void Add(int t, int startX, int startY, int endX, int endY, int centreX = 0, int centreY = 0)
    {
        type.push_back(t), sx.push_back(startX), sy.push_back(startY), ex.push_back(endX), ey.push_back(endY);
        cx.push_back(centreX), cy.push_back(centreY);
    }
    tagLuskGraph Graph(int current = 0, BOOL continuous = FALSE, int count = -1) const
    {
        tagLuskGraph g;
        g.centerX_array = cx, g.centerY_array = cy, g.startX_array = sx, g.startY_array = sy;
        g.curX_array = ex, g.curY_array = ey, g.graphType = type;
        g.Array_Size = count < 0 ? int(type.size()) : count;
        g.curArray_Value = current;
        g.bContinuous = continuous;
        return g;
    }
};

struct Canvas : ::testing::Test {
    QImage img{500, 300, QImage::Format_RGB32};
    CLuskDrawing drawing;
    void SetUp() override { drawing.PlaceOrigin(img.rect()); }
    void Paint(double scale = 1, QPoint start = {})
    {
        img.fill(Qt::gray);
        QPainter p(&img);
        drawing.Paint(p, img.rect(), scale, start, Qt::white, QFont());
    }
    // A pixel of the colour within `radius` of (x, y).
    bool Ink(int x, int y, QRgb colour = 0xFF000000, int radius = 2) const
    {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (img.valid(x + dx, y + dy) && img.pixel(x + dx, y + dy) == colour)
                    return true;
        return false;
    }
};

}  // namespace

TEST_F(Canvas, FirstPaintPlacesTheOriginAndShowsTheVisibleRange)
{
    EXPECT_EQ(drawing.Origin(), QPoint(50, 150));
    EXPECT_EQ(drawing.RangeText(1), "X: -50~449    Y:-149~150");
    EXPECT_EQ(drawing.RangeText(2), "X: -25~224    Y:-74~75");
    Paint();
    // Axes across the whole image, the grey origin mark, white everywhere else.
    EXPECT_EQ(img.pixel(300, 150), 0xFF000000u);
    EXPECT_EQ(img.pixel(50, 250), 0xFF000000u);
    EXPECT_EQ(img.pixel(46, 150), 0xFF808080u);
    EXPECT_EQ(img.pixel(300, 100), 0xFFFFFFFFu);
    // The label "X" stands above-left of the x axis' end, in black on white.
    bool label = false;
    for (int y = 156; y < 170 && !label; ++y)
        for (int x = 485; x < 500 && !label; ++x)
            label = img.pixel(x, y) == 0xFF000000u;
    EXPECT_TRUE(label);
}

TEST_F(Canvas, LinesAreMappedWithTheScaleAndYUp)
{
    EXPECT_EQ(drawing.Map(10, 10, 2), QPointF(70, 130));
    EXPECT_EQ(drawing.Map(-0.7, 0.7, 1), QPointF(49, 149));  // truncated toward zero
    Segments s;
    s.Add(CLuskDrawing::emLine, 10, 10, 40, 10);
    drawing.SetGraphData(s.Graph());
    Paint(2);
    EXPECT_TRUE(Ink(100, 130, 0xFF000000, 0));
    EXPECT_TRUE(Ink(70, 130, 0xFF000000, 0));
    EXPECT_FALSE(Ink(100, 140, 0xFF000000, 4));
}

TEST_F(Canvas, ArcsRunClockwiseOrCounterClockwiseThroughTheirSquare)
{
    // Centre (200, 50) is drawn at (250, 100); radius 80 from the start (280, 50) to the end
    // (200, 130): right (330, 100), bottom (250, 180), left (170, 100), top (250, 20).
    const QPoint upperRight(307, 44), bottom(250, 180), left(170, 100), right(330, 100), top(250, 20);
    const struct {
        int type;
        int endX, endY;
        bool upperRight, bottomLeft;
    } rows[] = {
        {CLuskDrawing::emArcClockwise, 200, 130, false, true},         // three quarters
        {CLuskDrawing::emArcCounterClockwise, 200, 130, true, false},  // the short quarter
        {CLuskDrawing::emArcClockwise, 280, 50, true, true},           // equal start and end: whole circle
        {CLuskDrawing::emArcCounterClockwise, 280, 50, true, true},   {7, 200, 130, false, false},  // unknown type: nothing
    };
    for (const auto& r : rows) {
        Segments s;
        s.Add(r.type, 280, 50, r.endX, r.endY, 200, 50);
        drawing.SetGraphData(s.Graph());
        Paint();
        const bool any = r.upperRight || r.bottomLeft;
        EXPECT_EQ(Ink(right.x(), right.y()), any) << r.type;
        EXPECT_EQ(Ink(top.x(), top.y()), any) << r.type;
        EXPECT_EQ(Ink(upperRight.x(), upperRight.y()), r.upperRight) << r.type;
        EXPECT_EQ(Ink(bottom.x(), bottom.y()), r.bottomLeft) << r.type;
        EXPECT_EQ(Ink(left.x(), left.y()), r.bottomLeft) << r.type;
    }
}

TEST_F(Canvas, OnlyTheCurrentSegmentIsBlue)
{
    Segments s;
    for (int k = 0; k < 8; ++k)
        s.Add(CLuskDrawing::emLine, 100, 20 + 10 * k, 300, 20 + 10 * k);
    for (int current : {3, 9, 0, -1}) {
        drawing.SetGraphData(s.Graph(current));
        Paint();
        for (int k = 0; k < 8; ++k) {
            const QRgb expected = k == current - 1 ? CLuskDrawing::kHighlight : 0xFF000000;
            EXPECT_EQ(img.pixel(250, 150 - (20 + 10 * k)), expected) << "current " << current << " segment " << k;
        }
    }
}

TEST_F(Canvas, AContinuousPathStartsAtTheStoredStartPointThenAtEachPreviousEnd)
{
    Segments s;
    s.Add(CLuskDrawing::emLine, 999, 999, 100, 50);  // own start ignored
    s.Add(CLuskDrawing::emLine, 999, 999, 200, 50);
    drawing.SetGraphData(s.Graph(0, TRUE));
    Paint();
    EXPECT_TRUE(Ink(100, 125, 0xFF000000, 1));  // from the origin (nothing stored) to (150, 100)
    EXPECT_TRUE(Ink(200, 100, 0xFF000000, 0));  // on to (250, 100)
    Paint(1, QPoint(100, -50));
    EXPECT_FALSE(Ink(100, 125, 0xFF000000, 1));
    EXPECT_TRUE(Ink(150, 150, 0xFF000000, 0));       // the x axis
    EXPECT_TRUE(Ink(150, 150 + 25, 0xFF000000, 1));  // from (150, 200) up to (150, 100)
}

TEST_F(Canvas, ShortArraysAndExtremeCoordinatesDrawSafely)
{
    Segments s;
    for (int k = 0; k < 3; ++k)
        s.Add(CLuskDrawing::emLine, 0, 0, 10 * k, 10);
    // A count above the arrays' length reads no element past their end (the sanitizer watches).
    drawing.SetGraphData(s.Graph(8, TRUE, 8));
    EXPECT_EQ(drawing.GraphData().DrawableCount(), 3);
    Paint();
    std::vector<std::int32_t> shortCentre(1, 0);
    tagLuskGraph g = s.Graph(0, FALSE, 3);
    g.centerY_array = shortCentre;
    EXPECT_EQ(g.DrawableCount(), 1);
    g.Array_Size = -4;
    EXPECT_EQ(g.DrawableCount(), 0);

    // Coordinates at the ends of the 32-bit range, at the largest and smallest scales.
    Segments far;
    far.Add(CLuskDrawing::emLine, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    far.Add(CLuskDrawing::emArcClockwise, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MIN);
    far.Add(CLuskDrawing::emArcCounterClockwise, INT_MAX, 0, INT_MAX, 0, INT_MIN, 0);
    drawing.SetGraphData(far.Graph());
    for (double scale : {0.01, 1.0, 100.0, 21474836.47})
        Paint(scale);
    EXPECT_TRUE(Ink(300, 150, 0xFF000000, 0));  // the axes are still there
}
