#pragma once
// The dialogs of the GPRS configuration tool: the configuration dialog (CGPConfig), its serial
// port dialog (CGPComm), the SMS dialog (CSMSConfig) and the transfer progress (CProcessDlg).
// Every exchange with the terminal goes through config/gprs/gprstransfer.h.
#include "config/gprs/gprsedits.h"
#include "config/gprs/gprsimage.h"
#include "config/gprs/gprstransfer.h"

#include <QDialog>
#include <functional>
#include <map>
#include <memory>

class CBitmapCombo;
class CIpAddressEdit;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The serial ports to offer (system paths such as /dev/ttyUSB0).
using GprsPortSource = std::function<QStringList()>;
GprsPortSource g_SystemSerialPorts();

// Reads a decimal field within [min, max]; otherwise tells the user, naming the field, and
// focuses it. A field the form has switched off is neither read nor checked (out keeps its value).
bool g_GprsTakeInt(QLineEdit* edit, const QString& field, int min, int max, int& out);

class CProcessDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProcessDlg(CGprsTransfer& transfer, QWidget* parent = nullptr);
    // Mode 0 download, 1 upload; the transfer starts once the dialog shows.
    void Prepare(GprsTransferMode mode, std::function<void()> start);
    // Centres the window over its owner's window, inside the screen.
    void PlaceOverOwner();
    void SetStepCount(int steps);
    void ReportStep(int step);
    bool Cancelled() const { return m_cancel; }
    bool Finished() const { return m_finished; }
    int Step() const;
    QString Text() const;
    const CGprsTransfer& Transfer() const { return m_transfer; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CGprsTransfer& m_transfer;
    GprsTransferMode m_mode = GprsTransferMode::Download;
    std::function<void()> m_start;
    int m_steps = 0;
    bool m_cancel = false;
    bool m_finished = false;
    QProgressBar* m_bar;
    QLabel* m_text;
    QPushButton* m_button;
};

class CGPComm : public QDialog {
    Q_OBJECT
public:
    explicit CGPComm(GprsPortSource ports, QWidget* parent = nullptr);
    // Fills the port list and resets the password, as each showing does.
    void Init();
    QString Port() const { return m_port; }
    QString Password() const;
    const tagGprsTerminalInfo& Info() const { return m_info; }
    CBitmapCombo* PortList() const { return m_list; }
    QLineEdit* PasswordEdit() const { return m_password; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    GprsPortSource m_ports;
    CBitmapCombo* m_list;
    QLineEdit* m_password;
    QPixmap m_picture;
    QString m_port;
    tagGprsTerminalInfo m_info;
    bool m_initialised = false;
};

class CSMSConfig : public QDialog {
    Q_OBJECT
public:
    explicit CSMSConfig(tagGprsConfig* settings, QWidget* parent = nullptr);
    void accept() override;
    // The fields by their control ids (tests).
    QLineEdit* Field(int id) const;

private:
    tagGprsConfig* m_settings;
    QLineEdit* m_trigger;
    QLineEdit* m_password;
    struct Group {
        QLineEdit* name;
        QLineEdit* sendCount;
        QLineEdit* triggerValue;
        std::array<QLineEdit*, kGprsSmsRows> bfm;
        std::array<QLineEdit*, kGprsSmsRows> text;
    };
    std::array<Group, kGprsSmsGroups> m_groups;
};

class CGPConfig : public QDialog {
    Q_OBJECT
public:
    explicit CGPConfig(GprsPortSource ports = g_SystemSerialPorts(), QWidget* parent = nullptr);
    ~CGPConfig() override;

    const tagGprsConfig& Settings() const { return m_cfg; }
    // Pushes settings into the controls (as after opening a file).
    void SetSettings(const tagGprsConfig& cfg);
    // Takes the values from the controls; false (with the prompt shown) when a check fails.
    bool UpdateData();
    QString CommPort() const { return m_port; }
    QWidget* Control(int id) const;

    // The buttons.
    void OnCommConfig();
    void OnOpenConfig();
    void OnSaveConfig();
    void OnDownload();
    void OnUpload();
    void OnSmsConfig();

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildUi();
    void ApplyEnabling();
    void RunTransfer(GprsTransferMode mode);
    QLineEdit* Edit(int id) const;
    CIpAddressEdit* IpEdit(int id) const;

    GprsPortSource m_ports;
    tagGprsConfig m_cfg;
    qint16 m_hardware = 0;
    qint16 m_software = 0;
    QString m_configPassword = QString::fromLatin1(kGprsDefaultPassword);
    QString m_port;
    std::unique_ptr<CGPComm> m_comm;
    CGprsTransfer m_transfer;
    std::unique_ptr<CProcessDlg> m_progress;
    std::map<int, QWidget*> m_controls;
    QButtonGroup* m_centre;
    QButtonGroup* m_operator;
    QButtonGroup* m_mode;
    QButtonGroup* m_heartbeat;
    QButtonGroup* m_antenna;
};

// Runs the tool modally (the Tools menu's "GPRS" command).
void g_RunGprsConfigTool(QWidget* parent = nullptr);
