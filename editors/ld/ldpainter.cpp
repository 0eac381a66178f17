/*
 * Paints the part of a ladder that lies in an update rectangle: background, margin and rail,
 * elements, network labels, and the cursor last so that it lies over them. Positions are kept as
 * 64-bit ladder coordinates and become int only after the scroll offset is taken off. Painting
 * also writes to the elements: their screen top, their redraw flag and, with the labels, their
 * network number. A protected ladder shows a notice in place of its contents and cursor.
 */
#include "editors/ld/ldpainter.h"
#include "editors/ld/ldcursor.h"
#include "editors/ld/ldengine.h"
#include "platform/core/strings.h"
#include <QFontMetrics>
#include <QPainter>

namespace {
using ldbounds::kMinCol;
using ldbounds::kMaxCol;
using ldbounds::kMinRow;
// How far above the first drawn row a function block may begin and still reach into it.
constexpr std::uint32_t kBlockLookBack = 64;
const QColor kMarginShade(239, 235, 231);
const QColor kOverwriteFill(158, 190, 237, 80);
const QColor kInsertFill(255, 255, 0, 80);

// Keys sort by row and then by column, so a range of keys walks the elements row by row.
std::uint32_t RowOf(std::uint32_t key) { return key / CLDElement::m_nMapFactor; }
}  // namespace

void CLDLadderPainter::Paint(QPainter& dc, const tagLDPaintState& state, const QRect& update, const CLDCursorModel* cursor)
{
    dc.save();
    // One pixel more on each side takes in lines that run along the edge of the update area.
    const QRect grown = update.adjusted(-1, -1, 1, 1);
    dc.setClipRect(grown);
    dc.fillRect(grown, Qt::white);
    DrawMarginAndRail(dc, state);
    if (state.isProtected) {
        DrawEncryptedNotice(dc, state);
        dc.restore();
        return;
    }
    // QRect's right and bottom are the last pixels inside, while this rectangle ends one past
    // them, hence the added 1.
    tagLDRect visible{state.scrollX + grown.left(), state.scrollY + grown.top(), state.scrollX + grown.right() + 1,
                      state.scrollY + grown.bottom() + 1};
    // The margin holds no cells, so the ladder area begins right of it; an update wholly inside
    // the margin leaves nothing to draw here.
    visible.left = std::max<std::int64_t>(visible.left, m_grid.Margin());
    if (!visible.IsEmpty())
        DrawLadder(dc, state, visible);
    if (cursor)
        DrawCursor(dc, state, *cursor);
    dc.restore();
}

void CLDLadderPainter::DrawMarginAndRail(QPainter& dc, const tagLDPaintState& state)
{
    // With a margin of 20 and no scroll the rail is at x 19, the shade covers 0 to 17, and lines
    // stand at 18 and, from 100 percent zoom up, also at 19. Once scrolled past, the rail is left
    // out.
    const std::int64_t x = m_grid.Margin() - state.scrollX - 1;
    if (x < 0)
        return;
    const int rail = int(x);
    if (!state.printing && rail > 1)
        dc.fillRect(QRect(0, 0, rail - 1, state.clientHeight), kMarginShade);
    dc.save();
    // A pen of width 0 is cosmetic in Qt: it stays one pixel wide under any scaling.
    dc.setPen(QPen(state.viewMode == emViewMonitor ? state.railMonitor : state.railEdit, 0));
    if (state.zoomPercent >= 100)
        dc.drawLine(rail, 0, rail, state.clientHeight);
    dc.drawLine(rail - 1, 0, rail - 1, state.clientHeight);
    dc.restore();
}

// Returns the number of elements drawn. Blocks starting above the first row come first, then each
// row from left to right.
int CLDLadderPainter::DrawLadder(QPainter& dc, const tagLDPaintState& state, const tagLDRect& rect)
{
    const int W = CLDGrid::CellWidth();
    const std::int64_t margin = m_grid.Margin();
    const std::uint32_t firstCol = std::uint32_t(std::clamp<std::int64_t>((rect.left - margin) / W, kMinCol, kMaxCol));
    const std::uint32_t lastCol = std::uint32_t(std::clamp<std::int64_t>((rect.right - margin) / W, kMinCol, kMaxCol));
    std::uint32_t first = 0, last = 0;
    m_engine.GetRowLayout().RowsBetween(rect.top, rect.bottom, first, last);
    // The row above may send a vertical line into the first row.
    if (first > kMinRow)
        --first;
    const CLDData& data = *m_engine.GetLDData();
    const auto& map = data.m_mapElems;
    tagLDDrawContext ctx;
    ctx.dc = &dc;
    ctx.style = &m_style;
    ctx.viewMode = state.viewMode;
    ctx.gvt = state.gvt;
    int drawn = 0;
    auto draw = [&](const LDElemPtr& e, std::int64_t rowTop) {
        e->m_nTop = std::int32_t(rowTop - state.scrollY);
        e->Draw(ctx, int(margin + std::int64_t(e->m_nCol) * W - state.scrollX), e->m_nTop);
        e->m_bRedraw = 0;
        ++drawn;
    };
    // A function block that begins above the drawn rows and reaches into them is drawn whole.
    const std::uint32_t lookFrom = first > kMinRow + kBlockLookBack ? first - kBlockLookBack : kMinRow;
    for (auto it = map.lower_bound(CLDElement::MakeKey(lookFrom, kMinCol)); it != map.end() && RowOf(it->first) < first; ++it) {
        const LDElemPtr& e = it->second;
        // A block at row 10 with height 3 covers rows 10 to 12, so it is drawn when the first row
        // is 12 but not when it is 13. A height of 0 counts as one row.
        if (e->m_bFuncBlock && e->m_nRow + std::uint32_t(std::max(1, e->m_nHeight)) > first && e->m_nCol <= lastCol
            && e->EndCol() > firstCol)
            draw(e, m_engine.GetRowTop(e->m_nRow));
    }
    // The top is looked up once and then carried on by adding each row's height.
    std::int64_t top = m_engine.GetRowTop(first);
    for (std::uint32_t row = first; row <= last; ++row) {
        std::uint32_t from = firstCol;
        // An element that starts left of the first column but reaches into it has to be drawn too,
        // so the row begins at that element's column.
        if (LDElemPtr left = data.FindRowLeftElem(tagCoordinate(row, firstCol)); left && left->EndCol() > firstCol)
            from = left->m_nCol;
        for (auto it = map.lower_bound(CLDElement::MakeKey(row, from)); it != map.end() && it->first <= CLDElement::MakeKey(row, lastCol);
             ++it)
            draw(it->second, top);
        top += m_engine.GetRowHeight(row);
        if (row == CLDData::nMaxRow)
            break;
    }
    // Labels stand in the margin, so they are skipped once it has scrolled out of view.
    if (state.scrollX < margin)
        DrawNetworkLabels(dc, state, first, last);
    return drawn;
}

