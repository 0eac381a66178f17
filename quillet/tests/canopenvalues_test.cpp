// Start-up values as a user types them on a slave's "服务数据对象" page, against nxsim started as a
// process: each is kept in its object's type (a real, a 64-bit integer, a node-id form) and the
// node holds it after the download, or it is refused in the object dialog with a message that
// names the field, and the dialog stays open for another try.
#include "config/canopen/network/canopendocs.h"
#include "config/canopen/slave/canopenobjdlg.h"
#include "config/canopen/slave/canopenslavedlg.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/fieldbus/edslibrary.h"
#include "platform/testing/testpaths.h"
#include "quillet/tests/canopenfixture.h"
#include "sim/tests/linkvalues.h"
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <bit>

namespace canopenvalues {

QTreeWidgetItem* TopRowWith(QTreeWidget* list, int column, const QString& text)
{
    for (int r = 0; list && r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->text(column) == text)
            return list->topLevelItem(r);
    return nullptr;
}

QPushButton* ShownButton(QWidget* in, const QString& text)
{
    for (QPushButton* b : in->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

void ClickRow(QTreeWidget* list, QTreeWidgetItem* item)
{
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

struct CanopenValues : quillettest::CanopenProjectFixture {
    void SetUp() override
    {
        CanopenProjectFixture::SetUp();
        BringEds({"traits-drive.eds"});
    }
};

// In the shown object dialog: the object clicked in its list, the value typed over the preset
// one, and the OK button clicked. Whether the dialog closed.
bool TypeObjectValue(CCanopenSlaveAddSdoDlg& dlg, const QString& index, const QString& value)
{
    dlg.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QApplication::processEvents();
    QTreeWidgetItem* row = TopRowWith(dlg.List(), 0, index);
    EXPECT_TRUE(row) << index.toStdString();
    if (!row)
        return false;
    ClickRow(dlg.List(), row);
    QLineEdit* edit = nullptr;
    for (QLineEdit* e : dlg.findChildren<QLineEdit*>())
        if (!e->isReadOnly() && e->isVisible())
            edit = e;
    EXPECT_TRUE(edit);
    if (!edit)
        return false;
    QTest::mouseDClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, value);
    QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    return dlg.isHidden() || dlg.result() == QDialog::Accepted;
}

}  // namespace canopenvalues



using canopenvalues::CanopenValues;

TEST_F(CanopenValues, StartupValuesTypedOnTheSdoPageReachTheNodeInTheirType)
{
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX60"));
    ASSERT_NO_FATAL_FAILURE(NewCanopenProject("NX60"));
    CCanopenDoc* doc = NetworkDoc();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->AddSlaveFromEds(QStringLiteral("traits-drive.eds")));

    // Each value the user types; the refused ones are typed again as the message asks.
    const struct {
        const char* index;
        const char* typed;
        const char* retyped;   // after a refusal
    } typed[] = {
        {"2208", "2.5", nullptr},
        {"2215", "-1", nullptr},
        {"2207", "12abc", "0x12AB"},
        {"1014", "$NODEID+0x80", nullptr},
    };
    int entry = 0;
    QStringList refusals;
    CScopedModalRunner runner([&](QDialog& d) {
        if (auto* objects = qobject_cast<CCanopenSlaveAddSdoDlg*>(&d)) {
            const auto& t = typed[entry++];
            const size_t before = (*prompt)->Records().size();
            if (canopenvalues::TypeObjectValue(*objects, QString::fromLatin1(t.index), QString::fromUtf8(t.typed)))
                return int(QDialog::Accepted);
            EXPECT_TRUE(t.retyped) << t.typed << " was refused";
            EXPECT_EQ((*prompt)->Records().size(), before + 1);
            if ((*prompt)->Records().size() > before)
                refusals << (*prompt)->Records().back().text;
            EXPECT_TRUE(objects->isVisible()) << "the dialog stays open after a refusal";
            if (!t.retyped || !canopenvalues::TypeObjectValue(*objects, QString::fromLatin1(t.index), QString::fromLatin1(t.retyped)))
                return int(QDialog::Rejected);
            return int(QDialog::Accepted);
        }
        auto* sheet = qobject_cast<CCanopenSlaveDlg*>(&d);
        if (!sheet)
            return int(QDialog::Rejected);
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        // Node 5, typed into the node id box.
        auto* node = sheet->GetPage(0)->findChild<QSpinBox*>();
        EXPECT_TRUE(node);
        node->setFocus();
        QTest::keyClick(node, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(node, QStringLiteral("5"));
        QTabBar* tabs = sheet->GetTabControl()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        EXPECT_EQ(sheet->GetTabControl()->currentIndex(), 2);
        QWidget* page = sheet->GetPage(2);
        // The page's widgets, made on its first showing, appear with the next turn of the loop.
        QApplication::processEvents();
        QPushButton* add = canopenvalues::ShownButton(page, g_DialogText(QStringLiteral("增加")));
        EXPECT_TRUE(add);
        for (size_t k = 0; add && k < std::size(typed); ++k)
            QTest::mouseClick(add, Qt::LeftButton);
        // The list shows each value in its type.
        auto* list = page->findChild<QTreeWidget*>();
        for (const auto& [index, shown] : {std::pair{"2208", "2.5"}, std::pair{"2215", "0xFFFFFFFFFFFFFFFF"},
                                           std::pair{"2207", "0x000012AB"}, std::pair{"1014", "0x00000085"}}) {
            QTreeWidgetItem* row = nullptr;
            for (int r = list->topLevelItemCount() - 1; r >= 0 && !row; --r)
                if (list->topLevelItem(r)->text(1) == QLatin1String(index))
                    row = list->topLevelItem(r);
            EXPECT_TRUE(row) << index;
            if (row) {
                EXPECT_EQ(row->text(4), QLatin1String(shown)) << index;
            }
        }
        // A row clicked shows the focus colour, not the list's selection; the name takes 6/15 of the width.
        const int last = list->topLevelItemCount() - 1;
        list->scrollToItem(list->topLevelItem(last));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(last)).center());
        EXPECT_TRUE(list->selectedItems().isEmpty());
        EXPECT_EQ(list->topLevelItem(last)->background(0).color(), QColor(30, 144, 255));
        EXPECT_NEAR(list->columnWidth(3), list->viewport()->width() * 6 / 15, 2);
        QTest::mouseClick(sheet->GetButton(IDOK), Qt::LeftButton);
        return d.result();
    });
    doc->OpenSettings(2);
    EXPECT_EQ(entry, int(std::size(typed)));
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_TRUE(refusals[0].contains(QStringLiteral("12abc"))) << refusals[0].toStdString();
    EXPECT_TRUE(refusals[0].startsWith(g_DialogText(QStringLiteral("值")))) << refusals[0].toStdString();
    ASSERT_TRUE(doc->DoFileSave());

