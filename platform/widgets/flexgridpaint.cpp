/*
 * Works out which rows and columns of a grid model are on show and where they lie in pixels, then
 * paints them. The layout's constructor walks the model and stores one span (index, position,
 * size) for each row and column with a size above zero, the fixed ones first. Cell rectangles, hit
 * tests and the painter read the same spans, so a click lands on the cell drawn there. The spans
 * are a snapshot: after a scroll, a resize or a change of widths or heights, a new layout is
 * needed before painting or hit testing.
 */
#include "platform/widgets/flexgridpaint.h"
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace {
constexpr int kEdgeGrip = 3;   // pixels either side of a column edge that start a resize
constexpr int kTextMargin = kFlexTextMargin;
}

// Both default sizes are raised to at least 1, which keeps the division that counts the filler
// rows from dividing by zero.
CFlexGridLayout::CFlexGridLayout(const CFlexGridModel& grid, int width, int height, int defaultRowHeight, int defaultColWidth)
    : m_grid(grid), m_defaultRowHeight(std::max(1, defaultRowHeight)), m_defaultColWidth(std::max(1, defaultColWidth))
{
    // Fixed rows, then scrollable rows from TopRow until the area is full.
    int y = 0;
    const int fixedRows = std::min(grid.FixedRows(), grid.Rows());
    for (int r = 0; r < fixedRows; ++r) {
        const int h = RowPixels(r);
        if (h > 0) {
            m_rows.push_back({r, y, h});
            y += h;
        }
    }
    m_fixedHeight = y;
    // Starting no earlier than the fixed rows keeps a fixed row from being laid out twice. A row
    // cut off by the bottom edge gets a span but isn't counted as whole: with height 100, a fixed
    // row of 20 and rows of 30, rows start at 20, 50 and 80, and two count.
    for (int r = std::max(grid.TopRow(), fixedRows); r < grid.Rows() && y < height; ++r) {
        const int h = RowPixels(r);
        if (h <= 0)
            continue;
        m_rows.push_back({r, y, h});
        y += h;
        if (y <= height)
            ++m_wholeRows;
    }
    // Below the last row the area still holds rows of the default height: the rows a table
    // shows are what fits, not what it has, so rows added later do not scroll earlier ones away.
    if (y < height)
        m_wholeRows += (height - y) / m_defaultRowHeight;

    int x = 0;
    const int fixedCols = std::min(grid.FixedCols(), grid.Cols());
    for (int c = 0; c < fixedCols; ++c) {
        const int w = ColPixels(c);
        if (w > 0) {
            m_cols.push_back({c, x, w});
            x += w;
        }
    }
    m_fixedWidth = x;
    // Columns follow the same scheme as rows, except that empty space to their right adds nothing
    // to the whole-column count.
    for (int c = std::max(grid.LeftCol(), fixedCols); c < grid.Cols() && x < width; ++c) {
        const int w = ColPixels(c);
        if (w <= 0)
            continue;
        m_cols.push_back({c, x, w});
        x += w;
        if (x <= width)
            ++m_wholeCols;
    }
    // The last column reaches the right edge when the grid asks for it.
    if (grid.ExtendLastCol() && !m_cols.empty() && x < width) {
        // Trailing columns that are hidden or round to zero pixels are passed over, so the last
        // one with a width is stretched. The index check matters when the view is scrolled past
        // that column: the last span is then a different column and keeps its size.
        int last = grid.Cols() - 1;
        while (last >= 0 && ColPixels(last) <= 0)
            --last;
        if (m_cols.back().index == last)
            m_cols.back().size += width - x;
    }
}

int CFlexGridLayout::ColPixels(int col) const
{
    if (m_grid.ColHidden(col))
        return 0;
    const int tw = m_grid.ColWidth(col);
    // Adding 7 before dividing by 15 rounds to the nearest pixel: 100 twips give 107 / 15 = 7
    // pixels. Widths of 0 to 7 twips give 0, and the column is then left out like a hidden one.
    return tw < 0 ? m_defaultColWidth : (tw + CFlexGridModel::kTwipsPerPixel / 2) / CFlexGridModel::kTwipsPerPixel;
}

int CFlexGridLayout::RowPixels(int row) const
{
    if (m_grid.RowHidden(row))
        return 0;
    const int th = m_grid.RowHeight(row);
    return th < 0 ? m_defaultRowHeight : (th + CFlexGridModel::kTwipsPerPixel / 2) / CFlexGridModel::kTwipsPerPixel;
}

