#include "mainframe/tabgroups.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace {
// Hands every event of the application to a function before its receiver gets it.
class CEventWatch : public QObject {
public:
    CEventWatch(std::function<bool(QObject*, QEvent*)> fn, QObject* parent) : QObject(parent), m_fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override { return m_fn(watched, e); }

private:
    std::function<bool(QObject*, QEvent*)> m_fn;
};
}  // namespace

CMdiTabGroups::CMdiTabGroups(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabGroups"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pSplitter->setChildrenCollapsible(false);
    layout->addWidget(m_pSplitter);
    MakeGroup(0);
    // Ctrl+Tab walks into the past, Ctrl+Shift+Tab back (the key comes as Backtab, with or
    // without Shift as the platform reports it); the keys of this window only, docked and floating
    // panes included.
    const std::pair<QKeySequence, bool> walkKeys[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), true},
                                                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), false},
                                                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), false},
                                                      {QKeySequence(Qt::CTRL | Qt::Key_Backtab), false}};
    for (const auto& [keys, forward] : walkKeys) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, forward = forward] {
            if (m_useOrder.Walking() || !beforeWalk || beforeWalk())
                WalkStep(forward);
        });
    }
    m_pWalkKeys = new CEventWatch([this](QObject* watched, QEvent* e) { return WatchWalkKeys(watched, e); }, &m_listening);
    qApp->installEventFilter(m_pWalkKeys);
}

QMdiArea* CMdiTabGroups::MakeGroup(int index)
{
    auto* area = new QMdiArea;
    area->setViewMode(QMdiArea::TabbedView);
    area->setTabsClosable(true);
    area->setTabsMovable(true);
    area->setDocumentMode(true);
    m_pSplitter->insertWidget(index, area);
    connect(area, &QMdiArea::subWindowActivated, &m_listening, [this, area](QMdiSubWindow* w) { OnActivated(area, w); });
    if (QTabBar* bar = area->findChild<QTabBar*>()) {
        bar->installEventFilter(this);
        // The close box goes through the same gate as Ctrl+F4: a name being typed elsewhere (the
        // project tree) is entered or refused before the window closes under it.
        QObject::disconnect(bar, &QTabBar::tabCloseRequested, area, nullptr);
        connect(bar, &QTabBar::tabCloseRequested, area, [this, area](int index) {
            // The window of the tab clicked, taken before the gate: a box the gate shows lets
            // windows open, close or move meanwhile, and the tab's index with them.
            const QPointer<QMdiSubWindow> window = area->subWindowList(QMdiArea::CreationOrder).value(index);
            if (!window || (beforeTabClose && !beforeTabClose()))
                return;
            if (window)
                window->close();
        });
    }
    area->viewport()->installEventFilter(this);
    return area;
}

int CMdiTabGroups::GroupCount() const { return m_pSplitter->count(); }

QMdiArea* CMdiTabGroups::Group(int index) const { return qobject_cast<QMdiArea*>(m_pSplitter->widget(index)); }

int CMdiTabGroups::GroupIndexOf(const QMdiSubWindow* w) const
{
    for (int i = 0; w && i < GroupCount(); ++i)
        if (w->mdiArea() == Group(i))
            return i;
    return -1;
}

QTabBar* CMdiTabGroups::TabBarOf(int index) const
{
    QMdiArea* area = Group(index);
    return area ? area->findChild<QTabBar*>() : nullptr;
}

Qt::Orientation CMdiTabGroups::Orientation() const { return m_pSplitter->orientation(); }

QList<QMdiSubWindow*> CMdiTabGroups::subWindowList(int order) const
{
    QList<QMdiSubWindow*> out;
    for (int i = 0; i < GroupCount(); ++i)
        out += Group(i)->subWindowList(QMdiArea::WindowOrder(order));
    return out;
}

