/*
 * Turns the calls of CCommunicater into work for the engine's worker thread. A request call
 * usually checks its arguments on the caller's thread, then hands the engine a closure that builds
 * a payload, sends it with Transact and decodes the answer. Output pointers are filled by that
 * closure on the worker, so for a queued call they must stay valid until it has run. Settings
 * calls go past the queue: they change the engine's fields under m_cfgMutex and, where the link
 * depends on them, set m_linkDirty so that the worker opens it anew. Transfers, watch lists and
 * element operations are passed on to their own helpers.
 */
#include "extlib/tavrin/communicater.h"
#include "extlib/gorlen/pwdverifier.h"
#include "extlib/tavrin/commengine.h"
#include "extlib/tavrin/commtransfer.h"
#include "extlib/tavrin/commwatch.h"
#include "extlib/tavrin/linkchecks.h"
#include "extlib/tavrin/protocol.h"
#include "extlib/tavrin/records.h"
#include "extlib/tavrin/wirehelpers.h"
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>
#include <memory>

using namespace tavrin;

namespace {
CCommEngine& E()
{
    return Engine();
}

// ---- passwords -----------------------------------------------------------------------------

struct Challenge {
    bool hasPassword = false;
    QByteArray salt, nonce;
    int iterations = 0;
};

// Fetches what a proof for this kind of password is computed from. The fields of c are filled
// while the answer is read and judged only afterwards, so c may be used only when the result is
// kResOk.
long GetChallenge(CCommEngine& e, int kind, Challenge& c)
{
    PayloadWriter w;
    w.U16(static_cast<std::uint16_t>(kind));
    Bytes resp;
    const long r = e.Transact(kCmdPwdChallenge, w.Take(), &resp);
    if (r != kResOk)
        return r;
    PayloadReader rd(resp);
    // The reads follow the order on the wire: flag byte, salt, nonce, 32-bit iteration count. The
    // one rd.Ok() below stands for all four reads.
    c.hasPassword = rd.U8() != 0;
    c.salt = ToQByteArray(rd.Raw(kPwdSaltSize));
    c.nonce = ToQByteArray(rd.Raw(kPwdNonceSize));
    const std::uint32_t iterations = rd.U32();
    // A controller may not make the derivation weak (cheap to guess from a proof) or endless.
    if (!rd.Ok() || iterations < std::uint32_t(kPwdLegacyIterations) || iterations > std::uint32_t(kPwdMaxIterations))
        return kResError;
    // The range check above comes before this cast, so a count too large for the limit never
    // reaches the key derivation.
    c.iterations = static_cast<int>(iterations);
    return kResOk;
}

// A password command the controller refused as busy: it takes no password for a while after
// several wrong answers, which is its own result, not a failed command.
long LockedOutOr(const CCommEngine& e, long r)
{
    // Looks at m_lastStatus, which belongs to the latest Transact, so this must run on the worker
    // straight after that request. Callers pass the Transact call itself as r, which is evaluated
    // before this body. A kResError with status kResBusy becomes kResBusy; a kResError with status
    // 0, where no answer came, stays as it is.
    return r == kResError && e.m_lastStatus == kResBusy ? long(kResBusy) : r;
}

// Accepts up to eight letters, digits or spaces. The empty text passes on purpose: SettingPassword
// sends it with its own flag.
bool IsValidPasswordText(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9 ]{0,8}$"));
    return re.match(s).hasMatch();
}
}  // namespace

// =============================================================================================

void CCommunicater::Instance()
{
    // Asking for the engine is enough to create it, so its worker exists before the first request.
    E();
}

void CCommunicater::Destroy()
{
    DestroyEngine();
}

// Marks the link dirty only on a real change, so setting the same interface again leaves an open
// link alone.
void CCommunicater::SetInterface(EnumInterfaceType type)
{
    CCommEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    if (e.m_iface != type) {
        e.m_iface = type;
        e.m_linkDirty = true;
    }
}

EnumInterfaceType CCommunicater::GetInterface()
{
    CCommEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    return e.m_iface;
}

// A null pointer, or a value other than emProtocalModbus, selects the program port protocol. The
// choice is only stored; the link is not marked dirty.
void CCommunicater::SetProtocal(const EnumProtocalType* protocol)
{
    CCommEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    e.m_protocol = protocol && *protocol == emProtocalModbus ? emProtocalModbus : emProtocalProgramPort;
}

EnumProtocalType CCommunicater::GetProtocal()
{
    CCommEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    return e.m_protocol;
}

