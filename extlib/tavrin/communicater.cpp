#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/link.h"
#include "extlib/tavrin/protocol.h"
#include "extlib/tavrin/records.h"
#include "extlib/tavrin/wirehelpers.h"
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSerialPortInfo>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

using namespace tavrin;

namespace {

constexpr int kDefaultTimeoutMs = 2000;
constexpr int kMinSerialTimeoutMs = 1000;
constexpr int kDamagedGraceMs = 50;

struct Job {
    std::function<void()> run;
    bool watch = false;     // dropped by ClearWatchCommand
    bool transfer = false;  // never run between the blocks of another transfer
};

class CEngine {
public:
    CEngine() : m_worker([this] { WorkerLoop(); }) {}
    ~CEngine()
    {
        {
            std::lock_guard lock(m_qMutex);
            m_stopping = true;
        }
        m_qCv.notify_all();
        m_worker.join();
        CloseLink(false);
    }

    // ---- configuration (any thread) ------------------------------------------------------
    std::mutex m_cfgMutex;
    EnumInterfaceType m_iface = emInterfaceSerial;
    EnumProtocalType m_protocol = emProtocalProgramPort;
    tagSerialInfo m_cfg;
    tagModbusSerialInfo m_modbusCfg;
    HWND m_reportWnd = 0;
    int m_timeoutOverride = 0;
    std::map<int, QString> m_serialNames, m_usbNames;
    std::atomic<bool> m_linkDirty{true};

    int ResponseTimeout()
    {
        std::lock_guard lock(m_cfgMutex);
        int t = m_timeoutOverride > 0 ? m_timeoutOverride
                : m_cfg.nTimeout > 0   ? std::min(m_cfg.nTimeout, 10) * 1000
                                       : kDefaultTimeoutMs;
        if (m_iface != emInterfaceEthernet)
            t = std::max(t, kMinSerialTimeoutMs);  // a slow line needs its second
        return t;
    }

    // ---- queue ---------------------------------------------------------------------------
    void Post(int level, Job job)
    {
        {
            std::lock_guard lock(m_qMutex);
            (level == emCommandLevelNormal ? m_q0 : m_q1).push_back(std::move(job));
        }
        m_qCv.notify_all();
    }

    long RunBlocking(int level, std::function<long()> fn, bool transfer = false)
    {
        if (std::this_thread::get_id() == m_worker.get_id())
            return fn();
        std::promise<long> p;
        auto f = p.get_future();
        Post(level, Job{[&] { p.set_value(fn()); }, false, transfer});
        return f.get();
    }

    long Exec(EnumExecuteMode mode, int level, std::function<long()> fn, std::function<void(long)> post = {},
              bool watch = false, bool transfer = false)
    {
        if (mode == emExecuteBlock) {
            const long r = RunBlocking(level, fn, transfer);
            return r;
        }
        Post(level, Job{[fn = std::move(fn), post = std::move(post)] {
                            const long r = fn();
                            if (post)
                                post(r);
                        },
                        watch, transfer});
        return 1;
    }

    void DropWatchJobs()
    {
        std::lock_guard lock(m_qMutex);
        for (auto* q : {&m_q0, &m_q1})
            for (auto it = q->begin(); it != q->end();)
                it = it->watch ? q->erase(it) : it + 1;
    }

    bool Stopping() const { return m_stopping; }

    // Runs urgent (level 0) calls between the blocks of a transfer. Transfers wait for their
    // turn: the controller keeps one transfer per connection, a second one would end the first.
    void RunUrgent()
    {
        if (m_inUrgent)
            return;
        m_inUrgent = true;
        for (;;) {
            Job j;
            {
                std::lock_guard lock(m_qMutex);
                auto it = std::find_if(m_q0.begin(), m_q0.end(), [](const Job& q) { return !q.transfer; });
                if (it == m_q0.end())
                    break;
                j = std::move(*it);
                m_q0.erase(it);
            }
            j.run();
        }
        m_inUrgent = false;
    }

    // ---- link (worker thread only) ------------------------------------------------------
    std::uint64_t m_linkGen = 0;

    long EnsureOpen()
    {
        if (m_stopping)
            return kResNoLink;
        if (m_link && m_link->IsOpen() && !m_linkDirty)
            return kResOk;
        CloseLink(true);
        m_linkDirty = false;
        EnumInterfaceType iface;
        tagSerialInfo cfg;
        QString device;
        {
            std::lock_guard lock(m_cfgMutex);
            iface = m_iface;
            cfg = m_cfg;
            if (iface == emInterfaceSerial) {
                auto it = m_serialNames.find(cfg.nPort);
                device = it != m_serialNames.end() ? it->second : QStringLiteral("/dev/ttyS%1").arg(cfg.nPort - 1);
            } else if (iface == emInterfaceUSB) {
                auto it = m_usbNames.find(cfg.nUSBIndex);
                device = it != m_usbNames.end() ? it->second : QStringLiteral("/dev/ttyACM%1").arg(cfg.nUSBIndex);
            }
        }
        std::unique_ptr<CLink> link;
        if (iface == emInterfaceEthernet)
            link = std::make_unique<CTcpLink>(static_cast<std::uint32_t>(cfg.nIPAddr), cfg.nTcpPort);
        else
            link = std::make_unique<CSerialLink>(device, cfg.nBaudRate, cfg.nDataBits, cfg.nStopBits, cfg.nParity);
        if (!link->Open(ResponseTimeout()))
            return kResNoLink;
        m_link = std::move(link);
        m_decoder.Reset();
        ++m_linkGen;
        // A hello starts a fresh session in the controller (passwords checked, watch list).
        m_opening = true;
        PayloadWriter w;
        w.U16(kProtocolVersion);
        const long r = Transact(kCmdHello, w.Take(), nullptr);
        m_opening = false;
        if (r != kResOk) {
            CloseLink(false);
            return r == kResTimeout ? kResTimeout : kResNoLink;
        }
        m_reportedUp = iface == emInterfaceEthernet;
        if (m_reportedUp)
            PostMessage(ReportWnd(), WM_COMM_RUN_REPORT, 1, 0);
        return kResOk;
    }

