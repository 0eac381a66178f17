// The master and slave sheets as the network document opens them: OK writes the sheet's work into
// the document and marks it modified, Cancel leaves the stored form byte-identical; a refused value
// keeps the sheet open. With QUILLET_SCREENSHOT_DIR set, pictures of every sheet page and dialog.
#include "config/canopen/master/canopenmasterdlg.h"
#include "config/canopen/network/canopendocs.h"
#include "config/canopen/slave/canopenobjdlg.h"
#include "config/canopen/slave/canopenslavedlg.h"
#include "config/canopen/tests/canopenedsfixture.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/modalrunner.h"
#include "platform/widgets/typedspinbox.h"
#include "resources/quillet_strings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QResource>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class CanopenSheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        ASSERT_TRUE(m_dir.isValid());
        for (auto [name, text] : {std::pair{"drive.eds", canopentest::DriveEds()}, std::pair{"io.eds", canopentest::IoEds()}}) {
            QFile f(m_dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        tagCanopenPart part;
        part.network.m_byProtocol = 2;
        part.network.m_byConfigured = 1;
        sys.m_canopen = part.Write();
        ASSERT_TRUE(doc.Load(&sys, QStringLiteral("NX60"), {m_dir.path()}));
        ASSERT_TRUE(doc.AddSlaveFromEds(QStringLiteral("drive.eds")));
        ASSERT_TRUE(doc.AddSlaveFromEds(QStringLiteral("io.eds")));
        doc.Model().SetModified(false);
    }

    QTemporaryDir m_dir;
    tagSysBlockInfo sys;
    CCanopenDoc doc;
    CScopedScriptedPrompt prompt;
};

// The node dialog shown and one of its pages chosen by a click on its tab.
void ShowPageByItsTab(CCanopenSlaveDlg& slave, int page)
{
    slave.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slave));
    QTabBar* tabs = slave.GetTabControl()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    QApplication::processEvents();
}

// The object dialog shown, and the row of an object index clicked as a user picks it; false
// (the test failed) where the dialog lists no such object.
bool PickObjectRow(CCanopenSlaveAddSdoDlg* objects, const QString& index)
{
    objects->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(objects));
    QTreeWidget* rows = objects->List();
    QTreeWidgetItem* row = nullptr;
    for (int r = 0; r < rows->topLevelItemCount(); ++r)
        if (rows->topLevelItem(r)->text(0) == index)
            row = rows->topLevelItem(r);
    EXPECT_TRUE(row) << index.toStdString();
    if (!row)
        return false;
    rows->scrollToItem(row);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(row).center());
    return true;
}

}  // namespace

TEST_F(CanopenSheets, DocumentOpensTheSheetsAndTakesOnlyTheirOk)
{
    const QByteArray before = canopen::WriteNetwork(doc.Model().Data());
    {
        // Cancel after edits on both sheets: nothing reaches the document.
        CScopedModalRunner runner([](QDialog& d) {
            if (auto* m = qobject_cast<CCanopenMasterDlg*>(&d))
                m->Model().SettingPage().nNodeId = 9;
            if (auto* s = qobject_cast<CCanopenSlaveDlg*>(&d))
                s->Model().SettingPage().nNodeId = 9;
            return int(IDCANCEL);
        });
        doc.OpenSettings(1);
        doc.OpenSettings(2);
        EXPECT_EQ(runner.Dialogs(), (QStringList{"CCanopenMasterDlg", "CCanopenSlaveDlg"}));
    }
    EXPECT_EQ(canopen::WriteNetwork(doc.Model().Data()), before);
    EXPECT_FALSE(doc.Model().IsModified());

    {
        // A refused value keeps the sheet open; a good one closes it with OK.
        CScopedModalRunner runner([](QDialog& d) {
            auto* sheet = qobject_cast<CPageSheet*>(&d);
            if (auto* m = qobject_cast<CCanopenMasterDlg*>(&d)) {
                m->Model().SettingPage().nNodeId = 2;   // the drive's
                sheet->PressButton(IDOK);
                EXPECT_EQ(d.result(), 0) << "still open";
                m->Model().SettingPage().nNodeId = 9;
            }
            if (auto* s = qobject_cast<CCanopenSlaveDlg*>(&d))
                s->Model().SettingPage().nNodeId = 12;
            sheet->PressButton(IDOK);
            return d.result();
        });
        doc.OpenSettings(1);
        doc.OpenSettings(3);
    }
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{64303});
    EXPECT_EQ(doc.Model().Data().m_byNodeId, 9);
    EXPECT_EQ(doc.Model().Data().m_slaves[1].byNodeId, 12);
    EXPECT_EQ(doc.Model().Data().m_slaves[1].dwEmcyCobId, 0x8Cu);
    EXPECT_TRUE(doc.Model().IsModified());
}

