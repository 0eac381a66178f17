/*
 * Holds the logic behind a station configuration wizard, leaving windows and dialogs to callbacks
 * in a host structure. User actions enter through Command, which turns some away during monitoring
 * and passes the rest to handlers that edit the station list, transfer a station, or load and save
 * the list. Station records are owned by the model but shared with the command object's worker, so
 * edits take its record lock, and the command object is destroyed before the records are. A
 * transfer opens the progress model with Begin, lets the host run it until Step or Close ends it,
 * then reads the result. Unsaved changes are found by comparing a byte snapshot of mode and
 * stations with the last saved one.
 */
#include "plugins/qel/wizard/varnmodel.h"

#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "plugins/qel/core/qelstrings.h"
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace qel {

// ---- "Add module" ---------------------------------------------------------------------------

CModuleAddModel::CModuleAddModel(QelMode mode, QList<int> usedStations, bool adding, int moduleType, int station)
    : m_mode(mode), m_used(std::move(usedStations)), m_adding(adding)
{
    // Any module type other than 8 selects the first entry, so an unknown type opens as the
    // 4-channel choice.
    m_typeIndex = moduleType == 8 ? 1 : 0;
    // When adding, the station argument is ignored and the dialog opens on 1, even if that number
    // is taken; Accept catches the clash.
    m_stationText = adding ? QStringLiteral("1") : QString::number(station);
    m_openedWith = m_stationText;
}

QStringList CModuleAddModel::TypeItems() const
{
    if (m_mode == QelMode::Extension)
        return {QStringLiteral("4Quon"), QStringLiteral("8Quon")};
    return {QStringLiteral("Qel04"), QStringLiteral("Qel08")};
}

QStringList CModuleAddModel::StationItems() const
{
    // Extension offers 0 to 7, Modbus 1 to 9 and the remaining mode 1 to 7. SetCommMode refuses a
    // switch that would leave station 0 in Modbus or a number above 7 in Extension.
    const int first = m_mode == QelMode::Extension ? 0 : 1;
    const int last = m_mode == QelMode::Modbus ? 9 : 7;
    QStringList items;
    for (int n = first; n <= last; ++n)
        items << QString::number(n);
    return items;
}

bool CModuleAddModel::Accept()
{
    // The list of used numbers includes the station being modified, so an unchanged number must
    // pass. With stations 1 and 3 in use, modifying 3 and keeping 3 is accepted, changing it to 1
    // is refused, and adding a new 3 is refused.
    if ((m_adding || m_stationText != m_openedWith) && m_used.contains(Station())) {
        AfxMessageBox(g_QelString(57709), MB_OK | MB_ICONEXCLAMATION, 57709);
        return false;
    }
    return true;
}

// ---- progress -------------------------------------------------------------------------------

void CProgressModel::Begin(int steps, int kind, int station)
{
    // At least one step is needed, so a count of zero or less still ends at the first Step.
    m_steps = std::max(1, steps);
    m_done = 0;
    m_kind = kind;
    m_station = station;
    m_result = 0;
    m_open = true;
    m_first = nullptr;
    m_then = nullptr;
    m_cancel = nullptr;
    m_firstRunning = false;
    m_skipped = false;
}

// Must follow Begin, which clears the three callbacks. The cancel callback is used only if Close
// comes while the first work is still running.
void CProgressModel::SetFirst(std::function<bool()> work, std::function<void()> then, std::function<void()> cancel)
{
    m_first = std::move(work);
    m_then = std::move(then);
    m_cancel = std::move(cancel);
}

std::function<bool()> CProgressModel::TakeFirst()
{
    // Read before the exchange empties m_first. Since the work is moved out, it can be taken only
    // once per Begin, and a second call returns an empty function.
    m_firstRunning = bool(m_first);
    return std::exchange(m_first, nullptr);
}

void CProgressModel::FirstDone(bool passed)
{
    // Cleared before Close below, so a check that ended by itself with a negative answer does not
    // trigger the cancel callback.
    m_firstRunning = false;
    // After Cancel the answer of a step told to end is no answer about the module.
    if (!m_open)
        return;
    if (passed) {
        if (m_then)
            m_then();
        return;
    }
    // Marks this end as a skip; the result is 0 just as for a cancel, and only this flag tells the
    // two apart.
    m_skipped = true;
    Close();
}

// Runs the work and its follow-up in one go on the calling thread. A host that runs the work
// elsewhere can call TakeFirst and FirstDone separately instead.
void CProgressModel::RunFirst()
{
    if (std::function<bool()> work = TakeFirst())
        FirstDone(work());
}

// Counts one finished step and returns true only on the one that completes the run. With three
// steps the first two calls return false, the third sets the result to 1 and returns true, and
// later calls do nothing.
bool CProgressModel::Step()
{
    if (!m_open)
        return false;
    ++m_done;
    if (onStep)
        onStep();
    if (m_done < m_steps)
        return false;
    // State is settled before onEnd is called, so a Close made from inside that callback finds the
    // progress shut and cannot turn the result back to 0.
    m_open = false;
    m_result = 1;
    if (onEnd)
        onEnd(1);
    return true;
}

void CProgressModel::Close()
{
    // Closing a finished run changes nothing, so callers can close unconditionally after the host
    // returns and the result 1 survives.
    if (!m_open)
        return;
    if (m_firstRunning && m_cancel)
        m_cancel();
    m_open = false;
    m_result = 0;
    if (onEnd)
        onEnd(0);
}

QString CProgressModel::Group() const
{
    if (m_kind != 1 && m_kind != 2)
        return {};
    return g_QelString(m_kind == 1 ? 57783 : 57784).arg(m_station);
}

// ---- times ----------------------------------------------------------------------------------

qint64 g_VarnWholeMinutes(const QDateTime& from, const QDateTime& to)
{
    // Rounds to whole seconds first, then drops the incomplete minute: 119.6 s becomes 120 s and
    // gives 2, while 119.4 s becomes 119 s and gives 1.
    const double seconds = double(from.msecsTo(to)) / 1000.0;
    return qint64(std::llround(seconds)) / 60;
}

double g_VarnOleDate(const QDateTime& t)
{
    // OLE dates count days from 30 December 1899 with the time of day as the fraction, so 1
    // January 1900 at 06:00 UTC gives 2.25.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), t.timeSpec());
    return double(epoch.msecsTo(t)) / 86400000.0;
}

// ---- the wizard -----------------------------------------------------------------------------

CVarnModel::CVarnModel(Host host) : m_host(std::move(host)), m_probeTimer(std::make_unique<QTimer>())
{
    // Single shot means that a probe does not repeat by itself; the timer has to be started again
    // for the next one.
    m_probeTimer->setSingleShot(true);
    QObject::connect(m_probeTimer.get(), &QTimer::timeout, [this] { Probe(); });
}

CVarnModel::~CVarnModel()
{
    m_probeTimer->stop();
    // The worker goes before the records it may still look at.
    m_cmd.reset();
}

QDateTime CVarnModel::Now() const
{
    return m_host.now ? m_host.now() : QDateTime::currentDateTime();
}

void CVarnModel::Start()
{
    // The snapshot is taken last because it covers both the first station and the mode; taken
    // earlier, a fresh configuration would already count as modified.
    AddStation(4, 1);
    SetCommMode(QelMode::Modbus);
    MarkSaved();
}

QByteArray CVarnModel::Settings() const
{
    // Keeps the worker from changing a record while it is being serialised. Without a command
    // object there is no worker, and an empty lock stands in.
    auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
    // The mode leads the snapshot, so changing only the mode also counts as a modification.
    QByteArray bytes(1, char(m_mode));
    for (const auto& s : m_stations)
        bytes += g_WriteStationFile(*s);
    return bytes;
}

bool CVarnModel::IsModified() const
{
    return Settings() != m_saved;
}

bool CVarnModel::CanClose()
{
    // Pending page edits must reach the records before the comparison below, or they would be
    // missed and lost without a question.
    if (m_host.commitPages && !m_host.commitPages())
        return false;  // the page says what it refuses
    if (!IsModified())
        return true;
    switch (AfxMessageBox(g_QelString(57902), MB_YESNOCANCEL | MB_ICONQUESTION, 57902)) {
    // A cancelled file prompt or a failed write returns false, so the wizard stays open with its
    // changes.
    case IDYES: return m_path.isEmpty() ? OnSaveAs() : SaveFile(m_path);
    case IDNO: return true;
    default: return false;
    }
}

void CVarnModel::Close()
{
    // Runs first because it needs the command object to clear its queue, and the records to switch
    // monitoring off.
    StopAll();
    m_probeTimer->stop();
    m_cmd.reset();
    m_current = nullptr;
    m_stations.clear();
    if (m_host.stationsChanged)
        m_host.stationsChanged();
}

bool CVarnModel::Owns(const CVarnConfigData* r) const
{
    // Compares addresses without looking into r, so it can be asked about a pointer whose record
    // may already be gone.
    return r && std::any_of(m_stations.begin(), m_stations.end(), [r](const auto& s) { return s.get() == r; });
}

CVarnConfigData* CVarnModel::Find(int station) const
{
    for (const auto& s : m_stations)
        if (s->nStation == station)
            return s.get();
    return nullptr;
}

QList<int> CVarnModel::UsedStations() const
{
    QList<int> used;
    for (const auto& s : m_stations)
        used << s->nStation;
    return used;
}

void CVarnModel::SetCurrent(CVarnConfigData* r)
{
    if (r == m_current)
        return;
    m_current = r;
    if (m_host.currentChanged)
        m_host.currentChanged();
}

bool CVarnModel::AddStation(int moduleType, int station)
{
    if (Find(station))
        return false;
    auto r = std::make_unique<CVarnConfigData>();
    r->nType = std::int16_t(moduleType);
    r->nStation = std::int16_t(station);
    // Taken before the move empties r. Each record has its own heap allocation, so this pointer
    // stays valid when the vector grows.
    CVarnConfigData* added = r.get();
    m_stations.push_back(std::move(r));
    // Current before the tree is built, so that the tree selects the new station, not the old.
    m_current = added;
    if (m_host.stationsChanged)
        m_host.stationsChanged();
    if (m_host.stationAdded)
        m_host.stationAdded();
    if (m_host.currentChanged)
        m_host.currentChanged();
    return true;
}

UINT CVarnModel::CaptionId() const
{
    switch (m_mode) {
    case QelMode::NN: return 57744;
    case QelMode::Extension: return 57746;
    default: return 57745;
    }
}

void CVarnModel::SetStatusText(const QString& text)
{
    m_status = text;
    if (m_host.statusChanged)
        m_host.statusChanged();
}

void CVarnModel::SetStatus(UINT id, int number)
{
    QString text = g_QelString(id);
    // A negative number means the text has no placeholder to fill; station 0 is a real number and
    // is filled in.
    if (number >= 0)
        text = text.arg(number);
    SetStatusText(text);
}

bool CVarnModel::SetCommMode(QelMode mode)
{
    // The same mode still goes on when there is no command object yet, so that one gets created.
    if (mode == m_mode && m_cmd)
        return true;
    // The stations are checked before anything changes, so a refusal leaves the old mode and
    // command object working.
    for (const auto& s : m_stations) {
        if (mode == QelMode::Extension && s->nStation > 7) {
            AfxMessageBox(g_QelString(57741), MB_OK | MB_ICONEXCLAMATION, 57741);
            return false;
        }
        if (mode == QelMode::Modbus && s->nStation == 0) {
            AfxMessageBox(g_QelString(57742), MB_OK | MB_ICONEXCLAMATION, 57742);
            return false;
        }
    }
    m_mode = mode;
    // The old command object is destroyed before the new one is made, so the two never exist side
    // by side.
    m_cmd.reset();
    if (m_host.makeCommand)
        m_cmd = m_host.makeCommand(mode);
    if (m_cmd)
        m_cmd->SetOwner(GetSafeHwnd());
    if (m_host.stationsChanged)
        m_host.stationsChanged();
    return true;
}

// Lists the commands that replace, edit or transfer stations or touch the module's memory. Save
// As, Reset, Setup, Start and Stop All stay available during monitoring.
bool CVarnModel::IsRefusedWhileMonitoring(UINT id)
{
    switch (id) {
    case ID_VARN_OPEN:
    case ID_VARN_ADD:
    case ID_VARN_MODIFY:
    case ID_VARN_DELETE:
    case ID_VARN_DOWNLOAD:
    case ID_VARN_DOWNLOAD_ALL:
    case ID_VARN_UPLOAD:
    case ID_VARN_UPLOAD_ALL:
    case ID_VARN_SAVE_FLASH:
    case ID_VARN_DELETE_SAMPLES: return true;
    default: return false;
    }
}

bool CVarnModel::Command(UINT id)
{
    if (IsRefusedWhileMonitoring(id) && IsMonitoring()) {
        AfxMessageBox(g_QelString(57645), MB_OK | MB_ICONEXCLAMATION, 57645);
        return false;
    }
    switch (id) {
    case ID_VARN_OPEN: return OnOpen();
    case ID_VARN_SAVE_AS: return OnSaveAs();
    case ID_VARN_ADD: return OnAdd();
    case ID_VARN_MODIFY: return OnModify();
    case ID_VARN_DELETE: return OnDelete();
    case ID_VARN_RESET: return OnReset();
    case ID_VARN_DOWNLOAD: return m_current && DownloadStation(*m_current);
    case ID_VARN_UPLOAD: return m_current && UploadStation(*m_current);
    case ID_VARN_DOWNLOAD_ALL:
    case ID_VARN_UPLOAD_ALL: {
        // A copy: a failed transfer runs Stop All, which changes no station, but a dialog may.
        std::vector<CVarnConfigData*> order;
        for (const auto& s : m_stations)
            order.push_back(s.get());
        // The last station's own line would read as if only it had been transferred: the status
        // ends naming every station that was.
        QStringList done;
        for (CVarnConfigData* r : order) {
            bool transferred = true;
            // Owns is tested before r is used, since a dialog during an earlier transfer may have
            // removed the record. The first failure ends the run and the remaining stations are
            // not tried.
            if (!Owns(r) || !(id == ID_VARN_DOWNLOAD_ALL ? DownloadStation(*r, &transferred) : UploadStation(*r)))
                return false;
            if (transferred)
                done << g_QelString(57706).arg(r->nStation);
        }
        // Skipped stations are left out: with 1, 2 and 3 where 2 is skipped, the status names 1
        // and 3. If every station was skipped, the status is left alone.
        if (!done.isEmpty())
            SetStatusText(g_QelString(id == ID_VARN_DOWNLOAD_ALL ? 57909 : 57910).arg(done.join(g_QelString(57911))));
        return true;
    }
    case ID_VARN_START: return OnStartMonitoring();
    case ID_VARN_STOP_ALL: StopAll(); return true;
    case ID_VARN_DELETE_SAMPLES: return OnDeleteSamples();
    case ID_VARN_SAVE_FLASH: return OnSaveFlash();
    case ID_VARN_SETUP: return OnSetup();
    default: return false;
    }
}

bool CVarnModel::OnAdd()
{
    CModuleAddModel dlg(m_mode, UsedStations(), true, 4, 1);
    if (!m_host.runModuleDialog || !m_host.runModuleDialog(dlg))
        return false;
    return AddStation(dlg.ModuleType(), dlg.Station());
}

bool CVarnModel::OnModify()
{
    if (!m_current)
        return false;
    CModuleAddModel dlg(m_mode, UsedStations(), false, m_current->nType, m_current->nStation);
    if (!m_host.runModuleDialog || !m_host.runModuleDialog(dlg))
        return false;
    {
        // Number and type change under one lock, so the worker cannot see one new and the other
        // old. The block ends before the host is told, because the mutex is not recursive and a
        // callback may ask for Settings, which locks it again.
        auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
        m_current->nStation = std::int16_t(dlg.Station());
        m_current->nType = std::int16_t(dlg.ModuleType());
    }
    if (m_host.stationsChanged)
        m_host.stationsChanged();
    if (m_host.currentChanged)
        m_host.currentChanged();
    return true;
}

bool CVarnModel::OnDelete()
{
    if (!m_current)
        return false;
    // At least one station is kept, so there is a record to make current after the deletion.
    if (m_stations.size() <= 1) {
        AfxMessageBox(g_QelString(57724), MB_OK | MB_ICONEXCLAMATION, 57724);
        return false;
    }
    // Nothing queued may point at the record once it is gone.
    if (m_cmd)
        m_cmd->ClearQueue();
    CVarnConfigData* gone = m_current;
    // The probe list holds plain pointers, so the entry has to go before the record is freed.
    std::erase(m_probing, gone);
    m_current = nullptr;
    {
        auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
        std::erase_if(m_stations, [gone](const auto& s) { return s.get() == gone; });
    }
    m_current = m_stations.empty() ? nullptr : m_stations.front().get();
    if (m_host.stationsChanged)
        m_host.stationsChanged();
    if (m_host.currentChanged)
        m_host.currentChanged();
    return true;
}

bool CVarnModel::OnReset()
{
    if (!m_current)
        return false;
    // Resets by building a record with default values and carrying over only its number, type and
    // monitoring state.
    auto fresh = std::make_unique<CVarnConfigData>();
    fresh->nStation = m_current->nStation;
    fresh->nType = m_current->nType;
    fresh->monitoring = m_current->monitoring;
    if (m_cmd)
        m_cmd->ClearQueue();
    CVarnConfigData* replaced = fresh.get();
    std::erase(m_probing, m_current);
    {
        auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
        // Replacing the owner in place keeps the station's position in the list and frees the old
        // record while the worker is locked out.
        for (auto& s : m_stations)
            if (s.get() == m_current)
                s = std::move(fresh);
    }
    m_current = replaced;
    if (m_host.stationsChanged)
        m_host.stationsChanged();
    if (m_host.currentChanged)
        m_host.currentChanged();
    return true;
}

// Returns true both for a completed transfer and for a skipped one. The transferred flag is
// written only on a skip, so the caller must set it to true beforehand.
bool CVarnModel::DownloadStation(CVarnConfigData& r, bool* transferred)
{
    if (m_host.commitPages && !m_host.commitPages())
        return false;
    ForgetLost(&r);  // the transfer's own failure tells from here on
    m_progress.Begin(ProgressSteps(), 1, r.nStation);
    // The module check waits for a silent module as long as the link's time-out: it runs while
    // the progress shows, which paints and can be cancelled; what it passes is sent.
    if (CCmdBase* cmd = m_cmd.get()) {
        // Captures the command object and the record without owning them, so both must stay alive
        // until the host's progress has returned.
        const auto send = [this, cmd, &r] {
            SetStatus(57737, r.nStation);
            cmd->AddCommand(&r, emKindDownload, false);
        };
        m_progress.SetFirst([cmd, &r] { return cmd->CheckModule(r); }, send, [cmd] { cmd->ClearQueue(); });
    } else {
        SetStatus(57737, r.nStation);
    }
    // Without a host to run the progress the result is 0, which is handled as a failed transfer.
    const int result = m_host.runProgress ? m_host.runProgress(m_progress) : 0;
    m_progress.Close();
    // Tested before the result, because a skip also ends with 0 and would otherwise stop
    // everything as a failure.
    if (m_progress.Skipped()) {
        if (transferred)
            *transferred = false;
        return true;  // skipped: counts as done
    }
    if (result != 1) {
        // StopAll writes a status of its own, so the failure text has to be set after it.
        StopAll();
        SetStatus(57738, r.nStation);
        return false;
    }
    SetStatus(57739, r.nStation);
    return true;
}

// Queues the upload directly with no module check before it, so unlike a download it cannot be
// skipped: any result but 1 stops everything.
bool CVarnModel::UploadStation(CVarnConfigData& r)
{
    ForgetLost(&r);
    SetStatus(57721, r.nStation);
    if (m_cmd)
        m_cmd->AddCommand(&r, emKindUpload, false);
    m_progress.Begin(ProgressSteps(), 2, r.nStation);
    const int result = m_host.runProgress ? m_host.runProgress(m_progress) : 0;
    m_progress.Close();
    if (result != 1) {
        StopAll();
        SetStatus(57722, r.nStation);
        return false;
    }
    // The record's contents may have changed while the pointer stayed the same, so SetCurrent
    // would not notify the host; it is told directly.
    if (&r == m_current && m_host.currentChanged)
        m_host.currentChanged();
    SetStatus(57723, r.nStation);
    return true;
}

void CVarnModel::StopAll()
{
    if (m_cmd)
        m_cmd->ClearQueue();
    // No station is waited for any more; a poll under way ends like any other command.
    m_session = false;
    m_probeTimer->stop();
    ForgetLost(nullptr);
    // Chosen before the loop below clears the monitoring flags.
    SetStatus(IsMonitoring() ? 57729 : 57730);
    // Ends a progress that is still open with result 0, so the transfer waiting on it returns as
    // failed; one already closed is unaffected.
    m_progress.Close();
    {
        auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
        for (auto& s : m_stations)
            s->monitoring = 0;
    }
    if (m_host.stationsChanged)
        m_host.stationsChanged();
}

bool CVarnModel::OnSaveFlash()
{
    if (!m_current)
        return false;
    SetStatus(57653);
    // SendMessage returns only after the window has handled the command, so the outcome is known
    // here; only 1 counts as success.
    if (!m_cmd || SendMessage(GetSafeHwnd(), WM_CFG_COMMAND, WPARAM(m_current), emKindSaveFlash) != 1)
        return false;
    SetStatus(57654);
    AfxMessageBox(g_QelString(57654), MB_OK | MB_ICONINFORMATION, 57654);
    return true;
}

bool CVarnModel::OnSetup()
{
    // The dialog works on a copy. The real mode changes only through SetCommMode, which can still
    // refuse it because of the stations present.
    QelMode mode = m_mode;
    if (!m_host.runCommSetup || !m_host.runCommSetup(mode))
        return false;
    return mode == m_mode || SetCommMode(mode);
}

bool CVarnModel::OnSaveAs()
{
    const QString path = g_PromptSaveFile(g_PlainMenuText(g_QelString(32771).section(u'\n', 0, 0)), QStringLiteral("Config Files (*.cfgs)"),
                                          QStringLiteral("cfgs"), m_path.isEmpty() ? QStringLiteral("QelCfg") : m_path);
    if (path.isEmpty())
        return false;
    if (!SaveFile(path))
        return false;
    // The path is taken over only after a successful write, so a failed Save As leaves later saves
    // going to the earlier file.
    m_path = path;
    return true;
}

bool CVarnModel::SaveFile(const QString& path)
{
    QVector<const CVarnConfigData*> records;
    bool written = false;
    {
        auto lock = m_cmd ? m_cmd->LockRecords() : std::unique_lock<std::mutex>();
        for (const auto& s : m_stations)
            records.push_back(s.get());
        const QByteArray bytes = g_WriteStationsFile(m_mode, records);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // or short write leaves an existing file intact.
        QSaveFile file(path);
        written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    }
    if (written) {
        MarkSaved();
        return true;
    }
    AfxMessageBox(g_QelString(57799).arg(path), MB_OK | MB_ICONEXCLAMATION, 57799);
    return false;
}

bool CVarnModel::OnOpen()
{
    const QString path =
        g_PromptOpenFile(g_PlainMenuText(g_QelString(57601).section(u'\n', 0, 0)), QStringLiteral("Config Files (*.cfgs)"), m_path);
    return !path.isEmpty() && OpenFile(path);
}

bool CVarnModel::OpenFile(const QString& path)
{
    // Only a regular file within the cap is read: a FIFO or a huge file is refused at once.
    QByteArray bytes;
    std::optional<QelStationsFile> read;
    // This default is what the message reports when the file cannot be read at all, since the
    // parser then never runs.
    QelFileError error = QelFileError::NotStationsFile;
    if (g_ReadWholeFile(path, bytes, kMaxStationsFileBytes))
        read = g_ReadStationsFile(bytes, &error);
    if (!read) {
        // Why a file that carries the signature is not taken: the stations stay as they were.
        AfxMessageBox(g_QelFileRefusal(error, bytes), MB_OK | MB_ICONEXCLAMATION, 57734);
        return false;
    }
    m_path = path;
    // A file without stations brings only its mode. The present stations stay, and the mode can be
    // refused because of them.
    if (read->stations.isEmpty()) {
        const bool set = SetCommMode(read->mode);
        MarkSaved();
        return set;
    }
    // The file's stations must suit its mode before anything is replaced.
    StopAll();
    // The worker ends before the records are freed, and the pointers to them are dropped before
    // new ones are loaded.
    m_cmd.reset();
    m_current = nullptr;
    m_probing.clear();
    m_stations.clear();
    for (const CVarnConfigData& s : read->stations)
        m_stations.push_back(std::make_unique<CVarnConfigData>(s));
    m_mode = read->mode == QelMode::Modbus ? QelMode::NN : QelMode::Modbus;  // forces a new command object
    SetCommMode(read->mode);
    if (m_host.stationsChanged)
        m_host.stationsChanged();
    // The current pointer was cleared above, so this call does notify the host. The list is not
    // empty here, as that case returned earlier.
    SetCurrent(m_stations.front().get());
    MarkSaved();
    return true;
}

}  // namespace qel
