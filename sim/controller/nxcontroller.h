#pragma once
// The simulated controller: run state, element memory, stored program files, passwords,
// clock, faults, force table, storage card, sampling, and the answer to every request of the
// wire protocol; the devices around it (sim/devices/nxdevice.h) take their part of the stored
// files, of every scan, of the link's requests and of the state file. Lives on one thread (the
// server's); fault switches are atomics that tests may flip from anywhere.
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/protocol.h"
#include "extlib/tavrin/records.h"
#include "sim/devices/nxdevice.h"
#include "sim/state/nxfilestore.h"
#include "sim/memory/nxforces.h"
#include "sim/memory/nxmemory.h"
#include "sim/controller/nxpasswords.h"
#include "sim/controller/nxsampler.h"
#include "sim/exec/nxscanprogram.h"
#include "sim/link/nxsession.h"
#include "sim/link/nxtransfers.h"
#include "sim/controller/nxupdate.h"
#include "sim/controller/nxdownloadcheck.h"
#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QTimer;
struct tagSysBlockInfo;

// Answers that go wrong on purpose, for tests of the PC side.
struct NxFaults {
    std::atomic<int> dropNext{0};       // close the connection instead of answering
    std::atomic<int> silenceNext{0};    // do not answer
    std::atomic<int> corruptNext{0};    // flip a payload bit after the CRC was computed
    std::atomic<int> truncateNext{0};   // send only the first half of the answer
    std::atomic<int> garbageNext{0};    // send noise instead of the answer
    std::atomic<int> oversizeNext{0};   // header claims a payload beyond the limit
    std::atomic<int> corruptCmd{-1};    // the next answer to this command goes out with a wrong CRC; -1: none
    std::atomic<int> delayMs{0};        // every answer waits this long
    std::atomic<bool> linkDown{false};  // every request closes its connection (a pulled cable)
    static constexpr int kMaxCount = 1000000;
    static constexpr int kMaxDelayMs = 600000;
    // Answers that wait until Release (those of a connection in their order): every answer from
    // the one after the next holdAfter ones, or from the answer to block holdBlock of a transfer
    // (a download's or an upload's); -1: none. A test holds its peer at a known step this way,
    // so that what it does meanwhile (a cancel, a fault, an urgent call) is in before the next
    // step, however the threads are scheduled.
    std::atomic<int> holdAfter{-1};
    std::atomic<int> holdBlock{-1};
    std::atomic<bool> holding{false};
    // True when the answer at hand starts holding (block: the transfer block it answers, -1
    // for any other request); counts holdAfter down.
    bool TakeHold(int block);
    void Release();
    void Clear();
};

class CNxController : public QObject, private INxScanHost {
    Q_OBJECT
public:
    explicit CNxController(const NxModel& model, QObject* parent = nullptr);
    ~CNxController() override;

    // The program executor of this controller; the default runs the compiler's download files
    // (CNxExec). Set before a program is stored.
    void SetScanProgramFactory(ScanProgramFactory factory) { m_programFactory = std::move(factory); }
    // Each scan advances time by the scan period instead of the clock (deterministic tests).
    // The controller's clock then advances by the scans' simulated time too.
    void SetSimTime(bool on);
    bool SimTime() const { return m_simTime; }
    // A scan that runs longer than this (ms, simulated with SetSimTime) stops the program with
    // run error 109 whatever its watchdog refreshes did; 0 (the default): no limit.
    void SetMaxScanMs(std::uint32_t ms) { m_maxScanMs = ms; }
    // Called every few milliseconds while one scan runs long, to serve the link; false ends
    // the scan at once.
    void SetScanService(std::function<bool()> serve) { m_scanService = std::move(serve); }
    // From any thread: a running scan ends at its next loop, and no further one starts.
    void Shutdown() { m_shutdown = true; }
    bool ShuttingDown() const { return m_shutdown; }
    // Stores download files as a download would (PLCAPP.UCD, .POU, .GVT, .SSC, .DB by name).
    void StoreFiles(const std::map<QString, QByteArray>& files);
    bool HasProgram() const { return m_program != nullptr; }
    // RUN and STOP as the link's commands do; RUN answers a wire status.
    std::uint16_t StartRun();
    void StopRun() { m_running = false; }
    // The run error that stopped the program (0 none) and its step.
    std::uint16_t RunError() const { return m_runError; }
    std::int32_t RunErrorStep() const { return m_runErrorStep; }
    // Why the stored program was refused: its run error (0 while it loads or none is stored),
    // the step at fault (-1 none) and the reason.
    struct LoadFault {
        std::uint16_t code = 0;
        std::int32_t step = -1;
        QString why;
    };
    const LoadFault& LoadFailure() const { return m_loadFault; }
    // Index registers V0-V7 and Z0-Z7 of the running program (0 without one).
    std::int16_t IndexRegister(bool z, int n) const;
    // False without a program or for a register beyond V7/Z7.
    bool SetIndexRegister(bool z, int n, std::int16_t value);

