#pragma once
// Dialogs met the way the user meets them: a command runs the dialog's own modal loop, the test
// gets the dialog once it is on the screen and drives it with mouse and key events on its widgets.
#include "platform/testing/testutil.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include "platform/widgets/commandactions.h"
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace frametest {

// The button of the widget whose text (accelerator marks left out) is text; null when none.
inline QAbstractButton* ButtonByText(QWidget& w, const QString& text)
{
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (b->text().remove(u'&') == QString(text).remove(u'&'))
            return b;
    return nullptr;
}

// A click on the button named text, as the user gives it; false when there is none or it is
// greyed or hidden.
inline bool ClickButton(QWidget& w, const QString& text)
{
    QAbstractButton* b = ButtonByText(w, text);
    if (!b || !b->isVisible() || !b->isEnabled())
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

// The chain of menu items from the menu bar down to the item of the command.
inline bool FindMenuChain(const QList<QAction*>& actions, unsigned id, QList<QAction*>& chain)
{
    for (QAction* a : actions) {
        chain << a;
        if (a->menu() ? FindMenuChain(a->menu()->actions(), id, chain) : CCommandActions::CommandId(a) == id)
            return true;
        chain.removeLast();
    }
    return false;
}

// Closes the open menus as the user does, with Escape.
inline void CloseMenus()
{
    for (int i = 0; i < 10 && QApplication::activePopupWidget(); ++i)
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    for (int i = 0; i < 10 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
}

// Opens the menus down to the command's item with the mouse and clicks it, as the user does
// (with choose false: looks at it and closes the menus). False (nothing chosen, the menus
// closed) when no menu offers it or the item is greyed.
inline bool ClickMenuCommand(QMenuBar* bar, unsigned id, bool choose = true)
{
    QList<QAction*> chain;
    if (!bar || !FindMenuChain(bar->actions(), id, chain))
        return false;
    QWidget* host = bar;
    for (QAction* a : chain) {
        auto* menu = qobject_cast<QMenu*>(host);
        if (!a->isVisible() || !a->isEnabled()) {
            CloseMenus();
            return false;
        }
        const QRect r = menu ? menu->actionGeometry(a) : bar->actionGeometry(a);
        if (a->menu()) {
            QTest::mouseClick(host, Qt::LeftButton, {}, r.center());
            if (!testutil::WaitFor([&] { return a->menu()->isVisible(); }, 5000))
                return false;
            host = a->menu();
        } else if (choose) {
            QTest::mouseClick(host, Qt::LeftButton, {}, r.center());
        } else {
            CloseMenus();
        }
    }
    return true;
}

// Whether the user finds the command's menu item offered (present and not greyed).
inline bool MenuCommandOffered(QMenuBar* bar, unsigned id) { return ClickMenuCommand(bar, id, false); }

// Runs open() (a command, a button) that shows a modal dialog of class D in its own loop; drive
// gets the dialog once it is exposed. The dialog is ended afterwards if drive left it open.
// False when no such dialog came up.
template <class D>
bool RunShownDialog(const std::function<void()>& open, const std::function<void(D&)>& drive, int timeoutMs = 20000)
{
    bool driven = false;
    QTimer timer;  // looks for the dialog while open() runs
    QElapsedTimer since;
    since.start();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible())
            return;
        D* d = qobject_cast<D*>(shown);
        if (!d) {
            // Another dialog than expected: ended once it has stood long enough to tell.
            if (since.elapsed() > timeoutMs)
                shown->done(QDialog::Rejected);
            return;
        }
        timer.stop();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        driven = true;
        drive(*d);
        if (d->isVisible())
            d->done(QDialog::Rejected);
    });
    timer.start(10);
    open();
    timer.stop();
    return driven;
}

}  // namespace frametest
