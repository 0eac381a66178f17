#pragma once
// Runs a simulated controller with its ports and nxsim's devices (started without options) on a
// thread of its own, so that a program can talk to it through blocking calls (tests and
// benchmarks).
#include "sim/link/nxserver.h"
#include <QThread>
#include <functional>

class CNxSimHost {
public:
    explicit CNxSimHost(const QString& model = QStringLiteral("NX40"));
    ~CNxSimHost();
    CNxSimHost(const CNxSimHost&) = delete;
    CNxSimHost& operator=(const CNxSimHost&) = delete;

    // Listens on 127.0.0.1 at a free port; 0 on failure.
    quint16 StartTcp();
    // Opens a pty; empty on failure. paceBaud > 0 makes answers as slow as that serial line.
    QString StartPty(int paceBaud = 0);
    // Runs fn on the controller's thread and waits for it.
    void Run(const std::function<void()>& fn);
    CNxController& Controller() { return *m_ctl; }
    CNxServer& Server() { return *m_srv; }

private:
    QThread m_thread;
    QObject* m_context = nullptr;
    CNxController* m_ctl = nullptr;
    CNxServer* m_srv = nullptr;
};
