// The ladder document while the main window monitors the controller: the visible elements into
// the watch buffer and their values back, and the switch between the edit and the monitor mode.
#include "app/lvtpane.h"
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldmonitor.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "mainframe/mainfrm.h"

namespace {

// The cells whose elements the document watches: those of the rows its view shows. False when it
// has no buffer, no view, or a hidden or empty one.
bool WatchedCells(CLDDoc& doc, const CMonitElemBuffer* buffer, tagLDCellRange& out)
{
    CLDView* view = doc.GetLDView();
    if (!buffer || !view || !view->isVisible())
        return false;
    CLDMonitorExchange exchange(doc.GetEngine());
    const tagLDCellRange shown = exchange.VisibleCells(view->GetVisibleRect());
    if (shown.empty)
        return false;
    out = exchange.WatchedCells(shown);
    return true;
}

const CForceTable* FrameForceTable()
{
    CStrovikApp* app = AfxGetApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->GetMainFrame()) : nullptr;
    return frame ? frame->GetForceTable() : nullptr;
}

}  // namespace

BOOL CLDDoc::FillMonitorBuffer(CMonitElemBuffer* buffer)
{
    tagLDCellRange cells;
    if (!WatchedCells(*this, buffer, cells))
        return FALSE;
    CStrovikApp* app = AfxGetApp();
    const CGVTList* gvt = app && app->GetDataManageCenter() ? app->GetDataManageCenter()->GetGVTList() : nullptr;
    if (CLDMonitorExchange(*m_pEngine).Fill(cells, *buffer, m_pEngine->GetILVerifier(), gvt))
        SetMonitorListDirty(FALSE);
    return TRUE;
}

BOOL CLDDoc::ReadMonitorBuffer(CMonitElemBuffer* buffer)
{
    tagLDCellRange cells;
    if (!WatchedCells(*this, buffer, cells))
        return FALSE;
    if (CLDMonitorExchange(*m_pEngine).Read(cells, *buffer, FrameForceTable()))
        m_bMonitorValuesChanged = true;
    return TRUE;
}

BOOL CLDDoc::RedrawMonitorValues()
{
    // Values that did not change since the last read are not painted again.
    CLDView* view = GetLDView();
    if (m_bMonitorValuesChanged && view && view->isVisible())
        view->repaint();
    m_bMonitorValuesChanged = false;
    return TRUE;
}

BOOL CLDDoc::SetMonitorMode(BOOL on)
{
    if (!on)
        m_pEngine->PostWatchListChanged();
    if (ILVTPane* pane = GetLVTView())
        pane->SetOnlineModify(on ? 1 : 0);
    for (auto& [key, e] : GetLDData()->m_mapElems)
        e->m_nPowerFlow = 0;
    m_bMonitorValuesChanged = true;
    InvalidateElements(1);
    if (CLDView* view = GetLDView())
        view->SetViewMode(on ? emViewMonitor : emViewEdit);
    SetMonitorListDirty(TRUE);
    UpdateAllViews(nullptr);
    return TRUE;
}

void CLDDoc::MarkAllForRecheck() { m_pEngine->MarkAllForRecheck(); }

void CLDDoc::ClearAllAddrLists() { m_pEngine->ClearAllAddrLists(); }
