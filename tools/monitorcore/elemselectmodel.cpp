/*
 * Converts a channel record to dialog selections and back. Open splits the stored name into a kind
 * and a number, and OnOK checks the selections and puts a name and data type together again. In
 * between, OnKindChange and OnItemChange clamp the new index and rebuild the type list, which
 * depends on both. Axis items use the index just past the last entry of m_kinds, so code must test
 * for AxisKind() before it indexes that vector. A refused address leaves m_elem untouched.
 */
#include "tools/monitorcore/elemselectmodel.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <utility>

CElemSelectModel::CElemSelectModel(Variant variant, bool addMode, std::vector<tagElemKind> kinds)
    : m_variant(variant), m_add(addMode), m_kinds(std::move(kinds))
{
    if (m_kinds.empty())
        m_kinds = variant == emCorvel ? g_CorvelElemKinds() : g_DravinElemKinds();
    if (variant == emCorvel)
        m_elem = tagOscilloElem{QStringLiteral("X0"), 0, emGCMDataBool, g_Rgb(255, 255, 255)};
    else
        m_elem = tagOscilloElem{QStringLiteral("D0"), 0, emGCMDataInt, g_Rgb(255, 255, 255)};
    m_address = QStringLiteral("0");
}

QStringList CElemSelectModel::KindTexts() const
{
    QStringList out;
    for (const tagElemKind& k : m_kinds)
        out << g_ElemKindText(k);
    out << g_LoadString(m_variant == emCorvel ? 163 : 137);
    return out;
}

UINT CElemSelectModel::CaptionId() const
{
    if (m_variant == emCorvel)
        return m_add ? 161 : 162;
    return m_add ? 135 : 136;
}

void CElemSelectModel::Open()
{
    m_axis = 0;
    m_item = 0;
    const QString& name = m_elem.strName;
    qsizetype digit = 0;
    // Splits at the first digit: "D20" gives "D" and "20", "AXIS5" gives "AXIS" and "5".
    while (digit < name.size() && !name[digit].isDigit())
        ++digit;
    const QString group = name.left(digit);
    QString number = name.mid(digit);
    if (group == QLatin1String("AXIS")) {
        // toInt yields 0 for an empty or unreadable number, and the clamp keeps a stored axis
        // within the table's range. An item code that is not found falls back to item 0.
        m_axis = std::clamp(number.toInt(), 0, kAxisCount - 1);
        m_item = std::max(0, g_AxisItemIndex(m_elem.nAxisItem));
        m_kind = AxisKind();
    } else {
        // A channel of a kind the model does not have opens on the first kind.
        m_kind = -1;
        for (int k = 0; k < int(m_kinds.size()); ++k)
            if (m_kinds[size_t(k)].group == group) {
                m_kind = k;
                break;
            }
        if (m_kind < 0 || group.isEmpty()) {
            m_kind = 0;
            number = QStringLiteral("0");
        }
    }
    // For an axis channel this is the axis number, which then stands as the address if the user
    // changes to an element kind.
    m_address = number.isEmpty() ? QStringLiteral("0") : number;
    // With the list empty, RebuildTypes has no earlier choice to carry over and selects entry 0;
    // the channel's own type is then looked up, and entry 0 stays if it is not offered.
    m_types.clear();
    RebuildTypes();
    const int at = int(m_types.indexOf(g_GridTypeText(m_elem.nDataType)));
    if (at >= 0)
        m_type = at;
}

void CElemSelectModel::RebuildTypes()
{
    // value() gives an empty string when the index is outside the list, so an empty list is no
    // problem here.
    const QString remembered = m_types.value(m_type);
    if (m_kind == AxisKind()) {
        const int t = g_AxisItemTable()[m_item].type;
        m_types = {t == emGCMDataDInt || t == emGCMDataDWord ? QStringLiteral("DINT") : QStringLiteral("INT")};
        m_type = 0;
        return;
    }
    m_types = m_kinds[size_t(m_kind)].types;
    m_type = 0;
    // Keeps the user's type across a change of kind where possible: with "DINT" remembered and a
    // new list of INT, DINT, entry 1 is selected. Without a match it stays at entry 0.
    for (int i = 0; i < m_types.size(); ++i)
        if (!remembered.isEmpty() && m_types[i].startsWith(remembered)) {
            m_type = i;
            break;
        }
}

void CElemSelectModel::OnKindChange(int kind)
{
    m_kind = std::clamp(kind, 0, AxisKind());
    RebuildTypes();
}

void CElemSelectModel::OnItemChange(int item)
{
    m_item = std::clamp(item, 0, kAxisItemCount - 1);
    RebuildTypes();
}

bool CElemSelectModel::OnOK()
{
    if (m_kind == AxisKind()) {
        // The type comes from the item table and not from the list, which shows a DWORD item as
        // DINT.
        const tagAxisItem& item = g_AxisItemTable()[m_item];
        m_elem.strName = QStringLiteral("AXIS%1").arg(m_axis);
        m_elem.nAxisItem = std::int16_t(item.code);
        m_elem.nDataType = item.type;
        return true;
    }
    const tagElemKind& kind = m_kinds[size_t(m_kind)];
    // The leading digits of the base, as far as they go (an X address stops at 8 or 9).
    long long n = 0;
    for (QChar c : m_address) {
        const int d = c.digitValue();
        if (d < 0 || d >= (kind.octal ? 8 : 10))
            break;
        n = n * (kind.octal ? 8 : 10) + d;
        // Stopping at the first value beyond the range keeps n from overflowing on a long digit
        // string, and n is still large enough to be refused below. In an octal kind "178" is read
        // as 1 * 8 + 7 = 15 and becomes address 17.
        if (n > kind.largest)
            break;
    }
    if (n > kind.largest) {
        const UINT id = m_variant == emCorvel ? 164 : 138;
        const int base = kind.octal ? 8 : 10;
        // The upper limit is printed in the kind's own base: a largest value of 255 reads 377 in
        // an octal kind.
        const QString range = g_DialogText(QStringLiteral("%1 不在 %2~%3 之内。"))
                                  .arg(kind.group + m_address, kind.group + QStringLiteral("0"), kind.group + QString::number(kind.largest, base));
        AfxMessageBox(g_FieldMessage(g_DialogText(QStringLiteral("元件地址：")), g_LoadString(id).trimmed() + u'\n' + range),
                      MB_ICONEXCLAMATION, id);
        return false;
    }
    const QString text = m_types.value(m_type);
    int type = emGCMDataInt;
    if (text == QLatin1String("BOOL") && m_variant == emCorvel)
        type = emGCMDataBool;
    else if (text == QLatin1String("DINT"))
        type = emGCMDataDInt;
    else if (text == QLatin1String("REAL"))
        type = emGCMDataReal;
    // The C kind changes width at 200: C200 with INT is stored as DINT, and C199 with DINT or REAL
    // is stored as INT.
    if (kind.group == QLatin1String("C")) {
        if (n >= 200 && type == emGCMDataInt)
            type = emGCMDataDInt;
        else if (n < 200 && (type == emGCMDataDInt || type == emGCMDataReal))
            type = emGCMDataInt;
    }
    // Rebuilt from the parsed number, so "007" loses its leading zeros. The item code is cleared
    // because the channel may have been an axis before.
    m_elem.strName = kind.group + QString::number(n, kind.octal ? 8 : 10);
    m_elem.nAxisItem = 0;
    m_elem.nDataType = type;
    return true;
}
