#pragma once
// Drawing of a chart region onto any painter: the screen view, the print pages and the monitoring
// view use the same drawing. The painter's coordinates are drawing units (the view scales them);
// only the elements whose cells meet the region are visited.
#include "editors/sfc/sfcviewmodel.h"
#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <set>

class QPainter;

struct tagSFCPaintStyle {
    QFont font;
    QColor background{255, 255, 255};
    QColor line{0x00, 0x80, 0x80};  // lines and symbol outlines
    QColor text{0, 0, 0};
    QColor solid{0xDC, 0xF0, 0xFE};  // the fill of step and block boxes
    QColor focus{0x0A, 0x24, 0x6A};  // the fill of a selected cell
    QColor focusText{255, 255, 255};
    QColor watch{0x00, 0x80, 0xFF};  // an active step while monitoring
    QColor forced{200, 0, 0};        // the padlock of a forced step
    QColor grid{0, 0, 0};
};

struct tagSFCPaintState {
    int cellWidth = 72;
    int cellHeight = 22;
    int rows = CSFCViewModel::nStartRows;
    int cols = CSFCViewModel::nStartCols;
    // The dotted frame; an empty rectangle draws none.
    tagSFCRect selection;
    std::function<bool(const CSFCElemBase*)> isSelected;
    // Keys of highlighted (active) steps; null or empty: none.
    const std::set<std::uint32_t>* activeKeys = nullptr;
    // Keys of forced steps (monitoring), marked with a padlock; null or empty: none.
    const std::set<std::uint32_t>* forcedKeys = nullptr;
    // Monitoring: a step's fill tells whether it is active, and a selected step is framed in the
    // selection colour instead of filled with it.
    bool watched = false;
    bool drawGrid = true;
    // A protected chart shows this notice instead of its elements.
    bool isProtected = false;
    QString protectedNotice;
};

// Draws the part of the chart that meets area (drawing units). Returns the number of elements
// drawn.
int g_DrawSFCChart(QPainter& dc, const CSFCElemMap& map, const tagSFCRect& area, const tagSFCPaintState& state,
                   const tagSFCPaintStyle& style);

// Draws the elements of a list in chart coordinates (cell (r, c) at 5 + c × width, 5 + r × height),
// as a print layout hands them over; with the chart's map a step's flow line is drawn only where a
// neighbour joins it.
void g_DrawSFCElements(QPainter& dc, const CSFCElemList& elems, const CSFCElemMap* map, const tagSFCPaintState& state,
                       const tagSFCPaintStyle& style);
