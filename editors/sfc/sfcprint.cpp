/*
 * Lays out and draws a printed chart: text lines first, then the grid cut into bands of whole
 * cells. Paginate measures the page and records in m_pageMap which chart area each page number
 * shows; DrawPage only reads these results, so Paginate must run first. Both use the same leftover
 * header height, which keeps the first band clear of the text. The elements themselves are painted
 * by the callback given to the constructor.
 */
#include "editors/sfc/sfcprint.h"

#include "editors/text/textprint.h"
#include "platform/core/strings.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {
constexpr int kChartMargin = 5;  // the chart's grid begins 5 units in from the page's corner
}

// The chart is held by reference and must outlive the layout. The cell is at least 1 by 1, since
// its sides are divisors later on. A font sized in points is converted to units of 1/100 inch: 18
// points become 18 × 100 / 72 = 25.
CSFCPrintLayout::CSFCPrintLayout(const CSFCData& chart, QSize cell, const QFont& font, const QStringList& header, ElemDrawer draw)
    : m_chart(chart), m_cell(cell.expandedTo(QSize(1, 1))), m_font(font), m_header(header), m_draw(std::move(draw))
{
    // Metrics in drawing units whatever the device: the font is sized in them.
    if (m_font.pixelSize() <= 0)
        m_font.setPixelSize(std::max(1, qRound(m_font.pointSizeF() * 100.0 / 72.0)));
}

QStringList CSFCPrintLayout::BuildHeader(const QString& project, const QString& program, const QString& author,
                                         const QStringList& varLines)
{
    QStringList lines{g_FormatString(62285, {project}),
                      g_FormatString(62286, {program}),
                      g_FormatString(62287, {author}),
                      QString(),
                      g_LoadString(62743),
                      QString()};
    if (!varLines.isEmpty()) {
        QStringList vars;
        for (const QString& l : varLines)
            vars << CTextPrintLayout::ExpandTabs(l, 16);
        // Measured after the tabs are expanded, so the rule counts the columns as printed.
        const QString rule(vars.first().size(), QLatin1Char('-'));
        lines << rule << vars << rule << QString();
    }
    return lines;
}

void CSFCPrintLayout::Measure(const QRect& page)
{
    m_fullPage = page;
    m_nLineHeight = std::max(1, QFontMetrics(m_font).boundingRect(QStringLiteral("H")).height());
    m_nLineHeight = std::max(m_nLineHeight, QFontMetrics(m_font).height());
    m_page = page.adjusted(0, 0, 0, -(m_nLineHeight + 5));  // the footer's room
    // One line fewer than would fit, but at least one because it is a divisor. A height of 1000
    // with lines of 15 gives 66 - 1 = 65.
    m_nLinesPerPage = std::max(1, m_page.height() / m_nLineHeight - 1);
    // The height of the lines left over after the full header pages, rounded up to whole cells.
    // Ten lines of 15 make 150; with cells 22 high that becomes 150 + 22 - 18 = 154, or seven
    // cells. With nothing left over it is still one cell.
    const int g = int(m_header.size() % m_nLinesPerPage) * m_nLineHeight;
    m_nHeaderRemainder = g + m_cell.height() - g % m_cell.height();
}

CSFCElemList CSFCPrintLayout::ElementsIn(const QRect& area) const
{
    CSFCElemList out;
    const int cw = m_cell.width(), ch = m_cell.height();
    // Rows whose cells begin inside the area; keys are row-major, so those rows are one key range.
    const long firstRow = std::max(0L, long((area.top() - kChartMargin + ch - 1) / ch));
    // For an area from 5 with height 220 and cells 22 high, the last row is 219 / 22 = 9, so rows
    // 0 to 9 are taken.
    const long lastRow = long((area.top() + area.height() - 1 - kChartMargin) / ch);
    // The second test is needed because integer division rounds toward zero: an area ending just
    // above the grid would otherwise yield row 0.
    if (lastRow < firstRow || area.top() + area.height() <= kChartMargin)
        return out;
    const auto& items = m_chart.GetSFCMap().Items();
    const auto begin = items.lower_bound(std::uint32_t(firstRow) * CSFCElemBase::GetMaxCols());
    const auto end = items.lower_bound(std::uint32_t(lastRow + 1) * CSFCElemBase::GetMaxCols());
    for (auto it = begin; it != end; ++it) {
        const int x = kChartMargin + int(it->second->GetCol()) * cw;
        // The right edge is excluded, so an element on the border of two areas belongs to the
        // right one alone.
        if (x >= area.left() && x < area.left() + area.width())
            out.push_back(it->second);
    }
    return out;
}

