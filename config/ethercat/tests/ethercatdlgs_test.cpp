// The thin widgets of the EtherCAT configuration: the device library dialog's trees and menus,
// the master settings dialog, the document view's page list and pages, the two small controls.
// With QUILLET_SCREENSHOT_DIR set, pictures in Chinese and English.
#include "config/ethercat/devlib/adddevicedlgs.h"
#include "config/ethercat/devlib/devlibdlg.h"
#include "config/ethercat/document/ecatcontrols.h"
#include "config/ethercat/document/ethercatdocs.h"
#include "config/ethercat/master/motionmasterdlg.h"
#include "config/ethercat/slave/slavepages.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/screenshots.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include "resources/quillet_ids.h"
#include "resources/quillet_strings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResource>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QContextMenuEvent>
#include <cstring>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Drives the dialogs and the document view with synthesized clicks, wheel turns and menu events,
// and checks what arrives in the master record, the user's folder and the recorded prompts. The
// fixture puts one description file into a fresh temporary folder that the dialogs read as their
// library. A scripted prompt stands in for the boxes: a test queues an answer, acts, then reads
// the records. Tests that aim at item positions first show their window and wait until it is
// exposed. Expected texts are Chinese, which the setup selects, so a test that switches to English
// has to switch back.
class CNullHost : public IEcatNetworkHost {
public:
    void CloseDocWindow(int) override {}
    void SwapDocIds(int, int) override {}
    void NetworkChanged() override { ++changes; }
    int changes = 0;
};

// Turns a menu into a list that one comparison can check for entries, order and state: separators
// are dropped, and a disabled action gets " -" behind its text, as in "粘贴(&P) -".
QStringList Actions(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            out << a->text() + (a->isEnabled() ? "" : " -");
    return out;
}

// The text has to match whole, with the mnemonic mark; a menu without such an action gives
// nullptr.
QAction* Act(QMenu* menu, const char* text)
{
    for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(text))
            return a;
    return nullptr;
}

tagEtherCATSlave DemoSlave()
{
    tagEtherCATSlave s;
    s.m_strName = "QD-100 Servo Drive";
    s.m_strVendorName = "Quillet Drives";
    s.m_strType = "QD100";
    s.m_strNodeName = "QD100";
    s.m_dwVendorId = 0xAB1;
    s.m_dwProductCode = 0x1001;
    s.m_dwRevisionNo = 0x10000;
    s.m_wProfileNo = 402;
    s.m_strEsiFile = "drives.xml";
    // Mode 1 with the event and Sync0 on is the state the clock page tests start from: it selects
    // the mode text with 0300, and switching the event off has a Sync signal to clear.
    s.m_wDcMode = 1;
    s.m_wDcEventEnable = 1;
    s.m_wSync0Enable = 1;
    s.m_dwSync0Shift = 10;
    return s;
}

class EtherCATDlgs : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        // The cache is shared by all library objects, so what an earlier test read from its own
        // folder is dropped before this one starts.
        CEsiLibrary::ClearCache();
        g_RegisterEtherCATPages();
        // A copy in the test's own folder can be offered for deletion, and other files can be put
        // beside it, without touching the source tree.
        ASSERT_TRUE(QFile::copy(g_SourcePath("extlib/fieldbus/tests/data/esi/drives.xml"), m_dir.filePath("drives.xml")));
    }
    QTemporaryDir m_dir;
    // Answers are queued before the action that asks, because the question comes up while that
    // action still runs; Records and Ids tell afterwards what was asked.
    CScopedScriptedPrompt prompt;
};

