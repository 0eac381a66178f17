#include "sim/link/nxserver.h"
#include "extlib/tavrin/link.h"
#include "extlib/tavrin/wirehelpers.h"
#include "sim/devices/modem/nxmodem.h"
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tavrin;

namespace {
// A frame must be complete this long after its first byte, plus the time its claimed length
// takes on the slowest serial line the suite offers.
constexpr int kPartialFrameMs = 500;
constexpr int kSlowestBaud = 9600;
// Descriptors kept free for the program itself (standard streams, listener, pty, signal pipe,
// Qt's own), and refused sockets that may still be closing.
constexpr int kReservedFds = 32;
constexpr int kMaxRefusing = 16;
constexpr int kRefusalLingerMs = 1000;
constexpr int kAcceptRetryMs = 100;
constexpr int kModemTickMs = 50;
// Answers a client has not taken yet, beyond which its further requests wait.
constexpr qint64 kMaxUnsent = 1024 * 1024;
// Answers of a connection that wait for the faults' release.
constexpr std::size_t kMaxHeldAnswers = 256;

int ConnectionsForDescriptors()
{
    struct rlimit rl = {};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return CNxServer::kMaxConnections;
    const long long room = static_cast<long long>(rl.rlim_cur) - kReservedFds - kMaxRefusing;
    return static_cast<int>(std::clamp<long long>(room, 1, CNxServer::kMaxConnections));
}

class CTcpConn : public CNxConn {
public:
    CTcpConn(CNxServer* server, QTcpSocket* socket) : CNxConn(server, false, server), m_socket(socket)
    {
        socket->setParent(this);
        // Requests wait in the socket while answers are unread, so a client that never reads
        // is held back by its own connection instead of growing the controller's memory.
        socket->setReadBufferSize(kReadChunk);
        connect(socket, &QTcpSocket::readyRead, this, &CTcpConn::Pump);
        connect(socket, &QTcpSocket::bytesWritten, this, &CTcpConn::Pump);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        // A client that sends no whole request for the idle time-out gives its place up.
        m_idle = new QTimer(this);
        m_idle->setSingleShot(true);
        connect(m_idle, &QTimer::timeout, this, [this] {
            Server()->Say(QStringLiteral("link client %1 closed: idle for %2 s").arg(m_peer).arg(Server()->IdleTimeoutMs() / 1000));
            Drop();
        });
        m_idle->start(IdleInterval());
        m_peer = QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
    }

    void Evict() override
    {
        m_idle->stop();
        m_socket->disconnect(this);
        m_socket->setParent(Server());
        QTcpSocket* s = std::exchange(m_socket, nullptr);
        RefuseSocket(s);
        deleteLater();
    }

    void Poll() override
    {
        if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        m_socket->flush();
        // Emits readyRead (and so Pump) when bytes came; a closed peer ends the connection.
        if (m_socket->bytesAvailable() == 0)
            m_socket->waitForReadyRead(0);
        else
            Pump();
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->flush();
    }

protected:
    void SendRaw(const QByteArray& bytes) override
    {
        if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->write(bytes);
    }
    void Drop() override
    {
        if (m_socket)
            m_socket->abort();
        deleteLater();
    }

private:
    static constexpr qint64 kReadChunk = 64 * 1024;

    int IdleInterval() const { return int(std::min<qint64>(Server()->IdleTimeoutMs(), std::numeric_limits<int>::max())); }
    bool Congested() const override { return m_socket && m_socket->bytesToWrite() >= kMaxUnsent; }
    void Pump()
    {
        OnBytes(QByteArray());  // requests decoded before the answers piled up
        while (m_socket && !Congested() && m_socket->bytesAvailable() > 0 && m_socket->state() == QAbstractSocket::ConnectedState)
            OnBytes(m_socket->read(kReadChunk));
    }
    // Only a whole request shows the client at work: a byte now and then (a frame that never
    // completes runs out of its own time) does not keep an idle session open.
    void RequestCame() override { m_idle->start(IdleInterval()); }

