// The configuration documents and dialogs in the shown main window, opened from the project tree as
// the user opens them: every slot of the expansion module list within reach in a window of a usual
// size; dialogs confirmed or cancelled on settings they left as they were give the project nothing
// to save.
#include "app/panes/projecttreeview.h"
#include "app/project/projcenter.h"
#include "config/canopen/port/canportdlg.h"
#include "config/ethercat/master/motionmasterdlg.h"
#include "config/sysblock/modlistview.h"
#include "quillet/tests/windowfixture.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

struct ConfigWindow : quillettest::WindowFixture {
    bool ProjectModified() const { return app->GetProjCenter()->IsModified(); }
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

struct ConfigWindowEnglish : ConfigWindow {
    ConfigWindowEnglish() { language = 1033; }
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

// The CAN port's station typed out of range is refused, then the dialog cancelled; the EtherCAT
// master's settings confirmed as they opened: the project stays unmodified, and Save stays grey.
TEST_F(ConfigWindow, DialogsLeftAsTheyWereDoNotModifyTheProject)
{
    ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX60")));
    ASSERT_TRUE(Open(Record(emFileLD, emPOUMain).nID));
    ASSERT_FALSE(ProjectModified());
    QStringList said;
    {
        CScopedModalRunner runner([&](QDialog& d) {
            d.show();
            auto* station = d.findChild<QLineEdit*>(QStringLiteral("Station"));
            auto* protocol = d.findChild<QComboBox*>();
            EXPECT_TRUE(station && protocol);
            if (!station || !protocol)
                return int(QDialog::Rejected);
            // A slave station, as the user chooses it.
            if (!station->isEnabled()) {
                protocol->setFocus();
                QTest::keyClick(protocol, Qt::Key_Down);
            }
            EXPECT_TRUE(station->isEnabled());
            const size_t before = (*prompt)->Records().size();
            station->selectAll();
            QTest::keyClicks(station, QStringLiteral("64"));
            QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            for (size_t i = before; i < (*prompt)->Records().size(); ++i)
                said << (*prompt)->Records()[i].text;
            EXPECT_TRUE(d.isVisible()) << "the refused station closed the dialog";
            QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            return d.result();
        });
        ASSERT_NO_FATAL_FAILURE(DoubleClickNode(QStringLiteral("CAN")));
        EXPECT_EQ(runner.Dialogs(), QStringList{"CCanPortDlg"});
    }
    EXPECT_EQ(said.size(), 1) << said.join(u'|').toStdString();
    EXPECT_FALSE(ProjectModified()) << "a cancelled CAN port marks the project";

    {
        CScopedModalRunner runner([](QDialog& d) {
            d.show();
            QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            return d.result();
        });
        ASSERT_NO_FATAL_FAILURE(DoubleClickNode(QStringLiteral("EtherCAT")));
        ASSERT_EQ(runner.Dialogs(), QStringList{"CMotionMasterDlg"});
    }
    EXPECT_FALSE(ProjectModified()) << "OK on the master's settings as they were marks the project";
    EXPECT_FALSE(Action(ID_FILE_SAVE)->isEnabled());
}
