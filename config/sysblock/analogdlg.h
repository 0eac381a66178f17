#pragma once
// The configuration dialogs of an analogue expansion module: thin layers over CAnalogModuleModel.
// CAnalogADDADlg shows the input and the output group of an analogue input, output or mixed
// module, CAnalogTCDlg the one channel group of a temperature module. Both edit a copy of the
// entry; after Accepted the caller takes Entry().
#include "config/sysblock/analogmodel.h"
#include <QDialog>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

class CAnalogDlgBase : public QDialog {
    Q_OBJECT
public:
    CAnalogModuleModel& Model() { return m_model; }
    const SpecModal& Entry() const { return m_model.Entry(); }
    QLineEdit* Edit(int field) const { return m_edits[size_t(field)]; }
    QComboBox* ModeBox(CAnalogModuleModel::Group g) const { return m_modes[g]; }
    QGroupBox* GroupBox(CAnalogModuleModel::Group g) const { return m_boxes[g]; }
    QToolButton* PreviousButton(CAnalogModuleModel::Group g) const { return m_previous[g]; }
    QToolButton* NextButton(CAnalogModuleModel::Group g) const { return m_next[g]; }
    // The navigation buttons' action (also reached by clicking them).
    void Navigate(CAnalogModuleModel::Group g, bool next);
    void accept() override;

protected:
    CAnalogDlgBase(const SpecModal& entry, ISpecModalQueryer* modules, IHardwareQueryer* hardware, QWidget* parent);

private:
    QLineEdit* AddEdit(class QGridLayout* grid, int row, int col, int field, const QString& label);
    QGroupBox* BuildGroup(CAnalogModuleModel::Group g);
    // Shows the model: texts, enabling, captions, the mode selections.
    void ShowAll();
    void ShowFocus();

    CAnalogModuleModel m_model;
    std::array<QLineEdit*, CAnalogModuleModel::fFieldCount> m_edits{};
    std::array<QLabel*, CAnalogModuleModel::fFieldCount> m_labels{};
    std::array<QComboBox*, CAnalogModuleModel::emGroupCount> m_modes{};
    std::array<QGroupBox*, CAnalogModuleModel::emGroupCount> m_boxes{};
    std::array<QToolButton*, CAnalogModuleModel::emGroupCount> m_previous{};
    std::array<QToolButton*, CAnalogModuleModel::emGroupCount> m_next{};
    bool m_showing = false;
};

// Analogue input, output and mixed modules (types 0, 1, 2).
class CAnalogADDADlg : public CAnalogDlgBase {
    Q_OBJECT
public:
    CAnalogADDADlg(const SpecModal& entry, ISpecModalQueryer* modules, IHardwareQueryer* hardware, QWidget* parent = nullptr)
        : CAnalogDlgBase(entry, modules, hardware, parent)
    {}
};

// Thermocouple and resistance thermometer modules (types 3, 4).
class CAnalogTCDlg : public CAnalogDlgBase {
    Q_OBJECT
public:
    CAnalogTCDlg(const SpecModal& entry, ISpecModalQueryer* modules, IHardwareQueryer* hardware, QWidget* parent = nullptr)
        : CAnalogDlgBase(entry, modules, hardware, parent)
    {}
};
