#pragma once
// The geometry of the CANopen network picture as plain functions: the master above the bus, the
// slaves hanging from it in rows of 200-pixel cells, the bus snaking from row to row; the hit test
// and the scroll position of a selection. The painter draws this layout into any QPainter (the view
// paints into an off-screen image and copies it in one piece).
#include <QLine>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

class QPainter;

struct tagCanopenLayout {
    int nPerRow = 1;                 // slaves a row
    int nExtraRows = 0;              // rows after the first (-1 for a master alone one a row)
    QSize canvas;                    // the picture: client width, rows high, at least the client
    QSize scroll;                    // the scroll range: nPerRow cells wide, the canvas high
    std::vector<QPoint> centres;     // per device (0 the master)
    std::vector<QRect> rects;        // hit and selection rectangle per device
    std::vector<QLine> bus;          // the bus lines with their connectors, in drawing order
    std::vector<QLine> drops;        // each device's line to the bus
};

// pictures and textWidths: per device, the picture's size and the width of its name.
tagCanopenLayout g_LayoutCanopenNetwork(QSize client, const std::vector<QSize>& pictures, const std::vector<int>& textWidths);
// The device number (1 the master, 2.. the slaves) whose rectangle holds the canvas point, bounds
// included; 0 for none.
int g_HitCanopenDevice(const tagCanopenLayout& layout, QPoint canvasPoint);
// The vertical scroll position that shows a selected device.
int g_CanopenScrollFor(const tagCanopenLayout& layout, int device);

// One device as the picture shows it.
struct tagCanopenPictureDevice {
    int nNodeId = 0;
    QString strName;
    unsigned nPicture = 0xFFFF;
};
// The size of a device picture of that kind (0 the controller, 1..3 device families, other unknown).
QSize g_CanopenPictureSize(unsigned kind);
void g_DrawCanopenPicture(QPainter& p, unsigned kind, QPoint topLeft);
// Paints the whole network: white ground, pictures, labels, the selection, the bus.
void g_PaintCanopenNetwork(QPainter& p, const tagCanopenLayout& layout, const std::vector<tagCanopenPictureDevice>& devices,
                           int selection);
