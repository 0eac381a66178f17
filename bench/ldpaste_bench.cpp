// Pasting a large ladder, as a user doubles a program: the main program of a project open in the
// environment's windows holds N rungs (two contacts and a coil each) and its closing END; the
// whole ladder is selected and copied in its view, and pasted with the cursor on END (the view's
// Paste command, with the program's notes and the project tree following), for N = 3 072, 6 144,
// 12 288, 24 576 and 49 152. Each paste is timed from the command to the event loop idle again,
// and undone untimed before the next.
// Goals: 49 152 rungs pasted onto 49 152 leave the window answering within 0.2 s (the longest
// the event loop waits, within the command, where a long paste lets it turn between slices of its
// work behind its progress window, or after it; "of_limit" = that time over 0.2 s), and the time
// is linear in the size:
// the time per pasted rung at 49 152 over that at 3 072 at most 1.3 ("ratio" of PasteRatio, which
// pastes into a 3 072-rung subroutine and the 49 152-rung main program of one project in turn, so
// that the load of the machine falls on both alike).
#include "bench/benchproject.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/lddata.h"
#include "platform/core/prompt.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kSizes[] = {3072, 6144, 12288, 24576, 49152};

// N rungs of an open contact, a closed contact and a coil, and the closing rung below them.
QByteArray Rungs(const QString& folder, int rungs, const QString& closing = QStringLiteral("END"))
{
    CLDData d;
    for (int i = 0; i < rungs; ++i) {
        const auto row = std::uint32_t(i);
        benchproject::Put(d, CLDElement::emOpenContact, row, 0, QStringLiteral("X%1").arg(i % 8));
        benchproject::Put(d, CLDElement::emCloseContact, row, 1, QStringLiteral("M%1").arg(i % 2000));
        benchproject::Put(d, CLDElement::emCoil, row, 2, QStringLiteral("Y%1").arg(i % 8));
    }
    benchproject::Put(d, CLDElement::emAppInstruction, std::uint32_t(rungs), 0, closing);
    d.m_nRowExtent = std::uint32_t(rungs) + 1;
    return benchproject::LadderBytes(d, folder);
}

// A project whose main program has `rungs` rungs (and SBR_1 3 072 with SRET when `small`),
// written once per run.
QString PasteProject(int rungs, bool small)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<QTemporaryDir>> dirs;
    static std::map<std::pair<int, bool>, QString> paths;
    const std::pair key(rungs, small);
    if (!paths.count(key)) {
        dirs[key] = std::make_unique<QTemporaryDir>();
        const QString folder = dirs[key]->path();
        const QByteArray main = Rungs(folder, rungs);
        const QByteArray sub = small ? Rungs(folder, kSizes[0], QStringLiteral("SRET")) : QByteArray();
        paths[key] = benchproject::MakeProject(folder, small ? 2 : 1, [&](const QString& name) {
            return name == QLatin1String("MAIN") ? main : sub;
        });
    }
    return paths[key];
}

// The event loop run until idle; the longest single turn of it (a window waiting that long
// answers no input) in nanoseconds.
double IdleLongestTurn()
{
    double longest = 0;
    QElapsedTimer t;
    for (int i = 0; i < 8; ++i) {
        t.start();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, double(t.nsecsElapsed()));
    }
    return longest;
}

