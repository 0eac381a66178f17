// The GPRS tool's dialogs against the simulator's GPRS terminal: the port dialog's checks, the
// configuration dialog's downloads and uploads through the progress dialog, files and the SMS
// dialog. Modal dialogs run through a scripted runner; messages through a scripted prompt.
#include "config/gprs/gprsdlgs.h"
#include "config/link/bitmapcombo.h"
#include "extlib/tavrin/modbusgprs.h"
#include "platform/core/prompt.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"
#include "sim/tests/nxsimprocess.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResource>
#include <QScreen>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class GprsDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        CRegistry::DeleteKeyTree(CModbusGPRS::CommPortKey());
        CModbusGPRS::SetDefaultAnswerTimeout(kTestAnswerTimeoutMs);
    }
    void StartTerminal(const QStringList& extra = {})
    {
        const QStringList lines = m_sim.Start(QStringList{QStringLiteral("--gprs-terminal")} + extra, 1);
        ASSERT_EQ(lines.size(), 1);
        m_port = lines[0].section(QLatin1Char(' '), 2);
    }
    GprsPortSource Ports() const
    {
        return [this] { return QStringList{QStringLiteral("/dev/ttyS9"), m_port}; };
    }
    QStringList Requests()
    {
        const qsizetype before = m_sim.Output().size();
        EXPECT_TRUE(m_sim.CommandAndWait("gprs requests"));
        for (const QString& l : m_sim.Output().mid(before))
            if (l.startsWith(QLatin1String("gprs requests")))
                return l.mid(13).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return {};
    }
    QByteArray TerminalImage()
    {
        const qsizetype before = m_sim.Output().size();
        EXPECT_TRUE(m_sim.CommandAndWait("gprs image"));
        for (const QString& l : m_sim.Output().mid(before))
            if (l.startsWith(QLatin1String("gprs image ")))
                return QByteArray::fromHex(l.mid(11).toLatin1());
        return {};
    }
    static QLineEdit* Edit(const CGPConfig& dlg, int id) { return qobject_cast<QLineEdit*>(dlg.Control(id)); }
    // Confirms the port dialog with the terminal's port and a password.
    static int ConfirmPort(QDialog& d, const QString& port, const QString& password)
    {
        auto& comm = dynamic_cast<CGPComm&>(d);
        comm.PortList()->setCurrentIndex(comm.PortList()->findText(port));
        comm.PasswordEdit()->setText(password);
        comm.accept();
        return comm.result();
    }

    CScopedScriptedPrompt m_prompt;
    CNxSimProcess m_sim;
    QString m_port;
};

// Lets the progress dialog run until pred holds, then closes it as Esc or its button does;
// then runs afterClose.
CScopedModalRunner::Answer RunProgressUntil(std::function<bool(CProcessDlg&)> pred, std::function<void()> afterClose = {})
{
    return [pred, afterClose](QDialog& d) {
        auto& p = dynamic_cast<CProcessDlg&>(d);
        p.show();
        EXPECT_TRUE(testutil::WaitFor([&] { return pred(p); }, 60000));
        p.reject();
        if (afterClose)
            afterClose();
        return p.result();
    };
}
}  // namespace

TEST_F(GprsDialogs, PortDialogChecks)
{
    StartTerminal();
    {
        CGPComm none([] { return QStringList(); });
        none.Init();
        none.accept();
        EXPECT_EQ(m_prompt->Ids(), std::vector<UINT>{62784});
        EXPECT_EQ(none.result(), QDialog::Rejected);
    }
    m_prompt->Clear();
    CGPComm comm(Ports());
    comm.Init();
    EXPECT_EQ(comm.PortList()->currentIndex(), 0);
    EXPECT_EQ(comm.PasswordEdit()->text(), QStringLiteral("59306142"));
    EXPECT_EQ(comm.PasswordEdit()->echoMode(), QLineEdit::Password);
    ConfirmPort(comm, m_port, QStringLiteral("5930614"));
    EXPECT_EQ(m_prompt->Ids(), std::vector<UINT>{62842});
    EXPECT_TRUE(Requests().isEmpty());
    EXPECT_EQ(ConfirmPort(comm, m_port, QStringLiteral("11111111")), QDialog::Rejected);
    EXPECT_EQ(m_prompt->Ids(), (std::vector<UINT>{62842, 63456}));
    EXPECT_EQ(CModbusGPRS::StoredPortName(), m_port);
    EXPECT_EQ(ConfirmPort(comm, m_port, QStringLiteral("59306142")), QDialog::Accepted);
    EXPECT_EQ(m_prompt->Ids().back(), 63458u);
    EXPECT_EQ(comm.Info().card, QStringLiteral("13912345678"));
    // A later showing, also of a new tool, selects the remembered port again.
    CGPComm again(Ports());
    again.Init();
    EXPECT_EQ(again.PortList()->currentText(), m_port);
    CRegistry::SetString(CModbusGPRS::CommPortKey(), QStringLiteral("COMMPORTNAME"), QStringLiteral("/dev/gone"));
    CGPComm stale(Ports());
    stale.Init();
    EXPECT_EQ(stale.PortList()->currentIndex(), 0);
}

