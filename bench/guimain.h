#pragma once
// The main of the benchmarks that build widgets: a widgets application on the offscreen
// platform unless another one is named, then every benchmark of the program. setup runs once
// the application exists (string tables, languages).
#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>

inline int g_RunWidgetBenchmarks(int argc, char** argv, const std::function<void()>& setup = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (setup)
        setup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
