/*
 * Converts controller values between raw bits and text, and decides which texts, types and formats
 * an element accepts. The free functions at the top work on raw 16 or 32-bit values, while the
 * monitor table's functions turn one value text into another and use the prefixes 2# and 16# to
 * tell its form. A typed value passes through CheckNewValue, which checks form, then type range
 * and model range, then the width of a bit group. The type mask of an element becomes a list
 * parted by bars, against which a chosen text is kept or replaced. Nothing is remembered between
 * calls.
 */
#include "extlib/gorlen/elemformat.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/queryer/queryer.h"
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <bit>

namespace {


// Shifts the digits into 64 bits, so "1010" gives "a". A character other than 1 counts as 0, and
// digits beyond the last 64 are lost, so callers that need strict input check it first.
QString BinToHex(const QString& bin)
{
    std::uint64_t v = 0;
    for (QChar c : bin)
        v = (v << 1) | (c == u'1' ? 1 : 0);
    return QString::number(v, 16);
}

// On failure out becomes 0, since Qt's conversion returns 0 then; ToBinaryText and ToDecimalText
// ignore the result and rely on that.
bool ReadUnsigned(const QString& digits, int base, std::uint64_t& out)
{
    bool ok = false;
    out = digits.toULongLong(&ok, base);
    return ok;
}

// The low byte comes first: 0x4241 over two bytes gives 'AB'. Bytes outside printable ASCII show
// as a dot, so such a text does not parse back to the same value.
QString Quoted(std::uint32_t v, int bytes)
{
    QString s;
    for (int i = 0; i < bytes; ++i) {
        const int ch = (v >> (8 * i)) & 0xFF;
        s += ch >= 0x20 && ch < 0x7F ? QChar(ch) : QChar(u'.');
    }
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}
}

// ---- The shared formatter ---------------------------------------------------------------------------

QString g_FloatToText(float value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
    // Takes the shortest text that reads back as the same float, so 0.1f shows as 0.1 and not
    // 0.100000001. Nine significant digits are enough for any finite float.
    for (int precision = 6; precision <= 9; ++precision) {
        const QString t = QString::number(double(value), 'g', precision);
        if (t.toFloat() == value)
            return t;
    }
    return QString::number(double(value), 'g', 9);
}

QString g_FormatElemValue(std::uint32_t raw, EValueFormat format, int bits)
{
    const bool wide = bits == 32;
    // Widths other than 32 are treated as 16 bits and the upper half is dropped. The signed view
    // then extends the sign: raw 0xFFFF shows as -1 in Decimal and 65535 in Unsigned.
    const std::uint32_t v = wide ? raw : (raw & 0xFFFF);
    const std::int32_t s = wide ? std::int32_t(v) : std::int32_t(std::int16_t(v));
    switch (format) {
    case EValueFormat::Binary: return QStringLiteral("2#") + QString::number(v, 2);
    case EValueFormat::Octal: return QStringLiteral("8#") + QString::number(v, 8);
    case EValueFormat::Decimal: return QString::number(s);
    case EValueFormat::Unsigned: return QString::number(v);
    case EValueFormat::Hex: return QStringLiteral("16#") + QString::number(v, 16);
    // A float needs all 32 bits, so a 16-bit value falls back to signed decimal.
    case EValueFormat::Real: return wide ? g_FloatToText(std::bit_cast<float>(v)) : QString::number(s);
    case EValueFormat::String: return Quoted(v, wide ? 4 : 2);
    }
    return {};
}

