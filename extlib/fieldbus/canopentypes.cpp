/*
 * Describes the object dictionary's basic types in one table and converts values between text and
 * the bits of a type. The lookups return table entries, and the other functions choose their rule
 * by the entry's form and bit length. ReadTypedValue turns typed text into right-aligned bits or a
 * node-id offset, TypedValueInput gives text that it accepts again, and TypedValueText gives the
 * padded form for display. Apart from the constant table there is no shared state, so calls may
 * come in any order.
 */
#include "extlib/fieldbus/canopentypes.h"
#include "extlib/fieldbus/edsfile.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {
using T = canopen::tagBasicType;
// Node ids a node-id form may be added to.
constexpr int kMaxNodeIdForValues = 127;
// The codes have gaps, 0x0E and 0x17 among them, and the lookups scan the table, so a code must
// not be used as an index. A length of 0 means that the value's text decides.
constexpr T kBasicTypes[] = {
    {0x01, "Boolean", 1, T::emUnsigned},          {0x02, "Integer 8", 8, T::emSigned},
    {0x03, "Integer 16", 16, T::emSigned},        {0x04, "Integer 32", 32, T::emSigned},
    {0x05, "Unsigned 8", 8, T::emUnsigned},       {0x06, "Unsigned 16", 16, T::emUnsigned},
    {0x07, "Unsigned 32", 32, T::emUnsigned},     {0x08, "Real 32", 32, T::emReal},
    {0x09, "Visible String", 0, T::emVisible},    {0x0A, "Octet String", 0, T::emOctets},
    {0x0B, "Unicode String", 0, T::emUnicode},    {0x0C, "Time of Day", 48, T::emUnsigned},
    {0x0D, "Time Difference", 48, T::emUnsigned}, {0x0F, "Domain", 0, T::emDomain},
    {0x10, "Integer 24", 24, T::emSigned},        {0x11, "Real 64", 64, T::emReal},
    {0x12, "Integer 40", 40, T::emSigned},        {0x13, "Integer 48", 48, T::emSigned},
    {0x14, "Integer 56", 56, T::emSigned},        {0x15, "Integer 64", 64, T::emSigned},
    {0x16, "Unsigned 24", 24, T::emUnsigned},     {0x18, "Unsigned 40", 40, T::emUnsigned},
    {0x19, "Unsigned 48", 48, T::emUnsigned},     {0x1A, "Unsigned 56", 56, T::emUnsigned},
    {0x1B, "Unsigned 64", 64, T::emUnsigned},
};
}  // namespace

// The result points into the constant table: it stays valid for the whole run and is not the
// caller's to free.
const canopen::tagBasicType* canopen::FindBasicType(int code)
{
    for (const T& t : kBasicTypes)
        if (t.nCode == code)
            return &t;
    return nullptr;
}

// The match is exact, including case and spaces: "Integer 8" is found, "integer 8" is not.
const canopen::tagBasicType* canopen::FindBasicType(QStringView name)
{
    for (const T& t : kBasicTypes)
        if (name == QLatin1String(t.name))
            return &t;
    return nullptr;
}

int canopen::BasicTypeBits(int code, QStringView text)
{
    const T* t = FindBasicType(code);
    if (!t)
        return 0;
    switch (t->form) {
    // The text is measured as given, blanks included: "abc" is 24 bits here and would be 48 as a
    // Unicode string.
    case T::emVisible: return int(text.size()) * 8;
    case T::emUnicode: return int(text.size()) * 16;
    // Octets are written as hexadecimal digits, two a byte.
    case T::emOctets: return int(text.trimmed().size() / 2) * 8;
    // Fixed types ignore the text. A domain also ends here and gives 0.
    default: return t->nBits;
    }
}

QString canopen::DefaultValueText(int code, QStringView text)
{
    const T* t = FindBasicType(code);
    const eds::tagNumber n = eds::ReadNumber(text);
    if (!t)
        return QStringLiteral("0x") + QString::number(n.bNodeId ? 0u : std::uint32_t(n.value), 16).toUpper();
    // A value that depends on the node id is shown as the file writes it.
    if ((t->form != T::emUnsigned && t->form != T::emSigned) || n.bNodeId)
        return text.trimmed().toString();
    const std::uint64_t v = n.value;
    // Two digits for each started byte: 1 bit gives 2 digits, 16 bits give 4, 24 give 6.
    const int digits = std::max(2, (t->nBits + 7) / 8 * 2);
    // Shifting a 64-bit number by 64 is undefined in C++, hence the separate case for the full
    // width.
    const std::uint64_t mask = t->nBits >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << t->nBits) - 1;
    // The mask cuts a sign-extended negative down to the type, so -1 in an Integer 8 reads 0xFF.
    // Only the digits are put in upper case; the prefix is added outside that call.
    return QStringLiteral("0x") + QStringLiteral("%1").arg(v & mask, digits, 16, QLatin1Char('0')).toUpper();
}

