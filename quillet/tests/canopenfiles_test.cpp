// CANopen networks built from the device files users bring, against nxsim started as a process:
// the project's own EDS files with the traits of real ones (identity objects read-only, number
// forms of every kind, a PDO the file leaves off without communication defaults, a file without
// product name or device type) come up with default settings; a receive PDO switched on by hand
// carries a register to the node and back; the older sheet maps from such a file and exchanges;
// the drive the installation brings runs out of the box.
#include "config/canopen/network/canopendocs.h"
#include "config/canopen/old/oldmappingdlg.h"
#include "config/canopen/old/oldsheetdlg.h"
#include "config/canopen/slave/canopenobjdlg.h"
#include "config/canopen/slave/canopenslavedlg.h"
#include "config/canopen/tree/canopentree.h"
#include "app/panes/workspacebar.h"
#include "app/projecttree/projecttree.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/fieldbus/edslibrary.h"
#include "platform/testing/testpaths.h"
#include "quillet/tests/canopenfixture.h"
#include "sim/tests/linkvalues.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/widgets/modalrunner.h"
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>

namespace {

struct CanopenFiles : quillettest::CanopenProjectFixture {
    tagCanopenPart Stored()
    {
        tagCanopenPart part;
        EXPECT_TRUE(part.Read(app->GetDataManageCenter()->GetSysBlockInfoPtr()->m_canopen));
        return part;
    }
    // The project tree's CAN node takes a configuration, on which the older sheet opens.
    void AddOlderConfiguration(CWorkSpaceTreeCtrl*& tree, HTREEITEM& config)
    {
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
        ASSERT_TRUE(bar && bar->GetTree());
        tree = bar->GetTree();
        CCANopenTreeSection* section = tree->FindSection<CCANopenTreeSection>();
        ASSERT_TRUE(section);
        tree->SelectItem(section->CanNode());
        tree->OnCmdMsg(ID_CONFIG_ADD);
        const auto configs = tree->GetChildren(section->CanNode());
        ASSERT_EQ(configs.size(), 1u);
        config = configs.front();
    }
    static QString D(int n) { return simlink::WatchValue(QStringLiteral("D%1").arg(n).toLatin1().constData(), emGCMDataInt); }
    static bool WaitD(int n, const QString& value)
    {
        return testutil::WaitFor([&] { return D(n) == value; }, 10000);
    }
};

QTreeWidgetItem* ItemWith(QTreeWidget* list, int column, const QString& text, int column2 = -1, const QString& text2 = {})
{
    for (int r = 0; list && r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        if (item->text(column) == text && (column2 < 0 || item->text(column2) == text2))
            return item;
    }
    return nullptr;
}

QPushButton* ButtonWith(QWidget* in, const QString& text)
{
    for (QPushButton* b : in->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// On the slave sheet's PDO page: an object into the PDO of that kind and index (through the object
// dialog, which the test's runner answers), then the PDO ticked on.
void MapByHand(QWidget* page, const char* kind, const char* pdo)
{
    QTreeWidget* list = page->findChild<QTreeWidget*>();
    QTreeWidgetItem* row = ItemWith(list, 1, QLatin1String(kind), 3, QLatin1String(pdo));
    ASSERT_TRUE(row) << pdo;
    emit list->itemClicked(row, 2);
    QPushButton* add = ButtonWith(page, g_DialogText(QStringLiteral("添加")));
    ASSERT_TRUE(add && add->isEnabled());
    add->click();
    row = ItemWith(list, 1, QLatin1String(kind), 3, QLatin1String(pdo));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(5), QStringLiteral("16"));
    emit list->itemClicked(row, 1);
}

}  // namespace

TEST_F(CanopenFiles, NodesOfTheFilesUsersBringComeUpAndAPdoSwitchedOnByHandExchanges)
{
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX60"));
    NewCanopenProject("NX60");
    BringEds({"traits-drive.eds", "traits-io.eds"});
    CCanopenDoc* doc = NetworkDoc();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->AddSlaveFromEds(QStringLiteral("traits-drive.eds")));
    ASSERT_TRUE(doc->AddSlaveFromEds(QStringLiteral("traits-io.eds")));
    ASSERT_TRUE(doc->DoFileSave());

