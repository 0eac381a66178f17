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
}  // namespace canopen
