// The controller dialogs against nxsim started as a process: each dialog's roads (success, wrong
// password, link lost, time-out, controller in the wrong state) with the message ids and report
// keys they give, and the rules of each dialog without a controller.
#include "frametestutil.h"
#include "plcfixture.h"
#include "app/dialogs/projdialogs.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/protocol.h"
#include "mainframe/commreport.h"
#include "mainframe/plcdialogs.h"
#include "mainframe/plcfaults.h"
#include "mainframe/plcops.h"
#include "mainframe/plcupdatedlg.h"
#include "mainframe/dataregread.h"
#include "extlib/tavrin/updatefile.h"
#include <QProgressBar>
#include "platform/testing/testutil.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/modalrunner.h"
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

using namespace frametest;

namespace {

// Answers the password prompt with a text.
CScopedModalRunner::Answer TypePassword(const QString& text)
{
    // The text goes into the first line edit found, and the dialog is accepted in any case. A
    // wrong password therefore reaches the check as a real answer and is not mistaken for a
    // cancel.
    return [text](QDialog& d) {
        if (auto* e = d.findChild<QLineEdit*>())
            e->setText(text);
        return int(QDialog::Accepted);
    };
}
}

// ---- Passwords -------------------------------------------------------------------------------

TEST(PlcPasswordRules, InputChecksRefuseBeforeAnythingIsSent)
{
    CScopedScriptedPrompt prompt;
    // Each row breaks one rule and expects one message: nine characters are over the limit of
    // eight, the hyphen is not an allowed character, and "Abc" against "abc" shows that the
    // comparison is case-sensitive. The empty password is no error but a question, here declined.
    const struct {
        const char* newPwd;
        const char* confirm;
        int answer;  // to the empty-password question
        std::vector<UINT> ids;
        CSetPassWordModel::Focus focus;
    } cases[] = {
        {"", "", IDCANCEL, {62535}, CSetPassWordModel::emFocusNone},
        {"123456789", "123456789", 0, {62534}, CSetPassWordModel::emFocusNew},
        {"ab-c", "ab-c", 0, {62533}, CSetPassWordModel::emFocusNew},
        {"Abc", "abc", 0, {62532}, CSetPassWordModel::emFocusConfirm},
        {"ab cd", "ab cdx", 0, {62532}, CSetPassWordModel::emFocusConfirm},  // space passes the character test
    };
    for (const auto& c : cases) {
        prompt->Clear();
        // An answer of 0 means that the row expects a plain message, so nothing is queued for it.
        if (c.answer)
            prompt->Answer(c.answer);
        CSetPassWordModel m(0);
        // Left without a value on purpose of the check below: OnOK has to set the focus on every
        // refusal, with emFocusNone when the user declined the empty password.
        CSetPassWordModel::Focus focus;
        EXPECT_FALSE(m.OnOK({}, QString::fromLatin1(c.newPwd), QString::fromLatin1(c.confirm), focus)) << c.newPwd;
        EXPECT_EQ(prompt->Ids(), c.ids) << c.newPwd;
        EXPECT_EQ(focus, c.focus) << c.newPwd;
        // The results of an exchange with the controller start at 1, so 0 shows that none took
        // place.
        EXPECT_EQ(m.LastResult(), 0) << c.newPwd;
    }
    EXPECT_TRUE(g_IsPlcPasswordText(QStringLiteral("Ab 09")));
    EXPECT_FALSE(g_IsPlcPasswordText(QStringLiteral("密码")));
    EXPECT_EQ(CSetPassWordModel(7).TitleId(), 63151u);
    EXPECT_EQ(CSetPassWordModel(3).SetCode(), int(emCmdSetUpgradePsw));
}

// The steps build on each other: the password set first is the old password of the removal further
// down, and the report keys of all steps are compared once at the end, in order.
TEST_F(PlcFixture, PasswordRoadsAgainstTheController)
{
    // Success: the slot takes the new password with its flag cleared, so the next check asks.
    g_RememberedPassword(emDownloadPassword).valid = true;
    EXPECT_EQ(SetPassword(0, {}, QStringLiteral("ab 12")), 1);
    EXPECT_EQ(g_RememberedPassword(emDownloadPassword).text, QStringLiteral("ab 12"));
    EXPECT_FALSE(g_RememberedPassword(emDownloadPassword).valid);
    // Wrong old password: 5, reported as W2002; the slot keeps its text; kind 0 closes anyway.
    {
        CSetPassWordModel m(0);
        CSetPassWordModel::Focus focus;
        // The return value of OnOK says whether the dialog may close, not whether the password was
        // set; that is in LastResult. Here it is true with the result 5.
        EXPECT_TRUE(m.OnOK(QStringLiteral("wrong"), QStringLiteral("x"), QStringLiteral("x"), focus));
        EXPECT_EQ(m.LastResult(), 5);
        EXPECT_EQ(g_RememberedPassword(emDownloadPassword).text, QStringLiteral("ab 12"));
    }
    // The upgrade kind stays open on a failure.
    EXPECT_EQ(SetPassword(3, {}, QStringLiteral("up")), 1);
    {
        CSetPassWordModel m(3);
        CSetPassWordModel::Focus focus;
        EXPECT_FALSE(m.OnOK(QStringLiteral("bad"), QStringLiteral("x"), QStringLiteral("x"), focus));
    }
    // An empty new password confirmed removes the kind.
    (*prompt)->Answer(IDOK);
    EXPECT_EQ(SetPassword(0, QStringLiteral("ab 12"), QString()), 1);
    // The check with an empty text succeeds, which shows that the controller itself no longer
    // holds a password of this kind.
    EXPECT_EQ(CCommunicater::CheckPassword(emCmdCheckDownloadPsw, QString(), emExecuteBlock, emCommandLevelNormal), 1);
    // Time-out and link lost.
    sim.Command("fault silence 3");
    {
        const CShortAnswerWait silenced;
        EXPECT_EQ(SetPassword(1, {}, QStringLiteral("t")), 3);
    }
    // The silence is lifted before the simulator stops, so that the result 4 below comes from the
    // lost link and not from a left-over time-out.
    sim.Command("fault clear");
    sim.Stop();
    EXPECT_EQ(SetPassword(1, {}, QStringLiteral("t")), 4);
    // Seven attempts to set a password give seven keys: set, wrong old one, upgrade kind set,
    // upgrade kind refused, removed, time-out, link lost. The direct CheckPassword call in between
    // adds no line.
    EXPECT_EQ(Keys(), (QStringList{"W2001", "W2002", "W2001", "W2002", "W2001", "W2003", Lost(g_LoadString(CSetPassWordModel(1).TitleId()))}));
}

