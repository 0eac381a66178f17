#pragma once
// Numbers in texts read the way the C run time's atoi reads them, which the formats of the
// controller's programs and dialogs rely on.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// Leading blanks, an optional sign and the digits that follow; 0 without digits, text after the
// digits ignored. Values beyond ±2^40 stop there (no overflow).
qint64 g_LeadingInteger(QStringView text);

// A text of ASCII digits only (blanks around them allowed, at most 19 digits) read into out (0
// when the text is no such number, the number itself when it is out of range); true for a number
// within [min, max].
bool g_ReadDigits(const QString& text, std::uint64_t min, std::uint64_t max, std::uint64_t& out);
// What an edit refused by g_ReadDigits tells the user, in the user's language.
QString g_DigitsRangeMessage(std::uint64_t min, std::uint64_t max);

// The number a whole text writes (blanks around it allowed): an optional sign, digits with an
// optional point and exponent, finite. Anything else, "2x" or "100abc" too, is no number: an
// edit stores what was typed or refuses it, never the number its text happens to begin with.
std::optional<double> g_ReadNumber(QStringView text);
// The same for a whole decimal integer (an optional sign, digits only) within qint64.
std::optional<qint64> g_ReadInteger(QStringView text);
