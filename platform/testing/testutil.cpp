#include "testutil.h"
#include <algorithm>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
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
#include <sys/stat.h>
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
    // A wait of seconds only ends a hang, and a busy machine may need longer than its author
    // guessed: such a bound becomes minutes, which only a real hang reaches. A shorter wait looks
    // for something that should not come and keeps its length.
    constexpr int kShortWaitMs = 5000;
    constexpr int kHangBoundMs = 180000;
    if (timeoutMs >= kShortWaitMs)
        timeoutMs = std::max(timeoutMs, kHangBoundMs);
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Hundreds of tests wait at once on a busy machine: a looser poll costs them far less
        // processor time and a wait at most a few milliseconds more.
        QThread::msleep(4);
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

namespace {
// The descriptors of this process open on the FIFO (device and inode) other than `own`: whether
// one of them reads it blocking, and whether there is any.
struct FifoReaders {
    bool any = false, blocking = false;
};
FifoReaders ReadersOf(const struct stat& fifo, int own)
{
    FifoReaders out;
    QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        struct stat st {};
        if (!ok || fd == own || ::fstat(fd, &st) != 0 || st.st_dev != fifo.st_dev || st.st_ino != fifo.st_ino)
            continue;
        const int flags = ::fcntl(fd, F_GETFL);
        // The number may have been closed and given to another file between the two calls: the
        // flags count only when the descriptor still stands on the FIFO after they were read.
        struct stat again {};
        if (::fstat(fd, &again) != 0 || again.st_dev != fifo.st_dev || again.st_ino != fifo.st_ino)
            continue;
        if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY)
            continue;
        out.any = true;
        out.blocking = out.blocking || !(flags & O_NONBLOCK);
    }
    return out;
}
}  // namespace

bool NeverWaitsOnFifo(const std::function<void()>& fn, const QStringList& fifos)
{
    std::atomic<bool> done{false}, waited{false};
    std::thread watcher([&] {
        while (!done) {
            for (const QString& f : fifos) {
                const QByteArray path = QFile::encodeName(f);
                struct stat fifo {};
                // Only a FIFO is watched: a file the case made regular is read as it is.
                if (::stat(path.constData(), &fifo) != 0 || !S_ISFIFO(fifo.st_mode))
                    continue;
                // Opening for writing without blocking succeeds only while a reader holds the FIFO
                // (or waits in its open for a writer, which this open then lets go on).
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0)
                    continue;
                if (::fstat(fd, &fifo) == 0 && S_ISFIFO(fifo.st_mode)) {
                    // Held until the reader's descriptor shows or the reader is gone: a reader let go
                    // from its open holds a blocking descriptor, and stays in its read while this
                    // writer is open.
                    for (;;) {
                        const FifoReaders readers = ReadersOf(fifo, fd);
                        if (readers.blocking)
                            waited = true;
                        if (readers.any || done)
                            break;
                        const int probe = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                        if (probe < 0)
                            break;  // no reader any more
                        ::close(probe);
                        std::this_thread::yield();
                    }
                }
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    fn();
    done = true;
    watcher.join();
    return !waited;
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
