// Modem dialling through the main window: the commands, the number dialog, the progress window,
// the modem result messages, the status pane and timer 4, over a scripted modem link.
#include "frametestutil.h"
#include "mainframe/mainfrm_modem.h"
#include "mainframe/modemdlgs.h"
#include "platform/core/messages.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/modalrunner.h"
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QPushButton>
#include <QResource>

using namespace frametest;

namespace {
// Accepts each command and reports nothing by itself: Dial and HangUp only log, so the tests hand
// the frame the WM_MODEM_RESULT messages. As in the dialer's own tests, connected is 0 while a
// call is up.
class CFakeModem : public IModemLink {
public:
    long IsConnected() override { return connected; }
    long CmdSend(const QString& command) override
    {
        log << command;
        return 0;
    }
    void Dial(const QString& number) override { log << QStringLiteral("DIAL ") + number; }
    void HangUp() override { log << QStringLiteral("HANGUP"); }
    long connected = 1;
    QStringList log;
};

// The link is a member of the fixture, so it outlives the frame, which TearDown closes before the
// members are destroyed.
struct ModemFrame : FrameFixture {
    CFakeModem modem;
    void Start()
    {
        StartApp();
        // Possible only once StartApp has made the frame, and needed before the first modem
        // command so that it reaches the fake.
        frame->GetModem()->SetLink(&modem);
    }
};
}  // namespace

TEST_F(ModemFrame, DialFailRedialConnectAndHangUp)
{
    Start();
    {
        // Runs in place of the modal loop. The dialog is closed through its own accept, and the
        // code it leaves is returned to the caller as if the user had pressed OK.
        CScopedModalRunner runner([](QDialog& d) {
            auto& dial = dynamic_cast<CDialDlg&>(d);
            dial.NumberEdit()->setText(QStringLiteral(" 8001 "));
            dial.accept();
            return dial.result();
        });
        ASSERT_TRUE(frame->Router().Route(ID_MODEM_DIAL));
        EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CDialDlg")});
    }
    // The spaces typed around 8001 are gone by the time the number reaches the modem.
    EXPECT_EQ(modem.log, (QStringList{"ATE0", "ATL0", "DIAL 8001"}));
    // The same window serves the whole test: it is hidden and shown again, so the pointer stays
    // good for the later checks.
    CDialProcessDlg* progress = frame->GetDialProcessDlg();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("正在拨号..."));
    EXPECT_FALSE(progress->OkButton()->isVisible());

    // The first argument picks the kind of result and the second carries its code; the negative
    // code has to come through the cast with its sign.
    frame->OnMessage(WM_MODEM_RESULT, CModemDialer::kDialResult, LPARAM(-3));
    EXPECT_EQ(progress->Line2(), QStringLiteral("原因：无拨号音"));
    EXPECT_EQ(progress->OkButton()->text(), QStringLiteral("重拨"));
    EXPECT_TRUE(progress->OkButton()->isVisible());
    modem.log.clear();
    progress->OkButton()->click();
    // The click reaches the dialer through the window. Redial takes the number stored by the first
    // dial and sends no AT commands again.
    EXPECT_EQ(modem.log, QStringList{QStringLiteral("DIAL 8001")});

    frame->OnMessage(WM_MODEM_RESULT, CModemDialer::kDialResult, 0);
    EXPECT_EQ(frame->GetStatusPane(ID_INDICATOR_MODEM)->text(), QStringLiteral("MODEM已连接"));
    EXPECT_TRUE(frame->GetModem()->IsWatching());
    // The hiding runs on a real timer here, a second after the success, so the test has to wait
    // for it; 30000 is only the upper limit.
    EXPECT_TRUE(testutil::WaitFor([&] { return !progress->isVisible(); }, 30000));

    // Timer 4 finds the link lost.
    modem.connected = -2;
    // The handler is called directly, which spares the test the wait for a real tick.
    frame->GetModem()->Dialer().OnWatchTimer();
    EXPECT_FALSE(frame->GetModem()->IsWatching());
    EXPECT_EQ(frame->GetStatusPane(ID_INDICATOR_MODEM)->text(), QString());

    // Hang-up while down: told, nothing sent.
    modem.log.clear();
    ASSERT_TRUE(frame->Router().Route(ID_MODEM_HANGUP));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{63073});
    EXPECT_TRUE(modem.log.isEmpty());
    // The link counts as up again, so the same command that was just refused now reaches the
    // modem.
    modem.connected = 0;
    ASSERT_TRUE(frame->Router().Route(ID_MODEM_HANGUP));
    EXPECT_EQ(modem.log, QStringList{QStringLiteral("HANGUP")});
    frame->OnMessage(WM_MODEM_RESULT, CModemDialer::kHangUpResult, 0);
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Modem断开成功"));
    EXPECT_TRUE(testutil::WaitFor([&] { return !progress->isVisible(); }, 30000));
}

namespace {
// Counts the times a window is hidden.
struct HideCounter : QObject {
    int hides = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Counts the event itself, since a window hidden and shown again at once would still pass
        // a check of isVisible at the end.
        hides += e->type() == QEvent::Hide ? 1 : 0;
        // False lets the event go on to the window, so counting does not change what it does.
        return false;
    }
};
}  // namespace

