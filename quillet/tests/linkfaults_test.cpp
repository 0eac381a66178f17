// What the window says when the link, not the controller, failed a command, and the questions a
// destructive command asks before it stops the controller, in the shown main window against nxsim
// as a process: an answer damaged on the way is named as the link's fault and leaves the outcome
// open where it is open (a download's apply, a RUN); the window's own password handling does not
// lock out a controller that locks checks out after wrong answers, and a lock-out is said as one;
// Restore Default Configuration stops a running controller only once every question is answered;
// Program Compare against a controller without a program says so.
#include "extlib/gorlen/errorcenter.h"
#include "extlib/tavrin/protocol.h"
#include "mainframe/commreport.h"
#include "mainframe/downloaddlg.h"
#include "mainframe/monitorpanes.h"
#include "mainframe/plccmds.h"
#include "mainframe/plcops.h"
#include "mainframe/progressdlg.h"
#include "mainframe/tests/showndialog.h"
#include "mainframe/uploaddlg.h"
#include "platform/testing/testutil.h"
#include "quillet/tests/shownmodals.h"
#include "quillet/tests/windowfixture.h"
#include "resources/quillet_ids.h"
#include "sim/tests/nxsimprocess.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>

using namespace quillettest;

namespace {

struct LinkFaults : WindowFixture {
    // A command given as the user gives it (a key, or its menu item when key is 0), every window
    // it brings up handed to drive, until its task has ended; the texts of the boxes and the class
    // names of the dialogs, in order.
    QStringList Give(UINT command, Qt::Key key, const std::function<void(QWidget&, int)>& drive = {})
    {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        EXPECT_TRUE(testutil::WaitFor([&] { return frame->Actions()->Action(command)->isEnabled(); }, 120000));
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
    // A running controller holding a program that writes 7 into D1.
    void RunningProgram()
    {
        LinkToSim("NX40");
        ASSERT_TRUE(NewProjectIn(1));
        main = Record(emFileIL, emPOUMain);
        Write(main, {"LD SM0", "MOV K7 D1", "END"});
        ASSERT_TRUE(Download());
        ASSERT_EQ(PlcState(), emGCMStateRun);
    }
    void Compile()
    {
        CShownPrompts shown;
        Give(ID_PLC_COMPILE_ALL, Qt::Key_F7);
        ASSERT_TRUE(ErrorCodes().isEmpty()) << PageTexts();
    }
    // F8 through the shown download dialog's 下载; the box that reported a failed download.
    QString DownloadFailure()
    {
        CShownPrompts shown;
        QString report;
        const QStringList seen = Give(ID_PLC_DOWNLOAD, Qt::Key_F8, [&](QWidget& w, int) {
            if (auto* dl = qobject_cast<CDownLoadDlg*>(&w)) {
                EXPECT_TRUE(frametest::ClickButton(*dl, g_DialogText(QStringLiteral("下载"))));
            } else if (qobject_cast<CProgressDlg*>(&w)) {
                w.setProperty("keep", true);  // it runs until the transfer ends it
            } else if (auto* box = qobject_cast<QMessageBox*>(&w); box && box->text().startsWith(g_LoadString(63121))) {
                report = box->text();
            }
        });
        EXPECT_FALSE(report.isEmpty()) << Said(seen);
        return report;
    }
    QStringList Compare()
    {
        CShownPrompts shown;
        return Give(ID_PLC_COMPARE, Qt::Key(0));
    }
    static EnumGCMState PlcState()
    {
        EnumGCMState state = emGCMStateStop;
        EXPECT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1);
        return state;
    }
    QString RunStatePane() const { return frame->GetStatusPane(ID_INDICATOR_PLC_STATE)->text(); }
    static QString Damaged(const QString& operation)
    {
        return g_DialogText(QStringLiteral("%1：PLC的回答在传送中损坏（连接的故障，不是PLC的拒绝）")).arg(operation);
    }
    static std::string Said(const QStringList& seen) { return seen.join(QStringLiteral("\n--\n")).toStdString(); }
    tagFileProp main;
};

}  // namespace

