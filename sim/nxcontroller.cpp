/*
 * Simulates a controller that answers protocol requests while a timer runs its scans. Handle takes
 * a frame and its session, dispatches on the command and builds the answer; Tick runs the loaded
 * program over m_mem, reapplies the forces, refreshes the status registers and samples the
 * oscilloscope. Sessions hold what belongs to one connection (unlocks, challenges, transfers, the
 * watch list), while files, passwords, forces and faults are shared by all of them. LoadProgram
 * rebuilds the runnable program from the stored files, and SaveState and LoadState carry the
 * lasting part across restarts.
 */
#include "sim/nxcontroller.h"
#include "extlib/tavrin/records.h"
#include "extlib/tavrin/wirehelpers.h"
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>

using namespace tavrin;

namespace {
constexpr int kScanPeriodMs = 10;
constexpr int kSaveEveryTicks = 200;  // two seconds of scans
constexpr std::size_t kMaxHistory = 100;
// When a client does not fetch, Sample drops the oldest records beyond this number.
constexpr std::size_t kMaxOscRecords = 20000;
constexpr std::size_t kMaxOscPerAnswer = 2000;
constexpr std::size_t kMaxExtAnswers = 64;
constexpr std::uint32_t kStateMagic = 0x5453584E;  // "NXST"
constexpr std::uint32_t kStateVersion = 1;

// One factory serves all controllers of the process. Being a local static, it is constructed on
// first use, so a registration during static initialisation finds it ready.
ScanProgramFactory& Factory()
{
    static ScanProgramFactory f;
    return f;
}

// Status registers.
constexpr int kSdVersion = 1, kSdFault = 3, kSdYear = 10, kSdScan = 30, kSdMinScan = 31, kSdMaxScan = 32,
              kSdExecFault = 20, kSdFaultGroup = 50;
constexpr int kSmRun = 0, kSmFirstScan = 1, kSmScanToggle = 2;

// n must be a multiple of 4: fillRange writes n / 4 whole 32-bit numbers, so 16 bytes take four of
// them, while the last 2 bytes of 18 would stay uninitialised.
QByteArray RandomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    return b;
}

// Tick writes SM and SD itself to report status, so ElemOp refuses to force them.
bool IsForceable(const WireElem& e)
{
    return e.area != CElemAddr::SM && e.area != CElemAddr::SD;
}

// The width is part of the identity: a 32-bit element at D10 and a 16-bit one at D10 are different
// elements here, while two types with the same word count at one address are the same.
bool SameElem(const WireElem& a, const WireElem& b)
{
    return a.area == b.area && a.index == b.index && a.bit == b.bit &&
           CElemAddr::WordCount(a.dataType) == CElemAddr::WordCount(b.dataType);
}

bool IsBitElem(const WireElem& e)
{
    return e.dataType == emGCMDataBool;
}
}

void NxFaults::Clear()
{
    dropNext = silenceNext = corruptNext = truncateNext = garbageNext = oversizeNext = delayMs = 0;
}

// Called on a hello, so a client that greets again starts locked, with no open challenge, transfer
// or watch list. The session's id stays.
void NxSession::Reset()
{
    unlocked.clear();
    nonces.clear();
    watch.clear();
    hasWatch = false;
    download = Transfer{};
    upload = Upload{};
}

// The scan timer starts here and runs in STOP too, where Tick still refreshes the clock and fault
// registers. m_sinceScan starts along with it, so the first Tick measures its elapsed time from
// construction.
CNxController::CNxController(const NxModel& model, QObject* parent) : QObject(parent), m_model(&model)
{
    m_mem.Init(model);
    m_mem.SetWord(CElemAddr::SD, kSdVersion, model.cpuVersion);
    m_extModule = [](const QByteArray& f) { return f; };  // an echoing module unless told otherwise
    m_scanTimer = new QTimer(this);
    m_scanTimer->setTimerType(Qt::PreciseTimer);
    connect(m_scanTimer, &QTimer::timeout, this, &CNxController::Tick);
    m_scanTimer->start(kScanPeriodMs);
    m_sinceScan.start();
}

// Saves whether or not anything is marked dirty; with no state file set, SaveState returns without
// writing.
CNxController::~CNxController()
{
    SaveState();
}

void CNxController::SetScanProgramFactory(ScanProgramFactory factory)
{
    Factory() = std::move(factory);
}

// Maps a transfer code to a file slot, -1 when there is none. Codes 93 to 98 are folded onto 99 to
// 104, so 93 and 99 both mean kSlotUCode, and 96 and 102 both mean kSlotPOU. XferBegin accepts the
// lower range and UploadBegin the upper one.
int CNxController::SlotOfCode(int code)
{
    if (code >= 93 && code <= 98)
        code += 6;
    switch (code) {
    case 99: return kSlotUCode;
    case 100: return kSlotSysBlock;
    case 101: return kSlotDataBlock;
    case 102: return kSlotPOU;
    case 103: return kSlotGVT;
    case 104: return kSlotDatBlock;
    case 157: return kSlotFirmware;
    case 153: return kSlotFPGA;
    default: return -1;
    }
}

// The array is indexed by slot, so its order must follow the kSlot constants. LoadProgram hands
// the files to the program under these names.
const char* CNxController::SlotFileName(int slot)
{
    static const char* const names[kSlotCount] = {"PLCAPP.UCD", "PLCAPP.SSC", "PLCAPP.DB",    "PLCAPP.POU",
                                                  "PLCAPP.GVT", "DatBlock.DB", "FIRMWARE.BIN", "FPGA.BIN"};
    return slot >= 0 && slot < kSlotCount ? names[slot] : "";
}

// Empty both for a slot number out of range and for a slot without a file, which is why FillInfo
// can take sizes from it unchecked.
QByteArray CNxController::StoredFile(int slot) const
{
    return slot >= 0 && slot < kSlotCount && m_hasFile[slot] ? m_files[slot] : QByteArray();
}

std::uint64_t CNxController::RequestCount(std::uint16_t cmd) const
{
    return cmd < m_reqCount.size() ? m_reqCount[cmd].load() : 0;
}

void CNxController::SetFraming(int dataBits, int stopBits, int parity)
{
    // Bits 4 and 5 carry the parity, bit 6 is set for two stop bits and bit 7 for eight data bits.
    // 8 data bits, 1 stop bit and parity 0 give 0x88; 7 data bits, 2 stop bits and parity 2 give
    // 0x68.
    m_framing = static_cast<std::uint8_t>(0x08 | ((parity & 3) << 4) | ((stopBits == 2 ? 1 : 0) << 6) |
                                          ((dataBits == 8 ? 1 : 0) << 7));
}

