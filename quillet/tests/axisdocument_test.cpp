// An axis document of an NX60 project in the shown main window, opened from the project tree: its
// pages' edits mark the document and its tab, Ctrl+Z and Ctrl+Y take them back and again wherever
// the focus is on the page, choosing another device asks before the drive objects go, and a gear
// ratio no record holds is refused naming its field; a save with the keys in an edit leaves no
// "*" behind. A slave document whose description file no longer describes it says why and keeps
// what the project saved.
#include "app/panes/projecttreeview.h"
#include "app/panes/workspacebar.h"
#include "app/project/projcenter.h"
#include "app/projecttree/projecttree.h"
#include "config/ethercat/axis/axispages.h"
#include "config/ethercat/devlib/devlibdlg.h"
#include "config/ethercat/document/ecatcontrols.h"
#include "config/ethercat/document/ethercatdocs.h"
#include "config/ethercat/slave/processdatapages.h"
#include "config/ethercat/tree/ethercattree.h"
#include "extlib/fieldbus/esilibrary.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/prompt.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/windowfixture.h"
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <memory>

namespace {

struct AxisDocument : quillettest::WindowFixture {
    tagEtherCATMaster& Master() { return app->GetDataManageCenter()->GetSysBlockInfoPtr()->m_ethercat; }
    CWorkSpaceTreeCtrl* Tree() const
    {
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(ID_VIEW_WORKSPACEBAR));
        return bar ? bar->GetTree() : nullptr;
    }
    // The shipped drive (drives of it) from the tree's device library and Axis0 from the tree's
    // command, saved; with imported, the drive of that file, imported in the library first.
    void SetUpDriveAndAxis(const QString& imported = {}, int drives = 1)
    {
        ASSERT_TRUE(NewProjectIn(0, QStringLiteral("NX60")));
        auto* section = Tree()->FindSection<CEtherCATTreeSection>();
        ASSERT_TRUE(section);
        CScopedModalRunner runner([&](QDialog& d) {
            auto* dlg = qobject_cast<CEthercatAddDevDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            CEcatDevLibModel& lib = dlg->Model();
            if (!imported.isEmpty()) {
                EXPECT_TRUE(lib.Import(imported));
            }
            const QString file = imported.isEmpty() ? QStringLiteral("TS402E.xml") : QFileInfo(imported).fileName();
            for (std::size_t i = 0; i < lib.Library().size(); ++i)
                if (lib.Library()[i].m_strEsiFile == file) {
                    for (int k = 0; k < drives; ++k)
                        EXPECT_TRUE(lib.AddDevice(int(i)));
                    break;
                }
            return int(QDialog::Accepted);
        });
        Tree()->SelectItem(section->SlaveNode());
        Tree()->OnCmdMsg(ID_ETHERCAT_ADD_DEVICE);
        ASSERT_EQ(Master().m_arrSlave.size(), std::size_t(drives));
        Tree()->SelectItem(section->AxisNode());
        Tree()->OnCmdMsg(ID_AXIS_ADD);
        ASSERT_EQ(Master().m_arrAxis.size(), 1u);
        frame->Router().Route(ID_PROJECT_SAVE);
        ASSERT_FALSE(app->GetProjCenter()->IsModified());
    }
    // The axis's document opened by a double click on its node.
    CEtherCATView* OpenAxis(const QString& name = QStringLiteral("Axis0"))
    {
        Settle();
        CTreeCtrlView* tree = TreeView();
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == name)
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
    // The tree node whose text starts so, clicked; the tree's command then run on it.
    void TreeCommand(const QString& node, UINT command)
    {
        CTreeCtrlView* tree = TreeView();
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !item; ++it)
            if ((*it)->text(0).startsWith(node))
                item = *it;
        ASSERT_TRUE(item) << node.toStdString();
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        Settle();
        Tree()->OnCmdMsg(command);
        Settle();
    }
    // The installed drive's description made into one of its second revision, at path.
    static void WriteSecondRevision(const QString& path)
    {
        QFile shipped(QDir(g_EsiShippedFolder()).filePath(QStringLiteral("TS402E.xml")));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        QByteArray second = shipped.readAll();
        ASSERT_TRUE(second.contains("RevisionNo=\"#x00010000\""));
        second.replace("RevisionNo=\"#x00010000\"", "RevisionNo=\"#x00020000\"");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(second);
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

    // The gear numerator typed on the unit page: 70000 is refused naming the field, and the edit
    // and the axis keep the numerator they had before the typing (not 7000, what the keys before
    // the last one stored); the refused keys leave no step to undo.
    auto* unit = ShowPage<CAxisUnitDlg>(view, ecatdoc::pgAxisUnit);
    ASSERT_TRUE(unit);
    QLineEdit* numerator = unit->Edit(2);
    QTest::mouseClick(numerator, Qt::LeftButton);
    numerator->selectAll();
    (*prompt)->Clear();
    const bool couldUndo = static_cast<CEtherCATDoc*>(doc)->CanUndo();
    QTest::keyClicks(numerator, QStringLiteral("70000"));
    QTest::keyClick(numerator, Qt::Key_Tab);
    ASSERT_EQ((*prompt)->Records().size(), 1u);
    EXPECT_EQ((*prompt)->Records()[0].text, QStringLiteral("齿轮比分子：请输入一个在1和65535之间的整数"));
    EXPECT_EQ(numerator->text(), QString::number(mapped.m_wGearNum));
    EXPECT_EQ(Master().m_arrAxis[0], mapped);
    EXPECT_EQ(static_cast<CEtherCATDoc*>(doc)->CanUndo(), couldUndo);
    // A numerator typed after the refusal is stored as typed and is one step; a denominator of 0
    // is refused naming its field, the value before the typing shown again.
    QTest::mouseClick(numerator, Qt::LeftButton);
    numerator->selectAll();
    QTest::keyClicks(numerator, QStringLiteral("6500"));
    EXPECT_EQ(Master().m_arrAxis[0].m_wGearNum, 6500);
    QLineEdit* denominator = unit->Edit(3);
    QTest::mouseClick(denominator, Qt::LeftButton);
    denominator->selectAll();
    (*prompt)->Clear();
    QTest::keyClicks(denominator, QStringLiteral("0"));
    ASSERT_EQ((*prompt)->Records().size(), 1u);
    EXPECT_EQ((*prompt)->Records()[0].text, QStringLiteral("齿轮比分母：请输入一个在1和65535之间的整数"));
    EXPECT_EQ(denominator->text(), QString::number(mapped.m_wGearDen));
    EXPECT_EQ(Master().m_arrAxis[0].m_wGearDen, mapped.m_wGearDen);
    denominator->selectAll();
    QTest::keyClicks(denominator, QStringLiteral("4"));
    EXPECT_EQ(denominator->text(), QStringLiteral("4"));
    EXPECT_EQ(Master().m_arrAxis[0].m_wGearDen, 4);
    QTest::mouseClick(numerator, Qt::LeftButton);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Master().m_arrAxis[0].m_wGearDen, mapped.m_wGearDen);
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

