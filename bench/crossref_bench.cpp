// The cross reference of a large project: 500 ladder programs of 200 rungs each entered by the
// builder (the regenerate command's work once the programs are read; goal under 0.5 s), the
// cross-reference table opened over those entries (its grid filled and the first screen painted;
// goal under 50 ms, run with GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1048576 so that what an
// open frees goes back to the system and the next open meets fresh memory, as a user's does) and
// over four times as many (2 600 000), a header sort, the file CrossRefTbl.CRS written to disk and
// read back, and the usage map of the D registers filled for the first time.
#include "extlib/gorlen/crossrefbuild.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/tests/modelfixture.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/flexgridpaint.h"
#include "tables/crossrefgrid.h"
#include "tables/tableenv.h"
#include "tables/usagegrid.h"
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kPrograms = 500;
constexpr int kRungs = 200;

void Put(CLDData& d, int type, std::uint32_t row, std::uint32_t col, const QString& text)
{
    LDElemPtr e = CLDData::CreateCorrespondElem(type);
    e->m_nRow = row;
    e->m_nCol = col;
    e->m_strText = text;
    e->m_pOwner = &d;
    d.m_mapElems.Put(e);
}

// A rung: two contacts, a move (a block move every fourth rung) and a coil.
std::unique_ptr<CLDData> Program(int p)
{
    auto d = std::make_unique<CLDData>();
    for (int r = 0; r < kRungs; ++r) {
        const int n = p * kRungs + r;
        const std::uint32_t row = std::uint32_t(r);
        Put(*d, CLDElement::emOpenContact, row, 0, QStringLiteral("X%1").arg(n % 128, 0, 8));
        Put(*d, CLDElement::emCloseContact, row, 1, QStringLiteral("M%1").arg(n % 2000));
        Put(*d, CLDElement::emAppInstruction, row, 2,
            r % 4 ? QStringLiteral("MOV D%1 D%2").arg(n % 7000).arg((n + 17) % 7000)
                  : QStringLiteral("BMOV D%1 D%2 K4").arg(n % 7000).arg((n + 500) % 7000));
        Put(*d, CLDElement::emCoil, row, 15, QStringLiteral("Y%1").arg(n % 128, 0, 8));
    }
    return d;
}

struct Project {
    ModelQueryers model{"NX40"};
    std::vector<std::unique_ptr<CLDData>> programs;
    Project()
    {
        for (int p = 0; p < kPrograms; ++p)
            programs.push_back(Program(p));
    }
    void Build(CCrossRefData& x) const
    {
        tagXrefEnv env;
        env.pInstructions = model.ins;
        for (int p = 0; p < kPrograms; ++p)
            g_BuildLDCrossRef(env, programs[size_t(p)].get(), QStringLiteral("SBR_%1.LD").arg(p), &x);
    }
};

const Project& TheProject()
{
    static const Project project;
    return project;
}

struct CXrefBenchEnv : CTableEnv {
    CCrossRefData xref;
    CCrossRefData* CrossRef() const override { return const_cast<CCrossRefData*>(&xref); }
    IHardwareQueryer* Hardware() const override { return TheProject().model.hw; }
};

void BM_BuildProjectCrossRef(benchmark::State& state)
{
    const Project& project = TheProject();
    size_t entries = 0;
    for (auto _ : state) {
        CCrossRefData x;
        project.Build(x);
        entries = x.GetCrossRefArray().size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_BuildProjectCrossRef)->Unit(benchmark::kMillisecond);

void BM_OpenCrossRefTable(benchmark::State& state)
{
    CXrefBenchEnv env;
    TheProject().Build(env.xref);
    // More entries: the same ones again further down their programs.
    const size_t built = env.xref.Entries().size();
    for (int k = 1; k < state.range(0); ++k)
        for (size_t i = 0; i < built; ++i) {
            tagXrefEntry e = env.xref.Entries()[i];
            e.nRow += k * kRungs;
            env.xref.AddEntry(e);
        }
    state.counters["entries"] = double(env.xref.Entries().size());
    // Painted into the format of a window's backing store: a plain ARGB32 image would time the
    // conversion of every painted pixel, which a window never does.
    QImage img(1000, 700, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        CFlexGridModel grid;
        CCrossRefGrid table(grid, env);
        table.InitialUpdate();
        grid.SetVisibleRowCount(30);
        img.fill(Qt::white);
        QPainter p(&img);
        tagFlexGridLook look;
        look.font = QApplication::font();
        look.palette = QApplication::palette();
        CFlexGridLayout layout(grid, img.width(), img.height(), 22, 80);
        g_PaintFlexGrid(p, grid, layout, look, img.rect());
        benchmark::DoNotOptimize(grid.Rows());
    }
}
BENCHMARK(BM_OpenCrossRefTable)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_SortCrossRefTableByElement(benchmark::State& state)
{
    CXrefBenchEnv env;
    TheProject().Build(env.xref);
    CFlexGridModel grid;
    CCrossRefGrid table(grid, env);
    table.InitialUpdate();
    for (auto _ : state)
        table.SortOnHeader(CCrossRefGrid::emColElement);
}
BENCHMARK(BM_SortCrossRefTableByElement)->Unit(benchmark::kMillisecond);

void BM_WriteAndReadCrossRefFile(benchmark::State& state)
{
    CCrossRefData x;
    TheProject().Build(x);
    // The project's own file, written as a save writes it and read back as an open reads it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CrossRefTbl.CRS"));
    for (auto _ : state) {
        if (!x.SaveFile(path)) {
            state.SkipWithError("the file could not be written");
            return;
        }
        CCrossRefData back;
        if (!back.OpenFile(path)) {
            state.SkipWithError("the file could not be read");
            return;
        }
        benchmark::DoNotOptimize(back.Entries().size());
    }
    state.counters["file_bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_WriteAndReadCrossRefFile)->Unit(benchmark::kMillisecond);

void BM_UsageMapOfRegisters(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CXrefBenchEnv env;
        TheProject().Build(env.xref);
        CFlexGridModel grid;
        CUsageGrid usage(grid, env);
        state.ResumeTiming();
        usage.InitialUpdate();
        usage.SetKind(QStringLiteral("D"));
        benchmark::DoNotOptimize(grid.Rows());
    }
}
BENCHMARK(BM_UsageMapOfRegisters)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