int CSFCPrintLayout::Paginate(const QRect& page, double)
{
    Measure(page);
    m_pageMap.clear();
    const int headerLines = int(m_header.size());
    // Pages filled by the header come first. With 130 lines and 60 to a page, p starts at 2 and
    // the last ten lines share page 3 with the chart.
    int p = headerLines / m_nLinesPerPage;
    const int cw = m_cell.width(), ch = m_cell.height();
    // Whole cells only, two fewer than fit but at least one: 1000 / 22 is 45, so a page takes 43
    // rows, 946 units.
    const int pageHeight = ch * std::max(1, m_page.height() / ch - 2);
    const int pageWidth = cw * std::max(1, m_page.width() / cw);
    const CSFCElemMap& map = m_chart.GetSFCMap();
    if (!map.IsEmpty()) {
        const int chartWidth = int(map.GetLastCol() + 1) * cw;
        const int chartHeight = int(map.GetLastRow() + 1) * ch;
        const int colPages = (chartWidth + pageWidth - 1) / pageWidth;
        const int rowPages = (m_nHeaderRemainder + chartHeight + pageHeight - 1) / pageHeight;
        const bool headerEndsOnChartPage = headerLines % m_nLinesPerPage != 0;
        for (int i = 0; i < rowPages; ++i) {
            // The first band is shorter by the header's remainder, and later ones follow without a
            // gap. With 946 per page and a remainder of 154, the first runs from 5 to 797 and the
            // second from 797 to 1743.
            const int top = i == 0 ? kChartMargin : i * pageHeight - m_nHeaderRemainder + kChartMargin;
            const int bottom = i == 0 ? pageHeight - m_nHeaderRemainder + kChartMargin : top + pageHeight;
            for (int j = 0; j < colPages; ++j) {
                const QRect area(kChartMargin + j * pageWidth, top, pageWidth, bottom - top);
                // The first page also keeps the header's last lines when they do not fill a page,
                // so they are neither lost nor drawn over a later band of the chart.
                if (area.height() > 0 && !ElementsIn(area).empty())
                    m_pageMap[++p] = {area, i, j};
                else if (i == 0 && j == 0 && headerEndsOnChartPage)
                    m_pageMap[++p] = {area, i, j};
            }
        }
    }
    m_nPages = p;
    return m_nPages;
}

int CSFCPrintLayout::DrawHeaderLines(QPainter& dc, int page) const
{
    const int first = m_nLinesPerPage * (page - 1);
    int end = m_nLinesPerPage * page;
    const int count = int(m_header.size());
    if (count <= first)
        return 0;
    int result = -1;
    if (count < end) {
        end = count;
        result = 1;
    }
    dc.setFont(m_font);
    int top = m_page.top();
    for (int k = first; k < end; ++k, top += m_nLineHeight)
        dc.drawText(QRect(m_page.left(), top, m_page.width(), m_nLineHeight),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_header[k]);
    return result;
}

void CSFCPrintLayout::DrawPage(QPainter& dc, int page) const
{
    dc.save();
    if (DrawHeaderLines(dc, page) != -1) {
        const auto it = m_pageMap.find(page);
        if (it != m_pageMap.end() && m_draw) {
            const QRect& area = it->second.area;
            // The first band starts below the header lines, on a cell border.
            const int originY = area.top() == kChartMargin ? kChartMargin - m_nHeaderRemainder : area.top();
            // The inner save confines the shift and the clipping to the chart, so the page number
            // below is placed on the paper.
            dc.save();
            // With a remainder of 154 originY is -149, which puts the chart's first row 154 units
            // below the page top. Every page of the first band is shifted alike, also those
            // without header lines, so the rows line up across the sheets.
            dc.translate(m_page.left() - area.left(), m_page.top() - originY);
            dc.setClipRect(area);
            m_draw(dc, ElementsIn(area), m_cell);
            dc.restore();
        }
    }
    dc.setFont(m_font);
    // Placed by the full page, in the strip Measure cut from m_page. The 1 is added because
    // QRect's bottom is its last unit inside.
    dc.drawText(QRect(m_fullPage.left(), m_fullPage.bottom() + 1 - m_nLineHeight, m_fullPage.width(), m_nLineHeight),
                Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, g_FormatString(62290, {QString::number(page)}));
    dc.restore();
}
