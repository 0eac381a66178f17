// A monitor table of 10 000 rows against one of 100: opening (filling the grid from the data),
// scrolling to the end and repainting one screen. The repaint should cost the same for both, as
// only the visible rows are laid out and painted.
#include "extlib/gorlen/projtables.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/flexgridpaint.h"
#include "tables/elemmongrid.h"
#include "tables/tableenv.h"
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {
struct Table {
    CTableEnv env;
    CElemMonData data;
    CFlexGridModel grid;
    std::unique_ptr<CElemMonGrid> mon;
    explicit Table(int rows)
    {
        for (int i = 0; i < rows; ++i)
            data.GetElemMonArray()->AddElem(QStringLiteral("D%1").arg(i), 4);
        mon = std::make_unique<CElemMonGrid>(grid, env, data);
        mon->InitialUpdate();
    }
};

void Paint(const CFlexGridModel& grid, QImage& img)
{
    img.fill(Qt::white);
    QPainter p(&img);
    tagFlexGridLook look;
    look.font = QApplication::font();
    look.palette = QApplication::palette();
    CFlexGridLayout layout(grid, img.width(), img.height(), 22, 80);
    g_PaintFlexGrid(p, grid, layout, look, img.rect());
}

void BM_OpenMonitorTable(benchmark::State& state)
{
    for (auto _ : state) {
        Table t(int(state.range(0)));
        benchmark::DoNotOptimize(t.grid.Rows());
    }
}
BENCHMARK(BM_OpenMonitorTable)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ScrollToEndAndRepaint(benchmark::State& state)
{
    Table t(int(state.range(0)));
    QImage img(800, 600, QImage::Format_ARGB32);
    t.grid.SetVisibleRowCount(26);
    for (auto _ : state) {
        t.grid.SetTopRow(t.grid.Rows() - 26);
        Paint(t.grid, img);
        t.grid.SetTopRow(1);
        Paint(t.grid, img);
    }
}
BENCHMARK(BM_ScrollToEndAndRepaint)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
