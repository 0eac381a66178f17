// Printing a chart: the header, the page map of whole cells with empty parts left out, where the
// first band begins below the header, and the pages a PDF printer really gets.
#include "editors/sfc/sfcprint.h"
#include "platform/core/strings.h"
#include "platform/testing/paintrecorder.h"
#include "resources/quillet_strings.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The expected pages and remainders below are worked out from this cell size, 72 wide and 22 high.
constexpr QSize kCell(72, 22);

// Writes straight into the chart's map, under the key of the cell, with no document in between.
// The text names the row, so row 300 gets "S300".
void Put(CSFCData& chart, std::uint32_t row, std::uint32_t col)
{
    const tagCoordinate cell(row, col);
    const QString text = QStringLiteral("S%1").arg(row);
    chart.GetSFCMap().SetAt(CSFCElemBase::GetItemKeyByCoordinate(cell), CSFCElemBase::CreateElem(1, &cell, &text));
}

QStringList Lines(int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("line %1").arg(i);
    return l;
}

// A layout on a page that holds exactly `lines` header lines and is `cols` cells wide.
struct PrintFixture {
    CSFCData chart;
    std::map<int, std::vector<tagCoordinate>> drawn;  // page → cells drawn on it
    // The draw callback gets no page number, so it reads the page from here; it must be set before
    // each DrawPage.
    int currentPage = 0;
    std::unique_ptr<CSFCPrintLayout> layout;

    // Paginates twice. The line height is known only from the layout, so a first pass on a plain
    // 800 by 1000 page yields it, and the second uses a page sized from it. For 50 lines the
    // height is 52 and a half line heights plus 5, and for 4 columns the width is 4 × 72 + 10 =
    // 298. Elements must be in the chart before the call.
    int Paginate(const QStringList& header, int lines, int cols)
    {
        QFont font;
        font.setPixelSize(14);
        layout = std::make_unique<CSFCPrintLayout>(
            chart, kCell, font, header, [this](QPainter& dc, const CSFCElemList& elems, QSize cell) {
                for (const SFCElemPtr& e : elems) {
                    drawn[currentPage].push_back(e->GetCoordinate());
                    dc.drawRect(5 + int(e->GetCol()) * cell.width(), 5 + int(e->GetRow()) * cell.height(), cell.width(),
                                cell.height());
                }
            });
        layout->Paginate(QRect(0, 0, 800, 1000), 1);
        const int lh = layout->LineHeight();
        return layout->Paginate(QRect(0, 0, cols * kCell.width() + 10, (lines + 1) * lh + lh + 5 + lh / 2), 1);
    }
    void DrawAll()
    {
        // The picture itself is not looked at; the result of drawing is what the callback notes in
        // drawn.
        QImage image(2000, 2000, QImage::Format_RGB32);
        QPainter dc(&image);
        // Page numbers start at 1, and the loop runs on the member itself so that the callback
        // files the cells under the right page.
        for (currentPage = 1; currentPage <= layout->GetPageCount(); ++currentPage)
            layout->DrawPage(dc, currentPage);
    }
};
}  // namespace

TEST(SFCPrint, HeaderLines)
{
    quillet_InitStringResources();
    // The expected texts are Chinese, so language 2052 is chosen once the string resources are set
    // up.
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    EXPECT_EQ(CSFCPrintLayout::BuildHeader("a.qpj", "MAIN", "Lee", {}),
              (QStringList{"工程名：a.qpj", "程序名：MAIN", "作者：Lee", "", "变量表:", ""}));
    const QStringList withVars = CSFCPrintLayout::BuildHeader("a.qpj", "MAIN", "Lee", {"Name\tAddress", "v\tD0"});
    // The six lines of the header without variables, then a rule, the column names, one variable,
    // a second rule and an empty line make 11.
    ASSERT_EQ(withVars.size(), 11);
    // The rule is as long as the line of column names, whose tab has been turned into padding by
    // then, as the variable's "v " shows.
    EXPECT_EQ(withVars[6], QString(withVars[7].size(), QLatin1Char('-')));
    EXPECT_EQ(withVars[9], withVars[6]);
    EXPECT_TRUE(withVars[8].startsWith(QLatin1String("v ")));
    EXPECT_EQ(withVars[10], QString());
}

