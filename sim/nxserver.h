#pragma once
// The simulator's ports: TCP (several clients at once) and a pseudo-terminal standing in for
// a serial line. Each connection is a session of the controller.
#include "sim/nxcontroller.h"
#include <QHostAddress>
#include <QObject>
#include <functional>

class QTcpServer;
class CNxConn;

class CNxServer : public QObject {
    Q_OBJECT
public:
    explicit CNxServer(CNxController* controller, QObject* parent = nullptr);
    ~CNxServer() override;

    bool ListenTcp(const QHostAddress& address, quint16 port, QString* error);
    quint16 TcpPort() const;
    QString TcpAddress() const;
    // Opens a pseudo-terminal; its slave path is what a client opens as its serial port.
    bool OpenPty(QString* path, QString* error);
    // Answers on the pty take as long as they would at this baud rate (0: no pacing).
    void SetSerialPacing(int baud) { m_pacingBaud = baud; }
    int SerialPacing() const { return m_pacingBaud; }

    // Sees every byte that crosses a port (session id, direction, bytes).
    using Tap = std::function<void(int session, bool fromClient, const QByteArray& bytes)>;
    void SetWireTap(Tap tap) { m_tap = std::move(tap); }
    const Tap& WireTap() const { return m_tap; }

    CNxController* Controller() const { return m_ctl; }

private:
    void OnNewConnection();

    CNxController* m_ctl;
    QTcpServer* m_tcp = nullptr;
    int m_pacingBaud = 0;
    Tap m_tap;
};

// One connection: decodes requests, answers them, and applies the injected faults.
class CNxConn : public QObject {
    Q_OBJECT
public:
    CNxConn(CNxServer* server, bool serial, QObject* parent);
    ~CNxConn() override;
    void OnBytes(const QByteArray& data);

protected:
    virtual void SendRaw(const QByteArray& bytes) = 0;
    virtual void Drop() = 0;
    // True while so many answers wait unsent that further requests must wait.
    virtual bool Congested() const { return false; }

private:
    void Answer(const tavrin::Frame& resp, std::size_t requestBytes);
    void SendError();
    void OnPartialTimeout();

    CNxServer* m_server;
    NxSession* m_session;
    tavrin::FrameDecoder m_decoder;
    QTimer* m_partial;
    bool m_serial;
};
