// The path monitor's track: the automatic range of a track of 7 200 000 items; one block of
// 2 000 items added (converted, stored, ranged and drawn onto the image) in turn to a track of
// 100 000 items and to one near its bound of 7 200 000 (goal: the range part under 1 ms, and the
// large within 1.2 of the small).
#include "bench/guimain.h"
#include "bench/idleoscillo.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartserie.h"
#include "tools/monitorcore/trackmodel.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// A spiral, so that every block widens the range a little.
tagTrackItem Item(std::uint32_t i)
{
    return {i, std::cos(i * 1e-4) * i * 1e-3, std::sin(i * 1e-4) * i * 1e-3, double(i % 1000)};
}

struct TrackBench {
    QTemporaryDir dir;
    CIdleOscilloLink link;
    chart::CChart chart;
    CTrackModel model{link, chart, dir.path() + "/"};
    std::uint32_t next = 0;
    explicit TrackBench(std::uint32_t items)
    {
        chart.SetClientSize(QSize(1600, 800));
        for (; next < items; ++next)
            model.AddTrackItem(Item(next));
        model.FitRange(false);
        (void)chart.GetImage();
    }
    tagOscilloData Block()
    {
        tagOscilloData block;
        block.arrType = {emGCMDataDInt, emGCMDataDInt, emGCMDataDInt};
        block.arrVal.resize(2000);
        for (auto& rec : block.arrVal) {
            const tagTrackItem t = Item(next++);
            rec.nCount = t.count;
            rec.arrValue = {std::uint32_t(std::int32_t(t.x)), std::uint32_t(std::int32_t(t.y)), std::uint32_t(std::int32_t(t.z))};
        }
        return block;
    }
};

void BM_FitRangeOfALongTrack(benchmark::State& state)
{
    TrackBench b(CTrackModel::kTrackBound - 1);
    b.model.m_equalScale = true;
    for (auto _ : state)
        b.model.FitRange(false);
    state.counters["items"] = double(b.model.Track().size());
}
BENCHMARK(BM_FitRangeOfALongTrack)->Unit(benchmark::kMillisecond);

// 150 blocks to each track (the large one ends below the bound, so no halving falls inside).
void BM_TrackBlockRatio(benchmark::State& state)
{
    TrackBench small(100000), large(CTrackModel::kTrackBound - 160 * 2000);
    double tSmall = 0, tLarge = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        tagOscilloData a = small.Block(), b = large.Block();
        t.start();
        small.model.ConsumeBlock(a);
        benchmark::DoNotOptimize(small.chart.GetImage().constBits());
        tSmall += double(t.nsecsElapsed());
        t.start();
        large.model.ConsumeBlock(b);
        benchmark::DoNotOptimize(large.chart.GetImage().constBits());
        tLarge += double(t.nsecsElapsed());
    }
    const double n = double(state.iterations());
    state.counters["ms_at_100k"] = tSmall / n / 1e6;
    state.counters["ms_at_7200k"] = tLarge / n / 1e6;
    state.counters["ratio"] = tSmall > 0 ? tLarge / tSmall : 0;
}
BENCHMARK(BM_TrackBlockRatio)->Unit(benchmark::kMillisecond)->Iterations(150);

}  // namespace

int main(int argc, char** argv) { return g_RunWidgetBenchmarks(argc, argv); }
