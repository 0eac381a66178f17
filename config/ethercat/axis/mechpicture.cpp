/*
 * Paints an axis's mechanics from fixed coordinates in a 320 x 150 area, and provides the widget
 * that shows such paintings. DrawMechanism prepares the background, frame, title and font, then
 * calls DrawDrive for the motor side and either DrawLeadScrew or DrawDisc for the load. The halves
 * meet at x 120, where the gearbox ends and the screw or disc shaft begins, so moving one means
 * moving the other. CDrawnPicture knows nothing of mechanics: it stores a function and runs it for
 * the screen in paintEvent or for an image in Render.
 */
#include "config/ethercat/axis/mechpicture.h"
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace mechpic {

namespace {
// kMark is kept for dimensions, motion arrows and rim marks, so that these stand out from the
// machine parts in the other colours.
const QColor kInk(60, 60, 60), kMetal(196, 200, 206), kMotor(150, 166, 184), kGear(214, 202, 168), kLoad(122, 162, 208),
    kMark(200, 60, 40);

// The two texts are decoded differently: the Chinese one must be UTF-8, the English one must stay
// within Latin-1.
QString Tr(bool chinese, const char* zh, const char* en) { return chinese ? QString::fromUtf8(zh) : QString::fromLatin1(en); }

// A dimension between two x positions at height y, its text under it.
void Dimension(QPainter& p, double x0, double x1, double y, const QString& text)
{
    p.setPen(QPen(kMark, 1));
    p.drawLine(QPointF(x0, y - 4), QPointF(x0, y + 4));
    p.drawLine(QPointF(x1, y - 4), QPointF(x1, y + 4));
    p.drawLine(QPointF(x0, y), QPointF(x1, y));
    // dir points from each end towards the middle, so both arrowheads open inwards and their tips
    // touch the end marks.
    for (const auto& [tip, dir] : {std::pair{x0, 1.0}, std::pair{x1, -1.0}})
        p.drawPolyline(QPolygonF({QPointF(tip + 4 * dir, y - 3), QPointF(tip, y), QPointF(tip + 4 * dir, y + 3)}));
    const double mid = (x0 + x1) / 2;
    p.drawText(QRectF(mid - 80, y + 3, 160, 14), Qt::AlignCenter, text);
}

// Motor with its encoder, the coupling and the gearbox, the output shaft ending at x 120.
void DrawDrive(QPainter& p, ELabels labels, bool chinese)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kMotor.darker(125));
    p.drawRect(QRectF(10, 68, 10, 28));   // encoder
    p.setBrush(kMotor);
    p.drawRoundedRect(QRectF(20, 62, 56, 40), 3, 3);
    for (int k = 1; k < 5; ++k)   // cooling fins
        p.drawLine(QPointF(20 + 11 * k, 64), QPointF(20 + 11 * k, 100));
    p.setBrush(kMetal);
    p.drawRect(QRectF(76, 78, 10, 8));    // shaft
    p.setBrush(kGear);
    p.drawRect(QRectF(86, 64, 34, 36));   // gearbox
    // Without a brush the two gear wheels are outlines on the gearbox, not filled discs.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(97, 89), 6, 6);
    p.drawEllipse(QPointF(108, 77), 9, 9);
    p.setPen(kInk);
    p.drawText(QRectF(0, 104, 86, 14), Qt::AlignCenter, Tr(chinese, "电机/编码器", "Motor/encoder"));
    p.drawText(QRectF(0, 118, 86, 14), Qt::AlignCenter,
               labels == emUnitConversion ? Tr(chinese, "每圈脉冲数", "pulses/turn") : Tr(chinese, "每转脉冲数", "pulses/rev"));
    p.drawText(QRectF(76, 104, 56, 14), Qt::AlignCenter, Tr(chinese, "齿轮比", "Gear"));
    p.drawText(QRectF(76, 118, 56, 14), Qt::AlignCenter,
               labels == emUnitConversion ? Tr(chinese, "分子:分母", "num:den") : QStringLiteral("N:M"));
}