// The program is changed to write 70 and compiled; the controller forbids uploads (as an earlier
// download of some parts left it). F8 downloads with 允许 while nxsim damages one answer ("fault
// corrupt-cmd <command>"). Damaged at a block of a file, the box names the link, not a refusal of
// the PLC, and says that the PLC holds what it held (程序比较: the program differs). Damaged at
// the apply that ends the download, the box says the PLC did not confirm whether it uses the new
// files, never that none took effect (程序比较 finds the new program in it), and that the 允许上载
// chosen was not sent, so whether the PLC allows uploads is not known: it still forbids them.
TEST_F(LinkFaults, ADamagedAnswerToADownloadNamesTheLinkAndWhatThePlcHolds)
{
    ASSERT_NO_FATAL_FAILURE(RunningProgram());
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdForbidUpload, 0, emExecuteBlock, emCommandLevelNormal), 1);
    Write(main, {"LD SM0", "MOV K70 D1", "END"});
    ASSERT_NO_FATAL_FAILURE(Compile());
    const QString download = g_LoadString(62925);
    const QString notSent = g_DialogText(QStringLiteral("“%1”没有发送给PLC：PLC现在是否允许上载不得而知。")).arg(g_LoadString(63214));
    const struct {
        int command;
        QString holds;
        bool newProgram;
    } cases[] = {{tavrin::kCmdXferBlock, g_LoadString(64973), false},
                 {tavrin::kCmdXferSet, g_LoadString(64975) + u'\n' + notSent, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(sim.CommandAndWait("fault corrupt-cmd " + QByteArray::number(c.command)));
        const QString report = DownloadFailure();
        EXPECT_EQ(report, g_LoadString(63121) + QStringLiteral("\n\n") + Damaged(download) + QStringLiteral("\n\n") + c.holds);
        EXPECT_FALSE(report.contains(g_FormatString(64928, {download})));
        EXPECT_TRUE(frametest::CommPageTexts().contains(Damaged(download))) << frametest::CommPageTexts().join(u'\n').toStdString();
        const QStringList compared = Compare();
        ASSERT_EQ(compared.size(), 1) << Said(compared);
        EXPECT_EQ(compared[0].startsWith(g_LoadString(IDS_COMPARE_SAME).section(QStringLiteral("%s"), 0, 0)), c.newProgram)
            << Said(compared);
    }
    const QString stored = dir.filePath(QStringLiteral("stored.ucd"));
    EXPECT_EQ(CCommunicater::Upload(stored, emCmdUploadUCode, 0, emExecuteBlock, emCommandLevelNormal), tavrin::kResUploadForbidden);
}

// PLC → 上载 into a new folder while nxsim damages the answer to a block of the upload: the box
// names the link's fault, not a refusal of the PLC.
TEST_F(LinkFaults, AnUploadWhoseAnswerWasDamagedNamesTheLink)
{
    ASSERT_NO_FATAL_FAILURE(RunningProgram());
    UploadInto(QStringLiteral("Damaged"));
    ASSERT_TRUE(sim.CommandAndWait("fault corrupt-cmd " + QByteArray::number(tavrin::kCmdUploadBlock)));
    CShownPrompts shown;
    CErrorCenter::Instance()->ClearAllMessage();
    const QStringList seen = Give(ID_PLC_UPLOAD, Qt::Key(0), [&](QWidget& w, int) {
        if (auto* dlg = qobject_cast<CUpLoadDlg*>(&w))
            EXPECT_TRUE(frametest::ClickButton(*dlg, g_DialogText(QStringLiteral("上载"))));
        else if (qobject_cast<CProgressDlg*>(&w))
            w.setProperty("keep", true);
    });
    const QString upload = g_LoadString(63155);
    const QStringList boxes = seen.filter(g_LoadString(63122));
    ASSERT_EQ(boxes.size(), 1) << Said(seen);
    EXPECT_TRUE(boxes[0].contains(Damaged(upload))) << Said(seen);
    EXPECT_FALSE(boxes[0].contains(g_FormatString(64928, {upload}))) << Said(seen);
}

// The controller is stopped; PLC → 运行 while nxsim damages the answer to the RUN: the box says the
// answer was damaged on the way and that whether the command took effect is not known, not that
// the command failed; the status bar shows what the controller then says (it runs).
TEST_F(LinkFaults, ARunWhoseAnswerWasDamagedSaysTheOutcomeIsNotKnown)
{
    ASSERT_NO_FATAL_FAILURE(RunningProgram());
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_TRUE(sim.CommandAndWait("fault corrupt-cmd " + QByteArray::number(tavrin::kCmdSingle)));
    CShownPrompts shown;
    CErrorCenter::Instance()->ClearAllMessage();
    const QStringList seen = Give(ID_PLC_RUN, Qt::Key(0));
    const QString run = g_LoadString(63033);
    const QString damaged = g_FormatCommResult(tavrin::kResDamaged, run).text;
    EXPECT_TRUE(damaged.contains(g_GetStringLanguage() == 1033 ? QStringLiteral("damaged") : QStringLiteral("损坏")));
    EXPECT_TRUE(seen.contains(damaged)) << Said(seen);
    EXPECT_FALSE(frametest::CommPageTexts().contains(g_FormatCommResult(2, run).text)) << frametest::CommPageTexts().join(u'\n').toStdString();
    EXPECT_EQ(PlcState(), emGCMStateRun);
    EXPECT_EQ(RunStatePane(), g_RunStateText(1));
}

