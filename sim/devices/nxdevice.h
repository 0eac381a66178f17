#pragma once
// A device around the simulated controller: the Modbus roles, the temperature modules, the
// expansion modules, the inverter, the motion axes, the cam channels, the module behind the
// extension port, the GPRS terminal, the modem. Every one implements INxDevice and is listed once
// in sim/devices/nxdevices.cpp; the controller, its in-process host and nxsim's main() only loop
// over the list (docs/architecture.md, "The simulator's devices").
//
// Every hook runs on the controller's thread and returns at once. A device with peers outside
// the process (sockets, pseudo-terminals) serves them on a thread of its own with non-blocking
// descriptors, bounded buffers and time-outs, and touches the element memory only in its scan
// hooks (from a bounded queue it drains there); no hook, Close included, waits on a peer.
#include "extlib/tavrin/protocol.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class CNxMemory;
class CNxServer;
class QCommandLineParser;
struct NxSession;
struct NxStoredState;
struct tagSysBlockInfo;
struct tagGCMInfo;

// A line for the operator on standard output.
using NxSay = std::function<void(const QString&)>;

// What a device is set up with when nxsim starts.
struct NxDeviceSetUp {
    const QCommandLineParser& options;
    CNxServer* server = nullptr;  // the link's ports
    NxSay say;                    // "listening ..." lines and the reasons of a refusal
    // The controller's link listens on its default TCP port unless the options name its ports;
    // a device that stands in for the controller on a port of its own (the GPRS terminal) clears
    // this in Prepare.
    bool defaultLink = true;
};

// The stored download files as the devices take them, after every change (a download, a clear,
// a reset, the card, the state file read at start).
struct NxDownload {
    const std::map<QString, QByteArray>& files;  // by name: "PLCAPP.SSC", "PLCAPP.UCD", ...
    const tagSysBlockInfo* sysBlock = nullptr;   // null without a readable system block
};

// One tick of the controller as a device sees it around the program's scan.
struct NxDeviceScan {
    CNxMemory& memory;
    bool running = false;  // RUN: the program scans in this tick
    bool firstScan = false;
    std::uint32_t elapsedUs = 0;  // since the last tick
};

class INxDevice {
public:
    virtual ~INxDevice() = default;

    // The first word of the device's standard-input commands ("qel", "modem", ...), empty for
    // none. A prefix belongs to one device and is none of the controller's own commands.
    virtual QString CommandPrefix() const { return {}; }
    // A standard-input line whose first word is the prefix (words[0]); false when the rest is no
    // command of the device (the operator is then told "unknown command").
    virtual bool HandleCommand(const QStringList& words, const NxSay& say) { return false; }

    // nxsim's start, in the order of the list, after the state file was read: Prepare before the
    // link's ports open (what changes the link), Start after them (the device's own ports and
    // their "listening ..." lines). Non-zero ends nxsim with that exit code, the reason said.
    virtual int Prepare(NxDeviceSetUp& setUp) { return 0; }
    virtual int Start(NxDeviceSetUp& setUp) { return 0; }

    // The stored download files: Check may refuse them (a run error code; 0 accepts) before
    // anything of them is applied: a refused download runs no program and every device is
    // configured without it. Configure then applies what the device takes from them.
    virtual std::uint16_t Check(const NxDownload& download, QString* why) const { return 0; }
    virtual void Configure(const NxDownload& download) {}

    // Around the program's scan, every tick: in STOP too (scan.running false), so that queued
    // element accesses are served whatever the run state. Writes of the link are seen in
    // BeforeScan, writes of the program in AfterScan.
    virtual void BeforeScan(NxDeviceScan& scan) {}
    virtual void AfterScan(NxDeviceScan& scan) {}

    // A turn of the controller's thread that may have changed the memory ended (a tick, a request
    // of the link, a line of standard input; the outermost one where they nest).
    virtual void TurnEnded() {}

    // A request of the link that the protocol gives to a device (the inverter's record, frames
    // of the extension port): its status, with the answer's payload written into w; nullopt
    // when this device does not answer it.
    virtual std::optional<std::uint16_t> Answer(NxSession& session, std::uint16_t cmd, tavrin::PayloadReader rd,
                                                tavrin::PayloadWriter& w)
    {
        return std::nullopt;
    }

    // The device's part of the controller's information record (the link's GetInfo): the
    // modules and points it adds to the controller.
    virtual void FillInfo(tagGCMInfo& info) const {}

    // The device's part of the state file: its own entry of state.devices under its prefix,
    // or the fields an earlier version of the file gave it.
    virtual void SaveState(NxStoredState& state) const {}
    virtual void RestoreState(const NxStoredState& state) {}

    // A periodic call on the controller's thread, every TimerMs() (read once when the devices
    // start; 0: none).
    virtual int TimerMs() const { return 0; }
    virtual void OnTimer() {}

    // The controller goes: the device lets its peers go without waiting on them.
    virtual void Close() {}
    // Whether the device serves peers outside the process (sockets, pseudo-terminals); a run
    // without a link (nxsim --load) goes without such devices.
    virtual bool ServesPeers() const { return false; }
};

// The first device of a list that is a T (null when none is).
template <class T, class List>
T* g_NxFindDevice(const List& devices)
{
    for (INxDevice* d : devices)
        if (auto* t = dynamic_cast<T*>(d))
            return t;
    return nullptr;
}
