/*
 * Simulates a programmable controller: a 10 ms timer calls Tick, which scans the loaded program,
 * while requests from the link reach Handle, which passes each to one method by its command
 * number. Both work on the same element memory, file store and forces, and both take a MemoryTurn
 * first. LoadProgram turns the stored files into a program, either directly or once a download is
 * complete, and puts itself off while a scan is under way. Requests can be served inside a long
 * scan through KeepScanning, so a handler must not assume that no scan is running. Changes mark
 * the state dirty; SaveState writes it periodically, at once after some requests, and on
 * destruction.
 */
#include "sim/controller/nxcontroller.h"
#include "extlib/tavrin/wirehelpers.h"
#include "platform/core/fileio.h"
#include "extlib/compiler/cmpmodel.h"
#include "sim/exec/nxdescription.h"
#include "sim/exec/nxexec.h"
#include "sim/state/nxstatefile.h"
#include <algorithm>
#include <QDateTime>
#include <QTimeZone>
#include <QFileInfo>
#include <QTimer>
#include <utility>

using namespace tavrin;

namespace {
// With simulated time a tick moves the clock by exactly this much, however late the timer fires.
constexpr int kScanPeriodMs = 10;
constexpr int kSaveEveryTicks = 200;  // two seconds of scans

using namespace nxspecial;
// Run errors of level 0 are recorded while the program goes on; the others stop it.
bool StopsTheProgram(std::uint16_t code)
{
    return code != 7 && code != 11;
}

// The axes a controller without a motion device samples: none moves.
class CNoAxes : public INxAxisSource {
public:
    qint64 NowNs() const override { return 0; }
    std::uint32_t Read(int, int, qint64) const override { return 0; }
};
}

// Decides whether this block is to be held back. There are two one-shot triggers: holdBlock names
// a block, and holdAfter counts calls. With holdAfter at 2, two calls pass and the third is held,
// after which the count rests at -1, which means off.
bool NxFaults::TakeHold(int block)
{
    int want = block;
    // The test for a negative block matters because -1 is also the idle value of holdBlock and
    // would match it.
    bool hold = block >= 0 && holdBlock.compare_exchange_strong(want, -1);
    int after = holdAfter.load();
    // A failed exchange puts the current count into after, so the loop tries again with it and
    // concurrent calls each take a step of their own. On success after keeps the value from before
    // the step, which is why 0 means hold.
    while (after >= 0 && !holdAfter.compare_exchange_weak(after, after - 1)) {
    }
    hold = hold || after == 0;
    // Only ever set here; it stays set until Release.
    if (hold)
        holding = true;
    return hold;
}

// Ends a hold and also disarms both triggers, so a trigger set earlier does not fire afterwards.
void NxFaults::Release()
{
    holdAfter = holdBlock = -1;
    holding = false;
}

void NxFaults::Clear()
{
    dropNext = silenceNext = corruptNext = truncateNext = garbageNext = oversizeNext = delayMs = 0;
    // The idle value is -1 here, unlike the counters above, which rest at 0.
    corruptCmd = -1;
    linkDown = false;
    Release();
}

// Starts in STOP with no program. The memory must be initialised first, because the registers set
// after it live in its areas.
CNxController::CNxController(const NxModel& model, QObject* parent) : QObject(parent), m_model(&model)
{
    m_mem.Init(model);
    m_mem.SetWord(CElemAddr::SD, kSdVersion, model.cpuVersion);
    // Holds until a program loads and brings its own limit; Tick falls back on the same 200 ms
    // when there is no program.
    m_mem.SetWord(CElemAddr::SD, kSdWatchdog, 200);
    m_mem.SetBit(CElemAddr::SM, kSmRunOff, true);
    m_scanTimer = new QTimer(this);
    m_scanTimer->setTimerType(Qt::PreciseTimer);
    connect(m_scanTimer, &QTimer::timeout, this, &CNxController::Tick);
    m_scanTimer->start(kScanPeriodMs);
    m_sinceScan.start();
    // A checked file is taken on this thread, at once or with the next request that comes.
    m_check = std::make_unique<CNxDownloadCheck>([this] { QMetaObject::invokeMethod(this, [this] { CollectChecks(); }, Qt::QueuedConnection); });
}

CNxController::~CNxController()
{
    m_check.reset();  // its thread calls back into the controller
    // Devices are closed in the reverse of their list order. SaveState below still asks each of
    // them for its state, so Close must leave that state readable.
    for (auto it = m_deviceList.rbegin(); it != m_deviceList.rend(); ++it)
        (*it)->Close();
    SaveState();
}

// Gives a usable source in either case, so callers need no null check. The fallback has no state
// and is shared by all controllers.
const INxAxisSource& CNxController::Axes() const
{
    static const CNoAxes none;
    return m_axisSource ? *m_axisSource : none;
}

QByteArray CNxController::StoredFile(int slot) const
{
    return m_store.File(slot);
}

// Commands beyond the counter array are not counted by Handle and read as 0.
std::uint64_t CNxController::RequestCount(std::uint16_t cmd) const
{
    return cmd < m_reqCount.size() ? m_reqCount[cmd].load() : 0;
}

// Packs the line settings into the byte that TestBaud reports: parity in bits 4 and 5, a second
// stop bit in bit 6, eight data bits in bit 7, and bit 3 always set. 8 data bits, 1 stop bit and
// parity 0 give 0x88.
void CNxController::SetFraming(int dataBits, int stopBits, int parity)
{
    m_framing = static_cast<std::uint8_t>(0x08 | ((parity & 3) << 4) | ((stopBits == 2 ? 1 : 0) << 6) |
                                          ((dataBits == 8 ? 1 : 0) << 7));
}

