#include "platform/widgets/busyprogress.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Work shorter than this shows no window; the slices between two turns of the event loop are at
// most as long as the second. Both well under the fifth of a second a user notices.
constexpr qint64 kShowAfterMs = 100;
constexpr qint64 kSliceMs = 50;
int g_eager = 0;
}  // namespace

// Cancel (the button, Esc, the close box, a close asked from outside) only asks: the window stays
// up, keeping the input away, until the work has come back from its step.
class CBusyProgress::CWindow : public QDialog {
public:
    CWindow(const QString& title, bool* cancelled) : QDialog(QApplication::activeWindow()), m_cancelled(cancelled)
    {
        setObjectName(QStringLiteral("busyProgress"));
        setWindowTitle(title);
        setWindowModality(Qt::ApplicationModal);
        auto* column = new QVBoxLayout(this);
        m_label = new QLabel(this);
        m_label->setWordWrap(true);
        column->addWidget(m_label);
        m_bar = new QProgressBar(this);
        m_bar->setRange(0, 1000);
        column->addWidget(m_bar);
        auto* row = new QHBoxLayout;
        row->addStretch();
        m_cancel = new QPushButton(g_DialogText(QStringLiteral("取消")), this);
        m_cancel->setAutoDefault(false);
        connect(m_cancel, &QPushButton::clicked, this, &CWindow::reject);
        row->addWidget(m_cancel);
        column->addLayout(row);
        setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    }
    void Set(const QString& text, int permille, bool cancellable)
    {
        if (m_label->text() != text) {
            m_label->setText(text);
            // A text that takes more room than the one before (another line) gets it: the
            // window grows rather than cut it.
            layout()->activate();
            const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
            if (needed > height())
                resize(width(), needed);
        }
        m_bar->setValue(permille);
        m_cancellable = cancellable;
        m_cancel->setEnabled(cancellable && !*m_cancelled);
    }
    void reject() override
    {
        if (!m_cancellable)
            return;
        *m_cancelled = true;
        m_cancel->setEnabled(false);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        reject();
    }

private:
    bool* m_cancelled;
    bool m_cancellable = false;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The normal pointer over the progress window while the work shows the wait cursor.
struct CBusyProgress::CPointer {
    CNormalPointer pointer;
};

CBusyProgress::CBusyProgress(QString title) : m_title(std::move(title))
{
    m_started.start();
    m_slice.start();
}

CBusyProgress::~CBusyProgress()
{
    if (!m_window)
        return;
    delete m_window.data();
    m_pointer.reset();
    // The keys go back to where they went before the progress came up.
    if (m_before) {
        m_before->activateWindow();
        if (m_focus)
            m_focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void CBusyProgress::Phase(const QString& text, qint64 steps, bool cancellable)
{
    m_text = text;
    m_steps = std::max<qint64>(steps, 1);
    m_done = 0;
    m_cancellable = cancellable;
    if (m_window)
        Update();
}

void CBusyProgress::Update()
{
    const int permille = int(std::clamp<qint64>(m_done * 1000 / m_steps, 0, 1000));
    m_window->Set(m_text, permille, m_cancellable);
}

void CBusyProgress::Look()
{
    if (!m_window) {
        if (!g_eager && m_started.elapsed() < kShowAfterMs)
            return;
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        Show();
    } else if (!g_eager && m_slice.elapsed() < kSliceMs) {
        return;
    }
    Yield();
}

void CBusyProgress::Yield()
{
    if (!m_window)
        return;
    Update();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_slice.restart();
}

void CBusyProgress::Show()
{
    m_before = QApplication::activeWindow();
    m_focus = QApplication::focusWidget();
    m_window = new CWindow(m_title, &m_cancelled);
    m_pointer = std::make_unique<CPointer>();
    // Laid out with what it says before it is seen.
    Update();
    m_window->show();
}

CBusyProgress::CScopedEager::CScopedEager()
{
    ++g_eager;
}

CBusyProgress::CScopedEager::~CScopedEager()
{
    --g_eager;
}
