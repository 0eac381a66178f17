// The older CANopen sheet shown and used with the mouse and the keyboard: a slave whose file maps
// an object of a size the record cannot hold, a receive PDO whose file has 1601h but no 1600h,
// start registers typed on the symbol page, and slaves of two files without a product name.
#include "config/canopen/old/oldmappingdlg.h"
#include "config/canopen/old/oldsheetdlg.h"
#include "config/canopen/tests/oldsheetfixture.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"

#include <QApplication>
#include <QDir>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

using namespace oldsheettest;

// A receive-only node without 1600h: its 1601h maps a word and a 24-bit object, and may be changed.
QByteArray NoFirstRxEds()
{
    return "[DeviceInfo]\nProductName=IO-R2\n[1000]\nDefaultValue=0x191\n[1018sub1]\nDefaultValue=0x77\n"
           "[1018sub2]\nDefaultValue=0x13\n[1401sub1]\nDefaultValue=$NODEID+0x300\n"
           "[1601]\nParameterName=RPDO 2 mapping\n[1601sub0]\nDefaultValue=2\nAccessType=rw\n"
           "[1601sub1]\nDefaultValue=0x62000110\n[1601sub2]\nDefaultValue=0x22040018\n"
           "[6200]\n[6200sub1]\nParameterName=Out 1\nDataType=0x0006\nAccessType=rw\nPDOMapping=1\n"
           "[6200sub2]\nParameterName=Out 2\nDataType=0x0006\nAccessType=rw\nPDOMapping=1\n"
           "[2204]\nParameterName=Three bytes\nDataType=0x0010\nAccessType=rw\nPDOMapping=1\n";
}

struct OldSheetClicks : OldSheet {
    void ShowSheet(COldCanOpenSheetDlg& sheet)
    {
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        QApplication::processEvents();
    }
    // The file's device chosen in the network page's list and added with "==>".
    static void AddDevice(COldCanOpenSheetDlg& sheet, const QString& file)
    {
        QTreeWidget* files = sheet.NetworkPage()->Catalogue();
        QTreeWidgetItem* device = nullptr;
        for (int i = 0; i < files->topLevelItemCount(); ++i)
            if (files->topLevelItem(i)->text(0) == file && files->topLevelItem(i)->childCount() == 1)
                device = files->topLevelItem(i)->child(0);
        ASSERT_TRUE(device) << file.toStdString();
        files->expandItem(device->parent());
        files->scrollToItem(device);
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(device).center());
        QPushButton* add = testutil::ButtonNamed(sheet.NetworkPage(), QStringLiteral("==>"));
        ASSERT_TRUE(add);
        QTest::mouseClick(add, Qt::LeftButton);
        QApplication::processEvents();
    }
    // The catalogue's file item with that text, clicked.
    static void ClickFile(COldCanOpenSheetDlg& sheet, const QString& text)
    {
        QTreeWidget* files = sheet.NetworkPage()->Catalogue();
        QTreeWidgetItem* file = nullptr;
        for (int i = 0; i < files->topLevelItemCount(); ++i)
            if (files->topLevelItem(i)->text(0) == text)
                file = files->topLevelItem(i);
        ASSERT_TRUE(file) << text.toStdString();
        files->scrollToItem(file);
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(file).center());
    }
    static QStringList FileItems(COldCanOpenSheetDlg& sheet)
    {
        QStringList out;
        QTreeWidget* files = sheet.NetworkPage()->Catalogue();
        for (int i = 0; i < files->topLevelItemCount(); ++i)
            out << files->topLevelItem(i)->text(0);
        return out;
    }
    static void Click(COldCanOpenSheetDlg& sheet, const QString& button)
    {
        QPushButton* b = testutil::ButtonNamed(&sheet, button);
        ASSERT_TRUE(b) << button.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    }
    static void ClickTab(COldCanOpenSheetDlg& sheet, QWidget* page)
    {
        auto* tabs = sheet.findChild<QTabWidget*>();
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(page)).center());
        QApplication::processEvents();
    }
};

}  // namespace

