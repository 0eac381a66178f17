#pragma once
// The toolbars of the main window as the user arranged them: the seven toolbars of the program
// with their buttons, and up to ten toolbars of the user's own, each with a name. Kept without
// windows, so the customization rules and the stored form are tested alone; the frame makes its
// toolbars from it and stores it in the settings store after every change.
//
// Stored form: a JSON object {"format": "Quillet toolbars", "version": 1, "bars": [{"id": …,
// "name": …, "buttons": [command ids, 0 = separator]}]}. Reading refuses the whole entry (the
// caller then takes the defaults) when it is too large, not of this format or version, names a
// toolbar or command that does not exist, repeats a toolbar or a user toolbar's name, or exceeds
// the caps below.
#include "platform/core/wintypes.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

struct tagToolbarSpec {
    UINT id = 0;           // the toolbar's control id
    QString name;          // a user toolbar's name (the program's toolbars take their captions)
    QList<UINT> buttons;   // command ids; 0 is a separator
    bool operator==(const tagToolbarSpec&) const = default;
};

class CToolbarSet {
public:
    static constexpr UINT kFirstUserId = 59432;   // control ids of the user toolbars
    static constexpr UINT kLastUserId = 59441;
    static constexpr UINT kFirstUserCommand = 32793;  // their show/hide commands
    static constexpr int kMaxUserToolbars = 10;
    static constexpr int kMaxButtons = 64;
    static constexpr int kMaxNameLength = 64;
    static constexpr qint64 kMaxStoredBytes = 64 * 1024;

    // The program's toolbars with their buttons, no user toolbar.
    static CToolbarSet Defaults();
    // The default buttons of one of the program's toolbars (empty for any other id).
    static QList<UINT> DefaultButtons(UINT id);
    // The program's toolbars in creation order: caption string and control id.
    static const std::vector<std::pair<UINT, UINT>>& ProgramToolbars();

    static bool IsUserToolbar(UINT id) { return id >= kFirstUserId && id <= kLastUserId; }
    // The command that shows and hides a toolbar (a program toolbar's is its own id) and back
    // (0 for a command that toggles no toolbar).
    static UINT ToggleCommandOf(UINT id);
    static UINT ToolbarOfToggleCommand(UINT command);

    const std::vector<tagToolbarSpec>& Bars() const { return m_bars; }
    const tagToolbarSpec* Find(UINT id) const;
    bool operator==(const CToolbarSet&) const = default;

    // A new user toolbar under the first free id; 0 when ten exist, or the name is empty, too
    // long or taken.
    UINT AddUserToolbar(const QString& name);
    bool RenameUserToolbar(UINT id, const QString& name);
    bool DeleteUserToolbar(UINT id);
    // Whether a user toolbar may take the name (another toolbar of the user has it, or it is empty).
    bool IsNameFree(const QString& name, UINT except = 0) const;

    // Buttons: pos -1 appends. A command stands once on a toolbar; the zoom combo box exists once,
    // so placing it moves it from wherever it stood. False when nothing changed.
    bool InsertButton(UINT bar, int pos, UINT command);
    bool RemoveButton(UINT bar, int pos);
    bool MoveButton(UINT bar, int from, int to);
    // A program toolbar gets its buttons back; a user toolbar loses its buttons.
    void ResetToolbar(UINT id);
    // Every program toolbar gets its buttons back; the user toolbars stay.
    void ResetAll();

    QByteArray Save() const;
    // knownCommand tells which command ids may stand on a toolbar. False (out untouched) for an
    // entry that is damaged or not ours.
    static bool Load(const QByteArray& bytes, const std::function<bool(UINT)>& knownCommand, CToolbarSet& out);

private:
    tagToolbarSpec* FindMutable(UINT id);
    std::vector<tagToolbarSpec> m_bars;
};