    void CloseLink(bool report)
    {
        if (m_link) {
            m_link->Close();
            m_link.reset();
        }
        m_decoder.Reset();
        if (m_reportedUp && report)
            PostMessage(ReportWnd(), WM_COMM_RUN_REPORT, 0, 0);
        m_reportedUp = false;
    }

    long Transact(std::uint16_t cmd, const Bytes& payload, Bytes* resp, int timeoutMs = -1)
    {
        if (m_stopping)
            return kResNoLink;
        if (!m_opening) {
            const long o = EnsureOpen();
            if (o != kResOk)
                return o;
        }
        Frame f;
        f.seq = ++m_seq;
        f.cmd = cmd;
        f.payload = payload;
        const Bytes wire = EncodeFrame(f);
        if (wire.empty())
            return kResError;
        const int to = timeoutMs > 0 ? timeoutMs : ResponseTimeout();
        if (!m_link->Write(wire.data(), wire.size(), to)) {
            CloseLink(true);
            return kResNoLink;
        }
        QElapsedTimer t;
        t.start();
        bool damaged = false;
        std::uint8_t buf[8192];
        for (;;) {
            Frame r;
            FrameError e;
            const auto res = m_decoder.Next(r, e);
            if (res == FrameDecoder::Result::GotFrame) {
                if ((r.flags & kFlagResponse) && r.cmd == kCmdFrameError)
                    return kResError;  // the controller could not read the request
                if (!(r.flags & kFlagResponse) || r.seq != f.seq)
                    continue;  // a stale answer of an earlier, timed-out request
                if (resp)
                    *resp = std::move(r.payload);
                return MapStatus(r.status);
            }
            if (res == FrameDecoder::Result::GotError) {
                damaged = true;
                continue;
            }
            int left = to - static_cast<int>(t.elapsed());
            if (damaged && m_decoder.Buffered() == 0)
                left = std::min(left, kDamagedGraceMs);
            if (left <= 0) {
                if (m_link)
                    m_link->FlushInput();
                m_decoder.Reset();
                return damaged ? kResError : kResTimeout;
            }
            const int n = m_link->Read(buf, sizeof buf, left);
            if (n < 0) {
                CloseLink(true);
                return damaged ? kResError : kResNoLink;
            }
            if (n > 0)
                m_decoder.Feed(buf, static_cast<std::size_t>(n));
        }
    }

    static long MapStatus(std::uint16_t s)
    {
        switch (s) {
        case kResOk:
        case kResError:
        case kResMismatch:
        case kResFilesDiffer:
        case kResSwitchOff:
        case kResLocked: return s;
        default: return kResError;
        }
    }

    HWND ReportWnd()
    {
        std::lock_guard lock(m_cfgMutex);
        return m_reportWnd;
    }

    // ---- watch state (worker thread only) ------------------------------------------------
    CMonitElemBuffer* m_watchBuf = nullptr;
    std::uint32_t m_watchVersion = 0;
    std::uint64_t m_watchLinkGen = 0;

private:
    void WorkerLoop()
    {
        for (;;) {
            Job j;
            {
                std::unique_lock lock(m_qMutex);
                m_qCv.wait(lock, [&] { return m_stopping || !m_q0.empty() || !m_q1.empty(); });
                if (m_q0.empty() && m_q1.empty())
                    return;  // stopping and nothing left
                auto& q = m_q0.empty() ? m_q1 : m_q0;
                j = std::move(q.front());
                q.pop_front();
            }
            // While stopping, queued calls still run: their transactions fail at once and
            // every asynchronous caller gets its failure message.
            j.run();
        }
    }

