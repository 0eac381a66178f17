#pragma once
// The basic data types of a CANopen object dictionary as the configuration shows them: the type's
// code (an EDS "DataType"), its name, its bit length and how its default value reads. The PDO
// registers and the start-up list take only the 8-, 16- and 32-bit integer types
// (canopen::DataTypeBits); the others are shown for what they are.
#include <QString>
#include <QStringView>
#include <cstdint>

namespace canopen {
struct tagBasicType {
    enum Form : std::uint8_t { emUnsigned, emSigned, emReal, emVisible, emOctets, emUnicode, emDomain };
    int nCode;
    const char* name;   // "Integer 8", "Real 64", ...
    int nBits;          // 0: the length of the value (strings, domain)
    Form form;
};

// The type of a code or of a name; null for any other.
const tagBasicType* FindBasicType(int code);
const tagBasicType* FindBasicType(QStringView name);

// The bit length of an object of that type with that default: the type's, or for a string the
// length of the default text. 0 when unknown.
int BasicTypeBits(int code, QStringView defaultText);
// A default value as the object lists show it: an integer as "0x" and two hexadecimal digits a
// byte of the type (a negative one in two's complement), a real, a string or a domain as the file
// writes it, any other type "0x%X" of its 32-bit number.
QString DefaultValueText(int code, QStringView defaultText);

// A value written to an object by SDO, in the object's type: the bits a write carries, right-aligned
// (a real as its IEEE bits, a negative integer in two's complement of the type's length), or for a
// node-id form what is added to the node id.
struct tagTypedValue {
    std::uint64_t value = 0;
    bool bNodeId = false;
};
enum ValueCheck { valueOk, valueEmpty, valueMalformed, valueOutOfRange, valueUnsupported };

// The bits an SDO write of that type carries: its length rounded up to whole bytes for the integer,
// unsigned, boolean and real types, 0 for the types a start-up write cannot hold (strings, domains,
// times).
int ValueBits(int code);
// Reads a value typed for an object of that type, whole: "0x" hexadecimal (for a real its bits),
// a signed decimal number, for a real a decimal real, for an integer type also "$NODEID",
// "$NODEID+n" and "n+$NODEID". A negative number is taken in two's complement down to the type's
// lowest signed value; a signed type takes a decimal number up to its highest value only.
ValueCheck ReadTypedValue(int code, QStringView text, tagTypedValue& out);
// The range a refused value must lie in, as the field's message gives it ("-128..127", "0..255",
// "a real number"); empty for a type with no values.
QString TypedValueRange(int code);
// A stored value as the lists show it: a real as the shortest text that reads back the same,
// an integer as "0x" and two hexadecimal digits a byte of its length; empty for any other type.
QString TypedValueText(int code, int bits, std::uint64_t value);
// The text that types the value again (the object dialog's preset): a real's text, "$NODEID+0x%X"
// for a node-id form, else "0x%X".
QString TypedValueInput(int code, const tagTypedValue& value);
}  // namespace canopen
