// The ladder view's write and force commands: which of them the element at the cursor allows,
// and the dialogs they open with its elements.
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldentry.h"
#include "editors/ld/ldview.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/gorlen/ldcheckresult.h"
#include "extlib/queryer/queryer.h"
#include "mainframe/debugdlg.h"
#include "mainframe/mainfrm.h"

namespace {
CMainFrame* Frame()
{
    CStrovikApp* app = AfxGetApp();
    return app ? dynamic_cast<CMainFrame*>(app->GetMainFrame()) : nullptr;
}

IHardwareQueryer* Hardware()
{
    CStrovikApp* app = AfxGetApp();
    return app ? app->GetHardwareQueryer() : nullptr;
}

// The data type an operand is watched and written as: bits of the bit areas and of words are
// BOOL; a register takes the first of INT, DINT and REAL that the instruction accepts there, a
// timer or counter operand accepting only bits is its contact.
int NaturalType(const QString& address, unsigned mask)
{
    const CSymbolNameParser p(address);
    const QString reg = p.GetRegName();
    if (p.GetSymType() == emSymWordBit || reg == u"X" || reg == u"Y" || reg == u"M" || reg == u"S" || reg == u"SM"
        || reg == u"LM" || mask == emGCMDataBool)
        return emGCMDataBool;
    if (mask & (emGCMDataWord | emGCMDataInt))
        return emGCMDataInt;
    if (mask & (emGCMDataDWord | emGCMDataDInt))
        return emGCMDataDInt;
    if (mask & emGCMDataReal)
        return emGCMDataReal;
    return emGCMDataInt;
}
}  // namespace

std::unique_ptr<CSoftAddrMap> CLDView::CursorElemMap(BOOL withValues) const
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return nullptr;
    const tagCoordinate c = m_pCursor->GetCursor();
    const LDElemPtr e = doc->GetEngine().GetElem(c.nRow, c.nCol);
    ICompileExecuter* verifier = doc->GetEngine().GetILVerifier();
    if (!e || !verifier || e->IsBlockComment() || e->m_nType == CLDElement::emHLine || e->m_nType == CLDElement::emVLine)
        return nullptr;
    // A subroutine call passes its operands on: they are no elements of this rung to set.
    if (e->m_nType == CLDElement::emAppInstruction && CLDEntryModel::IsCallText(e->GetWholeInstruction()))
        return nullptr;
    tagCheckResult r;
    if (!verifier->Verify(e->GetWholeInstruction(), r, 0, 0) || r.m_lstOperand.isEmpty())
        return nullptr;
    // The values as the monitoring cycle read them last.
    CSoftAddrMap values;
    if (CMainFrame* frame = Frame(); withValues && frame && frame->GetMonitElemBuffer())
        frame->GetMonitElemBuffer()->ReadMonitBuf(&values);
    auto map = std::make_unique<CSoftAddrMap>();
    for (int i = 0; i < r.m_lstOperand.size(); ++i) {
        tagSoftAddr rec;
        rec.strAddr = r.m_lstOperand[i];
        rec.bConstant = r.m_arrOperandClass.value(i, 0) == 1 ? 1 : 0;
        rec.bExclude = rec.bConstant;  // constants are never offered
        rec.nDataType = NaturalType(rec.strAddr, r.m_lstDataType.value(i, 0));
        if (const tagSoftAddr* v = values.Find(CSoftAddrMap::MakeKey(rec.nDataType, g_fChangeAddrBase(rec.strAddr, 8, 10))))
            rec.strValue = v->strValue;
        map->SetAt(QString::number(i), rec);
    }
    return map;
}

BOOL CLDView::CanForceOrWriteAtCursor(BOOL bForce) const
{
    const auto map = CursorElemMap(FALSE);
    IHardwareQueryer* hw = Hardware();
    if (!map || !hw)
        return FALSE;
    CMainFrame* frame = Frame();
    const CForceTable* table = frame ? frame->GetForceTable() : nullptr;
    for (const auto& [key, rec] : map->GetItems()) {
        if (rec->bConstant || hw->IsReservedElem(rec->strAddr) || !CanForceOrWrite(rec->strAddr, bForce ? 1 : 0))
            continue;
        if (!bForce || !table || table->CanForce(g_fChangeAddrBase(rec->strAddr, 8, 10), rec->nDataType))
            return TRUE;
    }
    return FALSE;
}

BOOL CLDView::CanUnforceAtCursor() const
{
    const auto map = CursorElemMap(FALSE);
    CMainFrame* frame = Frame();
    const CForceTable* table = frame ? frame->GetForceTable() : nullptr;
    if (!map || !table)
        return FALSE;
    for (const auto& [key, rec] : map->GetItems())
        if (!rec->bConstant && table->CanUnforce(g_fChangeAddrBase(rec->strAddr, 8, 10), rec->nDataType))
            return TRUE;
    return FALSE;
}

void CLDView::EditElementOperands(int mode)
{
    const auto map = CursorElemMap(TRUE);
    if (!map || map->IsEmpty())
        return;
    if (mode == 0) {
        if (CMainFrame* frame = Frame())
            frame->ShowSetElementDlg(0, map.get());
        return;
    }
    g_RunDebugDlg(mode, map.get(), this);
}

void CLDView::UpdateSetElementDlg(int operandIndex)
{
    CMainFrame* frame = Frame();
    CDebugNewDlg* dlg = frame ? frame->GetSetElementDlg() : nullptr;
    if (!dlg)
        return;
    if (const auto map = CursorElemMap(TRUE))
        dlg->SetElements(map.get(), operandIndex);
}

BOOL CLDView::RunForceCommand(UINT id)
{
    switch (id) {
    case ID_DEBUG_FORCE: EditElementOperands(1); return TRUE;
    case ID_DEBUG_WRITE: EditElementOperands(2); return TRUE;
    case ID_DEBUG_UNFORCE: EditElementOperands(3); return TRUE;
    case ID_DEBUG_WRITE_ELEMENT: EditElementOperands(0); return TRUE;
    case ID_DEBUG_UNFORCE_ALL:
        if (CMainFrame* frame = Frame())
            frame->UnforceAll();
        return TRUE;
    case ID_DEBUG_READ_ALL_FORCED: g_ShowReadAllForcedDlg(); return TRUE;
    default: return FALSE;
    }
}
