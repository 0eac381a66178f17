/*
 * Turns text into numbers, leniently or strictly. g_LeadingInteger takes whatever digits begin the
 * text; the other readers check the whole trimmed text before Qt converts it.
 */
#include "platform/core/textnum.h"
#include "platform/core/strings.h"
#include <QRegularExpression>
#include <cmath>

qint64 g_LeadingInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    // The bound is tested before each digit is taken, so the last one can carry value to about ten
    // times 2^40, still far inside qint64.
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < (qint64(1) << 40))
        value = value * 10 + (text[i++].unicode() - u'0');
    return negative ? -value : value;
}

bool g_ReadDigits(const QString& text, std::uint64_t min, std::uint64_t max, std::uint64_t& out)
{
    const QString t = text.trimmed();
    // Nineteen digits reach at most 9999999999999999999, which fits 64 unsigned bits, so the
    // conversion below cannot overflow.
    bool ok = !t.isEmpty() && t.size() <= 19;
    for (QChar c : t)
        ok = ok && c.isDigit() && c.unicode() < 128;
    out = ok ? t.toULongLong(&ok) : 0;
    return ok && out >= min && out <= max;
}

QString g_DigitsRangeMessage(std::uint64_t min, std::uint64_t max)
{
    return dlgtext::T("请输入一个介于 %1 和 %2 之间的整数。").arg(min).arg(max);
}

std::optional<double> g_ReadNumber(QStringView text)
{
    // Read in the C locale whatever the user's is: "1,5" is no number here.
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QStringView t = text.trimmed();
    if (!re.match(t.toString()).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint64> g_ReadInteger(QStringView text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    const QStringView t = text.trimmed();
    if (!re.match(t.toString()).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // Digits beyond qint64 end here, as 9223372036854775808 does.
    if (!ok)
        return std::nullopt;
    return v;
}
