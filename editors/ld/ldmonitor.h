#pragma once
// The ladder's side of monitoring, without a window: which cells a view shows, their elements'
// addresses into the main window's watch buffer (verifying an element again after its text
// changed), the values of a read back into the elements, and the power flow the elements draw.
#include "editors/ld/ldgrid.h"
#include <cstdint>

class CLDEditEngine;
class CMonitElemBuffer;
class CForceTable;
class CGVTList;
class ICompileExecuter;

// The cells of a view: rows and columns from first to last. Empty when nothing is visible.
struct tagLDCellRange {
    bool empty = true;
    std::uint32_t firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
};

class CLDMonitorExchange {
public:
    // Rows that a network reaching into the view from above may bring along, for its power flow.
    static constexpr std::uint32_t nMaxRowsAbove = 32;

    explicit CLDMonitorExchange(CLDEditEngine& engine) : m_engine(engine) {}

    // The cells inside the visible rectangle (drawing units, scroll applied, margin included).
    // Empty for an empty rectangle or a grid without size.
    tagLDCellRange VisibleCells(const tagLDRect& visible) const;
    // The cells whose elements are watched for a view showing the visible cells: every column of
    // the visible rows and of the rows above that are wired into the first of them (at most
    // nMaxRowsAbove), so that the power entering the view is known. Empty below the last row in use.
    tagLDCellRange WatchedCells(const tagLDCellRange& visible) const;

    // Puts the addresses of the elements of the cells into the buffer; an element whose text
    // changed is verified first (a refusal keeps its old list and tries again next time). Returns
    // whether the buffer took them (always true for an empty range).
    bool Fill(const tagLDCellRange& cells, CMonitElemBuffer& buffer, ICompileExecuter* verifier, const CGVTList* gvt);
    // Takes the buffer's values into the elements of the cells and works out the power flow;
    // returns whether anything shown changed.
    bool Read(const tagLDCellRange& cells, const CMonitElemBuffer& buffer, const CForceTable* forces);
    // The power at every element of the rows from the left rail, column by column, across the
    // vertical lines (power flows left to right only).
    void UpdatePowerFlow(std::uint32_t firstRow, std::uint32_t lastRow);

private:
    // Calls f(element) for the element of each cell of the range once (its own cell, or the cell
    // of a wide element reaching into the first column).
    template <class F> void ForEachElement(const tagLDCellRange& cells, F&& f) const;
    bool RowWiredBelow(std::uint32_t row) const;

    CLDEditEngine& m_engine;
};
