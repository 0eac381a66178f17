#pragma once
// The pages of a CANopen extension module, thin layers over COldModulePageModel: the module's CAN
// port settings ("CANopen配置", whose "主站配置" runs the older sheet on the module's record) and the
// linking page ("Linking"), which holds its controls only.
#include "config/canopen/old/oldmodulemodel.h"
#include "platform/widgets/propertysheet.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class COldModulePage : public CPropertyPage {
    Q_OBJECT
public:
    // master: what "主站配置" runs on the record (the older sheet with the configuration folder's EDS
    // files); its result is not looked at, the sheet writes the record itself.
    COldModulePage(COldModulePageModel& model, std::function<void(CCommCanOpen&)> master);
    bool OnInitDialog() override;
    bool OnApply() override;
    COldModulePageModel& Model() { return m_model; }
    QComboBox* ProtocolList() const { return m_protocol; }
    QPushButton* MasterButton() const { return m_master; }
    QRadioButton* SourceButton(int group, int source) const { return m_sources[group][source]; }
    QLineEdit* StationEdit() const { return m_station; }
    QComboBox* BaudList() const { return m_baud; }
    QLineEdit* HeartbeatEdit() const { return m_heartbeat; }

private:
    void Enable();

    COldModulePageModel& m_model;
    std::function<void(CCommCanOpen&)> m_runMaster;
    QComboBox* m_protocol = nullptr;
    QPushButton* m_master = nullptr;
    QRadioButton* m_sources[2][2] = {};
    QLineEdit* m_station = nullptr;
    QComboBox* m_baud = nullptr;
    QLineEdit* m_heartbeat = nullptr;
};

// "Linking": the slave and master PDO groups with their grid; nothing of it acts yet, so its buttons
// are shown disabled.
class COldLinkingPage : public CPropertyPage {
    Q_OBJECT
public:
    COldLinkingPage();
    bool OnInitDialog() override;
    QTreeWidget* Grid() const { return m_grid; }

private:
    QTreeWidget* m_grid = nullptr;
};