    QTcpSocket* m_socket;
    QTimer* m_idle;
    QString m_peer;
};

class CPtyConn : public CNxConn {
public:
    CPtyConn(CNxServer* server, int master, int slaveKeep, CNxModem* modem)
        : CNxConn(server, true, server), m_master(master), m_slaveKeep(slaveKeep), m_modem(modem)
    {
        m_read = new QSocketNotifier(master, QSocketNotifier::Read, this);
        connect(m_read, &QSocketNotifier::activated, this, [this] { ReadSome(); });
        m_write = new QSocketNotifier(master, QSocketNotifier::Write, this);
        m_write->setEnabled(false);
        connect(m_write, &QSocketNotifier::activated, this, [this] { Flush(); });
        if (m_modem) {
            m_clock.start();
            m_modem->Attach([this](const QByteArray& b) { Queue(b); }, [this](const QByteArray& b) { OnBytes(b); });
            // The escape ends by silence: a clock finds it.
            auto* tick = new QTimer(this);
            connect(tick, &QTimer::timeout, this, [this] { m_modem->Tick(m_clock.elapsed()); });
            tick->start(kModemTickMs);
        }
    }
    ~CPtyConn() override
    {
        if (m_modem)
            m_modem->Attach({}, {});
        ::close(m_master);
        ::close(m_slaveKeep);
    }
    void Poll() override
    {
        Flush();
        if (m_read->isEnabled())
            ReadSome();
    }

protected:
    void SendRaw(const QByteArray& bytes) override
    {
        // Behind a modem the controller is heard only while a call is connected.
        if (!m_modem || m_modem->Online())
            Queue(bytes);
    }
    // A serial line cannot be dropped by the controller: it goes silent instead.
    void Drop() override {}
    // A client that does not read its answers: its requests stay in the line until it does.
    bool Congested() const override { return m_out.size() >= kMaxUnsent; }

private:
    void ReadSome()
    {
        char buf[4096];
        while (!Congested()) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) {
                const QByteArray in(buf, static_cast<qsizetype>(n));
                if (m_modem)
                    m_modem->FromLine(in, m_clock.elapsed());
                else
                    OnBytes(in);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break;  // EAGAIN, or EIO while no client has the line open
        }
        // While answers pile up, the line is not read (a notifier left on would fire at once).
        m_read->setEnabled(!Congested());
    }
    void Queue(const QByteArray& bytes)
    {
        m_out += bytes;
        Flush();
    }
    void Flush()
    {
        while (!m_out.isEmpty()) {
            const ssize_t n = ::write(m_master, m_out.constData(), static_cast<size_t>(m_out.size()));
            if (n > 0) {
                m_out.remove(0, static_cast<qsizetype>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        m_write->setEnabled(!m_out.isEmpty());
        if (!Congested() && !m_read->isEnabled()) {
            m_read->setEnabled(true);
            OnBytes(QByteArray());  // requests held back while the answers waited
            ReadSome();
        }
    }

    int m_master;
    int m_slaveKeep;
    CNxModem* m_modem;
    QElapsedTimer m_clock;
    QSocketNotifier* m_read;
    QSocketNotifier* m_write;
    QByteArray m_out;
};
}

CNxServer::CNxServer(CNxController* controller, QObject* parent)
    : QObject(parent), m_ctl(controller), m_maxConns(ConnectionsForDescriptors())
{
}

CNxServer::~CNxServer()
{
    // Connections end their sessions in the controller: they go before the server does.
    qDeleteAll(findChildren<CNxConn*>(Qt::FindDirectChildrenOnly));
}

bool CNxServer::ListenTcp(const QHostAddress& address, quint16 port, QString* error)
{
    if (!m_tcp) {
        m_tcp = new QTcpServer(this);
        connect(m_tcp, &QTcpServer::newConnection, this, &CNxServer::OnNewConnection);
        // Out of descriptors all the same: the listener pauses; try again shortly instead of
        // leaving new clients waiting for ever.
        connect(m_tcp, &QTcpServer::acceptError, this,
                [this] { QTimer::singleShot(kAcceptRetryMs, m_tcp, [this] { m_tcp->resumeAccepting(); }); });
    }
    if (!m_tcp->listen(address, port)) {
        if (error)
            *error = m_tcp->errorString();
        return false;
    }
    return true;
}

void CNxServer::ServeDuringScan()
{
    if (m_tcp && m_tcp->isListening())
        m_tcp->waitForNewConnection(0);
    for (CNxConn* c : findChildren<CNxConn*>(Qt::FindDirectChildrenOnly))
        c->Poll();
}

quint16 CNxServer::TcpPort() const
{
    return m_tcp ? m_tcp->serverPort() : 0;
}

QString CNxServer::TcpAddress() const
{
    return m_tcp ? m_tcp->serverAddress().toString() : QString();
}

void CNxServer::OnNewConnection()
{
    while (QTcpSocket* s = m_tcp->nextPendingConnection()) {
        if (int(m_conns.size()) >= m_maxConns && !EvictIdle()) {
            Refuse(s);
            continue;
        }
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* conn = new CTcpConn(this, s);
        m_conns.push_back(conn);
        connect(conn, &QObject::destroyed, this, [this, conn] { std::erase(m_conns, conn); });
    }
}

bool CNxServer::EvictIdle()
{
    const auto idle = std::find_if(m_conns.begin(), m_conns.end(), [](const CNxConn* c) { return !c->Engaged(); });
    if (idle == m_conns.end())
        return false;
    CNxConn* conn = *idle;
    m_conns.erase(idle);
    conn->Evict();
    return true;
}

qint64 CNxServer::AnswerDelayMs(bool serial, qint64 injectedMs, qint64 requestBytes, qint64 answerBytes) const
{
    qint64 delay = std::max<qint64>(injectedMs, 0);
    if (serial && m_pacingBaud > 0) {
        const qint64 bits = (requestBytes + answerBytes) * 10 * 1000;
        delay += (bits + m_pacingBaud - 1) / m_pacingBaud + m_turnaroundMs;
    }
    return delay;
}

// One answer "busy" (command 0xFFFF, status 14) and the connection closes.
void CNxServer::Refuse(QTcpSocket* s)
{
    if (m_refused >= kMaxRefusing) {
        s->abort();
        s->deleteLater();
        return;
    }
    ++m_refused;
    connect(s, &QObject::destroyed, this, [this] { --m_refused; });
    connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
    Frame f;
    f.flags = kFlagResponse;
    f.cmd = kCmdFrameError;
    f.status = kResBusy;
    s->write(ToQByteArray(EncodeFrame(f)));
    s->disconnectFromHost();
    // A client that never reads must not keep the descriptor.
    QTimer::singleShot(kRefusalLingerMs, s, [s] {
        s->abort();
        s->deleteLater();
    });
}

bool CNxServer::OpenPty(QString* path, QString* error)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[256] = {};
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        if (master >= 0)
            ::close(master);
        if (error)
            *error = QStringLiteral("cannot open a pseudo-terminal");
        return false;
    }
    // Holding the slave open keeps the line up between clients; raw mode stops echoes.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0 || !g_SetTerminalFraming(slave, 115200, 8, 1, 0)) {
        ::close(master);
        if (slave >= 0)
            ::close(slave);
        if (error)
            *error = QStringLiteral("cannot set up the pseudo-terminal");
        return false;
    }
    new CPtyConn(this, master, slave, m_modem);
    *path = QString::fromLocal8Bit(name);
    return true;
}

