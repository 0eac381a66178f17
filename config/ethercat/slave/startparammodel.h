#pragma once
// The start-up parameter page of a slave without widgets: the SDO writes the master sends when it
// starts the slave. The generated ones (tagEtherCATSlave::GetSysStartParamList) come first,
// read-only and hidden by default; the user's follow, numbered after them, and are added,
// modified and deleted through the object entry dialog's fields.
#include "config/ethercat/slave/objentrymodel.h"
#include <functional>

struct tagEtherCATCfg;
struct tagEtherCATSlave;

class CStartParamModel {
public:
    enum EColumn { colNumber, colName, colIndex, colSubIndex, colBitLen, colValue, kColumns };

    explicit CStartParamModel(std::function<void()> modified = {});
    static QStringList Headers();

    // The page's showing: system rows hidden, the generated list fetched again, the module
    // dictionaries collected, no row focused.
    void Init(tagEtherCATSlave* slave, const tagEtherCATCfg* cfg);
    bool HideSystem() const { return m_bHideSystem; }
    void SetHideSystem(bool hide);
    const std::vector<tagStartParam>& SystemList() const { return m_listSystem; }
    // The objects of the slot modules, a later slot's replacing an earlier one's of that index.
    const EtherCATObjectMap& ModuleObjects() const { return m_moduleObjects; }

    int RowCount() const;
    bool IsSystemRow(int row) const { return !m_bHideSystem && row >= 0 && row < int(m_listSystem.size()); }
    QString Text(int row, int column) const;
    int Focus() const { return m_nFocus; }
    void SetFocus(int row) { m_nFocus = row >= 0 && row < RowCount() ? row : -1; }
    // Modify and delete: only on a user row.
    bool ModifyEnabled() const { return UserPos(m_nFocus) >= 0; }

    // Appends the parameter the fields describe; false (nothing changed) for an empty index.
    bool Add(const tagObjectFields& fields);
    // The fields the dialog opens with for the focused user row.
    tagObjectFields ModifyFields() const;
    // Replaces the focused user parameter; false for an empty index or no user row.
    bool Modify(const tagObjectFields& fields);
    bool Delete();

private:
    // The position in the slave's list of a user row; -1 for a system row or no row.
    int UserPos(int row) const;

    tagEtherCATSlave* m_pSlave = nullptr;
    const tagEtherCATCfg* m_pCfg = nullptr;
    CPageModified m_modified;
    bool m_bHideSystem = true;
    std::vector<tagStartParam> m_listSystem;
    EtherCATObjectMap m_moduleObjects;
    int m_nFocus = -1;
};
