// The wiring of the CANopen document's three panes, and their pictures.
#include "config/canopen/library/canopenlibmodel.h"
#include "config/canopen/network/canopendocs.h"
#include "config/canopen/tests/canopenedsfixture.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/testing/testpaths.h"
#include "platform/core/prompt.h"
#include "platform/testing/testutil.h"
#include "resources/quillet_ids.h"
#include "platform/widgets/modalrunner.h"
#include "platform/widgets/propertysheet.h"

#include <QApplication>
#include <QResource>
#include <QScrollArea>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>

namespace {

QByteArray Eds(const char* vendor, const char* product, int code, const char* bmp)
{
    return "[DeviceInfo]\nVendorName=" + QByteArray(vendor) + "\nProductName=" + product + "\nBmpType=" + bmp +
           "\n[1018sub1]\nDefaultValue=0x10\n[1018sub2]\nDefaultValue=" + QByteArray::number(code) +
           "\n[1018sub3]\nDefaultValue=1\n"
           "[OptionalObjects]\nSupportedObjects=2\n1=0x1400\n2=0x1600\n[1400sub1]\nDefaultValue=$NODEID+0x200\n"
           "[1600sub0]\nDefaultValue=1\n[1600sub1]\nDefaultValue=0x60400010\n[6040]\nParameterName=Controlword\nDataType=6\n";
}

// The EDS files lie in a temporary folder of the test.
class CanopenViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        const struct {
            const char* file;
            QByteArray text;
        } files[] = {
            {"servo.eds", Eds("morvane electronic co., ltd.", "J6 Servo", 1, "J6")},
            {"io.eds", Eds("morvane electronic co.", "NX-IO 16DI", 2, "NXIO")},
            {"inverter.eds", Eds("morvane electronic co.", "VFD 2.2kW", 3, "VFD")},
            {"valve.eds", Eds("Valve Works, Ltd.", "Valve terminal", 4, "")},
        };
        for (const auto& f : files) {
            QFile out(Folder() + "/" + f.file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(f.text);
        }
    }
    static QString Folder() { return m_home.path(); }
    static inline QTemporaryDir m_home;

    // The document with its three panes side by side, as the child frame arranges them.
    struct Window {
        tagSysBlockInfo sys;
        CCanopenDoc doc;
        QSplitter splitter;
        CCanopenNodeView* nodes = new CCanopenNodeView;
        CCanopenView* network = new CCanopenView;
        CCanopenDeviceView* devices = new CCanopenDeviceView;
        explicit Window(int slaves, const QStringList& folders = {Folder()})
        {
            tagCanopenPart part;
            part.network.m_byProtocol = 2;
            part.network.m_byConfigured = 1;
            sys.m_canopen = part.Write();
            EXPECT_TRUE(doc.Load(&sys, QStringLiteral("NX60"), folders));
            for (CView* v : {static_cast<CView*>(nodes), static_cast<CView*>(network), static_cast<CView*>(devices)}) {
                doc.AddView(v);
                splitter.addWidget(v);
            }
            splitter.resize(920, 560);
            splitter.setSizes({200, 450, 250});
            for (CView* v : {static_cast<CView*>(nodes), static_cast<CView*>(network), static_cast<CView*>(devices)})
                v->OnInitialUpdate();
            const char* files[] = {"servo.eds", "io.eds", "inverter.eds", "valve.eds", "servo.eds"};
            for (int i = 0; i < slaves; ++i)
                EXPECT_TRUE(doc.AddSlaveFromEds(QString::fromLatin1(files[i % 5])));
        }
    };

    // The library's command on an item as the user takes it: the right mouse button on the item,
    // the command chosen in its menu with the arrow keys and Enter. The messages and questions said meanwhile.
    QStringList ChooseInMenu(QTreeWidget* lib, QTreeWidgetItem* item, UINT command)
    {
        const size_t before = prompt->Records().size();
        const QPoint at = lib->visualItemRect(item).center();
        QTimer::singleShot(0, [command] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            // The arrow keys walk the enabled commands; Enter takes the one reached.
            for (qsizetype i = 0; i < menu->actions().size(); ++i) {
                QTest::keyClick(menu, Qt::Key_Down);
                if (menu->activeAction() && menu->activeAction()->text() == g_LoadString(command)) {
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
            menu->close();
            ADD_FAILURE() << "no enabled command " << g_LoadString(command).toStdString();
        });
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, lib->viewport()->mapToGlobal(at));
        QApplication::sendEvent(lib->viewport(), &menu);
        QStringList said;
        for (size_t i = before; i < prompt->Records().size(); ++i)
            if (!prompt->Records()[i].isFile)
                said << prompt->Records()[i].text;
        return said;
    }

