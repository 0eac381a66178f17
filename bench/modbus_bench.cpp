// The controller as Modbus TCP slave: reads of 100 registers per second answered to 1, 4 and 16
// libmodbus clients on loopback while the controller runs a 10 000-step program, beside a plain
// libmodbus select() server (one thread serving every client from its own registers) as the
// peer, in one run: windows against nxsim and the peer alternate (which goes first changes from
// round to round), so that the machine's load falls on both alike. Goals: nxsim at least the
// peer (of_peer at least 1) at 1, 4 and 16 clients, and at least 5 000 reads/s with one client.
// The controller's thread has a core of its own (the first the process may use), the serving
// thread (nxsim's loop or the peer's) and the clients share the others, so that the scan time
// tells nxsim's own share: the program's scan (the median of each window, the median over the
// rounds) in idle windows, while clients read nxsim and while they read the peer (scan_us_idle,
// scan_us_nxsim, scan_us_peer), nxsim's windows over the idle ones (scan_growth_pct) and over the
// peer's (nxsim_share_pct); goal for both under 5 %. from_copy is the share of nxsim's reads answered from its copy of the memory
// without the controller's thread. Run it with taskset on cores the machine's other work leaves.
// Beside them: the time an exception answer takes over TCP (a function the controller does not
// serve; goal under 10 ms), and a read of 100 registers over a serial port at 19 200 baud 8E1
// against the time the wire would take (of_wire; goal 1 to 1.1).
#include "bench/mixedprogram.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include "platform/core/paths.h"
#include "sim/controller/nxcontroller.h"
#include "sim/devices/modbus/nxmodbus.h"
#include "sim/exec/nxdescription.h"
#include "sim/exec/nxexec.h"
#include "sim/link/nxhost.h"
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <modbus/modbus.h>
#include <QDir>
#include <QFile>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// Scan times of the program itself in a window. Scans every 10 ms: a scan that another process
// held up is one of the 30-60 of a window, and the window's median leaves it out.
struct ScanClock {
    std::mutex mutex;
    std::vector<std::int64_t> ns;
    void Add(std::int64_t scanNs)
    {
        std::lock_guard lock(mutex);
        ns.push_back(scanNs);
    }
    void Reset()
    {
        std::lock_guard lock(mutex);
        ns.clear();
    }
    double MedianUs()
    {
        std::lock_guard lock(mutex);
        if (ns.empty())
            return 0.0;
        std::nth_element(ns.begin(), ns.begin() + std::ptrdiff_t(ns.size() / 2), ns.end());
        return double(ns[ns.size() / 2]) / 1000.0;
    }
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The cores the process may use, shared out: one for the controller's thread, the others for
// the serving thread (nxsim's loop or the peer's) and the clients. With a single core nothing is
// pinned.
struct Pinning {
    int controller = -1;
    std::vector<int> others;
    static Pinning Make()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        Pinning p;
        if (sched_getaffinity(0, sizeof set, &set) != 0)
            return p;
        std::vector<int> cpus;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cpus.push_back(c);
        if (cpus.size() < 2)
            return p;
        p.controller = cpus[0];
        p.others.assign(cpus.begin() + 1, cpus.end());
        return p;
    }
    bool On() const { return controller >= 0; }
    std::vector<int> All() const
    {
        std::vector<int> all = others;
        if (On())
            all.insert(all.begin(), controller);
        return all;
    }
};

// The share-out of the cores the process was started with, read once: each run narrows the main
// thread to the others while it lasts, and a later run must not take that narrowed set for the
// process's own.
const Pinning& ProcessPinning()
{
    static const Pinning pinning = Pinning::Make();
    return pinning;
}

cpu_set_t CpuSet(const std::vector<int>& cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus)
        CPU_SET(c, &set);
    return set;
}

void PinThreadTo(pthread_t thread, const std::vector<int>& cpus)
{
    if (cpus.empty())
        return;
    const cpu_set_t set = CpuSet(cpus);
    pthread_setaffinity_np(thread, sizeof set, &set);
}

