/*
 * Keeps the local variable table of one program and lays its variables out in the LM and V areas.
 * Addresses and duplicate-name marks are derived data: the methods that add, remove or reorder
 * rows do not work them out again, so ReAssignAddress and CheckNameUnique have to run after such a
 * change. Payload and SetPayload turn the table into bytes and back, and StoredForm and
 * ReadStoredForm wrap them so that a blank table takes no bytes.
 */
#include "extlib/gorlen/lvtlist.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/archive.h"
#include "platform/core/strings.h"
#include <QHash>
#include <algorithm>

void CLVTList::AddElemToEnd(int n)
{
    // Stops silently at the limit: with 62 rows, n = 5 adds only 2.
    for (int k = 0; k < n && m_items.size() < kMaxVars; ++k)
        m_items.append(CLVTItem());
}

void CLVTList::AddElemAt(int i)
{
    // An index past either end is clamped, so 99 in a list of 3 rows appends.
    if (m_items.size() < kMaxVars)
        m_items.insert(std::clamp(i, 0, int(m_items.size())), CLVTItem());
}

void CLVTList::RemoveAt(int i)
{
    if (i >= 0 && i < m_items.size())
        m_items.removeAt(i);
}

bool CLVTList::CanModifyIO(int i, const QString& kind) const
{
    if (i < 0 || i >= m_items.size())
        return false;
    if (kind != u"IN" && kind != u"IN_OUT" && kind != u"OUT")
        return kind == u"TEMP";
    // The row itself is left out of the count: one of 16 parameters can still change from IN to
    // OUT (15 others), but a TEMP row beside 16 parameters cannot become one.
    int params = 0;
    for (int k = 0; k < m_items.size(); ++k)
        params += k != i && m_items[k].IsParameter();
    return params < kMaxParams;
}

void CLVTList::ReSetIOTypeToTEMP()
{
    for (CLVTItem& i : m_items)
        i.SetIOTypeStr(QStringLiteral("TEMP"));
}

void CLVTList::ReArrange()
{
    auto rank = [](const CLVTItem& i) {
        const QString k = i.GetIOTypeStr();
        return k == u"IN" ? 0 : k == u"IN_OUT" ? 1 : k == u"OUT" ? 2 : 3;
    };
    std::stable_sort(m_items.begin(), m_items.end(), [&](const CLVTItem& a, const CLVTItem& b) { return rank(a) < rank(b); });
}

QString CLVTList::ReAssignAddress(int, IHardwareQueryer* hw, int)
{
    // Bits take LM elements one by one; INT one V word, DINT and REAL two.
    int bit = 0, word = 0;
    bool overflow = false;
    // BOOL, DINT, INT, BOOL in this order get LM0, V0, V2 and LM1. The counters advance even for a
    // variable left without an address.
    for (CLVTItem& i : m_items) {
        const QString type = i.GetDataTypeStr();
        QString address;
        if (type == u"BOOL" || type.isEmpty()) {
            if (!hw || hw->IsElemIndexValid(QStringLiteral("LM"), bit))
                address = QStringLiteral("LM%1").arg(bit);
            ++bit;
        } else {
            const int words = (type == u"DINT" || type == u"REAL") ? 2 : 1;
            // The last word decides: a DINT at V10 fits only if V11 is valid too.
            if (!hw || hw->IsElemIndexValid(QStringLiteral("V"), word + words - 1))
                address = QStringLiteral("V%1").arg(word);
            word += words;
        }
        overflow = overflow || address.isEmpty();
        i.SetAddress(address);
    }
    return overflow ? g_DialogText("局部变量超出本机型的局部元件范围，超出的变量没有地址") : QString();
}

void CLVTList::CheckNameUnique()
{
    QHash<QString, int> seen;
    for (const CLVTItem& i : m_items)
        if (!i.GetValueName().isEmpty())
            ++seen[i.GetValueName().toUpper()];
    // Only bit 0x01 is set or cleared here; the other check bits stay as they were.
    for (CLVTItem& i : m_items) {
        const bool dup = !i.GetValueName().isEmpty() && seen.value(i.GetValueName().toUpper()) > 1;
        i.SetCheckResult(dup ? (i.GetCheckResult() | 0x01) : (i.GetCheckResult() & ~0x01u));
    }
}

const CLVTItem* CLVTList::FindByName(const QString& name) const
{
    for (const CLVTItem& i : m_items)
        if (!name.isEmpty() && i.GetValueName().compare(name, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

QString CLVTList::WatchedAddress(const QString& operand) const
{
    if (!operand.startsWith(u'#'))
        return operand;
    // A lone "#" looks up an empty name, which never matches, and so comes back unchanged.
    const CLVTItem* item = FindByName(operand.mid(1));
    return item && !item->GetAddress().isEmpty() ? item->GetAddress() : operand;
}

QByteArray CLVTList::Payload() const
{
    QByteArray payload;
    CArchive ar(&payload);
    ar.WriteCount(quint32(m_items.size()));
    for (const CLVTItem& i : m_items)
        ar << i.GetAddress() << i.GetValueName() << i.GetIOTypeStr() << i.GetDataTypeStr() << i.GetComment() << i.GetCheckResult();
    return payload;
}

bool CLVTList::SetPayload(const QByteArray& payload)
{
    QList<CLVTItem> items;
    try {
        CArchive ar(payload);
        const quint32 n = ar.ReadCount();
        // Refuses a count the remaining bytes cannot hold, at 19 bytes an item: 10 items need 190.
        if (n > quint32(kMaxVars) || qint64(n) * 19 > ar.BytesLeft())
            return false;
        for (quint32 k = 0; k < n; ++k) {
            QString a, name, io, type, comment;
            quint32 check = 0;
            ar >> a >> name >> io >> type >> comment >> check;
            CLVTItem i;
            i.SetAddress(a);
            i.SetValueName(name);
            i.SetIOTypeStr(io);
            i.SetDataTypeStr(type);
            i.SetComment(comment);
            i.SetCheckResult(check);
            items.append(i);
        }
    } catch (const std::exception&) {
        return false;
    }
    // Replaced only after every item was read, so a failed read keeps the old table.
    m_items = items;
    return true;
}

QByteArray CLVTList::StoredForm() const
{
    const bool blank = std::all_of(m_items.begin(), m_items.end(), [](const CLVTItem& v) {
        return v.GetValueName().trimmed().isEmpty() && v.GetComment().trimmed().isEmpty();
    });
    return blank ? QByteArray() : Payload();
}

bool CLVTList::ReadStoredForm(const QByteArray& bytes)
{
    // Cleared first because SetPayload leaves the old rows in place when it fails.
    m_items.clear();
    return bytes.isEmpty() || SetPayload(bytes);
}