// The master's node lists with the mouse: a row enables its button, a click into the empty area
// of its list leaves no row focused and the button off.
TEST_F(CanopenSheets, AClickBesideTheNodeRowsTurnsTheirButtonsOff)
{
    CanopenData data = doc.Model().Data();
    CCanopenMasterDlg master(data);
    master.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&master));
    QTabBar* tabs = master.GetTabControl()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QApplication::processEvents();
    auto lists = master.GetPage(1)->findChildren<QTreeWidget*>();
    ASSERT_GE(lists.size(), 2);
    QTreeWidget *unconfigured = lists[0], *configured = lists[1];
    QPushButton *add = nullptr, *remove = nullptr;
    for (QPushButton* b : master.GetPage(1)->findChildren<QPushButton*>())
        (b->text() == QLatin1String("+") ? add : b->text() == QLatin1String("-") ? remove : b) = b;
    ASSERT_TRUE(add && remove);
    const auto click = [](QTreeWidget* list, QTreeWidgetItem* item) {
        const QPoint at = item ? list->visualItemRect(item).center() : QPoint(10, list->viewport()->height() - 5);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    ASSERT_EQ(configured->topLevelItemCount(), 2);
    click(configured, configured->topLevelItem(1));
    EXPECT_TRUE(remove->isEnabled());
    click(configured, nullptr);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(configured->currentItem(), nullptr);
    // The second node out and back: its row enables "+", the empty area turns it off again.
    click(configured, configured->topLevelItem(1));
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_EQ(unconfigured->topLevelItemCount(), 1);
    click(unconfigured, unconfigured->topLevelItem(0));
    EXPECT_TRUE(add->isEnabled());
    click(unconfigured, nullptr);
    EXPECT_FALSE(add->isEnabled());
    master.hide();
}

TEST_F(CanopenSheets, PagesFollowTheirModels)
{
    CanopenData data = doc.Model().Data();
    CCanopenMasterDlg master(data);
    master.SetActivePage(1);
    // The node page lists the drive and the I/O node as configured, the drive's registers first.
    auto lists = master.findChildren<QTreeWidget*>();
    ASSERT_EQ(lists.size(), 4);
    EXPECT_EQ(lists[1]->topLevelItemCount(), 2);
    EXPECT_EQ(lists[2]->topLevelItem(0)->text(0), QStringLiteral("D100"));

    CCanopenSlaveDlg slave(data, 0, canopentest::Parsed(canopentest::DriveEds()), 101, 201);
    slave.SetActivePage(1);
    auto* pdo = slave.GetPage(1)->findChild<QTreeWidget*>();
    ASSERT_TRUE(pdo);
    EXPECT_EQ(pdo->topLevelItem(0)->text(1), QStringLiteral("RPDO"));
    EXPECT_EQ(pdo->topLevelItem(1)->text(6), QStringLiteral("D100"));
    slave.SetActivePage(2);
    auto* sdo = slave.GetPage(2)->findChild<QTreeWidget*>();
    ASSERT_TRUE(sdo);
    EXPECT_GT(sdo->topLevelItemCount(), 5);
    EXPECT_EQ(sdo->topLevelItem(0)->text(0), QStringLiteral("1"));
}

