// The chart view's paint at the size of large charts: one screen of a 1 000-step chart (scrolled
// to its middle) against the only screen of a 10-step chart, both screens full of elements
// ("ratio": the large over the small, goal: at most 1.2: only what meets the screen is drawn).
#include "bench/guimain.h"
#include "editors/sfc/sfcdocs.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

SFCElemPtr BenchElem(int type, std::uint32_t row, std::uint32_t col, const QString& text)
{
    const tagCoordinate cell(row, col);
    return CSFCElemBase::CreateElem(type, &cell, &text);
}

// Each step: four parallel branches of a step and its transition, joined by branch lines.
void FillChart(CSFCDoc& doc, int steps)
{
    CSFCElemList list;
    for (int s = 0; s < steps; ++s) {
        const std::uint32_t row = std::uint32_t(s) * 2;
        for (std::uint32_t b = 0; b < 4; ++b) {
            list.push_back(BenchElem(CSFCElemBase::emStep, row, b * 2, QStringLiteral("S%1").arg(20 + s * 4 + int(b))));
            list.push_back(BenchElem(CSFCElemBase::emTransition, row + 1, b * 2, QString()));
            list.push_back(CSFCElemBase::CreateLine(tagCoordinate(row, b * 2 + 1), 0, 0, 1, b < 3, 1));
        }
    }
    doc.PlaceElements(&list);
}

struct ViewSetup {
    CSFCDoc doc;
    CSFCView view;
    QImage image;
    explicit ViewSetup(int steps)
    {
        FillChart(doc, steps);
        view.SetDocument(&doc);
        view.resize(1280, 460);
        view.OnInitialUpdate();
        // The middle of the chart (the top of a short one).
        view.ScrollToPosition(0, view.GetTotalHeight() / 2);
        image = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
    }
    void Paint()
    {
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
};

void BM_PaintOneScreen(benchmark::State& state)
{
    ViewSetup setup(int(state.range(0)));
    for (auto _ : state)
        setup.Paint();
}
BENCHMARK(BM_PaintOneScreen)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Both charts painted in alternation, the median of each: the ratio of the large over the small.
void BM_PaintRatio(benchmark::State& state)
{
    ViewSetup small(10), large(1000);
    std::vector<double> a, b;
    QElapsedTimer t;
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            t.start();
            small.Paint();
            a.push_back(double(t.nsecsElapsed()));
            t.start();
            large.Paint();
            b.push_back(double(t.nsecsElapsed()));
        }
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    const double ma = a[a.size() / 2], mb = b[b.size() / 2];
    state.counters["us_10_steps"] = ma / 1000.0;
    state.counters["us_1000_steps"] = mb / 1000.0;
    state.counters["ratio"] = ma > 0 ? mb / ma : 0;
}
BENCHMARK(BM_PaintRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return g_RunWidgetBenchmarks(argc, argv);
}
