/*
 * Loads the pane menus once per language and turns the first popup of a menu into a QMenu whose
 * commands run through a router to a chain of targets. The cached resource is shared, while each
 * menu works on its own copy and owns its router's life. The keyboard helpers are used in turn:
 * recognise the key, find the point, then show the menu there.
 */
#include "app/panes/panemenus.h"
#include "app/framesvc.h"
#include "app/strovikapp.h"
#include "platform/core/commands.h"
#include "platform/core/strings.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/menuresource.h"
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QRect>
#include <algorithm>
#include <map>

// Q_INIT_RESOURCE must be used outside a namespace, hence this global function for MenusOf to
// call.
static void InitPaneMenuResource()
{
    Q_INIT_RESOURCE(panemenus);
}

namespace {
const CMenuResource* MenusOf(int language)
{
    // Entries of a std::map stay where they are when others are added, so node pointers handed out
    // earlier survive the loading of another language.
    static std::map<int, CMenuResource> loaded;
    auto it = loaded.find(language);
    if (it == loaded.end()) {
        InitPaneMenuResource();
        CMenuResource r;
        // The table is stored even after a failed load, so the file is tried once per language and
        // not at every menu.
        if (!r.Load(QStringLiteral(":/panes/%1/menus.txt").arg(language)))
            r.Parse(QString());
        it = loaded.emplace(language, std::move(r)).first;
    }
    return &it->second;
}
}  // namespace

const CMenuNode* g_PaneMenu(UINT menuId)
{
    // The fallback is decided per menu, not per language: a table lacking one menu still serves
    // its others.
    if (const CMenuNode* m = MenusOf(g_GetStringLanguage())->Find(menuId))
        return m;
    return MenusOf(2052)->Find(menuId);
}

namespace {
QMenu* BuildMenu(UINT menuId, std::function<std::vector<CCmdTarget*>()> chain, QWidget* parent, void (*prepare)(CMenuNode&))
{
    const CMenuNode* res = g_PaneMenu(menuId);
    if (!res || res->items.empty() || res->items.front().type != CMenuNode::Popup)
        return nullptr;
    // A copy, so that prepare changes this one menu and not the cached resource.
    CMenuNode popup = res->items.front();
    if (prepare)
        prepare(popup);
    auto* menu = new QMenu(parent);
    auto* router = new CCommandRouter;
    router->SetChain(std::move(chain));
    auto* actions = new CCommandActions(router, menu);
    // The router has no parent; it is freed with the menu and must not be deleted elsewhere.
    QObject::connect(menu, &QObject::destroyed, [router] { delete router; });
    actions->BuildMenu(menu, popup);
    actions->UpdateAll();
    return menu;
}
}  // namespace

QMenu* g_BuildPaneMenu(UINT menuId, CCmdTarget* target, QWidget* parent, void (*prepare)(CMenuNode&))
{
    // The target is held as a bare pointer and must outlive the menu.
    return BuildMenu(menuId, [target] { return std::vector<CCmdTarget*>{target}; }, parent, prepare);
}

QMenu* g_BuildPaneMenu(UINT menuId, std::function<std::vector<CCmdTarget*>()> chain, QWidget* parent)
{
    return BuildMenu(menuId, std::move(chain), parent, nullptr);
}

std::vector<CCmdTarget*> g_ViewCommandChain(std::initializer_list<CCmdTarget*> targets, bool withApp)
{
    std::vector<CCmdTarget*> chain;
    for (CCmdTarget* t : targets)
        if (t)
            chain.push_back(t);
    if (CStrovikApp* app = AfxGetApp()) {
        if (app->GetMainFrame())
            chain.push_back(app->GetMainFrame());
        if (withApp)
            chain.push_back(app);
    }
    return chain;
}

bool g_IsContextMenuKey(const QKeyEvent* e)
{
    // Modifiers must match exactly apart from the keypad flag: Shift+F10 passes, Ctrl+Shift+F10
    // does not.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    return (e->key() == Qt::Key_Menu && mods == Qt::NoModifier) || (e->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
}

// A row at left 10 and 200 wide gives x = 10 + min(100, 24) = 34; one 30 wide gives 10 + 15 = 25.
// An invalid rectangle gives the widget's top left corner.
QPoint g_KeyboardMenuPoint(const QWidget* widget, const QRect& itemRect)
{
    if (!itemRect.isValid())
        return widget->mapToGlobal(QPoint(0, 0));
    // A little into the row: the menu's corner stays on the item, also for a row cut off by the
    // right edge of the pane.
    const int x = itemRect.left() + std::min(itemRect.width() / 2, 24);
    return widget->mapToGlobal(QPoint(x, itemRect.center().y()));
}

void g_PopupFromKeyboard(QMenu* menu, const QPoint& globalPos)
{
    menu->popup(globalPos);
    // If no entry is enabled and visible, the menu stays open with none made active.
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isEnabled() && a->isVisible()) {
            menu->setActiveAction(a);
            break;
        }
}
