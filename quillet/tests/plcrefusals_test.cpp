// Refusals the user meets at the controller, in the shown main window against nxsim as a process:
// a format the controller's system block forbids is said with that cause in a box, and a serial
// port another program holds is named, with the words that it is in use, whatever command met it.
#include "mainframe/plcops.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "mainframe/commreport.h"
#include "mainframe/monitorpanes.h"
#include "mainframe/plccmds.h"
#include "mainframe/tests/showndialog.h"
#include "platform/testing/testutil.h"
#include "quillet/tests/seriallink.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include "sim/tests/nxsimprocess.h"
#include "resources/quillet_ids.h"
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTcpServer>

using namespace quillettest;

namespace {

struct PlcRefusals : WindowFixture {
    // A command given as the user gives it (a key, or its menu item when key is 0), every window
    // it brings up handed to drive, until its task has ended; the texts of the boxes and the class
    // names of the dialogs, in order.
    QStringList Give(UINT command, Qt::Key key, const std::function<void(QWidget&, int)>& drive = {})
    {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        EXPECT_TRUE(testutil::WaitFor([&] { return frame->Actions()->Action(command)->isEnabled(); }, 10000));
        return WhileShown(
            [&] {
                if (key)
                    QTest::keyClick(frame->windowHandle(), key);
                else
                    EXPECT_TRUE(frametest::ClickMenuCommand(frame->menuBar(), command));
                EXPECT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
            },
            drive);
    }
    void SmallProject(std::uint8_t advancedFlags = 0)
    {
        ASSERT_TRUE(NewProjectIn(1));
        Write(Record(emFileIL, emPOUMain), {"LD SM0", "MOV K7 D1", "END"});
        if (advancedFlags) {
            tagSysBlockInfo* info = app->GetDataManageCenter()->GetSysBlockInfoPtr();
            info->SetU8(tagSysBlockInfo::nAdvancedFlags, std::uint8_t(info->GetU8(tagSysBlockInfo::nAdvancedFlags) | advancedFlags));
            app->GetDataManageCenter()->SetModified(TRUE);
            ASSERT_TRUE(app->SaveCurrentProject());
        }
    }
    static std::string Said(const QStringList& seen) { return seen.join(QStringLiteral("\n--\n")).toStdString(); }
    // nxsim holding a small project under the download password "4711", which this computer
    // does not remember.
    void LockedController()
    {
        LinkToSim("NX40");
        ASSERT_NO_FATAL_FAILURE(SmallProject());
        ASSERT_TRUE(Download());
        ASSERT_EQ(CCommunicater::SettingPassword(emCmdSetDownloadPsw, QString(), QStringLiteral("4711"), emExecuteBlock,
                                                 emCommandLevelNormal), 1);
        g_ClearRememberedPasswords();
    }
};

}  // namespace

// The downloaded system block forbids formatting (系统块 → 高级设置 → 禁止格式化); the PLC runs.
// PLC → 格式化PLC: the stop question, the warning and the code are answered; the PLC refuses,
// and a box says that its system block forbids formatting and that it keeps everything, the
// communication page says the same, and the PLC the command stopped is offered to run again. The
// PLC still holds the program (程序比较: the same).
TEST_F(PlcRefusals, AFormatTheSystemBlockForbidsSaysSoInABox)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(SmallProject(0x10));
    ASSERT_TRUE(Download());  // answered as the scripted prompts answer: the controller runs
    CShownPrompts shown;
    CErrorCenter::Instance()->ClearAllMessage();
    const QString format = g_LoadString(63039);
    const QString refused = g_FormatString(64978, {format});
    const QStringList seen = Give(ID_PLC_FORMAT, Qt::Key(0), [&](QWidget& w, int) {
        if (auto* validate = qobject_cast<CValidateDlg*>(&w)) {
            QTest::keyClicks(validate->Entry(), validate->Model().Code());
            QTest::keyClick(validate->Entry(), Qt::Key_Return);
        }
    });
    EXPECT_EQ(seen, (QStringList{g_StopQuestionText(format), g_LoadString(62613), QStringLiteral("CValidateDlg"), refused,
                                 g_FormatString(64972, {format})}))
        << Said(seen);
    EXPECT_TRUE(frametest::CommPageTexts().contains(refused.section(u'\n', 0, 0))) << frametest::CommPageTexts().join(u'\n').toStdString();
    EXPECT_EQ(frame->GetStatusPane(ID_INDICATOR_PLC_STATE)->text(), g_RunStateText(0));
    // The controller kept every part of the program: the compare finds them all the same.
    const QStringList compared = Give(ID_PLC_COMPARE, Qt::Key(0));
    ASSERT_EQ(compared.size(), 1) << Said(compared);
    EXPECT_TRUE(compared[0].startsWith(g_LoadString(IDS_COMPARE_SAME).section(QStringLiteral("%s"), 0, 0))) << Said(compared);
}

