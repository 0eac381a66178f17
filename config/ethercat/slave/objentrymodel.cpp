/*
 * Turns the text fields of an object entry into a start-up parameter and back, and lists the
 * entries of up to two object dictionaries to choose from. Values are judged in ReadStartValue,
 * which both the conversion and the refusal texts use, so the two agree. List rows name an object
 * by its index, and Lookup finds it again for each action. FillList has to run before clicks mean
 * anything; a click on a value row copies that item into the fields.
 */
#include "config/ethercat/slave/objentrymodel.h"
#include "extlib/fieldbus/canopentypes.h"
#include "extlib/fieldbus/ecattypes.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "platform/core/strings.h"
#include <algorithm>
#include <optional>
#include "config/ethercat/slave/processdataids.h"

namespace ecatobj {

// Drops the first two characters without looking at them, so the text must carry its prefix:
// "0x6040" gives 0x6040, but "6040" gives 0x40. ReadTypedFields writes the prefixed form.
// Unreadable text gives 0.
std::uint32_t HexAfterPrefix(const QString& text)
{
    bool ok = false;
    const std::uint32_t v = text.mid(2).trimmed().toUInt(&ok, 16);
    return ok ? v : 0;
}

// Tries unsigned first, so 4294967295 keeps its value, then signed, so -1 becomes 0xFFFFFFFF.
// Other text gives 0, which can't be told from a typed 0.
std::uint32_t DecimalOrZero(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (const std::uint32_t v = t.toUInt(&ok, 10); ok)
        return v;
    if (const std::int32_t v = t.toInt(&ok, 10); ok)
        return std::uint32_t(v);
    return 0;
}

QString IndexText(std::uint32_t index) { return QStringLiteral("0x") + QStringLiteral("%1").arg(index, 4, 16, QLatin1Char('0')).toUpper(); }

QString SubIndexText(std::uint32_t sub) { return QStringLiteral("0x") + QStringLiteral("%1").arg(sub, 2, 16, QLatin1Char('0')).toUpper(); }

tagStartParam ParamOfFields(const tagObjectFields& f)
{
    tagStartParam p;
    p.m_wIndex = std::uint16_t(HexAfterPrefix(f.m_strIndex));
    p.m_bySubIndex = std::uint8_t(HexAfterPrefix(f.m_strSubIndex));
    p.m_byBitLen = std::uint8_t(DecimalOrZero(f.m_strBitLen));
    // A value the type cannot hold never reaches here (the dialog refuses it); nothing is made up.
    ReadStartValue(f, p.m_dwValue);
    p.m_strName = f.m_strName;
    p.m_strDataType = f.m_strDataType;
    return p;
}

tagObjectFields FieldsOfParam(const tagStartParam& p)
{
    const int type = StartValueType(p.m_strDataType, p.m_byBitLen & 0x7F);
    const canopen::tagBasicType* t = canopen::FindBasicType(type);
    // A signed value narrower than 32 bits has to be sign-extended for display: for INT, 0xFFFE is
    // shifted left by 16 to 0xFFFE0000 and back as a signed number, which gives -2 instead of
    // 65534.
    const QString value = t && t->form == canopen::tagBasicType::emReal ? canopen::TypedValueText(type, 32, p.m_dwValue)
                          : t && t->form == canopen::tagBasicType::emSigned
                              ? QString::number(qint64(std::int32_t(p.m_dwValue << (32 - t->nBits)) >> (32 - t->nBits)))
                              : QString::number(p.m_dwValue);
    return {p.m_strName, IndexText(p.m_wIndex), SubIndexText(p.m_bySubIndex), QString::number(p.m_byBitLen), p.m_strDataType, value};
}

namespace {
// The ESI data type names the start-up list reads, with their type codes.
constexpr std::pair<const char*, int> kTypes[] = {
    {"BOOL", 1},    {"BIT", 1},      {"SINT", 2},     {"INT", 3},      {"DINT", 4},   {"USINT", 5},    {"BYTE", 5},
    {"UINT", 6},    {"WORD", 6},     {"UDINT", 7},    {"DWORD", 7},    {"REAL", 8},   {"INT24", 0x10}, {"LREAL", 0x11},
    {"LINT", 0x15}, {"UINT24", 0x16}, {"ULINT", 0x1B}, {"LWORD", 0x1B},
};

// A hexadecimal number of 0 .. max, with or without "0x".
std::optional<std::uint32_t> TypedHex(const QString& text, std::uint32_t max)
{
    // Accepts "6040", "0x6040" and "0X6040" alike. The number is compared with max in 64 bits
    // before narrowing, so 0x10000 is refused for an index and not cut to 0.
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok, 16);
    return ok && v <= max ? std::optional<std::uint32_t>(std::uint32_t(v)) : std::nullopt;
}

// A string or an array of bytes: their values are no numbers whatever their length.
bool IsTextType(const QString& dataType)
{
    const QString t = dataType.trimmed().toUpper();
    return t.startsWith(QLatin1String("STRING")) || t.startsWith(QLatin1String("ARRAY")) || t.startsWith(QLatin1String("OCTET")) ||
           t.startsWith(QLatin1String("UNICODE"));
}
}  // namespace