    std::mutex m_qMutex;
    std::condition_variable m_qCv;
    std::deque<Job> m_q0, m_q1;
    std::atomic<bool> m_stopping{false};
    bool m_inUrgent = false;
    std::unique_ptr<CLink> m_link;
    FrameDecoder m_decoder;
    std::uint16_t m_seq = 0;
    bool m_opening = false;
    bool m_reportedUp = false;
    std::thread m_worker;  // last member: starts after everything above exists
};

std::mutex g_engineMutex;
std::unique_ptr<CEngine> g_engine;

CEngine& E()
{
    std::lock_guard lock(g_engineMutex);
    if (!g_engine)
        g_engine = std::make_unique<CEngine>();
    return *g_engine;
}

// ---- watch -----------------------------------------------------------------------------------

long DoWriteWatch(CEngine& e, CMonitElemBuffer* buf)
{
    std::uint32_t ver = 0;
    const auto list = buf->GetElemList(&ver);
    if (static_cast<std::size_t>(list.size()) > kMaxWatchElems)
        return kResError;
    PayloadWriter w;
    w.U16(static_cast<std::uint16_t>(list.size()));
    for (const tagSoftAddr& rec : list) {
        WireElem we;
        if (rec.bConstant || !ToWireElem(rec.strAddr, rec.nDataType, we))
            we = WireElem{};  // never read; its value stays empty
        WriteElem(w, we);
    }
    const long r = e.Transact(kCmdWatchSet, w.Take(), nullptr);
    if (r == kResOk) {
        e.m_watchBuf = buf;
        e.m_watchVersion = ver;
        e.m_watchLinkGen = e.m_linkGen;
    }
    return r;
}

long DoReadWatch(CEngine& e, CMonitElemBuffer* buf)
{
    const long o = e.EnsureOpen();
    if (o != kResOk)
        return o;
    std::uint32_t ver = 0;
    auto list = buf->GetElemList(&ver);
    if (buf != e.m_watchBuf || ver != e.m_watchVersion || e.m_linkGen != e.m_watchLinkGen) {
        const long r = DoWriteWatch(e, buf);
        if (r != kResOk)
            return r;
        list = buf->GetElemList(&ver);
        if (ver != e.m_watchVersion)
            return kResOk;  // changed again meanwhile: the next cycle registers it
    }
    Bytes resp;
    const long r = e.Transact(kCmdWatchRead, {}, &resp);
    if (r != kResOk)
        return r;
    PayloadReader rd(resp);
    const std::uint16_t n = rd.U16();
    if (n != list.size() || !rd.CanRead(n, 5))
        return kResError;
    QVector<QString> values(n);
    QVector<int> valid(n);
    for (int i = 0; i < n; ++i) {
        valid[i] = rd.U8() ? 1 : 0;
        const std::uint32_t raw = rd.U32();
        if (valid[i])
            values[i] = CElemValue::ToText(list[i].nDataType, raw);
    }
    const std::uint16_t m = rd.U16();
    if (!rd.CanRead(m, kWireElemSize + 4))
        return kResError;
    CSoftAddrMap forced;
    for (int i = 0; i < m; ++i) {
        const WireElem we = ReadElem(rd);
        const std::uint32_t raw = rd.U32();
        tagSoftAddr rec;
        rec.strAddr = WireElemText(we);
        rec.nDataType = we.dataType;
        rec.strValue = CElemValue::ToText(we.dataType, raw);
        rec.bValueRead = 1;
        rec.nForceState = CForceTable::emForced;
        if (!rec.strAddr.isEmpty())
            forced.AddElem(rec);
    }
    if (!rd.Ok())
        return kResError;
    buf->SetElemValues(ver, values, valid);
    buf->SetForcedValues(forced);
    return kResOk;
}

// ---- force / unforce / write -------------------------------------------------------------

struct ElemOpResult {
    long result = kResError;
    std::unique_ptr<CSoftAddrMap> done;
    std::unique_ptr<CSoftAddrMap> failed;
    bool allDone = false;
};

ElemOpResult DoElemOp(CEngine& e, std::uint16_t wireCmd, const CSoftAddrMap& send, const CSoftAddrMap* rest)
{
    ElemOpResult out;
    out.done = std::make_unique<CSoftAddrMap>();
    out.failed = std::make_unique<CSoftAddrMap>();
    if (rest)
        for (const auto& [k, v] : rest->GetItems())
            out.failed->SetAt(k, *v);
    struct Req {
        QString key;
        const tagSoftAddr* rec;
        WireElem we;
        std::uint32_t raw;
    };
    std::vector<Req> reqs;
    for (const auto& [k, v] : send.GetItems()) {
        Req r{k, v.get(), {}, 0};
        const bool needValue = wireCmd != kCmdUnforce;
        if (!ToWireElem(v->strAddr, v->nDataType, r.we) ||
            (needValue && !CElemValue::FromText(v->nDataType, v->strValue, r.raw))) {
            out.failed->SetAt(k, *v);
            continue;
        }
        reqs.push_back(r);
    }
    if (reqs.size() > kMaxRequestElems) {
        out.result = kResError;
        for (const Req& r : reqs)
            out.failed->SetAt(r.key, *r.rec);
        return out;
    }
    long res = kResError;
    std::vector<std::uint8_t> status(reqs.size(), 0);
    if (!reqs.empty()) {
        PayloadWriter w;
        w.U16(static_cast<std::uint16_t>(reqs.size()));
        for (const Req& r : reqs) {
            WriteElem(w, r.we);
            w.U32(r.raw);
        }
        Bytes resp;
        res = e.Transact(wireCmd, w.Take(), &resp);
        if (res == kResOk) {
            PayloadReader rd(resp);
            const std::uint16_t n = rd.U16();
            if (n != reqs.size() || !rd.CanRead(n, 1))
                res = kResError;
            else
                for (auto& s : status)
                    s = rd.U8();
        }
    }
    int okCount = 0;
    for (std::size_t i = 0; i < reqs.size(); ++i) {
        if (res == kResOk && status[i] == kElemOk) {
            out.done->SetAt(reqs[i].key, *reqs[i].rec);
            ++okCount;
        } else if (res == kResOk) {
            out.failed->SetAt(reqs[i].key, *reqs[i].rec);
        } else {
            out.done->SetAt(reqs[i].key, *reqs[i].rec);  // not refused, the call failed as a whole
        }
    }
    if (res == kResOk && okCount == 0)
        res = kResError;
    out.result = res;
    out.allDone = res == kResOk && out.failed->IsEmpty();
    return out;
}

long ElemOp(std::uint16_t wireCmd, int resultCmd, CSoftAddrMap* map, HWND wnd, CSoftAddrMap* rest,
            EnumExecuteMode mode, EnumCommandLevel level)
{
    CEngine& e = E();
    if (mode == emExecuteBlock) {
        if (!map)
            return kResError;
        return e.RunBlocking(level, [&] {
            ElemOpResult r = DoElemOp(e, wireCmd, *map, rest);
            return r.result == kResOk && !r.allDone ? long(kResError) : r.result;
        });
    }
    std::shared_ptr<CSoftAddrMap> owned(map), ownedRest(rest);
    e.Post(level, Job{[&e, wireCmd, resultCmd, owned, ownedRest, wnd] {
               auto res = std::make_unique<tagCommunicateResult>();
               res->nCmd = resultCmd;
               if (owned) {
                   ElemOpResult r = DoElemOp(e, wireCmd, *owned, ownedRest.get());
                   res->nResult = r.result;
                   res->pMap = std::move(r.done);
                   if (!r.failed->IsEmpty())
                       res->pFailed = std::move(r.failed);
               } else {
                   res->nResult = kResError;
                   res->pMap = std::make_unique<CSoftAddrMap>();
               }
               const WPARAM w = reinterpret_cast<WPARAM>(res->pFailed.get());
               PostMessage(wnd, WM_FORCE_RESULT, w, std::move(res));
           }});
    return kResOk;
}

// ---- transfers -----------------------------------------------------------------------------

long DoDownload(CEngine& e, const QString& path, int code, HWND wnd)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > static_cast<qint64>(kMaxTransferSize))
        return kResError;
    const QByteArray data = f.readAll();
    if (data.size() != f.size())
        return kResError;
    const bool bytesProgress = code == emCmdUpgrade || code == emCmdDownloadFPGA;
    const std::size_t size = static_cast<std::size_t>(data.size());
    const std::size_t blocks = (size + kBlockSize - 1) / kBlockSize;
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.constData());
    PayloadWriter w;
    w.U16(static_cast<std::uint16_t>(code)).U32(static_cast<std::uint32_t>(size)).U32(Crc32(p, size));
    long r = e.Transact(kCmdXferBegin, w.Take(), nullptr);
    if (r != kResOk)
        return r;
    for (std::size_t i = 0; i < blocks; ++i) {
        if (e.Stopping())
            return kResNoLink;
        e.RunUrgent();
        const std::size_t off = i * kBlockSize;
        const std::size_t len = std::min(kBlockSize, size - off);
        PayloadWriter b;
        b.U32(static_cast<std::uint32_t>(i)).Raw(p + off, len);
        r = e.Transact(kCmdXferBlock, b.Take(), nullptr);
        if (r != kResOk)
            return r;
        if (bytesProgress)
            PostMessage(wnd, WM_TRANSFER_PROGRESS, off + len, static_cast<LPARAM>(size));
        else
            PostMessage(wnd, WM_TRANSFER_PROGRESS, i, static_cast<LPARAM>(blocks));
    }
    return e.Transact(kCmdXferEnd, {}, nullptr);
}

