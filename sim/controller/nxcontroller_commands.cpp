// The controller's own standard-input commands (nxsim, for tests and by hand): the run switch,
// faults of the controller and of its link, the storage card, the downloaded Ethernet settings.
#include "sim/controller/nxcontroller.h"
#include "sim/controller/nxnumbers.h"

bool CNxController::HandleCommand(const QStringList& w, const NxSay& say)
{
    if (w.isEmpty())
        return false;
    const QString line = w.join(QLatin1Char(' '));
    if (w[0] == QLatin1String("switch") && w.size() == 2) {
        SetRunSwitch(w[1] == QLatin1String("on"));
    } else if (w[0] == QLatin1String("error") && w.size() >= 2) {
        bool codeOk = false, stepOk = true;
        const uint code = w[1].toUInt(&codeOk);
        const int step = w.size() > 2 ? w[2].toInt(&stepOk) : -1;
        // Codes are 16-bit: 65536 is no code, not 0.
        if (!codeOk || code > 0xFFFF || !stepOk || w.size() > 3)
            say(QStringLiteral("bad error command: %1").arg(line));
        else
            AddFault(static_cast<std::uint16_t>(code), step);
    } else if (w[0] == QLatin1String("faults") && w.size() == 1) {
        // The current faults kept, and those dropped for newer ones since they were cleared.
        say(QStringLiteral("faults current %1 dropped %2 history %3").arg(m_current.size()).arg(m_currentDropped).arg(m_history.size()));
    } else if (w[0] == QLatin1String("loads") && w.size() == 1) {
        say(QStringLiteral("loads %1").arg(m_loads));  // how often a program was loaded
    } else if (w[0] == QLatin1String("requests") && w.size() == 2) {
        // How many requests of a link command came in (a test tells who polled the controller).
        bool ok = false;
        const uint cmd = w[1].toUInt(&ok);
        if (!ok || cmd > 0xFFFF)
            say(QStringLiteral("bad requests command: %1").arg(line));
        else
            say(QStringLiteral("requests %1 %2").arg(cmd).arg(RequestCount(std::uint16_t(cmd))));
    } else if (w[0] == QLatin1String("ethernet") && w.size() == 1) {
        // The Ethernet settings of the downloaded system block, as the controller would take them.
        const QString text = EthernetText();
        say(QStringLiteral("ethernet ") + (text.isEmpty() ? QStringLiteral("none") : text));
    } else if (w[0] == QLatin1String("card") && w.size() == 2) {
        SetCardPresent(w[1] == QLatin1String("insert"));
    } else if (w[0] == QLatin1String("link") && w.size() == 2 &&
               (w[1] == QLatin1String("down") || w[1] == QLatin1String("up"))) {
        faults.linkDown = w[1] == QLatin1String("down");
    } else if (w[0] == QLatin1String("fault") && w.size() >= 2) {
        HandleFaultCommand(w, say);
    } else {
        return false;
    }
    return true;
}

void CNxController::HandleFaultCommand(const QStringList& w, const NxSay& say)
{
    NxFaults& f = faults;
    const QString k = w[1];
    if ((k == QLatin1String("clear") || k == QLatin1String("release")) && w.size() == 2) {
        if (k == QLatin1String("clear"))
            f.Clear();
        else
            f.Release();
        m_check->Hold(false);
        return;
    }
    if (k == QLatin1String("hold-check") && w.size() == 2) {
        m_check->Hold(true);  // the next file of a download waits before it is checked
        return;
    }
    if (k == QLatin1String("corrupt-cmd")) {
        // Aims at one command's answer (a download's apply, a RUN), whatever comes before it.
        const std::optional<qint64> cmd = w.size() == 3 ? g_NxNumber(w[2], 0, 0xFFFE) : std::nullopt;
        if (!cmd)
            say(QStringLiteral("bad fault command: %1 (%2)").arg(w.join(u' '), g_NxRangeText(0, 0xFFFE, QString())));
        else
            f.corruptCmd = int(*cmd);
        return;
    }
    std::atomic<int>* counter = k == QLatin1String("drop")         ? &f.dropNext
                                : k == QLatin1String("silence")    ? &f.silenceNext
                                : k == QLatin1String("corrupt")    ? &f.corruptNext
                                : k == QLatin1String("truncate")   ? &f.truncateNext
                                : k == QLatin1String("garbage")    ? &f.garbageNext
                                : k == QLatin1String("oversize")   ? &f.oversizeNext
                                : k == QLatin1String("hold-after") ? &f.holdAfter
                                : k == QLatin1String("hold-block") ? &f.holdBlock
                                                                   : nullptr;
    const bool delay = k == QLatin1String("delay");
    if (!counter && !delay) {
        say(QStringLiteral("unknown fault %1").arg(k));
        return;
    }
    // A count of answers (a block's index for a hold, which names it always), or the delay of
    // every answer; refused whole outside its range.
    const bool hold = counter == &f.holdAfter || counter == &f.holdBlock;
    const qint64 max = delay ? NxFaults::kMaxDelayMs : NxFaults::kMaxCount;
    const std::optional<qint64> n = w.size() == 2 && !hold ? std::optional<qint64>(delay ? 0 : 1)
                                    : w.size() == 3         ? g_NxNumber(w[2], 0, max)
                                                            : std::nullopt;
    if (!n) {
        say(QStringLiteral("bad fault command: %1 (%2)")
                .arg(w.join(u' '), g_NxRangeText(0, max, delay ? QStringLiteral("ms") : QString())));
        return;
    }
    (delay ? f.delayMs : *counter) = int(*n);
}