// The controller has a download password (4711) and locks password checks out after five wrong
// answers in a row; this computer remembers none. F8 → 下载, and the passwords typed one after
// the other into the prompt, 下载 clicked again after each refusal: four wrong ones and then the
// right one download (the window's own checks are not counted against the user); five wrong ones
// and then the right one say that the PLC refuses password checks for a while, not that a
// command failed or the password is wrong.
TEST_F(LinkFaults, TheWindowsOwnPasswordChecksDoNotLockTheControllerOut)
{
    ASSERT_NO_FATAL_FAILURE(RunningProgram());
    ASSERT_EQ(CCommunicater::SettingPassword(emCmdSetDownloadPsw, QString(), QStringLiteral("4711"), emExecuteBlock,
                                             emCommandLevelNormal), 1);
    Write(main, {"LD SM0", "MOV K70 D1", "END"});
    ASSERT_NO_FATAL_FAILURE(Compile());
    const QString check = g_LoadString(62926);
    const QString lockedOut = g_FormatCommResult(tavrin::kResBusy, check).text;
    const struct {
        std::deque<QString> typed;
        bool downloads;
    } cases[] = {{{"zzz", "zzz", "zzz", "zzz", "4711"}, true}, {{"zzz", "zzz", "zzz", "zzz", "zzz", "4711"}, false}};
    for (const auto& c : cases) {
        g_ClearRememberedPasswords();
        std::deque<QString> typed = c.typed;
        CShownPrompts shown;
        QPointer<CDownLoadDlg> dl;
        QTimer again;  // 下载 clicked again once the dialog is back in front, while passwords are left
        again.setInterval(50);
        QObject::connect(&again, &QTimer::timeout, [&] {
            if (!dl || QApplication::activeModalWidget() != dl)
                return;
            again.stop();
            if (typed.empty())
                dl->reject();
            else
                EXPECT_TRUE(frametest::ClickButton(*dl, g_DialogText(QStringLiteral("下载"))));
            again.start();
        });
        const QStringList seen = Give(ID_PLC_DOWNLOAD, Qt::Key_F8, [&](QWidget& w, int) {
            if (auto* d = qobject_cast<CDownLoadDlg*>(&w)) {
                dl = d;
                w.setProperty("keep", true);
                again.start();
            } else if (qobject_cast<CProgressDlg*>(&w)) {
                w.setProperty("keep", true);
            } else if (QString::fromLatin1(w.metaObject()->className()) == QStringLiteral("CPassWordDlg") && !typed.empty()) {
                auto* edit = w.findChild<QLineEdit*>();
                ASSERT_TRUE(edit);
                QTest::keyClicks(edit, typed.front());
                typed.pop_front();
                QTest::keyClick(edit, Qt::Key_Return);
            }
        });
        again.stop();
        EXPECT_TRUE(typed.empty()) << Said(seen);
        EXPECT_EQ(seen.contains(QStringLiteral("CProgressDlg")), c.downloads) << Said(seen);
        EXPECT_EQ(seen.contains(lockedOut), !c.downloads) << Said(seen);
        EXPECT_EQ(seen.count(QStringLiteral("CPassWordDlg")), qsizetype(c.typed.size())) << Said(seen);
    }
}