// Gives the cell's full size even where it runs past the edge of the view, and an empty rectangle
// when its row or column has no span. Merging is not considered.
QRect CFlexGridLayout::CellRect(int row, int col) const
{
    auto r = std::find_if(m_rows.begin(), m_rows.end(), [row](const Span& s) { return s.index == row; });
    auto c = std::find_if(m_cols.begin(), m_cols.end(), [col](const Span& s) { return s.index == col; });
    if (r == m_rows.end() || c == m_cols.end())
        return {};
    return QRect(c->pos, r->pos, c->size, r->size);
}

// Row and column are found separately, so one may be set although the result is false: right of
// the last column, row is valid and col is -1. Inside a merged block it reports the single cell
// under the point.
bool CFlexGridLayout::HitTest(const QPoint& p, int& row, int& col) const
{
    row = col = -1;
    for (const Span& s : m_rows)
        if (p.y() >= s.pos && p.y() < s.pos + s.size)
            row = s.index;
    for (const Span& s : m_cols)
        if (p.x() >= s.pos && p.x() < s.pos + s.size)
            col = s.index;
    return row >= 0 && col >= 0;
}

// Looks at right edges only, and the leftmost match wins: with edges at 60 and 62, x = 61 gives
// the column ending at 60.
int CFlexGridLayout::ColEdgeAt(int x) const
{
    for (const Span& s : m_cols)
        if (std::abs(x - (s.pos + s.size)) <= kEdgeGrip)
            return s.index;
    return -1;
}

namespace {
Qt::Alignment TextAlignment(const QVariant& v)
{
    return v.isValid() ? Qt::Alignment(v.toInt()) : Qt::AlignLeft | Qt::AlignVCenter;
}

// Paints from back to front: background, check box, picture, text, grid lines. The check box and a
// picture beside a text each move the left side of `inner`, so what follows starts to their right.
void PaintCell(QPainter& p, const CFlexGridModel& g, int row, int col, const QRect& rect, const tagFlexGridLook& look,
               const QColor& gridColor)
{
    const QModelIndex idx = g.index(row, col);
    const bool fixed = g.IsFixedCell(row, col);
    const bool selected = !fixed && g.IsCellSelected(row, col);
    QColor back = g.data(idx, Qt::BackgroundRole).value<QColor>();
    if (!back.isValid())
        back = fixed ? look.palette.color(QPalette::Button) : look.palette.color(QPalette::Base);
    // The current cell keeps its own background inside a selection, which makes it stand out from
    // the highlighted cells.
    if (selected && !(row == g.Row() && col == g.Col()))
        back = look.palette.color(QPalette::Highlight);
    p.fillRect(rect, back);

    QRect inner = rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    const QVariant check = g.data(idx, Qt::CheckStateRole);
    if (check.isValid()) {
        QStyleOptionButton opt;
        // The box is at most 13 pixels and shrinks in low rows: a height of 14 gives 10.
        const int s = std::min(rect.height() - 4, 13);
        opt.rect = QRect(inner.left(), rect.top() + (rect.height() - s) / 2, s, s);
        opt.state = QStyle::State_Enabled | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p);
        inner.setLeft(opt.rect.right() + kTextMargin);
    }
    const QString text = g.DisplayText(row, col);
    const QVariant pic = g.data(idx, Qt::DecorationRole);
    if (pic.isValid()) {
        QImage img = pic.canConvert<QImage>() ? pic.value<QImage>() : pic.value<QPixmap>().toImage();
        if (!img.isNull()) {
            // With a text the picture stands at the left; alone it is centred.
            const QSize s = img.size() / img.devicePixelRatio();
            const QPoint at = text.isEmpty() ? rect.center() - QPoint(s.width() / 2, s.height() / 2)
                                             : QPoint(inner.left(), rect.top() + (rect.height() - s.height()) / 2);
            // The size is in logical pixels, so a 64 by 64 image with a device pixel ratio of 2 is
            // drawn 32 by 32. It isn't fitted to the cell; the caller's clip cuts off the excess.
            p.drawImage(QRect(at, s), img);
            if (!text.isEmpty())
                inner.setLeft(at.x() + s.width() + kTextMargin);
        }
    }
    if (!text.isEmpty()) {
        QFont f = look.font;
        const QVariant fv = g.data(idx, Qt::FontRole);
        if (fv.isValid()) {
            // Only the four style flags are taken from the cell's font; family and size stay those
            // of the look.
            const QFont cf = fv.value<QFont>();
            f.setBold(cf.bold());
            f.setItalic(cf.italic());
            f.setUnderline(cf.underline());
            f.setStrikeOut(cf.strikeOut());
        }
        QColor fore = g.data(idx, Qt::ForegroundRole).value<QColor>();
        // Mirrors the background choice: highlighted cells take the highlight text colour even
        // over a colour of their own, while the current cell keeps its own.
        if (!fore.isValid() || (selected && !(row == g.Row() && col == g.Col())))
            fore = selected && !(row == g.Row() && col == g.Col()) ? look.palette.color(QPalette::HighlightedText)
                                                                    : look.palette.color(QPalette::Text);
        p.setFont(f);
        p.setPen(fore);
        p.drawText(inner, int(TextAlignment(g.data(idx, Qt::TextAlignmentRole))) | Qt::TextSingleLine, text);
    }
    // Each cell draws just its right and bottom line, the neighbours above and to the left
    // supplying the others. Coming last, the lines stay visible over pictures and text.
    p.setPen(gridColor);
    p.drawLine(rect.topRight(), rect.bottomRight());
    p.drawLine(rect.bottomLeft(), rect.bottomRight());
}
}

