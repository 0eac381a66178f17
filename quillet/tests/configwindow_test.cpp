// The configuration documents in the shown main window, opened from the project tree as the user
// opens them: every slot of the expansion module list within reach in a window of a usual size.
#include "app/panes/projecttreeview.h"
#include "config/sysblock/modlistview.h"
#include "quillet/tests/windowfixture.h"
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

struct ConfigWindowEnglish : quillettest::WindowFixture {
    ConfigWindowEnglish() { language = 1033; }
    // The tree's node of that text, scrolled into view; null when the tree has none.
    QTreeWidgetItem* Node(const QString& text) const
    {
        Settle();
        CTreeCtrlView* tree = TreeView();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text) {
                tree->scrollToItem(*it);
                return *it;
            }
        return nullptr;
    }
    void DoubleClickNode(const QString& text)
    {
        QTreeWidgetItem* item = Node(text);
        ASSERT_TRUE(item) << text.toStdString();
        testutil::DoubleClick(TreeView()->viewport(), TreeView()->visualItemRect(item).center());
        Settle();
    }
};

}  // namespace

// At 1600 x 1000 in English the project pane leaves the list less than its fifteen slots: the
// list scrolls, and the last slot is seen, clicked and given a module.
TEST_F(ConfigWindowEnglish, TheModuleListScrollsToItsLastSlot)
{
    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX40")));
    frame->resize(1600, 1000);
    Settle();
    ASSERT_NO_FATAL_FAILURE(DoubleClickNode(g_LoadString(IDS_EXPANSION_MODULES)));
    auto* view = qobject_cast<CModListView*>(frame->GetActiveView());
    ASSERT_TRUE(view && view->Model());
    frame->GetActiveChild()->showMaximized();
    Settle();

    QScrollArea* scroll = view->ScrollArea();
    QWidget* viewport = scroll->viewport();
    const int last = CModListModel::nSlots - 1;
    const auto lastInSight = [&] {
        const QRect r = view->Model()->SlotRect(last);
        return view->Canvas()->visibleRegion().boundingRect().contains(r);
    };
    ASSERT_LT(viewport->width(), view->Model()->SlotRect(last).right()) << "the window shows every slot at once";
    EXPECT_FALSE(lastInSight());
    QScrollBar* bar = scroll->horizontalScrollBar();
    ASSERT_TRUE(bar->isVisible());

    // Clicks in the bar's groove right of its handle page the list along.
    for (int i = 0; i < 20 && bar->value() < bar->maximum(); ++i)
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - bar->height() - 4, bar->height() / 2));
    ASSERT_EQ(bar->value(), bar->maximum());
    ASSERT_TRUE(lastInSight());

    const QPoint centre = view->Model()->SlotRect(last).center();
    QTest::mouseClick(view->Canvas(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(view->Model()->GetSelected(), last);
    ASSERT_TRUE(view->InsertModule(QStringLiteral("NX-4AD")));
    EXPECT_NE(view->Model()->SlotModule(last), nullptr);

}
