#include "tools/monitorcore/elemwrite.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/elemoperand.h"
#include "platform/core/strings.h"
#include "tools/monitorcore/monitorlink.h"
#include <QRegularExpression>
#include <algorithm>
#include <limits>

bool g_CanWriteElement(const QString& address, QString* group)
{
    const CSymbolNameParser parser(address, 0);
    const unsigned kind = parser.GetSymType();
    const QString reg = parser.GetRegName().toUpper();
    const QString number = parser.GetNumber();
    if (group)
        *group = reg;
    if (reg.isEmpty() || number.isEmpty() || reg == QLatin1String("LM") || reg == QLatin1String("V"))
        return false;
    if ((reg == QLatin1String("X") || reg == QLatin1String("Y")) && !g_IsOctalText(number))
        return false;
    if (kind != emSymElem && kind != emSymKGroup && kind != emSymElemIndexed && kind != emSymKGroupIndexed && kind != emSymWordBit)
        return false;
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
    return m.captured(1).startsWith(u'-') ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
}

double g_LeadingNumber(const QString& text)
{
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
    if (bitGroups.contains(group))
        type = emGCMDataBool;
    else if (type == emGCMDataBool && group != QLatin1String("T") && group != QLatin1String("C"))
        type = emGCMDataInt;
    out.address = address;
    out.type = type;
    if (type == emGCMDataReal) {
        out.value = QString::asprintf("%f", g_LeadingNumber(value));
    } else {
        const long long n = g_LeadingInteger(value);
        if (type == emGCMDataBool)
            out.value = n > 0 ? QStringLiteral("ON") : QStringLiteral("OFF");
        else
            out.value = QString::number(std::clamp<long long>(n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    }
    return true;
}

long g_WriteElement(IOscilloLink& link, const tagElemWrite& write)
{
    CSoftAddrMap map;
    tagSoftAddr rec;
    rec.strAddr = write.address;
    rec.strValue = write.value;
    rec.nDataType = write.type;
    map.SetAt(QString(QChar(write.type)) + write.address, rec);
    map.OctToDec();
    return link.WriteElem(&map);
}