// The object dialog stays open after OK for the next object: a second OK on the same object maps
// it once and says why.
TEST_F(CanopenSheets, AnObjectChosenTwiceIsMappedOnceWithAWord)
{
    CanopenData data = doc.Model().Data();
    CCanopenSlaveDlg slave(data, 0, canopentest::Parsed(canopentest::DriveEds()), 101, 201);
    ASSERT_NO_FATAL_FAILURE(ShowPageByItsTab(slave, 1));
    auto* list = slave.GetPage(1)->findChild<QTreeWidget*>();
    ASSERT_TRUE(list);
    // The second receive PDO (1401h, empty, room for eight objects).
    QTreeWidgetItem* second = nullptr;
    for (int r = 0, n = 0; r < list->topLevelItemCount() && !second; ++r)
        if (list->topLevelItem(r)->text(1) == QLatin1String("RPDO") && ++n == 2)
            second = list->topLevelItem(r);
    ASSERT_TRUE(second);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(second).center());
    QPushButton* add = nullptr;
    for (QPushButton* b : slave.GetPage(1)->findChildren<QPushButton*>())
        if (b->text() == g_DialogText(QStringLiteral("添加")))
            add = b;
    ASSERT_TRUE(add && add->isEnabled());
    size_t before = 0;
    CScopedModalRunner runner([&](QDialog& d) {
        auto* objects = qobject_cast<CCanopenSlaveAddSdoDlg*>(&d);
        if (!objects)
            return int(QDialog::Rejected);
        if (!PickObjectRow(objects, QStringLiteral("6060")))
            return int(QDialog::Rejected);
        QPushButton* ok = objects->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        before = prompt->Records().size();
        QTest::mouseClick(ok, Qt::LeftButton);
        QTest::mouseClick(ok, Qt::LeftButton);
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(slave.Model().Slave().listRxPdo[1].arrMapping.size(), 1u);
    ASSERT_EQ(prompt->Records().size(), before + 1);
    EXPECT_TRUE(prompt->Records().back().text.contains(QStringLiteral("6060:00"))) << prompt->Records().back().text.toStdString();
    slave.hide();
}

// The PDO page as the user works it: a double-click on a PDO's name opens "PDO属性", whose OK
// refuses a COB-ID that is no hexadecimal number and an inhibit time beyond 16 bits, naming the
// field, until the values fit; the Delete key removes the entry the list has in focus.
TEST_F(CanopenSheets, APdoRowOpensItsPropertiesWithADoubleClickAndDeleteRemovesAnEntry)
{
    CanopenData data = doc.Model().Data();
    CCanopenSlaveDlg slave(data, 0, canopentest::Parsed(canopentest::DriveEds()), 101, 201);
    ASSERT_NO_FATAL_FAILURE(ShowPageByItsTab(slave, 1));
    auto* list = slave.GetPage(1)->findChild<QTreeWidget*>();
    ASSERT_TRUE(list);
    const auto rowOf = [list](const char* kind, const char* index) -> QTreeWidgetItem* {
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->topLevelItem(r)->text(1) == QLatin1String(kind) && list->topLevelItem(r)->text(3) == QLatin1String(index))
                return list->topLevelItem(r);
        return nullptr;
    };
    const auto nameOf = [list](QTreeWidgetItem* row) {
        QRect r = list->visualItemRect(row);
        r.setLeft(list->header()->sectionViewportPosition(2));
        r.setWidth(list->columnWidth(2));
        return r.center();
    };
    QTreeWidgetItem* tpdo = rowOf("TPDO", "1800");
    ASSERT_TRUE(tpdo);

    QStringList refusals;
    CScopedModalRunner runner([&](QDialog& d) {
        auto* props = qobject_cast<CCanopenSlavePdoProDlg*>(&d);
        if (!props)
            return int(QDialog::Rejected);
        props->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(props));
        const QList<QLineEdit*> edits = props->findChildren<QLineEdit*>();
        EXPECT_EQ(edits.size(), 3);
        if (edits.size() != 3)
            return int(QDialog::Rejected);
        QLineEdit *cob = edits[0], *inhibit = edits[1];
        QPushButton* ok = props->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        const auto type = [](QLineEdit* edit, const char* text) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        };
        const auto press = [&] {
            const size_t before = prompt->Records().size();
            QTest::mouseClick(ok, Qt::LeftButton);
            if (prompt->Records().size() > before)
                refusals << prompt->Records().back().text;
        };
        type(cob, "2z6");
        press();
        EXPECT_TRUE(props->isVisible()) << "a refused COB-ID keeps the dialog open";
        EXPECT_TRUE(cob->hasFocus());
        type(cob, "1A5");
        type(inhibit, "70000");
        press();
        EXPECT_TRUE(props->isVisible());
        EXPECT_TRUE(inhibit->hasFocus());
        type(inhibit, "65535");
        press();
        return props->result();
    });
    testutil::DoubleClick(list->viewport(), nameOf(tpdo));
    EXPECT_EQ(runner.Dialogs(), QStringList{"CCanopenSlavePdoProDlg"});
    ASSERT_EQ(refusals.size(), 2);
    EXPECT_TRUE(refusals[0].startsWith(QStringLiteral("COB-ID(0x)：“2z6”"))) << refusals[0].toStdString();
    EXPECT_TRUE(refusals[1].startsWith(QStringLiteral("InhibitTime(x100us)："))) << refusals[1].toStdString();
    EXPECT_TRUE(refusals[1].contains(QStringLiteral("65535"))) << refusals[1].toStdString();
    const tagCanPdo& stored = slave.Model().Slave().listTxPdo[0];
    EXPECT_EQ(stored.dwCobId & 0x0FFFFFFF, 0x1A5u);
    EXPECT_EQ(stored.wInhibitTime, 65535);
    EXPECT_EQ(rowOf("TPDO", "1800")->text(7), QStringLiteral("1A5"));

    // The receive PDO's entry in focus, then the Delete key: the entry is gone.
    QTreeWidgetItem* rpdo = rowOf("RPDO", "1400");
    ASSERT_TRUE(rpdo);
    QTreeWidgetItem* entry = list->itemBelow(rpdo);
    ASSERT_TRUE(entry && entry->text(1).isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, nameOf(entry));
    ASSERT_EQ(slave.Model().Slave().listRxPdo[0].arrMapping.size(), 1u);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(slave.Model().Slave().listRxPdo[0].arrMapping.empty());
    slave.hide();
}

