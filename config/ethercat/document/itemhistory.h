#pragma once
// The edit history of an axis or group document. Its pages write the master's record at every
// change; the history keeps what the document's own item looked like before each change, so that
// Undo and Redo bring it back, and tells whether the item differs from what was last saved. Only
// the document's item is kept and restored: an axis with its group memberships, a group with its
// members and parameters; what other documents changed meanwhile stays as they left it. An axis
// goes back to the slave it was bound to wherever that slave now stands; to none when it is gone,
// and to none when another axis drives that device now (two axes never drive one device).
#include "extlib/fieldbus/ethercatcfg.h"
#include <cstdint>
#include <optional>
#include <vector>

class CItemHistory {
public:
    enum EKind { emAxis, emGroup };
    CItemHistory(EKind kind, int number) : m_kind(kind), m_number(number) {}

    // Starts afresh on the master as it is: nothing to undo, the item counts as saved.
    void Reset(const tagEtherCATMaster& master);
    // The item as it stands is the one to compare the next change with, without a step of its
    // own (another document or the tree changed it).
    void Rebase(const tagEtherCATMaster& master);
    // After a change: one step when the item differs from before it. Changes that come one after
    // the other from the same source (the keys typed into one edit) make one step; a null source
    // makes a step of each change; keys that end where their step began take the step back.
    // True when the item changed.
    bool Record(const tagEtherCATMaster& master, const void* source);
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // The item as it was before the last step (after the step undone); false when there is none.
    bool Undo(tagEtherCATMaster& master);
    bool Redo(tagEtherCATMaster& master);
    // The axis that drives the device the last Undo or Redo would have bound this axis to, which
    // left this axis without a device; -1 when that step kept its device.
    int DeviceTakenBy() const { return m_nTakenBy; }
    // Whether the item differs from what was last saved.
    bool IsModified(const tagEtherCATMaster& master) const;
    void MarkSaved(const tagEtherCATMaster& master);

private:
    struct State {
        std::optional<tagEtherCATAxis> axis;
        std::optional<tagEtherCATAxisGroup> group;
        // For an axis: the (group number, position) pairs that hold it.
        std::vector<std::pair<int, int>> memberships;
        // For an axis bound to a slave: that slave itself (CSlaveIdentity), not its place in the
        // bus, which the tree's moves and deletes change under the states kept.
        std::uint64_t slave = 0;
        bool operator==(const State&) const = default;
    };
    State Capture(const tagEtherCATMaster& master) const;
    // The number of the axis that holds the device the state was bound to, -1 none.
    int Apply(const State& state, tagEtherCATMaster& master) const;
    bool Step(std::vector<State>& from, std::vector<State>& to, tagEtherCATMaster& master);

    EKind m_kind;
    int m_number;
    State m_current, m_saved;
    std::vector<State> m_undo, m_redo;
    const void* m_lastSource = nullptr;
    int m_nTakenBy = -1;
};
