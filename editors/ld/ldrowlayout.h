#pragma once
// The vertical layout of a ladder in drawing units: where each row starts, how tall it is and
// which row a height falls in. Every row is one cell tall except a block comment's, which is as
// tall as its lines; rows past the last element row are cell-tall as well. Only the comment
// rows are stored, with the extra height above each, so that a row's top and the row at a height
// are binary searches however long the program is. Tops are 64-bit: a ladder of the largest row
// count is far taller than 2^31 units.
#include <cstdint>
#include <vector>

class CLDData;

class CLDRowLayout {
public:
    explicit CLDRowLayout(const CLDData* data = nullptr) : m_pData(data) {}

    void SetData(const CLDData* data)
    {
        m_pData = data;
        Invalidate();
    }
    // Called whenever a block comment comes, goes, changes its lines or rows move.
    void Invalidate() { m_bValid = false; }

    int GetRowHeight(std::uint32_t row) const;
    std::int64_t GetRowTop(std::uint32_t row) const;
    // The row that height y falls in, and that row's top; heights above 0 give the first row.
    std::uint32_t RowFromY(std::int64_t y, std::int64_t& top) const;
    // The rows that meet [y1, y2): the first and the last.
    void RowsBetween(std::int64_t y1, std::int64_t y2, std::uint32_t& first, std::uint32_t& last) const;

private:
    struct Tall {
        std::uint32_t row;
        int height;
        std::int64_t extraAbove;  // sum of (height - cell height) of the tall rows above this one
    };
    void Refresh() const;
    std::int64_t TopOf(const Tall& t) const { return std::int64_t(t.row) * m_nCell + t.extraAbove; }

    const CLDData* m_pData;
    mutable std::vector<Tall> m_tall;
    mutable bool m_bValid = false;
    // The grid sizes the layout was made with: a new font or zoom of the grid makes it again.
    mutable int m_nCell = 0;
    mutable int m_nCommentLine = 0;
};
