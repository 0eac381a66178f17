/*
 * Turns a stored homing method into a small diagram and finds or creates the image file that shows
 * it. MotionOf reduces the method number to signal flags, a first direction and a home position;
 * DrawPicture paints these with whatever QPainter it is given. PictureFile puts a file lookup
 * around that painting: an installed picture wins, then a cached one, and only then is a new one
 * drawn and saved. Positions along the travel stay fractions from 0 to 1 until DrawPicture scales
 * them to pixels.
 */
#include "config/ethercat/axis/homingpicture.h"
#include "config/ethercat/axis/axishomingmodel.h"
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace axishome {

namespace {
// Which signals a method uses and how it moves (methods 1-35 of the drive profile).
struct Motion {
    bool negLimit = false, posLimit = false, origin = false, index = false;
    int firstDir = 0;     // -1 negative, +1 positive, 0 none
    double home = 0.5;    // where it ends, 0..1 along the travel
};

Motion MotionOf(int m)   // m: 1-35
{
    Motion mo;
    // Folding lets one set of rules serve both ranges: method 19 becomes base 3 and gets the same
    // switches, direction and home as method 3. The index flag below must test m itself, because
    // base no longer tells the two apart.
    const int base = m >= 17 && m <= 30 ? m - 16 : m;   // 17-30 are 1-14 without the Z pulse
    mo.index = (m >= 1 && m <= 14) || m == 33 || m == 34;
    // Method 35 keeps firstDir 0 and home 0.5, so DrawPicture draws no path and puts the home mark
    // in the middle.
    if (m == 35)
        return mo;
    if (m == 33 || m == 34) {
        mo.firstDir = m == 33 ? -1 : 1;
        mo.home = m == 33 ? 0.42 : 0.58;
        return mo;
    }
    mo.negLimit = base == 1 || (base >= 11 && base <= 14);
    mo.posLimit = base == 2 || (base >= 7 && base <= 10);
    mo.origin = base >= 3;
    const bool negativeFirst = base == 1 || base == 5 || base == 6 || (base >= 11 && base <= 14);
    mo.firstDir = negativeFirst ? -1 : 1;
    if (base == 1)
        mo.home = 0.16;
    else if (base == 2)
        mo.home = 0.84;
    else   // at the origin switch's lower or upper edge
        mo.home = (base == 3 || base == 5 || base == 8 || base == 10 || base == 11 || base == 13) ? 0.58 : 0.42;
    return mo;
}
}  // namespace

void DrawPicture(QPainter& p, int method, bool localPulse, bool chinese)
{
    const int W = kPictureWidth, H = kPictureHeight;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, W, H), Qt::white);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(QRect(0, 0, W - 1, H - 1));
    QFont f = p.font();
    f.setPixelSize(12);
    p.setFont(f);
    // Stored methods run from 0 to 34. Anything else gets only the frame and a text, and this
    // early exit needs its own restore to balance the save above.
    if (method < 0 || method > 34) {
        p.drawText(QRect(0, 0, W, H), Qt::AlignCenter, chinese ? QStringLiteral("无图示") : QStringLiteral("No picture"));
        p.restore();
        return;
    }
    const int m = method + 1;
    const Motion mo = MotionOf(m);
    const int left = 24, right = W - 24, baseY = H - 30;
    // Maps a travel fraction to a pixel: with a width of 360 the line runs from 24 to 336, so
    // X(0.5) is 180.
    auto X = [&](double t) { return left + t * (right - left); };
    p.setPen(Qt::black);
    p.drawText(QRect(8, 4, W - 16, 16), Qt::AlignLeft,
               chinese ? QStringLiteral("回零方式%1").arg(m) : QStringLiteral("Homing method %1").arg(m));
    // The travel with its ends.
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(QPointF(left, baseY), QPointF(right, baseY));
    p.setPen(Qt::black);
    p.drawText(QRectF(left - 20, baseY + 4, 40, 14), Qt::AlignCenter, QStringLiteral("-"));
    p.drawText(QRectF(right - 20, baseY + 4, 40, 14), Qt::AlignCenter, QStringLiteral("+"));
    const QColor signal(68, 138, 202);
    // Draws one signal as a step that is 10 pixels high between from and to and low elsewhere.
    // Each row lies 18 pixels above the one before, so the origin switch on row 1 clears a limit
    // switch on row 0.
    auto level = [&](double from, double to, int row, const QString& name) {
        const double y = baseY - 14 - row * 18;
        p.setPen(QPen(signal, 2));
        p.drawLine(QPointF(X(0), y), QPointF(X(from), y));
        p.drawLine(QPointF(X(from), y), QPointF(X(from), y - 10));
        p.drawLine(QPointF(X(from), y - 10), QPointF(X(to), y - 10));
        p.drawLine(QPointF(X(to), y - 10), QPointF(X(to), y));
        p.drawLine(QPointF(X(to), y), QPointF(X(1), y));
        p.setPen(Qt::darkGray);
        p.drawText(QRectF(X(0.5) - 60, y - 24, 120, 12), Qt::AlignCenter, name);
    };
    if (mo.negLimit)
        level(0.0, 0.1, 0, chinese ? QStringLiteral("负限位") : QStringLiteral("Negative limit"));
    if (mo.posLimit)
        level(0.9, 1.0, 0, chinese ? QStringLiteral("正限位") : QStringLiteral("Positive limit"));
    if (mo.origin)
        level(0.42, 0.58, 1, chinese ? QStringLiteral("原点开关") : QStringLiteral("Origin switch"));
    if (mo.index && !localPulse) {
        p.setPen(QPen(Qt::darkGray, 1));
        for (int k = 1; k < 12; ++k)
            p.drawLine(QPointF(X(k / 12.0 + 0.0) , baseY - 4), QPointF(X(k / 12.0), baseY + 4));
        p.drawText(QRectF(right - 30, baseY - 16, 30, 12), Qt::AlignRight, QStringLiteral("Z"));
    }
    // The first move from the start, and the home position.
    const double start = mo.firstDir < 0 ? 0.7 : 0.3;
    const double y = 42;
    if (mo.firstDir) {
        // The path overshoots home by 0.06 and then comes back to it one step lower. Method 1
        // starts at 0.7 with home at 0.16, so it turns at 0.10; method 3 starts at 0.3 with home
        // at 0.58 and turns at 0.64.
        const double turn = mo.firstDir < 0 ? std::min(start, mo.home) - 0.06 : std::max(start, mo.home) + 0.06;
        QPainterPath path(QPointF(X(start), y));
        path.lineTo(X(std::clamp(turn, 0.02, 0.98)), y);
        path.lineTo(X(std::clamp(turn, 0.02, 0.98)), y + 12);
        path.lineTo(X(mo.home), y + 12);
        p.setPen(QPen(QColor(200, 60, 40), 2));
        // drawPath also fills with the current brush, so without this the open path could be
        // painted as a solid shape.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setBrush(QColor(200, 60, 40));
        p.drawEllipse(QPointF(X(start), y), 3, 3);
    }
    p.setBrush(QColor(200, 60, 40));
    p.setPen(Qt::NoPen);
    const double hx = X(mo.firstDir ? mo.home : 0.5);
    p.drawPolygon(QPolygonF({QPointF(hx, baseY - 2), QPointF(hx - 6, baseY - 12), QPointF(hx + 6, baseY - 12)}));
    p.setPen(QColor(200, 60, 40));
    p.drawText(QRectF(hx - 40, baseY + 4, 80, 14), Qt::AlignCenter, chinese ? QStringLiteral("原点") : QStringLiteral("Home"));
    p.restore();
}

QString PictureFile(const QString& configFolder, const QString& cacheFolder, bool chinese, int method, bool localPulse)
{
    const QString name = PictureName(method, localPulse);
    const QString installed = PicturePath(configFolder, chinese, name);
    // Without a cache folder there is nowhere to keep a drawing, and the empty installed name is
    // returned as the failure result.
    if (!installed.isEmpty() || cacheFolder.isEmpty())
        return installed;
    const QString folder = cacheFolder + (chinese ? QStringLiteral("/pic/CN") : QStringLiteral("/pic/EN"));
    const QString file = folder + QLatin1Char('/') + name;
    // A cached file is used as it is and not redrawn, so a change to DrawPicture shows only after
    // the old file is gone.
    if (QFileInfo(file).isFile())
        return file;
    QImage img(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is saved. The image starts with
        // undefined pixels, which is fine because DrawPicture fills the whole area first.
        QPainter p(&img);
        DrawPicture(p, method, localPulse, chinese);
    }
    if (!QDir().mkpath(folder) || !img.save(file, "JPG", 92))
        return QString();
    return file;
}

}  // namespace axishome
