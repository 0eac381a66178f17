#pragma once
// nxsim started as a program of its own for the tests of the controller dialogs: an NX20 on a free
// loopback port, the communication library pointed at it, ended by its pid.
#include "sim/tests/nxsimprocess.h"

class CSimProcess : public CNxSimProcess {
public:
    bool Start(const QStringList& extra = {})
    {
        const QStringList lines = CNxSimProcess::Start(
            QStringList{QStringLiteral("--model"), QStringLiteral("NX20"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")} + extra, 1);
        if (lines.isEmpty())
            return false;
        m_port = g_ListeningPort(lines[0]);
        Use();
        return true;
    }
    // Points the communication library at the simulator (again after CCommunicater::Destroy).
    void Use() const { g_PointLinkAtTcp(m_port); }
    void Command(const QByteArray& line) { CommandAndWait(line); }
    void Stop() { Kill(); }

private:
    quint16 m_port = 0;
};