void CMdiTabGroups::addSubWindow(QMdiSubWindow* w)
{
    const int group = std::max(0, GroupIndexOf(activeSubWindow()));
    Group(group)->addSubWindow(w);
    // A group whose last window went is removed once the window is gone.
    connect(w, &QObject::destroyed, &m_listening, [this] {
        Notify();
        QTimer::singleShot(0, this, &CMdiTabGroups::PruneEmptyGroups);
    });
}

void CMdiTabGroups::setActiveSubWindow(QMdiSubWindow* w)
{
    if (QMdiArea* area = w ? w->mdiArea() : nullptr) {
        area->setActiveSubWindow(w);
        OnActivated(area, w);
    }
}

QMdiSubWindow* CMdiTabGroups::FrontWindowOf(int group) const
{
    QMdiArea* area = Group(group);
    if (!area)
        return nullptr;
    auto usable = [](QMdiSubWindow* w) { return w && !w->isHidden(); };
    if (usable(area->activeSubWindow()))
        return area->activeSubWindow();
    if (usable(area->currentSubWindow()))
        return area->currentSubWindow();
    // Windows opened before the frame was shown may never have been activated: the tab shown is
    // the window in front (the tabs follow the windows' creation order).
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
    if (QTabBar* tabs = TabBarOf(group); tabs && tabs->currentIndex() >= 0 && tabs->currentIndex() < windows.size())
        if (usable(windows.at(tabs->currentIndex())))
            return windows.at(tabs->currentIndex());
    for (QMdiSubWindow* w : windows)
        if (usable(w))
            return w;
    return nullptr;
}

QList<QMdiSubWindow*> CMdiTabGroups::FrontWindows() const
{
    QList<QMdiSubWindow*> out;
    for (int i = 0; i < GroupCount(); ++i)
        if (QMdiSubWindow* w = FrontWindowOf(i))
            out << w;
    return out;
}

QMdiSubWindow* CMdiTabGroups::activeSubWindow() const
{
    // A closed window stays in its area, hidden, until it is deleted.
    // A window being destroyed is no sub-window any more.
    QMdiSubWindow* active = qobject_cast<QMdiSubWindow*>(m_pActive.data());
    if (active && !active->isHidden() && GroupIndexOf(active) >= 0)
        return active;
    for (int i = 0; i < GroupCount(); ++i)
        if (QMdiSubWindow* w = FrontWindowOf(i))
            return w;
    return nullptr;
}

void CMdiTabGroups::OnActivated(QMdiArea* area, QMdiSubWindow* w)
{
    if (m_bMoving)
        return;
    // A group losing its last window (or the frame losing the focus) reports no window; the
    // window activated last in another group stays the active one.
    if (w) {
        m_pActive = w;
        m_useOrder.Used(w);
    } else if (auto* active = qobject_cast<QMdiSubWindow*>(m_pActive.data()); active && active->mdiArea() == area && active->isHidden())
        m_pActive = nullptr;
    if (w) {
        m_pReported = w;
        emit activeChanged(w);
        return;
    }
    Notify();
    // The area reports the loss before a closing window is hidden: look again afterwards.
    QTimer::singleShot(0, this, [this] {
        Notify();
        PruneEmptyGroups();
    });
}

QList<QObject*> CMdiTabGroups::OpenWindows() const
{
    // A closed window stays in its area, hidden, until it is deleted.
    QList<QObject*> open;
    for (QMdiSubWindow* w : subWindowList())
        if (!w->isHidden())
            open << w;
    return open;
}

QList<QMdiSubWindow*> CMdiTabGroups::UseOrder() const
{
    QList<QMdiSubWindow*> out;
    for (QObject* w : m_useOrder.Order(OpenWindows()))
        out << static_cast<QMdiSubWindow*>(w);
    // The window in front leads also where it came there without an activation (the one left).
    if (QMdiSubWindow* active = activeSubWindow(); active && !m_useOrder.Walking() && out.indexOf(active) > 0) {
        out.removeAll(active);
        out.prepend(active);
    }
    return out;
}

QMdiSubWindow* CMdiTabGroups::WalkStep(bool forward)
{
    auto* w = static_cast<QMdiSubWindow*>(m_useOrder.Step(OpenWindows(), activeSubWindow(), forward));
    if (w) {
        setActiveSubWindow(w);
        emit walked(w);
    }
    return w;
}

