#pragma once
// Points the window's link at a serial device (a pseudo-terminal nxsim opened) through the stored
// link settings, as the link dialog leaves them.
#include "config/link/linksetup.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/mainfrm.h"
#include <QString>

inline void g_UseSerialLink(CMainFrame& frame, const QString& device)
{
    tagLinkSetup link = g_ReadLinkSettings(*CResourceCenter::Instance());
    link.interfaceType = emInterfaceSerial;
    link.serial.nPort = 7;
    link.device = device;
    g_WriteLinkSettings(*CResourceCenter::Instance(), link);
    frame.ApplyDisplayAndLinkSettings();
}