    // Keeps retained memory, files, passwords and settings in this file (atomic writes). A file
    // of another model, a damaged one or one that cannot be written is refused.
    bool SetStateFile(const QString& path, QString* error);
    // False when the file could not be written (the old one is left as it was).
    bool SaveState();
    CNxPasswords& Passwords() { return m_passwords; }

    NxSession* NewSession();
    void EndSession(NxSession* s);
    // Handles one request; the answer has the request's sequence number.
    tavrin::Frame Handle(NxSession& s, const tavrin::Frame& request);

    const NxModel& Model() const { return *m_model; }
    CNxMemory& Memory() { return m_mem; }
    bool IsRunning() const { return m_running; }
    void SetRunSwitch(bool on) { m_runSwitch = on; }
    bool RunSwitch() const { return m_runSwitch; }
    // A current fault and its history entry, with the controller's time. Both lists keep the
    // newest kNxMaxFaults (so that the answer of either fits one frame); the current faults
    // dropped for newer ones are counted until the list is cleared.
    void AddFault(std::uint16_t code, std::int32_t step);
    // Whether a current fault has that code and step; a fault whose cause went (a device back)
    // leaves the current faults, its history entry stays.
    bool HasCurrentFault(std::uint16_t code, std::int32_t step) const;
    void RemoveCurrentFault(std::uint16_t code, std::int32_t step);
    static constexpr std::size_t kNxMaxFaults = 100;
    std::size_t CurrentFaultCount() const { return m_current.size(); }
    std::uint64_t DroppedFaultCount() const { return m_currentDropped; }
    // What the state file keeps has changed: it is written at the next periodic save.
    void MarkDirty() { m_dirty = true; }
    // Counts the turns of the controller's thread that may answer a peer about the element memory
    // (a request of the link, a call of the in-process host, a line of standard input, a write
    // of a Modbus peer), bumped when such a turn begins and when it ends. A device that answers
    // peers from a copy of the memory on a thread of its own tells from it whether the copy
    // still is what those answers left (any thread); it renews the copy when a turn ends
    // (INxDevice::TurnEnded).
    std::uint64_t MemoryEpoch() const { return m_memEpoch.load(); }
    void TouchMemory() { ++m_memEpoch; }
    // A turn of the controller's thread that may change the memory. A tick (answers false) changes
    // it without answering anyone, so it leaves the count alone: a copy taken before it stays
    // good while it runs, and is renewed when it ends.
    class MemoryTurn {
    public:
        explicit MemoryTurn(CNxController& ctl, bool answers = true) : m_ctl(ctl), m_answers(answers)
        {
            m_ctl.BeginTurn(m_answers);
        }
        ~MemoryTurn() { m_ctl.EndTurn(m_answers); }
        MemoryTurn(const MemoryTurn&) = delete;
        MemoryTurn& operator=(const MemoryTurn&) = delete;

    private:
        CNxController& m_ctl;
        bool m_answers;
    };

    // The devices around the controller, in the order they were added (sim/devices/nxdevices.cpp
    // adds nxsim's). A device added takes part in the state file at once; its configuration,
    // scan hooks and timer begin with StartDevices.
    INxDevice& AddDevice(std::unique_ptr<INxDevice> device);
    const std::vector<INxDevice*>& Devices() const override { return m_deviceList; }
    template <class T>
    T* Device() const
    {
        return g_NxFindDevice<T>(m_deviceList);
    }
    // Configures every device with the stored files and starts their timers.
    void StartDevices();
    // The controller's own standard-input commands ("switch", "error", "card", "link", "fault",
    // "ethernet"); false when the words are none of them.
    bool HandleCommand(const QStringList& words, const NxSay& say);
    // "fault <kind> [n]": a count of answers to spoil, or the delay of every answer, each refused
    // whole outside its range.
    void HandleFaultCommand(const QStringList& words, const NxSay& say);

    // The downloaded system block's Ethernet settings as one line; empty before any.
    QString EthernetText() const { return m_ethernetText; }
    const CNxUpdates& Updates() const { return m_updates; }
    // Keeps the storage card in a file of its own; a file that is not a card image is refused.
    bool SetCardImage(const QString& path, QString* error);
    // Without a card the card requests fail.
    void SetCardPresent(bool present) { m_cardPresent = present; }
    QByteArray StoredFile(int slot) const;
    std::uint64_t RequestCount(std::uint16_t cmd) const;
    std::uint64_t ScanCount() const { return m_scanCount; }
    // Serial framing reported by the baud-rate test (data bits, stop bits, parity).
    void SetFraming(int dataBits, int stopBits, int parity);

