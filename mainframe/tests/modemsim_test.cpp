// Dialling through the main window and the communication library against nxsim's modem on its
// pseudo-terminal, started as a process: what the modem is told, what the user sees, and the
// controller reached through the call.
#include "extlib/tavrin/communicater.h"
#include "frametestutil.h"
#include "mainframe/mainfrm_modem.h"
#include "mainframe/modemdlgs.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/modalrunner.h"
#include "sim/tests/nxsimprocess.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace frametest;

namespace {
// Starts nxsim with a modem on a pseudo-terminal and makes that terminal serial port 7 of the
// communication library, so commands routed through the main window end at a simulated modem. A
// test calls Start, usually Dial, then waits for the progress dialog and compares ModemLog with
// the expected commands. Reading the log empties it, so each check covers only what was sent since
// the previous one.
struct ModemSim : FrameFixture {
    CNxSimProcess sim;

    void Start()
    {
        StartApp();
        const QStringList lines = sim.Start({"--model", "NX20", "--pty", "--modem"}, 1);
        ASSERT_EQ(lines.size(), 1);
        tagSerialInfo si;
        si.nPort = 7;
        // The port number must equal si.nPort, which selects this name. section(u' ', 2) takes
        // everything from the third space-separated field of nxsim's line to its end.
        CCommunicater::SetSerialDeviceName(7, lines[0].section(u' ', 2));
        CCommunicater::SetInterface(emInterfaceSerial);
        CCommunicater::SetCommunicatCPPCfg(&si, frame->GetSafeHwnd());
        CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
    }
    void TearDown() override
    {
        CCommunicater::Destroy();  // the next test starts with no call and no port
        FrameFixture::TearDown();
        CCommunicater::Destroy();
        // Killed last, so the far end of the line still exists while the frame and the library
        // shut down.
        sim.Kill();
    }
    void Dial(const QString& typed)
    {
        // The runner must exist before the command is routed, since it stands in for the user once
        // the dialog opens. Any dialog other than CDialDlg makes the reference cast throw, which
        // fails the test.
        CScopedModalRunner runner([&typed](QDialog& d) {
            auto& dial = dynamic_cast<CDialDlg&>(d);
            dial.NumberEdit()->setText(typed);
            dial.accept();
            return dial.result();
        });
        ASSERT_TRUE(frame->Router().Route(ID_MODEM_DIAL));
    }
    CDialProcessDlg& Progress() { return *frame->GetDialProcessDlg(); }
    bool WaitCaption(const QString& caption)
    {
        return testutil::WaitFor([&] { return Progress().windowTitle() == caption; }, 20000);
    }
    // nxsim's answer to an operator's command, without the command's words.
    QString Ask(const QByteArray& command)
    {
        EXPECT_TRUE(sim.CommandAndWait(command));
        const QStringList out = sim.Output();
        const QString word = QString::fromLatin1(command);
        // Searched from the newest line back, so an older answer to the same command is not
        // returned. "modem log ATE0|ATL0" gives "ATE0|ATL0": the command has 9 characters and the
        // blank is the tenth.
        for (auto it = out.crbegin(); it != out.crend(); ++it)
            if (*it == word || it->startsWith(word + u' '))
                return it->mid(command.size() + 1);  // lines come trimmed: an empty answer is the word alone
        return QStringLiteral("(no answer)");
    }
    // The commands the modem received since the last look.
    QString ModemLog() { return Ask("modem log"); }
    QString Pane() { return frame->GetStatusPane(ID_INDICATOR_MODEM)->text(); }
};
}  // namespace

TEST_F(ModemSim, TrimmedNumberConnectsAndTheControllerAnswersUntilTheCarrierDrops)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Dial(QStringLiteral("  8001 "));
    ASSERT_TRUE(WaitCaption(QStringLiteral("Modem连接成功"))) << Progress().Line1().toStdString();
    // The log joins the commands with "|" in the order received: two setup commands, then the dial
    // with the blanks around the number gone.
    EXPECT_EQ(ModemLog(), QStringLiteral("ATE0|ATL0|ATD8001"));
    EXPECT_EQ(CModemDialer::StoredNumber(), QStringLiteral("8001"));
    EXPECT_EQ(Pane(), QStringLiteral("MODEM已连接"));
    EXPECT_TRUE(frame->GetModem()->IsWatching());

    // The controller's protocol runs through the call.
    tagGCMInfo info;
    EXPECT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_NE(info.wModelCode, 0);
    // 0 means connected here, while GetGCMInfo above reports success with 1. After the carrier
    // drops, the same call must give something other than 0.
    EXPECT_EQ(CCommunicater::ATIsConnected(emExecuteBlock, emCommandLevelNormal), 0);
    // 1 is a refusal here, as for the malformed commands in the last test. During a call the modem
    // passes bytes on to the far end instead of obeying them.
    EXPECT_EQ(CCommunicater::ATCmdSend(QStringLiteral("ATL0"), emExecuteBlock, emCommandLevelNormal), 1)
        << "no command reaches the controller as data";

    // Dial while up: told, nothing sent.
    (*prompt)->Clear();
    ASSERT_TRUE(frame->Router().Route(ID_MODEM_DIAL));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{62847});
    EXPECT_EQ(ModemLog(), QString());

    // The carrier is lost: the watch finds it, once.
    ASSERT_TRUE(sim.CommandAndWait("modem drop"));
    // The timer handler is called directly, so its effects can be checked at once without waiting
    // for a tick.
    frame->GetModem()->Dialer().OnWatchTimer();
    EXPECT_FALSE(frame->GetModem()->IsWatching());
    EXPECT_EQ(Pane(), QString());
    EXPECT_EQ(Progress().Line1(), QStringLiteral("MODEM连接已经断开..."));
    EXPECT_NE(CCommunicater::ATIsConnected(emExecuteBlock, emCommandLevelNormal), 0);

    // Hang-up while down: told, nothing sent.
    (*prompt)->Clear();
    ASSERT_TRUE(frame->Router().Route(ID_MODEM_HANGUP));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{63073});
    EXPECT_EQ(ModemLog(), QString());
}

