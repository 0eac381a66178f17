// The output pane while a compile reports warnings from its worker as fast as it finds them
// (25 000, 50 000 and 100 000 lines, the pane shown in its window): from the first warning to
// the last one shown (us_per_line: equal for all sizes when the time is linear in the number of
// lines), and how long the window went without answering meanwhile (max_answer_ms: the longest
// gap between two runs of a 1 ms timer of the window's thread).
// Goal: the window answers within 0.2 s throughout (of_limit = max_answer_ms / 200: under 1 is
// met), and us_per_line for 100 000 lines at most 1.5 times that for 25 000.
#include "app/panes/outputbar.h"
#include "app/panes/outputlist.h"
#include "bench/guimain.h"
#include "extlib/gorlen/errorcenter.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// The output pane shown in its window, taking the records of its own error centre.
struct CShownPane {
    QMainWindow window;
    COutputBar* pane = new COutputBar(&window);
    CErrorCenter center;
    CShownPane()
    {
        window.addDockWidget(Qt::BottomDockWidgetArea, pane);
        window.resize(1000, 700);
        window.show();
        pane->SetErrorCenter(&center);
        center.SetOutputWnd(pane->GetSafeHwnd());
    }
    ~CShownPane() { center.SetOutputWnd(0); }
};

// The first window of the process loads its fonts and styles: shown once before any timing.
void WarmUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CShownPane shown;
    for (int i = 0; i < 100; ++i) {
        auto* r = new tagErrorMessage;
        r->nPage = emPageCompile;
        r->strText = QStringLiteral("警告 W1402: 双线圈输出 Y%1").arg(i);
        shown.center.AddMessage(r);
    }
    shown.pane->GetList(emPageCompile);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

void BM_CompileWarningsIntoThePane(benchmark::State& state)
{
    WarmUp();
    const int lines = int(state.range(0));
    double totalMs = 0, worstGapMs = 0;
    for (auto _ : state) {
        CShownPane shown;
        COutputBar* pane = shown.pane;
        CErrorCenter& center = shown.center;
        QCoreApplication::processEvents();

        QElapsedTimer sinceTick;
        qint64 worstGap = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worstGap = std::max(worstGap, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        std::atomic<bool> posted{false};
        QElapsedTimer clock;
        clock.start();
        sinceTick.start();
        tick.start();
        std::thread compile([&] {
            for (int i = 0; i < lines; ++i) {
                auto* r = new tagErrorMessage;
                r->nPage = emPageCompile;
                r->nType = 1;
                r->strCode = QStringLiteral("W1402");
                r->strText = QStringLiteral("警告 W1402: 双线圈输出 Y%1，第 %2 行").arg(i % 256).arg(i);
                center.AddMessage(r);
            }
            posted = true;
        });
        COutputList* list = nullptr;
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (posted) {
                // Everything posted: what is still queued is handled, then the pane is read.
                QCoreApplication::processEvents();
                list = pane->GetList(emPageCompile);
                if (list->count() == lines)
                    break;
            }
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        tick.stop();
        compile.join();
        if (list->currentRow() != lines - 1) {
            state.SkipWithError("the last warning is not selected");
            return;
        }
        totalMs += ms;
        worstGapMs = std::max(worstGapMs, double(worstGap) / 1e6);
        state.SetIterationTime(ms / 1000);
    }
    const double runs = double(state.iterations());
    state.counters["us_per_line"] = totalMs * 1000 / runs / lines;
    state.counters["max_answer_ms"] = worstGapMs;
    state.counters["of_limit"] = worstGapMs / 200;
}
BENCHMARK(BM_CompileWarningsIntoThePane)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return g_RunWidgetBenchmarks(argc, argv);
}
