#pragma once
// Element values as text: the one formatter of element values that the monitor table and the
// ladder's monitoring display share, and the value texts of the element monitor table (the
// "2#", "16#" and decimal forms of its display formats, the type lists an element allows and the
// checks of a typed new value). Headless; the model is asked through the queryers given.
#include <QString>
#include <cstdint>

class IHardwareQueryer;
class IInstructionQueryer;

// ---- The shared formatter ---------------------------------------------------------------------------

enum class EValueFormat : int {
    Binary,     // 2#0101
    Octal,      // 8#17
    Decimal,    // signed: -1
    Unsigned,   // 65535
    Hex,        // 16#FFFF
    Real,       // 1.5 (32-bit only; 16-bit raw shows as decimal)
    String,     // the bytes as characters, low byte first: 'AB'
};

// Formats the raw bits of a 16- or 32-bit element (bits other than 32 count as 16).
QString g_FormatElemValue(std::uint32_t raw, EValueFormat format, int bits);
// Reads a value typed in any of the forms above (a "2#", "8#" or "16#" prefix, a signed or
// unsigned decimal, a real, a quoted string) into raw bits of the width; false when it does not
// read or does not fit.
bool g_ParseElemValue(const QString& text, EValueFormat format, int bits, std::uint32_t& raw);
// The shortest decimal text that reads back as the same 32-bit float.
QString g_FloatToText(float value);
// The text of a data type code (EnumGCMDataType) in exchange files: "BOOL", "WORD", "INT",
// "DWORD", "DINT", "REAL", "BYTE"; empty for any other code. g_StrToDataType reads it back
// (exact case), 0 for any other text.
QString g_DataTypeToStr(int type);
int g_StrToDataType(const QString& text);

// ---- The monitor table's value texts ----------------------------------------------------------------

// Display formats of the monitor table (their texts are 62680, 62681, 62682).
enum EnumDisplayType : int { emDisplayBinary = 0, emDisplayDecimal = 1, emDisplayHex = 2 };

class CElemValueText {
public:
    // "INT" 4, "DINT" 16, "REAL" 32, anything else 1.
    static int DataTypeFromText(const QString& text);
    static QString DataTypeText(int type);

    static QString ToBinaryText(const QString& value, int type);
    static QString ToHexText(const QString& value, int type);
    // Binary and hexadecimal words read as two's complement of their width (16#FFFF as INT is -1).
    static QString ToDecimalText(const QString& value, int type);
    // The text in the display format (0 binary, 1 decimal, 2 hexadecimal); "ON", "OFF" and an
    // empty text stay as they are.
    static QString ToDisplay(const QString& value, int type, int display);
    static std::uint32_t HexTextToBytes(const QString& digits);
    static bool IsValidReal(double x);
    static void StripLeadingZeros(QString& text);
    static bool IsNumberString(const QString& text, double* value = nullptr);

    // Whether a value of the digits fits the element's data type (and the range the model fixes
    // for the element).
    static bool CheckValueRange(IHardwareQueryer* hw, const QString& element, int type, const QString& digits, int radix);
    // A bit group narrower than its data type ("K2Y0" as INT) takes 0 .. 2^bits - 1.
    static bool CheckNewValue(IHardwareQueryer* hw, const QString& element, int type, const QString& text);
    // The values CheckNewValue takes for the element, as "min ~ max" ("ON / OFF" for a bit).
    static QString RangeText(IHardwareQueryer* hw, const QString& element, int type);
    // A bit's value as typed ("1", "0", "on", "off" in any case) in its stored form "ON" or
    // "OFF"; any other text comes back as it stands.
    static QString BoolValueText(const QString& text);

    // Types an element allows, as a mask of EnumGCMDataType bits (0 for an invalid element) and
    // as a "|"-separated list ("INT" for an invalid one).
    static int GetElemTypeMask(IHardwareQueryer* hw, IInstructionQueryer* ins, const QString& element);
    static QString TypeListOfMask(int mask);
    static QString GetAllowedTypeList(IHardwareQueryer* hw, IInstructionQueryer* ins, const QString& element);
    // Display formats of a data type text: binary alone for BOOL, else decimal, binary, hex.
    static QString GetFormatList(const QString& typeText, const QString& bin, const QString& dec, const QString& hex);
    static bool IsInList(const QString& text, const QString& list);
    static QString KeepIfListed(const QString& value, const QString& list);

private:
    static bool CheckNewValueOfType(IHardwareQueryer* hw, const QString& element, int type, const QString& text);
};
