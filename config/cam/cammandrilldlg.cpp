#include "config/cam/cammandrilldlg.h"
#include "extlib/gorlen/camsetting.h"

bool g_RunCamMandrillDlg(tagCamSwitchSet* set, int unit, const QString& masterLength, bool editable, QWidget* parent)
{
    (void)set;
    (void)unit;
    (void)masterLength;
    (void)editable;
    (void)parent;
    return false;
}
