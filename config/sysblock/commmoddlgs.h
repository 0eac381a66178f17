#pragma once
// The dialogs of the left extension modules: the Profibus module (its id and the first D register
// of its buffer area) and the RS485 module (its protocol, with the free-port and Modbus parameter
// dialogs of the controller's ports on the module's own blocks). Each changes the module only on OK.
#include "config/sysblock/commmodmodel.h"
#include "config/sysblock/portmodels.h"
#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;
class QRadioButton;

class CProfiBusComm : public QDialog {
    Q_OBJECT
public:
    // [dFirst, dLast]: the controller's D registers.
    CProfiBusComm(CCommModal* module, int dFirst, int dLast, QWidget* parent = nullptr);
    QLineEdit* IdEdit() const { return m_id; }
    QLineEdit* StartEdit() const { return m_start; }
    void accept() override;

private:
    CCommModal* m_module;
    int m_first, m_last;
    QLineEdit* m_id;
    QLineEdit* m_start;
};

class CComm485Dlg : public QDialog {
    Q_OBJECT
public:
    CComm485Dlg(CCommModal* module, const tagPortCaps& caps, QWidget* parent = nullptr);
    CComm485Model& Model() { return m_model; }
    QRadioButton* Radio(int protocol) const { return m_radios[size_t(protocol)]; }
    QPushButton* SettingsButton(int protocol) const { return protocol == CComm485Model::emModbus ? m_modbus : m_freePort; }
    // The settings buttons' action: the protocol's parameter dialog on the module's block.
    void OpenSettings(int protocol);
    void accept() override;

private:
    void ShowButtons();
    CCommModal* m_module;
    CComm485Model m_model;
    tagPortCaps m_caps;
    std::array<QRadioButton*, CComm485Model::emProtocolCount> m_radios{};
    QPushButton* m_freePort;
    QPushButton* m_modbus;
};
