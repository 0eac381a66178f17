#pragma once
// The project's cross reference: one entry for every place where a program uses a controller
// element or a global symbol, and for every element the configuration ties to a function (under
// a pseudo file name such as "MODBUS" instead of a program file name). The builders
// (crossrefbuild.h, crossrefconfig.h) fill it; the cross-reference table and the element usage
// view show it.
//
// File form (docs/fileforms.md): the table wrapper of type 7 around the payload
//   "XREF", u16 form version,
//   archive count + strings: the file names, then the context texts the entries refer to,
//   archive count n, n times: element name, u32 file index, u32 context index, SFC name,
//     i32 count, i32 row, i32 column, i32 SFC row, i32 SFC column,
//   archive count + strings: the file names of protected programs.
// An empty payload is an empty cross reference. Readers check every count against the bytes
// left and a cap and refuse the whole file when anything is out of place.
#include "platform/core/hugeblock.h"
#include "platform/core/texthash.h"
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class CGVTList;

// Entries without a place in a program (configuration and module entries) carry this row; any
// position field above nXrefLastPosition marks an entry that cannot be opened.
constexpr std::int32_t nXrefNoPosition = 0x0F000000;
constexpr std::int32_t nXrefLastPosition = 0x0EFFFFFF;

class CCrossRefInfo {
public:
    void SetElemName(const QString& name) { m_strElemName = name; }
    const QString& GetElemName() const { return m_strElemName; }
    void SetFileName(const QString& name) { m_strFileName = name; }
    const QString& GetFileName() const { return m_strFileName; }
    void SetConText(const QString& text) { m_strContext = text; }
    const QString& GetConText() const { return m_strContext; }
    void SetSFCName(const QString& name) { m_strSFCName = name; }
    const QString& GetSFCName() const { return m_strSFCName; }
    // True when every position field names a place in a program.
    bool HasPosition() const
    {
        return m_nRow <= nXrefLastPosition && m_nCol <= nXrefLastPosition && m_nSFCRow <= nXrefLastPosition &&
               m_nSFCCol <= nXrefLastPosition;
    }
    bool operator==(const CCrossRefInfo&) const = default;

    // Consecutive element numbers a symbol entry stands for (symbol entries only).
    std::int32_t m_nCount = 0;
    // Ladder row and column, or IL line and character position, from 0; -1 when none.
    std::int32_t m_nRow = -1;
    std::int32_t m_nCol = -1;
    // Place of the SFC element concerned; -1 outside SFC.
    std::int32_t m_nSFCRow = -1;
    std::int32_t m_nSFCCol = -1;

private:
    QString m_strElemName;
    QString m_strFileName;
    QString m_strContext;
    QString m_strSFCName;
};

// An entry as the data keeps it: its texts as numbers in the data's table of texts (0 is the
// empty text), so that an entry takes a few words and a name used many times is kept once.
struct tagXrefEntry {
    quint32 nElem = 0;
    quint32 nFile = 0;
    quint32 nContext = 0;
    quint32 nSFCName = 0;
    std::int32_t nCount = 0;
    std::int32_t nRow = -1;
    std::int32_t nCol = -1;
    std::int32_t nSFCRow = -1;
    std::int32_t nSFCCol = -1;
};

// The entries in chunks that never move: appending copies nothing already there (a rebuild of
// a large project appends hundreds of thousands of entries). The first entries take an ordinary
// allocation, the rest blocks that the kernel may back with huge pages (platform/core/hugeblock.h).
class CXrefEntryList {
public:
    static constexpr size_t nFirst = 4096;
    static constexpr size_t nChunk = kHugeBlockBytes / sizeof(tagXrefEntry);

    CXrefEntryList() = default;
    CXrefEntryList(const CXrefEntryList& o) { *this = o; }
    CXrefEntryList& operator=(const CXrefEntryList& o)
    {
        if (this != &o) {
            clear();
            for (size_t i = 0; i < o.size(); ++i)
                push_back(o[i]);
        }
        return *this;
    }
    CXrefEntryList(CXrefEntryList&& o) noexcept
        : m_first(std::move(o.m_first)), m_chunks(std::move(o.m_chunks)), m_nSize(std::exchange(o.m_nSize, 0))
    {
    }
    CXrefEntryList& operator=(CXrefEntryList&& o) noexcept
    {
        m_first = std::move(o.m_first);
        m_chunks = std::move(o.m_chunks);
        m_nSize = std::exchange(o.m_nSize, 0);
        return *this;
    }