void DrawLeadScrew(QPainter& p, ELabels labels, bool chinese)
{
    // Bearing blocks and the screw with its thread.
    p.setPen(QPen(kInk, 1));
    p.setBrush(kMetal.darker(110));
    p.drawRect(QRectF(122, 70, 8, 24));
    p.drawRect(QRectF(300, 70, 8, 24));
    p.setBrush(kMetal);
    p.drawRect(QRectF(120, 77, 188, 10));
    const double pitch = 16, first = 134;
    // The strokes start at 134, 150 and so on up to 278; the next, at 294, would end at 300 and
    // run into the right bearing block.
    for (double x = first; x + 6 < 298; x += pitch)
        p.drawLine(QPointF(x, 77), QPointF(x + 6, 87));
    // The table on its nut, and the rail it runs on.
    p.drawLine(QPointF(130, 104), QPointF(300, 104));
    p.setBrush(kLoad);
    // Painted after the screw and its thread, so the nut hides the part of the screw that runs
    // through it.
    p.drawRect(QRectF(180, 50, 72, 24));
    p.drawRect(QRectF(198, 74, 36, 16));
    p.setPen(kInk);
    p.drawText(QRectF(180, 50, 72, 24), Qt::AlignCenter, Tr(chinese, "工作台", "Table"));
    // It moves both ways.
    p.setPen(QPen(kMark, 1.5));
    p.drawLine(QPointF(190, 42), QPointF(242, 42));
    p.drawPolyline(QPolygonF({QPointF(195, 38), QPointF(190, 42), QPointF(195, 46)}));
    p.drawPolyline(QPolygonF({QPointF(237, 38), QPointF(242, 42), QPointF(237, 46)}));
    // One turn of the screw moves the table by one lead, the distance of two thread crests.
    const double x0 = first + 8 * pitch + 3, x1 = x0 + pitch;
    Dimension(p, x0, x1, 112,
              labels == emUnitConversion ? Tr(chinese, "一圈的移动量", "travel/turn") : Tr(chinese, "导程", "Lead"));
}

