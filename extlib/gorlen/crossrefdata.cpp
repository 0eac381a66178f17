#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/archive.h"
#include <algorithm>

namespace {
constexpr char kXrefTag[4] = {'X', 'R', 'E', 'F'};
constexpr quint16 kXrefFormVersion = 1;
// The fewest bytes an entry takes: two empty strings (4 bytes each), two indices, five numbers.
constexpr qint64 kXrefMinEntryBytes = 4 + 4 + 4 + 4 + 4 + 5 * 4;
constexpr qint64 kXrefMinStringBytes = 4;

// Index of each distinct text in first-use order.
struct CXrefStringTable {
    QHash<QString, quint32> index;
    QList<QString> texts;
    quint32 Of(const QString& text)
    {
        auto it = index.constFind(text);
        if (it != index.constEnd())
            return it.value();
        const quint32 i = quint32(texts.size());
        index.insert(text, i);
        texts.append(text);
        return i;
    }
};

void WriteXrefStrings(CArchive& ar, const QList<QString>& texts)
{
    ar.WriteCount(quint32(texts.size()));
    for (const QString& t : texts)
        ar << t;
}

QList<QString> ReadXrefStrings(CArchive& ar)
{
    const quint32 n = ar.ReadCount();
    if (n > CCrossRefData::nMaxNames || qint64(n) * kXrefMinStringBytes > ar.BytesLeft())
        throw CArchiveException(CArchiveException::badLength, "name count beyond the data");
    QList<QString> out;
    out.reserve(n);
    for (quint32 i = 0; i < n; ++i)
        out.append(ar.ReadString());
    return out;
}

// The placeholder form earlier builds wrote: names with a protection flag and no entries.
bool ReadEarlierXrefForm(const QByteArray& payload, QSet<QString>& crypted)
{
    try {
        CArchive ar(payload);
        const quint32 n = ar.ReadCount();
        if (n > CCrossRefData::nMaxNames || qint64(n) * 12 > ar.BytesLeft())
            return false;
        for (quint32 i = 0; i < n; ++i) {
            QString name;
            qint32 flag = 0;
            quint32 len = 0;
            ar >> name >> flag >> len;
            if (qint64(len) > ar.BytesLeft())
                return false;
            ar.ReadBytes(len);
            if (flag)
                crypted.insert(name);
        }
        return ar.BytesLeft() == 0;
    } catch (const std::exception&) {
        return false;
    }
}

QString XrefFileNameAfterFolder(const QString& n)
{
    const qsizetype i = std::max(n.lastIndexOf(u'\\'), n.lastIndexOf(u'/'));
    return i >= 0 ? n.mid(i + 1) : n;
}
}  // namespace

int CCrossRefData::OpenFile(const QString& path)
{
    QByteArray file, payload;
    if (!gorlen::ReadWholeFile(path, file) || !gorlen::UnwrapTable(7, file, payload))
        return 0;
    return SetPayload(payload) ? 1 : 0;
}

int CCrossRefData::SaveFile(const QString& path) const
{
    return !path.isEmpty() && gorlen::WriteWholeFile(path, gorlen::WrapTable(7, Payload())) ? 1 : 0;
}

QByteArray CCrossRefData::Payload() const
{
    QByteArray payload;
    if (m_entries.empty() && m_crypted.isEmpty())
        return payload;
    CXrefStringTable files, contexts;
    std::vector<std::pair<quint32, quint32>> refs;
    refs.reserve(m_entries.size());
    for (const CCrossRefInfo& e : m_entries)
        refs.emplace_back(files.Of(e.GetFileName()), contexts.Of(e.GetConText()));
    payload.reserve(qsizetype(m_entries.size()) * 48 + 64);
    CArchive ar(&payload);
    ar.Write(kXrefTag, 4);
    ar << kXrefFormVersion;
    WriteXrefStrings(ar, files.texts);
    WriteXrefStrings(ar, contexts.texts);
    ar.WriteCount(quint32(m_entries.size()));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const CCrossRefInfo& e = m_entries[i];
        ar << e.GetElemName() << refs[i].first << refs[i].second << e.GetSFCName();
        ar << e.m_nCount << e.m_nRow << e.m_nCol << e.m_nSFCRow << e.m_nSFCCol;
    }
    QList<QString> crypted = m_crypted.values();
    std::sort(crypted.begin(), crypted.end());
    WriteXrefStrings(ar, crypted);
    return payload;
}