    ASSERT_TRUE(Download()) << PageTexts();
    // The master has configured the node once it is operational (its state in D7800 + node id).
    EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("D7805", emGCMDataInt) == QLatin1String("5"); }, 10000))
        << simlink::WatchValue("D7805", emGCMDataInt).toStdString() << " step " << simlink::WatchValue("SD366", emGCMDataInt).toStdString();
    ASSERT_TRUE(testutil::WaitFor([&] { return SimReply("canopen get 5 1014:00") == QStringList{"canopen 5 1014:00 133"}; }, 10000))
        << SimReply("canopen get 5 1014:00").join(u'\n').toStdString() << sim.Output().join(u'\n').toStdString();
    EXPECT_EQ(SimReply("canopen get 5 2208:00"), QStringList{QStringLiteral("canopen 5 2208:00 %1").arg(std::bit_cast<std::uint32_t>(2.5f))});
    EXPECT_EQ(SimReply("canopen get 5 2215:00"), QStringList{QStringLiteral("canopen 5 2215:00 18446744073709551615")});
    EXPECT_EQ(SimReply("canopen get 5 2207:00"), QStringList{QStringLiteral("canopen 5 2207:00 4779")});
    EXPECT_EQ(simlink::WatchValue("SD365", emGCMDataInt), QStringLiteral("0")) << "no start-up entry failed";
}
