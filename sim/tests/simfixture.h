/*
 * Lets a test drive the static CCommunicater link against a controller and check what came back.
 * SimTcpTest starts a host, takes the port it got and points the link there. The helpers build
 * request maps, compile and download a program, and move bytes to and from files, while
 * CRecorderWnd stores what is posted so that a test can count it or wait for it. The link is set
 * through static calls, so each test sets up its own target and SimTcpTest destroys the link again
 * before its host.
 */
#pragma once
// Shared pieces of the simulator tests: a window that records posted messages, an in-process
// controller on TCP or a pty, and the nxsim program started as a process.
#include "cmpfixture.h"
#include "extlib/tavrin/communicater.h"
#include "platform/testing/testutil.h"
#include "sim/link/nxhost.h"
#include "sim/tests/nxsimprocess.h"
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

// For a force result the addresses are kept as texts, so a test can compare them without going
// back to the result object.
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
            // The failed map arrives twice, as wParam and inside the result: both must be the same
            // object, or both null.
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
    // Searches from the newest message back. The pointer goes into msgs, so the next recorded
    // message may invalidate it; null when there is none.
    const RecordedMsg* Last(UINT msg) const
    {
        for (auto it = msgs.rbegin(); it != msgs.rend(); ++it)
            if (it->msg == msg)
                return &*it;
        return nullptr;
    }
    // Counts all of msgs, not just what comes after the call: with two already recorded, waiting
    // for one more needs n = 3.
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
    // f closes at the return, which flushes its buffer, so the path can be handed straight to a
    // reader.
    return path;
}

inline QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Downloads a small program over the link: the controller runs only with one.
inline void DownloadSmallProgram(const QString& model = QStringLiteral("NX40"))
{
    QString why;
    const auto files = simcmp::Compile(QStringLiteral("LD SM0\nOUT Y0\nEND"), model, &why);
    // A failed ASSERT returns from this helper only; a caller that must stop as well wraps the
    // call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_FALSE(files.empty()) << why.toStdString();
    QTemporaryDir dir;
    ASSERT_EQ(CCommunicater::Download(WriteFile(dir, QStringLiteral("PLCAPP.UCD"), files.at(QStringLiteral("PLCAPP.UCD"))),
                                      emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelBackground),
              1);
}

// Bytes that differ from block to block.
inline QByteArray Pattern(int size)
{
    // i * 131 alone would repeat every 256 bytes; i / 251 shifts it, so byte 0 is 0 but byte 256
    // is 1.
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return b;
}

// A watch/write request of one element.
inline std::unique_ptr<CSoftAddrMap> OneElem(const QString& addr, int type, const QString& value)
{
    auto m = std::make_unique<CSoftAddrMap>();
    tagSoftAddr r;
    r.strAddr = addr;
    r.nDataType = type;
    r.strValue = value;
    m->AddElem(r);
    return m;
}

inline void UseTcp(quint16 port) { g_PointLinkAtTcp(port); }

inline void UsePty(const QString& path)
{
    tagSerialInfo si;
    si.nPort = 7;
    // The device name is registered under the same number that si.nPort carries; the two must
    // agree.
    CCommunicater::SetSerialDeviceName(7, path);
    CCommunicater::SetInterface(emInterfaceSerial);
    CCommunicater::SetCommunicatCPPCfg(&si, 0);
    CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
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
        CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
    }
    void TearDown() override
    {
        CCommunicater::Destroy();
        host.reset();
    }
    std::unique_ptr<CNxSimHost> host;
    quint16 port = 0;
};

