#pragma once
// nxsim started as a process for the tests of the simulator and of the environment.
#include "extlib/compiler/tests/tinyprogram.h"
#include "extlib/tavrin/communicater.h"
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <sys/prctl.h>
#include "platform/testing/testpaths.h"

// nxsim as a separate program, ended by its pid. It dies with the test program, and reports
// its memory and processor time from /proc.
class CNxSimProcess {
public:
    ~CNxSimProcess() { Kill(); }
    // Runs in the child before nxsim starts (limits of load tests).
    void SetChildSetup(std::function<void()> fn) { m_setup = std::move(fn); }
    void SetEnvironment(const QString& name, const QString& value) { m_env.insert(name, value); }
    // Starts nxsim and waits for its "listening ..." lines; returns them.
    QStringList Start(const QStringList& args, int expectedLines)
    {
        m_proc.setProgram(g_TestBinDir() + QStringLiteral("/nxsim"));
        m_proc.setArguments(args);
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.setProcessEnvironment(m_env);
        m_proc.setChildProcessModifier([setup = m_setup] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (setup)
                setup();
        });
        m_proc.start();
        if (!m_proc.waitForStarted(180000))
            return {};
        QStringList lines;
        QElapsedTimer t;
        t.start();
        while (lines.size() < expectedLines && t.elapsed() < 180000 && m_proc.state() == QProcess::Running) {
            if (!m_proc.canReadLine())
                m_proc.waitForReadyRead(200);
            while (m_proc.canReadLine()) {
                const QString l = QString::fromLocal8Bit(m_proc.readLine()).trimmed();
                m_output << l;
                if (l.startsWith(QLatin1String("listening ")))
                    lines << l;
            }
        }
        return lines;
    }
    void Command(const QByteArray& line)
    {
        m_proc.write(line + '\n');
        m_proc.waitForBytesWritten(2000);
    }
    // Sends a command and waits until nxsim has handled it (its answer to a "sync" line that
    // follows it); false when that answer does not come.
    bool CommandAndWait(const QByteArray& line, int timeoutMs = 180000)
    {
        const QByteArray token = "sync " + QByteArray::number(++m_sync);
        Command(line + '\n' + token);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs && m_proc.state() == QProcess::Running) {
            if (!m_proc.canReadLine())
                m_proc.waitForReadyRead(50);
            while (m_proc.canReadLine()) {
                const QString l = QString::fromLocal8Bit(m_proc.readLine()).trimmed();
                m_output << l;
                if (l == QLatin1String(token))
                    return true;
            }
        }
        return false;
    }
    // Every line it printed so far.
    QStringList Output()
    {
        while (m_proc.canReadLine() || m_proc.waitForReadyRead(0))
            while (m_proc.canReadLine())
                m_output << QString::fromLocal8Bit(m_proc.readLine()).trimmed();
        return m_output;
    }
    // The exit code once it ended by itself within ms; -1 when it is still running.
    int WaitExit(int ms)
    {
        if (!m_proc.waitForFinished(ms) && m_proc.state() != QProcess::NotRunning)
            return -1;
        Output();
        m_output += QString::fromLocal8Bit(m_proc.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return m_proc.exitCode();
    }
    // Resident memory in KiB.
    long RssKb() const { return StatusKb("VmRSS:"); }
    // The most resident memory it held so far, in KiB.
    long PeakRssKb() const { return StatusKb("VmHWM:"); }
    // Processor time used (user and system), in clock ticks.
    long CpuTicks() const
    {
        QFile f(QStringLiteral("/proc/%1/stat").arg(m_proc.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray stat = f.readAll();
        // Fields after the command name, which may hold spaces: state is field 3, utime 14, stime 15.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12 ? fields[11].toLong() + fields[12].toLong() : -1;
    }
    // Asks it to end as a termination signal does (it saves its state first).
    void Terminate()
    {
        if (m_proc.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(m_proc.processId()), SIGTERM);
    }
    void Kill()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_proc.processId()), SIGKILL);
            m_proc.waitForFinished(5000);
        }
    }

private:
    long StatusKb(const QByteArray& field) const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(m_proc.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith(field))
                return l.mid(field.size()).trimmed().split(' ').value(0).toLong();
        return -1;
    }
    QProcess m_proc;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    std::function<void()> m_setup;
    QStringList m_output;
    int m_sync = 0;
};

// How long the suite's links wait for an answer: a loaded machine running the sanitizer build may
// take seconds for what a user's link answers in milliseconds, so no test depends on an answer
// within the user's time-out. A request whose answer is meant not to come (a silenced controller,
// a peer that never answers) waits the short time instead, in a CShortAnswerWait scope of its own.
constexpr int kTestAnswerTimeoutMs = 60000;
constexpr int kTestSilenceTimeoutMs = 500;

// The requests of a scope wait kTestSilenceTimeoutMs for their answers; the suite's wait again
// after it.
class CShortAnswerWait {
public:
    CShortAnswerWait() { CCommunicater::SetResponseTimeout(kTestSilenceTimeoutMs); }
    ~CShortAnswerWait() { CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs); }
    CShortAnswerWait(const CShortAnswerWait&) = delete;
    CShortAnswerWait& operator=(const CShortAnswerWait&) = delete;
};

// Points the communication library at a simulator on a loopback TCP port (again after
// CCommunicater::Destroy), with the suite's response time-out.
inline void g_PointLinkAtTcp(quint16 port)
{
    tagSerialInfo si;
    si.nIPAddr = 0x0100007F;  // 127.0.0.1
    si.nTcpPort = port;
    CCommunicater::SetInterface(emInterfaceEthernet);
    CCommunicater::SetCommunicatCPPCfg(&si, 0);
    CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
}

// The port of a "listening tcp 127.0.0.1:<port>" line.
inline quint16 g_ListeningPort(const QString& line) { return quint16(line.section(u':', -1).toUInt()); }

// Starts nxsim of a model on a free loopback TCP port (more arguments in extra) and points the
// communication library at it.
inline bool g_StartSimOnTcp(CNxSimProcess& sim, const char* model, const QStringList& extra = {})
{
    const QStringList lines =
        sim.Start(QStringList{"--model", QString::fromLatin1(model), "--tcp", "127.0.0.1:0"} + extra, 1);
    if (lines.isEmpty())
        return false;
    g_PointLinkAtTcp(g_ListeningPort(lines[0]));
    return true;
}

// The suite's links all wait kTestAnswerTimeoutMs, so a time-out of the caller's is refused here:
// a request meant to go unanswered waits in a CShortAnswerWait instead.
bool g_StartSimOnTcp(CNxSimProcess& sim, const char* model, int timeoutMs, const QStringList& extra = {}) = delete;

// Downloads a program of three steps (LD X0, OUT Y0, END) for the controller's model over the
// link: a controller runs only with a program. True when the controller took it.
inline bool g_DownloadTinyProgram()
{
    tagGCMInfo info{};
    if (CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal) != 1)
        return false;
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("PLCAPP.UCD")));
    if (!f.open(QIODevice::WriteOnly) || f.write(g_TinyProgram(info.wModelCode)) < 0)
        return false;
    f.close();
    return CCommunicater::Download(f.fileName(), emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelBackground) == 1;
}
