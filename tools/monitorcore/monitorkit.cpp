/*
 * Describes the channels the monitor programs can sample and turns channels and samples into
 * values and text. A raw word becomes a double in g_ConvertRaw, which g_TestTrigger can compare
 * and g_AppendSampleText can print, each by the same type codes. A channel is an element name such
 * as D100 or an axis name with an item code, and g_AxisNumber and g_AxisItemIndex together tell
 * which. Parsing a CSV header cell does not check addresses or item types; g_IsValidChannel does
 * that against a program's table of kinds. Nothing here changes after it is built.
 */
#include "tools/monitorcore/monitorkit.h"
#include "extlib/gorlen/elemformat.h"
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// The codes jump from 8 to 16, so a code is not an index: code 16 stands at index 9. The first
// entry is the fallback of g_ParseCsvChannelHeader, which also searches cells for these names, so
// no name may be contained in another.
constexpr tagAxisItem kAxisItems[kAxisItemCount] = {
    {"Output0-ControlWord", 0, 2},     {"Output1-TargetPosition", 1, 16}, {"Output2-TargetVelocity", 2, 16},
    {"Output3-TargetTorque", 3, 4},    {"Output4-OperationMode", 4, 64}, {"Output5-TouchFunction", 5, 2},
    {"Output6-MaxVelocity", 6, 16},    {"Output7-MaxTorque", 7, 2},       {"Output8-DigitalOutput", 8, 8},
    {"Input0-StatusWord", 16, 2},      {"Input1-ActPosition", 17, 16},    {"Input2-ActVelocity", 18, 16},
    {"Input3-ActTorque", 19, 4},       {"Input4-ActOperationMode", 20, 64}, {"Input5-TouchStatus", 21, 2},
    {"Input6-TouchPPos[0]", 22, 16},   {"Input7-TouchPPos[1]", 23, 16},   {"Input8-TouchNPos[0]", 24, 16},
    {"Input9-TouchNPos[1]", 25, 16},   {"Input10-DigitalInput", 26, 8},   {"Input11-ErrorCode", 27, 2},
};

const QStringList kBool{QStringLiteral("BOOL")};
const QStringList kWords{QStringLiteral("INT"), QStringLiteral("DINT"), QStringLiteral("REAL")};
}

const tagAxisItem* g_AxisItemTable() { return kAxisItems; }

int g_AxisItemIndex(int code)
{
    for (int i = 0; i < kAxisItemCount; ++i)
        if (kAxisItems[i].code == code)
            return i;
    return -1;
}

const std::vector<tagElemKind>& g_CorvelElemKinds()
{
    // The limits are inclusive. Those of X and Y are octal literals: 0777 is 511, compared with an
    // address that g_IsValidChannel has read in base 8.
    static const std::vector<tagElemKind> kinds{
        {QStringLiteral("X"), 0777, true, kBool},
        {QStringLiteral("Y"), 0777, true, kBool},
        {QStringLiteral("M"), 10239, false, kBool},
        {QStringLiteral("S"), 4095, false, kBool},
        {QStringLiteral("SM"), 1023, false, kBool},
        {QStringLiteral("C"), 263, false, QStringList{QStringLiteral("BOOL")} + kWords},
        {QStringLiteral("T"), 511, false, {QStringLiteral("BOOL"), QStringLiteral("INT")}},
        {QStringLiteral("D"), 7999, false, kWords},
        {QStringLiteral("SD"), 1023, false, kWords},
        {QStringLiteral("R"), 32767, false, kWords},
        {QStringLiteral("W"), 32767, false, kWords},
    };
    return kinds;
}

const std::vector<tagElemKind>& g_DravinElemKinds()
{
    static const std::vector<tagElemKind> kinds{
        {QStringLiteral("C"), 263, false, kWords},
        {QStringLiteral("T"), 511, false, {QStringLiteral("INT")}},
        {QStringLiteral("D"), 7999, false, kWords},
        {QStringLiteral("SD"), 1023, false, kWords},
        {QStringLiteral("R"), 32767, false, kWords},
        {QStringLiteral("W"), 32767, false, kWords},
    };
    return kinds;
}