void CNxController::SetExtensionModule(std::function<QByteArray(const QByteArray&)> module)
{
    m_extModule = std::move(module);
}

// The session stays owned by the controller and must be given back through EndSession. It is
// registered in m_sessions so that PwdSet can withdraw unlocks on every connection.
NxSession* CNxController::NewSession()
{
    auto* s = new NxSession;
    s->id = m_nextSession++;
    m_sessions.insert(s);
    return s;
}

void CNxController::EndSession(NxSession* s)
{
    // Taken out of the set before it is deleted, so that PwdSet's loop does not meet a dead
    // session.
    m_sessions.erase(s);
    delete s;
}

// Records a fault both as current and in the history, stamped with the simulated clock. New faults
// go to the end, so the oldest current one stays the fault shown in SD3 and in the information
// record until the list is cleared.
void CNxController::AddFault(std::uint16_t code, std::int32_t step)
{
    tagErrorInfo e;
    e.wCode = code;
    e.nStep = step;
    const tagGCMTime t = Clock();
    e.wYear = t.wYear;
    e.wMonth = t.wMonth;
    e.wDay = t.wDay;
    e.wHour = t.wHour;
    e.wMinute = t.wMinute;
    e.wSecond = t.wSecond;
    m_current.push_back(e);
    m_history.push_back(e);
    // LoadState refuses a file with more than kMaxHistory entries, so this cap also keeps saved
    // states loadable.
    if (m_history.size() > kMaxHistory)
        m_history.erase(m_history.begin());
    MarkDirty();
}

// The simulated clock is the computer's clock plus an offset. Setting it five minutes ahead stores
// 300000 ms and leaves the computer's time alone.
tagGCMTime CNxController::Clock() const
{
    const QDateTime now = QDateTime::currentDateTime().addMSecs(m_clockOffsetMs);
    tagGCMTime t;
    t.wYear = static_cast<std::uint16_t>(now.date().year());
    t.wMonth = static_cast<std::uint16_t>(now.date().month());
    t.wDay = static_cast<std::uint16_t>(now.date().day());
    t.wHour = static_cast<std::uint16_t>(now.time().hour());
    t.wMinute = static_cast<std::uint16_t>(now.time().minute());
    t.wSecond = static_cast<std::uint16_t>(now.time().second());
    return t;
}

// A kind without a password counts as unlocked for every session; otherwise this session must have
// passed PwdCheck for it.
bool CNxController::Unlocked(const NxSession& s, int kind) const
{
    return m_passwords.find(kind) == m_passwords.end() || s.unlocked.count(kind) != 0;
}

// Runs after each scan so that forced values win over what the program wrote. Commands that change
// memory call it as well, because in STOP no scan would restore the forces.
void CNxController::ApplyForces()
{
    for (const auto& [e, raw] : m_forces)
        m_mem.Write(e, raw);
}

void CNxController::LoadProgram()
{
    // The old program goes first, so a failed load leaves none. The controller can still be in RUN
    // then; Tick merely skips the program's part of the scan.
    m_program.reset();
    if (!Factory() || !m_hasFile[kSlotUCode])
        return;
    // The program gets every stored file, keyed by file name, not just the user code.
    std::map<QString, QByteArray> files;
    for (int i = 0; i < kSlotCount; ++i)
        if (m_hasFile[i])
            files[QString::fromLatin1(SlotFileName(i))] = m_files[i];
    auto p = Factory()();
    QString error;
    if (p && p->Load(files, &error))
        m_program = std::move(p);
    else
        AddFault(6501, -1);  // the stored program cannot run
}

void CNxController::Tick()
{
    // Measured from the start of the previous tick, so the program receives the real time between
    // scans even when the timer fires late.
    const qint64 elapsedUs = m_sinceScan.nsecsElapsed() / 1000;
    m_sinceScan.restart();
    if (m_running) {
        QElapsedTimer t;
        t.start();
        // The status bits are set before the program runs, since it may read them during this very
        // scan.
        m_mem.SetBit(CElemAddr::SM, kSmRun, true);
        m_mem.SetBit(CElemAddr::SM, kSmFirstScan, m_firstScan);
        m_mem.SetBit(CElemAddr::SM, kSmScanToggle, !m_mem.GetBit(CElemAddr::SM, kSmScanToggle));
        // The elapsed time is capped to fit 32 bits, which is reached after about 71 minutes
        // between two ticks.
        if (m_program)
            m_program->Scan(m_mem, static_cast<std::uint32_t>(std::min<qint64>(elapsedUs, 0xFFFFFFFF)));
        ApplyForces();
        m_firstScan = false;
        ++m_scanCount;
        // Scan time in 0.1 ms: the program's own time plus the fixed system part of a scan.
        const auto scan = static_cast<std::uint16_t>(std::min<qint64>(5 + t.nsecsElapsed() / 100000, 65535));
        m_lastScan = scan;
        // 0 means that no scan has been measured since RUN or a reset. A real scan time is at
        // least 5, so the two cannot be confused.
        m_minScan = m_minScan == 0 ? scan : std::min(m_minScan, scan);
        m_maxScan = std::max(m_maxScan, scan);
        m_mem.SetWord(CElemAddr::SD, kSdScan, scan);
        m_mem.SetWord(CElemAddr::SD, kSdMinScan, m_minScan);
        m_mem.SetWord(CElemAddr::SD, kSdMaxScan, m_maxScan);
    } else {
        m_mem.SetBit(CElemAddr::SM, kSmRun, false);
    }
    const tagGCMTime c = Clock();
    const std::uint16_t clock[6] = {c.wYear, c.wMonth, c.wDay, c.wHour, c.wMinute, c.wSecond};
    for (int i = 0; i < 6; ++i)
        m_mem.SetWord(CElemAddr::SD, kSdYear + i, clock[i]);
    // The first current fault goes to SD3 and the next four to SD50 to SD53, with zeros in unused
    // places. With three faults, SD50 and SD51 are filled and SD52 and SD53 are 0.
    m_mem.SetWord(CElemAddr::SD, kSdFault, m_current.empty() ? 0 : m_current.front().wCode);
    m_mem.SetWord(CElemAddr::SD, kSdExecFault, 0);
    for (int i = 0; i < 4; ++i)
        m_mem.SetWord(CElemAddr::SD, kSdFaultGroup + i,
                      static_cast<std::size_t>(i + 1) < m_current.size() ? m_current[i + 1].wCode : 0);
    // Sampled after the scan and the forces, so that records hold the values the scan ended with.
    Sample();
    if (++m_sinceSave >= kSaveEveryTicks) {
        m_sinceSave = 0;
        if (m_dirty)
            SaveState();
    }
}

