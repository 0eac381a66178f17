/*
 * Turns the text of the edits into numbers and back. Real and Integer take the number a text
 * starts with and fall back to 0, while Number demands that the whole text is one. The storing
 * functions build on these and write their field only after the check has passed; a range refusal
 * shows a message, a refused float does not.
 */
#include "config/ethercat/axis/axisnumbers.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace axisnum {

// Read in the C locale whatever the user's is: the record holds the number the text shows.
double Real(const QString& text)
{
    // Anchored at the start only, so "12.5mm" reads 12.5 and "abc" reads 0.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    const double v = m.hasMatch() ? m.captured(0).toDouble() : 0.0;
    return std::isfinite(v) ? v : 0.0;   // "1e999" must not put infinity into the record
}

std::optional<double> Number(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    const double v = t.toDouble();
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

bool StoreFloat(const QString& text, float& field)
{
    const std::optional<double> v = Number(text);
    // Compared as a double before the cast, because converting a value beyond the float range is
    // undefined.
    if (!v || std::abs(*v) > double(std::numeric_limits<float>::max()))
        return false;
    field = float(*v);
    return true;
}

long long Integer(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d+"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return 0;
    // The pattern has already ensured digits, so a failed conversion means overflow, and the sign
    // picks the end to saturate to.
    bool ok = false;
    const long long v = m.captured(0).toLongLong(&ok);
    if (ok)
        return v;
    return m.captured(0).startsWith(u'-') ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
}

QString Fixed2(double v) { return QString::number(v, 'f', 2); }
QString Plain(double v) { return QString::number(v, 'f', 6); }

bool CheckRange(long long v, int lo, int hi, const QString& label)
{
    if (v >= lo && v <= hi)
        return true;
    AfxMessageBox(g_FieldMessage(label, g_FormatString(62828, {QString::number(lo), QString::number(hi)})), MB_OK | MB_ICONEXCLAMATION,
                  62828);
    return false;
}

int StoreInRange(const QString& text, int lo, int hi, std::uint16_t& field, const QString& label)
{
    if (text.trimmed().isEmpty())
        return 0;
    const long long v = Integer(text);
    if (!CheckRange(v, lo, hi, label))
        return -1;
    field = std::uint16_t(v);
    return 1;
}

}  // namespace axisnum