// A gear numerator refused while it is typed: the box is read with the axis and its tab as they
// were before the typing (not with 7000, what the keys before the refused one stored, nor a "*"
// on a document nothing changed).
TEST_F(AxisDocument, ARefusedNumeratorIsReadWithTheAxisAndTabAsBefore)
{
    ASSERT_NO_FATAL_FAILURE(SetUpDriveAndAxis());
    CEtherCATView* view = OpenAxis();
    ASSERT_TRUE(view);
    const tagEtherCATAxis opened = Master().m_arrAxis[0];
    auto* unit = ShowPage<CAxisUnitDlg>(view, ecatdoc::pgAxisUnit);
    ASSERT_TRUE(unit);
    struct AtTheBox : CScriptedPrompt {
        std::function<QString()> seen;
        QStringList atBox;
        int MessageBox(const QString& text, const QString& caption, UINT flags, UINT id) override
        {
            atBox << text + QStringLiteral(" | ") + seen();
            return CScriptedPrompt::MessageBox(text, caption, flags, id);
        }
    };
    auto boxes = std::make_unique<AtTheBox>();
    AtTheBox* box = boxes.get();
    box->seen = [&] { return TabTitle() + QStringLiteral(" | ") + QString::number(Master().m_arrAxis[0].m_wGearNum); };
    std::unique_ptr<IPromptService> previous = g_SetPromptService(std::move(boxes));
    const auto restore = qScopeGuard([&] { g_SetPromptService(std::move(previous)); });
    const QString clean = TabTitle();
    ASSERT_FALSE(clean.contains(u'*')) << clean.toStdString();
    QLineEdit* numerator = unit->Edit(2);
    QTest::mouseClick(numerator, Qt::LeftButton);
    numerator->selectAll();
    QTest::keyClicks(numerator, QStringLiteral("70000"));
    Settle();
    const QString expected = QStringLiteral("齿轮比分子：请输入一个在1和65535之间的整数 | ") + clean + QStringLiteral(" | ") +
                             QString::number(opened.m_wGearNum);
    EXPECT_EQ(box->atBox, QStringList{expected});
    EXPECT_EQ(Master().m_arrAxis[0], opened);
    EXPECT_FALSE(frame->GetActiveDocument()->IsModified());
    EXPECT_EQ(TabTitle(), clean);
    EXPECT_EQ(numerator->text(), QString::number(opened.m_wGearNum));
    EXPECT_TRUE(numerator->hasFocus()) << "the next key goes into the numerator again";
}

// The shipped drive's description with another product code: another device of the same file.
QByteArray OtherDrive()
{
    QFile shipped(QDir(g_EsiShippedFolder()).filePath(QStringLiteral("TS402E.xml")));
    if (!shipped.open(QIODevice::ReadOnly))
        return {};
    QByteArray other = shipped.readAll();
    other.replace("ProductCode=\"#x00010402\"", "ProductCode=\"#x00010499\"");
    return other;
}

