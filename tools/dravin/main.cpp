// dravin: the axis path monitor. Started by the environment with the language as its
// argument ("0" Chinese, "1" English), or by hand without one.
#include "resources/quillet_strings.h"
#include "tools/dravin/dravindlg.h"
#include "tools/monitorcore/monitorlink.h"
#include "tools/monitorcore/monitorwidgets.h"
#include "platform/widgets/modalrunner.h"
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tessaly"));
    quillet_InitStringResources();
    return g_RunMonitorProgram(QStringLiteral("dravin"), [](CMonitorApp& app) {
        CTavrinOscilloLink link;
        CDravinDlg dlg(app, link);
        g_RunModal(dlg);
        dlg.Model().SaveAtClose();
    });
}
