/*
 * Holds the rows of a monitor table, turns them into element requests and stores them as a byte
 * payload. CElemMonData owns one CElemMonArray, whose rows are shared CElemMonItem objects.
 * SaveFile wraps what Payload writes, and OpenFile unwraps it under the same table number and
 * passes it to SetPayload, so the two payload methods must keep the same field order. A load
 * builds its rows aside and replaces the old ones only at the end.
 */
#include "extlib/gorlen/elemmondata.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/elemformat.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/archive.h"
#include <algorithm>

namespace {
// Marks the part of the payload that older tables lack: display format, new value and error
// flags per element, after the element list that every version reads.
constexpr quint32 kExtensionMark = 0x32564D45;  // "EMV2"
}

QString CElemMonItem::GetDataTypeStr() const
{
    return nDataType == 0 ? QString() : CElemValueText::DataTypeText(int(nDataType));
}

void CElemMonItem::SetDataTypeStr(const QString& t)
{
    // An empty text is caught first because DataTypeFromText gives 1 for whatever it does not
    // know, which would turn an untyped row into a BOOL one.
    nDataType = t.isEmpty() ? 0 : quint32(CElemValueText::DataTypeFromText(t));
}

QString CElemMonItem::GetAddress(const CGVTList* gvt) const
{
    // With no symbol table, or no address found for the name, the name itself is taken as the
    // address.
    if (gvt) {
        const QString a = gvt->FindAddressByName(strName);
        if (!a.isEmpty())
            return a;
    }
    return strName;
}

void CElemMonItem::PutIntoBuffer(CSoftAddrMap* map, const CGVTList* gvt, int, int forWatch) const
{
    if (!map)
        return;
    tagSoftAddr rec;
    rec.strAddr = GetAddress(gvt).toUpper();
    // A row without a type is requested as BOOL.
    rec.nDataType = nDataType ? int(nDataType) : emGCMDataBool;
    if (forWatch) {
        // A bit of a data register is watched through its whole register.
        const qsizetype dot = rec.strAddr.indexOf(u'.');
        // D100.3 is watched as D100 with type INT; a write keeps D100.3 and the row's own type.
        if (dot > 0) {
            rec.strAddr = rec.strAddr.left(dot);
            rec.nDataType = emGCMDataInt;
        }
    } else {
        rec.strValue = strNewValue;
        rec.bRequest = 1;
    }
    map->AddElem(rec);
}

void CElemMonItem::SetAddressingWay(const CGVTList* gvt, int way)
{
    if (!gvt || strName.isEmpty())
        return;
    // Way 0 goes from symbol to address and any other value from address to symbol; a name with no
    // counterpart stays as it is.
    if (way == 0) {
        strName = GetAddress(gvt);
    } else if (const CGVTItem* v = gvt->FindByAddress(strName.toUpper()); v && !v->GetName().isEmpty()) {
        strName = v->GetName();
    }
}

void CElemMonArray::AddElem(const QString& name, quint32 dataType)
{
    // A full table ignores the new row without telling the caller.
    if (m_items.size() >= kMaxItems)
        return;
    auto item = std::make_shared<CElemMonItem>();
    item->strName = name;
    item->nDataType = dataType;
    item->nDisplayType = dataType == emGCMDataBool ? emDisplayBinary : emDisplayDecimal;
    m_items.append(item);
}

void CElemMonArray::AddElemtoEnd(int count)
{
    for (int k = 0; k < count && m_items.size() < kMaxItems; ++k)
        m_items.append(std::make_shared<CElemMonItem>());
}

void CElemMonArray::AddElemAt(int index)
{
    // An index below 0 inserts at the front and one past the end appends.
    if (m_items.size() < kMaxItems)
        m_items.insert(std::clamp(index, 0, int(m_items.size())), std::make_shared<CElemMonItem>());
}

void CElemMonArray::RemoveAt(int index)
{
    if (index >= 0 && index < m_items.size())
        m_items.removeAt(index);
}

void CElemMonData::SetAddressingWay(const CGVTList* gvt, int way)
{
    for (auto& i : m_array.m_items)
        i->SetAddressingWay(gvt, way);
}

QByteArray CElemMonData::Payload() const
{
    QByteArray payload;
    const auto& items = m_array.m_items;
    // A table without rows gives an empty payload, not a count of 0, and SetPayload reads that
    // back as no rows. The current value of a row is not stored.
    if (items.isEmpty())
        return payload;
    CArchive ar(&payload);
    ar.WriteCount(quint32(items.size()));
    for (const auto& i : items)
        ar << i->strName << i->nDataType;
    ar << kExtensionMark;
    for (const auto& i : items)
        ar << i->nDisplayType << i->strNewValue << i->nErrorFlags;
    return payload;
}

bool CElemMonData::SetPayload(const QByteArray& payload)
{
    QList<std::shared_ptr<CElemMonItem>> items;
    if (!payload.isEmpty()) {
        try {
            CArchive ar(payload);
            const quint32 n = ar.ReadCount();
            // Each element takes at least its string mark and its type.
            if (n > quint32(CElemMonArray::kMaxItems) || qint64(n) * 7 > ar.BytesLeft())
                return false;
            for (quint32 k = 0; k < n; ++k) {
                auto item = std::make_shared<CElemMonItem>();
                ar >> item->strName >> item->nDataType;
                // This default stands when the payload ends after the element list; the extension
                // overwrites it.
                item->nDisplayType = item->nDataType == emGCMDataBool ? emDisplayBinary : emDisplayDecimal;
                items.append(item);
            }
            if (ar.BytesLeft() >= 4) {
                quint32 mark = 0;
                ar >> mark;
                // Eleven bytes are the least a row takes here: four for the display type, three
                // for an empty text and four for the flags.
                if (mark != kExtensionMark || qint64(n) * 11 > ar.BytesLeft())
                    return false;
                for (auto& i : items) {
                    ar >> i->nDisplayType >> i->strNewValue >> i->nErrorFlags;
                    if (i->nDisplayType < emDisplayBinary || i->nDisplayType > emDisplayHex)
                        i->nDisplayType = emDisplayBinary;
                }
            }
        } catch (const std::exception&) {
            // Rows read so far are dropped with the local list, so the table keeps its old
            // content.
            return false;
        }
    }
    m_array.m_items = items;
    return true;
}

int CElemMonData::OpenFile(const QString& path)
{
    QByteArray file, payload;
    if (!gorlen::ReadWholeFile(path, file) || !gorlen::UnwrapTable(6, file, payload))
        return 0;
    return SetPayload(payload) ? 1 : 0;
}

int CElemMonData::SaveFile(const QString& path) const
{
    return gorlen::WriteWholeFile(path, gorlen::WrapTable(6, Payload())) ? 1 : 0;
}