// Brings a description through the device library's "导入配置" (answers queued in the prompt
// first), then opens the slave's node with a double click: the boxes shown on opening (those of
// the import in *asked).
QStringList ImportAndOpenSlave(AxisDocument& t, const QString& file, QStringList* asked = nullptr)
{
    auto* section = t.Tree()->FindSection<CEtherCATTreeSection>();
    EXPECT_TRUE(section);
    if (!section)
        return {};
    {
        CScopedModalRunner runner([&](QDialog& d) {
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == g_DialogText(QStringLiteral("导入配置"))) {
                    (*t.prompt)->AnswerFile(file);
                    QTest::mouseClick(b, Qt::LeftButton);
                }
            return int(QDialog::Accepted);
        });
        t.Tree()->SelectItem(section->SlaveNode());
        t.Tree()->OnCmdMsg(ID_ETHERCAT_ADD_DEVICE);
    }
    t.Settle();
    if (asked)
        for (const auto& r : (*t.prompt)->Records())
            if (!r.isFile)
                *asked << r.text;
    (*t.prompt)->Clear();
    CTreeCtrlView* tree = t.TreeView();
    QTreeWidgetItem* node = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0).startsWith(QLatin1String("0 - ")))
            node = *it;
    EXPECT_TRUE(node);
    if (!node)
        return {};
    tree->scrollToItem(node);
    testutil::DoubleClick(tree->viewport(), tree->visualItemRect(node).center());
    t.Settle();
    QStringList boxes;
    for (const auto& r : (*t.prompt)->Records())
        if (!r.isFile)
            boxes << r.text;
    return boxes;
}

