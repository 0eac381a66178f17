#pragma once
// The master sheet ("主站"): a thin layer over CCanopenMasterModel with the setting page, the node
// page and the two small dialogs that place a slave or one PDO by hand.
#include "config/canopen/master/canopenmastermodel.h"
#include "platform/widgets/propertysheet.h"

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// What the two placement dialogs share: start registers typed into edits. A start that fits is
// taken as it is typed and the shown end follows; while the text is no start that fits, the range
// keeps the start it had when the dialog opened (never the digits typed so far). OK refuses such a
// text naming its field, and the edit keeps it and takes the focus.
class CCanopenStartDlg : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    void accept() override;

protected:
    // shown: puts the range's texts on the dialog after each change.
    void AddStart(QLineEdit* edit, CCanopenRangeModel& range, const QString& label, std::function<void()> shown);

private:
    struct Start {
        QLineEdit* edit;
        CCanopenRangeModel* range;
        QString label;
        int original;
    };
    std::vector<Start> m_starts;
};

// "手动分配地址".
class CCanopenMasterAssignDlg : public CCanopenStartDlg {
    Q_OBJECT
public:
    CCanopenMasterAssignDlg(tagCanopenAssignRequest& request, QWidget* parent = nullptr);

private:
    tagCanopenAssignRequest& m_request;
};

// "映射寄存器设置".
class CCanopenMasterPdoAddrDlg : public CCanopenStartDlg {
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
