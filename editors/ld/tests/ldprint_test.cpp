// Printing a ladder: the pages its layout computes, a wide ladder printed smaller, whole rungs on
// a page, and a rung taller than a page.
#include "editors/ld/ldprint.h"
#include "editors/ld/tests/ldcmdfixture.h"
#include "editors/text/textprint.h"
#include "extlib/gorlen/lvtlist.h"
#include "platform/testing/paintrecorder.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include "tables/lvtgrid.h"
#include "tables/tabledocs.h"
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>

using namespace ldtest;

using testutil::CTextRecorder;
using testutil::PdfPageCount;

TEST(LDPrint, AProgramOf300RungsPrintsThePagesItsLayoutComputes)
{
    CmdFixture f;
    QStringList rows;
    for (int i = 0; i < 300; ++i)
        rows << QStringLiteral("X%1 M%2 (Y%1)").arg(i % 8).arg(i);
    f.Load(rows.join(QStringLiteral(" / ")));
    f.doc.InvalidateElements(TRUE);
    f.view->UpdateLeftMargin();
    CLVTList vars;
    vars.AddElemToEnd(3);
    for (int i = 0; i < 3; ++i)
        vars.GetAt(i)->SetValueName(QStringLiteral("v%1").arg(i));
    *f.doc.GetLVTList() = vars;  // the program's variables as its pane holds them

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ladder.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    f.view->PrintLadder(printer);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const int pdfPages = PdfPageCount(file.readAll());

    // The same layout, drawn page by page into a recorder.
    const double scale = printer.resolution() / 100.0;
    const QRectF paint = printer.pageLayout().paintRectPixels(printer.resolution());
    const int margin = int(200 / scale);
    const QRect page(0, margin, int(paint.width() / scale), int(paint.height() / scale) - 2 * margin);
    CLDPrintLayout layout(f.Engine(), f.view->GetDrawStyle(), page, {"a", "b", "c", " "}, CTextPrintLayout::LocalVarLines(vars));
    layout.Paginate();
    EXPECT_GT(layout.GetPageCount(), 4);
    EXPECT_EQ(pdfPages, layout.GetPageCount());
    EXPECT_EQ(layout.GetVarPageCount(), 1);
    EXPECT_EQ(layout.GetLadderPageOffset(), 0) << "the first band shares the page of the variables";
    ASSERT_GE(layout.GetLadderPages().size(), 2);
    const tagPageInfo second = layout.GetLadderPages()[1];
    EXPECT_EQ(second.nHorzIndex, 0);
    EXPECT_EQ(layout.PageOfRow(second.nStartRow), 2);
    CTextRecorder recorder;
    {
        QPainter dc(&recorder);
        layout.DrawPage(dc, 2);
    }
    const QStringList texts = recorder.engine.texts;
    EXPECT_TRUE(texts.join(QString()).contains(g_FormatString(63107, {"2"}))) << "the page number at the bottom";
    const int network = f.Engine().GetElem(second.nStartRow, 0)->m_nNetwork;
    ASSERT_GT(network, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("N%1").arg(network + 1))) << "page 2 begins with network " << network;
    EXPECT_FALSE(texts.contains(QStringLiteral("N%1").arg(network)));
    // Every page carries its number, the first one the header.
    CTextRecorder first;
    {
        QPainter dc(&first);
        layout.DrawPage(dc, 1);
    }
    EXPECT_TRUE(first.engine.texts.contains(QStringLiteral("a")));
    EXPECT_TRUE(first.engine.texts.contains(QStringLiteral("v2")));
}

