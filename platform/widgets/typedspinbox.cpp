/*
 * Lets a whole number above the maximum past the validator so that Typed sees it, restores the
 * value saved at focus and reports the allowed range.
 */
#include "platform/widgets/typedspinbox.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QFocusEvent>
#include <QLineEdit>
#include <QValidator>

CTypedSpinBox::CTypedSpinBox(const QString& fieldLabel, QWidget* parent) : QSpinBox(parent), m_label(fieldLabel)
{
    // textEdited is not emitted by setText, so Typed does not call itself.
    connect(lineEdit(), &QLineEdit::textEdited, this, &CTypedSpinBox::Typed);
}

QValidator::State CTypedSpinBox::validate(QString& input, int& pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    // A whole number beyond the maximum goes in, to be refused as such once typed.
    bool ok = false;
    // With a maximum of 63, "70" becomes Intermediate and reaches Typed; "7x" stays Invalid.
    const qlonglong n = input.trimmed().toLongLong(&ok);
    return ok && n > maximum() ? QValidator::Intermediate : QValidator::Invalid;
}

void CTypedSpinBox::focusInEvent(QFocusEvent* e)
{
    // Taken here because the 7 of "70" may already have replaced value().
    m_before = value();
    QSpinBox::focusInEvent(e);
}

void CTypedSpinBox::Typed(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok || n <= maximum())
        return;
    // Restored before the message, since focus coming back afterwards saves value() again.
    setValue(m_before);
    lineEdit()->setText(textFromValue(value()));
    selectAll();
    const QString lo = QString::number(minimum()), hi = QString::number(maximum());
    const QString range = m_rangeText.isEmpty() ? g_FormatString(62884, {lo, hi}) : QString(m_rangeText).arg(lo, hi);
    AfxMessageBox(m_label.isEmpty() ? range : g_FieldMessage(m_label, range), MB_OK | MB_ICONEXCLAMATION,
                  m_rangeText.isEmpty() ? 62884 : m_rangeId);
}
