// The link settings dialog against the controller simulator started as a program, over TCP and
// over a pty entered as the serial device: a proven link, a wrong port, no controller (the
// time-out), and the frame keeping the confirmed link in the settings store.
#include "config/link/bitmapcombo.h"
#include "config/comm/commsettings.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/framesettings.h"
#include "mainframe/tests/frametestutil.h"
#include "platform/testing/testutil.h"
#include "mainframe/modemdlgs.h"
#include "mainframe/mainfrm_modem.h"
#include "platform/widgets/commandactions.h"
#include "platform/widgets/modalrunner.h"
#include "sim/tests/nxsimprocess.h"
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QResource>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <random>
#include <thread>
#include "platform/testing/testpaths.h"

namespace {
// nxsim as a program; the text behind "listening <kind> " once it is ready.
QString StartSim(CNxSimProcess& sim, const QStringList& args, const QString& kind)
{
    const QString prefix = QStringLiteral("listening %1 ").arg(kind);
    for (const QString& l : sim.Start(args, 1))
        if (l.startsWith(prefix))
            return l.mid(prefix.size());
    return {};
}

// A pty whose other end nobody answers: a serial line without a controller.
struct SilentPty {
    int master = -1, slave = -1;
    QString path;
    SilentPty()
    {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
    }
    ~SilentPty()
    {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
};

// A peer that answers every connection with a stream of random bytes (a device speaking another
// protocol, a wrong port): on a loopback TCP port or on the master side of a pty. After a long
// stream (seconds at the line's pace) it hangs up; it never blocks, and ends with the test.
class FloodingPeer {
public:
    enum Kind { Tcp, Pty };
    explicit FloodingPeer(Kind kind) : m_floodBytes(kind == Tcp ? std::size_t(1) << 30 : std::size_t(64) << 20)
    {
        if (kind == Tcp) {
            m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof a;
            if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 4) != 0 ||
                ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
                return;
            where = QString::number(ntohs(a.sin_port));
        } else {
            int master = -1;
            char name[128] = {};
            if (::openpty(&master, &m_slave, name, nullptr, nullptr) != 0)
                return;
            ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
            m_lines.push_back({master, 0});
            where = QString::fromLocal8Bit(name);
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~FloodingPeer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const Line& l : m_lines)
            if (l.fd >= 0)
                ::close(l.fd);
        for (int fd : {m_listen, m_slave})
            if (fd >= 0)
                ::close(fd);
    }
    FloodingPeer(const FloodingPeer&) = delete;
    FloodingPeer& operator=(const FloodingPeer&) = delete;
    // The TCP port or the pty's path; empty when the peer could not be set up.
    QString where;

private:
    struct Line {
        int fd;
        std::size_t sent;
    };
    void Run()
    {
        std::mt19937 random(1234);
        std::vector<std::uint8_t> chunk(64 * 1024);
        for (auto& b : chunk)
            b = std::uint8_t(random());
        while (!m_stop) {
            if (m_listen >= 0)
                for (int fd; (fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
                    m_lines.push_back({fd, 0});
            bool wrote = false;
            for (Line& l : m_lines) {
                if (l.fd < 0)
                    continue;
                const ssize_t n = ::send(l.fd, chunk.data(), std::min(chunk.size(), m_floodBytes - l.sent), MSG_NOSIGNAL);
                const ssize_t w = n < 0 && errno == ENOTSOCK ? ::write(l.fd, chunk.data(), std::min(chunk.size(), m_floodBytes - l.sent)) : n;
                if (w > 0) {
                    l.sent += std::size_t(w);
                    wrote = true;
                }
                if (l.sent >= m_floodBytes || (w < 0 && errno != EAGAIN && errno != EINTR)) {
                    ::close(l.fd);   // the stream's end, or the other side went away
                    l.fd = -1;
                }
            }
            if (!wrote)
                ::poll(nullptr, 0, 2);
        }
    }
    const std::size_t m_floodBytes;
    int m_listen = -1, m_slave = -1;
    std::vector<Line> m_lines;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class LinkTest : public frametest::FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
    }
    void TearDown() override
    {
        CCommunicater::SetResponseTimeout(0);
        CCommunicater::Destroy();
        FrameFixture::TearDown();
    }
    CScriptedPrompt& P() { return **prompt; }
    // Runs the dialog with `fill` as the user's input and OK.
    int RunOK(tagSerialInfo& link, int& iface, const std::function<void(CCommSettingDlg&)>& fill, QString* device = nullptr)
    {
        int connected = 0;
        QString dev;
        CScopedModalRunner runner([&](QDialog& d) {
            auto& dlg = static_cast<CCommSettingDlg&>(d);
            fill(dlg);
            dlg.accept();
            return dlg.result();
        });
        CLinkSettingsService service;
        const int rc = service.EditLink(link, connected, iface, dev);
        if (device)
            *device = dev;
        return rc;
    }
    // The dialog shown, `fill` as the user's input, and OK clicked; a refused OK is followed by
    // Cancel, as the user leaves the dialog.
    int ClickOK(tagSerialInfo& link, int& iface, const std::function<void(CCommSettingDlg&)>& fill)
    {
        int connected = 0;
        QString dev;
        CScopedModalRunner runner([&](QDialog& d) {
            auto& dlg = static_cast<CCommSettingDlg&>(d);
            dlg.show();
            fill(dlg);
            QPushButton* ok = testutil::ButtonNamed(&dlg, QStringLiteral("确定"));
            if (!ok)
                return int(QDialog::Rejected);
            QTest::mouseClick(ok, Qt::LeftButton);
            if (dlg.isVisible())
                QTest::mouseClick(testutil::ButtonNamed(&dlg, QStringLiteral("取消")), Qt::LeftButton);
            return dlg.result();
        });
        CLinkSettingsService service;
        return service.EditLink(link, connected, iface, dev);
    }
    static void ChooseEthernet(CCommSettingDlg& dlg, quint16 port)
    {
        dlg.InterfaceButton(1)->click();
        dlg.IPEdit()->setText(QStringLiteral("127.0.0.1"));
        dlg.PortBox()->setText(QString::number(port));   // typed as the simulator printed it
    }
    static void ChooseDevice(CCommSettingDlg& dlg, const QString& path)
    {
        dlg.InterfaceButton(0)->click();
        dlg.PortList()->setCurrentText(path);
    }
};
}  // namespace

TEST_F(LinkTest, TcpSuccessWrongPortAndNoController)
{
    CNxSimProcess sim;
    const QString where = StartSim(sim, {"--model", "NX20", "--tcp", "127.0.0.1:0"}, "tcp");
    ASSERT_FALSE(where.isEmpty());
    const quint16 port = quint16(where.section(u':', -1).toUInt());
    tagSerialInfo link;
    int iface = emInterfaceSerial;
    EXPECT_EQ(RunOK(link, iface, [&](CCommSettingDlg& d) { ChooseEthernet(d, port); }), int(IDOK));
    EXPECT_EQ(P().Ids(), std::vector<UINT>{63384});
    EXPECT_EQ(iface, emInterfaceEthernet);
    EXPECT_EQ(link.nIPAddr, 0x0100007F);
    EXPECT_EQ(link.nTcpPort, port);

    // A port where nothing listens: refused at once.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    P().Clear();
    tagSerialInfo wrong = link;
    EXPECT_EQ(RunOK(wrong, iface, [&](CCommSettingDlg& d) { ChooseEthernet(d, closedPort); }), int(IDCANCEL));
    ASSERT_EQ(P().Ids(), std::vector<UINT>{63383});
    EXPECT_TRUE(P().Records()[0].text.endsWith("端口无法打开或对方拒绝连接。"));
    EXPECT_EQ(wrong.nTcpPort, port) << "a failed attempt keeps the record's address and port";

    // A peer that accepts and never answers: no controller, told as a time-out.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    P().Clear();
    {
        const CShortAnswerWait nobodyAnswers;
        EXPECT_EQ(RunOK(wrong, iface, [&](CCommSettingDlg& d) { ChooseEthernet(d, silent.serverPort()); }), int(IDCANCEL));
    }
    ASSERT_EQ(P().Ids(), std::vector<UINT>{63383});
    EXPECT_TRUE(P().Records()[0].text.endsWith("控制器没有在规定的时间内应答。"));
}

TEST_F(LinkTest, PtySuccessWrongDeviceAndNoController)
{
    CNxSimProcess sim;
    const QString path = StartSim(sim, {"--model", "NX20", "--pty"}, "pty");
    ASSERT_FALSE(path.isEmpty());
    tagSerialInfo link;
    int iface = emInterfaceEthernet;
    QString device;
    EXPECT_EQ(RunOK(link, iface, [&](CCommSettingDlg& d) { ChooseDevice(d, path); }, &device), int(IDOK));
    EXPECT_EQ(P().Ids(), std::vector<UINT>{62773});
    EXPECT_EQ(iface, emInterfaceSerial);
    EXPECT_EQ(device, path);
    EXPECT_EQ(link.nPort, 0);

    // The framing search finds the controller at the first framing.
    {
        int connected = 0;
        int i = emInterfaceSerial;
        CCommLibrary lib;
        CCommSettingDlg dlg(lib, &link, &connected, &i, device);
        dlg.TestButton()->click();
        EXPECT_TRUE(dlg.ProgressLabel()->text().startsWith("测试成功")) << dlg.ProgressLabel()->text().toStdString();
    }

    P().Clear();
    tagSerialInfo wrong;
    EXPECT_EQ(RunOK(wrong, iface, [&](CCommSettingDlg& d) { ChooseDevice(d, "/dev/pts/nosuchpty"); }), int(IDCANCEL));
    ASSERT_EQ(P().Ids(), std::vector<UINT>{62783});
    EXPECT_TRUE(P().Records()[0].text.endsWith("端口无法打开或对方拒绝连接。"));

    SilentPty silent;
    ASSERT_FALSE(silent.path.isEmpty());
    P().Clear();
    {
        const CShortAnswerWait nobodyAnswers;
        EXPECT_EQ(RunOK(wrong, iface, [&](CCommSettingDlg& d) { ChooseDevice(d, silent.path); }), int(IDCANCEL));
    }
    ASSERT_EQ(P().Ids(), std::vector<UINT>{62783});
    EXPECT_TRUE(P().Records()[0].text.endsWith("控制器没有在规定的时间内应答。"));
}

// A peer that answers the greeting with a flood of bytes that are no controller's answer, over
// TCP and on a serial line: OK gives up within the link's answer time, however long the flood
// goes on, and says that something answered but not as a controller does.
TEST_F(LinkTest, APeerFloodingBytesIsToldAsNoController)
{
    struct Case {
        FloodingPeer::Kind kind;
        UINT message;
    };
    for (const Case& c : {Case{FloodingPeer::Tcp, 63383}, Case{FloodingPeer::Pty, 62783}}) {
        SCOPED_TRACE(c.kind == FloodingPeer::Tcp ? "tcp" : "pty");
        FloodingPeer peer(c.kind);
        ASSERT_FALSE(peer.where.isEmpty());
        tagSerialInfo link;
        int iface = emInterfaceSerial;
        P().Clear();
        {
            const CShortAnswerWait floodNoAnswer;
            EXPECT_EQ(ClickOK(link, iface,
                              [&](CCommSettingDlg& d) {
                                  if (c.kind == FloodingPeer::Tcp)
                                      ChooseEthernet(d, quint16(peer.where.toUInt()));
                                  else
                                      ChooseDevice(d, peer.where);
                              }),
                      int(IDCANCEL));
        }
        ASSERT_EQ(P().Ids(), std::vector<UINT>{c.message});
        EXPECT_TRUE(P().Records()[0].text.endsWith("对方有应答，但不是控制器的应答。")) << P().Records()[0].text.toStdString();
        CCommunicater::CloseCPPSerialPort();
    }
}

TEST_F(LinkTest, FrameKeepsTheConfirmedLinkInTheSettingsStore)
{
    CNxSimProcess sim;
    const QString path = StartSim(sim, {"--model", "NX20", "--pty"}, "pty");
    ASSERT_FALSE(path.isEmpty());
    StartApp();
    app->Services().Provide<ILinkSettingsDialog>(std::make_unique<CLinkSettingsService>());
    {
        CScopedModalRunner runner([&](QDialog& d) {
            auto& dlg = static_cast<CCommSettingDlg&>(d);
            ChooseDevice(dlg, path);
            dlg.accept();
            return dlg.result();
        });
        ASSERT_TRUE(frame->Router().Route(32892));
    }
    EXPECT_EQ(P().Ids(), std::vector<UINT>{62773});
    CResourceCenter* store = CResourceCenter::Instance();
    EXPECT_EQ(store->GetInt("PlcConnMode"), 0);
    EXPECT_EQ(store->GetString("CommPortDevice"), path);
    EXPECT_EQ(store->GetInt("CommunicaterProtocal"), 0);
    const tagLinkSetup kept = g_ReadLinkSettings(*store);
    EXPECT_EQ(kept.serial.nPort, 0);
    EXPECT_EQ(kept.serial.nTimeout, 0);
    EXPECT_EQ(kept.device, path);
    // The library kept the link: a state request is answered.
    EnumGCMState state;
    EXPECT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1);