    // The file written at path and imported through the library's menu, OK given to each of its
    // questions; what was said.
    QStringList ImportEds(Window& w, const QString& path, const QByteArray& text, int questions = 1)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return {QStringLiteral("not written: ") + path};
        f.close();
        prompt->Clear();
        prompt->AnswerFile(path);
        for (int i = 0; i < questions; ++i)
            prompt->Answer(IDOK);
        return ChooseInMenu(w.devices->Tree(), w.devices->Tree()->topLevelItem(0), ID_CANOPEN_IMPORT_EDS);
    }

    // The first slave's sheet opened by a double-click on its node in the network view and
    // confirmed with OK; the dialogs that came up.
    static QStringList ConfirmFirstSlavesSheet(Window& w)
    {
        QWidget* canvas = w.network->findChild<QScrollArea*>(QStringLiteral("CanopenNetwork"))->widget();
        const std::vector<QPoint> centres = w.network->Layout().centres;
        if (centres.size() < 2)
            return {QStringLiteral("no slave drawn")};
        CScopedModalRunner runner([](QDialog& d) {
            if (auto* sheet = qobject_cast<CPageSheet*>(&d))
                sheet->PressButton(IDOK);
            return d.result();
        });
        QTest::mouseDClick(canvas, Qt::LeftButton, {}, centres[1]);
        return runner.Dialogs();
    }

    CScopedScriptedPrompt prompt;
};

TEST_F(CanopenViews, PanesFollowTheDocument)
{
    Window w(2);
    w.splitter.show();
    QApplication::processEvents();
    // The node tree: debugging, bus monitor, the master with its slaves.
    QTreeWidget* nodes = w.nodes->Tree();
    ASSERT_EQ(nodes->topLevelItemCount(), 3);
    EXPECT_EQ(nodes->topLevelItem(2)->childCount(), 2);
    EXPECT_EQ(nodes->topLevelItem(2)->child(1)->text(0), QStringLiteral("(3) NX-IO 16DI"));

    // The library: the maker's group first; a double-click on a device adds a slave, on a group nothing.
    QTreeWidget* lib = w.devices->Tree();
    QTreeWidgetItem* root = lib->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("morvane"));
    w.devices->Activate(root->child(0));
    EXPECT_EQ(w.doc.Model().Data().GetDeviceNum(), 3);
    w.devices->Activate(root->child(1)->child(0));
    EXPECT_EQ(w.doc.Model().Data().GetDeviceNum(), 4);
    EXPECT_TRUE(w.doc.IsModified());
    EXPECT_EQ(nodes->topLevelItem(2)->childCount(), 3);

    // A click in the node tree selects the device in the picture; the picture's hit test agrees.
    emit nodes->itemPressed(nodes->topLevelItem(2)->child(0), 0);
    EXPECT_EQ(w.doc.Model().Selection(), 2);
    const tagCanopenLayout& l = w.network->Layout();
    ASSERT_EQ(l.centres.size(), 4u);
    w.network->ClickAt(l.centres[3]);
    EXPECT_EQ(w.doc.Model().Selection(), 4);

    // Copy, paste, delete through the view's commands; the save writes the system block.
    w.network->Command(33190);
    w.network->Command(33191);
    EXPECT_EQ(w.doc.Model().Data().GetDeviceNum(), 5);
    EXPECT_EQ(w.doc.Model().Selection(), 5);
    w.network->Command(33188);
    EXPECT_EQ(w.doc.Model().Data().GetDeviceNum(), 4);
    EXPECT_TRUE(w.doc.DoFileSave());
    EXPECT_FALSE(w.doc.IsModified());
    tagCanopenPart saved;
    ASSERT_TRUE(saved.Read(w.sys.m_canopen));
    EXPECT_TRUE(saved.network == w.doc.Model().Data());
    EXPECT_EQ(saved.network.m_slaves.size(), 3u);
}

