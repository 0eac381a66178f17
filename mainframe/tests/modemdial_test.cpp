// The modem dialling sequence without windows: a scripted modem link and a recording host.
#include "mainframe/modemdial.h"
#include "platform/core/prompt.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"

#include <deque>
#include <gtest/gtest.h>

namespace {
// Plays the modem for the dialer. Each call is written to log in order, and CmdSend logs before it
// answers, so a refused command is still the last entry. A command listed in refuse gets 1, any
// other gets 0 for accepted.
class CScriptedModem : public IModemLink {
public:
    long IsConnected() override { return connected; }
    long CmdSend(const QString& command) override
    {
        log << command;
        return refuse.contains(command) ? 1 : 0;
    }
    void Dial(const QString& number) override { log << QStringLiteral("DIAL ") + number; }
    void HangUp() override { log << QStringLiteral("HANGUP"); }
    // Zero means the call is up and anything else that it is not, so the default 1 lets a dial go
    // ahead. The watch test uses -2 for a lost call and -1 for a failed port.
    long connected = 1;
    QStringList refuse;
    QStringList log;
};

// Stands in for the window around the dialer: it keeps the last pane, timer and delay it was given
// and acts on none of them.
class CRecordingHost : public IModemDialHost {
public:
    std::optional<QString> AskNumber(const QString& stored) override
    {
        asked << stored;
        return answer;
    }
    void SetModemPane(bool up) override { pane = up; }
    void SetWatchTimer(bool on) override { timer = on; }
    void HideProgressLater(int ms) override { hideAfter = ms; }
    void ProgressChanged() override { ++changes; }
    // An empty value plays Cancel in the number question. That is the default, so a test that
    // wants OnDial to reach the modem sets a number first.
    std::optional<QString> answer;
    QStringList asked;
    bool pane = false;
    bool timer = false;
    int hideAfter = 0;
    int changes = 0;
};

class ModemDial : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        // The tests compare Chinese texts literally, so the language is fixed here and not left to
        // whatever ran before.
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        // The store is shared by the whole process; without this a number stored by one test would
        // be offered in the next.
        CResourceCenter::Instance()->SetString(QStringLiteral("DialPhoneNumber"), QString());
    }
    CScopedScriptedPrompt prompt;
    CScriptedModem modem;
    CRecordingHost host;
    // Must stay below modem and host: members are built in the order of declaration, and the
    // dialer is handed both.
    CModemDialer dialer{modem, host};
};
}  // namespace

TEST_F(ModemDial, DialWhileUpOnlySaysSo)
{
    modem.connected = 0;
    dialer.OnDial();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62847});
    EXPECT_TRUE(host.asked.isEmpty());
    EXPECT_TRUE(modem.log.isEmpty());
}

TEST_F(ModemDial, TrimmedNumberIsDialledAndStored)
{
    host.answer = QStringLiteral("  0571 8888 ");
    dialer.OnDial();
    // Only the outer spaces go: "  0571 8888 " is dialled as "0571 8888" with its inner space
    // kept. Both set-up commands must be accepted before the number is sent.
    EXPECT_EQ(modem.log, (QStringList{"ATE0", "ATL0", "DIAL 0571 8888"}));
    EXPECT_EQ(CModemDialer::StoredNumber(), QStringLiteral("0571 8888"));
    const tagDialProgress& s = dialer.State();
    EXPECT_TRUE(s.visible);
    // While the call is being made the frame is locked and there is no button to press; the result
    // brings both back.
    EXPECT_FALSE(s.frameEnabled);
    EXPECT_FALSE(s.buttonsShown);
    EXPECT_EQ(s.caption, QStringLiteral("正在拨号..."));
    EXPECT_EQ(s.line2, QStringLiteral("正在连接号码0571 8888..."));
    // The next dial offers the stored number; Cancel there sends nothing.
    host.answer.reset();
    modem.log.clear();
    dialer.OnDial();
    EXPECT_EQ(host.asked.last(), QStringLiteral("0571 8888"));
    EXPECT_TRUE(modem.log.isEmpty());
}

