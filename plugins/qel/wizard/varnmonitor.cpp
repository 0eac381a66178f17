// The wizard's monitoring: its start, the samples and their automatic save, the command objects'
// completion and failure messages, the waiting command kinds and the polls of a station that
// stopped answering.
#include "plugins/qel/wizard/varnmodel.h"

#include "platform/core/prompt.h"
#include "plugins/qel/core/qelstrings.h"
#include <QTimer>
#include <algorithm>

namespace qel {

bool CVarnModel::OnStartMonitoring()
{
    if (IsMonitoring())
        return false;
    if (m_path.isEmpty()) {
        if (AfxMessageBox(g_QelString(57731), MB_OKCANCEL | MB_ICONQUESTION, 57731) != IDOK)
            return false;
        if (!OnSaveAs() || m_path.isEmpty())
            return false;
    }
    const bool anySamples =
        std::any_of(m_stations.begin(), m_stations.end(), [](const auto& s) { return !s->samples.isEmpty(); });
    if (anySamples) {
        const int answer = AfxMessageBox(g_QelString(57732), MB_YESNOCANCEL | MB_ICONQUESTION, 57732);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDNO) {
            auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
            for (auto& s : m_stations)
                s->samples.clear();
        }
    }
    SetStatus(57733);
    ForgetLost(nullptr);
    m_session = true;
    m_reference = Now();
    if (m_diagramShown && m_current && m_cmd)
        m_cmd->AddCommand(m_current, emKindDiagram, false);
    for (auto& s : m_stations) {
        {
            auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
            s->monitoring = 1;
        }
        if (m_cmd)
            m_cmd->AddCommand(s.get(), emKindMonitor, false);
    }
    if (m_host.stationsChanged)
        m_host.stationsChanged();
    return true;
}

bool CVarnModel::OnDeleteSamples()
{
    if (AfxMessageBox(g_QelString(57736), MB_OKCANCEL | MB_ICONQUESTION, 57736) != IDOK)
        return false;
    auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
    for (auto& s : m_stations)
        s->samples.clear();
    return true;
}

LRESULT CVarnModel::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* r = reinterpret_cast<CVarnConfigData*>(wParam);
    switch (msg) {
    case WM_CFG_CMD_DONE: OnCommandDone(r, int(lParam)); return 0;
    case WM_CFG_CMD_FAILED: OnCommandFailed(r, g_QelFailedMonitoring(lParam), g_QelFailedException(lParam)); return 0;
    case WM_CFG_COMMAND:
        // A page asks for a command kind of a station that is still in the map.
        return m_cmd && Owns(r) ? RunKind(r, int(lParam)) : 0;
    default: return 0;
    }
}

LRESULT CVarnModel::RunKind(CVarnConfigData* r, int kind)
{
    // Reading and polling only queue; every other kind checks the module first and some wait
    // for the queue, which takes as long as the link's time-out when the module is silent.
    if (kind <= emKindMonitor || !m_host.runWaiting)
        return m_cmd->AddCommand(r, kind, false);
    if (m_waiting) {
        // A request posted before the wait began runs after it, never beside it.
        m_deferred.emplace_back(r, kind);
        return 0;
    }
    CCmdBase* cmd = m_cmd.get();
    // New polls would keep the queue from emptying; the loop resumes once the kind is done.
    m_waiting = true;
    const std::uint8_t result = m_host.runWaiting([cmd, r, kind] { return cmd->AddCommand(r, kind, false); });
    m_waiting = false;
    for (auto deferred = std::exchange(m_deferred, {}); const auto& [station, later] : deferred)
        if (m_cmd && Owns(station))
            RunKind(station, later);
    PollAgain();
    return result;
}

void CVarnModel::StoreSample(CVarnConfigData& r)
{
    const QDateTime now = Now();
    {
        auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
        TESTDATA sample;
        sample.dTime = g_VarnOleDate(now);
        sample.nInvalid = 0;
        sample.pv = r.pv;
        sample.mv = r.mv;
        // The channels a 4-channel module does not have hold no values (whatever its answer
        // carried in their words).
        for (std::size_t c = std::size_t(std::clamp<int>(r.nType, 0, 8)); c < sample.pv.size(); ++c)
            sample.pv[c] = sample.mv[c] = 0;
        r.samples.push_back(sample);
    }
    if (m_reference.isValid() && g_VarnWholeMinutes(m_reference, now) % 60 == 30) {
        if (!m_path.isEmpty())
            SaveFile(m_path);
        m_reference = now;
    }
    if (&r == m_current && m_host.samplesChanged)
        m_host.samplesChanged();
}

