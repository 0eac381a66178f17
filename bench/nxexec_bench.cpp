// The simulator's scan: one tick of a controller in RUN (SM0 on) whose program has 10 000 steps
// mixing contacts and coils, comparisons, moves, arithmetic, timers, counters and a block move,
// as a compiled project would hold it. A tick is the controller's whole work: the status
// registers and clock, the forces, the program, the scan time. Reported per tick, with steps
// and instructions per second and the tick's share of the 10 ms scan period (of_period).
#include "bench/coremain.h"
#include "bench/mixedprogram.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/tavrin/protocol.h"
#include "platform/core/paths.h"
#include "sim/controller/nxcontroller.h"
#include "sim/memory/nxmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <benchmark/benchmark.h>
#include <map>

namespace {

void BM_ScanOfAMixedProgram(benchmark::State& state)
{
    std::uint32_t steps = 0, instructions = 0;
    const QByteArray ucd = g_BenchMixedProgram(static_cast<std::uint32_t>(state.range(0)), steps, instructions);
    // Programs are checked against the model's descriptions of the built configuration folder.
    g_SetProgramFolder(QStringLiteral(QUILLET_BIN_DIR));
    CNxController ctl(*g_FindNxModel(QStringLiteral("NX40")));
    ctl.SetSimTime(true);
    ctl.StoreFiles({{QStringLiteral("PLCAPP.UCD"), ucd}});
    if (!ctl.HasProgram() || ctl.StartRun() != tavrin::kResOk) {
        state.SkipWithError("the program does not run");
        return;
    }
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        ctl.Tick();
        if (ctl.RunError()) {
            state.SkipWithError("run error");
            return;
        }
    }
    const double tickMs = double(t.nsecsElapsed()) / 1e6 / double(state.iterations());
    state.counters["steps"] = steps;
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["of_period"] = tickMs / 10.0;
}
BENCHMARK(BM_ScanOfAMixedProgram)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return g_RunCoreBenchmarks(argc, argv); }