TEST_F(PlcFixture, FiveWrongAnswersLockTheKindAndTheSixthIsNotChecked)
{
    ASSERT_EQ(SetPassword(2, {}, QStringLiteral("right")), 1);
    // Each of the five wrong tries must return 5, the plain "wrong password"; an earlier lock
    // would show here, with the number of the try.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(CCommunicater::CheckPassword(emCmdCheckClockPsw, QStringLiteral("wrong"), emExecuteBlock,
                                               emCommandLevelNormal), 5) << i;
    // The right password now is refused as well: the controller did not check it, and says it
    // locks checks out (a result of its own, not a failed command).
    const long sixth = CCommunicater::CheckPassword(emCmdCheckClockPsw, QStringLiteral("right"), emExecuteBlock,
                                                    emCommandLevelNormal);
    EXPECT_EQ(sixth, tavrin::kResBusy);
    // Also from a new connection.
    CCommunicater::Destroy();
    // The simulator process was not restarted, only the connection. The same refusal afterwards
    // shows that the lock is kept in the controller and cannot be shed by connecting again.
    sim.Use();
    EXPECT_EQ(CCommunicater::CheckPassword(emCmdCheckClockPsw, QStringLiteral("right"), emExecuteBlock,
                                           emCommandLevelNormal), sixth);
}

TEST_F(PlcFixture, PasswordDialogKeepsNothingAfterItCloses)
{
    // Kind 3 on a fresh controller has no password yet, so the old one is left empty and accept()
    // succeeds.
    CSetPassWordDlg dlg(3);
    dlg.OldEdit()->setText(QString());
    dlg.NewEdit()->setText(QStringLiteral("abc"));
    dlg.ConfirmEdit()->setText(QStringLiteral("abc"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The fields are wiped when the dialog closes, so a caller cannot read the password from the
    // edit; it has to use TakeNewPassword, which hands the text over once and is empty the second
    // time.
    EXPECT_TRUE(dlg.NewEdit()->text().isEmpty());
    EXPECT_EQ(dlg.TakeNewPassword(), QStringLiteral("abc"));
    EXPECT_TRUE(dlg.TakeNewPassword().isEmpty());
    // The edit stops at the same eight characters that the model enforces for texts that reach it
    // another way.
    EXPECT_EQ(dlg.NewEdit()->maxLength(), 8);
    EXPECT_EQ(dlg.NewEdit()->echoMode(), QLineEdit::Password);
}

// ---- Clock -----------------------------------------------------------------------------------

TEST(PlcClockRules, ChecksInOrderWithTheirFields)
{
    CScopedScriptedPrompt prompt;
    using F = CGCMTimeModel::Field;
    // The checks run from year to second and the first broken one ends them: month 13 with day 40
    // reports the month only. The day has four messages: 30-day months (April 31), February in a
    // leap year (2024-02-30), in a common year (2023-02-29), and 31-day months (January 32).
    const struct {
        std::array<int, 6> v;
        UINT id;
        F focus;
    } cases[] = {
        {{1999, 1, 1, 0, 0, 0}, 63141, F::emYear},   {{2024, 13, 40, 0, 0, 0}, 63142, F::emMonth},
        {{2024, 4, 31, 0, 0, 0}, 63145, F::emDay},   {{2024, 2, 30, 0, 0, 0}, 63143, F::emDay},
        {{2023, 2, 29, 0, 0, 0}, 63144, F::emDay},   {{2024, 1, 32, 0, 0, 0}, 63146, F::emDay},
        {{2024, 1, 1, 24, 0, 0}, 63147, F::emHour},  {{2024, 1, 1, 0, 60, 0}, 63148, F::emMinute},
        {{2024, 1, 1, 0, 0, 60}, 63149, F::emSecond}, {{2024, 2, 29, 23, 59, 59}, 0, F::emYear},
    };
    for (const auto& c : cases) {
        prompt->Clear();
        CGCMTimeModel m;
        m.values = c.v;
        F focus = F::emYear;
        EXPECT_EQ(m.Check(focus), c.id == 0) << c.id;
        // The last row has id 0: 2024-02-29 23:59:59 is valid, so no message may appear.
        EXPECT_EQ(prompt->Ids(), c.id ? std::vector<UINT>{c.id} : std::vector<UINT>{}) << c.id;
        EXPECT_EQ(focus, c.focus) << c.id;
    }
    prompt->Clear();
    CGCMTimeModel m;
    F focus = F::emYear;
    // The texts come in the order year, month, day, hour, minute, second. The empty third one
    // moves the focus to the day and puts the label of that field into the message.
    EXPECT_FALSE(m.TakeTexts({QStringLiteral("2024"), QStringLiteral("1"), QString(), QStringLiteral("0"),
                              QStringLiteral("0"), QStringLiteral("0")}, focus));
    EXPECT_EQ(focus, F::emDay);
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records()[0].id, 63150u);
    EXPECT_EQ(prompt->Records()[0].text, g_FieldMessage(CGCMTimeModel::FieldLabel(F::emDay), g_LoadString(63150)));
    int low = 0, high = 0;
    // 2024 is a leap year, so February has 29 days; 2100 is divisible by 100 but not by 400, so it
    // has 28.
    CGCMTimeModel::Range(F::emDay, 2, 2024, low, high);
    EXPECT_EQ(high, 29);
    CGCMTimeModel::Range(F::emDay, 2, 2100, low, high);
    EXPECT_EQ(high, 28);
}

TEST_F(PlcFixture, ClockSetFromThePcIsReadBackWithinASecond)
{
    // Set only inside the dialog's answer, so the test cannot pass without the dialog having
    // opened.
    bool shown = false;
    CScopedModalRunner runner([&](QDialog& d) {
        auto* dlg = qobject_cast<CSetGCMTimeDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        shown = true;
        // The month spin limits the day spin.
        dlg->Spin(CGCMTimeModel::emDay)->setValue(1);
        dlg->Spin(CGCMTimeModel::emYear)->setValue(2023);
        dlg->Spin(CGCMTimeModel::emMonth)->setValue(2);
        dlg->Spin(CGCMTimeModel::emDay)->stepDown();
        EXPECT_EQ(dlg->Spin(CGCMTimeModel::emDay)->value(), 28);
        // This replaces the trial date by the PC's time; OnSetTime then sends it and closes the
        // dialog if that worked.
        dlg->OnGetCurrentTime();
        dlg->OnSetTime();
        return dlg->result();
    });
    ASSERT_TRUE(frame->Router().Route(32890));
    ASSERT_TRUE(shown);
    tagGCMTime t;
    ASSERT_EQ(CCommunicater::GetGCMClock(&t, emExecuteBlock, emCommandLevelNormal), 1);
    const QDateTime plc(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond));
    // The second may change between setting and reading, in either direction, hence the absolute
    // difference and the tolerance of one.
    EXPECT_LE(std::llabs(plc.secsTo(QDateTime::currentDateTime())), 1);
    EXPECT_EQ(Keys(), QStringList{"W2001"});
}