TEST_F(GprsDialogs, DownloadChecksThenWritesTheImage)
{
    StartTerminal();
    CGPConfig dlg(Ports());
    EXPECT_EQ(dlg.CommPort(), QString());  // nothing stored yet
    {
        CScopedModalRunner runner([this](QDialog& d) { return ConfirmPort(d, m_port, QStringLiteral("59306142")); });
        dlg.OnCommConfig();
    }
    EXPECT_EQ(dlg.CommPort(), m_port);
    EXPECT_EQ(Edit(dlg, 1470)->text(), QStringLiteral("13912345678"));
    EXPECT_EQ(Edit(dlg, 1471)->text(), QStringLiteral("2"));
    Requests();
    m_prompt->Clear();
    Edit(dlg, 1052)->setText(QStringLiteral("ABCDEF1"));
    dlg.OnDownload();
    // Eight characters, but not of an ID (text that came from a file or the terminal).
    Edit(dlg, 1052)->setText(QStringLiteral("ABCDEFGH"));
    dlg.OnDownload();
    Edit(dlg, 1052)->setText(QStringLiteral("ABCDEF12"));
    Edit(dlg, 1470)->setText(QStringLiteral("1391234567"));
    dlg.OnDownload();
    Edit(dlg, 1470)->setText(QStringLiteral("1391234567x"));
    dlg.OnDownload();
    Edit(dlg, 1470)->setText(QStringLiteral("13912345678"));
    Edit(dlg, 1483)->setText(QStringLiteral("59"));
    dlg.OnDownload();
    EXPECT_EQ(m_prompt->Ids(), (std::vector<UINT>{63459, 63459, 63460, 63460, 0}));
    EXPECT_TRUE(Requests().isEmpty());
    Edit(dlg, 1483)->setText(QStringLiteral("600"));
    qobject_cast<QRadioButton*>(dlg.Control(1146))->click();
    Edit(dlg, 1474)->setText(QStringLiteral("plc.example.org"));
    {
        CScopedModalRunner runner(RunProgressUntil([](CProcessDlg& p) { return p.Finished(); }));
        dlg.OnDownload();
        EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CProcessDlg")});
    }
    auto* progress = dlg.findChild<CProcessDlg*>();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->Text(), g_LoadString(63392));
    EXPECT_EQ(progress->Step(), 21);
    // Enter does nothing there: only its button, Esc or the close box end it.
    EXPECT_EQ(testutil::EnterClosesFrom(*progress), QStringList());
    EXPECT_EQ(TerminalImage(), g_BuildGprsImage(dlg.Settings()));
    EXPECT_EQ(dlg.Settings().idleOffline, 600);
    EXPECT_EQ(Requests().size(), 22);  // the password check and 21 packets
}

