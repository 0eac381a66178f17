// The simulator's scan: one tick of a controller in RUN (SM0 on) whose program has 10 000 steps
// mixing contacts and coils, comparisons, moves, arithmetic, timers, counters and a block move,
// as a compiled project would hold it. A tick is the controller's whole work: the status
// registers and clock, the forces, the program, the scan time. Reported per tick, with steps
// and instructions per second and the tick's share of the 10 ms scan period (of_period).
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

// One network of the mix: (mnemonic, operands as kind/value/data type).
struct Operand {
    std::uint8_t kind;
    std::uint32_t value;
    std::uint16_t type;
};
struct Line {
    const char* mnemonic;
    std::vector<Operand> ops;
};

std::vector<Line> Network(std::uint32_t k)
{
    using namespace ucode;
    const std::uint32_t m = (k * 7) % 3000, d = (k * 11) % 7000, t = k % 200, c = k % 200;
    return {
        {"LD", {{emOpX, k % 64, 1}}},
        {"AND", {{emOpM, m, 1}}},
        {"ORI", {{emOpM, m + 1, 1}}},
        {"OUT", {{emOpY, k % 64, 1}}},
        {"LD=", {{emOpD, d, 4}, {emOpK, k % 5, 4}}},
        {"MOV", {{emOpD, d, 4}, {emOpD, d + 1, 4}}},
        {"ADD", {{emOpD, d + 1, 4}, {emOpK, 3, 4}, {emOpD, d + 2, 4}}},
        {"LD", {{emOpSM, 0, 1}}},
        {"DMOV", {{emOpD, d + 2, 16}, {emOpD, d + 4, 16}}},
        {"LDD>", {{emOpD, d + 4, 16}, {emOpK, 100, 16}}},
        {"SET", {{emOpM, m + 2, 1}}},
        {"LD", {{emOpX, (k + 1) % 64, 1}}},
        {"TMR", {{emOpT, t, 4}, {emOpK, 50, 4}}},
        {"LD", {{emOpT, t, 1}}},
        {"CNT", {{emOpC, c, 4}, {emOpK, 10, 4}}},
        {"LD", {{emOpM, m + 3, 1}}},
        {"BMOV", {{emOpD, d, 4}, {emOpD, d + 10, 4}, {emOpK, 4, 4}}},
    };
}

// The main program of about `steps` steps.
QByteArray Program(std::uint32_t steps, std::uint32_t& actual, std::uint32_t& instructions)
{
    CUCodeImage img;
    img.m_nModel = 80;
    std::map<QString, std::uint16_t> codes;
    tagUProgram prog;
    auto add = [&](const Line& l) {
        const QString name = QString::fromLatin1(l.mnemonic);
        if (!codes.count(name)) {
            const auto code = static_cast<std::uint16_t>(codes.size() + 1);
            codes[name] = code;
            img.m_names[code] = name;
        }
        tagUInstr in;
        in.code = codes[name];
        in.firstOp = static_cast<std::uint32_t>(img.m_operands.size());
        in.nOps = static_cast<std::uint16_t>(l.ops.size());
        for (const Operand& o : l.ops) {
            tagUOperand op;
            op.kind = o.kind;
            op.value = o.value;
            op.dataType = o.type;
            img.m_operands.push_back(op);
        }
        img.m_instrs.push_back(in);
    };
    for (std::uint32_t k = 0;; ++k) {
        for (const Line& l : Network(k))
            add(l);
        img.m_programs = {prog};
        img.m_programs[0].instrCount = static_cast<std::uint32_t>(img.m_instrs.size());
        img.ComputeSteps();
        if (img.m_programs[0].steps >= steps)
            break;
    }
    add({"END", {}});
    img.m_programs[0].instrCount = static_cast<std::uint32_t>(img.m_instrs.size());
    img.ComputeSteps();
    actual = img.m_programs[0].steps;
    instructions = img.m_programs[0].instrCount;
    return img.Encode();
}

void BM_ScanOfAMixedProgram(benchmark::State& state)
{
    std::uint32_t steps = 0, instructions = 0;
    const QByteArray ucd = Program(static_cast<std::uint32_t>(state.range(0)), steps, instructions);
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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