// The session is registered so that Tick and PwdSet can reach it. The pointer must be given back
// to EndSession, which deletes it.
NxSession* CNxController::NewSession()
{
    auto* s = new NxSession;
    s->id = m_nextSession++;
    m_sessions.insert(s);
    return s;
}

void CNxController::EndSession(NxSession* s)
{
    // Transfers are released while the session still exists; the pointer is invalid once this
    // method returns.
    m_transfers.Release(*s);
    m_sessions.erase(s);
    delete s;
}

// Switching on twice does not restart the simulated clock. The offset set by SetClockTo is left
// alone in both directions.
void CNxController::SetSimTime(bool on)
{
    if (on && !m_simTime) {
        // The simulated clock starts where the real one stands; from here only scans move it.
        const QDateTime now = QDateTime::currentDateTime();
        // Local date and time are relabelled as UTC, not converted: 14:00 on the wall becomes
        // 14:00 UTC.
        m_simClockMs = QDateTime(now.date(), now.time(), QTimeZone::utc()).toMSecsSinceEpoch();
    }
    m_simTime = on;
}

// With simulated time the clock keeps wall-clock fields in UTC arithmetic, so that no time-zone
// change moves it and a run repeats exactly.
QDateTime CNxController::ClockBase() const
{
    return m_simTime ? QDateTime::fromMSecsSinceEpoch(m_simClockMs, QTimeZone::utc()) : QDateTime::currentDateTime();
}

// Stores a difference, not a time, so the clock goes on running from the new value: with the base
// at 12:00:00, setting 12:05:00 stores 300000 ms. An impossible date such as 30 February leaves
// the clock as it was.
void CNxController::SetClockTo(QDate date, QTime time)
{
    const QDateTime want = m_simTime ? QDateTime(date, time, QTimeZone::utc()) : QDateTime(date, time);
    if (want.isValid())
        m_clockOffsetMs = ClockBase().msecsTo(want);
}

tagGCMTime CNxController::Clock() const
{
    // Read once, so that all fields belong to the same instant even when a minute or a day turns
    // over.
    const QDateTime now = ClockNow();
    tagGCMTime t;
    t.wYear = static_cast<std::uint16_t>(now.date().year());
    t.wMonth = static_cast<std::uint16_t>(now.date().month());
    t.wDay = static_cast<std::uint16_t>(now.date().day());
    t.wHour = static_cast<std::uint16_t>(now.time().hour());
    t.wMinute = static_cast<std::uint16_t>(now.time().minute());
    t.wSecond = static_cast<std::uint16_t>(now.time().second());
    return t;
}

void CNxController::ApplyForces()
{
    m_forces.Apply(m_mem);
}

// Builds a program from the stored files and puts it in the place of the current one. With
// applyDataBlock the registers named in the data block are written at once; otherwise they keep
// their values.
void CNxController::LoadProgram(bool applyDataBlock)
{
    if (m_scanning) {
        // The running scan still uses the program: the new one comes after it.
        m_reloadAfterScan = true;
        // Collected with "or", so that a later load without a data block does not cancel an
        // earlier one that had it.
        m_applyDataBlockAfterScan = m_applyDataBlockAfterScan || applyDataBlock;
        return;
    }
    // This load reads the whole store, so a download that was waiting needs no load of its own.
    m_loadPending = false;
    ++m_loads;
    // In RUN the new program takes over from the old one (an online change).
    std::unique_ptr<IScanProgram> previous = std::move(m_program);
    // m_program is empty from here on, and both early returns below leave it so; Tick checks for
    // that before it scans.
    m_loadFault = LoadFault{};
    const std::map<QString, QByteArray> files = m_store.Files();
    // A store without a program is no fault: nothing is recorded, but the devices have been
    // configured.
    if (!ConfigureDevices(files) || !m_store.Has(kSlotUCode))
        return;
    QString error;
    std::unique_ptr<IScanProgram> p;
    // A factory, if set, takes precedence over the built-in executor. If neither gives a program,
    // p stays null and the load is treated as failed below.
    if (m_programFactory) {
        p = m_programFactory();
    } else if (const CModelTables* tables = g_NxModelTables(*m_model, &error)) {
        p = std::make_unique<CNxExec>(m_model->code, tables);
    }
    if (p && p->Load(files, &error)) {
        // Only a running program has run state to hand over; after a STOP, StartRun sets up the
        // program afresh.
        if (m_running && previous)
            p->TakeOver(*previous);
        m_program = std::move(p);
        m_mem.SetWord(CElemAddr::SD, kSdWatchdog, m_program->WatchdogMs());
        if (applyDataBlock)
            m_program->ApplyDataBlock(m_mem);
    } else {
        // A damaged, foreign or hostile file: the stored program cannot run, nothing of it runs.
        m_loadFault.code = static_cast<std::uint16_t>(p && p->LoadError() ? p->LoadError() : 6);
        m_loadFault.step = p ? p->LoadErrorStep() : -1;
        m_loadFault.why = error;
        AddFault(m_loadFault.code, m_loadFault.step);
        m_running = false;
    }
}

std::int16_t CNxController::IndexRegister(bool z, int n) const
{
    // No program and a refused register both read as 0, so the result does not tell them from a
    // register that holds 0.
    std::int16_t v = 0;
    return m_program && m_program->IndexRegister(z, n, v) ? v : 0;
}

bool CNxController::SetIndexRegister(bool z, int n, std::int16_t value)
{
    return m_program && m_program->SetIndexRegister(z, n, value);
}

// Tells the scanning program, which has the controller as its host, whether to go on; false ends
// the scan early.
bool CNxController::KeepScanning()
{
    if (m_shutdown)
        return false;
    if (m_scanService && !m_scanService())
        return false;
    // The service may have handled a STOP or begun a shutdown, so both flags are read again after
    // it.
    return m_running && !m_shutdown;
}