TEST_F(EtherCATDlgs, LibraryDialogShowsBothTreesAndOffersOnlyWhatApplies)
{
    tagEtherCATMaster master;
    CNullHost host;
    // The third argument lists the folders the library is read from, the fourth is the folder
    // imports go to. That folder does not exist yet here, and the dialog has to open all the same.
    CEthercatAddDevDlg dlg(master, host, {m_dir.path()}, m_dir.filePath("user"));
    QTreeWidget* lib = dlg.LibraryTree();
    ASSERT_EQ(lib->topLevelItemCount(), 1);
    QTreeWidgetItem* root = lib->topLevelItem(0);
    EXPECT_EQ(root->text(0), "EtherCAT Devices");
    // The file describes a drive of the maker's own and a block of another vendor: each under its own.
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* vendor = root->child(0);
    EXPECT_EQ(vendor->text(0), "奎利驱动");
    ASSERT_EQ(vendor->childCount(), 1);
    EXPECT_EQ(root->child(1)->text(0), "Other Vendor");
    ASSERT_EQ(root->child(1)->childCount(), 1);
    EXPECT_EQ(root->child(1)->child(0)->text(0), "IO-16 Digital Block");
    // Double-clicking a vendor adds nothing; a device adds a slave.
    dlg.AddItem(vendor);
    EXPECT_EQ(master.m_arrSlave.size(), 0u);
    dlg.AddItem(vendor->child(0));
    dlg.AddItem(root->child(1)->child(0));
    ASSERT_EQ(master.m_arrSlave.size(), 2u);
    QTreeWidgetItem* net = dlg.NetworkTree()->topLevelItem(0);
    EXPECT_EQ(net->text(0), "EtherCAT Master");
    ASSERT_EQ(net->childCount(), 2);
    // An entry reads place, dash, node name, with places counted from 0. The third slave, pasted
    // at the end of this test, therefore reads "2 - IO16".
    EXPECT_EQ(net->child(0)->text(0), "0 - QD100");

    EXPECT_EQ(Actions(dlg.LibraryMenu(root)), QStringList{"导入XML(&I)"});
    EXPECT_EQ(Actions(dlg.LibraryMenu(vendor->child(0))), QStringList{"删除(&D)"});
    EXPECT_EQ(Actions(dlg.NetworkMenu(net)), (QStringList{"打开(&O) -", "添加设备(&A) -", "删除所有设备(&D)"}));
    // With two slaves the first can move only down and the second only up. Paste stays disabled
    // until a slave has been marked by Copy.
    EXPECT_EQ(Actions(dlg.NetworkMenu(net->child(0))),
              (QStringList{"打开(&O) -", "上移(&U) -", "下移(&D)", "复制(&C)", "粘贴(&P) -", "删除(&R)"}));
    QMenu* last = dlg.NetworkMenu(net->child(1));
    EXPECT_EQ(Actions(last), (QStringList{"打开(&O) -", "上移(&U)", "下移(&D) -", "复制(&C)", "粘贴(&P) -", "删除(&R)"}));
    // Copy, then paste through the menu: the copy is the last slave and selected.
    Act(last, "复制(&C)")->trigger();
    // Looked up from the tree again instead of through net, so that the step holds even if the
    // tree has been filled anew in between.
    QMenu* again = dlg.NetworkMenu(dlg.NetworkTree()->topLevelItem(0)->child(1));
    ASSERT_TRUE(Act(again, "粘贴(&P)")->isEnabled());
    Act(again, "粘贴(&P)")->trigger();
    EXPECT_EQ(master.m_arrSlave.size(), 3u);
    ASSERT_TRUE(dlg.NetworkTree()->currentItem());
    EXPECT_EQ(dlg.NetworkTree()->currentItem()->text(0), "2 - IO16");
}

