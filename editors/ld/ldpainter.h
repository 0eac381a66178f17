#pragma once
// One paint of a ladder view, without a window: the margin with the power rail and the network
// labels, the elements of the rows that meet the update rectangle (found by binary search in the
// row layout, so a long program paints as fast as a short one), the selection, and the notice
// of a protected program. The painter draws on any QPainter already scaled to the zoom, with
// the origin at the client's top-left; tests and benchmarks paint into images.
#include "editors/ld/ldgrid.h"
#include "extlib/gorlen/lddraw.h"
#include "platform/core/wintypes.h"
#include <QString>

class CLDEditEngine;
class CLDCursorModel;
class CGVTList;

struct tagLDPaintState {
    std::int64_t scrollX = 0, scrollY = 0;  // drawing units
    int clientWidth = 0, clientHeight = 0;  // drawing units (zoom applied)
    int zoomPercent = 100;
    int viewMode = emViewEdit;
    bool printing = false;
    bool overwrite = true;     // selection fill of overwrite or insert mode
    bool isProtected = false;  // only the notice is drawn
    QColor railEdit = QColor(0, 0, 0), railMonitor = QColor(0, 128, 255);
    QColor focusFrame = QColor(0, 0, 0);
    const CGVTList* gvt = nullptr;
};

class CLDLadderPainter {
public:
    CLDLadderPainter(CLDEditEngine& engine, const tagLDDrawStyle& style) : m_engine(engine), m_style(style), m_grid(engine) {}

    // Paints the part of the view inside update (drawing units, view-relative).
    void Paint(QPainter& dc, const tagLDPaintState& state, const QRect& update, const CLDCursorModel* cursor);

    void DrawMarginAndRail(QPainter& dc, const tagLDPaintState& state);
    // The rows and columns that meet the rectangle (absolute drawing units, margin included).
    // Returns the number of elements drawn.
    int DrawLadder(QPainter& dc, const tagLDPaintState& state, const tagLDRect& rect);
    void DrawCursor(QPainter& dc, const tagLDPaintState& state, const CLDCursorModel& cursor);
    void DrawEncryptedNotice(QPainter& dc, const tagLDPaintState& state);

    // The left margin that holds the label of the last network: its width + 3, at least 20.
    int CalcLeftMargin();
    // The label of the network that starts at row ("N%d"), empty when it has no number.
    QString NetworkLabel(std::uint32_t row) const;
    // A network's label: networks count from 1 in it, as rows, lines and columns do wherever a
    // place in a program is shown (cross reference, compile messages, status bar).
    static QString LabelOf(std::uint32_t number) { return QStringLiteral("N%1").arg(std::uint64_t(number) + 1); }

private:
    void DrawNetworkLabels(QPainter& dc, const tagLDPaintState& state, std::uint32_t first, std::uint32_t last);

    CLDEditEngine& m_engine;
    const tagLDDrawStyle& m_style;
    CLDGrid m_grid;
};