    // Cancel keeps the frame's link and stores it again.
    {
        CScopedModalRunner runner([&](QDialog& d) {
            auto& dlg = static_cast<CCommSettingDlg&>(d);
            dlg.InterfaceButton(1)->click();
            dlg.reject();
            return dlg.result();
        });
        ASSERT_TRUE(frame->Router().Route(33166));
    }
    EXPECT_EQ(store->GetString("CommPortDevice"), path);
    EXPECT_EQ(frame->GetInterface(), emInterfaceSerial);
    app->Services().Withdraw<ILinkSettingsDialog>();
}

// A working Ethernet link; the user opens the link settings, picks the serial port, types a
// pty where something floods bytes, presses OK (refused, one box with the true cause) and then
// Cancel: the library is back on the Ethernet link the frame and its status bar show, and the
// controller answers there.
TEST_F(LinkTest, CancelAfterARefusedSerialLinkLeavesTheEthernetLinkWorking)
{
    CNxSimProcess sim;
    const QString where = StartSim(sim, {"--model", "NX20", "--tcp", "127.0.0.1:0"}, "tcp");
    ASSERT_FALSE(where.isEmpty());
    const quint16 port = quint16(where.section(u':', -1).toUInt());
    StartApp();
    app->Services().Provide<ILinkSettingsDialog>(std::make_unique<CLinkSettingsService>());
    const auto type = [](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    };
    {
        CScopedModalRunner runner([&](QDialog& d) {
            auto& dlg = static_cast<CCommSettingDlg&>(d);
            dlg.show();
            QTest::mouseClick(dlg.InterfaceButton(1), Qt::LeftButton);
            type(dlg.IPEdit(), QStringLiteral("127.0.0.1"));
            type(dlg.PortBox(), QString::number(port));
            QTest::mouseClick(testutil::ButtonNamed(&dlg, QStringLiteral("确定")), Qt::LeftButton);
            return dlg.result();
        });
        ASSERT_TRUE(frame->Router().Route(32892));
    }
    ASSERT_EQ(P().Ids(), std::vector<UINT>{63384});
    ASSERT_EQ(frame->GetInterface(), emInterfaceEthernet);
    EnumGCMState state;
    ASSERT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1);

    FloodingPeer peer(FloodingPeer::Pty);
    ASSERT_FALSE(peer.where.isEmpty());
    P().Clear();
    bool refusedAndOpen = false;
    {
        const CShortAnswerWait floodNoAnswer;
        CScopedModalRunner runner([&](QDialog& d) {
            auto& dlg = static_cast<CCommSettingDlg&>(d);
            dlg.show();
            QTest::mouseClick(dlg.InterfaceButton(0), Qt::LeftButton);
            type(dlg.PortList()->lineEdit(), peer.where);
            QTest::mouseClick(testutil::ButtonNamed(&dlg, QStringLiteral("确定")), Qt::LeftButton);
            refusedAndOpen = dlg.isVisible();
            QTest::mouseClick(testutil::ButtonNamed(&dlg, QStringLiteral("取消")), Qt::LeftButton);
            return dlg.result();
        });
        ASSERT_TRUE(frame->Router().Route(32892));
    }
    EXPECT_TRUE(refusedAndOpen);
    ASSERT_EQ(P().Ids(), std::vector<UINT>{62783});
    const QString text = P().Records()[0].text;
    EXPECT_TRUE(text.contains(peer.where)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("对方有应答，但不是控制器的应答。"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("被占用"))) << "no word of a port in use: " << text.toStdString();

    EXPECT_EQ(frame->GetInterface(), emInterfaceEthernet);
    EXPECT_EQ(CCommunicater::GetInterface(), emInterfaceEthernet);
    EXPECT_EQ(CCommunicater::DescribeLink(), QStringLiteral("127.0.0.1:%1").arg(port));
    EXPECT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1) << "the link in use answers";
    app->Services().Withdraw<ILinkSettingsDialog>();
}

