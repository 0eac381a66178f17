#pragma once
// The vertical layout of a ladder in drawing units: where each row starts, how tall it is and
// which row a height falls in. Every row is one cell tall except a block comment's, which is as
// tall as its lines; rows past the last element row are cell-tall as well. The ladder keeps its
// comment rows and their lines summed block by block (CLDElemMap), so a row's top and the row at
// a height are binary searches however long the program is, and an edit changes only the sums
// of what it touched. Tops are 64-bit: a ladder of the largest row count is far taller than 2^31
// units. The grid sizes are read at each call: a new font or zoom of the grid is seen at once.
#include <cstdint>

class CLDData;

class CLDRowLayout {
public:
    explicit CLDRowLayout(const CLDData* data = nullptr) : m_pData(data) {}

    void SetData(const CLDData* data) { m_pData = data; }

    int GetRowHeight(std::uint32_t row) const;
    std::int64_t GetRowTop(std::uint32_t row) const;
    // The row that height y falls in, and that row's top; heights above 0 give the first row.
    std::uint32_t RowFromY(std::int64_t y, std::int64_t& top) const;
    // The rows that meet [y1, y2): the first and the last.
    void RowsBetween(std::int64_t y1, std::int64_t y2, std::uint32_t& first, std::uint32_t& last) const;

private:
    const CLDData* m_pData;
};
