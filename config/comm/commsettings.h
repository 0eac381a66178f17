#pragma once
// The environment's link settings service: the main frame runs the shared link settings dialog
// through the application's service registry.
#include "config/link/commsettingdlg.h"
#include "config/link/linkdialogservice.h"

class CStrovikApp;

// Runs the dialog for the main frame through the modal runner.
class CLinkSettingsService : public ILinkSettingsDialog {
public:
    int EditLink(tagSerialInfo& link, int& connected, int& iface, QString& device) override;

private:
    CCommLibrary m_lib;
};

// Registers the link settings dialog with the application.
void g_RegisterCommSettings(CStrovikApp& app);