// Adds the records that have fallen due since the oscilloscope started. The granted period counts
// units of 125 microseconds: with 8 a record is due every millisecond, so a call 10 ms after the
// last one adds ten records, all with the present values.
void CNxController::Sample()
{
    if (!m_oscRunning || m_oscGranted == 0)
        return;
    // One record per granted period that has passed; values as they are now.
    const qint64 due = m_oscClock.nsecsElapsed() / (static_cast<qint64>(m_oscGranted) * 125000);
    while (static_cast<qint64>(m_oscCount) < due) {
        tagOscilloVal v;
        v.nCount = m_oscCount++;
        for (const WireElem& ch : m_oscChannels) {
            // Axis channels are not read from memory and are recorded as 0, as is an element whose
            // read leaves raw untouched.
            std::uint32_t raw = 0;
            if (ch.area != kAreaAxis)
                m_mem.Read(ch, raw);
            v.arrValue.push_back(raw);
        }
        m_oscRecords.push_back(std::move(v));
        // Dropping old records does not renumber the others, so a client can recognise a gap by
        // nCount.
        if (m_oscRecords.size() > kMaxOscRecords)
            m_oscRecords.pop_front();
    }
}

void CNxController::FillInfo(tagGCMInfo& info) const
{
    info = tagGCMInfo{};
    info.wModelCode = m_model->code;
    info.wCPUVersion = m_model->cpuVersion;
    info.wCapacity = m_model->capacityK;
    info.wSysErrCode = m_current.empty() ? 0 : m_current.front().wCode;
    info.wBattery = 36;
    info.wScanTime = m_lastScan;
    info.wMinScanTime = m_minScan;
    info.wMaxScanTime = m_maxScan;
    info.wRunState = m_running ? 1 : 0;
    // Inputs go in the high byte and outputs in the low one: 24 inputs and 16 outputs give 0x1810.
    info.wLocalIO = static_cast<std::uint16_t>(m_model->localOutputs | (m_model->localInputs << 8));
    info.wLeftModule = 1;
    info.dwUCodeSize = static_cast<std::uint32_t>(StoredFile(kSlotUCode).size());
    info.dwPOUSize = static_cast<std::uint32_t>(StoredFile(kSlotPOU).size());
    info.dwGVTSize = static_cast<std::uint32_t>(StoredFile(kSlotGVT).size());
    info.dwSysBlockSize = static_cast<std::uint32_t>(StoredFile(kSlotSysBlock).size());
    info.dwDataBlockSize = static_cast<std::uint32_t>(StoredFile(kSlotDataBlock).size());
}

// ---------------------------------------------------------------------------------------------

