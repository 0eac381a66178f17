// The controller link: one watch cycle of 100 and 1000 elements (half bits, half registers) over
// TCP loopback and over a pty paced like a 115200-baud line, and the time of a 1 MB download.
// Counters: bytes_per_cycle (both ways, as they crossed the line), and on the serial line the
// elements per second the line's byte rate allows for such cycles (link_limit_elems_per_s) and
// the share of it reached (of_line_limit).
#include "bench/benchlink.h"
#include "bench/coremain.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/protocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>

namespace {
// Measures the link by driving CCommunicater against one simulated controller that all the
// benchmarks share. Each run first switches the simulator to TCP or to the paced pty, then does
// its setup outside the timed loop. WatchCycle registers a set of elements once and times only the
// repeated reads of their values, while the download run sends the same file again in each pass.
constexpr int kSerialBaud = 115200;

// Created at the first call and kept until the program ends, so its start is paid for once.
CBenchSim& Sim()
{
    static CBenchSim sim("NX60");
    return sim;
}

void WatchCycle(benchmark::State& state, bool serial)
{
    serial ? Sim().UsePty(kSerialBaud) : Sim().UseTcp();
    const int n = static_cast<int>(state.range(0));
    CMonitElemBuffer buf;
    CSoftAddrMap map;
    for (int i = 0; i < n; ++i) {
        tagSoftAddr r;
        // Even indexes become bits and odd ones registers, with gaps between the addresses: i = 2
        // gives M6 and i = 3 gives D21.
        r.strAddr = i % 2 ? QStringLiteral("D%1").arg(i * 7) : QStringLiteral("M%1").arg(i * 3);
        r.nDataType = i % 2 ? emGCMDataInt : emGCMDataBool;
        map.AddElem(r);
    }
    buf.WriteMonitBuf(&map, 0);
    if (CCommunicater::WriteWatchElem(0, 0, &buf, 0, emExecuteBlock, emCommandLevelBackground) != 1) {
        state.SkipWithError("controller not reachable");
        return;
    }
    // One read goes ahead of the timing, and the byte count is then taken and dropped, so that
    // registration and this first read stay out of bytes_per_cycle.
    CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelBackground);
    Sim().TakeBytes();
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        if (CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelBackground) != 1) {
            state.SkipWithError("watch read failed");
            break;
        }
    }
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    // The lower bound of 1 keeps the division valid when no iteration was completed.
    const double cycle = double(Sim().TakeBytes()) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    CCommunicater::ClearWatchCommand();
    state.counters["elems_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_cycle"] = cycle;
    if (serial && cycle > 0 && seconds > 0) {
        // A byte takes ten bits on the line with its start and stop bits, so 115200 baud carries
        // 11520 bytes per second. With 1000 elements and 2304 bytes per cycle that is 5 cycles, or
        // 5000 elements, per second; reaching 4000 would give a share of 0.8.
        const double limit = (kSerialBaud / 10.0) / cycle * n;
        state.counters["link_limit_elems_per_s"] = limit;
        state.counters["of_line_limit"] = double(n) * double(state.iterations()) / seconds / limit;
    }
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
// Real time is used because waiting for the line costs hardly any processor time.
BENCHMARK(BM_WatchCyclePty115200)->Arg(100)->Arg(1000)->UseRealTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_Download1MBTcp(benchmark::State& state)
{
    Sim().UseTcp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PLCAPP.UCD"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(1024 * 1024, 'p'));
    // Closed before the download so that the buffered bytes are in the file when it is read by its
    // path.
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

int main(int argc, char** argv) { return g_RunCoreBenchmarks(argc, argv, [] { CCommunicater::Destroy(); }); }