// The 24-bit default object is named apart from the message, with its length marked as
// hexadecimal and in bits, and left out; the PDO of 1601h in the first receive row is the one the
// file makes writable, so an object is added to it with a double click; an object of a type
// without a size is named with its type.
TEST_F(OldSheetClicks, AFileWithout1600NamesItsOddObjectAndKeeps1601Writable)
{
    Write("r2.eds", NoFirstRxEds());
    catalogue.Load({dir.path()});
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    COldCanOpenSheetDlg sheet(m);
    ASSERT_NO_FATAL_FAILURE(ShowSheet(sheet));
    ASSERT_NO_FATAL_FAILURE(AddDevice(sheet, QStringLiteral("r2.eds")));
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("1601sub2：不支持数据结构（长度 0x18，24 位）"));
    ASSERT_EQ(m.Data().slaveList.size(), 1u);
    EXPECT_EQ(m.Data().slaveList[0].rxPdo[0].MapIndex(), 0x1601);
    EXPECT_EQ(m.Data().slaveList[0].rxPdo[0].byObjectCount, 1);

    ClickTab(sheet, sheet.MappingPage());
    COldMappingPage* page = sheet.MappingPage();
    ASSERT_EQ(page->Pdos()->topLevelItemCount(), 1);
    EXPECT_EQ(page->Pdos()->topLevelItem(0)->text(2), QStringLiteral("1601"));
    ASSERT_EQ(page->Mapped()->topLevelItemCount(), 1);
    QTreeWidget* objects = page->Objects();
    QTreeWidgetItem* out2 = nullptr;
    for (QTreeWidgetItemIterator it(objects); *it; ++it)
        if ((*it)->text(0).endsWith(QLatin1String("Out 2")))
            out2 = *it;
    ASSERT_TRUE(out2);
    objects->expandItem(out2->parent());
    objects->scrollToItem(out2);
    prompt->Clear();
    testutil::DoubleClick(objects->viewport(), objects->visualItemRect(out2).center());
    QApplication::processEvents();
    EXPECT_TRUE(prompt->Records().empty()) << prompt->Records()[0].text.toStdString();
    ASSERT_EQ(page->Mapped()->topLevelItemCount(), 2);
    EXPECT_EQ(page->Mapped()->topLevelItem(1)->text(2), QStringLiteral("6200sub2"));

    // An object of a type the record has no size for (INTEGER24) is named with its type.
    QTreeWidgetItem* odd = nullptr;
    for (QTreeWidgetItemIterator it(objects); *it; ++it)
        if ((*it)->text(0) == QLatin1String("2204"))
            odd = *it;
    ASSERT_TRUE(odd);
    objects->scrollToItem(odd);
    testutil::DoubleClick(objects->viewport(), objects->visualItemRect(odd).center());
    QApplication::processEvents();
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("2204：不支持数据结构（数据类型 0x0010）"));
    EXPECT_EQ(page->Mapped()->topLevelItemCount(), 2);
    sheet.hide();
}

// A start register no record holds is refused in one box naming its field, before the question
// that reassigning loses every register; the field keeps the focus. A good one is asked about.
TEST_F(OldSheetClicks, AStartRegisterBeyondSixteenBitsIsRefusedBeforeTheQuestion)
{
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    COldCanOpenSheetDlg sheet(m);
    ASSERT_NO_FATAL_FAILURE(ShowSheet(sheet));
    ASSERT_NO_FATAL_FAILURE(AddDevice(sheet, QStringLiteral("io.eds")));
    ClickTab(sheet, sheet.SymbolPage());
    COldSymbolPage* page = sheet.SymbolPage();
    QPushButton* reassign = testutil::ButtonNamed(page, g_DialogText(QStringLiteral("重设存取地址")));
    ASSERT_TRUE(reassign);
    const struct {
        QLineEdit* edit;
        const char* said;
    } cases[] = {
        {page->TxStart(), "发送映射起始地址(D)：请输入一个在0和65535之间的整数"},
        {page->RxStart(), "接收映射起始地址(D)：请输入一个在0和65535之间的整数"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        QTest::mouseClick(c.edit, Qt::LeftButton);
        c.edit->selectAll();
        QTest::keyClicks(c.edit, QStringLiteral("70000"));
        prompt->Clear();
        QTest::mouseClick(reassign, Qt::LeftButton);
        ASSERT_EQ(prompt->Records().size(), 1u);
        EXPECT_EQ(prompt->Records()[0].text, QString::fromUtf8(c.said));
        EXPECT_EQ(QApplication::focusWidget(), c.edit);
        c.edit->selectAll();
        QTest::keyClicks(c.edit, QStringLiteral("300"));
    }
    EXPECT_EQ(m.Data().tx.wStartRegister, 0);
    prompt->Clear();
    prompt->Answer(IDOK);
    page->RxStart()->selectAll();
    QTest::keyClicks(page->RxStart(), QStringLiteral("400"));
    QTest::mouseClick(reassign, Qt::LeftButton);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63346});
    EXPECT_EQ(m.Data().tx.wStartRegister, 300);
    EXPECT_EQ(m.Data().rx.wStartRegister, 400);
    sheet.hide();
}

