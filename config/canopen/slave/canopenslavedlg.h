#pragma once
// The slave sheet ("从站"): a thin layer over CCanopenSlaveModel with the node settings page, the
// PDO page and the SDO start-up list page, and the consumer heartbeat and device information
// dialogs.
#include "config/canopen/slave/canopenslavemodel.h"
#include "platform/widgets/propertysheet.h"

#include <QDialog>
#include <memory>

class QTreeWidget;

// "心跳属性".
class CCanopenSlaveHeartDlg : public QDialog {
    Q_OBJECT
public:
    CCanopenSlaveHeartDlg(CCanopenHeartbeatModel& model, QWidget* parent = nullptr);
    QTreeWidget* List() const { return m_list; }
    void accept() override;

private:
    CCanopenHeartbeatModel& m_model;
    QTreeWidget* m_list;
};

// "设备信息".
class CCanopenSlaveInfoDlg : public QDialog {
    Q_OBJECT
public:
    CCanopenSlaveInfoDlg(const std::array<QString, 8>& texts, QWidget* parent = nullptr);
};

class CCanopenSlaveSettingPage;
class CCanopenSlavePdoPage;
class CCanopenSlaveSdoPage;

class CCanopenSlaveDlg : public CPropertySheet {
    Q_OBJECT
public:
    CCanopenSlaveDlg(const CanopenData& network, int index, std::shared_ptr<const CEdsFile> eds, std::uint16_t nextRx,
                     std::uint16_t nextTx, QWidget* parent = nullptr);
    ~CCanopenSlaveDlg() override;
    CCanopenSlaveModel& Model() { return m_model; }
    // After IDOK: the network with the slave written back.
    const CanopenData& Result() const { return m_result; }
    void OnOK() override;

private:
    CCanopenSlaveModel m_model;
    CanopenData m_result;
    CCanopenSlaveSettingPage* m_pSetting;
    CCanopenSlavePdoPage* m_pPdo;
    CCanopenSlaveSdoPage* m_pSdo;
};