Frame CNxController::Handle(NxSession& s, const Frame& req)
{
    // Counted before any check, so refused requests count too. Commands beyond the table are not
    // counted, and RequestCount reports 0 for them.
    if (req.cmd < m_reqCount.size())
        ++m_reqCount[req.cmd];
    // Sequence number and command are echoed so that the client can match the answer to its
    // request.
    Frame resp;
    resp.flags = kFlagResponse;
    resp.seq = req.seq;
    resp.cmd = req.cmd;
    PayloadReader rd(req.payload);
    PayloadWriter w;
    std::uint16_t st = kResOk;
    switch (req.cmd) {
    case kCmdHello:
        s.Reset();
        w.U16(kProtocolVersion).U16(m_model->code).Str(m_model->name);
        break;
    case kCmdGetState: w.U8(m_running ? 1 : 0).U8(m_runSwitch ? 1 : 0); break;
    case kCmdGetInfo: {
        tagGCMInfo info;
        FillInfo(info);
        EncodeGCMInfo(w, info);
        break;
    }
    case kCmdGetMDIInfo: {
        tagMDIInfo mdi;
        const std::uint16_t v[10] = {1, 105, 0, 15, 380, 40, 0x0001, 0, 0, 0};
        std::copy(std::begin(v), std::end(v), mdi.wField);
        EncodeMDIInfo(w, mdi);
        break;
    }
    case kCmdGetClock: EncodeGCMTime(w, Clock()); break;
    case kCmdSetClock: {
        tagGCMTime t;
        // A malformed request is refused before the password of kind 92 is looked at, so it is
        // answered as bad even while locked.
        if (!DecodeGCMTime(rd, t) || !rd.AtEnd() || !IsValidGCMTime(t)) {
            st = kResBadRequest;
        } else if (!Unlocked(s, 92)) {
            st = kResLocked;
        } else {
            const QDateTime target(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond));
            m_clockOffsetMs = QDateTime::currentDateTime().msecsTo(target);
            MarkDirty();
        }
        break;
    }
    case kCmdSingle: {
        const std::uint16_t code = rd.U16();
        st = rd.Ok() && rd.AtEnd() ? Single(s, code) : std::uint16_t(kResBadRequest);
        break;
    }
    case kCmdErrorInfo: {
        const std::uint16_t code = rd.U16();
        if (!rd.Ok()) {
            st = kResBadRequest;
        } else if (code == emCmdErrorClearHistory) {
            m_history.clear();
            MarkDirty();
        } else if (code == emCmdErrorCurrent || code == emCmdErrorHistory) {
            const auto& list = code == emCmdErrorCurrent ? m_current : m_history;
            w.U16(static_cast<std::uint16_t>(list.size()));
            for (const tagErrorInfo& e : list)
                EncodeErrorInfo(w, e);
        } else {
            st = kResError;
        }
        break;
    }
    case kCmdPwdChallenge: st = PwdChallenge(s, rd, w); break;
    case kCmdPwdCheck: st = PwdCheck(s, rd); break;
    case kCmdPwdSet: st = PwdSet(s, rd); break;
    case kCmdCheckBuffer: {
        const std::uint16_t code = rd.U16();
        if (!rd.Ok() || rd.AtEnd() || (code != emCmdCheckFirmwareBuffer && code != emCmdCheckFPGABuffer))
            st = kResBadRequest;
        else if (!Unlocked(s, 156))
            st = kResLocked;
        break;
    }
    case kCmdProgramValidate: {
        tagProgramCheck c;
        const QByteArray& u = m_files[kSlotUCode];
        // The answer is OK even without a program; wResult 0 tells the client that none is stored.
        c.wResult = m_hasFile[kSlotUCode] ? 1 : 0;
        c.wProgramCRC = Crc16Ccitt(reinterpret_cast<const std::uint8_t*>(u.constData()), static_cast<std::size_t>(u.size()));
        c.dwProgramSize = static_cast<std::uint32_t>(u.size());
        EncodeProgramCheck(w, c);
        break;
    }
    case kCmdXferBegin: st = XferBegin(s, rd); break;
    case kCmdXferBlock: st = XferBlock(s, rd); break;
    case kCmdXferEnd: st = XferEnd(s); break;
    case kCmdUploadBegin: st = UploadBegin(s, rd, w); break;
    case kCmdUploadBlock: st = UploadBlock(s, rd, w); break;
    case kCmdWatchSet: st = WatchSet(s, rd); break;
    case kCmdWatchRead: st = WatchRead(s, w); break;
    case kCmdWatchClear: s.watch.clear(); s.hasWatch = false; break;
    case kCmdForceTable: WriteForced(w); break;
    case kCmdForce:
    case kCmdUnforce:
    case kCmdWrite: st = ElemOp(req.cmd, rd, w); break;
    case kCmdReadSeries: {
        // Reads consecutive words of one word area; the range must lie wholly inside it. In an
        // area of 8000 words, index 7990 with 10 words is accepted and with 11 refused.
        WireElem e = ReadElem(rd);
        const std::uint16_t n = rd.U16();
        if (!rd.Ok() || n == 0 || n > kMaxSeriesWords || m_mem.IsBitArea(e.area) || e.bit != 0xFF) {
            st = kResBadRequest;
            break;
        }
        e.dataType = emGCMDataWord;
        // In 64 bits: an index near 2^32 must not wrap round to the start of the area.
        if (static_cast<std::uint64_t>(e.index) + n > static_cast<std::uint64_t>(m_mem.Size(e.area))) {
            st = kResError;
            break;
        }
        w.U16(n);
        for (std::uint32_t i = 0; i < n; ++i)
            w.U16(m_mem.GetWord(e.area, static_cast<int>(e.index + i)));
        break;
    }
    case kCmdCard: st = Card(s, rd); break;
    case kCmdOscilloSet: st = OscilloSet(rd, w); break;
    case kCmdOscilloRun: {
        const std::uint8_t run = rd.U8();
        if (!rd.Ok()) {
            st = kResBadRequest;
        } else if (run && m_oscChannels.empty()) {
            st = kResError;
        } else {
            m_oscRunning = run != 0;
            // Starting discards earlier records and counts from 0 again. Stopping keeps them, so
            // the client can still fetch what was recorded.
            if (m_oscRunning) {
                m_oscRecords.clear();
                m_oscCount = 0;
                m_oscClock.start();
            }
            w.U16(m_oscGranted);
        }
        break;
    }
    case kCmdOscilloGet: st = OscilloGet(w); break;
    case kCmdExtendSend: {
        // Refusing an empty payload also makes the look at frame[0] below valid.
        if (req.payload.empty() || req.payload.size() > kMaxExtendFrame) {
            st = kResBadRequest;
            break;
        }
        const QByteArray frame = ToQByteArray(req.payload);
        QByteArray answer = m_extModule ? m_extModule(frame) : QByteArray();
        if (answer.size() > static_cast<qsizetype>(kMaxExtendFrame))
            answer.truncate(static_cast<qsizetype>(kMaxExtendFrame));
        // A frame starting with 0x03 gets the module's answer in this response. Answers to other
        // frames wait in m_extAnswers, a queue shared by all sessions, until kCmdExtendRev takes
        // the oldest.
        if (static_cast<std::uint8_t>(frame[0]) == 0x03)
            w.Raw(ToBytes(answer));
        else if (!answer.isEmpty()) {
            // Only the latest answers wait: a client that never fetches them must not make the
            // controller grow without end.
            m_extAnswers.push_back(answer);
            if (m_extAnswers.size() > kMaxExtAnswers)
                m_extAnswers.pop_front();
        }
        break;
    }
    case kCmdExtendRev:
        if (m_extAnswers.empty()) {
            st = kResError;
        } else {
            w.Raw(ToBytes(m_extAnswers.front()));
            m_extAnswers.pop_front();
        }
        break;
    case kCmdTestBaud: w.U8(m_framing); break;
    default: st = kResBadRequest; break;
    }
    resp.status = st;
    // Whatever a handler wrote before it failed is dropped: an error answer carries its status and
    // no payload.
    if (st == kResOk)
        resp.payload = w.Take();
    return resp;
}