// Files without vendor, product or device type are one device to the identity: a slave added from
// the second with "==>" is named by that file and offers that file's objects.
TEST_F(OldSheet, TwoProductLessFilesKeepTheirSlavesApart)
{
    const QByteArray head = "[DeviceInfo]\nVendorName=Tessaly\n[1800sub1]\nDefaultValue=$NODEID+0x180\n"
                            "[1A00]\n[1A00sub0]\nDefaultValue=1\n";
    Write("a-first.eds", head + "[1A00sub1]\nDefaultValue=0x60000108\n"
                                "[6000sub1]\nParameterName=Inputs\nDataType=0x0005\nAccessType=ro\nPDOMapping=1\n");
    Write("b-second.eds", head + "[1A00sub1]\nDefaultValue=0x64010110\n"
                                 "[6401sub1]\nParameterName=Analog in\nDataType=0x0006\nAccessType=ro\nPDOMapping=1\n");
    catalogue.Load({dir.path()});
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    COldCanOpenSheetDlg sheet(m);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QApplication::processEvents();
    QTreeWidget* files = sheet.NetworkPage()->Catalogue();
    QTreeWidgetItem* second = nullptr;
    for (int i = 0; i < files->topLevelItemCount(); ++i)
        if (files->topLevelItem(i)->text(0) == QLatin1String("b-second.eds"))
            second = files->topLevelItem(i);
    // The device under the file, as "==>" takes it.
    ASSERT_TRUE(second && second->childCount() == 1);
    QTreeWidgetItem* device = second->child(0);
    files->scrollToItem(device);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(device).center());
    QPushButton* add = nullptr;
    for (QPushButton* b : sheet.NetworkPage()->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("==>"))
            add = b;
    ASSERT_TRUE(add);
    QTest::mouseClick(add, Qt::LeftButton);
    // Row 1 is node id 1, the first free one.
    ASSERT_GE(sheet.NetworkPage()->Network()->topLevelItemCount(), 1);
    EXPECT_EQ(sheet.NetworkPage()->Network()->topLevelItem(0)->text(1), QStringLiteral("b-second.eds"));
    EXPECT_EQ(m.Data().slaveList[0].strEdsFile, QStringLiteral("b-second.eds"));

    QTabBar* tabs = sheet.findChild<QTabWidget*>()->tabBar();
    const int mapping = sheet.findChild<QTabWidget*>()->indexOf(sheet.MappingPage());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(mapping).center());
    QApplication::processEvents();
    ASSERT_TRUE(sheet.MappingPage()->isVisible());
    const auto [rx, tx] = OfferedSections(sheet.MappingPage()->Model());
    EXPECT_TRUE(tx.contains(QStringLiteral("6401sub1"))) << tx.join(u' ').toStdString();
    EXPECT_FALSE(tx.contains(QStringLiteral("6000sub1"))) << tx.join(u' ').toStdString();
    sheet.hide();
}

namespace {

// A second file of io.eds's device (1018h sub 1, sub 2 and 1000h) under another product name,
// without 1600h and with other COB-IDs: read in its place, it would move the first receive PDO
// to 1601h (COB-ID 302h) and the first transmit PDO to 191h.
QByteArray TwinEds()
{
    QByteArray t = IoEds("IO-8 V2", "0x10");
    t.replace("[1600", "[1601").replace("[1400sub1]\nDefaultValue=$NODEID+0x200", "[1401sub1]\nDefaultValue=$NODEID+0x300");
    return t.replace("$NODEID+0x180", "$NODEID+0x190");
}

}  // namespace

