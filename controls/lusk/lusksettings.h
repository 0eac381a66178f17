#pragma once
// The control's stored settings, per user and shared by every instance and host: the zoom scale
// (times 100) and the start point of continuous trajectories. Read again at every paint, so a
// change made in one control shows in another at its next repaint.
#include <QPoint>
#include <QString>
#include <cstdint>

class CLuskSettings {
public:
    static QString Key();  // "Software\Pellum\Orvista\Settings"
    // A DWORD value read as a signed 32-bit number; false (value untouched) when it is missing or
    // stored with another type.
    static bool ReadSettingDword(const QString& name, std::int32_t& value);
    static void WriteSettingDword(const QString& name, std::int32_t value);

    // "ZoomScale" / 100; 1.0 when it is missing, 0 or negative (a zero scale would put every
    // point on the origin and make the visible range infinite).
    static double ZoomScale();
    // ("GraphStartX", "GraphStartY"), 0 for a missing value.
    static QPoint GraphStart();
};
