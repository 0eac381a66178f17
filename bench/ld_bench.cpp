// Ladder editing, program files and the ladder view at the size of a large program: 10 000 rungs
// entered one by one through the edit engine (each an undo step), such a program saved and
// opened again, the paint of the visible area of a 100-rung and a 10 000-rung program at the
// same scroll position (their ratio is the figure that matters: painting must not grow with
// the program), and opening a 10 000-rung program into its view.
#include "editors/ld/lddoc.h"
#include "editors/ld/ldengine.h"
#include "editors/ld/ldpainter.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/lddata.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRungs = 10000;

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

void EnterRungs(CLDEditEngine& doc, int rungs)
{
    for (int i = 0; i < rungs; ++i) {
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
        EnterRungs(doc, kRungs);
        benchmark::DoNotOptimize(doc.GetLDData()->m_mapElems.size());
    }
    state.SetItemsProcessed(state.iterations() * kRungs);
}
BENCHMARK(BM_InsertRungsOneByOne)->Unit(benchmark::kMillisecond);

void BM_SaveAndOpenProgram(benchmark::State& state)
{
    CLDEditEngine doc;
    EnterRungs(doc, kRungs);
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

// A rung of three cells: two contacts and a move box, and a comment every 25 rungs.
void FillRungs(CLDData& d, int rungs)
{
    d.Clear();
    std::uint32_t row = 0;
    for (int i = 0; i < rungs; ++i, ++row) {
        if (i % 25 == 24) {
            LDElemPtr c = CLDData::CreateCorrespondElem(CLDElement::emBlockComment);
            c->m_strText = QStringLiteral("Rung %1\r\nsecond line").arg(i);
            c->m_nHeight = 2;
            c->m_nWidth = CLDData::nMaxCol + 1;
            c->m_nRow = row++;
            c->m_pOwner = &d;
            c->UpdateKey();
            d.m_mapElems[c->m_dwKey] = c;
        }
        const char* texts[] = {"X0", "M10", "MOV K1 D0"};
        const int types[] = {CLDElement::emOpenContact, CLDElement::emCloseContact, CLDElement::emAppInstruction};
        for (int k = 0; k < 3; ++k) {
            LDElemPtr e = CLDData::CreateCorrespondElem(types[k]);
            e->m_strText = QString::fromLatin1(texts[k]);
            e->m_nRow = row;
            e->m_nCol = std::uint32_t(k);
            e->m_nWidth = k == 2 ? 3 : 1;
            e->m_pOwner = &d;
            e->UpdateKey();
            d.m_mapElems[e->m_dwKey] = e;
        }
    }
    d.m_nRowExtent = row + 4;
}

struct PaintSetup {
    CLDEditEngine engine;
    tagLDDrawStyle style;
    QImage image{1280, 800, QImage::Format_ARGB32_Premultiplied};
    tagLDPaintState state;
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
};

void BM_PaintVisibleArea(benchmark::State& state)
{
    PaintSetup setup(int(state.range(0)));
    for (auto _ : state)
        setup.Paint();
}
BENCHMARK(BM_PaintVisibleArea)->Arg(100)->Arg(kRungs)->Unit(benchmark::kMicrosecond);

// Both programs painted in turn; the counter "ratio" is the 10 000-rung time over the 100-rung
// time (goal: at most 1.2).
void BM_PaintRatio(benchmark::State& state)
{
    PaintSetup small(100), large(kRungs);
    double tSmall = 0, tLarge = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        small.Paint();
        tSmall += double(t.nsecsElapsed());
        t.start();
        large.Paint();
        tLarge += double(t.nsecsElapsed());
    }
    state.counters["ratio"] = tSmall > 0 ? tLarge / tSmall : 0;
}
BENCHMARK(BM_PaintRatio)->Unit(benchmark::kMicrosecond);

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

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