// Returns 1 when the settings were taken and 0 for null, not a kRes code. They are not compared
// with the old ones, so even equal settings make the link open anew.
long CCommunicater::SetCommunicatCPPCfg(const tagSerialInfo* info, HWND wnd)
{
    if (!info)
        return 0;
    CCommEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    e.m_cfg = *info;
    e.m_reportWnd = wnd;
    e.m_linkDirty = true;
    return 1;
}

// Keeps the Modbus settings without marking the link dirty: the open link does not depend on them
// here. The window is ignored.
long CCommunicater::SetCommunicatModbusCfg(const tagModbusSerialInfo* info, HWND)
{
    if (!info)
        return 0;
    CCommEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    e.m_modbusCfg = *info;
    return 1;
}

// Opens the link with new settings or, when info is null, with those already stored. Returns 1 or
// 0 rather than a kRes code. The settings lock is released before RunBlocking, because jobs on the
// worker take the same lock and waiting for them while holding it could deadlock.
long CCommunicater::OpenCPPSerialPort(const tagSerialInfo* info)
{
    CCommEngine& e = E();
    if (info) {
        std::lock_guard lock(e.m_cfgMutex);
        e.m_cfg = *info;
    }
    return e.RunBlocking(emCommandLevelNormal, [&e] {
        // Without this EnsureOpen would keep a link that is already up instead of opening the port
        // again.
        e.m_linkDirty = true;
        return e.EnsureOpen() == kResOk ? 1L : 0L;
    });
}

// Runs as a job because the link belongs to the worker, so the port is not closed under a request
// in progress. The settings stay, and a later EnsureOpen can bring the link up again.
long CCommunicater::CloseCPPSerialPort()
{
    CCommEngine& e = E();
    return e.RunBlocking(emCommandLevelNormal, [&e] {
        e.CloseLink(true);
        return 1L;
    });
}

long CCommunicater::CloseModbusSerialPort()
{
    return 1;
}

// Gives the highest USB index plus one, not the number of devices, so that a loop below the result
// reaches every index. With only ttyACM2 present the result is 3; a name set for index 4 raises it
// to 5.
int CCommunicater::GetUSBCount()
{
    int n = 0;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts())
        if (p.portName().startsWith(QLatin1String("ttyACM")))
            n = std::max(n, p.portName().mid(6).toInt() + 1);
    CCommEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    // The map is ordered by index, so its last entry holds the highest one.
    if (!e.m_usbNames.empty())
        n = std::max(n, e.m_usbNames.rbegin()->first + 1);
    return n;
}

// An empty name removes the entry, and the port falls back to its default device name. The link is
// marked dirty even if another port is in use, as the port is not compared with the current
// settings.
void CCommunicater::SetSerialDeviceName(int port, const QString& device)
{
    CCommEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    if (device.isEmpty())
        e.m_serialNames.erase(port);
    else
        e.m_serialNames[port] = device;
    e.m_linkDirty = true;
}

// Works as SetSerialDeviceName does, for USB indexes; the names also count in GetUSBCount.
void CCommunicater::SetUSBDeviceName(int index, const QString& device)
{
    CCommEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    if (device.isEmpty())
        e.m_usbNames.erase(index);
    else
        e.m_usbNames[index] = device;
    e.m_linkDirty = true;
}

// The error and its target are read under one lock, so they belong to the same attempt. A null
// target asks for the code alone.
int CCommunicater::LastOpenError(QString* target)
{
    CCommEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    if (target)
        *target = e.m_openTarget;
    return e.m_openError;
}

// The target is filled whatever the result, so it means something only when true is returned.
bool g_LinkLost(QString* target)
{
    CCommEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    if (target)
        *target = e.m_lostTarget;
    return e.m_linkLost;
}

// Describes the link from the current settings, not from what is open: after a change it already
// names the new target. Device names that were set win over the default paths.
QString CCommunicater::DescribeLink()
{
    CCommEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    const tagSerialInfo& c = e.m_cfg;
    switch (e.m_iface) {
    case emInterfaceEthernet: {
        // Unsigned, so that the shift by 24 gives 0 to 255 even when the top bit is set; a
        // negative int would bring its sign along.
        const quint32 ip = quint32(c.nIPAddr);  // first octet in the lowest byte
        return QStringLiteral("%1.%2.%3.%4:%5").arg(ip & 0xFF).arg((ip >> 8) & 0xFF).arg((ip >> 16) & 0xFF).arg(ip >> 24).arg(c.nTcpPort);
    }
    case emInterfaceUSB: {
        const auto it = e.m_usbNames.find(c.nUSBIndex);
        return it != e.m_usbNames.end() ? it->second : QStringLiteral("/dev/ttyACM%1").arg(c.nUSBIndex);
    }
    default: {
        const auto it = e.m_serialNames.find(c.nPort);
        // Ports count from 1 and the system's devices from 0: port 1 is /dev/ttyS0.
        const QString device = it != e.m_serialNames.end() ? it->second : QStringLiteral("/dev/ttyS%1").arg(c.nPort - 1);
        return QStringLiteral("%1 %2").arg(device).arg(c.nBaudRate);
    }
    }
}

