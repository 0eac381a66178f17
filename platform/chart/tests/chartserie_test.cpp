// The series: the sorted point store and its bisection, the thinned polyline, step drawing,
// scale and offset, saving and loading, the point hit test.
#include "platform/chart/chart.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/pathaxis.h"
#include "platform/chart/samplingaxes.h"
#include "platform/core/archive.h"
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace chart;

namespace {

// A sampling chart without a window, laid out at 800 x 500.
struct SamplingChart {
    // Declared first and so destroyed last; the pointers below refer to objects the chart works
    // with.
    CChart chart;
    sampling::CChartCustomAxisX* time;
    sampling::CChartCustomAxisY* value;
    CChartLineSerie* serie;

    SamplingChart()
    {
        time = chart.AttachAxis(std::make_unique<sampling::CChartCustomAxisX>(), BottomAxis);
        value = chart.AttachAxis(std::make_unique<sampling::CChartCustomAxisY>(), LeftAxis);
        serie = chart.AddLineSeries();
        // Laying out comes after the axes are attached, so that they have pixel positions before a
        // test maps a value.
        chart.SetClientSize(QSize(800, 500));
    }
    // The pixel of a plain axis value. The scale and offset of a series are not applied, so an
    // expected position has to include them already.
    QPoint Pixel(double x, double y) const { return QPoint(time->ValueToPixel(x), value->ValueToPixel(y)); }
};

std::vector<double> Xs(const CChartSerieBase& serie)
{
    std::vector<double> xs;
    for (const SChartXYPoint& p : serie.GetPoints())
        xs.push_back(p.x);
    return xs;
}

}  // namespace

TEST(ChartSerie, PointsStaySortedByTimeWithEqualTimesInArrivalOrder)
{
    SamplingChart c;
    // 1.5 arrives after 2 and has to be moved in front of it, which leaves index 2 holding 1.5
    // with its value 15.
    for (double x : {0.0, 1.0, 2.0, 1.5})
        c.serie->AddPoint(x, x * 10);
    EXPECT_EQ(Xs(*c.serie), (std::vector<double>{0, 1, 1.5, 2}));
    EXPECT_EQ(c.serie->GetY(2), 15);
    c.serie->AddPoint(1, 111);  // equal time out of order: after the stored 1
    // The store is now 0, 1, 1, 1.5, 2, and the newer of the two equal times comes second.
    EXPECT_EQ(c.serie->GetY(2), 111);
    double x = 0, y = 0;
    // The last point is the one with the latest time, not the one added most recently, which was
    // at time 1.
    ASSERT_TRUE(c.serie->GetLastPoint(&x, &y));
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 20);
    double lo = 0, hi = 0;
    ASSERT_TRUE(c.serie->GetSerieXMinMax(lo, hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 2);

    c.serie->ClearPoints();
    EXPECT_EQ(c.serie->GetPointsCount(), 0u);
    EXPECT_FALSE(c.serie->GetLastPoint(&x, nullptr));
    EXPECT_FALSE(c.serie->GetSerieXMinMax(lo, hi));
}

TEST(ChartSerie, FindIndexBisectsToTheEqualOrLastLowerPoint)
{
    SamplingChart c;
    size_t index = 99;
    EXPECT_FALSE(c.serie->FindIndex(0, index));  // empty
    for (int i = 0; i <= 4; ++i)
        c.serie->AddPoint(i, 0);
    struct Case {
        double x;
        bool found;
        size_t index;
    } cases[] = {{3.5, true, 3}, {4, true, 3}, {0, true, 0}, {2, true, 2}, {0.2, true, 0}, {5, false, 0}, {-0.1, false, 0}};
    for (const Case& k : cases) {
        index = 99;
        EXPECT_EQ(c.serie->FindIndex(k.x, index), k.found) << k.x;
        if (k.found) {
            EXPECT_EQ(index, k.index) << k.x;
        }
    }
}

