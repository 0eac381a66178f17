#pragma once
// Input as the window system hands it over when the user acts faster than the program answers:
// every click and key waits in the queue behind what the program is doing, and when its turn
// comes it goes where it would go then, not where it was meant to go: a key to the widget that
// has the keyboard focus at that moment, a click to the widget under the pointer. A modal window
// open at that moment swallows the clicks meant for other windows and takes the keys.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <deque>
#include <functional>

namespace quillettest {

class CQueuedInput : public QObject {
public:
    // A left click at a point of the widget.
    void Click(QWidget* w, const QPoint& pos)
    {
        Queue([this, target = QPointer<QWidget>(w), pos] {
            if (!target || Blocked(target))
                return;
            const QPoint global = target->mapToGlobal(pos);
            QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(target, &press);
            if (!target)
                return;
            QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, {});
            QApplication::sendEvent(target, &release);
        });
    }
    // Characters as typed, each a press and a release of its own; "\n" is Enter.
    void Type(const QString& text)
    {
        for (QChar c : text) {
            if (c == u'\n')
                Key(Qt::Key_Return);
            else
                Key(c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode()), QString(c));
        }
    }
    void Key(int key, const QString& text = {})
    {
        Queue([key, text] { SendKey(QEvent::KeyPress, key, text); });
        Queue([key, text] { SendKey(QEvent::KeyRelease, key, text); });
    }
    // What the user does once the keys before are handled (a dialog still open is given up).
    void Then(std::function<void()> step) { Queue(std::move(step)); }
    // Gives up whatever modal window is still open; its class name is remembered.
    void DismissModal()
    {
        Queue([this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                dismissed << QString::fromLatin1(modal->metaObject()->className());
                if (auto* d = qobject_cast<QDialog*>(modal))
                    d->reject();
                else
                    modal->close();
            }
        });
    }
    bool Done() const { return m_steps.empty(); }
    QStringList dismissed;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != kStep)
            return QObject::event(e);
        if (!m_steps.empty()) {
            const std::function<void()> step = std::move(m_steps.front());
            m_steps.pop_front();
            step();
        }
        return true;
    }

private:
    static constexpr QEvent::Type kStep = QEvent::Type(QEvent::User + 711);

    void Queue(std::function<void()> step)
    {
        m_steps.push_back(std::move(step));
        QCoreApplication::postEvent(this, new QEvent(kStep));
    }
    static bool Blocked(QWidget* target)
    {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal != target->window();
    }
    static void SendKey(QEvent::Type type, int key, const QString& text)
    {
        QWidget* to = QApplication::activeModalWidget();
        if (to)
            to = to->focusWidget() ? to->focusWidget() : to;
        else
            to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        if (!to)
            return;
        QKeyEvent ev(type, key, Qt::NoModifier, text);
        QApplication::sendEvent(to, &ev);
    }

    std::deque<std::function<void()>> m_steps;
};

}  // namespace quillettest
