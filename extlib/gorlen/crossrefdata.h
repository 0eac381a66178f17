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
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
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

// One entry as the element usage view maps it: an element (kind letters, number, the label of
// its map row and its column there) or a symbol of the global variable table.
struct tagCrossRefElem {
    QString strName;                       // the element or symbol as the entry names it
    QString strRowLabel;                   // letters and first number of the map row ("D120", octal "X10")
    QString strKind;                       // the element's letters; empty for a symbol
    quint32 nNumber = 0;                   // the element's number (X and Y read in octal)
    qint32 nOffset = 0;                    // element: column in the map row; symbol: elements it stands for
    const CCrossRefInfo* pInfo = nullptr;  // the entry (valid until the data changes)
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
    void Add(CCrossRefInfo info);
    // Removes every entry of the file.
    void DelFromCrossRefTbl(const QString& fileName);
    void ChangeFileName(const QString& oldName, const QString& newName);
    // Reduces full paths stored as file names to the names after their folder.
    void TrimFullPath();
    // Marks the program's entries as those of a protected program (1) or not (0).
    void CryptChange(const QString& fileName, int flag);
    bool IsCrypted(const QString& fileName) const { return m_crypted.contains(fileName); }
    int GetEntryCount(const QString& fileName) const { return m_fileCounts.value(fileName, 0); }

    const std::vector<CCrossRefInfo>& GetCrossRefArray() const { return m_entries; }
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

    bool operator==(const CCrossRefData& o) const { return m_entries == o.m_entries && m_crypted == o.m_crypted; }

private:
    void Changed() { m_bElemListValid = false; }
    std::vector<CCrossRefInfo> m_entries;
    // Entries per file name: deleting the entries of a file the data does not hold costs nothing.
    QHash<QString, int> m_fileCounts;
    QSet<QString> m_crypted;
    mutable std::vector<tagCrossRefElem> m_ElemList;
    mutable bool m_bElemListValid = false;
};
