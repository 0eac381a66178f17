/*
 * Binds the widgets of two modal dialogs to their models, which hold the operand kinds, number
 * ranges and text building. In the element selection a change of kind lets the model reset its
 * fields, ShowFields copies them into the widgets, and on OK StoreFields copies them back before
 * the model composes the operand. In the simple entry the model describes the number field for a
 * kind, and on OK it verifies and inserts the element through the engine. The application's query
 * interfaces may be null here and are handed on as they are.
 */
#include "editors/ld/ldoperanddlgs.h"
#include "platform/widgets/modalrunner.h"
#include "app/strovikapp.h"
#include "editors/ld/lddlgparts.h"
#include "editors/ld/ldengine.h"
#include "platform/core/strings.h"
#include "platform/widgets/typedspinbox.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace {
IInstructionQueryer* Instructions() { return AfxGetApp() ? AfxGetApp()->GetInstructionQueryer() : nullptr; }
IHardwareQueryer* Hardware() { return AfxGetApp() ? AfxGetApp()->GetHardwareQueryer() : nullptr; }

// An empty range, as in the models' default of 0 to 0, means that no limits are known, so the spin
// opens to 0 up to 0x7FFFFFFF. A real range such as 0 to 1023 is taken as given.
void SetSpin(CMultiBaseSpin* spin, int low, int high, int base)
{
    spin->SetBase(base);
    if (high > low)
        spin->setRange(low, high);
    else
        spin->setRange(0, 0x7FFFFFFF);
}

// Without digitsOnly the null validator lifts an earlier restriction, so the edit can switch
// between kinds.
void DigitsOnly(QLineEdit* edit, bool digits, int maxLength)
{
    static const QRegularExpression re(QStringLiteral("[0-9]*"));
    edit->setValidator(digits ? new QRegularExpressionValidator(re, edit) : nullptr);
    edit->setMaxLength(maxLength);
}
}  // namespace

// result is written only after OK; on cancel the caller's text stays as it was.
bool g_RunElemSelectDlg(const QString& instruction, int operand, QString& result, QWidget* parent)
{
    CLDElemSelectDlg dlg(Instructions(), Hardware(), instruction, operand, parent);
    if (g_RunModal(dlg) != QDialog::Accepted)
        return false;
    result = dlg.GetResult();
    return true;
}

// The dialog inserts the element itself while accepting, so an accepted run means the engine has
// already taken it.
bool g_RunSimpleWizardDlg(const QString& word, int elemKind, const QString& caption, CLDEditEngine& engine, BOOL overwrite,
                          QWidget* parent)
{
    CLDSimpleWizardDlg dlg(word, elemKind, engine, overwrite, Instructions(), Hardware(), parent);
    dlg.SetTitle(caption);
    return g_RunModal(dlg) == QDialog::Accepted;
}

// ---- Element selection

CLDElemSelectDlg::CLDElemSelectDlg(IInstructionQueryer* queryer, IHardwareQueryer* hardware, const QString& instruction, int operand,
                                   QWidget* parent)
    : QDialog(parent), m_model(queryer, hardware, instruction, operand), m_kind(new QComboBox(this)), m_valueLabel(new QLabel(this)),
      m_value(new QLineEdit(this)), m_valueSpin(new CMultiBaseSpin(this)), m_nLabel(new QLabel(g_DialogText(QStringLiteral("n值")), this)),
      m_n(new CTypedSpinBox(g_DialogText(QStringLiteral("n值")), this)), m_indexLabel(new QLabel(g_DialogText(QStringLiteral("变址")), this)), m_index(new CMultiBaseSpin(this))
{
    setWindowTitle(g_DialogText(QStringLiteral("元件选择")));
    auto* form = new QFormLayout(this);
    form->addRow(g_DialogText(QStringLiteral("元件类型")), m_kind);
    auto* valueRow = new QWidget(this);
    auto* valueBox = new QHBoxLayout(valueRow);
    valueBox->setContentsMargins(0, 0, 0, 0);
    valueBox->addWidget(m_value);
    valueBox->addWidget(m_valueSpin);
    form->addRow(m_valueLabel, valueRow);
    form->addRow(m_nLabel, m_n);
    form->addRow(m_indexLabel, m_index);
    form->addRow(g_LDDialogButtons(this));
    m_model.LoadKinds();
    for (const CLDElemSelectModel::Kind& k : m_model.GetKinds())
        m_kind->addItem(k.text);
    // Connected only after the combo is filled, since the first addItem already changes the
    // current text. LoadKinds has selected the first kind by then, and the direct ShowFields call
    // below brings its fields to the screen.
    connect(m_kind, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        m_model.SelectKind(text);
        ShowFields();
    });
    ShowFields();
}

