// The link's ports as nxsim's options name them.
#include "sim/controller/nxnumbers.h"
#include "sim/controller/nxcontroller.h"
#include "sim/link/nxserver.h"
#include <QCommandLineParser>

// Call this before the command line is parsed. The limits in the help texts come from the same
// constants that g_NxOpenLink checks against, so the two stay in step.
void g_NxAddLinkOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("tcp"), QStringLiteral("Listen on address:port (port 0: any free port)."), QStringLiteral("address:port")});
    p.addOption({QStringLiteral("pty"), QStringLiteral("Open a pseudo-terminal as serial line.")});
    p.addOption({QStringLiteral("pty-baud"),
                 QStringLiteral("Answer on the pty as slowly as this baud rate (0: at once, else %1 to %2).")
                     .arg(CNxServer::kMinPacingBaud)
                     .arg(CNxServer::kMaxPacingBaud),
                 QStringLiteral("baud"), QStringLiteral("0")});
    p.addOption({QStringLiteral("pty-turnaround"),
                 QStringLiteral("With --pty-baud: the time between a request and its answer (0 to %1).").arg(CNxServer::kMaxTurnaroundMs),
                 QStringLiteral("ms"), QString::number(CNxServer::kDefaultTurnaroundMs)});
    p.addOption({QStringLiteral("link-idle-timeout"),
                 QStringLiteral("Close a link connection that sends no whole request for this many seconds (1 to %1, default %2).")
                     .arg(CNxServer::kMaxIdleSeconds)
                     .arg(CNxServer::kDefaultIdleSeconds),
                 QStringLiteral("seconds"), QString::number(CNxServer::kDefaultIdleSeconds)});
    p.addOption({QStringLiteral("allow-remote"), QStringLiteral("Allow listening on addresses other than loopback.")});
    p.addOption({QStringLiteral("link-version"),
                 QStringLiteral("Answer as a controller of this link version (1 to %1, default %1).").arg(tavrin::kLinkVersion),
                 QStringLiteral("n"), QString::number(tavrin::kLinkVersion)});
}

// Returns 0 once the requested ports are open, 2 for a bad option value or a refused address, and
// 1 when a port cannot be opened. Link version, pacing and idle timeout are set before any port
// opens, so the first connection already meets them.
int g_NxOpenLink(CNxServer& server, const QCommandLineParser& p, bool defaultTcp, const std::function<void(const QString&)>& say)
{
    const std::optional<qint64> baud = g_NxNumberOption(p, QStringLiteral("pty-baud"), 0, CNxServer::kMaxPacingBaud, QStringLiteral("baud"), say);
    if (!baud)
        return 2;
    // The range check above has to admit 0, which means no pacing, and so also lets through rates
    // between 1 and the minimum; those are turned away here.
    if (*baud != 0 && *baud < CNxServer::kMinPacingBaud) {
        say(QStringLiteral("bad --pty-baud value %1 (0, or %2)")
                .arg(*baud)
                .arg(g_NxRangeText(CNxServer::kMinPacingBaud, CNxServer::kMaxPacingBaud, QStringLiteral("baud"))));
        return 2;
    }
    const std::optional<qint64> turnaround =
        g_NxNumberOption(p, QStringLiteral("pty-turnaround"), 0, CNxServer::kMaxTurnaroundMs, QStringLiteral("ms"), say);
    const std::optional<qint64> idle =
        g_NxNumberOption(p, QStringLiteral("link-idle-timeout"), 1, CNxServer::kMaxIdleSeconds, QStringLiteral("s"), say);
    const std::optional<qint64> version = g_NxNumberOption(p, QStringLiteral("link-version"), 1, tavrin::kLinkVersion, QString(), say);
    // Tested only after all three options were read, so one bad value does not keep the others
    // from being checked.
    if (!turnaround || !idle || !version)
        return 2;
    server.Controller()->SetLinkVersion(static_cast<std::uint16_t>(*version));
    server.SetSerialPacing(*baud, *turnaround);
    // A paced line has a rate, which the controller tells the link test.
    server.Controller()->SetLineBaud(static_cast<std::uint32_t>(*baud));
    // The option counts seconds, the server milliseconds: 30 becomes 30000.
    server.SetIdleTimeout(*idle * 1000);
    const bool wantPty = p.isSet(QStringLiteral("pty"));
    QString tcp = p.value(QStringLiteral("tcp"));
    // The default address applies only when neither port option is given; --pty alone opens no TCP
    // port.
    if (tcp.isEmpty() && !wantPty && defaultTcp)
        tcp = QStringLiteral("127.0.0.1:9016");
    if (!tcp.isEmpty()) {
        // Splitting at the last colon keeps an IPv6 address whole: "::1:9016" gives "::1" and
        // 9016.
        const int colon = tcp.lastIndexOf(QLatin1Char(':'));
        bool portOk = false;
        // A missing or leading colon leaves the address empty and therefore null. QHostAddress
        // takes numeric addresses only, so a host name is rejected as well.
        const QHostAddress addr(colon > 0 ? tcp.left(colon) : QString());
        const uint port = tcp.mid(colon + 1).toUInt(&portOk);
        // toUInt accepts 70000, which the cast to quint16 below would turn into 4464, hence the
        // explicit upper bound.
        if (colon <= 0 || addr.isNull() || !portOk || port > 65535) {
            say(QStringLiteral("bad --tcp value %1").arg(tcp));
            return 2;
        }
        if (!addr.isLoopback() && !p.isSet(QStringLiteral("allow-remote"))) {
            say(QStringLiteral("refusing to listen on %1 without --allow-remote").arg(addr.toString()));
            return 2;
        }
        QString err;
        if (!server.ListenTcp(addr, static_cast<quint16>(port), &err)) {
            say(QStringLiteral("cannot listen on %1: %2").arg(tcp, err));
            return 1;
        }
        // Address and port are read back from the server, so a request for port 0 reports the port
        // really taken.
        say(QStringLiteral("listening tcp %1:%2").arg(server.TcpAddress()).arg(server.TcpPort()));
    }
    if (wantPty) {
        QString path, err;
        if (!server.OpenPty(&path, &err)) {
            say(err);
            return 1;
        }
        say(QStringLiteral("listening pty %1").arg(path));
    }
    return 0;
}