    size_t size() const { return m_nSize; }
    bool empty() const { return m_nSize == 0; }
    const tagXrefEntry& operator[](size_t i) const
    {
        return i < nFirst ? m_first[i] : m_chunks[(i - nFirst) / nChunk].get()[(i - nFirst) % nChunk];
    }
    tagXrefEntry& operator[](size_t i)
    {
        return i < nFirst ? m_first[i] : m_chunks[(i - nFirst) / nChunk].get()[(i - nFirst) % nChunk];
    }
    void push_back(const tagXrefEntry& e)
    {
        if (m_nSize < nFirst) {
            m_first.push_back(e);
        } else {
            const size_t j = m_nSize - nFirst;
            if (j / nChunk == m_chunks.size())
                m_chunks.emplace_back(static_cast<tagXrefEntry*>(g_AllocHugeBlock()));
            new (m_chunks.back().get() + j % nChunk) tagXrefEntry(e);
        }
        ++m_nSize;
    }
    void clear()
    {
        m_first.clear();
        m_first.shrink_to_fit();
        m_chunks.clear();
        m_nSize = 0;
    }
    // Keeps the first n entries.
    void truncate(size_t n)
    {
        if (n >= m_nSize)
            return;
        if (n <= nFirst) {
            m_first.resize(n);
            m_chunks.clear();
        } else {
            m_chunks.resize((n - nFirst + nChunk - 1) / nChunk);
        }
        m_nSize = n;
    }
    template <class Pred>
    void erase_if(Pred remove)
    {
        size_t out = 0;
        for (size_t i = 0; i < m_nSize; ++i)
            if (!remove((*this)[i]))
                (*this)[out++] = (*this)[i];
        truncate(out);
    }

    template <class List, class Entry>
    class Iter {
    public:
        Iter(List* list, size_t i) : m_list(list), m_i(i) {}
        Entry& operator*() const { return (*m_list)[m_i]; }
        Iter& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const Iter& o) const { return m_i == o.m_i; }

    private:
        List* m_list;
        size_t m_i;
    };
    Iter<const CXrefEntryList, const tagXrefEntry> begin() const { return {this, 0}; }
    Iter<const CXrefEntryList, const tagXrefEntry> end() const { return {this, m_nSize}; }
    Iter<CXrefEntryList, tagXrefEntry> begin() { return {this, 0}; }
    Iter<CXrefEntryList, tagXrefEntry> end() { return {this, m_nSize}; }

private:
    struct BlockFree {
        void operator()(tagXrefEntry* block) const { g_FreeHugeBlock(block); }
    };
    std::vector<tagXrefEntry> m_first;
    std::vector<std::unique_ptr<tagXrefEntry, BlockFree>> m_chunks;
    size_t m_nSize = 0;
};

// The distinct texts of a cross reference, each numbered once in first-use order; 0 is the empty
// text. Looking a text up takes a view, so a builder finds the number of a name it has formatted
// on the stack without making a string of it.
class CXrefTexts {
public:
    static constexpr quint32 npos = CTextIndex::npos;
    CXrefTexts() { Clear(); }
    quint32 Intern(QStringView text) { return text.isEmpty() ? 0 : m_index.Intern(text); }
    // The number of a text; npos when the table does not have it.
    quint32 Find(QStringView text) const { return text.isEmpty() ? 0 : m_index.Find(text); }
    const QString& At(quint32 id) const { return m_index.At(id); }
    quint32 Size() const { return m_index.Size(); }
    void Clear()
    {
        m_index.Clear();
        m_index.Intern(QStringView());
    }

private:
    CTextIndex m_index;
};

// One element name or symbol as the element usage view maps it: an element (kind letters, number,
// the label of its map row and its column there) or a symbol of the global variable table.
struct tagCrossRefElem {
    QString strName;         // the element or symbol as the entry names it
    QString strRowLabel;     // letters and first number of the map row ("D120", octal "X10")
    QString strKind;         // the element's letters; empty for a symbol
    quint32 nNumber = 0;     // the element's number (X and Y read in octal)
    qint32 nOffset = 0;      // element: column in the map row; symbol: elements it stands for
    qint32 nEntry = -1;      // the (first) entry that names it
};

class CCrossRefData;

// The entries in their order, each read as a CCrossRefInfo (its texts shared with the data).
// Valid while the data lives; reads see the entries as they are at the time of the read.
class CCrossRefEntries {
public:
    explicit CCrossRefEntries(const CCrossRefData& data) : m_data(&data) {}
    size_t size() const;
    bool empty() const { return size() == 0; }
    CCrossRefInfo operator[](size_t i) const;
    CCrossRefInfo front() const { return (*this)[0]; }
    CCrossRefInfo back() const { return (*this)[size() - 1]; }

