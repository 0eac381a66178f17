// The sampling monitor's data: a sample file of six channels of 1 200 000 points saved and
// loaded (goal: under 1 s each); one block of 2 000 records of six channels converted and added
// to the chart (the work of every block handed over while sampling), from an empty recording and
// in turn at 100 000 and at 7 200 000 points held (goal: under 2 ms, and the large within 1.2 of
// the small), alone and with the drawing of the frame that shows it; the CSV export.
#include "bench/guimain.h"
#include "bench/idleoscillo.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartserie.h"
#include "tools/monitorcore/sequencemodel.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

struct SequenceBench {
    QTemporaryDir dir;
    CIdleOscilloLink link;
    chart::CChart chart;
    CSequenceModel model{link, chart, dir.path() + "/"};
    explicit SequenceBench(size_t points)
    {
        chart.SetClientSize(QSize(1600, 800));
        for (int c = 0; c < 6; ++c)
            model.AddChannel(tagOscilloElem{QStringLiteral("D%1").arg(c), 0, emGCMDataInt, 0});
        model.m_maxCache = 7200000;
        model.OnRun();  // grants 1 ms
        model.OnRun();
        for (int c = 0; c < 6; ++c)
            for (size_t i = 0; i < points; ++i)
                model.Serie(c)->AddPoint(double(i), 1000 * std::sin(double(i) * 0.001 * (c + 1)));
    }
};

void BM_SaveSixChannels(benchmark::State& state)
{
    SequenceBench b(1200000);
    const QString path = b.dir.filePath("Sequence.data");
    for (auto _ : state)
        benchmark::DoNotOptimize(b.model.SaveSettings(path));
}
BENCHMARK(BM_SaveSixChannels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadSixChannels(benchmark::State& state)
{
    SequenceBench b(1200000);
    const QString path = b.dir.filePath("Sequence.data");
    b.model.SaveSettings(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.model.LoadSettings(path));
    state.counters["points"] = double(b.model.Serie(5)->GetPointsCount());
}
BENCHMARK(BM_LoadSixChannels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConsumeBlock(benchmark::State& state)
{
    SequenceBench b(0);
    tagOscilloData block;
    block.arrType = {emGCMDataInt, emGCMDataInt, emGCMDataInt, emGCMDataDInt, emGCMDataReal, emGCMDataBool};
    std::uint32_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        block.arrVal.resize(2000);
        for (auto& rec : block.arrVal) {
            rec.nCount = count++;
            rec.arrValue = {count % 1000, count % 77, count % 5, count, 0x3F800000, count & 1};
        }
        // Keep the stores at a steady size, as the cache limit does over a long run.
        if (b.model.Serie(0)->GetPointsCount() > 3000000)
            for (int c = 0; c < 6; ++c)
                b.model.Serie(c)->ClearPoints();
        state.ResumeTiming();
        b.model.ConsumeBlock(block);
    }
}
BENCHMARK(BM_ConsumeBlock)->Unit(benchmark::kMicrosecond);

// Blocks of 2 000 records to a recording of six channels that holds 100 000 points and to one
// that holds 7 200 000, in turn; with `frame` each block is followed by the drawing of the window's
// next frame (the image brought up to date), timed with it.
void BlockRatio(benchmark::State& state, bool frame)
{
    SequenceBench small(100000 / 6), large(7200000 / 6);
    tagOscilloData block;
    block.arrType = {emGCMDataInt, emGCMDataInt, emGCMDataInt, emGCMDataDInt, emGCMDataReal, emGCMDataBool};
    std::uint32_t count = 0;
    auto fill = [&](std::uint32_t base) {
        block.arrVal.resize(2000);
        for (auto& rec : block.arrVal) {
            rec.nCount = base + count++;
            rec.arrValue = {count % 1000, count % 77, count % 5, count, 0x3F800000, count & 1};
        }
    };
    double tSmall = 0, tLarge = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        fill(7200000 / 6);
        t.start();
        small.model.ConsumeBlock(block);
        if (frame)
            benchmark::DoNotOptimize(small.chart.GetImage().constBits());
        tSmall += double(t.nsecsElapsed());
        t.start();
        large.model.ConsumeBlock(block);
        if (frame)
            benchmark::DoNotOptimize(large.chart.GetImage().constBits());
        tLarge += double(t.nsecsElapsed());
    }
    const double n = double(state.iterations());
    state.counters["ms_at_100k"] = tSmall / n / 1e6;
    state.counters["ms_at_7200k"] = tLarge / n / 1e6;
    state.counters["of_limit"] = tLarge / n / 1e6 / 2.0;
    state.counters["ratio"] = tSmall > 0 ? tLarge / tSmall : 0;
}

void BM_ConsumeBlockRatio(benchmark::State& state) { BlockRatio(state, false); }
BENCHMARK(BM_ConsumeBlockRatio)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ConsumeBlockAndFrameRatio(benchmark::State& state) { BlockRatio(state, true); }
BENCHMARK(BM_ConsumeBlockAndFrameRatio)->Unit(benchmark::kMillisecond)->Iterations(300);

// Six channels of 200 000 points written as CSV.
void BM_ExportCsvSixChannels(benchmark::State& state)
{
    SequenceBench b(200000);
    const QString path = b.dir.filePath("Sequence.csv");
    for (auto _ : state)
        benchmark::DoNotOptimize(b.model.ExportCsv(path));
}
BENCHMARK(BM_ExportCsvSixChannels)->Unit(benchmark::kMillisecond)->Iterations(3);

}

int main(int argc, char** argv) { return g_RunWidgetBenchmarks(argc, argv); }
