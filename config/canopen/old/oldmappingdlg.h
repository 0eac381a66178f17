#pragma once
// The older sheet's PDO mapping page ("映射") and the PDO dialog, thin layers over COldMappingModel
// and COldPdoParamModel.
#include "config/canopen/old/oldmappingmodel.h"
#include "platform/widgets/propertysheet.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// "PDO".
class COldPdoDlg : public QDialog {
    Q_OBJECT
public:
    explicit COldPdoDlg(COldPdoParamModel& model, QWidget* parent = nullptr);
    COldPdoParamModel& Model() { return m_model; }
    QRadioButton* ModeButton(int mode) const { return m_modes[mode]; }
    QLineEdit* TypeEdit() const { return m_type; }
    QLineEdit* InhibitEdit() const { return m_inhibit; }
    QLineEdit* EventEdit() const { return m_event; }
    void accept() override;

private:
    void Show();

    COldPdoParamModel& m_model;
    QRadioButton* m_modes[4] = {};
    QLineEdit* m_type = nullptr;
    QLineEdit* m_inhibit = nullptr;
    QLineEdit* m_event = nullptr;
    QList<QWidget*> m_typeGroup, m_inhibitGroup, m_eventGroup;
};

// "映射".
class COldMappingPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit COldMappingPage(COldCanOpenSheetModel& model);
    bool OnInitDialog() override;
    bool OnSetActive() override;
    COldMappingModel& Model() { return m_map; }
    QTreeWidget* Slaves() const { return m_slaves; }
    QTreeWidget* Objects() const { return m_tree; }
    QComboBox* Direction() const { return m_type; }
    QTreeWidget* Pdos() const { return m_pdos; }
    QTreeWidget* Mapped() const { return m_mapped; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* DefaultButton() const { return m_default; }

    // The work of the page's clicks, on the current rows.
    void ShowSlave(int nodeId);
    void AddObject(QTreeWidgetItem* item);
    void RemoveObject();
    void RestoreDefault();
    // A double click on PDO row (1-based): the PDO dialog, modal.
    void EditPdo(int row);

private:
    void FillSlaves();
    void FillTree();
    void FillPdos();
    void FillObjects();
    int CurrentPdo() const;

    COldCanOpenSheetModel& m_sheet;
    int m_treeWidth = 0;      // the object tree's least width
    int m_pdoNameWidth = 0;   // the PDO grid's least name column
    COldMappingModel m_map;
    QTreeWidget* m_slaves = nullptr;
    QTreeWidget* m_tree = nullptr;
    QComboBox* m_type = nullptr;
    QTreeWidget* m_pdos = nullptr;
    QTreeWidget* m_mapped = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_default = nullptr;
};