void DrawDisc(QPainter& p, ELabels labels, bool chinese, bool byCircumference)
{
    const QPointF c(242, 84);
    const double rx = 54, ry = 18, h = 10;
    p.setPen(QPen(kInk, 1));
    p.setBrush(kMetal);
    p.drawRect(QRectF(120, 80, 70, 6));   // shaft to the disc
    // The disc as a short cylinder seen from above the axis.
    QPainterPath side;
    // The outline goes down the left edge, along the front of the lower ellipse, up the right edge
    // and back along the front of the upper one. The negative sweep of the last arc makes it
    // return through the front, leaving just the visible wall.
    side.moveTo(c.x() - rx, c.y());
    side.lineTo(c.x() - rx, c.y() + h);
    side.arcTo(QRectF(c.x() - rx, c.y() + h - ry, 2 * rx, 2 * ry), 180, 180);
    side.lineTo(c.x() + rx, c.y());
    side.arcTo(QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry), 0, -180);
    p.setBrush(kLoad.darker(115));
    p.drawPath(side);
    p.setBrush(kLoad);
    // The top face comes after the wall and covers its upper edge.
    p.drawEllipse(c, rx, ry);
    p.setBrush(kMetal);
    p.drawEllipse(c, 6, 2.5);
    // A mark on the rim and the turn it makes.
    p.setBrush(kMark);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(c.x() + rx * std::cos(0.5), c.y() + ry * std::sin(0.5)), 3, 3);
    p.setPen(QPen(kMark, 1.5));
    p.setBrush(Qt::NoBrush);
    const QRectF turn(c.x() - rx - 8, c.y() - ry - 14, 2 * rx + 16, 2 * ry + 8);
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock, so this runs
    // from 30 to 150 degrees over the back of the disc.
    p.drawArc(turn, 30 * 16, 120 * 16);
    // The arrowhead at the arc's end, along the way it turns.
    const double a = 150 * M_PI / 180, A = turn.width() / 2, B = turn.height() / 2;
    const QPointF tip(turn.center().x() + A * std::cos(a), turn.center().y() - B * std::sin(a));
    // (dx, dy) is the tangent at 150 degrees in the direction of growing angle, with y counted
    // downwards as on the screen. The arrowhead's two sides leave the tip against that direction,
    // 0.45 radians to either side. If the arc's span changes, the angle a must change with it.
    const double dx = -A * std::sin(a), dy = -B * std::cos(a), len = std::hypot(dx, dy);
    const double back = std::atan2(-dy / len, -dx / len);
    p.drawPolyline(QPolygonF({tip + 7 * QPointF(std::cos(back + 0.45), std::sin(back + 0.45)), tip,
                              tip + 7 * QPointF(std::cos(back - 0.45), std::sin(back - 0.45))}));
    // The unit conversion labels name the travel of one turn whatever byCircumference says; the
    // flag matters only for the mechanics labels.
    if (labels == emMechanics && !byCircumference) {
        Dimension(p, c.x() - rx, c.x() + rx, 118, Tr(chinese, "直径", "Diameter"));
        return;
    }
    // The rim: one turn moves the load by the circumference.
    p.setPen(QPen(kMark, 2));
    p.drawArc(QRectF(c.x() - rx, c.y() + h - ry, 2 * rx, 2 * ry), 180 * 16, 180 * 16);
    p.drawText(QRectF(c.x() - 90, c.y() + h + ry + 4, 180, 14), Qt::AlignCenter,
               labels == emUnitConversion ? Tr(chinese, "一圈的移动量 = 周长", "travel/turn = circumference")
                                          : Tr(chinese, "周长", "Circumference"));
}
}  // namespace

void DrawMechanism(QPainter& p, EMechanism mechanism, ELabels labels, bool chinese, bool byCircumference)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, kWidth, kHeight), Qt::white);
    p.setPen(QColor(160, 160, 160));
    // The caller's painter may carry a brush, which drawRect would use to fill the frame.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, 0, kWidth - 1, kHeight - 1));
    QFont f = p.font();
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(kInk);
    p.drawText(QRect(8, 4, kWidth - 16, 16), Qt::AlignLeft,
               mechanism == emLeadScrew ? Tr(chinese, "丝杠", "Lead screw") : Tr(chinese, "圆盘", "Disc"));
    DrawDrive(p, labels, chinese);
    if (mechanism == emLeadScrew)
        DrawLeadScrew(p, labels, chinese);
    else
        DrawDisc(p, labels, chinese, byCircumference);
    p.restore();
}

}  // namespace mechpic

CDrawnPicture::CDrawnPicture(int width, int height, QWidget* parent) : QWidget(parent)
{
    setFixedSize(width, height);
}

void CDrawnPicture::SetPainter(Painter painter)
{
    // The function is kept and called again at each repaint, so whatever it captures by reference
    // must outlive this widget or the next SetPainter call. An empty function brings back the
    // plain grey area.
    m_painter = std::move(painter);
    update();
}

QImage CDrawnPicture::Render(qreal scale) const
{
    // The image gets scale times as many pixels, while the device pixel ratio keeps the painter's
    // coordinates as on the widget. A 320 x 150 picture at scale 2 gives 640 x 300 pixels with
    // finer lines, not a drawing in one corner.
    QImage img(QSize(int(width() * scale), int(height() * scale)), QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    // A new QImage has undefined pixels, and without a painter nothing else would set them.
    img.fill(Qt::white);
    if (m_painter) {
        QPainter p(&img);
        m_painter(p);
    }
    return img;
}

void CDrawnPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_painter)
        m_painter(p);
    else
        p.fillRect(rect(), QColor(240, 240, 240));
}
