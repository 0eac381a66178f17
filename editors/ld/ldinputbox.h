#pragma once
// The in-place entry of the ladder view: the entry box at the cursor cell (an icon combo naming
// the element kind, the instruction text, OK and Cancel), the suggestion list under it and the
// operand tip above it. They are child widgets of the view that float over the grid; their
// rules are CLDEntryModel's.
#include "editors/ld/ldentry.h"
#include <QFrame>
#include <QPointer>

class CLDView;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

// The operand tip: the instruction's description, its operands with the current one in bold,
// that operand's data type and the operand kinds it accepts.
class CLDInsInfoDlg : public QWidget {
    Q_OBJECT
public:
    explicit CLDInsInfoDlg(QWidget* parent);
    void SetInstruction(const tagOperandTip& tip);
    const tagOperandTip& GetTip() const { return m_tip; }
    // Shows operand k of the same instruction; false when the word is another instruction or k
    // lies outside its operands.
    bool SelectOperand(const QString& word, int k);
    // Room for every line as painted in the tip's fonts (the type line in bold), no wider than
    // the view it floats in; the operand line is shortened to fit where the view is narrower.
    QSize MeasureTip() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    tagOperandTip m_tip;
};

class CLDManualInputDlg : public QFrame {
    Q_OBJECT
public:
    explicit CLDManualInputDlg(CLDView* view);
    ~CLDManualInputDlg() override;

    // Opens the box at the view's cursor: mode 0 a new entry, 1 the element at the cursor.
    void Open(int mode, const QString& text, int elemKind, int operandIndex);
    void Close();
    bool IsOpen() const { return isVisible(); }
    CLDEntryModel& Model() { return m_model; }
    QLineEdit* Edit() const { return m_edit; }
    QComboBox* IconCombo() const { return m_icons; }
    QListWidget* SuggestionList() const { return m_list; }
    CLDInsInfoDlg* OperandTip() const { return m_tip; }

    // OK: returns what happened (the box closes on success and on a call).
    CLDEntryModel::EnumAcceptResult OnOK();
    void OnCancel() { Close(); }
    // Enters the typed text as Enter would, before the program saves, compiles, downloads or
    // closes; the keyboard stays where it is. A refused text stays in the box: the text and why
    // it was refused come back (the compile page says it once), empty when it was entered or
    // nothing waits.
    QString CommitPending();
    // The suggestion list: move the selection (the first move takes entry 0), take the selected
    // entry into the box, close.
    void MoveSuggestion(bool up);
    bool AcceptSuggestion();
    // The element selection for the operand under the caret; the chosen operand replaces it.
    void SelectOperandKind();

    // The icons of the combo, drawn with the elements' own drawing (16 x 16 device-independent).
    static QIcon ElementIcon(int icon);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTextChanged();
    void OnCaretMoved();
    void ShowSuggestions();
    void PlaceSuggestions();
    void ShowTip();
    void UpdateTip();
    void CloseSuggestions();
    void CloseTip();
    void TakeSuggestion(const QString& text);
    // The call dialog on what was typed behind CALL. With Enter (enter) a call that names a
    // subroutine and all its values goes in at once; a keyboard at rest only opens the dialog,
    // which takes the keys that follow where the typed line was going.
    void RunCall(bool enter);
    void OnFocusChanged(QWidget* now);

    CLDView* m_pView;
    CLDEntryModel m_model;
    QComboBox* m_icons;
    QLineEdit* m_edit;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QListWidget* m_list;
    CLDInsInfoDlg* m_tip;
    QTimer* m_callTimer;
    bool m_bFreshSelection = true;
    bool m_bUpdating = false;
    bool m_bCommitOnly = false;
    QString m_strRefusedPending;  // the text a commit before a save last refused
    QString m_strRefusedWhy;      // and why
};
