#pragma once
// One QAction per command id, shared by every menu and toolbar. Triggering an action routes its
// command through the command router; before a menu opens, each of its actions takes its state
// (enabled, checked, text) from the router's update rules. Toolbars call UpdateAll (e.g. on idle).
#include "platform/core/wintypes.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>

class CCommandRouter;
struct CMenuNode;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;

class CCommandActions : public QObject {
    Q_OBJECT
public:
    explicit CCommandActions(CCommandRouter* router = nullptr, QObject* parent = nullptr);
    ~CCommandActions() override;

    void SetRouter(CCommandRouter* router) { m_router = router; }
    CCommandRouter* Router() const { return m_router; }

    // The action of a command, created on first use (owned by this object). A new action takes
    // its status tip and tool tip from the string of the same id ("status text\ntool tip").
    QAction* Action(UINT id);
    // The action of a command, or null when none was created.
    QAction* Find(UINT id) const;
    // The command id of one of our actions, 0 for any other.
    static UINT CommandId(const QAction* action);

    // Replaces the contents of the menu bar with the items of a MENU.
    void BuildMenuBar(QMenuBar* bar, const CMenuNode& menu);
    // Appends the items of a MENU or POPUP to the menu; submenus are created under it.
    void BuildMenu(QMenu* menu, const CMenuNode& node);

    // Refreshes one action, every action of a menu (not its submenus: they refresh when they
    // open) and every action.
    void Update(QAction* action);
    void UpdateMenu(QMenu* menu);
    void UpdateAll();

    // Shows why the action is greyed in its status-line prompt and its tool tip; an empty reason
    // gives back the texts it has when enabled.
    static void ExplainGreyed(QAction* action, const QString& why);
    // The prompt saying why the action is greyed (empty when it is not greyed for a reason).
    static QString GreyedPrompt(const QAction* action);
    // The prompt the action has when enabled.
    static QString EnabledPrompt(const QAction* action);

    // The menu text before "\t" and the shortcut after it.
    static QString MenuText(const QString& itemText);
    static QString ShortcutText(const QString& itemText);

    // Which commands' keys the widget with the focus keeps. A command's shortcut is window-wide
    // and would run before that widget sees the key; for a key the gate gives to the focus, the
    // widget gets it as a key press (its own handling runs, or none) and the command does not.
    using FocusKeyGate = std::function<bool(QWidget* focus, UINT id)>;
    void SetFocusKeyGate(FocusKeyGate gate);
    // Called with the command whose shortcut was typed while the command is greyed (the key
    // then does nothing), so that the window can say why.
    using GreyedKeyHandler = std::function<void(UINT id)>;
    void SetGreyedKeyHandler(GreyedKeyHandler handler) { m_greyedKey = std::move(handler); }
    // The command whose shortcut the key is, 0 when none.
    UINT CommandOfKey(const QKeyCombination& key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddItems(QWidget* target, const CMenuNode& node);
    QMenu* NewSubmenu(QWidget* target, const CMenuNode& popup);

    // Menus taken off the bar while a command runs: the command may have been chosen in one of
    // them, whose handler is still on the stack under the command's own dialogs and event loops.
    // They go once the outermost command has returned to it.
    void RetireMenus();

    CCommandRouter* m_router;
    std::map<UINT, QAction*> m_actions;
    int m_nRunning = 0;
    QList<QPointer<QMenu>> m_retired;
    FocusKeyGate m_focusKeyGate;
    GreyedKeyHandler m_greyedKey;
};
