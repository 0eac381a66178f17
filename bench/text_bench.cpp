// The instruction-list editor at the size of a large program: a 20 000-line program opened into
// its view and coloured (colouring judges each line with the model's verifier first), and every
// line of it verified again as the caret leaving it would.
//
// The undo and the redo of a large paste: N lines of contacts and coils ("LD X%o", "OUT M%d")
// pasted through the view's Paste into a shown program holding END (timed once, outside the
// benchmark's figures), then undone and redone through its Undo and Redo, each timed from the
// command until the event loop is idle again, for N = 10 000, 20 000, 50 000 and 100 000. Goals:
// the time grows in proportion to the lines (the time per line at 100 000 over that at 10 000 at
// most 1.5: "ratio_undo", "ratio_redo" of ILUndoRatio, which undoes and redoes a 10 000-line and
// a 100 000-line paste in turn, so that the load of the machine falls on both alike), and the
// window waits under 0.2 s at a time (the longest time between two turns of the event loop
// within a command or after it, "ms_longest_wait"; "of_limit" = that over 0.2 s).
//
// Replace All and colouring in a long program: a shown program of N lines (N = 10 000 and
// 100 000) whose every line holds the text looked for, replaced in one Replace All (the view's
// own path: the changed lines judged, put in as one step), and the same program opened from its
// file and shown at its end as Ctrl+End shows it, timed until every line is judged and coloured.
// Goals: the time per line at 100 000 over that at 10 000 at most 1.5 ("ratio_replace",
// "ratio_colour" of ILReplaceAndColourRatio) and the window waits under 0.2 s at a time.
//
// A rectangular paste in a long program: a column two characters wide copied from every line of a
// shown program of N lines (N = 10 000 and 100 000) and pasted at its start through the view's
// Paste, timed until the event loop is idle. Goals: the time per line at 100 000 over that at
// 10 000 at most 1.5 ("ratio_rect_paste" of ILRectangularPasteRatio) and the window waits under
// 0.2 s at a time.
#include "bench/guimain.h"
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "editors/text/tests/texttestutil.h"
#include "editors/text/textdoc.h"
#include "editors/text/textsearch.h"
#include "extlib/gorlen/ildata.h"
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

constexpr int kLines = 20000;

// A program of the usual mix: contacts, coils, comparisons, moves, arithmetic, stack
// instructions, comments and blank lines.
QString Program(int lines)
{
    static const char* const kPattern[] = {
        "LD\t\t X%3                        //start %1",
        "OR\t\t M%2",
        "ANI\t\t X%3",
        "OUT\t\t Y%3",
        "LD=\t\t D%2 K%1",
        "MOV\t\t K%1 D%2",
        "ADD\t\t D%2 K1 D%2",
        "MPS",
        "AND\t\t M%2",
        "SET\t\t M%2",
        "MPP",
        "",
    };
    constexpr int kPatternLines = int(sizeof(kPattern) / sizeof(kPattern[0]));
    QStringList out;
    out.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        const int n = i / kPatternLines;
        out << QString::fromLatin1(kPattern[i % kPatternLines])
                   .replace(QLatin1String("%1"), QString::number(n % 1000))
                   .replace(QLatin1String("%2"), QString::number(n % 7000))
                   .replace(QLatin1String("%3"), QString::number(n % 64, 8));
    }
    return out.join(u'\n');
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    // The model's verifier and keyword list, as the open project gives them to the view.
    texttest::Model model;

    Fixture()
    {
        path = dir.filePath(QStringLiteral("MAIN.il"));
        CILData data;
        data.SetText(Program(kLines));
        data.SaveFile(path);
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

// The document read from its file and shown in a view the way its window shows it.
struct OpenProgram {
    CILDoc doc;
    CILView* view = nullptr;

    explicit OpenProgram(const Fixture& f)
    {
        doc.OnOpenDocument(f.path);
        view = new CILView;
        view->SetDocument(&doc);
        view->SetModel(f.model.il, f.model.keywords);
        view->OnInitialUpdate();
    }
    ~OpenProgram()
    {
        doc.RemoveView(view);
        delete view;
    }
};

void BM_OpenAndColourIL20000(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.model.il) {
        state.SkipWithError("model library NX20 not found");
        return;
    }
    for (auto _ : state) {
        OpenProgram p(f);
        p.view->ColouriseAll();
        CGCMTextCtrl* ctrl = p.view->GetCtrl();
        if (ctrl->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) < ctrl->SendScintilla(QsciScintillaBase::SCI_GETLENGTH))
            state.SkipWithError("the text was not coloured to its end");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_OpenAndColourIL20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VerifyAllILLines20000(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.model.il) {
        state.SkipWithError("model library NX20 not found");
        return;
    }
    OpenProgram p(f);
    const int lines = p.view->GetCtrl()->LineCount();
    for (auto _ : state) {
        int failed = -1;
        for (int line = 0; line < lines; ++line)
            if (!p.view->CheckLine(line, TRUE) && failed < 0)
                failed = line;
        if (failed >= 0) {
            const QString text = p.view->GetCtrl()->LineText(failed);
            state.SkipWithError(("a line of the fixture failed its check: " + text.toStdString()).c_str());
        }
        benchmark::DoNotOptimize(failed);
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_VerifyAllILLines20000)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kPasteSizes[] = {10000, 20000, 50000, 100000};

// The command run, then the event loop until idle: the time in nanoseconds, and the longest the
// window waited (between two turns of the event loop the command lets run, a timer due at every
// turn, its start and its end, and the turns after it).
double TimedToIdle(const std::function<void()>& command, double& longest)
{
    QElapsedTimer t;
    double last = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const double now = double(t.nsecsElapsed());
        longest = std::max(longest, now - last);
        last = now;
    });
    turns.start();
    t.start();
    command();
    turns.stop();
    longest = std::max(longest, double(t.nsecsElapsed()) - last);
    for (int i = 0; i < 8; ++i) {
        const double before = double(t.nsecsElapsed());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, double(t.nsecsElapsed()) - before);
    }
    return double(t.nsecsElapsed());
}

