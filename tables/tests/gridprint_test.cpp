// Printing of the grid tables: the page layout of a large table, drawn page by page, and the
// print, print preview and page set-up commands of the table views. With QUILLET_SCREENSHOT_DIR
// set, the print preview of a global variable table is written there (docs/screenshots).
#include "platform/testing/paintrecorder.h"
#include "resources/quillet_ids.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "platform/widgets/printjob.h"
#include "tables/elemmongrid.h"
#include "tables/gridprint.h"
#include "tables/gvtgrid.h"
#include "tables/tabledocs.h"
#include "tablefixture.h"
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QResource>
#include <QTemporaryDir>

namespace {
using testutil::CTextRecorder;

// Data rows "R1" … with a number column, a value column (multiples of 3) and a hidden check
// column holding "64".
void FillTable(CFlexGridModel& g, int rows)
{
    g.SetCols(4);
    g.SetRows(rows + 1);
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    const char* titles[] = {"No", "Name", "Value", "Check"};
    const int widths[] = {800, 1600, 1200, 0};
    for (int c = 0; c < 4; ++c) {
        g.SetTextMatrix(0, c, QString::fromLatin1(titles[c]));
        g.SetColWidth(c, widths[c]);
    }
    for (int r = 1; r <= rows; ++r) {
        g.SetTextMatrix(r, 0, QStringLiteral(" %1 ").arg(r));
        g.SetTextMatrix(r, 1, QStringLiteral("R%1").arg(r));
        g.SetTextMatrix(r, 2, QString::number(r * 3));
        g.SetTextMatrix(r, 3, QStringLiteral("64"));
    }
}

QVector<CTextRecorder::Engine::Text> Drawn(const IPrintPages& layout, int page)
{
    CTextRecorder recorder;
    {
        QPainter dc(&recorder);
        layout.DrawPage(dc, page);
    }
    return recorder.engine.items;
}

const CTextRecorder::Engine::Text* Find(const QVector<CTextRecorder::Engine::Text>& items, const QString& text)
{
    for (const auto& t : items)
        if (t.text.trimmed() == text)
            return &t;
    return nullptr;
}

// The first text of the line that reads `text` (a line mixing scripts is drawn in several runs).
const CTextRecorder::Engine::Text* FindLine(const QVector<CTextRecorder::Engine::Text>& items, const QString& text)
{
    for (int i = 0; i < items.size(); ++i) {
        QString line;
        for (int j = i; j < items.size() && items[j].pos.y() == items[i].pos.y(); ++j)
            line += items[j].text;
        if (line == text)
            return &items[i];
    }
    return nullptr;
}
}  // namespace

