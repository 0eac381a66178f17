/*
 * Builds the number edit and the button row that dialogs share. Typed text is filtered by
 * character and length only, and the range comes into play when stepping. Typing and stepping both
 * end in the Edited signal, while SetText stays silent.
 */
#include "config/sysblock/portwidgets.h"
#include "platform/core/strings.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QIntValidator>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

CSpinEdit::CSpinEdit(int lo, int hi, int maxLength, QWidget* parent)
    : QAbstractSpinBox(parent), m_lo(lo), m_hi(hi), m_maxLength(maxLength)
{
    lineEdit()->setMaxLength(maxLength);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // textEdited fires for user input but not for setText, so stepBy, which goes through SetText,
    // has to emit Edited itself.
    connect(lineEdit(), &QLineEdit::textEdited, this, &CSpinEdit::Edited);
    // Room for the digits of hi plus two, kept within 6 to 10: 65535 gives 7 zeros, 100 gives 6.
    const int width = fontMetrics().horizontalAdvance(QString(std::clamp(int(QString::number(hi).size()) + 2, 6, 10), u'0'));
    setMinimumWidth(width + 30);
}

QString CSpinEdit::Text() const
{
    return lineEdit()->text();
}

void CSpinEdit::SetText(const QString& text)
{
    lineEdit()->setText(text);
    update();
}

QValidator::State CSpinEdit::validate(QString& input, int&) const
{
    if (input.size() > m_maxLength)
        return QValidator::Invalid;
    for (QChar c : input)
        if (!c.isDigit())
            return QValidator::Invalid;
    // Empty text also gets here, as the loop finds nothing to reject.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled CSpinEdit::stepEnabled() const
{
    return isEnabled() ? (StepUpEnabled | StepDownEnabled) : StepNone;
}

void CSpinEdit::stepBy(int steps)
{
    bool ok = false;
    const qint64 now = Text().toLongLong(&ok);
    // Text that doesn't parse, such as an empty edit, becomes m_lo; with hi 65535, stepping down
    // from 70000 lands on 65535.
    const qint64 v = std::clamp<qint64>(ok ? now + steps : m_lo, m_lo, m_hi);
    SetText(QString::number(v));
    emit Edited(Text());
}

QDialogButtonBox* g_OkCancelButtons(QDialog* dlg)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(dlgtext::T("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(dlgtext::T("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}
