#pragma once
// The cursor and the selection of a ladder view, and what keys and mouse actions do to them,
// without a window: the view forwards its events here and paints what this holds. Positions
// are drawing units (margin included); the view converts from its pixels, scroll and zoom.
#include "editors/ld/ldgrid.h"
#include "extlib/gorlen/ldelement.h"
#include "platform/core/wintypes.h"

class CLDEditEngine;

class CLDCursorModel {
public:
    explicit CLDCursorModel(CLDEditEngine& engine) : m_engine(engine), m_grid(engine) {}

    // What a key asks of the view besides moving the cursor.
    enum EnumKeyAction {
        emKeyIgnored,        // not a key of the view: nothing happens, no default processing
        emKeyMoved,          // the cursor moved: refresh (collapse, ensure visible)
        emKeyExtended,       // the selection was extended with Shift: redraw, keep the anchor in view
        emKeyOpenElement,    // Enter: as a double click on the cursor cell
        emKeyToggleInsert,   // Insert: switch insert and overwrite mode
        emKeyDeleteSelection,  // Delete or Backspace (after the cursor stepped back): delete command
    };
    // Key codes are Qt::Key values; modifiers Qt::KeyboardModifiers.
    EnumKeyAction OnKey(int key, int modifiers, int rowsPerPage);

    // Cursor cell: the column clamped to the grid, the row at least the first row.
    tagCoordinate GetCursor() const { return m_cursor; }
    void SetCursorCell(const tagCoordinate& cell);
    tagCoordinate GetAnchor() const { return m_anchor; }
    // The other end of a selection (-1 components while none).
    bool HasAnchor() const { return m_anchorSet; }
    BOOL IsMarked() const { return m_bMarked; }
    void SetMarked(BOOL marked) { m_bMarked = marked; }
    const tagLDRect& GetSelection() const { return m_rcSelect; }
    bool IsWholeRows() const { return m_bWholeRows; }
    // The selected cells: rows and columns from first to last.
    void GetSelectedRange(std::uint32_t& row1, std::uint32_t& row2, std::uint32_t& col1, std::uint32_t& col2) const;

    // Selects the cells from the cursor cell to the anchor cell and marks the selection.
    void SelectCells(const tagCoordinate& cursor, const tagCoordinate& anchor)
    {
        SetCursorCell(cursor);
        ExtendTo(anchor, false);
    }
    // The selection becomes the cursor cell (moved to its element's origin); anchor = cursor.
    void CollapseSelection();
    // Selection rectangle again from cursor and anchor (after the layout changed).
    void RefreshSelection();

    // Mouse, in drawing units. Returns true when the selection or cursor changed.
    bool OnLButtonDown(std::int64_t x, std::int64_t y, bool shift);
    bool OnDrag(std::int64_t x, std::int64_t y);
    void OnLButtonUp(std::int64_t x, std::int64_t y);
    // A right click moves the cursor unless a dragged selection is kept.
    bool OnRButtonDown(std::int64_t x, std::int64_t y);
    // The cursor at a point of the grid (margin already counted in x).
    void SetCursorFromPoint(std::int64_t x, std::int64_t y);
    // The rectangle to keep visible after a drag step: the anchor's cell.
    tagLDRect AnchorRect();

    // After an insertion: the Down key, or the Right key with a wrap to the next row.
    void AdvanceCursor(BOOL bNextRow);
    // Enter on an empty cell: the first cell of the next row, when the ladder has one.
    void NewLine();

    const CLDGrid& Grid() const { return m_grid; }

private:
    void MoveDown();
    bool MoveRight();
    void ExtendTo(const tagCoordinate& cell, bool wholeRows);

    CLDEditEngine& m_engine;
    CLDGrid m_grid;
    tagCoordinate m_cursor;
    tagCoordinate m_anchor;
    bool m_anchorSet = false;
    BOOL m_bMarked = FALSE;
    bool m_bWholeRows = false;
    tagLDRect m_rcSelect;
};
