#pragma once
// The chart's element dialogs: the text and comment of a step, an initial step, a ladder block,
// a jump or a reset (CSFCInputDlg, with the step field CSFCEditCtrl and its spin), and the
// description of a transition (CSFCTransDlg). Their rules live in sfcdlgmodel.h; the dialogs
// bind widgets to them and run through the modal runner. g_EditSFCElement is what the chart
// view calls on Enter, a double click or the properties command.
#include "editors/sfc/sfcdlgmodel.h"
#include <QDialog>
#include <QLineEdit>
#include <cstdint>

class CSFCDoc;
class QPlainTextEdit;
class QToolButton;

// The step field: filters keys and keeps the step letter in front of a number.
class CSFCEditCtrl : public QLineEdit {
    Q_OBJECT
public:
    explicit CSFCEditCtrl(int elemType, bool showSymbol, QWidget* parent = nullptr);
    int ElemType() const { return m_nType; }

signals:
    // Up or Down pressed in the field: the spin steps.
    void stepRequested(int delta);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnTextChanged();

    int m_nType;
    bool m_bShowSymbol;
    bool m_bAdjusting = false;
};

class CSFCInputDlg : public QDialog {
    Q_OBJECT
public:
    CSFCInputDlg(CSFCDoc& doc, int elemType, int mode, const QString& text, const QString& comment, QWidget* parent = nullptr);
    // IDOK when the element is to be changed, IDCANCEL otherwise (also for OK without a change,
    // and without showing the dialog when no S number is left for a new step).
    int DoModal();
    void GetStepText(QString& out) const { m_model.GetStepText(out); }
    void GetComment(QString& out) const { m_model.GetComment(out); }

    CSFCInputModel& Model() { return m_model; }
    CSFCEditCtrl* StepField() const { return m_pStep; }
    QPlainTextEdit* CommentField() const { return m_pComment; }
    QToolButton* SpinUp() const { return m_pUp; }
    QToolButton* SpinDown() const { return m_pDown; }
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadFields();
    void Step(int delta);

    CSFCDoc& m_doc;
    CSFCInputModel m_model;
    CSFCEditCtrl* m_pStep;
    QPlainTextEdit* m_pComment;
    QToolButton* m_pUp;
    QToolButton* m_pDown;
    long m_lSpin = 0;
};

class CSFCTransDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int nMaxDescription = 40;
    explicit CSFCTransDlg(QWidget* parent = nullptr);
    // Set before DoModal (the transition's comment), read after IDOK.
    QString m_strDescription;
    int DoModal();
    QPlainTextEdit* DescriptionField() const { return m_pEdit; }
    void accept() override;

private:
    QPlainTextEdit* m_pEdit;
};

// Changes the text or comment of the element at key through its dialog, as one undoable step.
// False (the chart untouched, no dialog) for a read-only chart, an empty cell or a line; false
// too when the dialog was cancelled or nothing changed.
bool g_EditSFCElement(CSFCDoc& doc, std::uint32_t key, QWidget* parent);
// The target of a new jump or reset: asked in the dialog when the setting "bShowRetJumpDlg" is
// on, else "S0". False when the chart is read-only or the dialog was cancelled.
bool g_AskSFCJumpTarget(CSFCDoc& doc, QWidget* parent, QString& target);
