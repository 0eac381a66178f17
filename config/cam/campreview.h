#pragma once
// The cam preview: the slave position, speed ratio and acceleration ratio of a cam cycle in three
// stacked panels, painted into an image. The painter returns the geometry it used, so that the
// editors' hit tests and tool tips work on numbers, never on screen pixels.
#include "extlib/cam/cammath.h"
#include <QColor>
#include <QImage>

// The colours the editors recognise their curves and handles by.
inline const QColor kCamCurveColor(68, 138, 202);
inline const QColor kCamHandleColor(250, 250, 0);

struct tagCamPreviewDrag {
    int nPoint = -1;        // -1: no drag
    bool bSpeed = false;    // the speed handle (else the position handle)
    double dX = 0, dY = 0;  // mouse position in the image
};

struct tagCamPreviewInput {
    const CamLines* points = nullptr;  // at least one point
    double dMasterLength = 0;
    tagCamRange position;  // the slave limits of panel 1
    CamRangeMode mode = CamRangeMode::Fixed;
    double dLabelSpan = 0;  // value under the right end of the horizontal axis
    bool bDecimals = true;  // "%.2f" labels, else "%.0f"
    tagCamPreviewDrag drag;
};

// Paints into image (its size is the plot's) and returns the geometry with the ranges used.
CCamPlotGeometry g_PaintCamPreview(QImage& image, const tagCamPreviewInput& in);

// The tool tip at pixel (px, py) of a preview painted with geometry g: the master position and the
// panel's value of the handle or the curve under it ("X=..\nY=.."), empty elsewhere. Decimals as
// the labels: the position in the table's unit, the speed ratio with 2, the acceleration with 6.
QString g_CamPreviewTip(const CCamPlotGeometry& g, const CamLines& points, bool mm, double px, double py);
