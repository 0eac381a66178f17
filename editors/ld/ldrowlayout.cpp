#include "editors/ld/ldrowlayout.h"
#include "extlib/gorlen/lddata.h"
#include <algorithm>

namespace {
constexpr int kMaxCommentLines = 0xFFFF;
}

void CLDRowLayout::Refresh() const
{
    if (m_bValid && m_nCell == CLDElement::m_nGridHeight && m_nCommentLine == CLDElement::m_nGridComment)
        return;
    m_nCell = CLDElement::m_nGridHeight;
    m_nCommentLine = CLDElement::m_nGridComment;
    m_tall.clear();
    std::int64_t extra = 0;
    if (m_pData) {
        // Block comments always stand in the first column.
        for (const auto& [key, e] : m_pData->m_mapElems) {
            if (e->m_nCol != CLDData::nMinCol || !e->IsBlockComment())
                continue;
            // A file may claim any line count; the layout stays monotonic and in range.
            const int h = std::clamp(e->m_nHeight, 1, kMaxCommentLines) * m_nCommentLine;
            m_tall.push_back({e->m_nRow, h, extra});
            extra += h - m_nCell;
        }
    }
    m_bValid = true;
}

int CLDRowLayout::GetRowHeight(std::uint32_t row) const
{
    Refresh();
    auto it = std::lower_bound(m_tall.begin(), m_tall.end(), row, [](const Tall& t, std::uint32_t r) { return t.row < r; });
    return it != m_tall.end() && it->row == row ? it->height : m_nCell;
}

std::int64_t CLDRowLayout::GetRowTop(std::uint32_t row) const
{
    Refresh();
    auto it = std::lower_bound(m_tall.begin(), m_tall.end(), row, [](const Tall& t, std::uint32_t r) { return t.row < r; });
    if (it == m_tall.end())
        return m_tall.empty() ? std::int64_t(row) * m_nCell
                              : std::int64_t(row) * m_nCell + m_tall.back().extraAbove + m_tall.back().height - m_nCell;
    return std::int64_t(row) * m_nCell + it->extraAbove;
}

std::uint32_t CLDRowLayout::RowFromY(std::int64_t y, std::int64_t& top) const
{
    Refresh();
    y = std::max<std::int64_t>(y, 0);
    const std::int64_t cell = std::max(1, m_nCell);
    // The last tall row that starts at or above y.
    auto it = std::upper_bound(m_tall.begin(), m_tall.end(), y, [this](std::int64_t v, const Tall& t) { return v < TopOf(t); });
    std::int64_t base = 0;
    std::uint32_t baseRow = 0;
    if (it != m_tall.begin()) {
        const Tall& t = *std::prev(it);
        const std::int64_t tTop = TopOf(t);
        if (y < tTop + t.height) {
            top = tTop;
            return t.row;
        }
        base = tTop + t.height;
        baseRow = t.row + 1;
    }
    const std::int64_t more = std::min<std::int64_t>((y - base) / cell, std::int64_t(CLDData::nMaxRow) + 1 - baseRow);
    top = base + more * cell;
    return baseRow + std::uint32_t(more);
}

void CLDRowLayout::RowsBetween(std::int64_t y1, std::int64_t y2, std::uint32_t& first, std::uint32_t& last) const
{
    std::int64_t top = 0;
    first = RowFromY(y1, top);
    last = y2 > y1 ? RowFromY(y2 - 1, top) : first;
}
