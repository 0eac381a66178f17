#pragma once
// The ladder grid in drawing units (pixels of the screen at zoom 100 %): cell sizes come from the
// ladder font, columns start right of the document's left margin, rows come from the row layout.
// Rectangles are 64-bit in y: a long ladder is taller than 2^31 units.
#include <algorithm>
#include <cstdint>

class CLDEditEngine;
class QFont;
struct tagCoordinate;

struct tagLDRect {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Intersects(const tagLDRect& o) const
    {
        return !IsEmpty() && !o.IsEmpty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    tagLDRect Translated(std::int64_t dx, std::int64_t dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const tagLDRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const tagLDRect& o) const { return !(*this == o); }
};

// The seven grid sizes computed from the ladder font and copied into the CLDElement statics, so
// that the elements draw with the same sizes. commentLines is the setting "nElemCommentLine";
// above 2 the cells are twice as wide. Returns whether width and height are nonzero.
bool g_CalcLDGridSize(const QFont& font, int commentLines);

// Cell and range rectangles, hit rows and columns of one ladder.
class CLDGrid {
public:
    explicit CLDGrid(const CLDEditEngine& engine) : m_engine(engine) {}

    static int CellWidth();
    static int CellHeight();
    int Margin() const;
    // The whole width of the grid: margin, every column and one unit for the last line.
    std::int64_t TotalWidth() const;
    // Top of the row below the last row in use: the height of the scroll extent.
    std::int64_t TotalHeight() const;

    // The rectangle of the element covering the cell (1 x 1 cell when none). The cell moves to
    // the element's origin, and the element remembers which of its columns was hit.
    tagLDRect GetCellRect(tagCoordinate& cell) const;
    // The rectangle of a block of cells; with wholeRows every column of its rows.
    tagLDRect GetRangeRect(std::uint32_t row1, std::uint32_t col1, std::uint32_t row2, std::uint32_t col2, bool wholeRows) const;
    // The rectangle of whole rows from first to last.
    tagLDRect GetRowsRect(std::uint32_t first, std::uint32_t last) const;

    // The cell under a point (drawing units, margin included); the column may lie outside the
    // grid (negative in the margin) and is not clamped.
    struct Hit {
        bool inMargin = false;
        std::int64_t col = 0;
        std::uint32_t row = 0;
        std::int64_t rowTop = 0;
    };
    Hit HitTest(std::int64_t x, std::int64_t y) const;

private:
    const CLDEditEngine& m_engine;
};