// A serial port is held by one program at a time: while the link runs on the simulator's pty
// another program cannot take the port, once it is disconnected it can, and while another
// program holds it the link settings refuse it in one box that names the port and says that
// it is in use.
TEST_F(LinkTest, ASerialPortHeldByAnotherProgramIsRefusedNamingIt)
{
    CNxSimProcess sim;
    const QString path = StartSim(sim, {"--model", "NX20", "--pty"}, "pty");
    ASSERT_FALSE(path.isEmpty());
    tagSerialInfo link;
    int iface = emInterfaceEthernet;
    ASSERT_EQ(ClickOK(link, iface, [&](CCommSettingDlg& d) { ChooseDevice(d, path); }), int(IDOK));
    ASSERT_EQ(P().Ids(), std::vector<UINT>{62773});
    // Another program asks for the port without waiting: refused while the link holds it (by
    // the lock, or for an ordinary user already by the terminal).
    const auto otherTakes = [&] {
        QProcess other;
        other.start(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("-E"), QStringLiteral("75"), path, QStringLiteral("true")});
        if (!other.waitForFinished(20000))
            return -1;
        return other.exitCode();
    };
    EXPECT_NE(otherTakes(), 0);
    CCommunicater::CloseCPPSerialPort();
    EXPECT_EQ(otherTakes(), 0) << "a closed link leaves the port free";

    // Another program holds the port: the link settings name it.
    QProcess holder;
    holder.start(QStringLiteral("flock"), {path, QStringLiteral("sleep"), QStringLiteral("600")});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(testutil::WaitFor([&] { return otherTakes() != 0; }, 20000));
    P().Clear();
    tagSerialInfo again;
    EXPECT_EQ(ClickOK(again, iface, [&](CCommSettingDlg& d) { ChooseDevice(d, path); }), int(IDCANCEL));
    ASSERT_EQ(P().Ids(), std::vector<UINT>{62783});
    const QString text = P().Records()[0].text;
    EXPECT_TRUE(text.contains(path + QStringLiteral("已被另一个程序占用"))) << text.toStdString();
    holder.kill();
    holder.waitForFinished();
}