TEST(LDPrint, AWideLadderPrintsSmallerWithWholeRungsAndSideBySideOnlyBeyondHalfSize)
{
    CmdFixture f;
    f.Load(QStringLiteral("X0 X1 X2 X3 X4 X5 X6 X7 X8 X9 X10 X11 X12 X13 X14 (Y0) / X15 (Y1)"));
    f.doc.InvalidateElements(TRUE);
    f.view->UpdateLeftMargin();
    const int ladderWidth = f.Engine().GetLeftMargin() + 16 * CLDGrid::CellWidth() + 1;
    const struct {
        int pageWidth;
        double scale;
        int pages;  // side by side
    } cases[] = {
        {ladderWidth + 10, 1.0, 1},            // fits: full size
        {ladderWidth * 3 / 4, 0.75, 1},        // three quarters: whole rungs, smaller
        {CLDGrid::CellWidth() * 6, 0.5, 2},    // under half: half size, cut in two
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageWidth);
        CLDPrintLayout layout(f.Engine(), f.view->GetDrawStyle(), QRect(0, 0, c.pageWidth, 1000), {"a", "b", "c", " "}, {});
        layout.Paginate();
        EXPECT_NEAR(layout.GetScale(), c.scale, 0.01);
        EXPECT_EQ(layout.GetPageCount(), c.pages);
        EXPECT_EQ(layout.GetLadderPages().last().nHorzIndex, c.pages - 1);
    }
}

TEST(LDPrint, APageEndsBeforeTheRungThatDoesNotFitWhole)
{
    CmdFixture f;
    // Rungs of one, three, two and one rows.
    f.Load(QStringLiteral("X0 (Y0) / X1 H| (Y1) / X2 V / X3 / X4 H| (Y2) / X5 / X6 (Y3)"));
    f.doc.InvalidateElements(TRUE);
    f.view->UpdateLeftMargin();
    const CDWordArray rungs = *f.Engine().GetNetworks();
    ASSERT_EQ(rungs, (CDWordArray{0, 1, 4, 6}));
    // Pages of about three rows.
    const int h = CLDGrid::CellHeight();
    CLDPrintLayout layout(f.Engine(), f.view->GetDrawStyle(), QRect(0, 0, 5000, 4 * h), {}, {});
    layout.Paginate();
    for (const tagPageInfo& p : layout.GetLadderPages())
        EXPECT_TRUE(rungs.contains(DWORD(p.nStartRow))) << "a page begins at row " << p.nStartRow;
    EXPECT_GT(layout.GetLadderPages().size(), 1);
}

// A rung of twelve parallel contacts on pages of five rows: the pages after the first begin
// one row early with only the lines that run down into them, then the rung's next contacts.
TEST(LDPrint, ARungTallerThanAPageGoesOnBelowTheLinesThatRunIntoTheNextPage)
{
    CmdFixture f;
    QStringList rows{QStringLiteral("X0| (Y0)")};
    for (int i = 1; i < 11; ++i)
        rows << QStringLiteral("X%1|").arg(i);
    rows << QStringLiteral("X11");
    f.Load(rows.join(QStringLiteral(" / ")));
    f.doc.InvalidateElements(TRUE);
    f.view->UpdateLeftMargin();
    const int h = CLDGrid::CellHeight();
    CLDPrintLayout layout(f.Engine(), f.view->GetDrawStyle(), QRect(0, 0, 5000, 5 * h + h / 2), {}, {});
    layout.Paginate();
    const QVector<tagPageInfo>& pages = layout.GetLadderPages();
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(pages[0].bContinuation, 0);
    std::uint32_t shown = pages[0].nRowCount;
    for (int k = 1; k < pages.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(pages[k].bContinuation, 1);
        EXPECT_EQ(pages[k].nStartRow + 1, shown) << "one row early";
        shown = pages[k].nStartRow + pages[k].nRowCount;
        testutil::CTextRecorder paper;
        {
            QPainter dc(&paper);
            layout.DrawPage(dc, layout.GetLadderPageOffset() + k + 1);
        }
        const QString above = QStringLiteral("X%1").arg(pages[k].nStartRow);
        const QString next = QStringLiteral("X%1").arg(pages[k].nStartRow + 1);
        EXPECT_FALSE(paper.engine.texts.contains(above)) << "the row of lines shows no element";
        ASSERT_TRUE(paper.engine.texts.contains(next)) << paper.engine.texts.join(u'|').toStdString();
        for (const auto& item : paper.engine.items) {
            if (item.text == next) {
                EXPECT_GE(item.pos.y(), h * layout.GetScale()) << "below the row of lines";
            }
        }
    }
    EXPECT_EQ(shown, 12u) << "every row printed";
}

