// Ladder editing and program files at the size of a large program: 10 000 rungs entered one by
// one through the edit engine (each an undo step), and such a program saved and opened again.
#include "editors/ld/ldengine.h"
#include "extlib/gorlen/lddata.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRungs = 10000;

tagCheckResult Contact(int n)
{
    tagCheckResult r;
    r.m_nElemType = CLDElement::emOpenContact;
    r.m_nClass = 3;
    r.m_strInstruction = QStringLiteral("LD");
    r.m_lstOperand << QStringLiteral("X%1").arg(n % 256, 0, 8);
    return r;
}

tagCheckResult Move(int n)
{
    tagCheckResult r;
    r.m_nElemType = CLDElement::emAppInstruction;
    r.m_nClass = 3;
    r.m_strInstruction = QStringLiteral("MOV");
    r.m_lstOperand << QStringLiteral("K%1").arg(n) << QStringLiteral("D%1").arg(n % 8000);
    return r;
}

void EnterRungs(CLDEditEngine& doc, int rungs)
{
    for (int i = 0; i < rungs; ++i) {
        doc.SetCursorCell(tagCoordinate(std::uint32_t(i), 0));
        doc.InsertElem(Contact(i), TRUE, nullptr, FALSE, FALSE);
        doc.SetCursorCell(tagCoordinate(std::uint32_t(i), 1));
        doc.InsertElem(Move(i), TRUE, nullptr, FALSE, FALSE);
    }
}

void BM_InsertRungsOneByOne(benchmark::State& state)
{
    for (auto _ : state) {
        CLDEditEngine doc;
        EnterRungs(doc, kRungs);
        benchmark::DoNotOptimize(doc.GetLDData()->m_mapElems.size());
    }
    state.SetItemsProcessed(state.iterations() * kRungs);
}
BENCHMARK(BM_InsertRungsOneByOne)->Unit(benchmark::kMillisecond);

void BM_SaveAndOpenProgram(benchmark::State& state)
{
    CLDEditEngine doc;
    EnterRungs(doc, kRungs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BIG.LD"));
    for (auto _ : state) {
        doc.GetLDData()->SaveFile(path);
        CLDData back;
        benchmark::DoNotOptimize(back.OpenFile(path));
    }
    state.SetItemsProcessed(state.iterations() * kRungs);
}
BENCHMARK(BM_SaveAndOpenProgram)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
