#pragma once
// Long work that must run on the window's thread (it changes what the windows show), done in
// steps with the window answering between them. Once the work has taken a moment, a modal window
// shows how far it has come and offers Cancel; from then on the events that wait (paints, the
// Cancel button, a close asked from outside) are handled between short slices of the work. The
// modal window keeps the user's input away from what the work is changing. Where no window
// system runs, the work simply runs.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <memory>

class QDialog;
class QWidget;
class QLabel;
class QProgressBar;
class QPushButton;

class CBusyProgress {
public:
    explicit CBusyProgress(QString title);
    ~CBusyProgress();
    CBusyProgress(const CBusyProgress&) = delete;
    CBusyProgress& operator=(const CBusyProgress&) = delete;

    // The next phase of the work: what it does, its number of steps, and whether Cancel ends it.
    // A phase that cannot be cancelled keeps the window up and a request to close waiting.
    void Phase(const QString& text, qint64 steps, bool cancellable);
    // One step of the phase done. False once the user cancelled a cancellable phase.
    bool Step()
    {
        if ((++m_done & (kStepsPerLook - 1)) == 0)
            Look();
        return !m_cancelled;
    }
    // The phase has come to `done` of its steps (work counted in its own unit, such as the bytes
    // a search has passed). False once the user cancelled a cancellable phase.
    bool StepTo(qint64 done)
    {
        m_done = done;
        Look();
        return !m_cancelled;
    }
    // The waiting events run now, once the window is up: at the end of a phase, before work that
    // is not counted in steps.
    void Yield();
    bool Cancelled() const { return m_cancelled; }

    // For the length of a scope the window comes up at the first look at the clock and every look
    // lets the waiting events run: the tests see the window on work of any size.
    class CScopedEager {
    public:
        CScopedEager();
        ~CScopedEager();
        CScopedEager(const CScopedEager&) = delete;
        CScopedEager& operator=(const CScopedEager&) = delete;
    };

private:
    // The clock is read once per this many steps (a power of two).
    static constexpr qint64 kStepsPerLook = 64;
    void Look();
    void Show();
    void Update();

    QString m_title, m_text;
    qint64 m_steps = 0, m_done = 0;
    bool m_cancellable = false, m_cancelled = false;
    QElapsedTimer m_started, m_slice;
    class CWindow;
    QPointer<CWindow> m_window;
    QPointer<QWidget> m_before, m_focus;
    struct CPointer;
    std::unique_ptr<CPointer> m_pointer;
};
