/*
 * Parses whole numbers within a range given by the caller, and words the refusal for command-line
 * options that fail it.
 */
#include "sim/controller/nxnumbers.h"
#include <QCommandLineParser>

std::optional<qint64> g_NxNumber(const QString& text, qint64 min, qint64 max)
{
    bool ok = false;
    // Empty text, stray characters and a value beyond 64 bits all leave ok false, so they are
    // refused like a number out of range.
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

QString g_NxRangeText(qint64 min, qint64 max, const QString& unit)
{
    const QString range = QStringLiteral("%1 to %2").arg(min).arg(max);
    return unit.isEmpty() ? range : range + u' ' + unit;
}

std::optional<qint64> g_NxNumberOption(const QCommandLineParser& parser, const QString& name, qint64 min, qint64 max,
                                       const QString& unit, const std::function<void(const QString&)>& say)
{
    const QString text = parser.value(name);
    const std::optional<qint64> v = g_NxNumber(text, min, max);
    // One arg call fills all three places in a single pass, so a "%1" typed by the user is shown
    // as it is.
    if (!v)
        say(QStringLiteral("bad --%1 value %2 (%3)").arg(name, text, g_NxRangeText(min, max, unit)));
    return v;
}
