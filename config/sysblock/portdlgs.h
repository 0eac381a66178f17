#pragma once
// The port dialogs: the protocol choice of one serial port and the parameter dialogs of the
// four protocols. Each is a thin layer over its model (portmodels.h): the controls show the
// model, user input goes to the model, OK asks the model and on a refusal puts the focus into
// the control it names. A parameter dialog edits its own copy of the block; Block() holds the
// result after OK.
#include "config/sysblock/portmodels.h"
#include <QDialog>
#include <array>
#include <functional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QPushButton;
class QRadioButton;
class CSpinEdit;

// What the dialogs share: OK and Cancel, and the list of "model → controls" steps.
class CPortDialogBase : public QDialog {
    Q_OBJECT
public:
    explicit CPortDialogBase(QWidget* parent);
    QPushButton* OkButton() const;
    QPushButton* CancelButton() const;

protected:
    // Builds a drop-down list whose choices go to set and whose selection shows get.
    QComboBox* AddList(QGridLayout* grid, int row, int col, const QString& label, const QStringList& entries,
                       std::function<int()> get, std::function<void(int)> set, std::function<bool()> enabled = {});
    CSpinEdit* AddSpin(QGridLayout* grid, int row, int col, const QString& label, int lo, int hi, int maxLength,
                       std::function<QString()> get, std::function<void(const QString&)> set, std::function<bool()> enabled,
                       const QString& unit = {});
    void FinishLayout(QLayout* body, QPushButton* defaults = nullptr);
    // Shows the model in every control.
    void ShowAll();
    std::vector<std::function<void()>> m_shows;

private:
    QDialogButtonBox* m_buttons = nullptr;
};

// COM0-COM2: the protocol of the port and the button that opens the chosen protocol's dialog.
class CCommPortSettingDlg : public CPortDialogBase {
    Q_OBJECT
public:
    CCommPortSettingDlg(int port, tagSysBlockInfo* record, const tagPortCaps& caps, QWidget* parent = nullptr);
    CCommPortSettingModel& Model() { return m_model; }
    QRadioButton* Radio(int protocol) const { return m_radios[size_t(protocol)]; }
    QPushButton* SettingsButton(int protocol) const { return m_settings[size_t(protocol)]; }
    // The settings button's action: the protocol's dialog on the working copy's block.
    void OpenSettings(int protocol);
    void accept() override;

private:
    CCommPortSettingModel m_model;
    tagPortCaps m_caps;
    std::array<QRadioButton*, emPortProtocolCount> m_radios{};
    std::array<QPushButton*, emPortProtocolCount> m_settings{};
};

class CCppPortDlg : public CPortDialogBase {
    Q_OBJECT
public:
    CCppPortDlg(int port, const tagPortParam& block, QWidget* parent = nullptr);
    CCppPortModel& Model() { return m_model; }
    QComboBox* List(int list) const { return m_lists[size_t(list)]; }
    const tagPortParam& Block() const { return m_block; }
    void accept() override;

private:
    CCppPortModel m_model;
    tagPortParam m_block;
    std::array<QComboBox*, CCppPortModel::emListCount> m_lists{};
};

class CFreePortDlg : public CPortDialogBase {
    Q_OBJECT
public:
    CFreePortDlg(int port, const tagPortParam& block, QWidget* parent = nullptr);
    CFreePortModel& Model() { return m_model; }
    QComboBox* List(int list) const { return m_lists[size_t(list)]; }
    QCheckBox* Option(int option) const { return m_options[size_t(option)]; }
    CSpinEdit* Value(int option) const { return m_values[size_t(option)]; }
    QPushButton* DefaultsButton() const { return m_defaults; }
    const tagPortParam& Block() const { return m_block; }
    void accept() override;

private:
    CFreePortModel m_model;
    tagPortParam m_block;
    std::array<QComboBox*, CFreePortModel::emListCount> m_lists{};
    std::array<QCheckBox*, CFreePortModel::emOptionCount> m_options{};
    std::array<CSpinEdit*, CFreePortModel::emOptionCount> m_values{};
    QPushButton* m_defaults = nullptr;
};

class CModbusPortDlg : public CPortDialogBase {
    Q_OBJECT
public:
    CModbusPortDlg(int port, const tagPortParam& block, const tagPortCaps& caps, QWidget* parent = nullptr);
    CModbusPortModel& Model() { return m_model; }
    QComboBox* List(int list) const { return m_lists[size_t(list)]; }
    CSpinEdit* Edit(int edit) const { return m_edits[size_t(edit)]; }
    QPushButton* DefaultsButton() const { return m_defaults; }
    const tagPortParam& Block() const { return m_block; }
    void accept() override;

private:
    CModbusPortModel m_model;
    tagPortParam m_block;
    std::array<QComboBox*, CModbusPortModel::emListCount> m_lists{};
    std::array<CSpinEdit*, CModbusPortModel::emEditCount> m_edits{};
    QPushButton* m_defaults = nullptr;
};

class CNNPortDlg : public CPortDialogBase {
    Q_OBJECT
public:
    CNNPortDlg(int port, const tagPortParam& block, QWidget* parent = nullptr);
    CNNPortModel& Model() { return m_model; }
    QComboBox* List(int list) const { return m_lists[size_t(list)]; }
    CSpinEdit* Edit(int edit) const { return m_edits[size_t(edit)]; }
    QRadioButton* Layer(int layer) const { return m_layers[size_t(layer)]; }
    QComboBox* RefreshList(int layer) const { return m_refresh[size_t(layer)]; }
    QPushButton* DefaultsButton() const { return m_defaults; }
    const tagPortParam& Block() const { return m_block; }
    void accept() override;

private:
    CNNPortModel m_model;
    tagPortParam m_block;
    std::array<QComboBox*, CNNPortModel::emListCount> m_lists{};
    std::array<CSpinEdit*, CNNPortModel::emEditCount> m_edits{};
    std::array<QRadioButton*, CNNPortModel::emLayerCount> m_layers{};
    std::array<QComboBox*, CNNPortModel::emLayerCount> m_refresh{};
    QPushButton* m_defaults = nullptr;
};
