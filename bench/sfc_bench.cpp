// An SFC chart of 1 000 steps (each with an action and a transition of its own): saved, opened
// again, and compiled (converted into its step-ladder instruction list and compiled as the
// main program). Goal: each under 200 ms.
#include "extlib/compiler/cmpproject.h"
#include "extlib/compiler/compiler.h"
#include "extlib/compiler/ldconvert.h"
#include "extlib/compiler/sfcconvert.h"
#include "extlib/gorlen/sfcdata.h"
#include "platform/core/paths.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times three operations on one synthetic chart, which each benchmark builds in memory before its
// timed loop. SfcModel supplies the tables with which BuildChart turns short instruction lists
// into the ladders inside steps and transitions. The save run rewrites one temporary file, the
// open run reads such a file back and checks its element count, and the compile run takes the
// chart through CSFCConverter and then CProjectCompiler. Failures reach the report through
// SkipWithError instead of passing as fast results.
constexpr int kSteps = 1000;

// Holds the two queryers that CreateGCMQueryer fills in and releases each one that is not null.
// The destructor body runs before members are destroyed, so tables still exists during the
// release.
struct SfcModel {
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
    CModelTables tables;
    SfcModel()
    {
        g_SetProgramFolder(QStringLiteral(QUILLET_BIN_DIR));
        IQueryerCreater().CreateGCMQueryer(g_fGetConfigPath() + QStringLiteral("/NX40.so"), hw, ins);
        tables.Load(ins, hw);
    }
    ~SfcModel()
    {
        if (hw)
            hw->Release();
        if (ins)
            ins->Release();
    }
};

// Each line carries its index as its position, and the converter writes into the element's own
// ladder data, so e must be an element that has some.
void Ladder(const CModelTables& model, const SFCElemPtr& e, const QStringList& il)
{
    QVector<tagCmpLine> lines;
    for (int i = 0; i < il.size(); ++i)
        lines << tagCmpLine{il[i], {i, -1}};
    QVector<tagCmpMessage> messages;
    CLadderConverter(model).ToLadder(lines, tagCmpProgram{}, *e->GetLDData(), messages);
}

// S0, then S20 … S1018 one below the other, each with its transition, and a jump back to S0.
void BuildChart(const CModelTables& model, CSFCData& chart)
{
    for (int i = 0; i < kSteps; ++i) {
        // A step takes an even row and its transition the odd row below it: i = 3 gives S22 on row
        // 6 and its transition on row 7.
        const tagCoordinate at(std::uint32_t(2 * i), 0), below(std::uint32_t(2 * i + 1), 0);
        const QString name = QStringLiteral("S%1").arg(i == 0 ? 0 : 19 + i);
        SFCElemPtr step = CSFCElemBase::CreateElem(i == 0 ? CSFCElemBase::emInitialStep : CSFCElemBase::emStep, &at, &name);
        Ladder(model, step, {QStringLiteral("LD SM0"), QStringLiteral("OUT Y%1").arg(i % 8)});
        SFCElemPtr trans = CSFCElemBase::CreateElem(CSFCElemBase::emTransition, &below);
        Ladder(model, trans, {QStringLiteral("LD X%1").arg(i % 8), QStringLiteral("TRANS")});
        chart.GetSFCMap().SetAt(step->GetItemKey(), step);
        chart.GetSFCMap().SetAt(trans->GetItemKey(), trans);
    }
    // Row 2000, directly below the last transition on row 1999.
    const tagCoordinate last(std::uint32_t(2 * kSteps), 0);
    const QString target = QStringLiteral("S0");
    SFCElemPtr jump = CSFCElemBase::CreateElem(CSFCElemBase::emJump, &last, &target);
    chart.GetSFCMap().SetAt(jump->GetItemKey(), jump);
}

void BM_SaveChart1000Steps(benchmark::State& state)
{
    SfcModel m;
    CSFCData chart;
    BuildChart(m.tables, chart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MAIN.sfc"));
    for (auto _ : state)
        if (!chart.SaveFile(path))
            state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveChart1000Steps)->Unit(benchmark::kMillisecond);

void BM_OpenChart1000Steps(benchmark::State& state)
{
    SfcModel m;
    CSFCData chart;
    BuildChart(m.tables, chart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MAIN.sfc"));
    chart.SaveFile(path);
    for (auto _ : state) {
        CSFCData back;
        // 1 000 steps, 1 000 transitions and the closing jump make 2 001 elements.
        if (!back.OpenFile(path) || back.GetSFCMap().GetCount() != 2 * kSteps + 1)
            state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_OpenChart1000Steps)->Unit(benchmark::kMillisecond);

void BM_CompileChart1000Steps(benchmark::State& state)
{
    SfcModel m;
    CSFCData chart;
    BuildChart(m.tables, chart);
    for (auto _ : state) {
        // Input, program and output are new in each pass, so nothing accumulates from one pass to
        // the next.
        tagCmpInput in;
        in.model = 80;
        tagCmpProgram p;
        p.name = QStringLiteral("MAIN");
        p.source = 2;
        QVector<tagCmpMessage> messages;
        if (!CSFCConverter(m.tables).ToIL(chart, p, p.lines, messages))
            state.SkipWithError("conversion failed");
        // Added only after ToIL has filled p.lines, as the compiler works from these lines.
        in.programs << p;
        tagCmpOutput out;
        CProjectCompiler(m.tables).CompileProject(in, out);
        if (out.files.isEmpty())
            state.SkipWithError("compile failed");
    }
}
BENCHMARK(BM_CompileChart1000Steps)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