TEST_F(ModemDial, RefusedInitialisationStopsWithClose)
{
    // Each pass refuses one command. With ATE0 refused the log holds one entry, with ATL0 refused
    // it holds two, and DIAL is in neither. The second pass also shows that a stopped dial does
    // not block the next one.
    for (const char* refused : {"ATE0", "ATL0"}) {
        modem.log.clear();
        modem.refuse = QStringList{QString::fromLatin1(refused)};
        host.answer = QStringLiteral("123");
        dialer.OnDial();
        EXPECT_EQ(modem.log.last(), QString::fromLatin1(refused));
        EXPECT_FALSE(modem.log.join(' ').contains(QLatin1String("DIAL")));
        const tagDialProgress& s = dialer.State();
        EXPECT_EQ(s.line1, QStringLiteral("执行 %1 失败...").arg(QString::fromLatin1(refused)));
        EXPECT_TRUE(s.buttonsShown);
        EXPECT_FALSE(s.okEnabled);
        EXPECT_EQ(s.CancelText(), QStringLiteral("关闭"));
        EXPECT_TRUE(s.frameEnabled);
        dialer.OnOk();  // OK does nothing here
        EXPECT_EQ(modem.log.last(), QString::fromLatin1(refused));
    }
    EXPECT_EQ(modem.log.size(), 2);  // ATE0 accepted, ATL0 refused
}

TEST_F(ModemDial, DialResultsTable)
{
    struct Case {
        long result;
        const char* line2;
    } cases[] = {{-1, "原因：串口打开失败"}, {-3, "原因：无拨号音"}, {-7, "请检查Modem配置"}};
    for (const Case& c : cases) {
        // The results are fed in with no dial before them, so the texts depend on the code alone,
        // and modem.log is still empty when the redial below is checked.
        dialer.OnResult(CModemDialer::kDialResult, c.result);
        const tagDialProgress& s = dialer.State();
        EXPECT_EQ(s.caption, QStringLiteral("Modem连接失败"));
        EXPECT_EQ(s.line1, QStringLiteral("Modem连接失败..."));
        EXPECT_EQ(s.line2, QString::fromUtf8(c.line2));
        EXPECT_EQ(s.okText, QStringLiteral("重拨"));
        EXPECT_TRUE(s.buttonsShown && s.okEnabled && s.visible && s.frameEnabled);
        EXPECT_FALSE(host.timer);
    }
    // Redial: the stored number, no AT commands.
    CResourceCenter::Instance()->SetString(QStringLiteral("DialPhoneNumber"), QStringLiteral("555"));
    // After a failed dial OK means redial. The number is read from the store at this moment and
    // the host is not asked; its answer is empty here, so a question would have ended as Cancel.
    dialer.OnOk();
    EXPECT_EQ(modem.log, QStringList{QStringLiteral("DIAL 555")});
    EXPECT_FALSE(dialer.State().buttonsShown);
    EXPECT_FALSE(dialer.State().frameEnabled);
    // Success: pane, timer, hidden after a second.
    dialer.OnResult(CModemDialer::kDialResult, 0);
    EXPECT_EQ(dialer.State().line1, QStringLiteral("Modem连接成功"));
    EXPECT_TRUE(host.pane);
    EXPECT_TRUE(host.timer);
    EXPECT_EQ(host.hideAfter, 1000);
    // The recording host only notes the delay, so the test makes the call that would follow it.
    dialer.HideProgress();
    EXPECT_FALSE(dialer.State().visible);
    EXPECT_TRUE(dialer.State().frameEnabled);
    // Results of other kinds are ignored.
    dialer.OnResult(CModemDialer::kHangUpResult, -1);
    dialer.OnResult(200, 0);
    // The timer is still on from the successful dial: a failed hang-up (-1) and the unknown kind
    // 200 leave the watch running. A hang-up result of 0 does end it, as WatchAndHangUp shows.
    EXPECT_TRUE(host.timer);
}

