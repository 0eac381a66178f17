/*
 * Derives the ladder's cell sizes from a font and converts between cells and drawing units.
 * g_CalcLDGridSize fills statics shared by all ladders, and the grid reads them on each call, so
 * it must run before rectangles or hits are asked for. Columns share one width and are computed
 * directly, while row positions come from the engine's row layout.
 */
#include "editors/ld/ldgrid.h"
#include "editors/ld/ldengine.h"
#include <QFont>
#include <QFontMetrics>

// With an average character width of 8 and a height of 16, a cell is 120 wide (240 from three
// comment lines on) and 81 high.
bool g_CalcLDGridSize(const QFont& font, int commentLines)
{
    const QFontMetrics fm(font);
    const int ave = std::max(1, fm.averageCharWidth());
    const int height = std::max(1, fm.height());
    CLDElement::m_nGridWidth = ave * 15 * (commentLines > 2 ? 2 : 1);
    CLDElement::m_nGridHeight = 5 * height + 1;
    CLDElement::m_nGridText = 2 * height;
    CLDElement::m_nGridGraph = height;
    CLDElement::m_nGridBlank = height;
    CLDElement::m_nGridComment = height + 6;
    CLDElement::m_nGridChar = ave;
    return CLDElement::m_nGridWidth != 0 && CLDElement::m_nGridHeight != 0;
}

// The lower limit of 1 keeps HitTest from dividing by zero before the sizes are set.
int CLDGrid::CellWidth() { return std::max(1, CLDElement::m_nGridWidth); }
int CLDGrid::CellHeight() { return std::max(1, CLDElement::m_nGridHeight); }
int CLDGrid::Margin() const { return m_engine.GetLeftMargin(); }

std::int64_t CLDGrid::TotalWidth() const { return Margin() + std::int64_t(CLDData::nMaxCol + 1) * CellWidth() + 1; }

std::int64_t CLDGrid::TotalHeight() const
{
    const std::uint32_t extent = std::min(m_engine.GetRowExtent(), CLDData::nMaxRow);
    return m_engine.GetRowTop(extent + 1);
}

tagLDRect CLDGrid::GetCellRect(tagCoordinate& cell) const
{
    const int W = CellWidth();
    std::uint32_t width = 1;
    std::int64_t height = CellHeight();
    if (LDElemPtr e = m_engine.FindCoveringElem(cell.nRow, cell.nCol, FALSE)) {
        if (e->m_nCol <= cell.nCol && cell.nCol < e->EndCol()) {
            // The offset must be taken before cell moves to the origin, or it would be 0. For an
            // element starting at column 3, a hit on column 5 stores 2 and moves the cell to
            // column 3.
            e->m_nHitOffset = std::int32_t(cell.nCol - e->m_nCol);
            cell = tagCoordinate(e->m_nRow, e->m_nCol);
            width = e->IsBlockComment() ? CLDData::nMaxCol + 1 : std::max<std::uint32_t>(1, e->m_nWidth);
            if (e->IsBlockComment())
                height = m_engine.GetRowHeight(e->m_nRow);
            else if (e->m_bFuncBlock)
                height = std::int64_t(std::max(1, e->m_nHeight)) * CellHeight();
        }
    }
    const std::int64_t top = m_engine.GetRowTop(cell.nRow);
    const std::int64_t left = Margin() + std::int64_t(cell.nCol) * W;
    // Top and right are pulled in by one unit: with margin 20 and width 120, a single cell in
    // column 2 runs from 260 to 379.
    return {left, top + 1, left + std::int64_t(width) * W - 1, top + height};
}

// The corners may come in any order. The bottom is the top of the row after the last, so rows of
// different heights are covered.
tagLDRect CLDGrid::GetRangeRect(std::uint32_t row1, std::uint32_t col1, std::uint32_t row2, std::uint32_t col2, bool wholeRows) const
{
    const int W = CellWidth();
    const std::uint32_t top = std::min(row1, row2), bottom = std::max(row1, row2);
    std::int64_t left, right;
    if (wholeRows) {
        left = std::int64_t(CLDData::nMinCol) * W;
        right = left + std::int64_t(CLDData::nMaxCol + 1) * W;
    } else {
        left = std::int64_t(std::min(col1, col2)) * W;
        right = left + (std::int64_t(std::max(col1, col2)) - std::min(col1, col2) + 1) * W;
    }
    return {left + Margin(), m_engine.GetRowTop(top) + 1, right + Margin() - 1, m_engine.GetRowTop(bottom + 1)};
}

tagLDRect CLDGrid::GetRowsRect(std::uint32_t first, std::uint32_t last) const
{
    return GetRangeRect(first, CLDData::nMinCol, last, CLDData::nMaxCol, true);
}

CLDGrid::Hit CLDGrid::HitTest(std::int64_t x, std::int64_t y) const
{
    Hit h;
    const std::int64_t gx = x - Margin();
    // With cells 120 wide, -1 and -120 both give column -1, and -121 gives -2; plain division
    // would put -1 into column 0.
    h.inMargin = gx < 0;
    // Floor division: a point left of the margin lies in column -1.
    h.col = gx >= 0 ? gx / CellWidth() : -((-gx + CellWidth() - 1) / CellWidth());
    h.row = m_engine.RowFromY(y, h.rowTop);
    return h;
}