TEST_F(PlcFixture, ClockRoadsPasswordTimeOutAndLinkLost)
{
    ASSERT_EQ(SetPassword(2, {}, QStringLiteral("clk")), 1);
    // Setting the password above left its own report line, which must not mix with those of the
    // clock.
    ClearReports();
    CGCMTimeModel m;
    m.values = {2030, 6, 1, 12, 0, 0};
    CGCMTimeModel::Field focus;
    {
        // A wrong password: the message 62758, nothing set, the dialog stays.
        CScopedModalRunner runner(TypePassword(QStringLiteral("nope")));
        EXPECT_FALSE(m.OnSet(focus));
        EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62758});
    }
    {
        // The right one is remembered; the next set does not ask.
        CScopedModalRunner runner(TypePassword(QStringLiteral("clk")));
        EXPECT_TRUE(m.OnSet(focus));
        EXPECT_TRUE(g_RememberedPassword(emClockPassword).valid);
        EXPECT_TRUE(m.OnSet(focus));
        // Two sets, one password dialog: the second set took the remembered password.
        EXPECT_EQ(runner.Dialogs().size(), 1);
    }
    tagGCMTime t;
    ASSERT_EQ(CCommunicater::GetGCMClock(&t, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(t.wYear, 2030);
    // Time-out: the clock password check gives its own message.
    (*prompt)->Clear();
    // The password is remembered by now, so no dialog opens; the password check is the exchange
    // that gets no answer, and the user sees 62782.
    sim.Command("fault silence 1");
    {
        const CShortAnswerWait silenced;
        EXPECT_FALSE(m.OnSet(focus));
    }
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62782});
    sim.Command("fault clear");
    // Link lost before the dialog: no dialog, the read is reported.
    sim.Stop();
    ClearReports();
    // No answer is given to this runner; it only records dialogs, to prove that none opened. Route
    // still returns true, because the command was handled although the clock could not be read.
    CScopedModalRunner runner;
    ASSERT_TRUE(frame->Router().Route(32890));
    EXPECT_TRUE(runner.Dialogs().isEmpty());
    EXPECT_EQ(Keys(), QStringList{Lost(g_LoadString(63040))});
}

// ---- Storage card ----------------------------------------------------------------------------

TEST_F(PlcFixture, StorageCardRoads)
{
    // The bits follow from the rows: the system block is 0x02, the program sets 0x01 and 0x04
    // together, the data block adds 0x08 (0x05 | 0x08 = 0x0D), and gvt adds 0x10, which makes 0x1F
    // for all four.
    const struct {
        bool p, s, d, g;
        unsigned char mask;
    } masks[] = {{false, true, false, false, 0x02}, {true, false, false, false, 0x05},
                 {true, false, true, false, 0x0D}, {true, true, true, true, 0x1F}};
    for (const auto& c : masks) {
        CStorageCardModel m;
        m.program = c.p, m.sysBlock = c.s, m.dataBlock = c.d, m.gvt = c.g;
        EXPECT_EQ(m.Mask(), c.mask);
    }
    CStorageCardModel m;
    // With nothing chosen the operation ends at the message 63321, before anything is sent.
    EXPECT_FALSE(m.Run(CStorageCardModel::emClear));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{63321});
    // The same model, with only the program chosen, serves all the steps below.
    m.program = true;
    EXPECT_TRUE(m.Run(CStorageCardModel::emToCard));
    // A running controller: declined, nothing is transferred; agreed, it stops and goes on.
    ASSERT_TRUE(g_DownloadTinyProgram());
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    (*prompt)->Clear();
    (*prompt)->Answer(IDCANCEL);
    EXPECT_FALSE(m.Run(CStorageCardModel::emToPlc));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62590});
    (*prompt)->Answer(IDOK);
    EXPECT_TRUE(m.Run(CStorageCardModel::emToPlc));
    // No card: refused by the controller, the dialog stays.
    sim.Command("card remove");
    EXPECT_FALSE(m.Run(CStorageCardModel::emClear));
    // The controller answered and refused, result 2, which is not the same as a time-out or a lost
    // link; the report shows it as W2002.
    EXPECT_EQ(m.LastResult(), 2);
    sim.Command("fault silence 2");
    {
        const CShortAnswerWait silenced;
        EXPECT_FALSE(m.Run(CStorageCardModel::emClear));
    }
    sim.Command("fault clear");
    sim.Stop();
    EXPECT_FALSE(m.Run(CStorageCardModel::emClear));
    // The card's copy into the PLC said that it stopped the PLC for it.
    EXPECT_EQ(Keys(), (QStringList{"W2001", g_FormatString(64970, {g_LoadString(63319)}), "W2001", "W2002", "W2003", Lost(g_LoadString(63053))}));
}