// Returns 0 when the fields are taken, otherwise the number of the first refused one: 1 index, 2
// sub-index, 4 data type. The fields are rewritten after all checks have passed, so a refusal
// leaves them as typed.
int ReadTypedFields(tagObjectFields& f, QString* message)
{
    using dlgtext::T;
    const auto refuse = [message](int field, const QString& text) {
        if (message)
            *message = text;
        return field;
    };
    const std::optional<std::uint32_t> index = TypedHex(f.m_strIndex, 0xFFFF);
    if (!index)
        return refuse(1, g_FieldMessage(T("索引："), T("请输入 0 ～ FFFF 的十六进制数。")));
    const std::optional<std::uint32_t> sub = TypedHex(f.m_strSubIndex, 0xFF);
    if (!sub)
        return refuse(2, g_FieldMessage(T("子索引："), T("请输入 0 ～ FF 的十六进制数。")));
    // A type whose values fit the 32 bits a start-up parameter keeps.
    const QString name = f.m_strDataType.trimmed().toUpper();
    QStringList offered;
    int bits = 0;
    for (const auto& [text, code] : kTypes) {
        if (canopen::ValueBits(code) > 32)
            continue;
        offered << QLatin1String(text);
        if (name == QLatin1String(text))
            bits = canopen::ValueBits(code);
    }
    if (!bits)
        return refuse(4, g_FieldMessage(T("数据类型："), g_FormatText(T("请输入这些数据类型之一：%s。"), {offered.join(QStringLiteral(", "))})));
    // Brings the texts into the form HexAfterPrefix needs: "6040" becomes "0x6040". The bit length
    // comes from the type, whatever was typed there.
    f.m_strIndex = IndexText(*index);
    f.m_strSubIndex = SubIndexText(*sub);
    f.m_strDataType = name;
    f.m_strBitLen = QString::number(bits);
    return refuse(0, {});
}

// Finds the code a value is read by, from the type name or else from the bit length. Codes 5, 6
// and 7 are USINT, UINT and UDINT in kTypes; a width such as 24 without a usable name gives 0.
int StartValueType(const QString& dataType, int bits, bool* known)
{
    const int code = ecat::TypeCode(dataType);
    if (known)
        *known = code != 0 || dataType.trimmed().isEmpty() || IsTextType(dataType);
    if (code)
        return code;
    // Text types stop here before the width is tried; otherwise a four-character string of 32 bits
    // would pass as an unsigned number.
    if (IsTextType(dataType))
        return 0;
    // A record without a type (or of a type no file resolves) takes its bits as an unsigned value.
    switch (bits) {
    case 8: return 5;
    case 16: return 6;
    case 32: return 7;
    default: return 0;
    }
}

// Sets value in all cases, to 0 when the check fails, so a caller that ignores the result stores 0
// and no leftover.
int ReadStartValue(const tagObjectFields& f, std::uint32_t& value)
{
    const int type = StartValueType(f.m_strDataType, int(DecimalOrZero(f.m_strBitLen)));
    canopen::tagTypedValue v;
    int check = canopen::ReadTypedValue(type, f.m_strValue, v);
    // Neither a node id nor more than the 32 bits a start-up parameter keeps.
    if (check == canopen::valueOk && v.bNodeId)
        check = canopen::valueMalformed;
    else if (check == canopen::valueOk && canopen::ValueBits(type) > 32)
        check = canopen::valueOutOfRange;
    value = check == canopen::valueOk ? std::uint32_t(v.value) : 0;
    return check;
}

