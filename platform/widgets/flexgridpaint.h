#pragma once
// Where the cells of a flex grid lie on screen and how they are drawn. The fixed rows and columns
// are laid out first and stay in place; the scrollable part starts at the model's TopRow and
// LeftCol. Only the rows and columns that fall inside the area are visited, so a grid of many
// thousands of rows costs no more to lay out and paint than one screenful. No widget: the view
// paints through it and tests paint into a QImage.
#include "platform/widgets/flexgridmodel.h"
#include <QFont>
#include <QPalette>
#include <QRect>
#include <vector>

class QPainter;

// Pixels between a cell's edge and its text.
constexpr int kFlexTextMargin = 3;

class CFlexGridLayout {
public:
    struct Span {
        int index;   // row or column of the grid
        int pos;     // pixel offset in the area
        int size;    // pixels
    };

    // Lays out the rows and columns that fit into a width × height area.
    CFlexGridLayout(const CFlexGridModel& grid, int width, int height, int defaultRowHeight, int defaultColWidth);

    const std::vector<Span>& RowSpans() const { return m_rows; }
    const std::vector<Span>& ColSpans() const { return m_cols; }
    int FixedHeight() const { return m_fixedHeight; }
    int FixedWidth() const { return m_fixedWidth; }
    // Rows and columns of the scrollable part that fit whole.
    int WholeRows() const { return m_wholeRows; }
    int WholeCols() const { return m_wholeCols; }
    // The cell's rectangle (merged neighbours not included); empty when it is not on screen.
    QRect CellRect(int row, int col) const;
    // The cell under a point; false outside the cells.
    bool HitTest(const QPoint& p, int& row, int& col) const;
    // The column whose right edge lies within a few pixels of x, -1 when none.
    int ColEdgeAt(int x) const;

    int ColPixels(int col) const;
    int RowPixels(int row) const;

private:
    const CFlexGridModel& m_grid;
    int m_defaultRowHeight, m_defaultColWidth;
    std::vector<Span> m_rows, m_cols;
    int m_fixedHeight = 0, m_fixedWidth = 0;
    int m_wholeRows = 0, m_wholeCols = 0;
};

// How the grid is drawn beyond what the model holds.
struct tagFlexGridLook {
    QFont font;
    QPalette palette;
    bool hasFocus = false;
};

// Paints the laid-out cells: fixed cells in the fixed colour, texts with their alignment, colours,
// weight and underline, pictures, check boxes, the selection and the current cell.
void g_PaintFlexGrid(QPainter& painter, const CFlexGridModel& grid, const CFlexGridLayout& layout,
                     const tagFlexGridLook& look, const QRect& area);
