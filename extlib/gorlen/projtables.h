#pragma once
// The project-wide tables the data centre holds: the global variable table and the cross
// reference (crossrefdata.h). The table editors give them their rows.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QList>
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/elemmondata.h"
#include "extlib/gorlen/lvtlist.h"

// One variable of a variable table: name (symbol), element address, data type bits (1 BOOL, 2/4
// INT, 8/16 DINT, 32 REAL), comment and the check result the table editor keeps for it. The
// system element list uses address and comment only.
class CGVTItem {
public:
    void SetSymbol(const QString& s) { m_strSymbol = s; }
    QString GetSymbol() const { return m_strSymbol; }
    void SetName(const QString& s) { m_strSymbol = s; }
    QString GetName() const { return m_strSymbol; }
    void SetAddress(const QString& a) { m_strAddress = a; }
    QString GetAddress() const { return m_strAddress; }
    void SetDataType(unsigned t) { m_nDataType = t; }
    unsigned GetDataType() const { return m_nDataType; }
    void SetComment(const QString& c) { m_strComment = c; }
    QString GetComment() const { return m_strComment; }
    void SetCheckResult(quint32 r) { m_nCheck = r; }
    quint32 GetCheckResult() const { return m_nCheck; }

private:
    QString m_strSymbol;
    QString m_strAddress;
    unsigned m_nDataType = 0;
    QString m_strComment;
    quint32 m_nCheck = 0;
};

// The global variable table (and the system element list): variables in table order, found by
// name (case-insensitive) and by address.
class CGVTList {
public:
    static constexpr int kMaxItems = 65535;

    // Nonzero on success; a damaged file is refused and the table stays as it was.
    int OpenFile(const QString& path);
    int SaveFile(const QString& path) const;
    void Clear() { m_items.clear(); }

    void Add(const CGVTItem& item) { m_items.append(item); }
    void ReleaseAll() { m_items.clear(); }
    int GetCount() const { return int(m_items.size()); }
    const CGVTItem& GetAt(int i) const { return m_items.at(i); }
    CGVTItem* GetItem(int i) { return i >= 0 && i < m_items.size() ? &m_items[i] : nullptr; }
    // Appends n empty variables; inserts one at i; removes the one at i.
    void AddElemToEnd(int n);
    void InsertElemAt(int i);
    void RemoveAt(int i);
    // The first variable with this symbol (case-insensitive) or address (exact); null when none.
    const CGVTItem* FindBySymbol(const QString& symbol) const;
    // Every variable with this symbol (case-insensitive), in table order.
    QList<const CGVTItem*> FindAllBySymbol(const QString& symbol) const;
    const CGVTItem* FindByAddress(const QString& address) const;
    QString FindAddressByName(const QString& name) const;
    QString GetCommFromAddr(const QString& address) const;
    // Sets the comment of the variable at the address; an address the table does not hold yet
    // comes in as a new variable without a name. 0 when the table cannot take it (the variable
    // is marked wrong, or the table is full).
    int SetCommByAddr(const QString& address, const QString& comment);
    // Sets bit 0x01 of every variable whose non-empty name another variable has too (names
    // compare case-insensitively), clears it elsewhere; likewise 0x10 for addresses.
    void CheckNameUnique();
    void CheckAddressUnique();

    QByteArray Payload() const;
    bool SetPayload(const QByteArray& payload);

private:
    QList<CGVTItem> m_items;
};
