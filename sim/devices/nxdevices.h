#pragma once
// nxsim's devices (sim/devices/nxdevice.h): the list of their kinds, their command-line options,
// their set-up when nxsim starts and their standard-input commands.
#include "sim/devices/nxdevice.h"
#include <memory>
#include <type_traits>
#include <vector>

class CNxController;

// One kind of device: its command-line options (may be null) and how one is made for a
// controller. A device class takes the controller in its constructor if it needs it and adds its
// options in a static AddOptions(QCommandLineParser&).
struct NxDeviceKind {
    void (*addOptions)(QCommandLineParser&) = nullptr;
    std::unique_ptr<INxDevice> (*make)(CNxController&) = nullptr;

    template <class T>
    static NxDeviceKind Of()
    {
        NxDeviceKind kind;
        if constexpr (requires(QCommandLineParser& p) { T::AddOptions(p); })
            kind.addOptions = &T::AddOptions;
        kind.make = [](CNxController& c) -> std::unique_ptr<INxDevice> {
            if constexpr (std::is_constructible_v<T, CNxController&>)
                return std::make_unique<T>(c);
            else if constexpr (std::is_constructible_v<T, CNxController*>)
                return std::make_unique<T>(&c);
            else
                return std::make_unique<T>();
        };
        return kind;
    }
};

// Every kind, in the order the devices are set up and offered the link's requests.
const std::vector<NxDeviceKind>& g_NxDeviceKinds();

void g_NxAddDeviceOptions(QCommandLineParser& parser);
// One device of every kind, added to the controller (before its state file is read, so that
// each takes its part of it); without peers: only those that serve none outside the process.
void g_NxAddDevices(CNxController& controller, bool withPeers = true);
// nxsim's start: every device's Prepare (before the link's ports open), then every device's
// Start and the controller's StartDevices (after them). Non-zero: the exit code of the first
// device that refused.
int g_NxPrepareDevices(CNxController& controller, NxDeviceSetUp& setUp);
int g_NxStartDevices(CNxController& controller, NxDeviceSetUp& setUp);
// A standard-input line (its words) for the device that owns its first word: handled, or the
// operator told "unknown command"; false when no device owns the word.
bool g_NxDeviceCommand(const CNxController& controller, const QStringList& words, const NxSay& say);
// The devices of nxsim started without device options, for a controller run in-process (with
// the server of its link, if it has one) or without a link.
void g_NxAddStandardDevices(CNxController& controller, CNxServer* server, bool withPeers);
