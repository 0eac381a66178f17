#pragma once
// The context menus of the workspace panes (output pane, project tree) as menu resources of the
// interface language, and a popup built from one of them whose commands go to one target.
#include "platform/core/wintypes.h"
#include <functional>
#include <initializer_list>
#include <vector>

struct CMenuNode;
class CCmdTarget;
class QKeyEvent;
class QMenu;
class QPoint;
class QRect;
class QWidget;

// The menu resource `menuId` in the interface language (Chinese when that language has none);
// null for an unknown id.
const CMenuNode* g_PaneMenu(UINT menuId);
// The first popup of the resource as a QMenu: every command routed to `target`, each item's state
// taken from the target's update rules; `prepare` may change the node first (e.g. drop an item).
// The caller owns the menu.
QMenu* g_BuildPaneMenu(UINT menuId, CCmdTarget* target, QWidget* parent, void (*prepare)(CMenuNode&) = nullptr);
// The same with the commands offered to a chain of targets in order (a view's menu that also
// reaches its document and the main window).
QMenu* g_BuildPaneMenu(UINT menuId, std::function<std::vector<CCmdTarget*>()> chain, QWidget* parent);
// A view's chain: its own targets in order (null ones left out, e.g. a view without document),
// then the main window and, with withApp, the application.
std::vector<CCmdTarget*> g_ViewCommandChain(std::initializer_list<CCmdTarget*> targets, bool withApp);

// The keys that ask for the context menu of what has the focus: the Menu key and Shift+F10.
bool g_IsContextMenuKey(const QKeyEvent* e);
// The point a menu asked for by the keyboard opens at: inside the rectangle of the item it is
// about (widget coordinates of `widget`), by the item's text, as a global position.
QPoint g_KeyboardMenuPoint(const QWidget* widget, const QRect& itemRect);
// Shows a menu asked for by the keyboard at the point with its first command active, so that
// Enter gives that command at once and the arrows walk on from it.
void g_PopupFromKeyboard(QMenu* menu, const QPoint& globalPos);
