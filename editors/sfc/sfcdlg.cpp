/*
 * Binds the widgets of the chart's element dialogs to CSFCInputModel and applies the result to the
 * document. DoModal fills the fields from the model, accept hands the typed texts back to it and
 * acts on its verdict, and g_EditSFCElement then swaps the element for a changed copy. The step
 * field filters input in stages: keyPressEvent drops single characters, the validator refuses
 * whole texts, and OnTextChanged adds the step letter. CSFCTransDlg works without the model and
 * carries its text in m_strDescription.
 */
#include "editors/sfc/sfcdlg.h"
#include "editors/ld/lddlgparts.h"
#include "editors/sfc/sfcdoc.h"
#include "extlib/gorlen/sfcdata.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>
#include <functional>

namespace {

// Keys the dialog handles before the field sees a character (navigation, OK, Cancel, delete).
bool IsDialogKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete: return true;
    default: return false;
    }
}

// A character beyond the limit is not taken: the text typed or pasted last is cut, the caret
// stays where it was.
void LimitLength(QPlainTextEdit* edit, std::function<int()> limit)
{
    // The limit is asked again at each change, so it may differ from one keystroke to the next.
    // The connection ends with the edit, which is its context object.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const int max = limit();
        const QString t = edit->toPlainText();
        if (t.size() <= max)
            return;
        QTextCursor c = edit->textCursor();
        // Cuts the excess just before the caret, where new text ends. With a limit of 40, pasting
        // 5 characters at position 10 of a 38-character text gives 43 with the caret at 15: pos is
        // 12, and left(12) plus mid(15) makes 40. The final left(max) matters when the caret
        // stands too near the start for the whole excess to come from before it.
        const int pos = qMax(0, c.position() - int(t.size() - max));
        const QString kept = (t.left(pos) + t.mid(c.position())).left(max);
        // setPlainText would emit textChanged and enter this handler again. It also resets the
        // caret, which is why the position is set afterwards.
        const QSignalBlocker block(edit);
        edit->setPlainText(kept);
        c = edit->textCursor();
        c.setPosition(qBound(0, pos, int(kept.size())));
        edit->setTextCursor(c);
    });
}

class CSFCStepValidator final : public QValidator {
public:
    CSFCStepValidator(int elemType, bool showSymbol, QObject* parent)
        : QValidator(parent), m_nType(elemType), m_bShowSymbol(showSymbol)
    {
    }
    State validate(QString& input, int&) const override
    {
        // The rules look at characters, not at completeness, so Intermediate is never returned: an
        // unfinished text such as S is already Acceptable, and the model judges the whole on OK.
        return CSFCStepTextRules::AcceptsText(m_nType, m_bShowSymbol, input) ? Acceptable : Invalid;
    }

private:
    int m_nType;
    bool m_bShowSymbol;
};

}  // namespace

// ---- Step field ----

CSFCEditCtrl::CSFCEditCtrl(int elemType, bool showSymbol, QWidget* parent)
    : QLineEdit(parent), m_nType(elemType), m_bShowSymbol(showSymbol)
{
    setMaxLength(CSFCInputModel::nMaxTextLength);
    // Keys are filtered as they are typed; text that arrives otherwise (pasted, dropped, from an
    // input method) is refused whole when a character of it would not have been taken.
    setValidator(new CSFCStepValidator(elemType, showSymbol, this));
    connect(this, &QLineEdit::textChanged, this, &CSFCEditCtrl::OnTextChanged);
}

void CSFCEditCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        emit stepRequested(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Keys such as Return can carry a control character as text, which the digit rule would
    // refuse. They skip the check so that the dialog still gets them.
    if (!typed.isEmpty() && !IsDialogKey(event->key())) {
        for (QChar c : typed)
            if (!CSFCStepTextRules::AcceptsChar(m_nType, m_bShowSymbol, c.unicode())) {
                event->accept();  // swallowed without a sound
                return;
            }
    }
    QLineEdit::keyPressEvent(event);
}

void CSFCEditCtrl::OnTextChanged()
{
    // setText below emits textChanged again; the flag ends that nested call at once.
    if (m_bAdjusting)
        return;
    QString text = this->text();
    // Taken before setText, which moves the caret to the end. Typing 5 into an empty field gives
    // S5 with the caret at 2, and clearing the field leaves S with the caret at 1.
    int start = hasSelectedText() ? selectionStart() : cursorPosition();
    int end = hasSelectedText() ? selectionEnd() : cursorPosition();
    if (!CSFCStepTextRules::ApplyStepLetter(m_nType, text, start, end))
        return;
    m_bAdjusting = true;
    setText(text);
    if (start == end)
        setCursorPosition(end);
    else
        setSelection(start, end - start);
    m_bAdjusting = false;
}

// ---- Step, ladder block, jump and reset ----