void CNxController::StoreFiles(const std::map<QString, QByteArray>& files)
{
    // Slots that the map does not name keep the file they have.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const auto it = files.find(QString::fromLatin1(CNxFileStore::SlotFileName(slot)));
        if (it != files.end())
            m_store.Store(slot, it->second);
    }
    // The data block's values are written only if this set brought a data block, so that reloading
    // the code alone does not reset registers.
    LoadProgram(files.count(QStringLiteral("PLCAPP.DB")) != 0);
    MarkDirty();
}

// Changes from STOP to RUN. The checks run in order of precedence: the run switch refuses first,
// even if the program is already running, and a second start is accepted without resetting
// anything.
std::uint16_t CNxController::StartRun()
{
    if (!m_runSwitch)
        return kResSwitchOff;
    if (m_running)
        return kResOk;
    if (m_scanning)
        return kResBusy;  // the scan a STOP ended has not finished yet
    if (!m_program)
        return kResError;  // nothing that could run: no program, or one that did not load
    m_running = true;
    m_firstScan = true;
    // 0 means that no scan has been measured yet; Tick relies on this when it takes the minimum.
    m_minScan = m_maxScan = 0;
    m_runUs = 0;
    m_runError = 0;
    m_runErrorStep = -1;
    if (m_program) {
        // What is not retained starts from 0 (unless the system block keeps the values); a valid
        // data block then sets the registers it names, over kept and retained values alike.
        if (!m_program->KeepValues()) {
            const NxRetention& r = m_program->Retention();
            // The predicate tells ClearForRun which elements are retained, by area and number.
            m_mem.ClearForRun([&r](int area, std::uint32_t n) { return r.Contains(area, n); });
        }
        if (m_program->DataBlockValid())
            m_program->ApplyDataBlock(m_mem);
        m_mem.SetBit(CElemAddr::SM, kSmRunError, false);
        NxScanInput in;
        in.firstScan = true;
        in.simTime = m_simTime;
        m_program->Start(m_mem, in);
    }
    // Comes last, so that neither the clearing nor the data block nor the program's start leaves a
    // forced element with another value.
    ApplyForces();
    return kResOk;
}

// Records the error and sets the error bit in each case, but ends RUN only for codes that stop the
// program: after code 7 or 11 scanning goes on with the error still shown. Tick copies the code to
// its register.
void CNxController::RaiseRunError(std::uint16_t code, std::int32_t step)
{
    AddFault(code, step);
    m_runError = code;
    m_runErrorStep = step;
    m_mem.SetBit(CElemAddr::SM, kSmRunError, true);
    if (StopsTheProgram(code))
        m_running = false;
}

void CNxController::UpdateStatusBits(bool before)
{
    if (!before)
        return;
    m_mem.SetBit(CElemAddr::SM, kSmRunOn, m_running);
    m_mem.SetBit(CElemAddr::SM, kSmRunOff, !m_running);
    // The first-scan bits depend on RUN as well: in STOP the "on" bit is 0 and the "off" bit is 1.
    m_mem.SetBit(CElemAddr::SM, kSmFirstOn, m_running && m_firstScan);
    m_mem.SetBit(CElemAddr::SM, kSmFirstOff, !(m_running && m_firstScan));
    // Clock pulses of 10 ms, 100 ms, 1 s and 1 min, half a period on and half off, by run time.
    const std::uint64_t periods[4] = {10000, 100000, 1000000, 60000000};
    // The off half comes first. For the 100 ms pulse, a run time of 130 ms leaves 30 ms, below the
    // half, so the bit is off; at 170 ms it leaves 70 ms and the bit is on.
    for (int k = 0; k < 4; ++k)
        m_mem.SetBit(CElemAddr::SM, kSmClock10ms + k, m_running && (m_runUs % periods[k]) >= periods[k] / 2);
}

