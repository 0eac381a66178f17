/*
 * Runs and reverses chart edits on the element map supplied by the host. Commands keep shared
 * pointers to the elements they took out, so undo puts back the same objects and not copies. An
 * element's key follows from its cell, so whatever moves elements must also file them again.
 */
#include "editors/sfc/sfcundo.h"

namespace {
void PutAll(CSFCElemMap& map, const CSFCElemList& list)
{
    for (const SFCElemPtr& e : list)
        map.SetAt(e->GetItemKey(), e);
}

void TakeAll(CSFCElemMap& map, const CSFCElemList& list)
{
    for (const SFCElemPtr& e : list)
        map.RemoveKey(e->GetItemKey());
}

// Moves every element from row `from` on (down: one row down, else one row up).
void ShiftRows(CSFCElemMap& map, std::uint32_t from, bool down)
{
    // The elements change their rows while still filed under the old keys, which leaves the map's
    // order alone during the loop; PutRightKey then files them all again.
    for (const auto& [key, e] : map)
        if (e->GetRow() >= from) {
            if (down)
                e->MoveDown(1);
            else
                e->MoveUp(1);
        }
    map.PutRightKey();
}
}  // namespace

namespace SFC_UNDO {

bool AddCommand::Execute()
{
    PutAll(m_host.CommandMap(), m_list);
    return true;
}

bool AddCommand::Unexecute()
{
    m_host.CloseInnerLadderWindows(m_list);
    TakeAll(m_host.CommandMap(), m_list);
    return true;
}

bool ClearCommand::Execute()
{
    m_host.CloseInnerLadderWindows(m_list);
    TakeAll(m_host.CommandMap(), m_list);
    return true;
}

bool ClearCommand::Unexecute()
{
    PutAll(m_host.CommandMap(), m_list);
    return true;
}

bool AddRowCommand::Execute()
{
    CSFCElemMap& map = m_host.CommandMap();
    if (map.GetLastRow() < long(m_nRow))
        return false;
    ShiftRows(map, m_nRow, true);
    return true;
}

bool AddRowCommand::Unexecute()
{
    CSFCElemMap& map = m_host.CommandMap();
    if (map.GetLastRow() < long(m_nRow))
        return false;
    // The inserted row is empty, so the move starts one below it: after an insertion at row 2, the
    // rows from 3 on go back up.
    ShiftRows(map, m_nRow + 1, false);
    return true;
}

bool DelRowCommand::Execute()
{
    CSFCElemMap& map = m_host.CommandMap();
    if (map.GetLastRow() < long(m_nRow))
        return false;
    // A redo collects the row afresh; without this the elements of the earlier run would be listed
    // twice.
    m_list.clear();
    for (const auto& [key, e] : map)
        if (e->GetRow() == m_nRow)
            m_list.push_back(e);
    // An element of the deleted row keeps no window open: its ladder is out of the chart.
    m_host.CloseInnerLadderWindows(m_list);
    // Must come before the shift, or the row moving up would meet these elements on the same keys.
    TakeAll(map, m_list);
    ShiftRows(map, m_nRow + 1, false);
    return true;
}

bool DelRowCommand::Unexecute()
{
    CSFCElemMap& map = m_host.CommandMap();
    // Makes room first, so the returning elements find their row free.
    ShiftRows(map, m_nRow, true);
    PutAll(map, m_list);
    return true;
}

bool ModifyCommand::Execute()
{
    m_host.CloseInnerLadderWindow(m_old);
    m_new->SwapLadder(*m_old);
    // The old element goes out before the new one goes in. Both may have the same key, and the
    // other order would then remove the new element.
    m_host.CommandMap().RemoveKey(m_old->GetItemKey());
    m_host.CommandMap().SetAt(m_new->GetItemKey(), m_new);
    return true;
}

bool ModifyCommand::Unexecute()
{
    m_host.CloseInnerLadderWindow(m_new);
    m_old->SwapLadder(*m_new);
    m_host.CommandMap().RemoveKey(m_new->GetItemKey());
    m_host.CommandMap().SetAt(m_old->GetItemKey(), m_old);
    return true;
}

}  // namespace SFC_UNDO