// The same description imported twice under two names: the shown library names each device with
// its file behind it, and a double click on the second adds the slave from that file.
TEST_F(EtherCATDlgs, TwoFilesOfOneDeviceAreToldApartByTheirFiles)
{
    QDir(m_dir.path()).mkpath("user");
    // The new name matters: a file in an earlier folder hides one of the same name in a later
    // folder, so a second drives.xml would leave two devices in the tree instead of four.
    ASSERT_TRUE(QFile::copy(m_dir.filePath("drives.xml"), m_dir.filePath("user/drives-v2-from-the-makers-site.xml")));
    tagEtherCATMaster master;
    CNullHost host;
    CEthercatAddDevDlg dlg(master, host, {m_dir.filePath("user"), m_dir.path()}, m_dir.filePath("user"));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTreeWidget* lib = dlg.LibraryTree();
    QStringList names;
    QTreeWidgetItem* second = nullptr;
    // Entries without children are the devices; the root and the vendors are passed over.
    for (QTreeWidgetItemIterator it(lib); *it; ++it)
        if (!(*it)->childCount()) {
            names << (*it)->text(0);
            if ((*it)->text(0).endsWith(QLatin1String("(drives-v2-from-the-makers-site.xml)")) && !second)
                second = *it;
        }
    EXPECT_EQ(names.size(), 4) << names.join(u'|').toStdString();
    // removeDuplicates returns how many entries it took out, so 0 means that all names differ. It
    // also shortens the list, which is why the count is checked before it.
    EXPECT_EQ(names.removeDuplicates(), 0) << "two devices read alike: " << names.join(u'|').toStdString();
    ASSERT_TRUE(second) << names.join(u'|').toStdString();
    // The dialog opens wide enough to show the longest name whole, and each entry's tip names its
    // file and the device.
    const QAbstractItemView* view = lib;
    // Called through the base class pointer because QTreeView declares its override protected,
    // while QAbstractItemView has it public.
    EXPECT_LE(view->sizeHintForColumn(0), lib->viewport()->width());
    EXPECT_TRUE(second->toolTip(0).contains(QStringLiteral("drives-v2-from-the-makers-site.xml"))) << second->toolTip(0).toStdString();
    EXPECT_TRUE(second->toolTip(0).contains(QStringLiteral("0x00001001"))) << second->toolTip(0).toStdString();
    // An item outside the visible part has no rectangle inside the viewport to click on, so it is
    // scrolled into view first.
    lib->scrollToItem(second);
    testutil::DoubleClick(lib->viewport(), lib->visualItemRect(second).center());
    ASSERT_EQ(master.m_arrSlave.size(), 1u);
    // Both files describe the same device, so the file name is what proves that the second entry
    // was the one added.
    EXPECT_EQ(master.m_arrSlave[0].m_strEsiFile, QStringLiteral("drives-v2-from-the-makers-site.xml"));
    dlg.hide();
}

// "删除" from a device's menu in the shown library dialog: a shipped file says at once that it stays
// (nothing is asked); an imported one is asked for and goes.
TEST_F(EtherCATDlgs, DeletingFromTheLibraryMenuKeepsShippedFilesAndSaysWhy)
{
    QDir(m_dir.path()).mkpath("user");
    ASSERT_TRUE(QFile::copy(g_SourcePath("extlib/fieldbus/tests/data/esi/modular.xml"), m_dir.filePath("user/modular.xml")));
    tagEtherCATMaster master;
    CNullHost host;
    // A file counts as imported when it lies in the folder given last. modular.xml lies there;
    // drives.xml lies one level above and so counts as shipped.
    CEthercatAddDevDlg dlg(master, host, {m_dir.filePath("user"), m_dir.path()}, m_dir.filePath("user"));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTreeWidget* lib = dlg.LibraryTree();
    // Items under a collapsed parent have no visible rectangle, and the right click below needs
    // one.
    lib->expandAll();
    // Finds the first device entry that comes from the given file, through the index into the
    // model's library that the item keeps under Qt::UserRole. It gives nullptr when there is none,
    // which the end of the test uses to see that the entry has gone.
    const auto deviceOf = [&](const char* file) -> QTreeWidgetItem* {
        const auto& devices = dlg.Model().Library();
        for (QTreeWidgetItemIterator it(lib); *it; ++it) {
            const int index = (*it)->data(0, Qt::UserRole).toInt();
            // toInt gives 0 for an item without data, and 0 is a valid index, so the depth is
            // checked as well: a device has a vendor above it and the root above that.
            if ((*it)->childCount() == 0 && (*it)->parent() && (*it)->parent()->parent() && index >= 0 &&
                size_t(index) < devices.size() && devices[size_t(index)].m_strEsiFile == QLatin1String(file))
                return *it;
        }
        return nullptr;
    };
    // The menu as the window system brings it: a right click's context-menu event on the item,
    // then a click on "删除(&D)" in the popup.
    const auto deleteByMenu = [&](QTreeWidgetItem* item) {
        // ASSERT_TRUE leaves just this lambda, not the test; after a missing item the checks on
        // the prompt's records that follow fail too.
        ASSERT_TRUE(item);
        lib->scrollToItem(item);
        const QPoint at = lib->visualItemRect(item).center();
        // Queued before the event is sent, because the popup runs its own event loop inside
        // sendEvent: a click placed after that call would come when the menu is already closed.
        QTimer::singleShot(0, &dlg, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            for (QAction* a : menu->actions())
                if (a->text() == g_DialogText(QStringLiteral("删除(&D)")))
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        });
        // Item views take mouse and menu events through their viewport, so both the position and
        // the receiver are the viewport's.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, lib->viewport()->mapToGlobal(at));
        QApplication::sendEvent(lib->viewport(), &event);
    };
    deleteByMenu(deviceOf("drives.xml"));
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("“drives.xml”是随软件提供的设备描述文件，不能删除；只能删除导入的文件。"));
    EXPECT_TRUE(QFile::exists(m_dir.filePath("drives.xml")));

    prompt->Clear();
    // The answer is queued after Clear and before the menu is opened, so that Records()[0] is the
    // question about this file.
    prompt->Answer(IDOK);
    deleteByMenu(deviceOf("modular.xml"));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{IDS_DELETE_FILE_NAMED});
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("确认删除文件“modular.xml”？"));
    EXPECT_FALSE(QFile::exists(m_dir.filePath("user/modular.xml")));
    EXPECT_FALSE(deviceOf("modular.xml"));
    dlg.hide();
}

