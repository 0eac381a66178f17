/*
 * Splits a variable table and a ladder into printed pages and draws one page on request. The
 * constructor fixes the font, the line height, the table's column edges and the page less its
 * footer. Paginate then works out the variable pages, the scale, the ladder bands and the offset
 * that joins both lists into one page numbering. PageOfRow and DrawPage read that result, so
 * Paginate must run before them, and again after the ladder changes: pages store row numbers,
 * while row tops are asked from the engine at drawing time.
 */
#include "editors/ld/ldprint.h"
#include "editors/ld/ldengine.h"
#include "editors/ld/ldgrid.h"
#include "editors/ld/ldpainter.h"
#include "platform/core/strings.h"
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {
constexpr int kHeaderLines = 4;
constexpr int kColumnGap = 3;  // character widths between the table's columns
}  // namespace

CLDPrintLayout::CLDPrintLayout(CLDEditEngine& engine, const tagLDDrawStyle& style, const QRect& page, const QStringList& header,
                               const QStringList& lines)
    : m_engine(engine), m_style(style), m_page(page), m_header(header), m_lines(lines)
{
    // One pixel of the font is one drawing unit: the printed ladder keeps the screen's proportions.
    m_font.setPixelSize(std::max(1, QFontInfo(style.font).pixelSize()));
    // A print preview records the font by its family name: a font asked for without one takes
    // the family it resolved to.
    if (m_font.families().isEmpty())
        m_font.setFamilies({QFontInfo(style.font).family()});
    const QFontMetrics fm(m_font);
    m_nLineHeight = std::max(1, fm.height());
    // Taken off once here, so every later use of the page's bottom or height already leaves room
    // for the page number.
    m_page.setBottom(m_page.bottom() - m_nLineHeight);
    int x = 0;
    for (const QString& line : m_lines) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size(); ++c) {
            // Lines may differ in their number of cells, so the list grows as needed; slot 0 stays
            // 0, the left edge of the first column.
            if (m_columnX.size() <= c + 1)
                m_columnX.resize(c + 2, 0);
            m_columnX[c + 1] = std::max(m_columnX[c + 1], fm.horizontalAdvance(cells[c]) + kColumnGap * fm.averageCharWidth());
        }
    }
    // Slot c + 1 held the width of column c with its gap; the running sum turns widths into left
    // edges: 50 and 80 give 0, 50, 130.
    for (int c = 1; c < m_columnX.size(); ++c)
        m_columnX[c] = (x += m_columnX[c]);
}

// The width in ladder units, left margin included, of the columns in use or of the longest comment
// line, whichever is larger. Rows without elements still count as one cell wide.
int CLDPrintLayout::BandWidth(std::uint32_t first, std::uint32_t last) const
{
    const auto& map = m_engine.GetLDData()->m_mapElems;
    std::int64_t lastCol = 0;
    int commentWidth = 0;
    const QFontMetrics fm(m_font);
    for (auto it = map.lower_bound(CLDElement::MakeKey(first, CLDData::nMinCol)); it != map.end() && it->second->m_nRow <= last; ++it) {
        const LDElemPtr& e = it->second;
        if (e->IsBlockComment()) {
            for (const QString& line : e->m_strText.split(QStringLiteral("\r\n")))
                commentWidth = std::max(commentWidth, fm.horizontalAdvance(QStringLiteral("/* ") + line + QStringLiteral("*/")));
            continue;
        }
        // The last column covered: an element at column 4 with width 2 ends at 5, and a width of 0
        // counts as 1.
        std::int64_t end = std::int64_t(e->m_nCol) + std::max<int>(1, e->m_nWidth) - 1;
        // A vertical line stands on the left edge of its cell and needs no column of its own: one
        // in column 5 counts as ending in column 4.
        if (e->m_nType == CLDElement::emVLine && end > 0)
            --end;
        lastCol = std::max(lastCol, end);
    }
    const std::int64_t margin = m_engine.GetLeftMargin();
    return int(std::max<std::int64_t>(margin + (lastCol + 1) * CLDGrid::CellWidth() + 1, margin + commentWidth));
}

