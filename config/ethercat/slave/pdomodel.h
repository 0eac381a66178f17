#pragma once
// The process-data page of a slave without widgets: the output PDOs, then the input PDOs (or one
// direction by the filter), each PDO row followed by its entry rows while it is open. A click in
// the first column opens or closes a PDO, in the second ticks or unticks it; ticking a PDO that
// excludes a ticked one of its direction is refused with the list of indices and changes nothing.
// Entries are added (through the object entry dialog) to and deleted from PDOs the description
// does not fix. Rows show copies brought up to date from the description; the slave changes only
// through the actions.
#include "config/ethercat/slave/objentrymodel.h"
#include <functional>

struct tagEtherCATCfg;
struct tagEtherCATSlave;

class CSlavePdoModel {
public:
    enum EColumn { colTree, colDirection, colName, colIndex, colSubIndex, colBitLen, colFlags, colSm, colDataType, kColumns };
    enum EFilter { emAll = 0, emInputs = 1, emOutputs = 2 };
    enum EImage { imNone = -1, imUnticked = 0, imTicked = 1, imCollapsed = 2, imExpanded = 3 };
    struct Row {
        bool bPdo = false;
        bool bInput = false;
        std::uint16_t wPdoIndex = 0;    // the PDO the row belongs to
        int treeImage = imNone;         // column 0 of a PDO row
        int tickImage = imNone;         // column 1 of a PDO row
        std::array<QString, kColumns> text;
    };

    explicit CSlavePdoModel(std::function<void()> modified = {});
    static QStringList Headers();
    static QStringList FilterTexts();

    // The page's showing: the records of the document, the list rebuilt with the kept collapse
    // state, no row focused.
    void Init(tagEtherCATSlave* slave, const tagEtherCATCfg* cfg);
    int Filter() const { return m_nFilter; }
    // Another filter opens every PDO.
    void SetFilter(int filter);
    void CollapseAll();
    bool IsCollapsed() const { return m_bCollapsed; }

    const std::vector<Row>& Rows() const { return m_rows; }
    int Focus() const { return m_nFocus; }
    void SetFocus(int row) { m_nFocus = row >= 0 && row < int(m_rows.size()) ? row : -1; }
    bool AddEnabled() const;
    bool DeleteEnabled() const;

    void Click(int row, int column);
    void DoubleClick(int row, int column);
    void ToggleExpand(int row);
    // False when refused (or the row is no PDO row).
    bool ToggleAssign(int row);

    // What the entry dialog for the focused row's PDO opens on: false when there is no such PDO.
    bool AddTarget(bool* bInput) const;
    // Why the focused row's PDO does not take the object the fields name: it maps that index and
    // sub-index already (one value would travel twice). Empty when it may be added.
    QString RefusedEntry(const tagObjectFields& fields) const;
    // Appends the entry the dialog's fields describe to the focused row's PDO; false (nothing
    // changed) for an empty index, an object the PDO maps already or without a PDO.
    bool AddEntry(const tagObjectFields& fields);
    bool DeleteEntry();

    // The stored PDO of a row (its PDO row's index, first match in its list), or null.
    tagGroupPDO* PdoOfRow(int row, bool* bInput = nullptr) const;
    // The row of a PDO's own row, -1 when not shown.
    int PdoRow(int row) const;

private:
    void Rebuild(bool collapsed);
    // A copy of a stored PDO with the description's current data.
    tagGroupPDO UpdatedCopy(const tagGroupPDO& pdo, bool bInput) const;
    // The sync manager a ticked PDO its description places in none goes through.
    std::uint16_t DirectionSm(bool bInput) const;
    Row PdoRowOf(const tagGroupPDO& copy, bool bInput, bool expanded, int bits) const;
    Row EntryRowOf(const tagGroupPDO& copy, const tagStartParam& entry, bool bInput) const;
    std::vector<Row> EntryRows(const tagGroupPDO& copy, bool bInput, int* bits) const;

    tagEtherCATSlave* m_pSlave = nullptr;
    const tagEtherCATCfg* m_pCfg = nullptr;
    CPageModified m_modified;
    int m_nFilter = emAll;
    bool m_bCollapsed = false;
    std::vector<Row> m_rows;
    int m_nFocus = -1;
};