// ---------------------------------------------------------------------------------------------

CNxConn::CNxConn(CNxServer* server, bool serial, QObject* parent)
    : QObject(parent), m_server(server), m_session(server->Controller()->NewSession()), m_serial(serial)
{
    m_partial = new QTimer(this);
    m_partial->setSingleShot(true);
    connect(m_partial, &QTimer::timeout, this, &CNxConn::OnPartialTimeout);
}

CNxConn::~CNxConn()
{
    m_server->Controller()->EndSession(m_session);
}

void CNxConn::OnBytes(const QByteArray& data)
{
    if (m_server->WireTap() && !data.isEmpty())
        m_server->WireTap()(m_session->id, true, data);
    m_decoder.Feed(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()));
    bool errorSent = false;
    bool progressed = false;
    while (!Congested()) {
        Frame f;
        FrameError e;
        const auto r = m_decoder.Next(f, e);
        if (r == FrameDecoder::Result::NeedMore)
            break;
        progressed = true;
        if (r == FrameDecoder::Result::GotError) {
            if (!errorSent)
                SendError();  // one error answer per burst of damaged bytes
            errorSent = true;
            continue;
        }
        if (f.flags & kFlagResponse)
            continue;  // a client does not send answers
        m_engaged = true;
        RequestCame();
        const std::size_t reqBytes = kHeaderSize + f.payload.size() + kCrcSize;
        int block = -1;
        if (f.cmd == kCmdXferBlock || f.cmd == kCmdUploadBlock) {
            PayloadReader rd(f.payload);
            const std::uint32_t index = rd.U32();
            block = rd.Ok() && index <= 0x7FFFFFFF ? static_cast<int>(index) : -1;
        }
        Answer(m_server->Controller()->Handle(*m_session, f), reqBytes, block);
    }
    // Requests held back by unread answers are not incomplete frames.
    if (m_decoder.Buffered() > 0 && !Congested())
        TimePartialFrame(progressed || !m_partial->isActive());
    else
        m_partial->stop();
}