TEST(ChartSerie, FindIndexAnswersAsThePlainBisectionOnLongStoresWithEqualTimes)
{
    // The rule itself, probe by probe.
    auto bisect = [](const std::vector<double>& keys, double x) {
        // Needs at least one key: with none, size() - 1 would wrap round to a huge index.
        size_t a = 0, b = keys.size() - 1;
        while (b - a > 1) {
            const size_t m = a + (b - a) / 2;
            // Among equal times the answer is the first one probed, not the first or last stored.
            // With four equal keys the probe is at (0 + 3) / 2 = 1, so 1 is returned; a search
            // that probes elsewhere has to arrive at this same index.
            if (keys[m] == x)
                return m;
            (keys[m] > x ? b : a) = m;
        }
        return a;
    };
    // A fixed seed makes each run use the same times. The unsigned arithmetic wraps by definition,
    // and the shift drops the low bits, which repeat soonest in this kind of generator.
    std::uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (size_t n : {size_t(1), size_t(2), size_t(3), size_t(64), size_t(65), size_t(129), size_t(5000), size_t(100000)}) {
        SamplingChart c;
        std::vector<double> keys;
        double t = 0;
        for (size_t i = 0; i < n; ++i) {
            // Mostly even steps, some repeated times and some long pauses.
            const std::uint32_t r = next() % 100;
            // Ten in a hundred steps repeat the time and three jump by 1000. The usual step 0.125
            // is exact in binary, so the sums carry no rounding error and repeated times compare
            // equal.
            t += r < 10 ? 0 : r < 13 ? 1000 : 0.125;
            keys.push_back(t);
            c.serie->AddPoint(t, 0);
        }
        // The first round searches a store filled only by appending, the second one that has had
        // an insert and a drop.
        for (int round = 0; round < 2; ++round) {
            std::vector<double> probes(keys.begin(), keys.end());
            // Midpoints probe between the stored times; between two equal times the midpoint is
            // that time again. All probes lie within the stored range, so each has to be found.
            for (size_t i = 0; i + 1 < keys.size(); ++i)
                probes.push_back((keys[i] + keys[i + 1]) / 2);
            for (double x : probes) {
                size_t index = 0;
                ASSERT_TRUE(c.serie->FindIndex(x, index)) << n << " " << x;
                ASSERT_EQ(index, bisect(keys, x)) << n << " " << x;
            }
            // The same after an out-of-order insert and a drop from the front.
            if (n < 3)
                break;
            c.serie->AddPoint(keys[n / 2] + 0.01, 0);
            // upper_bound puts the new key after any equal ones, the same rule AddPoint follows
            // for arrival order. The added 0.01 is less than the 0.125 step, so the key falls
            // before the next later time.
            keys.insert(std::upper_bound(keys.begin(), keys.end(), keys[n / 2] + 0.01), keys[n / 2] + 0.01);
            size_t cut = 0;
            // The index is taken before the drop, because the drop goes through the found point:
            // cut + 1 keys have to leave the plain list as well.
            ASSERT_TRUE(c.serie->FindIndex(keys[n / 3], cut));
            c.serie->RemovePointsUpTo(keys[n / 3]);
            keys.erase(keys.begin(), keys.begin() + std::ptrdiff_t(cut + 1));
            ASSERT_EQ(Xs(*c.serie), keys);
            // The next round would read the first key and run the bisection, and neither works on
            // an empty list.
            if (keys.empty())
                break;
        }
    }
}

TEST(ChartSerie, RemovePointsUpToDropsThroughTheFoundPoint)
{
    struct Case {
        double x;
        // The drop follows FindIndex. 2.5 finds index 2, so 0, 1 and 2 go. 4 finds index 3, so the
        // last point stays although its time equals the limit. 7 is not found, and then nothing is
        // dropped.
        std::vector<double> left;
    } cases[] = {{2, {3, 4}}, {2.5, {3, 4}}, {4, {4}}, {0, {1, 2, 3, 4}}, {7, {0, 1, 2, 3, 4}}};
    for (const Case& k : cases) {
        SamplingChart c;
        for (int i = 0; i <= 4; ++i)
            c.serie->AddPoint(i, i);
        c.serie->RemovePointsUpTo(k.x);
        EXPECT_EQ(Xs(*c.serie), k.left) << k.x;
        double lo = 0, hi = 0;
        ASSERT_TRUE(c.serie->GetSerieXMinMax(lo, hi));
        // The smallest time has to move along with the front; a remembered minimum of 0 would be
        // wrong after most of these drops.
        EXPECT_EQ(lo, k.left.front()) << k.x;
    }
}