// "导入配置" takes every file chosen at once: both land in the library.
TEST_F(EtherCATDlgs, ImportTakesSeveralFilesAtOnce)
{
    QTemporaryDir from;
    // two.xml is drives.xml under another name. drives.xml already lies in the library folder, and
    // importing a file of that name would bring up a question about the existing one.
    for (const char* name : {"modular.xml", "two.xml"})
        ASSERT_TRUE(QFile::copy(g_SourcePath("extlib/fieldbus/tests/data/esi/") + QLatin1String(std::strcmp(name, "two.xml") ? name : "drives.xml"),
                                from.filePath(QLatin1String(name))));
    tagEtherCATMaster master;
    CNullHost host;
    CEthercatAddDevDlg dlg(master, host, {m_dir.path()}, m_dir.filePath("user"));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QPushButton* import = nullptr;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == g_DialogText(QStringLiteral("导入配置")))
            import = b;
    ASSERT_TRUE(import);
    // Several chosen files are handed over as one string with a line break between the paths.
    prompt->AnswerFile(from.filePath("modular.xml") + u'\n' + from.filePath("two.xml"));
    QTest::mouseClick(import, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(m_dir.filePath("user/modular.xml")));
    EXPECT_TRUE(QFile::exists(m_dir.filePath("user/two.xml")));
    dlg.hide();
}