// A negative time is stored as 0, the value the field starts with. The link is not reopened for
// it.
void CCommunicater::SetResponseTimeout(int ms)
{
    CCommEngine& e = E();
    std::lock_guard lock(e.m_cfgMutex);
    e.m_timeoutOverride = std::max(ms, 0);
}

// On success answer receives the whole payload and result its first byte; either may be null. On
// failure both are left as they were.
long CCommunicater::TestBauteRate(unsigned char* result, int wait, QByteArray* answer, HWND wnd, EnumExecuteMode mode,
                                  EnumCommandLevel level)
{
    CCommEngine& e = E();
    return e.Exec(
        mode, level,
        [&e, result, wait, answer] {
            Bytes resp;
            // The wait is at least 20, and five times that is the time-out in milliseconds: a wait
            // of 10 gives 100 ms, a wait of 50 gives 250 ms.
            const long r = e.Transact(kCmdTestBaud, {}, &resp, std::max(wait, 20) * 5);
            if (r == kResOk) {
                if (answer)
                    *answer = ToQByteArray(resp);
                if (result && !resp.empty())
                    *result = resp[0];
            }
            return r;
        },
        [wnd](long r) { PostMessage(wnd, WM_COMM_RESULT, static_cast<WPARAM>(r), 0); });
}

// Sets the flag directly instead of queueing a job, since the worker is busy in the very wait this
// should end. The flag stays set until a call with false, and until then later requests give up
// too.
void CCommunicater::CancelWaiting(bool on) { E().m_cancelWaiting = on; }

// Has its own queued path because the function Exec posts with receives only the result, while the
// window needs the state as well. The queued job reads into a local of its own, so state is used
// by the blocking form alone.
long CCommunicater::GetGCMState(EnumGCMState* state, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    CCommEngine& e = E();
    auto read = [&e](int* st) {
        Bytes resp;
        const long r = e.Transact(kCmdGetState, {}, &resp);
        if (r != kResOk)
            return r;
        PayloadReader rd(resp);
        const std::uint8_t s = rd.U8();
        if (!rd.Ok())
            return long(kResError);
        *st = s ? 1 : 0;
        return long(kResOk);
    };
    if (mode == emExecuteBlock) {
        int st = 0;
        const long r = e.RunBlocking(level, [&] { return read(&st); });
        if (r == kResOk && state)
            *state = static_cast<EnumGCMState>(st);
        return r;
    }
    // The message carries the result and the state. After a failed read the state is -1, which
    // cannot be mistaken for the 0 or 1 of a good one.
    e.Post(level, CommJob{[read, wnd] {
               int st = 0;
               const long r = read(&st);
               PostMessage(wnd, WM_PLC_STATE, static_cast<WPARAM>(r), r == kResOk ? st : -1);
           }});
    // Says only that the job is queued; the outcome comes with WM_PLC_STATE.
    return kResOk;
}

namespace {
// Reads one record answer into out (when given); the record is decoded completely first, so a
// damaged answer leaves out untouched.
template <typename T, typename Decode>
long ReadRecord(CCommEngine& e, std::uint16_t cmd, Decode decode, T* out)
{
    Bytes resp;
    const long r = e.Transact(cmd, {}, &resp);
    if (r != kResOk)
        return r;
    PayloadReader rd(resp);
    T tmp;
    if (!decode(rd, tmp))
        return long(kResError);
    // A null out still sends the request and decodes the answer, so the result tells whether the
    // record could be read.
    if (out)
        *out = tmp;
    return long(kResOk);
}

// A call that fills a record: blocking, or queued with WM_COMM_RESULT (result, code) afterwards.
long RecordCall(EnumExecuteMode mode, EnumCommandLevel level, int code, std::function<long(CCommEngine&)> fn)
{
    (void)code;  // records are read by blocking calls; queued ones only fill the record
    CCommEngine& e = E();
    // The closure takes fn over, so a queued job does not depend on this frame. No post function
    // is given: a queued record call ends without a message to a window.
    return e.Exec(mode, level, [&e, fn = std::move(fn)] { return fn(e); });
}
}