// A node of an installed file, its registers set and confirmed, then: a second file of its device
// imported (asked first: No copies nothing), a user's file of its file name but of another device
// imported twice (the second time asked whether to replace it), the sheet opened again, both
// imported files deleted. The node's record stays byte for byte, it keeps its product, and no
// sheet confirmed without an edit marks the project modified.
TEST_F(OldSheetClicks, ImportedFilesNeverChangeAConfiguredSlave)
{
    QTemporaryDir outside;
    const QString twin = QDir(outside.path()).filePath(QStringLiteral("io-v2.eds"));
    const QString namesake = QDir(outside.path()).filePath(QStringLiteral("io.eds"));
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(twin, TwinEds());
    write(namesake, IoEds("IO-X", "0x403"));
    const QStringList folders{imports.path(), dir.path()};
    // What the sheet said in boxes (the file dialogs left out).
    const auto said = [&] {
        std::vector<CScriptedPrompt::Record> out;
        for (const auto& r : prompt->Records())
            if (!r.isFile)
                out.push_back(r);
        return out;
    };

    catalogue.Load(folders);
    {
        COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
        COldCanOpenSheetDlg sheet(m);
        ASSERT_NO_FATAL_FAILURE(ShowSheet(sheet));
        ASSERT_NO_FATAL_FAILURE(AddDevice(sheet, QStringLiteral("io.eds")));
        ClickTab(sheet, sheet.SymbolPage());
        for (auto [edit, start] : {std::pair{sheet.SymbolPage()->TxStart(), "300"}, std::pair{sheet.SymbolPage()->RxStart(), "400"}}) {
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->selectAll();
            QTest::keyClicks(edit, QLatin1String(start));
        }
        prompt->Answer(IDOK);
        ASSERT_NO_FATAL_FAILURE(Click(sheet, g_DialogText(QStringLiteral("重设存取地址"))));
        QTest::mouseClick(sheet.GetButton(IDOK), Qt::LeftButton);
        ASSERT_FALSE(sheet.isVisible());
    }
    ASSERT_EQ(record.slaveList.size(), 1u);
    ASSERT_EQ(record.slaveList[0].rxPdo[0].dwCobId, 0x201u);
    ASSERT_EQ(record.slaveList[0].txPdo[0].dwCobId, 0x181u);
    const QByteArray configured = canopenold::WriteRecord(record);

    {
        env.modified = false;
        COldEdsCatalogue reopened(folders);
        COldCanOpenSheetModel m(record, reopened, imports.path(), env);
        COldCanOpenSheetDlg sheet(m);
        ASSERT_NO_FATAL_FAILURE(ShowSheet(sheet));
        const QString import = g_DialogText(QStringLiteral("导入"));
        // The twin: asked first, naming the file of that device; No leaves the folder as it was.
        prompt->Clear();
        prompt->AnswerFile(twin);
        prompt->Answer(IDNO);
        ASSERT_NO_FATAL_FAILURE(Click(sheet, import));
        ASSERT_EQ(said().size(), 1u);
        EXPECT_EQ(said()[0].flags & 0xF, UINT(MB_YESNO));
        EXPECT_TRUE(said()[0].text.contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("io.eds"))))) << said()[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(imports.path()).filePath(QStringLiteral("io-v2.eds"))));
        prompt->AnswerFile(twin);
        prompt->Answer(IDYES);
        ASSERT_NO_FATAL_FAILURE(Click(sheet, import));
        // The namesake of another device is listed beside the installed file, told apart by folder;
        // imported again it replaces only the user's own file, after the question.
        prompt->Clear();
        prompt->AnswerFile(namesake);
        ASSERT_NO_FATAL_FAILURE(Click(sheet, import));
        EXPECT_TRUE(said().empty()) << said()[0].text.toStdString();
        write(namesake, IoEds("IO-X", "0x403").replace("$NODEID+0x180", "$NODEID+0x190"));
        prompt->Clear();
        prompt->AnswerFile(namesake);
        prompt->Answer(IDYES);
        ASSERT_NO_FATAL_FAILURE(Click(sheet, import));
        ASSERT_EQ(said().size(), 1u);
        EXPECT_EQ(said()[0].id, UINT(IDS_REPLACE_EXISTING));
        EXPECT_EQ(FileItems(sheet), (QStringList{"big.eds", "io.eds（随软件安装）", "io-v2.eds", "io.eds（导入的文件）"}));
        EXPECT_EQ(sheet.NetworkPage()->Network()->topLevelItem(0)->text(1), QStringLiteral("IO-8"));
        QTest::mouseClick(sheet.GetButton(IDOK), Qt::LeftButton);
        ASSERT_FALSE(sheet.isVisible());
    }
    EXPECT_EQ(canopenold::WriteRecord(record), configured);
    EXPECT_FALSE(env.modified);

    {
        COldEdsCatalogue reopened(folders);
        COldCanOpenSheetModel m(record, reopened, imports.path(), env);
        COldCanOpenSheetDlg sheet(m);
        ASSERT_NO_FATAL_FAILURE(ShowSheet(sheet));
        EXPECT_EQ(sheet.NetworkPage()->Network()->topLevelItem(0)->text(1), QStringLiteral("IO-8"));
        for (const char* file : {"io-v2.eds", "io.eds（导入的文件）"}) {
            SCOPED_TRACE(file);
            ASSERT_NO_FATAL_FAILURE(ClickFile(sheet, QString::fromUtf8(file)));
            prompt->Answer(IDYES);
            ASSERT_NO_FATAL_FAILURE(Click(sheet, g_DialogText(QStringLiteral("删除"))));
            EXPECT_EQ(m.Data().slaveList.size(), 1u);
            EXPECT_EQ(sheet.NetworkPage()->Network()->topLevelItem(0)->text(1), QStringLiteral("IO-8"));
        }
        EXPECT_EQ(FileItems(sheet), (QStringList{"big.eds", "io.eds"}));
        QTest::mouseClick(sheet.GetButton(IDOK), Qt::LeftButton);
        ASSERT_FALSE(sheet.isVisible());
    }
    EXPECT_EQ(canopenold::WriteRecord(record), configured);
    EXPECT_FALSE(env.modified);
    EXPECT_TRUE(QDir(imports.path()).entryList(QDir::Files).isEmpty());
}

