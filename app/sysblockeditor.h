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
