#pragma once
// The document area of the main window: one or more tab groups side by side, each a tabbed MDI
// area. A document window is moved into a new group below or beside its own (the groups of one
// area all stand in one direction), or into the next or previous group; a group left without a
// window goes. The window the user activated last, in whichever group, is the active one.
// Ctrl+Tab and Ctrl+Shift+Tab walk every window of every group in the order of their use while
// Ctrl is held (CUseOrder); the toolkit's own Ctrl+Tab of each group never sees the keys.
#include "mainframe/useorder.h"
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QSplitter;
class QTabBar;

class CMdiTabGroups : public QWidget {
    Q_OBJECT
public:
    explicit CMdiTabGroups(QWidget* parent = nullptr);

    // The groups in their order (left to right or top to bottom); there is always one.
    int GroupCount() const;
    QMdiArea* Group(int index) const;
    int GroupIndexOf(const QMdiSubWindow* w) const;
    QTabBar* TabBarOf(int index) const;
    // Qt::Vertical while the groups stand one above the other ("horizontal" groups).
    Qt::Orientation Orientation() const;

    // Every window of every group, group by group (each in the order asked for).
    QList<QMdiSubWindow*> subWindowList(int order = 0) const;
    // A new window goes into the group of the active window.
    void addSubWindow(QMdiSubWindow* w);
    void setActiveSubWindow(QMdiSubWindow* w);
    // The window activated last, in whichever group; null when none is left.
    QMdiSubWindow* activeSubWindow() const;
    // The window each group shows in front.
    QList<QMdiSubWindow*> FrontWindows() const;
    QMdiSubWindow* FrontWindowOf(int group) const;

    // What the tab menu may offer for a window: a new group needs a second window in the window's
    // group and groups in that direction (or none yet); moving needs a group on that side.
    bool CanNewGroup(const QMdiSubWindow* w, bool horizontal) const;
    bool CanMoveToNext(const QMdiSubWindow* w) const;
    bool CanMoveToPrevious(const QMdiSubWindow* w) const;
    // The operations; false (nothing done) where the above refuse.
    bool NewGroup(QMdiSubWindow* w, bool horizontal);
    bool MoveToNext(QMdiSubWindow* w);
    bool MoveToPrevious(QMdiSubWindow* w);

    // The windows, the one used last first.
    QList<QMdiSubWindow*> UseOrder() const;
    // A step of the walk (Ctrl+Tab forward, into the past; Ctrl+Shift+Tab back): the window it
    // brings to the front, null when none is open. EndWalk (Ctrl let go) puts the window in front
    // first in the order of use.
    QMdiSubWindow* WalkStep(bool forward);
    void EndWalk();
    bool IsWalking() const { return m_useOrder.Walking(); }
    // Asked before the keys start a walk: false leaves the windows as they are (a value typed in
    // the window was refused, and its box said why).
    std::function<bool()> beforeWalk;
    // Asked before a tab's close box closes its window: false keeps it (as above).
    std::function<bool()> beforeTabClose;

signals:
    // The active window changed (null: no window is left in any group).
    void activeChanged(QMdiSubWindow* w);
    // A right click on a window's tab (the window is active by then).
    void tabMenuRequested(QMdiSubWindow* w, const QPoint& globalPos);
    // A tab dragged off its tab bar and let go over the document area.
    void tabDropped(QMdiSubWindow* w, const QPoint& globalPos);
    // A step of the walk brought the window to the front (also the only one, again).
    void walked(QMdiSubWindow* w);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QMdiArea* MakeGroup(int index);
    void MoveTo(QMdiSubWindow* w, int group);
    void OnActivated(QMdiArea* area, QMdiSubWindow* w);
    void PruneEmptyGroups();
    // Tells activeChanged when the active window is another than told last.
    void Notify();
    QMdiSubWindow* WindowAtTab(QTabBar* bar, int index) const;
    QList<QObject*> OpenWindows() const;
    // The walk's keys, seen before any widget of the application gets them.
    bool WatchWalkKeys(QObject* watched, QEvent* e);

    QSplitter* m_pSplitter = nullptr;
    // What the groups and windows send is taken while this lives. It goes before the groups and
    // their windows are destroyed (after this object and the main window around it have stopped
    // being whole), so nothing they send on the way reaches either.
    QObject m_listening;
    QPointer<QObject> m_pActive;  // the window activated last
    CUseOrder m_useOrder;
    QObject* m_pWalkKeys = nullptr;  // watches the application's events for the walk
    const QMdiSubWindow* m_pReported = nullptr;  // what activeChanged told last (compared only)
    bool m_bMoving = false;
    // The tab pressed on a tab bar, for a drop outside of it.
    QPointer<QTabBar> m_pPressedBar;
    int m_nPressedTab = -1;
    QPoint m_pressPos;
};