long DoUpload(CEngine& e, const QString& path, int code, HWND wnd)
{
    PayloadWriter w;
    w.U16(static_cast<std::uint16_t>(code));
    Bytes resp;
    long r = e.Transact(kCmdUploadBegin, w.Take(), &resp);
    if (r != kResOk)
        return r;
    PayloadReader rd(resp);
    const std::uint32_t size = rd.U32();
    const std::uint32_t crc = rd.U32();
    if (!rd.Ok() || size > kMaxTransferSize)
        return kResError;
    const std::size_t blocks = (size + kBlockSize - 1) / kBlockSize;
    Bytes data;
    data.reserve(size);
    for (std::size_t i = 0; i < blocks; ++i) {
        if (e.Stopping())
            return kResNoLink;
        e.RunUrgent();
        PayloadWriter b;
        b.U32(static_cast<std::uint32_t>(i));
        Bytes chunk;
        r = e.Transact(kCmdUploadBlock, b.Take(), &chunk);
        if (r != kResOk)
            return r;
        const std::size_t expect = std::min<std::size_t>(kBlockSize, size - i * kBlockSize);
        if (chunk.size() != expect)
            return kResError;
        data.insert(data.end(), chunk.begin(), chunk.end());
        PostMessage(wnd, WM_TRANSFER_PROGRESS, i, static_cast<LPARAM>(blocks));
    }
    if (Crc32(data.data(), data.size()) != crc)
        return kResFilesDiffer;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<qint64>(data.size())) !=
            static_cast<qint64>(data.size()) ||
        !out.commit())
        return kResError;
    return kResOk;
}

bool IsDownloadCode(int c) { return (c >= 93 && c <= 98) || c == emCmdUpgrade || c == emCmdDownloadFPGA; }
bool IsUploadCode(int c) { return c >= 99 && c <= 104; }

// ---- passwords -----------------------------------------------------------------------------

struct Challenge {
    bool hasPassword = false;
    QByteArray salt, nonce;
};

long GetChallenge(CEngine& e, int kind, Challenge& c)
{
    PayloadWriter w;
    w.U16(static_cast<std::uint16_t>(kind));
    Bytes resp;
    const long r = e.Transact(kCmdPwdChallenge, w.Take(), &resp);
    if (r != kResOk)
        return r;
    PayloadReader rd(resp);
    c.hasPassword = rd.U8() != 0;
    c.salt = ToQByteArray(rd.Raw(kPwdSaltSize));
    c.nonce = ToQByteArray(rd.Raw(kPwdNonceSize));
    return rd.Ok() ? kResOk : kResError;
}

bool IsValidPasswordText(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9 ]{0,8}$"));
    return re.match(s).hasMatch();
}

QByteArray RandomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    return b;
}

}  // namespace

// =============================================================================================

void CCommunicater::Instance()
{
    E();
}

void CCommunicater::Destroy()
{
    std::unique_ptr<CEngine> e;
    {
        std::lock_guard lock(g_engineMutex);
        e = std::move(g_engine);
    }
}

void CCommunicater::SetInterface(EnumInterfaceType type)
{
    CEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    if (e.m_iface != type) {
        e.m_iface = type;
        e.m_linkDirty = true;
    }
}

EnumInterfaceType CCommunicater::GetInterface()
{
    CEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    return e.m_iface;
}