TEST(PlcCardPassword, ChecksAndTheFixedReportOfTheUploadKind)
{
    CScopedScriptedPrompt prompt;
    // The error center is one shared instance, so lines from earlier tests would spoil the page
    // counts below.
    CErrorCenter::Instance()->ClearAllMessage();
    CSettingCardPswModel::Focus focus;
    EXPECT_FALSE(CSettingCardPswModel(1).OnOK(QStringLiteral("a-b"), QStringLiteral("a-b"), focus));
    EXPECT_EQ(focus, CSettingCardPswModel::emFocusPassword);
    // The space is allowed, so these two texts get past the character check and fail only when
    // they are compared, with the message 62907.
    EXPECT_FALSE(CSettingCardPswModel(1).OnOK(QStringLiteral("a b"), QStringLiteral("a c"), focus));
    EXPECT_EQ(focus, CSettingCardPswModel::emFocusConfirm);
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62533, 62907}));
    EXPECT_TRUE(CSettingCardPswModel(2).OnOK({}, {}, focus));
    EXPECT_EQ(CErrorCenter::Instance()->GetPageCount(emPageComm), 0);
    // Both kinds accept two empty texts, but only kind 9 writes a line to the communication page:
    // the count goes from 0 to 1.
    EXPECT_TRUE(CSettingCardPswModel(9).OnOK({}, {}, focus));
    EXPECT_EQ(CErrorCenter::Instance()->GetPageCount(emPageComm), 1);
}

// ---- Information -----------------------------------------------------------------------------

namespace {
QString Value(const std::vector<tagPropGroup>& groups, const QString& row)
{
    for (const tagPropGroup& g : groups)
        for (const tagPropRow& r : g.rows)
            if (r.name == row)
                return r.value;
    return QStringLiteral("<none>");
}
}

TEST(PlcInfoRules, RowsOfARecordWithoutAModel)
{
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    tagGCMInfo info;
    info.wModelCode = 90;
    // Shown divided by 100, so 312 becomes 3.12; the scan time of 25 below counts tenths of a
    // millisecond and becomes 2.50ms.
    info.wCPUVersion = 312;
    info.wScanTime = 25;
    // For this model only the low byte is shown: 0x0104 gives 4 high-speed outputs. With model
    // code 100 further down the whole value 12 appears, under a different row name.
    info.wAxisCount = 0x0104;
    info.wLeftModule = 4;
    info.wExtModule[0] = 0x8193;
    info.wExtModule[1] = 0x1234;
    // This value is shown as a module in error, unlike 0x1234 before it, which is merely an
    // unknown type.
    info.wExtModule[2] = 0xFFFF;
    info.wCommModule[0] = 0x6A35;
    info.wSysErrCode = 0;
    info.wExeErrCode = 103;
    const tagGCMInfoView v = g_BuildGCMInfoView(info, QString(), nullptr);
    EXPECT_EQ(v.modelName, QStringLiteral("未知"));
    EXPECT_EQ(Value(v.groups, QStringLiteral("版本号")), QStringLiteral("3.12"));
    EXPECT_EQ(Value(v.groups, QStringLiteral("高速输出")), QStringLiteral("4"));
    EXPECT_EQ(Value(v.groups, QStringLiteral("FPGA版本号")), QStringLiteral("<none>"));
    EXPECT_EQ(Value(v.groups, QStringLiteral("当前")), QStringLiteral("2.50ms"));
    EXPECT_EQ(Value(v.groups, QStringLiteral("系统错误描述")), QStringLiteral("无系统错误"));
    EXPECT_EQ(Value(v.groups, QStringLiteral("执行错误描述")), QStringLiteral("未知错误"));
    EXPECT_EQ(Value(v.groups, QStringLiteral("电压")), QStringLiteral("<none>"));
    // The record carries a left module, yet without a model description its type row is left out
    // altogether instead of being shown as unknown.
    EXPECT_EQ(Value(v.groups, QStringLiteral("左扩展模块类型")), QStringLiteral("<none>"));
    // Three expansion words and one communication word make four rows, in that order. ASSERT
    // protects the indexing that follows.
    ASSERT_EQ(v.modules.size(), 4u);
    EXPECT_EQ(v.modules[0], (std::array<QString, 6>{"0", "GPRS", "0", "0", "30", ""}));
    EXPECT_EQ(v.modules[1][1], QStringLiteral("未知模块"));
    EXPECT_EQ(v.modules[2][1], QStringLiteral("模块出错"));
    EXPECT_EQ(v.modules[3][1], QStringLiteral("未知模块"));
    info.wModelCode = 100;
    info.wAxisCount = 12;
    EXPECT_EQ(Value(g_BuildGCMInfoView(info, QString(), nullptr).groups, QStringLiteral("总线输出轴数")), QStringLiteral("12"));
}