// A file offered to "导入配置" that is no description of a device is refused in one box that
// names the file and what it is, and nothing of it lands in the user's folder.
TEST_F(EtherCATDlgs, ImportRefusesAFileThatIsNoDescriptionNamingItAndWhy)
{
    QTemporaryDir from;
    struct Case {
        const char* name;
        // Bytes with a length of their own: the picture case holds zero bytes and passes its size,
        // since a QByteArray made from a C string alone would end at the first zero.
        QByteArray bytes;
        // A part of the box's text, not the whole of it; the path is looked for separately, so
        // each case shows that both the file and the reason are named.
        const char* cause;
    } cases[] = {
        {"project.xml", "<?xml version=\"1.0\"?>\n<project><file name=\"MAIN.LD\"/></project>\n", "根元素不是 EtherCATInfo"},
        {"picture.xml", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "不是 XML 文件"},
        {"empty-info.xml", "<?xml version=\"1.0\"?>\n<EtherCATInfo><Vendor><Id>#x1</Id></Vendor><Descriptions/></EtherCATInfo>\n",
         "没有描述任何设备"},
        {"half.xml", "<?xml version=\"1.0\"?>\n<EtherCATInfo><Vendor><Id>#x1</Id></Vendor><Descriptions><Devices><Device><Ty",
         "文件不完整"},
    };
    tagEtherCATMaster master;
    CNullHost host;
    CEthercatAddDevDlg dlg(master, host, {m_dir.path()}, m_dir.filePath("user"));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QPushButton* import = nullptr;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == g_DialogText(QStringLiteral("导入配置")))
            import = b;
    ASSERT_TRUE(import);
    // The boxes shown (the file dialog is recorded as well).
    const auto boxes = [&] {
        QStringList texts;
        for (const auto& r : prompt->Records())
            if (!r.isFile)
                texts << r.text;
        return texts;
    };
    for (const Case& c : cases) {
        const QString path = from.filePath(QLatin1String(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closed before the import reads the file; until then the bytes may still sit in the
        // buffer.
        f.close();
        prompt->Clear();
        prompt->AnswerFile(path);
        QTest::mouseClick(import, Qt::LeftButton);
        ASSERT_EQ(boxes().size(), 1) << c.name;
        const QString text = boxes()[0];
        // The box shows the path in the system's own form, with backslashes on Windows, so the
        // expected path is converted as well.
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.cause))) << text.toStdString();
        EXPECT_FALSE(QFile::exists(m_dir.filePath("user/") + QLatin1String(c.name))) << c.name;
    }
    // In English (from the program's language bundle), the same box.
    const QString bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
    // Where the bundle is not found, registering fails and the English part is left out instead of
    // failing the test.
    if (QResource::registerResource(bundle)) {
        g_SetStringLanguage(QStringLiteral("quillet"), 1033);
        prompt->Clear();
        prompt->AnswerFile(from.filePath("project.xml"));
        QTest::mouseClick(import, Qt::LeftButton);
        // The language is put back and the bundle released before the assertion, because a failing
        // ASSERT_EQ leaves the test at once and would leave the bundle registered for the tests
        // after it.
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        QResource::unregisterResource(bundle);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes()[0].startsWith("The file was not imported: ")) << boxes()[0].toStdString();
        EXPECT_TRUE(boxes()[0].contains("its root element is not EtherCATInfo")) << boxes()[0].toStdString();
    }
    EXPECT_EQ(master.m_arrSlave.size(), 0u);
    dlg.hide();
}

TEST_F(EtherCATDlgs, MasterDialogRefusesABadOffsetAndKeepsTheRecord)
{
    tagEtherCATMaster master;
    // 3000 is not among the offered cycle times, so the list falls back to its first entry, 125.
    // The record keeps 3000 until a valid OK writes the choice.
    master.m_nCycleTime = 3000;
    CMotionMasterDlg dlg(&master, true);
    EXPECT_EQ(dlg.CycleBox()->currentText(), "125");
    dlg.OffsetEdit()->setText("70000");
    dlg.accept();
    // 70000 is above the limit of 65535, so accept() returns without closing the dialog, and
    // result() keeps the 0 it started with.
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(master.m_nCycleTime, 3000);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62828});
    dlg.OffsetEdit()->setText("50");
    dlg.EnableGroup()->button(1)->setChecked(true);
    // Entry 3 of the list stands for 1000, as the record shows after the OK.
    dlg.CycleBox()->setCurrentIndex(3);
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(master.m_nCycleTime, 1000);
    EXPECT_EQ(master.m_wSyncOffset, 50);
    EXPECT_EQ(master.m_bEnable, 1);
    // Cancel writes nothing.
    CMotionMasterDlg cancelled(&master, true);
    cancelled.OffsetEdit()->setText("7");
    cancelled.reject();
    EXPECT_EQ(master.m_wSyncOffset, 50);
}

