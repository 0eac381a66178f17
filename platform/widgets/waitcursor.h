#pragma once
// The wait cursor for the length of a scope; nothing where no GUI application runs.
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

class CWaitCursor {
public:
    CWaitCursor()
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CWaitCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_on = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
};
