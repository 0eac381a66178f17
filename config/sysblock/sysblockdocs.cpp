/*
 * Opens the system block sheet and the port dialogs as modal dialogs on the record held by the
 * data center, and offers them to the application as two services. The Edit methods share one
 * pattern: fetch the record, give IDCANCEL when there is none or the port does not fit, gather
 * what the hardware supports, run the dialog and reduce its result to IDOK or IDCANCEL.
 */
#include "config/sysblock/sysblockdocs.h"
#include "app/strovikapp.h"
#include "config/sysblock/ethernetdlg.h"
#include "config/sysblock/modbusdlgs.h"
#include "config/sysblock/modlistview.h"
#include "config/sysblock/portdlgs.h"
#include "config/sysblock/sysblockdlg.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockports.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"

void g_RegisterSysBlockClasses()
{
    g_RegisterClass<CModListDoc>("CModListDoc");
    g_RegisterClass<CModListView>("CModListView");
}

int CSysBlockEditorService::EditSystemBlock(CDataManageCenter& dc, int page, bool editable)
{
    tagSysBlockInfo* record = dc.GetSysBlockInfoPtr();
    if (!record)
        return IDCANCEL;
    // The sheet works on the record itself: its model writes the opened pages there on OK, so
    // nothing is copied back here.
    CSystemBlockDlg sheet(g_LoadString(62187), tagSysBlockCaps::From(dc), record, page, editable);
    return g_RunModal(sheet) == IDOK ? IDOK : IDCANCEL;
}

int CPortConfigService::EditCommPort(CDataManageCenter& dc, int port)
{
    tagSysBlockInfo* record = dc.GetSysBlockInfoPtr();
    // Ports count from 0, so nPortCount itself is already out of range.
    if (!record || port < 0 || port >= sysblockports::nPortCount)
        return IDCANCEL;
    CCommPortSettingDlg dlg(port, record, tagPortCaps::From(dc));
    return g_RunModal(dlg) == QDialog::Accepted ? IDOK : IDCANCEL;
}

int CPortConfigService::EditModbusLinks(CDataManageCenter& dc, int port)
{
    tagSysBlockInfo* record = dc.GetSysBlockInfoPtr();
    // Link tables are chosen for ports 1 and 2 here; port 0 is refused like any other number.
    if (!record || (port != 1 && port != 2))
        return IDCANCEL;
    const int table = port == 1 ? tagSysBlockInfo::emLinkCom1 : tagSysBlockInfo::emLinkCom2;
    CModbusLinkDlg dlg(record->m_linkTables[size_t(table)], sysblockports::GetLinkAddrFormat(*record, table),
                       tagLinkRanges::From(dc.GetHardwareQueryer()), CModbusLinkModel::PortCaption(port));
    if (g_RunModal(dlg) != QDialog::Accepted)
        return IDCANCEL;
    // The table and its address format are stored together, and not before the dialog has been
    // accepted.
    record->m_linkTables[size_t(table)] = dlg.Model().Table();
    sysblockports::SetLinkAddrFormat(*record, table, dlg.Model().GetAddrFormat());
    return IDOK;
}

int CPortConfigService::EditModbusTcp(CDataManageCenter& dc)
{
    tagSysBlockInfo* record = dc.GetSysBlockInfoPtr();
    if (!record)
        return IDCANCEL;
    CModbusTcpDlg dlg(record, tagLinkRanges::From(dc.GetHardwareQueryer()));
    return g_RunModal(dlg) == QDialog::Accepted ? IDOK : IDCANCEL;
}

int CPortConfigService::EditEthernet(CDataManageCenter& dc)
{
    tagSysBlockInfo* record = dc.GetSysBlockInfoPtr();
    if (!record)
        return IDCANCEL;
    tagEthernetCaps caps;
    caps.bDipSwitch = dc.GetCapability(QStringLiteral("EthernetDIPSwitch")) != 0;
    caps.bOnlySlave = dc.GetCapability(QStringLiteral("OnlySupportSlave")) != 0;
    CEthernetDlg dlg(record, caps);
    return g_RunModal(dlg) == QDialog::Accepted ? IDOK : IDCANCEL;
}

void g_RegisterSysBlock(CStrovikApp& app)
{
    // Ownership of both services passes to the application's service registry.
    app.Services().Provide<ISystemBlockEditor>(std::make_unique<CSysBlockEditorService>());
    app.Services().Provide<IPortConfigEditor>(std::make_unique<CPortConfigService>());
}