// A user's file named like the installed drive's, describing another device: the import names
// the installed file it hides before copying, and the slave made from the installed file keeps
// it: it opens with no box, its description and the PDOs the project saved.
TEST_F(AxisDocument, AFileNamedLikeTheInstalledDriveAsksAndTheSlaveKeepsItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(SetUpDriveAndAxis());
    const tagEtherCATSlave saved = Master().m_arrSlave[0];
    ASSERT_EQ(saved.m_strEsiFile, QStringLiteral("TS402E.xml"));
    ASSERT_FALSE(saved.m_arrOutputPdo.empty());
    QTemporaryDir from;
    QFile file(from.filePath(QStringLiteral("TS402E.xml")));
    const QByteArray other = OtherDrive();
    ASSERT_TRUE(other.contains("#x00010499"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(other);
    file.close();
    const QString imported = QDir(g_EsiUserFolder()).filePath(QStringLiteral("TS402E.xml"));
    const auto removeImported = qScopeGuard([&] { QFile::remove(imported); });

    (*prompt)->Answer(IDYES);
    QStringList asked;
    const QStringList boxes = ImportAndOpenSlave(*this, file.fileName(), &asked);
    ASSERT_TRUE(QFile::exists(imported));
    ASSERT_EQ(asked.size(), 1) << asked.join(" | ").toStdString();
    EXPECT_TRUE(asked[0].contains(QDir::toNativeSeparators(QDir(g_EsiShippedFolder()).filePath(QStringLiteral("TS402E.xml")))))
        << asked[0].toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();

    auto* view = qobject_cast<CEtherCATView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    EXPECT_TRUE(TabTitle().startsWith(QLatin1String("0 - "))) << TabTitle().toStdString();
    auto* pdo = ShowPage<CEtherCATSlavePdoDlg>(view, ecatdoc::pgSlavePdo);
    ASSERT_TRUE(pdo);
    EXPECT_GT(pdo->List()->rowCount(), 0);
    EXPECT_EQ(Master().m_arrSlave[0], saved);
    frame->Router().Route(ID_FILE_SAVE);
    Settle();
    EXPECT_EQ(Master().m_arrSlave[0], saved);
}

// A drive imported under its own name, then that file replaced by one for another device:
// opening the slave names the file and what it lacks in one box, the tab keeps the slave's name
// and its process data show the PDOs the project saved (which stay saved so).
TEST_F(AxisDocument, ASlaveWhoseFileNoLongerDescribesItSaysWhyAndKeepsItsPdos)
{
    QTemporaryDir from;
    const QString path = from.filePath(QStringLiteral("MyDrive.xml"));
    const QString imported = QDir(g_EsiUserFolder()).filePath(QStringLiteral("MyDrive.xml"));
    const auto removeImported = qScopeGuard([&] { QFile::remove(imported); });
    ASSERT_TRUE(QFile::copy(QDir(g_EsiShippedFolder()).filePath(QStringLiteral("TS402E.xml")), path));
    ASSERT_NO_FATAL_FAILURE(SetUpDriveAndAxis(path));
    const tagEtherCATSlave saved = Master().m_arrSlave[0];
    ASSERT_EQ(saved.m_strEsiFile, QStringLiteral("MyDrive.xml"));
    ASSERT_FALSE(saved.m_arrOutputPdo.empty());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(OtherDrive());
    file.close();
    (*prompt)->Answer(IDYES);   // replace the imported file of that name
    const QStringList boxes = ImportAndOpenSlave(*this, path);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("MyDrive.xml"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("没有这个设备"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("0x00010402"))) << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains(g_LoadString(IDS_CONFIG_FILE_MISSING))) << boxes[0].toStdString();

    auto* view = qobject_cast<CEtherCATView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    EXPECT_TRUE(TabTitle().startsWith(QLatin1String("0 - "))) << TabTitle().toStdString();
    auto* pdo = ShowPage<CEtherCATSlavePdoDlg>(view, ecatdoc::pgSlavePdo);
    ASSERT_TRUE(pdo);
    EXPECT_GT(pdo->List()->rowCount(), 0) << "the PDOs the project saved";
    EXPECT_EQ(Master().m_arrSlave[0], saved);
    frame->Router().Route(ID_FILE_SAVE);
    Settle();
    EXPECT_EQ(Master().m_arrSlave[0].m_arrOutputPdo, saved.m_arrOutputPdo);
    EXPECT_EQ(Master().m_arrSlave[0].m_arrInputPdo, saved.m_arrInputPdo);
}

// Axis0 bound to the third of three like drives and mapped automatically in its window; the
// tree moves that drive up (Axis0 follows it to place 1); Ctrl+Z in Axis0 takes back the mapping
// and leaves the axis on that same drive, never on the one now in place 2. That drive deleted in
// the tree, Ctrl+Z again binds the axis to no other drive: it stays without a device, as shown.
TEST_F(AxisDocument, UndoAfterTheTreeMovedOrDeletedTheDriveKeepsTheAxisOffOtherDevices)
{
    ASSERT_NO_FATAL_FAILURE(SetUpDriveAndAxis({}, 3));
    const std::uint64_t drive = Master().m_arrSlave[2].m_identity.Value();
    CEtherCATView* view = OpenAxis();
    ASSERT_TRUE(view);
    auto* base = ShowPage<CAxisBaseDlg>(view, ecatdoc::pgAxisBase);
    ASSERT_TRUE(base);
    base->DeviceBox()->setFocus();
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    ASSERT_EQ(Master().m_arrAxis[0].m_wDevice, 2);
    QTest::mouseClick(base->AutoMapButton(), Qt::LeftButton);
    Settle();
    ASSERT_EQ(Master().m_arrAxis[0].m_arrOutputRef[0], 0x60400010);
    CDocument* axisDoc = frame->GetActiveDocument();

    ASSERT_NO_FATAL_FAILURE(TreeCommand(QStringLiteral("2 - "), ID_ITEM_MOVE_UP));
    ASSERT_EQ(Master().m_arrSlave[1].m_identity.Value(), drive);
    ASSERT_EQ(Master().m_arrAxis[0].m_wDevice, 1) << "the axis follows its drive";
    frame->ActivateDocumentWindow(axisDoc);
    Settle();
    base->DeviceBox()->setFocus();
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Master().m_arrAxis[0].m_wDevice, 1) << "bound to the drive now in place 2";
    EXPECT_EQ(Master().m_arrAxis[0].m_arrOutputRef[0], -1) << "the mapping is undone";
    EXPECT_EQ(base->DeviceBox()->currentText(), QStringLiteral("1-TS402E"));
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Master().m_arrAxis[0].m_wDevice, 1);
    EXPECT_EQ(Master().m_arrAxis[0].m_arrOutputRef[0], 0x60400010);

    (*prompt)->Clear();
    (*prompt)->Answer(IDOK);
    ASSERT_NO_FATAL_FAILURE(TreeCommand(QStringLiteral("1 - "), ID_ITEM_DELETE));
    ASSERT_EQ(Master().m_arrSlave.size(), 2u);
    ASSERT_EQ(Master().m_arrAxis[0].m_wDevice, tagEtherCATAxis::kNoDevice);
    frame->ActivateDocumentWindow(axisDoc);
    Settle();
    base->DeviceBox()->setFocus();
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Master().m_arrAxis[0].m_wDevice, tagEtherCATAxis::kNoDevice) << "its drive is gone: bound to no other";
    EXPECT_EQ(Master().m_arrAxis[0].m_arrOutputRef[0], -1);
    EXPECT_EQ(base->DeviceBox()->currentText(), g_LoadString(64290));
}

// Axis0 bound to the third of three like drives and saved, its window open: the tree moves that
// drive up, then deletes it. Each time the window shows the axis's new device (or none) and its
// tab says with "*" that the axis differs from what was saved; Ctrl+S in it saves that.
TEST_F(AxisDocument, ATreeMoveOrDeleteOfItsDriveMarksTheAxisChanged)
{
    ASSERT_NO_FATAL_FAILURE(SetUpDriveAndAxis({}, 3));
    Master().m_arrAxis[0].m_wDevice = 2;
    frame->Router().Route(ID_PROJECT_SAVE);
    CEtherCATView* view = OpenAxis();
    ASSERT_TRUE(view);
    CDocument* axisDoc = frame->GetActiveDocument();
    auto* base = ShowPage<CAxisBaseDlg>(view, ecatdoc::pgAxisBase);
    ASSERT_TRUE(base);
    ASSERT_EQ(base->DeviceBox()->currentText(), QStringLiteral("2-TS402E"));
    ASSERT_FALSE(TabTitle().contains(u'*')) << TabTitle().toStdString();

    struct Step {
        const char* node;
        UINT command;
        QString shown;
    } steps[] = {{"2 - ", ID_ITEM_MOVE_UP, QStringLiteral("1-TS402E")}, {"1 - ", ID_ITEM_DELETE, g_LoadString(64290)}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.node);
        (*prompt)->Clear();
        (*prompt)->Answer(IDOK);
        ASSERT_NO_FATAL_FAILURE(TreeCommand(QString::fromLatin1(step.node), step.command));
        frame->ActivateDocumentWindow(axisDoc);
        Settle();
        EXPECT_EQ(base->DeviceBox()->currentText(), step.shown);
        EXPECT_TRUE(axisDoc->IsModified());
        EXPECT_TRUE(TabTitle().contains(u'*')) << TabTitle().toStdString();
        base->DeviceBox()->setFocus();
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(axisDoc->IsModified());
        EXPECT_FALSE(TabTitle().contains(u'*')) << TabTitle().toStdString();
    }
}

