// The documents whose data lives in the system block (an EtherCAT axis, the CANopen network) are
// saved only when the system block's file is written: Save All from its menu entry, Ctrl+S and Yes
// to the question when the window closes each write DATA/SysCfgInfo.SSC, and only then is the
// window's "*" gone.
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
#include <QMdiSubWindow>
#include <QTest>

namespace configsave {

struct ConfigSave : quillettest::ProjectFixture {
    void SetUp() override
    {
        ProjectFixture::SetUp();
        ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX60")));
        tagSysBlockInfo* info = app->GetDataManageCenter()->GetSysBlockInfoPtr();
        tagCanopenPart part;
        ASSERT_TRUE(part.Read(info->m_canopen));
        part.network.m_byProtocol = 2;
        part.network.m_byConfigured = 1;
        info->m_canopen = part.Write();
        info->m_ethercat.AddAxis();
        info->m_ethercat.m_arrAxis[0].m_wAxisType = 1;
        frame->Router().Route(ID_PROJECT_SAVE);
        ASSERT_FALSE(app->GetDataManageCenter()->IsModified());
        frame->resize(1280, 800);
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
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
            frame->ActivateDocumentWindow(doc);
            Settle();
            frame->Router().Route(ID_FILE_CLOSE);
        } else {
            QAction* action = frame->Actions()->Action(h == QLatin1String("save all") ? ID_FILE_SAVE_ALL : ID_FILE_SAVE);
            frame->Actions()->Update(action);
            ASSERT_TRUE(action->isEnabled()) << how;
            if (h == QLatin1String("ctrl+s")) {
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
        if (QString::fromLatin1(how) != QLatin1String("close")) {
            EXPECT_FALSE(doc->IsModified());
        }
    }
}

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
    Settle();
    QTest::keyClick(speed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(speed, QStringLiteral("55"));
    Give("save all", doc);
    EXPECT_FLOAT_EQ(OnDisk().m_ethercat.m_arrAxis[0].m_fHomeSpeed, 55.0f);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(app->GetDataManageCenter()->IsModified());
}
