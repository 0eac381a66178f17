#pragma once
// Every modal dialog runs through one runner. The default shows the dialog with exec(); tests
// install a runner that drives the dialog they are given (its model, its buttons) and returns
// at once, so no test ever blocks on a window. Like the prompt service it is one process-wide
// service of the platform layer, not a hook per dialog.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class IModalRunner {
public:
    virtual ~IModalRunner() = default;
    // Runs the dialog to its end; returns its result (QDialog::Accepted, Rejected or done()'s code).
    virtual int Run(QDialog& dialog) = 0;
};

// The normal pointer for the length of a scope while a long operation shows the wait cursor: a
// box or dialog asked in the middle of the work is pointed at as any other. Nothing when no
// override cursor is set.
class CNormalPointer {
public:
    CNormalPointer();
    ~CNormalPointer();
    CNormalPointer(const CNormalPointer&) = delete;
    CNormalPointer& operator=(const CNormalPointer&) = delete;

private:
    bool m_set = false;
};

// Replaces the runner (null: the default again); returns the previous one.
std::unique_ptr<IModalRunner> g_SetModalRunner(std::unique_ptr<IModalRunner> runner);
// Runs a modal dialog through the installed runner.
int g_RunModal(QDialog& dialog);
// How many dialogs g_RunModal has run (or begun) since the program started.
int g_ModalDialogsRun();

// Installs a runner for the lifetime of the object: every dialog goes to the function (which
// returns the result; without one the dialog is rejected unseen) and its class name is recorded.
class CScopedModalRunner {
public:
    using Answer = std::function<int(QDialog& dialog)>;
    explicit CScopedModalRunner(Answer answer = {});
    ~CScopedModalRunner();
    CScopedModalRunner(const CScopedModalRunner&) = delete;
    CScopedModalRunner& operator=(const CScopedModalRunner&) = delete;
    // Class names of the dialogs run so far, in order.
    const QStringList& Dialogs() const;

private:
    class CRecorder;
    CRecorder* m_runner;
    std::unique_ptr<IModalRunner> m_previous;
};
