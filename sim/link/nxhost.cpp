/*
 * Builds a controller and its server on a worker thread and lets callers reach them through
 * blocking calls. Run posts each functor to m_context, an object living on that thread, and
 * returns once it has finished, so lambdas can capture the caller's locals by reference. Calling
 * Run from the controller's own thread would deadlock.
 */
#include "sim/link/nxhost.h"
#include "sim/devices/nxdevices.h"
#include <QMetaObject>

CNxSimHost::CNxSimHost(const QString& model)
{
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    // An unknown model name falls back to NX40.
    const NxModel* m = g_FindNxModel(model);
    Run([&] {
        m_ctl = new CNxController(m ? *m : *g_FindNxModel(QStringLiteral("NX40")));
        m_srv = new CNxServer(m_ctl);
        g_NxAddStandardDevices(*m_ctl, m_srv, true);
        m_ctl->SetScanService([srv = m_srv] {
            srv->ServeDuringScan();
            return true;
        });
    });
}

CNxSimHost::~CNxSimHost()
{
    // A scan that never ends would keep the thread from ever taking the next call.
    m_ctl->Shutdown();
    // The server goes first because it was built on the controller's pointer. Nulling m_ctl makes
    // Run skip its closing TouchMemory.
    Run([&] {
        delete m_srv;
        delete m_ctl;
        m_srv = nullptr;
        m_ctl = nullptr;
    });
    m_thread.quit();
    m_thread.wait();
    delete m_context;  // its thread has ended
}

void CNxSimHost::Run(const std::function<void()>& fn)
{
    QMetaObject::invokeMethod(
        m_context,
        [this, &fn] {
            // fn may create or delete the controller itself.
            if (m_ctl)
                m_ctl->TouchMemory();
            fn();
            if (m_ctl)
                m_ctl->TouchMemory();
        },
        Qt::BlockingQueuedConnection);
}

quint16 CNxSimHost::StartTcp()
{
    quint16 port = 0;
    Run([&] {
        if (m_srv->ListenTcp(QHostAddress::LocalHost, 0, nullptr))
            port = m_srv->TcpPort();
    });
    return port;
}

QString CNxSimHost::StartPty(int paceBaud)
{
    QString path;
    Run([&] {
        m_srv->SetSerialPacing(paceBaud);
        QString err;
        if (!m_srv->OpenPty(&path, &err))
            path.clear();
    });
    return path;
}
