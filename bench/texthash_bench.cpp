// The hash of the short texts the large tables are keyed by (platform/core/texthash.h) beside
// Qt's own with the process's seed, on element names of 2-6 characters ("X7", "D1234") and on
// file names of 12-16: ns_per_text for each. Run it once as it is and once with QT_HASH_SEED=0:
// Qt's figure with its seed is the one the keyed hash must beat on short names (goal: a few
// nanoseconds, whatever the seed).
//   BM_HashText/0, /1: the keyed hash, names / file names.
//   BM_QtSeededHash/0, /1: qHash with the process's seed, the same texts.
//   BM_InternNames: 650 000 names (50 000 distinct) numbered by CTextIndex, as the cross
//     reference numbers its texts; ns_per_text.
#include "bench/coremain.h"
#include "platform/core/texthash.h"
#include <QHash>
#include <QHashSeed>
#include <QString>
#include <ctime>
#include <vector>

namespace {

// Nanoseconds per text (processor time) of iterations that go over `texts` texts each.
double NsPer(const benchmark::State& state, double texts, double cpuNs)
{
    return state.iterations() ? cpuNs / (double(state.iterations()) * texts) : 0.0;
}

double ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

std::vector<QString> Texts(bool files)
{
    std::vector<QString> texts;
    const char* const letters[] = {"X", "Y", "M", "D", "T", "C", "SM", "SD"};
    for (int i = 0; i < 4096; ++i)
        texts.push_back(files ? QStringLiteral("SBR_%1.LD").arg(i * 37 % 100000, 5, 10, QLatin1Char('0'))
                              : QString::fromLatin1(letters[i % 8]) + QString::number(i * 7 % 8000));
    return texts;
}

void BM_HashText(benchmark::State& state)
{
    const std::vector<QString> texts = Texts(state.range(0) != 0);
    std::size_t sum = 0;
    const double t0 = ThreadCpuNs();
    for (auto _ : state)
        for (const QString& t : texts)
            sum += g_HashText(QStringView(t));
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_text"] = NsPer(state, double(texts.size()), ThreadCpuNs() - t0);
}
BENCHMARK(BM_HashText)->Arg(0)->Arg(1);

void BM_QtSeededHash(benchmark::State& state)
{
    const std::vector<QString> texts = Texts(state.range(0) != 0);
    const size_t seed = QHashSeed::globalSeed();
    std::size_t sum = 0;
    const double t0 = ThreadCpuNs();
    for (auto _ : state)
        for (const QString& t : texts)
            sum += qHash(QStringView(t), seed);
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_text"] = NsPer(state, double(texts.size()), ThreadCpuNs() - t0);
}
BENCHMARK(BM_QtSeededHash)->Arg(0)->Arg(1);

void BM_InternNames(benchmark::State& state)
{
    std::vector<QString> names;
    for (int i = 0; i < 650000; ++i)
        names.push_back(QStringLiteral("D%1").arg(qint64(i) * 7919 % 50000));
    const double t0 = ThreadCpuNs();
    for (auto _ : state) {
        CTextIndex index;
        for (const QString& n : names)
            index.Intern(n);
        benchmark::DoNotOptimize(index.Size());
    }
    state.counters["ns_per_text"] = NsPer(state, double(names.size()), ThreadCpuNs() - t0);
}
BENCHMARK(BM_InternNames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return g_RunCoreBenchmarks(argc, argv); }
