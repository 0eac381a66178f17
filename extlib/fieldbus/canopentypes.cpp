#include "extlib/fieldbus/canopentypes.h"
#include "extlib/fieldbus/edsfile.h"

#include <algorithm>

namespace {
using T = canopen::tagBasicType;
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

const canopen::tagBasicType* canopen::FindBasicType(int code)
{
    for (const T& t : kBasicTypes)
        if (t.nCode == code)
            return &t;
    return nullptr;
}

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
    case T::emVisible: return int(text.size()) * 8;
    case T::emUnicode: return int(text.size()) * 16;
    // Octets are written as hexadecimal digits, two a byte.
    case T::emOctets: return int(text.trimmed().size() / 2) * 8;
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
    const int digits = std::max(2, (t->nBits + 7) / 8 * 2);
    const std::uint64_t mask = t->nBits >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << t->nBits) - 1;
    return QStringLiteral("0x") + QStringLiteral("%1").arg(v & mask, digits, 16, QLatin1Char('0')).toUpper();
}
