// Ladder editing, program files and the ladder view at the size of large programs:
// - rungs entered one by one through the edit engine (each an undo step): the cost per rung of
//   rungs entered into a program of 1 000 rungs and into one of 29 000 ("ratio", goal: at most
//   1.2: a long program takes a rung as fast as a short one);
// - one row inserted at the top of a 100 000-rung program by the engine (goal: under 1 ms);
// - Insert Row as the user gives it (the view's command, with the program's notes in the project
//   and the project tree following) and its undo, on programs of 25 000, 100 000 and 400 000
//   rungs open in the environment's windows, in turn, in a project of 4 programs and in one of
//   20 000 (goal: under 1 ms each, 400 000 over 25 000 at most 1.5); the first Insert Row in each
//   view counts in the mean like any other and is also shown alone, next to the program's open
//   (its window and the loop left to go idle);
// - the paint of the visible area of a 100-rung and a 100 000-rung program at the same scroll
//   position, by the painter and by the view's render, as it is and right after an edit in view
//   ("ratio": the large over the small, goal: at most 1.2);
// - a 10 000-rung program saved and opened again, and opened into its view (goal: under 0.3 s).
#include "bench/benchproject.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldengine.h"
#include "editors/ld/ldpainter.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/lddata.h"
#include "platform/core/prompt.h"
#include "resources/quillet_ids.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRungs = 10000;
constexpr int kLargeRungs = 100000;

tagCheckResult Contact(int n)
{
    tagCheckResult r;
    r.m_nElemType = CLDElement::emOpenContact;
    r.m_nClass = 3;
    r.m_strInstruction = QStringLiteral("LD");
    r.m_lstOperand << QStringLiteral("X%1").arg(n % 256, 0, 8);
    return r;
}

tagCheckResult Move(int n)
{
    tagCheckResult r;
    r.m_nElemType = CLDElement::emAppInstruction;
    r.m_nClass = 3;
    r.m_strInstruction = QStringLiteral("MOV");
    r.m_lstOperand << QStringLiteral("K%1").arg(n) << QStringLiteral("D%1").arg(n % 8000);
    return r;
}

// Rungs from..to-1 as a user enters them: a contact, then a move box after it.
void EnterRungs(CLDEditEngine& doc, int from, int to)
{
    for (int i = from; i < to; ++i) {
        doc.SetCursorCell(tagCoordinate(std::uint32_t(i), 0));
        doc.InsertElem(Contact(i), TRUE, nullptr, FALSE, FALSE);
        doc.SetCursorCell(tagCoordinate(std::uint32_t(i), 1));
        doc.InsertElem(Move(i), TRUE, nullptr, FALSE, FALSE);
    }
}

void BM_InsertRungsOneByOne(benchmark::State& state)
{
    for (auto _ : state) {
        CLDEditEngine doc;
        EnterRungs(doc, 0, kRungs);
        benchmark::DoNotOptimize(doc.GetLDData()->m_mapElems.size());
    }
    state.SetItemsProcessed(state.iterations() * kRungs);
}
BENCHMARK(BM_InsertRungsOneByOne)->Unit(benchmark::kMillisecond);

// Rungs entered into a program of 1 000 rungs and into one of 29 000, in batches of 50 taken in
// turn (so that both meet the same load of the machine), 1 000 rungs each: the time per rung in
// each program (the median batch) and their ratio. The two entries are functions of their own,
// so that a profile (callgrind --toggle-collect) can count each.
[[gnu::noinline]] void EnterIntoShort(CLDEditEngine& doc, int from, int to)
{
    EnterRungs(doc, from, to);
}
[[gnu::noinline]] void EnterIntoLong(CLDEditEngine& doc, int from, int to)
{
    benchmark::DoNotOptimize(from);  // not folded into the other one
    EnterRungs(doc, from, to);
}