// The SDO page's "增加" on 1017h, which the heartbeat setting writes: the object dialog says so
// and stays open, and the start-up list keeps one entry on 1017h.
TEST_F(CanopenSheets, AStartupEntryOnAnObjectTheSettingsWriteIsRefused)
{
    CanopenData data = doc.Model().Data();
    CCanopenSlaveDlg slave(data, 0, canopentest::Parsed(canopentest::DriveEds()), 101, 201);
    ASSERT_NO_FATAL_FAILURE(ShowPageByItsTab(slave, 2));
    QPushButton* add = testutil::ButtonNamed(slave.GetPage(2), g_DialogText(QStringLiteral("增加")));
    ASSERT_TRUE(add);
    QStringList said;
    bool stayed = false;
    CScopedModalRunner runner([&](QDialog& d) {
        auto* objects = qobject_cast<CCanopenSlaveAddSdoDlg*>(&d);
        if (!objects)
            return int(QDialog::Rejected);
        if (!PickObjectRow(objects, QStringLiteral("1017")))
            return int(QDialog::Rejected);
        QLineEdit* value = nullptr;
        for (QLineEdit* e : objects->findChildren<QLineEdit*>())
            if (!e->isReadOnly())
                value = e;
        EXPECT_TRUE(value);
        if (!value)
            return int(QDialog::Rejected);
        value->selectAll();
        QTest::keyClicks(value, QStringLiteral("500"));
        const size_t before = prompt->Records().size();
        QTest::mouseClick(objects->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        for (size_t i = before; i < prompt->Records().size(); ++i)
            said << prompt->Records()[i].text;
        stayed = objects->isVisible();
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("1017h:00"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("Set Heartbeat Producer"))) << said[0].toStdString();
    EXPECT_TRUE(stayed);
    slave.PressButton(IDOK);
    int on1017 = 0;
    for (const tagCanSdo& e : slave.Model().Slave().arrSdo)
        on1017 += e.wIndex == 0x1017 ? 1 : 0;
    EXPECT_EQ(on1017, 1);
    slave.hide();
}

TEST_F(CanopenSheets, TheObjectDialogsFieldsFollowTheKeyboard)
{
    CEdsFile eds;
    ASSERT_EQ(eds.Read(g_SourcePath(QStringLiteral("extlib/fieldbus/tests/data/eds/traits-drive.eds"))), eds::ok);
    CCanopenEdsObjectModel objects(eds, true, false, true);
    // What the SDO page presets to modify an entry stays when the list first takes the focus.
    objects.strIndex = QStringLiteral("0x2100");
    objects.strName = QStringLiteral("Loopback word");
    CCanopenSlaveAddSdoDlg dlg(objects);
    dlg.show();
    QTreeWidget* list = dlg.List();
    // Tabbing into the list makes its first row current without choosing it.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(list, &focus);
    ASSERT_EQ(list->currentItem(), list->topLevelItem(0));
    const QList<QLineEdit*> fields = dlg.findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(fields[1]->text(), QStringLiteral("0x2100"));
    const auto down = [list] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
    };
    QString before = fields[0]->text();
    down();
    EXPECT_EQ(fields[0]->text(), objects.strName);
    EXPECT_NE(fields[0]->text(), before);
    EXPECT_EQ(fields[1]->text(), QStringLiteral("0x") + list->currentItem()->text(0));
    before = fields[1]->text();
    down();
    EXPECT_NE(fields[1]->text(), before);
    dlg.hide();
}

// The object dialog shown: a double click on an object's name unfolds it and a second one folds
// it again, and picking entries one after the other leaves the dialog and its buttons where they
// were.
TEST_F(CanopenSheets, TheObjectDialogFoldsOnADoubleClickOfTheNameAndKeepsItsSize)
{
    const auto drive = canopentest::Parsed(canopentest::DriveEds());
    CCanopenEdsObjectModel objects(*drive, false, false, true);
    CCanopenSlaveAddSdoDlg dlg(objects);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTreeWidget* list = dlg.List();
    int object = -1;
    for (int r = 0; r < list->topLevelItemCount() && object < 0; ++r)
        if (objects.Rows()[size_t(r)].IsObjectRow())
            object = r;
    ASSERT_GE(object, 0);
    const int folded = list->topLevelItemCount();
    const auto nameOf = [list](int row) {
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        const int x = list->header()->sectionViewportPosition(CCanopenEdsObjectModel::colName) + 20;
        return QPoint(x, r.center().y());
    };
    testutil::DoubleClick(list->viewport(), nameOf(object));
    QApplication::processEvents();
    const int unfolded = list->topLevelItemCount();
    ASSERT_GT(unfolded, folded) << "the object did not unfold";
    EXPECT_EQ(list->topLevelItem(object + 1)->text(0), list->topLevelItem(object)->text(0));

    // Its entries picked one after the other: the fields follow, the dialog keeps its width.
    QPushButton* ok = dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    const int width = dlg.width();
    const QPoint okAt = ok->mapTo(&dlg, QPoint());
    for (int r = object + 1; r < unfolded && r <= object + 3; ++r) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, nameOf(r));
        QApplication::processEvents();
        EXPECT_EQ(objects.strIndex, QStringLiteral("0x") + list->topLevelItem(r)->text(0));
        EXPECT_EQ(dlg.width(), width);
        EXPECT_EQ(ok->mapTo(&dlg, QPoint()), okAt);
    }

    testutil::DoubleClick(list->viewport(), nameOf(object));
    QApplication::processEvents();
    EXPECT_EQ(list->topLevelItemCount(), folded) << "the object did not fold again";
    EXPECT_EQ(dlg.width(), width);
    dlg.hide();
}

