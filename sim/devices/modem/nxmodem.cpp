/*
 * Plays an AT-command modem between a serial line and the controller. Two flags carry its state:
 * m_call while a call is up, m_online while bytes pass as data. FromLine gathers command lines in
 * m_buf or, when online, hands the bytes to Data, which passes them to the controller. Dialling
 * sets both flags, the +++ escape clears m_online alone, and hanging up clears both. The caller
 * supplies the time and must keep calling Tick, since the escape completes there. HandleCommand
 * lets an operator force failures and read the log.
 */
#include "sim/devices/modem/nxmodem.h"
#include "sim/link/nxserver.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {
// A command line longer than a modem's buffer is thrown away.
constexpr int kMaxCommandLine = 128;
}  // namespace

void CNxModem::Log(const QString& line)
{
    m_log << line;
    // The operator asks for the log now and then; a peer typing without end must not fill memory.
    if (m_log.size() > kLogLines)
        m_log.remove(0, m_log.size() - kLogLines);
}

void CNxModem::Attach(Sink toLine, Sink toController)
{
    m_toLine = std::move(toLine);
    m_toController = std::move(toController);
}

void CNxModem::Say(const char* result)
{
    if (m_toLine)
        m_toLine(QByteArray("\r\n") + result + "\r\n");
}

void CNxModem::FromLine(const QByteArray& bytes, qint64 nowMs)
{
    if (Online()) {
        Data(bytes, nowMs);
        return;
    }
    // The echo goes out before the bytes are interpreted, so the PC sees its own text ahead of the
    // result, and E0 is itself still echoed.
    if (m_echo && m_toLine && !bytes.isEmpty())
        m_toLine(bytes);
    for (const char c : bytes) {
        if (c == '\r') {
            const QByteArray line = m_buf;
            m_buf.clear();
            CommandLine(line, nowMs);
            if (Online())
                return;  // a dial connected: what follows is data (the PC waits for CONNECT)
        } else if (c != '\n') {
            // The 129th character empties the buffer, itself included, and gathering starts afresh
            // with the next one.
            m_buf.append(c);
            if (m_buf.size() > kMaxCommandLine)
                m_buf.clear();
        }
    }
}

void CNxModem::Data(const QByteArray& bytes, qint64 nowMs)
{
    QByteArray pass;
    for (const char c : bytes) {
        // The first plus counts as an escape only after kGuardMs of silence; the second and third
        // just have to follow it. They are held back, not passed on. Any other byte releases them
        // as data: "++A" reaches the controller whole, and so does "++++", because the fourth plus
        // no longer counts.
        const bool escapeChar = c == '+' && (m_plus > 0 ? m_plus < 3 : nowMs - m_lastRx >= kGuardMs);
        if (escapeChar) {
            ++m_plus;
            m_plusAt = nowMs;
        } else {
            pass.append(QByteArray(m_plus, '+'));
            m_plus = 0;
            pass.append(c);
        }
        m_lastRx = nowMs;
    }
    if (!pass.isEmpty() && m_toController)
        m_toController(pass);
}

void CNxModem::Tick(qint64 nowMs)
{
    // m_plus is still 3 only if no byte followed the third plus, so this is the silence after the
    // escape. The held pluses are dropped and never reach the controller.
    if (Online() && m_plus == 3 && nowMs - m_plusAt >= kGuardMs) {
        m_plus = 0;
        m_online = false;  // the call stays up: ATO returns to it, ATH0 ends it
        m_buf.clear();
        Log(QStringLiteral("+++"));
        Say("OK");
    }
}

