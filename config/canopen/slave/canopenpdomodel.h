#pragma once
// The slave sheet's PDO page without widgets: the receive and transmit PDOs as a two-level list
// (a PDO row, its entry rows while it is unfolded), switching a PDO on and off, the objects added
// from the EDS object dialog and removed again with the PDO's bits and registers kept up to date
// (canopenregs.h: the one register rule of the configuration), and the PDO properties dialog.
// Every change goes into the sheet's copy of the slave at once.
#include "extlib/fieldbus/canopencfg.h"

#include <QString>
#include <QStringList>
#include <vector>

class CCanopenSlaveModel;

// "PDO属性": transmission type, COB-ID, inhibit time and event timer of one PDO.
class CCanopenPdoPropsModel {
public:
    explicit CCanopenPdoPropsModel(const tagCanPdo& pdo);
    // "0(非循环-同步)", "1(循环-同步)" … "240(循环-同步)", "252(异步-只有RTR)" … "255(…)".
    static QStringList TypeTexts();
    static int TypeOfPos(int pos) { return pos <= 240 ? pos : pos + 11; }
    // -1 for a type not offered (241 .. 251).
    static int PosOfType(int type);

    QString strName, strCobId, strInhibitTime, strEventTime;
    int TransType() const { return m_nTransType; }
    int TypePos() const { return PosOfType(m_nTransType); }
    // A synchronous type clears and locks inhibit time and event timer.
    void SelectTypePos(int pos);
    bool TimesEnabled() const { return m_nTransType > 240; }
    // The field OK refuses, with the message that names it: a COB-ID that is no hexadecimal number
    // of 28 bits at most, an inhibit time or event timer that is no whole number of 0 .. 65535.
    enum Field { noField, cobIdField, inhibitField, eventField };
    Field Refused(QString* message = nullptr) const;
    // OK: the fields into the PDO, once none is refused; the COB-ID's top four bits stay.
    bool Apply(tagCanPdo& pdo) const;

private:
    int m_nTransType = 0;
};

class CCanopenPdoPageModel {
public:
    struct Row {
        bool receive = true;
        int pdo = 0;
        int entry = -1;   // -1: the PDO row
        bool IsPdo() const { return entry < 0; }
        bool operator==(const Row&) const = default;
    };
    enum Column { colFold, colKind, colName, colIndex, colSub, colBits, colAddress, colCobId, colTransType, columnCount };
    enum Image { imgNone = -1, imgUnchecked = 0, imgChecked = 1, imgPlus = 2, imgMinus = 3 };

    explicit CCanopenPdoPageModel(CCanopenSlaveModel& sheet);

    // Every PDO, receive first, each followed by its entries unless collapsed.
    void Fill(bool collapsed);
    const std::vector<Row>& Rows() const { return m_rows; }
    QStringList RowTexts(int row) const;
    // The fold image (plus, minus) and the check image of a PDO row; none for an entry row.
    Image FoldImage(int row) const;
    Image CheckImage(int row) const;

    int Focus() const { return m_nFocus; }
    void SetFocus(int row) { m_nFocus = row >= 0 && row < int(m_rows.size()) ? row : -1; }
    bool AddEnabled() const { return m_nFocus >= 0; }
    bool DeleteEnabled() const { return m_nFocus >= 0 && !m_rows[size_t(m_nFocus)].IsPdo(); }
    bool PropertiesEnabled() const { return m_nFocus >= 0 && m_rows[size_t(m_nFocus)].IsPdo(); }

    // A click: on a PDO row column 1 switches the PDO, column 0 folds it; the row takes the focus.
    void Click(int row, int column);
    // "折叠/展开": every PDO folded, the next time unfolded.
    void FoldAll();
    void TogglePdoRows(int row);
    // A PDO with entries only: bit 31 of its COB-ID and its enabled flag inverted.
    void TogglePdoEnabled(int row);

    // The object dialog's direction for the focused row's PDO.
    bool AddTransmit() const;
    // An object chosen in the object dialog, into the focused row's PDO: refused at the PDO's
    // entry limit ("HighLimit" of its mapping object's sub 0, 4 without; 63450) and past 64 bits
    // (64312). The new entry's row takes the focus.
    bool AddMapping(const tagCanMapping& entry);
    // Removes the focused entry.
    bool DeleteEntry();
    // The properties of the focused PDO; its OK.
    CCanopenPdoPropsModel Properties() const;
    void ApplyProperties(const CCanopenPdoPropsModel& props);

private:
    std::vector<tagCanPdo>& List(bool receive);
    const std::vector<tagCanPdo>& List(bool receive) const;
    tagCanPdo& PdoOf(const Row& r) { return List(r.receive)[size_t(r.pdo)]; }
    const tagCanPdo& PdoOf(const Row& r) const { return List(r.receive)[size_t(r.pdo)]; }
    std::vector<bool>& Open(bool receive) { return receive ? m_rxOpen : m_txOpen; }
    void Rebuild();
    int RowOf(const Row& r) const;

    CCanopenSlaveModel& m_sheet;
    std::vector<Row> m_rows;
    std::vector<bool> m_rxOpen, m_txOpen;
    bool m_bFoldAll = true;
    int m_nFocus = -1;
};
