#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/datafile.h"
#include "platform/core/archive.h"

int CGVTList::OpenFile(const QString& path)
{
    QByteArray file, payload;
    if (!gorlen::ReadWholeFile(path, file) || !gorlen::UnwrapTable(3, file, payload))
        return 0;
    m_payload = payload;
    return 1;
}

int CGVTList::SaveFile(const QString& path) const
{
    return gorlen::WriteWholeFile(path, gorlen::WrapTable(3, m_payload)) ? 1 : 0;
}

const CGVTItem* CGVTList::FindBySymbol(const QString& symbol) const
{
    for (const CGVTItem& i : m_items)
        if (!i.GetSymbol().isEmpty() && i.GetSymbol().compare(symbol, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

const CGVTItem* CGVTList::FindByAddress(const QString& address) const
{
    for (const CGVTItem& i : m_items)
        if (i.GetAddress() == address)
            return &i;
    return nullptr;
}

int CElemMonData::OpenFile(const QString& path)
{
    QByteArray file, payload;
    if (!gorlen::ReadWholeFile(path, file) || !gorlen::UnwrapTable(6, file, payload))
        return 0;
    QList<tagElemMonItem> items;
    if (!payload.isEmpty()) {
        try {
            CArchive ar(payload);
            const quint32 n = ar.ReadCount();
            // Each element takes at least its string mark and its type.
            if (qint64(n) * 7 > ar.BytesLeft())
                return 0;
            for (quint32 i = 0; i < n; ++i) {
                tagElemMonItem item;
                ar >> item.strName >> item.nDataType;
                items.append(item);
            }
        } catch (const std::exception&) {
            return 0;
        }
    }
    m_array.m_items = items;
    return 1;
}

int CElemMonData::SaveFile(const QString& path) const
{
    QByteArray payload;
    if (!m_array.m_items.isEmpty()) {
        CArchive ar(&payload);
        ar.WriteCount(quint32(m_array.m_items.size()));
        for (const tagElemMonItem& i : m_array.m_items)
            ar << i.strName << i.nDataType;
    }
    return gorlen::WriteWholeFile(path, gorlen::WrapTable(6, payload)) ? 1 : 0;
}

int CCrossRefData::OpenFile(const QString& path)
{
    QByteArray file, payload;
    if (!gorlen::ReadWholeFile(path, file) || !gorlen::UnwrapTable(7, file, payload))
        return 0;
    QMap<QString, QByteArray> entries;
    QMap<QString, int> crypted;
    if (!payload.isEmpty()) {
        try {
            CArchive ar(payload);
            const quint32 n = ar.ReadCount();
            for (quint32 i = 0; i < n; ++i) {
                QString name;
                qint32 flag;
                quint32 len;
                ar >> name >> flag >> len;
                if (qint64(len) > ar.BytesLeft())
                    return 0;
                entries.insert(name, ar.ReadBytes(len));
                if (flag)
                    crypted.insert(name, 1);
            }
        } catch (const std::exception&) {
            return 0;
        }
    }
    m_entries = entries;
    m_crypted = crypted;
    return 1;
}

int CCrossRefData::SaveFile(const QString& path) const
{
    QByteArray payload;
    if (!m_entries.isEmpty() || !m_crypted.isEmpty()) {
        CArchive ar(&payload);
        QStringList names = m_entries.keys();
        for (const QString& n : m_crypted.keys())
            if (!names.contains(n))
                names << n;
        ar.WriteCount(quint32(names.size()));
        for (const QString& n : names) {
            const QByteArray e = m_entries.value(n);
            ar << n << qint32(m_crypted.value(n, 0)) << quint32(e.size());
            ar.Write(e.constData(), e.size());
        }
    }
    return gorlen::WriteWholeFile(path, gorlen::WrapTable(7, payload)) ? 1 : 0;
}

void CCrossRefData::TrimFullPath()
{
    auto trim = [](const QString& n) {
        const qsizetype i = std::max(n.lastIndexOf(u'\\'), n.lastIndexOf(u'/'));
        return i >= 0 ? n.mid(i + 1) : n;
    };
    QMap<QString, QByteArray> entries;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        entries.insert(trim(it.key()), it.value());
    QMap<QString, int> crypted;
    for (auto it = m_crypted.cbegin(); it != m_crypted.cend(); ++it)
        crypted.insert(trim(it.key()), it.value());
    m_entries = entries;
    m_crypted = crypted;
}

void CCrossRefData::CryptChange(const QString& fileName, int flag)
{
    if (flag)
        m_crypted.insert(fileName, 1);
    else
        m_crypted.remove(fileName);
}