// The layout must have been built from this same grid, since its span indexes are used to read the
// cells.
void g_PaintFlexGrid(QPainter& painter, const CFlexGridModel& grid, const CFlexGridLayout& layout,
                     const tagFlexGridLook& look, const QRect& area)
{
    painter.save();
    painter.fillRect(area, look.palette.color(QPalette::Base));
    const QColor gridColor = grid.GridColor().isValid() ? grid.GridColor() : look.palette.color(QPalette::Mid);
    const bool merging = grid.MergeCells() != CFlexGridModel::MergeNever;
    std::vector<CFlexGridModel::Range> merged;
    // Fetched once per paint, because the lookup below runs for each cell.
    if (merging)
        merged = grid.MergedRanges();
    auto mergedAt = [&](int row, int col) -> const CFlexGridModel::Range* {
        for (const auto& m : merged)
            if (row >= m.row1 && row <= m.row2 && col >= m.col1 && col <= m.col2)
                return &m;
        return nullptr;
    };
    for (const CFlexGridLayout::Span& rs : layout.RowSpans()) {
        if (rs.pos > area.bottom() || rs.pos + rs.size < area.top())
            continue;
        for (const CFlexGridLayout::Span& cs : layout.ColSpans()) {
            if (cs.pos > area.right() || cs.pos + cs.size < area.left())
                continue;
            QRect rect(cs.pos, rs.pos, cs.size, rs.size);
            int row = rs.index, col = cs.index;
            if (merging) {
                if (const auto* m = mergedAt(row, col)) {
                    // A merged block is painted once, from its first laid-out cell, over every
                    // laid-out cell it covers.
                    QRect block;
                    for (const auto& r2 : layout.RowSpans())
                        for (const auto& c2 : layout.ColSpans())
                            if (r2.index >= m->row1 && r2.index <= m->row2 && c2.index >= m->col1 && c2.index <= m->col2)
                                block |= QRect(c2.pos, r2.pos, c2.size, r2.size);
                    // The other cells of the block are skipped here, or they would paint over it.
                    // With rows 3 to 8 merged and row 5 the first scrolled row shown, the block
                    // starts at row 5.
                    if (block.topLeft() != rect.topLeft())
                        continue;
                    rect = block;
                    // Text and properties come from the block's first cell, even when that cell is
                    // scrolled out of view.
                    row = m->row1;
                    col = m->col1;
                }
            }
            painter.save();
            // Text is drawn on a single line without being shortened, so the clip is what keeps it
            // out of the next cell.
            painter.setClipRect(rect);
            PaintCell(painter, grid, row, col, rect, look, gridColor);
            painter.restore();
        }
    }
    // The current cell's frame.
    if (grid.Row() >= 0 && grid.Col() >= 0) {
        // Drawn after the cells so that no neighbour covers it. The inset of 1 keeps the two-pixel
        // pen inside the cell.
        const QRect cur = layout.CellRect(grid.Row(), grid.Col());
        if (cur.isValid()) {
            painter.setPen(QPen(look.hasFocus ? look.palette.color(QPalette::Highlight) : look.palette.color(QPalette::Dark), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(cur.adjusted(1, 1, -1, -1));
        }
    }
    // The edges of the fixed part, as filled rectangles: a line the height of the grid would be
    // drawn scanline by scanline, which the painter hands out to its worker threads and waits
    // for, and on a busy machine that wait costs more than the whole grid.
    const QColor edge = look.palette.color(QPalette::Dark);
    // The edge takes the last pixel row of the fixed part, over the grid line there: a fixed
    // height of 20 puts it at y = 19.
    if (layout.FixedHeight() > 0)
        painter.fillRect(QRect(QPoint(0, layout.FixedHeight() - 1), QPoint(area.right(), layout.FixedHeight() - 1)), edge);
    if (layout.FixedWidth() > 0)
        painter.fillRect(QRect(QPoint(layout.FixedWidth() - 1, 0), QPoint(layout.FixedWidth() - 1, area.bottom())), edge);
    painter.restore();
}
