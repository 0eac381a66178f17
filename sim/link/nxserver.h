#pragma once
// The simulator's ports: TCP (several clients at once) and a pseudo-terminal standing in for
// a serial line. Each connection is a session of the controller. TCP connections are capped
// below the descriptor limit. At the cap a newcomer takes the place of the oldest connection
// that never sent a whole request (which is answered "busy" and closed); when every place is
// held by a working session, the newcomer is. A TCP connection that sends no whole request for
// the idle time-out is closed (bytes of a frame that never completes do not count).
#include "sim/controller/nxcontroller.h"
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <functional>
#include <vector>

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
    // controller's turnaround between the end of a request and the start of its answer. The
    // options are checked against these ranges when they are read.
    void SetSerialPacing(qint64 baud, qint64 turnaroundMs = kDefaultTurnaroundMs)
    {
        m_pacingBaud = baud;
        m_turnaroundMs = turnaroundMs;
    }
    qint64 SerialPacing() const { return m_pacingBaud; }
    qint64 SerialTurnaround() const { return m_turnaroundMs; }
    static constexpr qint64 kDefaultTurnaroundMs = 1;
    static constexpr qint64 kMinPacingBaud = 300;
    static constexpr qint64 kMaxPacingBaud = 4000000;
    static constexpr qint64 kMaxTurnaroundMs = 60000;
    // How long one answer is held back: the injected delay, and on a paced pty the line time of
    // the request and the answer (ten bits a byte, rounded up) with the turnaround. 64-bit
    // throughout; within the ranges above it stays far below a day.
    qint64 AnswerDelayMs(bool serial, qint64 injectedMs, qint64 requestBytes, qint64 answerBytes) const;

    // A TCP connection that sends no whole request for this long is closed (the session ends).
    void SetIdleTimeout(qint64 ms) { m_idleMs = ms; }
    qint64 IdleTimeoutMs() const { return m_idleMs; }
    static constexpr qint64 kDefaultIdleSeconds = 300;
    static constexpr qint64 kMaxIdleSeconds = 86400;
    // Lines about the connections (one closed for being idle), said as nxsim says its lines.
    void SetSay(std::function<void(const QString&)> say) { m_say = std::move(say); }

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
    int Connections() const { return int(m_conns.size()); }

    void Say(const QString& line) const
    {
        if (m_say)
            m_say(line);
    }

private:
    friend class CNxConn;
    void OnNewConnection();
    void Refuse(QTcpSocket* socket);
    // Makes room for a newcomer at the cap: the oldest connection that never sent a whole
    // request goes. False when every place is held by a working session.
    bool EvictIdle();

    CNxController* m_ctl;
    QTcpServer* m_tcp = nullptr;
    qint64 m_pacingBaud = 0;
    qint64 m_turnaroundMs = kDefaultTurnaroundMs;
    qint64 m_idleMs = kDefaultIdleSeconds * 1000;
    Tap m_tap;
    std::function<void(const QString&)> m_say;
    CNxModem* m_modem = nullptr;
    int m_maxConns;
    std::vector<CNxConn*> m_conns;  // TCP connections being served, oldest first
    int m_refused = 0;  // refused sockets still closing
};

class QCommandLineParser;
// nxsim's options of the link: --tcp, --pty, --pty-baud, --pty-turnaround, --link-idle-timeout,
// --allow-remote.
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
    // Whether a whole request came (and so the session works): such a connection keeps its
    // place when the cap is reached.
    bool Engaged() const { return m_engaged; }
    // Gives the place up for a newcomer: the client is answered "busy" and the connection ends.
    virtual void Evict() {}

protected:
    // The server's "busy" and close, for a socket this connection gives up.
    void RefuseSocket(QTcpSocket* socket) { m_server->Refuse(socket); }
    CNxServer* Server() const { return m_server; }
    virtual void SendRaw(const QByteArray& bytes) = 0;
    virtual void Drop() = 0;
    // True while so many answers wait unsent that further requests must wait.
    virtual bool Congested() const { return false; }
    // A whole request came (before it is answered).
    virtual void RequestCame() {}

private:
    void Answer(const tavrin::Frame& resp, std::size_t requestBytes, int block = -1);
    // Sends what waited for the faults' release, once it came.
    void SendHeld();
    void SendError();
    void OnPartialTimeout();
    void TimePartialFrame(bool newFrame);

    CNxServer* m_server;
    NxSession* m_session;
    tavrin::FrameDecoder m_decoder;
    QTimer* m_partial;
    QElapsedTimer m_partialSince;  // first byte of the frame still incomplete
    bool m_serial;
    bool m_engaged = false;
    // Answers held by the faults, in order, and the timer that looks for their release.
    std::vector<std::function<void()>> m_held;
    QTimer* m_release = nullptr;
};