long CCommunicater::GetGCMInfo(tagGCMInfo* info, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RecordCall(mode, level, 0, [info](CCommEngine& e) { return ReadRecord<tagGCMInfo>(e, kCmdGetInfo, DecodeGCMInfo, info); });
}

long CCommunicater::GetMDIInfo(tagMDIInfo* info, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RecordCall(mode, level, 0, [info](CCommEngine& e) { return ReadRecord<tagMDIInfo>(e, kCmdGetMDIInfo, DecodeMDIInfo, info); });
}

// The three commands share one wire request and differ in the code it carries. Clearing the
// history brings no list, so it returns before anything is decoded and leaves list alone.
long CCommunicater::GetPlcErrorInfo(int cmd, QVector<tagErrorInfo>* list, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (cmd != emCmdErrorCurrent && cmd != emCmdErrorHistory && cmd != emCmdErrorClearHistory)
        return kResError;
    return RecordCall(mode, level, cmd, [cmd, list](CCommEngine& e) {
        PayloadWriter w;
        w.U16(static_cast<std::uint16_t>(cmd));
        Bytes resp;
        const long r = e.Transact(kCmdErrorInfo, w.Take(), &resp);
        if (r != kResOk || cmd == emCmdErrorClearHistory)
            return r;
        PayloadReader rd(resp);
        const std::uint16_t n = rd.U16();
        // The count comes from the wire, so it is held against the bytes present before it sizes
        // the vector.
        if (!rd.CanRead(n, kErrorInfoSize))
            return long(kResError);
        // Decoded into a temporary first: a damaged record leaves the caller's list as it was.
        QVector<tagErrorInfo> tmp(n);
        for (auto& rec : tmp)
            DecodeErrorInfo(rd, rec);
        if (!rd.Ok())
            return long(kResError);
        if (list)
            *list = tmp;
        return long(kResOk);
    });
}

long CCommunicater::GetGCMClock(tagGCMTime* time, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RecordCall(mode, level, 0, [time](CCommEngine& e) { return ReadRecord<tagGCMTime>(e, kCmdGetClock, DecodeGCMTime, time); });
}

long CCommunicater::SetGCMClock(const tagGCMTime* time, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (!time || !IsValidGCMTime(*time))
        return kResError;
    // Copied because a queued job may run after the caller's structure is gone.
    const tagGCMTime t = *time;
    return RecordCall(mode, level, 0, [t](CCommEngine& e) {
        PayloadWriter w;
        EncodeGCMTime(w, t);
        return e.Transact(kCmdSetClock, w.Take(), nullptr);
    });
}

// The command is sent back as the message's second parameter, so a window with several commands
// under way can tell which one ended.
long CCommunicater::SingleCommand(int cmd, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    CCommEngine& e = E();
    return e.Exec(
        mode, level,
        [&e, cmd] {
            PayloadWriter w;
            w.U16(static_cast<std::uint16_t>(cmd));
            return e.Transact(kCmdSingle, w.Take(), nullptr);
        },
        [wnd, cmd](long r) { PostMessage(wnd, WM_COMM_RESULT, static_cast<WPARAM>(r), cmd); });
}

// Proves knowledge of the password without sending it. The challenge's salt and iteration count
// turn the text into a key, and the proof binds that key to the kind and the fresh nonce. Both
// requests run in one job, so no other queued job can come between the challenge and its proof.
long CCommunicater::CheckPassword(int cmd, const QString& password, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (!IsPasswordKind(cmd))
        return kResError;
    return RecordCall(mode, level, cmd, [cmd, password](CCommEngine& e) {
        Challenge c;
        long r = GetChallenge(e, cmd, c);
        if (r != kResOk)
            return r;
        const QByteArray clientKey = PasswordClientKey(DerivePasswordKey(password, c.salt, c.iterations));
        PayloadWriter w;
        w.U16(static_cast<std::uint16_t>(cmd)).Raw(ToBytes(PasswordProof(clientKey, "check", cmd, c.nonce)));
        return LockedOutOr(e, e.Transact(kCmdPwdCheck, w.Take(), nullptr));
    });
}

