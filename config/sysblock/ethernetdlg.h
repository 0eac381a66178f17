/*
 * Declares the dialog, which owns its model by value and hands out its input widgets and note
 * through accessors. Edits stay in the model until accept asks it to write the record.
 */
#pragma once
// The controller's Ethernet settings dialog, a thin layer over CEthernetModel.
#include "config/sysblock/ethernetmodel.h"
#include <QDialog>
#include <array>

class CIpAddressEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CEthernetDlg : public QDialog {
    Q_OBJECT
public:
    // The model keeps the record pointer and writes through it on OK, so the record must outlive
    // the dialog's use.
    CEthernetDlg(tagSysBlockInfo* record, const tagEthernetCaps& caps, QWidget* parent = nullptr);
    CEthernetModel& Model() { return m_model; }
    // The index is not checked: i must be 0 to 3, from the left.
    QLineEdit* PartEdit(int i) const { return m_parts[size_t(i)]; }
    CIpAddressEdit* MaskEdit() const { return m_mask; }
    CIpAddressEdit* GatewayEdit() const { return m_gateway; }
    QLineEdit* PortEdit(int i) const { return i == 0 ? m_port1 : m_port2; }
    QComboBox* RoleBox() const { return m_role; }
    QLabel* Note() const { return m_note; }
    QCheckBox* CustomBox() const { return m_custom; }
    void accept() override;

private:
    CEthernetModel m_model;
    // Plain pointers: the dialog is the Qt parent of these widgets and deletes them.
    std::array<QLineEdit*, 4> m_parts{};
    CIpAddressEdit* m_mask;
    CIpAddressEdit* m_gateway;
    QLineEdit* m_port1;
    QLineEdit* m_port2;
    QComboBox* m_role;
    QLabel* m_note;
    QCheckBox* m_custom;
};