CSFCInputDlg::CSFCInputDlg(CSFCDoc& doc, int elemType, int mode, const QString& text, const QString& comment, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_model(*doc.GetSFCData(), doc.Env(), elemType, mode, text, comment),
      m_pStep(new CSFCEditCtrl(elemType, m_model.ShowSymbol())), m_pComment(new QPlainTextEdit), m_pUp(new QToolButton),
      m_pDown(new QToolButton)
{
    // The model has to exist before the step field, which takes ShowSymbol() from it; the member
    // order in the class ensures that. Widgets made here without a parent get one when the layouts
    // take them in.
    setObjectName(QStringLiteral("SFCInputDlg"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox;
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(g_DialogText(QStringLiteral("步号："))), 0, 0);
    m_pStep->setObjectName(QStringLiteral("StepField"));
    m_pStep->setMinimumWidth(m_pStep->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 14);
    auto* spin = new QVBoxLayout;
    spin->setSpacing(0);
    for (QToolButton* b : {m_pUp, m_pDown}) {
        b->setArrowType(b == m_pUp ? Qt::UpArrow : Qt::DownArrow);
        b->setAutoRepeat(true);
        // Without focus of their own the buttons leave it in the step field. Each is half the
        // field's height, so the pair matches it.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(m_pStep->sizeHint().height(), m_pStep->sizeHint().height() / 2);
        spin->addWidget(b);
    }
    auto* stepRow = new QHBoxLayout;
    stepRow->setSpacing(0);
    stepRow->addWidget(m_pStep, 1);
    stepRow->addLayout(spin);
    grid->addLayout(stepRow, 0, 1);
    auto* commentLabel = new QLabel(g_DialogText(QStringLiteral("说明：")));
    grid->addWidget(commentLabel, 1, 0, Qt::AlignTop);
    m_pComment->setObjectName(QStringLiteral("CommentField"));
    m_pComment->setTabChangesFocus(true);
    m_pComment->setFixedHeight(m_pComment->fontMetrics().lineSpacing() * 4 + 12);
    m_pComment->installEventFilter(this);
    grid->addWidget(m_pComment, 1, 1);
    outer->addWidget(group);
    auto* buttons = g_LDDialogButtons(this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    outer->addWidget(buttons);
    connect(m_pUp, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(m_pStep, &CSFCEditCtrl::stepRequested, this, &CSFCInputDlg::Step);
    LimitLength(m_pComment, [this] { return m_model.CommentLimit(); });
}

int CSFCInputDlg::DoModal()
{
    // Init comes before the field text and spin range are read, since it computes them. A nonzero
    // result is a message id: it is shown and the dialog never opens.
    if (const UINT id = m_model.Init()) {
        m_doc.Env().Message(g_LoadString(id));
        return IDCANCEL;
    }
    setWindowTitle(m_model.Caption());
    m_pStep->setText(m_model.FieldText());
    m_pStep->setCursorPosition(int(m_model.FieldText().size()));
    m_pStep->selectAll();
    m_lSpin = m_model.SpinPos();
    m_pUp->setEnabled(m_model.SpinEnabled());
    m_pDown->setEnabled(m_model.SpinEnabled());
    m_pComment->setPlainText(m_model.InitialComment());
    m_pComment->setEnabled(m_model.CommentEnabled());
    m_pStep->setFocus();
    return g_RunModal(*this) == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSFCInputDlg::Step(int delta)
{
    if (!m_model.SpinEnabled())
        return;
    // The spin counts on from the number in the field when it holds one.
    const long typed = CSFCElemBase::StepNumber(m_pStep->text());
    const long base = typed >= 0 ? typed : m_lSpin;
    // Moves by one and then clamps, so a number outside the range lands on its edge: with a
    // minimum of 20, Up from S5 gives 6, which becomes 20.
    const long next = qBound(m_model.SpinMin(), base + delta, m_model.SpinMax());
    m_lSpin = next;
    // The number goes into the field; the step letter puts S in front of it.
    m_pStep->setText(QString::number(next));
    // Selected after OnTextChanged has placed the caret, so the next typed digit replaces the
    // number.
    m_pStep->selectAll();
}

// Enter in the comment presses OK, as it does in the step field: a step's comment is one line
// typed and confirmed. Ctrl+Enter still breaks the line where one is wanted.
bool CSFCInputDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pComment && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter on the numeric keypad carries KeypadModifier, which is masked out so that both
            // Enter keys behave alike. Combinations not handled here go on to the edit.
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            if (mods == Qt::NoModifier) {
                accept();
                return true;
            }
            if (mods == Qt::ControlModifier) {
                m_pComment->insertPlainText(QStringLiteral("\n"));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CSFCInputDlg::ReadFields()
{
    m_model.SetEntered(m_pStep->text(), m_pComment->toPlainText());
}

void CSFCInputDlg::accept()
{
    // OnOK judges the texts last handed over, so the fields have to be read first.
    ReadFields();
    UINT message = 0;
    switch (m_model.OnOK(message)) {
    case CSFCInputModel::emAccept: QDialog::accept(); return;
    // Ends as a cancel, so the caller makes no undo step for an OK that changes nothing.
    case CSFCInputModel::emUnchanged: QDialog::reject(); return;
    case CSFCInputModel::emStay:
        m_doc.Env().Message(m_model.RefusalText(message));
        m_pStep->setFocus();
        m_pStep->selectAll();
        return;
    }
}

// ---- Transition description ----

CSFCTransDlg::CSFCTransDlg(QWidget* parent) : QDialog(parent), m_pEdit(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("SFCTransDlg"));
    setWindowTitle(g_DialogText(QStringLiteral("请输入转移说明")));
    auto* box = new QVBoxLayout(this);
    m_pEdit->setObjectName(QStringLiteral("DescriptionField"));
    m_pEdit->setTabChangesFocus(true);
    m_pEdit->setMinimumWidth(m_pEdit->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);
    m_pEdit->setFixedHeight(m_pEdit->fontMetrics().lineSpacing() * 4 + 12);
    box->addWidget(m_pEdit);
    auto* buttons = g_LDDialogButtons(this);
    // Enter makes a new line in the description; OK is pressed with the mouse or by Tab.
    buttons->button(QDialogButtonBox::Ok)->setDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    box->addWidget(buttons);
    LimitLength(m_pEdit, [] { return nMaxDescription; });
}

int CSFCTransDlg::DoModal()
{
    m_pEdit->setPlainText(m_strDescription.left(nMaxDescription));
    m_pEdit->moveCursor(QTextCursor::End);
    m_pEdit->setFocus();
    return g_RunModal(*this) == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSFCTransDlg::accept()
{
    m_strDescription = m_pEdit->toPlainText().left(nMaxDescription);
    QDialog::accept();
}

// ---- What the view calls ----

bool g_EditSFCElement(CSFCDoc& doc, std::uint32_t key, QWidget* parent)
{
    // A protected chart, or one being monitored, is shown but never changed.
    if (doc.IsReadOnly())
        return false;
    const SFCElemPtr elem = doc.GetSFCMap()->At(key);
    if (!elem)
        return false;
    const int type = elem->GetType();
    if (type == CSFCElemBase::emTransition) {
        CSFCTransDlg dlg(parent);
        dlg.m_strDescription = elem->GetComment();
        // EnterInnerLadderLines comes last, once Cancel and an unchanged text are ruled out, so a
        // pending line is not entered for nothing.
        if (dlg.DoModal() != IDOK || dlg.m_strDescription == elem->GetComment() || !doc.EnterInnerLadderLines({elem}))
            return false;
        // The element itself is not altered here: the copy takes the new text, and ModifyElement
        // gets both the old one and the new.
        SFCElemPtr copy = CSFCElemBase::CloneElem(elem);
        copy->SetComment(dlg.m_strDescription);
        doc.ModifyElement(elem, copy);
        return true;
    }
    if (type != CSFCElemBase::emInitialStep && type != CSFCElemBase::emStep && type != CSFCElemBase::emLadderBlock &&
        type != CSFCElemBase::emJump && type != CSFCElemBase::emReset)
        return false;
    CSFCInputDlg dlg(doc, type, CSFCInputModel::emModify, elem->GetSoftAddr(true), elem->GetComment(), parent);
    if (dlg.DoModal() != IDOK)
        return false;
    // Starts with the present text because GetStepText leaves its argument alone when the entry is
    // empty.
    QString text = elem->GetSoftAddr(true);
    dlg.GetStepText(text);
    QString comment;  // an empty comment clears it
    dlg.GetComment(comment);
    // Compared once more in the form that would be stored, so that equal values make no undo step.
    if (text == elem->GetSoftAddr(true) && comment == elem->GetComment())
        return false;
    // The line typed in the element's ladder window goes into the copy that replaces it.
    if (!doc.EnterInnerLadderLines({elem}))
        return false;
    SFCElemPtr copy = CSFCElemBase::CloneElem(elem);
    copy->SetSoftAddr(text);
    copy->SetComment(comment);
    doc.ModifyElement(elem, copy);
    return true;
}

bool g_AskSFCJumpTarget(CSFCDoc& doc, QWidget* parent, QString& target)
{
    if (doc.IsReadOnly())
        return false;
    if (!doc.Env().ShowJumpDialog()) {
        target = QStringLiteral("S%1").arg(0);
        return true;
    }
    // In add mode OnOK validates even the untouched S0 that the model puts into an empty jump
    // field.
    CSFCInputDlg dlg(doc, CSFCElemBase::emJump, CSFCInputModel::emAdd, QString(), QString(), parent);
    if (dlg.DoModal() != IDOK)
        return false;
    // Preset because GetStepText writes nothing for an empty entry. Both false returns come before
    // target is touched.
    target = QStringLiteral("S0");
    dlg.GetStepText(target);
    return true;
}