// The controller runs. PLC → 恢复缺省配置 asks whether to stop it for 恢复缺省配置 (named), then warns of the data loss,
// asks for the code and (the controller has a download password) the password; Cancel at each
// of the later ones leaves the controller running, nothing said of a stop.
TEST_F(LinkFaults, ACancelledRestoreOfTheDefaultsLeavesThePlcRunning)
{
    ASSERT_NO_FATAL_FAILURE(RunningProgram());
    ASSERT_EQ(CCommunicater::SettingPassword(emCmdSetDownloadPsw, QString(), QStringLiteral("4711"), emExecuteBlock,
                                             emCommandLevelNormal), 1);
    const QString operation = g_LoadString(63041);
    const QString needed = g_DialogText(QStringLiteral("%1：PLC设有下载密码，需要先输入下载密码；PLC中的内容没有改变")).arg(operation);
    const struct {
        const char* cancelAt;
        QStringList expected;
    } cases[] = {
        {"warning", {g_StopQuestionText(operation), g_LoadString(62613)}},
        {"code", {g_StopQuestionText(operation), g_LoadString(62613), QStringLiteral("CValidateDlg")}},
        {"password", {g_StopQuestionText(operation), g_LoadString(62613), QStringLiteral("CValidateDlg"), QStringLiteral("CPassWordDlg"), needed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancelAt);
        g_ClearRememberedPasswords();
        CShownPrompts shown;
        CErrorCenter::Instance()->ClearAllMessage();
        const QString cancelAt = QString::fromLatin1(c.cancelAt);
        const QStringList seen = Give(ID_PLC_RESTORE_DEFAULTS, Qt::Key(0), [&](QWidget& w, int) {
            auto* box = qobject_cast<QMessageBox*>(&w);
            if (box && box->text() == g_LoadString(62613) && cancelAt == QLatin1String("warning")) {
                QTest::mouseClick(frametest::ButtonByText(*box, g_MessageBoxButtonText(IDCANCEL)), Qt::LeftButton);
            } else if (auto* validate = qobject_cast<CValidateDlg*>(&w); validate && cancelAt != QLatin1String("code")) {
                QTest::keyClicks(validate->Entry(), validate->Model().Code());
                QTest::keyClick(validate->Entry(), Qt::Key_Return);
            }  // left open, the code and the password are cancelled as Escape cancels them
        });
        EXPECT_EQ(seen, c.expected) << Said(seen);
        EXPECT_EQ(PlcState(), emGCMStateRun);
        EXPECT_FALSE(frametest::CommPageTexts().contains(g_FormatString(64970, {operation})))
            << frametest::CommPageTexts().join(u'\n').toStdString();
    }
}

// A running controller; PLC → 清除用户程序 and PLC → 格式化PLC, each with Cancel at the stop question,
// which names its command: nothing more is asked, and the controller runs on with its program.
TEST_F(LinkFaults, CancelAtTheStopQuestionOfAClearLeavesThePlcRunning)
{
    ASSERT_NO_FATAL_FAILURE(RunningProgram());
    for (const UINT id : {UINT(ID_PLC_CLEAR_PROGRAM), UINT(ID_PLC_FORMAT)}) {
        SCOPED_TRACE(id);
        const tagPlcClearOp* op = g_FindPlcClearOp(id);
        ASSERT_TRUE(op);
        const QString asked = g_StopQuestionText(g_LoadString(op->text));
        CShownPrompts shown;
        const QStringList seen = Give(id, Qt::Key(0), [&](QWidget& w, int) {
            if (auto* box = qobject_cast<QMessageBox*>(&w); box && box->text() == asked)
                QTest::mouseClick(frametest::ButtonByText(*box, g_MessageBoxButtonText(IDCANCEL)), Qt::LeftButton);
        });
        EXPECT_EQ(seen, QStringList{asked}) << Said(seen);
        EXPECT_EQ(PlcState(), emGCMStateRun);
    }
}

// A controller that never had a program; the project is compiled and PLC → 程序比较: the box
// says the PLC holds no program and names the parts it does not hold, not that they differ.
TEST_F(LinkFaults, CompareAgainstAnEmptyControllerSaysItHoldsNoProgram)
{
    LinkToSim("NX40");
    ASSERT_TRUE(NewProjectIn(1));
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "MOV K7 D1", "END"});
    ASSERT_NO_FATAL_FAILURE(Compile());
    const QStringList compared = Compare();
    ASSERT_EQ(compared.size(), 1) << Said(compared);
    EXPECT_TRUE(compared[0].startsWith(g_DialogText(QStringLiteral("PLC中没有程序：请先下载。")))) << Said(compared);
    const QString program = g_DialogText(QStringLiteral("应用程序"));
    const QString missingLead = g_DialogText(QStringLiteral("PLC中没有以下部分：%1。")).section(QStringLiteral("%1"), 0, 0);
    const QString differLead = g_LoadString(IDS_COMPARE_DIFFER).section(QStringLiteral("%s"), 0, 0);
    bool namedMissing = false;
    for (const QString& line : compared[0].split(u'\n')) {
        if (line.startsWith(missingLead))
            namedMissing = line.contains(program);
        if (line.startsWith(differLead)) {
            EXPECT_FALSE(line.contains(program)) << Said(compared);
        }
    }
    EXPECT_TRUE(namedMissing) << Said(compared);
}