TEST(ChartSerie, LongRangesAreWalkedWithAStride)
{
    struct Case {
        size_t first, last, stride;
    } cases[] = {{0, 50000, 1}, {0, 50001, 1}, {0, 100000, 2}, {10, 200010, 4}, {0, 3600000, 72}};
    for (const Case& k : cases)
        EXPECT_EQ(g_ThinningStride(k.first, k.last), k.stride) << k.last;

    // Every fourth point of a range of 200 000 is visited: the points between are spikes that
    // must not show.
    SamplingChart c;
    for (int i = 0; i <= 200000; ++i)
        c.serie->AddPoint(i, i % 4 ? 5000 : 0);
    c.time->SetMinMax(0, 200000);
    const std::vector<QPoint>& line = c.serie->BuildPolyline();
    ASSERT_GE(line.size(), 2u);
    std::set<int> ys;
    for (const QPoint& p : line)
        ys.insert(p.y());
    // With stride 4 from index 0 only multiples of 4 are visited, and all of those hold 0, so a
    // single height may appear.
    EXPECT_EQ(ys, std::set<int>{c.value->ValueToPixel(0)});
    EXPECT_EQ(line.front().x(), c.time->ValueToPixel(0));
    EXPECT_EQ(line.back().x(), c.time->ValueToPixel(200000));
    // A pixel column contributes at most four vertices: its first, lowest, highest and last value.
    // The polyline is therefore bounded by the plot width, however many points are stored.
    EXPECT_LE(line.size(), 4u * size_t(c.chart.PlotRect().Width() + 1));
}

TEST(ChartSerie, ManyPointsInOneColumnDrawOneStrokeEndingAtTheLastValue)
{
    // 100 points in one pixel column, in the middle of the range and as its last column.
    for (bool lastColumn : {false, true}) {
        SamplingChart c;
        c.time->SetMinMax(0, 10);
        c.serie->AddPoint(1, 0);
        // The 100 points span about 0.001 of a range of 10, far less than a pixel. Only the first
        // value 100, the lowest -3000, the highest 4000 and the last 1000 should remain; the 200s
        // between them vanish.
        for (int i = 0; i < 100; ++i)
            c.serie->AddPoint(5 + i * 1e-5, i == 0 ? 100 : i == 30 ? -3000 : i == 60 ? 4000 : i == 99 ? 1000 : 200);
        // Without this point no later column follows, so the walk has to finish the crowded column
        // at the end of the range by itself.
        if (!lastColumn)
            c.serie->AddPoint(9, 0);
        const int column = c.time->ValueToPixel(5);
        ASSERT_EQ(c.time->ValueToPixel(5 + 99e-5), column);
        // The stroke ends at the last value, 1000, so that the line to the next column leaves from
        // where the series really stood.
        std::vector<QPoint> expected = {c.Pixel(1, 0), c.Pixel(5, 100), c.Pixel(5, -3000), c.Pixel(5, 4000), c.Pixel(5, 1000)};
        if (!lastColumn)
            expected.push_back(c.Pixel(9, 0));
        EXPECT_EQ(c.serie->BuildPolyline(), expected) << lastColumn;
    }
}

TEST(ChartSerie, StepModeHoldsTheValueUntilTheNextTime)
{
    SamplingChart c;
    c.time->SetMinMax(0, 20);
    c.serie->SetStepMode(true);
    c.serie->AddPoint(0, 0);
    c.serie->AddPoint(10, 5000);
    // Two points give three vertices: the extra corner at time 10 still has the old value 0, and
    // the jump to 5000 is vertical.
    EXPECT_EQ(c.serie->BuildPolyline(), (std::vector<QPoint>{c.Pixel(0, 0), c.Pixel(10, 0), c.Pixel(10, 5000)}));
    c.serie->SetStepMode(false);
    EXPECT_EQ(c.serie->BuildPolyline(), (std::vector<QPoint>{c.Pixel(0, 0), c.Pixel(10, 5000)}));
}