// Places the variable lines first, then cuts the ladder into bands of rows and each band into
// pages across. Both lists are cleared first, so it can be called again.
void CLDPrintLayout::Paginate()
{
    m_varPageFirstLine.clear();
    m_pages.clear();
    const int pageHeight = std::max(1, m_page.height());
    int firstTop = m_page.top() + kHeaderLines * m_nLineHeight;
    bool shared = false;
    if (!m_lines.isEmpty()) {
        int line = 0, top = firstTop;
        int onLast = 0;
        while (line < m_lines.size()) {
            m_varPageFirstLine.append(line);
            // One line is kept free: 200 units with lines of 20 give 9 lines. At least one line is
            // taken, or the loop would not end.
            const int room = std::max(1, (m_page.bottom() - top) / m_nLineHeight - 1);
            onLast = std::min(room, int(m_lines.size()) - line);
            line += onLast;
            if (line < m_lines.size())
                top = m_page.top();
        }
        // The ladder begins below the last lines when a cell still fits there.
        firstTop = top + (onLast + 1) * m_nLineHeight;
        shared = m_page.bottom() - firstTop >= CLDGrid::CellHeight();
        if (!shared)
            firstTop = m_page.top();
    }
    m_nFirstBandTop = firstTop;
    // A page shared by the last lines and the first band is counted with the ladder pages, so it
    // leaves the offset.
    m_nLadderOffset = int(m_varPageFirstLine.size()) - (shared ? 1 : 0);

    // The last row in use: a box standing in the last rung reaches below its first row.
    const std::uint32_t last = m_engine.GetLastRowInUse();
    // One size for the whole ladder: as large as the widest rung allows.
    const int widest = m_engine.GetLDData()->IsEmpty() ? 0 : BandWidth(CLDData::nMinRow, last);
    // A page 700 wide prints a ladder of 1000 at 0.7; one of 2000 stops at 0.5 and is cut into
    // pages across.
    m_dScale = widest > m_page.width() ? std::max(kMinScale, double(m_page.width()) / widest) : 1.0;
    std::uint32_t start = CLDData::nMinRow;
    bool firstBand = true;
    while (start <= last) {
        const int areaHeight = int((firstBand ? m_page.bottom() - firstTop : pageHeight) / m_dScale);
        // A band that begins inside a rung whose lines run down into it starts one row early: that
        // row shows where the lines come from.
        bool continuation = false;
        // A vertical line in row start - 1 reaches down into row start, so one such line in any
        // column is enough.
        if (!firstBand)
            for (std::uint32_t c = CLDData::nMinCol; c <= CLDData::nMaxCol && !continuation; ++c)
                continuation = m_engine.HasVLine(start - 1, c);
        std::uint32_t count = 0;
        std::int64_t y = continuation ? m_engine.GetRowHeight(start - 1) : 0;
        while (start + count <= last) {
            const int h = m_engine.GetRowHeight(start + count);
            // The first row is taken even when it is taller than the page; otherwise start would
            // never advance.
            if (count > 0 && y + h > areaHeight)
                break;
            y += h;
            ++count;
        }
        if (start + count <= last) {
            // The band ends before the rung that does not fit whole, unless that rung began it.
            const auto starts = m_engine.GetLDData()->m_mapElems.NetworksBetween(start + 1, start + count);
            // With start 10 and 8 rows that fit, a last rung starting at row 16 cuts the band to 6
            // rows, 10 to 15. The search begins at start + 1, so the count cannot fall to 0.
            if (!starts.empty())
                count = starts.back().first - start;
        }
        const int width = BandWidth(start, start + count - 1);
        const int pageWidth = std::max(1, int(m_page.width() / m_dScale));
        // Rounded up: a band 1500 wide on pages of 700 takes 3.
        const int across = std::max(1, (width + pageWidth - 1) / pageWidth);
        for (int h = 0; h < across; ++h)
            m_pages.append({continuation ? start - 1 : start, h, continuation ? 1 : 0, continuation ? count + 1 : count});
        start += count;
        firstBand = false;
    }
    // A shared page is counted once here. Without ladder pages the variable pages alone count, and
    // the total is at least 1.
    m_nTotalPages = m_nLadderOffset + int(m_pages.size());
    if (m_pages.isEmpty())
        m_nTotalPages = std::max(1, int(m_varPageFirstLine.size()));
}

int CLDPrintLayout::PageOfRow(std::uint32_t row) const
{
    // A row repeated at the head of a continuation also belongs to the band before it, which comes
    // first in the list and is the one returned. Pages further across are passed over.
    for (int k = 0; k < m_pages.size(); ++k)
        if (m_pages[k].nHorzIndex == 0 && row >= m_pages[k].nStartRow && row < m_pages[k].nStartRow + m_pages[k].nRowCount)
            return m_nLadderOffset + k + 1;
    return 0;
}

QRect CLDPrintLayout::LadderArea(int k) const
{
    // Pages cut side by side from the first band all begin at the same height, so their rungs line
    // up.
    const int top = m_pages[k].nStartRow == CLDData::nMinRow ? m_nFirstBandTop : m_page.top();
    return QRect(QPoint(m_page.left(), top), QPoint(m_page.right(), m_page.bottom()));
}


void CLDPrintLayout::DrawLines(QPainter& dc, const QStringList& lines, int top) const
{
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size(); ++c) {
            const int left = m_page.left() + m_columnX.value(c, 0);
            // A cell ends where the next column begins; the last cell of a line runs to the page's
            // right edge, which gives header lines without tabs the full width.
            const int right = c + 1 < m_columnX.size() && c + 1 < cells.size() ? m_page.left() + m_columnX[c + 1] : m_page.right();
            dc.drawText(QRect(left, top + i * m_nLineHeight, std::max(1, right - left), m_nLineHeight),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cells[c]);
        }
    }
}

