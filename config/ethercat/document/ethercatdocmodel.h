#pragma once
// An EtherCAT document without widgets: what its id opens (a slave 20000 + n, an axis 20500 + n or
// a group 21000 + n), its title, the pages it shows, and for a slave the working copy and the
// description it edits, written back on save with the axes bound to the slave re-linked to the
// PDO entries that are still there. Axis and group documents edit the system block directly.
#include "extlib/fieldbus/ethercatcfg.h"
#include <QString>
#include <array>
#include <vector>

class CEsiLibrary;

namespace ecatdoc {
constexpr unsigned kSlaveDoc = 20000, kAxisDoc = 20500, kGroupDoc = 21000;
enum EKind { emSlave, emAxis, emGroup };
// The pages by number; the number is also the image of the page's list item. A page of a later
// number is added at the end and to the page list of its kind.
enum EPage {
    pgSlaveInfo = 0,
    pgSlaveDc = 1,
    pgSlavePdo = 2,
    pgStartPdo = 3,
    pgSlaveIo = 4,
    pgAxisBase = 5,
    pgAxisUnit = 6,
    pgAxisMode = 7,
    pgAxisReturn = 8,
    pgAxisEncoderMode = 9,
    pgAxisConvert = 10,
    pgGroupBase = 11,
    pgGroupParam = 12,
    pgSlaveSlots = 13,
    kPageCount = 14,
};
// Element kinds of CheckElemNumber and ClampElemNumber.
enum EElem { emElemX = 0, emElemM = 1, emElemS = 2 };

EKind Kind(int id);       // unsigned comparison: anything below 20500 is a slave
int Item(int id);         // slave, axis or group number
// "3 - QD100", "Axis2", "Group1" (the document of a named axis adds its name, as the tree does).
QString Title(int id, const tagEtherCATSlaveInfo* slave);
// The text of a page's list item (its string id's text); empty outside the pages.
QString PageText(int page);
std::vector<int> SlavePages(const tagEtherCATSlave& slave);
// The axis pages by the axis's type (motion axes: mode, homing and acceleration; encoder axes:
// their mode); without an axis those of a motion axis.
std::vector<int> AxisPages(const tagEtherCATAxis* axis);
std::vector<int> GroupPages();

// Whether an assigned PDO of the list (of that module, when one is named) holds an entry with that
// key; a key of -1 (nothing bound) is always found.
bool FindPdoEntry(const PdoList& list, int key, const QString& moduleName);
// Re-links every bus servo axis bound to slave n against the slave's PDOs: a slot that is now
// empty or gone unbinds the axis; a reference follows its object (index and sub-index) to the
// assigned entry that holds it, and one whose object no assigned PDO holds keeps its key until
// a PDO holding it is assigned again (g_AssignedEntryKey).
void RelinkSlaveAxes(tagEtherCATMaster& master, int n);

// What a bus servo axis would lose if slave n took the PDOs of changed: the objects it has from
// an assigned PDO now that no assigned PDO of changed holds. An axis whose slot is empty in
// either is not listed (the save unbinds it as a whole).
struct tagAxisLoss {
    std::uint16_t axisNo = 0;
    struct Object {
        bool output = false;
        int slot = 0;            // place among the axis's references
        std::int32_t key = -1;
    };
    std::vector<Object> objects;
};
std::vector<tagAxisLoss> AxisLosses(const tagEtherCATMaster& master, int n, const tagEtherCATSlave& changed);
// "Axis0: ActPosition (0x6064:00), ActOperationMode (0x6061:00)", a line per axis.
QString AxisLossText(const tagEtherCATMaster& master, const std::vector<tagAxisLoss>& losses);
}  // namespace ecatdoc

class CEtherCATDocModel {
public:
    explicit CEtherCATDocModel(int id) : m_nId(id) {}
    int Id() const { return m_nId; }
    void SetId(int id) { m_nId = id; }
    ecatdoc::EKind Kind() const { return ecatdoc::Kind(m_nId); }
    QString Title() const { return ecatdoc::Title(m_nId, &m_slave); }

    // Opens the document on the master: a slave takes its working copy and its description (false
    // when the description cannot be read, or no such slave: the pages then show the slave's own
    // data, its PDOs as the project saved them); an axis takes the element ranges (first/last of
    // X, M, S).
    bool Open(const tagEtherCATMaster* master, const CEsiLibrary& library);
    // Why the last Open found no description of its slave, naming the slave, the file and the
    // cause (the file has no such device, cannot be read, or is gone with no other file for the
    // device); empty when it found one.
    QString MissingDescription() const { return m_strMissing; }
    void SetElemRanges(const std::array<int, 6>& ranges) { m_ranges = ranges; }
    // Writes a slave's working copy back (re-linking its axes); false without a master or slave.
    bool Save(tagEtherCATMaster* master) const;
    // Asked before Save: when the working copy's PDOs leave an axis bound to the slave without
    // objects it has now, the question names the axes and the objects; true to apply (Yes),
    // false to keep the saved assignment (No, the default). True without a question otherwise.
    bool ConfirmSave(const tagEtherCATMaster* master) const;
    // The pages for the current record.
    std::vector<int> Pages(const tagEtherCATMaster* master) const;

    tagEtherCATSlave& Slave() { return m_slave; }
    const tagEtherCATSlave& Slave() const { return m_slave; }
    const tagEtherCATCfg& SlaveConfig() const { return m_cfg; }
    tagEtherCATCfg& SlaveConfig() { return m_cfg; }

    // value when inside the element range of the kind, else the range's first number.
    unsigned ClampElemNumber(unsigned value, int kind) const;
    // Parses an element number typed for the kind (X octal, M and S decimal, an empty text is 0);
    // false after telling the user (62291 not octal, 64336 / 62828 out of range), behind the
    // field's label when one is given.
    bool CheckElemNumber(const QString& text, int kind, int* value, const QString& label = {}) const;
    // The slave of a slave document; -1 for another kind, without a master or for a slave that is gone.
    int SlaveIndex(const tagEtherCATMaster* master) const;

private:
    QString WhyNoDescription(const CEsiLibrary& library) const;
    int m_nId;
    tagEtherCATSlave m_slave;
    tagEtherCATCfg m_cfg;
    QString m_strMissing;
    std::array<int, 6> m_ranges{};   // first and last of X, M, S
};