TEST(ChartSerie, ScaleAndOffsetPlaceTheValue)
{
    SamplingChart c;
    c.time->SetMinMax(0, 100);
    c.serie->SetScale(2);
    c.serie->SetOffset(1000);
    c.serie->AddPoint(0, 100);
    c.serie->AddPoint(50, 100);
    // The stored 100 is drawn at 100 * 2 + 1000 = 1200: the scale is applied first, then the
    // offset.
    const int y = c.value->ValueToPixel(1200);
    ASSERT_NE(y, c.value->ValueToPixel(100));
    for (const QPoint& p : c.serie->BuildPolyline())
        EXPECT_EQ(p.y(), y);
    EXPECT_EQ(c.serie->GetY(0), 100);  // stored unscaled
    c.serie->SetVisible(false);
    EXPECT_TRUE(c.serie->BuildPolyline().empty());
}

TEST(ChartSerie, SavingWritesThePointsUpToTheTimeLimit)
{
    SamplingChart c;
    for (int i = 0; i <= 4; ++i)
        c.serie->AddPoint(i * 10, i);
    struct Case {
        std::optional<double> limit;
        int count;
    } cases[] = {{std::nullopt, 5}, {25, 3}, {40, 4}, {41, 0}, {-1, 0}};
    for (const Case& k : cases) {
        QByteArray bytes;
        {
            CArchive out(&bytes);
            c.serie->Serialize(out, k.limit);
        }
        // A 4-byte count, then two 8-byte doubles for each point.
        ASSERT_EQ(bytes.size(), 4 + 16 * k.count);
        CArchive in(bytes);
        // Starts at a value no case expects, so a count that was not read cannot pass for 0.
        std::int32_t count = -1;
        in >> count;
        EXPECT_EQ(count, k.count);

        SamplingChart loaded;
        // Loading has to replace this point, not add to it, even when the archive holds no points.
        loaded.serie->AddPoint(99, 99);
        CArchive again(bytes);
        loaded.serie->Serialize(again);
        ASSERT_EQ(loaded.serie->GetPointsCount(), size_t(k.count));
        for (int i = 0; i < k.count; ++i)
            EXPECT_EQ(loaded.serie->GetX(size_t(i)), i * 10);
    }
}

TEST(ChartSerie, LoadingABadArchiveThrowsWithoutReadingPastIt)
{
    QByteArray good;
    {
        SamplingChart c;
        c.serie->AddPoint(1, 2);
        c.serie->AddPoint(3, 4);
        CArchive out(&good);
        c.serie->Serialize(out);
    }
    const QByteArray negative = QByteArray::fromHex("ffffffff");
    // Read low byte first, the count is 2147483647 with only two points behind it. At 16 bytes a
    // point that would be about 34 GB, so the count must not be believed before the data has been
    // seen.
    const QByteArray huge = QByteArray::fromHex("ffffff7f") + good.mid(4);
    // The four inputs are a last point cut short by 3 bytes, a count of -1, the huge count, and a
    // single byte where the count needs four.
    for (const QByteArray& bytes : {good.left(good.size() - 3), negative, huge, QByteArray("\x01", 1)}) {
        SamplingChart c;
        CArchive in(bytes);
        EXPECT_THROW(c.serie->Serialize(in), CArchiveException) << bytes.toHex().toStdString();
    }
}