// A drive of a second revision imported as TS402E_R2.xml and added with Axis0 bound to it; the
// file deleted in the device library: the question names the slave made from it; afterwards the
// slave keeps its revision and PDOs (the installed TS402E.xml describes the first revision only),
// and opening it says that its file is gone. Deleting the slave in the tree says that Axis0
// loses its drive and its objects.
TEST_F(AxisDocument, ADeletedFileOfAnotherRevisionLeavesTheSlaveAsItWas)
{
    QTemporaryDir from;
    const QString path = from.filePath(QStringLiteral("TS402E_R2.xml"));
    const QString imported = QDir(g_EsiUserFolder()).filePath(QStringLiteral("TS402E_R2.xml"));
    const auto removeImported = qScopeGuard([&] { QFile::remove(imported); });
    ASSERT_NO_FATAL_FAILURE(WriteSecondRevision(path));
    ASSERT_NO_FATAL_FAILURE(SetUpDriveAndAxis(path));
    Master().m_arrAxis[0].m_wDevice = 0;
    frame->Router().Route(ID_PROJECT_SAVE);
    const tagEtherCATSlave saved = Master().m_arrSlave[0];
    ASSERT_EQ(saved.m_dwRevisionNo, 0x20000u);
    ASSERT_EQ(saved.m_strEsiFile, QStringLiteral("TS402E_R2.xml"));

    // The library's delete on the imported file: asked, naming the slave; OK deletes it.
    auto* section = Tree()->FindSection<CEtherCATTreeSection>();
    ASSERT_TRUE(section);
    (*prompt)->Clear();
    (*prompt)->Answer(IDOK);
    {
        CScopedModalRunner runner([&](QDialog& d) {
            auto* dlg = qobject_cast<CEthercatAddDevDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            CEcatDevLibModel& lib = dlg->Model();
            for (std::size_t i = 0; i < lib.Library().size(); ++i)
                if (lib.Library()[i].m_strEsiFile == QLatin1String("TS402E_R2.xml")) {
                    EXPECT_TRUE(lib.DeleteEsiFile(int(i)));
                    break;
                }
            return int(QDialog::Accepted);
        });
        Tree()->SelectItem(section->SlaveNode());
        Tree()->OnCmdMsg(ID_ETHERCAT_ADD_DEVICE);
    }
    Settle();
    ASSERT_FALSE(QFile::exists(imported));
    ASSERT_FALSE((*prompt)->Records().empty());
    const QString asked = (*prompt)->Records()[0].text;
    EXPECT_TRUE(asked.contains(QStringLiteral("TS402E_R2.xml")) && asked.contains(QStringLiteral("0 - TS402E"))) << asked.toStdString();
    EXPECT_EQ(Master().m_arrSlave[0], saved);

    // Opened: one box says the file is gone, naming the revision; the slave is as it was, also saved.
    (*prompt)->Clear();
    CTreeCtrlView* tree = TreeView();
    QTreeWidgetItem* node = nullptr;
    QStringList nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        nodes << (*it)->text(0);
        if ((*it)->text(0).startsWith(QLatin1String("0 - ")))
            node = *it;
    }
    ASSERT_TRUE(node) << nodes.join(" | ").toStdString();
    tree->scrollToItem(node);
    testutil::DoubleClick(tree->viewport(), tree->visualItemRect(node).center());
    Settle();
    ASSERT_EQ((*prompt)->Records().size(), 1u);
    const QString opened = (*prompt)->Records()[0].text;
    EXPECT_TRUE(opened.contains(QStringLiteral("TS402E_R2.xml")) && opened.contains(QStringLiteral("0x00020000"))) << opened.toStdString();
    EXPECT_EQ(Master().m_arrSlave[0], saved);
    frame->Router().Route(ID_FILE_SAVE);
    Settle();
    EXPECT_EQ(Master().m_arrSlave[0].m_dwRevisionNo, 0x20000u);
    EXPECT_EQ(Master().m_arrSlave[0].m_arrOutputPdo, saved.m_arrOutputPdo);

    // The slave deleted in the tree: the question names the axis that loses its drive; Cancel keeps all.
    (*prompt)->Clear();
    (*prompt)->Answer(IDCANCEL);
    ASSERT_NO_FATAL_FAILURE(TreeCommand(QStringLiteral("0 - "), ID_ITEM_DELETE));
    ASSERT_EQ((*prompt)->Records().size(), 1u);
    EXPECT_TRUE((*prompt)->Records()[0].text.contains(QStringLiteral("Axis0"))) << (*prompt)->Records()[0].text.toStdString();
    EXPECT_EQ(Master().m_arrSlave.size(), 1u);
    EXPECT_EQ(Master().m_arrAxis[0].m_wDevice, 0);
}

