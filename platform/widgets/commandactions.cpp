#include "platform/widgets/commandactions.h"
#include "platform/core/commands.h"
#include "platform/core/strings.h"
#include "platform/widgets/menuresource.h"
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <utility>

namespace {
constexpr const char* kIdProperty = "commandId";
constexpr const char* kTipProperty = "tipFromString";

// Menu texts reused as tool tips read without accelerator marks; a tip of the string table wins.
void SetMenuText(QAction* a, const QString& text)
{
    a->setText(text);
    if (!a->property(kTipProperty).toBool())
        a->setToolTip(g_PlainMenuText(text));
}
}

CCommandActions::CCommandActions(CCommandRouter* router, QObject* parent) : QObject(parent), m_router(router) {}

CCommandActions::~CCommandActions() = default;

QAction* CCommandActions::Action(UINT id)
{
    if (QAction* a = Find(id))
        return a;
    auto* a = new QAction(this);
    a->setProperty(kIdProperty, id);
    const QString prompt = g_LoadString(id);
    if (!prompt.isEmpty()) {
        const qsizetype nl = prompt.indexOf(u'\n');
        // Several prompts are menu texts ("编译(&C)"): status line and tip show them plain.
        a->setStatusTip(g_PlainMenuText(nl < 0 ? prompt : prompt.left(nl)));
        const QString tip = g_PlainMenuText(nl < 0 ? prompt : prompt.mid(nl + 1));
        a->setToolTip(tip);
        a->setProperty(kTipProperty, !tip.isEmpty());
    }
    connect(a, &QAction::triggered, this, [this, id] {
        if (!m_router)
            return;
        ++m_nRunning;
        // A command may end the window that owns these actions (exit, a new main window).
        const QPointer<CCommandActions> alive(this);
        m_router->Route(id);
        if (alive && --m_nRunning == 0)
            RetireMenus();
    });
    m_actions[id] = a;
    return a;
}