// "删除" on a file shipped with the program: the user is told that shipped files stay, before any
// question, and the file stays in its folder and in the list.
TEST_F(CanopenViews, DeletingAShippedFileSaysItStays)
{
    QTemporaryDir shipped;
    {
        QFile f(shipped.filePath(QStringLiteral("shipped.eds")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Eds("Shipped Works", "Shipped drive", 5, ""));
    }
    Window w(0, {Folder(), shipped.path()});
    w.splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.splitter));
    QTreeWidget* lib = w.devices->Tree();
    const auto listed = [&] { return lib->findItems(QStringLiteral("Shipped drive"), Qt::MatchExactly | Qt::MatchRecursive); };
    ASSERT_EQ(listed().size(), 1);
    lib->scrollToItem(listed()[0]);
    EXPECT_EQ(ChooseInMenu(lib, listed()[0], ID_CANOPEN_REMOVE_EDS),
              QStringList{QStringLiteral("shipped.eds 随软件提供，不能删除；只能删除导入的 EDS 文件。")});
    EXPECT_TRUE(QFile::exists(shipped.filePath(QStringLiteral("shipped.eds"))));
    EXPECT_EQ(listed().size(), 1);
}

// The library's import as the user takes it: the right mouse button on the list's root, the
// import command, the file chosen. A file the reader refuses, or one that is no EDS at all, is
// named with the reason in one box and never reaches the EDS folder or the list.
TEST_F(CanopenViews, AnImportSaysWhyAFileIsRefused)
{
    Window w(0);
    w.splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.splitter));
    QTemporaryDir outside;
    // A picture renamed: the PNG signature and its first chunk, with the zero bytes every PNG has.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000010000000100806000000") + QByteArray(64, '\0');
    const struct {
        const char* name;
        QByteArray bytes;
        QString why;  // a part of the reason the box gives
    } cases[] = {
        {"toolong.eds", "[DeviceInfo]\nProductName=" + QByteArray(eds::kMaxLineBytes + 1, 'x') + "\n", QString::number(eds::kMaxLineBytes)},
        {"picture.eds", png, QStringLiteral("不是文本文件")},
        {"notes.eds", "Wiring notes for the line 3 drives.\nCheck the terminators first.\n", QStringLiteral("[DeviceInfo]")},
        {"settings.eds", "[DeviceInfo]\nVendorName=Somebody\n[Display]\nColour=1\n", QStringLiteral("[MandatoryObjects]")},
    };
    QTreeWidget* lib = w.devices->Tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = outside.filePath(QLatin1String(c.name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        prompt->Clear();
        prompt->AnswerFile(path);
        const QStringList said = ChooseInMenu(lib, lib->topLevelItem(0), ID_CANOPEN_IMPORT_EDS);
        ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
        EXPECT_TRUE(said[0].contains(QDir::toNativeSeparators(path))) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(c.why)) << said[0].toStdString();
        EXPECT_FALSE(QFile::exists(Folder() + u'/' + QLatin1String(c.name)));
        int devices = 0;
        for (int g = 0; g < lib->topLevelItem(0)->childCount(); ++g)
            devices += lib->topLevelItem(0)->child(g)->childCount();
        EXPECT_EQ(devices, 4) << "the folder's own four files, and nothing else";
    }
}

// "Remove EDS" on a device asks naming the file and the device it describes; Cancel keeps it.
TEST_F(CanopenViews, RemovingAFileAsksNamingIt)
{
    Window w(0);
    w.splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.splitter));
    QTreeWidget* lib = w.devices->Tree();
    const QList<QTreeWidgetItem*> valve = lib->findItems(QStringLiteral("Valve terminal"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(valve.size(), 1);
    lib->scrollToItem(valve[0]);
    prompt->Clear();
    prompt->Answer(IDCANCEL);
    const QStringList said = ChooseInMenu(lib, valve[0], ID_CANOPEN_REMOVE_EDS);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("valve.eds"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("Valve terminal"))) << said[0].toStdString();
    EXPECT_TRUE(QFile::exists(Folder() + QStringLiteral("/valve.eds")));
}

