// The EtherCAT device library: indexing a folder of 1 000 generated slave descriptions from a
// cold cache (goal: under 1 s), and finding and loading the descriptions of 64 configured slaves
// against a warm index, as a project load does (goal: under 50 ms).
#include "bench/esibench.h"
#include "extlib/fieldbus/esilookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using esibench::Folder;

// The first index of the process, the one a user meets when the dialog first opens: its code
// and the reader's tables are cold too, which the repeated runs below no longer show. One
// iteration, before any other benchmark of this program touches the library.
void BM_IndexColdLibraryFirst(benchmark::State& state)
{
    const QString folder = Folder().path();
    for (auto _ : state) {
        CEsiLibrary::ClearCache();
        CEsiLibrary lib({folder}, 1033);
        benchmark::DoNotOptimize(lib.Files().size());
    }
}
BENCHMARK(BM_IndexColdLibraryFirst)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IndexColdLibrary(benchmark::State& state)
{
    const QString folder = Folder().path();
    for (auto _ : state) {
        CEsiLibrary::ClearCache();
        CEsiLibrary lib({folder}, 1033);
        benchmark::DoNotOptimize(lib.Files().size());
    }
}
BENCHMARK(BM_IndexColdLibrary)->Unit(benchmark::kMillisecond);

void BM_LoadSixtyFourSlavesWarm(benchmark::State& state)
{
    const QString folder = Folder().path();
    CEsiLibrary::ClearCache();
    CEsiLibrary(QStringList{folder}, 1033);
    std::vector<tagEtherCATSlave> slaves(64);
    for (int i = 0; i < 64; ++i) {
        slaves[size_t(i)].m_dwVendorId = 0xAB1;
        slaves[size_t(i)].m_dwProductCode = std::uint32_t(i * 15);
    }
    for (auto _ : state) {
        // A project load: the index is refreshed once, then every slave finds and loads its file.
        CEsiLibrary lib({folder}, 1033);
        for (auto& s : slaves) {
            tagEtherCATCfg desc;
            benchmark::DoNotOptimize(g_LoadSlaveDescription(desc, s, lib));
            g_MergeSlavePdos(desc, s);
        }
    }
}
BENCHMARK(BM_LoadSixtyFourSlavesWarm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
