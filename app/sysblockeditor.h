#pragma once
// The system block sheet, provided by the system block configuration through the application's
// service registry. Edit runs the sheet on the project's record; on OK the sheet has written the
// record and the caller marks the project modified. Returns IDOK or IDCANCEL.
class CDataManageCenter;

class ISystemBlockEditor {
public:
    virtual ~ISystemBlockEditor() = default;
    virtual int EditSystemBlock(CDataManageCenter& dc, int page, bool editable) = 0;
};

// The controller port dialogs on the project's record, provided by the system block
// configuration: the protocol choice of COM0-COM2, the Modbus link table of COM1 (1) or COM2
// (2), the Modbus TCP slave list and the controller's own Ethernet settings. Each returns IDOK or IDCANCEL; the caller marks the
// project modified.
class IPortConfigEditor {
public:
    virtual ~IPortConfigEditor() = default;
    virtual int EditCommPort(CDataManageCenter& dc, int port) = 0;
    virtual int EditModbusLinks(CDataManageCenter& dc, int port) = 0;
    virtual int EditModbusTcp(CDataManageCenter& dc) = 0;
    virtual int EditEthernet(CDataManageCenter& dc) = 0;
};