// Axis1 bound to the second drive and mapped; unbound in its window (asked, Yes); Axis0 takes that
// drive in its own window. Ctrl+Z in Axis1 would bind it to the drive Axis0 drives now: it leaves
// Axis1 without a device, one box names Axis0 and the drive, and no two axes share a drive.
TEST_F(AxisDocument, UndoNeverBindsAnAxisToADriveAnotherAxisTookSince)
{
    ASSERT_NO_FATAL_FAILURE(SetUpDriveAndAxis({}, 2));
    auto* section = Tree()->FindSection<CEtherCATTreeSection>();
    ASSERT_TRUE(section);
    Tree()->SelectItem(section->AxisNode());
    Tree()->OnCmdMsg(ID_AXIS_ADD);
    ASSERT_EQ(Master().m_arrAxis.size(), 2u);
    frame->Router().Route(ID_PROJECT_SAVE);

    CEtherCATView* view1 = OpenAxis(QStringLiteral("Axis1"));
    ASSERT_TRUE(view1);
    CDocument* axis1Doc = frame->GetActiveDocument();
    auto* base1 = ShowPage<CAxisBaseDlg>(view1, ecatdoc::pgAxisBase);
    ASSERT_TRUE(base1);
    base1->DeviceBox()->setFocus();
    Press(Qt::Key_End);
    ASSERT_EQ(base1->DeviceBox()->currentText(), QStringLiteral("1-TS402E"));
    QTest::mouseClick(base1->AutoMapButton(), Qt::LeftButton);
    Settle();
    ASSERT_EQ(Master().FindAxis(1)->m_arrOutputRef[0], 0x60400010);
    (*prompt)->Clear();
    (*prompt)->Answer(IDYES);
    base1->DeviceBox()->setFocus();
    Press(Qt::Key_Home);
    ASSERT_EQ((*prompt)->Ids(), std::vector<UINT>{65006});
    ASSERT_EQ(Master().FindAxis(1)->m_wDevice, tagEtherCATAxis::kNoDevice);

    CEtherCATView* view0 = OpenAxis();
    ASSERT_TRUE(view0);
    auto* base0 = ShowPage<CAxisBaseDlg>(view0, ecatdoc::pgAxisBase);
    ASSERT_TRUE(base0);
    base0->DeviceBox()->setFocus();
    Press(Qt::Key_End);
    ASSERT_EQ(base0->DeviceBox()->currentText(), QStringLiteral("1-TS402E"));
    QTest::mouseClick(base0->AutoMapButton(), Qt::LeftButton);
    Settle();
    const tagEtherCATAxis axis0 = *Master().FindAxis(0);
    ASSERT_EQ(axis0.m_wDevice, 1);
    ASSERT_EQ(axis0.m_arrOutputRef[0], 0x60400010);

    frame->ActivateDocumentWindow(axis1Doc);
    Settle();
    base1->DeviceBox()->setFocus();
    (*prompt)->Clear();
    Press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ((*prompt)->Ids(), std::vector<UINT>{65036});
    const QString told = (*prompt)->Records()[0].text;
    for (const char* named : {"Axis0", "1-TS402E", "Axis1"})
        EXPECT_TRUE(told.contains(QLatin1String(named))) << told.toStdString();
    EXPECT_EQ(Master().FindAxis(1)->m_wDevice, tagEtherCATAxis::kNoDevice);
    EXPECT_EQ(Master().FindAxis(1)->m_arrOutputRef[0], -1);
    EXPECT_EQ(base1->DeviceBox()->currentText(), g_LoadString(64290));
    EXPECT_EQ(*Master().FindAxis(0), axis0) << "Axis0 keeps its drive and objects";
    EXPECT_TRUE(g_AxesSharingASlave(Master()).empty());
}