// A program changed and saved after the last compile; F8 asks whether to recompile first. Escape
// there ends the command: no download dialog comes, and the running controller runs on.
TEST_F(LinkFaults, EscapeAtTheRecompileQuestionEndsTheDownload)
{
    ASSERT_NO_FATAL_FAILURE(RunningProgram());
    ASSERT_NO_FATAL_FAILURE(Compile());
    Write(main, {"LD SM0", "MOV K70 D1", "END"});
    const QString question = g_LoadString(62736).section(u'\n', 0, 0);
    CShownPrompts shown;
    const QStringList seen = Give(ID_PLC_DOWNLOAD, Qt::Key_F8, [&](QWidget& w, int) {
        if (auto* box = qobject_cast<QMessageBox*>(&w); box && box->text().contains(question))
            QTest::keyClick(box, Qt::Key_Escape);
    });
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.constLast().contains(question)) << Said(seen);
    EXPECT_FALSE(seen.contains(QStringLiteral("CDownLoadDlg"))) << Said(seen);
    EXPECT_EQ(PlcState(), emGCMStateRun);
}

// The controller runs its program; nxsim damages the answer to the stop that PLC → 恢复缺省配置
// (every question answered) or F8 → 下载 sends. One box says the command was not done and nothing
// in the PLC changed, names the link's fault, and gives the state read again (stopped) with the
// offer of RUN; No leaves it stopped (the status bar says so), Yes runs the program it still holds.
TEST_F(LinkFaults, ADamagedAnswerToTheStopSaysTheCommandWasNotDoneAndOffersRun)
{
    ASSERT_NO_FATAL_FAILURE(RunningProgram());
    const struct {
        UINT command;
        Qt::Key key;
        UINT operation;
        bool run;
    } cases[] = {{ID_PLC_RESTORE_DEFAULTS, Qt::Key(0), 63041, false}, {ID_PLC_DOWNLOAD, Qt::Key_F8, 62925, true}};
    for (const auto& c : cases) {
        const QString operation = g_LoadString(c.operation);
        SCOPED_TRACE(operation.toStdString());
        ASSERT_EQ(PlcState(), emGCMStateRun);
        ASSERT_TRUE(sim.CommandAndWait("fault corrupt-cmd " + QByteArray::number(tavrin::kCmdSingle)));
        const QString notDone = g_DialogText(QStringLiteral("%1没有进行，PLC中的程序和数据没有改变。")).arg(operation);
        CShownPrompts shown;
        CErrorCenter::Instance()->ClearAllMessage();
        const QStringList seen = Give(c.command, c.key, [&](QWidget& w, int) {
            if (auto* validate = qobject_cast<CValidateDlg*>(&w)) {
                QTest::keyClicks(validate->Entry(), validate->Model().Code());
                QTest::keyClick(validate->Entry(), Qt::Key_Return);
            } else if (auto* dl = qobject_cast<CDownLoadDlg*>(&w)) {
                EXPECT_TRUE(frametest::ClickButton(*dl, g_DialogText(QStringLiteral("下载"))));
            } else if (auto* box = qobject_cast<QMessageBox*>(&w); box && box->text().startsWith(notDone) && c.run) {
                QTest::mouseClick(frametest::ButtonByText(*box, g_MessageBoxButtonText(IDYES)), Qt::LeftButton);
            }
        });
        const QStringList boxes = seen.filter(notDone);
        ASSERT_EQ(boxes.size(), 1) << Said(seen);
        EXPECT_TRUE(boxes[0].contains(Damaged(g_LoadString(63034)))) << Said(seen);
        EXPECT_TRUE(boxes[0].contains(g_DialogText(QStringLiteral("再次读取：PLC处于停止状态。")))) << Said(seen);
        EXPECT_TRUE(boxes[0].endsWith(g_DialogText(QStringLiteral("是否让PLC重新运行？")))) << Said(seen);
        EXPECT_FALSE(seen.contains(QStringLiteral("CProgressDlg"))) << Said(seen);
        EXPECT_TRUE(frametest::CommPageTexts().contains(notDone)) << frametest::CommPageTexts().join(u'\n').toStdString();
        EXPECT_EQ(PlcState(), c.run ? emGCMStateRun : emGCMStateStop);
        EXPECT_EQ(RunStatePane(), g_RunStateText(c.run ? 1 : 0));
        if (!c.run) {
            ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
        }
    }
}