void BM_EnterRungsCostPerRung(benchmark::State& state)
{
    constexpr int kBatch = 50, kBatches = 20;
    std::vector<double> early, late;
    for (auto _ : state) {
        CLDEditEngine shortDoc, longDoc;
        EnterRungs(shortDoc, 0, 1000);
        EnterRungs(longDoc, 0, 29000);
        QElapsedTimer t;
        for (int k = 0; k < kBatches; ++k) {
            t.start();
            EnterIntoShort(shortDoc, 1000 + k * kBatch, 1000 + (k + 1) * kBatch);
            early.push_back(double(t.nsecsElapsed()) / 1000.0 / kBatch);
            t.start();
            EnterIntoLong(longDoc, 29000 + k * kBatch, 29000 + (k + 1) * kBatch);
            late.push_back(double(t.nsecsElapsed()) / 1000.0 / kBatch);
        }
    }
    std::sort(early.begin(), early.end());
    std::sort(late.begin(), late.end());
    const double a = early[early.size() / 2], b = late[late.size() / 2];
    state.counters["us_per_rung_at_1000"] = a;
    state.counters["us_per_rung_at_29000"] = b;
    state.counters["ratio"] = a > 0 ? b / a : 0;
}
BENCHMARK(BM_EnterRungsCostPerRung)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveAndOpenProgram(benchmark::State& state)
{
    CLDEditEngine doc;
    EnterRungs(doc, 0, kRungs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BIG.LD"));
    for (auto _ : state) {
        doc.GetLDData()->SaveFile(path);
        CLDData back;
        benchmark::DoNotOptimize(back.OpenFile(path));
    }
    state.SetItemsProcessed(state.iterations() * kRungs);
}
BENCHMARK(BM_SaveAndOpenProgram)->Unit(benchmark::kMillisecond);

void FillRungs(CLDData& d, int rungs) { benchproject::FillCommentedRungs(d, rungs); }

struct PaintSetup {
    CLDEditEngine engine;
    tagLDDrawStyle style;
    QImage image{1280, 800, QImage::Format_ARGB32_Premultiplied};
    tagLDPaintState state;
    bool rowInserted = false;
    explicit PaintSetup(int rungs)
    {
        FillRungs(*engine.GetLDData(), rungs);
        engine.InvalidateRowLayout();
        style.font = QFont(QStringLiteral("WenQuanYi Micro Hei"), 9);
        g_CalcLDGridSize(style.font, 0);
        engine.SetLeftMargin(40);
        state.scrollY = engine.GetRowTop(60);
        state.clientWidth = image.width();
        state.clientHeight = image.height();
    }
    void Paint()
    {
        QPainter dc(&image);
        CLDLadderPainter painter(engine, style);
        painter.Paint(dc, state, QRect(0, 0, image.width(), image.height()), nullptr);
    }
    // An edit in view: a row inserted below the first visible one, or taken out again.
    void Edit()
    {
        rowInserted ? engine.DeleteRow(62) : engine.InsertRow(62);
        rowInserted = !rowInserted;
    }
};

void BM_PaintVisibleArea(benchmark::State& state)
{
    PaintSetup setup(int(state.range(0)));
    for (auto _ : state)
        setup.Paint();
}
BENCHMARK(BM_PaintVisibleArea)->Arg(100)->Arg(kRungs)->Arg(kLargeRungs)->Unit(benchmark::kMicrosecond);

// A 100-rung and a 100 000-rung setup drawn in turn (draw), each right after an edit when `edit`
// (the edit itself is not timed); "ratio" is the 100 000-rung time over the 100-rung time.
template <class Setup> void DrawRatio(benchmark::State& state, bool edit, void (Setup::*draw)())
{
    Setup small(100), large(kLargeRungs);
    double tSmall = 0, tLarge = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        if (edit)
            small.Edit();
        t.start();
        (small.*draw)();
        tSmall += double(t.nsecsElapsed());
        if (edit)
            large.Edit();
        t.start();
        (large.*draw)();
        tLarge += double(t.nsecsElapsed());
    }
    const double n = double(state.iterations());
    state.counters["us_small"] = tSmall / n / 1000.0;
    state.counters["us_large"] = tLarge / n / 1000.0;
    state.counters["ratio"] = tSmall > 0 ? tLarge / tSmall : 0;
}

