// CSV tables: writing and reading fields made of quotes (each doubled when written), and the
// import of a full table of 65 535 rows (the most a table holds) into the global variable table
// and into the element monitor table of an NX40 project, from the file read to the grid filled
// and checked (goal: well under a second in a Release build). Every row names an element of its
// own, as in a real table (a repeated address would be marked, which costs more).
#include "extlib/gorlen/csvdatamanager.h"
#include "extlib/gorlen/elemmondata.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/tests/modelfixture.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"
#include "resources/quillet_strings.h"
#include "tables/elemmongrid.h"
#include "tables/gvtgrid.h"
#include "tables/tableenv.h"
#include "bench/guimain.h"
#include <QFile>
#include <QTemporaryDir>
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

constexpr int kRows = 65535;

struct BenchEnv : CTableEnv {
    ModelQueryers model{"NX40"};
    CGVTList gvt, sys;
    IHardwareQueryer* Hardware() const override { return model.hw; }
    IInstructionQueryer* Instructions() const override { return model.ins; }
    CGVTList* GlobalVars() const override { return const_cast<CGVTList*>(&gvt); }
    CGVTList* SysElems() const override { return const_cast<CGVTList*>(&sys); }
};

// The i-th element of NX40's word and bit areas, each one once.
QString Element(int i)
{
    struct Area {
        const char* reg;
        int count;
    } areas[] = {{"D", 8000}, {"R", 32768}, {"M", 10240}, {"S", 4096}, {"T", 512}, {"C", 256}};
    for (const Area& a : areas) {
        if (i < a.count)
            return QStringLiteral("%1%2").arg(QLatin1String(a.reg)).arg(i);
        i -= a.count;
    }
    return QStringLiteral("D%1.%2").arg(i / 16).arg(i % 16);
}

// A file as a spreadsheet saves it: a byte-order mark, CRLF, a comment quoted now and then.
QString WriteFile(const QTemporaryDir& dir, const QString& name, bool gvt)
{
    QByteArray bytes = "\xEF\xBB\xBF";
    if (gvt)
        bytes += QStringLiteral("  变量名, 变量地址, 注释\r\n").toUtf8();
    for (int i = 0; i < kRows; ++i) {
        const QString e = Element(i);
        if (gvt) {
            bytes += QStringLiteral("Var_%1,%2,%3\r\n").arg(i).arg(e, i % 7 ? QStringLiteral("说明 %1").arg(i) : QStringLiteral("\"a, b\"")).toUtf8();
            continue;
        }
        // Bits ON or OFF; timers and counters in INT; the other words in INT or DINT, in
        // decimal or hexadecimal.
        const bool bit = e.startsWith(u'M') || e.startsWith(u'S') || e.contains(u'.');
        const bool word16 = e.startsWith(u'T') || e.startsWith(u'C') || i % 3;
        const QString type = bit ? QStringLiteral("BOOL") : word16 ? QStringLiteral("INT") : QStringLiteral("DINT");
        const QString format = bit ? QStringLiteral("Bin") : i % 2 ? QStringLiteral("Hex") : QStringLiteral("Decimal");
        const QString value = bit ? QStringLiteral("ON") : QString::number(i % 1000);
        bytes += QStringLiteral("%1,%2,%3,,%4\r\n").arg(e, type, format, value).toUtf8();
    }
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// Imports the same file into one table again and again (each time replacing the full table).
template <class Table>
void ImportRepeatedly(benchmark::State& state, Table& table, const CFlexGridModel& grid, const QString& path)
{
    for (auto _ : state) {
        if (!table.ImportCsv(path) || grid.Rows() != kRows + 1)
            state.SkipWithError("import failed");
    }
}

void BM_ImportGlobalVariables65535(benchmark::State& state)
{
    CScopedScriptedPrompt prompt;
    QTemporaryDir dir;
    BenchEnv env;
    CFlexGridModel grid;
    CGVTGrid table(grid, env);
    table.InitialUpdate();
    ImportRepeatedly(state, table, grid, WriteFile(dir, QStringLiteral("GVT.csv"), true));
}
BENCHMARK(BM_ImportGlobalVariables65535)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportMonitorTable65535(benchmark::State& state)
{
    CScopedScriptedPrompt prompt;
    QTemporaryDir dir;
    BenchEnv env;
    CFlexGridModel grid;
    CElemMonData data;
    CElemMonGrid table(grid, env, data);
    table.InitialUpdate();
    ImportRepeatedly(state, table, grid, WriteFile(dir, QStringLiteral("Mon.csv"), false));
}
BENCHMARK(BM_ImportMonitorTable65535)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

int main(int argc, char** argv)
{
    return g_RunWidgetBenchmarks(argc, argv, [] {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    });
}
