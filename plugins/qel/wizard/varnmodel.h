#pragma once
// The temperature-module wizard without its window: the stations in tree order, the current
// station, the communication mode and its command object, the command rules, the progress of a
// transfer, the command objects' completion and failure messages and the monitoring loop with
// its automatic save. The window (varnview) shows this model and runs its dialogs through Host.
#include "platform/core/messages.h"
#include "plugins/qel/core/qelcmd.h"
#include "plugins/qel/core/qelfiles.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace qel {

enum : UINT { WM_CFG_COMMAND = 1177, WM_CFG_SELECT_PAGE = 1178 };

// The wizard's commands (menu, station popup and toolbar).
enum VarnCommand : UINT {
    ID_VARN_OPEN = 57601,
    ID_VARN_SAVE_AS = 32771,
    ID_VARN_ADD = 32777,
    ID_VARN_DOWNLOAD_ALL = 32815,
    ID_VARN_UPLOAD_ALL = 32816,
    ID_VARN_START = 35796,
    ID_VARN_STOP_ALL = 35794,
    ID_VARN_DELETE_SAMPLES = 32817,
    ID_VARN_SETUP = 32821,
    ID_VARN_DIAGRAM = 32820,
    ID_VARN_DOWNLOAD = 32772,
    ID_VARN_UPLOAD = 32774,
    ID_VARN_RESET = 32779,
    ID_VARN_DELETE = 32780,
    ID_VARN_MODIFY = 32781,
    ID_VARN_SAVE_FLASH = 32818,
};

// The "Add module" dialog's content: the lists of the mode, the chosen entries and the check of
// the station number against the map.
class CModuleAddModel {
public:
    CModuleAddModel(QelMode mode, QList<int> usedStations, bool adding, int moduleType, int station);
    QStringList TypeItems() const;
    QStringList StationItems() const;
    UINT CaptionId() const { return m_adding ? 18009 : 57710; }
    // OK: false (after 57709) when the number is taken and the dialog stays open.
    bool Accept();
    int ModuleType() const { return m_typeIndex == 1 ? 8 : 4; }
    int Station() const { return m_stationText.toInt(); }

    int m_typeIndex = 0;
    QString m_stationText;

private:
    QelMode m_mode;
    QList<int> m_used;
    bool m_adding;
    QString m_openedWith;
};

// The progress of one station's transfer: each completion step adds 100/steps (integer), and
// the dialog ends with OK once every step is done.
class CProgressModel {
public:
    void Begin(int steps, int kind, int station);
    // One completion; true when it was the last.
    bool Step();
    // Cancel or WM_CLOSE; a first step still under way is told to end (cancel).
    void Close();
    bool IsOpen() const { return m_open; }
    int Station() const { return m_station; }

    // A first step before the transfer (the module check), which may wait as long as the link's
    // time-out: the dialog runs `work` on a thread of its own once it shows, so that the window
    // paints and its Cancel answers meanwhile, and hands the answer to FirstDone on the window's
    // thread. Passed, `then` starts the transfer; failed, the dialog ends and the station counts
    // as skipped. Close while it runs calls `cancel`, which must make `work` return soon.
    void SetFirst(std::function<bool()> work, std::function<void()> then, std::function<void()> cancel);
    bool HasFirst() const { return bool(m_first); }
    std::function<bool()> TakeFirst();
    bool FirstRunning() const { return m_firstRunning; }
    void FirstDone(bool passed);
    // A host without a thread for it runs the first step here.
    void RunFirst();
    bool Skipped() const { return m_skipped; }
    int Position() const { return m_steps > 0 ? (100 / m_steps) * m_done : 0; }
    QString Label() const { return QStringLiteral("%1%").arg(Position()); }
    QString Group() const;
    int Result() const { return m_result; }  // 1 OK, 0 Cancel
    // Told when the dialog ends (the window closes its dialog then).
    std::function<void(int result)> onEnd;
    std::function<void()> onStep;

private:
    int m_steps = 12;
    int m_done = 0;
    int m_kind = 1;
    int m_station = 0;
    int m_result = 0;
    bool m_open = false;
    std::function<bool()> m_first;
    std::function<void()> m_then;
    std::function<void()> m_cancel;
    bool m_firstRunning = false;
    bool m_skipped = false;
};

class CVarnModel : public CMsgWnd {
public:
    // What the window gives the model; every member has a harmless default.
    struct Host {
        std::function<bool(CModuleAddModel&)> runModuleDialog;  // true on OK
        std::function<int(CProgressModel&)> runProgress;        // 1 OK, 0 Cancel
        std::function<bool(QelMode&)> runCommSetup;             // true on OK, mode chosen
        std::function<bool()> commitPages;                      // false: the pages hold invalid input
        std::function<void()> stationsChanged;                  // the tree must be rebuilt
        std::function<void()> currentChanged;                   // the sheets show another record
        std::function<void()> stationAdded;                     // an added station became current
        std::function<void()> statusChanged;
        std::function<void()> samplesChanged;  // the monitor sheet refreshes
        // The module took settings of a station that the wizard then copied into its record:
        // the configuration pages showing that record show them.
        std::function<void(CVarnConfigData*)> settingsChanged;
        std::function<QDateTime()> now;
        std::function<std::unique_ptr<CCmdBase>(QelMode)> makeCommand;
        // Runs a command kind that waits for its module (the check, a save, a reset) so that
        // the window keeps painting until it returns; without it the kind runs directly.
        std::function<std::uint8_t(const std::function<std::uint8_t()>&)> runWaiting;
        // How long a station that stopped answering while monitored rests between the polls
        // that find out whether it answers again.
        std::chrono::milliseconds probePause{2000};
    };