// Does one cycle: finished downloads, clock, device inputs, forces, program, outputs, status
// registers, sampling, saving. The order matters, since each step works on the memory that the
// ones before it left.
void CNxController::Tick()
{
    // The link is served inside a long scan; its timer does not start another one.
    if (m_scanning || m_shutdown)
        return;
    const MemoryTurn turn(*this, false);
    CollectChecks();
    // A download's files come one right after the other: its program runs once the last came.
    if (m_loadPending && m_sinceStored.elapsed() >= kDownloadGapMs &&
        std::none_of(m_sessions.begin(), m_sessions.end(), [](const NxSession* s) { return s->download.active; }))
        ApplyDownload();
    // The real time since the last tick is measured, not assumed to be 10 ms, so that the
    // program's timers keep pace when the timer fires late.
    const qint64 realUs = m_sinceScan.nsecsElapsed() / 1000;
    m_sinceScan.restart();
    const std::uint32_t elapsedUs =
        m_simTime ? static_cast<std::uint32_t>(kScanPeriodMs * 1000) : static_cast<std::uint32_t>(std::min<qint64>(realUs, 0xFFFFFFFF));
    // Moved on before the clock is read, so this scan already sees the new time.
    if (m_simTime)
        m_simClockMs += kScanPeriodMs;
    const tagGCMTime c = Clock();
    // Qt numbers Monday to Sunday as 1 to 7; the remainder turns Sunday into 0 and leaves the
    // others.
    const std::uint16_t clock[7] = {c.wYear, c.wMonth, c.wDay, c.wHour, c.wMinute, c.wSecond,
                                    static_cast<std::uint16_t>(ClockNow().date().dayOfWeek() % 7)};
    // Refreshed in STOP as well. A program sets the clock through clockWritten in its scan result,
    // since these registers are overwritten at the next tick.
    for (int i = 0; i < 7; ++i)
        m_mem.SetWord(CElemAddr::SD, kSdClock + i, clock[i]);
    WatchRunInput();
    NxDeviceScan devices{m_mem, m_running, m_firstScan, elapsedUs};
    if (m_running) {
        // Grows only in RUN and starts from 0 at StartRun; the clock pulses are derived from it.
        m_runUs += elapsedUs;
        UpdateStatusBits(true);
        NxScanInput in;
        in.elapsedUs = elapsedUs;
        in.runUs = m_runUs;
        in.firstScan = m_firstScan;
        in.simTime = m_simTime;
        in.maxScanMs = m_maxScanMs;
        in.host = this;
        NxScanResult out;
        QElapsedTimer t;
        // Started before the devices take their inputs, so with real time the measured scan
        // includes their share and any requests served inside the scan.
        t.start();
        DeviceHooks(devices, true);
        // After the devices took their inputs in: a forced input keeps its value in the scan.
        ApplyForces();
        if (m_program) {
            // While this is set, a nested Tick returns at once, LoadProgram only notes its
            // request, and StartRun answers busy.
            m_scanning = true;
            m_program->Scan(m_mem, in, out);
            m_scanning = false;
        }
        // The old program is no longer in use here, so a load asked for during the scan can
        // replace it. The flag is cleared before the call.
        if (m_reloadAfterScan) {
            m_reloadAfterScan = false;
            LoadProgram(std::exchange(m_applyDataBlockAfterScan, false));
        }
        // Simulated time counts 100 ns for each unit in executed, so 20000 give 2 ms on any
        // computer and the results repeat.
        const qint64 ns = m_simTime ? static_cast<qint64>(out.executed) * 100 : t.nsecsElapsed();
        // Clears all outputs after the program has written them. The forces applied next bring
        // forced outputs back, so a force wins over this bit.
        if (m_mem.GetBit(CElemAddr::SM, kSmOutputsOff))
            std::fill(m_mem.bits[CElemAddr::Y].begin(), m_mem.bits[CElemAddr::Y].end(), 0);
        ApplyForces();
        m_firstScan = false;
        ++m_scanCount;
        // Scan time in 0.1 ms: the program's own time plus the fixed system part of a scan.
        const auto scan = static_cast<std::uint16_t>(std::min<qint64>(5 + ns / 100000, 65535));
        // With 2.3 ms measured, ns / 100000 is 23 and the fixed 5 makes 28, that is 2.8 ms.
        m_lastScan = scan;
        // A scan value is at least 5, so 0 is free to mark "none yet".
        m_minScan = m_minScan == 0 ? scan : std::min(m_minScan, scan);
        m_maxScan = std::max(m_maxScan, scan);
        m_mem.SetWord(CElemAddr::SD, kSdScan, scan);
        m_mem.SetWord(CElemAddr::SD, kSdMinScan, m_minScan);
        m_mem.SetWord(CElemAddr::SD, kSdMaxScan, m_maxScan);
        const std::uint16_t watchdog = m_program ? m_program->WatchdogMs() : 200;
        // The limit is in ms and ns in nanoseconds, hence the factor. The bit is set with
        // simulated time too, where the overrun does not stop the program.
        m_mem.SetBit(CElemAddr::SM, kSmScanOver, ns > watchdog * 1000000ll);
        if (out.clockWritten) {
            // The array runs from seconds up to a two-digit year: 30, 15, 8, 1, 6, 24 means
            // 2024-06-01 08:15:30.
            SetClockTo(QDate(2000 + out.clock[5], out.clock[4], out.clock[3]), QTime(out.clock[2], out.clock[1], out.clock[0]));
            MarkDirty();
        }
        // Only one outcome counts, in this order: a program error, an aborted scan, a watchdog
        // overrun, a stop asked for by the program. An overrun hides a stop, but is not raised for
        // a scan that was aborted.
        if (out.error)
            RaiseRunError(out.error, out.step);
        else if (out.aborted)
            m_running = false;  // stopped (or shutting down) inside the scan
        else if (!m_simTime && ns > watchdog * 1000000ll)
            RaiseRunError(10, -1);
        else if (out.stop)
            m_running = false;
        // A scan may change any element, so while the program runs each periodic save finds
        // something to write.
        MarkDirty();
        // The second call of the hooks comes after the forces and the outputs-off bit, so devices
        // see the final outputs.
        DeviceHooks(devices, false);
    } else {
        // Devices are served in STOP too, with no program scan between the two calls.
        DeviceHooks(devices, true);
        DeviceHooks(devices, false);
    }
    // Covers both a controller in STOP and a run that ended during this tick, whose bits were set
    // as running before the scan.
    if (!m_running)
        UpdateStatusBits(true);
    // The first current fault has its own registers; a fault without a step, which has a negative
    // number, shows 0.
    m_mem.SetWord(CElemAddr::SD, kSdFault, m_current.empty() ? 0 : m_current.front().wCode);
    m_mem.SetWord(CElemAddr::SD, kSdFaultStep,
                  m_current.empty() || m_current.front().nStep < 0 ? 0 : static_cast<std::uint16_t>(m_current.front().nStep));
    m_mem.SetWord(CElemAddr::SD, kSdRunError, m_runError);
    // The group holds the faults after the first: with three current faults it shows the second
    // and third, then two zeros.
    for (int i = 0; i < 4; ++i)
        m_mem.SetWord(CElemAddr::SD, kSdFaultGroup + i,
                      static_cast<std::size_t>(i + 1) < m_current.size() ? m_current[static_cast<std::size_t>(i) + 1].wCode : 0);
    // Sampled after the scan and the status registers, and in STOP as well, so a sample shows the
    // finished state of the tick.
    m_sampler.Sample(m_mem, Axes());
    if (++m_sinceSave >= kSaveEveryTicks) {
        m_sinceSave = 0;
        if (m_dirty)
            SaveState();
    }
}

