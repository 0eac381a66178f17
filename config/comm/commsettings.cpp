/*
 * Lends the caller's link record to a modal dialog and turns its result into IDOK or IDCANCEL.
 */
#include "config/comm/commsettings.h"
#include "app/strovikapp.h"
#include "platform/widgets/modalrunner.h"

int CLinkSettingsService::EditLink(tagSerialInfo& link, int& connected, int& iface, QString& device)
{
    CCommSettingDlg dlg(m_lib, &link, &connected, &iface, device);
    const int rc = g_RunModal(dlg);
    // Copied back on acceptance only, so cancelling keeps the caller's device name.
    if (rc == QDialog::Accepted)
        device = dlg.Model().GetDevice();
    // Rejected is 0 but IDCANCEL is 2, so rc can't be returned directly.
    return rc == QDialog::Accepted ? IDOK : IDCANCEL;
}

void g_RegisterCommSettings(CStrovikApp& app)
{
    app.Services().Provide<ILinkSettingsDialog>(std::make_unique<CLinkSettingsService>());
}
