#pragma once
// The library's worker and its link to the controller. One thread runs the queued calls:
// level 0 before level 1, and urgent (level 0) calls between the blocks of a running transfer.
// The link, the frame decoder and the watch registration belong to that thread; the link
// settings may be changed from any thread under the settings lock.
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/protocol.h"
#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class CLink;

namespace tavrin {

// How fast bytes go over the link: a start bit, the data bits, a parity bit when there is one
// and the stop bits at the baud rate. Nothing for Ethernet and USB, whose transports are not
// paced by the serial settings.
struct LineRate {
    int bitsPerByte = 0;
    int baud = 0;
};
LineRate LineRateOf(EnumInterfaceType iface, const tagSerialInfo& cfg);
// The time bytes take on the line, rounded up to whole milliseconds.
int LineTimeMs(std::size_t bytes, LineRate rate);

struct CommJob {
    std::function<void()> run;
    bool watch = false;     // dropped by ClearWatchCommand
    bool transfer = false;  // never run between the blocks of another transfer
};

class CCommEngine {
public:
    CCommEngine();
    ~CCommEngine();
    CCommEngine(const CCommEngine&) = delete;
    CCommEngine& operator=(const CCommEngine&) = delete;

    // ---- settings (any thread, under m_cfgMutex) ----------------------------------------
    std::mutex m_cfgMutex;
    EnumInterfaceType m_iface = emInterfaceSerial;
    EnumProtocalType m_protocol = emProtocalProgramPort;
    tagSerialInfo m_cfg;
    tagModbusSerialInfo m_modbusCfg;
    HWND m_reportWnd = 0;
    int m_timeoutOverride = 0;
    std::map<int, QString> m_serialNames, m_usbNames;
    std::atomic<bool> m_linkDirty{true};
    // Why the last opening of the link failed (CLink::OpenError) and what it tried to open; 0
    // once a link opened.
    int m_openError = 0;
    QString m_openTarget;
    // The link in use went away: it failed under a request, or its peer ended it and it could
    // not be opened again. Cleared when a controller answers on a new link, a modem's line opens or
    // the settings change. m_lostTarget names it.
    bool m_linkLost = false;
    QString m_lostTarget;
    // While set, a request waiting for its answer gives up at once (a cancelled link test).
    std::atomic<bool> m_cancelWaiting{false};
    // Worker thread only: while set, asked between the slices of a request's wait; true gives
    // the wait up as m_cancelWaiting does (a transfer nobody waits for any more).
    std::function<bool()> m_giveUpWaiting;

    int ResponseTimeout();

    // ---- queue (any thread) --------------------------------------------------------------
    void Post(int level, CommJob job);
    // Runs fn on the worker and waits for its result (at once when called on the worker).
    long RunBlocking(int level, std::function<long()> fn, bool transfer = false);
    // Blocking: the result of fn. Queued: 1 at once; post gets fn's result on the worker.
    long Exec(EnumExecuteMode mode, int level, std::function<long()> fn, std::function<void(long)> post = {},
              bool watch = false, bool transfer = false);
    void DropWatchJobs();
    bool Stopping() const { return m_stopping; }
    // Runs waiting urgent calls; a transfer calls it between its blocks.
    void RunUrgent();

    // ---- link (worker thread only) ------------------------------------------------------
    // Opens the link when it is closed or its settings changed; kResOk when it is up.
    long EnsureOpen();
    void CloseLink(bool report);
    // One request and its answer (payload into resp); the result code of the answer. The wait
    // is the response time-out (or timeoutMs) plus the line time of the request, and it grows
    // with the line time of the answer's frame as far as it has arrived, so a large answer that
    // keeps arriving is never cut off while a silent controller is still noticed in time. Bytes
    // that are no frame do not lengthen it: a peer sending them without end is given up on in
    // the time-out.
    long Transact(std::uint16_t cmd, const Bytes& payload, Bytes* resp, int timeoutMs = -1);
    // The last Transact ended without an answer, and what came instead was no frame at all.
    bool m_answerForeign = false;
    // The status the last Transact's answer carried before it was mapped (0: no answer): the
    // password commands tell a lock-out after wrong answers from another failure by it.
    std::uint16_t m_lastStatus = 0;
    // Counts link openings: a new link is a new session in the controller.
    std::uint64_t m_linkGen = 0;

    // The link version the controller's hello announced (1: whole lists and unpacked reads).
    // Written by the worker; read from any thread (HoldsDownloadSets).
    std::atomic<std::uint16_t> m_peerVersion{1};

    // ---- modem on the serial line (worker thread only; commmodem.cpp) ----------------------
    // None: the line reaches the controller directly. Commands: the modem is being talked to
    // in AT commands. Connected: a call is up and the protocol runs through it.
    enum class ModemMode { None, Commands, Connected };
    enum class AtResult { Ok, Error, Connect, NoDialTone, NoConnection, Silent, LineFailed };
    ModemMode m_modem = ModemMode::None;
    bool m_modemLost = false;  // a connected call ended without a hang-up (told once)
    // Opens the serial port for AT commands without a hello; 0, or -1 when it cannot be opened.
    long ModemOpenLine();
    // Sends one command line and waits up to timeoutMs for the modem's final result.
    AtResult ModemCommand(const QByteArray& command, int timeoutMs);
    long ModemDial(const QByteArray& number);  // 0 up, -1 port, -3 no dial tone, -4 other
    long ModemHangUp();                        // 0 hung up, -1 no call, -4 the modem did not confirm
    long ModemCheck();                         // 0 up, -1 port failed, -2 call lost, 1 no call

    // ---- watch registration (worker thread only) ------------------------------------------
    CMonitElemBuffer* m_watchBuf = nullptr;
    std::uint32_t m_watchVersion = 0;
    std::uint64_t m_watchLinkGen = 0;
    // Link version 2: the list the controller holds, in its order (known once an answer said
    // so on this link), and where each element of the buffer's list stands in it.
    std::vector<WireElem> m_heldWatch;
    bool m_heldKnown = false;
    std::vector<std::uint32_t> m_watchPos;

    // The library's result for a status of the controller's answer.
    static long MapStatus(std::uint16_t s);

private:
    // The link of the current settings, not yet open.
    std::unique_ptr<CLink> NewLink(EnumInterfaceType& iface, tagSerialInfo& cfg);
    // Opens it and keeps why it failed.
    bool OpenLink(CLink& link);
    // Starts a session in the controller on the open link.
    long Hello();
    // The open link failed or its peer ended it.
    void NoteLinkLost();
    AtResult ModemResult(const QByteArray& echo, int timeoutMs);
    // Reads and drops what arrives for ms (the silence an escape needs); false when the line failed.
    bool ModemQuiet(int ms);
    void ModemEnd();
    HWND ReportWnd();
    void WorkerLoop();

    std::mutex m_qMutex;
    std::condition_variable m_qCv;
    std::deque<CommJob> m_q0, m_q1;
    std::atomic<bool> m_stopping{false};
    bool m_inUrgent = false;
    std::unique_ptr<CLink> m_link;
    FrameDecoder m_decoder;
    std::uint16_t m_seq = 0;
    bool m_opening = false;
    bool m_reportedUp = false;
    LineRate m_lineRate;  // of the open link
    std::thread m_worker;  // last member: starts after everything above exists
};

// The process's engine, made on first use.
CCommEngine& Engine();
// Ends the engine: queued calls fail at once, the worker and the link close.
void DestroyEngine();

}  // namespace tavrin
