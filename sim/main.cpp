// nxsim: a controller of the NX family in software, the peer of the communication library.
//   nxsim --model NX20 --tcp 127.0.0.1:0      prints "listening tcp 127.0.0.1:<port>"
//   nxsim --pty                               prints "listening pty <path>"
//   nxsim --pty --modem                       the same behind a modem (AT commands; "modem
//         no-dialtone|dialtone|refuse <cmd>|accept|drop|log|state" on standard input)
//   nxsim --modbus-tcp 127.0.0.1:0 --com1-pty --com2-pty   the Modbus ports (docs/modbus.md)
//   nxsim --qel-modbus 1:4,2:8 --quon 0:4 --qel-nn 1:4   temperature modules (sim/devices/qel/nxqelmodules.h)
//   nxsim --gprs-terminal                     prints "listening gprs <path>" (a GPRS data terminal;
//         "gprs fail-packet <n>|delay <ms>|image|requests|lock" on standard input)
//   nxsim --model NX20 --load <folder> --run --scans N [--sim-time] [--set X0=1,D10=5]
//         [--max-scan MS] --print Y0,D0,T0,Z0   runs a program without a link (exit 3 on a run error)
// Commands on standard input (for tests and by hand): "switch on|off", "fault drop|silence|
// corrupt|truncate|garbage|oversize [n]", "fault delay <ms>", "fault clear",
// "error <code> [step]" (a fault), "card insert|remove", "inverter fault <code>",
// "inverter state <bits>", "inverter on|off", "link down|up" (every request closes its
// connection while down), "axis line <a> <b> <x0> <y0> <x1> <y1> <ms>", "axis circle <a> <b>
// <cx> <cy> <r> <ms>" (two axes moved together; a circle repeats every ms), "axis stop",
// "module <slot> channel <n> <value>", "module <slot> error <state>", "module list" (the
// expansion modules of the downloaded system block, sim/devices/expansion/nxexpansion.h), "ethernet" (the
// downloaded Ethernet settings), "quit".
#include "extlib/gorlen/ucodecrypt.h"
#include "platform/core/fileio.h"
#include "sim/exec/nxdescription.h"
#include "sim/memory/nxelemtext.h"
#include "sim/devices/gprs/nxgprsterminal.h"
#include "sim/devices/modbus/nxmodbus.h"
#include "sim/devices/modem/nxmodem.h"
#include "sim/devices/qel/nxqelmodules.h"
#include "sim/link/nxserver.h"
#include <QCommandLineParser>
#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <vector>
#include <cstdio>
#include <unistd.h>

