#pragma once
// Shared pieces of the simulator tests: a window that records posted messages, an in-process
// controller on TCP or a pty, and the nxsim program started as a process.
#include "extlib/tavrin/communicater.h"
#include "platform/testing/testutil.h"
#include "sim/nxhost.h"
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/prctl.h>
#include <vector>

struct RecordedMsg {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // WM_FORCE_RESULT contents.
    int result = 0;
    int cmd = 0;
    QStringList done;    // keys of the request map
    QStringList failed;  // keys of the failed map
};

class CRecorderWnd : public CMsgWnd {
public:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        RecordedMsg m;
        m.msg = msg;
        m.wParam = wParam;
        m.lParam = lParam;
        if (msg == WM_FORCE_RESULT) {
            tagCommunicateResult* r = g_CommResultFromLParam(lParam);
            m.result = r->nResult;
            m.cmd = r->nCmd;
            if (r->pMap)
                for (const auto& [k, v] : r->pMap->GetItems())
                    m.done << v->strAddr;
            auto* failed = reinterpret_cast<CSoftAddrMap*>(wParam);
            EXPECT_EQ(failed, r->pFailed.get());
            if (failed)
                for (const auto& [k, v] : failed->GetItems())
                    m.failed << v->strAddr;
        }
        msgs.push_back(m);
        return 0;
    }
    int Count(UINT msg) const
    {
        int n = 0;
        for (const auto& m : msgs)
            n += m.msg == msg;
        return n;
    }
    const RecordedMsg* Last(UINT msg) const
    {
        for (auto it = msgs.rbegin(); it != msgs.rend(); ++it)
            if (it->msg == msg)
                return &*it;
        return nullptr;
    }
    bool WaitCount(UINT msg, int n, int timeoutMs = 10000)
    {
        return testutil::WaitFor([&] { return Count(msg) >= n; }, timeoutMs);
    }
    std::vector<RecordedMsg> msgs;
};

inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

inline QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bytes that differ from block to block.
inline QByteArray Pattern(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return b;
}

inline void UseTcp(quint16 port)
{
    tagSerialInfo si;
    si.nIPAddr = 0x0100007F;  // 127.0.0.1, first octet in the lowest byte
    si.nTcpPort = port;
    CCommunicater::SetInterface(emInterfaceEthernet);
    CCommunicater::SetCommunicatCPPCfg(&si, 0);
}

inline void UsePty(const QString& path)
{
    tagSerialInfo si;
    si.nPort = 7;
    CCommunicater::SetSerialDeviceName(7, path);
    CCommunicater::SetInterface(emInterfaceSerial);
    CCommunicater::SetCommunicatCPPCfg(&si, 0);
}

// An in-process controller reached over TCP loopback.
class SimTcpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<CNxSimHost>(QStringLiteral("NX40"));
        port = host->StartTcp();
        ASSERT_NE(port, 0);
        UseTcp(port);
        CCommunicater::SetResponseTimeout(3000);
    }
    void TearDown() override
    {
        CCommunicater::Destroy();
        host.reset();
    }
    std::unique_ptr<CNxSimHost> host;
    quint16 port = 0;
};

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
        m_proc.setProgram(QStringLiteral(QUILLET_BIN_DIR) + QStringLiteral("/nxsim"));
        m_proc.setArguments(args);
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.setProcessEnvironment(m_env);
        m_proc.setChildProcessModifier([setup = m_setup] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (setup)
                setup();
        });
        m_proc.start();
        if (!m_proc.waitForStarted(10000))
            return {};
        QStringList lines;
        QElapsedTimer t;
        t.start();
        while (lines.size() < expectedLines && t.elapsed() < 20000 && m_proc.state() == QProcess::Running) {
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
    long RssKb() const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(m_proc.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("VmRSS:"))
                return l.mid(6).trimmed().split(' ').value(0).toLong();
        return -1;
    }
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
    void Kill()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_proc.processId()), SIGKILL);
            m_proc.waitForFinished(5000);
        }
    }

private:
    QProcess m_proc;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    std::function<void()> m_setup;
    QStringList m_output;
};
