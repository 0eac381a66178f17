#pragma once
// Shared pieces of the simulator tests: a window that records posted messages, an in-process
// controller on TCP or a pty, and the nxsim program started as a process.
#include "extlib/tavrin/communicater.h"
#include "platform/testing/testutil.h"
#include "sim/nxhost.h"
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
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

// nxsim as a separate program, ended by its pid.
class CNxSimProcess {
public:
    ~CNxSimProcess() { Kill(); }
    // Starts nxsim and waits for its "listening ..." lines; returns them.
    QStringList Start(const QStringList& args, int expectedLines)
    {
        m_proc.setProgram(QStringLiteral(QUILLET_BIN_DIR) + QStringLiteral("/nxsim"));
        m_proc.setArguments(args);
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start();
        if (!m_proc.waitForStarted(10000))
            return {};
        QStringList lines;
        QByteArray buf;
        QElapsedTimer t;
        t.start();
        while (lines.size() < expectedLines && t.elapsed() < 20000) {
            if (!m_proc.canReadLine())
                m_proc.waitForReadyRead(200);
            while (m_proc.canReadLine()) {
                const QString l = QString::fromLocal8Bit(m_proc.readLine()).trimmed();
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
    void Kill()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_proc.processId()), SIGKILL);
            m_proc.waitForFinished(5000);
        }
    }

private:
    QProcess m_proc;
};
