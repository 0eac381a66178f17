#pragma once
// The firmware upgrade and FPGA download dialogs over their models (plcupdate.h). The transfer
// runs in the communication library and reports to the dialog by posted messages; until its
// end the dialog cannot be closed or started again.
#include "mainframe/plcupdate.h"
#include "platform/core/messages.h"
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class CUpdateDlgBase : public QDialog, public CMsgWnd {
    Q_OBJECT
public:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool Transferring() const { return m_transferring; }
    QLineEdit* PathEdit() const { return m_path; }
    QLineEdit* CodeEdit() const { return m_typed; }
    QProgressBar* Progress() const { return m_progress; }
    QString StatusText() const;
    void reject() override;
    void accept() override {}

protected:
    explicit CUpdateDlgBase(QWidget* parent);
    QWidget* FileRows(const QString& fileLabel, const QString& codeLabel, const QString& code);
    void Browse(UINT filterId);
    // The file's path as typed or chosen.
    QString PathText() const;
    // Told when the path box holds a new path (chosen, or typed and left).
    std::function<void()> pathChanged;
    void StartTransfer(int code);
    virtual void OnTransferDone(long result) = 0;
    void SetStatus(const QString& text);
    void SetBusy(bool busy);
    void closeEvent(QCloseEvent* e) override;

    QLineEdit* m_path = nullptr;
    QLineEdit* m_typed = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QList<QPushButton*> m_lockedButtons;
    bool m_transferring = false;
};

class CFirmwareDlg : public CUpdateDlgBase {
    Q_OBJECT
public:
    explicit CFirmwareDlg(QWidget* parent = nullptr);
    CFirmwareModel& Model() { return m_model; }
    QLineEdit* VersionEdit() const { return m_version; }
    QPlainTextEdit* InfoBox() const { return m_info; }
    void OnSetPassword();
    void OnClearPassword();
    void OnReadInfo();
    void OnUpgrade();

protected:
    void OnTransferDone(long result) override;

private:
    void Show();
    void DescribeFile();
    CFirmwareModel m_model;
    QPlainTextEdit* m_info;
    QLineEdit* m_modelText;
    QLineEdit* m_version;
};

class CFPGADlg : public CUpdateDlgBase {
    Q_OBJECT
public:
    explicit CFPGADlg(QWidget* parent = nullptr);
    CFPGAModel& Model() { return m_model; }
    void OnDownload();

protected:
    void OnTransferDone(long result) override;

private:
    CFPGAModel m_model;
};

// Commands 33132 and 33133: the programming-port protocol only.
void g_OnFirmwareUpgrade();
void g_OnFpgaDownload();
