#include "extlib/tavrin/commengine.h"
#include "extlib/tavrin/link.h"
#include <QElapsedTimer>
#include <algorithm>
#include <limits>
#include <future>

namespace tavrin {

namespace {
constexpr int kDefaultTimeoutMs = 2000;
constexpr int kMinSerialTimeoutMs = 1000;
constexpr int kDamagedGraceMs = 50;
constexpr int kWaitSliceMs = 100;  // longest single wait for answer bytes
constexpr int kModemWordsKept = 512;

std::mutex g_engineMutex;
std::unique_ptr<CCommEngine> g_engine;
}

LineRate LineRateOf(EnumInterfaceType iface, const tagSerialInfo& cfg)
{
    if (iface != emInterfaceSerial || cfg.nBaudRate <= 0)
        return {};
    return {1 + (cfg.nDataBits == 7 ? 7 : 8) + (cfg.nParity != 0 ? 1 : 0) + (cfg.nStopBits == 2 ? 2 : 1), cfg.nBaudRate};
}

int LineTimeMs(std::size_t bytes, LineRate rate)
{
    if (rate.baud <= 0)
        return 0;
    const std::uint64_t bitMs = static_cast<std::uint64_t>(bytes) * static_cast<std::uint64_t>(rate.bitsPerByte) * 1000u;
    const std::uint64_t baud = static_cast<std::uint64_t>(rate.baud);
    return static_cast<int>(std::min<std::uint64_t>((bitMs + baud - 1) / baud, std::numeric_limits<int>::max() / 2));
}

CCommEngine& Engine()
{
    std::lock_guard lock(g_engineMutex);
    if (!g_engine)
        g_engine = std::make_unique<CCommEngine>();
    return *g_engine;
}

void DestroyEngine()
{
    std::unique_ptr<CCommEngine> e;
    {
        std::lock_guard lock(g_engineMutex);
        e = std::move(g_engine);
    }
}

CCommEngine::CCommEngine() : m_worker([this] { WorkerLoop(); }) {}

CCommEngine::~CCommEngine()
{
    {
        std::lock_guard lock(m_qMutex);
        m_stopping = true;
    }
    m_qCv.notify_all();
    m_worker.join();
    CloseLink(false);
}

int CCommEngine::ResponseTimeout()
{
    std::lock_guard lock(m_cfgMutex);
    int t = m_timeoutOverride > 0 ? m_timeoutOverride
            : m_cfg.nTimeout > 0   ? std::min(m_cfg.nTimeout, 10) * 1000
                                   : kDefaultTimeoutMs;
    if (m_iface != emInterfaceEthernet)
        t = std::max(t, kMinSerialTimeoutMs);  // a slow line needs its second
    return t;
}

// ---- queue -----------------------------------------------------------------------------------

void CCommEngine::Post(int level, CommJob job)
{
    {
        std::lock_guard lock(m_qMutex);
        (level == emCommandLevelNormal ? m_q0 : m_q1).push_back(std::move(job));
    }
    m_qCv.notify_all();
}

long CCommEngine::RunBlocking(int level, std::function<long()> fn, bool transfer)
{
    if (std::this_thread::get_id() == m_worker.get_id())
        return fn();
    std::promise<long> p;
    auto f = p.get_future();
    Post(level, CommJob{[&] { p.set_value(fn()); }, false, transfer});
    return f.get();
}

long CCommEngine::Exec(EnumExecuteMode mode, int level, std::function<long()> fn, std::function<void(long)> post,
                       bool watch, bool transfer)
{
    if (mode == emExecuteBlock)
        return RunBlocking(level, fn, transfer);
    Post(level, CommJob{[fn = std::move(fn), post = std::move(post)] {
                            const long r = fn();
                            if (post)
                                post(r);
                        },
                        watch, transfer});
    return 1;
}

void CCommEngine::DropWatchJobs()
{
    std::lock_guard lock(m_qMutex);
    for (auto* q : {&m_q0, &m_q1})
        for (auto it = q->begin(); it != q->end();)
            it = it->watch ? q->erase(it) : it + 1;
}

// Transfers wait for their turn: the controller keeps one transfer per connection, a second
// one would end the first.
void CCommEngine::RunUrgent()
{
    if (m_inUrgent)
        return;
    m_inUrgent = true;
    for (;;) {
        CommJob j;
        {
            std::lock_guard lock(m_qMutex);
            auto it = std::find_if(m_q0.begin(), m_q0.end(), [](const CommJob& q) { return !q.transfer; });
            if (it == m_q0.end())
                break;
            j = std::move(*it);
            m_q0.erase(it);
        }
        j.run();
    }
    m_inUrgent = false;
}

void CCommEngine::WorkerLoop()
{
    for (;;) {
        CommJob j;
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

// ---- link ------------------------------------------------------------------------------------

std::unique_ptr<CLink> CCommEngine::NewLink(EnumInterfaceType& iface, tagSerialInfo& cfg)
{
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
    if (iface == emInterfaceEthernet)
        return std::make_unique<CTcpLink>(static_cast<std::uint32_t>(cfg.nIPAddr), cfg.nTcpPort);
    return std::make_unique<CSerialLink>(device, cfg.nBaudRate, cfg.nDataBits, cfg.nStopBits, cfg.nParity);
}

bool CCommEngine::OpenLink(CLink& link)
{
    const bool open = link.Open(ResponseTimeout());
    std::lock_guard lock(m_cfgMutex);
    m_openError = open ? 0 : link.OpenError();
    m_openTarget = link.Describe();
    return open;
}

void CCommEngine::NoteLinkLost()
{
    std::lock_guard lock(m_cfgMutex);
    m_linkLost = true;
    m_lostTarget = m_link ? m_link->Describe() : m_openTarget;
}

long CCommEngine::EnsureOpen()
{
    if (m_stopping)
        return kResNoLink;
    // A modem taking commands reaches no controller: the line is then tried as a direct link.
    if (m_link && m_link->IsOpen() && !m_link->PeerClosed() && !m_linkDirty && m_modem != ModemMode::Commands)
        return kResOk;
    if (m_linkDirty) {
        std::lock_guard lock(m_cfgMutex);
        m_linkLost = false;
    } else if (m_link && m_link->IsOpen() && m_link->PeerClosed()) {
        // Ended by the peer: lost, unless it opens again now.
        NoteLinkLost();
    }
    CloseLink(true);
    m_linkDirty = false;
    EnumInterfaceType iface;
    tagSerialInfo cfg;
    std::unique_ptr<CLink> link = NewLink(iface, cfg);
    if (!OpenLink(*link))
        return kResNoLink;
    m_link = std::move(link);
    m_lineRate = LineRateOf(iface, cfg);
    m_decoder.Reset();
    const long r = Hello();
    if (r != kResOk) {
        CloseLink(false);
        // A peer that sent only what no controller sends is there, but is no controller.
        return r == kResTimeout ? kResTimeout : r == kResForeignPeer ? kResForeignPeer : kResNoLink;
    }
    // The link counts as back only once a controller answered on it: a peer that is going away
    // may still take the connection (its listening socket outlives the one just ended), and a
    // failure reported meanwhile must still say the link was lost and where.
    {
        std::lock_guard lock(m_cfgMutex);
        m_linkLost = false;
    }
    m_reportedUp = iface == emInterfaceEthernet;
    if (m_reportedUp)
        PostMessage(ReportWnd(), WM_COMM_RUN_REPORT, 1, 0);
    return kResOk;
}

long CCommEngine::Hello()
{
    ++m_linkGen;
    // A hello starts a fresh session in the controller (passwords checked, watch list).
    m_opening = true;
    PayloadWriter w;
    w.U16(kLinkVersion);
    Bytes hello;
    const long r = Transact(kCmdHello, w.Take(), &hello);
    m_opening = false;
    if (r != kResOk)
        return m_answerForeign ? long(kResForeignPeer) : r;
    PayloadReader rd(hello);
    const std::uint16_t peer = rd.U16();
    m_peerVersion = rd.Ok() && peer > 0 ? std::min(peer, kLinkVersion) : 1;
    return kResOk;
}

void CCommEngine::CloseLink(bool report)
{
    if (m_modem == ModemMode::Connected)
        m_modemLost = true;
    m_modem = ModemMode::None;
    if (m_link) {
        m_link->Close();
        m_link.reset();
    }
    m_decoder.Reset();
    if (m_reportedUp && report)
        PostMessage(ReportWnd(), WM_COMM_RUN_REPORT, 0, 0);
    m_reportedUp = false;
}

long CCommEngine::Transact(std::uint16_t cmd, const Bytes& payload, Bytes* resp, int timeoutMs)
{
    m_answerForeign = false;
    m_lastStatus = 0;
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
    // A full watch list takes seconds on a serial line: the controller cannot answer before
    // the last byte of the request has reached it.
    const int to = (timeoutMs > 0 ? timeoutMs : ResponseTimeout()) + LineTimeMs(wire.size(), m_lineRate);
    if (!m_link->Write(wire.data(), wire.size(), to)) {
        NoteLinkLost();
        CloseLink(true);
        return kResNoLink;
    }
    QElapsedTimer t;
    t.start();
    bool damaged = false, framed = false;
    qint64 damagedAt = 0;  // when the last bytes that were no frame were seen
    std::size_t answerBytes = 0;  // of a frame that may be arriving: their line time extends the wait
    QByteArray modemWords;        // behind a modem: the end of what came, for its "NO CARRIER"
    std::uint8_t buf[8192];
    for (;;) {
        Frame r;
        FrameError e;
        const auto res = m_decoder.Next(r, e);
        if (res == FrameDecoder::Result::GotFrame) {
            framed = true;
            if ((r.flags & kFlagResponse) && r.cmd == kCmdFrameError)
                return kResError;  // the controller could not read the request
            if (!(r.flags & kFlagResponse) || r.seq != f.seq)
                continue;  // a stale answer of an earlier, timed-out request
            if (resp)
                *resp = std::move(r.payload);
            m_lastStatus = r.status;
            return MapStatus(r.status);
        }
        if (res == FrameDecoder::Result::GotError) {
            // What was skipped was no frame: only the bytes that may still start one count.
            damaged = true;
            damagedAt = t.elapsed();
            answerBytes = m_decoder.Buffered();
            continue;
        }
        int left = to + LineTimeMs(answerBytes, m_lineRate) - static_cast<int>(t.elapsed());
        // After a damaged answer only a short grace for more, counted from the damage.
        if (damaged && m_decoder.Buffered() == 0)
            left = std::min(left, kDamagedGraceMs - static_cast<int>(t.elapsed() - damagedAt));
        // Closing the library ends the wait as it ends every queued call: it never waits out
        // a silent controller's time-out.
        if (m_stopping) {
            m_decoder.Reset();
            return kResNoLink;
        }
        if (m_cancelWaiting || (m_giveUpWaiting && m_giveUpWaiting()))
            left = 0;
        if (left <= 0) {
            // No answer and the modem said the call is gone: the link is down, not slow.
            if (m_modem == ModemMode::Connected && modemWords.contains("NO CARRIER")) {
                CloseLink(true);
                return kResNoLink;
            }
            if (m_link)
                m_link->FlushInput();
            m_decoder.Reset();
            m_answerForeign = damaged && !framed;
            return damaged ? kResDamaged : kResTimeout;
        }
        // Waits in slices, so that a cancel ends the wait soon.
        const int n = m_link->Read(buf, sizeof buf, std::min(left, kWaitSliceMs));
        if (n < 0) {
            NoteLinkLost();
            CloseLink(true);
            m_answerForeign = damaged && !framed;
            return damaged ? kResDamaged : kResNoLink;
        }
        if (n > 0) {
            m_decoder.Feed(buf, static_cast<std::size_t>(n));
            answerBytes += static_cast<std::size_t>(n);
            if (m_modem == ModemMode::Connected)
                modemWords = (modemWords + QByteArray(reinterpret_cast<const char*>(buf), n)).right(kModemWordsKept);
        }
    }
}

long CCommEngine::MapStatus(std::uint16_t s)
{
    switch (s) {
    case kResOk:
    case kResError:
    case kResMismatch:
    case kResFilesDiffer:
    case kResSwitchOff:
    case kResNotStopped:
    case kResForbidden:
    case kResUploadForbidden:
    case kResOtherModel:
    case kResLocked: return s;
    default: return kResError;
    }
}

HWND CCommEngine::ReportWnd()
{
    std::lock_guard lock(m_cfgMutex);
    return m_reportWnd;
}

}  // namespace tavrin
