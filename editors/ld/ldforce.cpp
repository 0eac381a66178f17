// The ladder view's write and force commands: which of them the element at the cursor allows,
// and the dialogs they open with its elements.
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldgrid.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/queryer/queryer.h"
#include "mainframe/debugdlg.h"
#include "mainframe/mainfrm.h"

// The commands below start from this element. A null result covers no document, no cursor, an
// empty cell, a pending recheck and an element without monitored addresses, so callers need a
// single test.
LDElemPtr CLDView::CursorMonitoredElem() const
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return nullptr;
    const tagCoordinate c = m_pCursor->GetCursor();
    const LDElemPtr e = doc->GetEngine().GetElem(c.nRow, c.nCol);
    // Until the monitoring cycle has verified a changed text again, the list still names the
    // old operands: nothing is offered rather than the wrong element.
    return e && !e->m_bRecheck && !e->GetAddrList().empty() ? e : nullptr;
}

// Each call builds a fresh map that the caller owns; null means there is no monitored element.
std::unique_ptr<CSoftAddrMap> CLDView::CursorElemMap() const
{
    const LDElemPtr e = CursorMonitoredElem();
    if (!e)
        return nullptr;
    auto map = std::make_unique<CSoftAddrMap>();
    e->AppendToMap(map.get());
    return map;
}

// One suitable operand is enough to enable the command. Call instructions are refused outright,
// and without a hardware queryer the answer is FALSE.
BOOL CLDView::CanForceOrWriteAtCursor(BOOL bForce) const
{
    const LDElemPtr e = CursorMonitoredElem();
    CStrovikApp* app = AfxGetApp();
    IHardwareQueryer* hw = app ? app->GetHardwareQueryer() : nullptr;
    if (!e || e->IsCallIns() || !hw)
        return FALSE;
    CMainFrame* frame = g_GetMainFrame();
    const CForceTable* table = frame ? frame->GetForceTable() : nullptr;
    for (const tagSoftAddr& rec : e->GetAddrList()) {
        if (rec.bConstant || rec.bExclude || hw->IsReservedElem(rec.strAddr) || !CanForceOrWrite(rec.strAddr, bForce ? 1 : 0))
            continue;
        // Writing needs no more than the checks above, while forcing also needs the force table's
        // consent if there is a table. The address is converted here exactly as in
        // CanUnforceAtCursor, so change both together.
        if (!bForce || !table || table->CanForce(g_fChangeAddrBase(rec.strAddr, 8, 10), rec.nDataType))
            return TRUE;
    }
    return FALSE;
}

bool CLDView::CursorReadsInputsOnly() const
{
    const LDElemPtr e = CursorMonitoredElem();
    if (!e || e->IsCallIns())
        return false;
    // Stays false when constants and excluded entries are all there is, so an element without a
    // real operand does not count as reading inputs. X operands beside a constant give true; one
    // operand with another register name gives false.
    bool any = false;
    for (const tagSoftAddr& rec : e->GetAddrList()) {
        if (rec.bConstant || rec.bExclude)
            continue;
        if (CSymbolNameParser(rec.strAddr).GetRegName() != u"X")
            return false;
        any = true;
    }
    return any;
}

// Unlike forcing, this needs the force table: without one there is nothing to ask, and the answer
// is FALSE.
BOOL CLDView::CanUnforceAtCursor() const
{
    const LDElemPtr e = CursorMonitoredElem();
    CMainFrame* frame = g_GetMainFrame();
    const CForceTable* table = frame ? frame->GetForceTable() : nullptr;
    if (!e || e->IsCallIns() || !table)
        return FALSE;
    for (const tagSoftAddr& rec : e->GetAddrList())
        if (!rec.bConstant && !rec.bExclude && table->CanUnforce(g_fChangeAddrBase(rec.strAddr, 8, 10), rec.nDataType))
            return TRUE;
    return FALSE;
}

// Mode 0 goes to the main frame's set-element dialog, and the other modes go to g_RunDebugDlg. The
// map is freed when this method returns, so the pointer passed on is valid just for the call.
void CLDView::EditElementOperands(int mode)
{
    const auto map = CursorElemMap();
    if (!map || map->IsEmpty())
        return;
    if (mode == 0) {
        if (CMainFrame* frame = g_GetMainFrame())
            frame->ShowSetElementDlg(0, map.get());
        return;
    }
    g_RunDebugDlg(mode, map.get(), this);
}

// For a box this relies on m_nHitOffset, which CLDGrid::GetCellRect stores, so the hit must have
// been taken before. Offsets 0 and 1 both give operand 0, and offset 3 gives operand 2.
int CLDView::ClickedOperandIndex(std::int64_t x, std::int64_t y) const
{
    const LDElemPtr e = CursorMonitoredElem();
    if (!e)
        return 0;
    if (!e->m_bFuncBlock)
        return std::max(0, e->m_nHitOffset - 1);  // the box's name is its first column
    // A function block's pins are its operands after the name (operand 0): pin n is operand n.
    const CLDEditEngine& engine = GetLDDoc()->GetEngine();
    // GetMouseIndex gets the point relative to the block's top left corner, so margin, column and
    // row top are taken off first. The document needs no null test here because a monitored
    // element implies one.
    const std::int64_t left = CLDGrid(engine).Margin() + std::int64_t(e->m_nCol) * CLDGrid::CellWidth();
    return std::max(0, e->GetMouseIndex(int(x - left), int(y - engine.GetRowTop(e->m_nRow))));
}

void CLDView::UpdateSetElementDlg(int operandIndex)
{
    CMainFrame* frame = g_GetMainFrame();
    CDebugNewDlg* dlg = frame ? frame->GetSetElementDlg() : nullptr;
    if (!dlg)
        return;
    // On a cell without monitored operands SetElements is not called, so an open dialog is left as
    // it is.
    if (const auto map = CursorElemMap(); map && !map->IsEmpty())
        dlg->SetElements(map.get(), operandIndex);
}

// TRUE means the id belongs to this group, even if no dialog opened because the cursor had no
// usable element. The numbers passed are the modes of EditElementOperands.
BOOL CLDView::RunForceCommand(UINT id)
{
    switch (id) {
    case ID_DEBUG_FORCE: EditElementOperands(1); return TRUE;
    case ID_DEBUG_WRITE: EditElementOperands(2); return TRUE;
    case ID_DEBUG_UNFORCE: EditElementOperands(3); return TRUE;
    case ID_DEBUG_WRITE_ELEMENT: EditElementOperands(0); return TRUE;
    case ID_DEBUG_UNFORCE_ALL:
        if (CMainFrame* frame = g_GetMainFrame())
            frame->UnforceAll();
        return TRUE;
    case ID_DEBUG_READ_ALL_FORCED: g_ShowReadAllForcedDlg(); return TRUE;
    default: return FALSE;
    }
}
