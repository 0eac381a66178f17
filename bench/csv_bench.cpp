// Writing and reading CSV tables whose fields are made of quotes (each doubled when written).
#include "extlib/gorlen/csvdatamanager.h"
#include <benchmark/benchmark.h>

namespace {
CCsvDataManager QuoteTable(qsizetype quotes)
{
    CCsvDataManager m;
    m.AddRow({QString(quotes, u'"'), QStringLiteral("D0")});
    return m;
}

void BM_CsvWriteQuotes(benchmark::State& state)
{
    const CCsvDataManager m = QuoteTable(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(m.ToBytes());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CsvWriteQuotes)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void BM_CsvReadQuotes(benchmark::State& state)
{
    const QByteArray bytes = QuoteTable(state.range(0)).ToBytes();
    for (auto _ : state) {
        CCsvDataManager m;
        benchmark::DoNotOptimize(m.ParseText(bytes));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CsvReadQuotes)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