// Another program holds the serial port of the link (as a monitor does while it is connected).
// F9 and F8 each meet the refusal; the communication page names the port and says another
// program uses it, under the operation that could not be done.
TEST_F(PlcRefusals, APortAnotherProgramHoldsIsNamedByEveryCommandThatMeetsIt)
{
    const QStringList listening = sim.Start({QStringLiteral("--model"), QStringLiteral("NX40"), QStringLiteral("--pty")}, 1);
    ASSERT_EQ(listening.size(), 1);
    const QString port = listening[0].section(u' ', 2);
    g_UseSerialLink(*frame, port);
    ASSERT_EQ(CCommunicater::DescribeLink().section(u' ', 0, 0), port);
    QProcess holder;
    holder.start(QStringLiteral("flock"), {port, QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 600")});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(testutil::WaitFor([&] { return holder.canReadLine() || holder.waitForReadyRead(50); }, 20000));

    ASSERT_NO_FATAL_FAILURE(SmallProject());
    CShownPrompts shown;
    Give(ID_PLC_COMPILE_ALL, Qt::Key_F7);
    ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    const struct {
        const char* what;
        UINT command;
        Qt::Key key;
        UINT operation;
    } cases[] = {
        {"F9", ID_PLC_MONITOR, Qt::Key_F9, 64234},  // "监控", not the program check it starts with
        {"F8", ID_PLC_DOWNLOAD, Qt::Key_F8, 63040},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CErrorCenter::Instance()->ClearAllMessage();
        const QStringList seen = Give(c.command, c.key);
        EXPECT_TRUE(seen.isEmpty()) << Said(seen);
        EXPECT_FALSE(frame->IsMonitoring());
        EXPECT_EQ(frametest::CommPageTexts(), QStringList{g_FormatString(64979, {g_LoadString(c.operation), port})})
            << frametest::CommPageTexts().join(u'\n').toStdString();
    }
    holder.kill();
    holder.waitForFinished();
}

// The controller has a download password, and this computer remembers none. PLC → 恢复缺省配置:
// the stop question, the warning and the code are answered; the controller refuses the clear as
// locked, the password is asked for as the download asks, and, cancelled, a box says that the
// download password is needed and the controller is unchanged.
TEST_F(PlcRefusals, AClearRefusedAsLockedSaysAPasswordIsNeeded)
{
    ASSERT_NO_FATAL_FAILURE(LockedController());
    CShownPrompts shown;
    CErrorCenter::Instance()->ClearAllMessage();
    const QString operation = g_LoadString(63041);
    bool asked = false;
    const QStringList seen = Give(ID_PLC_RESTORE_DEFAULTS, Qt::Key(0), [&](QWidget& w, int) {
        if (auto* validate = qobject_cast<CValidateDlg*>(&w)) {
            QTest::keyClicks(validate->Entry(), validate->Model().Code());
            QTest::keyClick(validate->Entry(), Qt::Key_Return);
        } else if (QString::fromLatin1(w.metaObject()->className()) == QStringLiteral("CPassWordDlg")) {
            asked = true;  // cancelled as Escape cancels it
        }
    });
    EXPECT_TRUE(asked) << Said(seen);
    const QString needed = g_DialogText(QStringLiteral("%1：PLC设有下载密码，需要先输入下载密码；PLC中的内容没有改变")).arg(operation);
    EXPECT_TRUE(seen.contains(needed)) << Said(seen);
    EXPECT_TRUE(frametest::CommPageTexts().contains(needed)) << frametest::CommPageTexts().join(u'\n').toStdString();
}

// The same clear with a wrong password typed first: the box says that it does not match and the
// password is asked again, as that box says; the right one then clears the controller, and no box
// says that a password is needed.
TEST_F(PlcRefusals, AWrongDownloadPasswordIsAskedAgain)
{
    ASSERT_NO_FATAL_FAILURE(LockedController());
    CShownPrompts shown;
    CErrorCenter::Instance()->ClearAllMessage();
    int asked = 0;
    const QStringList seen = Give(ID_PLC_RESTORE_DEFAULTS, Qt::Key(0), [&](QWidget& w, int) {
        if (auto* validate = qobject_cast<CValidateDlg*>(&w)) {
            QTest::keyClicks(validate->Entry(), validate->Model().Code());
            QTest::keyClick(validate->Entry(), Qt::Key_Return);
        } else if (QString::fromLatin1(w.metaObject()->className()) == QStringLiteral("CPassWordDlg")) {
            QLineEdit* entry = w.findChild<QLineEdit*>();
            ASSERT_TRUE(entry);
            QTest::keyClicks(entry, ++asked == 1 ? QStringLiteral("1234") : QStringLiteral("4711"));
            QTest::keyClick(entry, Qt::Key_Return);
        }
    });
    g_ClearRememberedPasswords();
    EXPECT_EQ(asked, 2) << Said(seen);
    const QString operation = g_LoadString(63041);
    const QString needed = g_DialogText(QStringLiteral("%1：PLC设有下载密码，需要先输入下载密码；PLC中的内容没有改变")).arg(operation);
    EXPECT_FALSE(seen.contains(needed)) << Said(seen);
    EXPECT_FALSE(frametest::CommPageTexts().contains(needed)) << frametest::CommPageTexts().join(u'\n').toStdString();
}

// A controller that holds no program; PLC → 运行: the box says that the controller holds no
// program to run, not only that the command failed.
TEST_F(PlcRefusals, ARunRefusedByAnEmptyControllerSaysWhy)
{
    LinkToSim("NX40");
    ASSERT_NO_FATAL_FAILURE(SmallProject());
    CShownPrompts shown;
    CErrorCenter::Instance()->ClearAllMessage();
    const QStringList seen = Give(ID_PLC_RUN, Qt::Key(0));
    const QString why = g_DialogText(QStringLiteral("%1：PLC中没有程序，没有可运行的内容；请先下载程序")).arg(g_LoadString(63033));
    EXPECT_TRUE(seen.contains(why)) << Said(seen);
}

// F8 on a link where no controller answers (nothing listens on the port): a box names the link
// tried and points to PLC → Link Settings, besides the line of the communication page.
TEST_F(PlcRefusals, ADownloadThatReachesNoControllerNamesTheLinkInABox)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    CResourceCenter* store = CResourceCenter::Instance();
    store->SetInt(QStringLiteral("PlcConnMode"), emInterfaceEthernet);
    store->SetInt(QStringLiteral("EPMIP"), 0x0100007F);
    store->SetInt(QStringLiteral("EPMPORT"), port);
    frame->ApplyDisplayAndLinkSettings();
    const QString link = CCommunicater::DescribeLink();
    ASSERT_TRUE(link.contains(QString::number(port))) << link.toStdString();
    ASSERT_NO_FATAL_FAILURE(SmallProject());
    CShownPrompts shown;
    Give(ID_PLC_COMPILE_ALL, Qt::Key_F7);
    ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    CErrorCenter::Instance()->ClearAllMessage();
    const QStringList seen = Give(ID_PLC_DOWNLOAD, Qt::Key_F8);
    const QString pointer = g_DialogText(QStringLiteral("尝试的连接：%1\n请在“PLC → 连接设置”中选择控制器所接的串口或以太网地址。")).arg(link);
    ASSERT_EQ(seen.size(), 1) << Said(seen);
    EXPECT_TRUE(seen[0].endsWith(pointer)) << Said(seen);
    ASSERT_FALSE(frametest::CommPageTexts().isEmpty());
    EXPECT_TRUE(seen[0].startsWith(frametest::CommPageTexts().last())) << Said(seen) << "\n" << frametest::CommPageTexts().join(u'\n').toStdString();
}