    // Default settings: the master and both nodes operational, no configuration error.
    ASSERT_TRUE(Download()) << PageTexts();
    for (int reg : {7800, 7802, 7803})
        EXPECT_TRUE(WaitD(reg, QStringLiteral("5"))) << "D" << reg << " " << D(reg).toStdString();
    EXPECT_EQ(simlink::WatchValue("SD365", emGCMDataInt), QStringLiteral("0"));
    // The drive's default PDOs: the controlword comes back as its statusword.
    ASSERT_TRUE(simlink::WriteValue("D100", emGCMDataInt, QStringLiteral("15")));
    EXPECT_TRUE(WaitD(200, QStringLiteral("15"))) << D(200).toStdString();

    // The second PDO of each side, which the file leaves off, gets the loopback word and is
    // switched on by hand.
    CScopedModalRunner runner([](QDialog& d) {
        if (auto* objects = qobject_cast<CCanopenSlaveAddSdoDlg*>(&d)) {
            QTreeWidgetItem* row = ItemWith(objects->List(), 0, QStringLiteral("2100"));
            EXPECT_TRUE(row);
            objects->List()->setCurrentItem(row);
            objects->accept();
            return int(QDialog::Rejected);
        }
        auto* sheet = qobject_cast<CCanopenSlaveDlg*>(&d);
        if (!sheet)
            return int(QDialog::Rejected);
        sheet->SetActivePage(1);
        MapByHand(sheet->GetPage(1), "RPDO", "1401");
        MapByHand(sheet->GetPage(1), "TPDO", "1801");
        sheet->PressButton(IDOK);
        return d.result();
    });
    doc->OpenSettings(2);
    ASSERT_TRUE(doc->DoFileSave());
    const tagCanSlave drive = Stored().network.m_slaves[0];
    ASSERT_EQ(drive.listRxPdo.size(), 2u);
    const tagCanPdo& rx = drive.listRxPdo[1];
    const tagCanPdo& tx = drive.listTxPdo[1];
    // On in the record, valid in its COB-ID; the start-up list enables what the page shows.
    EXPECT_TRUE(rx.bEnable && tx.bEnable);
    EXPECT_EQ(rx.dwCobId & 0x80000000u, 0u);
    EXPECT_EQ(tx.dwCobId & 0x80000000u, 0u);
    ASSERT_EQ(rx.arrMapping.size(), 1u);
    for (const tagCanSdo& e : drive.arrSdo) {
        if (e.wIndex == 0x1401 && e.bySubIndex == 1 && e.strName == QLatin1String("Enable PDO")) {
            EXPECT_EQ(e.qwValue, rx.dwCobId);
        }
    }

    ASSERT_TRUE(Download()) << PageTexts();
    for (int reg : {7800, 7802, 7803})
        EXPECT_TRUE(WaitD(reg, QStringLiteral("5"))) << "D" << reg << " " << D(reg).toStdString();
    const QString reg = QStringLiteral("D%1").arg(rx.wFirstReg);
    ASSERT_TRUE(simlink::WriteValue(reg.toLatin1().constData(), emGCMDataInt, QStringLiteral("4321")));
    EXPECT_TRUE(testutil::WaitFor([&] { return SimReply("canopen get 2 2100:00") == QStringList{"canopen 2 2100:00 4321"}; }, 10000))
        << SimReply("canopen get 2 2100:00").join(u'\n').toStdString();
    EXPECT_TRUE(WaitD(tx.wFirstReg, QStringLiteral("4321"))) << D(tx.wFirstReg).toStdString();
    EXPECT_TRUE(sim.Output().filter(QStringLiteral("bad canopen")).isEmpty());
}

