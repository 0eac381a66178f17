/*
 * Checks what a user typed for an element write and sends the result over the link.
 * g_PrepareElemWrite trims the texts, has g_CanWriteElement judge the address, settles the type
 * from the element's group and writes the value as normalised text into a tagElemWrite.
 * g_WriteElement repeats none of these checks, so it should only be given a record for which the
 * preparation returned true. The two g_Leading functions stand apart and read a number from the
 * start of a text.
 */
#include "tools/monitorcore/elemwrite.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/elemoperand.h"
#include "platform/core/strings.h"
#include "tools/monitorcore/monitorlink.h"
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

bool g_CanWriteElement(const QString& address, QString* group)
{
    const CSymbolNameParser parser(address, 0);
    const unsigned kind = parser.GetSymType();
    const QString reg = parser.GetRegName().toUpper();
    const QString number = parser.GetNumber();
    // Handed back before the first refusal, so the caller gets the letters even when the answer is
    // false.
    if (group)
        *group = reg;
    if (reg.isEmpty() || number.isEmpty() || reg == QLatin1String("LM") || reg == QLatin1String("V"))
        return false;
    // X and Y are numbered in octal: X17 passes, X18 is refused.
    if ((reg == QLatin1String("X") || reg == QLatin1String("Y")) && !g_IsOctalText(number))
        return false;
    if (kind != emSymElem && kind != emSymKGroup && kind != emSymElemIndexed && kind != emSymKGroupIndexed && kind != emSymWordBit)
        return false;
    // The bit number must lie in 0 to 15: D10.15 passes this test, D10.16 does not.
    if (kind == emSymWordBit && (reg == QLatin1String("R") || parser.GetDDotValue() < 0 || parser.GetDDotValue() > 15))
        return false;
    return true;
}

long long g_LeadingInteger(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?[0-9]+)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const long long v = m.captured(1).toLongLong(&ok);
    if (ok)
        return v;
    // The pattern has already ensured digits, so a failed conversion means overflow. The result
    // saturates towards the sign, as a 0 here would look like a text without a number.
    return m.captured(1).startsWith(u'-') ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
}

double g_LeadingNumber(const QString& text)
{
    // At least one digit is required, so "." gives 0. The exponent counts only when complete:
    // "12e" reads as 12, "12e2" as 1200.
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?)"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

bool g_PrepareElemWrite(const QString& addressText, const QString& valueText, int typeIndex, tagElemWrite& out,
                        QString* refusal)
{
    const QString address = addressText.trimmed().toUpper();
    const QString value = valueText.trimmed();
    static constexpr int types[4] = {emGCMDataBool, emGCMDataInt, emGCMDataDInt, emGCMDataReal};
    // An index outside the list takes the nearest end: -1 becomes BOOL, 9 becomes REAL.
    int type = types[std::clamp(typeIndex, 0, 3)];
    const auto refuse = [refusal](const QString& why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    if (address.isEmpty())
        return refuse(g_DialogText(QStringLiteral("请输入要写入的元件地址。")));
    if (value.isEmpty())
        return refuse(g_DialogText(QStringLiteral("请输入要写入的值。")));
    QString group;
    if (!g_CanWriteElement(address, &group))
        return refuse(g_DialogText(QStringLiteral("元件%1不能被写入。")).arg(address));
    static const QStringList bitGroups{QStringLiteral("M"), QStringLiteral("SM"), QStringLiteral("S"), QStringLiteral("X"), QStringLiteral("Y")};
    // The group overrides the chosen type: M0 with DINT is written as BOOL. A BOOL choice survives
    // outside these groups only for T and C; for D100 it becomes INT, so "ON" is then refused.
    if (bitGroups.contains(group))
        type = emGCMDataBool;
    else if (type == emGCMDataBool && group != QLatin1String("T") && group != QLatin1String("C"))
        type = emGCMDataInt;
    // From here on a refusal leaves address and type already set in out, so out counts only when
    // the result is true.
    out.address = address;
    out.type = type;
    // The value goes whole, in the type it is written as, or not at all: "ON" is not a number
    // that reads as 0, and 70000 is no INT the controller could take.
    if (type == emGCMDataReal) {
        bool ok = false;
        const double v = value.toDouble(&ok);
        // 1e39 fits a double but not a 32-bit float, hence the second limit besides infinity and
        // NaN.
        if (!ok || !std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
            return refuse(g_DialogText(QStringLiteral("值“%1”不是REAL类型的数。")).arg(value));
        out.value = QString::asprintf("%f", v);
        return true;
    }
    bool whole = false;
    const long long n = value.toLongLong(&whole);
    if (type == emGCMDataBool) {
        const QString word = value.toUpper();
        if (word == QLatin1String("ON") || word == QLatin1String("OFF"))
            out.value = word;
        else if (whole)
            out.value = n > 0 ? QStringLiteral("ON") : QStringLiteral("OFF");
        else
            return refuse(g_DialogText(QStringLiteral("值“%1”不是BOOL值：请输入ON、OFF或一个整数。")).arg(value));
        return true;
    }
    const bool dint = type == emGCMDataDInt;
    // 40000 is refused as INT (-32768 to 32767) but accepted as DINT.
    const long long low = dint ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int16_t>::min();
    const long long high = dint ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int16_t>::max();
    if (!whole || n < low || n > high)
        return refuse(g_DialogText(QStringLiteral("值“%1”不是%2类型的整数（%3～%4）。"))
                          .arg(value, dint ? QStringLiteral("DINT") : QStringLiteral("INT"), QString::number(low), QString::number(high)));
    // Formatting the parsed number again drops a plus sign and leading zeros: "+007" is sent as
    // "7".
    out.value = QString::number(n);
    return true;
}

long g_WriteElement(IOscilloLink& link, const tagElemWrite& write)
{
    CSoftAddrMap map;
    tagSoftAddr rec;
    rec.strAddr = write.address;
    rec.strValue = write.value;
    rec.nDataType = write.type;
    // The key is the type as one character followed by the address. OctToDec has to come after the
    // record is in the map and before the write, because the address still carries its octal
    // digits: X10 stands for decimal 8.
    map.SetAt(QString(QChar(write.type)) + write.address, rec);
    map.OctToDec();
    return link.WriteElem(&map);
}
