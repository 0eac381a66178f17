#include "config/sysblock/portwidgets.h"
#include "platform/core/strings.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

CSpinEdit::CSpinEdit(int lo, int hi, int maxLength, QWidget* parent)
    : QAbstractSpinBox(parent), m_lo(lo), m_hi(hi), m_maxLength(maxLength)
{
    lineEdit()->setMaxLength(maxLength);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    connect(lineEdit(), &QLineEdit::textEdited, this, &CSpinEdit::Edited);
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
    const qint64 v = std::clamp<qint64>(ok ? now + steps : m_lo, m_lo, m_hi);
    SetText(QString::number(v));
    emit Edited(Text());
}

CIpAddressEdit::CIpAddressEdit(QWidget* parent) : QWidget(parent)
{
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    for (int i = 0; i < 4; ++i) {
        if (i)
            lay->addWidget(new QLabel(QStringLiteral("."), this));
        auto* f = new QLineEdit(this);
        f->setMaxLength(3);
        f->setAlignment(Qt::AlignCenter);
        f->setValidator(new QIntValidator(0, 255, f));
        f->setFixedWidth(f->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 10);
        connect(f, &QLineEdit::textEdited, this, &CIpAddressEdit::Edited);
        m_fields[size_t(i)] = f;
        lay->addWidget(f);
    }
}

std::array<std::uint8_t, 4> CIpAddressEdit::Address() const
{
    std::array<std::uint8_t, 4> a{};
    for (int i = 0; i < 4; ++i)
        a[size_t(i)] = std::uint8_t(std::clamp(m_fields[size_t(i)]->text().toInt(), 0, 255));
    return a;
}

void CIpAddressEdit::SetAddress(const std::array<std::uint8_t, 4>& a)
{
    for (int i = 0; i < 4; ++i)
        m_fields[size_t(i)]->setText(QString::number(a[size_t(i)]));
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