namespace {
// A batch scan longer than this ends with run error 109 (--max-scan).
constexpr int kDefaultMaxScanMs = 10000;

volatile std::sig_atomic_t g_terminate = 0;

void Say(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

void HandleCommand(CNxController& ctl, const QString& line)
{
    const QStringList w = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty())
        return;
    const int n = w.size() > 2 ? w[2].toInt() : 1;
    if (w[0] == QLatin1String("quit")) {
        ctl.Shutdown();
        QCoreApplication::quit();
    } else if (w[0] == QLatin1String("sync")) {
        // Answered once every earlier line was handled: lets a driving program wait for them.
        Say(line.simplified());
    } else if (w[0] == QLatin1String("switch") && w.size() == 2) {
        ctl.SetRunSwitch(w[1] == QLatin1String("on"));
    } else if (w[0] == QLatin1String("error") && w.size() >= 2) {
        bool codeOk = false, stepOk = true;
        const uint code = w[1].toUInt(&codeOk);
        const int step = w.size() > 2 ? w[2].toInt(&stepOk) : -1;
        // Codes are 16-bit: 65536 is no code, not 0.
        if (!codeOk || code > 0xFFFF || !stepOk || w.size() > 3)
            Say(QStringLiteral("bad error command: %1").arg(line.trimmed()));
        else
            ctl.AddFault(static_cast<std::uint16_t>(code), step);
    } else if (w[0] == QLatin1String("ethernet") && w.size() == 1) {
        // The Ethernet settings of the downloaded system block, as the controller would take them.
        const QString text = ctl.EthernetText();
        Say(QStringLiteral("ethernet ") + (text.isEmpty() ? QStringLiteral("none") : text));
    } else if (w[0] == QLatin1String("card") && w.size() == 2) {
        ctl.SetCardPresent(w[1] == QLatin1String("insert"));
    } else if (w[0] == QLatin1String("inverter") && w.size() >= 2) {
        bool ok = true;
        const uint value = w.size() > 2 ? w[2].toUInt(&ok, 0) : 0;
        if (w[1] == QLatin1String("fault") && ok && value <= 0xFFFF)
            ctl.Inverter().RaiseFault(static_cast<std::uint16_t>(value));
        else if (w[1] == QLatin1String("state") && ok && value <= 0xFFFF)
            ctl.Inverter().SetRunState(static_cast<std::uint16_t>(value));
        else if (w[1] == QLatin1String("on") || w[1] == QLatin1String("off"))
            ctl.Inverter().SetAttached(w[1] == QLatin1String("on"));
        else
            Say(QStringLiteral("unknown command: %1").arg(line.trimmed()));
    } else if (w[0] == QLatin1String("link") && w.size() == 2 && (w[1] == QLatin1String("down") || w[1] == QLatin1String("up"))) {
        ctl.faults.linkDown = w[1] == QLatin1String("down");
    } else if (w[0] == QLatin1String("axis") && w.size() >= 2) {
        std::vector<double> v;
        bool ok = true;
        for (qsizetype i = 2; i < w.size() && ok; ++i)
            v.push_back(w[i].toDouble(&ok));
        const auto axis = [&](std::size_t i) { return v[i] >= 0 && v[i] < CNxAxes::kAxisCount ? static_cast<int>(v[i]) : -1; };
        bool done = false;
        if (w[1] == QLatin1String("stop") && v.empty()) {
            ctl.Axes().Stop();
            done = true;
        } else if (w[1] == QLatin1String("line") && ok && v.size() == 7) {
            done = ctl.Axes().DriveLine(axis(0), axis(1), v[2], v[3], v[4], v[5], v[6]);
        } else if (w[1] == QLatin1String("circle") && ok && v.size() == 6) {
            done = ctl.Axes().DriveCircle(axis(0), axis(1), v[2], v[3], v[4], v[5]);
        }
        if (!done)
            Say(QStringLiteral("bad axis command: %1").arg(line.trimmed()));
    } else if (w[0] == QLatin1String("fault") && w.size() >= 2) {
        NxFaults& f = ctl.faults;
        const QString k = w[1];
        if (k == QLatin1String("drop")) f.dropNext = n;
        else if (k == QLatin1String("silence")) f.silenceNext = n;
        else if (k == QLatin1String("corrupt")) f.corruptNext = n;
        else if (k == QLatin1String("truncate")) f.truncateNext = n;
        else if (k == QLatin1String("garbage")) f.garbageNext = n;
        else if (k == QLatin1String("oversize")) f.oversizeNext = n;
        else if (k == QLatin1String("delay")) f.delayMs = w.size() > 2 ? w[2].toInt() : 0;
        else if (k == QLatin1String("clear")) f.Clear();
        else Say(QStringLiteral("unknown fault %1").arg(k));
        return;
    } else {
        Say(QStringLiteral("unknown command: %1").arg(line.trimmed()));
        return;
    }
}

// Runs the program of a folder of download files for a number of scans and prints elements.
int RunBatch(const NxModel& model, const QCommandLineParser& p)
{
    const QDir dir(p.value(QStringLiteral("load")));
    std::map<QString, QByteArray> files;
    for (const char* name : {"PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.GVT", "PLCAPP.SSC", "PLCAPP.DB"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (!QFileInfo(path).isFile())
            continue;
        QByteArray bytes, plain;
        // The release folder keeps the code and the data block masked.
        if (!g_ReadWholeFile(path, bytes, 16 * 1024 * 1024) || !CUCodeCrypt::Decrypt(bytes, plain)) {
            Say(QStringLiteral("cannot read %1").arg(path));
            return 2;
        }
        files[QString::fromLatin1(name)] = plain;
    }
    if (!files.count(QStringLiteral("PLCAPP.UCD"))) {
        Say(QStringLiteral("no PLCAPP.UCD in %1").arg(dir.path()));
        return 2;
    }
    bool countOk = false;
    const int scans = p.value(QStringLiteral("scans")).toInt(&countOk);
    if (!countOk || scans < 0) {
        Say(QStringLiteral("bad --scans value %1").arg(p.value(QStringLiteral("scans"))));
        return 2;
    }
    // An element of the memory, or an index register (V0-V7, Z0-Z7) of the program.
    static const QRegularExpression indexPattern(QStringLiteral("^([VZ])([0-7])$"), QRegularExpression::CaseInsensitiveOption);
    auto indexRegister = [](const QString& name) {
        const auto m = indexPattern.match(name.trimmed());
        return m.hasMatch() ? m.captured(2).toInt() + (m.captured(1).toUpper() == QLatin1String("Z") ? 8 : 0) : -1;
    };
    struct Setting {
        tavrin::WireElem e;
        std::uint32_t raw = 0;
        int indexRegister = -1;  // 0-7 V, 8-15 Z
    };
    std::vector<Setting> sets;
    struct Print {
        QString name;
        tavrin::WireElem e;
        int indexRegister = -1;
    };
    std::vector<Print> prints;
    QString why;
    for (const QString& item : p.value(QStringLiteral("set")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        Setting s;
        s.indexRegister = indexRegister(item.section(QLatin1Char('='), 0, 0));
        if (s.indexRegister >= 0) {
            bool ok = false;
            const int v = item.section(QLatin1Char('='), 1).trimmed().toInt(&ok);
            if (!ok || v < -32768 || v > 32767) {
                Say(QStringLiteral("bad index register value in --set: %1").arg(item));
                return 2;
            }
            s.raw = static_cast<std::uint32_t>(v);
        } else if (!g_NxParseSetting(item, s.e, s.raw, &why)) {
            Say(why);
            return 2;
        }
        sets.push_back(s);
    }
    for (const QString& item : p.value(QStringLiteral("print")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        Print pr;
        pr.name = item.trimmed();
        pr.indexRegister = indexRegister(pr.name);
        if (pr.indexRegister < 0 && !g_NxParseElement(item, pr.e, &why)) {
            Say(why);
            return 2;
        }
        prints.push_back(pr);
    }
    bool maxOk = false;
    const uint maxScanMs = p.value(QStringLiteral("max-scan")).toUInt(&maxOk);
    if (!maxOk || maxScanMs == 0) {
        Say(QStringLiteral("bad --max-scan value %1").arg(p.value(QStringLiteral("max-scan"))));
        return 2;
    }

    CNxController ctl(model);
    ctl.SetSimTime(p.isSet(QStringLiteral("sim-time")));
    ctl.SetMaxScanMs(maxScanMs);
    ctl.StoreFiles(files);
    if (!ctl.HasProgram()) {
        const CNxController::LoadFault& f = ctl.LoadFailure();
        Say(QStringLiteral("the program cannot run: %1").arg(f.why));
        Say(QStringLiteral("run error %1 at step %2").arg(f.code).arg(f.step));
        return 2;
    }
    for (const Setting& s : sets)
        if (s.indexRegister < 0 && !ctl.Memory().IsValid(s.e)) {
            Say(QStringLiteral("element out of range in --set"));
            return 2;
        }
    if (p.isSet(QStringLiteral("run")))
        ctl.StartRun();
    // After RUN, which starts the index registers at 0.
    for (const Setting& s : sets) {
        if (s.indexRegister >= 0)
            ctl.SetIndexRegister(s.indexRegister >= 8, s.indexRegister % 8, static_cast<std::int16_t>(s.raw));
        else
            ctl.Memory().Write(s.e, s.raw);
    }
    for (int k = 0; k < scans && ctl.IsRunning(); ++k) {
        if (!ctl.SimTime())
            QThread::msleep(10);
        ctl.Tick();
    }
    for (const Print& pr : prints) {
        if (pr.indexRegister >= 0) {
            Say(QStringLiteral("%1=%2").arg(pr.name).arg(ctl.IndexRegister(pr.indexRegister >= 8, pr.indexRegister % 8)));
            continue;
        }
        std::uint32_t raw = 0;
        if (!ctl.Memory().Read(pr.e, raw)) {
            Say(QStringLiteral("%1 is out of range").arg(pr.name));
            return 2;
        }
        Say(QStringLiteral("%1=%2").arg(pr.name, g_NxFormatValue(pr.e, raw)));
    }
    if (ctl.RunError()) {
        Say(QStringLiteral("run error %1 at step %2").arg(ctl.RunError()).arg(ctl.RunErrorStep()));
        return 3;
    }
    return 0;
}

int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    g_terminate = 1;
    const char c = 'q';
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nxsim"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated NX controller"));
    p.addHelpOption();
    p.addOption({QStringLiteral("model"), QStringLiteral("Controller model (NX40, NX46, NX24, NX20, NX60)."), QStringLiteral("name"), QStringLiteral("NX40")});
    p.addOption({QStringLiteral("tcp"), QStringLiteral("Listen on address:port (port 0: any free port)."), QStringLiteral("address:port")});
    p.addOption({QStringLiteral("pty"), QStringLiteral("Open a pseudo-terminal as serial line.")});
    p.addOption({QStringLiteral("pty-baud"), QStringLiteral("Answer on the pty as slowly as this baud rate."), QStringLiteral("baud"), QStringLiteral("0")});
    p.addOption({QStringLiteral("pty-turnaround"), QStringLiteral("With --pty-baud: the time between a request and its answer."),
                 QStringLiteral("ms"), QString::number(CNxServer::kDefaultTurnaroundMs)});
    g_NxAddGprsTerminalOptions(p);
    g_NxAddModemOptions(p);
    p.addOption({QStringLiteral("allow-remote"), QStringLiteral("Allow listening on addresses other than loopback.")});
    p.addOption({QStringLiteral("state"), QStringLiteral("Keep retained memory, files and passwords in this file."), QStringLiteral("file")});
    p.addOption({QStringLiteral("switch"), QStringLiteral("Run switch: on or off."), QStringLiteral("on|off"), QStringLiteral("on")});
    p.addOption({QStringLiteral("card"), QStringLiteral("Keep the storage card in this image file."), QStringLiteral("file")});
    p.addOption({QStringLiteral("no-card"), QStringLiteral("Start without a storage card.")});
    p.addOption({QStringLiteral("inverter"),
                 QStringLiteral("The attached inverter: \"none\", or up to ten comma-separated values of its information record."),
                 QStringLiteral("none|values")});
    p.addOption({QStringLiteral("sim-time"), QStringLiteral("Every scan advances time by the scan period (10 ms) instead of the clock.")});
    p.addOption({QStringLiteral("load"), QStringLiteral("Batch mode: run the download files of this folder without a link."), QStringLiteral("folder")});
    p.addOption({QStringLiteral("run"), QStringLiteral("Batch mode: switch to RUN before the scans.")});
    p.addOption({QStringLiteral("scans"), QStringLiteral("Batch mode: scans to run."), QStringLiteral("n"), QStringLiteral("1")});
    p.addOption({QStringLiteral("set"), QStringLiteral("Batch mode: element values before the first scan (X0=1,D10=5,D20:REAL=1.5,Z1=3)."), QStringLiteral("list")});
    p.addOption({QStringLiteral("print"),
                 QStringLiteral("Batch mode: elements printed after the scans (Y0,D0,T0,C200,D10:DINT,Z0,V0)."),
                 QStringLiteral("list")});
    p.addOption({QStringLiteral("max-scan"),
                 QStringLiteral("Batch mode: a scan longer than this many ms ends with run error 109."), QStringLiteral("ms"),
                 QString::number(kDefaultMaxScanMs)});
    g_NxAddModbusOptions(p);
    g_NxAddQelOptions(p);
    p.process(app);

    const NxModel* model = g_FindNxModel(p.value(QStringLiteral("model")));
    if (!model) {
        Say(QStringLiteral("unknown model %1").arg(p.value(QStringLiteral("model"))));
        return 2;
    }
    // Programs are checked against the model's instruction descriptions before they run.
    QString noTables;
    if (!g_NxModelTables(*model, &noTables)) {
        Say(noTables);
        return 2;
    }
    if (p.isSet(QStringLiteral("load")))
        return RunBatch(*model, p);
    CNxController ctl(*model);
    ctl.SetSimTime(p.isSet(QStringLiteral("sim-time")));
    ctl.SetRunSwitch(p.value(QStringLiteral("switch")) != QLatin1String("off"));
    if (p.isSet(QStringLiteral("state"))) {
        QString err;
        if (!ctl.SetStateFile(p.value(QStringLiteral("state")), &err)) {
            Say(err);
            return 2;
        }
    }
    if (p.isSet(QStringLiteral("card"))) {
        QString err;
        if (!ctl.SetCardImage(p.value(QStringLiteral("card")), &err)) {
            Say(err);
            return 2;
        }
    }
    ctl.SetCardPresent(!p.isSet(QStringLiteral("no-card")));
    if (p.isSet(QStringLiteral("inverter"))) {
        QString err;
        if (!ctl.Inverter().Configure(p.value(QStringLiteral("inverter")), &err)) {
            Say(QStringLiteral("bad --inverter value: %1").arg(err));
            return 2;
        }
    }
    QObject::connect(&ctl, &CNxController::StateNotSaved, &app,
                     [](const QString& path) { Say(QStringLiteral("cannot write the state file %1").arg(path)); });
    CNxModem modem;  // outlives the server's pty
    CNxServer server(&ctl);
    server.SetSerialPacing(p.value(QStringLiteral("pty-baud")).toInt(), std::max(0, p.value(QStringLiteral("pty-turnaround")).toInt()));
    // A scan that never ends (a loop the watchdog refresh keeps alive) still answers the link;
    // STOP from it, or a termination signal, ends the scan.
    ctl.SetScanService([&server] {
        server.ServeDuringScan();
        return g_terminate == 0;
    });

    const bool wantPty = p.isSet(QStringLiteral("pty"));
    if (p.isSet(QStringLiteral("modem"))) {
        if (!wantPty) {
            Say(QStringLiteral("--modem needs --pty"));
            return 2;
        }
        server.SetModem(&modem);
    }
    QString tcp = p.value(QStringLiteral("tcp"));
    const bool gprsOnly = p.isSet(QStringLiteral("gprs-terminal"));
    if (tcp.isEmpty() && !wantPty && !gprsOnly)
        tcp = QStringLiteral("127.0.0.1:9016");
    if (!tcp.isEmpty()) {
        const int colon = tcp.lastIndexOf(QLatin1Char(':'));
        bool portOk = false;
        const QHostAddress addr(colon > 0 ? tcp.left(colon) : QString());
        const uint port = tcp.mid(colon + 1).toUInt(&portOk);
        if (colon <= 0 || addr.isNull() || !portOk || port > 65535) {
            Say(QStringLiteral("bad --tcp value %1").arg(tcp));
            return 2;
        }
        if (!addr.isLoopback() && !p.isSet(QStringLiteral("allow-remote"))) {
            Say(QStringLiteral("refusing to listen on %1 without --allow-remote").arg(addr.toString()));
            return 2;
        }
        QString err;
        if (!server.ListenTcp(addr, static_cast<quint16>(port), &err)) {
            Say(QStringLiteral("cannot listen on %1: %2").arg(tcp, err));
            return 1;
        }
        Say(QStringLiteral("listening tcp %1:%2").arg(server.TcpAddress()).arg(server.TcpPort()));
    }
    if (wantPty) {
        QString path, err;
        if (!server.OpenPty(&path, &err)) {
            Say(err);
            return 1;
        }
        Say(QStringLiteral("listening pty %1").arg(path));
    }

    CNxModbus modbus(&ctl);
    if (!g_NxSetUpModbus(modbus, p, Say))
        return 2;
    CNxQelModules qel(ctl);
    if (!g_NxSetUpQel(qel, p, Say))
        return 2;
    QTimer qelTimer;
    if (!qel.Empty()) {
        ctl.SetExtensionPort([&qel](const QByteArray& f) { return qel.OnFrame(f); }, [&qel] { return qel.OnReceive(); });
        QObject::connect(&qelTimer, &QTimer::timeout, &app, [&qel] { qel.Tick(10); });
        qelTimer.start(10);
    }
    CNxGprsTerminal gprs;
    if (!g_NxSetUpGprsTerminal(gprs, p, Say))
        return 1;

    // Termination signals end the event loop through a pipe, so the state is saved.
    if (::pipe(g_signalPipe) == 0) {
        std::signal(SIGTERM, OnSignal);
        std::signal(SIGINT, OnSignal);
    }
    QSocketNotifier sig(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&sig, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    QSocketNotifier in(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&in, &QSocketNotifier::activated, &app, [&] {
        char buf[512];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            in.setEnabled(false);  // standard input closed: keep running
            return;
        }
        pending.append(buf, static_cast<qsizetype>(n));
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(pending.left(nl));
            const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.value(0) == QLatin1String("qel"))
                qel.HandleCommand(words.mid(1));
            else if (words.value(0) == QLatin1String("module"))
                ctl.Expansion().HandleCommand(words, Say);
            else if (words.value(0) == QLatin1String("modem") && !modem.HandleCommand(words, Say))
                Say(QStringLiteral("unknown command: %1").arg(line.trimmed()));
            else if (words.value(0) != QLatin1String("modem") && !gprs.HandleCommand(words, Say))
                HandleCommand(ctl, line);
            pending.remove(0, nl + 1);
        }
        if (pending.size() > 4096)
            pending.clear();
    });
    const int rc = app.exec();
    return ctl.SaveState() ? rc : 1;
}
