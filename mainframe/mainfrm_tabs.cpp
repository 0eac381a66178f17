// The document tabs: their context menu, the menu of a tab let go over the document area, and
// the tab-group commands on the active window.
#include "app/childframe.h"
#include "mainframe/mainfrm.h"
#include "mainframe/tabgroups.h"
#include "platform/core/strings.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/editcommit.h"
#include "platform/widgets/menuresource.h"
#include "resources/quillet_ids.h"
#include <QMdiSubWindow>
#include <QMenu>

namespace {
bool IsTabGroupCommand(UINT id) { return id >= ID_MDI_NEW_HORZ_TAB_GROUP && id <= ID_MDI_MOVE_TO_PREV_GROUP; }
}

void CMainFrame::RegisterTabCommands()
{
    OnCommand(ID_FILE_CLOSE, [this] {
        if (QMdiSubWindow* w = FrontSubWindow(); w && CommitFocusedField())
            w->close();
    });
    OnCommand(ID_MDI_NEW_HORZ_TAB_GROUP, [this] { m_pMdiArea->NewGroup(FrontSubWindow(), true); });
    OnCommand(ID_MDI_NEW_VERT_TAB_GROUP, [this] { m_pMdiArea->NewGroup(FrontSubWindow(), false); });
    OnCommand(ID_MDI_MOVE_TO_NEXT_GROUP, [this] { m_pMdiArea->MoveToNext(FrontSubWindow()); });
    OnCommand(ID_MDI_MOVE_TO_PREV_GROUP, [this] { m_pMdiArea->MoveToPrevious(FrontSubWindow()); });
}

bool CMainFrame::CommitFocusedField() { return g_CommitFocusedEdit(this); }

void CMainFrame::FillTabState(tagFrameState& s) const
{
    const QMdiSubWindow* w = FrontSubWindow();
    s.tabNewHorz = m_pMdiArea->CanNewGroup(w, true);
    s.tabNewVert = m_pMdiArea->CanNewGroup(w, false);
    s.tabNext = m_pMdiArea->CanMoveToNext(w);
    s.tabPrev = m_pMdiArea->CanMoveToPrevious(w);
}

QMenu* CMainFrame::BuildTabMenu(bool dropping)
{
    CMenuResource menus;
    if (!menus.LoadLanguage(QStringLiteral("quillet"), g_GetStringLanguage()))
        return nullptr;
    const CMenuNode* res = menus.Find(dropping ? IDR_MENU_MDI_TABS_DROP : IDR_MENU_MDI_TABS);
    if (!res || res->items.empty() || res->items.front().type != CMenuNode::Popup)
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(dropping ? QStringLiteral("TabDropMenu") : QStringLiteral("TabMenu"));
    // The menu's own actions: the cam-type commands of the project tree share these ids.
    auto* actions = new CCommandActions(&m_router, menu);
    actions->BuildMenu(menu, res->items.front());
    actions->UpdateAll();
    // Only what the groups allow for this window is offered.
    for (QAction* a : menu->actions())
        if (IsTabGroupCommand(CCommandActions::CommandId(a)) && !a->isEnabled())
            menu->removeAction(a);
    // No separator at either end or twice in a row.
    QAction* previous = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() && (!previous || previous->isSeparator()))
            menu->removeAction(a);
        else
            previous = a;
    }
    if (previous && previous->isSeparator())
        menu->removeAction(previous);
    return menu;
}

void CMainFrame::ShowTabMenu(const QPoint& globalPos, bool dropping)
{
    if (!FrontSubWindow())
        return;
    QMenu* menu = BuildTabMenu(dropping);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}