// A shown program holding END into which `lines` lines were pasted; its undo and redo timed.
struct PastedProgram {
    CILDoc doc;
    std::unique_ptr<CILView> view;
    int lines = 0;
    int iterations = 0;
    double paste = 0, pasteWait = 0, undo = 0, redo = 0, longest = 0;

    PastedProgram(const texttest::Model& model, int count) : view(std::make_unique<CILView>()), lines(count)
    {
        view->SetDocument(&doc);
        view->SetModel(model.il, model.keywords);
        view->OnInitialUpdate();
        view->resize(800, 600);
        view->show();
        CGCMTextCtrl* ctrl = view->GetCtrl();
        ctrl->SetTextQuiet("END");
        ctrl->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        view->ResetCaretTracking();
        ctrl->SetCaret(0);
        QStringList text;
        text.reserve(count);
        for (int i = 0; i < count; ++i)
            text << (i % 2 ? QStringLiteral("OUT M%1").arg(i % 1000) : QStringLiteral("LD X%1").arg(i % 8, 0, 8));
        QApplication::clipboard()->setText(text.join(u'\n') + u'\n');
        paste = TimedToIdle([this] { view->Paste(); }, pasteWait);
    }
    ~PastedProgram() { doc.RemoveView(view.get()); }
    bool Pasted() const { return view->GetCtrl()->LineCount() == lines + 1; }
    // One undo and one redo; false when either did not give its text back whole.
    bool UndoAndRedo()
    {
        CGCMTextCtrl* ctrl = view->GetCtrl();
        undo += TimedToIdle([this] { view->Undo(); }, longest);
        const bool undone = ctrl->GetText() == QLatin1String("END");
        redo += TimedToIdle([this] { view->Redo(); }, longest);
        ++iterations;
        return undone && Pasted();
    }
    void Report(benchmark::State& state, const std::string& suffix) const
    {
        const double n = std::max(iterations, 1);
        state.counters["ms_paste" + suffix] = paste / 1e6;
        state.counters["ms_longest_wait_paste" + suffix] = pasteWait / 1e6;
        state.counters["ms_undo" + suffix] = undo / n / 1e6;
        state.counters["ms_redo" + suffix] = redo / n / 1e6;
        state.counters["ns_per_line_undo" + suffix] = undo / n / lines;
        state.counters["us_per_line_redo" + suffix] = redo / n / 1e3 / lines;
        state.counters["ms_longest_wait" + suffix] = longest / 1e6;
    }
};