void CMdiTabGroups::EndWalk() { m_useOrder.End(activeSubWindow()); }

bool CMdiTabGroups::WatchWalkKeys(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::ShortcutOverride: {
        // A widget of this window that keeps Tab for itself (the ladder, a grid) does not keep
        // Ctrl+Tab: the walk's shortcut takes it. Only the pages of a pane outside the documents
        // (the output pane's) turn with it, as before.
        auto* key = static_cast<QKeyEvent*>(e);
        auto* w = qobject_cast<QWidget*>(watched);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) || !(key->modifiers() & Qt::ControlModifier) ||
            (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) || !w || QApplication::activeModalWidget() ||
            QApplication::activePopupWidget())
            break;
        QWidget* top = w->window();
        const bool floatingPane = top->windowType() == Qt::Tool && top->parentWidget() && top->parentWidget()->window() == window();
        if (top != window() && !floatingPane)
            break;
        if (!isAncestorOf(w))
            for (QWidget* p = w; p && p != top; p = p->parentWidget())
                if (qobject_cast<QTabWidget*>(p)) {
                    e->accept();
                    return true;
                }
        return true;
    }
    case QEvent::KeyRelease:
        // Ctrl let go ends the walk where it stands.
        if (m_useOrder.Walking() && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Control)
            EndWalk();
        break;
    case QEvent::KeyPress:
        // A key without Ctrl: its release went elsewhere (another application had the keys).
        if (m_useOrder.Walking() && !(static_cast<QKeyEvent*>(e)->modifiers() & Qt::ControlModifier))
            EndWalk();
        break;
    case QEvent::ApplicationDeactivate:
        if (m_useOrder.Walking())
            EndWalk();
        break;
    default: break;
    }
    return false;
}

void CMdiTabGroups::Notify()
{
    QMdiSubWindow* now = activeSubWindow();
    if (now != m_pReported) {
        m_pReported = now;
        emit activeChanged(now);
    }
}

bool CMdiTabGroups::CanNewGroup(const QMdiSubWindow* w, bool horizontal) const
{
    const int g = GroupIndexOf(w);
    if (g < 0 || Group(g)->subWindowList().size() < 2)
        return false;
    // Horizontal groups stand one above the other.
    return GroupCount() == 1 || Orientation() == (horizontal ? Qt::Vertical : Qt::Horizontal);
}

bool CMdiTabGroups::CanMoveToNext(const QMdiSubWindow* w) const
{
    const int g = GroupIndexOf(w);
    return g >= 0 && g + 1 < GroupCount();
}

bool CMdiTabGroups::CanMoveToPrevious(const QMdiSubWindow* w) const { return GroupIndexOf(w) > 0; }

bool CMdiTabGroups::NewGroup(QMdiSubWindow* w, bool horizontal)
{
    if (!CanNewGroup(w, horizontal))
        return false;
    m_pSplitter->setOrientation(horizontal ? Qt::Vertical : Qt::Horizontal);
    const int g = GroupIndexOf(w) + 1;
    MakeGroup(g);
    MoveTo(w, g);
    // The groups share the area evenly.
    const int total = m_pSplitter->orientation() == Qt::Horizontal ? m_pSplitter->width() : m_pSplitter->height();
    m_pSplitter->setSizes(QList<int>(GroupCount(), std::max(1, total / GroupCount())));
    return true;
}

bool CMdiTabGroups::MoveToNext(QMdiSubWindow* w)
{
    if (!CanMoveToNext(w))
        return false;
    MoveTo(w, GroupIndexOf(w) + 1);
    return true;
}

bool CMdiTabGroups::MoveToPrevious(QMdiSubWindow* w)
{
    if (!CanMoveToPrevious(w))
        return false;
    MoveTo(w, GroupIndexOf(w) - 1);
    return true;
}

