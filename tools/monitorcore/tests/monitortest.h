#pragma once
// Shared pieces of the monitor core's tests: a scripted controller behind the link interface
// and small builders of sample blocks.
#include "tools/monitorcore/monitorlink.h"
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Answers from a script: set-up and start results, the granted period, queued blocks of
// records and write results; records every call.
class CScriptedLink : public IOscilloLink {
public:
    long setupResult = 1, runResult = 1;
    std::atomic<long> readResult{1}, writeResult{1};
    std::uint16_t grant = 0;  // 0: grant what was asked
    std::vector<int> calls;   // 146 / 148 (run) / -148 (stop)
    std::vector<std::uint16_t> periods;
    std::vector<QString> writes;  // "D10=5:4"
    std::atomic<int> reads{0};
    std::atomic<int> writeCount{0};
    std::atomic<bool> waiting{false};  // a read stands held

    // While held, a read waits for Release: the worker stands inside the controller's answer.
    void Hold()
    {
        std::lock_guard lock(m_mutex);
        m_hold = true;
    }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_hold = false;
        }
        m_released.notify_all();
    }
    void Queue(const QVector<tagOscilloVal>& records)
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(records);
    }
    long SetData(int cmd, tagOscilloSetting* s) override
    {
        calls.push_back(cmd == emCmdOscilloRun && !s->nRun ? -cmd : cmd);
        periods.push_back(s->wPeriod);
        if (grant)
            s->wGranted = grant;
        return cmd == emCmdOscilloSetChannel ? setupResult : runResult;
    }
    long GetData(tagOscilloData* block) override
    {
        {
            std::unique_lock lock(m_mutex);
            waiting = m_hold;
            m_released.wait(lock, [this] { return !m_hold; });
            waiting = false;
        }
        ++reads;
        if (readResult != 1)
            return readResult;
        std::lock_guard lock(m_mutex);
        if (!m_queue.empty()) {
            block->arrVal += m_queue.front();
            m_queue.pop_front();
        }
        return 1;
    }
    long WriteElem(CSoftAddrMap* map) override
    {
        for (const auto& [key, rec] : map->GetItems())
            writes.push_back(QStringLiteral("%1=%2:%3").arg(rec->strAddr, rec->strValue).arg(rec->nDataType));
        ++writeCount;
        return writeResult;
    }
    void SetInterface(EnumInterfaceType type) override { iface = type; }
    void SetConfig(const tagSerialInfo& link) override
    {
        config = link;
        ++configs;
    }
    void SetProtocol(EnumProtocalType p) override { protocol = p; }
    void CloseLink() override { ++closes; }
    std::atomic<int> closes{0};  // the model let go of the link
    void SetSerialDevice(int port, const QString& path) override { device = {port, path}; }
    int iface = -1;
    tagSerialInfo config;
    int configs = 0;
    int protocol = -1;
    std::pair<int, QString> device{-1, {}};

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_hold = false;
    std::deque<QVector<tagOscilloVal>> m_queue;
};

// Whether a program holds the serial device at path: its lock is taken, or its exclusive mode
// refuses another open.
inline bool g_SerialPortHeld(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

// Records with counts from `first`, each holding the given raw words.
inline QVector<tagOscilloVal> g_Records(std::uint32_t first, const QVector<QVector<std::uint32_t>>& values)
{
    QVector<tagOscilloVal> out;
    for (const auto& v : values)
        out.push_back(tagOscilloVal{first++, v});
    return out;
}
