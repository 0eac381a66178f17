#pragma once
// What a ladder element needs to draw itself: the painter, the ladder font and colours, the view
// mode and the variable tables for comment lines. The view fills it from the main window's
// shared drawing objects and the settings; tests fill it themselves.
#include <QColor>
#include <QFont>

class CGVTList;
class QPainter;
class QRectF;

struct tagLDDrawStyle {
    QFont font;                               // the ladder font (geometry, texts)
    QColor line = QColor(0, 0, 0);            // wires and symbols ("clrLDText")
    QColor text = QColor(0, 0, 0);            // operands and labels ("clrLDText")
    QColor comment = QColor(0, 128, 0);       // block comments and element comments ("clrLDCommText")
    QColor watch = QColor(0, 128, 255);       // live values while monitoring ("clrLDWatchElem")
    QColor power = QColor(0, 160, 0);         // wires carrying power and closed contacts while monitoring
    QColor forced = QColor(200, 0, 0);        // the mark of a forced operand
    QColor fault = QColor(200, 0, 0);         // a call's box whose operands no longer meet its parameters
    int commentLines = 0;                     // "nElemCommentLine": 0, 2 or 4
};

// The padlock of a forced element in the rectangle, in the colour (the ladder's and the chart's).
void g_DrawForceLock(QPainter& dc, const QRectF& r, const QColor& colour);

// Element view modes.
enum EnumViewMode { emViewEdit = 0, emViewMonitor = 1 };

struct tagLDDrawContext {
    QPainter* dc = nullptr;
    const tagLDDrawStyle* style = nullptr;
    int viewMode = emViewEdit;
    const CGVTList* gvt = nullptr;  // global variables: comments of the operands
};