void CMdiTabGroups::MoveTo(QMdiSubWindow* w, int group)
{
    QMdiArea* from = w->mdiArea();
    QMdiArea* to = Group(group);
    const Qt::WindowFlags flags = w->windowFlags();
    m_bMoving = true;
    from->removeSubWindow(w);
    to->addSubWindow(w, flags);
    w->showMaximized();
    m_bMoving = false;
    to->setActiveSubWindow(w);
    // The windows of both groups stay as tabs show them: maximised, none left as a title bar
    // standing over the group's front window (activating the moved window restores the one
    // that group showed before).
    m_bMoving = true;
    for (QMdiArea* area : {from, to})
        for (QMdiSubWindow* other : area->subWindowList())
            if (!other->isHidden() && !other->isMaximized())
                other->showMaximized();
    m_bMoving = false;
    OnActivated(to, w);
    PruneEmptyGroups();
}

void CMdiTabGroups::PruneEmptyGroups()
{
    for (int i = GroupCount() - 1; i >= 0 && GroupCount() > 1; --i) {
        QMdiArea* area = Group(i);
        if (area->subWindowList().isEmpty()) {
            area->hide();
            area->setParent(nullptr);
            area->deleteLater();
        }
    }
}

QMdiSubWindow* CMdiTabGroups::WindowAtTab(QTabBar* bar, int index) const
{
    for (int i = 0; i < GroupCount(); ++i)
        if (TabBarOf(i) == bar) {
            const QList<QMdiSubWindow*> windows = Group(i)->subWindowList(QMdiArea::CreationOrder);
            return index >= 0 && index < windows.size() ? windows.at(index) : nullptr;
        }
    return nullptr;
}

bool CMdiTabGroups::eventFilter(QObject* watched, QEvent* e)
{
    auto* bar = qobject_cast<QTabBar*>(watched);
    if (!bar) {
        // A group resized (a new group shares the room, a splitter dragged) sets its front
        // window's geometry, which silently drops its maximised state: the next window activated
        // there would show a title bar. It is maximised again once the resize is through.
        if (e->type() == QEvent::Resize)
            if (auto* area = qobject_cast<QMdiArea*>(watched->parent()); area && area->viewport() == watched)
                QTimer::singleShot(0, area, [this, area] {
                    QMdiSubWindow* front = area->currentSubWindow();
                    if (front && !front->isHidden() && !front->isMaximized() && !front->isMinimized()) {
                        m_bMoving = true;
                        front->showMaximized();
                        m_bMoving = false;
                    }
                });
        return QWidget::eventFilter(watched, e);
    }
    switch (e->type()) {
    case QEvent::ContextMenu: {
        auto* ce = static_cast<QContextMenuEvent*>(e);
        if (QMdiSubWindow* w = WindowAtTab(bar, bar->tabAt(ce->pos()))) {
            setActiveSubWindow(w);
            emit tabMenuRequested(w, ce->globalPos());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
            m_pPressedBar = bar;
            m_nPressedTab = bar->tabAt(me->position().toPoint());
            m_pressPos = me->position().toPoint();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint at = me->position().toPoint();
        const bool dragged = m_pPressedBar == bar && m_nPressedTab >= 0 && me->button() == Qt::LeftButton &&
                             (at - m_pressPos).manhattanLength() >= QApplication::startDragDistance();
        const int tab = m_nPressedTab;
        m_pPressedBar = nullptr;
        m_nPressedTab = -1;
        // Let go off the tab bar but over the document area: the window is to go to a group.
        if (dragged && !bar->rect().contains(at) && rect().contains(mapFromGlobal(bar->mapToGlobal(at))))
            if (QMdiSubWindow* w = WindowAtTab(bar, bar->currentIndex() >= 0 ? bar->currentIndex() : tab)) {
                // The bar ends its own drag first; the menu comes after.
                const QPoint global = bar->mapToGlobal(at);
                QTimer::singleShot(0, this, [this, w = QPointer<QMdiSubWindow>(w), global] {
                    if (w)
                        emit tabDropped(w, global);
                });
            }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, e);
}
