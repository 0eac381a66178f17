#pragma once
// The pictures of the homing methods, drawn by this program: the signals a method uses (limit
// switches, origin switch, Z pulses of a bus axis) along the travel, the first move and the
// home position. An installation may bring its own pictures in <config>/pic/CN and /pic/EN;
// otherwise the drawn ones are kept in the user's cache folder under the same names.
#include <QImage>
#include <QString>

class QPainter;

namespace axishome {
constexpr int kPictureWidth = 360, kPictureHeight = 150;
// Method number - 1 (as stored); method < 0 draws the empty picture ("Null.jpg").
void DrawPicture(QPainter& p, int method, bool localPulse, bool chinese);
// The picture file to show: the installation's, else the drawn one in the cache (drawn and saved
// there on first use); empty when neither can be had.
QString PictureFile(const QString& configFolder, const QString& cacheFolder, bool chinese, int method, bool localPulse);
}  // namespace axishome
