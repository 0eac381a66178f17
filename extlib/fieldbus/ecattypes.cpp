/*
 * Translates between type names and basic type codes through one table that is searched from the
 * top in both directions. Several spellings share a code, so going from name to code and back
 * yields the first name listed, not the one put in. TypeCode folds its input to the table's form,
 * upper case without separators, and new entries must be written that way to be found.
 */
#include "extlib/fieldbus/ecattypes.h"

#include <utility>

namespace {
// The description format's names first: TypeName gives the first name of a code.
constexpr std::pair<const char*, int> kTypeNames[] = {
    {"BOOL", 0x01},      {"SINT", 0x02},      {"INT", 0x03},       {"DINT", 0x04},      {"USINT", 0x05},
    {"UINT", 0x06},      {"UDINT", 0x07},     {"REAL", 0x08},      {"INT24", 0x10},     {"LREAL", 0x11},
    {"INT40", 0x12},     {"INT48", 0x13},     {"INT56", 0x14},     {"LINT", 0x15},      {"UINT24", 0x16},
    {"UINT40", 0x18},    {"UINT48", 0x19},    {"UINT56", 0x1A},    {"ULINT", 0x1B},
    // The same types as other tools and files spell them.
    {"BIT", 0x01},       {"BIT1", 0x01},      {"BOOLEAN", 0x01},   {"BYTE", 0x05},      {"WORD", 0x06},
    {"DWORD", 0x07},     {"LWORD", 0x1B},     {"INT8", 0x02},      {"INT16", 0x03},     {"INT32", 0x04},
    {"INT64", 0x15},     {"UINT8", 0x05},     {"UINT16", 0x06},    {"UINT32", 0x07},    {"UINT64", 0x1B},
    {"INTEGER8", 0x02},  {"INTEGER16", 0x03}, {"INTEGER24", 0x10}, {"INTEGER32", 0x04}, {"INTEGER40", 0x12},
    {"INTEGER48", 0x13}, {"INTEGER56", 0x14}, {"INTEGER64", 0x15}, {"UNSIGNED8", 0x05}, {"UNSIGNED16", 0x06},
    {"UNSIGNED24", 0x16}, {"UNSIGNED32", 0x07}, {"UNSIGNED40", 0x18}, {"UNSIGNED48", 0x19}, {"UNSIGNED56", 0x1A},
    {"UNSIGNED64", 0x1B}, {"REAL32", 0x08},   {"FLOAT", 0x08},     {"FLOAT32", 0x08},   {"REAL64", 0x11},
    {"FLOAT64", 0x11},   {"DOUBLE", 0x11},
};
}  // namespace

int ecat::TypeCode(QStringView name)
{
    // Longer than any name above: no match, and nothing is copied.
    if (name.size() > 32)
        return 0;
    // "Integer 64" folds to "INTEGER64" and gives 0x15, for which TypeName answers "LINT".
    QString key;
    for (QChar c : name)
        if (c != u' ' && c != u'_' && c != u'\t')
            key += c.toUpper();
    if (key.isEmpty())
        return 0;
    // The whole folded name must match, so a text such as "STRING(8)" falls through to 0.
    for (const auto& [text, code] : kTypeNames)
        if (key == QLatin1String(text))
            return code;
    return 0;
}

QString ecat::TypeName(int code)
{
    // No entry has code 0, so TypeCode's answer for an unknown name gives an empty text here.
    for (const auto& [text, c] : kTypeNames)
        if (c == code)
            return QString::fromLatin1(text);
    return {};
}