void CNxController::FillInfo(tagGCMInfo& info) const
{
    info = tagGCMInfo{};
    info.wModelCode = m_model->code;
    // A firmware version stored by an update wins; 0 means there was none, and the model's own
    // version is reported.
    info.wCPUVersion = m_updates.Version(CNxUpdates::kFirmware) ? m_updates.Version(CNxUpdates::kFirmware) : m_model->cpuVersion;
    // The program capacity of the model's description, in thousands of steps.
    const CModelTables* tables = g_NxModelTables(*m_model);
    info.wCapacity = tables ? static_cast<std::uint16_t>(tables->Memory().dwUcdCapability / 1000) : 0;
    info.wSysErrCode = m_current.empty() ? 0 : m_current.front().wCode;
    // The run error that stopped the program (SD20), 0 while none did.
    info.wExeErrCode = m_runError;
    info.wBattery = 36;
    info.wScanTime = m_lastScan;
    info.wMinScanTime = m_minScan;
    info.wMaxScanTime = m_maxScan;
    // 1 is running, 2 is stopped by a run error, 0 is any other stop. An error that lets the
    // program go on, such as 7, does not give 2.
    info.wRunState = m_running ? 1 : m_runError && StopsTheProgram(m_runError) ? 2 : 0;
    // Inputs are in the high byte and outputs in the low one: 24 inputs and 16 outputs give 6160.
    info.wLocalIO = static_cast<std::uint16_t>(m_model->localOutputs | (m_model->localInputs << 8));
    info.wLeftModule = 1;
    info.wFPGAVersion = m_updates.Version(CNxUpdates::kFPGA);
    info.dwUCodeSize = static_cast<std::uint32_t>(StoredFile(kSlotUCode).size());
    info.dwPOUSize = static_cast<std::uint32_t>(StoredFile(kSlotPOU).size());
    info.dwGVTSize = static_cast<std::uint32_t>(StoredFile(kSlotGVT).size());
    info.dwSysBlockSize = static_cast<std::uint32_t>(StoredFile(kSlotSysBlock).size());
    info.dwDataBlockSize = static_cast<std::uint32_t>(StoredFile(kSlotDataBlock).size());
    // Devices come last, so what they fill in stands over the values set above.
    for (const INxDevice* d : m_deviceList)
        d->FillInfo(info);
}

// ---- requests ----------------------------------------------------------------------------

CNxController::Request CNxController::RequestOf(std::uint16_t cmd)
{
    // Built once, on first use. Entries without a handler stay null and Handle answers them as bad
    // requests. The array ends at kCmdStoredFiles, so a higher command number needs a larger
    // array.
    static const auto table = [] {
        std::array<Request, kCmdStoredFiles + 1> t{};
        t[kCmdHello] = &CNxController::Hello;
        t[kCmdGetState] = &CNxController::GetState;
        t[kCmdGetInfo] = &CNxController::GetInfo;
        t[kCmdGetClock] = &CNxController::GetClock;
        t[kCmdSetClock] = &CNxController::SetClock;
        t[kCmdSingle] = &CNxController::SingleRequest;
        t[kCmdErrorInfo] = &CNxController::ErrorInfo;
        t[kCmdPwdChallenge] = &CNxController::PwdChallenge;
        t[kCmdPwdCheck] = &CNxController::PwdCheck;
        t[kCmdPwdSet] = &CNxController::PwdSet;
        t[kCmdCheckBuffer] = &CNxController::CheckBuffer;
        t[kCmdProgramValidate] = &CNxController::ProgramValidate;
        t[kCmdXferBegin] = &CNxController::XferBegin;
        t[kCmdXferBlock] = &CNxController::XferBlock;
        t[kCmdXferEnd] = &CNxController::XferEnd;
        t[kCmdUploadBegin] = &CNxController::UploadBegin;
        t[kCmdUploadBlock] = &CNxController::UploadBlock;
        t[kCmdWatchSet] = &CNxController::WatchSet;
        t[kCmdWatchRead] = &CNxController::WatchRead;
        t[kCmdWatchClear] = &CNxController::WatchClear;
        t[kCmdForceTable] = &CNxController::ForceTable;
        t[kCmdForce] = &CNxController::Force;
        t[kCmdUnforce] = &CNxController::Unforce;
        t[kCmdWrite] = &CNxController::Write;
        t[kCmdReadSeries] = &CNxController::ReadSeries;
        t[kCmdCard] = &CNxController::Card;
        t[kCmdOscilloSet] = &CNxController::OscilloSet;
        t[kCmdOscilloRun] = &CNxController::OscilloRun;
        t[kCmdOscilloGet] = &CNxController::OscilloGet;
        t[kCmdTestBaud] = &CNxController::TestBaud;
        t[kCmdWatchEdit] = &CNxController::WatchEdit;
        t[kCmdWatchReadPacked] = &CNxController::WatchReadPacked;
        t[kCmdXferStatus] = &CNxController::XferStatus;
        t[kCmdXferSet] = &CNxController::XferSet;
        t[kCmdStoredFiles] = &CNxController::StoredFiles;
        return t;
    }();
    return cmd < table.size() ? table[cmd] : nullptr;
}