namespace {
// Keys as the window system delivers them, one character at a time.
void Key(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}
void KeyText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        Key(w, c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode()), QString(c));
}
// Every text painted, whatever the clip or the transform: the page of a print preview replayed.
class CAllTextRecorder : public QPaintDevice {
public:
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        QStringList texts;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        Type type() const override { return QPaintEngine::User; }
    };
    mutable Engine engine;
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 2000;
        case PdmHeight: return 3000;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 100;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1;
        }
    }
};

// A cell's text typed on the grid and ended with Enter, as a user does.
void TypeCell(CFlexGrid* grid, const QString& text)
{
    KeyText(grid, text.left(1));
    QWidget* editor = grid->EditorWidget();
    ASSERT_TRUE(editor) << text.toStdString();
    QWidget* edit = editor->focusProxy() ? editor->focusProxy() : editor;
    KeyText(edit, text.mid(1));
    Key(edit, Qt::Key_Return);
    ASSERT_FALSE(grid->EditorWidget()) << text.toStdString() << " was refused";
}
}  // namespace

// A local variable typed into the program's pane and not saved yet is on the printed page as on
// the screen: the print preview opened from the view shows it in the table of variables.
TEST(LDPrint, AVariableTypedIntoThePaneAndNotYetSavedIsPrinted)
{
    CmdFixture f;
    f.Load(QStringLiteral("X0 (Y0) / X1 (Y1)"));
    f.doc.InvalidateElements(TRUE);
    // The program's window: the local variable pane above the ladder.
    CLVTView pane;
    f.doc.AddView(&pane);
    pane.resize(640, 170);
    pane.OnInitialUpdate();
    // As the window hands the pane the program's list.
    pane.SetLVTList(f.doc.GetLVTList());
    pane.SetProtected(FALSE);
    pane.FillGrid();
    pane.show();
    CFlexGrid* grid = pane.GetGrid();
    grid->setFocus();
    // A click on the first row's name, then the name typed.
    const QPoint at = grid->CellRect(1, CLVTGrid::colName).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(grid->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(grid->viewport(), &release);
    ASSERT_NO_FATAL_FAILURE(TypeCell(grid, QStringLiteral("FillLevel")));
    ASSERT_TRUE(f.doc.IsModified()) << "typed, not saved";

    // The preview's pages drawn into a recorder of their texts.
    QStringList printed;
    int pages = 0;
    CScopedModalRunner runner([&](QDialog& d) {
        d.show();
        auto* preview = d.findChild<QPrintPreviewWidget*>();
        auto* scene = d.findChild<QGraphicsView*>() ? d.findChild<QGraphicsView*>()->scene() : nullptr;
        if (preview && scene) {
            pages = preview->pageCount();
            // The pages as drawn, not the pictures the view keeps of them.
            for (QGraphicsItem* item : scene->items())
                item->setCacheMode(QGraphicsItem::NoCache);
            CAllTextRecorder paper;
            QPainter dc(&paper);
            scene->render(&dc);
            dc.end();
            printed = paper.engine.texts;
        }
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(f.Enabled(ID_FILE_PRINT_PREVIEW));
    f.view->OnCmdMsg(ID_FILE_PRINT_PREVIEW);
    ASSERT_EQ(runner.Dialogs(), QStringList{QStringLiteral("QPrintPreviewDialog")});
    EXPECT_GE(pages, 1);
    EXPECT_TRUE(printed.contains(QStringLiteral("X1"))) << printed.join(u'|').toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("FillLevel"))) << printed.join(u'|').toStdString();
}