// A file whose object lists leave out its PDO objects is imported with a word that a node added
// from it has none of them.
TEST_F(CanopenViews, AnImportNamesThePdoObjectsLeftOutOfTheObjectLists)
{
    Window w(0);
    w.splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.splitter));
    QTemporaryDir outside;
    const QString sample = outside.filePath(QStringLiteral("sample.eds"));
    {
        QFile f(sample);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[DeviceInfo]\nVendorName=Sample Works\nProductName=Sample\n"
                "[MandatoryObjects]\nSupportedObjects=1\n1=0x1018\n"
                "[OptionalObjects]\nSupportedObjects=1\n1=0x1017\n"
                "[1017]\nParameterName=Producer heartbeat time\nDataType=0x0006\nAccessType=rw\nDefaultValue=0\n"
                "[1400]\nParameterName=RPDO 1\nSubNumber=2\n[1400sub1]\nDefaultValue=$NODEID+0x200\n"
                "[1600]\nSubNumber=2\n[1600sub0]\nDataType=0x0005\nDefaultValue=1\n[1600sub1]\nDefaultValue=0x62000108\n"
                "[1800]\nParameterName=TPDO 1\nSubNumber=2\n[1800sub1]\nDefaultValue=$NODEID+0x180\n"
                "[1A00]\nSubNumber=2\n[1A00sub0]\nDataType=0x0005\nDefaultValue=1\n[1A00sub1]\nDefaultValue=0x60000108\n");
    }
    QTreeWidget* lib = w.devices->Tree();
    prompt->Clear();
    prompt->AnswerFile(sample);
    const QStringList said = ChooseInMenu(lib, lib->topLevelItem(0), ID_CANOPEN_IMPORT_EDS);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("sample.eds"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("1400h, 1800h"))) << said[0].toStdString();
    EXPECT_TRUE(QFile::exists(Folder() + "/sample.eds"));
    EXPECT_FALSE(lib->findItems(QStringLiteral("Sample"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    QFile::remove(Folder() + "/sample.eds");
}

// A double-click on a device whose default mapping holds an object of a type without a size and
// one that would pass 64 bits: the slave is added without them, and the one box names each entry,
// its object, its length and why.
TEST_F(CanopenViews, AnAddedDeviceNamesEachObjectLeftOutWithItsLength)
{
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    QTemporaryDir other;
    {
        QFile f(other.filePath(QStringLiteral("odd.eds")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[DeviceInfo]\nVendorName=Odd Works\nProductName=Odd node\n"
                "[1018sub1]\nDefaultValue=0x10\n[1018sub2]\nDefaultValue=9\n[1018sub3]\nDefaultValue=1\n"
                "[OptionalObjects]\nSupportedObjects=2\n1=0x1400\n2=0x1600\n[1400sub1]\nDefaultValue=$NODEID+0x200\n"
                "[1600sub0]\nDefaultValue=4\n[1600sub1]\nDefaultValue=0x60400010\n[1600sub2]\nDefaultValue=0x62080120\n"
                "[1600sub3]\nDefaultValue=0x607A0020\n[1600sub4]\nDefaultValue=0x60FF0020\n"
                "[6040]\nParameterName=Controlword\nDataType=6\n[6208]\nParameterName=Real\nDataType=8\n"
                "[607A]\nParameterName=Target\nDataType=4\n[60FF]\nParameterName=Velocity\nDataType=4\n");
    }
    Window w(0, {Folder(), other.path()});
    w.splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.splitter));
    QTreeWidget* lib = w.devices->Tree();
    const QList<QTreeWidgetItem*> device = lib->findItems(QStringLiteral("Odd node"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(device.size(), 1);
    lib->scrollToItem(device[0]);
    prompt->Clear();
    testutil::DoubleClick(lib->viewport(), lib->visualItemRect(device[0]).center());
    QApplication::processEvents();
    ASSERT_EQ(w.doc.Model().Data().m_slaves.size(), 1u);
    EXPECT_EQ(w.doc.Model().Data().m_slaves[0].listRxPdo[0].arrMapping.size(), 2u);
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("odd.eds：以下对象未映射：\r\n"
                                                        "1600sub2（对象 6208）：不支持数据结构（数据类型 0x0008，长度 32 位）\r\n"
                                                        "1600sub4（对象 60FF）：PDO映射长度超出（再加长度 32 位的对象超过 64 位）"));
}

class CanopenScreens : public CanopenViews, public ::testing::WithParamInterface<int> {};

TEST_P(CanopenScreens, NetworkAndLibrary)
{
    const int language = GetParam();
    const QString folder = canopentest::ScreenshotFolder(language);
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set, or no English tables built";
    const QString suffix = canopentest::ScreenshotSuffix(language);
    Window w(5);
    w.doc.Model().Select(3);
    w.doc.UpdateAllViews(nullptr);
    w.splitter.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.splitter.grab().save(folder + QStringLiteral("/canopen-network") + suffix + QStringLiteral(".png")));
    w.devices->resize(300, 360);
    EXPECT_TRUE(w.devices->grab().save(folder + QStringLiteral("/canopen-library") + suffix + QStringLiteral(".png")));
}

INSTANTIATE_TEST_SUITE_P(Languages, CanopenScreens, ::testing::Values(2052, 1033));

}  // namespace

