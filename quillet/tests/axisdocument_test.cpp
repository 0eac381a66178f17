// An axis document of an NX60 project in the shown main window, opened from the project tree: its
// pages' edits mark the document and its tab, Ctrl+Z and Ctrl+Y take them back and again wherever
// the focus is on the page, choosing another device asks before the drive objects go, and a gear
// ratio no record holds is refused naming its field.
#include "app/panes/projecttreeview.h"
#include "app/panes/workspacebar.h"
#include "app/project/projcenter.h"
#include "app/projecttree/projecttree.h"
#include "config/ethercat/axis/axispages.h"
#include "config/ethercat/devlib/devlibdlg.h"
#include "config/ethercat/document/ecatcontrols.h"
#include "config/ethercat/document/ethercatdocs.h"
#include "config/ethercat/tree/ethercattree.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/windowfixture.h"
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

namespace {

struct AxisDocument : quillettest::WindowFixture {
    tagEtherCATMaster& Master() { return app->GetDataManageCenter()->GetSysBlockInfoPtr()->m_ethercat; }
    CWorkSpaceTreeCtrl* Tree() const
    {
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
        return bar ? bar->GetTree() : nullptr;
    }
    // The shipped drive from the tree's device library and Axis0 from the tree's command, saved.
    void SetUpDriveAndAxis()
    {
        ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX60")));
        auto* section = Tree()->FindSection<CEtherCATTreeSection>();
        ASSERT_TRUE(section);
        CScopedModalRunner runner([&](QDialog& d) {
            auto* dlg = qobject_cast<CEthercatAddDevDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            CEcatDevLibModel& lib = dlg->Model();
            for (std::size_t i = 0; i < lib.Library().size(); ++i)
                if (lib.Library()[i].m_strEsiFile == QLatin1String("TS402E.xml")) {
                    EXPECT_TRUE(lib.AddDevice(int(i)));
                    break;
                }
            return int(QDialog::Accepted);
        });
        Tree()->SelectItem(section->SlaveNode());
        Tree()->OnCmdMsg(ID_ETHERCAT_ADD_DEVICE);
        ASSERT_EQ(Master().m_arrSlave.size(), 1u);
        Tree()->SelectItem(section->AxisNode());
        Tree()->OnCmdMsg(ID_AXIS_ADD);
        ASSERT_EQ(Master().m_arrAxis.size(), 1u);
        frame->Router().Route(ID_PROJECT_SAVE);
        ASSERT_FALSE(app->GetProjCenter()->IsModified());
    }
    // The axis's document opened by a double click on its node.
    CEtherCATView* OpenAxis()
    {
        Settle();
        CTreeCtrlView* tree = TreeView();
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == QLatin1String("Axis0"))
                node = *it;
        if (!node)
            return nullptr;
        tree->scrollToItem(node);
        testutil::DoubleClick(tree->viewport(), tree->visualItemRect(node).center());
        Settle();
        return qobject_cast<CEtherCATView*>(frame->GetActiveView());
    }
    template <class Page> Page* ShowPage(CEtherCATView* view, int page)
    {
        QListWidget* pages = view->PageList();
        for (int r = 0; r < pages->count(); ++r)
            if (pages->item(r)->data(Qt::UserRole).toInt() == page)
                QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, pages->visualItemRect(pages->item(r)).center());
        Settle();
        return qobject_cast<Page*>(view->Page(page));
    }
    // A key pressed where the focus is, as the keyboard gives it to the window.
    void Press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(frame->windowHandle(), Qt::Key(key), modifiers);
        Settle();
    }
    QString TabTitle() const
    {
        QMdiSubWindow* child = frame->FrontSubWindow();
        return child ? child->windowTitle() : QString();
    }
};

}  // namespace

TEST_F(AxisDocument, EditsMarkTheTabUndoAndRedoAndADeviceChangeAsksFirst)
{
    ASSERT_NO_FATAL_FAILURE(SetUpDriveAndAxis());
    CEtherCATView* view = OpenAxis();
    ASSERT_TRUE(view);
    CDocument* doc = frame->GetActiveDocument();
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(TabTitle().contains(u'*')) << TabTitle().toStdString();
    const tagEtherCATAxis opened = Master().m_arrAxis[0];

    // The drive chosen with the keyboard in the device list, then mapped automatically.
    auto* base = ShowPage<CAxisBaseDlg>(view, ecatdoc::pgAxisBase);
    ASSERT_TRUE(base);
    base->DeviceBox()->setFocus();
    Press(Qt::Key_Down);
    EXPECT_EQ(Master().m_arrAxis[0].m_wDevice, 0);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(TabTitle().contains(u'*')) << TabTitle().toStdString();
    QTest::mouseClick(base->AutoMapButton(), Qt::LeftButton);
    Settle();
    const tagEtherCATAxis mapped = Master().m_arrAxis[0];
    ASSERT_EQ(mapped.m_arrOutputRef[0], 0x60400010);

    // Back to "未分配": asked first; No keeps the drive and its objects.
    (*prompt)->Clear();
    (*prompt)->Answer(IDNO);
    base->DeviceBox()->setFocus();
    Press(Qt::Key_Up);
    ASSERT_EQ((*prompt)->Ids(), std::vector<UINT>{65006});
    EXPECT_EQ(Master().m_arrAxis[0], mapped);
    EXPECT_EQ(base->DeviceBox()->currentIndex(), 1);
    (*prompt)->Answer(IDYES);
    Press(Qt::Key_Up);
    EXPECT_EQ(Master().m_arrAxis[0].m_wDevice, tagEtherCATAxis::kNoDevice);
    EXPECT_EQ(Master().m_arrAxis[0].m_arrOutputRef[0], -1);

    // Ctrl+Z brings the drive and its objects back, on the page too; Ctrl+Y drops them again.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Master().m_arrAxis[0], mapped);
    EXPECT_EQ(base->DeviceBox()->currentIndex(), 1);
    EXPECT_EQ(base->OutputBox(0)->currentText(), QStringLiteral("0x60400010-Controlword"));
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Master().m_arrAxis[0].m_wDevice, tagEtherCATAxis::kNoDevice);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Master().m_arrAxis[0], mapped);

    // The gear numerator typed on the unit page: 70000 is refused naming the field and the edit
    // keeps 7000; the keys typed into the edit are one step, undone from the edit itself.
    auto* unit = ShowPage<CAxisUnitDlg>(view, ecatdoc::pgAxisUnit);
    ASSERT_TRUE(unit);
    QLineEdit* numerator = unit->Edit(2);
    QTest::mouseClick(numerator, Qt::LeftButton);
    numerator->selectAll();
    (*prompt)->Clear();
    QTest::keyClicks(numerator, QStringLiteral("70000"));
    ASSERT_EQ((*prompt)->Records().size(), 1u);
    EXPECT_EQ((*prompt)->Records()[0].text, QStringLiteral("齿轮比分子：请输入一个在1和65535之间的整数"));
    EXPECT_EQ(numerator->text(), QStringLiteral("7000"));
    EXPECT_EQ(Master().m_arrAxis[0].m_wGearNum, 7000);
    EXPECT_EQ(QApplication::focusWidget(), numerator);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Master().m_arrAxis[0].m_wGearNum, mapped.m_wGearNum);
    EXPECT_EQ(numerator->text(), QString::number(mapped.m_wGearNum));

    // Every step undone: the axis is as it opened and the tab loses its "*".
    while (static_cast<CEtherCATDoc*>(doc)->CanUndo())
        Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Master().m_arrAxis[0], opened);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(TabTitle().contains(u'*')) << TabTitle().toStdString();
}
