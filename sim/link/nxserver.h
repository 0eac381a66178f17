#pragma once
// The simulator's ports: TCP (several clients at once) and a pseudo-terminal standing in for
// a serial line. Each connection is a session of the controller. TCP connections are capped
// below the descriptor limit; one more is answered "busy" and closed.
#include "sim/controller/nxcontroller.h"
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <functional>

class QTcpServer;
class QTcpSocket;
class CNxConn;
class CNxModem;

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
    // A modem in front of the controller on the pty opened next (it must outlive the server).
    void SetModem(CNxModem* modem) { m_modem = modem; }
    // Answers on the pty take as long as they would at this baud rate (0: no pacing), plus the
    // controller's turnaround between the end of a request and the start of its answer.
    void SetSerialPacing(int baud, int turnaroundMs = kDefaultTurnaroundMs)
    {
        m_pacingBaud = baud;
        m_turnaroundMs = turnaroundMs;
    }
    int SerialPacing() const { return m_pacingBaud; }
    int SerialTurnaround() const { return m_turnaroundMs; }
    static constexpr int kDefaultTurnaroundMs = 1;

    // Sees every byte that crosses a port (session id, direction, bytes).
    using Tap = std::function<void(int session, bool fromClient, const QByteArray& bytes)>;
    void SetWireTap(Tap tap) { m_tap = std::move(tap); }
    const Tap& WireTap() const { return m_tap; }

    CNxController* Controller() const { return m_ctl; }
    // Serves the ports without the event loop: new connections, waiting requests, unsent
    // answers. The controller calls it while one scan runs long, so the link keeps answering.
    void ServeDuringScan();

    // TCP clients served at once: at most kMaxConnections, fewer when the descriptor limit
    // leaves no room for them.
    static constexpr int kMaxConnections = 64;
    int MaxConnections() const { return m_maxConns; }
    int Connections() const { return m_conns; }

private:
    void OnNewConnection();
    void Refuse(QTcpSocket* socket);

    CNxController* m_ctl;
    QTcpServer* m_tcp = nullptr;
    int m_pacingBaud = 0;
    int m_turnaroundMs = kDefaultTurnaroundMs;
    Tap m_tap;
    CNxModem* m_modem = nullptr;
    int m_maxConns;
    int m_conns = 0;    // TCP connections being served
    int m_refused = 0;  // refused sockets still closing
};

class QCommandLineParser;
// nxsim's options of the link: --tcp, --pty, --pty-baud, --pty-turnaround, --allow-remote.
void g_NxAddLinkOptions(QCommandLineParser& parser);
// Opens the ports the options name (the default TCP port when they name none and defaultTcp),
// saying a "listening ..." line for each; non-zero: the exit code, the reason said.
int g_NxOpenLink(CNxServer& server, const QCommandLineParser& parser, bool defaultTcp, const std::function<void(const QString&)>& say);

// One connection: decodes requests, answers them, and applies the injected faults.
class CNxConn : public QObject {
    Q_OBJECT
public:
    CNxConn(CNxServer* server, bool serial, QObject* parent);
    ~CNxConn() override;
    void OnBytes(const QByteArray& data);
    // Reads what waits on the line and writes what waits for it, without the event loop.
    virtual void Poll() = 0;

protected:
    virtual void SendRaw(const QByteArray& bytes) = 0;
    virtual void Drop() = 0;
    // True while so many answers wait unsent that further requests must wait.
    virtual bool Congested() const { return false; }

private:
    void Answer(const tavrin::Frame& resp, std::size_t requestBytes);
    void SendError();
    void OnPartialTimeout();
    void TimePartialFrame(bool newFrame);

    CNxServer* m_server;
    NxSession* m_session;
    tavrin::FrameDecoder m_decoder;
    QTimer* m_partial;
    QElapsedTimer m_partialSince;  // first byte of the frame still incomplete
    bool m_serial;
};