void CNxModem::CommandLine(const QByteArray& raw, qint64 nowMs)
{
    // Like a modem, everything before "AT" is noise.
    const int at = raw.toUpper().indexOf("AT");
    // A line without "AT", an empty one included, gets no answer at all; "~~ath0" is taken as
    // ATH0.
    if (at < 0)
        return;
    const QByteArray line = raw.mid(at).trimmed();
    const QString text = QString::fromLatin1(line).toUpper();
    Log(text);
    // The whole upper-case line is compared, "AT" included, so refusing ATH0 leaves ATH working.
    // Refused lines are already in the log.
    if (m_refuse.contains(text)) {
        Say("ERROR");
        return;
    }
    const QString cmd = text.mid(2);
    // One command per line: ATE0 matches, ATE0V1 gets ERROR. Those accepted here without a branch
    // below (L, M, V, Q, X, I) change nothing and just get OK, as a bare AT does.
    static const QRegularExpression simple(
        QStringLiteral("^(E[01]?|L[0-3]?|M[0-2]?|V1?|Q0?|X[0-4]?|I[0-9]?|&F0?|&W0?|Z0?|H0?|O0?|S0=\\d{1,3})$"));
    if (cmd.startsWith(QLatin1Char('D'))) {
        static const QRegularExpression number(QStringLiteral("^D[TP]?([0-9*#,+WP ()-]+)$"));
        // A dial while a call is up, as after +++, is an ERROR whatever the dial tone.
        if (!number.match(cmd).hasMatch() || m_call) {
            Say("ERROR");
        } else if (m_noDialTone) {
            Say("NO DIALTONE");
        } else {
            m_call = m_online = true;
            m_plus = 0;
            // The guard silence is counted from the connect, so a plus sent right after CONNECT is
            // data.
            m_lastRx = nowMs;
            Say("CONNECT 9600");
        }
        return;
    }
    if (!cmd.isEmpty() && !simple.match(cmd).hasMatch()) {
        Say("ERROR");
        return;
    }
    if (cmd.startsWith(QLatin1Char('E'))) {
        // A bare E means E0.
        m_echo = cmd != QLatin1String("E0") && cmd != QLatin1String("E");
    } else if (cmd.startsWith(QLatin1String("&F"))) {
        // Resets the settings in use, not the saved ones; a later Z still brings back what &W
        // stored.
        m_echo = true;
        m_s0 = 0;
    } else if (cmd.startsWith(QLatin1String("&W"))) {
        m_savedEcho = m_echo;
        m_savedS0 = m_s0;
    } else if (cmd.startsWith(QLatin1Char('Z'))) {
        m_echo = m_savedEcho;
        m_s0 = m_savedS0;
    } else if (cmd.startsWith(QLatin1String("S0="))) {
        const int rings = cmd.mid(3).toInt();
        // The pattern lets three digits through, so 256 to 999 are turned down here and m_s0 keeps
        // its value.
        if (rings > 255) {
            Say("ERROR");
            return;
        }
        m_s0 = rings;
    } else if (cmd.startsWith(QLatin1Char('H'))) {
        m_call = m_online = false;
    } else if (cmd.startsWith(QLatin1Char('O'))) {
        // Going back online needs a call that is still up, and is answered with CONNECT in place
        // of OK.
        if (!m_call) {
            Say("NO CARRIER");
            return;
        }
        m_online = true;
        m_lastRx = nowMs;
        Say("CONNECT 9600");
        return;
    }
    Say("OK");
}

bool CNxModem::HandleCommand(const QStringList& w, const std::function<void(const QString&)>& say)
{
    if (w.size() < 2 || w[0] != QLatin1String("modem"))
        return false;
    const QString& k = w[1];
    if (k == QLatin1String("no-dialtone") && w.size() == 2) {
        m_noDialTone = true;
    } else if (k == QLatin1String("dialtone") && w.size() == 2) {
        m_noDialTone = false;
    } else if (k == QLatin1String("refuse") && w.size() == 3) {
        m_refuse << w[2].toUpper();
    } else if (k == QLatin1String("accept") && w.size() == 2) {
        m_refuse.clear();
    } else if (k == QLatin1String("drop") && w.size() == 2) {
        // Works in data state and after an escape alike; without a call the line hears nothing.
        if (m_call) {
            m_call = m_online = false;
            m_plus = 0;
            Say("NO CARRIER");
        }
    } else if (k == QLatin1String("log") && w.size() == 2) {
        say(QStringLiteral("modem log %1").arg(m_log.join(QLatin1Char('|'))));
        // Reading empties the log, so the next request shows only what came since.
        m_log.clear();
    } else if (k == QLatin1String("state") && w.size() == 2) {
        say(QStringLiteral("modem state %1 echo %2 s0 %3 saved-s0 %4")
                .arg(QLatin1String(Online() ? "data"
                                   : m_call ? "escaped"
                                            : "command"))
                .arg(m_echo ? 1 : 0)
                .arg(m_s0)
                .arg(m_savedS0));
    } else {
        return false;
    }
    return true;
}

void CNxModem::AddOptions(QCommandLineParser& p)
{
    p.addOption(
        {QStringLiteral("modem"),
         QStringLiteral(
             "With --pty: a modem in front of the controller (AT commands; the controller answers once a dial connects).")});
}

int CNxModem::Prepare(NxDeviceSetUp& setUp)
{
    if (!setUp.options.isSet(QStringLiteral("modem")))
        return 0;
    // Returns 2 when the modem is asked for without a pty or a server, and 0 both when it is
    // installed and when it was not asked for.
    if (!setUp.options.isSet(QStringLiteral("pty")) || !setUp.server) {
        setUp.say(QStringLiteral("--modem needs --pty"));
        return 2;
    }
    setUp.server->SetModem(this);
    return 0;
}
