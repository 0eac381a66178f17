// The project tree of the program, with the sections its modules register: the fieldbus nodes
// stand where they always stood among the communication node's children, and the motion nodes
// answer a double click in the shown tree.
#include "app/panes/projecttreeview.h"
#include "app/panes/workspacebar.h"
#include "app/projecttree/projecttree.h"
#include "config/canopen/tree/canopentree.h"
#include "config/ethercat/tree/ethercattree.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/windowfixture.h"
#include <QMenu>
#include <QTest>
#include <QTreeWidgetItemIterator>

namespace {
struct TreeSections : quillettest::ProjectFixture {};

// The tree pane of the shown main window, driven by the mouse.
struct MotionNodes : quillettest::WindowFixture {
    QTreeWidgetItem* Node(const QString& text) const
    {
        Settle();
        CTreeCtrlView* view = TreeView();
        for (QTreeWidgetItemIterator it(view); *it; ++it)
            if ((*it)->text(0) == text) {
                view->scrollToItem(*it);
                return *it;
            }
        return nullptr;
    }
    QPoint Centre(const QString& text) const { return TreeView()->visualItemRect(Node(text)).center(); }
    void DoubleClick(const QString& text)
    {
        ASSERT_TRUE(Node(text)) << text.toStdString();
        QTest::mouseDClick(TreeView()->viewport(), Qt::LeftButton, {}, Centre(text));
        Settle();
    }
    // A right click on the node, then a click on the menu entry that begins with entry.
    void MenuCommand(const QString& text, const QString& entry)
    {
        ASSERT_TRUE(Node(text)) << text.toStdString();
        QWidget* viewport = TreeView()->viewport();
        const QPoint at = Centre(text);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menuEvent);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << "no menu on " << text.toStdString();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().startsWith(entry))
                chosen = a;
        ASSERT_TRUE(chosen && chosen->isEnabled()) << entry.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        Settle();
    }
};
}  // namespace

TEST_F(TreeSections, FieldbusNodesStandAmongThePorts)
{
    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX60")));
    auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
    ASSERT_TRUE(bar && bar->GetTree());
    CWorkSpaceTreeCtrl* tree = bar->GetTree();
    ASSERT_NE(tree->FindSection<CCANopenTreeSection>(), nullptr);
    ASSERT_NE(tree->FindSection<CEtherCATTreeSection>(), nullptr);
    QStringList comm;
    for (HTREEITEM h : tree->GetChildren(tree->GetNodes().comm))
        comm << tree->GetItemText(h);
    EXPECT_EQ(comm, (QStringList{"COM0", "COM1", "COM2", "CAN", "EtherNet", "轴配置", "轴组配置", "EtherCAT"}));

    // The device library opens on the EtherCAT node, the CAN port dialog on the CAN node.
    (*prompt)->Clear();
    CScopedModalRunner runner;
    tree->SelectItem(tree->FindSection<CEtherCATTreeSection>()->SlaveNode());
    tree->OnCmdMsg(ID_ETHERCAT_ADD_DEVICE);
    tree->SelectItem(tree->FindSection<CCANopenTreeSection>()->CanNode());
    EXPECT_EQ(tree->OpenSelected(), CWorkSpaceTreeCtrl::emOpenPort);
    EXPECT_EQ(runner.Dialogs(), (QStringList{"CEthercatAddDevDlg", "CCanPortDlg"}));
    EXPECT_TRUE((*prompt)->Records().empty());
}

TEST_F(MotionNodes, AnEmptyAxisListSaysHowToAddAndItsAxisOpensUnderItsTreeName)
{
    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX60")));
    (*prompt)->Clear();
    // Nothing under the nodes yet: a double click says where the first entry comes from.
    const struct {
        QString node, told;
    } empty[] = {
        {"轴配置", "还没有轴。请在“轴配置”的右键菜单中选择“添加轴”。"},
        {"轴组配置", "还没有轴组。请在“轴组配置”的右键菜单中选择“添加轴组”。"},
    };
    for (const auto& e : empty) {
        SCOPED_TRACE(e.node.toStdString());
        (*prompt)->Clear();
        DoubleClick(e.node);
        ASSERT_EQ((*prompt)->Records().size(), 1u);
        EXPECT_EQ((*prompt)->Records().front().text, e.told);
    }

    // An axis added from the node's menu: a double click on the node folds and unfolds it
    // without a word, one on the axis opens its tab under the name the tree gives it.
    (*prompt)->Clear();
    MenuCommand("轴配置", "添加轴");
    ASSERT_TRUE(Node("Axis0"));
    // (The pane makes its items anew when the tree changes: each is looked up when it is used.)
    ASSERT_TRUE(Node("轴配置")->isExpanded());
    DoubleClick("轴配置");
    EXPECT_FALSE(Node("轴配置")->isExpanded());
    DoubleClick("轴配置");
    EXPECT_TRUE(Node("轴配置")->isExpanded());
    EXPECT_TRUE((*prompt)->Records().empty());
    DoubleClick("Axis0");
    EXPECT_EQ(Title(), QStringLiteral("Axis0"));
}
