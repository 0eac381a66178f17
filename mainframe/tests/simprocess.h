#pragma once
// nxsim started as a program of its own for the tests of the controller dialogs: it listens on a
// free loopback port, the communication library is pointed at it, and it ends by its pid.
#include "extlib/tavrin/communicater.h"
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

// nxsim as a program of its own, on a free loopback port; ended by its pid.
class CSimProcess {
public:
    ~CSimProcess() { Stop(); }
    bool Start(const QStringList& extra = {})
    {
        m_proc.setProgram(QStringLiteral(QUILLET_BIN_DIR "/nxsim"));
        m_proc.setArguments(QStringList{QStringLiteral("--model"), QStringLiteral("NX20"), QStringLiteral("--tcp"),
                                        QStringLiteral("127.0.0.1:0")} + extra);
        m_proc.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_proc.start();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && m_proc.state() != QProcess::NotRunning) {
            if (!m_proc.canReadLine())
                m_proc.waitForReadyRead(200);
            while (m_proc.canReadLine()) {
                const QString line = QString::fromLocal8Bit(m_proc.readLine()).trimmed();
                if (line.startsWith(QLatin1String("listening tcp "))) {
                    m_port = line.section(u':', -1).toUShort();
                    Use();
                    return true;
                }
            }
        }
        return false;
    }
    // Points the communication library at the simulator (again after CCommunicater::Destroy).
    void Use() const
    {
        tagSerialInfo si;
        si.nIPAddr = 0x0100007F;
        si.nTcpPort = m_port;
        CCommunicater::SetInterface(emInterfaceEthernet);
        CCommunicater::SetCommunicatCPPCfg(&si, 0);
        CCommunicater::SetResponseTimeout(1500);
    }
    void Command(const QByteArray& line)
    {
        m_proc.write(line + '\n');
        m_proc.waitForBytesWritten(2000);
        QThread::msleep(150);  // read by the simulator's event loop
    }
    void Stop()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_proc.processId()), SIGKILL);
            m_proc.waitForFinished(5000);
        }
    }

private:
    QProcess m_proc;
    quint16 m_port = 0;
};