// Both programs painted in turn.
void BM_PaintRatio(benchmark::State& state) { DrawRatio(state, false, &PaintSetup::Paint); }
BENCHMARK(BM_PaintRatio)->Unit(benchmark::kMicrosecond);

void BM_PaintAfterEditRatio(benchmark::State& state) { DrawRatio(state, true, &PaintSetup::Paint); }
BENCHMARK(BM_PaintAfterEditRatio)->Unit(benchmark::kMicrosecond);

// One row inserted at the top of a 100 000-rung program (an undo step of its own); the row is
// taken out again untimed. Goal: under 1 ms.
void BM_InsertRowAtTop100000(benchmark::State& state)
{
    PaintSetup setup(kLargeRungs);
    double ns = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        setup.engine.InsertRow(0);
        ns += double(t.nsecsElapsed());
        state.PauseTiming();
        setup.engine.DeleteRow(0);
        state.ResumeTiming();
    }
    state.counters["of_limit"] = ns / double(state.iterations()) / 1e6;
}
BENCHMARK(BM_InsertRowAtTop100000)->Unit(benchmark::kMicrosecond);

// Opening a saved 10 000-rung program into its view and painting it once (goal: under 0.3 s).
void BM_OpenProgramIntoView(benchmark::State& state)
{
    CLDEditEngine source;
    FillRungs(*source.GetLDData(), kRungs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BIG.LD"));
    source.GetLDData()->SaveFile(path);
    for (auto _ : state) {
        CLDDoc doc;
        doc.OnOpenDocument(path);
        CLDView view;
        view.SetDocument(&doc);
        view.resize(1280, 800);
        view.OnInitialUpdate();
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_OpenProgramIntoView)->Unit(benchmark::kMillisecond);

// The view of a program in its document, shown at 1280 x 800 and scrolled to row 60; its render
// into an image, and an edit in view through the view's commands (a row inserted below the first
// row shown, or taken out again by the undo).
struct RenderSetup {
    CLDDoc doc;
    CLDView* view = new CLDView;
    QImage image{1280, 800, QImage::Format_ARGB32_Premultiplied};
    bool rowInserted = false;
    explicit RenderSetup(int rungs)
    {
        FillRungs(*doc.GetLDData(), rungs);
        doc.GetEngine().InvalidateRowLayout();
        view->SetDocument(&doc);
        view->resize(image.size());
        view->OnInitialUpdate();
        view->ScrollToPosition(0, doc.GetEngine().GetRowTop(60));
        view->SetCursorCell(tagCoordinate(62, 0), FALSE);
    }
    ~RenderSetup() { delete view; }
    void Render()
    {
        view->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    void Edit()
    {
        view->RunCommand(rowInserted ? ID_EDIT_UNDO : ID_ROW_INSERT);
        rowInserted = !rowInserted;
    }
};

// Both views rendered in turn.
void BM_RenderRatio(benchmark::State& state) { DrawRatio(state, false, &RenderSetup::Render); }
BENCHMARK(BM_RenderRatio)->Unit(benchmark::kMicrosecond);

void BM_RenderAfterEditRatio(benchmark::State& state) { DrawRatio(state, true, &RenderSetup::Render); }
BENCHMARK(BM_RenderAfterEditRatio)->Unit(benchmark::kMicrosecond);

// A project of `programs` programs in which SBR_1, SBR_2 and SBR_3 have 25 000, 100 000 and
// 400 000 rungs (comments every 25), the others a few; one per size for the whole run.
constexpr int kViewRungs[3] = {25000, 100000, 400000};

QString InsertProject(int programs)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> dirs;
    static std::map<int, QString> paths;
    if (!paths.count(programs)) {
        dirs[programs] = std::make_unique<QTemporaryDir>();
        const QString folder = dirs[programs]->path();
        const QByteArray few = benchproject::WiredRungs(folder, 8);
        QByteArray big[3];
        for (int k = 0; k < 3; ++k)
            big[k] = benchproject::CommentedRungs(folder, kViewRungs[k]);
        paths[programs] = benchproject::MakeProject(folder, programs, [&](const QString& name) {
            for (int k = 0; k < 3; ++k)
                if (name == QStringLiteral("SBR_%1").arg(k + 1))
                    return big[k];
            return few;
        });
    }
    return paths[programs];
}

// Insert Row given to each program's view in turn with the cursor at row 62 (below the first
// row shown, every note of the program below it), and its undo; each timed with the work it
// leaves queued for the loop (the project tree), not with the repaint (the render ratio).
void InsertRowThroughView(benchmark::State& state, int programs)
{
    const QString path = InsertProject(programs);
    CScopedScriptedPrompt prompt;
    benchproject::CEnvironment env(path);
    if (path.isEmpty() || !env.IsOpen()) {
        state.SkipWithError("the project could not be opened");
        return;
    }
    CLDView* views[3] = {};
    // Each program's open as the user meets it: its window, then the loop left to go idle (that
    // part also alone).
    double open[3] = {}, settle[3] = {};
    QElapsedTimer t;
    benchproject::Idle();
    for (int k = 0; k < 3; ++k) {
        tagFileProp f;
        env.App().GetProjCenter()->FindFileByName(QStringLiteral("SBR_%1").arg(k + 1), f);
        t.start();
        CDocument* doc = env.App().OpenProjectFile(f.nID);
        const double made = double(t.nsecsElapsed());
        benchproject::Idle();
        open[k] = double(t.nsecsElapsed());
        settle[k] = open[k] - made;
        views[k] = doc && !doc->GetViews().isEmpty() ? qobject_cast<CLDView*>(doc->GetViews().first()) : nullptr;
        if (!views[k]) {
            state.SkipWithError("a program did not open");
            return;
        }
        views[k]->SetCursorCell(tagCoordinate(62, 0), TRUE);
    }
    benchproject::Idle();
    double insert[3] = {}, undo[3] = {};
    auto timed = [&](CLDView* view, UINT id) {
        t.start();
        view->RunCommand(id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        const double ns = double(t.nsecsElapsed());
        benchproject::Idle();
        return ns;
    };
    double first[3] = {};
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const double ns = timed(views[k], ID_ROW_INSERT);
            if (first[k] == 0)
                first[k] = ns;
            insert[k] += ns;
            undo[k] += timed(views[k], ID_EDIT_UNDO);
        }
    }
    const double n = double(state.iterations());
    for (int k = 0; k < 3; ++k) {
        const std::string size = std::to_string(kViewRungs[k] / 1000) + "k";
        state.counters["ms_insert_" + size] = insert[k] / n / 1e6;
        state.counters["ms_undo_" + size] = undo[k] / n / 1e6;
        state.counters["ms_open_" + size] = open[k] / 1e6;
        state.counters["ms_open_loop_" + size] = settle[k] / 1e6;
        state.counters["ms_first_insert_" + size] = first[k] / 1e6;
    }
    state.counters["ratio"] = insert[0] > 0 ? insert[2] / insert[0] : 0;
    state.counters["of_limit"] = *std::max_element(insert, insert + 3) / n / 1e6;
}

void BM_InsertRowThroughView(benchmark::State& state) { InsertRowThroughView(state, 4); }
BENCHMARK(BM_InsertRowThroughView)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_InsertRowThroughViewIn20000Programs(benchmark::State& state) { InsertRowThroughView(state, 20000); }
BENCHMARK(BM_InsertRowThroughViewIn20000Programs)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    return benchproject::RunEnvironmentBenchmarks(argc, argv);
}