TEST_F(EtherCATDlgs, WheelOverAClosedComboKeepsItsChoiceAndHotRowsRepaintOnlyThemselves)
{
    CCustomComboBox box;
    box.addItems({"a", "b", "c"});
    box.setCurrentIndex(1);
    box.show();
    // An angle delta of -120 is one notch towards the user, which takes a plain combo box from
    // entry 1 to entry 2.
    QWheelEvent wheel(QPointF(5, 5), box.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&box, &wheel);
    EXPECT_EQ(box.currentIndex(), 1);
    // The control for the check above: the same event does move an ordinary combo box, so the
    // unchanged choice is owed to CCustomComboBox and not to a badly built event.
    QComboBox plain;
    plain.addItems({"a", "b", "c"});
    plain.setCurrentIndex(1);
    plain.show();
    QApplication::sendEvent(&plain, &wheel);
    EXPECT_NE(plain.currentIndex(), 1) << "the wheel does change a plain combo box";

    // Each call returns the rows to repaint, the row left before the row entered. Coming from
    // nowhere to row 2 gives just 2, going on to 3 gives 2 and 3, and leaving gives 3 and sets the
    // hot row back to -1.
    CHotRowTracker hot;
    EXPECT_EQ(hot.MoveTo(2), std::vector<int>{2});
    EXPECT_EQ(hot.MoveTo(3), (std::vector<int>{2, 3}));
    EXPECT_TRUE(hot.MoveTo(3).empty()) << "moving within a row repaints nothing";
    EXPECT_EQ(hot.Leave(), std::vector<int>{3});
    EXPECT_EQ(hot.Hot(), -1);
}

// A slave document with its view, outside a project.
struct CSlaveDocView {
    CSlaveDocView(const tagEtherCATSlave& s, const QStringList& modes, tagEtherCATMaster* master = nullptr)
    {
        doc.UseMaster(master);
        doc.SetFileID(20000);
        // The slave and its modes go in before the view is attached and its page list filled,
        // because the pages offered depend on the document's id and its slave.
        doc.Model().Slave() = s;
        doc.Model().SlaveConfig().m_arrDcOpMode = modes;
        doc.AddView(&view);
        view.resize(640, 460);
        view.FillPageList();
    }
    // Declared before the view, so it is destroyed after it and the view has its document to the
    // end.
    CEtherCATDoc doc;
    CEtherCATView view;
};

TEST_F(EtherCATDlgs, SlaveViewListsItsPagesAndReloadsThemOnShow)
{
    const QStringList modes{"FreeRun: Free run", "SM: SM-Synchron", "DC: DC-Synchron 0x0300"};
    CSlaveDocView dv(DemoSlave(), modes);
    EXPECT_EQ(dv.view.PageList()->count(), 5);
    EXPECT_EQ(dv.view.PageList()->item(1)->text(), "常规设置");
    // Page 0 is there without a call to ShowPage: filling the list already brings up the first
    // page.
    auto* info = qobject_cast<CEtherCATSlaveInfoDlg*>(dv.view.Page(0));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Value(3), "0x00001001");
    dv.view.ShowPage(1);
    auto* dc = qobject_cast<CEtherCATSlaveDcDlg*>(dv.view.Page(1));
    ASSERT_TRUE(dc);
    // Mode 1 belongs to the text with 0300, the third one, whatever number the list gives it.
    EXPECT_EQ(dc->ModeBox()->currentIndex(), 2);
    EXPECT_TRUE(dc->EventCheck()->isChecked());
    // Turning the event off through the page marks the document and clears the Sync signals.
    dc->EventCheck()->setChecked(false);
    EXPECT_TRUE(dv.doc.IsModified());
    EXPECT_EQ(dv.doc.GetSlave()->m_wSync0Enable, 0);
    // Another page is made on its first show and hides the one before.
    dv.view.ShowPage(2);
    ASSERT_TRUE(dv.view.Page(2));
    EXPECT_EQ(dv.view.CurrentPage(), 2);
    EXPECT_FALSE(dv.view.Page(1)->isVisible());
}