namespace {
// Accepts null, so callers can pass a lookup's result straight in and test for an unknown type and
// an unsuitable one together.
bool IsNumeric(const T* t)
{
    return t && (t->form == T::emUnsigned || t->form == T::emSigned || t->form == T::emReal) && t->nBits > 0 &&
           (t->nBits <= 64);
}

// Digits of that base over the whole of s; false without digits or on any other character.
// Past 64 bits `overflow` is set.
bool WholeDigits(QStringView s, int base, std::uint64_t& v, bool& overflow)
{
    v = 0;
    overflow = false;
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // 99 lies above both bases in use, so any other character fails the next test, as does a
        // letter in a decimal number, where "a" counts 10.
        const int d = u >= u'0' && u <= u'9' ? u - u'0' : u >= u'a' && u <= u'f' ? u - u'a' + 10 : u >= u'A' && u <= u'F' ? u - u'A' + 10 : 99;
        if (d >= base)
            return false;
        // Tested before multiplying, since the product itself would wrap. With 1844674407370955161
        // so far, a further 5 just fits in 64 bits and a 6 does not. The loop goes on after an
        // overflow so that a bad character further along still makes the text malformed, not
        // merely too large.
        if (v > (~std::uint64_t(0) - std::uint64_t(d)) / std::uint64_t(base))
            overflow = true;
        v = v * std::uint64_t(base) + std::uint64_t(d);
    }
    return true;
}

// Sign and magnitude stay apart because the limits differ by type and by notation; the caller
// applies them.
struct tagWhole {
    std::uint64_t magnitude = 0;
    bool negative = false;
    bool hex = false;
    bool overflow = false;
};

// "0x1F", "31", "-1", "+5" with nothing else around them.
bool WholeNumber(QStringView s, tagWhole& out)
{
    s = s.trimmed();
    out = {};
    if (!s.isEmpty() && (s[0] == u'-' || s[0] == u'+')) {
        out.negative = s[0] == u'-';
        s = s.sliced(1).trimmed();
    }
    // A bare "0x" is too short for this branch and fails as a decimal number at the "x".
    if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        out.hex = true;
        return WholeDigits(s.sliced(2), 16, out.magnitude, out.overflow);
    }
    return WholeDigits(s, 10, out.magnitude, out.overflow);
}

// "$NODEID", "$NODEID+n", "n+$NODEID": the text of n (empty for the marker alone); nothing when the
// text has no marker.
std::optional<QStringView> NodeIdForm(QStringView s)
{
    // A marker with anything but a plus beside it yields "?", which WholeNumber rejects, so
    // "$NODEID-1" ends up malformed instead of passing as a text without a marker. "$NODEID+0x180"
    // yields "0x180". The views point into the caller's text or a literal, so they must not
    // outlive that text.
    constexpr QStringView marker = u"$NODEID";
    s = s.trimmed();
    if (s.startsWith(marker, Qt::CaseInsensitive)) {
        QStringView rest = s.sliced(marker.size()).trimmed();
        if (rest.isEmpty())
            return rest;
        if (rest[0] != u'+')
            return QStringView(u"?");
        return rest.sliced(1).trimmed();
    }
    if (s.endsWith(marker, Qt::CaseInsensitive)) {
        QStringView rest = s.chopped(marker.size()).trimmed();
        if (!rest.endsWith(u'+'))
            return QStringView(u"?");
        return rest.chopped(1).trimmed();
    }
    return std::nullopt;
}

std::uint64_t Mask(int bits)
{
    return bits >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
}

// Without a format or precision, to_chars gives the shortest text that reads back to the same
// value, with a point in any locale. The type matters: the float 0.1 gives "0.1", but widened to
// double first it would give 0.10000000149011612.
template <typename F>
QString Shortest(F value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}
}  // namespace

int canopen::ValueBits(int code)
{
    const T* t = FindBasicType(code);
    // Rounds up to whole bytes: a Boolean of 1 bit travels as 8.
    return IsNumeric(t) ? (t->nBits + 7) / 8 * 8 : 0;
}

