// The main window's toolbars as the user arranged them: made from the stored set at start,
// laid anew after every change of the customization dialog, the toolbars popup with the user
// toolbars that exist, and commands dragged from the dialog onto a toolbar.
#include "app/panes/smallcontrols.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/resourcecenter.h"
#include "mainframe/mainfrm.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/menuresource.h"
#include "platform/widgets/modalrunner.h"
#include "resources/icons/iconset.h"
#include "resources/quillet_ids.h"
#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSet>
#include <QToolBar>

using dlgtext::T;

namespace {
QString StoreKey() { return CRegistry::WorkspaceKey() + QStringLiteral("\\Toolbars"); }
const QString kLayoutValue = QStringLiteral("Layout");

// Shown at the first start; the others wait for the user.
bool ShownByDefault(UINT id) { return id != ID_VIEW_BOOKMARK_TOOLBAR && id != ID_VIEW_ZOOM_TOOLBAR; }

void CollectCommands(const CMenuNode& node, tagCommandCategory& out)
{
    for (const CMenuNode& item : node.items) {
        if (item.type == CMenuNode::Command && !out.commands.contains(item.id) && (item.id < ID_FILE_MRU_FIRST || item.id > ID_FILE_MRU_FIRST + 15)) {
            out.commands << item.id;
            out.texts << g_PlainMenuText(CCommandActions::MenuText(item.text));
        } else if (item.type == CMenuNode::Popup) {
            CollectCommands(item, out);
        }
    }
}
}  // namespace

std::vector<tagCommandCategory> CMainFrame::CommandCategories() const
{
    std::vector<tagCommandCategory> out;
    CMenuResource menus;
    if (menus.LoadLanguage(QStringLiteral("quillet"), g_GetStringLanguage()))
        if (const CMenuNode* menu = menus.Find(IDR_LDTYPE))
            for (const CMenuNode& popup : menu->items)
                if (popup.type == CMenuNode::Popup) {
                    tagCommandCategory c{g_PlainMenuText(CCommandActions::MenuText(popup.text)), {}, {}};
                    CollectCommands(popup, c);
                    if (!c.commands.isEmpty())
                        out.push_back(std::move(c));
                }
    // Every command of the menus and of the program's toolbars, in one list.
    tagCommandCategory all{T("所有命令"), {}, {}};
    for (const tagCommandCategory& c : out)
        for (qsizetype i = 0; i < c.commands.size(); ++i)
            if (!all.commands.contains(c.commands[i])) {
                all.commands << c.commands[i];
                all.texts << c.texts[i];
            }
    // Buttons no menu offers are named by their tool tips.
    for (const auto& [caption, bar] : CToolbarSet::ProgramToolbars())
        for (UINT id : CToolbarSet::DefaultButtons(bar))
            if (id && !all.commands.contains(id)) {
                all.commands << id;
                all.texts << (id == ID_VIEW_ZOOM_COMBO ? T("缩放") : m_pActions->Action(id)->toolTip());
            }
    out.push_back(std::move(all));
    return out;
}

CZoomComboButton* CMainFrame::GetZoomCombo() const { return m_pZoomCombo.data(); }

void CMainFrame::LoadToolbarSet()
{
    QSet<UINT> known;
    for (const tagCommandCategory& c : CommandCategories())
        for (UINT id : c.commands)
            known.insert(id);
    // A damaged or foreign entry gives the program's toolbars as they come.
    if (!CToolbarSet::Load(CRegistry::GetBinary(StoreKey(), kLayoutValue), [&known](UINT id) { return known.contains(id); }, m_toolbarSet))
        m_toolbarSet = CToolbarSet::Defaults();
}

void CMainFrame::SaveToolbarSet() const { CRegistry::SetBinary(StoreKey(), kLayoutValue, m_toolbarSet.Save()); }

QToolBar* CMainFrame::MakeToolBar(UINT id)
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("Toolbar-%1").arg(id));
    bar->setIconSize(QSize(16, 16));
    bar->installEventFilter(this);
    m_toolBars[id] = bar;
    // The toggle command carries the caption in menus.
    m_pActions->Action(CToolbarSet::ToggleCommandOf(id))->setCheckable(true);
    return bar;
}

