/*
 * Holds the cross-reference table in memory and converts it to and from its saved form. Each entry
 * stores ids into one shared text table instead of strings, so the code that renames, trims,
 * translates or compacts texts works by remapping ids. A count of entries per file id is kept
 * beside the entries and has to follow each change of an entry's file. Element records for display
 * are worked out on demand from a per-text parse result and cached behind valid flags. Loading
 * builds everything in local objects and replaces the table only once the whole payload has been
 * accepted.
 */
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/archive.h"
#include <QtEndian>
#include <algorithm>

namespace {
// SetPayload tells the current form from the earlier one by these four bytes alone.
constexpr char kXrefTag[4] = {'X', 'R', 'E', 'F'};
constexpr quint16 kXrefFormVersion = 1;
// The fewest bytes an entry takes: two empty strings (one byte each in the shortest form the
// reader takes), two indices, five numbers. The writer's forms are never shorter, so whatever it
// writes passes this check again.
constexpr qint64 kXrefMinStringBytes = 1;
// Comes to 2 + 8 + 20 = 30 bytes, so a payload that claims 100 entries must still have 3000 bytes
// left or it is refused before the entry loop starts.
constexpr qint64 kXrefMinEntryBytes = 2 * kXrefMinStringBytes + 2 * 4 + 5 * 4;

void WriteXrefStrings(CArchive& ar, const QList<QString>& texts)
{
    ar.WriteCount(quint32(texts.size()));
    for (const QString& t : texts)
        ar << t;
}

// The count is checked before the reserve, so a damaged count cannot ask for a huge allocation.
// The exception ends in SetPayload's handler, which turns it into a refused payload.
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
    // Names inserted before a failure stay in the set, so the caller has to discard it when this
    // returns false.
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
            // The block after the flag is read only to get past it; its content is dropped.
            ar.ReadBytes(len);
            if (flag)
                crypted.insert(name);
        }
        // This form has no tag to recognise it by, so using up the data exactly is part of the
        // test that it was the right form.
        return ar.BytesLeft() == 0;
    } catch (const std::exception&) {
        return false;
    }
}

// "dir/sub\MAIN" gives "MAIN", since the later of the two kinds of separator counts. Without a
// separator both searches give -1 and the name comes back whole.
QString XrefFileNameAfterFolder(const QString& n)
{
    const qsizetype i = std::max(n.lastIndexOf(u'\\'), n.lastIndexOf(u'/'));
    return i >= 0 ? n.mid(i + 1) : n;
}
}  // namespace

// Returns 0 when reading, unwrapping or parsing fails, and the table then keeps what it held. The
// table number 7 must match the one SaveFile wraps with.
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

