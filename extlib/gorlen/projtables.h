#pragma once
// The project-wide tables the data centre holds: the global variable table and the cross
// reference. They keep their stored payload as read; the table editors give them their rows.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QList>

// One variable of a variable table: symbol, element address, data type bits (1 BOOL, 2/4 INT,
// 8/16 DINT, 32 REAL) and comment. The system element list uses address and comment only.
class CGVTItem {
public:
    void SetSymbol(const QString& s) { m_strSymbol = s; }
    QString GetSymbol() const { return m_strSymbol; }
    void SetAddress(const QString& a) { m_strAddress = a; }
    QString GetAddress() const { return m_strAddress; }
    void SetDataType(unsigned t) { m_nDataType = t; }
    unsigned GetDataType() const { return m_nDataType; }
    void SetComment(const QString& c) { m_strComment = c; }
    QString GetComment() const { return m_strComment; }

private:
    QString m_strSymbol;
    QString m_strAddress;
    unsigned m_nDataType = 0;
    QString m_strComment;
};

// The global variable table keeps its stored payload as read (the table editor owns its form)
// and the variables the editor or the system element list entered.
class CGVTList {
public:
    int OpenFile(const QString& path);
    int SaveFile(const QString& path) const;
    void Clear() { m_payload.clear(); m_items.clear(); }

    void Add(const CGVTItem& item) { m_items.append(item); }
    void ReleaseAll() { m_items.clear(); }
    int GetCount() const { return int(m_items.size()); }
    const CGVTItem& GetAt(int i) const { return m_items.at(i); }
    // The first variable with this symbol (case-insensitive) or address (exact); null when none.
    const CGVTItem* FindBySymbol(const QString& symbol) const;
    const CGVTItem* FindByAddress(const QString& address) const;

    QByteArray m_payload;

private:
    QList<CGVTItem> m_items;
};

// An element monitor table file: the elements to watch with their data types, in order.
struct tagElemMonItem {
    QString strName;
    quint32 nDataType = 0;
};

class CElemMonArray {
public:
    void AddElem(const QString& name, quint32 dataType) { m_items.append({name, dataType}); }
    int GetCount() const { return int(m_items.size()); }
    const tagElemMonItem& GetAt(int i) const { return m_items.at(i); }
    void RemoveAll() { m_items.clear(); }

private:
    friend class CElemMonData;
    QList<tagElemMonItem> m_items;
};

class CElemMonData {
public:
    // Nonzero on success; a file that is not a monitor table, or whose element count does not
    // fit its length, is refused and the data stay as they were.
    int OpenFile(const QString& path);
    int SaveFile(const QString& path) const;
    CElemMonArray* GetElemMonArray() { return &m_array; }

private:
    CElemMonArray m_array;
};

// Cross-reference entries are kept per program file name; an entry name is the program's file
// name (the path after its folder).
class CCrossRefData {
public:
    int OpenFile(const QString& path);
    int SaveFile(const QString& path) const;
    void FreeCrossRefInfo() { m_entries.clear(); m_crypted.clear(); }
    // Reduces full paths stored as entry names to their file names.
    void TrimFullPath();
    // Marks the entries of a program as encrypted (1) or not (0).
    void CryptChange(const QString& fileName, int flag);
    bool IsCrypted(const QString& fileName) const { return m_crypted.value(fileName, 0) != 0; }
    QMap<QString, QByteArray> m_entries;  // entry name → stored entries
    QMap<QString, int> m_crypted;
};