// The tool shown and moved between two downloads: each time the progress window opens in the
// middle of the tool's window, whole on the screen and with its title, and the transfer starts
// once the window is up.
TEST_F(GprsDialogs, TheProgressWindowOpensOverTheToolEachTime)
{
    StartTerminal();
    CGPConfig dlg(Ports());
    {
        CScopedModalRunner runner([this](QDialog& d) { return ConfirmPort(d, m_port, QStringLiteral("59306142")); });
        dlg.OnCommConfig();
    }
    Edit(dlg, 1052)->setText(QStringLiteral("ABCDEF12"));
    Edit(dlg, 1470)->setText(QStringLiteral("13912345678"));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QRect screen = dlg.screen()->availableGeometry();
    for (const QPoint at : {QPoint(40, 30), QPoint(screen.width() / 3, screen.height() / 4)}) {
        dlg.move(at);
        QApplication::processEvents();
        QRect placed;
        QString title;
        bool startedBeforeShown = true;
        CScopedModalRunner runner([&](QDialog& d) {
            d.show();
            // The transfer waits for the window to be up: nothing takes the port during show().
            startedBeforeShown = dynamic_cast<CProcessDlg&>(d).Transfer().IsRunning();
            placed = d.frameGeometry();
            title = d.windowTitle();
            return RunProgressUntil([](CProcessDlg& p) { return p.Finished(); })(d);
        });
        QTest::mouseClick(qobject_cast<QPushButton*>(dlg.Control(1059)), Qt::LeftButton);
        ASSERT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CProcessDlg")});
        EXPECT_LE((placed.center() - dlg.frameGeometry().center()).manhattanLength(), 8)
            << placed.x() << "," << placed.y() << " over " << dlg.x() << "," << dlg.y();
        EXPECT_TRUE(screen.contains(placed));
        EXPECT_EQ(title, g_LoadString(63385));
        EXPECT_FALSE(startedBeforeShown);
    }
    dlg.hide();
}

// The centre's addresses typed as a user types them, from a click into the field, and what the
// terminal holds after the download.
TEST_F(GprsDialogs, AddressesTypedInOneGoReachTheTerminal)
{
    StartTerminal();
    CGPConfig dlg(Ports());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    {
        CScopedModalRunner runner([this](QDialog& d) { return ConfirmPort(d, m_port, QStringLiteral("59306142")); });
        dlg.OnCommConfig();
    }
    m_prompt->Clear();
    auto* ipRadio = qobject_cast<QRadioButton*>(dlg.Control(1145));
    QTest::mouseClick(ipRadio, Qt::LeftButton, {}, QPoint(6, ipRadio->height() / 2));
    const auto typeInto = [](QWidget* field, const char* text) {
        // A click near the left end of the field, where its first digits stand.
        const QPoint at(8, field->height() / 2);
        QWidget* target = field->childAt(at) ? field->childAt(at) : field;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(field, at));
        // Each key goes where the keyboard is, as the parts hand it on.
        for (const QChar c : QString::fromLatin1(text)) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QCoreApplication::processEvents();
        }
    };
    typeInto(dlg.Control(1503), "10.1.2.3");
    typeInto(dlg.Control(1504), "192.168.0.20");
    {
        CScopedModalRunner runner(RunProgressUntil([](CProcessDlg& p) { return p.Finished(); }));
        dlg.OnDownload();
    }
    EXPECT_TRUE(m_prompt->Records().empty()) << m_prompt->Records()[0].text.toStdString();
    EXPECT_EQ(dlg.Settings().ip, (std::array<std::uint8_t, 4>{10, 1, 2, 3}));
    EXPECT_EQ(dlg.Settings().backupIp, (std::array<std::uint8_t, 4>{192, 168, 0, 20}));
    EXPECT_EQ(TerminalImage(), g_BuildGprsImage(dlg.Settings()));
}

TEST_F(GprsDialogs, RefusalsNameTheirFieldAndSwitchedOffFieldsAreNotChecked)
{
    // What an upload from a blank terminal leaves: zeros everywhere.
    CGPConfig dlg(Ports());
    dlg.show();
    qobject_cast<QRadioButton*>(dlg.Control(1145))->click();  // the centre by IP: the domain's port is off
    ASSERT_FALSE(Edit(dlg, 1477)->isEnabled());
    for (int id : {1477, 1478, 1479, 1483, 1484, 1487, 1491, 1505})
        Edit(dlg, id)->setText(QStringLiteral("0"));
    qobject_cast<QRadioButton*>(dlg.Control(1489))->click();  // heartbeat "停止": its period is off
    ASSERT_FALSE(Edit(dlg, 1491)->isEnabled());
    struct Step {
        int id;
        const char* text;  // what the user then types there
        const char* message;
    };
    const Step steps[] = {
        {1478, "502", "IP地址端口：请输入一个介于 1 和 65535 之间的整数。"},
        {1479, "502", "备用IP端口：请输入一个介于 1 和 65535 之间的整数。"},
        {1483, "600", "空闲下线：请输入一个介于 60 和 65535 之间的整数。"},
        {1484, "30", "掉线重连：请输入一个介于 5 和 65535 之间的整数。"},
        {1487, "20", "信号下限：请输入一个介于 10 和 50 之间的整数。"},
        {1505, "10", "自动退出升级模式：请输入一个介于 5 和 30 之间的整数。"},
    };
    for (const Step& st : steps) {
        m_prompt->Clear();
        dlg.OnDownload();
        ASSERT_EQ(m_prompt->Records().size(), 1u) << st.id;
        EXPECT_EQ(m_prompt->Records()[0].text, QString::fromUtf8(st.message));
        EXPECT_EQ(dlg.focusWidget(), Edit(dlg, st.id)) << "the refused field takes the focus";
        Edit(dlg, st.id)->setText(QString::fromLatin1(st.text));
    }
    // The domain port (off with the IP centre) and the stopped heartbeat's period were never
    // asked about: every field passes, and what stops the download is the missing terminal.
    m_prompt->Clear();
    dlg.OnDownload();
    EXPECT_EQ(m_prompt->Ids(), std::vector<UINT>{63461});
    EXPECT_EQ(dlg.Settings().heartbeatPeriod, tagGprsConfig().heartbeatPeriod);
    // Switched on, the period is checked again.
    qobject_cast<QRadioButton*>(dlg.Control(1488))->click();
    m_prompt->Clear();
    dlg.OnDownload();
    ASSERT_FALSE(m_prompt->Records().empty());
    EXPECT_EQ(m_prompt->Records()[0].text, QString::fromUtf8("心跳周期：请输入一个介于 5 和 65535 之间的整数。"));
}