// Gives the same label that painting would show, and an empty text where no network begins or the
// first column is empty.
QString CLDLadderPainter::NetworkLabel(std::uint32_t row) const
{
    const auto nets = m_engine.GetLDData()->m_mapElems.NetworksBetween(row, row);
    return !nets.empty() && m_engine.GetElem(row, kMinCol) ? LabelOf(nets.front().second) : QString();
}

void CLDLadderPainter::DrawNetworkLabels(QPainter& dc, const tagLDPaintState& state, std::uint32_t first, std::uint32_t last)
{
    const auto nets = m_engine.GetLDData()->m_mapElems.NetworksBetween(first, last);
    if (nets.empty())
        return;
    dc.save();
    dc.setFont(m_style.font);
    dc.setPen(m_style.text);
    const int tm = QFontMetrics(m_style.font).height();
    for (const auto& [row, number] : nets) {
        // A network whose first row has nothing in the first column has no label; the element
        // there carries the number shown.
        const LDElemPtr first = m_engine.GetElem(row, kMinCol);
        if (!first)
            continue;
        first->m_nNetwork = std::int32_t(number);
        // The label sits two text heights and one pixel below the row's top: with a text height of
        // 12 and a row top of 100 it starts at 125, less the scroll.
        const std::int64_t top = m_engine.GetRowTop(row) + 2 * tm - state.scrollY + 1;
        dc.drawText(QRect(int(1 - state.scrollX), int(top), int(m_grid.Margin() - state.scrollX) - 1, tm),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, LabelOf(number));
    }
    dc.restore();
}

int CLDLadderPainter::CalcLeftMargin()
{
    // Room for the label of the last network, the widest number.
    const std::uint32_t count = m_engine.GetLDData()->m_mapElems.NetworkCount();
    // Network numbers start at 0, so twelve networks end with number 11.
    const QString label = count > 0 ? LabelOf(count - 1) : QString();
    return std::max(20, QFontMetrics(m_style.font).horizontalAdvance(label) + 3);
}

void CLDLadderPainter::DrawCursor(QPainter& dc, const tagLDPaintState& state, const CLDCursorModel& cursor)
{
    tagLDRect r = cursor.GetSelection().Translated(-state.scrollX, -state.scrollY);
    // Edges far outside the client are pulled in, so that the off-screen parts of the frame are
    // not drawn and the numbers stay small.
    r.left = std::max<std::int64_t>(r.left, -5);
    // An edge far above the client moves to -5, still out of sight, so no false frame line
    // appears.
    r.top = std::max<std::int64_t>(r.top, -5);
    r.right = std::min<std::int64_t>(r.right, state.clientWidth + 5);
    r.bottom = std::min<std::int64_t>(r.bottom, state.clientHeight + 5);
    // A selection wholly off screen turns empty through the limits above: with its right edge at
    // -40 the left edge has become -5.
    if (r.IsEmpty())
        return;
    const QRect box(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
    dc.save();
    // Both fills are translucent, so the elements beneath stay readable.
    dc.fillRect(box, state.overwrite ? kOverwriteFill : kInsertFill);
    QPen pen(state.focusFrame, 0, cursor.IsMarked() ? Qt::DotLine : Qt::SolidLine);
    dc.setPen(pen);
    dc.setBrush(Qt::NoBrush);
    // drawRect with a thin pen reaches one pixel beyond the given width and height, so the box is
    // reduced to keep the frame on the fill.
    dc.drawRect(box.adjusted(0, 0, -1, -1));
    dc.restore();
}

void CLDLadderPainter::DrawEncryptedNotice(QPainter& dc, const tagLDPaintState& state)
{
    dc.save();
    dc.setFont(m_style.font);
    dc.setPen(m_style.comment);
    const std::int64_t m = m_grid.Margin();
    const QRect r(int(m + 2 - state.scrollX), int(5 - state.scrollY), 298, 45);
    // The notice keeps its whole text: the box grows to it rather than cutting it.
    const int need = QFontMetrics(m_style.font).horizontalAdvance(g_LoadString(62841)) + 4;
    dc.drawText(QRect(r.left(), r.top(), std::max(r.width(), need), r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                g_LoadString(62841));
    dc.restore();
}
