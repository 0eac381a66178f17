// nxsim: a controller of the NX family in software, the peer of the communication library.
//   nxsim --model NX20 --tcp 127.0.0.1:0      prints "listening tcp 127.0.0.1:<port>"
//   nxsim --pty                               prints "listening pty <path>"
//   nxsim --model NX20 --load <folder> --run --scans N [--sim-time] [--set X0=1,D10=5]
//         [--max-scan MS] --print Y0,D0,T0,Z0   runs a program without a link (exit 3 on a run error)
// The simulated devices around the controller add their own options and "listening ..." lines
// (sim/devices/nxdevices.cpp lists them; docs/protocol.md and docs/modbus.md describe them).
// Commands on standard input (for tests and by hand): "sync <token>" (echoed once every earlier
// line was handled), "quit", the controller's own ("switch on|off", "fault drop|silence|corrupt|
// truncate|garbage|oversize [n]", "fault corrupt-cmd <cmd>", "fault delay <ms>", "fault clear", "error <code> [step]",
// "card insert|remove", "link down|up", "ethernet", "loads" (how often a program was loaded),
// "faults" (the current faults kept and dropped)) and each device's under a first word of its
// own. A line longer than 4096 bytes is discarded whole with a message.
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "platform/core/fileio.h"
#include "sim/controller/nxnumbers.h"
#include "sim/devices/nxdevices.h"
#include "sim/exec/nxdescription.h"
#include "sim/link/nxserver.h"
#include "sim/memory/nxelemtext.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <optional>
#include <poll.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {
// A batch scan longer than this ends with run error 109 (--max-scan).
constexpr int kDefaultMaxScanMs = 10000;
constexpr qint64 kMaxMaxScanMs = 3600 * 1000;
constexpr qint64 kMaxScans = 1000000000;
// A standard-input line longer than this is discarded whole, up to its end.
constexpr qsizetype kMaxInputLine = 4096;

volatile std::sig_atomic_t g_terminate = 0;

// Standard output written off the controller's thread: a reader that stops reading (a paused
// terminal, a pipe nobody drains) holds up neither the scans nor the link. A line goes out at
// once while the output takes it; otherwise it waits in a bounded queue for a writer thread,
// and lines past the bound are counted and the count said once the reader catches up.
class COutputLines {
public:
    void Say(QByteArray line)
    {
        std::unique_lock lock(m_mutex);
        if (m_queue.empty() && !m_writing && m_left == 0 && line.size() <= PIPE_BUF && Writable()) {
            WriteAll(line);  // under the lock: no queued line overtakes it
            return;
        }
        if (m_queuedBytes + line.size() > kMaxQueuedBytes) {
            ++m_left;
            return;
        }
        m_queuedBytes += line.size();
        m_queue.push_back(std::move(line));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        m_wake.notify_one();
    }
    // At exit: waits until every queued line is written, as a direct write would have, but no
    // longer than the patience; a reader stuck for good keeps the writer, not the exit.
    void Finish(std::chrono::milliseconds patience)
    {
        std::unique_lock lock(m_mutex);
        m_stop = true;
        m_wake.notify_one();
        const bool written = m_done.wait_for(lock, patience, [this] { return m_finished || !m_thread.joinable(); });
        lock.unlock();
        if (!m_thread.joinable())
            return;
        if (written)
            m_thread.join();
        else
            m_thread.detach();
    }

private:
    static constexpr qsizetype kMaxQueuedBytes = 4 * 1024 * 1024;
    static bool Writable()
    {
        pollfd p{STDOUT_FILENO, POLLOUT, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT);
    }
    static void WriteAll(const QByteArray& bytes)
    {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + at, size_t(bytes.size() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;  // nobody takes the output any more
            at += n;
        }
    }
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty()) {
                m_finished = true;  // stopped, all written
                m_done.notify_all();
                return;
            }
            QByteArray line = std::move(m_queue.front());
            m_queue.pop_front();
            m_queuedBytes -= line.size();
            if (m_queue.empty() && m_left > 0) {
                m_queue.push_back(QByteArray::number(std::exchange(m_left, 0)) + " lines of output left out: standard output was not read\n");
                m_queuedBytes += m_queue.back().size();
            }
            m_writing = true;
            lock.unlock();
            WriteAll(line);
            lock.lock();
            m_writing = false;
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<QByteArray> m_queue;
    qsizetype m_queuedBytes = 0;
    qint64 m_left = 0;  // lines left out since the queue was full
    bool m_writing = false;
    bool m_stop = false;
    bool m_finished = false;
    std::thread m_thread;
};

// Never destroyed: a writer left to a stuck reader may outlive main.
COutputLines& g_output = *new COutputLines;

void Say(const QString& line)
{
    g_output.Say(line.toLocal8Bit() + '\n');
}