// Carries out the commands that consist of a code alone. Those that remove files need the password
// of kind 90 and STOP; the two upgrade commands need kind 156.
std::uint16_t CNxController::Single(NxSession& s, int code)
{
    auto needs = [&](int kind) { return Unlocked(s, kind); };
    switch (code) {
    case emCmdUnforceAll: m_forces.clear(); return kResOk;
    // Clearing wipes forced elements as well, so the forces are written back at once instead of
    // waiting for a scan that STOP would not bring.
    case emCmdClearElemValue: m_mem.ClearValues(true); ApplyForces(); MarkDirty(); return kResOk;
    case emCmdClearProgram:
    case emCmdDefaultConfig:
    case emCmdClearDataBlock:
    case emCmdFormat: {
        if (!needs(90))
            return kResLocked;
        if (m_running)
            return kResError;
        std::vector<int> slotList;
        if (code == emCmdClearProgram)
            slotList = {kSlotUCode, kSlotPOU, kSlotGVT};
        else if (code == emCmdDefaultConfig)
            slotList = {kSlotSysBlock};
        else if (code == emCmdClearDataBlock)
            slotList = {kSlotDataBlock, kSlotDatBlock};
        else
            slotList = {kSlotUCode, kSlotSysBlock, kSlotDataBlock, kSlotPOU, kSlotGVT, kSlotDatBlock};
        for (int sl : slotList) {
            m_files[sl].clear();
            m_hasFile[sl] = false;
        }
        // A format also drops passwords, forces, faults and element values, and allows uploads
        // again.
        if (code == emCmdFormat) {
            m_passwords.clear();
            m_forces.clear();
            m_history.clear();
            m_current.clear();
            m_mem.ClearValues(true);
            m_uploadAllowed = true;
        }
        // Loading comes before saving because it can add a fault to the history. Without user code
        // it simply leaves no program.
        LoadProgram();
        MarkDirty();
        SaveState();
        return kResOk;
    }
    case emCmdRun:
        if (!m_runSwitch)
            return kResSwitchOff;
        // RUN while already running changes nothing; otherwise the first-scan bit and the scan
        // time limits would start over in the middle of a run.
        if (!m_running) {
            m_running = true;
            m_firstScan = true;
            m_minScan = m_maxScan = 0;
        }
        return kResOk;
    case emCmdStop: m_running = false; return kResOk;
    case emCmdReset:
        // A reset keeps the retained areas and does not change RUN or STOP: a running controller
        // goes on with a new first scan. The current faults are cleared before LoadProgram, so a
        // fault it raises stays visible.
        m_mem.ClearValues(false);
        m_current.clear();
        m_firstScan = true;
        m_minScan = m_maxScan = 0;
        LoadProgram();
        ApplyForces();
        return kResOk;
    case emCmdEnterOnline: m_online = true; return kResOk;
    case emCmdLeaveOnline: m_online = false; return kResOk;
    case emCmdSolidify: m_solidified = true; SaveState(); return kResOk;
    case emCmdClearPlcError: m_current.clear(); return kResOk;
    case emCmdForbidUpload: m_uploadAllowed = false; MarkDirty(); return kResOk;
    case emCmdAllowUpload: m_uploadAllowed = true; MarkDirty(); return kResOk;
    case emCmdClearInverterError: return kResOk;
    case emCmdClearUpgradePsw:
        if (!needs(156))
            return kResLocked;
        m_passwords.erase(156);
        SaveState();
        return kResOk;
    case emCmdUpgrade:
        if (!needs(156))
            return kResLocked;
        m_upgradeMode = true;
        return kResOk;
    default: return kResError;
    }
}

// ---- passwords ---------------------------------------------------------------------------

std::uint16_t CNxController::PwdChallenge(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    // First step of every password exchange: hands out a salt and a one-time nonce, which PwdCheck
    // or PwdSet then consumes. A new challenge for a kind replaces the one still open.
    const std::uint16_t kind = rd.U16();
    if (!rd.Ok() || !rd.AtEnd() || !IsPasswordKind(kind))
        return kResBadRequest;
    const QByteArray nonce = RandomBytes(kPwdNonceSize);
    auto it = m_passwords.find(kind);
    // Without a password the salt is fresh; a first password is then wrapped with the empty
    // password's key under it.
    const QByteArray salt = it != m_passwords.end() ? it->second.salt : RandomBytes(kPwdSaltSize);
    s.nonces[kind] = {nonce, salt};
    // The leading byte tells the client whether a password exists, and so whether to derive its
    // key from a password or from the empty one.
    w.U8(it != m_passwords.end() ? 1 : 0).Raw(ToBytes(salt)).Raw(ToBytes(nonce));
    return kResOk;
}

std::uint16_t CNxController::PwdCheck(NxSession& s, PayloadReader& rd)
{
    const std::uint16_t kind = rd.U16();
    const QByteArray mac = ToQByteArray(rd.Raw(32));
    if (!rd.Ok() || !rd.AtEnd() || !IsPasswordKind(kind))
        return kResBadRequest;
    auto n = s.nonces.find(kind);
    if (n == s.nonces.end())
        return kResError;  // no challenge outstanding
    // Copied before the erase, which invalidates n.
    const QByteArray nonce = n->second.first;
    s.nonces.erase(n);  // one answer per challenge
    auto it = m_passwords.find(kind);
    // With no password set, the kind is unlocked whatever proof was sent, though a challenge is
    // still needed.
    if (it == m_passwords.end()) {
        s.unlocked.insert(kind);
        return kResOk;
    }
    if (ConstantTimeEqual(mac, PasswordMac(it->second.key, "check", kind, nonce))) {
        s.unlocked.insert(kind);
        return kResOk;
    }
    // A wrong answer also withdraws an unlock the session had gained earlier.
    s.unlocked.erase(kind);
    return kResMismatch;
}

std::uint16_t CNxController::PwdSet(NxSession& s, PayloadReader& rd)
{
    const std::uint16_t kind = rd.U16();
    // The fields are read in wire order and checked together afterwards. Salt and wrapped key must
    // be present even when the password is only being cleared.
    const QByteArray proof = ToQByteArray(rd.Raw(32));
    const std::uint8_t clear = rd.U8();
    const QByteArray newSalt = ToQByteArray(rd.Raw(kPwdSaltSize));
    QByteArray wrapped = ToQByteArray(rd.Raw(kPwdKeySize));
    if (!rd.Ok() || !rd.AtEnd() || !IsPasswordKind(kind))
        return kResBadRequest;
    auto n = s.nonces.find(kind);
    if (n == s.nonces.end())
        return kResError;
    const QByteArray nonce = n->second.first;
    const QByteArray challengeSalt = n->second.second;
    s.nonces.erase(n);
    auto it = m_passwords.find(kind);
    // For a first password the old key comes from the empty password and the salt sent with the
    // challenge, so both ends reach the same key.
    const QByteArray oldKey =
        it != m_passwords.end() ? it->second.key : DerivePasswordKey(QString(), challengeSalt);
    // Nothing is changed until the proof of the old key matches, but the nonce is spent either
    // way, so another try needs a new challenge.
    if (!ConstantTimeEqual(proof, PasswordMac(oldKey, "set", kind, nonce)))
        return kResMismatch;
    const QByteArray wrap = PasswordMac(oldKey, "wrap", kind, nonce);
    // XOR with the same pad undoes the wrapping: key byte 0x5A with pad byte 0x3C travels as 0x66,
    // and 0x66 with 0x3C gives 0x5A again. The pad must be at least as long as the key.
    for (int i = 0; i < wrapped.size(); ++i)
        wrapped[i] = static_cast<char>(wrapped[i] ^ wrap[i]);
    if (clear)
        m_passwords.erase(kind);
    else
        m_passwords[kind] = Password{newSalt, wrapped};
    // Every connection must check the new password, whoever changed it: an unlock stood for
    // the old one (or for none at all).
    for (NxSession* other : m_sessions)
        other->unlocked.erase(kind);
    // Covers a session that was not registered by NewSession; for the others the loop has done it
    // already.
    s.unlocked.erase(kind);
    SaveState();
    return kResOk;
}

