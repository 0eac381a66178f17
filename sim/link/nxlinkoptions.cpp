// The link's ports as nxsim's options name them.
#include "sim/link/nxserver.h"
#include <QCommandLineParser>
#include <algorithm>

void g_NxAddLinkOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("tcp"), QStringLiteral("Listen on address:port (port 0: any free port)."), QStringLiteral("address:port")});
    p.addOption({QStringLiteral("pty"), QStringLiteral("Open a pseudo-terminal as serial line.")});
    p.addOption({QStringLiteral("pty-baud"), QStringLiteral("Answer on the pty as slowly as this baud rate."), QStringLiteral("baud"), QStringLiteral("0")});
    p.addOption({QStringLiteral("pty-turnaround"), QStringLiteral("With --pty-baud: the time between a request and its answer."),
                 QStringLiteral("ms"), QString::number(CNxServer::kDefaultTurnaroundMs)});
    p.addOption({QStringLiteral("allow-remote"), QStringLiteral("Allow listening on addresses other than loopback.")});
}

int g_NxOpenLink(CNxServer& server, const QCommandLineParser& p, bool defaultTcp, const std::function<void(const QString&)>& say)
{
    server.SetSerialPacing(p.value(QStringLiteral("pty-baud")).toInt(), std::max(0, p.value(QStringLiteral("pty-turnaround")).toInt()));
    const bool wantPty = p.isSet(QStringLiteral("pty"));
    QString tcp = p.value(QStringLiteral("tcp"));
    if (tcp.isEmpty() && !wantPty && defaultTcp)
        tcp = QStringLiteral("127.0.0.1:9016");
    if (!tcp.isEmpty()) {
        const int colon = tcp.lastIndexOf(QLatin1Char(':'));
        bool portOk = false;
        const QHostAddress addr(colon > 0 ? tcp.left(colon) : QString());
        const uint port = tcp.mid(colon + 1).toUInt(&portOk);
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
