// The monitor chart with long recordings: six channels of 3 600 000 samples each drawn over
// their whole range into a 1920 x 1080 image; blocks of 2 000 samples appended to each channel
// as the sampling monitor does (steady, and while the stores grow from empty); a lookup of a
// time among 7 200 000 points.
#include "platform/chart/chart.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/samplingaxes.h"
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr size_t kChannels = 6;
constexpr size_t kPoints = 3600000;
constexpr size_t kBlock = 2000;

// Slow waves with a fast ripple, so that every pixel column holds a spread of values; taken
// from a table, so that making the samples costs next to nothing beside adding them.
constexpr size_t kWave = 1 << 16;

double Sample(size_t channel, size_t i)
{
    static const std::vector<std::vector<double>> waves = [] {
        std::vector<std::vector<double>> w(kChannels, std::vector<double>(kWave));
        for (size_t c = 0; c < kChannels; ++c)
            for (size_t k = 0; k < kWave; ++k)
                w[c][k] =
                    6000 * std::sin(double(k) * 2 * M_PI / kWave * double(c + 1)) + 1500 * std::sin(double(k) * 0.37 + double(c));
        return w;
    }();
    return waves[channel][i % kWave];
}

struct SamplingChart {
    chart::CChart chart;
    chart::sampling::CChartCustomAxisX* time;
    chart::sampling::CChartCustomAxisY* value;
    std::vector<chart::CChartLineSerie*> series;

    SamplingChart()
    {
        time = chart.AttachAxis(std::make_unique<chart::sampling::CChartCustomAxisX>(), chart::BottomAxis);
        time->GetTitle()->SetText(QStringLiteral("Timeline(ms)"));
        value = chart.AttachAxis(std::make_unique<chart::sampling::CChartCustomAxisY>(), chart::LeftAxis);
        chart.SetDivisionGrid(true);
        for (size_t c = 0; c < kChannels; ++c) {
            chart::CChartLineSerie* s = chart.AddLineSeries();
            s->SetChannelNumber(int(c));
            s->SetLevelMarkerShown(true);
            s->SetWidth(2);
            s->SetOffset(-7500.0 + 3000.0 * double(c));
            s->SetScale(0.3);
            series.push_back(s);
        }
    }
    void Append(size_t from, size_t count)
    {
        for (size_t c = 0; c < kChannels; ++c)
            for (size_t i = from; i < from + count; ++i)
                series[c]->AddPoint(double(i), Sample(c, i));
    }
};

void BM_ChartRebuildSixLongSeries(benchmark::State& state)
{
    SamplingChart c;
    c.Append(0, kPoints);
    c.time->SetMinMax(0, double(kPoints));
    c.chart.SetClientSize(QSize(1920, 1080));
    for (auto _ : state) {
        c.chart.RebuildImage();
        benchmark::DoNotOptimize(c.chart.GetImage().constBits());
    }
    state.counters["points"] = double(kChannels * kPoints);
}
BENCHMARK(BM_ChartRebuildSixLongSeries)->Unit(benchmark::kMillisecond);

// Appending to six full stores; the oldest points are dropped (untimed) as the monitor's cache
// limit does, so the stores stay at about 3 600 000 points.
void BM_ChartAddBlockToSixSeries(benchmark::State& state)
{
    SamplingChart c;
    c.Append(0, kPoints);
    size_t next = kPoints;
    for (auto _ : state) {
        c.Append(next, kBlock);
        next += kBlock;
        if (c.series[0]->GetPointsCount() > kPoints + 100 * kBlock) {
            state.PauseTiming();
            for (chart::CChartLineSerie* s : c.series)
                s->RemovePointsUpTo(s->GetX(100 * kBlock - 1));
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ChartAddBlockToSixSeries)->Unit(benchmark::kMicrosecond);

// The same blocks while the six stores grow from empty to 3 600 000 points, store growth
// included: the time is per block.
void BM_ChartFillSixSeriesByBlocks(benchmark::State& state)
{
    for (auto _ : state) {
        auto c = std::make_unique<SamplingChart>();
        for (size_t from = 0; from < kPoints; from += kBlock)
            c->Append(from, kBlock);
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    // Seconds per block of 2 000 points to each of the six series.
    state.counters["per_block"] =
        benchmark::Counter(double(kPoints / kBlock), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChartFillSixSeriesByBlocks)->Unit(benchmark::kMillisecond);

void BM_ChartFindIndex(benchmark::State& state)
{
    chart::CChart chart;
    chart.AttachAxis(std::make_unique<chart::sampling::CChartCustomAxisX>(), chart::BottomAxis);
    chart::CChartLineSerie* s = chart.AddLineSeries();
    const size_t n = 2 * kPoints;
    for (size_t i = 0; i < n; ++i)
        s->AddPoint(double(i) * 0.125, 0);
    size_t index = 0;
    std::uint64_t x = 88172645463325252ull;
    for (auto _ : state) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        benchmark::DoNotOptimize(s->FindIndex(double(x % n) * 0.125 + 0.06, index));
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_ChartFindIndex)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
