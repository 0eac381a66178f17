/*
 * Declares two dialogs that own their models by value or by unique_ptr, while the widgets they
 * point to belong to the Qt parent. Accessors expose the model and single widgets to callers, and
 * the overridden accept() puts the model's check before closing.
 */
#pragma once
// The Modbus TCP slave list and the Modbus link table dialog, thin layers over their models
// (modbustcpmodel.h, modbuslinkmodel.h).
#include "config/sysblock/modbuslinkmodel.h"
#include "config/sysblock/modbustcpmodel.h"
#include <QDialog>
#include <array>
#include <memory>

class CFlexGrid;
class CIpAddressEdit;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CModbusLinkDlg : public QDialog {
    Q_OBJECT
public:
    // These values index m_commands and the caption list in the constructor, so both must change
    // together; emCommandCount stays last because it sizes the array.
    enum Command { emAdd, emInsert, emDelete, emMoveUp, emMoveDown, emClear, emImport, emExport, emCommandCount };
    CModbusLinkDlg(const CModLinkArray& table, int addrFormat, const tagLinkRanges& ranges, const QString& caption,
                   QWidget* parent = nullptr);
    ~CModbusLinkDlg() override;
    // Gives the caller the edited table and format after an accepted run, as long as the dialog
    // object lives.
    CModbusLinkModel& Model() { return *m_model; }
    CFlexGrid* Grid() const { return m_grid; }
    QPushButton* CommandButton(int command) const { return m_commands[size_t(command)]; }
    QRadioButton* FormatButton(int format) const { return m_formats[size_t(format)]; }
    void accept() override;

private:
    void ShowFormat();

    CFlexGrid* m_grid;
    // Keeps a pointer to the grid's data; as a member it is destroyed before QWidget deletes the
    // child grid.
    std::unique_ptr<CModbusLinkModel> m_model;
    std::array<QPushButton*, emCommandCount> m_commands{};
    // Indexed by address format: 0 hexadecimal, 1 decimal.
    std::array<QRadioButton*, 2> m_formats{};
};

class CModbusTcpDlg : public QDialog {
    Q_OBJECT
public:
    CModbusTcpDlg(tagSysBlockInfo* record, const tagLinkRanges& ranges, QWidget* parent = nullptr);
    CModbusTcpModel& Model() { return m_model; }
    // Here and in the accessors below, k must lie in 0 to nSlaves - 1; the array index is not
    // checked.
    QCheckBox* SlaveBox(int k) const { return m_rows[size_t(k)].check; }
    CIpAddressEdit* AddressEdit(int k) const { return m_rows[size_t(k)].address; }
    QLineEdit* PortEdit(int k) const { return m_rows[size_t(k)].port; }
    QPushButton* LinksButton(int k) const { return m_rows[size_t(k)].links; }
    // The "…" button of slave k: the link table dialog on its table, taken over at once on OK.
    void EditSlaveLinks(int k);
    void accept() override;

private:
    void ShowRow(int k);

    struct Row {
        QCheckBox* check = nullptr;
        CIpAddressEdit* address = nullptr;
        QLineEdit* port = nullptr;
        QPushButton* links = nullptr;
    };
    CModbusTcpModel m_model;
    // Kept so that it can be handed to the link dialog whenever one is opened.
    tagLinkRanges m_ranges;
    std::array<Row, CModbusTcpModel::nSlaves> m_rows;
};
