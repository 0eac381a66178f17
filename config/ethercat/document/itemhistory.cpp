#include "config/ethercat/document/itemhistory.h"
#include "config/ethercat/axis/axisbasemodel.h"
#include <algorithm>

CItemHistory::State CItemHistory::Capture(const tagEtherCATMaster& master) const
{
    State s;
    if (m_kind == emGroup) {
        if (const tagEtherCATAxisGroup* g = master.FindGroup(m_number))
            s.group = *g;
        return s;
    }
    if (const tagEtherCATAxis* a = master.FindAxis(m_number)) {
        s.axis = *a;
        if (a->IsBusServo() && a->m_wDevice < master.m_arrSlave.size())
            s.slave = master.m_arrSlave[a->m_wDevice].m_identity.Value();
    }
    const std::int32_t ref = tagEtherCATAxisGroup::MemberOf(m_number);
    for (const tagEtherCATAxisGroup& g : master.m_arrGroup)
        for (int j = 0; j < tagEtherCATAxisGroup::kPositions; ++j)
            if (g.m_arrMember[size_t(j)] == ref)
                s.memberships.emplace_back(g.m_wGroupNo, j);
    return s;
}

int CItemHistory::Apply(const State& state, tagEtherCATMaster& master) const
{
    if (m_kind == emGroup) {
        if (tagEtherCATAxisGroup* g = master.FindGroup(m_number); g && state.group)
            *g = *state.group;
        return -1;
    }
    int takenBy = -1;
    if (tagEtherCATAxis* a = master.FindAxis(m_number); a && state.axis) {
        *a = *state.axis;
        if (state.slave) {
            const auto& slaves = master.m_arrSlave;
            const auto it = std::find_if(slaves.begin(), slaves.end(),
                                         [&state](const tagEtherCATSlave& s) { return s.m_identity.Value() == state.slave; });
            // Never another device than the one it had: without its slave the axis is bound to none.
            if (it == slaves.end())
                a->Unbind();
            else
                a->m_wDevice = std::uint16_t(it - slaves.begin());
        }
        // A device another axis has taken since stays that axis's: one device, one axis.
        if (a->m_wDevice != tagEtherCATAxis::kNoDevice) {
            takenBy = axisbase::DeviceHolder(master, m_number, a->m_wAxisType, a->m_wDevice, a->m_bySlot);
            if (takenBy >= 0)
                a->Unbind();
        }
    }
    // The axis takes back the places it held and leaves those it did not; a place another axis
    // has taken meanwhile stays that axis's.
    const std::int32_t ref = tagEtherCATAxisGroup::MemberOf(m_number);
    for (tagEtherCATAxisGroup& g : master.m_arrGroup)
        for (int j = 0; j < tagEtherCATAxisGroup::kPositions; ++j) {
            std::int32_t& member = g.m_arrMember[size_t(j)];
            const bool held = std::find(state.memberships.begin(), state.memberships.end(),
                                        std::pair<int, int>(g.m_wGroupNo, j)) != state.memberships.end();
            if (held && member == 0)
                member = ref;
            else if (!held && member == ref)
                member = 0;
        }
    return takenBy;
}

void CItemHistory::Reset(const tagEtherCATMaster& master)
{
    m_current = m_saved = Capture(master);
    m_undo.clear();
    m_redo.clear();
    m_lastSource = nullptr;
}

void CItemHistory::Rebase(const tagEtherCATMaster& master)
{
    m_current = Capture(master);
    m_lastSource = nullptr;
}

bool CItemHistory::Record(const tagEtherCATMaster& master, const void* source)
{
    State now = Capture(master);
    if (now == m_current)
        return false;
    // Keys typed into one edit, one after the other, are one step: its state before the first.
    const bool sameEdit = source && source == m_lastSource && !m_undo.empty() && m_redo.empty();
    // Keys that bring the item back to where they began (a refused number restored) leave no
    // step behind; the next key begins a new one.
    if (sameEdit && now == m_undo.back()) {
        m_undo.pop_back();
        m_current = std::move(now);
        m_lastSource = nullptr;
        return true;
    }
    if (!sameEdit)
        m_undo.push_back(std::move(m_current));
    m_redo.clear();
    m_current = std::move(now);
    m_lastSource = source;
    return true;
}

bool CItemHistory::Undo(tagEtherCATMaster& master)
{
    return Step(m_undo, m_redo, master);
}

bool CItemHistory::Redo(tagEtherCATMaster& master)
{
    return Step(m_redo, m_undo, master);
}

// Undo and Redo are one move between the two stacks: the state left goes onto the other one.
bool CItemHistory::Step(std::vector<State>& from, std::vector<State>& to, tagEtherCATMaster& master)
{
    if (from.empty())
        return false;
    to.push_back(Capture(master));
    m_current = std::move(from.back());
    from.pop_back();
    m_nTakenBy = Apply(m_current, master);
    m_current = Capture(master);
    m_lastSource = nullptr;
    return true;
}

bool CItemHistory::IsModified(const tagEtherCATMaster& master) const { return !(Capture(master) == m_saved); }

void CItemHistory::MarkSaved(const tagEtherCATMaster& master) { m_saved = Capture(master); }
