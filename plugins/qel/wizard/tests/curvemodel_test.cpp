// The monitoring curve: samples mapped into the 3200 × 3200 plot, the scroll at the newest
// sample, zoom limits, smoothing, breaks, dragging by whole divisions, the labels and read-out,
// and the pixels the painter puts into an image.
#include "plugins/qel/wizard/curvemodel.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace qel {
namespace {

// A station with n samples one minute apart; pv(s, ch) gives the measured values.
std::unique_ptr<CVarnConfigData> CurveStation(int n, const std::function<int(int, int)>& pv, int channels = 8)
{
    auto r = std::make_unique<CVarnConfigData>();
    r->nType = std::int16_t(channels);
    const double start = 46000.5;  // an afternoon in 2025
    for (int s = 0; s < n; ++s) {
        TESTDATA d;
        d.dTime = start + s / 1440.0;
        for (int ch = 0; ch < 8; ++ch) {
            d.pv[std::size_t(ch)] = std::int16_t(pv(s, ch));
            d.mv[std::size_t(ch)] = std::int16_t(100 * ch + 50);
        }
        r->samples.push_back(d);
    }
    return r;
}

TEST(CurveModel, DefaultViewShowsSamplesZeroToTwoHundredAcross)
{
    // A ramp: sample s reads 4 s + 10, so y = (4 s + 10) × 3.2.
    auto r = CurveStation(300, [](int s, int) { return 4 * s + 10; });
    CCurveModel m;
    m.SetStation(r.get());
    EXPECT_EQ(m.XOffset(), 0);
    const auto pieces = m.TempCurve(0);
    ASSERT_EQ(pieces.size(), 1u);
    const QPolygon& p = pieces[0];
    ASSERT_EQ(p.size(), 201);  // samples 0 … 200, straight lines at x step 20
    EXPECT_EQ(p.first(), QPoint(0, 32));
    EXPECT_EQ(p[100], QPoint(1600, int(410 * 3.2)));
    EXPECT_EQ(p.last(), QPoint(3200, int(810 * 3.2)));
    // Sample 201 lies right of the plot: nothing is drawn for it.
    // The duty ratio: the control output mapped the same way (CH3: 250 → y 800).
    const auto duty = m.DutyCurve(2);
    ASSERT_EQ(duty.size(), 1u);
    EXPECT_EQ(duty[0].size(), 201);
    EXPECT_EQ(duty[0][5], QPoint(80, 800));
    // A 4-channel station has no CH5 curve; fewer than two samples draw nothing.
    auto four = CurveStation(
        10, [](int, int) { return 500; }, 4);
    m.SetStation(four.get());
    EXPECT_TRUE(m.TempCurve(4).empty());
    EXPECT_FALSE(m.TempCurve(3).empty());
    auto one = CurveStation(1, [](int, int) { return 500; });
    m.SetStation(one.get());
    EXPECT_TRUE(m.TempCurve(0).empty());
}

TEST(CurveModel, ScrollsOneDivisionWhenTheNewestSampleReachesTheRightEdge)
{
    auto r = CurveStation(199, [](int, int) { return 500; });
    CCurveModel m;
    m.SetStation(r.get());
    EXPECT_EQ(m.XOffset(), 0);
    r->samples.push_back(r->samples.last());  // the 200th sample
    m.SamplesChanged();
    EXPECT_EQ(m.XOffset(), 20);
    EXPECT_EQ(m.TempCurve(0)[0].first(), QPoint(0, 1600));  // sample 20 at the left edge
    r->samples.push_back(r->samples.last());
    m.SamplesChanged();
    EXPECT_EQ(m.XOffset(), 20);
    while (r->samples.size() < 220) {
        r->samples.push_back(r->samples.last());
        m.SamplesChanged();
    }
    EXPECT_EQ(m.XOffset(), 40);
    // Zoomed in to x step 10 the edge is 100 samples further than the offset: the view that
    // showed the newest sample (219) keeps it, one division before the right edge.
    ASSERT_TRUE(m.ZoomInX());
    EXPECT_EQ(m.XOffset(), 130);
    while (r->samples.size() < 230) {
        r->samples.push_back(r->samples.last());
        m.SamplesChanged();
    }
    EXPECT_EQ(m.XOffset(), 140);
}

// Samples that arrive several at once, and zooms, never leave the newest sample out of a view
// that showed it; a view dragged back to older samples stays where the user put it.
TEST(CurveModel, AViewThatShowsTheNewestSampleKeepsShowingIt)
{
    const auto newestShown = [](const CCurveModel& m) { return m.SampleCount() <= m.XOffset() + 10 * m.XStep(); };
    auto r = CurveStation(150, [](int, int) { return 500; });
    CCurveModel m;
    m.SetStation(r.get());
    ASSERT_TRUE(m.ZoomInX());  // x step 10: samples 0 … 100 in view
    EXPECT_TRUE(newestShown(m)) << m.XOffset();
    for (int added : {1, 7, 30, 1}) {
        for (int i = 0; i < added; ++i)
            r->samples.push_back(r->samples.last());
        m.SamplesChanged();
        EXPECT_TRUE(newestShown(m)) << added << " at " << m.XOffset();
    }
    ASSERT_TRUE(m.ZoomInX());
    EXPECT_TRUE(newestShown(m)) << m.XOffset();
    ASSERT_TRUE(m.ZoomOutX());
    EXPECT_TRUE(newestShown(m)) << m.XOffset();

    // Dragged back by ten divisions: the newest is out of view and more samples do not move it.
    m.BeginDrag(QPointF(0, 0));
    ASSERT_TRUE(m.DragTo(QPointF(10 * kCurveDiv, 0)));
    m.EndDrag();
    ASSERT_FALSE(newestShown(m));
    const double looked = m.XOffset();
    for (int i = 0; i < 30; ++i) {
        r->samples.push_back(r->samples.last());
        m.SamplesChanged();
    }
    EXPECT_EQ(m.XOffset(), looked);
    ASSERT_TRUE(m.ZoomInX());
    EXPECT_EQ(m.XOffset(), looked);
}

TEST(CurveModel, ZoomStopsAtItsLimits)
{
    struct Case {
        const char* name;
        bool (CCurveModel::*zoom)();
        std::vector<bool> changed;  // one entry per click
        double xStep, xScale, yStep;
    };
    const Case cases[] = {
        {"in X", &CCurveModel::ZoomInX, {true, true, false}, 5, 64, 100},
        {"out X", &CCurveModel::ZoomOutX, {true, true, true, true, false}, 320, 1, 100},
        {"in Y", &CCurveModel::ZoomInY, {true, true, true, true, false}, 20, 16, 6.25},
        {"out Y", &CCurveModel::ZoomOutY, {true, true, true, false}, 20, 16, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCurveModel m;
        for (bool expected : c.changed)
            EXPECT_EQ((m.*c.zoom)(), expected);
        EXPECT_EQ(m.XStep(), c.xStep);
        EXPECT_EQ(m.XScale(), c.xScale);
        EXPECT_EQ(m.XScale() * m.XStep(), 320);
        EXPECT_EQ(m.YStep(), c.yStep);
        EXPECT_EQ(m.YScale(), 320 / c.yStep);
    }
}

TEST(CurveModel, SmoothsFromXStepTenDown)
{
    // A wave with turning points and steady rises.
    const auto wave = [](int s, int) { return 400 + int(250 * std::sin(s / 4.0)) + s; };
    auto r = CurveStation(400, wave);
    CCurveModel m;
    m.SetStation(r.get());
    const struct {
        int zoomIns;
        bool smooth;
        int points;  // of CH1 in view
    } cases[] = {{0, false, 201}, {1, true, 100 * 32 + 1}, {2, true, 50 * 64 + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoomIns);
        CCurveModel z;
        z.SetStation(r.get());
        for (int i = 0; i < c.zoomIns; ++i)
            z.ZoomInX();
        EXPECT_EQ(z.Smoothed(), c.smooth);
        const auto pieces = z.TempCurve(0);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(int(pieces[0].size()), c.points);
        // Every sample lies on the curve.
        const int span = int(z.XScale());
        for (int s = 0; s * span <= 3200; ++s)
            EXPECT_EQ(pieces[0][s * (c.smooth ? span : 1)].y(), int((wave(s, 0) - z.YOffset()) * z.YScale())) << s;
        // Duty ratios stay straight at any zoom.
        EXPECT_EQ(z.DutyCurve(0)[0].size(), 3200 / span + 1);
    }

    // One segment against the cubic through both samples with the slopes of the neighbours:
    // x step 10 (x scale 32), segment between samples 5 and 6.
    m.ZoomInX();
    const auto y = [&](int s) { return (wave(s, 0) - m.YOffset()) * m.YScale(); };
    const auto slope = [&](int s) {
        const bool turning = (y(s - 1) >= y(s) && y(s) <= y(s + 1)) || (y(s - 1) <= y(s) && y(s) >= y(s + 1));
        return turning ? 0 : int(float((y(s + 1) - y(s - 1)) / (2 * m.XStep())));
    };
    const QPolygon curve = m.TempCurve(0)[0];
    const double y0 = int(y(5)), y1 = int(y(6));
    const double b = slope(5), e = slope(6);
    for (int o : {1, 8, 16, 24, 31}) {
        const double t = o / 32.0;
        const double hermite = (2 * t * t * t - 3 * t * t + 1) * y0 + (t * t * t - 2 * t * t + t) * b +
                               (-2 * t * t * t + 3 * t * t) * y1 + (t * t * t - t * t) * e;
        EXPECT_NEAR(curve[5 * 32 + o].y(), hermite, 1.0) << o;
        EXPECT_EQ(curve[5 * 32 + o].x(), 5 * 32 + o);
    }
}

// The value axis opens over the station's first values: kept on 0 … 100 degrees when they lie
// there, moved by whole divisions (and widened when needed) when they do not; hidden channels and
// readings of 0 do not count, and an axis the user zoomed or dragged stays.
TEST(CurveModel, TheValueAxisOpensOverTheFirstValues)
{
    struct Case {
        const char* name;
        std::function<int(int, int)> pv;
        std::function<void(CCurveModel&)> before;  // what the user did before the values came
        double yOffset, yStep;
    };
    const auto none = [](CCurveModel&) {};
    const Case cases[] = {
        {"room to 82 degrees", [](int s, int ch) { return 250 + (s + 60 * ch) % 570; }, none, 0, 100},
        {"heated near 185 degrees", [](int s, int ch) { return 1850 + 5 * ch + s % 3; }, none, 1700, 100},
        {"below zero", [](int, int ch) { return -155 + ch; }, none, -300, 100},
        {"150 to 650 degrees", [](int, int ch) { return 1500 + 700 * ch % 5001; }, none, 0, 800},
        {"hot channel hidden", [](int, int ch) { return ch == 0 ? 1855 : 300; },
         [](CCurveModel& m) { m.ToggleTemp(0); }, 0, 100},
        {"no reading yet", [](int, int) { return 0; }, none, 0, 100},
        {"zoomed out by the user", [](int, int) { return 1855; }, [](CCurveModel& m) { m.ZoomOutY(); }, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = CurveStation(50, c.pv);
        CCurveModel m;
        c.before(m);
        m.SetStation(r.get());
        EXPECT_EQ(m.YOffset(), c.yOffset);
        EXPECT_EQ(m.YStep(), c.yStep);
        EXPECT_EQ(m.YScale(), 320 / c.yStep);
        // Every shown value inside the plot, none along an edge.
        for (int ch = 0; ch < 8; ++ch)
            for (const QPolygon& piece : m.TempCurve(ch))
                for (const QPoint& p : piece)
                    EXPECT_TRUE(p.y() > 0 && p.y() < kCurvePlot) << ch << " " << p.y();
    }

    // Opened before monitoring: the first sample with readings places the axis, later ones keep it.
    auto r = CurveStation(0, [](int, int) { return 0; });
    CCurveModel m;
    m.SetStation(r.get());
    for (int reading : {0, 1855, 3000}) {
        TESTDATA d;
        d.pv.fill(std::int16_t(reading));
        r->samples.push_back(d);
        m.SamplesChanged();
    }
    EXPECT_EQ(m.YOffset(), 1700);
    EXPECT_EQ(m.ValueLabels().first(), "180");
    EXPECT_EQ(m.ValueLabels().last(), "270");
}

TEST(CurveModel, ZeroValuesAndRunsAlongAnEdgeBreakTheCurve)
{
    const struct {
        const char* name;
        std::function<int(int, int)> pv;
        std::vector<std::pair<int, int>> pieces;  // first and last sample of each piece
    } cases[] = {
        {"steady", [](int, int) { return 500; }, {{0, 200}}},
        {"zero at 50", [](int s, int) { return s == 50 ? 0 : 500; }, {{0, 49}, {51, 200}}},
        {"zeros 10-12", [](int s, int) { return s >= 10 && s <= 12 ? 0 : 500; }, {{0, 9}, {13, 200}}},
        {"zero first", [](int s, int) { return s == 0 ? 0 : 500; }, {{1, 200}}},
        {"lone sample", [](int s, int) { return s == 100 ? 500 : 0; }, {}},
        // Above the range from 60 to 80: the line climbs to the top edge, does not run along it,
        // and comes back down.
        {"above 60-80", [](int s, int) { return s >= 60 && s <= 80 ? 2000 : 500; }, {{0, 60}, {80, 200}}},
        {"all above", [](int, int) { return 1200; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = CurveStation(300, c.pv);
        for (bool smooth : {false, true}) {
            CCurveModel m;
            m.SetOffsets(0, 0);  // the value axis kept on 0 … 100 degrees
            m.SetStation(r.get());
            if (smooth)
                m.ZoomInX();  // x step 10: 100 samples in view
            const int last = smooth ? 100 : 200;
            const auto pieces = m.TempCurve(0);
            std::vector<std::pair<int, int>> expected;
            for (auto [from, to] : c.pieces)
                if (from < last)
                    expected.push_back({from, std::min(to, last)});
            ASSERT_EQ(pieces.size(), expected.size()) << smooth;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                EXPECT_EQ(pieces[i].first().x(), int(expected[i].first * m.XScale())) << smooth;
                EXPECT_EQ(pieces[i].last().x(), int(expected[i].second * m.XScale())) << smooth;
            }
        }
    }
}

TEST(CurveModel, DragMovesByWholeDivisions)
{
    CCurveModel m;
    EXPECT_FALSE(m.DragTo(QPointF(2000, 2000)));  // no button pressed
    m.BeginDrag(QPointF(1000, 1000));
    const struct {
        QPointF to;
        bool moved;
        double xOffset, yOffset;
    } steps[] = {
        {{1319, 1000}, false, 0, 0},    // less than a division
        {{1320, 1000}, true, -20, 0},   // one division right: earlier samples come in
        {{1000, 1000}, true, -0, 0},    // back left from the new drag point
        {{300, 1000}, true, 40, 0},     // 700 left: two divisions, the rest is dropped
        {{300, 1700}, true, 40, -200},  // 700 up: two divisions of the y step
        {{620, 1380}, true, 20, -100},  // diagonally: both at once
        {{700, 1400}, false, 20, -100},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.to.x());
        EXPECT_EQ(m.DragTo(s.to), s.moved);
        EXPECT_EQ(m.XOffset(), s.xOffset);
        EXPECT_EQ(m.YOffset(), s.yOffset);
    }
    m.EndDrag();
    EXPECT_FALSE(m.DragTo(QPointF(5000, 5000)));
    // Zoomed, a division is another number of samples and degrees.
    m.ZoomInX();
    m.ZoomOutY();
    m.BeginDrag(QPointF(0, 0));
    EXPECT_TRUE(m.DragTo(QPointF(-320, -320)));
    EXPECT_EQ(m.XOffset(), 30);
    EXPECT_EQ(m.YOffset(), 100);
}

TEST(CurveModel, LabelsAndReadOut)
{
    auto r = CurveStation(101, [](int, int) { return 500; });
    CCurveModel m;
    m.SetStation(r.get());
    EXPECT_EQ(m.TimeLabels(), QStringList({"00:20", "00:40", "01:00", "01:20", "01:40", "--:--", "", "", ""}));
    EXPECT_EQ(m.ValueLabels(), QStringList({"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));
    m.ZoomInY();
    m.ZoomInY();
    m.SetOffsets(-40, -25);
    EXPECT_EQ(m.ValueLabels()[0], "0");
    EXPECT_EQ(m.ValueLabels()[1], "2.5");
    EXPECT_EQ(m.TimeLabels().first(), "--:--");  // sample −20
    EXPECT_EQ(m.TimeLabels()[1], "00:00");
    // Samples taken in the same minute repeat no label.
    auto same = CurveStation(300, [](int, int) { return 500; });
    for (TESTDATA& d : same->samples)
        d.dTime = 46000.5;
    CCurveModel s;
    s.SetStation(same.get());
    EXPECT_EQ(s.TimeLabels(), QStringList({"00:00", "", "", "", "", "", "", "", ""}));
    // Long recordings count hours past a day.
    same->samples[180].dTime = 46001.5 + 3.5 / 24;
    EXPECT_EQ(s.TimeLabels()[8], "27:30");

    // The read-out: the value at a logical height and the time of the sample under x.
    CCurveModel c;
    c.SetStation(r.get());
    EXPECT_EQ(c.CursorValue(QPointF(0, 1600)), "50.0");
    EXPECT_EQ(c.CursorValue(QPointF(0, 1616)), "50.5");
    EXPECT_EQ(c.CursorTime(QPointF(16 * 61 + 3, 0)), "2025-12-09 13:01:00");
    EXPECT_EQ(c.CursorTime(QPointF(16 * 101, 0)), "");  // past the newest sample
    EXPECT_EQ(c.CursorTime(QPointF(-5, 0)), "");        // left of the first
}

// The painter: the visible curves in their colours inside the plot, nothing where the curve
// breaks, labels and grid in black.
TEST(CurveModel, PaintsTheVisibleCurvesIntoAnImage)
{
    auto r = CurveStation(260, [](int s, int ch) {
        if (ch == 0)
            return s == 100 || s == 101 ? 0 : 500;
        return ch == 1 ? 250 : 0;
    });
    CCurveModel m;
    m.SetStation(r.get());
    QImage image(700, 500, QImage::Format_ARGB32_Premultiplied);
    const QFont font;
    const CCurveTexts texts{"Unit", "Time", "Unit: minute", "Temperature"};
    const CCurveFrame frame(image.size(), font, texts.valueName);
    const auto near = [&](QPointF logical, QColor color) {
        const QPoint c = frame.ToDevice().map(logical).toPoint();
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) {
                const QPoint q = c + QPoint(dx, dy);
                if (image.rect().contains(q) && image.pixelColor(q) == color)
                    return true;
            }
        return false;
    };
    const QColor blue(0, 0, 255), red(255, 0, 0);
    g_PaintCurve(image, m, texts, font);
    // CH1 at 50.0 across, samples 0 … 200, with a gap from sample 99 to 102; CH2 at 25.0.
    for (int x : {8, 88, 99 * 16 - 8, 102 * 16 + 8, 195 * 16, 200 * 16 - 8})
        EXPECT_TRUE(near(QPointF(x, 1600), blue)) << x;
    EXPECT_FALSE(near(QPointF(1608, 1600), blue));
    EXPECT_TRUE(near(QPointF(2000, 800), red));
    EXPECT_FALSE(near(QPointF(2000, 1600), red));
    // Nothing right of the plot.
    EXPECT_FALSE(near(QPointF(3200 + 100, 1600), blue));

    // Hidden, zoomed and scrolled.
    m.ToggleTemp(1);
    EXPECT_FALSE(m.TempShown(1));
    g_PaintCurve(image, m, texts, font);
    EXPECT_FALSE(near(QPointF(2000, 800), red));
    m.ZoomInY();  // 50.0 now sits at the top edge: a run along it is not drawn
    g_PaintCurve(image, m, texts, font);
    EXPECT_FALSE(near(QPointF(1000, 3200), blue));
    m.ZoomOutY();
    m.SetOffsets(200, 0);  // samples 200 … 259 in the left part of the plot
    g_PaintCurve(image, m, texts, font);
    EXPECT_TRUE(near(QPointF(50 * 16, 1600), blue));
    EXPECT_FALSE(near(QPointF(80 * 16, 1600), blue));
    // The duty ratio of CH2 (control output 150 → 15.0) in its own pen.
    m.ToggleDuty(1);
    g_PaintCurve(image, m, texts, font);
    bool dashed = false;
    for (int x = 0; x < 40 * 16 && !dashed; x += 8)
        dashed = near(QPointF(x, 150 * 3.2), red);
    EXPECT_TRUE(dashed);
}

}  // namespace
}  // namespace qel
