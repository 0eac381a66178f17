/*
 * Turns a client size and the sizes of device pictures and names into coordinates, paints the
 * network from them and finds the device under a point. g_LayoutCanopenNetwork fills one
 * tagCanopenLayout; the hit test, the scroll position and g_PaintCanopenNetwork read positions
 * from it, so they agree on where a device is. Nothing is cached here: after a change of the
 * client size, the devices or their names the layout has to be computed again. Its vectors count
 * from 0, while device numbers start at 1 for the master.
 */
#include "config/canopen/network/canopenlayout.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
// Pixels, both the width of a slave's column and the height of a row. The literal centres 100 and
// 300 below are half a cell and a cell and a half, so they have to change together with it.
constexpr int kCell = 200;
const QColor kBusColour(0, 153, 169);
const QColor kSelectionBrush(0, 192, 192);
}  // namespace

// Entry 0 is the master, the others are the slaves in order. A client 850 wide with a master and
// five slaves gives four a row and one extra row, so the canvas is at least 600 high and the fifth
// slave is centred at (100, 500).
tagCanopenLayout g_LayoutCanopenNetwork(QSize client, const std::vector<QSize>& pictures, const std::vector<int>& textWidths)
{
    tagCanopenLayout l;
    const int count = int(pictures.size());
    const int w = client.width(), h = client.height();
    // At least one column even in a client narrower than a cell, because nPerRow is a divisor here
    // and in g_CanopenScrollFor.
    l.nPerRow = std::max(1, w / kCell);
    // Truncating toward zero: a master alone gives 0, or -1 with one slave a row.
    l.nExtraRows = (count - 2) / l.nPerRow;
    // The 2 stands for the master's row and the first row of slaves. Taking at least the client
    // height lets the white ground fill the whole view.
    l.canvas = QSize(w, std::max((l.nExtraRows + 2) * kCell, h));
    l.scroll = QSize(l.nPerRow * kCell, l.canvas.height());
    for (int d = 0; d < count; ++d) {
        const QSize pic = pictures[size_t(d)];
        const int bw = pic.width(), bh = pic.height();
        const int tw = d < int(textWidths.size()) ? textWidths[size_t(d)] : 0;
        const int r = d == 0 ? 0 : (d - 1) / l.nPerRow;
        const QPoint c = d == 0 ? QPoint(100, 100) : QPoint(((d - 1) % l.nPerRow) * kCell + 100, r * kCell + 300);
        const int half = std::max(tw, bw) / 2;
        l.centres.push_back(c);
        // The margins make room for the labels above and below the picture. A master of 64 by 72
        // with a name 100 wide gives half = 50 and a rectangle from (40, 44) to (160, 156).
        l.rects.push_back(QRect(QPoint(c.x() - half - 10, c.y() - bh / 2 - 20), QPoint(c.x() + half + 10, c.y() + bh / 2 + 20)));
        // The master's line goes down from its picture to the bus at y = 200, a slave's goes up to
        // the bus line of its own row: 200 for the first row, 400 for the second.
        if (d == 0)
            l.drops.push_back(QLine(100, 100 + bh / 2, 100, kCell));
        else
            l.drops.push_back(QLine(c.x(), c.y() - bh / 2, c.x(), r * kCell + kCell));
    }
    const int x1 = 20;
    // In a very narrow client w - 20 could fall left of the device centres at x = 100, and the bus
    // would not reach the drop lines.
    const int x2 = l.nPerRow == 1 && w < 181 ? 180 : w - 20;
    l.bus.push_back(QLine(x1, kCell, x2, kCell));
    for (int i = 0; i < l.nExtraRows; ++i) {
        const int y = 2 * kCell + kCell * i;
        l.bus.push_back(QLine(x1, y, x2, y));
        // The connectors alternate between the right end, first, and the left end, which makes the
        // bus one continuous line from row to row.
        const int x = i % 2 == 0 ? x2 : x1;
        l.bus.push_back(QLine(x, y - kCell, x, y));
    }
    return l;
}

// The first match wins. A name wider than the cell can make neighbouring rectangles overlap, and
// then the device with the lower number is taken.
int g_HitCanopenDevice(const tagCanopenLayout& layout, QPoint canvasPoint)
{
    for (size_t i = 0; i < layout.rects.size(); ++i)
        if (layout.rects[i].contains(canvasPoint))
            return int(i) + 1;
    return 0;
}

int g_CanopenScrollFor(const tagCanopenLayout& layout, int device)
{
    // Four a row: devices 2 to 5 stay at 0, device 6 gives (6 - 2) / 4 = 1 and scrolls to 200,
    // which puts the bus line above its row at the top edge.
    return device <= 1 ? 0 : ((device - 2) / layout.nPerRow) * kCell;
}

QSize g_CanopenPictureSize(unsigned kind)
{
    // The painter takes its sizes from here, so the sizes given to the layout must come from here
    // too, or pictures and drop lines no longer meet. They are even numbers, so halving them loses
    // nothing.
    switch (kind) {
    case 0: return {64, 72};    // the controller
    case 1: return {44, 72};    // a servo drive
    case 2: return {60, 56};    // an I/O station
    case 3: return {48, 68};    // an inverter
    default: return {48, 48};
    }
}

