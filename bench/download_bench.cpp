// Downloading a program of 64 000 steps (the capacity of NX40) into the simulator, over TCP
// loopback and over its pty paced like a 115200-baud line with the controller's turnaround,
// several times each. The payload (the program file's bytes) per second is reported beside what
// the serial line can carry at all (8N1: ten bits a byte), and as a share of it (of_line_limit).
#include "bench/benchlink.h"
#include "bench/coremain.h"
#include "extlib/compiler/cmpmodel.h"
#include "extlib/compiler/cmpproject.h"
#include "extlib/compiler/compiler.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/queryer/queryer.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/paths.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {
constexpr int kSerialBaud = 115200;
// 115200 / 10 = 11520 bytes a second.
constexpr double kLineBytesPerSecond = kSerialBaud / 10.0;

// Created at the first call and then shared by both benchmarks, which only switch its link.
CBenchSim& Sim()
{
    static CBenchSim sim("NX40");
    return sim;
}

// The program file of a 64 000-step main program, compiled for NX40; empty when it cannot be.
QByteArray ProgramFile()
{
    // Compiled at the first call only; later calls return the same bytes. An empty result is kept
    // too, so a failed compile is not tried again.
    static const QByteArray file = [] {
        g_SetProgramFolder(QStringLiteral(QUILLET_BIN_DIR));
        IHardwareQueryer* hw = nullptr;
        IInstructionQueryer* ins = nullptr;
        IQueryerCreater().CreateGCMQueryer(g_fGetConfigPath() + QStringLiteral("/NX40.so"), hw, ins);
        if (!hw || !ins)
            return QByteArray();
        CModelTables model;
        model.Load(ins, hw);
        tagCmpInput in;
        in.model = 80;
        tagCmpProgram main;
        main.name = QStringLiteral("MAIN");
        main.path = QStringLiteral("/bench/MAIN.il");
        // 2 + 2 + 2 + 2 + 3 + 3 + 4 = 18 steps a network.
        for (int n = 0; n < 63990 / 18; ++n) {
            const QString m = QString::number(n % 1000);
            for (const QString& line :
                 {QStringLiteral("LD X%1").arg(n % 64, 0, 8), QStringLiteral("AND M") + m, QStringLiteral("OR M%1").arg(n % 997),
                  QStringLiteral("OUT Y%1").arg(n % 64, 0, 8), QStringLiteral("LD= D%1 K%2").arg(n % 500).arg(n % 100),
                  QStringLiteral("MOV K%1 D%2").arg(n).arg(n % 7000), QStringLiteral("ADD D%1 K1 D%1").arg(n % 7000)})
                main.lines << tagCmpLine{line, {int(main.lines.size()), -1}};
        }
        main.lines << tagCmpLine{QStringLiteral("END"), {int(main.lines.size()), -1}};
        in.programs << main;
        tagCmpOutput out;
        CProjectCompiler(model).CompileProject(in, out);
        hw->Release();
        ins->Release();
        // A short program and a missing file both come back as an empty array, the one sign of
        // failure the caller has to test.
        return out.steps >= 63900 ? out.files.value(ucode::FileName(ucode::emUCD)) : QByteArray();
    }();
    return file;
}

// Prepares everything outside the loop: the program, the link, the file on disk and the stopped
// controller. A failure in any of these steps skips the benchmark before a download is timed. The
// temporary folder lives until the end, as each pass reads the file again by its path.
void Download(benchmark::State& state, bool serial)
{
    const QByteArray program = ProgramFile();
    if (program.isEmpty()) {
        state.SkipWithError("the program could not be compiled");
        return;
    }
    serial ? Sim().UsePty(kSerialBaud) : Sim().UseTcp();
    CCommunicater::SetResponseTimeout(5000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PLCAPP.UCD"));
    QFile f(path);
    // A write of fewer bytes than the program has is a failure too; the rates below are computed
    // from the full size.
    if (!f.open(QIODevice::WriteOnly) || f.write(program) != program.size()) {
        state.SkipWithError("cannot write the program file");
        return;
    }
    // Closing flushes what QFile still buffers. Without it, a download that opens the file by path
    // could find it incomplete.
    f.close();
    // Stops the controller once, before the first download; this also shows that the chosen link
    // answers.
    if (CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal) != 1) {
        state.SkipWithError("controller not reachable");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (CCommunicater::Download(path, emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelBackground) != 1) {
            state.SkipWithError("download failed");
            break;
        }
        // Summed here because the counters need the elapsed time themselves. Only successful
        // downloads are added.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // For example, 100 000 bytes in 3 passes are 300 000; over 30 seconds that is 10 000 a second,
    // or about 0.87 of the serial limit.
    const double bytes = double(program.size()) * double(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["program_bytes"] = double(program.size());
    state.counters["payload_bytes_per_s"] = seconds > 0 ? bytes / seconds : 0;
    // Over TCP there is no baud rate to compare with, so these two counters are left out.
    if (serial) {
        state.counters["line_limit_bytes_per_s"] = kLineBytesPerSecond;
        state.counters["of_line_limit"] = seconds > 0 ? bytes / seconds / kLineBytesPerSecond : 0;
    }
}

void BM_Download64000StepsTcp(benchmark::State& state)
{
    Download(state, false);
}
// Timed by the wall clock, since processor time would leave out the waiting for the link.
BENCHMARK(BM_Download64000StepsTcp)->UseRealTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Download64000StepsPty115200(benchmark::State& state)
{
    Download(state, true);
}
// Fewer passes than over TCP, because the paced line sets a lower bound on each: 100 000 bytes
// need at least 8.7 seconds.
BENCHMARK(BM_Download64000StepsPty115200)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

// Passes no function to run after the last benchmark.
int main(int argc, char** argv) { return g_RunCoreBenchmarks(argc, argv); }