// The order is tag, version, file names, contexts, entry count, entries, then the names flagged by
// CryptChange. A table with neither entries nor flagged names gives an empty payload, which
// SetPayload takes as an empty table.
QByteArray CCrossRefData::Payload() const
{
    QByteArray payload;
    if (m_entries.empty() && m_crypted.isEmpty())
        return payload;
    // The file and context tables number their texts in first-use order; element and SFC names
    // are written in full with each entry, each encoded once.
    const size_t n = m_texts.Size();
    // Both are indexed by text id and give the position in the written list; npos marks a text
    // that has no position yet.
    std::vector<quint32> fileIndex(n, CXrefTexts::npos), contextIndex(n, CXrefTexts::npos);
    QList<QString> files, contexts;
    std::vector<QByteArray> encoded(n);
    std::vector<char> isEncoded(n, 0);
    // The returned reference stays valid through the entry loop because the vector has its full
    // size from the start and is not resized.
    const auto encode = [&](quint32 id) -> const QByteArray& {
        if (!isEncoded[id]) {
            CArchive ar(&encoded[id]);
            ar << m_texts.At(id);
            isEncoded[id] = 1;
        }
        return encoded[id];
    };
    // The numbering needs a pass of its own, because both lists stand in front of the entries that
    // refer to them.
    for (const tagXrefEntry& e : m_entries) {
        if (fileIndex[e.nFile] == CXrefTexts::npos) {
            fileIndex[e.nFile] = quint32(files.size());
            files.append(m_texts.At(e.nFile));
        }
        if (contextIndex[e.nContext] == CXrefTexts::npos) {
            contextIndex[e.nContext] = quint32(contexts.size());
            contexts.append(m_texts.At(e.nContext));
        }
    }
    // 48 bytes an entry is only an estimate, and longer names make the array grow. The reserve
    // must come first, as the advice is given for the buffer it allocates.
    payload.reserve(qsizetype(m_entries.size()) * 48 + 64);
    g_AdviseHugePages(payload.data(), size_t(payload.capacity()));
    CArchive ar(&payload);
    ar.Write(kXrefTag, 4);
    ar << kXrefFormVersion;
    WriteXrefStrings(ar, files);
    WriteXrefStrings(ar, contexts);
    ar.WriteCount(quint32(m_entries.size()));
    for (const tagXrefEntry& e : m_entries) {
        const QByteArray& elem = encode(e.nElem);
        const QByteArray& sfc = encode(e.nSFCName);
        // The first two numbers (8 bytes) go between the element and SFC names and the other five
        // (20 bytes) after them, the order in which SetPayload reads them.
        char buf[7 * 4];
        const quint32 fields[7] = {fileIndex[e.nFile],  contextIndex[e.nContext], quint32(e.nCount), quint32(e.nRow),
                                   quint32(e.nCol),     quint32(e.nSFCRow),       quint32(e.nSFCCol)};
        for (int k = 0; k < 7; ++k)
            qToLittleEndian(fields[k], buf + 4 * k);
        payload.append(elem);
        payload.append(buf, 8);
        payload.append(sfc);
        payload.append(buf + 8, sizeof buf - 8);
    }
    // A set has no fixed order; sorting makes equal contents give equal bytes.
    QList<QString> crypted = m_crypted.values();
    std::sort(crypted.begin(), crypted.end());
    WriteXrefStrings(ar, crypted);
    return payload;
}

namespace {
// One text of an entry read straight into the table: the short UTF-16 form every writer of
// this build uses is read without a string of its own; any other form goes through the archive.
quint32 ReadXrefText(CArchive& ar, const QByteArray& payload, CXrefTexts& texts)
{
    // The position is derived from what the archive has left, which holds only while ar reads this
    // same payload.
    const qint64 pos = payload.size() - ar.BytesLeft();
    const auto* p = reinterpret_cast<const uchar*>(payload.constData()) + pos;
    const qint64 left = ar.BytesLeft();
    // The bytes FF FE FF 02 44 00 30 00 are the text "D0": three marker bytes, the length 2, then
    // two little-endian characters, 8 bytes in all. A length byte of FF does not qualify, and a
    // text that runs past the data is left to the archive to deal with.
    if (left >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0xFF && p[3] < 0xFF && 4 + 2 * qint64(p[3]) <= left) {
        const int len = p[3];
        char16_t chars[0xFF];
        for (int i = 0; i < len; ++i)
            chars[i] = char16_t(p[4 + 2 * i] | (p[5 + 2 * i] << 8));
        // The characters were taken through the pointer, so the archive must still be moved over
        // the same 4 + 2 * len bytes or the next field would be read from the wrong place.
        char skip[4 + 2 * 0xFF];
        ar.Read(skip, 4 + 2 * len);
        return texts.Intern(QStringView(chars, len));
    }
    return texts.Intern(ar.ReadString());
}
}  // namespace