void CMainFrame::FillToolBar(QToolBar* bar, const tagToolbarSpec& spec)
{
    // Clearing the bar deletes a zoom combo box on it; the new one takes the place it has now.
    bar->clear();
    for (UINT id : spec.buttons) {
        if (id == 0) {
            bar->addSeparator();
        } else if (id == CZoomComboButton::kCommandId) {
            m_pZoomCombo = new CZoomComboButton(bar);
            m_pZoomCombo->SelectZoom(CResourceCenter::Instance()->GetInt(QStringLiteral("nZoomScale"), 100));
            bar->addWidget(m_pZoomCombo)->setData(id);
            connect(m_pZoomCombo, &QComboBox::activated, this, [this] { m_router.Route(CZoomComboButton::kCommandId); });
        } else {
            QAction* a = m_pActions->Action(id);
            if (a->icon().isNull())
                a->setIcon(g_CommandIcon(id));
            if (a->text().isEmpty())
                a->setText(a->toolTip());
            // A command without a picture shows its name on the button, without the mnemonic of
            // its menu item, whether or not a menu has named the action yet.
            if (a->icon().isNull())
                a->setIconText(g_PlainMenuText(a->text()));
            bar->addAction(a);
        }
    }
    QString caption = spec.name;
    for (const auto& [string, id] : CToolbarSet::ProgramToolbars())
        if (id == spec.id)
            caption = g_LoadString(string);
    bar->setWindowTitle(caption);
    if (CToolbarSet::IsUserToolbar(spec.id))
        m_pActions->Action(CToolbarSet::ToggleCommandOf(spec.id))->setText(spec.name);
}

void CMainFrame::CreateToolBars()
{
    LoadToolbarSet();
    for (const tagToolbarSpec& spec : m_toolbarSet.Bars())
        FillToolBar(MakeToolBar(spec.id), spec);
    // Standard, compile and PLC on the first row; ladder and SFC on the second; user toolbars
    // after them.
    addToolBar(Qt::TopToolBarArea, m_toolBars[ID_VIEW_TOOLBAR]);
    addToolBar(Qt::TopToolBarArea, m_toolBars[ID_VIEW_COMPILE_TOOLBAR]);
    addToolBar(Qt::TopToolBarArea, m_toolBars[ID_VIEW_PLC_TOOLBAR]);
    addToolBar(Qt::TopToolBarArea, m_toolBars[ID_VIEW_BOOKMARK_TOOLBAR]);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_toolBars[ID_VIEW_SFC_TOOLBAR]);
    addToolBar(Qt::TopToolBarArea, m_toolBars[ID_VIEW_LD_TOOLBAR]);
    addToolBar(Qt::TopToolBarArea, m_toolBars[ID_VIEW_ZOOM_TOOLBAR]);
    for (const tagToolbarSpec& spec : m_toolbarSet.Bars())
        if (CToolbarSet::IsUserToolbar(spec.id))
            addToolBar(Qt::TopToolBarArea, m_toolBars[spec.id]);
    for (const auto& [id, bar] : m_toolBars)
        bar->setVisible(CToolbarSet::IsUserToolbar(id) || ShownByDefault(id));
}

void CMainFrame::ApplyToolbarSet(const CToolbarSet& set)
{
    // User toolbars that went.
    for (auto it = m_toolBars.begin(); it != m_toolBars.end();) {
        if (!set.Find(it->first)) {
            removeToolBar(it->second);
            it->second->deleteLater();
            it = m_toolBars.erase(it);
        } else {
            ++it;
        }
    }
    m_toolbarSet = set;
    for (const tagToolbarSpec& spec : m_toolbarSet.Bars()) {
        QToolBar* bar = GetToolBar(spec.id);
        if (!bar) {
            bar = MakeToolBar(spec.id);
            addToolBar(Qt::TopToolBarArea, bar);
            bar->show();
        }
        FillToolBar(bar, spec);
    }
    SaveToolbarSet();
    UpdateCommandUI();
}