void CCommunicater::SetProtocal(const EnumProtocalType* protocol)
{
    CEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    e.m_protocol = protocol && *protocol == emProtocalModbus ? emProtocalModbus : emProtocalProgramPort;
}

EnumProtocalType CCommunicater::GetProtocal()
{
    CEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    return e.m_protocol;
}

long CCommunicater::SetCommunicatCPPCfg(const tagSerialInfo* info, HWND wnd)
{
    if (!info)
        return 0;
    CEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    e.m_cfg = *info;
    e.m_reportWnd = wnd;
    e.m_linkDirty = true;
    return 1;
}

long CCommunicater::SetCommunicatModbusCfg(const tagModbusSerialInfo* info, HWND)
{
    if (!info)
        return 0;
    CEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    e.m_modbusCfg = *info;
    return 1;
}

long CCommunicater::OpenCPPSerialPort(const tagSerialInfo* info)
{
    CEngine& e = E();
    if (info) {
        std::lock_guard lock(e.m_cfgMutex);
        e.m_cfg = *info;
    }
    return e.RunBlocking(emCommandLevelNormal, [&e] {
        e.m_linkDirty = true;
        return e.EnsureOpen() == kResOk ? 1L : 0L;
    });
}

long CCommunicater::CloseCPPSerialPort()
{
    CEngine& e = E();
    return e.RunBlocking(emCommandLevelNormal, [&e] {
        e.CloseLink(true);
        return 1L;
    });
}

long CCommunicater::CloseModbusSerialPort()
{
    return 1;
}

int CCommunicater::GetUSBCount()
{
    int n = 0;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts())
        if (p.portName().startsWith(QLatin1String("ttyACM")))
            n = std::max(n, p.portName().mid(6).toInt() + 1);
    CEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    if (!e.m_usbNames.empty())
        n = std::max(n, e.m_usbNames.rbegin()->first + 1);
    return n;
}

void CCommunicater::SetSerialDeviceName(int port, const QString& device)
{
    CEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    if (device.isEmpty())
        e.m_serialNames.erase(port);
    else
        e.m_serialNames[port] = device;
    e.m_linkDirty = true;
}

void CCommunicater::SetUSBDeviceName(int index, const QString& device)
{
    CEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    if (device.isEmpty())
        e.m_usbNames.erase(index);
    else
        e.m_usbNames[index] = device;
    e.m_linkDirty = true;
}

void CCommunicater::SetResponseTimeout(int ms)
{
    CEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    e.m_timeoutOverride = std::max(ms, 0);
}

long CCommunicater::TestBauteRate(unsigned char* result, int wait, QByteArray* answer, HWND wnd, EnumExecuteMode mode,
                                  EnumCommandLevel level)
{
    CEngine& e = E();
    return e.Exec(
        mode, level,
        [&e, result, wait, answer] {
            Bytes resp;
            const long r = e.Transact(kCmdTestBaud, {}, &resp, std::max(wait, 20) * 5);
            if (r == kResOk) {
                if (answer)
                    *answer = ToQByteArray(resp);
                if (result && !resp.empty())
                    *result = resp[0];
            }
            return r;
        },
        [wnd](long r) { PostMessage(wnd, WM_COMM_RESULT, static_cast<WPARAM>(r), 0); });
}

long CCommunicater::GetGCMState(EnumGCMState* state, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    CEngine& e = E();
    auto read = [&e](int* st) {
        Bytes resp;
        const long r = e.Transact(kCmdGetState, {}, &resp);
        if (r != kResOk)
            return r;
        PayloadReader rd(resp);
        const std::uint8_t s = rd.U8();
        if (!rd.Ok())
            return long(kResError);
        *st = s ? 1 : 0;
        return long(kResOk);
    };
    if (mode == emExecuteBlock) {
        int st = 0;
        const long r = e.RunBlocking(level, [&] { return read(&st); });
        if (r == kResOk && state)
            *state = static_cast<EnumGCMState>(st);
        return r;
    }
    e.Post(level, Job{[read, wnd] {
               int st = 0;
               const long r = read(&st);
               PostMessage(wnd, WM_PLC_STATE, static_cast<WPARAM>(r), r == kResOk ? st : -1);
           }});
    return kResOk;
}

namespace {
// Reads one record answer into out (when given); the record is decoded completely first, so a
// damaged answer leaves out untouched.
template <typename T, typename Decode>
long ReadRecord(CEngine& e, std::uint16_t cmd, Decode decode, T* out)
{
    Bytes resp;
    const long r = e.Transact(cmd, {}, &resp);
    if (r != kResOk)
        return r;
    PayloadReader rd(resp);
    T tmp;
    if (!decode(rd, tmp))
        return long(kResError);
    if (out)
        *out = tmp;
    return long(kResOk);
}

// A call that fills a record: blocking, or queued with WM_COMM_RESULT (result, code) afterwards.
long RecordCall(EnumExecuteMode mode, EnumCommandLevel level, int code, std::function<long(CEngine&)> fn)
{
    (void)code;  // records are read by blocking calls; queued ones only fill the record
    CEngine& e = E();
    return e.Exec(mode, level, [&e, fn = std::move(fn)] { return fn(e); });
}
}

long CCommunicater::GetGCMInfo(tagGCMInfo* info, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RecordCall(mode, level, 0, [info](CEngine& e) { return ReadRecord<tagGCMInfo>(e, kCmdGetInfo, DecodeGCMInfo, info); });
}

long CCommunicater::GetMDIInfo(tagMDIInfo* info, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RecordCall(mode, level, 0, [info](CEngine& e) { return ReadRecord<tagMDIInfo>(e, kCmdGetMDIInfo, DecodeMDIInfo, info); });
}

