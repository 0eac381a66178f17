#pragma once
// How the axis pages read and show numbers: an edit's text is read as far as it makes a number
// (a text that does not start with one reads 0), decimals are shown with two places.
#include <QString>
#include <cstdint>
#include <optional>

namespace axisnum {
// The number at the start of the text; 0 when there is none.
double Real(const QString& text);
// The whole text as a decimal number (sign, digits, one point); nothing for an empty or partly
// typed text ("", "-", ".") or anything else, which the record must not take as 0.
std::optional<double> Number(const QString& text);
// That number into a float field; false, and nothing stored, for no number or one beyond a float.
bool StoreFloat(const QString& text, float& field);
// The decimal integer at the start of the text; 0 when there is none (saturated to 64 bits).
long long Integer(const QString& text);
QString Fixed2(double v);   // "%.02f"
QString Plain(double v);    // "%f"
// Accepts 0 ≤ lo ≤ v ≤ hi; otherwise tells the user 62828 with lo and hi behind the field's label
// and returns false.
bool CheckRange(long long v, int lo, int hi, const QString& label);
// An edit's integer into a 16-bit field when lo ≤ v ≤ hi: 1 stored, 0 an empty text (nothing
// done), -1 refused after telling the user which field takes what.
int StoreInRange(const QString& text, int lo, int hi, std::uint16_t& field, const QString& label);
}  // namespace axisnum