// A slave copied in the shown picture, then the master's sheet confirmed with OK on settings left
// as they were: the copy is forgotten (paste greyed in the menu) and the network stays unmodified;
// a sheet cancelled keeps the copy.
TEST_F(CanopenViews, AConfirmedSheetEndsTheCopyAndChangesNothingItLeftAlone)
{
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    Window w(2);
    w.splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.splitter));
    QWidget* canvas = w.network->findChild<QScrollArea*>(QStringLiteral("CanopenNetwork"))->widget();
    const std::vector<QPoint> centres = w.network->Layout().centres;
    ASSERT_EQ(centres.size(), 3u);
    // The right button's menu at a point, with the states of its commands; the command chosen when
    // one is named.
    const auto menu = [&](QPoint at, const QString& choose = {}) {
        QMap<QString, bool> states;
        QTimer::singleShot(0, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(popup);
            QAction* chosen = nullptr;
            for (QAction* a : popup->actions()) {
                states[a->text()] = a->isEnabled();
                if (!choose.isEmpty() && a->text() == choose)
                    chosen = a;
            }
            if (chosen)
                popup->setActiveAction(chosen), QTest::keyClick(popup, Qt::Key_Return);
            else
                QTest::keyClick(popup, Qt::Key_Escape);
        });
        QTest::mouseClick(canvas, Qt::RightButton, {}, at);
        return states;
    };
    const QString paste = g_DialogText(QStringLiteral("粘贴"));
    menu(centres[1], g_DialogText(QStringLiteral("复制")));
    ASSERT_TRUE(menu(centres[2])[paste]);
    ASSERT_EQ(w.doc.Model().Data().m_slaves.size(), 2u);
    w.doc.Model().SetModified(false);
    w.doc.Changed();

    for (int answer : {int(IDCANCEL), int(IDOK)}) {
        SCOPED_TRACE(answer);
        CScopedModalRunner runner([answer](QDialog& d) {
            if (answer == IDOK)
                qobject_cast<CPageSheet*>(&d)->PressButton(IDOK);
            return answer == IDOK ? d.result() : int(QDialog::Rejected);
        });
        QTest::mouseDClick(canvas, Qt::LeftButton, {}, centres[0]);
        EXPECT_EQ(runner.Dialogs(), QStringList{"CCanopenMasterDlg"});
        ASSERT_EQ(w.doc.Model().Data().m_slaves.size(), 2u);
        EXPECT_EQ(menu(centres[2])[paste], answer == IDCANCEL);
        EXPECT_FALSE(w.doc.IsModified());
        EXPECT_FALSE(w.doc.Model().IsModified());
    }
}

// A slave made from the installed servo.eds, its window shown in Chinese: the files a user imports
// go to `user`, the ones he brings lie in `outside`; `before` is the slave as it was made.
class CanopenUserServoFile : public CanopenViews {
protected:
    void SetUp() override
    {
        CanopenViews::SetUp();
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        window.emplace(1, QStringList{user.path(), Folder()});
        window->splitter.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->splitter));
        ASSERT_EQ(window->doc.Model().Data().m_slaves.size(), 1u);
        before = window->doc.Model().Data().m_slaves[0];
    }
    void TearDown() override
    {
        window.reset();
        CanopenViews::TearDown();
    }
    QTemporaryDir user, outside;
    std::optional<Window> window;
    tagCanSlave before;
};

