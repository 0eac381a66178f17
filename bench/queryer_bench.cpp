// The query library on the largest model: creating the queryers of NX60 from its library, and
// the element check that the tables and editors run for every cell they validate.
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// Times two things: building and releasing a pair of queryers, and element checks on a hardware
// queryer created once outside the timed loop. Both take the library path from Nx60Path, which
// sets the program folder before asking for the configuration path. After a successful creation,
// each benchmark gives back both interfaces with Release.
QString Nx60Path()
{
    g_SetProgramFolder(QStringLiteral(QUILLET_BIN_DIR));
    return g_fGetConfigPath() + QStringLiteral("/NX60.so");
}

void BM_CreateNx60Queryers(benchmark::State& state)
{
    const QString path = Nx60Path();
    for (auto _ : state) {
        IHardwareQueryer* hw = nullptr;
        IInstructionQueryer* ins = nullptr;
        // Built inside the loop, so each pass times the creater's lifetime and both releases as
        // well as the creation.
        IQueryerCreater creater(2052);
        if (!creater.CreateGCMQueryer(path, hw, ins)) {
            state.SkipWithError("NX60 library not built");
            break;
        }
        hw->Release();
        ins->Release();
    }
}
BENCHMARK(BM_CreateNx60Queryers)->Unit(benchmark::kMillisecond);

void BM_IsElemIndexValid100k(benchmark::State& state)
{
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
    IQueryerCreater creater(2052);
    if (!creater.CreateGCMQueryer(Nx60Path(), hw, ins)) {
        state.SkipWithError("NX60 library not built");
        return;
    }
    const QString letters[] = {QStringLiteral("D"), QStringLiteral("M"), QStringLiteral("X"), QStringLiteral("R"),
                               QStringLiteral("W"), QStringLiteral("SD")};
    for (auto _ : state) {
        int valid = 0;
        // Letter and index cycle separately: i = 0 checks D0, i = 40000 checks W0 and i = 80000
        // checks X0.
        for (int i = 0; i < 100000; ++i)
            valid += hw->IsElemIndexValid(letters[i % 6], i % 40000);
        benchmark::DoNotOptimize(valid);
    }
    // Counts single checks, so the reported rate is per element.
    state.SetItemsProcessed(state.iterations() * 100000);
    hw->Release();
    ins->Release();
}
BENCHMARK(BM_IsElemIndexValid100k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