// The form of the text goes before the chosen format: a prefix or quotes decide by themselves, and
// format matters only for a 32-bit Real. raw is written on success only.
bool g_ParseElemValue(const QString& input, EValueFormat format, int bits, std::uint32_t& raw)
{
    const bool wide = bits == 32;
    const std::uint64_t limit = wide ? 0xFFFFFFFFull : 0xFFFFull;
    const QString text = input.trimmed();
    if (text.isEmpty())
        return false;
    std::uint64_t u = 0;
    auto prefixed = [&](const QString& prefix, int base) {
        return text.startsWith(prefix, Qt::CaseInsensitive) && text.size() > prefix.size()
               && ReadUnsigned(text.mid(prefix.size()), base, u) && u <= limit;
    };
    // A text that starts with a prefix is settled here. If its digits are bad or exceed the width,
    // it is refused and not tried as another form.
    if (text.startsWith(QStringLiteral("16#")) || text.startsWith(QStringLiteral("8#")) || text.startsWith(QStringLiteral("2#"))) {
        if (!(prefixed(QStringLiteral("16#"), 16) || prefixed(QStringLiteral("8#"), 8) || prefixed(QStringLiteral("2#"), 2)))
            return false;
        raw = std::uint32_t(u);
        return true;
    }
    // The length test keeps a single quote mark from serving as both the opening and the closing
    // one.
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\'')) {
        const QString chars = text.mid(1, text.size() - 2);
        if (chars.size() > (wide ? 4 : 2))
            return false;
        std::uint32_t v = 0;
        for (int i = 0; i < chars.size(); ++i) {
            if (chars.at(i).unicode() > 0xFF)
                return false;
            // Same byte order as Quoted: 'AB' gives 0x4241. A shorter text leaves the upper bytes
            // 0, and '' gives 0.
            v |= std::uint32_t(chars.at(i).unicode()) << (8 * i);
        }
        raw = v;
        return true;
    }
    if (format == EValueFormat::Real && wide) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        // The range is checked on the double, because narrowing an oversized value to float first
        // would lose it.
        if (!ok || !CElemValueText::IsValidReal(d))
            return false;
        raw = std::bit_cast<std::uint32_t>(float(d));
        return true;
    }
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok)
        return false;
    // The bounds join the signed and unsigned ranges: 16 bits take -32768 to 65535, and both -1
    // and 65535 are stored as 0xFFFF by the mask below.
    const qlonglong lo = wide ? std::numeric_limits<std::int32_t>::min() : -32768;
    if (n < lo || n > qlonglong(limit))
        return false;
    raw = std::uint32_t(n) & std::uint32_t(limit);
    return true;
}

namespace {
struct TypeName {
    int type;
    const char* text;
};
constexpr TypeName kTypeNames[] = {{emGCMDataBool, "BOOL"}, {emGCMDataWord, "WORD"}, {emGCMDataInt, "INT"},
                                   {emGCMDataDWord, "DWORD"}, {emGCMDataDInt, "DINT"}, {emGCMDataReal, "REAL"},
                                   {emGCMDataByte, "BYTE"}};
}

QString g_DataTypeToStr(int type)
{
    for (const TypeName& t : kTypeNames)
        if (t.type == type)
            return QString::fromLatin1(t.text);
    return {};
}

// Matches the exact upper-case name and gives 0 for an unknown one, unlike DataTypeFromText, which
// falls back to BOOL.
int g_StrToDataType(const QString& text)
{
    for (const TypeName& t : kTypeNames)
        if (text == QLatin1String(t.text))
            return t.type;
    return 0;
}

// ---- The monitor table's value texts ----------------------------------------------------------------

int CElemValueText::DataTypeFromText(const QString& text)
{
    if (text == u"INT")
        return emGCMDataInt;
    if (text == u"DINT")
        return emGCMDataDInt;
    if (text == u"REAL")
        return emGCMDataReal;
    // WORD, DWORD and BYTE also end here, as only INT, DINT and REAL are told apart from BOOL.
    return emGCMDataBool;
}

QString CElemValueText::DataTypeText(int type)
{
    switch (type) {
    case emGCMDataInt: return QStringLiteral("INT");
    case emGCMDataDInt: return QStringLiteral("DINT");
    case emGCMDataReal: return QStringLiteral("REAL");
    default: return QStringLiteral("BOOL");
    }
}

// A text already in hex is returned untouched, and binary is regrouped without regard to the type.
// Decimal text is cut to the type's width, so -1 gives 16#ffff as INT and 16#ffffffff as DINT.
// Types without a number form get the bare prefix.
QString CElemValueText::ToHexText(const QString& value, int type)
{
    if (value.isEmpty() || value.startsWith(QStringLiteral("16#")))
        return value;
    if (value.startsWith(QStringLiteral("2#")))
        return QStringLiteral("16#") + BinToHex(value.mid(2)).toUpper();
    switch (type) {
    case emGCMDataWord:
    case emGCMDataInt:
        return g_FormatElemValue(std::uint32_t(value.toInt()), EValueFormat::Hex, 16);
    case emGCMDataDWord:
    case emGCMDataDInt:
        return g_FormatElemValue(std::uint32_t(value.toLongLong()), EValueFormat::Hex, 32);
    case emGCMDataReal:
        // A REAL shows the bits of the float, not its rounded value: 1.0 gives 16#3f800000.
        return QStringLiteral("16#%1").arg(std::bit_cast<std::uint32_t>(value.toFloat()), 8, 16, QLatin1Char('0'));
    default:
        return QStringLiteral("16#");
    }
}

