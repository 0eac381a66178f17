#pragma once
// Undo history of the editors: commands that can be undone and redone, bounded in number,
// with a save point that tells whether the document differs from its saved state.
#include <list>

namespace UNDO {

class Command {
public:
    virtual ~Command() = default;
    virtual bool Execute() = 0;    // apply (also redo); true on success
    virtual bool Unexecute() = 0;  // revert; true on success
};

// Several commands as one step. Owns its sub-commands.
class MultiCommand : public Command {
public:
    ~MultiCommand() override;
    bool Add(Command* command);
    bool IsEmpty() const { return m_commands.empty(); }
    int Count() const { return int(m_commands.size()); }
    bool Execute() override;
    bool Unexecute() override;

private:
    std::list<Command*> m_commands;
};

class CommandManager {
public:
    enum LastAction { None = 0, UndoAction = 1, RedoAction = 2, DoAction = 3 };

    explicit CommandManager(int limit = 1000) : m_nLimit(limit) {}
    ~CommandManager() { Clear(); }
    CommandManager(const CommandManager&) = delete;
    CommandManager& operator=(const CommandManager&) = delete;

    // Discards the redo list and executes the command. On success the manager owns it; on
    // failure it stays the caller's.
    bool Do(Command* command);
    // Records a command the caller has already carried out; the manager owns it.
    void AddCommand(Command* command);
    void Undo();
    void Redo();
    void Clear();
    // The last count steps (all that remain when fewer) become one step, undone and redone together.
    void JoinLast(int count);
    // Forgets the commands that could be redone (an attempt undone that nobody asked to redo).
    void DiscardRedo();

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    int UndoCount() const { return int(m_undo.size()); }
    int RedoCount() const { return int(m_redo.size()); }
    int GetLimit() const { return m_nLimit; }
    void SetLimit(int limit) { m_nLimit = limit; }

    // Save point bookkeeping read by the owning document.
    int m_nStepsFromSavePoint = 0;
    int m_nLastAction = None;
    bool m_bSavePointReachable = true;
    // Differs from the saved state.
    bool IsAwayFromSavePoint() const { return m_nStepsFromSavePoint != 0 || !m_bSavePointReachable; }
    // The current state becomes the saved state.
    void MarkSavePoint()
    {
        m_nStepsFromSavePoint = 0;
        m_bSavePointReachable = true;
    }

private:
    // Onto the undo list (the oldest dropped past the limit), one step further from the save point.
    void Push(Command* command);
    std::list<Command*> m_undo;  // oldest first
    std::list<Command*> m_redo;  // in the order undone
    int m_nLimit;
};

}  // namespace UNDO