void CVarnModel::OnCommandDone(CVarnConfigData* r, int c)
{
    // A message about a station deleted after its command was queued is stale.
    if (!Owns(r))
        return;
    if (r->lostAtMs) {
        auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
        r->lostAtMs = 0;  // it answered
    }
    if (r->monitoring) {
        const bool frames = m_mode != QelMode::NN;
        if (c == 23) {
            SetStatus(57725);
            {
                auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
                const int ch = r->pidChannel;
                if (ch >= 0 && ch < 8) {
                    r->sv[ch] = r->pidSv;
                    r->cycle[ch] = r->pidCycle;
                    r->pBand[ch] = r->pidPBand;
                    r->iTime[ch] = r->pidITime;
                    r->dTime[ch] = r->pidDTime;
                }
            }
            if (m_host.settingsChanged)
                m_host.settingsChanged(r);
        } else if (frames && c >= 19 && c <= 21) {
            if (m_status == g_QelString(57650))
                SetStatus(57649);
        } else if (!frames && c == 19) {
            SetStatus(57726);
        } else if (!frames && c == 21) {
            SetStatus(57727);
        }
        if ((frames && c == 39) || (!frames && c == 1)) {
            std::erase(m_probing, r);  // a poll from before a new start ends here
            StoreSample(*r);
        }
        PollAgain();
        return;
    }
    if (IsProbing(r)) {
        // The poll of a station that had stopped answering came back: it answers again.
        if ((m_mode != QelMode::NN && c == 39) || (m_mode == QelMode::NN && c == 1))
            Resume(*r);
        return;
    }
    if (!m_progress.IsOpen())
        return;
    const bool step = m_mode == QelMode::NN ? (c == 2 || c == 3 || (c >= 162 && c <= 173) || (c >= 21844 && c <= 21853))
                                            : ((c >= 1 && c <= 5) || (c >= 33 && c <= 37));
    if (step)
        m_progress.Step();
}

void CVarnModel::PollAgain()
{
    if (!m_cmd || m_waiting || m_cmd->QueueLength() != 0)
        return;
    if (m_diagramShown && IsMonitoring() && m_appActive)
        m_cmd->AddCommand(m_current, emKindDiagram, false);
    for (auto& s : m_stations)
        if (s->monitoring)
            m_cmd->AddCommand(s.get(), emKindMonitor, false);
}

void CVarnModel::SetFailedStatus(const CVarnConfigData& r, int exception)
{
    // A silent module timed out; one that answered refused the request with its code.
    if (exception)
        SetStatusText(g_QelString(57904).arg(r.nStation).arg(exception));
    else
        SetStatus(57740, r.nStation);
}

void CVarnModel::OnCommandFailed(CVarnConfigData* r, int monitoring, int exception)
{
    if (!Owns(r))
        return;
    if (monitoring) {
        std::erase(m_probing, r);
        {
            auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
            r->monitoring = 0;
            r->lost = 1;
            r->lostException = std::int16_t(exception);
            // Since when there is no answer: a new start that finds the module still silent
            // does not move it on; only an answer ends it.
            if (!r->lostAtMs)
                r->lostAtMs = Now().toMSecsSinceEpoch();
        }
        if (m_host.stationsChanged)
            m_host.stationsChanged();
        SetFailedStatus(*r, exception);
        if (r == m_current && m_host.samplesChanged)
            m_host.samplesChanged();  // the values shown are no longer live
        ScheduleProbe();
        // The failure may have ended the queue the other stations' polls were waiting behind.
        PollAgain();
        return;
    }
    if (IsProbing(r)) {
        // Still no answer: it is asked again after a pause (a poll that Stop All overtook
        // ends quietly).
        std::erase(m_probing, r);
        if (!r->lost)
            return;
        {
            auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
            r->lostException = std::int16_t(exception);
        }
        if (r == m_current && m_host.samplesChanged)
            m_host.samplesChanged();
        ScheduleProbe();
        return;
    }
    // A transfer ends with its station's failure; a module check under way ends with its own
    // answer (the station is skipped), and a late failure of another station ends nothing.
    if (m_progress.Station() == r->nStation && !m_progress.FirstRunning())
        m_progress.Close();
    SetFailedStatus(*r, exception);
    AfxMessageBox(m_status, MB_OK | MB_ICONEXCLAMATION, exception ? 57904 : 57740);
}

bool CVarnModel::IsProbing(const CVarnConfigData* r) const
{
    return std::find(m_probing.begin(), m_probing.end(), r) != m_probing.end();
}

void CVarnModel::ScheduleProbe()
{
    if (m_session && !m_probeTimer->isActive())
        m_probeTimer->start(m_host.probePause);
}

void CVarnModel::Probe()
{
    if (!m_session || !m_cmd)
        return;
    // A transfer or a waiting kind has the link now: later.
    if (m_waiting || m_progress.IsOpen()) {
        ScheduleProbe();
        return;
    }
    for (const auto& s : m_stations)
        if (s->lost && !s->monitoring && !IsProbing(s.get())) {
            m_probing.push_back(s.get());
            m_cmd->AddCommand(s.get(), emKindMonitor, false);
        }
}

void CVarnModel::Resume(CVarnConfigData& r)
{
    std::erase(m_probing, &r);
    if (!m_session || !r.lost)
        return;
    {
        auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
        r.lost = 0;
        r.lostException = 0;
        r.monitoring = 1;
    }
    if (m_host.stationsChanged)
        m_host.stationsChanged();
    SetStatusText(g_QelString(57905).arg(r.nStation));
    StoreSample(r);  // what the poll read is a sample like any other
    PollAgain();
}

void CVarnModel::ForgetLost(CVarnConfigData* r)
{
    // A poll still under way for every station is left to end quietly; for one station the
    // user's command on it follows, whose failure must be told.
    if (r)
        std::erase(m_probing, r);
    auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
    for (auto& s : m_stations)
        if (!r || s.get() == r) {
            s->lost = 0;
            s->lostException = 0;
        }
}

}  // namespace qel
