#pragma once
// The controller dialogs as windows: thin layers over their models (plcmodels.h, plcfaults.h),
// and the main window commands that open them. Each runs modally through the modal runner.
#include "mainframe/plcmodels.h"
#include <QDialog>
#include <QPointer>
#include <array>
#include <atomic>
#include <memory>

class QLineEdit;
class QSpinBox;
class QCheckBox;
class QTreeWidget;
class QTableWidget;
class QPlainTextEdit;
class QPushButton;
class CFlexGrid;
class CPlcFaultGrid;
class CCustomThread;
class CMainFrame;

// Controller password of a kind (CSetPassWordModel). After Accepted, NewPassword holds the
// new one for kind 3 only, until the caller takes it.
class CSetPassWordDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSetPassWordDlg(int kind, QWidget* parent = nullptr);
    ~CSetPassWordDlg() override;
    void accept() override;
    QString TakeNewPassword();
    QLineEdit* OldEdit() const { return m_old; }
    QLineEdit* NewEdit() const { return m_new; }
    QLineEdit* ConfirmEdit() const { return m_confirm; }

private:
    void Wipe();
    CSetPassWordModel m_model;
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
    QString m_taken;
};

class CSetGCMTimeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSetGCMTimeDlg(const tagGCMTime& time, QWidget* parent = nullptr);
    CGCMTimeModel& Model() { return m_model; }
    QSpinBox* Spin(CGCMTimeModel::Field f) const { return m_spins[f]; }
    // "获取当前时间" and "设置时间".
    void OnGetCurrentTime();
    void OnSetTime();

private:
    void UpdateDayRange();
    CGCMTimeModel m_model;
    std::array<QSpinBox*, CGCMTimeModel::emFieldCount> m_spins{};
};

class CStorageCardDlg : public QDialog {
    Q_OBJECT
public:
    explicit CStorageCardDlg(QWidget* parent = nullptr);
    void accept() override {}
    void Run(CStorageCardModel::Op op);
    QCheckBox* Box(int i) const { return m_boxes[i]; }  // program, system block, data block, GVT

private:
    CStorageCardModel m_model;
    std::array<QCheckBox*, 4> m_boxes{};
};

class CSettingCardPswDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSettingCardPswDlg(int kind, QWidget* parent = nullptr);
    ~CSettingCardPswDlg() override;
    void accept() override;

private:
    CSettingCardPswModel m_model;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
};

// A read-only property list of groups (PLC and inverter information).
QTreeWidget* g_CreatePropertyList(const std::vector<tagPropGroup>& groups, QWidget* parent);

class CGCMInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGCMInfoDlg(const tagGCMInfoView& view, QWidget* parent = nullptr);
    QTreeWidget* Properties() const { return m_props; }
    QTableWidget* Modules() const { return m_modules; }

private:
    QTreeWidget* m_props;
    QTableWidget* m_modules;
};

class CMDIInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMDIInfoDlg(const std::vector<tagPropGroup>& groups, QWidget* parent = nullptr);
    QTreeWidget* Properties() const { return m_props; }

private:
    QTreeWidget* m_props;
};

// The fault grid with its cause-and-remedy box, shared by both fault dialogs.
class CPlcFaultDlgBase : public QDialog {
    Q_OBJECT
public:
    CFlexGrid* Grid() const { return m_grid; }
    CPlcFaultGrid& Faults() { return *m_faults; }
    QString DetailShown() const;
    // Shows the selected row's remedy when its code differs from the one shown.
    void UpdateDetail();
    // The program step of the row, when it names one, goes to the application.
    void OnDoubleClick(int row);

protected:
    explicit CPlcFaultDlgBase(QWidget* parent);
    ~CPlcFaultDlgBase() override;
    QPlainTextEdit* m_detail;
    CFlexGrid* m_grid;
    std::unique_ptr<CPlcFaultGrid> m_faults;
    QString m_shownCode;
};

class CPlcErrorHistoryDlg : public CPlcFaultDlgBase {
    Q_OBJECT
public:
    explicit CPlcErrorHistoryDlg(QWidget* parent = nullptr);
    void Refresh();
    void ClearHistory();
};

// The current faults: a worker reads them every five seconds while the history is not open.
class CPlcErrorDlg : public CPlcFaultDlgBase {
    Q_OBJECT
public:
    explicit CPlcErrorDlg(QWidget* parent = nullptr);
    ~CPlcErrorDlg() override;
    void done(int r) override;
    // Merges a list read by the worker (on the user-interface thread).
    void OnFaultsRead(long result, const QVector<tagErrorInfo>& list);
    void ClearDisplay();
    void OpenHistory();
    bool HistoryOpen() const { return m_historyOpen.load() != 0; }

private:
    static unsigned Worker(void* param);
    std::atomic<int> m_historyOpen{0};
    std::unique_ptr<CCustomThread> m_thread;
};

// The main window commands of the controller dialogs.
void g_OnSetPlcPassword(int kind);
void g_OnPlcClock();
void g_OnStorageCard();
void g_OnCardPassword(int kind);
void g_OnPlcInfo();
void g_OnInverterInfo();
void g_OnPlcFaults();
void g_OnPlcFaultHistory();
