// The controller as Modbus TCP slave: register reads per second answered to one libmodbus
// client on loopback, and the controller's scan time while it serves them against the scan time
// of the same program with no client (counters scan_us_idle, scan_us_loaded, scan_growth_pct).
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include "sim/controller/nxcontroller.h"
#include "sim/link/nxhost.h"
#include "sim/devices/modbus/nxmodbus.h"
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <modbus/modbus.h>

namespace {
// Scan time of the program itself, summed over the scans.
struct ScanClock {
    std::atomic<std::int64_t> ns{0};
    std::atomic<std::int64_t> scans{0};
    void Reset()
    {
        ns = 0;
        scans = 0;
    }
    double MeanUs() const { return scans ? double(ns) / double(scans) / 1000.0 : 0.0; }
};

// A program with a fixed amount of work per scan over the D registers (about what a program of
// a few thousand steps costs).
class CWorkProgram : public IScanProgram {
public:
    explicit CWorkProgram(ScanClock& clock) : m_clock(clock) {}
    bool Load(const std::map<QString, QByteArray>&, QString*) override { return true; }
    void Scan(CNxMemory& mem, const NxScanInput&, NxScanResult&) override
    {
        const auto t0 = std::chrono::steady_clock::now();
        std::uint32_t sum = 0;
        for (int pass = 0; pass < 40; ++pass)
            for (int i = 0; i < 4000; ++i)
                sum += mem.GetWord(CElemAddr::D, i) * std::uint32_t(pass + 1);
        mem.SetWord(CElemAddr::D, 7000, std::uint16_t(sum));
        m_clock.ns += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
        ++m_clock.scans;
    }

private:
    ScanClock& m_clock;
};

void BM_ModbusTcpSlaveReads(benchmark::State& state)
{
    ScanClock clock;
    CNxSimHost host(QStringLiteral("NX40"));
    CNxModbus* modbus = nullptr;
    quint16 port = 0;
    host.Run([&] {
        CNxController& ctl = host.Controller();
        ctl.SetScanProgramFactory([&clock] { return std::make_unique<CWorkProgram>(clock); });
        modbus = ctl.Device<CNxModbus>();
        modbus->SetTcpAddress(QHostAddress::LocalHost, 0, nullptr);
        port = modbus->TcpPort();
        tagSysBlockInfo info;
        sysblockports::SetModbusTcpRole(info, sysblockports::emTcpSlave);
        CRawImage ssc(ucode::emSSC);
        ssc.m_nModel = 80;
        ssc.m_body = info.GetDownloadImage();
        ctl.StoreFiles({{QStringLiteral("PLCAPP.UCD"), QByteArray("work")}, {QStringLiteral("PLCAPP.SSC"), ssc.Encode()}});
        ctl.StartRun();
    });
    // The scan time with nobody asking.
    QThread::msleep(300);
    clock.Reset();
    QThread::msleep(1500);
    const double idle = clock.MeanUs();

    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx || modbus_connect(ctx) != 0) {
        state.SkipWithError("cannot connect to the controller's Modbus TCP port");
        return;
    }
    std::uint16_t regs[10];
    clock.Reset();
    std::int64_t failed = 0;
    for (auto _ : state)
        if (modbus_read_registers(ctx, 0, 10, regs) != 10)
            ++failed;
    const double loaded = clock.MeanUs();
    modbus_close(ctx);
    modbus_free(ctx);
    host.Run([&] { modbus->StopAll(); });

    state.counters["reads_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failed"] = double(failed);
    state.counters["scan_us_idle"] = idle;
    state.counters["scan_us_loaded"] = loaded;
    state.counters["scan_growth_pct"] = idle > 0 ? (loaded - idle) / idle * 100.0 : 0.0;
}
BENCHMARK(BM_ModbusTcpSlaveReads)->Iterations(40000)->UseRealTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
