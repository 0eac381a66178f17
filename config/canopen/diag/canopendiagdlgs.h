#pragma once
// The CANopen diagnostic dialogs over their models, the link to the controller they poll through,
// and how the node view opens them: modal, with the main window's own watch cycle paused while
// one is open (a dialog's watch list is then the only one in use).
#include "config/canopen/diag/canopenbusmonmodel.h"
#include "config/canopen/diag/canopensdodebugmodel.h"
#include "platform/core/messages.h"

#include <QDialog>
#include <memory>

class CMonitElemBuffer;
class CServiceRegistry;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeWidget;

// The diagnostic registers through the controller link: a watch buffer of the dialog's own, every
// request asynchronous, the answers handed to the client on the user-interface thread.
class CTavrinCanDiagLink : public ICanDiagLink, public CMsgWnd {
public:
    CTavrinCanDiagLink();
    ~CTavrinCanDiagLink() override;
    void SetClient(CCanDiagClient* client) { m_client = client; }

    void QueryReachable() override;
    void WriteWatchList(const QStringList& names) override;
    void RequestValues() override;
    void WriteRegister(const QString& name, std::uint16_t word) override;
    void ClearWatch() override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    std::unique_ptr<CMonitElemBuffer> m_buffer;
    CCanDiagClient* m_client = nullptr;
    QStringList m_names;
    bool m_watching = false;  // the buffer's list went to the library
};

// While it exists the main window's watch cycle neither writes its list nor reads.
class CMonitorPause {
public:
    CMonitorPause();
    ~CMonitorPause();
    CMonitorPause(const CMonitorPause&) = delete;
    CMonitorPause& operator=(const CMonitorPause&) = delete;
};

class CCanBusMonitorDlg : public QDialog, public ICanBusMonitorView {
    Q_OBJECT
public:
    // The network as the document holds it when the dialog opens; a link for tests.
    explicit CCanBusMonitorDlg(const CanopenData& network, QWidget* parent = nullptr,
                               std::unique_ptr<ICanDiagLink> link = nullptr);
    ~CCanBusMonitorDlg() override;
    CCanBusMonitorModel& Model() { return *m_model; }

    void Refresh() override;
    void ShowMessage(const QString& text) override;

    QPushButton* StartButton() const { return m_pStart; }
    QPushButton* StopButton() const { return m_pStop; }
    QTreeWidget* NodeList() const { return m_pNodes; }
    QTreeWidget* EmcyList() const { return m_pEmcy; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<ICanDiagLink> m_link;
    std::unique_ptr<CCanBusMonitorModel> m_model;
    QTimer* m_pTimer = nullptr;
    QLabel* m_pActualLoad = nullptr;
    QLabel* m_pSyncLoad = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pStop = nullptr;
    QTreeWidget* m_pNodes = nullptr;
    QTreeWidget* m_pEmcy = nullptr;
    QLineEdit* m_pErrNode = nullptr;
    QLineEdit* m_pErrStep = nullptr;
    QLineEdit* m_pErrCode = nullptr;
};

class CCanopenSdoDebugDlg : public QDialog, public ICanSdoDebugView {
    Q_OBJECT
public:
    // The network as the document holds it when the dialog opens and where its slaves' EDS
    // files are; a link for tests.
    CCanopenSdoDebugDlg(const CanopenData& network, CCanopenSdoDebugModel::EdsSource eds, QWidget* parent = nullptr,
                        std::unique_ptr<ICanDiagLink> link = nullptr);
    ~CCanopenSdoDebugDlg() override;
    CCanopenSdoDebugModel& Model() { return *m_model; }

    void Refresh() override;
    void ShowMessage(const QString& text) override;
    bool Confirm(const QString& text) override;
    void FocusValue() override;

    QComboBox* NodeBox() const { return m_pNode; }
    QComboBox* IndexBox() const { return m_pIndex; }
    QComboBox* SubIndexBox() const { return m_pSub; }
    QComboBox* RadixBox() const { return m_pRadix; }
    QLineEdit* ValueEdit() const { return m_pValue; }
    QLineEdit* StateEdit() const { return m_pState; }
    QPushButton* StartButton() const { return m_pStart; }
    QPushButton* StopButton() const { return m_pStop; }
    // The NMT buttons in the order start, stop, pre-operational, reset node, reset communication.
    QPushButton* NmtButton(int i) const { return m_pNmt[i]; }
    QPushButton* ReadButton() const { return m_pRead; }
    QPushButton* WriteButton() const { return m_pWrite; }
    QPushButton* ClearButton() const { return m_pClear; }
    QTreeWidget* EmcyList() const { return m_pEmcy; }
    QListWidget* ResultList() const { return m_pResults; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    static void SetItems(QComboBox* box, const QStringList& items, int current);

    std::unique_ptr<ICanDiagLink> m_link;
    std::unique_ptr<CCanopenSdoDebugModel> m_model;
    QTimer* m_pTimer = nullptr;
    QComboBox* m_pNode = nullptr;
    QComboBox* m_pIndex = nullptr;
    QComboBox* m_pSub = nullptr;
    QComboBox* m_pRadix = nullptr;
    QLineEdit* m_pState = nullptr;
    QLineEdit* m_pStep = nullptr;
    QLineEdit* m_pDiagnosis = nullptr;
    QLineEdit* m_pType = nullptr;
    QLineEdit* m_pValue = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pStop = nullptr;
    QPushButton* m_pNmt[5] = {};
    QPushButton* m_pRead = nullptr;
    QPushButton* m_pWrite = nullptr;
    QPushButton* m_pClear = nullptr;
    QTreeWidget* m_pEmcy = nullptr;
    QListWidget* m_pResults = nullptr;
};

// What the dialogs keep while the program runs: when the emergencies they saw came.
void g_RegisterCanDiagServices(CServiceRegistry& services);

// The node view's double-clicks on the bus monitor and on the debugging item.
void g_RunCanBusMonitor(QWidget* parent, const CanopenData& network);
void g_RunCanopenSdoDebug(QWidget* parent, const CanopenData& network, CCanopenSdoDebugModel::EdsSource eds);
