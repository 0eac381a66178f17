#pragma once
// The data types of EtherCAT object dictionaries by name: the names of the description format
// ("UDINT", "REAL", ...) and the spellings other tools and files use for the same types
// ("UNSIGNED32", "REAL32", "Integer 64", "FLOAT"), each as the code of the basic type it is
// (canopentypes.h numbers them). A file may name a type of its own on top of one of these; the
// description reader resolves such names through the file's DataType entries.
#include <QString>
#include <QStringView>

namespace ecat {
// The basic type code of a type name, compared without case, blanks or underscores; 0 for a
// name that is none of them (strings, arrays, a file's own types, an empty name).
int TypeCode(QStringView name);
// The description format's name of a basic type code ("UDINT"); empty for a code it has no name for.
QString TypeName(int code);
}  // namespace ecat
