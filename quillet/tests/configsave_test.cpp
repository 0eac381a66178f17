// The documents whose data lives in the system block (an EtherCAT axis, the CANopen network) are
// saved only when the system block's file is written: Save All from its menu entry, Ctrl+S and Yes
// to the question when the window closes each write DATA/SysCfgInfo.SSC, and only then is the
// window's "*" gone.
#include "config/canopen/master/canopenmasterdlg.h"
#include "config/canopen/network/canopendocs.h"
#include "config/ethercat/axis/axispages.h"
#include "config/ethercat/document/ethercatdocmodel.h"
#include "config/ethercat/document/ethercatdocs.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/widgets/commandactions.h"
#include "quillet/tests/projectfixture.h"
#include <QAction>
#include <QLineEdit>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include "platform/testing/testutil.h"
#include "platform/widgets/modalrunner.h"

namespace configsave {

// Fixture for documents whose data sits in the system block. It starts from a project already
// saved with one axis and a configured CAN port, gives the save commands through Give, and judges
// the outcome by reading the block's file again, so a change that only reached memory cannot pass.
struct ConfigSave : quillettest::ProjectFixture {
    void SetUp() override
    {
        ProjectFixture::SetUp();
        ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX60")));
        tagSysBlockInfo* info = app->GetDataManageCenter()->GetSysBlockInfoPtr();
        tagCanopenPart part;
        // The CANopen settings are held packed in m_canopen, so they are unpacked, changed and
        // packed again with Write; changing part alone would leave the block as it was.
        ASSERT_TRUE(part.Read(info->m_canopen));
        part.network.m_byProtocol = 2;
        part.network.m_byConfigured = 1;
        info->m_canopen = part.Write();
        info->m_ethercat.AddAxis();
        info->m_ethercat.m_arrAxis[0].m_wAxisType = 1;
        // This save puts the settings above on disk as the baseline. The check after it makes sure
        // nothing is pending, so a modified state seen later comes from the test's own edits.
        frame->Router().Route(ID_PROJECT_SAVE);
        ASSERT_FALSE(app->GetDataManageCenter()->IsModified());
        frame->resize(1280, 800);
        // The tests send real mouse clicks and key strokes, which need a window that is shown,
        // active and exposed.
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }
    // One handled event can post another, so the queue is run five times rather than once.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Reads the file anew on each call and never looks at the block in memory. A failed read is
    // reported with EXPECT, because a function that returns a value cannot use ASSERT.
    tagSysBlockInfo OnDisk() const
    {
        tagSysBlockInfo info;
        EXPECT_TRUE(CDataManageCenter::ReadSysBlock(app->GetFilePathByType(emFileSysBlock), info));
        return info;
    }
    int SlavesOnDisk() const
    {
        tagCanopenPart part;
        EXPECT_TRUE(part.Read(OnDisk().m_canopen));
        return int(part.network.m_slaves.size());
    }
    // The command as the user gives it: Save All from the File menu, Ctrl+S on the window, or the
    // window's close with Yes to the question.
    void Give(const char* how, CDocument* doc)
    {
        const QString h = QLatin1String(how);
        if (h == QLatin1String("close")) {
            (*prompt)->Answer(IDYES);
            // The close command names no document, so the one meant has to be the active window
            // before the command is routed.
            frame->ActivateDocumentWindow(doc);
            Settle();
            frame->Router().Route(ID_FILE_CLOSE);
        } else {
            QAction* action = frame->Actions()->Action(h == QLatin1String("save all") ? ID_FILE_SAVE_ALL : ID_FILE_SAVE);
            // The action's enabled state is refreshed before it is tested; trigger() on a disabled
            // QAction does nothing, and the save would be skipped silently.
            frame->Actions()->Update(action);
            ASSERT_TRUE(action->isEnabled()) << how;
            if (h == QLatin1String("ctrl+s")) {
                // The key is checked on the action, which is then triggered directly, so no key
                // event is sent.
                ASSERT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
                frame->ActivateDocumentWindow(doc);
            }
            action->trigger();
        }
        Settle();
    }
};

}  // namespace configsave

