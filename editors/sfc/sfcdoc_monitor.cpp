// The chart while the main window monitors the controller: the steps the view shows go into the
// watch buffer, their values and force marks come back into the elements, and the view draws
// the chart in monitoring style.
#include "app/lvtpane.h"
#include "editors/sfc/sfcdoc.h"
#include "editors/sfc/sfcview.h"
#include "extlib/gorlen/commtypes.h"

// Stores the rectangle whether or not the chart is monitored, so SetMonitorMode and
// GetVisibleSteps find it later. An unchanged rectangle stops here, so the frequent calls from
// scrolling and resizing do not each cost a new watch list.
void CSFCDoc::SetVisibleCells(const QRect& cells)
{
    if (cells == m_visibleCells)
        return;
    m_visibleCells = cells;
    if (m_bMonitoring)
        Env().WatchListChanged();
}

CSFCElemList CSFCDoc::GetVisibleSteps() const
{
    CSFCElemList steps;
    if (m_visibleCells.isEmpty())
        return steps;
    // Keys are row-major, row × cols + column, so the rows shown form one key range. With rows 3
    // to 5 shown it runs from 3 × cols up to, but not including, 6 × cols.
    const auto& items = m_data.GetSFCMap().Items();
    const std::uint32_t cols = CSFCElemBase::GetMaxCols();
    const auto end = items.lower_bound(std::uint32_t(m_visibleCells.bottom() + 1) * cols);
    // A top above the chart is raised to row 0, because a negative row would wrap to a huge
    // unsigned key.
    for (auto it = items.lower_bound(std::uint32_t(std::max(0, m_visibleCells.top())) * cols); it != end; ++it) {
        const SFCElemPtr& e = it->second;
        // The key range holds whole rows, so the columns are tested one element at a time; left
        // and right both count as shown.
        if (e->IsStep() && int(e->GetCol()) >= m_visibleCells.left() && int(e->GetCol()) <= m_visibleCells.right())
            steps.push_back(e);
    }
    return steps;
}

// Empty for an element that is no step and for a text that leads to no step address. The canonical
// spelling matters: filling and reading the buffer both build their keys from it, and differing
// spellings would not meet.
QString CSFCDoc::StepAddress(const SFCElemPtr& elem) const
{
    if (!elem || !elem->IsStep())
        return {};
    const QString text = elem->GetSoftAddr(true);
    if (CSFCElemBase::IsStepString(text))
        return CSFCElemBase::CanonicalStepString(text);
    // A symbol shown in place of the address.
    const QString address = Env().OtherForm(text, false);
    return CSFCElemBase::IsStepString(address) ? CSFCElemBase::CanonicalStepString(address) : QString();
}

// True means that the address is watched, also when an earlier step had already added it.
bool CSFCDoc::AddStepToWatchMap(const SFCElemPtr& elem, CSoftAddrMap& map) const
{
    const QString address = StepAddress(elem);
    if (address.isEmpty())
        return false;
    // Steps of one address share one record, so they show one value.
    const QString key = CSoftAddrMap::MakeKey(emGCMDataBool, address);
    if (!map.Find(key)) {
        tagSoftAddr rec;
        rec.strAddr = address;
        rec.nDataType = emGCMDataBool;
        map.SetAt(key, rec);
    }
    return true;
}

BOOL CSFCDoc::FillMonitorBuffer(CMonitElemBuffer* buffer)
{
    if (!buffer || !m_bMonitoring)
        return FALSE;
    const CForceTable* forces = Env().ForceTable();
    CSoftAddrMap watch;
    for (const SFCElemPtr& step : GetVisibleSteps()) {
        QString value;
        const QString address = StepAddress(step);
        // Forced steps show the forced value; the controller's force table gives it.
        if (forces && !address.isEmpty() && forces->GetForcedResult(address, emGCMDataBool, value))
            continue;
        AddStepToWatchMap(step, watch);
    }
    // The buffer is written even when no step is watched, so an empty map replaces whatever list
    // went before.
    buffer->m_nMonitMode = 0;
    buffer->WriteMonitBuf(&watch, 0);
    SetMonitorListDirty(FALSE);
    return TRUE;
}

// Goes through the steps shown now, not those shown when the buffer was filled, and sorts each
// into forced, watched or missing. Only a real change of value or force mark sets
// m_bMonitorValuesChanged, which RedrawMonitorValues waits for.
BOOL CSFCDoc::ReadMonitorBuffer(CMonitElemBuffer* buffer)
{
    if (!buffer || !m_bMonitoring)
        return FALSE;
    CSoftAddrMap values;
    buffer->ReadMonitBuf(&values);
    const CForceTable* forces = Env().ForceTable();
    bool missing = false;
    for (const SFCElemPtr& step : GetVisibleSteps()) {
        const QString address = StepAddress(step);
        if (address.isEmpty())
            continue;
        QString forced;
        if (forces && forces->GetForcedResult(address, emGCMDataBool, forced)) {
            if (!step->GetForceProperty() || step->GetDebugValue() != forced) {
                step->SetForceProperty(true);
                step->SetDebugValue(forced);
                m_bMonitorValuesChanged = true;
            }
        } else if (const tagSoftAddr* rec = values.Find(CSoftAddrMap::MakeKey(emGCMDataBool, address))) {
            // A value that was not read leaves the step as it was shown.
            if (rec->bValueRead && (step->GetForceProperty() || step->GetDebugValue() != rec->strValue)) {
                step->SetDebugValue(rec->strValue);
                step->SetForceProperty(false);
                m_bMonitorValuesChanged = true;
            }
        } else {
            // A step whose force was just lifted can land here too, since FillMonitorBuffer left
            // it out while it was forced.
            missing = true;  // shown since the watch list was made
        }
    }
    // One request after the loop serves all missing steps; their values come with a later read.
    if (missing)
        Env().WatchListChanged();
    return TRUE;
}

BOOL CSFCDoc::RedrawMonitorValues()
{
    if (m_bMonitorValuesChanged) {
        // The steps are collected as cell keys, and a step can be in both sets.
        std::set<std::uint32_t> active, forced;
        for (const SFCElemPtr& step : GetVisibleSteps()) {
            if (step->IsActiveStep())
                active.insert(step->GetItemKey());
            if (step->GetForceProperty())
                forced.insert(step->GetItemKey());
        }
        for (CView* v : GetViews())
            if (auto* view = qobject_cast<CSFCView*>(v))
                view->SetActiveSteps(active, forced);
    }
    m_bMonitorValuesChanged = false;
    return TRUE;
}

BOOL CSFCDoc::SetMonitorMode(BOOL on)
{
    // The pane is told before the early return, so it gets the state even when the document's mode
    // does not change.
    if (ILVTPane* pane = GetLVTView())
        pane->SetOnlineModify(on ? 1 : 0);
    const bool monitoring = on != 0;
    if (monitoring == m_bMonitoring)
        return FALSE;
    // Must be set before the loop below, because SetVisibleCells asks for a new watch list only
    // while this flag is on.
    m_bMonitoring = monitoring;
    for (CView* v : GetViews())
        if (auto* view = qobject_cast<CSFCView*>(v)) {
            view->SetMonitorState(monitoring ? 1 : 0);
            SetVisibleCells(view->VisibleCells());
        }
    // SetVisibleCells does nothing for an unchanged rectangle, so the list is marked dirty here in
    // any case.
    SetMonitorListDirty(TRUE);
    UpdateAllViews(nullptr);
    return TRUE;
}