// One line of standard input.
void HandleLine(CNxController& ctl, const QString& line)
{
    const QStringList w = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty())
        return;
    const CNxController::MemoryTurn turn(ctl);
    if (w[0] == QLatin1String("quit")) {
        ctl.Shutdown();
        QCoreApplication::quit();
    } else if (w[0] == QLatin1String("sync")) {
        // Answered once every earlier line was handled: lets a driving program wait for them.
        Say(line.simplified());
    } else if (!g_NxDeviceCommand(ctl, w, Say) && !ctl.HandleCommand(w, Say)) {
        Say(QStringLiteral("unknown command: %1").arg(line.trimmed()));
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
        const qint64 cap = ucode::MaxFileBytes(QLatin1String(name) == QLatin1String("PLCAPP.SSC") ? ucode::emSSC : ucode::emUCD);
        if (!g_ReadWholeFile(path, bytes, cap) || !CUCodeCrypt::Decrypt(bytes, plain)) {
            Say(QStringLiteral("cannot read %1").arg(path));
            return 2;
        }
        files[QString::fromLatin1(name)] = plain;
    }
    if (!files.count(QStringLiteral("PLCAPP.UCD"))) {
        Say(QStringLiteral("no PLCAPP.UCD in %1").arg(dir.path()));
        return 2;
    }
    const std::optional<qint64> scans = g_NxNumberOption(p, QStringLiteral("scans"), 0, kMaxScans, QString(), Say);
    if (!scans)
        return 2;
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
    const std::optional<qint64> maxScanMs = g_NxNumberOption(p, QStringLiteral("max-scan"), 1, kMaxMaxScanMs, QStringLiteral("ms"), Say);
    if (!maxScanMs)
        return 2;

    CNxController ctl(model);
    g_NxAddStandardDevices(ctl, nullptr, false);
    ctl.SetSimTime(p.isSet(QStringLiteral("sim-time")));
    ctl.SetMaxScanMs(std::uint32_t(*maxScanMs));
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
    for (qint64 k = 0; k < *scans && ctl.IsRunning(); ++k) {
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

// Standard input cut into lines. A line over the limit is dropped whole, however it arrives: its
// bytes are skipped up to its end, and only then is it reported, with its length.
class CInputLines {
public:
    explicit CInputLines(qsizetype limit) : m_limit(limit) {}
    template <class OnLine, class OnDiscard> void Feed(const QByteArray& bytes, OnLine onLine, OnDiscard onDiscard)
    {
        qsizetype at = 0;
        while (at < bytes.size()) {
            const qsizetype nl = bytes.indexOf('\n', at);
            const qsizetype end = nl < 0 ? bytes.size() : nl;
            if (m_discarded == 0 && m_pending.size() + (end - at) <= m_limit) {
                m_pending.append(bytes.constData() + at, end - at);
            } else {
                m_discarded += m_pending.size() + (end - at);
                m_pending.clear();
            }
            if (nl < 0)
                return;
            at = nl + 1;
            if (m_discarded > 0)
                onDiscard(std::exchange(m_discarded, 0));
            else
                onLine(std::exchange(m_pending, QByteArray()));
        }
    }

private:
    qsizetype m_limit;
    QByteArray m_pending;
    qint64 m_discarded = 0;  // bytes of the line being skipped
};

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
    struct FinishOutput {
        ~FinishOutput() { g_output.Finish(std::chrono::seconds(10)); }
    } finishOutput;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nxsim"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated NX controller"));
    p.addHelpOption();
    p.addOption({QStringLiteral("model"), QStringLiteral("Controller model (NX40, NX46, NX24, NX20, NX60)."), QStringLiteral("name"), QStringLiteral("NX40")});
    g_NxAddLinkOptions(p);
    p.addOption({QStringLiteral("state"), QStringLiteral("Keep retained memory, files and passwords in this file."), QStringLiteral("file")});
    p.addOption({QStringLiteral("switch"), QStringLiteral("Run switch: on or off."), QStringLiteral("on|off"), QStringLiteral("on")});
    p.addOption({QStringLiteral("card"), QStringLiteral("Keep the storage card in this image file."), QStringLiteral("file")});
    p.addOption({QStringLiteral("no-card"), QStringLiteral("Start without a storage card.")});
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
    g_NxAddDeviceOptions(p);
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
    // The devices take their part of the state file as it is read.
    g_NxAddDevices(ctl);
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
    QObject::connect(&ctl, &CNxController::StateNotSaved, &app,
                     [](const QString& path) { Say(QStringLiteral("cannot write the state file %1").arg(path)); });
    CNxServer server(&ctl);
    server.SetSay(Say);
    // A scan that never ends (a loop the watchdog refresh keeps alive) still answers the link;
    // STOP from it, or a termination signal, ends the scan.
    ctl.SetScanService([&server] {
        server.ServeDuringScan();
        return g_terminate == 0;
    });
    NxDeviceSetUp setUp{p, &server, Say};
    if (const int rc = g_NxPrepareDevices(ctl, setUp))
        return rc;
    if (const int rc = g_NxOpenLink(server, p, setUp.defaultLink, Say))
        return rc;
    if (const int rc = g_NxStartDevices(ctl, setUp))
        return rc;

    // Termination signals end the event loop through a pipe, so the state is saved.
    if (::pipe(g_signalPipe) == 0) {
        std::signal(SIGTERM, OnSignal);
        std::signal(SIGINT, OnSignal);
    }
    QSocketNotifier sig(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&sig, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    QSocketNotifier in(STDIN_FILENO, QSocketNotifier::Read);
    CInputLines lines(kMaxInputLine);
    QObject::connect(&in, &QSocketNotifier::activated, &app, [&] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            in.setEnabled(false);  // standard input closed: keep running
            return;
        }
        lines.Feed(
            QByteArray::fromRawData(buf, static_cast<qsizetype>(n)), [&](const QByteArray& line) { HandleLine(ctl, QString::fromLocal8Bit(line)); },
            [](qint64 bytes) { Say(QStringLiteral("standard input line of %1 bytes discarded (at most %2)").arg(bytes).arg(kMaxInputLine)); });
    });
    const int rc = app.exec();
    return ctl.SaveState() ? rc : 1;
}