// Takes the flag from a challenge and sends no proof, so this is no attempt at the password. The
// flag is written only on success.
long CCommunicater::HasPassword(int cmd, bool* has, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (!IsPasswordKind(cmd) || !has)
        return kResError;
    return RecordCall(mode, level, cmd, [cmd, has](CCommEngine& e) {
        Challenge c;
        const long r = GetChallenge(e, cmd, c);
        if (r == kResOk)
            *has = c.hasPassword;
        return r;
    });
}

// Replaces a password in one job: challenge, proof of the old password, then the new verifier. cmd
// is a set code, and PasswordKindOfSetCode gives 0 for one it does not know. Only the new text is
// checked for its form; a wrong old text simply yields a wrong proof.
long CCommunicater::SettingPassword(int cmd, const QString& oldPassword, const QString& newPassword,
                                    EnumExecuteMode mode, EnumCommandLevel level)
{
    const int kind = PasswordKindOfSetCode(cmd);
    if (kind == 0 || !IsValidPasswordText(newPassword))
        return kResError;
    return RecordCall(mode, level, cmd, [kind, oldPassword, newPassword](CCommEngine& e) {
        Challenge c;
        long r = GetChallenge(e, kind, c);
        if (r != kResOk)
            return r;
        // Without a password in the controller the old text does not matter: the empty one is used.
        const QByteArray oldClientKey =
            PasswordClientKey(DerivePasswordKey(c.hasPassword ? oldPassword : QString(), c.salt, c.iterations));
        const QByteArray proof = PasswordProof(oldClientKey, "set", kind, c.nonce);
        // The new verifier travels under a key only the old password gives.
        const QByteArray wrap = PasswordMac(oldClientKey, "wrap", kind, c.nonce);
        // A new password gets its own random salt and kPwdIterations, whatever salt and count the
        // challenge named for the old one.
        const QByteArray newSalt = g_RandomBytes(kPwdSaltSize);
        const QByteArray stored = PasswordStoredKey(PasswordClientKey(DerivePasswordKey(newPassword, newSalt, kPwdIterations)));
        PayloadWriter w;
        w.U16(static_cast<std::uint16_t>(kind)).Raw(ToBytes(proof));
        // The flag byte is 1 when the new password is empty. Salt and count travel in the clear,
        // while the stored key is XORed with wrap; the same XOR again gives it back.
        w.U8(newPassword.isEmpty() ? 1 : 0).Raw(ToBytes(newSalt)).U32(kPwdIterations).Raw(ToBytes(XorBytes(stored, wrap)));
        return LockedOutOr(e, e.Transact(kCmdPwdSet, w.Take(), nullptr));
    });
}

// A length of 0 or less is refused before the cast to std::size_t, where a negative one would turn
// into a huge size.
long CCommunicater::CheckBuffer(int cmd, const BYTE* data, int length, EnumExecuteMode mode, EnumCommandLevel level)
{
    if ((cmd != emCmdCheckFirmwareBuffer && cmd != emCmdCheckFPGABuffer) || !data || length <= 0 ||
        static_cast<std::size_t>(length) > kMaxExtendFrame)
        return kResError;
    // The job owns this copy, so the caller may release data as soon as a queued call returns.
    Bytes copy(data, data + length);
    return RecordCall(mode, level, cmd, [cmd, copy](CCommEngine& e) {
        PayloadWriter w;
        w.U16(static_cast<std::uint16_t>(cmd)).Raw(copy);
        return e.Transact(kCmdCheckBuffer, w.Take(), nullptr);
    });
}

// cmd does not change the request: it goes only to RecordCall, which ignores it.
long CCommunicater::ProgramValidate(tagProgramCheck* check, int cmd, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RecordCall(mode, level, cmd, [check](CCommEngine& e) { return ReadRecord<tagProgramCheck>(e, kCmdProgramValidate, DecodeProgramCheck, check); });
}

long CCommunicater::GetStoredFiles(tagStoredFiles* files, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RecordCall(mode, level, 0, [files](CCommEngine& e) {
        // The peer's version is known from the hello, so the link must be up before it is
        // compared.
        if (const long o = e.EnsureOpen(); o != kResOk)
            return o;
        tagStoredFiles got;
        if (e.m_peerVersion >= kLinkVersionStoredFiles) {
            Bytes resp;
            const long r = e.Transact(kCmdStoredFiles, {}, &resp);
            if (r != kResOk)
                return r;
            PayloadReader rd(resp);
            if (!DecodeStoredFiles(rd, got.arrFiles))
                return long(kResError);
            // Set only after the list was decoded. With a controller below kLinkVersionStoredFiles
            // the call still succeeds but skips this, so callers must look at bKnown as well as
            // the result.
            got.bKnown = true;
        }
        if (files)
            *files = got;
        return long(kResOk);
    });
}

