#pragma once
// The PC-to-controller link settings dialog, provided by the communication settings through the
// application's service registry. It edits the caller's copies: the link record, the connected
// flag and the interface, and the serial device when the port was chosen by its path. IDOK only
// when the dialog proved the link.
#include "extlib/gorlen/commtypes.h"
#include <QString>

class ILinkSettingsDialog {
public:
    virtual ~ILinkSettingsDialog() = default;
    virtual int EditLink(tagSerialInfo& link, int& connected, int& iface, QString& device) = 0;
};
