// A maintenance engineer's third day with the configuration: the system block and a port set up
// through the project tree and confirmed with OK are written by Ctrl+S whatever window is in
// front, and closing the project asks for them until they are.
#include "app/panes/workspacebar.h"
#include "app/project/projcenter.h"
#include "app/projecttree/projecttree.h"
#include "config/sysblock/modbusdlgs.h"
#include "config/sysblock/portdlgs.h"
#include "config/sysblock/sysblockdlg.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidgetItemIterator>

namespace {

struct ThirdDayConfig : quillettest::WindowFixture {
    CWorkSpaceTreeCtrl* Tree() const
    {
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(32803));
        return bar ? bar->GetTree() : nullptr;
    }
    // Opens a tree item as a double click does, with the dialogs it shows answered by answer.
    QStringList OpenInTree(HTREEITEM item, const std::function<void(QDialog&)>& answer)
    {
        QStringList dialogs;
        CScopedModalRunner runner([&](QDialog& d) {
            dialogs << QString::fromLatin1(d.metaObject()->className());
            answer(d);
            return d.result();
        });
        Tree()->SelectItem(item);
        Tree()->OpenSelected();
        return dialogs;
    }
    HTREEITEM SystemBlockPage(int page) const
    {
        CWorkSpaceTreeCtrl* tree = Tree();
        for (HTREEITEM c = tree->GetChildItem(tree->GetNodes().sysBlock); c; c = tree->GetNextSiblingItem(c))
            if (int(tree->GetItemData(c)) == page)
                return c;
        return nullptr;
    }
    tagSysBlockInfo& Block() const { return *app->GetDataManageCenter()->GetSysBlockInfoPtr(); }
    bool ProjectModified() const { return app->GetProjCenter()->IsModified(); }
    // The COM1 protocol the system block file holds.
    static int StoredCom1Protocol(const QString& ssc)
    {
        tagSysBlockInfo stored;
        return CDataManageCenter::ReadSysBlock(ssc, stored) ? sysblockports::GetProtocol(stored, 1) : -1;
    }
};

}  // namespace

TEST_F(ThirdDayConfig, ConfigurationConfirmedWithOKIsWrittenByCtrlSAndAskedForOnClose)
{
    ASSERT_TRUE(NewProjectIn(0));
    ASSERT_TRUE(Tree());
    const QString ssc = app->GetFilePathByType(emFileSysBlock);
    ASSERT_TRUE(Open(Record(emFileLD, emPOUMain).nID));
    ASSERT_FALSE(ProjectModified());
    EXPECT_FALSE(Action(ID_FILE_SAVE)->isEnabled()) << "nothing to save yet";

    // The advanced settings ticked and confirmed with OK.
    const HTREEITEM advanced = SystemBlockPage(5);
    ASSERT_TRUE(advanced);
    const std::uint8_t flagsBefore = Block().GetU8(tagSysBlockInfo::nAdvancedFlags);
    const QStringList sheets = OpenInTree(advanced, [](QDialog& d) {
        auto* sheet = qobject_cast<CSystemBlockDlg*>(&d);
        if (!sheet)
            return;
        sheet->show();
        for (QCheckBox* b : sheet->Page(5)->findChildren<QCheckBox*>())
            b->setChecked(true);
        sheet->PressButton(IDOK);
    });
    ASSERT_EQ(sheets, QStringList{QStringLiteral("CSystemBlockDlg")});
    ASSERT_NE(Block().GetU8(tagSysBlockInfo::nAdvancedFlags), flagsBefore);
    EXPECT_TRUE(ProjectModified());

    // Ctrl+S with the unchanged ladder in front writes it.
    EXPECT_TRUE(Action(ID_FILE_SAVE)->isEnabled());
    const QByteArray before = Bytes(ssc);
    ASSERT_NO_FATAL_FAILURE(CtrlS());
    EXPECT_NE(Bytes(ssc), before) << "the system block is written";
    EXPECT_FALSE(ProjectModified());
    EXPECT_FALSE(Action(ID_FILE_SAVE)->isEnabled());

    // COM1 set to Modbus with OK: the project is modified, closing asks for it, Ctrl+S writes it.
    const QStringList ports = OpenInTree(Tree()->GetNodes().com1, [](QDialog& d) {
        if (auto* port = qobject_cast<CCommPortSettingDlg*>(&d)) {
            port->Radio(emPortModbus)->click();
            port->SettingsButton(emPortModbus)->click();
            port->OkButton()->click();
        } else if (auto* mb = qobject_cast<CModbusPortDlg*>(&d)) {
            mb->OkButton()->click();
        }
    });
    ASSERT_EQ(ports, (QStringList{"CCommPortSettingDlg", "CModbusPortDlg"}));
    ASSERT_EQ(sysblockports::GetProtocol(Block(), 1), emPortModbus);
    EXPECT_TRUE(ProjectModified());
    EXPECT_TRUE(Action(ID_FILE_SAVE)->isEnabled());
    ASSERT_NE(StoredCom1Protocol(ssc), int(emPortModbus));
    (*prompt)->Clear();
    (*prompt)->Answer(IDCANCEL);
    frame->Router().Route(ID_PROJECT_CLOSE);
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_PROJECT_MODIFIED_SAVE}) << "closing asks for the port";
    ASSERT_TRUE(app->IsProjectOpen());
    ASSERT_NO_FATAL_FAILURE(CtrlS());
    EXPECT_EQ(StoredCom1Protocol(ssc), int(emPortModbus));
    // Everything is written: closing has nothing to ask.
    (*prompt)->Clear();
    frame->Router().Route(ID_PROJECT_CLOSE);
    EXPECT_TRUE((*prompt)->Ids().empty());
    EXPECT_FALSE(app->IsProjectOpen());
}

