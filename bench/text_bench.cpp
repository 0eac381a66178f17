// The instruction-list editor at the size of a large program: a 20 000-line program opened into
// its view and coloured (colouring judges each line with the model's verifier first), and every
// line of it verified again as the caret leaving it would.
#include "bench/guimain.h"
#include "editors/text/ilview.h"
#include "editors/text/textctrl.h"
#include "editors/text/tests/texttestutil.h"
#include "editors/text/textdoc.h"
#include "extlib/gorlen/ildata.h"
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

}  // namespace

int main(int argc, char** argv)
{
    return g_RunWidgetBenchmarks(argc, argv);
}
