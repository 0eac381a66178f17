// The monitor programs' data: a sample file of six channels of 1 200 000 points saved and
// loaded; one block of 2 000 records of six channels converted and added to the chart (the
// work of every block handed over while sampling); the automatic range of the path monitor
// over a track of 7 200 000 items.
#include "platform/chart/chart.h"
#include "platform/chart/chartserie.h"
#include "tools/monitorcore/monitorlink.h"
#include "tools/monitorcore/sequencemodel.h"
#include "tools/monitorcore/trackmodel.h"
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// A controller that is never asked: the benchmarks hand blocks in directly.
class CIdleLink : public IOscilloLink {
public:
    long SetData(int, tagOscilloSetting* s) override
    {
        s->wGranted = 8;
        return 1;
    }
    long GetData(tagOscilloData*) override { return 1; }
    long WriteElem(CSoftAddrMap*) override { return 1; }
    void SetInterface(EnumInterfaceType) override {}
    void SetConfig(const tagSerialInfo&) override {}
};

struct SequenceBench {
    QTemporaryDir dir;
    CIdleLink link;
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

void BM_FitRangeOfALongTrack(benchmark::State& state)
{
    QTemporaryDir dir;
    CIdleLink link;
    chart::CChart chart;
    chart.SetClientSize(QSize(1600, 800));
    CTrackModel model(link, chart, dir.path() + "/");
    for (std::uint32_t i = 0; i < CTrackModel::kTrackBound - 1; ++i)
        model.AddTrackItem({i, std::cos(i * 1e-4) * i, std::sin(i * 1e-4) * i, 0});
    model.m_equalScale = true;
    for (auto _ : state)
        model.FitRange(false);
    state.counters["items"] = double(model.Track().size());
}
BENCHMARK(BM_FitRangeOfALongTrack)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