// A system block page opened by a double click in the project tree: the sheet comes up with the
// keys in the first field of that page, and the first Tab goes on to the page's next field, not
// to OK.
TEST_F(ThirdDayConfig, TheSystemBlockStartsTheKeysInItsPagesFirstField)
{
    ASSERT_TRUE(NewProjectIn(0));
    ASSERT_TRUE(Open(Record(emFileLD, emPOUMain).nID));
    const HTREEITEM first = SystemBlockPage(0);
    ASSERT_TRUE(first);
    CTreeCtrlView* view = TreeView();
    QTreeWidgetItem* item = nullptr;
    for (QTreeWidgetItemIterator it(view); *it && !item; ++it)
        if (view->HandleOf(*it) == first)
            item = *it;
    ASSERT_TRUE(item);
    view->scrollToItem(item);
    const QPoint at = view->visualItemRect(item).center();
    bool driven = false;
    quillettest::CShownPrompts shown;
    quillettest::WhileShown([&] { QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at); },
                            [&](QWidget& w, int) {
                                auto* sheet = qobject_cast<CSystemBlockDlg*>(&w);
                                if (!sheet)
                                    return;
                                driven = true;
                                QWidget* page = sheet->Page(0);
                                QWidget* start = w.focusWidget();
                                EXPECT_TRUE(start && page->isAncestorOf(start))
                                    << (start ? start->metaObject()->className() : "no focus");
                                QTest::keyClick(start ? start : &w, Qt::Key_Tab);
                                QWidget* next = w.focusWidget();
                                EXPECT_NE(next, sheet->GetButton(IDOK));
                                EXPECT_TRUE(next && next != start && page->isAncestorOf(next))
                                    << (next ? next->metaObject()->className() : "no focus");
                                QTest::mouseClick(sheet->GetButton(IDCANCEL), Qt::LeftButton);
                            });
    EXPECT_TRUE(driven);
}

// Cancel in each port dialog a double click in the project tree opens (COM0, COM1, COM1's Modbus
// link table, the Ethernet port) leaves the project as it was: it reads unmodified and closing it
// asks nothing.
TEST_F(ThirdDayConfig, CancelInAPortDialogOfTheTreeLeavesTheProjectUnmodified)
{
    ASSERT_TRUE(NewProjectIn(0));
    ASSERT_TRUE(Tree());
    Tree()->SelectItem(Tree()->GetNodes().com1);
    Tree()->OnCmdMsg(ID_CONFIG_ADD);
    ASSERT_NO_FATAL_FAILURE(CtrlS());
    ASSERT_FALSE(ProjectModified());
    const QString com1 = g_LoadString(IDS_TREE_COM1);
    const std::pair<QString, QString> nodes[] = {
        {g_LoadString(IDS_TREE_COM0), {}}, {com1, {}}, {g_LoadString(IDS_TREE_MODBUS), com1}, {QStringLiteral("EtherNet"), {}}};
    for (const auto& [text, parent] : nodes) {
        QTreeWidgetItem* item = Node(text, parent);
        ASSERT_TRUE(item) << text.toStdString();
        QStringList dialogs;
        CScopedModalRunner runner([&](QDialog& d) {
            dialogs << QString::fromLatin1(d.metaObject()->className());
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            auto* buttons = d.findChild<QDialogButtonBox*>();
            QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
            EXPECT_TRUE(cancel) << d.metaObject()->className();
            if (cancel)
                QTest::mouseClick(cancel, Qt::LeftButton);
            return d.result();
        });
        QTest::mouseDClick(TreeView()->viewport(), Qt::LeftButton, {}, TreeView()->visualItemRect(item).center());
        Settle();
        EXPECT_EQ(dialogs.size(), 1) << text.toStdString();
        EXPECT_FALSE(ProjectModified()) << text.toStdString();
    }
    (*prompt)->Clear();
    frame->Router().Route(ID_PROJECT_CLOSE);
    EXPECT_TRUE((*prompt)->Ids().empty()) << ::testing::PrintToString((*prompt)->Ids());
    EXPECT_FALSE(app->IsProjectOpen());
}
