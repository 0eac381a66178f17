/*
 * Paints a region of a chart in two stages. g_DrawSFCChart fills the background and then shows
 * either the protection notice or the grid dots, the selection frame and the elements that
 * g_SFCElemsInArea finds; these it hands to g_DrawSFCElements. That function turns an element's
 * row and column into a cell rectangle, works out its state and passes both to the drawing helper
 * for its type. The helpers may leave pen and brush changed, because the loop sets both again
 * before the next element, and each public function brackets its work with save and restore.
 */
#include "editors/sfc/sfcviewpainter.h"
#include "extlib/gorlen/lddraw.h"
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// A transition's comment or a jump's target may run this many cells to the right of its own.
constexpr int kTextRunCells = 3;

// The cell in drawing units, plus whether a box gets flow lines to the cell's upper and lower
// edge. The two flags start as true; the element loop changes them for steps and ladder blocks,
// and DrawBoxElem is the one helper that reads them.
struct tagCellGeometry {
    QRectF cell;
    QPointF centre;
    bool joinedAbove = true;
    bool joinedBelow = true;
};

void DrawVertical(QPainter& dc, double x, double from, double to)
{
    dc.drawLine(QPointF(x, from), QPointF(x, to));
}

// A connection line: each joined side runs to the centre; a parallel branch doubles the
// horizontal run (a selective branch keeps it single).
void DrawLineElem(QPainter& dc, const CSFCElemBase& e, const tagCellGeometry& g)
{
    const QRectF& c = g.cell;
    const double cx = g.centre.x(), cy = g.centre.y();
    if (e.IsUpConnect())
        DrawVertical(dc, cx, c.top(), cy);
    if (e.IsDownConnect())
        DrawVertical(dc, cx, cy, c.bottom());
    // A parallel line is drawn at cy - 1.5 and cy + 1.5, so its two runs lie 3 units apart.
    const double gap = e.IsParallel() ? 1.5 : 0.0;
    for (const double d : {-gap, gap}) {
        if (e.IsLeftConnect())
            dc.drawLine(QPointF(c.left(), cy + d), QPointF(cx, cy + d));
        if (e.IsRightConnect())
            dc.drawLine(QPointF(cx, cy + d), QPointF(c.right(), cy + d));
        // Without a gap both offsets are the same place; a second pass would paint the run over
        // itself and darken its antialiased edges.
        if (gap == 0.0)
            break;
    }
}

void DrawBoxElem(QPainter& dc, const CSFCElemBase& e, const tagCellGeometry& g, const tagSFCPaintStyle& style, bool active,
                 bool selected, bool forced, bool watched)
{
    const QRectF& c = g.cell;
    // A cell 72 wide gives an inset of 9 and a box 54 wide. Below a width of 32 the minimum of 4
    // takes over.
    const double inset = std::max(4.0, c.width() / 8.0);
    const QRectF box = c.adjusted(inset, 3, -inset, -3);
    // The chart's flow passes through a step's box where a neighbour joins it; a ladder block
    // stands apart.
    if (g.joinedAbove)
        DrawVertical(dc, g.centre.x(), c.top(), box.top());
    if (g.joinedBelow)
        DrawVertical(dc, g.centre.x(), box.bottom(), c.bottom());
    // While monitoring the fill is the step's state, also under the cursor: the selection is a
    // frame around the box, so that the step about to be forced shows whether it is active.
    const bool filledAsSelected = selected && !watched;
    dc.setBrush(filledAsSelected ? style.focus : active ? style.watch : style.solid);
    dc.drawRect(box);
    if (e.GetType() == CSFCElemBase::emInitialStep)
        dc.drawRect(box.adjusted(2, 2, -2, -2));
    // The frame is drawn without a brush so that the state fill stays visible, and the earlier pen
    // is put back because a ladder block's rails are drawn with it next.
    if (selected && watched) {
        QPen frame(style.focus);
        frame.setWidthF(2.0);
        const QPen was = dc.pen();
        dc.setPen(frame);
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(box.adjusted(-2.5, -2.5, 2.5, 2.5));
        dc.setPen(was);
    }
    QRectF textBox = box;
    if (e.GetType() == CSFCElemBase::emLadderBlock) {
        // Two rails mark a block of ladder logic.
        dc.drawLine(QPointF(box.left() + 3, box.top() + 2), QPointF(box.left() + 3, box.bottom() - 2));
        dc.drawLine(QPointF(box.right() - 3, box.top() + 2), QPointF(box.right() - 3, box.bottom() - 2));
        textBox = box.adjusted(5, 0, -5, 0);
    }
    dc.setBrush(Qt::NoBrush);
    if (forced) {
        // The ladder's padlock at the box's left: the step holds its forced value.
        const double side = box.height() * 0.75;
        // In a cell 22 high the box is 16 high and the padlock 12 square. The text then starts 14
        // units inside the box and is centred in what remains, so it can't run under the padlock.
        const QRectF lock(box.left() + 2, box.center().y() - side / 2, side, side);
        g_DrawForceLock(dc, lock, style.forced);
        textBox.setLeft(std::max(textBox.left(), lock.right()));
    }
    // The text colour must follow the same order of cases as the fill above, or the address could
    // lose its contrast: focus text on the focus fill, the background colour on the active fill,
    // the normal colour otherwise.
    dc.setPen(filledAsSelected ? style.focusText : active ? style.background : style.text);
    dc.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, e.GetSoftAddr());
}