TEST_F(LinkTest, LinkSettingsReachAModemAndTheFrameDialsThroughIt)
{
    CNxSimProcess sim;
    const QString path = StartSim(sim, {"--model", "NX20", "--pty", "--modem"}, "pty");
    ASSERT_FALSE(path.isEmpty());
    StartApp();
    app->Services().Provide<ILinkSettingsDialog>(std::make_unique<CLinkSettingsService>());

    // The modem's port in the link settings: no controller answers there, the modem does.
    {
        CScopedModalRunner runner([&](QDialog& d) {
            auto& dlg = static_cast<CCommSettingDlg&>(d);
            ChooseDevice(dlg, path);
            dlg.accept();
            return dlg.result();
        });
        ASSERT_TRUE(frame->Router().Route(32892));
        EXPECT_EQ(runner.Dialogs(), QStringList{"CCommSettingDlg"});
    }
    ASSERT_EQ(P().Ids(), std::vector<UINT>{62773});
    EXPECT_TRUE(P().Records()[0].text.contains(QString::fromUtf8("拨号连接"))) << P().Records()[0].text.toStdString();
    EXPECT_EQ(frame->GetInterface(), emInterfaceSerial);
    EXPECT_EQ(CResourceCenter::Instance()->GetString("CommPortDevice"), path);
    frame->UpdateCommandUI();
    ASSERT_TRUE(frame->Actions()->Find(ID_MODEM_DIAL));
    EXPECT_TRUE(frame->Actions()->Find(ID_MODEM_DIAL)->isEnabled());

    // Dialled from the menu: the controller answers through the call.
    {
        CScopedModalRunner runner([](QDialog& d) {
            auto& dial = dynamic_cast<CDialDlg&>(d);
            dial.NumberEdit()->setText(QStringLiteral("8001"));
            dial.accept();
            return dial.result();
        });
        ASSERT_TRUE(frame->Router().Route(ID_MODEM_DIAL));
    }
    CDialProcessDlg& progress = *frame->GetDialProcessDlg();
    ASSERT_TRUE(testutil::WaitFor([&] { return progress.windowTitle() == QString::fromUtf8("Modem连接成功"); }, 20000))
        << progress.Line1().toStdString() << " / " << progress.Line2().toStdString();
    EnumGCMState state;
    EXPECT_EQ(CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal), 1);

    // The carrier drops: the user is told in words, and may dial again.
    ASSERT_TRUE(sim.CommandAndWait("modem drop"));
    frame->GetModem()->Dialer().OnWatchTimer();
    ASSERT_TRUE(testutil::WaitFor([&] { return progress.isVisible(); }, 30000));
    EXPECT_EQ(progress.windowTitle(), QString::fromUtf8("Modem连接失败"));
    EXPECT_EQ(progress.Line1(), QString::fromUtf8("MODEM连接已经断开..."));
    EXPECT_EQ(progress.OkButton()->text(), QString::fromUtf8("重拨"));
    EXPECT_TRUE(frame->isEnabled());
    progress.OkButton()->click();
    ASSERT_TRUE(testutil::WaitFor([&] { return progress.windowTitle() == QString::fromUtf8("Modem连接成功"); }, 20000));
    app->Services().Withdraw<ILinkSettingsDialog>();
}

