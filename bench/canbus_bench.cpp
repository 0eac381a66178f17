// nxsim's fieldbuses: what a full network adds to the controller's scan.
// CANopen: 62 slaves (nodes 2-63), each with as many receive as transmit PDOs of 16 + 16 + 8 + 8
// bits (the argument: per direction), every object sent back by its node.
//   BM_CanopenBusScan: the bus device's own work in one scan of a running controller (transmit
//     objects into D before the program, receive objects out of D after it, the NMT states),
//     with `of_limit` its share of the 1 ms it may add (under 1 is met).
//   BM_ControllerTickWithCanopen: one whole tick of an NX60 in RUN with the smallest program and
//     the network downloaded in its system block (argument 0: no network), for comparison.
// EtherCAT: 64 slaves, each with one output and one input PDO of 32 entries of 16 bits mapped to
// consecutive D registers.
//   BM_EthercatBusScan: the bus device's own work in one scan (inputs into D before the program;
//     outputs out of D, each slave's cycle over its dictionary after it).
//   BM_TickAboveBase: one tick of an NX60 in RUN with the network (argument 0: EtherCAT, 1:
//     CANopen with 4 PDOs each way) against one without, in alternating batches of one run:
//     added_us is what the network adds to a tick (processor time of the controller's thread;
//     goal for EtherCAT under 30 µs), ns_per_object that over the mapped objects moved (goal:
//     EtherCAT's no dearer than CANopen's).
#include "bench/coremain.h"
#include "extlib/compiler/tests/tinyprogram.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/tavrin/protocol.h"
#include "platform/core/paths.h"
#include "sim/controller/nxcontroller.h"
#include "sim/devices/canopen/nxcanopen.h"
#include "sim/devices/ethercat/nxethercat.h"
#include "sim/memory/nxmemory.h"
#include "sim/memory/nxmodel.h"
#include "sim/tests/canopennet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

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

constexpr int kEcatSlaves = 64;
constexpr int kEcatEntries = 32;

// Slave n: outputs from D(n × 32), inputs into D(4000 + n × 32).
tagEtherCATMaster EcatNetwork()
{
    tagEtherCATMaster m;
    m.m_bEnable = 1;
    for (int n = 0; n < kEcatSlaves; ++n) {
        tagEtherCATSlave s;
        for (bool input : {false, true}) {
            tagGroupPDO p;
            p.m_wIndex = input ? 0x1A00 : 0x1600;
            p.m_bAssigned = 1;
            for (int k = 0; k < kEcatEntries; ++k) {
                tagStartParam e;
                e.m_wIndex = input ? 0x6000 : 0x7000;
                e.m_bySubIndex = std::uint8_t(k + 1);
                e.m_byBitLen = 16;
                e.m_wMapType = emMapD;
                e.m_wMapNo = std::uint16_t((input ? 4000 : 0) + n * kEcatEntries + k);
                p.m_listEntry.push_back(e);
            }
            (input ? s.m_arrInputPdo : s.m_arrOutputPdo).push_back(p);
        }
        m.m_arrSlave.push_back(s);
    }
    return m;
}

// An NX60 in RUN with the smallest program, its system block holding `info`, and one bus device.
std::unique_ptr<CNxController> RunningController(const tagSysBlockInfo& info, std::unique_ptr<INxDevice> (*device)(CNxController&))
{
    g_SetProgramFolder(QStringLiteral(QUILLET_BIN_DIR));
    const NxModel& model = *g_FindNxModel(QStringLiteral("NX60"));
    auto ctl = std::make_unique<CNxController>(model);
    ctl->SetSimTime(true);
    if (device)
        ctl->AddDevice(device(*ctl));
    ctl->StartDevices();
    CRawImage ssc(ucode::emSSC);
    ssc.m_nModel = model.code;
    ssc.m_body = info.GetDownloadImage();
    ctl->StoreFiles({{QStringLiteral("PLCAPP.UCD"), g_TinyProgram(model.code)}, {QStringLiteral("PLCAPP.SSC"), ssc.Encode()}});
    if (!ctl->HasProgram() || ctl->StartRun() != tavrin::kResOk)
        return nullptr;
    for (int k = 0; k < 4; ++k)
        ctl->Tick();
    return ctl;
}

std::unique_ptr<INxDevice> EcatDevice(CNxController& ctl) { return std::make_unique<CNxEtherCAT>(ctl); }
std::unique_ptr<INxDevice> CanDevice(CNxController& ctl) { return std::make_unique<CNxCanopen>(ctl); }

void BM_EthercatBusScan(benchmark::State& state)
{
    tagSysBlockInfo info;
    info.m_ethercat = EcatNetwork();
    const auto ctl = RunningController(info, &EcatDevice);
    auto* bus = ctl ? ctl->Device<CNxEtherCAT>() : nullptr;
    if (!bus || bus->SlaveCount() != kEcatSlaves) {
        state.SkipWithError("the network did not come up");
        return;
    }
    CNxMemory& mem = ctl->Memory();
    NxDeviceScan scan{mem, true, false, kTickUs};
    std::uint16_t v = 0;
    for (auto _ : state) {
        mem.SetWord(CElemAddr::D, kEcatEntries * kEcatSlaves - 1, ++v);
        bus->BeforeScan(scan);
        bus->AfterScan(scan);
    }
    if (bus->Slave(kEcatSlaves - 1)->ReadObject(0x7000, kEcatEntries) != v)
        state.SkipWithError("the values did not travel");
    state.counters["objects"] = double(kEcatSlaves) * 2 * kEcatEntries;
}
BENCHMARK(BM_EthercatBusScan)->Unit(benchmark::kMicrosecond);

std::int64_t ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void BM_TickAboveBase(benchmark::State& state)
{
    const bool ethercat = state.range(0) == 0;
    tagSysBlockInfo info;
    double objects = 0;
    if (ethercat) {
        info.m_ethercat = EcatNetwork();
        objects = double(kEcatSlaves) * 2 * kEcatEntries;
    } else {
        tagCanopenPart part;
        part.network = cantest::FullNetwork(4);
        info.m_canopen = part.Write();
        objects = double(part.network.m_slaves.size()) * 2 * 4 * 4;  // 4 PDOs each way of 4 objects
    }
    const auto base = RunningController(tagSysBlockInfo(), nullptr);
    const auto bus = RunningController(info, ethercat ? &EcatDevice : &CanDevice);
    if (!base || !bus) {
        state.SkipWithError("the program does not run");
        return;
    }
    constexpr int kBatch = 200;
    std::int64_t baseNs = 0, busNs = 0, ticks = 0;
    for (auto _ : state) {
        std::int64_t t0 = ThreadCpuNs();
        for (int k = 0; k < kBatch; ++k)
            base->Tick();
        std::int64_t t1 = ThreadCpuNs();
        for (int k = 0; k < kBatch; ++k)
            bus->Tick();
        const std::int64_t t2 = ThreadCpuNs();
        baseNs += t1 - t0;
        busNs += t2 - t1;
        ticks += kBatch;
    }
    const double added = double(busNs - baseNs) / double(ticks);
    state.counters["base_us"] = double(baseNs) / double(ticks) / 1e3;
    state.counters["added_us"] = added / 1e3;
    state.counters["ns_per_object"] = added / objects;
    state.counters["objects"] = objects;
}
BENCHMARK(BM_TickAboveBase)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return g_RunCoreBenchmarks(argc, argv); }