TEST_F(PlcFixture, PlcInformationOfTheConnectedModelWithItsFaultText)
{
    // The fault is raised first, so that the record read below carries system error 10 and its
    // description can be checked.
    sim.Command("error 10");
    tagGCMInfoView view;
    bool shown = false;
    CScopedModalRunner runner([&](QDialog& d) {
        if (auto* dlg = qobject_cast<CGCMInfoDlg*>(&d)) {
            shown = true;
            EXPECT_GE(dlg->Properties()->topLevelItemCount(), 7);
        }
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(frame->Router().Route(32889));
    EXPECT_TRUE(shown);
    tagGCMInfo info;
    ASSERT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
    // The view is built again from a record read directly, which lets the values be compared
    // without searching the tree of the dialog.
    view = g_BuildGCMInfoView(info);
    EXPECT_EQ(view.modelName, QStringLiteral("NX20"));
    EXPECT_EQ(Value(view.groups, QStringLiteral("系统错误编号")), QStringLiteral("10"));
    const QString text = Value(view.groups, QStringLiteral("系统错误描述"));
    // The exact text is left open; it must be neither the fallback for an unknown code nor empty.
    EXPECT_NE(text, QStringLiteral("未知错误"));
    EXPECT_FALSE(text.isEmpty());
    // Link lost: no dialog, one report line.
    sim.Stop();
    ClearReports();
    // The runner above is still active for the second route, so the flag has to be reset to show
    // that no dialog opened this time.
    shown = false;
    ASSERT_TRUE(frame->Router().Route(32889));
    EXPECT_FALSE(shown);
    EXPECT_EQ(Keys(), QStringList{Lost(g_LoadString(63040))});
}

TEST_F(PlcFixture, InverterInformationFromTheRecordTheSimulatorWasGiven)
{
    sim.Command("inverter fault 23");
    tagMDIInfo info;
    ASSERT_EQ(CCommunicater::GetMDIInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
    const std::vector<tagPropGroup> groups = g_BuildMDIInfoView(info, nullptr);
    // The state rows are taken from groups[2] below, so the number of groups is asserted first.
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(Value(groups, QStringLiteral("MDI软件版本号")), QStringLiteral("210"));
    EXPECT_EQ(Value(groups, QStringLiteral("MDI第一次异常类型")), QStringLiteral("23"));
    EXPECT_EQ(Value(groups, QStringLiteral("MDI第二次异常类型")), QStringLiteral("17"));
    QStringList states;
    for (const tagPropRow& r : groups[2].rows)
        states << r.value;
    // The fault stopped the inverter: 0x4008.
    EXPECT_EQ(states, (QStringList{"停止", "正转", "变频器故障"}));
    tagMDIInfo zero;
    QStringList idle;
    const std::vector<tagPropGroup> zeroGroups = g_BuildMDIInfoView(zero, nullptr);
    for (const tagPropRow& r : zeroGroups[2].rows)
        idle << r.value;
    // An all-zero record gives two rows and not three: the fault row exists only while there is a
    // fault, and the direction reads reverse where the record above read forward.
    EXPECT_EQ(idle, (QStringList{"停止", "反转"}));
    // Detached: the controller refuses, no dialog.
    sim.Command("inverter off");
    CScopedModalRunner runner;
    ClearReports();
    ASSERT_TRUE(frame->Router().Route(33118));
    EXPECT_TRUE(runner.Dialogs().isEmpty());
    // The controller is still connected and refuses the read, so the key is W2002 and not the text
    // for a lost link.
    EXPECT_EQ(Keys(), QStringList{"W2002"});
}

// ---- Faults ----------------------------------------------------------------------------------

TEST_F(PlcFixture, FaultRaisedInTheSimulatorShowsWithItsTextAndGoesWhenCleared)
{
    // Two faults of different sorts: 103 is a program error with step 42, 7 has no step. They keep
    // this order in the rows.
    sim.Command("error 103 42");
    sim.Command("error 7");
    {
        CPlcErrorHistoryDlg history;
        CFlexGridModel& g = history.Grid()->Grid();
        // Row 0 of the grid is the header, so the two faults are in rows 1 and 2.
        ASSERT_EQ(history.Faults().DataRows(), 2);
        EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("1"));
        EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("103"));
        EXPECT_EQ(g.TextMatrix(1, 3), QStringLiteral("步42"));
        EXPECT_EQ(g.TextMatrix(1, 4), QStringLiteral("除数为零"));
        EXPECT_EQ(g.TextMatrix(1, 5), QStringLiteral("程序错误"));
        EXPECT_EQ(history.Faults().StepOfRow(1), 42);
        // A fault without a step gives -1, so a caller that jumps to the step must test for it; 0
        // is not used as the mark.
        EXPECT_EQ(history.Faults().StepOfRow(2), -1);
        EXPECT_EQ(g.TextMatrix(1, 1).size(), 19);  // 2024-03-07 08:05:03
        // Moving the current row is enough to change the detail text; no click is needed.
        g.SetRow(2);
        EXPECT_TRUE(history.DetailShown().contains(QStringLiteral("电池")));
        // Clearing leaves the rows until the refresh.
        history.ClearHistory();
        EXPECT_EQ(history.Faults().DataRows(), 2);
        history.Refresh();
        EXPECT_EQ(history.Faults().DataRows(), 0);
    }
    // The current faults come from the worker's first read.
    CPlcErrorDlg current;
    ASSERT_TRUE(testutil::WaitFor([&] { return current.Faults().DataRows() == 2; }, 30000));
    // The controller is cleared before the display, since a later read of faults still present
    // would fill the rows again.
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdClearPlcError, 0, emExecuteBlock, emCommandLevelNormal), 1);
    current.ClearDisplay();
    EXPECT_EQ(current.Faults().DataRows(), 0);
    current.reject();
    EXPECT_EQ(current.result(), QDialog::Rejected);
}

TEST(PlcFaultRules, MergeKeepsUpdatesAppendsAndRenumbers)
{
    CFlexGridModel grid;
    CPlcFaultGrid f(grid);
    f.Setup();
    // With bTimeOnly set the time is shown without a date, as "08:05:01"; the other fields of the
    // record keep their defaults.
    auto rec = [](std::uint16_t code, int second) {
        tagErrorInfo e;
        e.wCode = code;
        e.bTimeOnly = 1;
        e.wHour = 8, e.wMinute = 5, e.wSecond = static_cast<std::uint16_t>(second);
        return e;
    };
    // The record with code 0 is no fault and is dropped, so four records give three rows.
    f.MergeCurrent({rec(5, 1), rec(0, 0), rec(6, 2), rec(7, 3)});
    ASSERT_EQ(f.DataRows(), 3);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("08:05:01"));
    // Code 5 is missing from the new list and loses its row. Codes 6 and 7 keep their places
    // although 7 now comes first in the list, and the two records for 6 share one row.
    f.MergeCurrent({rec(7, 9), rec(6, 4), rec(6, 5)});
    ASSERT_EQ(f.DataRows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("6"));
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("08:05:05"));  // the second record wins
    // Code 7 was number 3 and is now number 2: the first column is numbered again after a row has
    // gone.
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("2"));
    // An empty list means no fault is left, so every row goes; it is not taken as "nothing new".
    f.MergeCurrent({});
    EXPECT_EQ(f.DataRows(), 0);
    // Row 0 is the header and carries no fault, so asking for its code gives an empty text.
    EXPECT_TRUE(f.CodeOfRow(0).isEmpty());
}

