#pragma once
// The simulator of the link benchmarks, in-process for the whole run: reached over TCP loopback
// or over its pty paced like a serial line (with the controller's turnaround), each opened on
// first use. It counts the bytes that cross its ports.
#include "extlib/tavrin/communicater.h"
#include "sim/link/nxhost.h"
#include <QString>
#include <atomic>

class CBenchSim {
public:
    explicit CBenchSim(const char* model) : m_host(QString::fromLatin1(model))
    {
        m_host.Run([this] {
            m_host.Server().SetWireTap([this](int, bool, const QByteArray& bytes) { m_bytes += bytes.size(); });
        });
    }
    // Bytes both ways since the last call.
    long long TakeBytes() { return m_bytes.exchange(0); }
    CNxSimHost& Host() { return m_host; }

    void UseTcp()
    {
        if (m_port == 0)
            m_port = m_host.StartTcp();
        tagSerialInfo si;
        si.nIPAddr = 0x0100007F;
        si.nTcpPort = m_port;
        CCommunicater::SetInterface(emInterfaceEthernet);
        CCommunicater::SetCommunicatCPPCfg(&si, 0);
    }

    void UsePty(int baud)
    {
        if (m_pty.isEmpty())
            m_pty = m_host.StartPty(baud);
        tagSerialInfo si;
        si.nPort = 9;
        si.nBaudRate = baud;
        CCommunicater::SetSerialDeviceName(9, m_pty);
        CCommunicater::SetInterface(emInterfaceSerial);
        CCommunicater::SetCommunicatCPPCfg(&si, 0);
    }

private:
    CNxSimHost m_host;
    quint16 m_port = 0;
    QString m_pty;
    std::atomic<long long> m_bytes{0};
};