// ---- transfers ---------------------------------------------------------------------------

std::uint16_t CNxController::XferBegin(NxSession& s, PayloadReader& rd)
{
    // The size is checked here because memory for the whole file is reserved below.
    const std::uint16_t code = rd.U16();
    const std::uint32_t size = rd.U32();
    const std::uint32_t crc = rd.U32();
    if (!rd.Ok() || !rd.AtEnd() || size > kMaxTransferSize)
        return kResBadRequest;
    const int slot = SlotOfCode(code);
    // Codes 99 to 104 have slots but are for uploads, so a download with one of them is refused.
    if (slot < 0 || (code >= 99 && code <= 104))
        return kResBadRequest;
    // Firmware and FPGA files are guarded by kind 156, all others by kind 90.
    const int kind = (code == 153 || code == 157) ? 156 : 90;
    if (!Unlocked(s, kind))
        return kResLocked;
    if (m_running && !(m_online && (code == emCmdDownloadUCode || code == emCmdDownloadPOU)))
        return kResError;  // downloads need STOP, except the program in online modification
    // Replaces whatever transfer the session had open. The stored file stays untouched until
    // XferEnd.
    s.download = NxSession::Transfer{true, code, size, crc, 0, QByteArray()};
    s.download.data.reserve(static_cast<qsizetype>(size));
    return kResOk;
}

std::uint16_t CNxController::XferBlock(NxSession& s, PayloadReader& rd)
{
    const std::uint32_t index = rd.U32();
    if (!rd.Ok())
        return kResBadRequest;
    auto& d = s.download;
    if (!d.active)
        return kResError;
    const Bytes chunk = rd.Raw(rd.Remaining());
    if (d.next > 0 && index + 1 == d.next)
        return kResOk;  // a repeated block (its answer was lost)
    // Every block but the last must be full. If kBlockSize were 1000, a file of 2500 bytes would
    // arrive as 1000, 1000 and 500. As no accepted block exceeds what is left, the subtraction
    // cannot go below zero.
    const std::uint32_t left = d.size - static_cast<std::uint32_t>(d.data.size());
    if (index != d.next || chunk.size() != std::min<std::size_t>(kBlockSize, left)) {
        // A block out of order or of the wrong length ends the whole transfer; the client has to
        // begin again.
        d = NxSession::Transfer{};
        return kResError;
    }
    d.data.append(reinterpret_cast<const char*>(chunk.data()), static_cast<qsizetype>(chunk.size()));
    ++d.next;
    return kResOk;
}

std::uint16_t CNxController::XferEnd(NxSession& s)
{
    // The transfer is taken out of the session first, so it is finished whatever the result: after
    // a wrong size or checksum nothing can be continued.
    auto d = std::move(s.download);
    s.download = NxSession::Transfer{};
    if (!d.active || static_cast<std::uint32_t>(d.data.size()) != d.size)
        return kResError;
    if (Crc32(reinterpret_cast<const std::uint8_t*>(d.data.constData()), static_cast<std::size_t>(d.data.size())) != d.crc)
        return kResFilesDiffer;
    // The slot needs no check, as XferBegin accepted the code.
    const int slot = SlotOfCode(d.code);
    m_files[slot] = d.data;
    m_hasFile[slot] = true;
    // Only new user code triggers a reload. Other files reach the program when LoadProgram next
    // runs, so their order relative to the user code matters.
    if (slot == kSlotUCode)
        LoadProgram();
    m_solidified = false;
    SaveState();
    return kResOk;
}

std::uint16_t CNxController::UploadBegin(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    const std::uint16_t code = rd.U16();
    if (!rd.Ok() || !rd.AtEnd() || code < 99 || code > 104)
        return kResBadRequest;
    if (!Unlocked(s, 88))
        return kResLocked;
    if (!m_uploadAllowed)
        return kResError;
    const int slot = SlotOfCode(code);
    if (!m_hasFile[slot])
        return kResError;
    // The session keeps its own copy, so a download that replaces the file meanwhile does not
    // alter an upload in progress. Size and checksum below describe this copy.
    s.upload = NxSession::Upload{true, m_files[slot]};
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.upload.data.constData());
    w.U32(static_cast<std::uint32_t>(s.upload.data.size())).U32(Crc32(p, static_cast<std::size_t>(s.upload.data.size())));
    return kResOk;
}

std::uint16_t CNxController::UploadBlock(NxSession& s, PayloadReader& rd, PayloadWriter& w)
{
    const std::uint32_t index = rd.U32();
    if (!rd.Ok() || !rd.AtEnd())
        return kResBadRequest;
    if (!s.upload.active)
        return kResError;
    // The position follows from the index alone, so blocks can be requested in any order and
    // repeated. The upload stays open after the last block.
    const qsizetype off = static_cast<qsizetype>(index) * static_cast<qsizetype>(kBlockSize);
    if (off >= s.upload.data.size())
        return kResError;
    const qsizetype len = std::min<qsizetype>(kBlockSize, s.upload.data.size() - off);
    w.Raw(reinterpret_cast<const std::uint8_t*>(s.upload.data.constData() + off), static_cast<std::size_t>(len));
    return kResOk;
}

// ---- watch, force, write ----------------------------------------------------------------

std::uint16_t CNxController::WatchSet(NxSession& s, PayloadReader& rd)
{
    const std::uint16_t n = rd.U16();
    // The count is checked against the remaining payload before the list is allocated.
    if (n > kMaxWatchElems || !rd.CanRead(n, kWireElemSize))
        return kResBadRequest;
    std::vector<WireElem> list(n);
    for (auto& e : list)
        e = ReadElem(rd);
    if (!rd.Ok() || !rd.AtEnd())
        return kResBadRequest;
    // The old list is replaced only once the new one has been read in full. An empty list is
    // accepted too, and hasWatch tells it from none having been set.
    s.watch = std::move(list);
    s.hasWatch = true;
    return kResOk;
}