// On false the present table is unchanged. An empty payload is accepted and empties the table.
bool CCrossRefData::SetPayload(const QByteArray& payload)
{
    CXrefEntryList entries;
    QSet<QString> crypted;
    CXrefTexts texts;
    if (!payload.isEmpty() && !payload.startsWith(QByteArray(kXrefTag, 4))) {
        if (!ReadEarlierXrefForm(payload, crypted))
            return false;
    } else if (!payload.isEmpty()) {
        try {
            CArchive ar(payload);
            ar.ReadBytes(4);
            quint16 version = 0;
            ar >> version;
            // A newer version is refused rather than read with this layout.
            if (version > kXrefFormVersion)
                return false;
            std::vector<quint32> files, contexts;
            // Interning here turns a position in the written list into a text id; a name listed
            // twice ends up with one id.
            for (const QString& t : ReadXrefStrings(ar))
                files.push_back(texts.Intern(t));
            for (const QString& t : ReadXrefStrings(ar))
                contexts.push_back(texts.Intern(t));
            const quint32 n = ar.ReadCount();
            if (n > nMaxEntries || qint64(n) * kXrefMinEntryBytes > ar.BytesLeft())
                return false;
            for (quint32 i = 0; i < n; ++i) {
                tagXrefEntry e;
                quint32 file = 0, context = 0;
                e.nElem = ReadXrefText(ar, payload, texts);
                ar >> file >> context;
                // The indices come from the data and are used as subscripts just below, so both
                // are checked first.
                if (file >= files.size() || context >= contexts.size())
                    return false;
                e.nFile = files[file];
                e.nContext = contexts[context];
                e.nSFCName = ReadXrefText(ar, payload, texts);
                ar >> e.nCount >> e.nRow >> e.nCol >> e.nSFCRow >> e.nSFCCol;
                entries.push_back(e);
            }
            for (const QString& name : ReadXrefStrings(ar))
                crypted.insert(name);
            // Bytes left over mean that the counts did not match the content.
            if (ar.BytesLeft() != 0)
                return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    // The clearing must come before the moves, since it would otherwise wipe the new content. It
    // also empties the file counts, which the loop below builds up again from the loaded entries.
    FreeCrossRefInfo();
    m_texts = std::move(texts);
    m_entries = std::move(entries);
    for (const tagXrefEntry& e : m_entries)
        CountFile(e.nFile, 1);
    m_nCompactedTexts = m_texts.Size();
    m_crypted = std::move(crypted);
    return true;
}

// The file counts and parse results are indexed by text id, so they mean nothing once the texts
// are gone and must be cleared together with them.
void CCrossRefData::FreeCrossRefInfo()
{
    m_entries.clear();
    m_fileCounts.clear();
    m_crypted.clear();
    m_texts.Clear();
    m_textElems.clear();
    m_nCompactedTexts = 0;
    Changed();
}

// The vector reaches only to the highest file id counted so far, so readers must check the id
// against its size first.
void CCrossRefData::CountFile(quint32 file, int delta)
{
    if (file >= m_fileCounts.size())
        m_fileCounts.resize(size_t(file) + 1, 0);
    m_fileCounts[file] += delta;
}

// Gives 0 for a name that is known only as an element or context, as well as for one whose entries
// were all deleted.
int CCrossRefData::GetEntryCount(const QString& fileName) const
{
    const quint32 id = m_texts.Find(fileName);
    return id < m_fileCounts.size() ? m_fileCounts[id] : 0;
}

// The ids in the entry must already belong to this table's texts.
void CCrossRefData::AddEntry(const tagXrefEntry& entry)
{
    CountFile(entry.nFile, 1);
    m_entries.push_back(entry);
    Changed();
}

void CCrossRefData::Add(const CCrossRefInfo& info)
{
    tagXrefEntry e;
    e.nElem = Intern(info.GetElemName());
    e.nFile = Intern(info.GetFileName());
    e.nContext = Intern(info.GetConText());
    e.nSFCName = Intern(info.GetSFCName());
    e.nCount = info.m_nCount;
    e.nRow = info.m_nRow;
    e.nCol = info.m_nCol;
    e.nSFCRow = info.m_nSFCRow;
    e.nSFCCol = info.m_nSFCCol;
    AddEntry(e);
}

// The index is not checked; it must be below the number of entries.
CCrossRefInfo CCrossRefData::EntryInfo(size_t i) const
{
    const tagXrefEntry& e = m_entries[i];
    CCrossRefInfo info;
    info.SetElemName(m_texts.At(e.nElem));
    info.SetFileName(m_texts.At(e.nFile));
    info.SetConText(m_texts.At(e.nContext));
    info.SetSFCName(m_texts.At(e.nSFCName));
    info.m_nCount = e.nCount;
    info.m_nRow = e.nRow;
    info.m_nCol = e.nCol;
    info.m_nSFCRow = e.nSFCRow;
    info.m_nSFCCol = e.nSFCCol;
    return info;
}

// The order of entries counts: two tables with the same entries in a different order are unequal.
bool CCrossRefData::operator==(const CCrossRefData& o) const
{
    if (m_entries.size() != o.m_entries.size() || m_crypted != o.m_crypted)
        return false;
    // The two tables number their texts independently: the texts themselves are compared.
    const auto same = [&](quint32 a, quint32 b) { return this == &o ? a == b : m_texts.At(a) == o.m_texts.At(b); };
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const tagXrefEntry& a = m_entries[i];
        const tagXrefEntry& b = o.m_entries[i];
        if (a.nCount != b.nCount || a.nRow != b.nRow || a.nCol != b.nCol || a.nSFCRow != b.nSFCRow ||
            a.nSFCCol != b.nSFCCol || !same(a.nElem, b.nElem) || !same(a.nFile, b.nFile) || !same(a.nContext, b.nContext) ||
            !same(a.nSFCName, b.nSFCName))
            return false;
    }
    return true;
}

// The file count saves a scan when there is nothing to delete. The name's flag in m_crypted is
// kept. CompactTexts comes last because it may renumber the texts, after which id is no longer
// valid.
void CCrossRefData::DelFromCrossRefTbl(const QString& fileName)
{
    const quint32 id = m_texts.Find(fileName);
    if (id >= m_fileCounts.size() || !m_fileCounts[id])
        return;
    m_entries.erase_if([id](const tagXrefEntry& e) { return e.nFile == id; });
    m_fileCounts[id] = 0;
    Changed();
    CompactTexts();
}

// With 3000 texts after the last clean-up the next one waits for 6000; with 1000 it waits for
// 4096, the lower limit.
void CCrossRefData::CompactTexts()
{
    // Rebuilding a program leaves the names it no longer uses behind; they are dropped once the
    // table has grown to twice what it held after the last clean-up.
    if (m_texts.Size() < 4096 || m_texts.Size() < 2 * m_nCompactedTexts)
        return;
    std::vector<quint32> remap(m_texts.Size(), CXrefTexts::npos);
    CXrefTexts texts;
    // A text moves to the new table when the first entry using it is met, so texts that no entry
    // uses are left behind.
    const auto keep = [&](quint32& id) {
        if (remap[id] == CXrefTexts::npos)
            remap[id] = texts.Intern(m_texts.At(id));
        id = remap[id];
    };
    std::vector<int> counts;
    for (tagXrefEntry& e : m_entries) {
        keep(e.nElem);
        keep(e.nFile);
        keep(e.nContext);
        keep(e.nSFCName);
        if (e.nFile >= counts.size())
            counts.resize(size_t(e.nFile) + 1, 0);
        ++counts[e.nFile];
    }
    m_texts = std::move(texts);
    m_fileCounts = std::move(counts);
    // The parse results are indexed by the old ids and would describe the wrong texts.
    m_textElems.clear();
    m_nCompactedTexts = m_texts.Size();
}

void CCrossRefData::ChangeFileName(const QString& oldName, const QString& newName)
{
    if (oldName == newName)
        return;
    // The flag moves to the new name even when the file has no entries.
    if (m_crypted.remove(oldName))
        m_crypted.insert(newName);
    const quint32 id = m_texts.Find(oldName);
    if (id >= m_fileCounts.size() || !m_fileCounts[id])
        return;
    // If the new name already has entries the two files merge: 3 renamed entries and 2 existing
    // ones give a count of 5.
    const int n = m_fileCounts[id];
    const quint32 to = Intern(newName);
    for (tagXrefEntry& e : m_entries)
        if (e.nFile == id)
            e.nFile = to;
    m_fileCounts[id] = 0;
    CountFile(to, n);
    Changed();
}

// Files of the same name in different folders become one file, so the counts are rebuilt from
// nothing instead of being moved.
void CCrossRefData::TrimFullPath()
{
    // The size before the loop is enough although Intern may add texts, because each entry is
    // visited once and its old id dates from before the loop.
    std::vector<quint32> remap(m_texts.Size(), CXrefTexts::npos);
    m_fileCounts.clear();
    for (tagXrefEntry& e : m_entries) {
        if (remap[e.nFile] == CXrefTexts::npos) {
            const QString trimmed = XrefFileNameAfterFolder(m_texts.At(e.nFile));
            remap[e.nFile] = Intern(trimmed);
        }
        e.nFile = remap[e.nFile];
        CountFile(e.nFile, 1);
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

// order[k] is the present index of the entry that goes to position k, so {2, 0, 1} puts the third
// entry first. Anything but a full permutation leaves the table as it was.
void CCrossRefData::Reorder(const std::vector<int>& order)
{
    if (order.size() != m_entries.size())
        return;
    std::vector<char> seen(order.size(), 0);
    for (int i : order) {
        // With equal sizes, indices in range and no repeats, each entry is taken exactly once.
        if (i < 0 || size_t(i) >= order.size() || seen[size_t(i)])
            return;
        seen[size_t(i)] = 1;
    }
    CXrefEntryList sorted;
    for (int i : order)
        sorted.push_back(m_entries[size_t(i)]);
    m_entries = std::move(sorted);
    Changed();
}

// A nonzero way replaces addresses by symbols, zero replaces symbols by addresses. Names without a
// match, or whose counterpart is empty, stay as they are.
void CCrossRefData::SetAddressingWay(const CGVTList* gvt, int way)
{
    if (!gvt)
        return;
    // Each distinct name is looked up once.
    std::vector<quint32> other(m_texts.Size(), CXrefTexts::npos);
    bool changed = false;
    for (tagXrefEntry& e : m_entries) {
        if (e.nElem >= other.size())
            other.resize(size_t(e.nElem) + 1, CXrefTexts::npos);
        if (other[e.nElem] == CXrefTexts::npos) {
            const QString name = m_texts.At(e.nElem);
            const CGVTItem* item = way ? gvt->FindByAddress(name) : gvt->FindBySymbol(name);
            const QString text = item ? (way ? item->GetSymbol() : item->GetAddress()) : QString();
            // A name that stays is stored with its own id, which differs from npos and so prevents
            // a second lookup.
            other[e.nElem] = !text.isEmpty() && text != name ? Intern(text) : e.nElem;
        }
        if (other[e.nElem] != e.nElem) {
            e.nElem = other[e.nElem];
            changed = true;
        }
    }
    if (changed)
        Changed();
}

// Parses a text on first use and keeps the result under its id. State 1 is an element with a
// number, 2 a symbol, 0 a text that gets no record, and a negative state means not parsed yet. The
// reference is good only until m_textElems grows or is cleared.
const CCrossRefData::tagTextElem& CCrossRefData::ElemOf(quint32 text) const
{
    if (m_textElems.size() < m_texts.Size())
        m_textElems.resize(m_texts.Size());
    tagTextElem& t = m_textElems[text];
    if (t.nState >= 0)
        return t;
    // Set before parsing, so each early return below leaves a finished result of "no record".
    t.nState = 0;
    const QString& name = m_texts.At(text);
    if (name.isEmpty())
        return t;
    const CSymbolNameParser p(name);
    switch (p.GetSymType()) {
    case emSymElem:
    case emSymElemIndexed:
    case emSymElemSuffix:
    case emSymWordBit: {
        const QString reg = p.GetRegName();
        const int number = g_ParseElemNumber(reg, p.GetNumber());
        if (number < 0)
            return t;
        // X and Y are grouped in eights and labelled in octal, the others in tens. Number 15 of X
        // gives first 8, label "X10" and offset 7; D1234 gives label "D1230" and offset 4.
        const bool octal = reg == u"X" || reg == u"Y";
        const int width = octal ? 8 : 10;
        const int first = number - number % width;
        t.nState = 1;
        t.strKind = reg;
        t.strLabel = reg + QString::number(first, octal ? 8 : 10);
        t.nNumber = quint32(number);
        t.nOffset = number % width;
        return t;
    }
    case emSymNone: t.nState = 2; return t;
    default: return t;  // constants and bit groups
    }
}

// Returns false for texts in state 0. The index is stored so that a record can be traced back to
// its entry.
bool CCrossRefData::MakeRecord(const tagXrefEntry& e, qint32 index, tagCrossRefElem& rec) const
{
    const tagTextElem& t = ElemOf(e.nElem);
    if (t.nState <= 0)
        return false;
    rec.strName = m_texts.At(e.nElem);
    rec.nEntry = index;
    if (t.nState == 1) {
        rec.strKind = t.strKind;
        rec.strRowLabel = t.strLabel;
        rec.nNumber = t.nNumber;
        rec.nOffset = t.nOffset;
    } else {
        // A symbol has no row to be placed in, so the offset carries its count instead, raised to
        // at least 1.
        rec.nOffset = std::max(1, int(e.nCount));
    }
    return true;
}

// Holds one record per entry that has one, in entry order. Skipped entries make positions here
// differ from entry positions, so use nEntry to get back to the entry.
const std::vector<tagCrossRefElem>& CCrossRefData::GetElemList() const
{
    if (m_bElemListValid)
        return m_ElemList;
    m_ElemList.clear();
    m_ElemList.reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        tagCrossRefElem rec;
        if (MakeRecord(m_entries[i], qint32(i), rec))
            m_ElemList.push_back(std::move(rec));
    }
    m_bElemListValid = true;
    return m_ElemList;
}

const std::vector<tagCrossRefElem>& CCrossRefData::GetDistinctElems() const
{
    if (m_bDistinctValid)
        return m_DistinctList;
    m_DistinctList.clear();
    // An element name is recorded once; a symbol once per count it is used with.
    std::vector<char> seen(m_texts.Size(), 0);
    QSet<std::pair<quint32, qint32>> symbols;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const tagXrefEntry& e = m_entries[i];
        // Only texts that are not symbols are marked here; symbols must pass on to the check by
        // count.
        if (seen[e.nElem] == 1)
            continue;
        const tagTextElem& t = ElemOf(e.nElem);
        if (t.nState == 2) {
            // A symbol used with counts 0, 1 and 10 gives two records, as 0 is raised to 1, the
            // same way MakeRecord does it.
            const qint32 count = std::max(1, int(e.nCount));
            if (symbols.contains({e.nElem, count}))
                continue;
            symbols.insert({e.nElem, count});
        } else {
            seen[e.nElem] = 1;
        }
        // The record carries the index of the first entry that uses the name, or the name with
        // this count.
        tagCrossRefElem rec;
        if (MakeRecord(e, qint32(i), rec))
            m_DistinctList.push_back(std::move(rec));
    }
    m_bDistinctValid = true;
    return m_DistinctList;
}
