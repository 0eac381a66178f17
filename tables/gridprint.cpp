#include "tables/gridprint.h"
#include "platform/core/strings.h"
#include "platform/widgets/docview.h"
#include "platform/widgets/flexgridmodel.h"
#include "tables/gridtable.h"
#include "tables/tableenv.h"
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {
constexpr int kTwipsPerChar = 80;
constexpr int kDefaultColTwips = 800;  // a column of the grid's default width: ten characters
// Lines of a page that carry no data row besides the header row and the closing blank line.
constexpr int kReservedLines = 5;
}  // namespace

CGridPrintLayout::CGridPrintLayout(const CFlexGridModel& grid, QVector<int> columns, QStringList heading, const QFont& font)
    : m_grid(grid), m_columns(std::move(columns)), m_heading(std::move(heading)), m_font(font)
{
    // One pixel of the screen's font is one drawing unit, so the print keeps the screen's sizes.
    m_font.setPixelSize(std::max(1, QFontInfo(font).pixelSize()));
    // A print preview records the font by its family name: a font asked for without one takes
    // the family it resolved to.
    if (m_font.families().isEmpty())
        m_font.setFamilies({QFontInfo(font).family()});
}

CGridPrintLayout CGridPrintLayout::ForTable(CGridTable& table)
{
    const CFlexGridModel& g = table.Grid();
    QVector<int> columns;
    for (int c = 0; c < g.Cols(); ++c)
        if (table.IsColumnPrinted(c) && !g.ColHidden(c))
            columns << c;
    const CTableEnv& env = table.Env();
    QString name = env.FileRecordName(table.GetDocFileId());
    if (name.isEmpty() && table.GetDocument())
        name = table.GetDocument()->GetTitle();
    const QStringList heading{g_LoadString(63104) + QFileInfo(env.ProjectFileName()).fileName(), g_LoadString(62813) + name};
    return CGridPrintLayout(g, std::move(columns), heading, env.PrintFont());
}

int CGridPrintLayout::Paginate(const QRect& page, double)
{
    const QFontMetrics fm(m_font);
    m_nLineHeight = std::max(1, fm.height());
    m_page = page;
    m_page.setBottom(page.bottom() - m_nLineHeight);  // the page number's line
    const int lines = std::max(0, m_page.height() / m_nLineHeight);
    // A page too small for its fixed lines still prints one data row a page.
    m_nRowsPerPage = std::max(1, lines - kReservedLines);
    m_nRowsFirst = std::max(1, lines - int(m_heading.size()) - 1 - kReservedLines);
    const int data = std::max(0, m_grid.Rows() - m_grid.FixedRows());
    m_nPages = data <= m_nRowsFirst ? 1 : 1 + (data - m_nRowsFirst + m_nRowsPerPage - 1) / m_nRowsPerPage;

    // Column starts: a column is (width in twips / 80) characters wide; a table wider than the
    // page is drawn with narrower characters so that every column starts on the page.
    m_nSpace = std::max(1, fm.horizontalAdvance(QLatin1Char(' ')));
    QVector<int> chars;
    int total = 0;
    for (int col : m_columns) {
        const int twips = m_grid.ColWidth(col) < 0 ? kDefaultColTwips : m_grid.ColWidth(col);
        chars << std::max(1, twips / kTwipsPerChar);
        total += chars.back();
    }
    double unit = fm.horizontalAdvance(QLatin1Char('0'));
    if (total > 0 && unit * total > m_page.width())
        unit = std::max(1.0, double(m_page.width()) / total);
    m_columnX.clear();
    int sum = 0;
    for (int n : chars) {
        m_columnX << int(sum * unit);
        sum += n;
    }
    return m_nPages;
}

int CGridPrintLayout::FirstRowOfPage(int page) const
{
    const int fixed = m_grid.FixedRows();
    return page <= 1 ? fixed : fixed + m_nRowsFirst + m_nRowsPerPage * (page - 2);
}

int CGridPrintLayout::LastRowOfPage(int page) const
{
    if (page < 1 || page > m_nPages)
        return FirstRowOfPage(page) - 1;
    const int end = page == 1 ? FirstRowOfPage(1) + m_nRowsFirst : FirstRowOfPage(page) + m_nRowsPerPage;
    return std::min(end, m_grid.Rows()) - 1;
}

void CGridPrintLayout::DrawRow(QPainter& dc, int row, int top) const
{
    const QFontMetrics fm(m_font);
    int end = m_page.left() - m_nSpace;
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString text = row < m_grid.FixedRows() ? m_grid.TextMatrix(row, m_columns[i]) : m_grid.DisplayText(row, m_columns[i]);
        // A text longer than its column pushes the next one on, as padding with spaces would.
        const int left = std::max(m_page.left() + m_columnX[i], end + m_nSpace);
        if (left >= m_page.right())
            break;
        if (!text.isEmpty())
            dc.drawText(QRect(left, top, m_page.right() - left, m_nLineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        end = left + fm.horizontalAdvance(text);
    }
}

void CGridPrintLayout::DrawPage(QPainter& dc, int page) const
{
    if (page < 1 || page > m_nPages)
        return;
    dc.save();
    dc.setFont(m_font);
    dc.setPen(Qt::black);
    dc.drawText(QRect(m_page.left(), m_page.bottom() + 1, m_page.width(), m_nLineHeight), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                g_FormatString(63107, {QString::number(page)}));
    int y = m_page.top();
    if (page == 1) {
        for (const QString& line : m_heading) {
            dc.drawText(QRect(m_page.left(), y, m_page.width(), m_nLineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += m_nLineHeight;
        }
        y += m_nLineHeight;
    }
    for (int r = 0; r < m_grid.FixedRows(); ++r, y += m_nLineHeight)
        DrawRow(dc, r, y);
    // A hairline under the header row.
    dc.setPen(QPen(Qt::black, 0));
    dc.drawLine(m_page.left(), y, m_page.right(), y);
    for (int r = FirstRowOfPage(page), last = LastRowOfPage(page); r <= last; ++r, y += m_nLineHeight)
        DrawRow(dc, r, y);
    dc.restore();
}
