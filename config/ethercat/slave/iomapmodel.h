#pragma once
// The I/O mapping page of a slave without widgets: one row per entry of every assigned PDO
// (outputs first), each bound to a controller element (D, R, W, X, Y, M, S), an object of a
// motion axis or nothing; and the element input dialog that binds one entry. X and Y are entered
// and shown in octal and stored as values. A number outside the model's range of the element is
// refused, never clamped onto another element. Automatic fill binds the selected rows after the
// first one to the elements that follow it.
#include "extlib/fieldbus/ecatpdo.h"
#include "config/ethercat/slave/objentrymodel.h"
#include <QStringList>
#include <functional>
#include <vector>

struct tagEtherCATAxis;
struct tagEtherCATCfg;
struct tagEtherCATMaster;
struct tagEtherCATSlave;
class IHardwareQueryer;

class CSlaveIoModel {
public:
    enum EColumn { colVariable, colName, colIndex, colSubIndex, colDataType, kColumns };

    explicit CSlaveIoModel(std::function<void()> modified = {});
    static QStringList Headers();

    // The page's showing: the rows of the slave's assigned PDOs.
    void Init(tagEtherCATSlave* slave, const tagEtherCATCfg* cfg);
    // The master and the slave's number in it: the entries a bus servo axis bound to the slave
    // uses are the axis's. Such an entry without an element of its own shows the axis and the
    // object ("Axis0: StatusWord") in place of "None".
    void SetAxes(const tagEtherCATMaster* master, int slave);
    // The axis using a row's entry (and its slot), null for none.
    const tagEtherCATAxis* OwnerAxis(int row, int* slot = nullptr) const;
    // What the page says under the list while axes use the slave: which axes, that their objects
    // take no element, where the axis's position is and how an input object is watched; empty
    // when no axis uses the slave.
    QString AxisNote() const;
    int RowCount() const { return int(m_rows.size()); }
    QString Text(int row, int column) const;
    // The stored entry of a row and its PDO; null beyond the last row.
    tagStartParam* Entry(int row) const;
    const tagGroupPDO* Pdo(int row) const;

    // Binds one entry (the element dialog's answer).
    void Bind(int row, std::uint16_t wType, std::uint16_t wNo);
    // Binds the selected rows after the first to the elements that follow the first one's;
    // the number of entries changed.
    int AutoFill(std::vector<int> selectedRows);
    // The context menu with "auto fill" is offered while a row is selected.
    static bool MenuOffered(int selectedCount) { return selectedCount > 0; }

    // The table a workbook takes: the header, then the texts of every row as shown.
    std::vector<QStringList> TableRows() const;
    // Binds the entries to the variables of such a table read back after editing. A row is matched
    // to the entry of its index and sub-index (the n-th of a kind to the n-th), whatever its place;
    // a first row without an index is the header, empty rows are passed over. The variables are
    // read as shown ("None" or empty, "D100", "X17" in octal, "Axis[2]-4") within the model's
    // ranges. Nothing changes unless every row is taken: false and the refusal naming the
    // workbook's row. *changed counts the entries bound anew.
    bool ImportTable(const std::vector<QStringList>& rows, IHardwareQueryer* queryer, QString* refusal, int* changed);

private:
    struct RowRef {
        bool bInput;
        int pdo;
        int entry;
    };
    std::vector<RowRef> m_rows;
    const tagEtherCATMaster* m_pMaster = nullptr;
    int m_nSlave = -1;
    tagEtherCATSlave* m_pSlave = nullptr;
    const tagEtherCATCfg* m_pCfg = nullptr;
    CPageModified m_modified;
};

// The element input dialog ("变量输入") without widgets.
class CElemInputModel {
public:
    enum EChoice { emNone = 0, emElement = 1, emAxis = 2 };
    static constexpr int kAxes = 32;

    CElemInputModel(std::uint16_t wType, std::uint16_t wNo, IHardwareQueryer* queryer);
    static QStringList ElemKinds();      // "D" … "S"
    static QStringList AxisTexts();      // "Axis0" … "Axis31"
    // The objects of an axis an entry may stand for, in the interface's language.
    static QStringList AxisObjectTexts();
    // A target as the mapping shows it (g_GetMapElemText) read back: false for a text that is
    // none, an element outside the model's range or an axis object that does not exist.
    static bool ReadTarget(const QString& text, IHardwareQueryer* queryer, std::uint16_t* wType, std::uint16_t* wNo);

    // The dialog's start from the target given.
    void OnInitDialog();
    int Choice() const { return m_nChoice; }
    void SetChoice(int choice) { m_nChoice = choice; }
    bool ElemEnabled() const { return m_nChoice == emElement; }   // kind, number, spin
    bool AxisEnabled() const { return m_nChoice == emAxis; }      // axis, object
    int ElemKind() const { return m_nElemKind; }
    // Another kind: its range and number base from the model; the number kept within them.
    void SetElemKind(int kind);
    // The number as the user sees it (octal digits for X and Y).
    QString NumberText() const { return m_strNumber; }
    void SetNumberText(const QString& text) { m_strNumber = text; }
    unsigned Min() const { return m_nMin; }   // element numbers (values)
    unsigned Max() const { return m_nMax; }
    int Radix() const { return m_nRadix; }
    int Axis() const { return m_nAxis; }
    void SetAxis(int axis) { m_nAxis = axis; }
    int Object() const { return m_nObject; }
    void SetObject(int object) { m_nObject = object; }

    // Takes the choice into the target; a number that is not one of the kind's elements is
    // refused (62683) and the dialog stays open.
    bool OnOK();
    std::uint16_t Type() const { return m_wType; }
    std::uint16_t No() const { return m_wNo; }

private:
    // The typed number as an element number; false when it is none in the current base.
    bool ParseNumber(unsigned* value) const;
    QString NumberTextOf(unsigned value) const { return QString::number(value, m_nRadix); }

    std::uint16_t m_wType, m_wNo;
    IHardwareQueryer* m_pQueryer;
    int m_nChoice = emNone;
    int m_nElemKind = 0;
    QString m_strNumber = QStringLiteral("0");
    unsigned m_nMin = 0, m_nMax = 0;
    int m_nRadix = 10;
    int m_nAxis = 0, m_nObject = 0;
};