QAction* CCommandActions::Find(UINT id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

UINT CCommandActions::CommandId(const QAction* action)
{
    const QVariant v = action ? action->property(kIdProperty) : QVariant();
    return v.isValid() ? v.toUInt() : 0;
}

QString CCommandActions::MenuText(const QString& itemText)
{
    const qsizetype tab = itemText.indexOf(u'\t');
    return tab < 0 ? itemText : itemText.left(tab);
}

QString CCommandActions::ShortcutText(const QString& itemText)
{
    const qsizetype tab = itemText.indexOf(u'\t');
    return tab < 0 ? QString() : itemText.mid(tab + 1).trimmed();
}

QMenu* CCommandActions::NewSubmenu(QWidget* target, const CMenuNode& popup)
{
    auto* sub = new QMenu(MenuText(popup.text), target);
    sub->menuAction()->setToolTip(g_PlainMenuText(popup.text));
    connect(sub, &QMenu::aboutToShow, this, [this, sub] { UpdateMenu(sub); });
    AddItems(sub, popup);
    return sub;
}

void CCommandActions::AddItems(QWidget* target, const CMenuNode& node)
{
    auto* menu = qobject_cast<QMenu*>(target);
    auto* bar = qobject_cast<QMenuBar*>(target);
    for (const CMenuNode& item : node.items) {
        switch (item.type) {
        case CMenuNode::Separator:
            if (menu) menu->addSeparator();
            else if (bar) bar->addSeparator();
            break;
        case CMenuNode::Command: {
            QAction* a = Action(item.id);
            SetMenuText(a, MenuText(item.text));
            const QString keys = ShortcutText(item.text);
            if (!keys.isEmpty()) {
                const QKeySequence seq = QKeySequence::fromString(keys, QKeySequence::PortableText);
                if (!seq.isEmpty() && seq[0].key() != Qt::Key_unknown) {
                    // One key, one command: the menu that gives it takes it from the action an
                    // earlier menu gave it to (a toolbar would keep both alive, and an ambiguous
                    // key runs neither).
                    for (const auto& [otherId, other] : m_actions)
                        if (other != a && other->shortcut() == seq)
                            other->setShortcut({});
                    a->setShortcut(seq);
                }
            }
            target->addAction(a);
            break;
        }
        default: {
            QMenu* sub = NewSubmenu(target, item);
            if (menu) menu->addMenu(sub);
            else if (bar) bar->addMenu(sub);
            break;
        }
        }
    }
}

void CCommandActions::BuildMenuBar(QMenuBar* bar, const CMenuNode& menu)
{
    // The old menus go with their contents; the shared actions stay. A menu deleted while the
    // command chosen in it still runs would be gone under its own mouse handler, which then
    // releases its hold on the chosen action twice: that action would never trigger again.
    for (QAction* a : bar->actions())
        if (QMenu* m = a->menu(); m && m->parent() == bar)
            m_retired << m;
    bar->clear();
    AddItems(bar, menu);
    if (m_nRunning == 0)
        RetireMenus();
}

void CCommandActions::RetireMenus()
{
    for (const QPointer<QMenu>& m : std::exchange(m_retired, {}))
        if (m)
            m->deleteLater();
}

void CCommandActions::BuildMenu(QMenu* menu, const CMenuNode& node)
{
    if (!menu->property("commandUpdates").toBool()) {
        menu->setProperty("commandUpdates", true);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    }
    AddItems(menu, node);
}

namespace {
// An action greyed for a reason keeps the prompt and tip it has when enabled here, and what it
// was given instead.
constexpr const char* kGreyedWhy = "greyedWhy";
constexpr const char* kEnabledPrompt = "enabledPrompt";
constexpr const char* kEnabledTip = "enabledTip";
constexpr const char* kShownPrompt = "shownPrompt";
constexpr const char* kShownTip = "shownTip";
// The reason was given by the command's update rule (not by the window that owns the action).
constexpr const char* kRuleWhy = "ruleWhy";

}  // namespace

void CCommandActions::ExplainGreyed(QAction* a, const QString& why)
{
    const bool explained = a->property(kGreyedWhy).isValid();
    QString prompt = a->statusTip();
    QString tip = a->toolTip();
    if (explained) {
        // What was given here stands for the enabled text unless another hand (the menus built
        // anew in another language) has since set its own.
        if (prompt == a->property(kShownPrompt).toString())
            prompt = a->property(kEnabledPrompt).toString();
        if (tip == a->property(kShownTip).toString())
            tip = a->property(kEnabledTip).toString();
    }
    if (why.isEmpty()) {
        if (!explained)
            return;
        a->setStatusTip(prompt);
        a->setToolTip(tip);
        for (const char* key : {kGreyedWhy, kEnabledPrompt, kEnabledTip, kShownPrompt, kShownTip})
            a->setProperty(key, QVariant());
        return;
    }
    const QString shownPrompt = prompt.isEmpty() ? why : g_FormatText(g_DialogText(QStringLiteral("%s（%s）")), {prompt, why});
    const QString shownTip = tip.isEmpty() ? why : tip + u'\n' + why;
    a->setProperty(kGreyedWhy, why);
    a->setProperty(kEnabledPrompt, prompt);
    a->setProperty(kEnabledTip, tip);
    a->setProperty(kShownPrompt, shownPrompt);
    a->setProperty(kShownTip, shownTip);
    a->setStatusTip(shownPrompt);
    a->setToolTip(shownTip);
}

QString CCommandActions::GreyedPrompt(const QAction* a)
{
    return !a->isEnabled() && a->property(kGreyedWhy).isValid() ? a->statusTip() : QString();
}

QString CCommandActions::EnabledPrompt(const QAction* a)
{
    const QVariant prompt = a->property(kEnabledPrompt);
    return a->property(kGreyedWhy).isValid() && prompt.isValid() ? prompt.toString() : a->statusTip();
}

void CCommandActions::Update(QAction* action)
{
    const UINT id = CommandId(action);
    if (!id || !m_router)
        return;
    CCmdUI ui;
    ui.m_nID = id;
    m_router->Update(ui);
    action->setEnabled(ui.m_bEnabled);
    if (ui.m_nCheck != 0)
        action->setCheckable(true);
    if (action->isCheckable())
        action->setChecked(ui.m_nCheck == 1);
    if (ui.m_bTextSet)
        SetMenuText(action, MenuText(ui.m_strText));
    // A rule that greys the command for a reason of the place (the element at the cursor) says it.
    if (const QString why = ui.m_bEnabled ? QString() : ui.m_strWhyGreyed; !why.isEmpty()) {
        ExplainGreyed(action, why);
        action->setProperty(kRuleWhy, true);
    } else if (action->property(kRuleWhy).toBool()) {
        ExplainGreyed(action, {});
        action->setProperty(kRuleWhy, QVariant());
    }
}

void CCommandActions::UpdateMenu(QMenu* menu)
{
    for (QAction* a : menu->actions())
        if (!a->menu() && !a->isSeparator())
            Update(a);
}

void CCommandActions::UpdateAll()
{
    for (auto& [id, a] : m_actions)
        Update(a);
}

void CCommandActions::SetFocusKeyGate(FocusKeyGate gate)
{
    if (!m_focusKeyGate && gate)
        qApp->installEventFilter(this);
    else if (m_focusKeyGate && !gate)
        qApp->removeEventFilter(this);
    m_focusKeyGate = std::move(gate);
}

UINT CCommandActions::CommandOfKey(const QKeyCombination& key) const
{
    const QKeySequence seq(key);
    for (const auto& [id, a] : m_actions)
        if (a->shortcut() == seq)
            return id;
    return 0;
}

bool CCommandActions::eventFilter(QObject* watched, QEvent* event)
{
    // Before a shortcut runs, the focus widget is asked whether it takes the key itself.
    if (event->type() != QEvent::ShortcutOverride || !m_focusKeyGate)
        return QObject::eventFilter(watched, event);
    // The event goes to the focus widget first, then up its parents while none takes it: the
    // key is judged at the widget the user typed in, once.
    QWidget* focus = QApplication::focusWidget();
    auto* key = static_cast<QKeyEvent*>(event);
    if ((focus && watched != focus) || key->key() == 0 || key->key() == Qt::Key_unknown)
        return QObject::eventFilter(watched, event);
    const UINT id = CommandOfKey(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    if (!id)
        return QObject::eventFilter(watched, event);
    if (focus && m_focusKeyGate(focus, id)) {
        key->accept();
        return true;
    }
    // The command's state is taken now, not as the last idle refresh left it: a key typed right
    // after what enables it (Ctrl+V straight after Ctrl+C) runs it, and one typed right after
    // what greys it does not.
    if (QAction* action = Find(id)) {
        Update(action);
        if (!action->isEnabled() && m_greyedKey)
            m_greyedKey(id);
    }
    return QObject::eventFilter(watched, event);
}