using configsave::ConfigSave;

// Each round adds one slave to those already saved, so the file must hold 1, then 2, then 3.
// Closing comes last because it takes the window away.
TEST_F(ConfigSave, EveryWayOfSavingWritesTheSystemBlockOfTheCanopenNetwork)
{
    int slaves = 0;
    for (const char* how : {"save all", "ctrl+s", "close"}) {
        SCOPED_TRACE(how);
        auto* doc = qobject_cast<CCanopenDoc*>(app->OpenProjectFile(21100, emFileCANopen));
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->AddSlaveFromEds(QStringLiteral("TS402.eds")));
        ++slaves;
        ASSERT_TRUE(doc->IsModified());
        Give(how, doc);
        EXPECT_EQ(SlavesOnDisk(), slaves) << "the file holds what the window showed";
        // After a close the document may be gone, so its pointer is not used again.
        if (QString::fromLatin1(how) != QLatin1String("close")) {
            EXPECT_FALSE(doc->IsModified());
        }
    }
}

// Two drives whose receive registers the user placed onto each other on the master sheet: Ctrl+S
// says so once, naming the register, and writes nothing.
TEST_F(ConfigSave, ARegisterPlacedTwiceIsToldOnceAndNothingIsWritten)
{
    auto* doc = qobject_cast<CCanopenDoc*>(app->OpenProjectFile(21100, emFileCANopen));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->AddSlaveFromEds(QStringLiteral("TS402.eds")));
    ASSERT_TRUE(doc->AddSlaveFromEds(QStringLiteral("TS402.eds")));
    // Saving the automatic placement first gives the file a known register for the second drive,
    // which the refused saves below must leave alone.
    Give("save all", doc);
    ASSERT_FALSE(doc->IsModified());
    const int taken = doc->Model().Data().m_slaves[0].listRxPdo[0].wFirstReg;
    const int moved = doc->Model().Data().m_slaves[1].listRxPdo[0].wFirstReg;
    // With equal registers, typing the first drive's number would change nothing and the test
    // would prove nothing.
    ASSERT_NE(taken, moved);

    // On the node list page: automatic placement off, the second drive, its first receive row
    // double-clicked, the first drive's start register typed in.
    CScopedModalRunner runner([&](QDialog& d) {
        // The runner is called for both dialogs. The double-click in the master sheet opens this
        // one, so this branch runs while the master's branch is still waiting inside that click.
        if (auto* range = qobject_cast<CCanopenMasterPdoAddrDlg*>(&d)) {
            range->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(range));
            QLineEdit* start = nullptr;
            for (QLineEdit* e : range->findChildren<QLineEdit*>())
                if (!e->isReadOnly())
                    start = e;
            EXPECT_TRUE(start);
            if (!start)
                return int(QDialog::Rejected);
            QTest::mouseDClick(start, Qt::LeftButton);
            // Selecting the whole text makes the typed number replace the old one instead of being
            // added to it.
            QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(start, QString::number(taken));
            QTest::mouseClick(range->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            return range->result();
        }
        auto* master = qobject_cast<CCanopenMasterDlg*>(&d);
        if (!master)
            return int(QDialog::Rejected);
        master->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(master));
        QTabBar* tabs = master->GetTabControl()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QApplication::processEvents();
        QWidget* page = master->GetPage(1);
        auto* automatic = page->findChild<QCheckBox*>();
        EXPECT_TRUE(automatic && automatic->isChecked());
        if (!automatic)
            return int(QDialog::Rejected);
        // A check box reacts only on its indicator and label, so the click goes near the left edge
        // at half height; the middle of a wide box could miss.
        QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(8, automatic->height() / 2));
        const QList<QTreeWidget*> lists = page->findChildren<QTreeWidget*>();
        // The lists are picked by their position among the page's children, so a changed count
        // stops the run before a wrong list is clicked.
        EXPECT_EQ(lists.size(), 4);
        if (lists.size() != 4)
            return int(QDialog::Rejected);
        QTreeWidget *configured = lists[1], *receive = lists[2];
        EXPECT_EQ(configured->topLevelItemCount(), 2);
        if (configured->topLevelItemCount() != 2)
            return int(QDialog::Rejected);
        // The second drive has to be the current one before the receive list is used, since the
        // row double-clicked below must be its own.
        QTest::mouseClick(configured->viewport(), Qt::LeftButton, {}, configured->visualItemRect(configured->topLevelItem(1)).center());
        EXPECT_GT(receive->topLevelItemCount(), 0);
        if (!receive->topLevelItemCount())
            return int(QDialog::Rejected);
        EXPECT_FALSE(automatic->isChecked());
        testutil::DoubleClick(receive->viewport(), receive->visualItemRect(receive->topLevelItem(0)).center());
        master->PressButton(IDOK);
        return master->result();
    });
    doc->OpenSettings(1);
    EXPECT_EQ(runner.Dialogs(), (QStringList{"CCanopenMasterDlg", "CCanopenMasterPdoAddrDlg"}));
    // The sheet accepts the overlapping register into the model; the clash is reported only on
    // saving.
    ASSERT_EQ(doc->Model().Data().m_slaves[1].listRxPdo[0].wFirstReg, taken);
    ASSERT_TRUE(doc->IsModified());

    // Each refused save leaves the document open and modified, so the same pointer serves all
    // three rounds, even the close.
    for (const char* how : {"ctrl+s", "save all", "close"}) {
        SCOPED_TRACE(how);
        (*prompt)->Clear();
        Give(how, doc);
        // Closing asks first; then the one message.
        QStringList said;
        // The mask keeps plain messages and drops questions: MB_YESNO is 4 and MB_YESNOCANCEL is
        // 3, together 7, while a message with only an OK button has 0 in those bits, whatever its
        // icon.
        for (const auto& r : (*prompt)->Records())
            if (!(r.flags & (MB_YESNO | MB_YESNOCANCEL)))
                said << r.text;
        ASSERT_EQ(said.size(), 1) << said.join(QStringLiteral("\n---\n")).toStdString();
        EXPECT_TRUE(said[0].startsWith(g_LoadString(64321))) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("D%1").arg(taken))) << said[0].toStdString();
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(app->GetOpenDocuments().contains(doc)) << "the window stays with what it shows";
        tagCanopenPart part;
        ASSERT_TRUE(part.Read(OnDisk().m_canopen));
        EXPECT_EQ(part.network.m_slaves[1].listRxPdo[0].wFirstReg, moved) << "the file keeps what was saved last";
    }
}