// Pictures of the dialog in Chinese and English.
class LinkScreens : public ::testing::TestWithParam<int> {
protected:
    QString folder, bundle;
    void SetUp() override
    {
        folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
        if (folder.isEmpty())
            GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
        quillet_InitStringResources();
        bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
        if (GetParam() == 1033 && !QResource::registerResource(bundle))
            GTEST_SKIP() << "languages.rcc not built";
        g_SetStringLanguage(QStringLiteral("quillet"), GetParam());
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        if (GetParam() == 1033)
            QResource::unregisterResource(bundle);
    }
    void Save(QWidget& w, const QString& name) const
    {
        QApplication::processEvents();
        const QString suffix = QString::fromLatin1(GetParam() == 2052 ? "zh" : "en") +
                               (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2") ? QStringLiteral("-200") : QString());
        EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/%1-%2.png").arg(name, suffix)));
    }
    // A library whose probes give these results.
    struct Library : ILinkLibrary {
        long controller = 1, modem = 1;
        QStringList ports;
        void SetInterface(EnumInterfaceType) override {}
        void Close() override {}
        long OpenAndProbe(const tagSerialInfo&) override { return controller; }
        long ProbeModem(const tagSerialInfo&) override { return modem; }
        int GetUSBCount() override { return controller == 1 ? 1 : 0; }
        long TestBaudRate(const tagSerialInfo&, int, QByteArray*) override { return controller; }
        void SetSerialDevice(int, const QString&) override {}
        QStringList SerialPorts() override { return ports; }
        void Wait(int) override {}
    };
};

TEST_P(LinkScreens, Dialog)
{
    Library lib;
    lib.ports = QStringList{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};
    tagSerialInfo link;
    int connected = 0, iface = emInterfaceSerial;
    CCommSettingDlg dlg(lib, &link, &connected, &iface);
    dlg.show();
    dlg.TestButton()->click();
    Save(dlg, QStringLiteral("sysblock-link"));
}

// The link settings on a modem's port: no controller answers there, the modem does.
TEST_P(LinkScreens, ModemPort)
{
    Library lib;
    lib.controller = 3;
    lib.modem = 0;
    lib.ports = QStringList{"/dev/ttyS0", "/dev/ttyUSB0"};
    tagSerialInfo link;
    int connected = 0, iface = emInterfaceSerial;
    CCommSettingDlg dlg(lib, &link, &connected, &iface);
    dlg.show();
    dlg.PortList()->setCurrentText(QStringLiteral("/dev/pts/7"));
    Save(dlg, QStringLiteral("commissioning-modem-link"));
    // OK takes the port and says what to do next.
    CScopedScriptedPrompt prompt;
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    ASSERT_EQ(prompt->Records().size(), 1u);
    QMessageBox box(QMessageBox::Information, g_LoadString(AFX_IDS_APP_TITLE), prompt->Records()[0].text);
    box.show();
    Save(box, QStringLiteral("commissioning-modem-found"));
}

INSTANTIATE_TEST_SUITE_P(Languages, LinkScreens, ::testing::Values(2052, 1033));

// 测试 on a serial line to nxsim on a pty it paces at 9600 baud: a pty carries any rate, so the
// first one tried (the record's 115 200) is answered, and the test says the rate the controller
// tells, 9600. With the port held by another program (as a monitor program holds it while
// connected) 测试 names the port and says it is in use.
TEST_F(LinkTest, TheLinkTestSaysTheLinesRateAndNamesAPortInUse)
{
    CNxSimProcess sim;
    const QString path = StartSim(sim, {"--model", "NX20", "--pty", "--pty-baud", "9600"}, "pty");
    ASSERT_FALSE(path.isEmpty());
    tagSerialInfo link;
    link.nPort = 0;
    ASSERT_EQ(link.nBaudRate, 115200);
    int connected = 0, iface = emInterfaceSerial;
    CCommLibrary lib;
    {
        CCommSettingDlg dlg(lib, &link, &connected, &iface, path);
        dlg.show();
        QTest::mouseClick(dlg.TestButton(), Qt::LeftButton);
        const QString said = dlg.ProgressLabel()->text();
        EXPECT_TRUE(said.startsWith(QStringLiteral("测试成功"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("9600"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("115200"))) << said.toStdString();
    }
    EXPECT_TRUE(P().Ids().empty());
    CCommunicater::CloseCPPSerialPort();

    QProcess holder;
    holder.start(QStringLiteral("flock"), {path, QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 600")});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(testutil::WaitFor([&] { return holder.canReadLine() || holder.waitForReadyRead(50); }, 20000));
    {
        CCommSettingDlg dlg(lib, &link, &connected, &iface, path);
        dlg.show();
        QTest::mouseClick(dlg.TestButton(), Qt::LeftButton);
        EXPECT_EQ(dlg.ProgressLabel()->text(), g_LoadString(64231));
    }
    holder.kill();
    holder.waitForFinished();
    ASSERT_EQ(P().Ids(), std::vector<UINT>{62783});
    const QString box = P().Records()[0].text;
    EXPECT_TRUE(box.contains(path)) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("已被另一个程序占用"))) << box.toStdString();
}
