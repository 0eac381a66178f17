#pragma once
// The EDS object dialog ("新增/修改") and the PDO properties dialog ("PDO属性"): thin layers over
// CCanopenEdsObjectModel and CCanopenPdoPropsModel.
#include "config/canopen/slave/canopenobjmodel.h"
#include "config/canopen/slave/canopenpdomodel.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

class CCanopenSlaveAddSdoDlg : public QDialog {
    Q_OBJECT
public:
    // In mapping mode every OK hands the chosen object to onMapping and the dialog stays open.
    CCanopenSlaveAddSdoDlg(CCanopenEdsObjectModel& model, QWidget* parent = nullptr,
                           std::function<void(const tagCanMapping&)> onMapping = {});
    QTreeWidget* List() const { return m_list; }
    // In SDO mode: why the chosen object cannot be taken (empty when it can); OK says it and the
    // dialog stays open for another choice.
    void SetRefusal(std::function<QString(const CCanopenEdsObjectModel&)> refusal) { m_refusal = std::move(refusal); }
    void accept() override;

private:
    void FillList();
    void ShowFields();

    CCanopenEdsObjectModel& m_model;
    std::function<void(const tagCanMapping&)> m_onMapping;
    std::function<QString(const CCanopenEdsObjectModel&)> m_refusal;
    QTreeWidget* m_list;
    QLineEdit *m_name, *m_index, *m_sub, *m_type, *m_bits, *m_value;
};

class CCanopenSlavePdoProDlg : public QDialog {
    Q_OBJECT
public:
    CCanopenSlavePdoProDlg(CCanopenPdoPropsModel& model, QWidget* parent = nullptr);
    void accept() override;

private:
    void Enable();

    CCanopenPdoPropsModel& m_model;
    QComboBox* m_type;
    QLineEdit *m_cob, *m_inhibit, *m_event;
};
