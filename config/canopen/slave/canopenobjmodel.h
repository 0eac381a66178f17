#pragma once
// The EDS object dialog without widgets ("新增/修改"): a slave's object dictionary from its EDS as a
// two-level list (records and arrays fold open to their sub-objects), filtered for its caller. In SDO
// mode every writable object except 1000h, 1001h and 1018h is listed and OK closes with the chosen
// object and a typed value; in mapping mode only the objects a PDO of the direction may map are
// listed and every OK hands one object to the PDO page while the dialog stays open.
#include "extlib/fieldbus/canopencfg.h"
#include "extlib/fieldbus/canopentypes.h"
#include "extlib/fieldbus/edsfile.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class CCanopenEdsObjectModel {
public:
    struct Row {
        QString strIndex, strSub, strName, strAccess, strType, strDefault;
        int nImage = -1;   // object rows of a record or array: 0 folded, 1 open
        int nBits = 0;     // the object's bit length, 0 when its type has none known
        bool IsObjectRow() const { return nImage >= 0; }
        // The object row of a record or array stands for its sub-objects: it cannot be chosen.
        bool IsSelectable() const { return !IsObjectRow(); }
    };
    enum Column { colIndex, colSub, colName, colAccess, colType, colDefault, columnCount };

    // The basic data types (canopentypes.h): "Integer 8" … "Unsigned 64", "Real 32", strings …;
    // other codes have no name.
    static QString TypeName(int code);
    // The code of a name; 0 for any other.
    static int TypeCode(const QString& name);

    CCanopenEdsObjectModel(const CEdsFile& eds, bool sdoMode, bool transmit, bool addMode);
    bool IsSdoMode() const { return m_bSdoMode; }
    // The OK button: "新增" or "修改".
    QString OkText() const;
    // The value field is shown in SDO mode only.
    bool ValueShown() const { return m_bSdoMode; }

    const std::vector<Row>& Rows() const { return m_rows; }
    // A click: a selectable row fills the fields; any other empties them, and in column 0 folds or
    // unfolds its object. True when the rows changed.
    bool Click(int row, int column);
    // A double-click on an object row outside column 0 folds or unfolds it; true when it did.
    bool DoubleClick(int row, int column);
    // The row the keyboard moved to: its fields as a click shows them, nothing folds.
    void Select(int row);
    void ToggleObjectRows(int row);

    // The fields (the caller may preset them to modify an entry).
    QString strName, strIndex, strSubIndex, strDataType, strBitLength, strValue;
    // The data type of the chosen object: the code of its type name, or for an object whose type
    // has no name the unsigned type of its 8, 16 or 32 bits; 0 otherwise.
    int ValueType() const;
    // SDO mode's OK: the value field read in the chosen object's type. A refusal is answered with
    // the message that names the field (empty when the value is taken).
    canopen::ValueCheck ReadValue(canopen::tagTypedValue& out) const;
    QString ValueMessage() const;
    // Mapping mode's OK: the chosen object as a mapping entry (its data type code in hexadecimal);
    // none when nothing is chosen.
    std::optional<tagCanMapping> Mapping() const;

private:
    void Fill();
    void AddObjectRows(std::uint32_t index);
    bool Passes(const QString& section) const;
    Row ObjectRow(const QString& section, const QString& index, const QString& sub) const;
    int SubCount(std::uint32_t index) const;

    const CEdsFile& m_eds;
    bool m_bSdoMode, m_bTransmit, m_bAddMode;
    std::vector<Row> m_rows;
};
