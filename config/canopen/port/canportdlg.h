#pragma once
// "CAN配置": the CAN port dialog, a thin layer over CCanPortModel. The project tree's CAN node runs
// it on the system block's stored CANopen part (g_RunCanPortDlg).
#include "config/canopen/port/canportmodel.h"

#include <QByteArray>
#include <QDialog>

class QComboBox;
class QLineEdit;

class CCanPortDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCanPortDlg(CCanPortModel& model, QWidget* parent = nullptr);
    CCanPortModel& Model() { return m_model; }
    void accept() override;

private:
    void Enable();

    CCanPortModel& m_model;
    QComboBox* m_protocol = nullptr;
    QComboBox* m_baud = nullptr;
    QLineEdit* m_station = nullptr;
    QLineEdit* m_period = nullptr;
    QLineEdit* m_heartbeat = nullptr;
};

// Runs the dialog on the CAN port of the generation canOnMain selects (2 the newer network's master
// settings) in the stored CANopen part; OK writes the part back. A part this version cannot read is
// not opened (false).
bool g_RunCanPortDlg(QByteArray& stored, int canOnMain);
