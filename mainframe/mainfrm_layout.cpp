// The main window's layout in the settings store: restored at start, saved shortly after every
// change of the panes, the toolbars or the window's place (and at a close), so that an end
// without a close (a signal, a crash, a power cut) keeps the layout the user left. An end asked
// for by a signal closes the window as the user would.
#include "mainframe/mainfrm.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/core/termsignal.h"
#include "platform/widgets/qtprompt.h"
#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <functional>

namespace {
QString LayoutKey() { return CRegistry::WorkspaceKey() + QStringLiteral("\\MainFrame"); }

// Watches the window, its panes and its toolbars for what changes the layout and restarts the
// timer that saves it. It touches nothing of the window itself: while the window is destroyed its
// panes still hide, and the timer may be gone before them.
class CLayoutWatch : public QObject {
public:
    CLayoutWatch(QMainWindow& frame, QTimer& settle, std::function<void()> windowResized)
        : QObject(&frame), m_settle(&settle), m_windowResized(std::move(windowResized))
    {
        frame.installEventFilter(this);
        for (QObject* child : frame.children())
            Follow(child);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::ChildAdded:
            if (watched == parent())
                Follow(static_cast<QChildEvent*>(e)->child());
            break;
        case QEvent::Resize:
            if (watched == parent() && m_windowResized)
                m_windowResized();
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            if (m_settle)
                m_settle->start();
            break;
        default: break;
        }
        return false;
    }

private:
    void Follow(QObject* child)
    {
        if (qobject_cast<QDockWidget*>(child) || qobject_cast<QToolBar*>(child))
            child->installEventFilter(this);
    }

    QPointer<QTimer> m_settle;
    std::function<void()> m_windowResized;
};
}  // namespace

void CMainFrame::SaveWorkspaceState()
{
    CRegistry::SetBinary(LayoutKey(), QStringLiteral("Geometry"), saveGeometry());
    CRegistry::SetBinary(LayoutKey(), QStringLiteral("State"), saveState());
    CRegistry::SetDword(CRegistry::WorkspaceKey() + QStringLiteral("\\BCGToolbarParameters"), QStringLiteral("Version"), 1);
}

void CMainFrame::RestoreWorkspaceState()
{
    const QByteArray geometry = CRegistry::GetBinary(LayoutKey(), QStringLiteral("Geometry"));
    const QByteArray state = CRegistry::GetBinary(LayoutKey(), QStringLiteral("State"));
    // The user's layout stays as it was left. The side panes were fitted to their names in one
    // language: in another (or when a project never showed them) they are fitted again, or the
    // longer names would be cut at the pane's edge.
    m_bPanesFitted = !state.isEmpty() &&
                     int(CRegistry::GetDword(LayoutKey(), QStringLiteral("PanesFittedFor"), 0)) == g_GetStringLanguage();
    // A window restored maximized keeps the restored layout aside until the window manager has
    // given it its full size, and then lays it out again, over panes fitted in the meantime. The
    // layout of panes still to be fitted is taken before the window is maximized, so that it is
    // laid out at once and the fit that follows stays.
    if (!m_bPanesFitted && !state.isEmpty() && !restoreState(state))
        m_bPanesFitted = false;
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    if (m_bPanesFitted && !restoreState(state))
        m_bPanesFitted = false;
}

void CMainFrame::RememberPanesFitted()
{
    CRegistry::SetDword(LayoutKey(), QStringLiteral("PanesFittedFor"), DWORD(g_GetStringLanguage()));
}

void CMainFrame::RefitPanesWhenSized()
{
    // A window shown maximized is first laid out at the size it had before, and the window
    // manager gives it its full size a moment later: panes fitted in between are narrowed again
    // by that layout. They are fitted once more, at the full size, after the layout has run.
    if (!m_bRefitWhenSized)
        return;
    m_bRefitWhenSized = false;
    QTimer::singleShot(0, this, [this] {
        m_bPanesFitted = false;
        FitPanesToTheirTexts();
        m_bRefitWhenSized = false;
    });
}

void CMainFrame::WatchLayout()
{
    // A drag of a pane's edge is many changes: the layout is saved once it rests.
    auto* settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(300);
    connect(settle, &QTimer::timeout, this, [this] {
        // A window that is closing or hidden shows no layout of the user's.
        if (!isVisible() || m_bClosing)
            return;
        if (saveState() == CRegistry::GetBinary(LayoutKey(), QStringLiteral("State")) &&
            saveGeometry() == CRegistry::GetBinary(LayoutKey(), QStringLiteral("Geometry")))
            return;
        SaveWorkspaceState();
        CRegistry::Flush();
    });
    new CLayoutWatch(*this, *settle, [this] { RefitPanesWhenSized(); });
}

void CMainFrame::CloseWhenFree(std::function<void()> closed)
{
    // Asked again while the close itself asks (whether to save): the question is the user's.
    if (!isVisible() || m_bCloseRunning)
        return;
    // A menu or dialog in front runs a loop of its own over what the close would take away. It
    // ends as its close box ends it (nothing is confirmed for the user: no download, no deletion
    // starts at an end asked from outside), the top one first; the window closes once the last
    // one has returned. One that refuses to end (a transfer that must finish, a question with no
    // neutral answer) is asked again until it ends.
    QWidget* front = QApplication::activePopupWidget();
    if (!front)
        front = QApplication::activeModalWidget();
    if (front) {
        // The window learns why it is closed: a question with a neutral answer gives it.
        front->setProperty(kEndAskedFromOutside, true);
        front->close();
        if (!m_bCloseAsked) {
            m_bCloseAsked = true;
            QTimer::singleShot(250, this, [this, closed = std::move(closed)] {
                m_bCloseAsked = false;
                CloseWhenFree(closed);
            });
        }
        return;
    }
    m_bCloseRunning = true;
    const bool done = close();
    m_bCloseRunning = false;
    if (done && closed)
        closed();
}

std::unique_ptr<CTermSignalWatcher> g_CloseMainFrameOnTermSignal()
{
    // Windows the user left open beside the main window do not keep the program running.
    return std::make_unique<CTermSignalWatcher>([] {
        if (CMainFrame* frame = g_GetMainFrame())
            frame->CloseWhenFree([] { QCoreApplication::quit(); });
        else
            QCoreApplication::quit();
    });
}