void BM_ILPasteUndoRedo(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.model.il) {
        state.SkipWithError("model library NX20 not found");
        return;
    }
    PastedProgram program(f.model, int(state.range(0)));
    if (!program.Pasted()) {
        state.SkipWithError("the paste did not put every line in");
        return;
    }
    for (auto _ : state) {
        if (!program.UndoAndRedo()) {
            state.SkipWithError("an undo or redo did not give the text back whole");
            return;
        }
        state.SetIterationTime((program.undo + program.redo) / program.iterations / 1e9);
    }
    program.Report(state, "");
    state.counters["of_limit"] = program.longest / 1e6 / 200.0;
}
BENCHMARK(BM_ILPasteUndoRedo)
    ->Arg(kPasteSizes[0])->Arg(kPasteSizes[1])->Arg(kPasteSizes[2])->Arg(kPasteSizes[3])
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The 10 000-line and the 100 000-line paste undone and redone in turn: the time per line of the
// large one over that of the small one.
void BM_ILUndoRatio(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.model.il) {
        state.SkipWithError("model library NX20 not found");
        return;
    }
    PastedProgram small(f.model, kPasteSizes[0]), large(f.model, kPasteSizes[3]);
    if (!small.Pasted() || !large.Pasted()) {
        state.SkipWithError("a paste did not put every line in");
        return;
    }
    for (auto _ : state) {
        if (!small.UndoAndRedo() || !large.UndoAndRedo()) {
            state.SkipWithError("an undo or redo did not give the text back whole");
            return;
        }
        state.SetIterationTime((small.undo + small.redo + large.undo + large.redo) / small.iterations / 1e9);
    }
    small.Report(state, "_10k");
    large.Report(state, "_100k");
    const double scale = double(kPasteSizes[3]) / kPasteSizes[0];
    state.counters["ratio_undo"] = small.undo > 0 ? large.undo / small.undo / scale : 0;
    state.counters["ratio_redo"] = small.redo > 0 ? large.redo / small.redo / scale : 0;
    state.counters["of_limit"] = std::max(small.longest, large.longest) / 1e6 / 200.0;
}
BENCHMARK(BM_ILUndoRatio)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A shown program of `count` contacts and coils of M, ready for Replace All of "M" by "S" and for
// colouring from its file.
struct LongProgram {
    QTemporaryDir dir;
    QString path;
    int lines = 0;
    double replace = 0, colour = 0, longestReplace = 0, longestColour = 0;
    int iterations = 0;

    explicit LongProgram(int count) : lines(count)
    {
        path = dir.filePath(QStringLiteral("MAIN.il"));
        QStringList text;
        text.reserve(count + 1);
        for (int i = 0; i < count; ++i)
            text << (i % 2 ? QStringLiteral("OUT\t\t M%1").arg(i % 1000) : QStringLiteral("LD\t\t M%1").arg(i % 1000));
        text << QStringLiteral("END");
        CILData data;
        data.SetText(text.join(u'\n'));
        data.SaveFile(path);
    }
    // The program opened from its file in a shown view.
    struct Shown {
        CILDoc doc;
        CILView view;
        Shown(const QString& file, const texttest::Model& model)
        {
            doc.OnOpenDocument(file);
            view.SetDocument(&doc);
            view.SetModel(model.il, model.keywords);
            view.OnInitialUpdate();
            view.resize(800, 600);
            view.show();
        }
        ~Shown() { doc.RemoveView(&view); }
    };
    // One Replace All (M by S) in a program opened from the file and shown, then its colouring
    // from the file shown at its end; false when either did not do all its work.
    bool Run(const texttest::Model& model)
    {
        bool ok = true;
        {
            Shown p(path, model);
            p.view.ColouriseAll();
            CGCMTextCtrl* ctrl = p.view.GetCtrl();
            ctrl->SetCaret(0);
            tagFindOptions o;
            o.find = QStringLiteral("M");
            o.matchCase = true;
            int count = 0;
            replace += TimedToIdle([&] { count = p.view.ReplaceAll(o, QStringLiteral("S")); }, longestReplace);
            ok = ok && count == lines && ctrl->LineText(0) == QLatin1String("LD\t\t S0");
        }
        {
            Shown p(path, model);
            CGCMTextCtrl* ctrl = p.view.GetCtrl();
            QCoreApplication::processEvents();
            const auto coloured = [&] {
                return ctrl->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) >= ctrl->Length() && ctrl->GetLineCheckState(0) == 1 &&
                       ctrl->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0) != 0;
            };
            colour += TimedToIdle([&] {
                ctrl->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
                ctrl->viewport()->repaint();
                for (int turns = 0; !coloured() && turns < 1000000; ++turns)
                    QCoreApplication::processEvents(QEventLoop::AllEvents);
            }, longestColour);
            ok = ok && coloured();
        }
        ++iterations;
        return ok;
    }
};