QString CElemValueText::ToBinaryText(const QString& value, int type)
{
    if (value.isEmpty() || value.startsWith(QStringLiteral("2#")))
        return value;
    std::int64_t v = 0;
    if (value.startsWith(QStringLiteral("16#"))) {
        std::uint64_t u = 0;
        ReadUnsigned(value.mid(3), 16, u);
        v = std::int64_t(u);
    } else {
        v = value.toLongLong();
    }
    switch (type) {
    case emGCMDataWord:
    case emGCMDataInt: return g_FormatElemValue(std::uint32_t(v), EValueFormat::Binary, 16);
    case emGCMDataDWord:
    case emGCMDataDInt: return g_FormatElemValue(std::uint32_t(v), EValueFormat::Binary, 32);
    case emGCMDataReal: {
        // v is not used for REAL, since an integer conversion would lose the fraction. The float's
        // bits are taken from the hex text and padded to 32 digits.
        const QString hex = ToHexText(value, emGCMDataReal).mid(3);
        return QStringLiteral("2#%1").arg(HexTextToBytes(hex), 32, 2, QLatin1Char('0'));
    }
    default: return QStringLiteral("2#");
    }
}

// Only prefixed texts are decoded, through hex digits for both forms. Unprefixed text is taken as
// decimal already and returned as it is, apart from REAL, which is brought to its shortest form.
QString CElemValueText::ToDecimalText(const QString& value, int type)
{
    QString digits;
    if (value.startsWith(QStringLiteral("2#")))
        digits = BinToHex(value.mid(2));
    else if (value.startsWith(QStringLiteral("16#")))
        digits = value.mid(3);
    else if (type == emGCMDataReal)
        return value.isEmpty() ? value : g_FloatToText(value.toFloat());
    else
        return value;
    std::uint64_t u = 0;
    ReadUnsigned(digits.isEmpty() ? QStringLiteral("0") : digits, 16, u);
    const std::uint32_t raw = std::uint32_t(u);
    switch (type) {
    // Up to four hex digits are read as a 16-bit signed value, so 16#FFFF gives -1. A larger
    // number keeps its 32-bit sign instead of being cut to 16 bits.
    case emGCMDataInt: return QString::number(raw <= 0xFFFF ? std::int16_t(raw) : std::int32_t(raw));
    case emGCMDataWord: return QString::number(raw);
    case emGCMDataDWord:
    case emGCMDataDInt: return QString::number(std::int32_t(raw));
    case emGCMDataReal: return g_FloatToText(std::bit_cast<float>(HexTextToBytes(digits)));
    default: return {};
    }
}

QString CElemValueText::ToDisplay(const QString& value, int type, int display)
{
    // Switch states and empty cells have no number to convert, so they look the same in every
    // display.
    if (value.isEmpty() || value == u"ON" || value == u"OFF")
        return value;
    switch (display) {
    case emDisplayDecimal: return ToDecimalText(value, type);
    case emDisplayHex: return ToHexText(value, type);
    default: return ToBinaryText(value, type);
    }
}

// Takes digit pairs from the right as bytes, lowest first: "3f800000" gives 0x3F800000 and "123"
// gives 0x123. An unreadable pair counts as 0, and digits beyond the last eight are ignored.
std::uint32_t CElemValueText::HexTextToBytes(const QString& digits)
{
    std::uint32_t out = 0;
    int byte = 0;
    for (int end = int(digits.size()); end > 0 && byte < 4; end -= 2, ++byte) {
        const int start = std::max(0, end - 2);
        bool ok = false;
        const uint b = digits.mid(start, end - start).toUInt(&ok, 16);
        out |= std::uint32_t(ok ? b & 0xFF : 0) << (8 * byte);
    }
    return out;
}

