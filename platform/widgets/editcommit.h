#pragma once
// A value typed into a field is never lost: before the program saves, compiles, downloads or
// closes, the field that has the keyboard focus is committed as if the focus had left it. A page
// whose fields commit on leaving them implements IEditCommitter; an item view's open cell editor
// is committed as with Enter.
#include <QString>
#include <QStringList>

class QWidget;

class IEditCommitter {
public:
    virtual ~IEditCommitter() = default;
    // Commits what the page's focused field holds, as its losing the focus would.
    virtual void CommitFocusedEdit() = 0;
    // Commits as CommitFocusedEdit does; false when the field refused its text (its own box has
    // said why, and the field holds the text or takes it again): the command that asked ends.
    virtual bool CommitFocusedEditTaken()
    {
        CommitFocusedEdit();
        return true;
    }
};

// A window that keeps typed text while the focus is elsewhere (the ladder's entry box waits in a
// ladder behind another document until its ladder is in front again) enters it when the program
// saves, compiles, downloads or closes, as Enter would. A text it refuses stays; the refusal
// comes back as the sentence the user is shown (naming the window, the text and why), and the
// command that asked ends there.
class IPendingEdit {
public:
    virtual ~IPendingEdit() = default;
    virtual QString CommitPendingEdit() = 0;
    // Whether the window keeps text typed and not yet entered (its document shows it unsaved).
    virtual bool HasPendingEdit() const = 0;
};

// Commits the field that has the keyboard focus when it lies inside `within` (the window itself
// included): the nearest page around it that is an IEditCommitter commits it, else an open cell
// editor of an item view is committed. While a box or dialog over the window has the keys (the
// window list, a question), the field is the one the window gives the keys back to. Nothing
// happens when the focus is elsewhere. False when the field refused its text (said in its box).
bool g_CommitFocusedEdit(QWidget* within);
// Whether the focused field inside `within` holds text typed since it was last set.
bool g_HasTypedEdit(QWidget* within);
// Enters the text every IPendingEdit inside `within` (the window itself included) keeps; the
// refusals of the texts that were not entered.
QStringList g_CommitPendingEdits(QWidget* within);
// Whether an IPendingEdit inside `within` (the window itself included) keeps typed text.
bool g_HasPendingEdits(QWidget* within);
