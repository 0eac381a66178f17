// Element values as text: the shared formatter and the monitor table's value forms, type lists
// and new-value checks.
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/elemformat.h"
#include "modelfixture.h"
#include <gtest/gtest.h>

// Each row is checked in both directions: raw bits to text, then that text back to bits. Strings
// put the low byte first, so 0x4241 gives 'AB' (0x41 is A, 0x42 is B), and the zero byte on top of
// 0x00434241 prints as a dot.
TEST(ElemFormat, FormatterTable)
{
    using F = EValueFormat;
    struct Case {
        std::uint32_t raw;
        F format;
        int bits;
        const char* text;
    } cases[] = {
        {5, F::Binary, 16, "2#101"},
        {0xFFFF, F::Binary, 16, "2#1111111111111111"},
        {15, F::Octal, 16, "8#17"},
        {0xFFFF, F::Decimal, 16, "-1"},
        {0xFFFF, F::Unsigned, 16, "65535"},
        {0x8000, F::Decimal, 16, "-32768"},
        {0xFFFFFFFF, F::Decimal, 32, "-1"},
        {0xFFFFFFFF, F::Unsigned, 32, "4294967295"},
        {0x12345678, F::Decimal, 16, "22136"},   // a 16-bit view takes the low word
        {0xFED4, F::Hex, 16, "16#fed4"},
        {0xFFFFFFFF, F::Hex, 32, "16#ffffffff"},
        {0x3F800000, F::Real, 32, "1"},
        {0x3FC00000, F::Real, 32, "1.5"},
        {0x3DCCCCCD, F::Real, 32, "0.1"},
        {0xC2F6E979, F::Real, 32, "-123.456"},
        {0x7F800000, F::Real, 32, "Inf"},
        {0xFFFF, F::Real, 16, "-1"},             // 16-bit words have no real form
        {0x4241, F::String, 16, "'AB'"},
        {0x00434241, F::String, 32, "'ABC.'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g_FormatElemValue(c.raw, c.format, c.bits), QString::fromLatin1(c.text)) << c.text;
        // Every text reads back as the bits it came from (the unprintable byte of a string and an
        // infinity, which is no value to write, aside).
        std::uint32_t back = 0;
        // A 16-bit text carries only the low word, so the comparison drops the upper one:
        // 0x12345678 prints as 22136, which reads back as 0x5678.
        const std::uint32_t mask = c.bits == 32 ? 0xFFFFFFFF : 0xFFFF;
        // The dot is looked for only in String rows, so reals such as 1.5 and -123.456 still make
        // the return trip.
        if ((c.format != F::String || QString::fromLatin1(c.text).indexOf(u'.') < 0) && QLatin1String(c.text) != "Inf") {
            ASSERT_TRUE(g_ParseElemValue(QString::fromLatin1(c.text), c.format, c.bits, back)) << c.text;
            EXPECT_EQ(back, c.raw & mask) << c.text;
        }
    }
    // Each refusal breaks one limit. 65536 and 16#10000 need a seventeenth bit, -32769 is one
    // below the smallest signed word, 1e39 exceeds the largest single-precision value (about
    // 3.4e38), and 'ABC' needs three bytes where a word has two.
    std::uint32_t raw = 0;
    EXPECT_FALSE(g_ParseElemValue("65536", F::Decimal, 16, raw));
    EXPECT_FALSE(g_ParseElemValue("-32769", F::Decimal, 16, raw));
    EXPECT_FALSE(g_ParseElemValue("16#10000", F::Hex, 16, raw));
    EXPECT_FALSE(g_ParseElemValue("2#102", F::Binary, 16, raw));
    EXPECT_FALSE(g_ParseElemValue("1e39", F::Real, 32, raw));
    EXPECT_FALSE(g_ParseElemValue("'ABC'", F::String, 16, raw));
    EXPECT_FALSE(g_ParseElemValue("abc", F::Decimal, 32, raw));
}

// The decimal text is the starting form, and the data type fixes the width of the bit pattern: -1
// gives sixteen ones as INT but thirty-two as DINT. For -300 the word is 65536 - 300 = 65236,
// which is 16#fed4. Integers drop leading zeros in binary, whereas a real keeps all 32 digits. ON,
// OFF and empty text pass through unchanged, even under an INT type.
TEST(ElemFormat, MonitorValueConversions)
{
    using T = CElemValueText;
    struct Case {
        const char* value;
        int type;
        const char* bin;
        const char* dec;
        const char* hex;
    } cases[] = {
        {"-1", emGCMDataInt, "2#1111111111111111", "-1", "16#ffff"},
        {"-300", emGCMDataInt, "2#1111111011010100", "-300", "16#fed4"},
        {"-2", emGCMDataInt, "2#1111111111111110", "-2", "16#fffe"},
        {"255", emGCMDataInt, "2#11111111", "255", "16#ff"},
        {"-1", emGCMDataDInt, "2#11111111111111111111111111111111", "-1", "16#ffffffff"},
        {"100000", emGCMDataDInt, "2#11000011010100000", "100000", "16#186a0"},
        {"1", emGCMDataReal, "2#00111111100000000000000000000000", "1", "16#3f800000"},
        {"-2.5", emGCMDataReal, "2#11000000001000000000000000000000", "-2.5", "16#c0200000"},
        {"ON", emGCMDataBool, "ON", "ON", "ON"},
        {"OFF", emGCMDataInt, "OFF", "OFF", "OFF"},
        {"", emGCMDataInt, "", "", ""},
    };
    for (const Case& c : cases) {
        const QString v = QString::fromLatin1(c.value);
        EXPECT_EQ(T::ToDisplay(v, c.type, emDisplayBinary), QString::fromLatin1(c.bin)) << c.value;
        EXPECT_EQ(T::ToDisplay(v, c.type, emDisplayDecimal), QString::fromLatin1(c.dec)) << c.value;
        EXPECT_EQ(T::ToDisplay(v, c.type, emDisplayHex), QString::fromLatin1(c.hex)) << c.value;
        // Binary and hexadecimal forms come back to the decimal value.
        EXPECT_EQ(T::ToDecimalText(T::ToDisplay(v, c.type, emDisplayBinary), c.type), QString::fromLatin1(c.dec)) << c.value;
        // The type is needed on the way back too: 16#ffff is -1 only because it is read as a
        // signed 16-bit word.
        EXPECT_EQ(T::ToDecimalText(T::ToDisplay(v, c.type, emDisplayHex), c.type), QString::fromLatin1(c.dec)) << c.value;
    }
    // Binary typed into a row shown in hexadecimal comes out in upper-case digits.
    EXPECT_EQ(T::ToHexText("2#1010", emGCMDataInt), "16#A");
    // The digits are the same as in the -300 row above, but ToDisplay writes them in lower case
    // and ToHexText in upper case, so the two texts can't be compared as they stand.
    EXPECT_EQ(T::ToHexText("2#1111111011010100", emGCMDataInt), "16#FED4");
    // The digits come without the 16# prefix, and an odd number of them is still read as one
    // number: 123 is 0x123, not padded on the right.
    EXPECT_EQ(T::HexTextToBytes("123"), 0x123u);
    EXPECT_EQ(T::HexTextToBytes("3f800000"), 0x3f800000u);
    // The string is changed in place. The sign survives and the zeros after it go, but the last
    // digit stays even when it is zero, so neither 0 nor +0 shrinks to nothing.
    QString s = QStringLiteral("-0012");
    T::StripLeadingZeros(s);
    EXPECT_EQ(s, "-12");
    s = QStringLiteral("0");
    T::StripLeadingZeros(s);
    EXPECT_EQ(s, "0");
    s = QStringLiteral("+0");
    T::StripLeadingZeros(s);
    EXPECT_EQ(s, "+0");
}

TEST(ElemFormat, NewValueChecks)
{
    ModelQueryers nx20("NX20");
    using T = CElemValueText;
    // Hexadecimal and binary input is judged by its bit pattern, not by the signed range, so
    // 16#FFFF is a valid INT while 32768 is not. Leading zeros don't count towards the width,
    // which lets 16#00FFFF through. 16#7F800000 has few enough digits for a REAL but is the
    // pattern of infinity, so it is refused.
    struct Case {
        const char* value;
        int type;
        bool ok;
    } cases[] = {
        {"32767", emGCMDataInt, true},       {"-32768", emGCMDataInt, true},
        {"32768", emGCMDataInt, false},      {"-32769", emGCMDataInt, false},
        {"0012", emGCMDataInt, true},        {"-0012", emGCMDataInt, true},
        {"1.5", emGCMDataInt, false},        {"abc", emGCMDataInt, false},
        {"16#FFFF", emGCMDataInt, true},     {"16#10000", emGCMDataInt, false},
        {"16#00FFFF", emGCMDataInt, true},   {"16#FG", emGCMDataInt, false},
        {"2#1111111111111111", emGCMDataInt, true},
        {"2#11111111111111111", emGCMDataInt, false},  // seventeen digits
        {"2#12", emGCMDataInt, false},
        {"2147483647", emGCMDataDInt, true}, {"-2147483648", emGCMDataDInt, true},
        {"2147483648", emGCMDataDInt, false},  // ten digits, beyond 32 bits
        {"12345678901", emGCMDataDInt, false},
        {"16#FFFFFFFF", emGCMDataDInt, true}, {"16#123456789", emGCMDataDInt, false},
        {"1e39", emGCMDataReal, false},      {"0", emGCMDataReal, true},
        {"-1.5e10", emGCMDataReal, true},    {"16#7F800000", emGCMDataReal, false},
        {"16#3F800000", emGCMDataReal, true},
        {"ON", emGCMDataBool, true},         {"OFF", emGCMDataBool, true},
        {"1", emGCMDataBool, false},
    };
    // The address is the same D100 for all rows, so a differing result can come only from the
    // value and the type.
    for (const Case& c : cases)
        EXPECT_EQ(T::CheckNewValue(nx20.hw, "D100", c.type, c.value), c.ok) << c.value << " type " << c.type;
    // The value would fit an INT; it is the empty address that causes the refusal.
    EXPECT_FALSE(T::CheckNewValue(nx20.hw, "", emGCMDataInt, "1"));
}

TEST(ElemFormat, AllowedTypesAndFormats)
{
    ModelQueryers nx20("NX20");
    using T = CElemValueText;
    auto list = [&](const char* e) { return T::GetAllowedTypeList(nx20.hw, nx20.ins, e); };
    EXPECT_EQ(list("D100"), "INT|DINT|REAL");
    EXPECT_EQ(list("C199"), "BOOL|INT");
    // C199 and C200 lie on either side of the boundary between 16-bit and 32-bit counters, so INT
    // gives way to DINT and REAL. BOOL stays in both lists.
    EXPECT_EQ(list("C200"), "BOOL|DINT|REAL");
    EXPECT_EQ(list("T5"), "BOOL|INT");
    EXPECT_EQ(list("K4Y0"), "INT");
    // Each K step adds four bits: K4 makes 16, enough for an INT, and K8 makes 32, which suits
    // DINT or REAL but no longer INT.
    EXPECT_EQ(list("K8Y0"), "DINT|REAL");
    EXPECT_EQ(list("D10.2"), "BOOL");
    EXPECT_EQ(list("M0"), "BOOL");
    EXPECT_EQ(list("X99"), "INT");    // not an element: the default
    // The last register number is asked of the model instead of being written here, so the check
    // below follows the model's range.
    int first = 0, last = 0, base = 10;
    ASSERT_TRUE(nx20.hw->GetElemRange("D", 8, first, last, base));
    EXPECT_EQ(list(QString("D%1").arg(last).toLatin1().constData()), "INT");   // the last D holds no 32-bit value

    // The caller supplies the format labels. Short distinct ones make the order visible: INT
    // offers decimal first, then binary, then hexadecimal.
    const QString bin = "2", dec = "10", hex = "16";
    EXPECT_EQ(T::GetFormatList("BOOL", bin, dec, hex), "2");
    EXPECT_EQ(T::GetFormatList("INT", bin, dec, hex), "10|2|16");
    EXPECT_TRUE(T::IsInList("DINT", "INT|DINT|REAL"));
    // DIN is part of DINT, so a plain substring search would wrongly find it; entries must match
    // whole.
    EXPECT_FALSE(T::IsInList("DIN", "INT|DINT|REAL"));
    EXPECT_FALSE(T::IsInList("", "INT"));
    EXPECT_EQ(T::KeepIfListed("REAL", "INT|DINT|REAL"), "REAL");
    // A type that isn't listed falls back to the first entry. With an empty list there is nothing
    // to fall back to, and the text is kept, as the next line shows.
    EXPECT_EQ(T::KeepIfListed("DIN", "BOOL|DINT"), "BOOL");
    EXPECT_EQ(T::KeepIfListed("X", ""), "X");
}