std::uint16_t CNxController::WatchRead(NxSession& s, PayloadWriter& w)
{
    if (!s.hasWatch)
        return kResError;
    // Values come in the order of the watch list, without addresses. An element that cannot be
    // read takes its place with flag 0 and value 0, so the rest stay aligned. The force table
    // follows.
    w.U16(static_cast<std::uint16_t>(s.watch.size()));
    for (const WireElem& e : s.watch) {
        std::uint32_t raw = 0;
        const bool ok = m_mem.Read(e, raw);
        w.U8(ok ? 1 : 0).U32(ok ? raw : 0);
    }
    WriteForced(w);
    return kResOk;
}

void CNxController::WriteForced(PayloadWriter& w) const
{
    w.U16(static_cast<std::uint16_t>(m_forces.size()));
    for (const auto& [e, raw] : m_forces) {
        WriteElem(w, e);
        w.U32(raw);
    }
}

// Forces, unforces or writes a list of elements. A malformed list is refused as a whole; after
// that each element gets its own status byte in request order, and a failing one does not stop the
// others.
std::uint16_t CNxController::ElemOp(std::uint16_t cmd, PayloadReader& rd, PayloadWriter& w)
{
    const std::uint16_t n = rd.U16();
    if (n == 0 || n > kMaxRequestElems || !rd.CanRead(n, kWireElemSize + 4))
        return kResBadRequest;
    std::vector<std::pair<WireElem, std::uint32_t>> req(n);
    for (auto& r : req) {
        r.first = ReadElem(rd);
        r.second = rd.U32();
    }
    if (!rd.Ok() || !rd.AtEnd())
        return kResBadRequest;
    auto forcedIndex = [&](const WireElem& e) -> int {
        for (std::size_t i = 0; i < m_forces.size(); ++i)
            if (SameElem(m_forces[i].first, e))
                return static_cast<int>(i);
        return -1;
    };
    w.U16(n);
    for (const auto& [e, raw] : req) {
        std::uint8_t status = kElemOk;
        if (!m_mem.IsValid(e)) {
            status = kElemBadAddr;
        } else if (cmd == kCmdWrite) {
            if (forcedIndex(e) >= 0)
                status = kElemRefused;  // the force would win at once
            else
                m_mem.Write(e, raw);
        } else if (cmd == kCmdUnforce) {
            const int i = forcedIndex(e);
            if (i < 0)
                status = kElemRefused;
            else
                m_forces.erase(m_forces.begin() + i);
        } else {  // force
            const int i = forcedIndex(e);
            if (!IsForceable(e)) {
                status = kElemRefused;
            } else if (i >= 0) {
                // Forcing an element again just changes its value, so it works even when the table
                // is full.
                m_forces[static_cast<std::size_t>(i)].second = raw;
            } else {
                // Bits and words have separate limits, counted afresh for each new force so that
                // those added earlier in the same request are included. Words are counted by the
                // width of the element's type.
                int bits = 0, words = 0;
                for (const auto& f : m_forces)
                    IsBitElem(f.first) ? ++bits : words += CElemAddr::WordCount(f.first.dataType);
                if (IsBitElem(e) ? bits + 1 > CForceTable::kMaxForcedBits
                                 : words + CElemAddr::WordCount(e.dataType) > CForceTable::kMaxForcedWords)
                    status = kElemNoSlot;
                else
                    m_forces.emplace_back(e, raw);
            }
        }
        w.U8(status);
    }
    // Makes new forces effective at once, in STOP too, and restores a forced element that a write
    // of another width has overlapped.
    ApplyForces();
    MarkDirty();
    return kResOk;
}

// Copies files between controller and memory card or clears them on the card. The mask picks the
// files: 0x09, for example, stands for the user code and both data block files.
std::uint16_t CNxController::Card(NxSession& s, PayloadReader& rd)
{
    const std::uint16_t op = rd.U16();
    const std::uint8_t mask = rd.U8();
    if (!rd.Ok() || !rd.AtEnd() || op < kCardFromPlc || op > kCardClear || mask == 0 || (mask & ~0x1F))
        return kResBadRequest;
    if (!m_cardPresent)
        return kResError;
    std::vector<int> slotList;
    if (mask & 0x01)
        slotList.push_back(kSlotUCode);
    if (mask & 0x04)
        slotList.push_back(kSlotPOU);
    if (mask & 0x02)
        slotList.push_back(kSlotSysBlock);
    if (mask & 0x08) {
        slotList.push_back(kSlotDataBlock);
        slotList.push_back(kSlotDatBlock);
    }
    if (mask & 0x10)
        slotList.push_back(kSlotGVT);
    // Only copying to the controller needs the password of kind 90 and STOP, since only that
    // replaces the controller's files.
    if (op == kCardToPlc) {
        if (!Unlocked(s, 90))
            return kResLocked;
        if (m_running)
            return kResError;
    }
    for (int sl : slotList) {
        // Copying to the card also copies the absence of a file, whereas copying back skips a file
        // the card lacks and leaves the controller's own in place.
        if (op == kCardFromPlc) {
            m_card[sl] = m_files[sl];
            m_cardHas[sl] = m_hasFile[sl];
        } else if (op == kCardToPlc) {
            if (m_cardHas[sl]) {
                m_files[sl] = m_card[sl];
                m_hasFile[sl] = true;
            }
        } else {
            m_card[sl].clear();
            m_cardHas[sl] = false;
        }
    }
    // Reloaded once after all files are copied, so the program sees the new set together.
    if (op == kCardToPlc)
        LoadProgram();
    SaveState();
    return kResOk;
}

std::uint16_t CNxController::OscilloSet(PayloadReader& rd, PayloadWriter& w)
{
    const std::uint16_t period = rd.U16();
    const std::uint8_t n = rd.U8();
    if (!rd.Ok() || n == 0 || n > kMaxOscilloChannels || !rd.CanRead(n, kWireElemSize))
        return kResBadRequest;
    std::vector<WireElem> ch(n);
    for (auto& e : ch)
        e = ReadElem(rd);
    if (!rd.Ok() || !rd.AtEnd())
        return kResBadRequest;
    // Axis channels are not elements of the memory, so its validity check does not apply to them.
    for (const WireElem& e : ch)
        if (e.area != kAreaAxis && !m_mem.IsValid(e))
            return kResError;
    // The sampling clock ticks every 0.5 ms; one millisecond is the shortest period.
    const std::uint16_t granted = static_cast<std::uint16_t>(std::max<int>(8, period - period % 4));
    // The period is rounded down to a multiple of 4 units of 125 microseconds, but not below 8: 15
    // becomes 12, or 1.5 ms, and 7 becomes 8.
    m_oscChannels = std::move(ch);
    m_oscGranted = granted;
    // New channels stop the recording and discard its records, which were laid out for the former
    // channels. The client has to start it again.
    m_oscRunning = false;
    m_oscRecords.clear();
    w.U16(granted);
    return kResOk;
}

