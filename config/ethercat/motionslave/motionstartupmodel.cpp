// The start-up parameter page and the object browser.
#include "config/ethercat/motionslave/motionstartupmodel.h"

#include "platform/core/prompt.h"
#include "platform/core/strings.h"

namespace motion {

namespace {
// Lets the user build an axis's ordered list of start-up parameters from the objects of a device
// description. The description is first flattened into a dictionary, which the browser lists as
// text rows and the page uses to look up names and types. The browser copies a selected row into
// editable fields, checks the value on Add and hands itself to a callback; Append turns such
// fields into a page row. Rows stay text until OK parses them back into the record's list. The two
// tables order their columns differently.
enum : UINT { kMsgBadHex = 63453, kStrStartupColumns = 63451, kStrBrowserColumns = 63452 };

QString EthAccess(std::int32_t readOnly)
{
    return readOnly ? QStringLiteral("RO") : QStringLiteral("RW");
}

QString EthHexUpper(std::uint32_t v)
{
    return QString::number(v, 16).toUpper();
}

// Index 0x6040 with sub-index 0 gives "6040:00". Select and OnOK split this text at the colon, so
// the separator must stay the same in all of them.
QString EthIndexText(std::uint32_t index, std::uint32_t sub)
{
    return QString::asprintf("%04X:%02X", index, sub);
}

bool BadHex()
{
    AfxMessageBox(kMsgBadHex, MB_OK | MB_ICONEXCLAMATION);
    return false;
}
}  // namespace

// A null description gives an empty map, so the browser is empty and loaded parameters show
// without name and type.
EthObjectMap g_EthObjectsOf(const tagEtherCATCfg* desc)
{
    EthObjectMap map;
    if (!desc)
        return map;
    for (const auto& [index, obj] : desc->m_mapObject) {
        tagEthObject o;
        o.index = index;
        o.m_strName = obj.m_item.m_strName;
        o.m_strDataType = obj.m_item.m_strDataType;
        o.bitLen = std::int32_t(obj.m_item.m_nBitLen);
        o.readOnly = obj.m_item.IsReadOnly() ? 1 : 0;
        o.defaultValue = obj.m_item.m_nDefault;
        // An object whose only sub-item is number 0 ends up with no subs and is then listed as a
        // plain object.
        for (const tagEtherCATItem& sub : obj.m_listSub) {
            // Sub-index 0 of an array or record is its entry count, not a parameter.
            if (sub.m_nSubIndex == 0)
                continue;
            o.subs.push_back({sub.m_strName, sub.m_strDataType, std::int32_t(sub.m_nBitLen), sub.IsReadOnly() ? 1 : 0,
                              sub.m_nDefault, sub.m_nSubIndex});
        }
        map.emplace(index, std::move(o));
    }
    return map;
}

// Expects text already in upper case; a lower-case "ff" is refused. Eight digits, up to FFFFFFFF,
// just fill 32 bits. Empty text is accepted.
bool g_IsHexValue(const QString& upper)
{
    if (upper.size() > 8)
        return false;
    for (QChar c : upper)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

// The browser ------------------------------------------------------------------------------------

CEthObjectsModel::CEthObjectsModel(const EthObjectMap& dictionary)
{
    // Walks the ordered map from the first index of the window to the last, both included.
    for (auto it = dictionary.lower_bound(kFirstIndex); it != dictionary.end() && it->first <= kLastIndex; ++it) {
        const tagEthObject& o = it->second;
        // An object without subs gets one row with sub-index 0; otherwise each sub gets a row and
        // the object itself gets none.
        if (o.subs.empty()) {
            m_rows.push_back({EthIndexText(o.index, 0), o.m_strName, EthAccess(o.readOnly), QString::number(o.bitLen),
                              o.m_strDataType, EthHexUpper(o.defaultValue)});
            continue;
        }
        for (const tagEthObjBase& s : o.subs)
            m_rows.push_back({EthIndexText(o.index, s.subIndex), s.m_strName, EthAccess(s.readOnly),
                              QString::number(s.bitLen), s.m_strDataType, EthHexUpper(s.defaultValue)});
    }
    Select(0);
}

QStringList CEthObjectsModel::ColumnTitles()
{
    return g_LoadString(kStrBrowserColumns).split(u'|');
}

void CEthObjectsModel::Select(int row)
{
    // An invalid row keeps the current fields, which also covers the constructor's Select(0) on an
    // empty list.
    if (row < 0 || row >= int(m_rows.size()))
        return;
    const Row& r = m_rows[size_t(row)];
    index = r[0].section(u':', 0, 0);
    subIndex = r[0].section(u':', 1);
    name = r[1];
    flags = r[2];
    bitLen = r[3];
    type = r[4];
    value = r[5];
}

bool CEthObjectsModel::Add()
{
    // Changes the field itself, so the callback, and the field after a refusal, hold the
    // upper-case text.
    value = value.toUpper();
    if (!g_IsHexValue(value))
        return BadHex();
    if (onAdd)
        onAdd(*this);
    return true;
}

// The page -------------------------------------------------------------------------------------------

CMotionStartupModel::CMotionStartupModel(const tagEtherCATCfg* desc) : m_dict(g_EthObjectsOf(desc)) {}

// Columns are index, name, value, bit length, access and type; EditValue, Append and OnOK depend
// on this order.
void CMotionStartupModel::Load(const tagMotionSlave& r)
{
    m_rows.clear();
    for (const tagStartParam& p : r.m_listStartParam) {
        // The length byte holds the bit count in its low seven bits and read-write in the top bit:
        // 0x90 shows as 16 and RW, and OnOK joins them to 0x90 again.
        Row row{EthIndexText(p.m_wIndex, p.m_bySubIndex), {}, EthHexUpper(p.m_dwValue), QString::number(p.m_byBitLen & 0x7F),
                (p.m_byBitLen & 0x80) ? QStringLiteral("RW") : QStringLiteral("RO"), {}};
        const auto it = m_dict.find(p.m_wIndex);
        // Name and type are for display only. A parameter unknown to the dictionary keeps them
        // blank and is still saved by OnOK.
        if (it != m_dict.end()) {
            const tagEthObject& o = it->second;
            if (o.subs.empty()) {
                row[1] = o.m_strName;
                row[5] = o.m_strDataType;
            } else {
                for (const tagEthObjBase& s : o.subs)
                    if (s.subIndex == p.m_bySubIndex) {
                        row[1] = s.m_strName;
                        row[5] = s.m_strDataType;
                    }
            }
        }
        m_rows.push_back(row);
    }
}

QStringList CMotionStartupModel::ColumnTitles()
{
    return g_LoadString(kStrStartupColumns).split(u'|');
}

bool CMotionStartupModel::EditValue(int row, const QString& text)
{
    // A bad row and a bad value give the same message. The text is stored as typed, since the hex
    // parsing in OnOK takes either case.
    if (row < 0 || row >= int(m_rows.size()) || !g_IsHexValue(text.toUpper()))
        return BadHex();
    m_rows[size_t(row)][2] = text;
    return true;
}

void CMotionStartupModel::Delete(int row)
{
    if (row >= 0 && row < int(m_rows.size()))
        m_rows.erase(m_rows.begin() + row);
}

bool CMotionStartupModel::MoveUp(int row)
{
    // The first row cannot move up. Row order matters because OnOK writes the list in that order.
    if (row < 1 || row >= int(m_rows.size()))
        return false;
    std::swap(m_rows[size_t(row)], m_rows[size_t(row - 1)]);
    return true;
}

bool CMotionStartupModel::MoveDown(int row)
{
    if (row < 0 || row + 1 >= int(m_rows.size()))
        return false;
    std::swap(m_rows[size_t(row)], m_rows[size_t(row + 1)]);
    return true;
}

void CMotionStartupModel::Append(const CEthObjectsModel& b)
{
    // Rearranges the browser's fields into this page's column order, with the value before the bit
    // length. Duplicates are not filtered, so adding an object twice gives two rows.
    m_rows.push_back({b.index + u':' + b.subIndex, b.name, b.value, b.bitLen, b.flags, b.type});
}

bool CMotionStartupModel::OnOK(tagMotionSlave& copy) const
{
    // The rows replace the whole list, so deleted rows vanish from the copy. This page never
    // refuses OK.
    copy.m_listStartParam.clear();
    for (const Row& row : m_rows) {
        tagStartParam p;
        bool ok = false;
        p.m_wIndex = std::uint16_t(row[0].section(u':', 0, 0).toUInt(&ok, 16));
        p.m_bySubIndex = std::uint8_t(row[0].section(u':', 1).toUInt(&ok, 16));
        p.m_byBitLen = std::uint8_t(row[3].toUInt(&ok, 10));
        if (row[4].compare(QStringLiteral("RW"), Qt::CaseInsensitive) == 0)
            p.m_byBitLen |= 0x80;
        p.m_dwValue = row[2].toUInt(&ok, 16);   // an empty or unreadable value gives 0
        copy.m_listStartParam.push_back(p);
    }
    return true;
}

}  // namespace motion