long g_QueueProgramCheck(HWND wnd, EnumCommandLevel level)
{
    CCommEngine& e = E();
    // Shared by the job and its post function, so the record lives until the message is sent and
    // needs no storage of the caller's.
    auto check = std::make_shared<tagProgramCheck>();
    return e.Exec(
        emExecuteAsync, level,
        [&e, check] { return ReadRecord<tagProgramCheck>(e, kCmdProgramValidate, DecodeProgramCheck, check.get()); },
        [wnd, check](long r) { PostMessage(wnd, WM_PROGRAM_CHECK, static_cast<WPARAM>(r), r == kResOk ? LPARAM(check->wProgramCRC) : -1); });
}

long CCommunicater::Download(const QString& path, int cmd, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RunTransfer(false, path, cmd, wnd, mode, level);
}

long CCommunicater::Upload(const QString& path, int cmd, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RunTransfer(true, path, cmd, wnd, mode, level);
}

// Sends a file as part of a set, to be finished by ApplyDownloadSet. If the code does not belong
// to a set, or the controller is below kLinkVersionDownloadSet, DoDownload sends it as an ordinary
// download.
long CCommunicater::DownloadInSet(const QString& path, int cmd, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RunTransfer(false, path, cmd, wnd, mode, level, true);
}

long CCommunicater::ApplyDownloadSet(const QVector<int>& codes, bool apply, EnumExecuteMode mode, EnumCommandLevel level)
{
    return FinishDownloadSet(codes, apply, mode, level);
}

// Reads the stored version without asking the controller; before the first hello that is the
// starting value 1.
bool CCommunicater::HoldsDownloadSets() { return E().m_peerVersion >= kLinkVersionDownloadSet; }

// The two leading numbers are not used. The final true marks the job as a watch job, which
// ClearWatchCommand may drop from the queue. The worker uses buffer itself, not a copy, so it must
// outlive the job.
long CCommunicater::WriteWatchElem(int, int, CMonitElemBuffer* buffer, HWND wnd, EnumExecuteMode mode,
                                   EnumCommandLevel level)
{
    if (!buffer)
        return kResError;
    CCommEngine& e = E();
    return e.Exec(
        mode, level, [&e, buffer] { return DoWriteWatch(e, buffer); },
        [wnd](long r) { PostMessage(wnd, WM_COMM_RESULT, static_cast<WPARAM>(r), emCmdWriteWatchElem); }, true);
}

long CCommunicater::ReadWatchElemValue(CMonitElemBuffer* buffer, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (!buffer)
        return kResError;
    CCommEngine& e = E();
    return e.Exec(
        mode, level, [&e, buffer] { return DoReadWatch(e, buffer); },
        [wnd](long r) { PostMessage(wnd, WM_COMM_RESULT, static_cast<WPARAM>(r), emCmdReadWatchElem); }, true);
}

// The order matters: waiting watch jobs are dropped first, so none of them can register its buffer
// again after the clearing. The blocking job then waits its turn behind a watch job that is
// already running.
long CCommunicater::ClearWatchCommand()
{
    CCommEngine& e = E();
    e.DropWatchJobs();
    return e.RunBlocking(emCommandLevelNormal, [&e] {
        // Forgotten before the request is sent, so the engine keeps no pointer to the caller's
        // buffer even when the controller does not answer.
        e.m_watchBuf = nullptr;
        e.m_heldWatch.clear();
        e.m_watchPos.clear();
        const long r = e.Transact(kCmdWatchClear, {}, nullptr);
        // A cleared list is an empty one to edit next time.
        e.m_heldKnown = r == kResOk;
        // Taken after the request, so it names the link on which the list was cleared.
        e.m_watchLinkGen = e.m_linkGen;
        return r;
    });
}

long CCommunicater::ReadFouceElemTable(CSoftAddrMap* map, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RecordCall(mode, level, 0, [map](CCommEngine& e) { return DoReadForceTable(e, map); });
}

// Force, Unforce and WriteElemValue share RunElemOp and differ only in the wire command and the
// command code they give it.
long CCommunicater::Force(CSoftAddrMap* map, HWND wnd, CSoftAddrMap* rest, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RunElemOp(kCmdForce, emCmdForce, map, wnd, rest, mode, level);
}

long CCommunicater::Unforce(CSoftAddrMap* map, HWND wnd, CSoftAddrMap* rest, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RunElemOp(kCmdUnforce, emCmdUnforce, map, wnd, rest, mode, level);
}