long CCommunicater::GetPlcErrorInfo(int cmd, QVector<tagErrorInfo>* list, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (cmd != emCmdErrorCurrent && cmd != emCmdErrorHistory && cmd != emCmdErrorClearHistory)
        return kResError;
    return RecordCall(mode, level, cmd, [cmd, list](CEngine& e) {
        PayloadWriter w;
        w.U16(static_cast<std::uint16_t>(cmd));
        Bytes resp;
        const long r = e.Transact(kCmdErrorInfo, w.Take(), &resp);
        if (r != kResOk || cmd == emCmdErrorClearHistory)
            return r;
        PayloadReader rd(resp);
        const std::uint16_t n = rd.U16();
        if (!rd.CanRead(n, kErrorInfoSize))
            return long(kResError);
        QVector<tagErrorInfo> tmp(n);
        for (auto& rec : tmp)
            DecodeErrorInfo(rd, rec);
        if (!rd.Ok())
            return long(kResError);
        if (list)
            *list = tmp;
        return long(kResOk);
    });
}

long CCommunicater::GetGCMClock(tagGCMTime* time, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RecordCall(mode, level, 0, [time](CEngine& e) { return ReadRecord<tagGCMTime>(e, kCmdGetClock, DecodeGCMTime, time); });
}

long CCommunicater::SetGCMClock(const tagGCMTime* time, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (!time || !IsValidGCMTime(*time))
        return kResError;
    const tagGCMTime t = *time;
    return RecordCall(mode, level, 0, [t](CEngine& e) {
        PayloadWriter w;
        EncodeGCMTime(w, t);
        return e.Transact(kCmdSetClock, w.Take(), nullptr);
    });
}

long CCommunicater::SingleCommand(int cmd, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    CEngine& e = E();
    return e.Exec(
        mode, level,
        [&e, cmd] {
            PayloadWriter w;
            w.U16(static_cast<std::uint16_t>(cmd));
            return e.Transact(kCmdSingle, w.Take(), nullptr);
        },
        [wnd, cmd](long r) { PostMessage(wnd, WM_COMM_RESULT, static_cast<WPARAM>(r), cmd); });
}

long CCommunicater::CheckPassword(int cmd, const QString& password, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (!IsPasswordKind(cmd))
        return kResError;
    return RecordCall(mode, level, cmd, [cmd, password](CEngine& e) {
        Challenge c;
        long r = GetChallenge(e, cmd, c);
        if (r != kResOk)
            return r;
        const QByteArray key = DerivePasswordKey(password, c.salt);
        PayloadWriter w;
        w.U16(static_cast<std::uint16_t>(cmd)).Raw(ToBytes(PasswordMac(key, "check", cmd, c.nonce)));
        return e.Transact(kCmdPwdCheck, w.Take(), nullptr);
    });
}

long CCommunicater::SettingPassword(int cmd, const QString& oldPassword, const QString& newPassword,
                                    EnumExecuteMode mode, EnumCommandLevel level)
{
    const int kind = PasswordKindOfSetCode(cmd);
    if (kind == 0 || !IsValidPasswordText(newPassword))
        return kResError;
    return RecordCall(mode, level, cmd, [kind, oldPassword, newPassword](CEngine& e) {
        Challenge c;
        long r = GetChallenge(e, kind, c);
        if (r != kResOk)
            return r;
        // Without a password in the controller the old text does not matter: the empty one is used.
        const QByteArray oldKey = DerivePasswordKey(c.hasPassword ? oldPassword : QString(), c.salt);
        const QByteArray proof = PasswordMac(oldKey, "set", kind, c.nonce);
        const QByteArray wrap = PasswordMac(oldKey, "wrap", kind, c.nonce);
        const QByteArray newSalt = RandomBytes(kPwdSaltSize);
        QByteArray wrapped = DerivePasswordKey(newPassword, newSalt);
        for (int i = 0; i < wrapped.size(); ++i)
            wrapped[i] = static_cast<char>(wrapped[i] ^ wrap[i]);
        PayloadWriter w;
        w.U16(static_cast<std::uint16_t>(kind)).Raw(ToBytes(proof));
        w.U8(newPassword.isEmpty() ? 1 : 0).Raw(ToBytes(newSalt)).Raw(ToBytes(wrapped));
        return e.Transact(kCmdPwdSet, w.Take(), nullptr);
    });
}

long CCommunicater::CheckBuffer(int cmd, const BYTE* data, int length, EnumExecuteMode mode, EnumCommandLevel level)
{
    if ((cmd != emCmdCheckFirmwareBuffer && cmd != emCmdCheckFPGABuffer) || !data || length <= 0 ||
        static_cast<std::size_t>(length) > kMaxExtendFrame)
        return kResError;
    Bytes copy(data, data + length);
    return RecordCall(mode, level, cmd, [cmd, copy](CEngine& e) {
        PayloadWriter w;
        w.U16(static_cast<std::uint16_t>(cmd)).Raw(copy);
        return e.Transact(kCmdCheckBuffer, w.Take(), nullptr);
    });
}

long CCommunicater::ProgramValidate(tagProgramCheck* check, int cmd, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RecordCall(mode, level, cmd, [check](CEngine& e) { return ReadRecord<tagProgramCheck>(e, kCmdProgramValidate, DecodeProgramCheck, check); });
}

