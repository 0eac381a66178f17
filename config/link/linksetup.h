#pragma once
// The PC link as the environment's settings keep it: the keys it is read from and written to,
// with one reader and one writer for both, so that the monitor programs started from the
// environment work on the link the environment has.
#include "extlib/gorlen/commtypes.h"
#include <QByteArray>
#include <QString>

class CResourceCenter;

struct tagLinkSetup {
    int interfaceType = 0;   // EnumInterfaceType
    int protocol = 0;        // EnumProtocalType
    tagSerialInfo serial;
    tagModbusSerialInfo modbus;
    QString device;          // the serial device chosen by its path ("CommPortDevice"), else empty
};

// The link records as the settings store keeps them (little-endian 32-bit fields); a block of
// another size is refused.
QByteArray g_SerialInfoToBytes(const tagSerialInfo& info);
bool g_SerialInfoFromBytes(const QByteArray& bytes, tagSerialInfo& out);
QByteArray g_ModbusInfoToBytes(const tagModbusSerialInfo& info);
bool g_ModbusInfoFromBytes(const QByteArray& bytes, tagModbusSerialInfo& out);

// The link record before any setting is read: COM1 at 19200, 192.168.1.10:9016.
tagSerialInfo g_InitialSerialInfo();
// Missing keys and values of another type give the initial link; an unknown interface is the
// serial one, an unknown protocol the programming port's.
tagLinkSetup g_ReadLinkSettings(const CResourceCenter& store);
// Writes every key the reader takes.
void g_WriteLinkSettings(CResourceCenter& store, const tagLinkSetup& link);
// The link as the settings store on disk holds it now (what another program of the suite saved
// last), read without touching this program's own settings.
tagLinkSetup g_ReadStoredLinkSettings();

// The argument with which the environment starts a monitor program that is to take the
// environment's link from the settings store instead of its own.
inline constexpr char kEnvironmentLinkArgument[] = "--environment-link";
// The argument, followed by the environment's process id, with which the environment starts a
// monitor program that is to end when the environment ends.
inline constexpr char kEnvironmentProcessArgument[] = "--environment-pid=";
// The argument, followed by a controller model's name ("NX46"), with which the environment starts
// a monitor program for the model of the open project: its channel dialogs offer that model's
// elements and ranges.
inline constexpr char kEnvironmentModelArgument[] = "--model=";