// A program of the project open in its window, its whole ladder copied.
struct Program {
    CLDView* view = nullptr;
    int rungs = 0;
    double total = 0, command = 0, longest = 0;
    bool Open(benchproject::CEnvironment& env, const QString& name, int size)
    {
        rungs = size;
        tagFileProp record;
        env.App().GetProjCenter()->FindFileByName(name, record);
        CDocument* doc = env.App().OpenProjectFile(record.nID);
        view = doc && !doc->GetViews().isEmpty() ? qobject_cast<CLDView*>(doc->GetViews().first()) : nullptr;
        benchproject::Idle();
        return view != nullptr;
    }
    // Select All, Copy, the cursor on the closing rung, Paste (timed to the loop idle again) and
    // its undo (untimed). False when the paste did not take every rung.
    bool Paste(benchmark::State& state)
    {
        // A question in the middle of the paste (an element refused) would wait for an answer.
        QString asked;
        CScopedModalRunner runner([&asked](QDialog& d) {
            for (QLabel* label : d.findChildren<QLabel*>())
                asked += label->text() + QLatin1Char(' ');
            return int(QDialog::Rejected);
        });
        view->RunCommand(ID_EDIT_SELECT_ALL);
        view->RunCommand(ID_EDIT_COPY);
        view->SetCursorCell(tagCoordinate(std::uint32_t(rungs), 0), TRUE);
        benchproject::Idle();
        CLDData& data = *view->GetLDDoc()->GetLDData();
        const std::size_t before = data.m_mapElems.size();
        QElapsedTimer t;
        // The longest the window waited within the command: between the turns of the event loop
        // the paste lets run (a timer due at every turn), its start and its end.
        double last = 0, within = 0;
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            const double now = double(t.nsecsElapsed());
            within = std::max(within, now - last);
            last = now;
        });
        turns.start();
        state.ResumeTiming();
        t.start();
        view->RunCommand(ID_EDIT_PASTE);
        const double ran = double(t.nsecsElapsed());
        turns.stop();
        within = std::max(within, ran - last);
        const double turn = IdleLongestTurn();
        const double all = double(t.nsecsElapsed());
        state.PauseTiming();
        command += ran;
        total += all;
        longest = std::max({longest, within, turn});
        const bool whole = data.m_mapElems.size() == before + std::size_t(rungs) * 3 && asked.isEmpty();
        if (!whole)
            std::fprintf(stderr, "paste of %d rungs: %zu elements after %zu; asked: %s\n", rungs, data.m_mapElems.size(), before,
                         asked.toLocal8Bit().constData());
        view->RunCommand(ID_EDIT_UNDO);
        benchproject::Idle();
        return whole;
    }
    void Report(benchmark::State& state, const std::string& suffix) const
    {
        const double n = double(state.iterations());
        state.counters["ms_paste" + suffix] = total / n / 1e6;
        state.counters["ms_command" + suffix] = command / n / 1e6;
        state.counters["us_per_rung" + suffix] = total / n / 1e3 / rungs;
        state.counters["ms_longest_wait" + suffix] = longest / 1e6;
    }
};

void BM_PasteDoublesTheLadder(benchmark::State& state)
{
    const int rungs = int(state.range(0));
    const QString path = PasteProject(rungs, false);
    CScopedScriptedPrompt prompt;
    benchproject::CEnvironment env(path);
    Program main;
    if (path.isEmpty() || !env.IsOpen() || !main.Open(env, QStringLiteral("MAIN"), rungs)) {
        state.SkipWithError("the program did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!main.Paste(state)) {
            state.SkipWithError("the paste did not take every rung");
            return;
        }
        state.ResumeTiming();
    }
    main.Report(state, "");
    state.counters["of_limit"] = main.longest / 1e6 / 200.0;
}
BENCHMARK(BM_PasteDoublesTheLadder)
    ->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Arg(kSizes[3])->Arg(kSizes[4])
    ->Unit(benchmark::kMillisecond)->Iterations(3);

// 3 072 rungs pasted onto the subroutine's 3 072 and 49 152 onto the main program's 49 152, in
// turn: the time per rung of the large paste over that of the small one.
void BM_PasteRatio(benchmark::State& state)
{
    const QString path = PasteProject(kSizes[4], true);
    CScopedScriptedPrompt prompt;
    benchproject::CEnvironment env(path);
    Program small, large;
    if (path.isEmpty() || !env.IsOpen() || !small.Open(env, QStringLiteral("SBR_1"), kSizes[0])
        || !large.Open(env, QStringLiteral("MAIN"), kSizes[4])) {
        state.SkipWithError("the programs did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!small.Paste(state) || !large.Paste(state)) {
            state.SkipWithError("a paste did not take every rung");
            return;
        }
        state.ResumeTiming();
    }
    small.Report(state, "_3k");
    large.Report(state, "_49k");
    state.counters["ratio"] = small.total > 0 ? (large.total / kSizes[4]) / (small.total / kSizes[0]) : 0;
    state.counters["of_limit"] = large.longest / 1e6 / 200.0;
}
BENCHMARK(BM_PasteRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return benchproject::RunEnvironmentBenchmarks(argc, argv);
}