TEST(ChartSerie, PathPointsKeepArrivalOrderAndHitTestFindsTheNearest)
{
    CChart chart;
    auto* h = chart.AttachAxis(std::make_unique<path::CChartCustomAxisX>(), BottomAxis);
    auto* v = chart.AttachAxis(std::make_unique<path::CChartCustomAxisX>(), LeftAxis);
    CChartLineSerie* serie = chart.AddLineSeries();
    // Set before any point is added: the path goes back in x, and ordering by time would turn the
    // square into a different figure.
    serie->SetOrdering(CChartSerieBase::NoOrdering);
    h->SetMinMax(0, 100);
    v->SetMinMax(0, 100);
    chart.SetClientSize(QSize(600, 600));
    // A square walked anticlockwise, then back to the middle.
    for (auto [x, y] : {std::pair{20.0, 20.0}, {80, 20}, {80, 80}, {20, 80}, {50, 50}})
        serie->AddPoint(x, y);
    EXPECT_EQ(Xs(*serie), (std::vector<double>{20, 80, 80, 20, 50}));
    EXPECT_EQ(serie->BuildPolyline().size(), 5u);

    auto at = [&](double x, double y) { return QPoint(h->ValueToPixel(x), v->ValueToPixel(y)); };
    bool onLine = false;
    // The pointer is 2 pixels left and 3 below the corner, about 3.6 pixels away, which still
    // counts as on the point.
    EXPECT_EQ(serie->HitTestPoint(at(80, 80) + QPoint(-2, 3), &onLine), 2);
    EXPECT_TRUE(onLine);
    EXPECT_EQ(serie->HitTestPoint(at(50, 20) + QPoint(0, 2), &onLine), -1);  // on a segment, no point near
    EXPECT_TRUE(onLine);
    // The only segment nearby runs from (20, 80) to (50, 50), and (35, 60) is well over ten pixels
    // from it. The square has no left side, as the path turns to the middle instead.
    EXPECT_EQ(serie->HitTestPoint(at(35, 60), &onLine), -1);
    EXPECT_FALSE(onLine);
    serie->SetVisible(false);
    EXPECT_EQ(serie->HitTestPoint(at(80, 80), &onLine), -1);
}

// Points far outside a zoomed range map to the edge of the pixel clamp (2^22 from the axis start);
// their offsets from the pointer square beyond 32 bits. None of them is near, wherever the pointer
// stands in the plot; a point 65536 pixels away (a square of exactly 2^32) least of all.
TEST(ChartSerie, HitTestsAtTheLimitsOfThePixelClampFindOnlyWhatIsNear)
{
    CChart chart;
    auto* h = chart.AttachAxis(std::make_unique<path::CChartCustomAxisX>(), BottomAxis);
    auto* v = chart.AttachAxis(std::make_unique<path::CChartCustomAxisX>(), LeftAxis);
    h->SetMinMax(0, 10);
    v->SetMinMax(0, 10);
    chart.SetClientSize(QSize(600, 600));
    const tagChartRect plot = chart.PlotRect();
    const double far = 1e12;
    // The value whose pixel lies `pixels` right of (or above) the pointer.
    const auto across = [&](const CChartAxis* axis, int from, int pixels) {
        const int length = axis->GetPixelLength();
        // The offset is counted from the axis start, which is the left end of a horizontal axis
        // but the bottom of a vertical one, where pixel numbers fall as values rise.
        const int offset = axis->IsHorizontal() ? from + pixels - axis->GetStartPixel() : axis->GetStartPixel() - from + pixels;
        // The half pixel aims at the middle of the wanted pixel, so rounding in the mapping back
        // cannot land on its neighbour. With 500 pixels for 0 to 10, an offset of 65536 gives
        // 65536.5 * 10 / 500 = 1310.73.
        return axis->GetMin() + (offset + 0.5) * (axis->GetMax() - axis->GetMin()) / length;
    };
    const QPoint corners[] = {{plot.left, plot.top}, {plot.right, plot.top}, {plot.left, plot.bottom}, {plot.right, plot.bottom},
                              {(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2}};
    struct Case {
        const char* name;
        // Built anew for each pointer position, because the near points and the 2^16 distances are
        // measured from the pointer.
        std::function<std::vector<SChartXYPoint>(QPoint)> points;
        long hit;  // the index found, -1 none
        bool onLine;
    } cases[] = {
        {"the four far corners", [&](QPoint) { return std::vector<SChartXYPoint>{{-far, -far}, {far, -far}, {far, far}, {-far, far}}; }, -1,
         false},
        {"far on either side of a near point",
         [&](QPoint p) {
             return std::vector<SChartXYPoint>{{-far, far}, {h->ScreenToValue(p.x() + 2), v->ScreenToValue(p.y() - 1)}, {far, -far}};
         },
         1, true},
        {"a line from far left to far right through the pointer",
         [&](QPoint p) { return std::vector<SChartXYPoint>{{-far, v->ScreenToValue(p.y())}, {far, v->ScreenToValue(p.y())}}; }, -1, true},
        {"2^16 pixels right of the pointer",
         [&](QPoint p) { return std::vector<SChartXYPoint>{{across(h, p.x(), 65536), v->ScreenToValue(p.y())}}; }, -1, false},
        {"2^16 pixels right of and above the pointer",
         [&](QPoint p) { return std::vector<SChartXYPoint>{{across(h, p.x(), 65536), across(v, p.y(), 65536)}}; }, -1, false},
    };
    for (const Case& c : cases)
        for (const QPoint& at : corners) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << at.x() << "," << at.y());
            CChartLineSerie* serie = chart.AddLineSeries();
            serie->SetOrdering(CChartSerieBase::NoOrdering);
            for (const SChartXYPoint& p : c.points(at))
                serie->AddPoint(p.x, p.y);
            // Starts as the opposite of the expected answer, so the check passes only if the hit
            // test really writes it.
            bool onLine = !c.onLine;
            EXPECT_EQ(serie->HitTestPoint(at, &onLine), c.hit);
            EXPECT_EQ(onLine, c.onLine);
            chart.RemoveSerie(serie->GetSerieId());
        }
}