// A window lower than the distributed-clock page (a small document window, a large scale): the
// wheel over the closed mode box scrolls the page down to its last field and changes no choice.
TEST_F(EtherCATDlgs, APageTallerThanItsWindowScrollsToItsLastField)
{
    const QStringList modes{"FreeRun: Free run", "SM: SM-Synchron", "DC: DC-Synchron 0x0300"};
    QWidget window;
    window.resize(640, 240);
    // Declared after the window so that it is destroyed first: a widget deletes its children, and
    // this view is a member of dv, not an object of its own on the heap.
    CSlaveDocView dv(DemoSlave(), modes);
    dv.view.setParent(&window);
    dv.view.setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QListWidget* pages = dv.view.PageList();
    QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, pages->visualItemRect(pages->item(1)).center());
    // Lets the pending show and layout events run before positions are read.
    QApplication::processEvents();
    auto* dc = qobject_cast<CEtherCATSlaveDcDlg*>(dv.view.Page(1));
    ASSERT_TRUE(dc && dc->isVisible());
    // Ends as the line edit that lies lowest on the page, measured in the page's own coordinates.
    QLineEdit* last = nullptr;
    for (QLineEdit* e : dc->findChildren<QLineEdit*>())
        if (!last || e->mapTo(dc, QPoint()).y() > last->mapTo(dc, QPoint()).y())
            last = e;
    ASSERT_TRUE(last);
    // The field has to lie in the window with its whole rectangle; one cut at the edge does not
    // count as shown.
    const auto shown = [&] { return window.rect().contains(QRect(last->mapTo(&window, QPoint()), last->size())); };
    // A page squeezed to the window's height would need no scrolling but would crowd its fields,
    // so its full height is checked first.
    EXPECT_GE(dc->height(), dc->minimumSizeHint().height()) << "the page keeps the room its fields need";
    EXPECT_FALSE(shown()) << "the page is taller than the window";
    const int mode = dc->ModeBox()->currentIndex();
    const QPoint at = dc->ModeBox()->rect().center();
    // Taken once before any scrolling: the pointer stays in its place while the page moves under
    // it.
    const QPoint global = dc->ModeBox()->mapToGlobal(at);
    // Twenty turns are a limit, so that a page that does not scroll fails the test instead of
    // looping for good.
    for (int i = 0; i < 20 && !shown(); ++i)
        // As the window system hands a turn of the wheel on: to the widget under the pointer,
        // then to its parents while they ignore it.
        for (QWidget* w = dc->ModeBox(); w; w = w->parentWidget()) {
            // A new event for each widget on the way up, with the position in that widget's own
            // coordinates.
            QWheelEvent wheel(w->mapFromGlobal(QPointF(global)), QPointF(global), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &wheel);
            if (wheel.isAccepted())
                break;
        }
    EXPECT_TRUE(shown()) << "the wheel brings the Sync1 shift time into the window";
    EXPECT_EQ(dc->ModeBox()->currentIndex(), mode);
}

TEST_F(EtherCATDlgs, AxisViewRebuildsItsListWithoutLeavingTheShownPage)
{
    tagEtherCATMaster master;
    master.m_arrAxis.resize(1);
    // The document finds its axis by number and not by place: 20503 stands for axis number 3,
    // which here lies at place 0.
    master.m_arrAxis[0].m_wAxisNo = 3;
    CEtherCATDoc doc;
    doc.UseMaster(&master);
    doc.SetFileID(20503);
    CEtherCATView view;
    doc.AddView(&view);
    view.FillPageList();
    EXPECT_EQ(view.PageList()->count(), 5);
    EXPECT_EQ(view.CurrentPage(), 5);
    view.ShowPage(6);
    // Type 2 changes the pages from 5, 6, 7, 8, 10 to 5, 6, 9. Page 6 is in both lists, so it can
    // stay shown while the list is rebuilt around it.
    master.SetAxisType(master.m_arrAxis[0], 2);
    doc.RefreshAxisPageList();
    ASSERT_EQ(view.PageList()->count(), 3);
    EXPECT_EQ(view.PageList()->item(2)->data(Qt::UserRole).toInt(), 9);
    EXPECT_EQ(view.CurrentPage(), 6);
    EXPECT_EQ(doc.GetAxis(), &master.m_arrAxis[0]);
    EXPECT_EQ(doc.GetAxisGroup(), nullptr);
}