TEST_F(ModemDial, WatchAndHangUp)
{
    // A dial result of 0 is enough to switch on the pane and the timer; a tick that finds the link
    // at 0 then changes nothing.
    dialer.OnResult(CModemDialer::kDialResult, 0);
    modem.connected = 0;
    dialer.OnWatchTimer();
    EXPECT_TRUE(host.pane && host.timer);
    for (long lost : {-2L, -1L}) {
        // Set again in each pass, because the pass before has switched both off and the checks
        // would otherwise prove nothing.
        host.timer = host.pane = true;
        modem.connected = lost;
        dialer.OnWatchTimer();
        EXPECT_FALSE(host.timer);
        EXPECT_FALSE(host.pane);
        // Told in the progress window, which leaves the frame usable.
        EXPECT_EQ(dialer.State().line1, g_LoadString(lost == -2 ? 63009 : 63008));
        EXPECT_EQ(dialer.State().caption, QStringLiteral("Modem连接失败"));
        EXPECT_TRUE(dialer.State().visible);
        EXPECT_TRUE(dialer.State().frameEnabled);
        EXPECT_TRUE(dialer.State().buttonsShown);
        // A lost call is dialled again from the window; a failed port is only closed.
        EXPECT_EQ(dialer.State().okText, lost == -2 ? QStringLiteral("重拨") : QStringLiteral("确定"));
        EXPECT_EQ(dialer.State().okEnabled, lost == -2);
        EXPECT_EQ(dialer.State().CancelText(), lost == -2 ? QStringLiteral("取消") : QStringLiteral("关闭"));
    }
    // Hang-up while down: told, nothing sent.
    modem.log.clear();
    // The link still reads -1 from the last pass of the loop, so this hang-up finds no call to
    // end.
    dialer.OnHangUp();
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63073});
    EXPECT_TRUE(modem.log.isEmpty());
    // While up: the progress shows, the answer hides it after half a second.
    modem.connected = 0;
    host.timer = host.pane = true;
    dialer.OnHangUp();
    EXPECT_EQ(modem.log, QStringList{QStringLiteral("HANGUP")});
    EXPECT_EQ(dialer.State().line1, QStringLiteral("正在断开连接..."));
    dialer.OnResult(CModemDialer::kHangUpResult, 0);
    EXPECT_FALSE(host.timer);
    EXPECT_FALSE(host.pane);
    EXPECT_EQ(dialer.State().caption, QStringLiteral("Modem断开成功"));
    EXPECT_EQ(host.hideAfter, 500);
    dialer.OnOk();  // "确定" dials nothing
    // The one entry is the HANGUP from before. After a hang-up OK does not redial, unlike after a
    // failed dial.
    EXPECT_EQ(modem.log.size(), 1);
    dialer.OnCancel();
    EXPECT_FALSE(dialer.State().visible);
}

TEST_F(ModemDial, InitialiseSendsThreeCommands)
{
    // The result is 1 when all three commands are accepted, 2 here when one is refused, and empty
    // when a call is up.
    EXPECT_EQ(dialer.OnInitialise(), 1L);
    EXPECT_EQ(modem.log, (QStringList{"AT&F", "ATS0=1", "AT&W"}));
    modem.log.clear();
    modem.refuse = QStringList{QStringLiteral("ATS0=1")};
    EXPECT_EQ(dialer.OnInitialise(), 2L);
    // The first refusal ends the sequence, so AT&W is not sent after ATS0=1 fails.
    EXPECT_EQ(modem.log, (QStringList{"AT&F", "ATS0=1"}));
    modem.connected = 0;
    modem.log.clear();
    EXPECT_EQ(dialer.OnInitialise(), std::nullopt);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62878});
    EXPECT_TRUE(modem.log.isEmpty());
}
