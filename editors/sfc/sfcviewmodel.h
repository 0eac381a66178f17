#pragma once
// The grid, the cursor and the selection of a chart view, and what keys and mouse actions do to
// them, without a window: the chart view forwards its events here, scrolls to what this asks and
// paints what this holds. Positions are drawing units (the margin included); the view converts
// from its pixels, scroll position and zoom.
#include "extlib/gorlen/sfcdata.h"
#include <set>

// A rectangle of drawing units: right and bottom are the next cell's left and top.
struct tagSFCRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const tagSFCRect&) const = default;
};

// The elements whose cells lie in the rectangle (partly is enough), in key order; the cost follows
// the area, not the chart.
void g_SFCElemsInArea(const CSFCElemMap& map, const tagSFCRect& rect, int cellWidth, int cellHeight, CSFCElemList& out);

class CSFCViewModel {
public:
    static constexpr int nMargin = 5;
    static constexpr int nStartRows = 32;
    static constexpr int nStartCols = 16;
    // The largest cell side: every row of the largest chart then spans at most 2^30 drawing units,
    // the range the view keeps a mouse position in, so no position of a cell overflows.
    static constexpr int nMaxCellSize = int((1u << 30) / CSFCElemBase::nMaxRows);

    explicit CSFCViewModel(const CSFCElemMap& map) : m_map(map) {}

    // ---- Grid ----
    void SetCellSize(int width, int height);
    int CellWidth() const { return m_nCellWidth; }
    int CellHeight() const { return m_nCellHeight; }
    int RowCount() const { return m_nRows; }
    int ColCount() const { return m_nCols; }
    tagSFCRect CellRect(const tagCoordinate& cell) const;
    // The point moved onto the grid shown (a point left of or above the grid onto its first
    // cell, one past its end onto its last).
    void ClampPoint(int& x, int& y) const;
    // The cell of a point already clamped.
    tagCoordinate CellAt(int x, int y) const;
    // The cell of any point (clamped first).
    tagCoordinate CellAtClamped(int x, int y) const;
    // Grows the grid to the chart: one empty row and column past the last used ones while the
    // grid's limits allow them; the grid never shrinks. False (nothing changed) when the chart
    // reports a cell beyond the limits.
    bool GrowToChart(long lastRow, long lastCol);
    // The whole grid with its margins, in drawing units.
    int ExtentWidth() const { return m_nCols * m_nCellWidth + 2 * nMargin; }
    int ExtentHeight() const { return m_nRows * m_nCellHeight + 2 * nMargin; }
    // The elements whose cells lie in the rectangle (partly is enough), in key order.
    void ElemsInArea(const tagSFCRect& rect, CSFCElemList& out) const
    {
        g_SFCElemsInArea(m_map, rect, m_nCellWidth, m_nCellHeight, out);
    }
    const CSFCElemMap& Map() const { return m_map; }

    // ---- Cursor and selection ----
    tagCoordinate GetCursor() const { return m_cursor; }
    const tagSFCRect& GetSelectionRect() const { return m_rcSelect; }
    const CSFCElemList& GetSelection() const { return m_selection; }
    int GetSelectedCount() const { return int(m_selection.size()); }
    SFCElemPtr GetFirstSelected() const { return m_selection.empty() ? nullptr : m_selection.front(); }
    bool IsSelected(const CSFCElemBase* elem) const { return m_selected.count(elem) != 0; }
    // Moves the cursor onto the cell and selects what it holds; false (nothing changes) for a
    // cell outside the grid shown.
    bool MoveCursorTo(const tagCoordinate& cell);
    bool MoveCursorToKey(std::uint32_t key);
    // The cursor placed without touching the selection (the end of a drag).
    void PlaceCursor(const tagCoordinate& cell) { m_cursor = cell; }
    // Selects the elements in the rectangle; true when the rectangle differs from the previous
    // one. The selection is rebuilt from the chart either way.
    bool SetSelectionRect(const tagSFCRect& rect);
    // The number of selected elements; -1 for the null rectangle.
    int SelectInRect(const tagSFCRect& rect);
    // After the chart changed: the same rectangle selected again.
    void RefreshSelection() { SetSelectionRect(m_rcSelect); }
    // Elements that changed their selected state with the last selection change.
    int GetLastChangeCount() const { return m_nLastChanges; }

    // ---- Cursor commands: the enable rule and the handler of each ----
    enum EnumCursorCmd { emDown, emUp, emLeft, emRight, emHome, emEnd, emTop, emBottom };
    bool CanCursorCmd(EnumCursorCmd cmd) const;
    void RunCursorCmd(EnumCursorCmd cmd);
    // Page moves by the number of whole cells of a visible height (drawing units).
    void PageDown(int visibleHeight);
    void PageUp(int visibleHeight);
    int CellsPerPage(int visibleHeight) const;

    // ---- Mouse (drawing units, not yet clamped) ----
    void OnLButtonDown(int x, int y);
    // A drag step (or a Shift click): the selection spans the cursor cell and the cell under the
    // point; the cursor stays. True when the selection rectangle changed.
    bool OnDrag(int x, int y);
    void OnLButtonUp(int x, int y);
    void OnRButtonDown(int x, int y);
    // The cell under the last mouse point (what a drag asks to keep visible).
    tagCoordinate LastMouseCell() const { return CellAtClamped(m_ptLast.first, m_ptLast.second); }
    // When the last button went down inside the selection: the cursor onto the last mouse cell
    // (so that an insertion from the context menu goes to the clicked cell).
    bool SyncCursorToMouse();

    // ---- Keys (Qt::Key values and Qt::KeyboardModifiers) ----
    enum EnumKeyAction {
        emKeyIgnored,
        emKeyMoved,        // the cursor command ran: scroll the selection into view
        emKeyEditElement,  // Enter on exactly one selected element
        emKeyDelete,       // Delete: the delete command
    };
    EnumKeyAction OnKey(int key, int modifiers, int visibleHeight);

    // The tip of a point: the element's text, "*" appended when it has an inner ladder that
    // holds no valid element; empty over an empty cell.
    QString ToolTipText(int x, int y) const;

private:
    const CSFCElemMap& m_map;
    int m_nCellWidth = 72;
    int m_nCellHeight = 22;
    int m_nRows = nStartRows;
    int m_nCols = nStartCols;
    tagCoordinate m_cursor;
    tagSFCRect m_rcSelect;
    CSFCElemList m_selection;
    std::set<const CSFCElemBase*> m_selected;
    std::pair<int, int> m_ptDown{nMargin, nMargin};
    std::pair<int, int> m_ptLast{nMargin, nMargin};
    int m_nLastChanges = 0;
};