TEST_F(CanopenFiles, TheDriveTheInstallationBringsRunsOutOfTheBox)
{
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX60"));
    NewCanopenProject("NX60");
    CCanopenDoc* doc = NetworkDoc();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->AddSlaveFromEds(QStringLiteral("TS402.eds")));
    EXPECT_EQ(doc->Model().Data().m_slaves[0].strDeviceName, QStringLiteral("TS-402 Servo Drive"));
    ASSERT_TRUE(doc->DoFileSave());
    ASSERT_TRUE(Download()) << PageTexts();
    for (int reg : {7800, 7802})
        EXPECT_TRUE(WaitD(reg, QStringLiteral("5"))) << "D" << reg << " " << D(reg).toStdString();
    // Controlword D100, target position D101-D102; statusword D200, actual position D201-D202.
    ASSERT_TRUE(simlink::WriteValue("D100", emGCMDataInt, QStringLiteral("15")));
    ASSERT_TRUE(simlink::WriteValue("D101", emGCMDataDInt, QStringLiteral("250000")));
    EXPECT_TRUE(WaitD(200, QStringLiteral("15"))) << D(200).toStdString();
    EXPECT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("D201", emGCMDataDInt) == QLatin1String("250000"); }, 10000))
        << simlink::WatchValue("D201", emGCMDataDInt).toStdString();
}

TEST_F(CanopenFiles, TheOlderSheetMapsFromAFileWithoutProductAndTheMappingExchanges)
{
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX40"));
    NewCanopenProject("NX40");
    BringEds({"traits-io.eds"});
    // The tree's CAN node takes a configuration, which opens the older sheet.
    CWorkSpaceTreeCtrl* tree = nullptr;
    HTREEITEM config = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddOlderConfiguration(tree, config));
    tree->SelectItem(config);

    (*prompt)->Answer(IDOK);   // the reassignment's question
    CScopedModalRunner runner([](QDialog& d) {
        auto* sheet = qobject_cast<COldCanOpenSheetDlg*>(&d);
        if (!sheet)
            return int(QDialog::Rejected);
        sheet->show();
        // The file names no product: its device stands under the file's name and is added once.
        QTreeWidget* eds = sheet->NetworkPage()->Catalogue();
        QTreeWidgetItem* file = ItemWith(eds, 0, QStringLiteral("traits-io.eds"));
        EXPECT_TRUE(file && file->childCount() == 1);
        if (!file || !file->childCount())
            return int(QDialog::Rejected);
        eds->setCurrentItem(file->child(0));
        emit eds->itemDoubleClicked(file->child(0), 0);
        EXPECT_EQ(sheet->NetworkPage()->Network()->topLevelItem(0)->text(1), QStringLiteral("traits-io.eds"));
        // The loopback word into the second PDO of each side.
        sheet->SetActivePage(1);
        COldMappingPage* map = sheet->MappingPage();
        for (int direction : {1, 0}) {
            map->Direction()->setCurrentIndex(direction);
            emit map->Direction()->activated(direction);
            map->Pdos()->setCurrentItem(map->Pdos()->topLevelItem(1));
            QTreeWidgetItem* object = ItemWith(map->Objects(), 0, QStringLiteral("2000"));
            EXPECT_TRUE(object);
            map->AddObject(object);
        }
        // The send side from D320, the receive side from D300, every object a register of its own.
        sheet->SetActivePage(2);
        const QList<QLineEdit*> starts = sheet->GetPage(2)->findChildren<QLineEdit*>();
        EXPECT_EQ(starts.size(), 2);
        for (int k = 0; k < 2 && k < starts.size(); ++k) {
            starts[k]->setText(k == 0 ? QStringLiteral("320") : QStringLiteral("300"));
            emit starts[k]->textEdited(starts[k]->text());
        }
        if (QPushButton* reassign = ButtonWith(sheet->GetPage(2), g_DialogText(QStringLiteral("重设存取地址"))))
            reassign->click();
        sheet->PressButton(IDOK);
        return d.result();
    });
    EXPECT_EQ(tree->OpenSelected(), CCANopenTreeSection::emOpenCanopen);
    ASSERT_EQ(runner.Dialogs(), QStringList{"COldCanOpenSheetDlg"});
    const CCommCanOpen older = Stored().older;
    ASSERT_EQ(older.slaveList.size(), 1u);
    const tagSLAVEINFO& node = older.slaveList.front();
    ASSERT_EQ(node.rxPdo[1].byObjectCount, 1);
    ASSERT_EQ(node.txPdo[1].byObjectCount, 1);
    const int rxReg = node.rxPdo[1].wRegister[0], txReg = node.txPdo[1].wRegister[0];
    ASSERT_NE(rxReg, canopenold::kNoRegister);
    ASSERT_NE(txReg, canopenold::kNoRegister);

    ASSERT_TRUE(Download()) << PageTexts();
    EXPECT_TRUE(testutil::WaitFor([&] { return SimReply("canopen state") == QStringList{"canopen master 5", "canopen node 1 5 5"}; }, 10000))
        << SimReply("canopen state").join(u'\n').toStdString();
    ASSERT_TRUE(simlink::WriteValue(QStringLiteral("D%1").arg(rxReg).toLatin1().constData(), emGCMDataInt, QStringLiteral("777")));
    EXPECT_TRUE(WaitD(txReg, QStringLiteral("777"))) << D(txReg).toStdString();
}

