#include "platform/widgets/editcommit.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {
QWidget* FocusInside(QWidget* within)
{
    QWidget* focus = QApplication::focusWidget();
    return within && focus && (focus == within || within->isAncestorOf(focus)) ? focus : nullptr;
}
}  // namespace

void g_CommitFocusedEdit(QWidget* within)
{
    QWidget* focus = FocusInside(within);
    if (!focus)
        return;
    for (QWidget* p = focus; p; p = p == within ? nullptr : p->parentWidget()) {
        if (auto* page = dynamic_cast<IEditCommitter*>(p)) {
            page->CommitFocusedEdit();
            return;
        }
        auto* items = qobject_cast<QAbstractItemView*>(p);
        if (items && focus != items && focus != items->viewport() && items->viewport()->isAncestorOf(focus)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(focus, &press);
            return;
        }
    }
}

bool g_HasTypedEdit(QWidget* within)
{
    auto* edit = qobject_cast<QLineEdit*>(FocusInside(within));
    return edit && edit->isModified();
}

QStringList g_CommitPendingEdits(QWidget* within)
{
    QStringList refused;
    if (!within)
        return refused;
    // Entering one text may open a dialog or change the windows: each is looked at as it stands.
    QList<QPointer<QWidget>> all{within};
    for (QWidget* w : within->findChildren<QWidget*>())
        all << w;
    for (const QPointer<QWidget>& w : all)
        if (auto* pending = w ? dynamic_cast<IPendingEdit*>(w.data()) : nullptr)
            if (const QString why = pending->CommitPendingEdit(); !why.isEmpty())
                refused << why;
    return refused;
}