    class const_iterator {
    public:
        using difference_type = std::ptrdiff_t;
        using value_type = CCrossRefInfo;
        const_iterator(const CCrossRefEntries* owner, size_t i) : m_owner(owner), m_i(i) {}
        CCrossRefInfo operator*() const { return (*m_owner)[m_i]; }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        const CCrossRefEntries* m_owner;
        size_t m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    const CCrossRefData* m_data;
};

class CCrossRefData {
public:
    // Most entries and names a file may hold (a file claiming more is refused as damaged).
    static constexpr quint32 nMaxEntries = 16u * 1024u * 1024u;
    static constexpr quint32 nMaxNames = 1024u * 1024u;

    // Nonzero on success; a damaged file is refused and the data stays as it was.
    int OpenFile(const QString& path);
    // Atomic: the old file stays intact when writing fails.
    int SaveFile(const QString& path) const;
    QByteArray Payload() const;
    bool SetPayload(const QByteArray& payload);

    void FreeCrossRefInfo();
    void Add(const CCrossRefInfo& info);
    // The builders' way in: texts numbered by Intern, the entry appended as it is.
    quint32 Intern(QStringView text) { return m_texts.Intern(text); }
    void AddEntry(const tagXrefEntry& entry);
    // Removes every entry of the file.
    void DelFromCrossRefTbl(const QString& fileName);
    void ChangeFileName(const QString& oldName, const QString& newName);
    // Reduces full paths stored as file names to the names after their folder.
    void TrimFullPath();
    // Marks the program's entries as those of a protected program (1) or not (0).
    void CryptChange(const QString& fileName, int flag);
    bool IsCrypted(const QString& fileName) const { return m_crypted.contains(fileName); }
    int GetEntryCount(const QString& fileName) const;

    CCrossRefEntries GetCrossRefArray() const { return CCrossRefEntries(*this); }
    const CXrefEntryList& Entries() const { return m_entries; }
    const QString& Text(quint32 id) const { return m_texts.At(id); }
    // The number of a text the entries use; CXrefTexts::npos when none has it.
    quint32 FindText(const QString& text) const { return m_texts.Find(text); }
    CCrossRefInfo EntryInfo(size_t i) const;
    // Puts the entries in the order given (indices into the array, each once): the order the
    // cross-reference table was sorted into.
    void Reorder(const std::vector<int>& order);
    // Writes the element names as symbols of the global variable table (1) or as element
    // addresses (0), where the table has them.
    void SetAddressingWay(const CGVTList* gvt, int way);

    // The entries as the usage view maps them, in entry order: every entry that names a plain
    // element (an indexed element counts as its base element, a word bit as its word) and every
    // entry that names something else (a symbol). Bit groups and constants are left out: their
    // bits have entries of their own. Made on first use after a change.
    const std::vector<tagCrossRefElem>& GetElemList() const;
    // The same records once per distinct name (a symbol once per distinct count), in the order
    // of their first entries: what the usage map marks, without a record per entry.
    const std::vector<tagCrossRefElem>& GetDistinctElems() const;

    bool operator==(const CCrossRefData& o) const;

private:
    // What the usage view reads of one text: -1 not parsed yet, 0 left out, 1 element, 2 symbol.
    struct tagTextElem {
        qint8 nState = -1;
        QString strKind;
        QString strLabel;
        quint32 nNumber = 0;
        qint32 nOffset = 0;
    };
    const tagTextElem& ElemOf(quint32 text) const;
    bool MakeRecord(const tagXrefEntry& e, qint32 index, tagCrossRefElem& rec) const;
    void Changed()
    {
        m_bElemListValid = false;
        m_bDistinctValid = false;
    }
    void CountFile(quint32 file, int delta);
    // Drops the texts no entry uses any more once they outnumber the live ones.
    void CompactTexts();

    CXrefTexts m_texts;
    CXrefEntryList m_entries;
    // Entries per file text: deleting the entries of a file the data does not hold costs nothing.
    std::vector<int> m_fileCounts;
    QSet<QString> m_crypted;
    quint32 m_nCompactedTexts = 0;
    mutable std::vector<tagTextElem> m_textElems;
    mutable std::vector<tagCrossRefElem> m_ElemList;
    mutable std::vector<tagCrossRefElem> m_DistinctList;
    mutable bool m_bElemListValid = false;
    mutable bool m_bDistinctValid = false;
};

inline size_t CCrossRefEntries::size() const
{
    return m_data->Entries().size();
}

inline CCrossRefInfo CCrossRefEntries::operator[](size_t i) const
{
    return m_data->EntryInfo(i);
}
