/*
 * Decides which monitoring commands the chart selection allows, builds the address records for
 * them and carries them out. g_RunSFCDebugCommand asks g_SFCDebugCommandEnabled first, then lets
 * g_SFCDebugRecords fill the map that the dialog gets. All of them rely on the address the
 * document gives a step: an element with an empty one is passed over. No state is kept between
 * calls.
 */
#include "editors/sfc/sfcdebugcmds.h"

#include "app/strovikapp.h"
#include "editors/sfc/sfcdoc.h"
#include "extlib/gorlen/commtypes.h"
#include "mainframe/debugdlg.h"
#include "mainframe/mainfrm.h"
#include "resources/quillet_ids.h"

namespace {

// False without a force table, so Unforce stays disabled while no main window gives one. The value
// read is dropped; the result code alone counts.
bool IsForced(const CSFCDoc& doc, const SFCElemPtr& step, const CForceTable* forces)
{
    QString value;
    const QString address = doc.StepAddress(step);
    return forces && !address.isEmpty() && forces->GetForcedResult(address, emGCMDataBool, value) != 0;
}

bool AddToMonitorRange(UINT id)
{
    return id >= ID_ADD_TO_MONITOR_FIRST && id <= ID_ADD_TO_MONITOR_LAST;
}

}  // namespace

bool g_SFCDebugCommandEnabled(UINT id, const tagSFCDebugState& state, const CSFCDoc& doc, const CSFCElemList& selection,
                              const CForceTable* forces)
{
    const auto anyStep = [&](bool forcedOnly) {
        for (const SFCElemPtr& e : selection)
            if (e && e->IsStep() && !doc.StepAddress(e).isEmpty() && (!forcedOnly || IsForced(doc, e, forces)))
                return true;
        return false;
    };
    switch (id) {
    // Write needs exactly one step and monitor state 1. Force and Unforce take any nonzero state
    // and need just one fitting step among the selected elements.
    case ID_DEBUG_WRITE:
        return state.monitorState == 1 && !state.isProtected && selection.size() == 1 && selection.front() &&
               selection.front()->IsStep() && !doc.StepAddress(selection.front()).isEmpty();
    case ID_DEBUG_FORCE: return state.monitorState != 0 && !state.isProtected && anyStep(false);
    case ID_DEBUG_UNFORCE: return state.monitorState != 0 && !state.isProtected && anyStep(true);
    case ID_DEBUG_UNFORCE_ALL:
    case ID_DEBUG_READ_ALL_FORCED: return state.monitorState == 1;
    default: return AddToMonitorRange(id) && anyStep(false);
    }
}

void g_SFCDebugRecords(UINT id, const CSFCDoc& doc, const CSFCElemList& selection, const CForceTable* forces, CSoftAddrMap& out)
{
    out.RemoveAll();
    // Moves on only when a record is stored, so the keys have no gaps: if the second of three
    // elements has no address, the other two get 0 and 1.
    int next = 0;
    for (const SFCElemPtr& e : selection) {
        const QString address = doc.StepAddress(e);
        if (address.isEmpty() || (id == ID_DEBUG_UNFORCE && !IsForced(doc, e, forces)))
            continue;
        tagSoftAddr rec;
        rec.strAddr = address;
        rec.nDataType = emGCMDataBool;
        rec.strValue = e->GetDebugValue();
        out.SetAt(QString::number(next++), rec);
        if (id == ID_DEBUG_WRITE)
            break;
    }
}

bool g_RunSFCDebugCommand(UINT id, const tagSFCDebugState& state, const CSFCDoc& doc, const CSFCElemList& selection,
                          QWidget* parent)
{
    CMainFrame* frame = g_GetMainFrame();
    const CForceTable* forces = frame ? frame->GetForceTable() : nullptr;
    // A disabled command of this group still returns true, so the caller can tell it from a
    // foreign one, which gives false.
    if (!g_SFCDebugCommandEnabled(id, state, doc, selection, forces))
        return id == ID_DEBUG_WRITE || id == ID_DEBUG_FORCE || id == ID_DEBUG_UNFORCE || id == ID_DEBUG_UNFORCE_ALL ||
               id == ID_DEBUG_READ_ALL_FORCED || AddToMonitorRange(id);
    switch (id) {
    case ID_DEBUG_WRITE:
    case ID_DEBUG_FORCE:
    case ID_DEBUG_UNFORCE: {
        CSoftAddrMap records;
        g_SFCDebugRecords(id, doc, selection, forces, records);
        if (!records.IsEmpty())
            g_RunDebugDlg(id == ID_DEBUG_FORCE ? 1 : id == ID_DEBUG_WRITE ? 2 : 3, &records, parent);
        return true;
    }
    case ID_DEBUG_UNFORCE_ALL:
        if (frame)
            frame->UnforceAll();
        return true;
    case ID_DEBUG_READ_ALL_FORCED: g_ShowReadAllForcedDlg(); return true;
    // An id that gets here is in the add-to-table range, since the check above turned the others
    // away. The address is just a filter; the table receives the GetSoftAddr text.
    default:
        if (CStrovikApp* app = AfxGetApp())
            for (const SFCElemPtr& e : selection)
                if (const QString address = doc.StepAddress(e); !address.isEmpty())
                    app->AddToMonitorTable(id, e->GetSoftAddr(true), emGCMDataBool);
        return true;
    }
}