// ---- Pictures --------------------------------------------------------------------------------

namespace {
struct PlcScreenshot : PlcFixture, ::testing::WithParamInterface<int> {
    // The folder is checked before anything else, so a skipped run starts neither the application
    // nor the simulator.
    void SetUp() override
    {
        QString why;
        folder = frametest::PictureFolder(GetParam(), why);
        if (folder.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // The base of PlcFixture is called directly, because here the language has to be stored
        // before StartApp and the simulator is started by hand as an NX40.
        FrameFixture::SetUp();
        CRegistry::SetDword(CRegistry::SettingsKey(), "Language", DWORD(GetParam()));
        ASSERT_NO_FATAL_FAILURE(StartApp());
        ASSERT_TRUE(sim.Start({QStringLiteral("--model"), QStringLiteral("NX40")}));
    }
    void Save(QWidget& w, const QString& name)
    {
        const QString suffix = GetParam() == 2052 ? QString() : QStringLiteral("-en");
        frametest::SavePicture(w, folder, name + suffix + QStringLiteral(".png"));
    }
    QString folder;
};
}

TEST_P(PlcScreenshot, InformationFaultsAndClock)
{
    sim.Command("error 103 42");
    sim.Command("error 7");
    tagGCMInfo info;
    ASSERT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
    // Changed only in the local copy of the record, to give the module table a row to show in the
    // picture.
    info.wExtModule[0] = 0x8193;
    CGCMInfoDlg infoDlg(g_BuildGCMInfoView(info));
    Save(infoDlg, QStringLiteral("plc-info"));
    CPlcErrorHistoryDlg history;
    Save(history, QStringLiteral("fault-history"));
    tagGCMTime t;
    ASSERT_EQ(CCommunicater::GetGCMClock(&t, emExecuteBlock, emCommandLevelNormal), 1);
    CSetGCMTimeDlg clock(t);
    Save(clock, QStringLiteral("clock"));
    tagMDIInfo mdi;
    ASSERT_EQ(CCommunicater::GetMDIInfo(&mdi, emExecuteBlock, emCommandLevelNormal), 1);
    CMDIInfoDlg inverter(g_BuildMDIInfoView(mdi));
    Save(inverter, QStringLiteral("inverter-info"));
    // Like the other dialogs here, this one is built and drawn but never accepted, so no password
    // is sent.
    CSetPassWordDlg pwd(0);
    Save(pwd, QStringLiteral("plc-password"));
    CStorageCardDlg card;
    Save(card, QStringLiteral("storage-card"));
}

INSTANTIATE_TEST_SUITE_P(Languages, PlcScreenshot, ::testing::Values(2052, 1033));

// ---- Firmware and FPGA -----------------------------------------------------------------------

namespace {
QString WriteUpdate(const QTemporaryDir& dir, const QString& name, std::uint8_t type, std::uint16_t version, bool damage = false)
{
    // The version occupies the first two bytes, low byte first: 412 is 0x019C, stored as 0x9C,
    // 0x01 and shown as 4.12. The rest is filler.
    QByteArray payload(2000, '\x5A');
    payload[0] = static_cast<char>(version & 0xFF);
    payload[1] = static_cast<char>(version >> 8);
    QByteArray file = tavrin::MakeUpdateFile(type, 1, payload);
    // Byte 50 falls in the filler, past the version. The file keeps its length, type and version,
    // and only the checksum fails.
    if (damage)
        file[50] = 0;
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(file);
    // The local QFile closes when the function returns, so the data is written out before a caller
    // opens the path.
    return path;
}

// All the waits of the update become zero, so a transfer runs without pauses. A test that needs
// one of them sets it after this call.
void NoWaits(tagUpdateWaits& w) { w = {0, 0, 0, 0, 0, 0}; }
}

// The file information box: a valid package with what it brings, any other file with the reason
// it cannot be used.
TEST(FirmwareFileInfo, APackageIsDescribedAndAnUnusableFileSaysWhy)
{
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    QTemporaryDir dir;
    const QString good = WriteUpdate(dir, "fw412.bin", 1, 412);
    QFile cut(dir.filePath("cut.bin"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The length field still says 2000 while the file ends after 1000 bytes. Eight of them are not
    // payload, which leaves the 992 named in the message.
    cut.write(tavrin::MakeUpdateFile(1, 1, QByteArray(2000, '\x5A')).left(1000));
    cut.close();
    const struct {
        QString path;
        QStringList has;
    } cases[] = {
        {good, {"文件：fw412.bin", "类型：固件升级包，子类型 1", "版本：4.12", "长度：2000 字节", "，正确"}},
        {WriteUpdate(dir, "bad.bin", 1, 412, true), {"版本：4.12", "文件校验错误：校验和"}},
        {WriteUpdate(dir, "f.bit", 2, 412), {"不是固件升级包（文件类型 2）"}},
        {cut.fileName(), {"长度字段为 2000 字节，文件中有 992 字节"}},
        {dir.filePath("none.bin"), {"打开失败"}},
    };
    for (const auto& c : cases) {
        // Only parts of the text are compared, so other lines may be added to the description
        // without touching the table.
        const QString text = g_DescribeFirmwareFile(c.path);
        for (const QString& part : c.has)
            EXPECT_TRUE(text.contains(part)) << text.toStdString() << " lacks " << part.toStdString();
    }
    // A blank path means that no file was chosen yet, so the text stays empty instead of reporting
    // a failure to open.
    EXPECT_TRUE(g_DescribeFirmwareFile(QStringLiteral("  ")).isEmpty());
}

TEST_F(PlcFixture, FirmwareUpgradeRoads)
{
    QTemporaryDir dir;
    CFirmwareDlg dlg;
    NoWaits(dlg.Model().waits);
    dlg.Model().waits.reread = 10;
    EXPECT_EQ(dlg.Model().Code().size(), 4);
    // Three attempts show the order of the checks: no file gives 63413, a file without the
    // controller's information read gives 63410, and a wrong code after both gives 62775.
    dlg.OnUpgrade();
    dlg.PathEdit()->setText(WriteUpdate(dir, "fw.bin", 1, 412));
    dlg.OnUpgrade();
    dlg.OnReadInfo();
    EXPECT_EQ(dlg.Model().modelText, QStringLiteral("NX20"));
    // One of the two texts always differs from the generated code, so the entry is wrong whatever
    // the code is.
    dlg.CodeEdit()->setText(dlg.Model().Code() == "0000" ? "1111" : "0000");
    dlg.OnUpgrade();
    EXPECT_EQ((*prompt)->Ids(), (std::vector<UINT>{63413, 63410, 62775}));
    dlg.CodeEdit()->setText(dlg.Model().Code());

    // A damaged file, an FPGA file and one beyond the transfer limit: refused before anything is sent.
    (*prompt)->Clear();
    for (const QString& path : {WriteUpdate(dir, "bad.bin", 1, 412, true), WriteUpdate(dir, "f.bin", 2, 412)}) {
        dlg.PathEdit()->setText(path);
        dlg.OnUpgrade();
    }
    QFile big(dir.filePath("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(17 * 1024 * 1024));
    big.close();
    dlg.PathEdit()->setText(big.fileName());
    dlg.OnUpgrade();
    // One message for each file, three in all. The records are compared by text because this
    // message comes from a dialog text and not from a string id.
    ASSERT_EQ((*prompt)->Records().size(), 3u);
    for (const auto& r : (*prompt)->Records())
        EXPECT_EQ(r.text, g_DialogText(QStringLiteral("文件校验错误，请检查！")));
    EXPECT_TRUE(Keys().isEmpty());

    // The upgrade password set in the dialog is remembered: the upgrade does not ask for it.
    {
        CScopedModalRunner runner([](QDialog& d) {
            auto* pwd = qobject_cast<CSetPassWordDlg*>(&d);
            pwd->NewEdit()->setText(QStringLiteral("up8"));
            pwd->ConfirmEdit()->setText(QStringLiteral("up8"));
            pwd->accept();
            return pwd->result();
        });
        dlg.OnSetPassword();
    }
    CCommunicater::Destroy();  // a new connection: the controller asks for the password again
    sim.Use();
    // A running controller that the user will not stop: nothing is transferred.
    ASSERT_TRUE(g_DownloadTinyProgram());
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    dlg.PathEdit()->setText(WriteUpdate(dir, "good.bin", 1, 412));
    (*prompt)->Clear();
    (*prompt)->Answer(IDCANCEL);
    // Lives to the end of the test, over both upgrades and the clearing; the check that it saw no
    // dialog proves that the remembered password was used.
    CScopedModalRunner noPrompt;
    dlg.OnUpgrade();
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62590});
    EXPECT_FALSE(dlg.Transferring());
    // Agreed: stopped, checked, transferred; the new version is read back.
    (*prompt)->Clear();
    (*prompt)->Answer(IDOK);
    dlg.OnUpgrade();
    // OnUpgrade returns while the transfer goes on. Without this check the wait below would end at
    // once if nothing had started.
    ASSERT_TRUE(dlg.Transferring());
    dlg.reject();  // cannot close while the transfer runs
    // The wait processes the transfer up to 20 seconds; only then are the progress, the version
    // read back and the messages final.
    EXPECT_TRUE(testutil::WaitFor([&] { return !dlg.Transferring(); }, 20000));
    EXPECT_EQ(dlg.Progress()->value(), 100);
    EXPECT_EQ(dlg.Model().versionText, QStringLiteral("4.12"));
    EXPECT_EQ(dlg.StatusText(), g_LoadString(63392));
    // The upgrade stopped the controller: when it has ended RUN is offered (No, the default).
    EXPECT_EQ((*prompt)->Ids(), (std::vector<UINT>{62590, 63392, 65464}));
    EXPECT_TRUE(noPrompt.Dialogs().isEmpty());
    // Clearing uses the remembered password too.
    ClearReports();
    dlg.OnClearPassword();
    EXPECT_EQ(Keys(), QStringList{"W2001"});
    // A check with an empty password succeeds, so the upgrade password is gone from the controller
    // and not just from memory.
    EXPECT_EQ(CCommunicater::CheckPassword(emCmdCheckUpgradePsw, QString(), emExecuteBlock, emCommandLevelNormal), 1);
}

TEST_F(PlcFixture, FpgaDownloadAndTheProtocolGuard)
{
    QTemporaryDir dir;
    CFPGADlg dlg;
    NoWaits(dlg.Model().waits);
    // Type 2 marks the package as FPGA; its version 130 is what the controller must report once
    // the download is done.
    dlg.PathEdit()->setText(WriteUpdate(dir, "f.bit", 2, 130));
    dlg.CodeEdit()->setText(dlg.Model().Code());
    dlg.OnDownload();
    ASSERT_TRUE(testutil::WaitFor([&] { return !dlg.Transferring(); }, 20000));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{63392});
    tagGCMInfo info;
    ASSERT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
    // Read from the controller again, so it shows what arrived there and not what the dialog
    // displays.
    EXPECT_EQ(info.wFPGAVersion, 130);
    // Link lost: the state read before the transfer is reported, nothing starts.
    sim.Stop();
    (*prompt)->Clear();
    ClearReports();
    // The path and the code are still in the dialog, so the lost link is the one thing that stops
    // this second download.
    dlg.OnDownload();
    EXPECT_FALSE(dlg.Transferring());
    EXPECT_TRUE((*prompt)->Records().empty());
    EXPECT_EQ(Keys(), QStringList{Lost(g_LoadString(63053))});
    // A total of 0 has no percentage and gives -1 instead of a division by zero; 5 of 10 gives 50.
    EXPECT_EQ(g_UpdateProgress(5, 0), -1);
    EXPECT_EQ(g_UpdateProgress(5, 10), 50);

    const EnumProtocalType modbus = emProtocalModbus, port = emProtocalProgramPort;
    CCommunicater::SetProtocal(&modbus);
    (*prompt)->Clear();
    CScopedModalRunner runner;
    // Both commands are handled, hence true, but each ends at the message 63403 without building
    // its dialog.
    ASSERT_TRUE(frame->Router().Route(33132));
    ASSERT_TRUE(frame->Router().Route(33133));
    CCommunicater::SetProtocal(&port);
    EXPECT_EQ((*prompt)->Ids(), (std::vector<UINT>{63403, 63403}));
    EXPECT_TRUE(runner.Dialogs().isEmpty());
}

// ---- Reading data registers ------------------------------------------------------------------

TEST(DataRegRules, RangeChecksBeforeAnythingIsReadAndTheNumberForms)
{
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    CScopedScriptedPrompt prompt;
    CReadDataRegModel m;
    m.SetRange(0, 3999);
    using F = CReadDataRegModel::Focus;
    // D100 to D600 would be 501 registers, too many for one read, and a last number below the
    // first gets the same message. D3990 to D4000 is short enough, but its end is beyond 3999, so
    // the focus goes to the last number.
    const struct {
        const char* first;
        const char* last;
        UINT id;
        F focus;
    } cases[] = {
        {"100", "600", 63129, F::emFocusFirst}, {"100", "99", 63129, F::emFocusFirst},
        {"-1", "10", 63130, F::emFocusFirst},   {"3990", "4000", 63131, F::emFocusLast},
    };
    for (const auto& c : cases) {
        prompt->Clear();
        F focus = F::emFocusNone;
        EXPECT_FALSE(m.Read(QString::fromLatin1(c.first), QString::fromLatin1(c.last), focus)) << c.first;
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{c.id}) << c.first << "-" << c.last;
        EXPECT_EQ(focus, c.focus) << c.first;
        // Nothing was read, so there is nothing that could be written back.
        EXPECT_FALSE(m.CanWrite());
    }
    // In the order of the forms: signed, unsigned, binary, octal, hexadecimal. The array must have
    // as many entries as emFormCount, because the loop below indexes it up to there.
    const QString forms[] = {"-1", "65535", "2#1111111111111111", "8#177777", "16#ffff"};
    for (int f = 0; f < CReadDataRegModel::emFormCount; ++f)
        EXPECT_EQ(CReadDataRegModel::FormatValue(0xFFFF, f), forms[f]);
    // Binary values are not padded to 16 digits.
    EXPECT_EQ(CReadDataRegModel::FormatValue(5, CReadDataRegModel::emBinary), QStringLiteral("2#101"));
    EXPECT_EQ(CReadDataRegModel::FormNames().size(), 5);
}

// A merge of D10-D19 over a data block: every line that sets one of them becomes a comment and
// the values it sets outside the range stay, as lines of their own; other lines stay as typed.
TEST(DataRegRules, AMergedRangeTakesItsRegistersOutOfTheDataBlock)
{
    CReadDataRegModel m;
    // D7999 is the last register, which is why the line "D9000 1" in the table is no valid D line
    // and stays as typed.
    m.SetRange(0, 7999);
    // Traced for "across the start": D8 with four values covers D8 to D11, so D10 and D11 are
    // taken and the values 1 and 2 come back as a new D8 line. A real fills two registers: in "D6
    // 1.5, 2.5, 9" the reals hold D6 to D9 and the 9 is D10.
    const struct {
        const char* name;
        const char* text;
        const char* result;
        QList<int> taken;
    } cases[] = {
        {"outside", "D0 1, 2\nD20 5 // after", "D0 1, 2\nD20 5 // after", {}},
        {"inside", "D12 7, 8", "//D12 7, 8", {12, 13}},
        {"across the start", "D8 1, 2, 3, 4 // bag", "//D8 1, 2, 3, 4 // bag\nD8\t\t1, 2", {10, 11}},
        {"around the range", "D9 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12", "//D9 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12\nD9\t\t1\nD20\t\t12",
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"number forms kept", "D18 16#ff, 2#101, 3", "//D18 16#ff, 2#101, 3\nD20\t\t3", {18, 19}},
        {"reals whole outside", "D6 1.5, 2.5, 9", "//D6 1.5, 2.5, 9\nD6\t\t1.5, 2.5", {10}},
        // 1.5 is 0x3FC00000: the half at D20 keeps its word.
        {"a real across the end", "D19 1.5", "//D19 1.5\nD20\t\t16320", {19}},
        {"line endings kept", "D10 1\r\nD30 2\r\n", "//D10 1\r\nD30 2\r\n", {10}},
        {"no D line", "// D10 1\nR10 4\nD10=120 ;bag\n\nD9000 1", "// D10 1\nR10 4\nD10=120 ;bag\n\nD9000 1", {}},
    };
    for (const auto& c : cases) {
        QList<int> taken;
        // The two tens are the first register and the count, that is D10 to D19; taken receives
        // the registers of the range that the text had set.
        EXPECT_EQ(m.TakeOutRange(QString::fromUtf8(c.text), 10, 10, taken), QString::fromUtf8(c.result)) << c.name;
        EXPECT_EQ(taken, c.taken) << c.name;
    }
    // Neighbouring numbers are joined from two upwards, as D7~D8, and a single one such as D5
    // stands alone.
    EXPECT_EQ(CReadDataRegModel::RangeText({0, 1, 2, 5, 7, 8}), QStringLiteral("D0~D2, D5, D7~D8"));
}
