// The controller's faults: the current ones (until cleared) and the history, both bounded so that
// the answer that reads either fits one frame whatever raised them.
#include "sim/controller/nxcontroller.h"
#include "sim/state/nxstatefile.h"

#include <algorithm>

using namespace tavrin;

static_assert(CNxController::kNxMaxFaults == kNxMaxHistory, "the history read back from the state file keeps as many");
// The 2 is the U16 count that ErrorInfo writes ahead of the records, so a full list and its count
// together still fit one payload.
static_assert(2 + CNxController::kNxMaxFaults * kErrorInfoSize <= kMaxPayload, "a fault list answers in one frame");

// Stamps the fault with the controller's clock and adds it to both lists. A code and step already
// listed is added again, not merged; HasCurrentFault tells a caller beforehand.
void CNxController::AddFault(std::uint16_t code, std::int32_t step)
{
    tagErrorInfo e;
    e.wCode = code;
    e.nStep = step;
    const tagGCMTime t = Clock();
    e.wYear = t.wYear;
    e.wMonth = t.wMonth;
    e.wDay = t.wDay;
    e.wHour = t.wHour;
    e.wMinute = t.wMinute;
    e.wSecond = t.wSecond;
    const auto keepNewest = [](std::vector<tagErrorInfo>& list, const tagErrorInfo& add) {
        list.push_back(add);
        if (list.size() <= kNxMaxFaults)
            return false;
        // New faults go in at the back, so the front one is the oldest.
        list.erase(list.begin());
        return true;
    };
    // Only faults pushed out of the current list are counted; the history drops its oldest without
    // a trace.
    if (keepNewest(m_current, e))
        ++m_currentDropped;
    keepNewest(m_history, e);
    MarkDirty();
}

bool CNxController::HasCurrentFault(std::uint16_t code, std::int32_t step) const
{
    return std::any_of(m_current.begin(), m_current.end(), [&](const tagErrorInfo& e) { return e.wCode == code && e.nStep == step; });
}

void CNxController::RemoveCurrentFault(std::uint16_t code, std::int32_t step)
{
    // Takes out every entry with this code and step, duplicates too, and keeps the rest oldest
    // first. Without a match the state is not marked as changed.
    const auto end = std::remove_if(m_current.begin(), m_current.end(), [&](const tagErrorInfo& e) { return e.wCode == code && e.nStep == step; });
    if (end == m_current.end())
        return;
    m_current.erase(end, m_current.end());
    MarkDirty();
}

void CNxController::ClearCurrentFaults()
{
    m_current.clear();
    // The count of dropped faults belongs to the list just emptied, so both start again together.
    // The history stays.
    m_currentDropped = 0;
}

std::uint16_t CNxController::ErrorInfo(NxSession&, PayloadReader& rd, PayloadWriter& w)
{
    const std::uint16_t code = rd.U16();
    if (!rd.Ok())
        return kResBadRequest;
    // Clearing answers with the status alone and leaves the current faults as they are.
    if (code == emCmdErrorClearHistory) {
        m_history.clear();
        MarkDirty();
        return kResOk;
    }
    if (code != emCmdErrorCurrent && code != emCmdErrorHistory)
        return kResError;
    const auto& list = code == emCmdErrorCurrent ? m_current : m_history;
    w.U16(static_cast<std::uint16_t>(list.size()));
    for (const tagErrorInfo& e : list)
        EncodeErrorInfo(w, e);
    return kResOk;
}