TEST(GridPrint, ATableOf10000RowsPrintsEveryRowOnceInPageOrder)
{
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    CFlexGridModel g;
    FillTable(g, 10000);
    CGridPrintLayout layout(g, {0, 1, 2}, {QStringLiteral("Project: line.qpj"), QStringLiteral("Program: Table")}, QFont(QStringLiteral("Sans"), 10));
    const QRect page(0, 17, 780, 1066);  // an A4 page in 1/100 inch, less the margins
    const int pages = layout.Paginate(page, 6.0);
    ASSERT_GT(pages, 50);
    EXPECT_EQ(pages, layout.GetPageCount());
    const int lh = layout.LineHeight();
    // Five lines of every page and the footer line carry no data row; page 1 also loses three
    // to the project and program lines.
    EXPECT_EQ(layout.RowsPerPage(), page.height() / lh - 1 - 5);
    EXPECT_EQ(layout.RowsOnFirstPage(), layout.RowsPerPage() - 3);
    EXPECT_EQ(layout.FirstRowOfPage(1), 1);
    for (int p = 2; p <= pages; ++p)
        ASSERT_EQ(layout.FirstRowOfPage(p), layout.LastRowOfPage(p - 1) + 1) << "page " << p;
    EXPECT_EQ(layout.LastRowOfPage(pages), 10000);
    EXPECT_LT(layout.LastRowOfPage(pages - 1), 10000);

    // Page 1: the heading, the header row, its rows, the page number below them; the hidden
    // check column is not printed, and every column starts at the same place in every row.
    const auto first = Drawn(layout, 1);
    ASSERT_NE(Find(first, "Project: line.qpj"), nullptr);
    const auto* header = Find(first, "Name");
    const auto* r1 = Find(first, "R1");
    const auto* last = Find(first, QStringLiteral("R%1").arg(layout.LastRowOfPage(1)));
    const auto* footer = FindLine(first, g_FormatString(63107, {"1"}));
    ASSERT_TRUE(header && r1 && last && footer);
    EXPECT_EQ(Find(first, QStringLiteral("R%1").arg(layout.LastRowOfPage(1) + 1)), nullptr);
    EXPECT_EQ(Find(first, "64"), nullptr) << "the check column";
    EXPECT_EQ(Find(first, "Check"), nullptr);
    EXPECT_GT(r1->pos.y(), header->pos.y());
    EXPECT_LT(last->pos.y(), footer->pos.y());
    EXPECT_LE(footer->pos.y(), page.bottom() + 1);
    for (const auto& t : first) {
        if (t.text.startsWith(u'R')) {
            EXPECT_EQ(t.pos.x(), r1->pos.x()) << t.text.toStdString();
        }
        if (QRegularExpression(QStringLiteral("^[0-9]+$")).match(t.text).hasMatch()) {
            EXPECT_GT(t.pos.x(), r1->pos.x() + 20) << "the value column starts after the name column's twenty characters";
        }
    }

    // Later pages begin with the header row; the last one ends with the last row and its
    // number, and is blank below.
    const auto end = Drawn(layout, pages);
    EXPECT_NE(Find(end, "Name"), nullptr);
    EXPECT_EQ(Find(end, "Project: line.qpj"), nullptr);
    EXPECT_NE(Find(end, QStringLiteral("R%1").arg(layout.FirstRowOfPage(pages))), nullptr);
    const auto* lastRow = Find(end, "R10000");
    ASSERT_NE(lastRow, nullptr);
    EXPECT_NE(FindLine(end, g_FormatString(63107, {QString::number(pages)})), nullptr);
    QImage image(850, 1100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter dc(&image);
        layout.DrawPage(dc, pages);
    }
    auto inkIn = [&image](int top, int bottom) {
        int ink = 0;
        for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        return ink;
    };
    EXPECT_GT(inkIn(page.top(), int(lastRow->pos.y()) + 2), 0);
    EXPECT_EQ(inkIn(int(lastRow->pos.y()) + lh, page.bottom() - lh), 0) << "nothing below the last row";
    EXPECT_GT(inkIn(page.bottom() - lh, page.bottom() + 2), 0) << "the page number";
}

TEST(GridPrint, ColumnsStartOnThePageAndLongTextsPushTheNextOn)
{
    CFlexGridModel g;
    FillTable(g, 30);
    g.SetTextMatrix(2, 1, QStringLiteral("AVeryLongVariableNameThatOverrunsItsColumnByFar"));
    struct Case {
        QRect page;
        int pages;
    } cases[] = {
        {QRect(0, 17, 780, 1066), 1},
        {QRect(0, 17, 60, 1066), 1},  // narrower than the table
        {QRect(0, 0, 400, 10), 30},   // lower than a line: one row a page
    };
    for (const Case& c : cases) {
        CGridPrintLayout layout(g, {0, 1, 2}, {}, QFont(QStringLiteral("Sans"), 10));
        EXPECT_EQ(layout.Paginate(c.page, 6.0), c.pages) << c.page.width() << "x" << c.page.height();
        for (int x : layout.ColumnStarts())
            EXPECT_LT(x, c.page.width());
        const auto items = Drawn(layout, 2 <= c.pages ? 2 : 1);
        const auto* longName = Find(items, "AVeryLongVariableNameThatOverrunsItsColumnByFar");
        const CTextRecorder::Engine::Text* itsValue = nullptr;  // on the long name's line
        for (const auto& t : items)
            if (longName && t.text == "6" && t.pos.y() == longName->pos.y())
                itsValue = &t;
        if (longName && itsValue) {
            EXPECT_GT(itsValue->pos.x(), longName->pos.x() + QFontMetrics(QFont(QStringLiteral("Sans"), 10)).horizontalAdvance(longName->text) / 2);
        }
    }
}

