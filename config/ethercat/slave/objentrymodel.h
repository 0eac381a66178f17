#pragma once
// Picking one object or sub-object of a slave's dictionary, without widgets: as a new PDO entry
// (only what may be mapped in the PDO's direction) or as a start-up parameter with a value (only
// what may be written, never a sub-index 0). The description's dictionary is asked first, the
// dictionaries of the slot modules only for an index the description lacks. The caller reads the
// six field texts after OK and builds its record from them; an empty index means nothing chosen.
#include "extlib/fieldbus/ecatpdo.h"
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

struct tagEtherCATCfg;

// The texts the entry dialog hands back: "0x%04X" index, "0x%02X" sub-index, "%d" bit length and
// the value in decimal.
struct tagObjectFields {
    QString m_strName, m_strIndex, m_strSubIndex, m_strBitLen, m_strDataType, m_strValue;
    bool operator==(const tagObjectFields&) const = default;
};

// What a page model calls after each change of the slave (the document marks itself modified).
class CPageModified {
public:
    explicit CPageModified(std::function<void()> modified) : m_modified(std::move(modified)) {}
    void Modified() const
    {
        if (m_modified)
            m_modified();
    }

private:
    std::function<void()> m_modified;
};

namespace ecatobj {
// The hexadecimal digits after the first two characters ("0x1A00" gives 0x1A00); 0 when none.
std::uint32_t HexAfterPrefix(const QString& text);
// A decimal number; a text that is no number gives 0. A negative number keeps its bits.
std::uint32_t DecimalOrZero(const QString& text);
// The record a dialog's fields describe (index, sub-index, bit length, value, name, data type);
// flag, mapping type and number are 0.
tagStartParam ParamOfFields(const tagObjectFields& f);
// The type code (as canopentypes.h numbers them) of a data type name ("REAL", "UDINT", "REAL32",
// ... as ecattypes.h reads them); 0 for a string or array type, which has no value here. A name
// that is none of them (or no name, in records that carry none) takes the unsigned type of an 8-,
// 16- or 32-bit length; *known tells a named type that stayed unknown (false) from the rest.
int StartValueType(const QString& dataType, int bits, bool* known = nullptr);
// The value field read whole in the object's type (decimal, "0x" hexadecimal, a real for REAL),
// into the 32 bits a start-up parameter holds: 0 (canopen::valueOk) or why it is refused; a
// 64-bit value is out of range. Message: the refusal naming the field (and a type it does not
// know by that name), empty when taken.
int ReadStartValue(const tagObjectFields& f, std::uint32_t& value);
QString StartValueMessage(const tagObjectFields& f);
// The fields of a start-up parameter typed by hand, where the description offers no object to
// choose: the index (hexadecimal, with or without "0x", up to FFFF), the sub-index (up to FF) and
// a data type whose values fit 32 bits, whose bit length the parameter takes; each is written
// back in the dialog's form. The field refused (1 index, 2 sub-index, 4 data type: the place of
// its edit; 0 none) with the message naming it.
int ReadTypedFields(tagObjectFields& f, QString* message = nullptr);
// The fields of a record as the dialog shows them.
tagObjectFields FieldsOfParam(const tagStartParam& p);
QString IndexText(std::uint32_t index);      // "0x%04X"
QString SubIndexText(std::uint32_t sub);     // "0x%02X"
}  // namespace ecatobj

class CObjectEntryModel {
public:
    enum EMode { emPdoEntry = 0, emStartup = 1 };
    enum EColumn { colIndex, colSubIndex, colName, colAccess, colType, colDefault, kColumns };
    // An object row stands for an object with sub-objects (image: collapsed or expanded); a value
    // row for a sub-object or a simple object.
    struct Row {
        bool bObject = false;
        bool bExpanded = false;
        std::uint32_t index = 0;
        std::uint32_t subIndex = 0;
        std::array<QString, kColumns> text;
    };

    CObjectEntryModel(const tagEtherCATCfg* cfg, int mode, int bInput);
    // The merged dictionaries of the slave's slot modules (start-up mode); null for none.
    void SetExtraObjects(const EtherCATObjectMap* extra) { m_pExtra = extra; }
    static QStringList Headers();
    int Mode() const { return m_nMode; }

    // The dialog's start: the list of what may be chosen, every object collapsed.
    void FillList();
    const std::vector<Row>& Rows() const { return m_rows; }
    // The object of that index: the description's first, then the modules'.
    const tagEtherCATObject* Lookup(std::uint32_t index) const;

    // A click: a value row fills the fields from its item, an object row empties them (and a click
    // in its first column opens or closes it). A double click in a later column of an object row
    // opens or closes it.
    void Click(int row, int column);
    void DoubleClick(int row, int column);
    void ToggleExpand(int row);

    tagObjectFields& Fields() { return m_fields; }
    const tagObjectFields& Fields() const { return m_fields; }

private:
    bool Qualifies(const tagEtherCATItem& item, bool bSub) const;
    bool AnySubQualifies(const tagEtherCATObject& obj) const;
    static Row ValueRow(const tagEtherCATItem& item);

    const tagEtherCATCfg* m_pCfg;
    const EtherCATObjectMap* m_pExtra = nullptr;
    int m_nMode;
    int m_bInput;
    std::vector<Row> m_rows;
    tagObjectFields m_fields;
};
