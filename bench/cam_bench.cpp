// The cam preview with the largest table: 361 points of quintic segments sampled (21 samples
// for each short segment, 7 560 in all) and painted into the editor's frame, as on every mouse move
// of a drag. Goal: under 16 ms for samples and paint together.
#include "config/cam/campreview.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {
CamLines LargestCamTable()
{
    CamLines pts;
    for (int i = 0; i < nMaxCamPoints; ++i)
        pts.push_back({i * 10.0, 500 * std::sin(i * 0.05), 0.0, 0.0, std::uint8_t(i ? emCamCurve : emCamLine)});
    return pts;
}

void BM_CamSamples(benchmark::State& state)
{
    const CamLines pts = LargestCamTable();
    CamLines samples;
    tagCamExtremes ext;
    for (auto _ : state) {
        g_CalcCamSamples(pts, 3600, samples, ext);
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["samples"] = double(samples.size());
}
BENCHMARK(BM_CamSamples)->Unit(benchmark::kMillisecond);

void BM_CamPreviewPaint(benchmark::State& state)
{
    const CamLines pts = LargestCamTable();
    QImage image(640, 480, QImage::Format_RGB32);
    tagCamPreviewInput in;
    in.points = &pts;
    in.dMasterLength = 3600;
    in.position = {-600, 600};
    in.dLabelSpan = 3600;
    for (auto _ : state) {
        const CCamPlotGeometry g = g_PaintCamPreview(image, in);
        benchmark::DoNotOptimize(g.dLeft);
    }
}
BENCHMARK(BM_CamPreviewPaint)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
