/*
 * Converts between ladder rows and heights from the grid sizes and the comment sums; without a
 * ladder, every row is one cell tall.
 */
#include "editors/ld/ldrowlayout.h"
#include "extlib/gorlen/lddata.h"
#include <algorithm>

namespace {
constexpr int kMaxCommentLines = 0xFFFF;
}

// A comment of 0 lines still gets one, and 70000 lines are cut to 65535.
int CLDRowLayout::GetRowHeight(std::uint32_t row) const
{
    LDElemPtr e;
    // Block comments always stand in the first column.
    if (m_pData && m_pData->GetElemByCoor(row, CLDData::nMinCol, e) && e->IsBlockComment())
        return std::clamp(e->m_nHeight, 1, kMaxCommentLines) * CLDElement::m_nGridComment;
    return CLDElement::m_nGridHeight;
}

// Row 10 below two comment rows with 5 lines in all starts at 8 cells plus 5 comment lines.
std::int64_t CLDRowLayout::GetRowTop(std::uint32_t row) const
{
    const std::int64_t cell = CLDElement::m_nGridHeight;
    if (!m_pData)
        return std::int64_t(row) * cell;
    const CLDElemMap::tagCommentSums above = m_pData->m_mapElems.CommentsAbove(row);
    return (std::int64_t(row) - std::int64_t(above.rows)) * cell + std::int64_t(above.lines) * CLDElement::m_nGridComment;
}

std::uint32_t CLDRowLayout::RowFromY(std::int64_t y, std::int64_t& top) const
{
    static const CLDElemMap kEmpty;
    const CLDElemMap& map = m_pData ? m_pData->m_mapElems : kEmpty;
    return map.RowAtHeight(y, CLDElement::m_nGridHeight, CLDElement::m_nGridComment, top);
}

void CLDRowLayout::RowsBetween(std::int64_t y1, std::int64_t y2, std::uint32_t& first, std::uint32_t& last) const
{
    std::int64_t top = 0;
    first = RowFromY(y1, top);
    // y2 is exclusive, hence the - 1; an empty range gives the row at y1 twice.
    last = y2 > y1 ? RowFromY(y2 - 1, top) : first;
}