TEST_F(EtherCATDlgs, FurtherDeviceDialogsFollowTheirModels)
{
    CAddEthercatSlaveDlg fixed;
    QTreeWidgetItem* root = fixed.Tree()->topLevelItem(0);
    fixed.Tree()->setCurrentItem(root->child(0));
    EXPECT_TRUE(fixed.AddButton()->isEnabled());
    EXPECT_EQ(fixed.CodeLabel(0)->text(), "1558");
    // The root is not a device: selecting it disables the button again and empties the code
    // labels.
    fixed.Tree()->setCurrentItem(root);
    EXPECT_FALSE(fixed.AddButton()->isEnabled());
    EXPECT_EQ(fixed.CodeLabel(2)->text(), QString());

    CEtherCATAddDeviceDlg browse({m_dir.path()}, m_dir.filePath("user"));
    EXPECT_EQ(browse.VendorBox()->currentText(), "奎利驱动");
    ASSERT_EQ(browse.Grid()->rowCount(), 2);
    // The grid shows the product code in decimal, so 0x1001 reads 4097.
    EXPECT_EQ(browse.Grid()->item(0, 2)->text(), QString::number(0x1001));
    EXPECT_EQ(browse.Grid()->horizontalHeaderItem(4)->text(), "描述文件");
    browse.SetInsertMode(255, CAddDeviceModel::emDevices, 0);
    EXPECT_EQ(browse.Grid()->rowCount(), 0);
}

TEST_F(EtherCATDlgs, Screenshots)
{
    CScreenshots shots;
    if (!shots.Wanted())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    // Gives the first vendor a second device, which child(1) below relies on.
    ASSERT_TRUE(QFile::copy(g_SourcePath("extlib/fieldbus/tests/data/esi/modular.xml"), m_dir.filePath("modular.xml")));
    // The dialogs are built anew inside the callback, so that they take their texts in the
    // language set for that round.
    shots.EachLanguage([&] {
        tagEtherCATMaster master;
        CNullHost host;
        CEthercatAddDevDlg lib(master, host, {m_dir.path()}, m_dir.filePath("user"));
        QTreeWidgetItem* vendor = lib.LibraryTree()->topLevelItem(0)->child(0);
        lib.AddItem(vendor->child(0));
        lib.AddItem(vendor->child(0));
        lib.AddItem(vendor->child(1));
        lib.LibraryTree()->setCurrentItem(vendor->child(0));
        shots.Save(lib, "ethercat-devlib");

        master.m_nCycleTime = 1000;
        CMotionMasterDlg dlg(&master, true);
        shots.Save(dlg, "motion-master");

        const QStringList modes{"FreeRun: Free run", "SM: SM-Synchron", "DC: DC-Synchron 0x0300"};
        CSlaveDocView dv(DemoSlave(), modes, &master);
        shots.Save(dv.view, "ethercat-slave-info");
        dv.view.ShowPage(1);
        // The list's row is set besides the page, so that the picture marks the page it shows.
        dv.view.PageList()->setCurrentRow(1);
        shots.Save(dv.view, "ethercat-slave-dc");
        // The dialogs no command opens: looked at, not published.
        if (qEnvironmentVariableIsSet("QUILLET_SCREENSHOT_ALL")) {
            CAddEthercatSlaveDlg fixed;
            fixed.Tree()->setCurrentItem(fixed.Tree()->topLevelItem(0)->child(0));
            shots.Save(fixed, "ethercat-add-fixed");
            CEtherCATAddDeviceDlg browse({m_dir.path()}, m_dir.filePath("user"));
            shots.Save(browse, "ethercat-add-browse");
        }
    });
}

}  // namespace