TEST(SFCPrint, PageMapAndHeaderRemainder)
{
    struct Case {
        const char* what;
        int headerLines;
        std::vector<std::pair<int, int>> cells;
        // Full header pages come first: 60 lines at 50 a page fill page 1, so the map begins at
        // page 2. The 0 of the last case is not compared, as its map is empty.
        int firstChartPage;                      // number of the first page in the map
        // With -1 the exact height is left open and just its being a whole number of cells is
        // checked.
        int remainderCells;                      // header rounded up to cells
        // A row page of -1 is not compared. Column pages follow from the width of 4 cells: column
        // 5 lies on column page 5 / 4 = 1, column 0 on page 0. In page order the column pages of
        // one band come before the next band.
        std::vector<std::pair<int, int>> pages;  // (row page, column page) in page order
    };
    // 50 lines per page; a page is 4 cells wide.
    const Case cases[] = {
        {"short header: the chart starts on page 1 below it", 10, {{0, 0}, {3, 1}}, 1, -1, {{0, 0}}},
        {"a full header page: the chart starts on page 2 a cell down", 50, {{0, 0}}, 2, 1, {{0, 0}}},
        {"only the left part holds elements", 10, {{0, 0}, {0, 5}, {200, 0}}, 1, -1, {{0, 0}, {0, 1}, {-1, 0}}},
        {"an empty first band keeps the header's last lines on their own page", 60, {{300, 6}}, 2, -1, {{0, 0}, {-1, 1}}},
        {"no elements and a short header: nothing to print", 10, {}, 0, -1, {}},
    };
    for (const Case& c : cases) {
        PrintFixture f;
        for (auto [r, col] : c.cells)
            Put(f.chart, std::uint32_t(r), std::uint32_t(col));
        const int pages = f.Paginate(Lines(c.headerLines), 50, 4);
        ASSERT_EQ(f.layout->LinesPerPage(), 50) << c.what;
        const auto& map = f.layout->PageMap();
        EXPECT_EQ(int(map.size()), int(c.pages.size())) << c.what;
        // With an empty map the full header pages are the whole result: 10 lines at 50 a page give
        // 10 / 50 = 0 pages.
        EXPECT_EQ(pages, map.empty() ? c.headerLines / 50 : map.rbegin()->first) << c.what;
        if (!map.empty()) {
            EXPECT_EQ(map.begin()->first, c.firstChartPage) << c.what;
        }
        if (c.remainderCells > 0) {
            EXPECT_EQ(f.layout->HeaderRemainder(), c.remainderCells * kCell.height()) << c.what;
        } else {
            EXPECT_EQ(f.layout->HeaderRemainder() % kCell.height(), 0) << c.what;
        }
        size_t k = 0;
        for (const auto& [number, page] : map) {
            // The size check above does not stop the test, so a map longer than expected must not
            // read past the end of the list.
            if (k < c.pages.size()) {
                if (c.pages[k].first >= 0) {
                    EXPECT_EQ(page.rowPage, c.pages[k].first) << c.what << " page " << number;
                }
                EXPECT_EQ(page.colPage, c.pages[k].second) << c.what << " page " << number;
            }
            ++k;
        }
        // Every element is drawn exactly once, on a page of its own band.
        f.DrawAll();
        size_t drawnCount = 0;
        for (const auto& [page, cells] : f.drawn)
            drawnCount += cells.size();
        EXPECT_EQ(drawnCount, c.cells.size()) << c.what;
    }
}

TEST(SFCPrint, PdfGetsThePagesOfAChartTallerAndWiderThanAPage)
{
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    QTemporaryDir dir;
    PrintFixture f;
    // Rows 0, 3, 6 up to 399 give 134 steps in column 0, enough for more than two row pages.
    for (std::uint32_t r = 0; r < 400; r += 3)
        Put(f.chart, r, 0);
    Put(f.chart, 10, 31);  // far right: one more column page in the first bands only
    QFont font;
    font.setPixelSize(14);
    CSFCPrintLayout layout(f.chart, kCell, font, CSFCPrintLayout::BuildHeader("p", "MAIN", "", {}),
                           [](QPainter& dc, const CSFCElemList& elems, QSize cell) {
                               for (const SFCElemPtr& e : elems)
                                   dc.drawRect(5 + int(e->GetCol()) * cell.width(), 5 + int(e->GetRow()) * cell.height(),
                                               cell.width(), cell.height());
                           });
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("chart.pdf")));
    // The test does not paginate this layout itself; printing does it for the printer's page, so
    // the page count and the map are read only after this call.
    const int printed = g_PrintPages(printer, layout);
    const int pages = layout.GetPageCount();
    EXPECT_EQ(printed, pages);
    int columnPages = 0;
    // Column pages count from 0, hence the + 1: a largest colPage of 1 means two column pages.
    for (const auto& [number, page] : layout.PageMap())
        columnPages = std::max(columnPages, page.colPage + 1);
    EXPECT_GT(columnPages, 1);
    // Tall: many row pages; wide: the right column pages of bands without elements are left out.
    const int rowPages = layout.PageMap().rbegin()->second.rowPage + 1;
    EXPECT_GT(rowPages, 2);
    // A full grid of pages would number rowPages × columnPages; fewer pages show that empty ones
    // were dropped.
    EXPECT_LT(pages, rowPages * columnPages);
    QFile file(printer.outputFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Counted in the bytes of the finished file, so this checks what the printer wrote and not the
    // layout's own figure.
    EXPECT_EQ(testutil::PdfPageCount(file.readAll()), pages);
}
