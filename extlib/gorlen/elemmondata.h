#pragma once
// An element monitor table: the elements an engineer watches, writes and forces, one item per
// row with its data type, display format, last value shown, new value and error flags.
#include <QList>
#include <QString>
#include <memory>

class CGVTList;
class CSoftAddrMap;

class CElemMonItem {
public:
    // Error flags: the element is not valid / the new value is not valid.
    enum : quint32 { emElemError = 1, emValueError = 2 };

    QString strName;          // as typed: an address (upper case) or a global symbol
    quint32 nDataType = 0;    // EnumGCMDataType (1 BOOL, 4 INT, 16 DINT, 32 REAL)
    qint32 nDisplayType = 0;  // EnumDisplayType (0 binary, 1 decimal, 2 hexadecimal)
    QString strCurValue;
    QString strNewValue;      // "ON"/"OFF", a decimal text, or the text as typed when in error
    quint32 nErrorFlags = 0;

    QString GetElemName() const { return strName; }
    void SetElemName(const QString& n) { strName = n; }
    QString GetDataTypeStr() const;
    void SetDataTypeStr(const QString& t);
    int GetDisplayType() const { return nDisplayType; }
    void SetDisplayType(int t) { nDisplayType = t; }
    void SetCurValue(const QString& v) { strCurValue = v; }
    QString GetNewValue() const { return strNewValue; }
    void SetNewValue(const QString& v) { strNewValue = v; }
    // Flags outside 1..3 count as none.
    quint32 GetErrorFlags() const { return nErrorFlags >= 1 && nErrorFlags <= 3 ? nErrorFlags : 0; }
    void SetErrorFlags(quint32 f) { nErrorFlags = f; }
    // The element's address: a symbol of the table resolved, else the name as it stands.
    QString GetAddress(const CGVTList* gvt) const;
    // Adds the element to a map of element requests. For the watch list (forWatch) a bit of a
    // data register is read as its whole register (INT); for a write or force the element goes
    // with its type and new value.
    void PutIntoBuffer(CSoftAddrMap* map, const CGVTList* gvt, int forForce, int forWatch) const;
    // Rewrites the name as the address (way 0) or as its symbol when it has one (way 1).
    void SetAddressingWay(const CGVTList* gvt, int way);
    void ClearUp() { *this = CElemMonItem(); }
};
using tagElemMonItem = CElemMonItem;

class CElemMonArray {
public:
    static constexpr int kMaxItems = 65535;

    void AddElem(const QString& name, quint32 dataType);
    int GetCount() const { return int(m_items.size()); }
    const CElemMonItem& GetAt(int i) const { return *m_items.at(i); }
    CElemMonItem* Item(int i) { return i >= 0 && i < m_items.size() ? m_items[i].get() : nullptr; }
    void AddElemtoEnd(int count);
    void AddElemAt(int index);
    void RemoveAt(int index);
    void RemoveAll() { m_items.clear(); }
    void ReleaseAll() { m_items.clear(); }

private:
    friend class CElemMonData;
    QList<std::shared_ptr<CElemMonItem>> m_items;
};

class CElemMonData {
public:
    // Nonzero on success; a file that is not a monitor table, or whose element count does not
    // fit its length, is refused and the data stay as they were.
    int OpenFile(const QString& path);
    int SaveFile(const QString& path) const;
    CElemMonArray* GetElemMonArray() { return &m_array; }
    const CElemMonArray* GetElemMonArray() const { return &m_array; }
    void SetAddressingWay(const CGVTList* gvt, int way);
    QByteArray Payload() const;
    bool SetPayload(const QByteArray& payload);

private:
    CElemMonArray m_array;
};