// Group0 takes Axis0 as its X axis in its own window; Axis0 deleted in the tree: the question names
// Group0 and its X axis, which is cleared; Cancel keeps the axis and the group as they were.
TEST_F(AxisDocument, DeletingAnAxisNamesTheGroupThatUsesIt)
{
    ASSERT_NO_FATAL_FAILURE(SetUpDriveAndAxis());
    auto* section = Tree()->FindSection<CEtherCATTreeSection>();
    ASSERT_TRUE(section);
    Tree()->SelectItem(section->GroupNode());
    Tree()->OnCmdMsg(ID_AXIS_GROUP_ADD);
    ASSERT_EQ(Master().m_arrGroup.size(), 1u);
    CEtherCATView* group = OpenAxis(QStringLiteral("Group0"));
    ASSERT_TRUE(group);
    auto* members = ShowPage<CAxisGroupBaseDlg>(group, ecatdoc::pgGroupBase);
    ASSERT_TRUE(members);
    members->MemberBox(0)->setFocus();
    Press(Qt::Key_End);
    ASSERT_EQ(Master().m_arrGroup[0].AxisAt(0), 0);
    frame->Router().Route(ID_PROJECT_SAVE);

    for (const int answer : {IDCANCEL, IDOK}) {
        (*prompt)->Clear();
        (*prompt)->Answer(answer);
        ASSERT_NO_FATAL_FAILURE(TreeCommand(QStringLiteral("Axis0"), ID_AXIS_DELETE));
        ASSERT_EQ((*prompt)->Records().size(), 1u);
        const QString asked = (*prompt)->Records()[0].text;
        for (const char* named : {"Axis0", "Group0", "X轴"})
            EXPECT_TRUE(asked.contains(QString::fromUtf8(named))) << asked.toStdString();
        EXPECT_EQ(Master().m_arrAxis.empty(), answer == IDOK);
        EXPECT_EQ(Master().m_arrGroup[0].AxisAt(0), answer == IDOK ? -1 : 0);
    }
}

// Axis0 bound in its window to the slave made from an imported file of the second revision and
// mapped automatically. Cancel clicked in the shown box at the tree's question before that slave
// is deleted, and at the device library's question before that file is deleted: the slave, the
// axis with its binding and mapping, the file and the axis's undo are as they were.
TEST_F(AxisDocument, CancelAtTheSlaveOrFileDeleteQuestionKeepsEverything)
{
    QTemporaryDir from;
    const QString path = from.filePath(QStringLiteral("TS402E_R2.xml"));
    const QString imported = QDir(g_EsiUserFolder()).filePath(QStringLiteral("TS402E_R2.xml"));
    const auto removeImported = qScopeGuard([&] { QFile::remove(imported); });
    ASSERT_NO_FATAL_FAILURE(WriteSecondRevision(path));
    ASSERT_NO_FATAL_FAILURE(SetUpDriveAndAxis(path));
    CEtherCATView* view = OpenAxis();
    ASSERT_TRUE(view);
    auto* base = ShowPage<CAxisBaseDlg>(view, ecatdoc::pgAxisBase);
    ASSERT_TRUE(base);
    base->DeviceBox()->setFocus();
    Press(Qt::Key_Down);
    ASSERT_EQ(Master().m_arrAxis[0].m_wDevice, 0);
    QTest::mouseClick(base->AutoMapButton(), Qt::LeftButton);
    Settle();
    ASSERT_EQ(Master().m_arrAxis[0].m_arrOutputRef[0], 0x60400010);
    CDocument* axisDoc = frame->GetActiveDocument();
    const tagEtherCATMaster before = Master();
    const auto cancel = [](QWidget& w) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        ASSERT_TRUE(box) << w.metaObject()->className();
        QAbstractButton* button = frametest::ButtonByText(*box, g_MessageBoxButtonText(IDCANCEL));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    };

    QStringList boxes;
    {
        quillettest::CShownPrompts shown;
        boxes = quillettest::WhileShown([&] { ASSERT_NO_FATAL_FAILURE(TreeCommand(QStringLiteral("0 - "), ID_ITEM_DELETE)); },
                                        [&](QWidget& w, int) { cancel(w); });
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Axis0"))) << boxes[0].toStdString();
    EXPECT_EQ(Master().m_arrSlave, before.m_arrSlave);
    EXPECT_EQ(Master().m_arrAxis, before.m_arrAxis);

    auto* section = Tree()->FindSection<CEtherCATTreeSection>();
    ASSERT_TRUE(section);
    {
        quillettest::CShownPrompts shown;
        boxes = quillettest::WhileShown(
            [&] {
                Tree()->SelectItem(section->SlaveNode());
                Tree()->OnCmdMsg(ID_ETHERCAT_ADD_DEVICE);
            },
            [&](QWidget& w, int) {
                auto* dlg = qobject_cast<CEthercatAddDevDlg*>(&w);
                if (!dlg) {
                    cancel(w);
                    return;
                }
                // The file's entry chosen in the library and its menu's Delete taken.
                w.setProperty("keep", true);
                QTimer::singleShot(0, dlg, [dlg] {
                    QTreeWidgetItem* entry = nullptr;
                    for (QTreeWidgetItemIterator it(dlg->LibraryTree()); *it && !entry; ++it)
                        if ((*it)->text(0).contains(QLatin1String("TS402E_R2.xml")))
                            entry = *it;
                    EXPECT_TRUE(entry);
                    if (entry) {
                        dlg->LibraryTree()->setCurrentItem(entry);
                        QMenu* menu = dlg->LibraryMenu(entry);
                        ASSERT_FALSE(menu->actions().isEmpty());
                        menu->actions().front()->trigger();
                        menu->deleteLater();
                    }
                    dlg->reject();
                });
            });
    }
    ASSERT_EQ(boxes.size(), 2) << boxes.join(" | ").toStdString();
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("TS402E_R2.xml")) && boxes[1].contains(QStringLiteral("0 - TS402E"))) << boxes[1].toStdString();
    EXPECT_TRUE(QFile::exists(imported));
    EXPECT_EQ(Master().m_arrSlave, before.m_arrSlave);
    EXPECT_EQ(Master().m_arrAxis, before.m_arrAxis);

    // The axis's undo takes back the mapping, and only it.
    frame->ActivateDocumentWindow(axisDoc);
    Settle();
    base->DeviceBox()->setFocus();
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Master().m_arrAxis[0].m_wDevice, 0);
    EXPECT_EQ(Master().m_arrAxis[0].m_arrOutputRef[0], -1);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Master().m_arrAxis[0].m_wDevice, tagEtherCATAxis::kNoDevice) << "the binding, the step before";
}