namespace {

class CanopenSheetScreens : public CanopenSheets, public ::testing::WithParamInterface<int> {};

class CanopenSheetLanguages : public CanopenSheets, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        CanopenSheets::SetUp();
        if (GetParam() == 1033) {
            ASSERT_TRUE(QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc"))));
        }
        g_SetStringLanguage(QStringLiteral("quillet"), GetParam());
    }
    void TearDown() override
    {
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        if (GetParam() == 1033)
            QResource::unregisterResource(g_TestBinPath(QStringLiteral("languages.rcc")));
    }
};

}  // namespace

// The node's start-up list as the document opens its sheet, at the size it opens with: every
// column's heading is whole, in either language.
// A start typed into the placement dialogs: while the digits typed so far fit, the range follows
// them; 70000 leaves it at the start it had when the dialog opened (never at 7000), and OK refuses
// it naming the field while the dialog stays open with 70000 in the field and the focus there.
TEST_F(CanopenSheets, APlacementStartThatDoesNotFitIsRefusedNeverCut)
{
    tagCanopenPdoRangeRequest pdo{QStringLiteral("1600"), 32, CCanopenRangeModel(2, 100)};
    tagCanopenAssignRequest assign{QStringLiteral("3"), QStringLiteral("IO"), CCanopenRangeModel(1, 300), CCanopenRangeModel(2, 400)};
    CCanopenMasterPdoAddrDlg pdoDlg(pdo);
    CCanopenMasterAssignDlg assignDlg(assign);
    const auto edits = [](QDialog& d) {
        QList<QLineEdit*> out;
        for (QLineEdit* e : d.findChildren<QLineEdit*>())
            if (!e->isReadOnly())
                out << e;
        return out;
    };
    const struct {
        QDialog* dlg;
        int edit;
        CCanopenRangeModel* range;
        int before;
        const char* said;
        const char* fixed;
    } cases[] = {
        {&pdoDlg, 0, &pdo.range, 100, "起始地址数值：请输入一个在0和7998之间的整数", "500"},
        {&assignDlg, 0, &assign.rx, 300, "接收映射起始地址：请输入一个在0和7999之间的整数", "510"},
        {&assignDlg, 1, &assign.tx, 400, "发送映射起始地址：请输入一个在0和7998之间的整数", "520"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        c.dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.dlg));
        ASSERT_GT(edits(*c.dlg).size(), c.edit);
        QLineEdit* edit = edits(*c.dlg)[c.edit];
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("7000"));
        EXPECT_EQ(c.range->Start(), 7000);
        QTest::keyClicks(edit, QStringLiteral("0"));
        EXPECT_EQ(c.range->Start(), c.before);
        EXPECT_EQ(edit->text(), QStringLiteral("70000"));
        prompt->Clear();
        QTest::mouseClick(testutil::ButtonNamed(c.dlg, g_LoadString(63006)), Qt::LeftButton);
        EXPECT_TRUE(c.dlg->isVisible());
        ASSERT_EQ(prompt->Records().size(), 1u);
        EXPECT_EQ(prompt->Records()[0].text, QString::fromUtf8(c.said));
        EXPECT_EQ(edit->text(), QStringLiteral("70000"));
        EXPECT_EQ(QApplication::focusWidget(), edit);
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(c.fixed));
    }
    for (QDialog* d : {static_cast<QDialog*>(&pdoDlg), static_cast<QDialog*>(&assignDlg)}) {
        QTest::mouseClick(testutil::ButtonNamed(d, g_LoadString(63006)), Qt::LeftButton);
        EXPECT_EQ(d->result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(pdo.range.Start(), 500);
    EXPECT_EQ(assign.rx.Start(), 510);
    EXPECT_EQ(assign.tx.Start(), 520);
}

TEST_P(CanopenSheetLanguages, TheStartupListShowsEveryHeadingWholeAtTheOpeningSize)
{
    bool checked = false;
    CScopedModalRunner runner([&](QDialog& d) {
        auto* slave = qobject_cast<CCanopenSlaveDlg*>(&d);
        if (!slave)
            return int(QDialog::Rejected);
        ShowPageByItsTab(*slave, 2);
        auto* list = slave->GetPage(2)->findChild<QTreeWidget*>();
        EXPECT_TRUE(list);
        if (!list)
            return int(QDialog::Rejected);
        QHeaderView* header = list->header();
        EXPECT_EQ(header->model()->headerData(5, Qt::Horizontal).toString(), g_LoadString(64278));
        for (int c = 0; c < header->count(); ++c)
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << header->model()->headerData(c, Qt::Horizontal).toString().toStdString();
        // All of them inside the list: none is pushed out of sight.
        EXPECT_LE(header->length(), list->viewport()->width());
        checked = true;
        slave->hide();
        return int(QDialog::Rejected);
    });
    doc.OpenSettings(2);
    EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(Languages, CanopenSheetLanguages, ::testing::Values(2052, 1033));

TEST_P(CanopenSheetScreens, EveryPageAndDialog)
{
    const canopentest::CShots shot(GetParam());
    if (shot.Off())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set, or no English tables built";
    CanopenData data = doc.Model().Data();
    data.m_slaves[1].bConfigured = FALSE;
    data.m_slaves[1].listRxPdo[0].wFirstReg = data.m_slaves[1].listRxPdo[0].wLastReg = 0;

    CCanopenMasterDlg master(data);
    master.SetActivePage(0);
    shot(master, "canopen-master-setting");
    master.SetActivePage(1);
    shot(master, "canopen-master-nodes");
    tagCanopenAssignRequest assign{QStringLiteral("3"), QStringLiteral("IO"), CCanopenRangeModel(1, 300), CCanopenRangeModel(2, 400)};
    CCanopenMasterAssignDlg assignDlg(assign);
    shot(assignDlg, "canopen-assign");

    const auto drive = canopentest::Parsed(canopentest::DriveEds());
    CCanopenSlaveDlg slave(data, 0, drive, 102, 201);
    slave.SetActivePage(0);
    shot(slave, "canopen-slave-setting");
    slave.Model().Slave().arrConsumer[0] = {1, 1, 400};
    CCanopenHeartbeatModel heart = slave.Model().HeartbeatDialog();
    CCanopenSlaveHeartDlg heartDlg(heart);
    shot(heartDlg, "canopen-heartbeat");
    slave.SetActivePage(1);
    shot(slave, "canopen-slave-pdo");
    CCanopenPdoPropsModel props(slave.Model().Slave().listTxPdo[0]);
    CCanopenSlavePdoProDlg propsDlg(props);
    shot(propsDlg, "canopen-pdo-props");
    slave.SetActivePage(2);
    shot(slave, "canopen-slave-sdo");
    CCanopenEdsObjectModel objects(*drive, false, false, true);
    objects.Click(0, CCanopenEdsObjectModel::colIndex);
    objects.Click(1, CCanopenEdsObjectModel::colName);
    CCanopenSlaveAddSdoDlg objectDlg(objects);
    shot(objectDlg, "canopen-eds-object");

    // Every basic type of a file users bring: the reals and the 64-bit integers as the file gives them.
    CEdsFile traits;
    ASSERT_EQ(traits.Read(g_SourcePath(QStringLiteral("extlib/fieldbus/tests/data/eds/traits-drive.eds"))), eds::ok);
    CCanopenEdsObjectModel types(traits, true, false, true);
    CCanopenSlaveAddSdoDlg typesDlg(types);
    QTreeWidget* list = typesDlg.List();
    list->setMinimumHeight(430);
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->text(0) == QLatin1String("2215"))
            list->setCurrentItem(list->topLevelItem(r));
    list->scrollToItem(list->currentItem(), QAbstractItemView::PositionAtBottom);
    shot(typesDlg, "canopen-eds-object-types");
}

INSTANTIATE_TEST_SUITE_P(Languages, CanopenSheetScreens, ::testing::Values(2052, 1033));

// A node ID typed beyond its maximum into the shown sheet (master and slave alike): the key is
// refused naming the field, the box shows the node from before the typing (not the 7 the first key
// left), and OK keeps that node.
TEST_F(CanopenSheets, ANodeIdTypedBeyondItsMaximumIsRefusedAndKeepsTheNodeFromBeforeTheTyping)
{
    const int masterBefore = doc.Model().Data().m_byNodeId;
    const int slaveBefore = doc.Model().Data().m_slaves[0].byNodeId;
    for (int device : {1, 2}) {
        SCOPED_TRACE(device == 1 ? "master" : "slave");
        prompt->Clear();
        QStringList said;
        CScopedModalRunner runner([&](QDialog& d) {
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            auto* spin = d.findChild<CTypedSpinBox*>();
            if (!spin) {
                ADD_FAILURE() << "no node ID box";
                return int(IDCANCEL);
            }
            const QString was = spin->text();
            QTest::mouseClick(spin->findChild<QLineEdit*>(), Qt::LeftButton);
            spin->selectAll();
            QTest::keyClicks(spin, QStringLiteral("70"));
            for (const auto& r : prompt->Records())
                said << r.text;
            EXPECT_EQ(spin->text(), was) << "the node before the typing, not the prefix 7";
            QTest::keyClick(spin, Qt::Key_Tab);
            prompt->Clear();
            qobject_cast<CPageSheet*>(&d)->PressButton(IDOK);
            return d.result();
        });
        doc.OpenSettings(device);
        EXPECT_EQ(said, QStringList{QStringLiteral("节点ID：请输入一个1~63之间的整数")});
    }
    EXPECT_EQ(doc.Model().Data().m_byNodeId, masterBefore);
    EXPECT_EQ(doc.Model().Data().m_slaves[0].byNodeId, slaveBefore);
}