TEST(GridPrint, TheTableViewsPrintPreviewAndSetUpThePage)
{
    const QString shots = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    QTemporaryDir dir;
    ForEachLanguage([&](int language, CTestTableEnv& env) {
        for (int i = 0; i < 120; ++i) {
            CGVTItem v;
            v.SetName(QStringLiteral("Var_%1").arg(i));
            v.SetAddress(QStringLiteral("D%1").arg(100 + i));
            v.SetComment((language == 2052 ? QString::fromUtf8("第 %1 号工位的计数") : QStringLiteral("Count of station %1")).arg(i));
            env.gvt.Add(v);
        }
        env.projectFile = QStringLiteral("/home/line/Packing line.qpj");
        CGVTDoc gdoc;
        gdoc.SetTitle(QString::fromUtf8(language == 2052 ? "全局变量表" : "Global variables"));
        CGVTView gview;
        gview.SetDocument(&gdoc);
        gview.resize(640, 300);
        gview.OnInitialUpdate();
        CElemMonDoc mdoc;
        mdoc.SetTitle(QStringLiteral("Line 1"));
        CElemMonView mview;
        mview.SetDocument(&mdoc);
        for (int i = 0; i < 300; ++i)
            mdoc.Data().GetElemMonArray()->AddElem(QStringLiteral("D%1").arg(i), 4);
        mview.resize(640, 300);
        mview.OnInitialUpdate();

        for (CTableView* view : std::initializer_list<CTableView*>{&gview, &mview}) {
            for (UINT id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP}) {
                CCmdUI ui;
                ui.m_nID = id;
                EXPECT_TRUE(view->OnUpdateCmdUI(ui) && ui.m_bEnabled) << id;
            }
            // The session's printer writes PDF files here (a test machine has no printer).
            const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
            g_SharedPrinter().setOutputFormat(QPrinter::PdfFormat);
            g_SharedPrinter().setOutputFileName(pdf);
            CGridPrintLayout layout = CGridPrintLayout::ForTable(*view->Table());
            const int pages = layout.Paginate(g_PrintPageArea(g_SharedPrinter()), 1);
            EXPECT_GT(pages, 1);
            // Print: the dialog offers the pages there are and prints them.
            {
                CScopedModalRunner runner([&](QDialog& d) {
                    auto* print = qobject_cast<QPrintDialog*>(&d);
                    EXPECT_NE(print, nullptr);
                    if (!print)
                        return int(QDialog::Rejected);
                    EXPECT_EQ(print->maxPage(), pages);
                    return int(QDialog::Accepted);
                });
                EXPECT_TRUE(view->OnCmdMsg(ID_FILE_PRINT));
            }
            QFile file(pdf);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(testutil::PdfPageCount(file.readAll()), pages);
            file.close();
            file.remove();
            // Preview: the pages of the same layout.
            {
                CScopedModalRunner runner([&](QDialog& d) {
                    auto* preview = d.findChild<QPrintPreviewWidget*>();
                    EXPECT_NE(preview, nullptr);
                    if (!preview)
                        return int(QDialog::Rejected);
                    d.resize(820, 1160);
                    d.show();
                    preview->setZoomMode(QPrintPreviewWidget::FitInView);
                    QApplication::processEvents();
                    EXPECT_EQ(preview->pageCount(), pages);
                    if (!shots.isEmpty() && view == &gview) {
                        EXPECT_TRUE(d.grab().save(QDir(shots).filePath(language == 2052 ? "gvt-printpreview.png" : "gvt-printpreview-en.png")));
                    }
                    d.hide();
                    return int(QDialog::Rejected);
                });
                EXPECT_TRUE(view->OnCmdMsg(ID_FILE_PRINT_PREVIEW));
                EXPECT_EQ(runner.Dialogs(), QStringList{"QPrintPreviewDialog"});
            }
            {
                CScopedModalRunner runner;
                EXPECT_TRUE(view->OnCmdMsg(ID_FILE_PRINT_SETUP));
                EXPECT_EQ(runner.Dialogs(), QStringList{"QPageSetupDialog"});
            }
        }
        // Page 1 names the program; the monitor table's columns print, the check column does not.
        CGridPrintLayout layout = CGridPrintLayout::ForTable(*mview.Table());
        layout.Paginate(QRect(0, 17, 780, 1066), 6.0);
        const auto items = Drawn(layout, 1);
        EXPECT_NE(FindLine(items, g_LoadString(62813) + mdoc.GetTitle()), nullptr);
        EXPECT_NE(FindLine(items, g_LoadString(63104) + "Packing line.qpj"), nullptr);
        EXPECT_NE(Find(items, g_LoadString(62344).split(u'|').value(1).trimmed()), nullptr);
        EXPECT_NE(Find(items, "D0"), nullptr);
    });
}