// Accepts zero and the values a float can hold by magnitude. Infinities fail the outer bounds, and
// a nonzero value too small for the smallest float is refused instead of silently becoming 0.
bool CElemValueText::IsValidReal(double x)
{
    if (std::isnan(x) || x < -3.402823e38 || x > 3.402823e38)
        return false;
    if (x == 0)
        return true;
    return !(x >= -1.401298e-45 && x <= 1.401298e-45);
}

// Range checks count digits, so padding must go first: "007" becomes "7" and "-005" becomes "-5".
// One character is kept, so "000" ends as "0". A fraction loses its zero too, "0.5" becoming ".5",
// which still reads as a number.
void CElemValueText::StripLeadingZeros(QString& text)
{
    if (text.size() < 2)
        return;
    while (text.size() > 1 && text.startsWith(u'0'))
        text.remove(0, 1);
    while ((text.startsWith(u'+') || text.startsWith(u'-')) && text.size() > 2 && text.at(1) == u'0')
        text.remove(1, 1);
}

// Empty text leaves ok false and is refused; the finite test turns away "inf" and "nan", which Qt
// would convert. value is written on success only and may be null.
bool CElemValueText::IsNumberString(const QString& text, double* value)
{
    bool ok = false;
    const double d = text.trimmed().isEmpty() ? 0 : text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    if (value)
        *value = d;
    return true;
}

