/*
 * Keeps the one table of device kinds and does its work by looping over it, or over the devices
 * made from it. Options go into the parser first, then the devices are made and handed to the
 * controller, and after that come Prepare and Start for each. Operator lines are routed by
 * comparing their first word with each device's prefix.
 */
#include "sim/devices/nxdevices.h"
#include "sim/controller/nxcontroller.h"
#include "sim/devices/axes/nxaxes.h"
#include "sim/devices/canopen/nxcanopen.h"
#include "sim/devices/cam/nxcam.h"
#include "sim/devices/ethercat/nxethercat.h"
#include "sim/devices/expansion/nxexpansion.h"
#include "sim/devices/extport/nxextport.h"
#include "sim/devices/gprs/nxgprsterminal.h"
#include "sim/devices/inverter/nxinverter.h"
#include "sim/devices/modbus/nxmodbus.h"
#include "sim/devices/modem/nxmodem.h"
#include "sim/devices/qel/nxqelmodules.h"
#include "sim/link/nxserver.h"
#include <QCommandLineParser>

const std::vector<NxDeviceKind>& g_NxDeviceKinds()
{
    // A new device: its folder under sim/devices and one line here. The temperature modules
    // come before the extension port's module, whose frames they take when configured.
    static const std::vector<NxDeviceKind> kinds = {
        NxDeviceKind::Of<CNxInverter>(),
        NxDeviceKind::Of<CNxAxes>(),
        NxDeviceKind::Of<CNxCams>(),
        NxDeviceKind::Of<CNxEtherCAT>(),
        NxDeviceKind::Of<CNxExpansionModules>(),
        NxDeviceKind::Of<CNxModem>(),
        NxDeviceKind::Of<CNxModbus>(),
        NxDeviceKind::Of<CNxQelModules>(),
        NxDeviceKind::Of<CNxExtensionModule>(),
        NxDeviceKind::Of<CNxGprsTerminal>(),
        NxDeviceKind::Of<CNxCanopen>(),
    };
    return kinds;
}

void g_NxAddDeviceOptions(QCommandLineParser& parser)
{
    for (const NxDeviceKind& k : g_NxDeviceKinds())
        if (k.addOptions)
            k.addOptions(parser);
}

// ServesPeers is asked of a finished device, so one that is not wanted is still constructed for
// the controller and destroyed again here.
void g_NxAddDevices(CNxController& controller, bool withPeers)
{
    for (const NxDeviceKind& k : g_NxDeviceKinds()) {
        std::unique_ptr<INxDevice> device = k.make(controller);
        if (withPeers || !device->ServesPeers())
            controller.AddDevice(std::move(device));
    }
}

int g_NxPrepareDevices(CNxController& controller, NxDeviceSetUp& setUp)
{
    for (INxDevice* d : controller.Devices())
        if (const int rc = d->Prepare(setUp))
            return rc;
    return 0;
}

// The first non-zero result ends the loop, so the devices after it are not started and the
// controller's StartDevices is not reached.
int g_NxStartDevices(CNxController& controller, NxDeviceSetUp& setUp)
{
    for (INxDevice* d : controller.Devices())
        if (const int rc = d->Start(setUp))
            return rc;
    controller.StartDevices();
    return 0;
}

bool g_NxDeviceCommand(const CNxController& controller, const QStringList& words, const NxSay& say)
{
    if (words.isEmpty())
        return false;
    for (INxDevice* d : controller.Devices()) {
        if (d->CommandPrefix() != words[0])
            continue;
        if (!d->HandleCommand(words, say))
            say(QStringLiteral("unknown command: %1").arg(words.join(QLatin1Char(' '))));
        // True means that the prefix has an owner, even when the command was refused: the operator
        // has been told already.
        return true;
    }
    return false;
}

void g_NxAddStandardDevices(CNxController& controller, CNxServer* server, bool withPeers)
{
    g_NxAddDevices(controller, withPeers);
    QCommandLineParser none;
    g_NxAddLinkOptions(none);
    g_NxAddDeviceOptions(none);
    // Parsing the program name alone leaves every option unset, so the devices see their defaults.
    none.parse({QStringLiteral("nxsim")});
    NxDeviceSetUp setUp{none, server, [](const QString&) {}};
    g_NxPrepareDevices(controller, setUp);
    g_NxStartDevices(controller, setUp);
}
