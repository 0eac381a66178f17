/*
 * Rewrites a numeric edit's text with fixed decimals and reports each change to the parent and by
 * signal, both delivered later from the event loop.
 */
#include "config/cam/digitedit.h"
#include "extlib/gorlen/floattext.h"
#include <QCoreApplication>

CDigitEdit::CDigitEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &CDigitEdit::PostChanged);
}

void CDigitEdit::PostChanged()
{
    // postEvent takes ownership of the event, so it must be heap-allocated.
    if (QWidget* owner = parentWidget())
        QCoreApplication::postEvent(owner, new QEvent(QEvent::Type(nChangedEvent)));
    QMetaObject::invokeMethod(this, &CDigitEdit::DigitEditChanged, Qt::QueuedConnection);
}

void CDigitEdit::Normalize()
{
    const QString formatted = g_fFormatFloat(text(), m_nDecimals);
    if (formatted != text())
        setText(formatted);
}

void CDigitEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    Normalize();
}