// Answers one request. The response repeats the sequence and command numbers, and carries a
// payload only when the status is kResOk, so what a failing handler has already written is
// dropped.
Frame CNxController::Handle(NxSession& s, const Frame& req)
{
    const MemoryTurn turn(*this);
    if (req.cmd < m_reqCount.size())
        ++m_reqCount[req.cmd];
    Frame resp;
    resp.flags = kFlagResponse;
    resp.seq = req.seq;
    resp.cmd = req.cmd;
    PayloadReader rd(req.payload);
    PayloadWriter w;
    const Request handler = RequestOf(req.cmd);
    // Files whose check has finished are taken in first, since they may complete the download that
    // the next step applies.
    CollectChecks();
    if (m_loadPending && !WaitsForDownload(req.cmd))
        ApplyDownload();  // what follows a download sees its program
    // Device commands go to the devices even if the table has an entry for the number.
    if (IsDeviceRequest(req.cmd))
        resp.status = OfferToDevices(s, req.cmd, rd, w);
    else
        resp.status = handler ? (this->*handler)(s, rd, w) : std::uint16_t(kResBadRequest);
    if (resp.status == kResOk)
        resp.payload = w.Take();
    // Each answer is bounded by the caps of its request and of the controller's lists (the
    // answer tests read each at its largest); one that still would not fit its frame is
    // refused instead of never being sent.
    if (resp.payload.size() > kMaxPayload) {
        resp.payload.clear();
        resp.status = kResError;
    }
    return resp;
}

// Called by Tick after a quiet gap and by Handle before a request that needs the new program.
// Whichever comes first clears the flag, so the set is loaded once. If a scan is running,
// LoadProgram postpones the work itself.
void CNxController::ApplyDownload()
{
    // A file still being checked belongs to the download: its set is applied once it is in.
    if (m_check->Pending())
        return;
    if (std::exchange(m_loadPending, false))
        LoadProgram(std::exchange(m_pendingDataBlock, false));
}

// True means that the request is served without first applying a waiting download. A command not
// listed here, such as kCmdGetInfo, applies it, and so will a new one until it is added.
bool CNxController::WaitsForDownload(std::uint16_t cmd)
{
    // Watching, forcing and writing go on during a download and do not need its program.
    switch (cmd) {
    case kCmdXferBegin:
    case kCmdXferBlock:
    case kCmdXferEnd:
    case kCmdXferStatus:
    case kCmdXferSet:
    case kCmdGetState:
    case kCmdWatchSet:
    case kCmdWatchRead:
    case kCmdWatchClear:
    case kCmdWatchEdit:
    case kCmdWatchReadPacked:
    case kCmdForceTable:
    case kCmdForce:
    case kCmdUnforce:
    case kCmdWrite:
    case kCmdReadSeries: return true;
    default: return false;
    }
}

std::uint16_t CNxController::Hello(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    // Released before the reset, while the session still holds what its transfers belong to.
    m_transfers.Release(s);
    s.Reset();
    const std::uint16_t peer = rd.U16();
    // A peer that sends no version, or 0, is treated as version 1 and not refused.
    s.peerVersion = rd.Ok() && peer > 0 ? peer : 1;
    w.U16(m_linkVersion).U16(m_model->code).Str(m_model->name);
    return kResOk;
}

std::uint16_t CNxController::GetState(NxSession&, PayloadReader&, PayloadWriter& w)
{
    w.U8(m_running ? 1 : 0).U8(m_runSwitch ? 1 : 0);
    return kResOk;
}

std::uint16_t CNxController::GetInfo(NxSession&, PayloadReader&, PayloadWriter& w)
{
    tagGCMInfo info;
    FillInfo(info);
    EncodeGCMInfo(w, info);
    return kResOk;
}

std::uint16_t CNxController::GetClock(NxSession&, PayloadReader&, PayloadWriter& w)
{
    EncodeGCMTime(w, Clock());
    return kResOk;
}

std::uint16_t CNxController::SetClock(NxSession& s, PayloadReader& rd, PayloadWriter&)
{
    tagGCMTime t;
    // The payload is checked in full before the lock, so a malformed time gets kResBadRequest even
    // in a locked session.
    if (!DecodeGCMTime(rd, t) || !rd.AtEnd() || !IsValidGCMTime(t))
        return kResBadRequest;
    if (!Unlocked(s, 92))
        return kResLocked;
    SetClockTo(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond));
    MarkDirty();
    return kResOk;
}

std::uint16_t CNxController::SingleRequest(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    // Copied before the code is read, so that Single can read the request again from its start.
    const PayloadReader request = rd;
    const std::uint16_t code = rd.U16();
    return rd.Ok() && rd.AtEnd() ? Single(s, code, request, w) : std::uint16_t(kResBadRequest);
}

std::uint16_t CNxController::PwdChallenge(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    return m_passwords.Challenge(s, rd, w);
}

std::uint16_t CNxController::PwdCheck(NxSession& s, PayloadReader& rd, PayloadWriter&)
{
    // Only a wrong answer is written at once; a right one waits for the next periodic save.
    const std::uint16_t st = m_passwords.Check(s, rd);
    // A wrong answer counts towards the lockout also after a restart.
    if (st == kResMismatch)
        SaveState();
    else if (st == kResOk)
        MarkDirty();
    return st;
}

std::uint16_t CNxController::PwdSet(NxSession& s, PayloadReader& rd, PayloadWriter&)
{
    const std::uint16_t st = m_passwords.Set(s, rd, m_sessions);
    if (st == kResOk || st == kResMismatch)
        SaveState();
    return st;
}

// Reports whether program code is stored, with its size and checksum. A result of 1 says only that
// there is a file, not that it loaded or can run.
std::uint16_t CNxController::ProgramValidate(NxSession&, PayloadReader&, PayloadWriter& w)
{
    tagProgramCheck c;
    const QByteArray u = m_store.File(kSlotUCode);
    c.wResult = m_store.Has(kSlotUCode) ? 1 : 0;
    c.wProgramCRC = Crc16Ccitt(reinterpret_cast<const std::uint8_t*>(u.constData()), static_cast<std::size_t>(u.size()));
    c.dwProgramSize = static_cast<std::uint32_t>(u.size());
    EncodeProgramCheck(w, c);
    return kResOk;
}

