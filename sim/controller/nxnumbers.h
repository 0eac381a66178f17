#pragma once
// Whole numbers of nxsim's options and standard-input commands: read in 64 bits and refused
// outside their range at parse, so that no later sum or product of them can overflow.
#include <QString>
#include <functional>
#include <optional>

class QCommandLineParser;

// The number a text holds (decimal), when it lies within min..max.
std::optional<qint64> g_NxNumber(const QString& text, qint64 min, qint64 max);

// The value of a numeric option, within min..max; otherwise "bad --<name> value <text> (min to
// max <unit>)" is said and nothing is returned.
std::optional<qint64> g_NxNumberOption(const QCommandLineParser& parser, const QString& name, qint64 min, qint64 max,
                                       const QString& unit, const std::function<void(const QString&)>& say);

// The words of a refusal: "min to max unit".
QString g_NxRangeText(qint64 min, qint64 max, const QString& unit);