TEST(ChartSerie, LongSeriesAreWalkedSideBySideIntoTheirOwnCurves)
{
    // Long enough for their walks to run on several threads.
    SamplingChart c;
    CChartLineSerie* other = c.chart.AddLineSeries();
    c.serie->SetColour(QColor(200, 0, 0));
    other->SetColour(QColor(0, 0, 200));
    // Each series keeps one constant value, so a point that ended up in the other's curve would
    // show as a wrong height or colour.
    for (int i = 0; i <= 250000; ++i) {
        c.serie->AddPoint(i, 4000);
        other->AddPoint(i, -4000);
    }
    c.time->SetMinMax(0, 250000);
    const int x = (c.chart.PlotRect().left + c.chart.PlotRect().right) / 2;
    EXPECT_EQ(c.chart.GetImage().pixelColor(x, c.value->ValueToPixel(4000)), QColor(200, 0, 0));
    EXPECT_EQ(c.chart.GetImage().pixelColor(x, c.value->ValueToPixel(-4000)), QColor(0, 0, 200));
    EXPECT_EQ(c.serie->BuildPolyline().front().y(), c.value->ValueToPixel(4000));
    EXPECT_EQ(other->BuildPolyline().front().y(), c.value->ValueToPixel(-4000));
}

TEST(ChartSerie, TheChunkedStoreKeepsItsOrderAcrossChunks)
{
    // Sizes around the chunk boundaries: inserts that shift items into the next chunk, drops
    // that free chunks and start inside one, and a front handed over with the cut inside a chunk
    // or on its edge.
    constexpr size_t kChunk = CPointStore::kChunkItems;
    // The steps run in this order: insert, erase from the front, take from the front. With
    // {kChunk, 0, 0, 1} a full chunk gets an item at its front, so its last item has to move to a
    // new chunk. With {100, 100, 100, 0} the insert is at the very end and only the inserted item
    // survives the erase.
    struct Case {
        size_t size, insertAt, erase, take;
    } cases[] = {{kChunk, 0, 0, 1}, {kChunk - 1, kChunk - 2, 3, kChunk - 5}, {2 * kChunk + 3, kChunk, kChunk + 1, kChunk - 1},
                 {3 * kChunk, 5, 2 * kChunk, 0}, {kChunk + 10, kChunk + 9, 0, kChunk}, {100, 100, 100, 0}};
    for (const Case& k : cases) {
        CPointStore store;
        std::vector<double> want;
        for (size_t i = 0; i < k.size; ++i) {
            store.PushBack({double(i), -double(i)});
            want.push_back(double(i));
        }
        store.Insert(k.insertAt, {-1, 1});
        want.insert(want.begin() + std::ptrdiff_t(k.insertAt), -1);
        store.EraseFront(k.erase);
        want.erase(want.begin(), want.begin() + std::ptrdiff_t(std::min(k.erase, want.size())));
        CPointStore front = store.TakeFront(k.take);
        const size_t took = std::min(k.take, want.size());
        std::vector<double> got, gotFront;
        for (const SChartXYPoint& p : front)
            gotFront.push_back(p.x);
        // Appending to both afterwards must not disturb the other.
        store.PushBack({1e9, 0});
        const SChartXYPoint more[3] = {{2e9, 0}, {3e9, 0}, {4e9, 0}};
        front.Append(more, 3);
        // The end index is exclusive: size() - 1 leaves out the 1e9 just appended, which is
        // checked through back() instead. The pieces arrive in order, each one contiguous.
        store.ForEachPiece(0, store.size() - 1, [&](const SChartXYPoint* p, size_t n) {
            for (size_t i = 0; i < n; ++i)
                got.push_back(p[i].x);
        });
        EXPECT_EQ(gotFront, std::vector<double>(want.begin(), want.begin() + std::ptrdiff_t(took))) << k.size << " " << k.insertAt;
        EXPECT_EQ(got, std::vector<double>(want.begin() + std::ptrdiff_t(took), want.end())) << k.size << " " << k.insertAt;
        EXPECT_EQ(front.back().x, 4e9);
        EXPECT_EQ(store.back().x, 1e9);
    }
}

