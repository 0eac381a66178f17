/*
 * Turns element and setting texts into wire elements with raw 32-bit values, and raw values back
 * into text. A setting is cut at its first equals sign; the left part goes through the element
 * parser, and the value may then still change the data type before it is encoded. The chosen type
 * travels in the element, so formatting needs only the element and its raw value. Each failure
 * writes its reason through why, which must point to a string.
 */
#include "sim/memory/nxelemtext.h"
#include "extlib/gorlen/commtypes.h"
#include <QRegularExpression>

// "X17", "D10", "D10:DINT", "T0:BOOL": the element, X and Y numbered in octal as the suite
// writes them. T and C without a type mean their current values (C200 and above 32-bit).
bool g_NxParseElement(const QString& text, tavrin::WireElem& e, QString* why)
{
    QString addr = text.trimmed().toUpper();
    QString type;
    if (const int colon = addr.indexOf(QLatin1Char(':')); colon > 0) {
        type = addr.mid(colon + 1);
        addr = addr.left(colon);
    }
    int dataType = emGCMDataInt;
    if (type == QLatin1String("BOOL"))
        dataType = emGCMDataBool;
    else if (type == QLatin1String("DINT"))
        dataType = emGCMDataDInt;
    else if (type == QLatin1String("REAL"))
        dataType = emGCMDataReal;
    else if (type == QLatin1String("WORD"))
        dataType = emGCMDataWord;
    else if (!type.isEmpty() && type != QLatin1String("INT")) {
        *why = QStringLiteral("unknown data type %1").arg(type);
        return false;
    }
    // The address parser gets X and Y in decimal: X17 becomes X15.
    const QString dec = g_ConvertXYAddrBase(addr, 8, 10);
    CElemAddr a;
    if (type.isEmpty()) {
        const bool bitArea = addr.startsWith(QLatin1Char('X')) || addr.startsWith(QLatin1Char('Y')) ||
                             addr.startsWith(QLatin1Char('M')) || addr.startsWith(QLatin1String("SM")) ||
                             (addr.startsWith(QLatin1Char('S')) && !addr.startsWith(QLatin1String("SD"))) || addr.contains(QLatin1Char('.'));
        dataType = bitArea ? emGCMDataBool : emGCMDataInt;
    }
    // An unchanged X or Y address is no error in itself, as X7 reads the same in both bases; only
    // a digit 8 or 9 shows that it was not octal.
    if (!CElemAddr::Parse(dec, dataType, a) || (dec == addr && (addr.startsWith(QLatin1Char('X')) || addr.startsWith(QLatin1Char('Y'))) &&
                                                 addr.contains(QRegularExpression(QStringLiteral("[89]"))))) {
        *why = QStringLiteral("bad element %1").arg(text);
        return false;
    }
    // Has to wait for the parse, which supplies area and index. C200 becomes DINT here, while
    // C200:INT keeps its 16-bit type.
    if (type.isEmpty() && a.area == CElemAddr::CV && a.index >= 200)
        dataType = emGCMDataDInt;
    // The bit byte has three forms: flag and digit count for a digit group, 0xFF for a whole
    // element, otherwise the bit number.
    e = tavrin::WireElem{static_cast<std::uint8_t>(a.area), static_cast<std::uint32_t>(a.index),
                         static_cast<std::uint8_t>(a.digits > 0 ? tavrin::kWireGroupFlag | a.digits : a.bit < 0 ? 0xFF : a.bit),
                         static_cast<std::uint8_t>(dataType)};
    return true;
}

bool g_NxParseSetting(const QString& item, tavrin::WireElem& e, std::uint32_t& raw, QString* why)
{
    const int eq = item.indexOf(QLatin1Char('='));
    if (eq <= 0) {
        *why = QStringLiteral("bad setting %1").arg(item);
        return false;
    }
    if (!g_NxParseElement(item.left(eq), e, why))
        return false;
    QString value = item.mid(eq + 1).trimmed();
    const bool typed = item.left(eq).contains(QLatin1Char(':'));
    // Only an untyped INT adapts to its value: D10=32767 stays INT, D10=32768 becomes DINT. Text
    // that is no number converts to 0 here, stays INT and is left to FromText to judge.
    if (!typed && e.dataType == emGCMDataInt && value.contains(QLatin1Char('.')))
        e.dataType = emGCMDataReal;
    else if (!typed && e.dataType == emGCMDataInt && (value.toLongLong() > 32767 || value.toLongLong() < -32768))
        e.dataType = emGCMDataDInt;
    if (e.dataType == emGCMDataBool && (value == QLatin1String("1") || value == QLatin1String("0")))
        value = value == QLatin1String("1") ? QStringLiteral("ON") : QStringLiteral("OFF");
    if (!CElemValue::FromText(e.dataType, value, raw)) {
        *why = QStringLiteral("bad value in %1").arg(item);
        return false;
    }
    return true;
}

QString g_NxFormatValue(const tavrin::WireElem& e, std::uint32_t raw)
{
    return e.dataType == emGCMDataBool ? QString::number(raw) : CElemValue::ToText(e.dataType, raw);
}