long CCommunicater::WriteElemValue(CSoftAddrMap* map, HWND wnd, CSoftAddrMap* rest, EnumExecuteMode mode,
                                   EnumCommandLevel level)
{
    return RunElemOp(kCmdWrite, emCmdWriteElem, map, wnd, rest, mode, level);
}

long CCommunicater::ReadSeriesWordElem(const QString& first, WORD count, WORD* values, EnumExecuteMode mode,
                                       EnumCommandLevel level)
{
    WireElem we;
    // The name is resolved on the caller's thread, so a bad one fails at once even for a queued
    // call. An element whose bit is not 0xFF is refused, as the series consists of words.
    if (!values || count == 0 || count > kMaxSeriesWords || !ToWireElem(first, emGCMDataInt, we) || we.bit != 0xFF)
        return kResError;
    return RecordCall(mode, level, 0, [we, count, values](CCommEngine& e) {
        PayloadWriter w;
        WriteElem(w, we);
        w.U16(count);
        Bytes resp;
        const long r = e.Transact(kCmdReadSeries, w.Take(), &resp);
        if (r != kResOk)
            return r;
        PayloadReader rd(resp);
        const std::uint16_t n = rd.U16();
        // The answer must repeat the count asked for and hold two bytes for each word: a count of
        // 10 needs 20 bytes. This is settled before the first write, so a short answer leaves
        // values untouched.
        if (n != count || !rd.CanRead(n, 2))
            return long(kResError);
        for (int i = 0; i < n; ++i)
            values[i] = rd.U16();
        return long(kResOk);
    });
}

namespace {
// The three card calls differ only in op; the mask is passed on as given.
long CardCall(std::uint16_t op, unsigned char mask, EnumExecuteMode mode, EnumCommandLevel level)
{
    return RecordCall(mode, level, 0, [op, mask](CCommEngine& e) {
        PayloadWriter w;
        w.U16(op).U8(mask);
        return e.Transact(kCmdCard, w.Take(), nullptr);
    });
}
}

long CCommunicater::SendPlcDataToCard(unsigned char mask, EnumExecuteMode mode, EnumCommandLevel level)
{
    return CardCall(kCardFromPlc, mask, mode, level);
}

long CCommunicater::SendCardDataToPlc(unsigned char mask, EnumExecuteMode mode, EnumCommandLevel level)
{
    return CardCall(kCardToPlc, mask, mode, level);
}

long CCommunicater::ClearStorageCard(unsigned char mask, EnumExecuteMode mode, EnumCommandLevel level)
{
    return CardCall(kCardClear, mask, mode, level);
}

// frame serves both ways: it is read on the worker and, for a frame that begins with 0x03,
// overwritten with the answer. Other frames stay unchanged. The length of the answer is not
// returned.
long CCommunicater::ExtendCommSend(BYTE* frame, int length, EnumExecuteMode mode, EnumCommandLevel level, int capacity)
{
    if (!frame || length <= 0 || static_cast<std::size_t>(length) > kMaxExtendFrame || capacity < 0)
        return kResError;
    // Without a capacity the answer may use as much room as the request did: a frame of 8 bytes
    // takes at most the first 8 bytes of a longer answer.
    if (capacity == 0)
        capacity = length;
    return RecordCall(mode, level, 0, [frame, length, capacity](CCommEngine& e) {
        PayloadWriter w;
        w.Raw(frame, static_cast<std::size_t>(length));
        Bytes resp;
        const long r = e.Transact(kCmdExtendSend, w.Take(), &resp);
        if (r == kResOk && frame[0] == 0x03 && !resp.empty())
            std::copy_n(resp.begin(), std::min<std::size_t>(resp.size(), static_cast<std::size_t>(capacity)), frame);
        return r;
    });
}

// A capacity is required here, since there is no request length to fall back on. Bytes beyond it
// are dropped, and the number copied is not reported.
long CCommunicater::ExtendCommRev(BYTE* buffer, EnumExecuteMode mode, EnumCommandLevel level, int capacity)
{
    if (!buffer || capacity <= 0)
        return kResError;
    return RecordCall(mode, level, 0, [buffer, capacity](CCommEngine& e) {
        Bytes resp;
        const long r = e.Transact(kCmdExtendRev, {}, &resp);
        if (r == kResOk)
            std::copy_n(resp.begin(), std::min<std::size_t>(resp.size(), static_cast<std::size_t>(capacity)), buffer);
        return r;
    });
}