bool CCrossRefData::SetPayload(const QByteArray& payload)
{
    std::vector<CCrossRefInfo> entries;
    QSet<QString> crypted;
    if (!payload.isEmpty() && !payload.startsWith(QByteArray(kXrefTag, 4))) {
        if (!ReadEarlierXrefForm(payload, crypted))
            return false;
    } else if (!payload.isEmpty()) {
        try {
            CArchive ar(payload);
            ar.ReadBytes(4);
            quint16 version = 0;
            ar >> version;
            if (version > kXrefFormVersion)
                return false;
            const QList<QString> files = ReadXrefStrings(ar);
            const QList<QString> contexts = ReadXrefStrings(ar);
            const quint32 n = ar.ReadCount();
            if (n > nMaxEntries || qint64(n) * kXrefMinEntryBytes > ar.BytesLeft())
                return false;
            entries.reserve(n);
            for (quint32 i = 0; i < n; ++i) {
                CCrossRefInfo e;
                quint32 file = 0, context = 0;
                e.SetElemName(ar.ReadString());
                ar >> file >> context;
                if (file >= quint32(files.size()) || context >= quint32(contexts.size()))
                    return false;
                e.SetFileName(files[qsizetype(file)]);
                e.SetConText(contexts[qsizetype(context)]);
                e.SetSFCName(ar.ReadString());
                ar >> e.m_nCount >> e.m_nRow >> e.m_nCol >> e.m_nSFCRow >> e.m_nSFCCol;
                entries.push_back(std::move(e));
            }
            for (const QString& name : ReadXrefStrings(ar))
                crypted.insert(name);
            if (ar.BytesLeft() != 0)
                return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    FreeCrossRefInfo();
    m_entries = std::move(entries);
    for (const CCrossRefInfo& e : m_entries)
        ++m_fileCounts[e.GetFileName()];
    m_crypted = std::move(crypted);
    return true;
}

void CCrossRefData::FreeCrossRefInfo()
{
    m_entries.clear();
    m_fileCounts.clear();
    m_crypted.clear();
    Changed();
}

void CCrossRefData::Add(CCrossRefInfo info)
{
    ++m_fileCounts[info.GetFileName()];
    m_entries.push_back(std::move(info));
    Changed();
}

void CCrossRefData::DelFromCrossRefTbl(const QString& fileName)
{
    if (!m_fileCounts.remove(fileName))
        return;
    std::erase_if(m_entries, [&](const CCrossRefInfo& e) { return e.GetFileName() == fileName; });
    Changed();
}

void CCrossRefData::ChangeFileName(const QString& oldName, const QString& newName)
{
    if (oldName == newName)
        return;
    if (m_crypted.remove(oldName))
        m_crypted.insert(newName);
    const int n = m_fileCounts.take(oldName);
    if (!n)
        return;
    for (CCrossRefInfo& e : m_entries)
        if (e.GetFileName() == oldName)
            e.SetFileName(newName);
    m_fileCounts[newName] += n;
    Changed();
}

void CCrossRefData::TrimFullPath()
{
    m_fileCounts.clear();
    for (CCrossRefInfo& e : m_entries) {
        e.SetFileName(XrefFileNameAfterFolder(e.GetFileName()));
        ++m_fileCounts[e.GetFileName()];
    }
    QSet<QString> crypted;
    for (const QString& n : std::as_const(m_crypted))
        crypted.insert(XrefFileNameAfterFolder(n));
    m_crypted = crypted;
    Changed();
}

void CCrossRefData::CryptChange(const QString& fileName, int flag)
{
    if (flag)
        m_crypted.insert(fileName);
    else
        m_crypted.remove(fileName);
}

void CCrossRefData::Reorder(const std::vector<int>& order)
{
    if (order.size() != m_entries.size())
        return;
    std::vector<char> seen(order.size(), 0);
    for (int i : order) {
        if (i < 0 || size_t(i) >= order.size() || seen[size_t(i)])
            return;
        seen[size_t(i)] = 1;
    }
    std::vector<CCrossRefInfo> sorted;
    sorted.reserve(m_entries.size());
    for (int i : order)
        sorted.push_back(std::move(m_entries[size_t(i)]));
    m_entries = std::move(sorted);
    Changed();
}

void CCrossRefData::SetAddressingWay(const CGVTList* gvt, int way)
{
    if (!gvt)
        return;
    bool changed = false;
    for (CCrossRefInfo& e : m_entries) {
        const QString& name = e.GetElemName();
        const CGVTItem* item = way ? gvt->FindByAddress(name) : gvt->FindBySymbol(name);
        const QString other = item ? (way ? item->GetSymbol() : item->GetAddress()) : QString();
        if (!other.isEmpty() && other != name) {
            e.SetElemName(other);
            changed = true;
        }
    }
    if (changed)
        Changed();
}

const std::vector<tagCrossRefElem>& CCrossRefData::GetElemList() const
{
    if (m_bElemListValid)
        return m_ElemList;
    m_ElemList.clear();
    m_ElemList.reserve(m_entries.size());
    // Row labels and kind letters are shared between the records of one row.
    QHash<QString, QString> kinds;
    QHash<QString, QString> labels;
    for (const CCrossRefInfo& e : m_entries) {
        const QString& name = e.GetElemName();
        if (name.isEmpty())
            continue;
        tagCrossRefElem rec;
        rec.strName = name;
        rec.pInfo = &e;
        const CSymbolNameParser p(name);
        switch (p.GetSymType()) {
        case emSymElem:
        case emSymElemIndexed:
        case emSymElemSuffix:
        case emSymWordBit: {
            const QString reg = p.GetRegName();
            const int number = g_ParseElemNumber(reg, p.GetNumber());
            if (number < 0)
                continue;
            const bool octal = reg == u"X" || reg == u"Y";
            const int width = octal ? 8 : 10;
            const int first = number - number % width;
            const QString label = reg + QString::number(first, octal ? 8 : 10);
            rec.strKind = *kinds.insert(reg, kinds.value(reg, reg));
            rec.nNumber = quint32(number);
            rec.nOffset = number % width;
            auto it = labels.constFind(label);
            rec.strRowLabel = it != labels.constEnd() ? it.value() : *labels.insert(label, label);
            break;
        }
        case emSymNone: rec.nOffset = std::max(1, int(e.m_nCount)); break;
        default: continue;  // constants and bit groups
        }
        m_ElemList.push_back(std::move(rec));
    }
    m_bElemListValid = true;
    return m_ElemList;
}