void g_DrawCanopenPicture(QPainter& p, unsigned kind, QPoint topLeft)
{
    const QSize s = g_CanopenPictureSize(kind);
    const QRectF r(topLeft, s);
    // Pen, brush, font and render hint are restored at the end. g_PaintCanopenNetwork needs that:
    // it measured its font before the pictures are drawn and places the labels with those metrics.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(QColor(60, 60, 60), 1);
    p.setPen(outline);
    switch (kind) {
    case 0: {
        // A compact controller: grey body, a dark terminal strip on top and at the bottom, status LEDs.
        p.setBrush(QColor(226, 228, 230));
        // Drawn one pixel inside the rectangle so that the outline is not cut off or spread beyond
        // the picture's size.
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
        p.setBrush(QColor(70, 76, 84));
        p.drawRect(QRectF(r.left() + 6, r.top() + 5, r.width() - 12, 10));
        p.drawRect(QRectF(r.left() + 6, r.bottom() - 15, r.width() - 12, 10));
        for (int i = 0; i < 4; ++i) {
            p.setBrush(i == 0 ? QColor(40, 180, 60) : QColor(250, 170, 30));
            p.drawEllipse(QRectF(r.left() + 9 + i * 8, r.top() + 24, 5, 5));
        }
        p.setBrush(QColor(0, 153, 169));
        p.drawRect(QRectF(r.left() + 8, r.top() + 36, r.width() - 16, 14));
        break;
    }
    case 1: {
        // A servo drive: tall narrow body, a display, a connector column.
        p.setBrush(QColor(52, 58, 66));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
        p.setBrush(QColor(200, 40, 40));
        p.drawRect(QRectF(r.left() + 8, r.top() + 8, r.width() - 16, 10));
        p.setBrush(QColor(160, 168, 176));
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(r.left() + 10, r.top() + 26 + i * 10, r.width() - 20, 6));
        break;
    }
    case 2: {
        // An I/O station: a row of slim modules on a rail.
        p.setBrush(QColor(120, 124, 130));
        // The rail comes first so that the modules cover it and it shows only in the gaps and at
        // the ends.
        p.drawRect(QRectF(r.left(), r.center().y() - 3, r.width(), 6));
        for (int i = 0; i < 4; ++i) {
            p.setBrush(i == 0 ? QColor(0, 153, 169) : QColor(232, 234, 236));
            p.drawRect(QRectF(r.left() + 2 + i * 14, r.top() + 4, 12, r.height() - 8));
            p.setBrush(QColor(40, 180, 60));
            p.drawEllipse(QRectF(r.left() + 5 + i * 14, r.top() + 10, 5, 5));
        }
        break;
    }
    case 3: {
        // An inverter: a body with a keypad and a fan grille.
        p.setBrush(QColor(236, 238, 240));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
        p.setBrush(QColor(30, 34, 40));
        p.drawRect(QRectF(r.left() + 9, r.top() + 8, r.width() - 18, 12));
        p.setBrush(QColor(0, 153, 169));
        p.drawEllipse(QRectF(r.center().x() - 7, r.top() + 26, 14, 14));
        p.setPen(QPen(QColor(120, 124, 130), 1));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(r.left() + 10, r.bottom() - 20 + i * 4), QPointF(r.right() - 10, r.bottom() - 20 + i * 4));
        break;
    }
    default: {
        // A device without description: a dashed outline with a question mark.
        p.setBrush(QColor(245, 245, 245));
        p.setPen(QPen(QColor(130, 130, 130), 1, Qt::DashLine));
        p.drawRect(r.adjusted(1, 1, -1, -1));
        p.setPen(QColor(130, 130, 130));
        QFont f = p.font();
        f.setPixelSize(26);
        f.setBold(true);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
    p.restore();
}

void g_PaintCanopenNetwork(QPainter& p, const tagCanopenLayout& l, const std::vector<tagCanopenPictureDevice>& devices,
                           int selection)
{
    p.fillRect(QRect(QPoint(0, 0), l.canvas), Qt::white);
    const QPen thin(kBusColour, 2), thick(kBusColour, 3);
    const QFontMetrics fm = p.fontMetrics();
    // Stops at the shorter of the two lists, so a layout older than the device list is not read
    // past its end.
    for (size_t d = 0; d < devices.size() && d < l.centres.size(); ++d) {
        const tagCanopenPictureDevice& dev = devices[d];
        const QSize pic = g_CanopenPictureSize(dev.nPicture);
        const QPoint c = l.centres[d];
        const int bw = pic.width(), bh = pic.height();
        const int tw = fm.horizontalAdvance(dev.strName);
        // The selection is a device number, hence the + 1; 0 matches no device. The rectangle is
        // filled before the picture and labels, which would otherwise disappear under it.
        if (int(d) + 1 == selection) {
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(kSelectionBrush);
            p.drawRect(l.rects[d]);
            p.setBrush(Qt::NoBrush);
        }
        g_DrawCanopenPicture(p, dev.nPicture, QPoint(c.x() - bw / 2, c.y() - bh / 2));
        p.setPen(Qt::black);
        // Texts are placed by their top-left corner.
        const auto text = [&](int x, int y, const QString& s) { p.drawText(QPoint(x, y + fm.ascent()), s); };
        // The name goes on the side away from the bus, above the master but below a slave, and the
        // node id on the other side.
        if (d == 0) {
            text(100 - bw / 2, 100 + bh / 2, QString::number(dev.nNodeId));
            text(100 - tw / 2, 100 - bh / 2 - 16, dev.strName);
        } else {
            text(c.x() - bw / 2 - 6, c.y() - bh / 2 - 20, QString::number(dev.nNodeId));
            text(c.x() - tw / 2, c.y() + bh / 2, dev.strName);
        }
        p.setPen(thin);
        p.drawLine(l.drops[d]);
    }
    // The bus is painted last so that it covers the ends of the thinner drop lines.
    p.setPen(thick);
    for (const QLine& line : l.bus)
        p.drawLine(line);
}
