#pragma once
// The dialogs of the operand kinds: the element selection (one operand of an instruction, for
// the entry box and the application-instruction dialog) and the simple element entry (the one
// operand of a contact, coil or step element, which inserts the element). They bind widgets to
// CLDElemSelectModel and CLDSimpleWizardModel. Both run through the platform's modal runner, which
// a test drives without blocking.
#include "app/panes/smallcontrols.h"
#include "editors/ld/ldoperandkinds.h"
#include <QDialog>

class CLDEditEngine;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The element selection for operand (0-based) of an instruction; true with the operand text.
bool g_RunElemSelectDlg(const QString& instruction, int operand, QString& result, QWidget* parent);
// The simple element entry; true when the element was inserted.
bool g_RunSimpleWizardDlg(const QString& word, int elemKind, const QString& caption, CLDEditEngine& engine, BOOL overwrite,
                          QWidget* parent);

class CLDElemSelectDlg : public QDialog {
    Q_OBJECT
public:
    CLDElemSelectDlg(IInstructionQueryer* queryer, IHardwareQueryer* hardware, const QString& instruction, int operand,
                     QWidget* parent = nullptr);
    CLDElemSelectModel& Model() { return m_model; }
    QComboBox* KindCombo() const { return m_kind; }
    QLineEdit* ValueEdit() const { return m_value; }
    QSpinBox* ValueSpin() const { return m_valueSpin; }
    QSpinBox* NSpin() const { return m_n; }
    QSpinBox* IndexSpin() const { return m_index; }
    QString GetResult() const { return m_strResult; }
    void accept() override;

private:
    void ShowFields();
    void StoreFields();

    CLDElemSelectModel m_model;
    QComboBox* m_kind;
    QLabel* m_valueLabel;
    QLineEdit* m_value;
    CMultiBaseSpin* m_valueSpin;
    QLabel* m_nLabel;
    QSpinBox* m_n;
    QLabel* m_indexLabel;
    CMultiBaseSpin* m_index;
    QString m_strResult;
};

class CLDSimpleWizardDlg : public QDialog {
    Q_OBJECT
public:
    CLDSimpleWizardDlg(const QString& word, int elemKind, CLDEditEngine& engine, BOOL overwrite, IInstructionQueryer* queryer,
                       IHardwareQueryer* hardware, QWidget* parent = nullptr);
    void SetTitle(const QString& caption) { setWindowTitle(caption); }
    QComboBox* KindCombo() const { return m_kind; }
    QLineEdit* NumberEdit() const { return m_number; }
    CMultiBaseSpin* NumberSpin() const { return m_spin; }
    void accept() override;

private:
    void OnKindChanged();

    CLDSimpleWizardModel m_model;
    CLDEditEngine& m_engine;
    BOOL m_bOverwrite;
    QComboBox* m_kind;
    QLineEdit* m_number;
    CMultiBaseSpin* m_spin;
};