std::uint16_t CNxController::OscilloGet(PayloadWriter& w)
{
    // Brings the records up to the present moment instead of the last tick. At most
    // kMaxOscPerAnswer leave with one answer; the rest wait for the next request.
    Sample();
    const std::size_t n = std::min(m_oscRecords.size(), kMaxOscPerAnswer);
    w.U8(static_cast<std::uint8_t>(m_oscChannels.size())).U16(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const tagOscilloVal& v = m_oscRecords.front();
        w.U32(v.nCount);
        for (std::uint32_t x : v.arrValue)
            w.U32(x);
        m_oscRecords.pop_front();
    }
    return kResOk;
}

// ---- persistent state -------------------------------------------------------------------

bool CNxController::SetStateFile(const QString& path, QString* error)
{
    // A refused file is not adopted: saving over it would destroy another model's state or
    // the rest of a damaged one.
    if (QFile::exists(path) && !LoadState(path, error))
        return false;
    // A path where no file exists yet is adopted too, and the first save creates the file.
    m_stateFile = path;
    return true;
}

void CNxController::SaveState()
{
    m_dirty = false;
    if (m_stateFile.isEmpty())
        return;
    // QSaveFile writes beside the target and replaces it on commit, so a save that fails halfway
    // leaves the previous state file intact.
    QSaveFile f(m_stateFile);
    if (!f.open(QIODevice::WriteOnly))
        return;
    // The password keys answer challenges as well as the passwords do: for the owner's eyes only.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDataStream out(&f);
    // The fixed stream version keeps the encoding the same under later Qt releases. Fields and
    // their order must match LoadState; a change in either calls for a new kStateVersion.
    out.setVersion(QDataStream::Qt_6_0);
    out << kStateMagic << kStateVersion << QString::fromLatin1(m_model->name);
    out << quint32(kSlotCount);
    for (int i = 0; i < kSlotCount; ++i)
        out << m_hasFile[i] << m_files[i] << m_cardHas[i] << m_card[i];
    out << quint32(m_passwords.size());
    for (const auto& [kind, p] : m_passwords)
        out << qint32(kind) << p.salt << p.key;
    out << m_uploadAllowed << qint64(m_clockOffsetMs);
    // The retained words are written as raw memory, two bytes each in the machine's own byte
    // order, after their count.
    for (int area : {int(CElemAddr::D), int(CElemAddr::R)}) {
        const auto& v = m_mem.words[area];
        out << quint32(v.size());
        out.writeRawData(reinterpret_cast<const char*>(v.data()), static_cast<int>(v.size() * 2));
    }
    out << quint32(m_history.size());
    for (const tagErrorInfo& e : m_history)
        out << e.wCode << e.nStep << e.bTimeOnly << e.wYear << e.wMonth << e.wDay << e.wHour << e.wMinute << e.wSecond;
    if (out.status() == QDataStream::Ok)
        f.commit();
}

// Reads back what SaveState wrote, in the same order. error must point to a string, since each
// failure writes to it.
bool CNxController::LoadState(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QDataStream in(&f);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0, slotList = 0;
    QString model;
    in >> magic >> version >> model;
    // The model must match because the areas are sized by model.
    if (magic != kStateMagic || version != kStateVersion || model != QLatin1String(m_model->name)) {
        *error = QStringLiteral("%1 is not a state file of this model").arg(path);
        return false;
    }
    in >> slotList;
    if (slotList != kSlotCount) {
        *error = QStringLiteral("damaged state file");
        return false;
    }
    for (int i = 0; i < kSlotCount; ++i)
        in >> m_hasFile[i] >> m_files[i] >> m_cardHas[i] >> m_card[i];
    quint32 npwd = 0;
    in >> npwd;
    if (npwd > 4) {
        *error = QStringLiteral("damaged state file");
        return false;
    }
    m_passwords.clear();
    for (quint32 i = 0; i < npwd; ++i) {
        qint32 kind = 0;
        Password p;
        in >> kind >> p.salt >> p.key;
        // A record that cannot be used is damage, not a missing password: dropping it would
        // leave its kind unprotected.
        if (!IsPasswordKind(kind) || m_passwords.count(kind) || p.salt.size() != static_cast<qsizetype>(kPwdSaltSize) ||
            p.key.size() != static_cast<qsizetype>(kPwdKeySize)) {
            *error = QStringLiteral("damaged state file");
            return false;
        }
        m_passwords[kind] = p;
    }
    qint64 offset = 0;
    in >> m_uploadAllowed >> offset;
    m_clockOffsetMs = offset;
    for (int area : {int(CElemAddr::D), int(CElemAddr::R)}) {
        quint32 n = 0;
        in >> n;
        auto& v = m_mem.words[area];
        // The count must equal the area's size before anything is read, as the raw read below
        // fills the vector in place and does not resize it.
        if (n != v.size()) {
            *error = QStringLiteral("damaged state file");
            return false;
        }
        if (in.readRawData(reinterpret_cast<char*>(v.data()), static_cast<int>(n * 2)) != static_cast<int>(n * 2)) {
            *error = QStringLiteral("damaged state file");
            return false;
        }
    }
    quint32 nh = 0;
    in >> nh;
    // Checked before the loop, so a damaged count cannot make it run on.
    if (nh > kMaxHistory) {
        *error = QStringLiteral("damaged state file");
        return false;
    }
    m_history.clear();
    for (quint32 i = 0; i < nh; ++i) {
        tagErrorInfo e;
        in >> e.wCode >> e.nStep >> e.bTimeOnly >> e.wYear >> e.wMonth >> e.wDay >> e.wHour >> e.wMinute >> e.wSecond;
        m_history.push_back(e);
    }
    // The stream remembers a failed read, so this one check also covers the fields above that were
    // not tested one by one.
    if (in.status() != QDataStream::Ok) {
        *error = QStringLiteral("damaged state file");
        return false;
    }
    // Comes last because it needs the loaded files, and because a fault it adds would be lost if
    // the history were read afterwards.
    LoadProgram();
    return true;
}
