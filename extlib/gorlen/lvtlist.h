#pragma once
// The local variables of one program: name, kind (IN, IN_OUT, OUT, TEMP), data type (BOOL, INT,
// DINT, REAL), comment and check result, with addresses the list gives them in the local
// element areas (LM for bits, V for words; a 32-bit variable takes two words).
#include <QByteArray>
#include <QList>
#include <QString>

class IHardwareQueryer;

class CLVTItem {
public:
    // The bits of the check result that mark the name itself wrong: used twice (0x01), a
    // character a name may not hold (0x02), too long (0x04), a keyword or an element address
    // (0x08). The variable pane sets them as the name is typed.
    static constexpr quint32 kNameFaults = 0x0F;

    QString GetAddress() const { return m_address; }
    void SetAddress(const QString& a) { m_address = a; }
    QString GetValueName() const { return m_name; }
    void SetValueName(const QString& n) { m_name = n; }
    QString GetIOTypeStr() const { return m_io; }
    void SetIOTypeStr(const QString& t) { m_io = t; }
    QString GetDataTypeStr() const { return m_type; }
    void SetDataTypeStr(const QString& t) { m_type = t; }
    QString GetComment() const { return m_comment; }
    void SetComment(const QString& c) { m_comment = c; }
    quint32 GetCheckResult() const { return m_check; }
    void SetCheckResult(quint32 r) { m_check = r; }
    // Parameters are the kinds IN, IN_OUT and OUT.
    bool IsParameter() const { return m_io == u"IN" || m_io == u"IN_OUT" || m_io == u"OUT"; }

private:
    QString m_address, m_name, m_io = QStringLiteral("TEMP"), m_type = QStringLiteral("BOOL"), m_comment;
    quint32 m_check = 0;
};

class CLVTList {
public:
    static constexpr int kMaxVars = 64;
    static constexpr int kMaxParams = 16;

    int GetCount() const { return int(m_items.size()); }
    CLVTItem* GetAt(int i) { return i >= 0 && i < m_items.size() ? &m_items[i] : nullptr; }
    const CLVTItem* GetAt(int i) const { return i >= 0 && i < m_items.size() ? &m_items[i] : nullptr; }
    void AddElemToEnd(int n);
    void AddElemAt(int i);
    void RemoveAt(int i);
    void ReleaseAll() { m_items.clear(); }

    // Limits: 64 variables, 16 parameters; the last variable is emptied rather than removed.
    bool CanAddLine(int n) const { return GetCount() + n <= kMaxVars; }
    bool CanInsertLine(int) const { return GetCount() < kMaxVars; }
    bool CanDelLine(int) const { return GetCount() > 1; }
    bool CanModifyIO(int i, const QString& kind) const;
    // Every variable becomes TEMP (programs other than subroutines have no parameters).
    void ReSetIOTypeToTEMP();
    // Orders the variables by kind: IN, IN_OUT, OUT, TEMP (stable within a kind).
    void ReArrange();
    // Gives every variable its address; returns a message when the model's local areas cannot
    // hold them (the variables beyond get no address), empty otherwise.
    QString ReAssignAddress(int reserved, IHardwareQueryer* hw, int fromRow);
    // 0x01 on every variable whose non-empty name another has too (case-insensitive).
    void CheckNameUnique();
    const CLVTItem* FindByName(const QString& name) const;
    // The element a monitor table watches for an operand: a "#name" operand of a variable with an
    // address gives that address, any other operand stays as it is.
    QString WatchedAddress(const QString& operand) const;

    QByteArray Payload() const;
    bool SetPayload(const QByteArray& payload);
    // The form a program file keeps the table in: nothing for a table without variables (rows
    // left blank, like the one the pane shows an empty table with, are no variables).
    QByteArray StoredForm() const;
    // False (the table left empty) for bytes that do not read as a table.
    bool ReadStoredForm(const QByteArray& bytes);

private:
    QList<CLVTItem> m_items;
};