// Sorts out the type and empty text first, then reals, then the node-id form, then whole numbers.
// The output is assigned only on the paths that return valueOk, so a refused text leaves the
// caller's value alone.
canopen::ValueCheck canopen::ReadTypedValue(int code, QStringView text, tagTypedValue& out)
{
    const T* t = FindBasicType(code);
    if (!IsNumeric(t))
        return valueUnsupported;
    if (text.trimmed().isEmpty())
        return valueEmpty;
    const int bits = t->nBits;
    tagWhole n;
    if (t->form == T::emReal) {
        // The bits themselves in hexadecimal, as object lists write them, or a decimal real.
        if (WholeNumber(text, n) && n.hex && !n.negative) {
            // Hexadecimal is taken as the bit pattern, not as a number: 0x3F800000 in a Real 32 is
            // 1.0.
            if (n.overflow || n.magnitude > Mask(bits))
                return valueOutOfRange;
            out = {n.magnitude, false};
            return valueOk;
        }
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (!ok)
            return valueMalformed;
        // The float limit is tested while the value is still a double, because converting one
        // outside the float range is undefined. 1e39 is refused for a Real 32 and accepted for a
        // Real 64.
        if (!std::isfinite(d) || (bits == 32 && std::fabs(d) > double(std::numeric_limits<float>::max())))
            return valueOutOfRange;
        if (bits == 32)
            out = {std::bit_cast<std::uint32_t>(float(d)), false};
        else
            out = {std::bit_cast<std::uint64_t>(d), false};
        return valueOk;
    }
    const std::uint64_t mask = Mask(bits);
    if (const std::optional<QStringView> offset = NodeIdForm(text)) {
        if (offset->isEmpty()) {
            out = {0, true};
            return valueOk;
        }
        if (!WholeNumber(*offset, n) || n.negative)
            return valueMalformed;
        // The highest node id must still fit.
        if (n.overflow || n.magnitude > mask - std::uint64_t(kMaxNodeIdForValues))
            return valueOutOfRange;
        // For an Unsigned 8 the limit is 255 - 127 = 128: "$NODEID+128" is accepted, "$NODEID+129"
        // is not.
        out = {n.magnitude, true};
        return valueOk;
    }
    if (!WholeNumber(text, n))
        return valueMalformed;
    if (n.overflow)
        return valueOutOfRange;
    const std::uint64_t half = bits >= 64 ? std::uint64_t(1) << 63 : std::uint64_t(1) << (bits - 1);
    // Unsigned types take negatives too. For 8 bits, -1 becomes 0xFF and -128 becomes 0x80, while
    // -129 is out of range.
    if (n.negative) {
        if (n.magnitude > half)
            return valueOutOfRange;
        out = {(0 - n.magnitude) & mask, false};
        return valueOk;
    }
    // In a signed type, hexadecimal may use every bit and decimal may not: an Integer 8 takes 0xFF
    // as the pattern of -1 but refuses 200.
    const bool signedDecimal = t->form == T::emSigned && !n.hex;
    if (n.magnitude > (signedDecimal ? half - 1 : mask))
        return valueOutOfRange;
    out = {n.magnitude, false};
    return valueOk;
}

QString canopen::TypedValueRange(int code)
{
    const T* t = FindBasicType(code);
    if (!IsNumeric(t))
        return {};
    if (t->form == T::emReal)
        return t->nBits == 32 ? Shortest(-std::numeric_limits<float>::max()) + QStringLiteral("..") + Shortest(std::numeric_limits<float>::max())
                              : Shortest(-std::numeric_limits<double>::max()) + QStringLiteral("..") + Shortest(std::numeric_limits<double>::max());
    const int bits = t->nBits;
    const std::uint64_t half = bits >= 64 ? std::uint64_t(1) << 63 : std::uint64_t(1) << (bits - 1);
    // The minus sign is literal text before an unsigned number, since 9223372036854775808, the
    // lower limit of 64 bits, has no positive signed counterpart.
    if (t->form == T::emSigned)
        return QStringLiteral("-%1..%2").arg(half).arg(half - 1);
    return QStringLiteral("0..%1").arg(Mask(bits));
}

QString canopen::TypedValueText(int code, int bits, std::uint64_t value)
{
    const T* t = FindBasicType(code);
    // A real is decoded only if the stored length is that of the type; otherwise the value falls
    // through to hexadecimal.
    if (t && t->form == T::emReal && bits == t->nBits)
        return bits == 32 ? Shortest(std::bit_cast<float>(std::uint32_t(value))) : Shortest(std::bit_cast<double>(value));
    if (bits <= 0 || bits > 64 || bits % 8 != 0)
        return {};
    // Four bits a digit: 0x1F stored in 16 bits reads 0x001F.
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value & Mask(bits), bits / 4, 16, QLatin1Char('0')).toUpper();
}

QString canopen::TypedValueInput(int code, const tagTypedValue& v)
{
    if (v.bNodeId)
        return v.value ? QStringLiteral("$NODEID+0x") + QString::number(v.value, 16).toUpper() : QStringLiteral("$NODEID");
    const T* t = FindBasicType(code);
    if (t && t->form == T::emReal)
        return TypedValueText(code, t->nBits, v.value);
    // Negative integers come out as their bit pattern, 0xFF for -1 in an Integer 8, which
    // ReadTypedValue takes back to the same bits.
    return QStringLiteral("0x") + QString::number(v.value, 16).toUpper();
}
