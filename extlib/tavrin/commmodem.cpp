// A telephone modem on the serial line: AT commands in its command mode, dialling, the
// protocol through a connected call, and the hang-up by escape and ATH0.
#include "extlib/tavrin/commengine.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/link.h"
#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>

namespace tavrin {

namespace {
constexpr int kAtAnswerMs = 2000;
// A modem gives up a call that does not answer after about 50 s (register S7).
constexpr int kDialAnswerMs = 60000;
// The silence before and after "+++" that makes it an escape rather than data.
constexpr int kEscapeGuardMs = 1000;
constexpr int kEscapeAnswerMs = 1500;
constexpr qsizetype kMaxModemLine = 1024;
constexpr int kModemSliceMs = 200;

constexpr long kModemNoConnection = -4;
}  // namespace

long CCommEngine::ModemOpenLine()
{
    if (m_stopping)
        return -1;
    EnumInterfaceType chosen;
    {
        std::lock_guard lock(m_cfgMutex);
        chosen = m_iface;
    }
    if (m_link && m_link->IsOpen() && !m_linkDirty && chosen == emInterfaceSerial) {
        if (m_modem == ModemMode::None)
            m_modem = ModemMode::Commands;
        return 0;
    }
    CloseLink(true);
    m_linkDirty = false;
    EnumInterfaceType iface;
    tagSerialInfo cfg;
    std::unique_ptr<CLink> link = NewLink(iface, cfg);
    // A modem hangs on a serial port; Ethernet has none.
    if (iface != emInterfaceSerial || !OpenLink(*link))
        return -1;
    {
        std::lock_guard lock(m_cfgMutex);
        m_linkLost = false;  // the modem answers on the line it holds
    }
    m_link = std::move(link);
    m_lineRate = LineRateOf(iface, cfg);
    m_decoder.Reset();
    m_modem = ModemMode::Commands;
    return 0;
}

CCommEngine::AtResult CCommEngine::ModemCommand(const QByteArray& command, int timeoutMs)
{
    if (!m_link)
        return AtResult::LineFailed;
    m_link->FlushInput();  // results of an earlier command that came too late
    const QByteArray out = command + '\r';
    if (!m_link->Write(reinterpret_cast<const std::uint8_t*>(out.constData()), std::size_t(out.size()), kAtAnswerMs)) {
        ModemEnd();
        return AtResult::LineFailed;
    }
    return ModemResult(command, timeoutMs);
}

CCommEngine::AtResult CCommEngine::ModemResult(const QByteArray& echo, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QByteArray pending;
    std::uint8_t buf[256];
    for (;;) {
        qsizetype end;
        while ((end = pending.indexOf('\r')) >= 0 || (end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed().toUpper();
            pending.remove(0, end + 1);
            if (line.isEmpty() || line == echo.toUpper())
                continue;
            if (line == "OK")
                return AtResult::Ok;
            if (line == "ERROR")
                return AtResult::Error;
            if (line.startsWith("CONNECT"))
                return AtResult::Connect;
            if (line == "NO DIALTONE" || line == "NO DIAL TONE")
                return AtResult::NoDialTone;
            if (line == "NO CARRIER" || line == "BUSY" || line == "NO ANSWER")
                return AtResult::NoConnection;
            // Anything else is information before the result (ATI) or noise.
        }
        if (pending.size() > kMaxModemLine)
            pending.clear();
        const int left = timeoutMs - int(t.elapsed());
        if (left <= 0 || m_stopping)
            return AtResult::Silent;
        // In slices: the library may be ending while a dial waits for its answer.
        const int n = m_link->Read(buf, sizeof buf, std::min(left, kModemSliceMs));
        if (n < 0) {
            ModemEnd();
            return AtResult::LineFailed;
        }
        pending.append(reinterpret_cast<const char*>(buf), n);
    }
}

bool CCommEngine::ModemQuiet(int ms)
{
    QElapsedTimer t;
    t.start();
    std::uint8_t buf[256];
    for (int left = ms; left > 0 && !m_stopping; left = ms - int(t.elapsed()))
        if (m_link->Read(buf, sizeof buf, std::min(left, kModemSliceMs)) < 0)
            return false;
    return true;
}

// The call is over (or never was): the port closes without counting the call as lost.
void CCommEngine::ModemEnd()
{
    m_modem = ModemMode::None;
    CloseLink(false);
}

long CCommEngine::ModemDial(const QByteArray& number)
{
    m_modemLost = false;
    if (m_modem == ModemMode::Connected && m_link && m_link->IsOpen())
        return 0;
    // Only what a dial string may hold: anything else would be a second command to the modem.
    static const QRegularExpression dialable(QStringLiteral("^[0-9*#,+WwPpTt ()-]{1,40}$"));
    if (!dialable.match(QString::fromLatin1(number)).hasMatch())
        return kModemNoConnection;
    if (ModemOpenLine() != 0)
        return -1;
    switch (ModemCommand("ATD" + number, kDialAnswerMs)) {
    case AtResult::Connect: break;
    case AtResult::NoDialTone: return -3;
    case AtResult::LineFailed: return -1;
    default: return kModemNoConnection;
    }
    m_modem = ModemMode::Connected;
    m_decoder.Reset();
    if (Hello() == kResOk)
        return 0;
    // The call is up but no controller answers behind it.
    if (m_modem == ModemMode::Connected)
        ModemHangUp();
    m_modemLost = false;
    return kModemNoConnection;
}

long CCommEngine::ModemHangUp()
{
    if (m_modem != ModemMode::Connected || !m_link) {
        m_modemLost = false;
        return -1;
    }
    if (!ModemQuiet(kEscapeGuardMs)) {
        ModemEnd();
        return -1;
    }
    static const QByteArray escape("+++");
    if (!m_link->Write(reinterpret_cast<const std::uint8_t*>(escape.constData()), 3, kAtAnswerMs)) {
        ModemEnd();
        return -1;
    }
    // The modem answers OK once the closing guard time has passed. Without it (the call was
    // already lost) ATH0 still makes sure the modem is on hook.
    ModemResult(QByteArray(), kEscapeGuardMs + kEscapeAnswerMs);
    const AtResult r = m_link ? ModemCommand("ATH0", kAtAnswerMs) : AtResult::LineFailed;
    ModemEnd();
    return r == AtResult::Ok ? 0 : r == AtResult::LineFailed ? -1 : kModemNoConnection;
}

long CCommEngine::ModemCheck()
{
    if (m_modemLost) {
        m_modemLost = false;
        return -2;
    }
    if (m_modem != ModemMode::Connected || !m_link || !m_link->IsOpen())
        return 1;
    // Between requests the controller says nothing: what waits on the line is the modem's word.
    QByteArray words;
    std::uint8_t buf[256];
    for (;;) {
        const int n = m_link->Read(buf, sizeof buf, 0);
        if (n < 0) {
            ModemEnd();
            return -1;
        }
        if (n == 0)
            break;
        words = (words + QByteArray(reinterpret_cast<const char*>(buf), n)).right(kMaxModemLine);
    }
    if (words.contains("NO CARRIER")) {
        ModemEnd();
        return -2;
    }
    return 0;
}

}  // namespace tavrin

long CCommunicater::ATIsConnected(EnumExecuteMode mode, EnumCommandLevel level)
{
    tavrin::CCommEngine& e = tavrin::Engine();
    return e.Exec(mode, level, [&e] { return e.ModemCheck(); });
}

long CCommunicater::ATCmdSend(const QString& command, EnumExecuteMode mode, EnumCommandLevel level)
{
    // One command of printable characters: a line end inside would smuggle in a second one.
    static const QRegularExpression atCommand(QStringLiteral("^[Aa][Tt][\\x20-\\x7E]{0,38}$"));
    if (!atCommand.match(command).hasMatch())
        return 1;
    tavrin::CCommEngine& e = tavrin::Engine();
    return e.Exec(mode, level, [&e, cmd = command.toLatin1()] {
        // While a call is up the line belongs to the controller.
        if (e.m_modem == tavrin::CCommEngine::ModemMode::Connected)
            return 1L;
        if (e.ModemOpenLine() != 0)
            return -1L;
        switch (e.ModemCommand(cmd, tavrin::kAtAnswerMs)) {
        case tavrin::CCommEngine::AtResult::Ok: return 0L;
        case tavrin::CCommEngine::AtResult::LineFailed: return -1L;
        default: return 1L;
        }
    });
}

long CCommunicater::ATDial(const QString& number, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    tavrin::CCommEngine& e = tavrin::Engine();
    return e.Exec(
        mode, level, [&e, n = number.trimmed().toLatin1()] { return e.ModemDial(n); },
        [wnd](long r) { PostMessage(wnd, WM_MODEM_RESULT, WM_MODEM_DIAL, r); });
}

long CCommunicater::ATHangUp(HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    tavrin::CCommEngine& e = tavrin::Engine();
    return e.Exec(
        mode, level, [&e] { return e.ModemHangUp(); }, [wnd](long r) { PostMessage(wnd, WM_MODEM_RESULT, WM_MODEM_HANGUP, r); });
}
