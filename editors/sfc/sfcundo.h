#pragma once
// The undoable changes of an SFC chart: elements put into and taken out of cells, a row inserted
// or deleted, one element replaced by a changed copy. Every element is filed under the key of its
// cell at the moment the command runs. A command that takes an element with an inner ladder out
// of the chart first closes that ladder's window, so no window edits an element the chart no
// longer holds.
#include "app/project/undo.h"
#include "extlib/gorlen/sfcdata.h"

// What the commands work on: the chart's map and the windows of its inner ladders.
class ISFCCommandHost {
public:
    virtual ~ISFCCommandHost() = default;
    virtual CSFCElemMap& CommandMap() = 0;
    // Closes the inner-ladder window of the element; true when one was open.
    virtual bool CloseInnerLadderWindow(const SFCElemPtr& elem) = 0;
    void CloseInnerLadderWindows(const CSFCElemList& list)
    {
        for (const SFCElemPtr& e : list)
            if (e && e->HasInnerLAD())
                CloseInnerLadderWindow(e);
    }
};

namespace SFC_UNDO {

class AddCommand : public UNDO::Command {
public:
    AddCommand(const CSFCElemList& list, ISFCCommandHost& host) : m_list(list), m_host(host) {}
    bool Execute() override;
    bool Unexecute() override;

private:
    CSFCElemList m_list;
    ISFCCommandHost& m_host;
};

class ClearCommand : public UNDO::Command {
public:
    ClearCommand(const CSFCElemList& list, ISFCCommandHost& host) : m_list(list), m_host(host) {}
    bool Execute() override;
    bool Unexecute() override;

private:
    CSFCElemList m_list;
    ISFCCommandHost& m_host;
};

// An empty row inserted at row: the rows from there on move one down. Fails (the chart unchanged)
// for a row below the last used one.
class AddRowCommand : public UNDO::Command {
public:
    AddRowCommand(std::uint32_t row, ISFCCommandHost& host) : m_nRow(row), m_host(host) {}
    bool Execute() override;
    bool Unexecute() override;

private:
    std::uint32_t m_nRow;
    ISFCCommandHost& m_host;
};

// The row deleted: its elements go into the command (their inner-ladder windows closed), the rows
// below move one up. Fails for a row below the last used one.
class DelRowCommand : public UNDO::Command {
public:
    DelRowCommand(std::uint32_t row, ISFCCommandHost& host) : m_nRow(row), m_host(host) {}
    bool Execute() override;
    bool Unexecute() override;

private:
    CSFCElemList m_list;
    std::uint32_t m_nRow;
    ISFCCommandHost& m_host;
};

// One element replaced by a changed copy (its text, comment or line sides). The ladder is not part
// of the change: it goes with the element the chart holds, so undoing or redoing the change keeps
// every line entered in the ladder since.
class ModifyCommand : public UNDO::Command {
public:
    ModifyCommand(const SFCElemPtr& oldElem, const SFCElemPtr& newElem, ISFCCommandHost& host)
        : m_old(oldElem), m_new(newElem), m_host(host)
    {}
    bool Execute() override;
    bool Unexecute() override;

private:
    SFCElemPtr m_old;
    SFCElemPtr m_new;
    ISFCCommandHost& m_host;
};

}  // namespace SFC_UNDO