void CMainFrame::OnCustomize()
{
    tagCustomizeHost host;
    host.commandText = [this](UINT id) {
        QAction* a = m_pActions->Action(id);
        const QString text = g_PlainMenuText(a->text());
        return text.isEmpty() ? a->toolTip() : text;
    };
    host.commandIcon = [](UINT id) { return g_CommandIcon(id); };
    host.toolbarCaption = [this](UINT id) {
        QToolBar* bar = GetToolBar(id);
        return bar ? bar->windowTitle() : QString();
    };
    host.isShown = [this](UINT id) {
        QToolBar* bar = GetToolBar(id);
        return bar && !bar->isHidden();
    };
    host.show = [this](UINT id, bool shown) {
        if (QToolBar* bar = GetToolBar(id))
            bar->setVisible(shown);
    };
    host.apply = [this](const CToolbarSet& set) { ApplyToolbarSet(set); };
    host.help = [] {
        if (CStrovikApp* app = AfxGetApp())
            app->ShowHelp();
    };
    CCustomizeDlg dlg(m_toolbarSet, CommandCategories(), std::move(host), this);
    m_pCustomize = &dlg;
    // While the dialog is open the toolbars take commands dragged out of it.
    for (const auto& [id, bar] : m_toolBars)
        bar->setAcceptDrops(true);
    g_RunModal(dlg);
    for (const auto& [id, bar] : m_toolBars)
        bar->setAcceptDrops(false);
    m_pCustomize = nullptr;
}

bool CMainFrame::DropOnToolBar(QToolBar* bar, QEvent* e)
{
    if (!m_pCustomize || (e->type() != QEvent::DragEnter && e->type() != QEvent::DragMove && e->type() != QEvent::Drop))
        return false;
    auto* de = static_cast<QDropEvent*>(e);
    const QString mime = QString::fromLatin1(kCommandMimeType);
    if (!de->mimeData() || !de->mimeData()->hasFormat(mime))
        return false;
    if (e->type() == QEvent::Drop) {
        UINT barId = 0;
        for (const auto& [id, b] : m_toolBars)
            if (b == bar)
                barId = id;
        // The button goes before the one it was let go on; the bar's actions are its buttons.
        QAction* at = bar->actionAt(de->position().toPoint());
        const int pos = at ? int(bar->actions().indexOf(at)) : -1;
        m_pCustomize->DropCommand(barId, pos, QString::fromLatin1(de->mimeData()->data(mime)).toUInt());
    }
    de->acceptProposedAction();
    return true;
}

void CMainFrame::FillToolbarMenu(QMenu* menu)
{
    CMenuResource menus;
    const CMenuNode* res = menus.LoadLanguage(QStringLiteral("quillet"), g_GetStringLanguage()) ? menus.Find(IDR_POPUP_TOOLBAR) : nullptr;
    if (!res || res->items.empty() || res->items.front().type != CMenuNode::Popup)
        return;
    // The user toolbars stand there only while they exist, under their names.
    CMenuNode popup = res->items.front();
    std::erase_if(popup.items, [this](const CMenuNode& item) {
        const UINT bar = CToolbarSet::ToolbarOfToggleCommand(item.id);
        return item.type == CMenuNode::Command && CToolbarSet::IsUserToolbar(bar) && !m_toolbarSet.Find(bar);
    });
    menu->clear();
    m_pActions->BuildMenu(menu, popup);
    for (const tagToolbarSpec& spec : m_toolbarSet.Bars())
        if (CToolbarSet::IsUserToolbar(spec.id))
            m_pActions->Action(CToolbarSet::ToggleCommandOf(spec.id))->setText(spec.name);
    m_pActions->UpdateMenu(menu);
}

QMenu* CMainFrame::createPopupMenu()
{
    auto* menu = new QMenu(this);
    FillToolbarMenu(menu);
    return menu;
}

void CMainFrame::HookToolbarMenus()
{
    // The View menu's toolbars popup is laid anew whenever it opens.
    const std::function<void(QMenu*)> hook = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (CCommandActions::CommandId(a) == ID_VIEW_TOOLBAR) {
                connect(m, &QMenu::aboutToShow, this, [this, m] { FillToolbarMenu(m); });
                return;
            }
            if (a->menu())
                hook(a->menu());
        }
    };
    for (QAction* a : menuBar()->actions())
        if (a->menu())
            hook(a->menu());
}