namespace {
// A file transfer: refused codes fail at once; a blocking transfer also tells the window of its
// end; an asynchronous one runs as a transfer job and posts WM_TRANSFER_FILE_DONE.
long Transfer(bool validCode, long (*work)(CEngine&, const QString&, int, HWND), const QString& path, int cmd, HWND wnd,
              EnumExecuteMode mode, EnumCommandLevel level)
{
    CEngine& e = E();
    auto post = [wnd](long r) { PostMessage(wnd, WM_TRANSFER_FILE_DONE, static_cast<WPARAM>(r), 0); };
    if (!validCode) {
        if (mode == emExecuteAsync)
            post(kResError);
        return kResError;
    }
    if (mode == emExecuteBlock) {
        const long r = e.RunBlocking(level, [&] { return work(e, path, cmd, wnd); }, true);
        post(r);
        return r;
    }
    return e.Exec(mode, level, [&e, work, path, cmd, wnd] { return work(e, path, cmd, wnd); }, post, false, true);
}
}

long CCommunicater::Download(const QString& path, int cmd, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    return Transfer(IsDownloadCode(cmd), &DoDownload, path, cmd, wnd, mode, level);
}

long CCommunicater::Upload(const QString& path, int cmd, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    return Transfer(IsUploadCode(cmd), &DoUpload, path, cmd, wnd, mode, level);
}

long CCommunicater::WriteWatchElem(int, int, CMonitElemBuffer* buffer, HWND wnd, EnumExecuteMode mode,
                                   EnumCommandLevel level)
{
    if (!buffer)
        return kResError;
    CEngine& e = E();
    return e.Exec(
        mode, level, [&e, buffer] { return DoWriteWatch(e, buffer); },
        [wnd](long r) { PostMessage(wnd, WM_COMM_RESULT, static_cast<WPARAM>(r), emCmdWriteWatchElem); }, true);
}

long CCommunicater::ReadWatchElemValue(CMonitElemBuffer* buffer, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (!buffer)
        return kResError;
    CEngine& e = E();
    return e.Exec(
        mode, level, [&e, buffer] { return DoReadWatch(e, buffer); },
        [wnd](long r) { PostMessage(wnd, WM_COMM_RESULT, static_cast<WPARAM>(r), emCmdReadWatchElem); }, true);
}

long CCommunicater::ClearWatchCommand()
{
    CEngine& e = E();
    e.DropWatchJobs();
    return e.RunBlocking(emCommandLevelNormal, [&e] {
        e.m_watchBuf = nullptr;
        return e.Transact(kCmdWatchClear, {}, nullptr);
    });
}

long CCommunicater::ReadFouceElemTable(CSoftAddrMap* map, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RecordCall(mode, level, 0, [map](CEngine& e) {
        Bytes resp;
        const long r = e.Transact(kCmdForceTable, {}, &resp);
        if (r != kResOk)
            return r;
        PayloadReader rd(resp);
        const std::uint16_t n = rd.U16();
        if (!rd.CanRead(n, kWireElemSize + 4))
            return long(kResError);
        CSoftAddrMap tmp;
        for (int i = 0; i < n; ++i) {
            const WireElem we = ReadElem(rd);
            const std::uint32_t raw = rd.U32();
            tagSoftAddr rec;
            rec.strAddr = WireElemText(we);
            rec.nDataType = we.dataType;
            rec.strValue = CElemValue::ToText(we.dataType, raw);
            rec.nForceState = CForceTable::emForced;
            if (!rec.strAddr.isEmpty())
                tmp.AddElem(rec);
        }
        if (!rd.Ok())
            return long(kResError);
        if (map)
            for (const auto& [k, v] : tmp.GetItems())
                map->SetAt(k, *v);
        return long(kResOk);
    });
}

long CCommunicater::Force(CSoftAddrMap* map, HWND wnd, CSoftAddrMap* rest, EnumExecuteMode mode, EnumCommandLevel level)
{
    return ElemOp(kCmdForce, emCmdForce, map, wnd, rest, mode, level);
}

long CCommunicater::Unforce(CSoftAddrMap* map, HWND wnd, CSoftAddrMap* rest, EnumExecuteMode mode, EnumCommandLevel level)
{
    return ElemOp(kCmdUnforce, emCmdUnforce, map, wnd, rest, mode, level);
}

long CCommunicater::WriteElemValue(CSoftAddrMap* map, HWND wnd, CSoftAddrMap* rest, EnumExecuteMode mode,
                                   EnumCommandLevel level)
{
    return ElemOp(kCmdWrite, emCmdWriteElem, map, wnd, rest, mode, level);
}

long CCommunicater::ReadSeriesWordElem(const QString& first, WORD count, WORD* values, EnumExecuteMode mode,
                                       EnumCommandLevel level)
{
    WireElem we;
    if (!values || count == 0 || count > kMaxSeriesWords || !ToWireElem(first, emGCMDataInt, we) || we.bit != 0xFF)
        return kResError;
    return RecordCall(mode, level, 0, [we, count, values](CEngine& e) {
        PayloadWriter w;
        WriteElem(w, we);
        w.U16(count);
        Bytes resp;
        const long r = e.Transact(kCmdReadSeries, w.Take(), &resp);
        if (r != kResOk)
            return r;
        PayloadReader rd(resp);
        const std::uint16_t n = rd.U16();
        if (n != count || !rd.CanRead(n, 2))
            return long(kResError);
        for (int i = 0; i < n; ++i)
            values[i] = rd.U16();
        return long(kResOk);
    });
}

namespace {
long CardCall(std::uint16_t op, unsigned char mask, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RecordCall(mode, level, 0, [op, mask](CEngine& e) {
        PayloadWriter w;
        w.U16(op).U8(mask);
        return e.Transact(kCmdCard, w.Take(), nullptr);
    });
}
}

long CCommunicater::SendPlcDataToCard(unsigned char mask, EnumExecuteMode mode, EnumCommandLevel level)
{
    return CardCall(kCardFromPlc, mask, mode, level);
}

long CCommunicater::SendCardDataToPlc(unsigned char mask, EnumExecuteMode mode, EnumCommandLevel level)
{
    return CardCall(kCardToPlc, mask, mode, level);
}

