/*
 * Turns what a ladder view shows into a set of watched elements, exchanges their addresses and
 * values with the monitor buffer, and works out which elements carry power. VisibleCells converts
 * a drawing rectangle into cells, and WatchedCells widens that range to what the power calculation
 * needs. Fill and Read then walk such a range through ForEachElement, the first collecting
 * addresses and the second taking values back. Read ends with UpdatePowerFlow, which leaves its
 * result in the elements themselves.
 */
#include "editors/ld/ldmonitor.h"
#include "editors/ld/ldengine.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/commtypes.h"
#include <vector>

tagLDCellRange CLDMonitorExchange::VisibleCells(const tagLDRect& visible) const
{
    tagLDCellRange out;
    const int W = CLDElement::m_nGridWidth, H = CLDElement::m_nGridHeight;
    if (visible.IsEmpty() || W <= 0 || H <= 0)
        return out;
    const std::int64_t margin = m_engine.GetLeftMargin();
    // Raising the left edge to the margin before shifting makes a rectangle that lies wholly
    // within the margin end with right <= left, so it yields an empty range.
    tagLDRect r = visible;
    if (r.left < margin)
        r.left = margin;
    r = r.Translated(-margin, 0);
    if (r.right <= r.left || r.bottom <= std::max<std::int64_t>(r.top, 0))
        return out;
    // The right edge is exclusive: with W = 100 and right = 300, 299 / 100 gives column 2, not 3.
    const std::int64_t firstCol = r.left / W, lastCol = std::min<std::int64_t>((r.right - 1) / W, CLDData::nMaxCol);
    if (firstCol > std::int64_t(CLDData::nMaxCol) || lastCol < firstCol)
        return out;
    std::int64_t top = 0;
    out.firstRow = m_engine.RowFromY(std::max<std::int64_t>(r.top, 0), top);
    out.lastRow = std::max(out.firstRow, m_engine.RowFromY(r.bottom - 1, top));
    out.firstCol = std::uint32_t(firstCol);
    out.lastCol = std::uint32_t(lastCol);
    out.empty = false;
    return out;
}

bool CLDMonitorExchange::RowWiredBelow(std::uint32_t row) const
{
    for (std::uint32_t c = CLDData::nMinCol; c <= CLDData::nMaxCol; ++c)
        if (m_engine.HasVLine(row, c))
            return true;
    return false;
}

tagLDCellRange CLDMonitorExchange::WatchedCells(const tagLDCellRange& visible) const
{
    tagLDCellRange out;
    const CLDData* data = m_engine.GetLDData();
    if (visible.empty || !data || data->m_mapElems.empty())
        return out;
    const std::uint32_t lastInUse = m_engine.GetMaxElemRow();
    if (visible.firstRow > lastInUse)
        return out;
    out.empty = false;
    out.firstRow = visible.firstRow;
    out.lastRow = std::min(visible.lastRow, lastInUse);
    // Each step asks whether a vertical line joins the row above to the current first row. With
    // firstRow 10 and lines below rows 9 and 8 but not 7, the range starts at row 8.
    for (std::uint32_t n = 0; n < nMaxRowsAbove && out.firstRow > CLDData::nMinRow && RowWiredBelow(out.firstRow - 1); ++n)
        --out.firstRow;
    out.firstCol = CLDData::nMinCol;
    out.lastCol = CLDData::nMaxCol;
    return out;
}

// A range that is not empty needs ladder data, because the data pointer is used unchecked here;
// WatchedCells returns an empty range without it.
template <class F> void CLDMonitorExchange::ForEachElement(const tagLDCellRange& cells, F&& f) const
{
    if (cells.empty)
        return;
    const auto& elems = m_engine.GetLDData()->m_mapElems;
    for (std::uint32_t row = cells.firstRow; row <= cells.lastRow; ++row) {
        // An element starting exactly at col is left to the map loop, so f does not run twice for
        // it. For col 4, one from column 2 counts if its EndCol is 5, but not if it is 4.
        std::uint32_t col = cells.firstCol;
        // A wide element whose own cell lies left of the first column still shows.
        if (LDElemPtr left = m_engine.FindRowLeftElem(row, col); left && left->m_nCol < col && left->EndCol() > col)
            f(*left);
        auto it = elems.lower_bound(CLDElement::MakeKey(row, col));
        const auto end = elems.upper_bound(CLDElement::MakeKey(row, cells.lastCol));
        for (; it != end; ++it)
            f(*it->second);
        if (row == cells.lastRow)
            break;  // the last row may be the grid's last
    }
}