// The bar spans a third of the cell and the comment starts 2 units past its right end. In column 0
// with a width of 72 the centre is 41, the bar ends at 53, and the comment runs from 55 to 293,
// three cells beyond the cell's own edge at 77.
void DrawTransition(QPainter& dc, const CSFCElemBase& e, const tagCellGeometry& g, const tagSFCPaintStyle& style)
{
    const QRectF& c = g.cell;
    const double cx = g.centre.x(), cy = g.centre.y();
    DrawVertical(dc, cx, c.top(), c.bottom());
    // Copying the current pen keeps the selection colour on the bar of a selected transition.
    QPen bar = dc.pen();
    bar.setWidthF(2.0);
    dc.setPen(bar);
    dc.drawLine(QPointF(cx - c.width() / 6.0, cy), QPointF(cx + c.width() / 6.0, cy));
    if (!e.GetComment().isEmpty()) {
        dc.setPen(style.text);
        const double left = cx + c.width() / 6.0 + 2;
        dc.drawText(QRectF(left, c.top(), c.right() + kTextRunCells * c.width() - left, c.height()),
                    Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, e.GetComment());
    }
}

// A jump: the flow ends in an arrow head pointing down, the target beside it. A reset: the flow
// ends on a bar with the target in brackets.
void DrawJumpOrReset(QPainter& dc, const CSFCElemBase& e, const tagCellGeometry& g, const tagSFCPaintStyle& style)
{
    const QRectF& c = g.cell;
    const double cx = g.centre.x(), cy = g.centre.y();
    // With a cell 22 high the tip lies 5.5 below the centre. The limit of 2 above the cell's
    // bottom matters for cells less than 8 high.
    const double tip = std::min(c.bottom() - 2, cy + c.height() / 4.0);
    DrawVertical(dc, cx, c.top(), cy);
    if (e.GetType() == CSFCElemBase::emJump) {
        QPainterPath head;
        head.moveTo(cx - 4, cy);
        head.lineTo(cx + 4, cy);
        head.lineTo(cx, tip);
        head.closeSubpath();
        dc.setBrush(style.line);
        dc.drawPath(head);
        dc.setBrush(Qt::NoBrush);
    } else {
        dc.drawLine(QPointF(cx - 5, cy), QPointF(cx + 5, cy));
    }
    dc.setPen(style.text);
    const QString text = e.GetType() == CSFCElemBase::emJump ? e.GetSoftAddr() : QStringLiteral("R ") + e.GetSoftAddr();
    dc.drawText(QRectF(cx + 6, c.top(), c.right() + kTextRunCells * c.width() - cx - 6, c.height()),
                Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
}

// Puts a dot on the cell corners near the area, so a grid of n columns has dots 0 to n. The
// indices are cut to the grid, and an area wholly past its end gives an empty range and returns
// early. The cell sides are divisors and must not be zero.
void DrawGridDots(QPainter& dc, const tagSFCRect& area, const tagSFCPaintState& s, const tagSFCPaintStyle& style)
{
    constexpr int m = CSFCViewModel::nMargin;
    const int w = s.cellWidth, h = s.cellHeight;
    const int c1 = std::max(0, (area.left - m) / w), c2 = std::min(s.cols, (area.right - m) / w + 1);
    const int r1 = std::max(0, (area.top - m) / h), r2 = std::min(s.rows, (area.bottom - m) / h + 1);
    if (c1 > c2 || r1 > r2)
        return;
    QPen pen(style.grid);
    // A cosmetic pen keeps the dots one device pixel wide at whatever scale the painter has.
    pen.setCosmetic(true);
    pen.setWidth(1);
    dc.setPen(pen);
    std::vector<QPoint> dots;
    dots.reserve(size_t(c2 - c1 + 1));
    for (int r = r1; r <= r2; ++r) {
        dots.clear();
        for (int c = c1; c <= c2; ++c)
            dots.emplace_back(c * w + m, r * h + m);
        dc.drawPoints(dots.data(), int(dots.size()));
    }
}

}  // namespace