// Fills both the line edit and the value spin, though at most one of them is visible for a kind.
void CLDElemSelectDlg::ShowFields()
{
    const CLDElemSelectModel::Fields& f = m_model.GetFields();
    m_valueLabel->setText(f.valueLabel);
    m_valueLabel->setVisible(f.value);
    m_value->setVisible(f.value && !f.valueSpin);
    m_valueSpin->setVisible(f.value && f.valueSpin);
    // The length limit comes before the text because QLineEdit cuts text to the limit in force.
    DigitsOnly(m_value, f.digitsOnly, f.maxLength);
    m_value->setText(f.valueText);
    if (f.caret >= 0)
        m_value->setCursorPosition(f.caret);
    // The range is set before the value, as a spin box clamps a new value to its current range.
    // The same order holds for the digit count below.
    SetSpin(m_valueSpin, f.low, f.high, f.base);
    m_valueSpin->setValue(f.valueText.toInt());
    m_nLabel->setVisible(f.n);
    m_n->setVisible(f.n);
    m_n->setRange(f.nMin, f.nMax);
    m_n->setValue(f.nText.toInt());
    m_indexLabel->setVisible(f.index);
    m_index->setVisible(f.index);
    SetSpin(m_index, f.indexLow, f.indexHigh, f.indexBase);
    // An empty index text means no index register; BuildOperand appends one only when something
    // was entered.
    m_index->clear();
}

// The spin's number is written in the base it displays, in capitals: 15 becomes "17" in octal and
// "F" in hexadecimal.
void CLDElemSelectDlg::StoreFields()
{
    CLDElemSelectModel::Fields& f = m_model.GetFields();
    f.valueText = f.valueSpin ? QString::number(m_valueSpin->value(), m_valueSpin->displayIntegerBase()).toUpper() : m_value->text();
    f.nText = m_n->text();
    f.indexText = m_index->text();
}

// The dialog stays open until the model can compose an operand, and the focus moves to the field
// that stopped it.
void CLDElemSelectDlg::accept()
{
    StoreFields();
    CLDElemSelectModel::EnumField focus = CLDElemSelectModel::emFieldNone;
    if (!m_model.OnOK(m_kind->currentText(), m_strResult, &focus)) {
        // The value edit takes the remaining cases. The value spin needs none, because StoreFields
        // always gets digits from it.
        QWidget* w = focus == CLDElemSelectModel::emFieldKind ? static_cast<QWidget*>(m_kind)
                     : focus == CLDElemSelectModel::emFieldN  ? static_cast<QWidget*>(m_n)
                                                              : static_cast<QWidget*>(m_value);
        w->setFocus();
        return;
    }
    QDialog::accept();
}

// ---- Simple element entry

CLDSimpleWizardDlg::CLDSimpleWizardDlg(const QString& word, int elemKind, CLDEditEngine& engine, BOOL overwrite,
                                       IInstructionQueryer* queryer, IHardwareQueryer* hardware, QWidget* parent)
    : QDialog(parent), m_model(word, elemKind, queryer, hardware), m_engine(engine), m_bOverwrite(overwrite),
      m_kind(new QComboBox(this)), m_number(new QLineEdit(this)), m_spin(new CMultiBaseSpin(this))
{
    auto* form = new QFormLayout(this);
    form->addRow(g_DialogText(QStringLiteral("元件名称：")), m_kind);
    auto* row = new QWidget(this);
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_number);
    box->addWidget(m_spin);
    form->addRow(g_DialogText(QStringLiteral("元件编号：")), row);
    form->addRow(g_LDDialogButtons(this));
    m_model.FillKinds();
    m_kind->addItems(m_model.GetKinds());
    connect(m_kind, &QComboBox::currentTextChanged, this, [this] { OnKindChanged(); });
    m_spin->SetBuddy(m_number);
    // The combo was filled before the connection was made, so the first kind has to be applied by
    // hand.
    OnKindChanged();
}

// For "Dx.y" the model hides the spin and lifts the digit restriction, so that the dot in "0.0"
// can be edited.
void CLDSimpleWizardDlg::OnKindChanged()
{
    const CLDSimpleWizardModel::Number n = m_model.SelectKind(m_kind->currentText());
    DigitsOnly(m_number, n.digitsOnly, 64);
    SetSpin(m_spin, n.low, n.high, n.base);
    m_spin->setVisible(n.spin);
    m_spin->setEnabled(n.spin);
    m_number->setText(n.text);
}

void CLDSimpleWizardDlg::accept()
{
    // With an application present its verifier is used even if it is null, which OnOK answers with
    // a message; the engine's own serves only without an application. The number is read from the
    // line edit, not from the spin.
    if (m_model.OnOK(m_engine, AfxGetApp() ? AfxGetApp()->GetILVerifier() : m_engine.GetILVerifier(), m_bOverwrite,
                     m_kind->currentText(), m_number->text()))
        QDialog::accept();
}
