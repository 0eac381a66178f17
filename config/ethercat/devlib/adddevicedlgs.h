/*
 * Each dialog owns its model by value and keeps plain pointers to its widgets, which are Qt
 * children and are deleted with it. The accessors hand out those same pointers, so they are valid
 * only while the dialog lives.
 */
#pragma once
// The two further device dialogs, thin layers over CAddSlaveModel and CAddDeviceModel. No
// command opens them (see adddevicemodels.h).
#include "config/ethercat/devlib/adddevicemodels.h"
#include <QDialog>
#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;

class CAddEthercatSlaveDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAddEthercatSlaveDlg(QWidget* parent = nullptr);
    QTreeWidget* Tree() const { return m_tree; }
    // i must be 0 to 2; it is not checked.
    QLabel* CodeLabel(int i) const { return m_codes[size_t(i)]; }
    QPushButton* AddButton() const { return m_add; }

private:
    CAddSlaveModel m_model;
    QTreeWidget* m_tree;
    std::array<QLabel*, 3> m_codes{};
    QPushButton* m_add;
};

class CEtherCATAddDeviceDlg : public QDialog {
    Q_OBJECT
public:
    CEtherCATAddDeviceDlg(QStringList folders = g_EsiFolders(), QString importFolder = g_EsiUserFolder(),
                          QWidget* parent = nullptr);
    // The receiver onChosen is set through this. The model does not notify the dialog, so after
    // changing the list or vendor here, call FillGrid.
    CAddDeviceModel& Model() { return m_model; }
    QComboBox* VendorBox() const { return m_vendor; }
    QTableWidget* Grid() const { return m_grid; }
    void FillGrid();
    void SetInsertMode(int mode, CAddDeviceModel::EList list, std::uint32_t vendorId);

private:
    void FillVendors();
    CAddDeviceModel m_model;
    QComboBox* m_vendor;
    QTableWidget* m_grid;
    QPushButton* m_add;
    std::array<QRadioButton*, 4> m_radios{};
};
