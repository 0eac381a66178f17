#include "testutil.h"
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testutil {
QPushButton* ButtonNamed(QWidget* window, const QString& text)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QStringList EnterClosesFrom(QDialog& dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QList<QPointer<QWidget>> targets;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QAbstractScrollArea*>(w) ||
                           (qobject_cast<QAbstractButton*>(w) && !qobject_cast<QPushButton*>(w));
        // Spin boxes and combo boxes are entered through themselves, not their inner edits.
        if (input && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) && !qobject_cast<QComboBox*>(w->parentWidget()) &&
            w->isVisibleTo(&dialog) && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
            targets << w;
    }
    targets << &dialog;  // with the focus nowhere in particular
    QStringList closedBy;
    for (const QPointer<QWidget>& w : targets) {
        if (!w || !dialog.isVisible())
            break;
        w->setFocus();
        for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral("\r"));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(w, &press);
            if (w)
                QApplication::sendEvent(w, &release);
            QCoreApplication::processEvents();
        }
        if (!dialog.isVisible() || dialog.result() != 0) {
            closedBy << (w && !w->objectName().isEmpty() ? w->objectName() : w ? QString::fromLatin1(w->metaObject()->className())
                                                                                    : QStringLiteral("?"));
            dialog.setResult(0);
            dialog.show();
        }
    }
    dialog.hide();
    return closedBy;
}

const char* TextWayName(TextWay way)
{
    switch (way) {
    case TextWay::Paste: return "paste";
    case TextWay::InputMethod: return "input method";
    case TextWay::Drop: return "drop";
    }
    return "?";
}

void BringText(QWidget* edit, const QString& text, TextWay way)
{
    switch (way) {
    case TextWay::Paste:
        QGuiApplication::clipboard()->setText(text);
        QMetaObject::invokeMethod(edit, "paste");
        break;
    case TextWay::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
        break;
    }
    case TextWay::Drop: {
        QMimeData mime;
        mime.setText(text);
        // At the caret's place: the end of a line edit's text, where it was put.
        const QPointF at = edit->inputMethodQuery(Qt::ImCursorRectangle).toRectF().center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
        break;
    }
    }
    QCoreApplication::processEvents();
}

bool ReturnsInTime(const std::function<void()>& fn, const QStringList& fifos, int timeoutMs)
{
    std::atomic<bool> done{false};
    bool inTime = true;
    std::thread watcher([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (done)
            return;
        inTime = false;
        std::vector<int> fds;
        while (!done) {
            for (const QString& f : fifos)
                if (const int fd = ::open(QFile::encodeName(f).constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    fds.push_back(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (int fd : fds)
            ::close(fd);
    });
    fn();
    done = true;
    watcher.join();
    return inTime;
}
}

void testutil::DoubleClick(QWidget* widget, QPoint at)
{
    // Through the window, as the window system delivers it: the application makes the second
    // press a double click. (The test library's functions on a window read alike in every test
    // program; only those on a widget differ between them.)
    QWidget* top = widget->window();
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
}