// Double-click on node 1's supervision cell, Heartbeat, 50, OK: the refusal names the field while
// the dialog stays open with 50 in it and the focus; 200 is then taken.
TEST_F(OldSheetClicks, ARefusedHeartbeatKeepsTheDialogOpenWithWhatWasTyped)
{
    COldCanOpenSheetModel m(record, catalogue, imports.path(), env);
    COldCanOpenSheetDlg sheet(m);
    ASSERT_NO_FATAL_FAILURE(ShowSheet(sheet));
    ASSERT_NO_FATAL_FAILURE(AddDevice(sheet, QStringLiteral("io.eds")));
    QTreeWidget* net = sheet.NetworkPage()->Network();
    QTreeWidgetItem* node = net->topLevelItem(0);
    const QPoint cell(net->columnViewportPosition(2) + 10, net->visualItemRect(node).center().y());
    bool shown = false;
    CScopedModalRunner runner([&](QDialog& d) {
        auto* dlg = qobject_cast<COldGuardingDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg));
        QRadioButton* heartbeat = nullptr;
        for (QRadioButton* r : dlg->findChildren<QRadioButton*>())
            if (r->text() == g_DialogText(QStringLiteral("使用Heartbeat协议")))
                heartbeat = r;
        EXPECT_TRUE(heartbeat);
        if (!heartbeat)
            return int(QDialog::Rejected);
        QTest::mouseClick(heartbeat, Qt::LeftButton, {}, QPoint(8, heartbeat->height() / 2));
        QLineEdit* time = dlg->Edit(COldGuardingModel::heartbeat);
        QTest::mouseClick(time, Qt::LeftButton);
        time->selectAll();
        QTest::keyClicks(time, QStringLiteral("50"));
        QPushButton* ok = testutil::ButtonNamed(dlg, g_LoadString(63006));
        prompt->Clear();
        QTest::mouseClick(ok, Qt::LeftButton);
        shown = dlg->isVisible();
        EXPECT_TRUE(shown);
        EXPECT_NE(dlg->result(), int(QDialog::Accepted));
        EXPECT_EQ(prompt->Records().size(), 1u);
        if (!prompt->Records().empty()) {
            EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("节点Heartbeat生产时间：请输入一个在100和65534之间的整数"));
        }
        EXPECT_EQ(time->text(), QStringLiteral("50"));
        EXPECT_EQ(QApplication::focusWidget(), time);
        time->selectAll();
        QTest::keyClicks(time, QStringLiteral("200"));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible());
        return dlg->result();
    });
    testutil::DoubleClick(net->viewport(), cell);
    QApplication::processEvents();
    EXPECT_EQ(runner.Dialogs(), QStringList{"COldGuardingDlg"});
    EXPECT_TRUE(shown);
    EXPECT_EQ(net->topLevelItem(0)->text(2), QStringLiteral("HEARTBEAT"));
    EXPECT_EQ(m.Data().slaveList[0].wHeartbeatTime, 200);
    sheet.hide();
}
