#include "platform/widgets/ipaddressedit.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

void g_DropLeadingZeros(QLineEdit* field)
{
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& typed) {
        QString text = typed;
        int cursor = field->cursorPosition();
        while (text.size() > 1 && text[0] == u'0') {
            text.remove(0, 1);
            --cursor;
        }
        if (text != typed) {
            field->setText(text);
            field->setCursorPosition(std::max(cursor, 0));
        }
    });
}

namespace {
// "." (or a third digit) goes on to the next part, so an address is typed in one go.
class CAddressPartChain : public QObject {
public:
    CAddressPartChain(const std::array<QLineEdit*, 4>& parts) : QObject(parts[0]), m_parts(parts)
    {
        for (QLineEdit* p : m_parts)
            p->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        const auto at = std::find(m_parts.begin(), m_parts.end(), watched);
        if (at == m_parts.end())
            return false;
        // A part showing 0 takes the digit typed in its place, wherever the click left the
        // cursor (before the 0, "1" would otherwise make 10).
        if (!k->text().isEmpty() && k->text()[0].isDigit() && (*at)->text() == QLatin1String("0"))
            (*at)->selectAll();
        if (at + 1 == m_parts.end())
            return false;
        QLineEdit* field = *at;
        QLineEdit* next = *(at + 1);
        if (k->text() == QLatin1String(".")) {
            // Not again right after a third digit moved here on its own.
            if (!field->text().isEmpty() && field->selectedText() != field->text()) {
                next->setFocus();
                next->selectAll();
            }
            return true;
        }
        if (!k->text().isEmpty() && k->text()[0].isDigit() && field->text().size() == 2 && !field->hasSelectedText()
            && field->cursorPosition() == 2) {
            QTimer::singleShot(0, next, [next, field] {
                // A part its owner refused and wrote back (not modified) keeps the focus.
                if (field->hasFocus() && field->isModified() && field->text().size() == 3) {
                    next->setFocus();
                    next->selectAll();
                }
            });
        }
        return false;
    }

private:
    std::array<QLineEdit*, 4> m_parts;
};
}  // namespace

void g_ChainAddressParts(const std::array<QLineEdit*, 4>& parts)
{
    new CAddressPartChain(parts);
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
        // A part is a number: "0" followed by a typed digit is that digit, as the field shows it.
        g_DropLeadingZeros(f);
        connect(f, &QLineEdit::textEdited, this, [this, i] { PartTyped(i); });
        f->installEventFilter(this);
        m_fields[size_t(i)] = f;
        lay->addWidget(f);
    }
    g_ChainAddressParts(m_fields);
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
    for (int i = 0; i < 4; ++i) {
        m_fields[size_t(i)]->setText(QString::number(a[size_t(i)]));
        m_before[size_t(i)] = m_fields[size_t(i)]->text();
    }
}

bool CIpAddressEdit::eventFilter(QObject* watched, QEvent* e)
{
    // Typing into a part begins when it takes the focus: what it holds then is what a refusal
    // brings back.
    if (e->type() == QEvent::FocusIn)
        for (int i = 0; i < 4; ++i)
            if (watched == m_fields[size_t(i)])
                m_before[size_t(i)] = m_fields[size_t(i)]->text();
    return QWidget::eventFilter(watched, e);
}

void CIpAddressEdit::PartTyped(int i)
{
    QLineEdit* f = m_fields[size_t(i)];
    if (f->text().toInt() > 255) {
        f->setText(m_before[size_t(i)]);
        f->selectAll();
        f->setFocus();
        emit Edited();
        const QString range = g_FormatString(62884, {QStringLiteral("0"), QStringLiteral("255")});
        AfxMessageBox(m_label.isEmpty() ? range : g_FieldMessage(m_label, range), MB_OK | MB_ICONEXCLAMATION, 62884);
        return;
    }
    emit Edited();
}