long CCommunicater::ClearStorageCard(unsigned char mask, EnumExecuteMode mode, EnumCommandLevel level)
{
    return CardCall(kCardClear, mask, mode, level);
}

long CCommunicater::ATIsConnected(EnumExecuteMode, EnumCommandLevel)
{
    return 1;  // no modem link
}

long CCommunicater::ATCmdSend(const QString&, EnumExecuteMode, EnumCommandLevel)
{
    return -1;
}

long CCommunicater::ATDial(const QString&, HWND wnd, EnumExecuteMode mode, EnumCommandLevel)
{
    if (mode == emExecuteAsync)
        PostMessage(wnd, WM_MODEM_RESULT, WM_MODEM_DIAL, -1);
    return -1;
}

long CCommunicater::ATHangUp(HWND wnd, EnumExecuteMode mode, EnumCommandLevel)
{
    if (mode == emExecuteAsync)
        PostMessage(wnd, WM_MODEM_RESULT, WM_MODEM_HANGUP, -1);
    return -1;
}

long CCommunicater::ExtendCommSend(BYTE* frame, int length, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (!frame || length <= 0 || static_cast<std::size_t>(length) > kMaxExtendFrame)
        return kResError;
    return RecordCall(mode, level, 0, [frame, length](CEngine& e) {
        PayloadWriter w;
        w.Raw(frame, static_cast<std::size_t>(length));
        Bytes resp;
        const long r = e.Transact(kCmdExtendSend, w.Take(), &resp);
        if (r == kResOk && frame[0] == 0x03 && !resp.empty())
            std::copy_n(resp.begin(), std::min<std::size_t>(resp.size(), static_cast<std::size_t>(length)), frame);
        return r;
    });
}

long CCommunicater::ExtendCommRev(BYTE* buffer, EnumExecuteMode mode, EnumCommandLevel level, int capacity)
{
    if (!buffer || capacity <= 0)
        return kResError;
    return RecordCall(mode, level, 0, [buffer, capacity](CEngine& e) {
        Bytes resp;
        const long r = e.Transact(kCmdExtendRev, {}, &resp);
        if (r == kResOk)
            std::copy_n(resp.begin(), std::min<std::size_t>(resp.size(), static_cast<std::size_t>(capacity)), buffer);
        return r;
    });
}

namespace {
bool OscilloWireElem(const tagOscilloElem& ch, WireElem& we)
{
    static const QRegularExpression axis(QStringLiteral("^AXIS([0-9]{1,2})$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = axis.match(ch.strName);
    if (m.hasMatch()) {
        const int n = m.captured(1).toInt();
        if (n > 31)
            return false;
        we.area = kAreaAxis;
        we.index = (static_cast<std::uint32_t>(n) << 16) | static_cast<std::uint16_t>(ch.nAxisItem);
        we.bit = 0xFF;
        we.dataType = static_cast<std::uint8_t>(ch.nDataType);
        return true;
    }
    return ToWireElem(ch.strName, ch.nDataType, we);
}
}

long CCommunicater::OscilloSetData(int cmd, tagOscilloSetting* setting, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (!setting || (cmd != emCmdOscilloSetChannel && cmd != emCmdOscilloRun))
        return kResError;
    return RecordCall(mode, level, cmd, [cmd, setting](CEngine& e) {
        PayloadWriter w;
        std::uint16_t wire;
        if (cmd == emCmdOscilloSetChannel) {
            if (setting->arrElem.isEmpty() || static_cast<std::size_t>(setting->arrElem.size()) > kMaxOscilloChannels)
                return long(kResError);
            w.U16(setting->wPeriod).U8(static_cast<std::uint8_t>(setting->arrElem.size()));
            for (const tagOscilloElem& ch : setting->arrElem) {
                WireElem we;
                if (!OscilloWireElem(ch, we))
                    return long(kResError);
                WriteElem(w, we);
            }
            wire = kCmdOscilloSet;
        } else {
            w.U8(setting->nRun ? 1 : 0);
            wire = kCmdOscilloRun;
        }
        Bytes resp;
        const long r = e.Transact(wire, w.Take(), &resp);
        if (r != kResOk)
            return r;
        PayloadReader rd(resp);
        const std::uint16_t granted = rd.U16();
        if (!rd.Ok())
            return long(kResError);
        setting->wGranted = granted;
        return long(kResOk);
    });
}

long CCommunicater::OscilloGetData(tagOscilloData* data, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (!data)
        return kResError;
    CEngine& e = E();
    return e.Exec(
        mode, level,
        [&e, data] {
            Bytes resp;
            const long r = e.Transact(kCmdOscilloGet, {}, &resp);
            if (r != kResOk)
                return r;
            PayloadReader rd(resp);
            const std::uint8_t ch = rd.U8();
            const std::uint16_t n = rd.U16();
            if (ch > kMaxOscilloChannels || !rd.CanRead(n, 4 + 4u * ch))
                return long(kResError);
            for (int i = 0; i < n; ++i) {
                tagOscilloVal v;
                v.nCount = rd.U32();
                v.arrValue.resize(ch);
                for (auto& x : v.arrValue)
                    x = rd.U32();
                data->arrVal.push_back(std::move(v));
            }
            return rd.Ok() ? long(kResOk) : long(kResError);
        },
        [wnd](long r) { PostMessage(wnd, WM_COMM_RESULT, static_cast<WPARAM>(r), emCmdOscilloRun); });
}

long CCommunicater::OscilloWriteElem(CSoftAddrMap* map)
{
    if (!map || map->GetCount() != 1)
        return kResError;
    return WriteElemValue(map, 0, nullptr, emExecuteBlock, emCommandLevelNormal);
}