// A dial that fails: the progress window turns into the failure window with its redial without
// being hidden on the way (a window unmapped and mapped again at once may stay unmapped); while
// it dials, the frame takes no click, after the failure it does.
TEST_F(ModemFrame, TheFailureWindowStaysShownAndFreesTheFrame)
{
    Start();
    frame->show();
    // The clicks below need a window that is really on screen, not just asked to show.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    {
        CScopedModalRunner runner([](QDialog& d) {
            auto& dial = dynamic_cast<CDialDlg&>(d);
            dial.NumberEdit()->setText(QStringLiteral("8001"));
            dial.accept();
            return dial.result();
        });
        ASSERT_TRUE(frame->Router().Route(ID_MODEM_DIAL));
    }
    CDialProcessDlg* progress = frame->GetDialProcessDlg();
    ASSERT_TRUE(progress && progress->isVisible());
    QMenuBar* bar = frame->menuBar();
    // Worked out once and used for both clicks, so the only difference between them is the state
    // of the dial.
    const QPoint firstMenu = bar->actionGeometry(bar->actions().first()).center();
    QTest::mouseClick(bar, Qt::LeftButton, {}, firstMenu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the frame waits while it dials";
    HideCounter counter;
    // Installed after the window is up, so only what the failure message causes is counted.
    progress->installEventFilter(&counter);
    frame->OnMessage(WM_MODEM_RESULT, CModemDialer::kDialResult, LPARAM(-3));
    EXPECT_EQ(counter.hides, 0);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->OkButton()->isVisible());
    EXPECT_EQ(progress->OkButton()->text(), QStringLiteral("重拨"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, firstMenu);
    QWidget* menu = QApplication::activePopupWidget();
    EXPECT_NE(menu, nullptr) << "the frame is usable beside the failure window";
    // An open popup takes the mouse and keyboard, so it is closed before TearDown closes the
    // frame.
    if (menu)
        menu->close();
}

TEST_F(ModemFrame, InitialiseReportsItsResult)
{
    Start();
    ASSERT_TRUE(frame->Router().Route(ID_MODEM_INIT));
    EXPECT_EQ(modem.log, (QStringList{"AT&F", "ATS0=1", "AT&W"}));
    // Checked first because last() must not be called on an empty list.
    ASSERT_FALSE(CommPageTexts().isEmpty());
    // The outcome goes to the communication page and not into a prompt. Only the last entry is
    // looked at, as others may stand before it.
    EXPECT_TRUE(CommPageTexts().last().contains(QStringLiteral("Modem初始化")));
}

namespace {
// The parameter is the language number, 2052 for Chinese and 1033 for English. No application or
// frame is started; the dialogs are built alone.
struct ModemScreens : ::testing::TestWithParam<int> {};

// Gives a fixed number, so OnDial runs without a question, and ignores the rest. As
// ProgressChanged does nothing, the test calls Refresh after each step.
struct CShotHost : IModemDialHost {
    std::optional<QString> AskNumber(const QString&) override { return QStringLiteral("057188880000"); }
    void SetModemPane(bool) override {}
    void SetWatchTimer(bool) override {}
    void HideProgressLater(int) override {}
    void ProgressChanged() override {}
};
}  // namespace

TEST_P(ModemScreens, DialAndProgress)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    const int language = GetParam();
    quillet_InitStringResources();
    const QString bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
    // Only the English run loads the bundle, and it must do so before the language is switched
    // below.
    if (language == 1033 && !QResource::registerResource(bundle))
        GTEST_SKIP() << "languages.rcc not built";
    g_SetStringLanguage(QStringLiteral("quillet"), language);
    QString suffix = QString::fromLatin1(language == 2052 ? "zh" : "en");
    // Keeps the pictures of a run at double scale apart in the same folder: modem-dial-zh.png and
    // modem-dial-zh-200.png.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2"))
        suffix += QStringLiteral("-200");
    QDir().mkpath(folder);
    const auto save = [&](QWidget& w, const QString& name) {
        w.show();
        // Texts differ in length by language and state, so the window is fitted to its content
        // before the picture is taken.
        w.adjustSize();
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/%1-%2.png").arg(name, suffix)));
    };
    CDialDlg dial(QStringLiteral("057188880000"));
    save(dial, QStringLiteral("modem-dial"));

    CFakeModem modem;
    CShotHost host;
    CModemDialer dialer(modem, host);
    CDialProcessDlg progress(dialer);
    // The fake accepts both set-up commands and never answers the dial, which leaves the dialer in
    // its dialling state for the first picture.
    dialer.OnDial();
    progress.Refresh();
    save(progress, QStringLiteral("modem-progress-dialling"));
    dialer.OnResult(CModemDialer::kDialResult, -3);
    progress.Refresh();
    save(progress, QStringLiteral("modem-progress-failed"));
    dialer.OnResult(CModemDialer::kDialResult, 0);
    progress.Refresh();
    save(progress, QStringLiteral("modem-progress-connected"));
    // The carrier drops while the call is up: told in the window, with redial.
    modem.connected = -2;
    dialer.OnWatchTimer();
    progress.Refresh();
    save(progress, QStringLiteral("commissioning-modem-dropped"));
    progress.hide();
    // The language holds for the whole process, so it goes back to Chinese for the tests that
    // follow, and before the bundle is taken away.
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    if (language == 1033)
        QResource::unregisterResource(bundle);
}

INSTANTIATE_TEST_SUITE_P(Languages, ModemScreens, ::testing::Values(2052, 1033));
