/*
 * Sends dialogs to one process-wide runner kept in a function-local static, which is the exec()
 * runner until g_SetModalRunner swaps it. CScopedModalRunner puts a recorder in that slot and
 * hands the previous runner back when it goes, so nested scopes have to end in reverse order.
 */
#include "platform/widgets/modalrunner.h"
#include <QGuiApplication>

namespace {
class CExecRunner : public IModalRunner {
public:
    int Run(QDialog& dialog) override
    {
        const CNormalPointer pointer;
        return dialog.exec();
    }
};

std::unique_ptr<IModalRunner>& Slot()
{
    static std::unique_ptr<IModalRunner> runner = std::make_unique<CExecRunner>();
    return runner;
}
}

CNormalPointer::CNormalPointer()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::overrideCursor()) {
        // Override cursors form a stack: the arrow goes on top here, and the destructor pops it
        // only when m_set says it was pushed.
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        m_set = true;
    }
}

CNormalPointer::~CNormalPointer()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}

std::unique_ptr<IModalRunner> g_SetModalRunner(std::unique_ptr<IModalRunner> runner)
{
    std::unique_ptr<IModalRunner> old = std::move(Slot());
    // Null puts the default in, so the slot is filled again on return and g_RunModal needs no
    // check.
    Slot() = runner ? std::move(runner) : std::make_unique<CExecRunner>();
    return old;
}

namespace {
int s_dialogsRun = 0;
}

int g_RunModal(QDialog& dialog)
{
    ++s_dialogsRun;
    return Slot()->Run(dialog);
}

int g_ModalDialogsRun() { return s_dialogsRun; }

class CScopedModalRunner::CRecorder : public IModalRunner {
public:
    explicit CRecorder(Answer answer) : m_answer(std::move(answer)) {}
    int Run(QDialog& dialog) override
    {
        m_dialogs << QString::fromLatin1(dialog.metaObject()->className());
        const int rc = m_answer ? m_answer(dialog) : int(QDialog::Rejected);
        // Without exec() the dialog's own result() may be unset, so it is made to match the
        // returned code.
        dialog.setResult(rc);
        return rc;
    }
    QStringList m_dialogs;

private:
    Answer m_answer;
};

CScopedModalRunner::CScopedModalRunner(Answer answer)
{
    auto runner = std::make_unique<CRecorder>(std::move(answer));
    // Taken before ownership moves to the slot; Dialogs() reads the recorder through it.
    m_runner = runner.get();
    m_previous = g_SetModalRunner(std::move(runner));
}

CScopedModalRunner::~CScopedModalRunner() { g_SetModalRunner(std::move(m_previous)); }

const QStringList& CScopedModalRunner::Dialogs() const { return m_runner->m_dialogs; }
