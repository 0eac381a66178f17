// The project pane shows its names whole in the language the program runs in: the layout kept from
// a session in another language (the side panes fitted to its names) is fitted again.
#include "app/panes/projecttreeview.h"
#include "app/panes/workspacebar.h"
#include "quillet/tests/projectfixture.h"
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

namespace {

struct PaneFit : quillettest::ProjectFixture {
    // The application closed as the user closes it and started again on the project in the
    // language chosen in the options.
    void RestartIn(DWORD lang, const QString& project)
    {
        CloseApp();
        CRegistry::SetDword(CRegistry::SettingsKey(), "Language", lang);
        StartProgram({project});
    }
    // The project tree once it shows what it holds, its branches as the project opens them.
    CTreeCtrlView* ShownTree()
    {
        frame->show();
        auto* bar = frame->findChild<CWorkspaceBar*>();
        CTreeCtrlView* tree = bar ? bar->GetView() : nullptr;
        if (!tree)
            return nullptr;
        testutil::WaitFor([tree] { return tree->topLevelItemCount() > 0; }, 10000);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        return tree;
    }
};

TEST_F(PaneFit, TheProjectTreeShowsItsNamesWholeAfterTheLanguageChanged)
{
    language = 2052;
    ASSERT_TRUE(NewProjectIn(0));
    const QString project = app->GetDataManageCenter()->GetProjectPath() + QStringLiteral("/Line.tprj");
    ASSERT_TRUE(QFile::exists(project));
    CTreeCtrlView* tree = ShownTree();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(testutil::WaitFor([tree] { return tree->horizontalScrollBar()->maximum() == 0; }, 5000))
        << "the Chinese names fit the pane";
    ASSERT_NO_FATAL_FAILURE(RestartIn(1033, project));
    ASSERT_TRUE(app->IsProjectOpen());
    tree = ShownTree();
    ASSERT_TRUE(tree);
    QStringList names;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        names << (*it)->text(0);
    ASSERT_TRUE(names.contains(QStringLiteral("Global Variable Table"))) << names.join(u'|').toStdString();
    ASSERT_TRUE(names.contains(QStringLiteral("Cross Reference Tables")));
    EXPECT_TRUE(testutil::WaitFor([tree] { return tree->horizontalScrollBar()->maximum() == 0; }, 5000))
        << "names are cut at the pane's edge: column " << tree->columnWidth(0) << ", pane " << tree->viewport()->width();
    EXPECT_GE(tree->viewport()->width(), tree->ContentWidth());
}

// A window manager gives a window restored maximized its full size a while after it is shown, by
// then the program has laid out its panes: the size it gives is held back here until the panes
// are fitted, and handed on then.
struct CLateWindowManager : QObject {
    QWindow* held = nullptr;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Resize || !o->isWindowType())
            return false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == o && qobject_cast<CMainFrame*>(w)) {
                held = static_cast<QWindow*>(o);
                return true;
            }
        return false;
    }
    void Answer(QWidget* window)
    {
        qApp->removeEventFilter(this);
        if (!held)
            return;
        QResizeEvent full(held->size(), window->size());
        QApplication::sendEvent(held, &full);
    }
};

// A window left maximized is maximized again when the program starts in the other language; the
// panes fitted to its names keep their width once the window has its full size.
TEST_F(PaneFit, TheProjectTreeShowsItsNamesWholeInAWindowLeftMaximized)
{
    language = 2052;
    ASSERT_TRUE(NewProjectIn(0));
    const QString project = app->GetDataManageCenter()->GetProjectPath() + QStringLiteral("/Line.tprj");
    ASSERT_TRUE(ShownTree());
    // Its size before it was maximized is less than the screen's.
    const QSize screen = frame->screen()->availableGeometry().size();
    frame->resize(screen.width() * 3 / 4, screen.height() * 3 / 4);
    frame->showMaximized();
    ASSERT_TRUE(testutil::WaitFor([this] { return frame->isMaximized(); }, 5000));
    CLateWindowManager windowManager;
    qApp->installEventFilter(&windowManager);
    ASSERT_NO_FATAL_FAILURE(RestartIn(1033, project));
    ASSERT_TRUE(frame->isMaximized());
    CTreeCtrlView* tree = ShownTree();
    ASSERT_TRUE(tree);
    // The panes are fitted while the window still has the size it had before it was maximized.
    ASSERT_TRUE(testutil::WaitFor([] {
        return CRegistry::GetDword(CRegistry::WorkspaceKey() + QStringLiteral("\\MainFrame"), QStringLiteral("PanesFittedFor"), 0) == 1033;
    }, 5000));
    windowManager.Answer(frame);
    EXPECT_TRUE(windowManager.held);
    EXPECT_TRUE(testutil::WaitFor([tree] { return tree->horizontalScrollBar()->maximum() == 0; }, 5000))
        << "names are cut at the pane's edge once the window has its full size: column " << tree->columnWidth(0)
        << ", pane " << tree->viewport()->width();
}

}  // namespace
