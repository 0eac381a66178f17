#include "app/project/undo.h"
#include <algorithm>
#include <iterator>

namespace UNDO {

MultiCommand::~MultiCommand()
{
    for (Command* c : m_commands)
        delete c;
}

bool MultiCommand::Add(Command* command)
{
    m_commands.push_back(command);
    return true;
}

bool MultiCommand::Execute()
{
    if (m_commands.empty())
        return false;
    for (Command* c : m_commands)
        if (!c->Execute())
            return false;
    return true;
}

bool MultiCommand::Unexecute()
{
    if (m_commands.empty())
        return false;
    for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it)
        if (!(*it)->Unexecute())
            return false;
    return true;
}

bool CommandManager::Do(Command* command)
{
    DiscardRedo();
    if (!command || !command->Execute())
        return false;
    AddCommand(command);
    return true;
}

void CommandManager::AddCommand(Command* command)
{
    // A new step taken while the saved state lies in the redo direction makes it unreachable,
    // whatever was done before (a redo that stopped short of it included).
    if (m_nStepsFromSavePoint < 0)
        m_bSavePointReachable = false;
    Push(command);
    m_nLastAction = DoAction;
}

void CommandManager::Push(Command* command)
{
    while (int(m_undo.size()) >= m_nLimit && !m_undo.empty()) {
        delete m_undo.front();
        m_undo.pop_front();
    }
    m_undo.push_back(command);
    ++m_nStepsFromSavePoint;
}

void CommandManager::Undo()
{
    if (m_undo.empty())
        return;
    --m_nStepsFromSavePoint;
    Command* c = m_undo.back();
    m_undo.pop_back();
    if (c->Unexecute()) {
        m_nLastAction = UndoAction;
        m_redo.push_back(c);
    } else {
        // Keep the command where it was: dropping it would lose the step from the history
        // and could report a changed document as saved. A partly reverted edit leaves the
        // document somewhere between two states, so it no longer counts as saved.
        m_undo.push_back(c);
        ++m_nStepsFromSavePoint;
        m_bSavePointReachable = false;
    }
}

void CommandManager::Redo()
{
    if (m_redo.empty())
        return;
    Command* c = m_redo.back();
    m_redo.pop_back();
    if (c->Execute()) {
        Push(c);
        m_nLastAction = RedoAction;
    } else {
        m_redo.push_back(c);
        m_bSavePointReachable = false;
    }
}

void CommandManager::JoinLast(int count)
{
    count = std::min(count, int(m_undo.size()));
    if (count < 2)
        return;
    auto* joined = new MultiCommand;
    auto first = std::prev(m_undo.end(), count);
    for (auto it = first; it != m_undo.end(); ++it)
        joined->Add(*it);
    m_undo.erase(first, m_undo.end());
    m_undo.push_back(joined);
    m_nStepsFromSavePoint -= count - 1;
}

void CommandManager::DiscardRedo()
{
    for (Command* c : m_redo)
        delete c;
    m_redo.clear();
}

void CommandManager::Clear()
{
    for (Command* c : m_undo)
        delete c;
    for (Command* c : m_redo)
        delete c;
    m_undo.clear();
    m_redo.clear();
}

}  // namespace UNDO
