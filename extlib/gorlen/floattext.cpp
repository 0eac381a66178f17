#include "extlib/gorlen/floattext.h"
#include <algorithm>
#include <cmath>

QString g_fFormatFloat(const QString& text, int decimals)
{
    decimals = std::clamp(decimals, 0, 15);
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        v = 0;
    QString out = QString::number(v, 'f', decimals);
    // A small negative value rounds to a signed zero text.
    if (out.startsWith(QLatin1Char('-')) && out.toDouble() == 0)
        out.remove(0, 1);
    return out;
}