// Reads the value again and puts the result into words; an empty text means it was accepted. The
// cases run from special to general: too wide a type, an unknown type, then the plain check
// results.
QString StartValueMessage(const tagObjectFields& f)
{
    std::uint32_t value = 0;
    const int check = ReadStartValue(f, value);
    if (check == canopen::valueOk)
        return {};
    bool known = true;
    const int bits = int(DecimalOrZero(f.m_strBitLen));
    const int type = StartValueType(f.m_strDataType, bits, &known);
    const QString field = dlgtext::T("值：");
    if (check == canopen::valueOutOfRange && canopen::ValueBits(type) > 32)
        return g_FieldMessage(field, g_FormatText(dlgtext::T("启动参数只能保存 32 位的值，%s 不能作为启动参数写入。"), {f.m_strDataType}));
    const canopen::tagBasicType* t = canopen::FindBasicType(type);
    const QString typed = f.m_strValue.trimmed(), dataType = f.m_strDataType.trimmed();
    // A type no table and no DataType entry of the file explains: its name as the file gives it,
    // and what is taken in its place.
    if (!known && check != canopen::valueEmpty) {
        // Without a basic type there is no way to read a number, so the object is refused
        // altogether. With an unknown name and 16 bits the value was read as UINT, and the text
        // asks for an integer of 16 bits.
        if (!t)
            return g_FieldMessage(field, g_FormatText(dlgtext::T("数据类型“%s”未知，其对象不能写入启动 SDO 列表。"), {dataType}));
        return g_FieldMessage(field, g_FormatText(dlgtext::T("“%s”不能写入：数据类型“%s”未知，只能输入其 %s 位的整数值（十进制或以 0x 开头的十六进制数）。"),
                                                  {typed, dataType, QString::number(bits)}));
    }
    const QString name = t ? QString::fromLatin1(t->name) : f.m_strDataType;
    switch (check) {
    case canopen::valueEmpty: return g_FieldMessage(field, dlgtext::T("请输入一个值。"));
    case canopen::valueOutOfRange:
        return g_FieldMessage(field, g_FormatText(dlgtext::T("“%s”超出 %s 的范围 %s。"), {typed, name, canopen::TypedValueRange(type)}));
    case canopen::valueMalformed:
        return g_FieldMessage(field, g_FormatText(t && t->form == canopen::tagBasicType::emReal
                                                      ? dlgtext::T("“%s”不是 %s 的值：请输入实数（如 2.5），或以 0x 开头的十六进制位值。")
                                                      : dlgtext::T("“%s”不是 %s 的值：请输入十进制整数或十六进制数。"),
                                                  {typed, name}));
    default: return g_FieldMessage(field, g_FormatText(dlgtext::T("%s 类型的对象不能写入启动 SDO 列表。"), {f.m_strDataType}));
    }
}

}  // namespace ecatobj

CObjectEntryModel::CObjectEntryModel(const tagEtherCATCfg* cfg, int mode, int bInput)
    : m_pCfg(cfg), m_nMode(mode), m_bInput(bInput)
{
}

QStringList CObjectEntryModel::Headers()
{
    using namespace ecatids;
    return {g_LoadString(kColIndex), g_LoadString(kColSubIndex), g_LoadString(kColName),
            g_LoadString(kColAccess), g_LoadString(kColDataType), g_LoadString(kColDefault)};
}

// The configuration's dictionary comes first, so it hides an entry of the same index in m_pExtra.
// The pointer leads into the map and holds as long as that map keeps the object.
const tagEtherCATObject* CObjectEntryModel::Lookup(std::uint32_t index) const
{
    if (m_pCfg)
        if (const auto it = m_pCfg->m_mapObject.find(index); it != m_pCfg->m_mapObject.end())
            return &it->second;
    if (m_pExtra)
        if (const auto it = m_pExtra->find(index); it != m_pExtra->end())
            return &it->second;
    return nullptr;
}

// For a PDO entry the item must be mappable in the wanted direction. Otherwise it must be
// writable, and sub-index 0 of an object with sub-entries is left out, as it holds their count;
// bSub tells it from a simple object whose value sits at sub-index 0.
bool CObjectEntryModel::Qualifies(const tagEtherCATItem& item, bool bSub) const
{
    if (m_nMode == emPdoEntry)
        return item.IsMappable(m_bInput != 0);
    return !item.IsReadOnly() && !(bSub && item.m_nSubIndex == 0);
}