// Ctrl+S with the keys still in an axis page's edit: a number typed is written and the tab drops
// its "*"; an edit left empty shows the number the record holds, and is no typed text either; the
// close box then closes with no question, and the file holds what the window shows.
TEST_F(AxisDocument, CtrlSInAnAxisEditWritesItAndTheTabLosesItsStar)
{
    ASSERT_NO_FATAL_FAILURE(SetUpDriveAndAxis());
    CEtherCATView* view = OpenAxis();
    ASSERT_TRUE(view);
    CDocument* doc = frame->GetActiveDocument();
    auto* unit = ShowPage<CAxisUnitDlg>(view, ecatdoc::pgAxisUnit);
    ASSERT_TRUE(unit);
    const auto saved = [&] {
        tagSysBlockInfo info;
        EXPECT_TRUE(CDataManageCenter::ReadSysBlock(app->GetFilePathByType(emFileSysBlock), info));
        return info.m_ethercat.m_arrAxis.empty() ? tagEtherCATAxis{} : info.m_ethercat.m_arrAxis[0];
    };
    QLineEdit* travel = unit->Edit(1);
    const auto typeAndSave = [&](QLineEdit* edit, const QString& keys) {
        QTest::mouseClick(edit, Qt::LeftButton);
        Press(Qt::Key_A, Qt::ControlModifier);
        if (keys.isEmpty())
            Press(Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, keys);
        Settle();
        ASSERT_TRUE(edit->hasFocus());
        Press(Qt::Key_S, Qt::ControlModifier);
    };

    ASSERT_NO_FATAL_FAILURE(typeAndSave(travel, QStringLiteral("4")));
    EXPECT_EQ(saved().m_fTravelPerRev, 4.0);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(TabTitle().contains(u'*')) << TabTitle().toStdString();

    ASSERT_NO_FATAL_FAILURE(typeAndSave(travel, {}));
    EXPECT_EQ(travel->text().toDouble(), 4.0) << travel->text().toStdString();
    EXPECT_EQ(saved().m_fTravelPerRev, 4.0);
    EXPECT_FALSE(TabTitle().contains(u'*')) << TabTitle().toStdString();

    // The homing page, whose speeds wait for the focus to leave: its timeout stores each key.
    auto* homing = ShowPage<CAxisReturnDlg>(view, ecatdoc::pgAxisReturn);
    ASSERT_TRUE(homing);
    ASSERT_NO_FATAL_FAILURE(typeAndSave(homing->TimeoutEdit(), QStringLiteral("250")));
    EXPECT_EQ(saved().m_wHomeTimeout, 250);
    EXPECT_FALSE(TabTitle().contains(u'*')) << TabTitle().toStdString();

    (*prompt)->Clear();
    ASSERT_TRUE(frame->FrontSubWindow()->close());
    Settle();
    EXPECT_TRUE((*prompt)->Records().empty()) << (*prompt)->Records()[0].text.toStdString();
    EXPECT_EQ(saved(), Master().m_arrAxis[0]);
}

// The question before a slave is deleted in the tree, naming the axis bound to it, in each language.
using AxisDocumentPictures = quillettest::PicturesIn<AxisDocument>;

TEST_P(AxisDocumentPictures, TheSlaveDeleteQuestionNamesItsAxis)
{
    ASSERT_NO_FATAL_FAILURE(SetUpDriveAndAxis());
    Master().m_arrAxis[0].m_wDevice = 0;
    Settle();
    QStringList boxes;
    {
        quillettest::CShownPrompts shown;
        boxes = quillettest::WhileShown([&] { ASSERT_NO_FATAL_FAILURE(TreeCommand(QStringLiteral("0 - "), ID_ITEM_DELETE)); },
                                        [&](QWidget& w, int) {
                                            quillettest::SaveLanguagePicture(w, pictures, QStringLiteral("slave-delete-question-") + lang);
                                            QTest::keyClick(&w, Qt::Key_Escape);
                                        });
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Axis0"))) << boxes[0].toStdString();
    EXPECT_EQ(Master().m_arrSlave.size(), 1u);
}
INSTANTIATE_TEST_SUITE_P(Languages, AxisDocumentPictures, ::testing::Values(2052, 1033));