QString g_ElemKindText(const tagElemKind& kind)
{
    // The limit is printed in the kind's own base, so the 511 of X reads as 777.
    return kind.group + QStringLiteral("(0~%1)").arg(kind.largest, 0, kind.octal ? 8 : 10);
}

QColor g_ColorFromRef(std::int32_t ref)
{
    // Worked on unsigned so that the shifts bring in no sign; the top byte is ignored. 0x2D52A0
    // gives red 160, green 82 and blue 45.
    const auto u = std::uint32_t(ref);
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

std::int32_t g_RefFromColor(const QColor& colour) { return g_Rgb(colour.red(), colour.green(), colour.blue()); }

std::int32_t g_DefaultChannelColour(int index)
{
    static constexpr std::int32_t colours[6] = {g_Rgb(160, 82, 45), g_Rgb(0, 255, 0),   g_Rgb(96, 96, 96),
                                                g_Rgb(0, 0, 255),   g_Rgb(255, 0, 255), g_Rgb(253, 99, 71)};
    // The second modulo brings negative positions into range: -1 gives -1, then 5, then 5.
    // Position 7 gives 1.
    return colours[((index % 6) + 6) % 6];
}

QString g_GridTypeText(int type)
{
    switch (type) {
    case emGCMDataBool: return QStringLiteral("BOOL");
    case emGCMDataDWord:
    case emGCMDataDInt: return QStringLiteral("DINT");
    case emGCMDataReal: return QStringLiteral("REAL");
    default: return QStringLiteral("INT");
    }
}

void g_AppendIntText(std::string& out, double value)
{
    // NaN is singled out because clamp would pass it on, and converting it or an out-of-range
    // double to an integer is undefined. -2.7 becomes -2 and 3e9 becomes 2147483647.
    const double t = std::isnan(value) ? 0.0 : std::trunc(std::clamp(value, -2147483648.0, 2147483647.0));
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int32_t>(t));
    out.append(buf, r.ptr);
}

void g_AppendSampleText(std::string& out, double value, int type)
{
    if (type == emGCMDataBool) {
        out += value > 0 ? "ON" : "OFF";
    } else if (type == emGCMDataReal) {
        // "%f" in the C locale, which to_chars gives for every finite value.
        if (std::isnan(value)) {
            // The non-finite values are spelt out here, so their text does not depend on the
            // library and carries no sign for NaN.
            out += "nan";
        } else if (std::isinf(value)) {
            out += value < 0 ? "-inf" : "inf";
        } else {
            value += 0.0;  // a negative zero is written as zero
            char buf[512];  // the 309 digits of the largest double and the six decimals fit
            const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
            out.append(buf, r.ptr);
        }
    } else {
        g_AppendIntText(out, value);
    }
}

