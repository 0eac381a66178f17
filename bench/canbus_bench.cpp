// nxsim's CANopen bus: what a full network adds to the controller's scan. 62 slaves (nodes
// 2-63), each with as many receive as transmit PDOs of 16 + 16 + 8 + 8 bits (the argument: per
// direction), every object sent back by its node.
//   BM_CanopenBusScan: the bus device's own work in one scan of a running controller (transmit
//     objects into D before the program, receive objects out of D after it, the NMT states),
//     with `of_limit` its share of the 1 ms it may add (under 1 is met).
//   BM_ControllerTickWithCanopen: one whole tick of an NX60 in RUN with the smallest program and
//     the network downloaded in its system block (argument 0: no network), for comparison.
#include "bench/coremain.h"
#include "extlib/compiler/tests/tinyprogram.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/tavrin/protocol.h"
#include "platform/core/paths.h"
#include "sim/controller/nxcontroller.h"
#include "sim/devices/canopen/nxcanopen.h"
#include "sim/memory/nxmemory.h"
#include "sim/memory/nxmodel.h"
#include "sim/tests/canopennet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {
constexpr std::uint32_t kTickUs = 10000;

void BM_CanopenBusScan(benchmark::State& state)
{
    const int pdos = int(state.range(0));
    CNxMemory mem;
    mem.Init(*g_FindNxModel(QStringLiteral("NX60")));
    CNxCanopen bus;
    bus.Configure(cantest::FullNetwork(pdos));
    for (int k = 0; k < 4; ++k) {
        bus.Before(mem, true, kTickUs);
        bus.After(mem, true);
    }
    if (bus.ReportedState(0) != nxcan::kOperational || bus.ReportedState(63) != nxcan::kOperational) {
        state.SkipWithError("the network did not come up");
        return;
    }
    std::uint16_t v = 0;
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        // New values every scan, as a program writing its outputs would.
        mem.SetWord(CElemAddr::D, 0, ++v);
        bus.Before(mem, true, kTickUs);
        bus.After(mem, true);
    }
    const double scanMs = double(t.nsecsElapsed()) / 1e6 / double(state.iterations());
    // The first receive register travels back to the first transmit one.
    if (mem.GetWord(CElemAddr::D, 3000) != std::uint16_t(v - 1))
        state.SkipWithError("the values did not travel");
    state.counters["slaves"] = double(bus.Network().m_slaves.size());
    state.counters["pdos"] = double(bus.Network().m_slaves.size()) * 2 * pdos;
    state.counters["of_limit"] = scanMs / 1.0;
}
BENCHMARK(BM_CanopenBusScan)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_ControllerTickWithCanopen(benchmark::State& state)
{
    const int pdos = int(state.range(0));
    // Programs are checked against the model's descriptions of the built configuration folder.
    g_SetProgramFolder(QStringLiteral(QUILLET_BIN_DIR));
    const NxModel& model = *g_FindNxModel(QStringLiteral("NX60"));
    CNxController ctl(model);
    ctl.SetSimTime(true);
    ctl.AddDevice(std::make_unique<CNxCanopen>(ctl));
    ctl.StartDevices();
    tagSysBlockInfo info;
    if (pdos > 0) {
        tagCanopenPart part;
        part.network = cantest::FullNetwork(pdos);
        info.m_canopen = part.Write();
    }
    CRawImage ssc(ucode::emSSC);
    ssc.m_nModel = model.code;
    ssc.m_body = info.GetDownloadImage();
    ctl.StoreFiles({{QStringLiteral("PLCAPP.UCD"), g_TinyProgram(model.code)}, {QStringLiteral("PLCAPP.SSC"), ssc.Encode()}});
    if (!ctl.HasProgram() || ctl.StartRun() != tavrin::kResOk) {
        state.SkipWithError("the program does not run");
        return;
    }
    for (int k = 0; k < 4; ++k)
        ctl.Tick();
    const auto* bus = ctl.Device<CNxCanopen>();
    if (pdos > 0 && (!bus || bus->ReportedState(63) != nxcan::kOperational)) {
        state.SkipWithError("the network did not come up");
        return;
    }
    QElapsedTimer t;
    t.start();
    for (auto _ : state)
        ctl.Tick();
    state.counters["tick_us"] = double(t.nsecsElapsed()) / 1e3 / double(state.iterations());
}
BENCHMARK(BM_ControllerTickWithCanopen)->Arg(0)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return g_RunCoreBenchmarks(argc, argv); }