// The speed is typed without Enter and without leaving the field, so Save All itself has to take
// over the text still being edited.
TEST_F(ConfigSave, ATypedHomingSpeedIsWrittenBySaveAll)
{
    CDocument* doc = app->OpenProjectFile(int(ecatdoc::kAxisDoc), emFileEtherCAT);
    ASSERT_TRUE(doc);
    frame->ActivateDocumentWindow(doc);
    Settle();
    auto* view = qobject_cast<CEtherCATView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    view->ShowPage(ecatdoc::pgAxisReturn);
    auto* home = qobject_cast<CAxisReturnDlg*>(view->Page(ecatdoc::pgAxisReturn));
    ASSERT_TRUE(home);
    QLineEdit* speed = home->SpeedEdit(false);
    QTest::mouseClick(speed, Qt::LeftButton);
    // Events left by the click are handled before Ctrl+A, so they cannot disturb the selection
    // that the typing replaces.
    Settle();
    QTest::keyClick(speed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(speed, QStringLiteral("55"));
    Give("save all", doc);
    // The value is read from the file first; the two checks after it make sure that neither the
    // document nor the data centre still counts as modified.
    EXPECT_FLOAT_EQ(OnDisk().m_ethercat.m_arrAxis[0].m_fHomeSpeed, 55.0f);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(app->GetDataManageCenter()->IsModified());
}