std::uint16_t CNxController::StoredFiles(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    // Both ends must have a link version that knows this command, and the request must carry no
    // data.
    if (s.peerVersion < kLinkVersionStoredFiles || m_linkVersion < kLinkVersionStoredFiles || !rd.AtEnd())
        return kResBadRequest;
    // What a download sends, by its transfer code: what the controller uses now, never a file of
    // a set not applied yet.
    static const int codes[] = {emCmdDownloadUCode, emCmdDownloadPOU,       emCmdDownloadGVT,
                                emCmdDownloadSysBlock, emCmdDownloadDataBlock, emCmdDownloadDatBlock};
    QVector<tagStoredFile> files;
    for (const int code : codes) {
        const int slot = SlotOfCode(code);
        tagStoredFile f;
        f.wCode = std::uint16_t(code);
        // An empty slot is still listed, with size 0, so the answer has an entry for each code in
        // the table.
        f.bHeld = m_store.Has(slot);
        const QByteArray bytes = f.bHeld ? m_store.File(slot) : QByteArray();
        f.dwSize = std::uint32_t(bytes.size());
        f.dwCrc32 = Crc32(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
        files << f;
    }
    EncodeStoredFiles(w, files);
    return kResOk;
}

// Reads 1 to kMaxSeriesWords consecutive words. Bit areas and addresses that name a single bit are
// bad requests, while a range past the end of its area is an error: in an area of 8000 words,
// index 7999 with 1 word is accepted and with 2 words refused.
std::uint16_t CNxController::ReadSeries(NxSession&, PayloadReader& rd, PayloadWriter& w)
{
    WireElem e = ReadElem(rd);
    const std::uint16_t n = rd.U16();
    if (!rd.Ok() || n == 0 || n > kMaxSeriesWords || m_mem.IsBitArea(e.area) || e.bit != 0xFF)
        return kResBadRequest;
    e.dataType = emGCMDataWord;
    // In 64 bits: an index near 2^32 must not wrap round to the start of the area.
    if (static_cast<std::uint64_t>(e.index) + n > static_cast<std::uint64_t>(m_mem.Size(e.area)))
        return kResError;
    w.U16(n);
    for (std::uint32_t i = 0; i < n; ++i)
        w.U16(m_mem.GetWord(e.area, static_cast<int>(e.index + i)));
    return kResOk;
}

std::uint16_t CNxController::TestBaud(NxSession&, PayloadReader&, PayloadWriter& w)
{
    w.U8(m_framing).U32(m_lineBaud);
    return kResOk;
}

// ---- watch, force, write ----------------------------------------------------------------

std::uint16_t CNxController::ForceTable(NxSession&, PayloadReader&, PayloadWriter& w)
{
    EncodeElemValues(w, m_forces.List());
    return kResOk;
}

std::uint16_t CNxController::Force(NxSession&, PayloadReader& rd, PayloadWriter& w)
{
    return ElemOp(kCmdForce, rd, w);
}

std::uint16_t CNxController::Unforce(NxSession&, PayloadReader& rd, PayloadWriter& w)
{
    return ElemOp(kCmdUnforce, rd, w);
}

std::uint16_t CNxController::Write(NxSession&, PayloadReader& rd, PayloadWriter& w)
{
    return ElemOp(kCmdWrite, rd, w);
}

// Does force, unforce and write for a list of elements. Each element gets its own status and a bad
// one does not hold up the others; only a malformed, empty or overlong list is refused as a whole.
// A command other than force and unforce is taken as a write.
std::uint16_t CNxController::ElemOp(std::uint16_t cmd, PayloadReader& rd, PayloadWriter& w)
{
    std::vector<WireElemValue> req;
    if (!DecodeElemValues(rd, req, kMaxRequestElems) || req.empty() || !rd.AtEnd())
        return kResBadRequest;
    std::vector<std::uint8_t> status(req.size(), kElemOk);
    for (std::size_t k = 0; k < req.size(); ++k) {
        const WireElem& e = req[k].elem;
        // The address is checked before anything else, so the branches below deal with valid
        // elements only.
        if (!m_mem.IsValid(e))
            status[k] = kElemBadAddr;
        else if (cmd == kCmdUnforce)
            status[k] = m_forces.Unforce(e, &m_mem);
        else if (cmd == kCmdForce)
            status[k] = m_forces.Force(e, req[k].raw, &m_mem);
        else if (m_forces.IsForced(e))
            status[k] = kElemRefused;  // the force would win at once
        else
            m_mem.Write(e, req[k].raw);
    }
    EncodeElemStatus(w, status);
    // Tick applies forces only in RUN, so in STOP this call lays them over the memory.
    ApplyForces();
    MarkDirty();
    return kResOk;
}

// ---- storage card, sampling ----------------------------------------------------------------

std::uint16_t CNxController::Card(NxSession& s, PayloadReader& rd, PayloadWriter&)
{
    const std::uint16_t op = rd.U16();
    const std::uint8_t mask = rd.U8();
    // The range test relies on the three operation codes being consecutive. The mask may use bits
    // 0 to 4 only and must name at least one.
    if (!rd.Ok() || !rd.AtEnd() || op < kCardFromPlc || op > kCardClear || mask == 0 || (mask & ~0x1F))
        return kResBadRequest;
    if (!m_cardPresent)
        return kResError;
    // This direction alone replaces the controller's own files, so only it needs the password and
    // a stopped program.
    if (op == kCardToPlc) {
        if (!Unlocked(s, 90))
            return kResLocked;
        if (m_running)
            return kResError;
        if (m_check->Pending())
            return kResBusy;  // a downloaded file still being checked would land over the card's
    }
    const std::vector<int> slotList = CNxFileStore::CardSlots(mask);
    if (op == kCardFromPlc)
        m_store.CopyToCard(slotList);
    else if (op == kCardToPlc)
        m_store.CopyFromCard(slotList);
    else
        m_store.ClearCard(slotList);
    // The program in use was built from the files just replaced, so it is built again before the
    // state is saved.
    if (op == kCardToPlc)
        LoadProgram();
    SaveState();
    // Copying to the controller leaves the card as it was, so its image is written only for the
    // other two operations, and a failure there is reported.
    return op == kCardToPlc || SaveCardImage() ? std::uint16_t(kResOk) : std::uint16_t(kResError);
}

std::uint16_t CNxController::OscilloSet(NxSession&, PayloadReader& rd, PayloadWriter& w)
{
    return m_sampler.Configure(m_mem, rd, w);
}

std::uint16_t CNxController::OscilloRun(NxSession&, PayloadReader& rd, PayloadWriter& w)
{
    return m_sampler.Run(Axes(), rd, w);
}

std::uint16_t CNxController::OscilloGet(NxSession&, PayloadReader&, PayloadWriter& w)
{
    return m_sampler.Read(m_mem, Axes(), w);
}

// ---- persistent state -------------------------------------------------------------------

bool CNxController::SetStateFile(const QString& path, QString* error)
{
    // Needs a non-null error, which is written without a check on each refusal. A path that does
    // not exist yet is accepted, and the trial save below creates the file.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("%1 is not a file").arg(path);
        return false;
    }
    // A refused file is not adopted: saving over it would destroy another model's state or
    // the rest of a damaged one.
    if (info.exists() && !LoadState(path, error))
        return false;
    // A file that cannot be written would lose everything silently at the first save: refuse
    // it now.
    m_stateFile = path;
    if (!SaveState()) {
        m_stateFile.clear();
        *error = QStringLiteral("cannot write the state file %1").arg(path);
        return false;
    }
    return true;
}