// The time of a frame counts from its first byte: further bytes do not restart it, or a
// byte now and then would keep a frame (and its buffer) open for ever.
void CNxConn::TimePartialFrame(bool newFrame)
{
    if (newFrame)
        m_partialSince.start();
    const qint64 allowed = kPartialFrameMs + static_cast<qint64>(m_decoder.PendingFrameSize()) * 10 * 1000 / kSlowestBaud;
    m_partial->start(static_cast<int>(std::max<qint64>(allowed - m_partialSince.elapsed(), 0)));
}

void CNxConn::OnPartialTimeout()
{
    // A frame that never completes: drop it and say so.
    m_decoder.Reset();
    SendError();
}

void CNxConn::SendHeld()
{
    if (m_server->Controller()->faults.holding.load())
        return;
    m_release->stop();
    for (const auto& send : std::exchange(m_held, {}))
        send();
}

void CNxConn::SendError()
{
    Frame f;
    f.flags = kFlagResponse;
    f.cmd = kCmdFrameError;
    f.status = kResBadFrame;
    Answer(f, 0);
}

void CNxConn::Answer(const Frame& resp, std::size_t requestBytes, int block)
{
    NxFaults& fl = m_server->Controller()->faults;
    auto take = [](std::atomic<int>& a) {
        int v = a.load();
        while (v > 0 && !a.compare_exchange_weak(v, v - 1)) {
        }
        return v > 0;
    };
    if (fl.linkDown.load() || take(fl.dropNext)) {
        Drop();
        return;
    }
    if (take(fl.silenceNext))
        return;
    Bytes b = EncodeFrame(resp);
    QByteArray out = ToQByteArray(b);
    int aimed = resp.cmd;
    if (take(fl.corruptNext) || fl.corruptCmd.compare_exchange_strong(aimed, -1)) {
        out[out.size() - 1] = static_cast<char>(out[out.size() - 1] ^ 0x5A);  // the CRC no longer fits
    } else if (take(fl.truncateNext)) {
        out.truncate(out.size() / 2);
    } else if (take(fl.garbageNext)) {
        out = QByteArray(40, Qt::Uninitialized);
        for (char& c : out)
            c = static_cast<char>(0x20 + QRandomGenerator::global()->bounded(0x20));  // never a frame start
    } else if (take(fl.oversizeNext)) {
        out[10] = out[11] = out[12] = static_cast<char>(0xFF);
        out[13] = 0x7F;
    }
    const qint64 delay = m_server->AnswerDelayMs(m_serial, fl.delayMs.load(), qint64(requestBytes), out.size());
    auto send = [this, out] {
        if (m_server->WireTap())
            m_server->WireTap()(m_session->id, false, out);
        SendRaw(out);
    };
    // Once one answer is held every answer waits, those of a connection in their order; a
    // client that keeps asking meanwhile loses the answers beyond the cap, as in silence.
    if (fl.TakeHold(block) || fl.holding.load() || !m_held.empty()) {
        if (m_held.size() < kMaxHeldAnswers)
            m_held.push_back(send);
        if (!m_release) {
            m_release = new QTimer(this);
            m_release->setInterval(5);
            connect(m_release, &QTimer::timeout, this, &CNxConn::SendHeld);
        }
        m_release->start();
        return;
    }
    if (delay > 0)
        QTimer::singleShot(std::chrono::milliseconds(delay), this, send);
    else
        send();
}