void CLDPrintLayout::DrawPage(QPainter& dc, int p) const
{
    dc.save();
    dc.setFont(m_font);
    dc.setPen(m_style.text);
    dc.drawText(QRect(m_page.left(), m_page.bottom() + 1, m_page.width(), m_nLineHeight), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                g_FormatString(63107, {QString::number(p)}));
    const int m = p - 1;
    if (m == 0)
        DrawLines(dc, m_header, m_page.top());
    if (m < m_varPageFirstLine.size()) {
        const int first = m_varPageFirstLine[m];
        const int end = m + 1 < m_varPageFirstLine.size() ? m_varPageFirstLine[m + 1] : int(m_lines.size());
        DrawLines(dc, m_lines.mid(first, end - first), m == 0 ? m_page.top() + kHeaderLines * m_nLineHeight : m_page.top());
    }
    // Negative on pages that hold variable lines alone; on a shared page it is 0, and the ladder
    // is drawn below the lines.
    const int k = m - m_nLadderOffset;
    if (k < 0 || k >= m_pages.size()) {
        dc.restore();
        return;
    }
    const tagPageInfo& info = m_pages[k];
    // The ladder's own units from here, scaled onto the page.
    const QRect paper = LadderArea(k);
    dc.translate(paper.topLeft());
    dc.scale(m_dScale, m_dScale);
    // The paper's size in ladder units: 700 at scale 0.5 is 1400. The width is rounded as in
    // Paginate, so page 1 across starts exactly where page 0 ended.
    const QRect area(0, 0, std::max(1, int(paper.width() / m_dScale)), std::max(1, int(paper.height() / m_dScale)));
    const std::int64_t bandTop = m_engine.GetRowTop(info.nStartRow);
    const std::int64_t bandHeight = m_engine.GetRowTop(info.nStartRow + info.nRowCount) - bandTop;
    tagLDPaintState state;
    state.printing = true;
    state.scrollX = std::int64_t(info.nHorzIndex) * area.width() - area.left();
    state.scrollY = bandTop - area.top();
    state.clientWidth = area.right() + 1;
    state.clientHeight = area.top() + int(bandHeight);
    state.railEdit = m_style.line;
    const QRect band(area.left(), area.top(), area.width(), int(std::min<std::int64_t>(bandHeight, area.height())));
    // One unit more to the right and below keeps lines that lie on the band's edge.
    dc.setClipRect(band.adjusted(0, 0, 1, 1));
    CLDLadderPainter painter(m_engine, m_style);
    if (info.nHorzIndex == 0) {
        // The power rail along the band, as on screen.
        const int x = int(m_engine.GetLeftMargin() - 1 - state.scrollX);
        // A pen of width 0 is cosmetic in Qt: one device pixel at any scale.
        dc.setPen(QPen(m_style.line, 0));
        dc.drawLine(x, band.top(), x, band.bottom());
        dc.drawLine(x - 1, band.top(), x - 1, band.bottom());
    }
    // The rows of the band; lines and blocks reaching in from above are cut at the band's top.
    std::int64_t rowsTop = bandTop;
    if (info.bContinuation) {
        // The row above the band shows only the vertical lines that run down into it.
        const std::uint32_t r0 = info.nStartRow;
        rowsTop = m_engine.GetRowTop(r0 + 1);
        const int top = area.top(), bottom = int(rowsTop - state.scrollY);
        // The height of the wire within the cell, where a line that begins in this row starts.
        const int wire = top + CLDElement::m_nGridText + CLDElement::m_nGridGraph / 2;
        dc.setPen(QPen(m_style.line, 0));
        for (std::uint32_t c = CLDData::nMinCol; c <= CLDData::nMaxCol; ++c) {
            if (!m_engine.HasVLine(r0, c))
                continue;
            const int x = int(m_engine.GetLeftMargin() + std::int64_t(c) * CLDGrid::CellWidth() - state.scrollX);
            // A line that also comes from the row above starts at the top instead. The test of r0
            // comes first because r0 - 1 would wrap around on the first row.
            dc.drawLine(x, r0 > CLDData::nMinRow && m_engine.HasVLine(r0 - 1, c) ? top : wire, x, bottom);
        }
        // Replaces the earlier clip, so that drawing the band's own rows leaves the repeated row
        // with its vertical lines alone.
        dc.setClipRect(QRect(band.left(), bottom, band.width() + 1, band.bottom() - bottom + 1));
    }
    const tagLDRect rect{state.scrollX + area.left(), rowsTop, state.scrollX + area.right() + 1, bandTop + bandHeight};
    painter.DrawLadder(dc, state, rect);
    dc.restore();
}