TEST_F(ModemSim, RefusedSetupCommandStopsTheSequence)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Neither expected log contains ATD: a refused setup command must also prevent the dialling.
    // The second case shows that ATE0 went through before ATL0 failed.
    const struct {
        const char* refuse;
        const char* sent;
    } cases[] = {{"ATE0", "ATE0"}, {"ATL0", "ATE0|ATL0"}};
    for (const auto& c : cases) {
        // Two commands in one text. The accept comes first so that the refusal of the previous
        // round does not stop this one at ATE0.
        ASSERT_TRUE(sim.CommandAndWait(QByteArray("modem accept\nmodem refuse ") + c.refuse));
        Dial(QStringLiteral("8001"));
        EXPECT_EQ(ModemLog(), QString::fromLatin1(c.sent)) << c.refuse;
        EXPECT_EQ(Progress().Line1(), QStringLiteral("执行 %1 失败...").arg(QString::fromLatin1(c.refuse)));
        EXPECT_EQ(Progress().CancelButton()->text(), QStringLiteral("关闭"));
        EXPECT_FALSE(Progress().OkButton()->isEnabled());
        Progress().CancelButton()->click();
    }
}

TEST_F(ModemSim, NoDialToneThenRedialWithoutSetupCommands)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(sim.CommandAndWait("modem no-dialtone"));
    Dial(QStringLiteral("8001"));
    // The failure is recognised by its reason line, "no dial tone", not by the caption that the
    // successful calls wait for.
    ASSERT_TRUE(testutil::WaitFor([&] { return Progress().Line2() == QStringLiteral("原因：无拨号音"); }, 20000));
    EXPECT_EQ(Progress().OkButton()->text(), QStringLiteral("重拨"));
    // This read also clears the first attempt from the log, so the check after the redial sees
    // ATD8001 alone.
    EXPECT_EQ(ModemLog(), QStringLiteral("ATE0|ATL0|ATD8001"));

    ASSERT_TRUE(sim.CommandAndWait("modem dialtone"));
    Progress().OkButton()->click();
    ASSERT_TRUE(WaitCaption(QStringLiteral("Modem连接成功")));
    EXPECT_EQ(ModemLog(), QStringLiteral("ATD8001"));
}

TEST_F(ModemSim, HangUpEscapesAndPutsTheModemOnHook)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Dial(QStringLiteral("8001"));
    ASSERT_TRUE(WaitCaption(QStringLiteral("Modem连接成功")));
    // The answer is dropped on purpose: reading removes the dial commands, leaving only the
    // hang-up for the check below.
    ModemLog();
    ASSERT_TRUE(frame->Router().Route(ID_MODEM_HANGUP));
    ASSERT_TRUE(WaitCaption(QStringLiteral("Modem断开成功")));
    // The escape has to come first. Without it the modem would still be in data mode and would
    // send ATH0 to the controller as data.
    EXPECT_EQ(ModemLog(), QStringLiteral("+++|ATH0"));
    EXPECT_TRUE(Ask("modem state").startsWith(QStringLiteral("command ")));
    EXPECT_EQ(Pane(), QString());
    EXPECT_FALSE(frame->GetModem()->IsWatching());
    EXPECT_NE(CCommunicater::ATIsConnected(emExecuteBlock, emCommandLevelNormal), 0);
}

TEST_F(ModemSim, InitialiseStoresTheModemSettings)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(frame->Router().Route(ID_MODEM_INIT));
    // The order matters: AT&F restores the factory settings and would undo S0 if it came later,
    // and AT&W saves only what is set before it.
    EXPECT_EQ(ModemLog(), QStringLiteral("AT&F|ATS0=1|AT&W"));
    // Echo is still 1 because this sequence has no ATE0. The two S0 values show that the setting
    // is both active and saved.
    EXPECT_EQ(Ask("modem state"), QStringLiteral("command echo 1 s0 1 saved-s0 1"));
}

TEST(ModemLibrary, UnsafeCommandsAndNumbersAreNotSent)
{
    // Nothing reaches a port: these are refused before the line is touched.
    EXPECT_EQ(CCommunicater::ATCmdSend(QStringLiteral("ATE0\rATD123"), emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(CCommunicater::ATCmdSend(QStringLiteral("XYZ"), emExecuteBlock, emCommandLevelNormal), 1);
    // In a dial string ";" returns the modem to command mode, so the H after it would act as a
    // hang-up. ATDial reports a refused number as -4, an empty one included.
    EXPECT_EQ(CCommunicater::ATDial(QStringLiteral("123;H"), 0, emExecuteBlock, emCommandLevelNormal), -4);
    EXPECT_EQ(CCommunicater::ATDial(QString(), 0, emExecuteBlock, emCommandLevelNormal), -4);
    CCommunicater::Destroy();
}