// Node 2 made from the installed servo.eds; a user's servo.eds of another device ("Other Maker",
// "Other Drive X") imported through the library's menu: the question says the slaves made from the
// installed file keep it; the node still reads J6 Servo, and its sheet confirmed with OK keeps the
// maker and product of its own device, not the imported file's.
TEST_F(CanopenUserServoFile, AFileOfAnotherDeviceImportedUnderASlavesFileNameLeavesTheSlaveItsOwn)
{
    Window& w = *window;
    ASSERT_EQ(before.strDeviceName, QStringLiteral("J6 Servo"));
    const QString path = outside.filePath(QStringLiteral("servo.eds"));
    const QStringList said = ImportEds(w, path, Eds("Other Maker", "Other Drive X", 0x99, "J6"));
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("另一设备"))) << said[0].toStdString();
    ASSERT_TRUE(QFile::exists(user.filePath(QStringLiteral("servo.eds"))));
    const auto slave = [&] { return w.doc.Model().Data().m_slaves.at(0); };
    EXPECT_EQ(slave().strDeviceName, QStringLiteral("J6 Servo"));
    EXPECT_EQ(QFileInfo(w.doc.Model().EdsPath(slave())).canonicalFilePath(), QFileInfo(Folder() + QStringLiteral("/servo.eds")).canonicalFilePath());

    EXPECT_EQ(ConfirmFirstSlavesSheet(w), QStringList{"CCanopenSlaveDlg"});
    EXPECT_EQ(slave().strVendorName, before.strVendorName);
    EXPECT_EQ(slave().dwProductCode, before.dwProductCode);
    EXPECT_EQ(slave().strDeviceName, QStringLiteral("J6 Servo"));
}

// A user's file under a slave's file name whose identity object keeps the slave's device while its
// [DeviceInfo] names another maker and product: the import names both identities, the slave keeps
// its own file and its sheet shows its own device's texts. A file of its very device imported over
// it takes the slave, and removing that names the slave and the file it goes back to.
TEST_F(CanopenUserServoFile, AFileThatNamesTwoDevicesIsSaidSoAndNeverGivesASlaveAnotherDevicesTexts)
{
    Window& w = *window;
    const QString path = outside.filePath(QStringLiteral("servo.eds"));
    QStringList said = ImportEds(
        w, path, Eds("Other Maker", "Other Drive X", 1, "J6").replace("[DeviceInfo]\n", "[DeviceInfo]\nVendorNumber=0x777\nProductNumber=0x999\n"));
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    for (const char* part : {"0x777", "0x999", "0x10", "0x1：", "另一设备"})
        EXPECT_TRUE(said[0].contains(QString::fromUtf8(part))) << part << " in " << said[0].toStdString();
    ASSERT_TRUE(QFile::exists(user.filePath(QStringLiteral("servo.eds"))));
    const auto slave = [&] { return w.doc.Model().Data().m_slaves.at(0); };
    const QString shipped = QFileInfo(Folder() + QStringLiteral("/servo.eds")).canonicalFilePath();
    EXPECT_EQ(QFileInfo(w.doc.Model().EdsPath(slave())).canonicalFilePath(), shipped);

    EXPECT_EQ(ConfirmFirstSlavesSheet(w), QStringList{"CCanopenSlaveDlg"});
    EXPECT_EQ(slave().strVendorName, before.strVendorName);
    EXPECT_EQ(slave().strDeviceName, QStringLiteral("J6 Servo"));

    // A user's file of the very device, imported over it, takes the slave; "Remove EDS" on it then
    // names the node and the file it goes back to.
    said = ImportEds(w, path, Eds("morvane electronic co., ltd.", "J6 Servo v2", 1, "J6"), 2);
    ASSERT_FALSE(said.isEmpty());
    const QString mine = QFileInfo(user.filePath(QStringLiteral("servo.eds"))).canonicalFilePath();
    ASSERT_EQ(QFileInfo(w.doc.Model().EdsPath(slave())).canonicalFilePath(), mine);
    QTreeWidget* lib = w.devices->Tree();
    const QList<QTreeWidgetItem*> v2 = lib->findItems(QStringLiteral("J6 Servo v2"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(v2.size(), 1);
    lib->scrollToItem(v2[0]);
    prompt->Clear();
    prompt->Answer(IDOK);
    said = ChooseInMenu(lib, v2[0], ID_CANOPEN_REMOVE_EDS);
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("节点 %1（J6 Servo）").arg(slave().byNodeId))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QDir::toNativeSeparators(QFileInfo(Folder() + QStringLiteral("/servo.eds")).absoluteFilePath())))
        << said[0].toStdString();
    EXPECT_FALSE(QFile::exists(user.filePath(QStringLiteral("servo.eds"))));
    EXPECT_EQ(QFileInfo(w.doc.Model().EdsPath(slave())).canonicalFilePath(), shipped);
}