// The 10 000-line and the 100 000-line program in turn: Replace All and colouring, the time per
// line of the large one over that of the small one.
void BM_ILReplaceAndColourRatio(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.model.il) {
        state.SkipWithError("model library NX20 not found");
        return;
    }
    LongProgram small(kPasteSizes[0]), large(kPasteSizes[3]);
    for (auto _ : state) {
        if (!small.Run(f.model) || !large.Run(f.model)) {
            state.SkipWithError("a Replace All or a colouring did not do all its work");
            return;
        }
        state.SetIterationTime((small.replace + small.colour + large.replace + large.colour) / small.iterations / 1e9);
    }
    const double n = std::max(small.iterations, 1);
    for (const auto& [p, suffix] : {std::pair{&small, "_10k"}, std::pair{&large, "_100k"}}) {
        state.counters[std::string("ms_replace_all") + suffix] = p->replace / n / 1e6;
        state.counters[std::string("ms_colour") + suffix] = p->colour / n / 1e6;
        state.counters[std::string("ms_longest_wait_replace") + suffix] = p->longestReplace / 1e6;
        state.counters[std::string("ms_longest_wait_colour") + suffix] = p->longestColour / 1e6;
    }
    const double scale = double(kPasteSizes[3]) / kPasteSizes[0];
    state.counters["ratio_replace"] = small.replace > 0 ? large.replace / small.replace / scale : 0;
    state.counters["ratio_colour"] = small.colour > 0 ? large.colour / small.colour / scale : 0;
    state.counters["of_limit"] = std::max({small.longestReplace, small.longestColour, large.longestReplace, large.longestColour}) / 1e6 / 200.0;
}
BENCHMARK(BM_ILReplaceAndColourRatio)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A column of every line of a shown program of `count` contacts and coils of M (the operands'
// first two characters, copied from a rectangular selection), pasted at the program's start.
struct ColumnPaste {
    LongProgram program;
    double paste = 0, longest = 0;
    int iterations = 0;

    explicit ColumnPaste(int count) : program(count) {}
    // The program opened from its file and shown, the column copied and pasted through the view's
    // own Paste; false when a line did not take its part.
    bool Run(const texttest::Model& model)
    {
        LongProgram::Shown p(program.path, model);
        p.view.ColouriseAll();
        CGCMTextCtrl* ctrl = p.view.GetCtrl();
        const int last = program.lines - 1;
        // "LD\t\t M0": the operand starts at the sixth character.
        ctrl->SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONANCHOR, long(ctrl->LineStart(0) + 5));
        ctrl->SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONCARET, long(ctrl->LineStart(last) + 8));
        ctrl->SendScintilla(QsciScintillaBase::SCI_COPY);
        ctrl->SetCaret(0);
        paste += TimedToIdle([&] { p.view.Paste(); }, longest);
        ++iterations;
        return ctrl->LineCount() == program.lines + 1 && ctrl->LineText(0) == QLatin1String("M0LD\t\t M0") &&
               ctrl->LineText(last) == QStringLiteral("M%1OUT\t\t M%2").arg(QString::number(last % 1000).left(1)).arg(last % 1000);
    }
};

// The column of the 10 000-line and of the 100 000-line program pasted in turn: the time per line
// of the large one over that of the small one, and the longest wait.
void BM_ILRectangularPasteRatio(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.model.il) {
        state.SkipWithError("model library NX20 not found");
        return;
    }
    ColumnPaste small(kPasteSizes[0]), large(kPasteSizes[3]);
    for (auto _ : state) {
        if (!small.Run(f.model) || !large.Run(f.model)) {
            state.SkipWithError("a line did not take its part of the column");
            return;
        }
        state.SetIterationTime((small.paste + large.paste) / small.iterations / 1e9);
    }
    const double n = std::max(small.iterations, 1);
    state.counters["ms_rect_paste_10k"] = small.paste / n / 1e6;
    state.counters["ms_rect_paste_100k"] = large.paste / n / 1e6;
    state.counters["ms_longest_wait_10k"] = small.longest / 1e6;
    state.counters["ms_longest_wait_100k"] = large.longest / 1e6;
    const double scale = double(kPasteSizes[3]) / kPasteSizes[0];
    state.counters["ratio_rect_paste"] = small.paste > 0 ? large.paste / small.paste / scale : 0;
    state.counters["of_limit"] = std::max(small.longest, large.longest) / 1e6 / 200.0;
}
BENCHMARK(BM_ILRectangularPasteRatio)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return g_RunWidgetBenchmarks(argc, argv);
}
