#pragma once
// Document and view classes of this module, registered by name for the document templates, and
// the services it provides to the application.
#include "app/docclasses.h"
#include "app/sysblockeditor.h"

class CStrovikApp;

void g_RegisterSysBlockClasses();

// Runs the system block sheet on the project's record through the modal runner.
class CSysBlockEditorService : public ISystemBlockEditor {
public:
    int EditSystemBlock(CDataManageCenter& dc, int page, bool editable) override;
};

// Runs the port and Modbus dialogs on the project's record through the modal runner.
class CPortConfigService : public IPortConfigEditor {
public:
    int EditCommPort(CDataManageCenter& dc, int port) override;
    int EditModbusLinks(CDataManageCenter& dc, int port) override;
    int EditModbusTcp(CDataManageCenter& dc) override;
    int EditEthernet(CDataManageCenter& dc) override;
};

// Registers the system block sheet and the port dialogs with the application.
void g_RegisterSysBlock(CStrovikApp& app);