bool CLDMonitorExchange::Fill(const tagLDCellRange& cells, CMonitElemBuffer& buffer, ICompileExecuter* verifier, const CGVTList* gvt)
{
    CSoftAddrMap map;
    ForEachElement(cells, [&](CLDElement& e) {
        if (e.IsBlockComment()) {
            e.m_bRecheck = 0;  // a comment watches nothing
            return;
        }
        if (e.m_bRecheck) {
            const QString text = e.GetWholeInstruction();
            if (text.isEmpty()) {
                e.m_bRecheck = 0;
            } else if (verifier) {
                tagCheckResult result;
                // The flag is cleared only after a check without errors, so a failed one is
                // repeated at the next Fill.
                if (verifier->Verify(text, result, 0, 0) && !result.HasError()) {
                    e.RecreateAddrList(result, gvt);
                    e.m_bRecheck = 0;
                }
            }
        }
        e.PutIntoBuffer(&map);
    });
    map.OctToDec();
    buffer.m_nMonitMode = 0;
    // With no addresses collected, the write is skipped and counts as success, though the mode has
    // already been set to 0.
    return map.IsEmpty() || buffer.WriteMonitBuf(&map, 0);
}

bool CLDMonitorExchange::Read(const tagLDCellRange& cells, const CMonitElemBuffer& buffer, const CForceTable* forces)
{
    if (cells.empty)
        return false;
    CSoftAddrMap map;
    buffer.ReadMonitBuf(&map);
    bool changed = false;
    // GetFromBuffer stands left of the || so that it still runs for every element once changed is
    // true.
    ForEachElement(cells, [&](CLDElement& e) { changed = e.GetFromBuffer(&map, forces) || changed; });
    UpdatePowerFlow(cells.firstRow, cells.lastRow);
    return changed;
}

void CLDMonitorExchange::UpdatePowerFlow(std::uint32_t firstRow, std::uint32_t lastRow)
{
    // Also keeps the unsigned row count below from wrapping.
    if (lastRow < firstRow)
        return;
    constexpr std::uint32_t cols = CLDData::nMaxCol + 2;  // node 0 is the rail, node c the left edge of column c
    const std::uint32_t rows = lastRow - firstRow + 1;
    std::vector<char> node(std::size_t(rows) * cols, 0);
    auto at = [&](std::uint32_t r, std::uint32_t c) -> char& { return node[std::size_t(r) * cols + c]; };
    for (std::uint32_t r = 0; r < rows; ++r)
        at(r, 0) = 1;
    // Columns must go from left to right, since an element's output feeds a node that a later
    // column reads.
    for (std::uint32_t c = CLDData::nMinCol; c <= CLDData::nMaxCol; ++c) {
        // Vertical lines join the left edges of the rows they run between.
        for (std::uint32_t r = 0; r < rows;) {
            std::uint32_t end = r;
            char power = at(r, c);
            // Joined nodes share power if one of them has it: 0, 1, 0 over three joined rows
            // becomes 1, 1, 1. Lines leading out of the row range are ignored.
            while (end + 1 < rows && m_engine.HasVLine(firstRow + end, c))
                power |= at(++end, c);
            for (std::uint32_t k = r; k <= end; ++k)
                at(k, c) = power;
            r = end + 1;
        }
        for (std::uint32_t r = 0; r < rows; ++r) {
            LDElemPtr e;
            // A cell without an element passes nothing on, so power stops at a gap.
            if (!m_engine.GetElemByCoor(firstRow + r, c, e) || !e)
                continue;
            const bool in = at(r, c) != 0;
            const bool out = e->PassesPower(in);
            e->m_nPowerFlow = (in ? CLDElement::emPowerIn : 0) | (out ? CLDElement::emPowerOut : 0);
            // A wide element powers the node at its far edge directly, so one from column 3 with
            // EndCol 6 sets node 6 and leaves 4 and 5 alone. The clamp keeps the index within its
            // own row.
            const std::uint32_t right = std::min<std::uint32_t>(e->EndCol(), cols - 1);
            if (out)
                at(r, right) = 1;
        }
    }
}
