#pragma once
// The older CANopen sheet ("CANopen配置"), a thin layer over COldCanOpenSheetModel: the network page,
// the mapping page (oldmappingdlg.h), the symbol page and the error-control dialog. The tree's
// configuration node runs it on the system block's stored CANopen part (g_RunOldCanOpenSheet).
#include "config/canopen/old/oldsheetmodel.h"
#include "platform/widgets/propertysheet.h"

#include <QByteArray>
#include <QDialog>
#include <utility>
#include <vector>

class QLineEdit;
class QRadioButton;
class QTreeWidget;

// "错误控制".
class COldGuardingDlg : public QDialog {
    Q_OBJECT
public:
    explicit COldGuardingDlg(COldGuardingModel& model, QWidget* parent = nullptr);
    COldGuardingModel& Model() { return m_model; }
    // The edit of a field of the model.
    QLineEdit* Edit(COldGuardingModel::Field field) const;
    // OK: the dialog closes only on values the model takes; a refused one is named, and its edit
    // takes the focus with what was typed in it.
    void accept() override;

private:
    void Enable();

    COldGuardingModel& m_model;
    QList<QWidget*> m_heartbeat, m_guarding;
    std::vector<std::pair<COldGuardingModel::Field, QLineEdit*>> m_edits;
};

class COldMappingPage;
class COldNetworkPage;
class COldSymbolPage;

class COldCanOpenSheetDlg : public CPropertySheet {
    Q_OBJECT
public:
    explicit COldCanOpenSheetDlg(COldCanOpenSheetModel& model, QWidget* parent = nullptr);
    ~COldCanOpenSheetDlg() override;
    COldCanOpenSheetModel& Model() { return m_model; }
    COldNetworkPage* NetworkPage() const { return m_pNetwork; }
    COldMappingPage* MappingPage() const { return m_pMapping; }
    COldSymbolPage* SymbolPage() const { return m_pSymbol; }

protected:
    void OnOK() override;

private:
    COldCanOpenSheetModel& m_model;
    COldNetworkPage* m_pNetwork;
    COldMappingPage* m_pMapping;
    COldSymbolPage* m_pSymbol;
};

// "网络".
class COldNetworkPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit COldNetworkPage(COldCanOpenSheetModel& model);
    bool OnInitDialog() override;
    bool OnSetActive() override;
    QTreeWidget* Catalogue() const { return m_eds; }
    QTreeWidget* Network() const { return m_net; }
    void FillNetwork(int select = 0);
    void FillCatalogue();
    // The buttons' work on the current selection.
    void AddSelected();
    void EditGuarding(int row);

private:
    int CurrentRow() const;
    void ShowProperties();

    COldCanOpenSheetModel& m_model;
    QTreeWidget* m_eds = nullptr;
    QTreeWidget* m_props = nullptr;
    QTreeWidget* m_net = nullptr;
};

// "符号".
class COldSymbolPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit COldSymbolPage(COldCanOpenSheetModel& model);
    bool OnInitDialog() override;
    bool OnSetActive() override;
    QTreeWidget* Symbols() const { return m_grid; }
    QLineEdit* TxStart() const { return m_tx; }
    QLineEdit* RxStart() const { return m_rx; }
    void Fill();
    void SelectRow(int row);

private:
    COldCanOpenSheetModel& m_model;
    QTreeWidget* m_grid = nullptr;
    QLineEdit* m_tx = nullptr;
    QLineEdit* m_rx = nullptr;
};

// Runs the sheet on the older network of the stored CANopen part with the EDS files of the device
// folders; OK writes the part back. A part this version cannot read is not opened (false).
bool g_RunOldCanOpenSheet(QByteArray& stored, IOldCanOpenEnv& env);
// Runs the sheet on a CANopen extension module's stored record (canopenold::ReadModule) with the EDS
// files of the folders (the first takes imports). 1: OK wrote body; 0: cancelled, body untouched; -1:
// a record this version cannot read, not opened.
int g_RunOldCanOpenModule(QByteArray& body, IOldCanOpenEnv& env, const QStringList& edsFolders);
