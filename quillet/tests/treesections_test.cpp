// The project tree of the program, with the sections its modules register: the fieldbus nodes
// stand where they always stood among the communication node's children.
#include "app/panes/workspacebar.h"
#include "app/projecttree/projecttree.h"
#include "config/canopen/tree/canopentree.h"
#include "config/ethercat/tree/ethercattree.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/projectfixture.h"

namespace {
struct TreeSections : quillettest::ProjectFixture {};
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