namespace {
bool OscilloWireElem(const tagOscilloElem& ch, WireElem& we)
{
    static const QRegularExpression axis(QStringLiteral("^AXIS([0-9]{1,2})$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = axis.match(ch.strName);
    if (m.hasMatch()) {
        const int n = m.captured(1).toInt();
        // The pattern lets two digits through, up to 99, but only axes 0 to 31 are accepted. A
        // higher number fails here and is not tried as another kind of element.
        if (n > 31)
            return false;
        we.area = kAreaAxis;
        // The axis goes into the upper 16 bits and the item into the lower: AXIS2 with item 5
        // gives 0x20005. The cast keeps a negative or large item out of the axis half.
        we.index = (static_cast<std::uint32_t>(n) << 16) | static_cast<std::uint16_t>(ch.nAxisItem);
        we.bit = 0xFF;
        we.dataType = static_cast<std::uint8_t>(ch.nDataType);
        return true;
    }
    return ToWireElem(ch.strName, ch.nDataType, we);
}
}

// Sets the channels or switches the run state; both answers carry one granted value, which goes
// into wGranted. setting is read and written on the worker, so a queued call needs it to stay in
// place and unchanged until then.
long CCommunicater::OscilloSetData(int cmd, tagOscilloSetting* setting, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (!setting || (cmd != emCmdOscilloSetChannel && cmd != emCmdOscilloRun))
        return kResError;
    return RecordCall(mode, level, cmd, [cmd, setting](CCommEngine& e) {
        PayloadWriter w;
        std::uint16_t wire;
        if (cmd == emCmdOscilloSetChannel) {
            // Checked before the size is written as a single byte. A channel that cannot be
            // resolved also ends the job before anything is sent.
            if (setting->arrElem.isEmpty() || static_cast<std::size_t>(setting->arrElem.size()) > kMaxOscilloChannels)
                return long(kResError);
            w.U16(setting->wPeriod).U8(static_cast<std::uint8_t>(setting->arrElem.size()));
            for (const tagOscilloElem& ch : setting->arrElem) {
                WireElem we;
                if (!OscilloWireElem(ch, we))
                    return long(kResError);
                WriteElem(w, we);
            }
            wire = kCmdOscilloSet;
        } else {
            w.U8(setting->nRun ? 1 : 0);
            wire = kCmdOscilloRun;
        }
        Bytes resp;
        const long r = e.Transact(wire, w.Take(), &resp);
        if (r != kResOk)
            return r;
        PayloadReader rd(resp);
        const std::uint16_t granted = rd.U16();
        if (!rd.Ok())
            return long(kResError);
        setting->wGranted = granted;
        return long(kResOk);
    });
}

// Appends the samples to data->arrVal and never clears it, so repeated calls build up one
// recording; a caller who wants a new one empties it first.
long CCommunicater::OscilloGetData(tagOscilloData* data, HWND wnd, EnumExecuteMode mode, EnumCommandLevel level)
{
    if (!data)
        return kResError;
    CCommEngine& e = E();
    return e.Exec(
        mode, level,
        [&e, data] {
            Bytes resp;
            const long r = e.Transact(kCmdOscilloGet, {}, &resp);
            if (r != kResOk)
                return r;
            PayloadReader rd(resp);
            const std::uint8_t ch = rd.U8();
            const std::uint16_t n = rd.U16();
            // A sample takes 4 bytes for its counter and 4 for each channel: 2 channels make 12
            // bytes, 100 samples 1200. With the whole block known to be present, the loop does not
            // stop halfway and leave part of an answer in data.
            if (ch > kMaxOscilloChannels || !rd.CanRead(n, 4 + 4u * ch))
                return long(kResError);
            for (int i = 0; i < n; ++i) {
                tagOscilloVal v;
                v.nCount = rd.U32();
                v.arrValue.resize(ch);
                for (auto& x : v.arrValue)
                    x = rd.U32();
                data->arrVal.push_back(std::move(v));
            }
            return rd.Ok() ? long(kResOk) : long(kResError);
        },
        [wnd](long r) { PostMessage(wnd, WM_COMM_RESULT, static_cast<WPARAM>(r), emCmdOscilloRun); });
}

long CCommunicater::OscilloWriteElem(CSoftAddrMap* map)
{
    // Exactly one element is taken, and the write blocks, with no window to tell and no map for
    // the rest.
    if (!map || map->GetCount() != 1)
        return kResError;
    return WriteElemValue(map, 0, nullptr, emExecuteBlock, emCommandLevelNormal);
}