TEST_F(GprsDialogs, FailedPacketAndUploads)
{
    StartTerminal();
    CRegistry::SetString(CModbusGPRS::CommPortKey(), QStringLiteral("COMMPORTNAME"), m_port);
    CGPConfig dlg(Ports());
    ASSERT_EQ(dlg.CommPort(), m_port);  // stored and still offered
    Edit(dlg, 1490)->setText(QStringLiteral("beat"));
    ASSERT_TRUE(m_sim.CommandAndWait("gprs fail-packet 8"));
    {
        CScopedModalRunner runner(RunProgressUntil([](CProcessDlg& p) { return p.Text().startsWith(g_LoadString(63390)); }));
        dlg.OnDownload();  // checks the default configuration password first
    }
    EXPECT_EQ(dlg.findChild<CProcessDlg*>()->Step(), 7);
    // The refused packet is named with its registers.
    EXPECT_EQ(dlg.findChild<CProcessDlg*>()->Text(), g_LoadString(63390) + QStringLiteral("\n数据包8/21（寄存器6005～6024）被终端拒绝。"));
    QStringList sent = Requests();
    ASSERT_EQ(sent.size(), 9);
    EXPECT_EQ(sent.last(), QStringLiteral("16:6005"));
    // The whole image goes down; an upload after edits brings it back.
    ASSERT_TRUE(m_sim.CommandAndWait("gprs fail-packet 0"));
    {
        CScopedModalRunner runner(RunProgressUntil([](CProcessDlg& p) { return p.Finished(); }));
        dlg.OnDownload();
    }
    const tagGprsConfig downloaded = dlg.Settings();
    Edit(dlg, 1490)->setText(QStringLiteral("changed"));
    // Esc during the upload keeps the dialog's values. The terminal keeps its answer to the
    // third packet until Esc is in: the upload cannot have ended before, however busy the machine.
    ASSERT_TRUE(m_sim.CommandAndWait("gprs hold-packet 3"));
    {
        CScopedModalRunner runner(RunProgressUntil([](CProcessDlg& p) { return p.Step() >= 2; },
                                                   [this] { EXPECT_TRUE(m_sim.CommandAndWait("gprs release")); }));
        dlg.OnUpload();
    }
    EXPECT_EQ(Edit(dlg, 1490)->text(), QStringLiteral("changed"));
    // A failed upload too.
    ASSERT_TRUE(m_sim.CommandAndWait("gprs fail-packet 12"));
    {
        CScopedModalRunner runner(RunProgressUntil([](CProcessDlg& p) { return p.Text().startsWith(g_LoadString(63391)); }));
        dlg.OnUpload();
    }
    EXPECT_EQ(Edit(dlg, 1490)->text(), QStringLiteral("changed"));
    ASSERT_TRUE(m_sim.CommandAndWait("gprs fail-packet 0"));
    {
        CScopedModalRunner runner(RunProgressUntil([](CProcessDlg& p) { return p.Finished(); }));
        dlg.OnUpload();
    }
    EXPECT_EQ(Edit(dlg, 1490)->text(), QStringLiteral("beat"));
    EXPECT_EQ(dlg.Settings(), downloaded);
}

