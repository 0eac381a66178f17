// Find all over every program of a project when none is open: 500 programs of 200 lines each
// (instruction lists and ladders in turn) read from their files and listed in the find page.
// The goal is well under half a second.
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/lddata.h"
#include "mainframe/projectsearch.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct CClosedProjectHost : IProjectSearchHost {
    QStringList programs;
    QStringList ProjectPrograms() const override { return programs; }
    QStringList OpenPrograms(bool) const override { return {programs.first()}; }  // a name only: no view takes part
    bool OpenProgram(const QString&) override { return false; }
    bool OpenProgramAtStart(const QString&) override { return false; }
    IProgramSearchView* ActiveSearchView() const override { return nullptr; }
    IProgramSearchView* SearchViewOf(const QString&) const override { return nullptr; }
    void FindFromStart() override {}
    void TellReplaced(int) override {}
    bool AskToSaveModified() override { return true; }  // nothing is open to save
};

void BM_FindAllInClosedProject(benchmark::State& state)
{
    QTemporaryDir dir;
    CClosedProjectHost host;
    for (int p = 0; p < 500; ++p) {
        if (p % 2 == 0) {
            CILData il;
            QStringList lines;
            for (int i = 0; i < 200; ++i)
                lines << QStringLiteral("LD\t\t X%1\nOUT\t\t Y%2").arg(i % 64).arg(i % 32).section(u'\n', i % 2, i % 2);
            il.SetText(lines.join(u'\n'));
            host.programs << dir.filePath(QStringLiteral("P%1.IL").arg(p));
            il.SaveFile(host.programs.last());
        } else {
            CLDData ld;
            for (std::uint32_t row = 0; row < 200; ++row) {
                LDElemPtr e = CLDData::CreateCorrespondElem(CLDElement::emAppInstruction);
                e->m_nRow = row;
                e->m_nCol = 0;
                e->m_strText = QStringLiteral("MOV K%1 D%2").arg(row).arg(row % 100);
                e->m_pOwner = &ld;
                ld.m_mapElems.Put(e);
            }
            host.programs << dir.filePath(QStringLiteral("P%1.ld").arg(p));
            ld.SaveFile(host.programs.last());
        }
    }
    // "D1" is in many ladder elements (D1, D10 to D19) and in no instruction list.
    tagFindRequest r;
    r.findWhat = QStringLiteral("D1");
    int matches = 0;
    for (auto _ : state) {
        CProjectSearch search(host, r);
        matches = search.FindAll(true);
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = matches;
    CErrorCenter::Instance()->ClearMessage(emPageFind);
}
BENCHMARK(BM_FindAllInClosedProject)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
