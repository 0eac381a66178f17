// The controller's own standard-input commands (nxsim, for tests and by hand): the run switch,
// faults of the controller and of its link, the storage card, the downloaded Ethernet settings.
#include "sim/controller/nxcontroller.h"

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
        const int n = w.size() > 2 ? w[2].toInt() : 1;
        NxFaults& f = faults;
        const QString k = w[1];
        if (k == QLatin1String("drop")) f.dropNext = n;
        else if (k == QLatin1String("silence")) f.silenceNext = n;
        else if (k == QLatin1String("corrupt")) f.corruptNext = n;
        else if (k == QLatin1String("truncate")) f.truncateNext = n;
        else if (k == QLatin1String("garbage")) f.garbageNext = n;
        else if (k == QLatin1String("oversize")) f.oversizeNext = n;
        else if (k == QLatin1String("delay")) f.delayMs = w.size() > 2 ? w[2].toInt() : 0;
        else if (k == QLatin1String("clear")) f.Clear();
        else say(QStringLiteral("unknown fault %1").arg(k));
    } else {
        return false;
    }
    return true;
}
