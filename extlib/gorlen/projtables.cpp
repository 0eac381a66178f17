/*
 * Holds a variable table as a list in table order and converts it to and from a binary payload,
 * which OpenFile and SaveFile unwrap from or wrap into a file. Loading fills a separate list
 * first, so a failed load leaves the table unchanged. Lookups scan from the top and hand out
 * pointers into the list, which must not be kept across a change to it. The uniqueness checks
 * record their findings as bits in the check result, which is saved with the variable and makes
 * SetCommByAddr refuse it.
 */
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/datafile.h"
#include "platform/core/archive.h"
#include <QHash>
#include <algorithm>

int CGVTList::OpenFile(const QString& path)
{
    QByteArray file, payload;
    if (!gorlen::ReadWholeFile(path, file) || !gorlen::UnwrapTable(3, file, payload))
        return 0;
    return SetPayload(payload) ? 1 : 0;
}

int CGVTList::SaveFile(const QString& path) const
{
    return gorlen::WriteWholeFile(path, gorlen::WrapTable(3, Payload())) ? 1 : 0;
}

// Payload: the variable count (archive count form), then per variable its name, address and
// comment (archive strings), data type and check result (u32).
QByteArray CGVTList::Payload() const
{
    // An empty table gives an empty payload without even a count; SetPayload accepts that as zero
    // variables.
    QByteArray payload;
    if (m_items.isEmpty())
        return payload;
    CArchive ar(&payload);
    ar.WriteCount(quint32(m_items.size()));
    // The field order and the 32-bit width of the type must match the reading in SetPayload.
    for (const CGVTItem& i : m_items)
        ar << i.GetName() << i.GetAddress() << i.GetComment() << quint32(i.GetDataType()) << i.GetCheckResult();
    return payload;
}

bool CGVTList::SetPayload(const QByteArray& payload)
{
    QList<CGVTItem> items;
    if (!payload.isEmpty()) {
        try {
            CArchive ar(payload);
            // The least size of a variable is 3 string marks of one byte plus 2 numbers of four,
            // 11 bytes. A count of 100 thus needs 1100 bytes left, and an impossible count is
            // refused before the loop.
            const quint32 n = ar.ReadCount();
            // Each variable takes at least three string marks and two numbers.
            if (n > quint32(kMaxItems) || qint64(n) * 11 > ar.BytesLeft())
                return false;
            for (quint32 k = 0; k < n; ++k) {
                QString name, address, comment;
                quint32 type = 0, check = 0;
                ar >> name >> address >> comment >> type >> check;
                CGVTItem item;
                item.SetName(name);
                item.SetAddress(address);
                item.SetComment(comment);
                item.SetDataType(type);
                item.SetCheckResult(check);
                items.append(item);
            }
        } catch (const std::exception&) {
            // An exception while reading discards the partly filled list.
            return false;
        }
    }
    // The table is replaced only here, after everything was read.
    m_items = items;
    return true;
}

void CGVTList::AddElemToEnd(int n)
{
    // Stops silently at kMaxItems, so fewer than n rows may be added.
    for (int k = 0; k < n && m_items.size() < kMaxItems; ++k)
        m_items.append(CGVTItem());
}

void CGVTList::InsertElemAt(int i)
{
    // An index out of range is pulled in: -5 inserts at the front, one past the end appends.
    if (m_items.size() < kMaxItems)
        m_items.insert(std::clamp(i, 0, int(m_items.size())), CGVTItem());
}

void CGVTList::RemoveAt(int i)
{
    if (i >= 0 && i < m_items.size())
        m_items.removeAt(i);
}

const CGVTItem* CGVTList::FindBySymbol(const QString& symbol) const
{
    // Variables without a symbol are skipped, so an empty search text finds nothing.
    for (const CGVTItem& i : m_items)
        if (!i.GetSymbol().isEmpty() && i.GetSymbol().compare(symbol, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

QList<const CGVTItem*> CGVTList::FindAllBySymbol(const QString& symbol) const
{
    QList<const CGVTItem*> found;
    for (const CGVTItem& i : m_items)
        if (!i.GetSymbol().isEmpty() && i.GetSymbol().compare(symbol, Qt::CaseInsensitive) == 0)
            found << &i;
    return found;
}

const CGVTItem* CGVTList::FindByAddress(const QString& address) const
{
    // The comparison is exact, unlike CheckAddressUnique, which ignores case.
    for (const CGVTItem& i : m_items)
        if (!i.GetAddress().isEmpty() && i.GetAddress() == address)
            return &i;
    return nullptr;
}

QString CGVTList::FindAddressByName(const QString& name) const
{
    const CGVTItem* i = name.isEmpty() ? nullptr : FindBySymbol(name);
    // An empty result means either no such variable or a variable without an address.
    return i ? i->GetAddress() : QString();
}

QString CGVTList::GetCommFromAddr(const QString& address) const
{
    const CGVTItem* i = address.isEmpty() ? nullptr : FindByAddress(address);
    return i ? i->GetComment() : QString();
}

int CGVTList::SetCommByAddr(const QString& address, const QString& comment)
{
    if (address.isEmpty())
        return 0;
    for (CGVTItem& i : m_items)
        if (i.GetAddress() == address) {
            // Any check bit, from the name or the address check, blocks the change. The first row
            // with the address decides.
            if (i.GetCheckResult() != 0)
                return 0;
            i.SetComment(comment);
            return 1;
        }
    // Clearing the comment of an address not in the table succeeds without adding a row.
    if (comment.isEmpty())
        return 1;
    // The empty row an open table keeps to be typed into takes the element: a row left empty
    // above it would be written to the file as a variable of its own.
    if (!m_items.isEmpty()) {
        CGVTItem& end = m_items.last();
        if (end.GetSymbol().isEmpty() && end.GetAddress().isEmpty() && end.GetComment().isEmpty()) {
            end.SetAddress(address);
            end.SetComment(comment);
            end.SetCheckResult(0);
            return 1;
        }
    }
    // Tested after the empty last row was tried, so a full table can still take the element there.
    if (m_items.size() >= kMaxItems)
        return 0;
    CGVTItem item;
    item.SetAddress(address);
    item.SetComment(comment);
    m_items.append(item);
    return 1;
}

namespace {
template <class Key>
void MarkDuplicates(QList<CGVTItem>& items, quint32 bit, Key key)
{
    // Counting comes first so that the first of several equal keys is marked too. For "A", "a",
    // "B" the upper-case keys count A 2 and B 1, and the first two rows get the bit.
    QHash<QString, int> seen;
    for (const CGVTItem& i : items)
        if (const QString k = key(i); !k.isEmpty())
            ++seen[k];
    for (CGVTItem& i : items) {
        const QString k = key(i);
        const bool dup = !k.isEmpty() && seen.value(k) > 1;
        // Only the given bit changes: a row holding 0x10 becomes 0x11 when its name is a
        // duplicate, and goes back to 0x10 once the name is unique and the check runs again.
        i.SetCheckResult(dup ? (i.GetCheckResult() | bit) : (i.GetCheckResult() & ~bit));
    }
}
}

void CGVTList::CheckNameUnique()
{
    MarkDuplicates(m_items, 0x01, [](const CGVTItem& i) { return i.GetName().toUpper(); });
}

void CGVTList::CheckAddressUnique()
{
    // Uses its own bit, so the two checks can run in either order. Neither runs by itself after an
    // edit.
    MarkDuplicates(m_items, 0x10, [](const CGVTItem& i) { return i.GetAddress().toUpper(); });
}