TEST_F(GprsDialogs, WrongConfigurationPasswordStopsBeforeAnyTransfer)
{
    StartTerminal({QStringLiteral("--gprs-password"), QStringLiteral("00000000")});
    CRegistry::SetString(CModbusGPRS::CommPortKey(), QStringLiteral("COMMPORTNAME"), m_port);
    CGPConfig dlg(Ports());
    CScopedModalRunner runner;
    dlg.OnDownload();
    dlg.OnUpload();
    EXPECT_EQ(m_prompt->Ids(), (std::vector<UINT>{63461, 63461}));
    EXPECT_TRUE(runner.Dialogs().isEmpty());
    EXPECT_EQ(Requests(), (QStringList{QStringLiteral("16:4998"), QStringLiteral("16:4998")}));
}

TEST_F(GprsDialogs, ClosingTheToolMidTransferIsClean)
{
    StartTerminal();
    CRegistry::SetString(CModbusGPRS::CommPortKey(), QStringLiteral("COMMPORTNAME"), m_port);
    auto dlg = std::make_unique<CGPConfig>(Ports());
    {
        // The progress dialog closes after the first step; the tool goes at once.
        CScopedModalRunner runner(RunProgressUntil([](CProcessDlg& p) { return p.Step() >= 1; }));
        dlg->OnUpload();
    }
    dlg.reset();
    EXPECT_TRUE(g_GprsCheckPassword(m_port, QStringLiteral("59306142")));
}

TEST_F(GprsDialogs, SaveAndOpenFiles)
{
    QTemporaryDir dir;
    CGPConfig dlg([] { return QStringList(); });
    Edit(dlg, 1469)->setText(QStringLiteral("1234567"));
    dlg.OnSaveConfig();
    EXPECT_TRUE(m_prompt->Records().empty());  // focus only, no file dialog
    Edit(dlg, 1469)->setText(QStringLiteral("12345678"));
    Edit(dlg, 1474)->setText(QStringLiteral("saved.example"));
    const QString path = dir.filePath(QStringLiteral("cfg.dat"));
    m_prompt->AnswerFile(path);
    dlg.OnSaveConfig();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes, g_BuildGprsImage(dlg.Settings()));
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    const QString shortPath = dir.filePath(QStringLiteral("short.dat"));
    QFile s(shortPath);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(bytes.left(500));
    s.close();
    CGPConfig other([] { return QStringList(); });
    m_prompt->AnswerFile(shortPath);
    other.OnOpenConfig();
    tagGprsConfig expected;
    g_ParseGprsImage(bytes.left(500), expected);
    EXPECT_EQ(other.Settings(), expected);
    EXPECT_EQ(Edit(other, 1474)->text(), QStringLiteral("saved.example"));
    EXPECT_EQ(Edit(other, 1490)->text(), QStringLiteral("Morvane-NET"));
}

TEST_F(GprsDialogs, SmsDialogStoresOnlyOnOk)
{
    tagGprsConfig cfg;
    {
        CSMSConfig dlg(&cfg);
        dlg.Field(1470)->setText(QStringLiteral("一二三四五六七"));
        dlg.Field(1058)->setText(QStringLiteral("1234567"));
        dlg.accept();
        EXPECT_EQ(m_prompt->Records().back().text, QStringLiteral("密码配置错误，请输入8位的密码"));
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        dlg.Field(1471)->setText(QStringLiteral("99"));
        dlg.Field(1058)->setText(QStringLiteral("12345678"));
        dlg.accept();
        EXPECT_EQ(m_prompt->Records().back().text, QStringLiteral("第1组 BFM #1：请输入一个介于 100 和 149 之间的整数。"));
        EXPECT_EQ(dlg.focusWidget(), dlg.Field(1471));
        EXPECT_EQ(cfg, tagGprsConfig());
        dlg.Field(1471)->setText(QStringLiteral("120"));
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(cfg.sms[0].name, QStringLiteral("一二三四五"));
    EXPECT_EQ(cfg.sms[0].bfm[0], 120);
    EXPECT_EQ(cfg.smsPassword, QStringLiteral("12345678"));
    const tagGprsConfig before = cfg;
    CSMSConfig cancelled(&cfg);
    cancelled.Field(1475)->setText(QStringLiteral("x"));
    cancelled.reject();
    EXPECT_EQ(cfg, before);
}
