// The controller link: one watch cycle of 100 and 1000 elements over TCP loopback and over a
// pty paced like a 115200-baud line, and the time of a 1 MB download. Elements per second are
// reported beside what the link's byte rate allows for the same cycle.
#include "bench/benchlink.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/protocol.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {
constexpr int kSerialBaud = 115200;

CBenchSim& Sim()
{
    static CBenchSim sim("NX60");
    return sim;
}

// Bytes one watch read moves: request frame, answer frame with one status byte and one value
// per element, and the (empty) list of forced elements.
double CycleBytes(int n)
{
    const double frame = tavrin::kHeaderSize + tavrin::kCrcSize;
    return frame + frame + 2 + 5.0 * n + 2;
}

void WatchCycle(benchmark::State& state, bool serial)
{
    serial ? Sim().UsePty(kSerialBaud) : Sim().UseTcp();
    const int n = static_cast<int>(state.range(0));
    CMonitElemBuffer buf;
    CSoftAddrMap map;
    for (int i = 0; i < n; ++i) {
        tagSoftAddr r;
        r.strAddr = i % 2 ? QStringLiteral("D%1").arg(i * 7) : QStringLiteral("M%1").arg(i * 3);
        r.nDataType = i % 2 ? emGCMDataInt : emGCMDataBool;
        map.AddElem(r);
    }
    buf.WriteMonitBuf(&map, 0);
    if (CCommunicater::WriteWatchElem(0, 0, &buf, 0, emExecuteBlock, emCommandLevelBackground) != 1) {
        state.SkipWithError("controller not reachable");
        return;
    }
    for (auto _ : state) {
        if (CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelBackground) != 1) {
            state.SkipWithError("watch read failed");
            break;
        }
    }
    CCommunicater::ClearWatchCommand();
    state.counters["elems_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_cycle"] = CycleBytes(n);
    if (serial)
        state.counters["link_limit_elems_per_s"] = (kSerialBaud / 10.0) / CycleBytes(n) * n;
}

void BM_WatchCycleTcp(benchmark::State& state)
{
    WatchCycle(state, false);
}
BENCHMARK(BM_WatchCycleTcp)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_WatchCyclePty115200(benchmark::State& state)
{
    WatchCycle(state, true);
}
BENCHMARK(BM_WatchCyclePty115200)->Arg(100)->Arg(1000)->UseRealTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_Download1MBTcp(benchmark::State& state)
{
    Sim().UseTcp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PLCAPP.UCD"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(1024 * 1024, 'p'));
    f.close();
    CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal);
    for (auto _ : state) {
        if (CCommunicater::Download(path, emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelBackground) != 1) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024 * 1024);
}
BENCHMARK(BM_Download1MBTcp)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CCommunicater::Destroy();
    return 0;
}
