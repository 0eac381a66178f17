#pragma once
// The process-data pages of a slave document and their dialogs, thin widgets over the models:
// PDO assignment (page 2), start-up parameters (page 3), I/O mapping (page 4) with the element
// input dialog, the slots of a modular slave (page 13), and the object entry dialog the first two
// open.
#include "config/ethercat/document/ethercatdocs.h"
#include "config/ethercat/slave/iomapmodel.h"
#include "config/ethercat/slave/pdomodel.h"
#include "config/ethercat/slave/slotsmodel.h"
#include "config/ethercat/slave/startparammodel.h"
#include <QDialog>
#include <QTableWidget>
#include <memory>

class CMultiBaseSpin;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The report list of these pages: full-row select, grid lines, rows of 20 pixels, columns that
// share the width by fractions, the focused row white on blue.
class CEcatReportTable : public QTableWidget {
    Q_OBJECT
public:
    CEcatReportTable(const QStringList& headers, std::vector<double> fractions, QWidget* parent);
    // Rebuilds every cell; texts(row, column) gives the cell, back(row) the row's background.
    void Fill(int rows, const std::function<QString(int, int)>& texts, const std::function<QColor(int)>& back = {});
    // The current row without emitting anything (-1 clears it).
    void SetFocusRow(int row);
    // The width the list needs to show its fixed-width columns and every heading whole.
    int NeededWidth() const;
    static constexpr QRgb kFocused = 0x1E90FF, kGroupRow = 0xDDDDDD, kUserRow = 0x20CBD4;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // The least width of a column: what its heading needs, as the header draws it.
    int LeastWidth(int column) const;
    std::vector<double> m_fractions;
};

// The "确定" and "取消" row of the two dialogs, wired to accept and reject.
QWidget* g_EcatOkCancel(QDialog* dlg);

class CEtherCATAddPdoDlg : public QDialog {
    Q_OBJECT
public:
    // extra: the dictionaries of the slot modules (start-up mode), null for none.
    CEtherCATAddPdoDlg(const tagEtherCATCfg* cfg, int mode, int bInput, const EtherCATObjectMap* extra = nullptr,
                       QWidget* parent = nullptr);
    CObjectEntryModel& Model() { return m_model; }
    // The fields a caller fills before showing the dialog.
    void SetFields(const tagObjectFields& f);
    // Asked at OK: a text refuses the chosen object with that message and keeps the dialog open.
    void SetRefusal(std::function<QString(const tagObjectFields&)> refusal) { m_refusal = std::move(refusal); }
    CEcatReportTable* List() const { return m_list; }
    // A click or double click on a row, as the list reports them.
    void ClickRow(int row, int column);
    void DoubleClickRow(int row, int column);
    void accept() override;

private:
    void ShowRows();
    void ShowFields();
    CObjectEntryModel m_model;
    std::function<QString(const tagObjectFields&)> m_refusal;
    CEcatReportTable* m_list;
    std::array<QLineEdit*, 6> m_edits{};
    QLabel* m_valueLabel;
    bool m_bTyped = false;   // index, sub-index and data type are typed, not chosen
};

class CEtherCATSlavePdoDlg : public CEtherCATPage {
    Q_OBJECT
public:
    CEtherCATSlavePdoDlg(CEtherCATDoc& doc, QWidget* parent);
    void OnInitialUpdate() override;
    CSlavePdoModel& Model() { return m_model; }
    CEcatReportTable* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* DeleteButton() const { return m_delete; }
    QComboBox* FilterBox() const { return m_filter; }
    void OnAdd();
    void OnDelete();

private:
    void Show();
    CSlavePdoModel m_model;
    CEcatReportTable* m_list;
    QPushButton *m_add, *m_delete, *m_collapse;
    QComboBox* m_filter;
    bool m_bShowing = false;
};

class CEtherCATStartPdoDlg : public CEtherCATPage {
    Q_OBJECT
public:
    CEtherCATStartPdoDlg(CEtherCATDoc& doc, QWidget* parent);
    void OnInitialUpdate() override;
    CStartParamModel& Model() { return m_model; }
    CEcatReportTable* List() const { return m_list; }
    QCheckBox* HideBox() const { return m_hide; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* ModifyButton() const { return m_modify; }
    void OnAdd();
    void OnModify();
    void OnDelete();

private:
    void Show();
    CStartParamModel m_model;
    CEcatReportTable* m_list;
    QPushButton *m_add, *m_modify, *m_delete;
    QCheckBox* m_hide;
    bool m_bShowing = false;
};

class CEtherCATElemInputDlg : public QDialog {
    Q_OBJECT
public:
    // The element ranges come from the model's queryer (the application's when none is given).
    CEtherCATElemInputDlg(std::uint16_t wType, std::uint16_t wNo, QWidget* parent = nullptr,
                          IHardwareQueryer* queryer = nullptr);
    CElemInputModel& Model() { return m_model; }
    QButtonGroup* Choice() const { return m_choice; }
    QComboBox* KindBox() const { return m_kind; }
    QLineEdit* NumberEdit() const { return m_number; }
    CMultiBaseSpin* NumberSpin() const { return m_spin; }
    QComboBox* AxisBox() const { return m_axis; }
    QComboBox* ObjectBox() const { return m_object; }
    void accept() override;

private:
    void Show();
    CElemInputModel m_model;
    QButtonGroup* m_choice;
    QComboBox *m_kind, *m_axis, *m_object;
    QLineEdit* m_number;
    CMultiBaseSpin* m_spin;
    QLabel* m_range;
    bool m_bShowing = false;
};

class CEtherCATSlaveIoDlg : public CEtherCATPage {
    Q_OBJECT
public:
    CEtherCATSlaveIoDlg(CEtherCATDoc& doc, QWidget* parent);
    void OnInitialUpdate() override;
    CSlaveIoModel& Model() { return m_model; }
    CEcatReportTable* List() const { return m_list; }
    // Double click on a row: the element dialog for its entry.
    void EditRow(int row);
    // Command 33200 over the selected rows.
    void OnAutoFill();
    // The context menu at a row; null while no row is selected.
    QMenu* ContextMenu();
    // The table to a workbook, and the variables of an edited one back.
    void OnExport();
    void OnImport();
    QPushButton* ExportButton() const { return m_export; }
    QPushButton* ImportButton() const { return m_import; }
    QLabel* AxisNote() const { return m_axisNote; }

protected:
    // A right-click leaves the selection as it is: the menu fills the rows selected before it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowVariables();
    CSlaveIoModel m_model;
    CEcatReportTable* m_list;
    QLabel* m_axisNote;
    QPushButton* m_export;
    QPushButton* m_import;
};

class CEtherCATSlaveSlotsDlg : public CEtherCATPage {
    Q_OBJECT
public:
    CEtherCATSlaveSlotsDlg(CEtherCATDoc& doc, QWidget* parent);
    void OnInitialUpdate() override;
    CSlaveSlotsModel& Model() { return m_model; }
    CEcatReportTable* SlotList() const { return m_slots; }
    CEcatReportTable* ModuleList() const { return m_modules; }
    void OnAdd();
    void OnDelete();

private:
    void Show();
    CSlaveSlotsModel m_model;
    CEcatReportTable *m_slots, *m_modules;
    bool m_bShowing = false;
};

void g_RegisterEtherCATProcessDataPages();