// A thread of this process by the name it gives itself once it runs; -1 when none has it
// within a second.
pid_t ThreadNamed(const QString& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
            if (comm.open(QIODevice::ReadOnly) && QString::fromLatin1(comm.readAll()).trimmed() == name)
                return pid_t(tid.toInt());
        }
        QThread::msleep(10);
    }
    return -1;
}

// The controller's own program, timed.
class CTimedProgram : public IScanProgram {
public:
    CTimedProgram(std::unique_ptr<IScanProgram> inner, ScanClock& clock) : m_inner(std::move(inner)), m_clock(clock) {}
    bool Load(const std::map<QString, QByteArray>& files, QString* error) override { return m_inner->Load(files, error); }
    void Start(CNxMemory& memory, const NxScanInput& in) override { m_inner->Start(memory, in); }
    void Scan(CNxMemory& mem, const NxScanInput& in, NxScanResult& out) override
    {
        const auto t0 = Clock::now();
        m_inner->Scan(mem, in, out);
        m_clock.Add(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
    }
    const NxRetention& Retention() const override { return m_inner->Retention(); }
    std::uint16_t WatchdogMs() const override { return m_inner->WatchdogMs(); }

private:
    std::unique_ptr<IScanProgram> m_inner;
    ScanClock& m_clock;
};

// The peer: libmodbus's own server in the classic select() form.
class CSelectServer {
public:
    CSelectServer() : m_ctx(modbus_new_tcp("127.0.0.1", 0)), m_map(modbus_mapping_new(0, 0, 1000, 0))
    {
        m_listen = modbus_tcp_listen(m_ctx, 32);
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CSelectServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
        modbus_mapping_free(m_map);
        modbus_free(m_ctx);
    }
    quint16 Port() const { return m_port; }

private:
    void Serve()
    {
        fd_set all;
        FD_ZERO(&all);
        FD_SET(m_listen, &all);
        int top = m_listen;
        std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        while (!m_stop) {
            fd_set ready = all;
            timeval tv{0, 100000};
            if (::select(top + 1, &ready, nullptr, nullptr, &tv) <= 0)
                continue;
            for (int fd = 0; fd <= top; ++fd) {
                if (!FD_ISSET(fd, &ready))
                    continue;
                if (fd == m_listen) {
                    const int c = ::accept(m_listen, nullptr, nullptr);
                    if (c >= 0 && c < FD_SETSIZE) {
                        FD_SET(c, &all);
                        top = std::max(top, c);
                    }
                    continue;
                }
                modbus_set_socket(m_ctx, fd);
                const int rc = modbus_receive(m_ctx, query);
                if (rc > 0) {
                    modbus_reply(m_ctx, query, rc, m_map);
                } else if (rc == -1) {
                    ::close(fd);
                    FD_CLR(fd, &all);
                }
            }
        }
        for (int fd = 0; fd <= top; ++fd)
            if (fd != m_listen && FD_ISSET(fd, &all))
                ::close(fd);
    }
    modbus_t* m_ctx;
    modbus_mapping_t* m_map;
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

// Reads of 100 registers by `clients` connections at once for `ms`; reads per second.
double ReadsPerSecond(quint16 port, int clients, int ms, std::int64_t& failed)
{
    std::atomic<std::int64_t> reads{0}, bad{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&] {
            modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
            if (!ctx || modbus_connect(ctx) != 0) {
                ++bad;
                if (ctx)
                    modbus_free(ctx);
                return;
            }
            modbus_set_response_timeout(ctx, 2, 0);
            std::uint16_t regs[100];
            while (!stop)
                ++(modbus_read_registers(ctx, 0, 100, regs) == 100 ? reads : bad);
            modbus_close(ctx);
            modbus_free(ctx);
        });
    const auto t0 = Clock::now();
    QThread::msleep(ms);
    stop = true;
    for (auto& t : threads)
        t.join();
    failed += bad;
    return double(reads) / std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_ModbusTcpReads(benchmark::State& state)
{
    const int clients = int(state.range(0));
    ScanClock clock;
    std::uint32_t steps = 0, instructions = 0;
    const QByteArray ucd = g_BenchMixedProgram(10000, steps, instructions);
    g_SetProgramFolder(QStringLiteral(QUILLET_BIN_DIR));
    // Threads started from here (the peer's, the clients) keep the cores other than the
    // controller's.
    const Pinning& pin = ProcessPinning();
    PinThreadTo(pthread_self(), pin.others);
    struct Unpin {
        const Pinning& pin;
        ~Unpin() { PinThreadTo(pthread_self(), pin.All()); }
    } unpin{pin};
    CNxSimHost host(QStringLiteral("NX40"));
    CNxModbus* modbus = nullptr;
    quint16 port = 0;
    bool running = false;
    host.Run([&] {
        if (pin.On())
            PinThreadTo(pthread_self(), {pin.controller});
        CNxController& ctl = host.Controller();
        const NxModel* model = g_FindNxModel(QStringLiteral("NX40"));
        ctl.SetScanProgramFactory([&clock, model]() -> std::unique_ptr<IScanProgram> {
            const CModelTables* tables = g_NxModelTables(*model, nullptr);
            if (!tables)
                return nullptr;
            return std::make_unique<CTimedProgram>(std::make_unique<CNxExec>(model->code, tables), clock);
        });
        modbus = ctl.Device<CNxModbus>();
        modbus->SetTcpAddress(QHostAddress::LocalHost, 0, nullptr);
        port = modbus->TcpPort();
        tagSysBlockInfo info;
        sysblockports::SetModbusTcpRole(info, sysblockports::emTcpSlave);
        CRawImage ssc(ucode::emSSC);
        ssc.m_nModel = 80;
        ssc.m_body = info.GetDownloadImage();
        ctl.StoreFiles({{QStringLiteral("PLCAPP.UCD"), ucd}, {QStringLiteral("PLCAPP.SSC"), ssc.Encode()}});
        running = ctl.StartRun() == tavrin::kResOk;
    });
    if (!running) {
        state.SkipWithError("the program does not run");
        return;
    }
    // nxsim's loop was started from the controller's thread and took its core: it moves to the
    // others, where the peer's thread runs too.
    const pid_t loop = ThreadNamed(QStringLiteral("nxsim-modbus"));
    if (pin.On() && loop > 0) {
        const cpu_set_t set = CpuSet(pin.others);
        sched_setaffinity(loop, sizeof set, &set);
    }
    CSelectServer peer;
    double nxsim = 0, other = 0;
    std::vector<double> idleUs, nxsimUs, peerUs;
    std::int64_t failed = 0;
    std::uint64_t answered = 0, fromCopy = 0;
    int rounds = 0;
    const auto readNxsim = [&] {
        clock.Reset();
        const std::uint64_t answered0 = modbus->Stats().answered, fromCopy0 = modbus->Stats().fromCopy;
        nxsim += ReadsPerSecond(port, clients, 600, failed);
        nxsimUs.push_back(clock.MedianUs());
        answered += modbus->Stats().answered - answered0;
        fromCopy += modbus->Stats().fromCopy - fromCopy0;
    };
    const auto readPeer = [&] {
        clock.Reset();
        other += ReadsPerSecond(peer.Port(), clients, 600, failed);
        peerUs.push_back(clock.MedianUs());
    };
    for (auto _ : state) {
        // Idle, then both servers loaded, the one that goes first changing from round to round.
        clock.Reset();
        QThread::msleep(300);
        idleUs.push_back(clock.MedianUs());
        if (rounds % 2) {
            readPeer();
            readNxsim();
        } else {
            readNxsim();
            readPeer();
        }
        ++rounds;
    }
    host.Run([&] { modbus->StopAll(); });
    state.counters["pinned"] = pin.On() && loop > 0 ? 1 : 0;
    state.counters["nxsim_reads_per_s"] = nxsim / rounds;
    state.counters["peer_reads_per_s"] = other / rounds;
    state.counters["of_peer"] = other > 0 ? nxsim / other : 0;
    state.counters["failed"] = double(failed);
    state.counters["from_copy"] = answered ? double(fromCopy) / double(answered) : 0.0;
    // Medians of the windows' medians.
    const double idle = Median(idleUs), withNxsim = Median(nxsimUs), withPeer = Median(peerUs);
    state.counters["scan_us_idle"] = idle;
    state.counters["scan_us_nxsim"] = withNxsim;
    state.counters["scan_us_peer"] = withPeer;
    state.counters["scan_growth_pct"] = idle > 0 ? (withNxsim - idle) / idle * 100.0 : 0.0;
    state.counters["nxsim_share_pct"] = withPeer > 0 ? (withNxsim - withPeer) / withPeer * 100.0 : 0.0;
}
BENCHMARK(BM_ModbusTcpReads)->Arg(1)->Arg(4)->Arg(16)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// The controller as slave of Modbus TCP and of COM1 (station 1, 19 200 baud 8E1), idle program.
struct SlaveHost {
    CNxSimHost host{QStringLiteral("NX40")};
    CNxModbus* modbus = nullptr;
    quint16 port = 0;
    QString com1;
    SlaveHost()
    {
        host.Run([&] {
            CNxController& ctl = host.Controller();
            modbus = ctl.Device<CNxModbus>();
            modbus->SetTcpAddress(QHostAddress::LocalHost, 0, nullptr);
            port = modbus->TcpPort();
            modbus->OpenPortPty(1, &com1, nullptr);
            tagSysBlockInfo info;
            sysblockports::SetModbusTcpRole(info, sysblockports::emTcpSlave);
            tagPortParam block;
            block.SetFormat(0x21);
            block.SetFlags(tagPortParam::nModbusMark);
            block.SetWord(tagPortParam::nStation, 1);
            sysblockports::SetProtocol(info, 1, emPortModbus);
            sysblockports::SetBlock(info, 1, emPortModbus, block);
            CRawImage ssc(ucode::emSSC);
            ssc.m_nModel = 80;
            ssc.m_body = info.GetDownloadImage();
            ctl.StoreFiles({{QStringLiteral("PLCAPP.SSC"), ssc.Encode()}});
        });
    }
    ~SlaveHost()
    {
        host.Run([&] { modbus->StopAll(); });
    }
};

void BM_ModbusExceptionAnswer(benchmark::State& state)
{
    SlaveHost slave;
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", slave.port);
    if (!ctx || modbus_connect(ctx) != 0) {
        state.SkipWithError("cannot connect");
        return;
    }
    modbus_set_response_timeout(ctx, 2, 0);
    // Read device identification (43/14), which scanners send first.
    const std::uint8_t request[] = {0xFF, 43, 0x0E, 1, 0};
    std::uint8_t answer[MODBUS_TCP_MAX_ADU_LENGTH];
    double worstMs = 0;
    std::int64_t wrong = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        modbus_send_raw_request(ctx, request, sizeof request);
        const int rc = modbus_receive_confirmation(ctx, answer);
        worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (rc != 9 || answer[7] != 0xAB || answer[8] != 1)
            ++wrong;
    }
    modbus_close(ctx);
    modbus_free(ctx);
    state.counters["worst_ms"] = worstMs;
    state.counters["wrong"] = double(wrong);
}
BENCHMARK(BM_ModbusExceptionAnswer)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ModbusRtuRead19200(benchmark::State& state)
{
    SlaveHost slave;
    modbus_t* ctx = modbus_new_rtu(slave.com1.toLocal8Bit().constData(), 19200, 'E', 8, 1);
    if (!ctx || modbus_connect(ctx) != 0) {
        state.SkipWithError("cannot open COM1");
        return;
    }
    modbus_set_slave(ctx, 1);
    modbus_set_response_timeout(ctx, 2, 0);
    std::uint16_t regs[100];
    std::int64_t failed = 0;
    for (auto _ : state)
        if (modbus_read_registers(ctx, 0, 100, regs) != 100)
            ++failed;
    modbus_close(ctx);
    modbus_free(ctx);
    // Request, 3.5 characters of silence and the answer, 11 bits a character.
    const double wireS = (8 + 3.5 + 205) * 11 / 19200.0;
    state.counters["wire_ms"] = wireS * 1000;
    state.counters["of_wire"] =
        benchmark::Counter(double(state.iterations()) * wireS, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["failed"] = double(failed);
}
BENCHMARK(BM_ModbusRtuRead19200)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
