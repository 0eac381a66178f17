// Saving and opening a project with 500 program records.
#include "app/project/projcenter.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Fill assembles a project in memory from a fixed environment, model and path, then adds
// subroutine records, and both benchmarks start from it. The save benchmark writes one filled
// project repeatedly. The open benchmark saves once, untimed, then loads that file into a new
// CProjCenter on each pass.
void Fill(CProjCenter& pc, const QString& path)
{
    tagProjEnvironment env;
    env.cpuVersion = [] { return QStringLiteral("V1.82"); };
    env.maxSubroutines = [] { return 1000; };
    pc.SetEnvironment(env);
    pc.SetProjectInfo(QStringLiteral("NX20"), QStringLiteral("bench"), QStringLiteral("/none/NX20.so"), 0);
    pc.SetProjectPath(path);
    pc.CreateDefaultFiles(TRUE);
    // BM_OpenProject500 accepts exactly 500 records, so the default files must supply 10 beside
    // these 490.
    for (int i = 0; i < 490; ++i)
        pc.CreateFileRecord(emFileLD, emPOUSubroutine);
}

void BM_SaveProject500(benchmark::State& state)
{
    QTemporaryDir dir;
    CProjCenter pc;
    Fill(pc, dir.filePath("Bench.tprj"));
    for (auto _ : state) {
        pc.SetModified(TRUE);
        if (!pc.SaveProject())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveProject500)->Unit(benchmark::kMillisecond);

void BM_OpenProject500(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Bench.tprj");
    {
        // The writing project is destroyed before timing starts; the passes work from the saved
        // file.
        CProjCenter pc;
        Fill(pc, path);
        pc.SaveProject();
    }
    for (auto _ : state) {
        CProjCenter pc;
        int version = 300;
        if (!pc.LoadProject(path, version) || pc.GetFileList().size() != 500)
            state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_OpenProject500)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
