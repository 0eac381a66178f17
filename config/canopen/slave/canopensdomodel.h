#pragma once
// The slave sheet's SDO page without widgets: the start-up list in its three kinds (generated from
// the node and PDO settings, added by the user, taken from the EDS object lists), always in the
// order generated, user, EDS. Only user and EDS entries are modified or deleted; a new user entry
// goes behind the last user entry. Edits stay in the page until it is left or the sheet confirmed,
// and an unchanged page never rewrites the slave's list.
#include "extlib/fieldbus/canopencfg.h"

#include <QString>
#include <QStringList>
#include <vector>

class CCanopenEdsObjectModel;
class CCanopenSlaveModel;

class CCanopenSdoPageModel {
public:
    enum Column { colNumber, colIndex, colSub, colName, colValue, colBits, colDownload, columnCount };

    explicit CCanopenSdoPageModel(tagCanSlave& slave);

    // An entry's value as the list shows it at the slave's node id: a real as a real, an integer as
    // "0x" and two hexadecimal digits a byte of its bit length ("0x%02X", "0x%04X", "0x%08X", …);
    // empty for another length.
    static QString ValueText(const tagCanSdo& entry, int nodeId);

    // Rebuilds the three kinds from the slave; clears the modified mark.
    void Fill();
    // Writes them back in the order generated, user, EDS, when something changed.
    void Commit();
    bool IsModified() const { return m_bModified; }

    int RowCount() const { return int(m_generated.size() + m_user.size() + m_created.size()); }
    const tagCanSdo& Entry(int row) const;
    QStringList RowTexts(int row) const;

    int Focus() const { return m_nFocus; }
    void SetFocus(int row) { m_nFocus = row >= 0 && row < RowCount() ? row : -1; }
    bool ModifyEnabled() const { return m_nFocus >= int(m_generated.size()); }
    bool DeleteEnabled() const { return ModifyEnabled(); }

    // Why the object chosen in the dialog cannot be a user entry: an object the entries generated
    // from the slave's settings write (1017h by the heartbeat time, ...), which the node would
    // take from whichever entry comes later while the setting shows the other; empty when it can.
    QString Refusal(const CCanopenEdsObjectModel& dialog) const;
    // The object dialog's OK in add mode: a new enabled user entry behind the last one, focused.
    // A value the object's type cannot hold (CCanopenEdsObjectModel::ReadValue), or an object
    // Refusal names, adds nothing.
    bool Add(const CCanopenEdsObjectModel& dialog);
    // The object dialog preset with the focused entry; its OK replaces the entry's object and value.
    void PresetModify(CCanopenEdsObjectModel& dialog) const;
    bool Modify(const CCanopenEdsObjectModel& dialog);
    bool Delete();

private:
    tagCanSdo* Editable(int row);
    static bool FromDialog(tagCanSdo& e, const CCanopenEdsObjectModel& dialog);

    tagCanSlave& m_slave;
    std::vector<tagCanSdo> m_generated, m_user, m_created;
    bool m_bModified = false;
    int m_nFocus = -1;
};