// An NX40 project's node 1 made from the drive the installation brings (product 402h, first
// transmit PDO 181h), saved; then a user's file of the same name describing another drive
// (product 403h, 191h) imported, imported once more with another COB-ID (asked whether to
// replace the user's file), and deleted again. The node keeps its file: its record on disk is the
// same byte for byte, the sheet confirmed without an edit leaves the project unmodified, and the
// controller brings it up with 181h.
TEST_F(CanopenFiles, AUsersFileNamedLikeTheInstalledDriveNeverTakesItsNode)
{
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX40"));
    NewCanopenProject("NX40");
    QTemporaryDir outside;
    const QString userFile = outside.filePath(QStringLiteral("TS402.eds"));
    const auto writeUserFile = [&](const QByteArray& cobId) {
        QFile shipped(g_SourcePath(QStringLiteral("models/config/TS402.eds")));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        QByteArray text = shipped.readAll();
        text.replace("DefaultValue=0x00000402", "DefaultValue=0x00000403")
            .replace("ProductName=TS-402 Servo Drive", "ProductName=TS-403 Servo Drive")
            .replace("DefaultValue=$NODEID+0x180", "DefaultValue=$NODEID+" + cobId);
        QFile f(userFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    brought << g_EdsUserFolder() + QStringLiteral("/TS402.eds");
    QFile::remove(brought.back());

    CWorkSpaceTreeCtrl* tree = nullptr;
    HTREEITEM config = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddOlderConfiguration(tree, config));
    // The sheet opened from the tree, shown, worked on by the user and confirmed with its OK.
    const auto inSheet = [&](const std::function<void(COldCanOpenSheetDlg&)>& work) {
        CScopedModalRunner runner([&](QDialog& d) {
            auto* sheet = qobject_cast<COldCanOpenSheetDlg*>(&d);
            if (!sheet)
                return int(QDialog::Rejected);
            sheet->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
            work(*sheet);
            QTest::mouseClick(sheet->GetButton(IDOK), Qt::LeftButton);
            return d.result();
        });
        tree->SelectItem(config);
        EXPECT_EQ(tree->OpenSelected(), CCANopenTreeSection::emOpenCanopen);
        EXPECT_EQ(runner.Dialogs(), QStringList{"COldCanOpenSheetDlg"});
    };
    const auto click = [](QWidget* in, const QString& text) {
        QPushButton* b = ButtonWith(in, text);
        ASSERT_TRUE(b) << text.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    };
    const auto clickItem = [](QTreeWidget* list, QTreeWidgetItem* item) {
        ASSERT_TRUE(item);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    };
    const auto nodeName = [](COldCanOpenSheetDlg& sheet) { return sheet.NetworkPage()->Network()->topLevelItem(0)->text(1); };
    const auto older = [this] {
        tagSysBlockInfo info;
        EXPECT_TRUE(CDataManageCenter::ReadSysBlock(app->GetFilePathByType(emFileSysBlock), info));
        tagCanopenPart part;
        EXPECT_TRUE(part.Read(info.m_canopen));
        return part.older;
    };

    inSheet([&](COldCanOpenSheetDlg& sheet) {
        QTreeWidget* eds = sheet.NetworkPage()->Catalogue();
        QTreeWidgetItem* file = ItemWith(eds, 0, QStringLiteral("TS402.eds"));
        ASSERT_TRUE(file && file->childCount() == 1);
        ASSERT_NO_FATAL_FAILURE(clickItem(eds, file->child(0)));
        ASSERT_NO_FATAL_FAILURE(click(sheet.NetworkPage(), QStringLiteral("==>")));
        EXPECT_EQ(nodeName(sheet), QStringLiteral("TS-402 Servo Drive"));
        sheet.SetActivePage(2);
        const QList<QLineEdit*> starts = sheet.GetPage(2)->findChildren<QLineEdit*>();
        ASSERT_EQ(starts.size(), 2);
        for (int k = 0; k < 2; ++k) {
            starts[k]->selectAll();
            QTest::keyClicks(starts[k], k == 0 ? QStringLiteral("320") : QStringLiteral("300"));
        }
        (*prompt)->Answer(IDOK);
        ASSERT_NO_FATAL_FAILURE(click(sheet.GetPage(2), g_DialogText(QStringLiteral("重设存取地址"))));
    });
    frame->Router().Route(ID_PROJECT_SAVE);
    ASSERT_FALSE(app->GetDataManageCenter()->IsModified());
    const CCommCanOpen configured = older();
    ASSERT_EQ(configured.slaveList.size(), 1u);
    ASSERT_EQ(configured.slaveList[0].txPdo[0].dwCobId, 0x181u);
    const QByteArray bytes = canopenold::WriteRecord(configured);

    inSheet([&](COldCanOpenSheetDlg& sheet) {
        const QString import = g_DialogText(QStringLiteral("导入"));
        ASSERT_NO_FATAL_FAILURE(writeUserFile("0x190"));
        (*prompt)->Clear();
        (*prompt)->AnswerFile(userFile);
        ASSERT_NO_FATAL_FAILURE(click(sheet.NetworkPage(), import));
        ASSERT_NO_FATAL_FAILURE(writeUserFile("0x1A0"));
        (*prompt)->AnswerFile(userFile);
        (*prompt)->Answer(IDYES);
        ASSERT_NO_FATAL_FAILURE(click(sheet.NetworkPage(), import));
        QStringList said;
        for (const auto& r : (*prompt)->Records())
            if (!r.isFile)
                said << r.text;
        ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("TS402.eds"))) << said[0].toStdString();
        // Both files listed, told apart by their folders.
        QTreeWidget* eds = sheet.NetworkPage()->Catalogue();
        EXPECT_TRUE(ItemWith(eds, 0, QStringLiteral("TS402.eds（导入的文件）")));
        EXPECT_TRUE(ItemWith(eds, 0, QStringLiteral("TS402.eds（随软件安装）")));
        EXPECT_EQ(nodeName(sheet), QStringLiteral("TS-402 Servo Drive"));
    });
    EXPECT_FALSE(app->GetDataManageCenter()->IsModified());

    inSheet([&](COldCanOpenSheetDlg& sheet) {
        EXPECT_EQ(nodeName(sheet), QStringLiteral("TS-402 Servo Drive"));
        QTreeWidget* eds = sheet.NetworkPage()->Catalogue();
        ASSERT_NO_FATAL_FAILURE(clickItem(eds, ItemWith(eds, 0, QStringLiteral("TS402.eds（导入的文件）"))));
        (*prompt)->Answer(IDYES);
        ASSERT_NO_FATAL_FAILURE(click(sheet.NetworkPage(), g_DialogText(QStringLiteral("删除"))));
        EXPECT_EQ(nodeName(sheet), QStringLiteral("TS-402 Servo Drive"));
    });
    EXPECT_FALSE(QFile::exists(g_EdsUserFolder() + QStringLiteral("/TS402.eds")));
    frame->Router().Route(ID_PROJECT_SAVE);
    EXPECT_EQ(canopenold::WriteRecord(older()), bytes);

    ASSERT_TRUE(Download()) << PageTexts();
    EXPECT_TRUE(testutil::WaitFor([&] { return SimReply("canopen state") == QStringList{"canopen master 5", "canopen node 1 5 5"}; }, 10000))
        << SimReply("canopen state").join(u'\n').toStdString();
    EXPECT_EQ(SimReply("canopen get 1 1800:1"), QStringList{"canopen 1 1800:01 385"});
    EXPECT_EQ(SimReply("canopen get 1 1018:2"), QStringList{"canopen 1 1018:02 1026"});
}
