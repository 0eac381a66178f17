// The temperature-module wizard's curve page redrawn over a long recording: 8 channels ×
// 100 000 monitor samples, zoomed in to 5 samples a division (smoothed curves), scrolled to the
// newest samples, the plot at 938 × 595 (goal: under 16 ms a redraw, "of_limit" under 1). Once
// with the measured values only (/0, the page's default), once with the control outputs too
// (/1), and once without curves (/2: the grid and the labels alone).
#include "bench/guimain.h"
#include "plugins/qel/wizard/curvepage.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

void FillRecording(qel::CVarnConfigData& r, int n)
{
    r.nType = 8;
    r.samples.reserve(n);
    for (int s = 0; s < n; ++s) {
        qel::TESTDATA d;
        d.dTime = 46000.0 + s / 86400.0;
        for (int ch = 0; ch < 8; ++ch) {
            const double pv = 450 + 60 * ch + 40 * std::sin(s / (9.0 + ch)) + (s * 7 + ch * 13) % 11;
            d.pv[std::size_t(ch)] = std::int16_t(pv);
            d.mv[std::size_t(ch)] = std::int16_t(300 + 200 * std::cos(s / (11.0 + ch)));
        }
        r.samples.push_back(d);
    }
}

void BM_CurvePageRedraw(benchmark::State& state)
{
    qel::CVarnConfigData r;
    FillRecording(r, 100000);
    qel::CCurvePage page;
    page.resize(960, 700);
    page.show();
    QApplication::processEvents();
    qel::CCurveModel& m = page.Model();
    m.ZoomInX();
    m.ZoomInX();  // x step 5
    page.SetStation(&r);
    m.SetOffsets(99999 - 5 * 10, 0);  // the newest sample on the right edge
    for (int ch = 0; ch < 8; ++ch) {
        if (state.range(0) == 1)
            m.ToggleDuty(ch);
        if (state.range(0) == 2)
            m.ToggleTemp(ch);
    }
    QWidget* surface = page.Surface();
    QImage image(surface->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        surface->render(&image);
        benchmark::DoNotOptimize(image.bits());
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    state.counters["ms_median"] = median;
    state.counters["of_limit"] = median / 16.0;
    state.counters["plot_w"] = surface->width();
    state.counters["plot_h"] = surface->height();
}
BENCHMARK(BM_CurvePageRedraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return g_RunWidgetBenchmarks(argc, argv);
}
