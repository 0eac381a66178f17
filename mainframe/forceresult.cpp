// The main window's side of writing and forcing elements: the results of the asynchronous
// requests, the force table kept in step with the controller, unforcing everything and the
// modeless set-element dialog.
#include "app/strovikapp.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "mainframe/debugdlg.h"
#include "mainframe/mainfrm.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"

namespace {
// The operation text of a result's command; 0 for commands that are not reported.
UINT OperationOf(int cmd)
{
    switch (cmd) {
    case 121: case 125: return IDS_OP_FORCE;
    case 122: case 126: return IDS_OP_UNFORCE;
    case 124: case 128: return IDS_OP_WRITE;
    default: return 0;
    }
}
bool IsForce(int cmd) { return cmd == 121 || cmd == 125; }
bool IsUnforce(int cmd) { return cmd == 122 || cmd == 126; }
}  // namespace

tagDebugEnv tagDebugEnv::OfApp()
{
    tagDebugEnv env;
    CStrovikApp* app = AfxGetApp();
    if (!app)
        return env;
    env.hardware = app->GetHardwareQueryer();
    if (auto* frame = dynamic_cast<CMainFrame*>(app->GetMainFrame())) {
        env.forceTable = frame->GetForceTable();
        env.resultWnd = frame->GetSafeHwnd();
    }
    return env;
}

QString CMainFrame::FormatElemList(const CSoftAddrMap* map, BOOL bToOctal) const
{
    if (!map)
        return {};
    const CResourceCenter* store = CResourceCenter::Instance();
    const bool symbols = store && store->GetInt(QStringLiteral("bShowSymbol"), 0) != 0;
    CDataManageCenter* dc = AfxGetApp() ? AfxGetApp()->GetDataManageCenter() : nullptr;
    const CGVTList* gvt = symbols && dc ? dc->GetGVTList() : nullptr;
    QStringList names;
    for (const auto& [key, rec] : map->GetItems()) {
        QString text = bToOctal ? g_fChangeAddrBase(rec->strAddr, 10, 8) : rec->strAddr;
        if (gvt)
            if (const CGVTItem* item = gvt->FindByAddress(text); item && !item->GetName().isEmpty())
                text = item->GetName();
        names << text;
    }
    return names.join(u',');
}

void CMainFrame::AddForcedElems(const CSoftAddrMap& map)
{
    for (const auto& [key, rec] : map.GetItems())
        m_ForceTable.AddForceAddr(*rec);
}

void CMainFrame::RemoveForcedElems(const CSoftAddrMap& map)
{
    for (const auto& [key, rec] : map.GetItems())
        m_ForceTable.RemoveForceAddr(*rec);
}

LRESULT CMainFrame::OnForceResult(WPARAM wParam, LPARAM lParam)
{
    // Both maps and the record travel with the message and are freed after it was handled.
    const tagCommunicateResult* res = g_CommResultFromLParam(lParam);
    if (!res)
        return 0;
    const UINT op = OperationOf(res->nCmd);
    if (!op)
        return 0;
    const auto* failed = reinterpret_cast<const CSoftAddrMap*>(wParam);
    // Both maps hold the addresses as sent, in the link's decimal numbering.
    const QString failedText = failed && !failed->IsEmpty() ? FormatElemList(failed, TRUE) : QString();
    QString elemText = FormatElemList(res->pMap.get(), TRUE);
    const QString opText = g_LoadString(op);
    if (res->nResult == 1) {
        // The request map holds the elements that took effect.
        if (res->pMap && IsForce(res->nCmd))
            AddForcedElems(*res->pMap);
        else if (res->pMap && IsUnforce(res->nCmd))
            RemoveForcedElems(*res->pMap);
        if (failedText.isEmpty())
            g_ReportCommResult(1, opText, elemText, {}, 1);
        else
            g_ReportCommResult(1, opText, elemText, failedText, 2);
        RedrawAll();
        return 0;
    }
    if (!failedText.isEmpty())
        elemText = elemText.isEmpty() ? failedText : elemText + u',' + failedText;
    g_ReportCommResult(res->nResult, opText, elemText, {}, 1);
    return 0;
}

BOOL CMainFrame::ReadForceTable()
{
    CSoftAddrMap map;
    const long r = CCommunicater::ReadFouceElemTable(&map, emExecuteBlock, emCommandLevelNormal);
    if (r != 1) {
        g_ReportCommResult(r, g_LoadString(IDS_OP_READ_FORCE_TABLE));
        return FALSE;
    }
    m_ForceTable.InitForceTable(map);
    return TRUE;
}

void CMainFrame::UnforceAll()
{
    const long r = CCommunicater::SingleCommand(emCmdUnforceAll, 0, emExecuteBlock, emCommandLevelNormal);
    if (r == 1)
        m_ForceTable.ClearAll();
    g_ReportCommResult(r, g_LoadString(IDS_OP_UNFORCE_ALL));
    RedrawAll();
}

void CMainFrame::ShowSetElementDlg(int, const CSoftAddrMap* elems)
{
    DestroySetElementDlg();
    m_pSetElementDlg = new CDebugNewDlg(tagDebugEnv::OfApp(), this);
    m_pSetElementDlg->SetElements(elems, 0);
    m_pSetElementDlg->show();
    const QRect frame = geometry();
    m_pSetElementDlg->move(frame.center() - m_pSetElementDlg->rect().center());
}

CDebugNewDlg* CMainFrame::GetSetElementDlg() const { return m_pSetElementDlg; }

void CMainFrame::DestroySetElementDlg()
{
    // Enter and the close command reach here from the dialog's own handlers: it goes when they
    // have returned.
    if (CDebugNewDlg* dlg = m_pSetElementDlg) {
        dlg->hide();
        dlg->deleteLater();
    }
    m_pSetElementDlg = nullptr;
}
