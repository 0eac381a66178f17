#pragma once
// The main of the benchmarks without widgets: a core application, then the benchmarks the
// arguments select (an argument they do not know ends the program with 1). done runs after the
// last one, while the application still exists.
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <functional>

inline int g_RunCoreBenchmarks(int argc, char** argv, const std::function<void()>& done = {})
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (done)
        done();
    return 0;
}