// Expects digits without prefix and with leading zeros stripped, already checked to fit the radix,
// because lengths stand in for magnitudes here. Without a queryer, or when the model fixes no
// range, only the type's own limits apply.
bool CElemValueText::CheckValueRange(IHardwareQueryer* hw, const QString& element, int type, const QString& digits, int radix)
{
    int min = 0, max = 0;
    const bool fixed = hw && hw->GetElemFormat(element, min, max);
    // A range fixed by the model applies to the value whatever form it was typed in.
    auto inFixed = [&](qint64 v) { return !fixed || (v >= min && v <= max); };
    const bool word = type == emGCMDataWord || type == emGCMDataInt;
    const bool dword = type == emGCMDataDWord || type == emGCMDataDInt;
    if (radix == 2 || radix == 16) {
        const int maxDigits = radix == 2 ? (word ? 16 : 32) : (word ? 4 : 8);
        if (digits.size() > maxDigits)
            return false;
        const QString hex = radix == 2 ? BinToHex(digits) : digits;
        if (type == emGCMDataReal)
            return IsValidReal(std::bit_cast<float>(HexTextToBytes(hex)));
        if (!word && !dword)
            return true;
        // Goes through the decimal text so that the sign counts: FFFF as INT is compared with the
        // model's range as -1.
        return inFixed(ToDecimalText(QStringLiteral("16#") + hex, type).toLongLong());
    }
    QString n = digits;
    const bool negative = n.startsWith(u'-');
    if (negative || n.startsWith(u'+'))
        n.remove(0, 1);
    if (type == emGCMDataInt || type == emGCMDataWord) {
        if (n.size() > 5)
            return false;
        // Fewer than five digits always fit 16 bits. At exactly five, comparing the texts gives
        // the same order as comparing the numbers, so "32768" passes with a minus sign and fails
        // without one.
        if (n.size() == 5) {
            if (negative)
                return n <= QStringLiteral("32768") && inFixed(digits.toLongLong());
            if (n > QStringLiteral("32767"))
                return false;
        }
    } else if (dword) {
        // Ten digits can still exceed 32 bits: such a value is refused, not wrapped.
        const qlonglong v = digits.toLongLong();
        // The length test is needed as well: a number too long for 64 bits converts to 0, which
        // would pass both bounds.
        if (n.size() > 10 || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            return false;
    } else if (type == emGCMDataReal) {
        double d = 0;
        return IsNumberString(digits, &d) && IsValidReal(d);
    }
    return inFixed(digits.toLongLong());
}

QString CElemValueText::BoolValueText(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    if (t == u"1" || t == u"ON")
        return QStringLiteral("ON");
    if (t == u"0" || t == u"OFF")
        return QStringLiteral("OFF");
    // Other text goes back unchanged, so CheckNewValueOfType can refuse it.
    return text;
}

namespace {
// The largest value of a bit group narrower than its data type; false for anything else.
bool NarrowGroupMax(const QString& element, int type, qint64& max)
{
    CElemAddr a;
    if (type == emGCMDataReal || !CElemAddr::Parse(g_ConvertXYAddrBase(element, 8, 10), type, a) || a.digits == 0 ||
        a.GroupBits() >= 16 * CElemAddr::WordCount(type))
        return false;
    // A 4-bit group gives 15. Groups as wide as the type were turned away above, which also keeps
    // the shift in range.
    max = (qint64(1) << a.GroupBits()) - 1;
    return true;
}
}

bool CElemValueText::CheckNewValue(IHardwareQueryer* hw, const QString& element, int type, const QString& input)
{
    if (!CheckNewValueOfType(hw, element, type, input))
        return false;
    qint64 max = 0;
    if (!NarrowGroupMax(element, type, max))
        return true;
    // Decimal conversion lets every input form meet the same limit: for a 4-bit group 16#F passes
    // as 15 and 16#1F fails as 31. Negative values are refused, since a narrow group has no sign
    // bit.
    const qint64 v = ToDecimalText(input, type).toLongLong();
    return v >= 0 && v <= max;
}

// Gives the user the limits in decimal, taking a narrow bit group before the type's range.
QString CElemValueText::RangeText(IHardwareQueryer* hw, const QString& element, int type)
{
    const auto range = [](qint64 lo, qint64 hi) { return QStringLiteral("%1 ~ %2").arg(lo).arg(hi); };
    if (type == emGCMDataBool)
        return QStringLiteral("ON / OFF");
    if (type == emGCMDataReal) {
        const double m = double(std::numeric_limits<float>::max());
        // Seven digits round the largest float to 3.402823e+38, the very bound IsValidReal
        // accepts, so the shown limit can be typed in.
        return QStringLiteral("%1 ~ %2").arg(-m, 0, 'g', 7).arg(m, 0, 'g', 7);
    }
    qint64 max = 0;
    if (NarrowGroupMax(element, type, max))
        return range(0, max);
    const bool word = type == emGCMDataWord || type == emGCMDataInt;
    qint64 lo = word ? -32768 : std::numeric_limits<std::int32_t>::min();
    qint64 hi = word ? 32767 : std::numeric_limits<std::int32_t>::max();
    int fmin = 0, fmax = 0;
    if (hw && hw->GetElemFormat(element, fmin, fmax)) {
        // The model's range can only narrow the type's range, never widen it.
        lo = std::max<qint64>(lo, fmin);
        hi = std::min<qint64>(hi, fmax);
    }
    return range(lo, hi);
}

bool CElemValueText::CheckNewValueOfType(IHardwareQueryer* hw, const QString& element, int type, const QString& input)
{
    if (element.isEmpty())
        return false;
    // Only these exact words pass; BoolValueText brings 1, 0 and other letter cases to them.
    if (type == emGCMDataBool)
        return input == u"ON" || input == u"OFF";
    if (input.startsWith(QStringLiteral("2#"))) {
        QString d = input.mid(2);
        StripLeadingZeros(d);
        // Stripping leaves at least one digit of any number, so an empty rest means a bare prefix.
        if (d.isEmpty())
            return false;
        for (QChar c : d)
            if (c != u'0' && c != u'1')
                return false;
        return CheckValueRange(hw, element, type, d, 2);
    }
    if (input.startsWith(QStringLiteral("16#"))) {
        // Upper case first, as the digit test below knows only A to F.
        QString d = input.mid(3).toUpper();
        StripLeadingZeros(d);
        if (d.isEmpty())
            return false;
        for (QChar c : d)
            if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
                return false;
        return CheckValueRange(hw, element, type, d, 16);
    }
    QString t = input;
    StripLeadingZeros(t);
    if (t.isEmpty() || !IsNumberString(t))
        return false;
    // Integer types take whole numbers only.
    if (type != emGCMDataReal) {
        bool ok = false;
        // Refuses texts such as 1.5 or 1e3, which IsNumberString has let through.
        t.toLongLong(&ok);
        if (!ok)
            return false;
    }
    return CheckValueRange(hw, element, type, t, 10);
}

// Returns the types an element can be shown as, or 0 when its address cannot be normalized. Bits
// of D registers, counters, timers and K groups are settled by rules here; the instruction queryer
// is asked about the rest and may be null, which gives 0.
int CElemValueText::GetElemTypeMask(IHardwareQueryer* hw, IInstructionQueryer* ins, const QString& element)
{
    QString text = element;
    if (!g_NormalizeElemAddress(text, hw))
        return 0;
    if (text.startsWith(u'D') && text.contains(u'.'))
        return emGCMDataBool;
    // A digit in second place means a one-letter element name; otherwise the first two characters
    // are the name.
    const bool oneLetter = text.size() > 1 && text.at(1).isDigit();
    const QString letters = text.left(oneLetter ? 1 : 2);
    const QString number = text.mid(letters.size());
    if (letters == u"C")
        return number.toInt() < 200 ? (emGCMDataBool | emGCMDataInt) : (emGCMDataBool | emGCMDataDInt | emGCMDataReal);
    if (letters == u"T")
        return emGCMDataBool | emGCMDataInt;
    // The digit after K decides the width: K1 to K4 give INT, K5 and above DINT or REAL.
    if (letters.startsWith(u'K'))
        return text.size() > 1 && text.at(1) < u'5' ? emGCMDataInt : (emGCMDataDInt | emGCMDataReal);
    int mask = ins ? int(ins->GetElemTypeCode(letters)) : 0;
    bool isNumber = !number.isEmpty();
    for (QChar c : number)
        isNumber = isNumber && c.isDigit();
    if (isNumber && mask > 56) {
        // The last element of a range cannot hold a 32-bit value.
        const int index = g_ParseElemNumber(letters, number);
        if (!hw->IsElemIndexValid(letters, index + 1))
            mask &= ~56;
    }
    return mask;
}

// The order matters, because KeepIfListed falls back to the first entry: a mask of BOOL and INT
// gives "BOOL|INT", so BOOL is the fallback. Bits of other types are left out.
QString CElemValueText::TypeListOfMask(int mask)
{
    QStringList l;
    if (mask & emGCMDataBool) l << QStringLiteral("BOOL");
    if (mask & emGCMDataInt) l << QStringLiteral("INT");
    if (mask & emGCMDataDInt) l << QStringLiteral("DINT");
    if (mask & emGCMDataReal) l << QStringLiteral("REAL");
    return l.join(u'|');
}

QString CElemValueText::GetAllowedTypeList(IHardwareQueryer* hw, IInstructionQueryer* ins, const QString& element)
{
    const int mask = GetElemTypeMask(hw, ins, element);
    // An element with no known type is still offered INT, so the list is not empty for it.
    return mask == 0 ? QStringLiteral("INT") : TypeListOfMask(mask);
}

QString CElemValueText::GetFormatList(const QString& typeText, const QString& bin, const QString& dec, const QString& hex)
{
    // Decimal stands first and so becomes the fallback format for number types.
    return typeText == u"BOOL" ? bin : QStringList{dec, bin, hex}.join(u'|');
}

bool CElemValueText::IsInList(const QString& text, const QString& list)
{
    // The text stands in the list between two separators (the list's ends count as such):
    // found in place, without building the framed texts, as tables check every row against
    // its lists.
    if (text.isEmpty() || list.isEmpty())
        return false;
    const qsizetype n = text.size(), size = list.size();
    // A hit inside a longer entry does not end the search: INT in "DINT|INT" is first found at 1,
    // after a D, and then at 5, after a separator, where it counts.
    for (qsizetype i = list.indexOf(text); i >= 0; i = list.indexOf(text, i + 1)) {
        const bool before = i == 0 ? !list.startsWith(u'|') : list[i - 1] == u'|';
        const bool after = i + n == size ? !list.endsWith(u'|') : list[i + n] == u'|';
        if (before && after)
            return true;
    }
    return false;
}

// An empty list sets no limit and keeps the value. Otherwise a value not in the list, an empty one
// included, is replaced by the first entry.
QString CElemValueText::KeepIfListed(const QString& value, const QString& list)
{
    if (list.isEmpty())
        return value;
    if (IsInList(value, list))
        return value;
    return list.section(u'|', 0, 0);
}