    explicit CVarnModel(Host host);
    ~CVarnModel() override;

    // Start: one default station (4 channels, number 1) and the mode MODBUS.
    void Start();
    // Close: Stop All, then the stations and the command object go.
    void Close();

    // Runs a command; false when it was refused or did not complete.
    bool Command(UINT id);
    // The commands refused while the current station is monitoring.
    static bool IsRefusedWhileMonitoring(UINT id);

    bool SetCommMode(QelMode mode);
    QelMode Mode() const { return m_mode; }
    CCmdBase* Cmd() const { return m_cmd.get(); }
    UINT CaptionId() const;
    int ProgressSteps() const { return m_mode == QelMode::NN ? 12 : 5; }

    const std::vector<std::unique_ptr<CVarnConfigData>>& Stations() const { return m_stations; }
    CVarnConfigData* Current() const { return m_current; }
    CVarnConfigData* Find(int station) const;
    void SetCurrent(CVarnConfigData* r);
    bool AddStation(int moduleType, int station);
    bool IsMonitoring() const { return m_current && m_current->monitoring; }

    QString Status() const { return m_status; }
    void SetStatusId(UINT id) { SetStatus(id); }
    QString FilePath() const { return m_path; }
    void SetFilePath(const QString& path) { m_path = path; }
    QDateTime Reference() const { return m_reference; }
    void SetDiagramShown(bool shown) { m_diagramShown = shown; }
    void SetAppActive(bool active) { m_appActive = active; }
    CProgressModel& Progress() { return m_progress; }

    // The stations' settings differ from the ones last opened or saved (samples aside).
    bool IsModified() const;
    // Before the window closes: unsaved settings are offered for saving (Yes saves, No drops
    // them, Cancel keeps the window); false keeps it open.
    bool CanClose();

    // transferred: false when the station was skipped (its module is not the configured one).
    bool DownloadStation(CVarnConfigData& r, bool* transferred = nullptr);
    bool UploadStation(CVarnConfigData& r);
    void StopAll();
    bool SaveFile(const QString& path);
    bool OpenFile(const QString& path);

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnCommandDone(CVarnConfigData* r, int code);
    // exception: the code the module answered with instead (0: it did not answer in time).
    void OnCommandFailed(CVarnConfigData* r, int monitoring, int exception = 0);

private:
    bool Owns(const CVarnConfigData* r) const;
    void SetStatus(UINT id, int number = -1);
    void SetStatusText(const QString& text);
    bool RefuseWhileMonitoring();
    bool OnAdd();
    bool OnModify();
    bool OnDelete();
    bool OnReset();
    bool OnSaveAs();
    bool OnOpen();
    bool OnStartMonitoring();
    bool OnDeleteSamples();
    bool OnSaveFlash();
    bool OnSetup();
    void StoreSample(CVarnConfigData& r);
    void PollAgain();
    void SetFailedStatus(const CVarnConfigData& r, int exception);
    // A monitored station that stopped answering is polled now and then until it answers, and
    // then monitored again; Start and Stop All end that, and so does a command of the user's.
    void ScheduleProbe();
    void Probe();
    bool IsProbing(const CVarnConfigData* r) const;
    void Resume(CVarnConfigData& r);
    void ForgetLost(CVarnConfigData* r);  // null: every station
    LRESULT RunKind(CVarnConfigData* r, int kind);
    QDateTime Now() const;
    QList<int> UsedStations() const;
    QByteArray Settings() const;
    void MarkSaved() { m_saved = Settings(); }

    Host m_host;
    std::vector<std::unique_ptr<CVarnConfigData>> m_stations;  // tree order
    CVarnConfigData* m_current = nullptr;
    QelMode m_mode = QelMode::Modbus;
    std::unique_ptr<CCmdBase> m_cmd;
    CProgressModel m_progress;
    QString m_status;
    QString m_path;
    QByteArray m_saved;  // Settings() when last opened or saved
    QDateTime m_reference;
    bool m_diagramShown = false;
    bool m_appActive = true;
    bool m_waiting = false;  // a waiting kind runs: the monitor loop holds back
    std::vector<std::pair<CVarnConfigData*, int>> m_deferred;  // kinds asked for meanwhile
    bool m_session = false;                 // from Start to Stop All
    std::vector<CVarnConfigData*> m_probing;  // lost stations whose poll is under way
    std::unique_ptr<QTimer> m_probeTimer;
};

// The whole minutes between two times as the auto-save counts them: the difference rounded to
// the second (half a second away from zero), then truncated to minutes.
qint64 g_VarnWholeMinutes(const QDateTime& from, const QDateTime& to);
// A local time as an OLE date (days since 30 December 1899).
double g_VarnOleDate(const QDateTime& t);

}  // namespace qel
