#pragma once
// The master sheet ("主站"): a thin layer over CCanopenMasterModel with the setting page, the node
// page and the two small dialogs that place a slave or one PDO by hand.
#include "config/canopen/master/canopenmastermodel.h"
#include "platform/widgets/propertysheet.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// "手动分配地址".
class CCanopenMasterAssignDlg : public QDialog {
    Q_OBJECT
public:
    CCanopenMasterAssignDlg(tagCanopenAssignRequest& request, QWidget* parent = nullptr);

private:
    tagCanopenAssignRequest& m_request;
};

// "映射寄存器设置".
class CCanopenMasterPdoAddrDlg : public QDialog {
    Q_OBJECT
public:
    CCanopenMasterPdoAddrDlg(tagCanopenPdoRangeRequest& request, QWidget* parent = nullptr);

private:
    tagCanopenPdoRangeRequest& m_request;
};

class CCanopenMasterSettingPage;
class CCanopenMasterNodesPage;

class CCanopenMasterDlg : public CPropertySheet, private ICanopenMasterHost {
    Q_OBJECT
public:
    CCanopenMasterDlg(const CanopenData& record, QWidget* parent = nullptr);
    ~CCanopenMasterDlg() override;
    CCanopenMasterModel& Model() { return m_model; }
    // After IDOK: the record as the sheet leaves it.
    const CanopenData& Result() const { return m_result; }
    void OnOK() override;

private:
    bool RunAssign(tagCanopenAssignRequest& request) override;
    bool RunPdoRange(tagCanopenPdoRangeRequest& request) override;

    CCanopenMasterModel m_model;
    CanopenData m_result;
    CCanopenMasterSettingPage* m_pSetting;
    CCanopenMasterNodesPage* m_pNodes;
};

// Runs the sheet on the record; true (the record replaced) with OK.
bool g_EditCanopenMaster(CanopenData& record, QWidget* parent = nullptr);
