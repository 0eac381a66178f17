#pragma once
// The link settings dialog: a thin layer over CCommSettingModel, and the adaptor of the
// communication library it works with. The environment and the monitor programs share it.
#include "config/link/commsettingmodel.h"
#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CBitmapCombo;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPixmap;
class QPushButton;

// The communication library as the dialog uses it.
class CCommLibrary : public ILinkLibrary {
public:
    void SetInterface(EnumInterfaceType type) override;
    void Close() override;
    long OpenAndProbe(const tagSerialInfo& record) override;
    long ProbeModem(const tagSerialInfo& record) override;
    int GetUSBCount() override;
    long TestBaudRate(const tagSerialInfo& record, int wait, QByteArray* answer) override;
    void SetSerialDevice(int port, const QString& device) override;
    QStringList SerialPorts() override;
    void Wait(int ms) override;
    void CancelTest() override;
    void SetRecord(const tagSerialInfo& record) override;
    int OpenError(QString* target) override;

private:
    std::atomic<bool> m_cancelled{false};
};

class CCommSettingDlg : public QDialog {
    Q_OBJECT
public:
    CCommSettingDlg(ILinkLibrary& lib, tagSerialInfo* link, int* connected, int* iface, const QString& device = {},
                    QWidget* parent = nullptr);
    ~CCommSettingDlg() override;
    CCommSettingModel& Model() { return m_model; }
    // Controls, for tests.
    QAbstractButton* InterfaceButton(int choice) const;
    CBitmapCombo* PortList() const { return m_ports; }
    QPushButton* TestButton() const { return m_test; }
    QLineEdit* IPEdit() const { return m_ip; }
    QLineEdit* PortBox() const { return m_portBox; }
    QLabel* ProgressLabel() const { return m_progress; }

    void accept() override;
    void reject() override;

private:
    void Show();          // model → controls
    void Take();          // controls → model
    void FillPorts();

    CCommSettingModel m_model;
    std::vector<std::unique_ptr<QPixmap>> m_bitmaps;   // pictures of the port list, kept until the dialog goes
    QButtonGroup* m_radios;
    CBitmapCombo* m_ports;
    QComboBox* m_baud;
    QPushButton* m_test;
    QLabel* m_progress;
    QComboBox* m_usb;
    QComboBox* m_peer;
    QLineEdit* m_ip;
    QLineEdit* m_portBox;
    QCheckBox* m_highLatency;
    QLineEdit* m_timeout;
};