QString g_IntText(double value)
{
    std::string s;
    g_AppendIntText(s, value);
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString g_FormatSampleValue(double value, int type)
{
    std::string s;
    g_AppendSampleText(s, value, type);
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

double g_ConvertRaw(std::uint32_t raw, int type)
{
    switch (type) {
    case emGCMDataWord:
    case emGCMDataDWord:
    case emGCMDataByte: return double(raw);
    case emGCMDataReal: {
        float f;
        // The word holds the bits of a float, not a number to convert: 0x3F800000 becomes 1.0,
        // where a cast would give 1065353216.
        std::memcpy(&f, &raw, sizeof f);
        return double(f);
    }
    // The sign is taken from bit 31, so a narrower signed value must arrive already extended:
    // 0xFFFFFFFF gives -1, but 0x0000FFFF gives 65535.
    default: return double(std::int32_t(raw));
    }
}

bool g_TestTrigger(double sample, double value, int condition)
{
    switch (condition) {
    case 0: return sample > value;
    // The plain comparison is needed for equal infinities, whose difference is NaN and fails the
    // tolerance test. A NaN sample meets none of the conditions.
    case 1: return sample == value || std::fabs(sample - value) <= 1e-9;
    case 2: return sample < value;
    case 3: return sample >= value;
    case 4: return sample <= value;
    default: return false;
    }
}

int g_AxisNumber(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^AXIS([0-9]{1,2})$"));
    const auto m = re.match(name);
    if (!m.hasMatch())
        return -1;
    const int n = m.captured(1).toInt();
    // The pattern lets two digits through, so 32 to 99 are refused here; "AXIS07" is axis 7.
    return n < kAxisCount ? n : -1;
}

QString g_ChannelDisplayName(const tagOscilloElem& ch)
{
    const int axis = g_AxisNumber(ch.strName);
    const int item = g_AxisItemIndex(ch.nAxisItem);
    // Both tests are needed: a plain element carries item 0, which is also the code of
    // Output0-ControlWord, so only the name tells the two apart.
    if (axis < 0 || item < 0)
        return ch.strName;
    return QStringLiteral("Axis%1(%2)").arg(axis).arg(QString::fromLatin1(kAxisItems[item].name));
}

bool g_IsValidChannel(const tagOscilloElem& ch, const std::vector<tagElemKind>& kinds)
{
    // Every name that starts with AXIS is decided here, so "AXIS40" never reaches the kinds. The
    // type must be the item's own: code 17 passes only with type 16.
    if (ch.strName.startsWith(QLatin1String("AXIS"))) {
        const int item = g_AxisItemIndex(ch.nAxisItem);
        return g_AxisNumber(ch.strName) >= 0 && item >= 0 && ch.nDataType == kAxisItems[item].type;
    }
    if (ch.nAxisItem != 0 || g_DataTypeToStr(ch.nDataType).isEmpty())
        return false;
    // Six digits at most keep the number well inside an int. The letters are compared as a whole,
    // so SM5 is looked up under SM and not under S.
    static const QRegularExpression re(QStringLiteral("^([A-Z]{1,2})([0-9]{1,6})$"));
    const auto m = re.match(ch.strName);
    if (!m.hasMatch())
        return false;
    for (const tagElemKind& k : kinds) {
        if (k.group != m.captured(1))
            continue;
        bool ok = false;
        // In base 8 "X17" is 15 and passes, "X18" fails to convert, and "X1000" is 512, one above
        // the limit. Groups are unique in a table, so the first match decides.
        const int n = m.captured(2).toInt(&ok, k.octal ? 8 : 10);
        return ok && n <= k.largest;
    }
    return false;
}

QString g_CsvChannelHeader(const tagOscilloElem& ch)
{
    QString name = ch.strName;
    const int item = g_AxisItemIndex(ch.nAxisItem);
    // AXIS3 with code 17 gives "AXIS3(Input1-ActPosition)" before the colon, which is the form
    // g_ParseCsvChannelHeader takes apart.
    if (g_AxisNumber(ch.strName) >= 0 && item >= 0)
        name += u'(' + QString::fromLatin1(kAxisItems[item].name) + u')';
    return name + u':' + g_DataTypeToStr(ch.nDataType);
}

bool g_ParseCsvChannelHeader(const QString& cell, tagOscilloElem& out)
{
    const qsizetype colon = cell.indexOf(u':');
    if (cell.isEmpty() || colon < 0)
        return false;
    // Filled locally and copied to out only at the end, so a refused cell leaves the caller's
    // channel unchanged.
    tagOscilloElem ch;
    ch.strName = cell.left(colon);
    ch.nDataType = g_StrToDataType(cell.mid(colon + 1));
    if (ch.nDataType == 0)
        return false;
    if (ch.strName.contains(QLatin1String("AXIS"))) {
        const qsizetype paren = ch.strName.indexOf(u'(');
        if (paren < 0)
            return false;
        ch.strName = ch.strName.left(paren);
        ch.nAxisItem = std::int16_t(kAxisItems[0].code);
        // Files written before the item names were spelt right say "OprationMode".
        const QString items = QString(cell).replace(QLatin1String("OprationMode"), QLatin1String("OperationMode"));
        for (const tagAxisItem& it : kAxisItems)
            if (items.contains(QLatin1String(it.name))) {
                ch.nAxisItem = std::int16_t(it.code);
                break;
            }
    }
    out = ch;
    return true;
}