// Without a state file there is nothing to write and the result is true, so callers do not see
// that as a failure.
bool CNxController::SaveState()
{
    m_dirty = false;
    if (m_stateFile.isEmpty())
        return true;
    NxStoredState st;
    st.memory = m_store.memory;
    // When m_solidProgram is set, the file gets these three slots from it, while the store keeps
    // its own. A later start from the file therefore loads the program of m_solidProgram.
    if (m_solidProgram)
        for (const int slot : {CNxFileStore::kSlotUCode, CNxFileStore::kSlotPOU, CNxFileStore::kSlotGVT}) {
            st.memory.data[slot] = m_solidProgram->data[slot];
            st.memory.has[slot] = m_solidProgram->has[slot];
        }
    st.card = m_store.card;
    st.passwords = m_passwords.Keys();
    st.passwordFailures = m_passwords.Failures();
    st.uploadAllowed = m_uploadAllowed;
    st.clockOffsetMs = m_clockOffsetMs;
    g_NxCopyAreas(m_mem, st);
    st.history = m_history;
    for (const INxDevice* d : m_deviceList)
        d->SaveState(st);
    st.firmwareVersion = m_updates.Version(CNxUpdates::kFirmware);
    st.fpgaVersion = m_updates.Version(CNxUpdates::kFPGA);
    const QByteArray bytes = g_EncodeNxState(QString::fromLatin1(m_model->name), st);
    // The password keys answer challenges as well as the passwords do: for the owner's eyes only.
    if (!bytes.isEmpty() && g_WriteFileAtomic(m_stateFile, bytes, FileAccess::OwnerOnly)) {
        m_saveFailed = false;
        return true;
    }
    // The old file stays as it was; the next periodic save tries again.
    m_dirty = true;
    // The signal is sent at the first failure only and armed again by a successful save, so a
    // lasting fault does not repeat it at each periodic save.
    if (!m_saveFailed)
        Q_EMIT StateNotSaved(m_stateFile);
    m_saveFailed = true;
    return false;
}

// Everything is read and decoded into st first. A file that cannot be read or does not decode
// therefore returns false with the controller unchanged.
bool CNxController::LoadState(const QString& path, QString* error)
{
    QByteArray bytes;
    if (!g_ReadWholeFile(path, bytes, g_NxMaxStateFileSize())) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    NxStoredState st;
    QString why;
    NxStoredState sizes;
    // Gives the decoder this controller's own memory areas as the measure for those in the file.
    g_NxCopyAreas(m_mem, sizes);
    if (!g_DecodeNxState(bytes, QString::fromLatin1(m_model->name), sizes, st, &why)) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    m_store.memory = st.memory;
    m_store.card = st.card;
    m_passwords.Restore(std::move(st.passwords));
    m_passwords.RestoreFailures(st.passwordFailures);
    m_uploadAllowed = st.uploadAllowed;
    m_clockOffsetMs = st.clockOffsetMs;
    g_NxRestoreAreas(st, m_mem);
    m_history = std::move(st.history);
    // The password keys and the history have been moved out of st by now, so a device cannot
    // restore anything from those two.
    for (INxDevice* d : m_deviceList)
        d->RestoreState(st);
    m_updates.SetVersion(CNxUpdates::kFirmware, st.firmwareVersion);
    m_updates.SetVersion(CNxUpdates::kFPGA, st.fpgaVersion);
    // Comes last, because it builds the program from the restored files and sets registers that
    // restoring the areas afterwards could overwrite.
    LoadProgram();
    return true;
}