    NxFaults faults;
    // The link version the controller speaks; 1 answers as a controller from before the watch
    // list by difference and refuses its requests (tests of the library with older peers).
    void SetLinkVersion(std::uint16_t version) { m_linkVersion = version; }
    // The rate of the serial line the controller sits on, told in the answer to TestBaud (0: it
    // tells none).
    void SetLineBaud(std::uint32_t baud) { m_lineBaud = baud; }

    // File slots of the transfer codes.
    using enum CNxFileStore::Slot;
    static int SlotOfCode(int code) { return CNxFileStore::SlotOfCode(code); }
    // A stored or downloaded system block read as the environment reads it; false when its
    // container or its record does not read.
    static bool ReadSysBlock(const QByteArray& file, tagSysBlockInfo& info);

Q_SIGNALS:
    // The state file could not be written; said once until a save succeeds again.
    void StateNotSaved(const QString& path);

public Q_SLOTS:
    void Tick();

private:
    // One method per request kind (wire command); each returns the answer's status and writes
    // its payload into w.
    using Request = std::uint16_t (CNxController::*)(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    static Request RequestOf(std::uint16_t cmd);
    std::uint16_t Hello(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t GetState(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t GetInfo(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t GetClock(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t SetClock(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t SingleRequest(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t ErrorInfo(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t PwdChallenge(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t PwdCheck(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t PwdSet(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t CheckBuffer(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t ProgramValidate(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    // The size and CRC-32 of each of the project's stored files (link version 5).
    std::uint16_t StoredFiles(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    // A result as the session's peer knows it: the refusals that name their cause are the
    // plain refusal to a peer of a link version before them.
    std::uint16_t ForPeer(const NxSession& s, std::uint16_t status) const;
    std::uint16_t XferBegin(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t XferBlock(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t XferEnd(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t XferStatus(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    // Applies or drops the session's download set (link version 4).
    std::uint16_t XferSet(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    // Takes the files whose check ended and tells their sessions.
    void CollectChecks();
    // A checked file of session s (null when it has gone): kept in the session's set when it
    // belongs to one, else taken; the end's result.
    std::uint16_t TakeOrHold(NxSession* s, CNxDownloadCheck::Result& r);
    // Takes a checked file (stores it, or receives an update); the end's result.
    std::uint16_t TakeChecked(CNxDownloadCheck::Result& r);
    // Stores a downloaded file in its slot; its program is loaded with the rest of its download.
    void StoreDownloaded(int code, QByteArray data, std::shared_ptr<const tagSysBlockInfo> record);
    // The stored system block's record, read once for each file stored; null when none reads.
    const tagSysBlockInfo* StoredSysBlock();
    std::uint16_t UploadBegin(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t UploadBlock(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t WatchSet(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t WatchRead(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t WatchClear(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t WatchEdit(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t WatchReadPacked(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    // The values of the session's watch list (sim/controller/nxwatch.cpp).
    std::vector<tavrin::WatchValue> WatchValues(const NxSession& s) const;
    std::uint16_t ForceTable(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t Force(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t Unforce(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t Write(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t ReadSeries(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t Card(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t OscilloSet(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t OscilloRun(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t OscilloGet(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    // The requests the protocol gives to a device (the inverter's record, extension-port
    // frames): the first device that answers one does; without one the controller answers an
    // error, as it does with nothing behind that port.
    static bool IsDeviceRequest(std::uint16_t cmd);
    std::uint16_t OfferToDevices(NxSession& s, std::uint16_t cmd, const tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    std::uint16_t TestBaud(NxSession& s, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);

    std::uint16_t Single(NxSession& s, int code, const tavrin::PayloadReader& request, tavrin::PayloadWriter& w);
    std::uint16_t ClearFiles(NxSession& s, int code);
    std::uint16_t ElemOp(std::uint16_t cmd, tavrin::PayloadReader& rd, tavrin::PayloadWriter& w);
    void FillInfo(tagGCMInfo& info) const;
    tagGCMTime Clock() const;
    // The time the clock counts from: real time, or the scans' simulated time.
    QDateTime ClockBase() const;
    QDateTime ClockNow() const { return ClockBase().addMSecs(m_clockOffsetMs); }
    void SetClockTo(QDate date, QTime time);
    bool Unlocked(const NxSession& s, int kind) const { return m_passwords.Unlocked(s, kind); }
    void ApplyForces();
    // Loads the stored program (and writes its data block into the registers when asked);
    // while a scan runs, after it.
    void LoadProgram(bool applyDataBlock = false);
    // Loads the files of the download that ended, if one waits and no file is being checked.
    void ApplyDownload();
    // True for the requests that leave a download's files waiting for the rest of them.
    static bool WaitsForDownload(std::uint16_t cmd);
    // The devices, the Ethernet settings and the run input take the stored files; false when a
    // device refused them (then no device has them, and the fault says why).
    bool ConfigureDevices(const std::map<QString, QByteArray>& files);
    // The system block's switches the controller itself acts on: the input whose rising edge
    // puts it from STOP into RUN (an X element; -1 for none), and whether it refuses to be
    // formatted.
    int RunInputOf(const tagSysBlockInfo& info) const;
    bool FormatForbidden();
    // At every tick: RUN on the run input's rising edge while stopped with the run switch on.
    void WatchRunInput();
    void DeviceHooks(NxDeviceScan& scan, bool before);
    const INxAxisSource& Axes() const;
    bool KeepScanning() override;
    bool LoadState(const QString& path, QString* error);
    bool SaveCardImage();
    std::uint16_t ReceiveUpdate(int code, const QByteArray& file);
    void RaiseRunError(std::uint16_t code, std::int32_t step);
    void UpdateStatusBits(bool before);

    const NxModel* m_model;
    CNxMemory m_mem;
    std::uint16_t m_linkVersion = tavrin::kLinkVersion;
    bool m_running = false;
    bool m_runSwitch = true;
    bool m_online = false;
    bool m_solidified = false;
    // The program as it stood before the first online change since it was last solidified: what
    // the controller keeps over a power cycle while the change is not solidified.
    std::optional<CNxFileStore::Slots> m_solidProgram;
    bool m_uploadAllowed = true;
    bool m_upgradeMode = false;
    bool m_cardPresent = true;
    CNxFileStore m_store;
    CNxPasswords m_passwords;
    qint64 m_clockOffsetMs = 0;
    qint64 m_simClockMs = 0;  // with simulated time: the clock base (wall-clock fields as UTC)
    std::vector<tagErrorInfo> m_current, m_history;
    std::uint64_t m_currentDropped = 0;   // current faults dropped for newer ones
    void ClearCurrentFaults();
    QString m_ethernetText;
    int m_runInput = -1;
    bool m_runInputWas = false;  // the run input at the last tick
    CNxUpdates m_updates;
    QString m_cardImage;
    CNxForces m_forces;
    std::unique_ptr<IScanProgram> m_program;
    ScanProgramFactory m_programFactory;
    std::uint8_t m_framing = 0x88;
    std::uint32_t m_lineBaud = 0;

    // Sampling, and the device whose motion axes it can read.
    CNxSampler m_sampler;
    const INxAxisSource* m_axisSource = nullptr;
    CNxTransfers m_transfers;
    std::unique_ptr<CNxDownloadCheck> m_check;
    // The record of the stored system block and the bytes it was read from (shared with the store).
    std::shared_ptr<const tagSysBlockInfo> m_sysBlockRecord;
    QByteArray m_sysBlockRecordOf;

    // Scanning.
    QTimer* m_scanTimer = nullptr;
    QElapsedTimer m_sinceScan;
    std::uint64_t m_scanCount = 0;
    std::uint16_t m_minScan = 0, m_maxScan = 0, m_lastScan = 0;
    bool m_firstScan = false;
    bool m_simTime = false;
    bool m_scanning = false;  // inside a scan: the program must stay as it is
    bool m_reloadAfterScan = false;
    bool m_applyDataBlockAfterScan = false;
    // Download files stored, their program not loaded yet; since the last of them.
    static constexpr qint64 kDownloadGapMs = 500;
    bool m_loadPending = false;
    bool m_pendingDataBlock = false;
    QElapsedTimer m_sinceStored;
    std::uint64_t m_loads = 0;  // programs loaded since the start
    std::uint32_t m_maxScanMs = 0;
    std::function<bool()> m_scanService;
    std::atomic<bool> m_shutdown{false};
    std::atomic<std::uint64_t> m_memEpoch{0};
    LoadFault m_loadFault;
    std::uint64_t m_runUs = 0;
    std::uint16_t m_runError = 0;
    std::int32_t m_runErrorStep = -1;

    QString m_stateFile;
    bool m_dirty = false;
    bool m_saveFailed = false;
    int m_sinceSave = 0;
    int m_nextSession = 1;
    std::set<NxSession*> m_sessions;  // open connections
    std::array<std::atomic<std::uint64_t>, 64> m_reqCount{};

    void BeginTurn(bool answers);
    void EndTurn(bool answers);
    int m_turnDepth = 0;  // turns in progress (a request of the link may come inside a long scan)

    // Last, so that the devices go first (their workers may still reach the controller).
    bool m_devicesStarted = false;
    std::vector<INxDevice*> m_deviceList;
    std::vector<std::unique_ptr<INxDevice>> m_devices;
};
