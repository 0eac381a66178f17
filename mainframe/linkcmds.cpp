// The link settings command, its toolbar twin and disconnect. Modem dialling is
// mainfrm_modem.cpp.
#include "app/strovikapp.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "config/link/linksetup.h"
#include "config/link/linkdialogservice.h"
#include "mainframe/mainfrm.h"
#include "platform/core/prompt.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include <QStringList>

void CMainFrame::OnCommSettings()
{
    tagSerialInfo link = m_SerialInfo;
    int iface = m_nInterface;
    const auto where = [this] {
        const tagSerialInfo& r = m_SerialInfo;
        return QStringList{QString::number(m_nInterface), QString::number(r.nPort), QString::number(r.nIPAddr),
                           QString::number(r.nTcpPort), QString::number(r.nUSBIndex), m_strSerialDevice};
    };
    const QStringList before = where();
    int connected = 0;
    QString device = m_strSerialDevice;
    CCommunicater::SetProtocal(&m_nProtocal);
    ILinkSettingsDialog* dialog = nullptr;
    if (CStrovikApp* app = AfxGetApp())
        dialog = app->Services().Get<ILinkSettingsDialog>();
    if (!dialog)
        ReportNotAvailable(32892);
    else if (dialog->EditLink(link, connected, iface, device) == IDOK) {
        m_nProtocal = emProtocalProgramPort;
        m_SerialInfo = link;
        m_nInterface = EnumInterfaceType(iface);
        m_strSerialDevice = device;
    }
    // Whatever the answer, the library and the settings store get the frame's link.
    CCommunicater::SetProtocal(&m_nProtocal);
    CCommunicater::SetCommunicatCPPCfg(&m_SerialInfo, GetSafeHwnd());
    CCommunicater::SetCommunicatModbusCfg(&m_ModbusInfo, GetSafeHwnd());
    CCommunicater::SetSerialDeviceName(m_SerialInfo.nPort, m_strSerialDevice);
    KeepLinkSettings();
    // Another link may lead to another controller: what was read over the old one is not
    // claimed for it.
    if (where() != before && !IsMonitoring() && !IsOnlineModify())
        ForgetRunState();
}

void CMainFrame::KeepLinkSettings()
{
    CResourceCenter* store = CResourceCenter::Instance();
    g_WriteLinkSettings(*store, {m_nInterface, m_nProtocal, m_SerialInfo, m_ModbusInfo, m_strSerialDevice});
    // Kept at once, not only at a clean exit.
    store->SaveToReg();
    CRegistry::Flush();
}

void CMainFrame::OnDisconnect()
{
    if (IsMonitoring() || IsOnlineModify()) {
        AfxMessageBox(62849, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (m_nInterface == emInterfaceSerial && CCommunicater::ATIsConnected(emExecuteBlock, emCommandLevelNormal) == 0)
        CCommunicater::ATHangUp(GetSafeHwnd(), emExecuteBlock, emCommandLevelNormal);
    long closed = 0;
    if (m_nProtocal == emProtocalProgramPort)
        closed = CCommunicater::CloseCPPSerialPort();
    else if (m_nProtocal == emProtocalModbus)
        closed = CCommunicater::CloseModbusSerialPort();
    g_ReportCommResult(closed != 0 ? 1 : 2, g_LoadString(63060));
    ForgetRunState();
}