int g_DrawSFCChart(QPainter& dc, const CSFCElemMap& map, const tagSFCRect& area, const tagSFCPaintState& s,
                   const tagSFCPaintStyle& style)
{
    dc.save();
    dc.fillRect(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top), style.background);
    dc.setFont(style.font);
    // The notice has a fixed place in the chart, not one relative to area. This early return needs
    // its own restore to balance the save above.
    if (s.isProtected) {
        dc.setPen(style.text);
        dc.drawText(QRect(5, 5, 300, 50), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, s.protectedNotice);
        dc.restore();
        return 0;
    }
    if (s.drawGrid)
        DrawGridDots(dc, area, s, style);
    if (!s.selection.IsEmpty()) {
        QPen dotted(style.grid, 0, Qt::DotLine);
        dc.setPen(dotted);
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(QRectF(s.selection.left, s.selection.top, s.selection.right - s.selection.left,
                           s.selection.bottom - s.selection.top));
    }
    CSFCElemList shown;
    // Texts of the cells to the left may run into the region.
    const tagSFCRect widened{area.left - kTextRunCells * s.cellWidth, area.top, area.right, area.bottom};
    // The widened search also finds elements up to three cells left of the area, and these count
    // in the returned number whether or not their text reaches into it.
    g_SFCElemsInArea(map, widened, s.cellWidth, s.cellHeight, shown);
    g_DrawSFCElements(dc, shown, &map, s, style);
    dc.restore();
    return int(shown.size());
}

// Can be called without g_DrawSFCChart, so it sets the font and antialiasing itself. A null map
// means the neighbours are unknown, and steps then get both flow lines.
void g_DrawSFCElements(QPainter& dc, const CSFCElemList& shown, const CSFCElemMap* map, const tagSFCPaintState& s,
                       const tagSFCPaintStyle& style)
{
    dc.save();
    dc.setFont(style.font);
    QPen linePen(style.line);
    linePen.setWidthF(1.0);
    QPen focusPen(style.focus);
    focusPen.setWidthF(1.5);
    dc.setRenderHint(QPainter::Antialiasing, true);
    for (const SFCElemPtr& e : shown) {
        // With cells of 72 by 22, row 2 and column 1 give a left edge of 77 and a top of 49.
        const QRectF cell(double(e->GetCol()) * s.cellWidth + CSFCViewModel::nMargin,
                          double(e->GetRow()) * s.cellHeight + CSFCViewModel::nMargin, s.cellWidth, s.cellHeight);
        tagCellGeometry g{cell, cell.center()};
        if (e->GetType() == CSFCElemBase::emLadderBlock) {
            g.joinedAbove = g.joinedBelow = false;
        } else if (e->IsStep()) {
            // Row 0 is ruled out first because it has no row above to look up. Whatever element
            // occupies the neighbouring cell counts as joined, whatever its type.
            g.joinedAbove = !map || (e->GetRow() > 0 && map->At(tagCoordinate(e->GetRow() - 1, e->GetCol())));
            g.joinedBelow = !map || map->At(tagCoordinate(e->GetRow() + 1, e->GetCol())) != nullptr;
        }
        // The function is tested before the call, since calling an empty std::function throws;
        // without one nothing is selected.
        const bool selected = s.isSelected && s.isSelected(e.get());
        const bool active = e->IsStep() && s.activeKeys && s.activeKeys->count(e->GetItemKey()) != 0;
        const bool forced = e->IsStep() && s.forcedKeys && s.forcedKeys->count(e->GetItemKey()) != 0;
        if (selected) {
            // A light tint of the selection colour under the element, its lines in that colour.
            QColor tint = style.focus;
            tint.setAlpha(48);
            dc.fillRect(cell.adjusted(1, 1, -1, -1), tint);
        }
        dc.setPen(selected ? focusPen : linePen);
        dc.setBrush(Qt::NoBrush);
        switch (e->GetType()) {
        case CSFCElemBase::emLine: DrawLineElem(dc, *e, g); break;
        case CSFCElemBase::emTransition: DrawTransition(dc, *e, g, style); break;
        case CSFCElemBase::emJump:
        case CSFCElemBase::emReset: DrawJumpOrReset(dc, *e, g, style); break;
        case CSFCElemBase::emInitialStep:
        case CSFCElemBase::emStep:
        case CSFCElemBase::emLadderBlock: DrawBoxElem(dc, *e, g, style, active, selected, forced, s.watched); break;
        default: break;
        }
    }
    dc.restore();
}