bool CObjectEntryModel::AnySubQualifies(const tagEtherCATObject& obj) const
{
    for (const auto& s : obj.m_listSub)
        if (Qualifies(s, true))
            return true;
    return false;
}

CObjectEntryModel::Row CObjectEntryModel::ValueRow(const tagEtherCATItem& item)
{
    Row r;
    r.index = item.m_nIndex;
    r.subIndex = item.m_nSubIndex;
    r.text = {ecatobj::IndexText(item.m_nIndex), ecatobj::SubIndexText(item.m_nSubIndex), item.m_strName,
              item.m_strAccess, item.m_strDataType, QStringLiteral("0x") + QString::number(item.m_nDefault, 16).toUpper()};
    return r;
}

void CObjectEntryModel::FillList()
{
    m_rows.clear();
    // Every index once, ascending, whichever dictionary holds it.
    std::vector<std::uint32_t> indices;
    if (m_pCfg)
        for (const auto& [index, obj] : m_pCfg->m_mapObject)
            indices.push_back(index);
    if (m_pExtra)
        for (const auto& [index, obj] : *m_pExtra)
            indices.push_back(index);
    // unique drops equal neighbours, so sorting has to come first for an index held by both
    // dictionaries to appear once.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (std::uint32_t index : indices) {
        if (index > 0xFFFF)
            continue;
        const tagEtherCATObject* obj = Lookup(index);
        if (!obj->m_listSub.empty()) {
            if (!AnySubQualifies(*obj))
                continue;
            const tagEtherCATItem& first = obj->m_listSub.front();
            Row r;
            r.bObject = true;
            r.index = index;
            r.subIndex = first.m_nSubIndex;
            r.text = {ecatobj::IndexText(first.m_nIndex), ecatobj::SubIndexText(first.m_nSubIndex), obj->m_item.m_strName,
                      first.m_strAccess, first.m_strDataType, QString()};
            m_rows.push_back(r);
        } else if (Qualifies(obj->m_item, false))
            m_rows.push_back(ValueRow(obj->m_item));
    }
}

void CObjectEntryModel::ToggleExpand(int row)
{
    if (row < 0 || row >= int(m_rows.size()) || !m_rows[size_t(row)].bObject)
        return;
    Row& r = m_rows[size_t(row)];
    const auto below = m_rows.begin() + row + 1;
    // Folding removes the value rows of the same index that follow and stops at the next object
    // row or another index, so a plain object below stays.
    if (r.bExpanded) {
        r.bExpanded = false;
        auto end = below;
        while (end != m_rows.end() && !end->bObject && end->index == r.index)
            ++end;
        m_rows.erase(below, end);
        return;
    }
    // The flag is set before the insertion, which may reallocate m_rows and leave r dangling.
    r.bExpanded = true;
    const tagEtherCATObject* obj = Lookup(r.index);
    if (!obj)
        return;
    std::vector<Row> subs;
    for (const auto& s : obj->m_listSub)
        if (Qualifies(s, true))
            subs.push_back(ValueRow(s));
    m_rows.insert(below, subs.begin(), subs.end());
}

void CObjectEntryModel::Click(int row, int column)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    const Row r = m_rows[size_t(row)];
    // Cleared first, so a click on an object row leaves empty fields behind instead of those of
    // the last item.
    m_fields = {};
    if (r.bObject) {
        if (column == colIndex)
            ToggleExpand(row);
        return;
    }
    const tagEtherCATObject* obj = Lookup(r.index);
    const tagEtherCATItem* item = obj ? obj->Find(r.subIndex) : nullptr;
    if (!item)
        return;
    m_fields.m_strName = item->m_strName;
    m_fields.m_strIndex = ecatobj::IndexText(r.index);
    m_fields.m_strSubIndex = ecatobj::SubIndexText(r.subIndex);
    m_fields.m_strBitLen = QString::number(item->m_nBitLen);
    m_fields.m_strDataType = item->m_strDataType;
    m_fields.m_strValue = QString::number(item->m_nDefault);
}

// Covers the columns from the sub-index on. The index column is left out because Click already
// toggles there, and a double click would otherwise count again.
void CObjectEntryModel::DoubleClick(int row, int column)
{
    if (row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)].bObject && column >= colSubIndex)
        ToggleExpand(row);
}