TEST(ChartSerie, PointsAddedInPiecesStoreAsAddedOneByOne)
{
    const std::vector<SChartXYPoint> points = {{0, 5}, {1, -2}, {1, 7}, {3, 1}, {2, 9}, {2, 4}, {8, 0}, {5, -6}};
    SamplingChart one, pieces;
    for (const SChartXYPoint& p : points)
        one.serie->AddPoint(p.x, p.y);
    pieces.serie->AddPoints(points.data(), 3);
    // The second piece starts at time 3 and then goes back to 2 twice and later to 5, so adding a
    // block has to sort in late points too, with equal times in arrival order.
    pieces.serie->AddPoints(points.data() + 3, points.size() - 3);
    ASSERT_EQ(pieces.serie->GetPointsCount(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(pieces.serie->GetX(i), one.serie->GetX(i)) << i;
        EXPECT_EQ(pieces.serie->GetY(i), one.serie->GetY(i)) << i;
    }
    double a[4], b[4];
    ASSERT_TRUE(one.serie->GetStoredExtents(a[0], a[1], a[2], a[3]));
    ASSERT_TRUE(pieces.serie->GetStoredExtents(b[0], b[1], b[2], b[3]));
    EXPECT_EQ(std::vector<double>(a, a + 4), std::vector<double>(b, b + 4));
    // In the order smallest and largest time, then smallest and largest value.
    EXPECT_EQ(std::vector<double>(a, a + 4), (std::vector<double>{0, 8, -6, 9}));
    // Dropping the front leaves the extents of what stays.
    CPointStore taken = pieces.serie->TakeFirstPoints(6);
    EXPECT_EQ(taken.size(), 6u);
    ASSERT_TRUE(pieces.serie->GetStoredExtents(b[0], b[1], b[2], b[3]));
    // The sorted times are 0, 1, 1, 2, 2, 3, 5, 8, so taking six leaves (5, -6) and (8, 0). The
    // largest value falls from 9 to 0, which only a fresh look at the remaining points can tell.
    EXPECT_EQ(std::vector<double>(b, b + 4), (std::vector<double>{5, 8, -6, 0}));
}

TEST(ChartSerie, AppendedPointsAddedToTheImageDrawAsTheWholeChartDoes)
{
    // Blocks appended and drawn onto the image as they come end as the same image as the whole
    // chart drawn at once; a drop from the front draws the chart whole again.
    SamplingChart live, whole;
    for (SamplingChart* c : {&live, &whole}) {
        c->serie->SetWidth(2);
        c->serie->SetColour(QColor(200, 0, 0));
        c->time->SetMinMax(0, 1000);
    }
    auto value = [](int i) { return 3000.0 * std::sin(i * 0.05) + (i % 7) * 300; };
    (void)live.chart.GetImage();
    // Drawing after each block of 90 points makes ten partial drawings, so nine joins between
    // blocks have to come out as in one continuous line.
    for (int block = 0; block < 10; ++block) {
        for (int i = block * 90; i < (block + 1) * 90; ++i)
            live.serie->AddPoint(i, value(i));
        live.chart.OnPointsAppended();
        (void)live.chart.GetImage();
    }
    for (int i = 0; i < 900; ++i)
        whole.serie->AddPoint(i, value(i));
    whole.chart.RebuildImage();
    // Compares every pixel, so a join that is missing, doubled or thicker shows up.
    EXPECT_EQ(live.chart.GetImage(), whole.chart.GetImage());

    live.serie->RemoveFirstPoints(450);
    whole.serie->RemoveFirstPoints(450);
    live.chart.OnPointsAppended();
    whole.chart.RebuildImage();
    EXPECT_EQ(live.chart.GetImage(), whole.chart.GetImage());
}

TEST(ChartSerie, AGapLiftsThePenWholeOrAppendedAndGoesWithThePointsBeforeIt)
{
    // Two pieces recorded apart: the polyline lifts the pen between them, the image shows no
    // line across the gap, and drawing the second piece as it comes gives the same image.
    SamplingChart live, whole;
    for (SamplingChart* c : {&live, &whole}) {
        c->serie->SetWidth(2);
        c->serie->SetColour(QColor(200, 0, 0));
        c->time->SetMinMax(0, 1000);
        for (int i = 0; i <= 30; ++i)
            c->serie->AddPoint(i * 10, 1000);
    }
    (void)live.chart.GetImage();
    for (SamplingChart* c : {&live, &whole}) {
        // The gap is given the time of the first point after the pause and is added before that
        // point.
        c->serie->AddGap(700);
        for (int i = 70; i <= 90; ++i)
            c->serie->AddPoint(i * 10, 5000);
    }
    live.chart.OnPointsAppended();
    whole.chart.RebuildImage();
    const std::vector<QPoint>& line = whole.serie->BuildPolyline();
    const auto pen = std::find(line.begin(), line.end(), kPenUp);
    ASSERT_NE(pen, line.end());
    // The pen is lifted exactly between the last point of the first piece and the first point of
    // the second, with no extra vertex on either side.
    EXPECT_EQ(*(pen - 1), whole.Pixel(300, 1000));
    EXPECT_EQ(*(pen + 1), whole.Pixel(700, 5000));
    EXPECT_EQ(std::count(line.begin(), line.end(), kPenUp), 1);
    const QImage image = whole.chart.GetImage();
    // Three pixels are left out at each end because the 2-pixel pen spreads beyond the end points.
    // In between, the full image height is searched for the line's colour.
    for (int x = whole.time->ValueToPixel(300) + 3; x < whole.time->ValueToPixel(700) - 3; ++x)
        for (int y = 0; y < image.height(); ++y)
            ASSERT_NE(QColor(image.pixel(x, y)), QColor(200, 0, 0)) << x << "," << y;
    EXPECT_EQ(live.chart.GetImage(), whole.chart.GetImage());

    // Dropping the points before the gap drops the gap; clearing drops them all.
    whole.serie->RemovePointsUpTo(300);
    // All 31 points of the first piece are gone, so the gap has nothing left to separate and must
    // not leave a pen lift at the start of the line.
    EXPECT_TRUE(whole.serie->GetGaps().empty());
    const std::vector<QPoint> after = whole.serie->BuildPolyline();
    EXPECT_EQ(std::count(after.begin(), after.end(), kPenUp), 0);
    // No point follows this gap; clearing has to remove it as well as the one at 700.
    live.serie->AddGap(2000);
    live.serie->ClearPoints();
    EXPECT_TRUE(live.serie->GetGaps().empty());
}
