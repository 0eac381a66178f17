/*
 * Finds text that was typed but not yet entered and has its owner enter it. The focused field is
 * found through FocusInside and committed by the nearest IEditCommitter or item view around it.
 * Text kept away from the focus is found by searching the widget tree for IPendingEdit.
 */
#include "platform/widgets/editcommit.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>

namespace {
// isAncestorOf excludes the widget itself and stops at window boundaries, so a field in a child
// dialog does not count as inside.
bool Inside(QWidget* within, QWidget* w) { return within && w && (w == within || within->isAncestorOf(w)); }

QWidget* FocusInside(QWidget* within)
{
    if (QWidget* focus = QApplication::focusWidget(); Inside(within, focus))
        return focus;
    // A modal window (the window list, a question) has the keys: the field they go back to when
    // it closes still holds what was typed.
    QWidget* back = within ? within->window()->focusWidget() : nullptr;
    return back && back->isVisible() && Inside(within, back) ? back : nullptr;
}
}  // namespace

bool g_CommitFocusedEdit(QWidget* within)
{
    QWidget* focus = FocusInside(within);
    if (!focus)
        return true;
    // The walk goes outwards from the field and ends after `within` itself; at each level a page
    // is asked before an item view.
    for (QWidget* p = focus; p; p = p == within ? nullptr : p->parentWidget()) {
        if (auto* page = dynamic_cast<IEditCommitter*>(p))
            return page->CommitFocusedEditTaken();
        auto* items = qobject_cast<QAbstractItemView*>(p);
        // Return is sent only to an editor inside the viewport, not to the view or its viewport.
        // The event is handled before sendEvent returns, and the result is true whatever the
        // editor does with it.
        if (items && focus != items && focus != items->viewport() && items->viewport()->isAncestorOf(focus)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(focus, &press);
            return true;
        }
    }
    return true;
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
    // A widget deleted by an earlier commit turns null here and is skipped, and one created
    // meanwhile is not visited.
    for (QWidget* w : within->findChildren<QWidget*>())
        all << w;
    for (const QPointer<QWidget>& w : all)
        if (auto* pending = w ? dynamic_cast<IPendingEdit*>(w.data()) : nullptr)
            if (const QString why = pending->CommitPendingEdit(); !why.isEmpty())
                refused << why;
    return refused;
}

bool g_HasPendingEdits(QWidget* within)
{
    if (!within)
        return false;
    if (auto* pending = dynamic_cast<IPendingEdit*>(within); pending && pending->HasPendingEdit())
        return true;
    // Unlike Inside, findChildren follows object parents, so child windows are searched too.
    const QList<QWidget*> all = within->findChildren<QWidget*>();
    return std::any_of(all.begin(), all.end(), [](QWidget* w) {
        auto* pending = dynamic_cast<IPendingEdit*>(w);
        return pending && pending->HasPendingEdit();
    });
}
