// The link settings rules against a scripted library: what OK and the framing search call, what
// they leave in the record, and what the user is told.
#include "config/link/bitmapcombo.h"
#include "config/link/commsettingdlg.h"
#include "config/link/commsettingmodel.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QPainter>
#include <gtest/gtest.h>
#include <cerrno>
#include <deque>
#include <optional>
#include <functional>

namespace {
class CScriptedLibrary : public ILinkLibrary {
public:
    void SetInterface(EnumInterfaceType type) override
    {
        log << QStringLiteral("iface %1").arg(int(type));
        onInterface = type;
    }
    void SetRecord(const tagSerialInfo& r) override
    {
        log << QStringLiteral("record %1 %2").arg(r.nPort).arg(r.nTcpPort);
        onRecord = r;
    }
    int OpenError(QString* target) override
    {
        if (target)
            *target = busyPort;
        return busyPort.isEmpty() ? 0 : EBUSY;
    }
    void Close() override { log << QStringLiteral("close"); }
    long OpenAndProbe(const tagSerialInfo& r) override
    {
        log << QStringLiteral("open %1 %2").arg(r.nPort).arg(r.nTcpPort);
        return probe.empty() ? 1 : Take(probe);
    }
    int GetUSBCount() override { return usbCount; }
    long TestBaudRate(const tagSerialInfo& r, int wait, QByteArray* answer) override
    {
        tried << QStringLiteral("%1-%2%3%4/%5").arg(r.nBaudRate).arg(r.nDataBits).arg(r.nParity).arg(r.nStopBits).arg(wait);
        if (onStep)
            onStep();
        if (int(tried.size()) == answerAt) {
            *answer = answerBytes;
            return 1;
        }
        return 3;
    }
    void SetSerialDevice(int port, const QString& device) override { log << QStringLiteral("device %1 %2").arg(port).arg(device); }
    QStringList SerialPorts() override { return ports; }
    void Wait(int) override {}
    long ProbeModem(const tagSerialInfo& r) override
    {
        log << QStringLiteral("modem %1").arg(r.nPort);
        return modem;
    }
    void CancelTest() override { log << QStringLiteral("cancel"); }

    static long Take(std::deque<long>& q)
    {
        const long v = q.front();
        q.pop_front();
        return v;
    }
    QStringList log, tried, ports = {"/dev/ttyS0", "/dev/ttyUSB0"};
    std::deque<long> probe;
    int usbCount = 2;
    int answerAt = -1;
    QByteArray answerBytes;
    long modem = 1;  // no modem answers
    std::function<void()> onStep;  // while a step waits for its answer
    // The link the library is on, as the calls left it (-1: no interface set).
    int onInterface = -1;
    std::optional<tagSerialInfo> onRecord;
    QString busyPort;  // a port another program holds: the last opening failed with EBUSY on it
};

class LinkSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    }
    CScriptedLibrary lib;
    tagSerialInfo record;
    int connected = -1;
    int iface = emInterfaceSerial;
    CScopedScriptedPrompt prompt;
};
}  // namespace

TEST(LinkSettingsRules, FramingTableAndPortNumbers)
{
    tagSerialInfo r;
    r.nBaudRate = 19200;
    r.nParity = 2;
    const auto t = CCommSettingModel::FramingTable(r);
    EXPECT_EQ(t[0].baud, 19200);
    EXPECT_EQ(t[0].parity, 2);
    EXPECT_EQ(t[0].wait, 150);
    // 115200 first in its six framings, 4800 last.
    EXPECT_EQ(t[1].baud, 115200);
    EXPECT_EQ(t[2].parity, 2);    // 8-even-1
    EXPECT_EQ(t[3].parity, 1);    // 8-odd-1
    EXPECT_EQ(t[4].stopBits, 2);  // 8-none-2
    EXPECT_EQ(t[7].baud, 9600);
    EXPECT_EQ(t[31].baud, 1200);
    EXPECT_EQ(t[31].wait, 400);
    EXPECT_EQ(t[37].wait, 200);
    EXPECT_EQ(t[48].baud, 4800);
    EXPECT_EQ(t[48].wait, 150);
    struct Case { const char* text; int port; };
    for (const Case& c : {Case{"COM10", 10}, Case{"COM1", 1}, Case{"/dev/ttyS0", 1}, Case{"/dev/ttyS3", 4},
                          Case{"/dev/pts/7", 0}, Case{"/dev/ttyUSB0", 0}, Case{"", 0}})
        EXPECT_EQ(g_SerialPortNumber(QString::fromLatin1(c.text)), c.port) << c.text;
}

TEST_F(LinkSettings, SerialOK)
{
    record.nBaudRate = 115200;
    CCommSettingModel m(lib, &record, &connected, &iface);
    m.Init();
    EXPECT_EQ(m.m_nChoice, 0);
    EXPECT_EQ(m.m_strPortText, "/dev/ttyS0") << "the record's COM1 is the first serial device";
    EXPECT_EQ(m.m_nBaudSelection, 7) << "the baud rate the link uses";
    EXPECT_TRUE(m.GetEnables().test);
    EXPECT_FALSE(m.GetEnables().ip);
    m.m_strPortText = "COM10";
    ASSERT_TRUE(m.OnOK());
    EXPECT_EQ(record.nPort, 10);
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62773});
    EXPECT_EQ(lib.log, (QStringList{"close", "device 10 ", "iface 0", "open 10 9016"}));
    // A typed device path: the library gets the path, the record port 0.
    m.m_strPortText = "/dev/pts/9";
    ASSERT_TRUE(m.OnOK());
    EXPECT_EQ(record.nPort, 0);
    EXPECT_EQ(m.GetDevice(), "/dev/pts/9");
    EXPECT_TRUE(lib.log.contains("device 0 /dev/pts/9"));
}

TEST_F(LinkSettings, SerialRefusals)
{
    lib.ports.clear();
    CCommSettingModel m(lib, &record, &connected, &iface);
    m.Init();
    EXPECT_TRUE(m.m_strPortText.isEmpty()) << "a port the machine does not have is not offered";
    EXPECT_FALSE(m.OnOK());
    EXPECT_EQ(lib.log, QStringList{"close"}) << "the current link is closed first";
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62784});
    prompt->Clear();
    m.m_strPortText = "/dev/pts/77";
    lib.probe = {3};
    EXPECT_FALSE(m.OnOK());
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{62783});
    EXPECT_TRUE(prompt->Records()[0].text.endsWith("控制器没有在规定的时间内应答。"));
    EXPECT_EQ(record.nPort, 0) << "the new port stays in the record";
}

// Whatever the dialog switched the library to (a radio button, an OK that was refused, a
// framing search), a refused OK and Cancel leave the library on the link in use when the dialog
// opened; a dialog that switched nothing sets nothing.
TEST_F(LinkSettings, RefusedOKAndCancelLeaveTheLibraryOnTheLinkInUse)
{
    struct Case {
        const char* what;
        int start;
        std::function<void(CCommSettingModel&)> act;
        UINT refusal;  // 0: nothing is refused
    };
    const Case cases[] = {
        {"nothing", emInterfaceEthernet, [](CCommSettingModel&) {}, 0},
        {"radio", emInterfaceEthernet, [](CCommSettingModel& m) { m.OnInterfaceChange(0); }, 0},
        {"serial refused", emInterfaceEthernet,
         [](CCommSettingModel& m) {
             m.OnInterfaceChange(0);
             m.m_strPortText = "/dev/pts/77";
             EXPECT_FALSE(m.OnOK());
         },
         62783},
        {"ethernet refused", emInterfaceSerial,
         [](CCommSettingModel& m) {
             m.OnInterfaceChange(1);
             m.m_strPortBox = "9020";
             EXPECT_FALSE(m.OnOK());
         },
         63383},
        {"usb refused", emInterfaceEthernet,
         [](CCommSettingModel& m) {
             m.OnInterfaceChange(2);
             m.m_nUSBSelection = 1;
             EXPECT_FALSE(m.OnOK());
         },
         63400},
        {"framing search", emInterfaceUSB,
         [](CCommSettingModel& m) {
             m.OnInterfaceChange(0);
             m.m_strPortText = "COM4";
             m.OnTest();
         },
         64229},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScriptedLibrary library;
        library.probe = {15, 15};
        tagSerialInfo inUse;
        inUse.nPort = 2;
        inUse.nTcpPort = 9016;
        inUse.nIPAddr = 0x0100007F;
        tagSerialInfo copy = inUse;
        int shown = c.start, linked = 0;
        prompt->Clear();
        CCommSettingModel m(library, &copy, &linked, &shown, QStringLiteral("/dev/ttyUSB3"));
        m.Init();
        c.act(m);
        EXPECT_EQ(prompt->Ids(), c.refusal ? std::vector<UINT>{c.refusal} : std::vector<UINT>{});
        ASSERT_TRUE(m.OnCancel());
        if (std::string(c.what) == "nothing") {
            EXPECT_EQ(library.onInterface, -1);
            EXPECT_FALSE(library.onRecord.has_value());
            continue;
        }
        EXPECT_EQ(library.onInterface, c.start);
        ASSERT_TRUE(library.onRecord.has_value());
        EXPECT_EQ(library.onRecord->nPort, 2);
        EXPECT_EQ(library.onRecord->nTcpPort, 9016);
        EXPECT_EQ(library.onRecord->nIPAddr, 0x0100007F);
        EXPECT_TRUE(library.log.contains("device 2 /dev/ttyUSB3")) << library.log.join(", ").toStdString();
    }
}

// A serial OK refused names the true cause in one box: a port another program holds by its
// path, a peer that answers as no controller does without a word of a port in use or broken.
TEST_F(LinkSettings, ARefusedSerialLinkGivesItsTrueCause)
{
    struct Case {
        long probe;
        const char* busy;
        const char* says;
        bool portWording;  // the stock "in use or damaged" text
    };
    for (const Case& c : {Case{4, "/dev/pts/77", "/dev/pts/77已被另一个程序占用", true},
                          Case{4, "", "端口无法打开或对方拒绝连接。", true},
                          Case{15, "", "对方有应答，但不是控制器的应答。", false},
                          Case{3, "", "控制器没有在规定的时间内应答。", false}}) {
        SCOPED_TRACE(c.says);
        prompt->Clear();
        lib.probe = {c.probe};
        lib.busyPort = QString::fromUtf8(c.busy);
        CCommSettingModel m(lib, &record, &connected, &iface);
        m.Init();
        m.m_strPortText = "/dev/pts/77";
        EXPECT_FALSE(m.OnOK());
        ASSERT_EQ(prompt->Ids(), std::vector<UINT>{62783});
        const QString text = prompt->Records()[0].text;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("被占用或损坏")), c.portWording) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("/dev/pts/77"))) << text.toStdString();
    }
}

TEST_F(LinkSettings, SerialPortWithAModemIsTakenForDialling)
{
    iface = emInterfaceEthernet;
    CCommSettingModel m(lib, &record, &connected, &iface);
    m.Init();
    m.OnInterfaceChange(0);
    m.m_strPortText = "/dev/pts/5";
    // No controller, and a modem answers: the port is the link; the controller is dialled.
    lib.probe = {3};
    lib.modem = 0;
    ASSERT_TRUE(m.OnOK());
    EXPECT_EQ(iface, emInterfaceSerial);
    EXPECT_EQ(connected, 0) << "no controller answered yet";
    EXPECT_EQ(m.GetDevice(), "/dev/pts/5");
    EXPECT_EQ(lib.log.mid(lib.log.size() - 3), (QStringList{"open 0 9016", "close", "modem 0"}));
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{62773});
    EXPECT_TRUE(prompt->Records()[0].text.contains("Modem")) << prompt->Records()[0].text.toStdString();
    // A port that cannot be opened is not asked for a modem.
    prompt->Clear();
    lib.log.clear();
    lib.probe = {4};
    EXPECT_FALSE(m.OnOK());
    EXPECT_FALSE(lib.log.contains("modem 0"));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62783});
}

TEST_F(LinkSettings, HighLatencyTimeout)
{
    struct Case { bool on; const char* box; int stored; };
    for (const Case& c : {Case{true, "25", 10}, Case{true, "0", 0}, Case{true, "7", 7}, Case{false, "5", 0}}) {
        record.nTimeout = 0;
        CCommSettingModel m(lib, &record, &connected, &iface);
        m.Init();
        EXPECT_FALSE(m.GetEnables().timeout);
        m.m_bHighLatency = c.on;
        m.m_strTimeoutBox = QString::fromLatin1(c.box);
        ASSERT_TRUE(m.OnOK());
        EXPECT_EQ(record.nTimeout, c.stored) << c.box;
    }
    record.nTimeout = 4;
    CCommSettingModel m(lib, &record, &connected, &iface);
    m.Init();
    EXPECT_TRUE(m.m_bHighLatency);
    EXPECT_EQ(m.m_strTimeoutBox, "4");
    EXPECT_TRUE(m.GetEnables().timeout);
}

TEST_F(LinkSettings, Ethernet)
{
    // A record with port 5000 opens on that port; a typed port is taken, a port that is no port
    // is refused before anything is tried.
    iface = emInterfaceEthernet;
    record.nTcpPort = 5000;
    record.nIPAddr = 0x0100007F;
    CCommSettingModel m(lib, &record, &connected, &iface);
    m.Init();
    EXPECT_EQ(m.m_nChoice, 1);
    EXPECT_EQ(m.m_nIPHost, 0x7F000001u);
    EXPECT_EQ(m.m_nPeerType, 1);
    EXPECT_EQ(m.m_strPortBox, "5000");
    for (const char* bad : {"0", "65536", ""}) {
        m.m_strPortBox = QString::fromLatin1(bad);
        EXPECT_FALSE(m.OnOK()) << bad;
        EXPECT_EQ(record.nTcpPort, 5000) << bad;
    }
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>(3, 63383));
    prompt->Clear();
    m.m_strPortBox = QStringLiteral("502");
    ASSERT_TRUE(m.OnOK());
    EXPECT_EQ(record.nTcpPort, 502);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63384});
    // A failed attempt puts the address and port back and the previous interface.
    prompt->Clear();
    lib.log.clear();
    lib.probe = {4};
    m.m_nIPHost = 0x0A000001;
    EXPECT_FALSE(m.OnOK());
    EXPECT_EQ(record.nIPAddr, 0x0100007F);
    EXPECT_EQ(record.nTcpPort, 502);
    EXPECT_EQ(connected, 0);
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{63383});
    EXPECT_TRUE(prompt->Records()[0].text.endsWith("端口无法打开或对方拒绝连接。"));
    // Switching from serial to Ethernet keeps 9016 and switches the library at once.
    iface = emInterfaceSerial;
    tagSerialInfo fresh;
    CCommSettingModel s(lib, &fresh, &connected, &iface);
    s.Init();
    lib.log.clear();
    s.OnInterfaceChange(1);
    EXPECT_EQ(lib.log, (QStringList{"close", "iface 1"}));
    EXPECT_EQ(iface, 1);
    EXPECT_EQ(s.m_strPortBox, "9016");
    EXPECT_TRUE(s.GetEnables().ip);
}

TEST_F(LinkSettings, USB)
{
    iface = emInterfaceUSB;
    record.nUSBIndex = 1;
    CCommSettingModel m(lib, &record, &connected, &iface);
    m.Init();
    EXPECT_EQ(m.m_usbEntries, (QStringList{"USB0", "USB1"}));
    EXPECT_EQ(m.m_nUSBSelection, 1);
    lib.probe = {3};
    EXPECT_FALSE(m.OnOK());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63400});
    prompt->Clear();
    ASSERT_TRUE(m.OnOK());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{63401});
    EXPECT_EQ(iface, 2);
    m.m_nUSBSelection = -1;
    prompt->Clear();
    EXPECT_FALSE(m.OnOK());
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{64187});
}

TEST_F(LinkSettings, FramingSearch)
{
    // The third framing answers with 0xC8: 8 data bits, 2 stop bits, no parity, whatever answered.
    lib.answerAt = 3;
    lib.answerBytes = QByteArray(1, char(0xC8));
    CCommSettingModel m(lib, &record, &connected, &iface);
    m.Init();
    m.m_strPortText = "COM3";
    QStringList progress;
    m.OnTest([&] { progress << m.m_strProgress; });
    EXPECT_EQ(lib.tried, (QStringList{"115200-801/150", "115200-801/100", "115200-821/100"}));
    EXPECT_EQ(progress.first(), "进度:COM3:115200,N,8,1");
    EXPECT_EQ(record.nBaudRate, 115200);
    EXPECT_EQ(record.nDataBits, 8);
    EXPECT_EQ(record.nStopBits, 2);
    EXPECT_EQ(record.nParity, 0);
    EXPECT_EQ(m.m_strProgress, "测试成功，波特率为115200\nN,8,2");
    EXPECT_FALSE(m.m_bTestRunning);
    EXPECT_TRUE(prompt->Records().empty());
    EXPECT_TRUE(m.OnCancel()) << "Cancel after a test; the record keeps the framing found";

    // Nothing answers: everything but the new port goes back, and the user is told.
    tagSerialInfo other;
    other.nBaudRate = 9600;
    other.nTimeout = 3;
    CScriptedLibrary silent;
    CCommSettingModel s(silent, &other, &connected, &iface);
    s.Init();
    s.m_strPortText = "/dev/ttyS4";
    s.m_bHighLatency = false;
    s.OnTest();
    EXPECT_EQ(silent.tried.size(), 49);
    EXPECT_EQ(other.nBaudRate, 9600);
    EXPECT_EQ(other.nTimeout, 3);
    EXPECT_EQ(other.nPort, 5);
    EXPECT_EQ(s.m_strProgress, "进度:测试失败！");
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{64229});
}

// The progress names the port as it was typed, and a cancel ends the search at once: the record
// as it was, no message.
TEST_F(LinkSettings, FramingSearchNamesThePortAndStopsOnCancel)
{
    record.nBaudRate = 19200;
    CCommSettingModel m(lib, &record, &connected, &iface);
    m.Init();
    m.m_strPortText = "/dev/ttyS0";
    QStringList progress;
    m.OnTest([&] {
        progress << m.m_strProgress;
        if (progress.size() == 3)
            m.CancelTest();
    });
    EXPECT_EQ(progress.first(), "进度:/dev/ttyS0:19200,N,8,1");
    EXPECT_EQ(lib.tried.size(), 2) << "no step after the cancel";
    EXPECT_TRUE(lib.log.contains(QStringLiteral("cancel")));
    EXPECT_EQ(record.nBaudRate, 19200);
    EXPECT_EQ(record.nPort, 1);
    EXPECT_EQ(m.m_strProgress, "进度:测试已取消");
    EXPECT_FALSE(m.m_bTestRunning);
    EXPECT_TRUE(prompt->Records().empty());
}

// The search stopped with its own button in the shown dialog: the baud box shows again the rate it
// showed before the search, not the last one tried.
TEST_F(LinkSettings, StoppingTheSearchShowsTheBaudRateAgain)
{
    record.nBaudRate = 19200;
    CCommSettingDlg dlg(lib, &record, &connected, &iface, QString());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QComboBox* baudBox = nullptr;
    for (QComboBox* c : dlg.findChildren<QComboBox*>())
        if (c->findText(QStringLiteral("9600")) >= 0)
            baudBox = c;
    ASSERT_TRUE(baudBox);
    EXPECT_EQ(baudBox->currentText(), QStringLiteral("19200"));
    QTest::keyClick(dlg.PortList()->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dlg.PortList()->lineEdit(), QStringLiteral("/dev/ttyUSB0"));
    QString shownWhileRunning;
    lib.onStep = [&] {
        if (lib.tried.size() == 3) {
            shownWhileRunning = baudBox->currentText();
            QTest::mouseClick(dlg.TestButton(), Qt::LeftButton);  // "停止测试"
        }
    };
    QTest::mouseClick(dlg.TestButton(), Qt::LeftButton);  // returns when the search has ended
    EXPECT_EQ(shownWhileRunning, QStringLiteral("115200"));
    EXPECT_EQ(dlg.ProgressLabel()->text(), g_DialogText(QStringLiteral("进度:测试已取消")));
    EXPECT_EQ(baudBox->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(dlg.TestButton()->text(), g_DialogText(QStringLiteral("测试")));
}

TEST(BitmapCombo, SizesAndDrawing)
{
    CBitmapCombo combo;
    QPixmap a(16, 16), b(24, 12);
    a.fill(Qt::blue);
    b.fill(Qt::green);
    EXPECT_EQ(combo.AddItem(&a, "COM1"), 0);
    EXPECT_EQ(combo.AddItem(&b, QString()), 1);
    EXPECT_EQ(combo.ItemHeight(), 22);
    EXPECT_EQ(combo.MeasureItem(), QSize(26, 18));
    EXPECT_EQ(combo.InsertItem(7, &a, "x"), -1);
    EXPECT_EQ(combo.count(), 2);
    combo.clear();
    EXPECT_EQ(combo.ItemHeight(), 22) << "emptying the list keeps the largest sizes";
    combo.AddItem(&b, QString());
    combo.AddItem(&a, "COM1");

    // An item without text shows its picture centred; a selected item is filled with the highlight.
    QImage img(60, 22, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        combo.DrawItem(p, img.rect(), 0, false, false);
    }
    EXPECT_EQ(img.pixelColor(30, 11), QColor(Qt::green));
    EXPECT_EQ(img.pixelColor(5, 11), combo.palette().color(QPalette::Base));
    {
        QPainter p(&img);
        combo.DrawItem(p, img.rect(), 1, true, false);
    }
    EXPECT_EQ(img.pixelColor(58, 2), combo.palette().color(QPalette::Highlight));
    EXPECT_EQ(img.pixelColor(4, 11), QColor(Qt::blue)) << "the picture stands at the left";
    // Disabled: no fill at all.
    combo.setEnabled(false);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        combo.DrawItem(p, img.rect(), 1, true, false);
    }
    EXPECT_EQ(img.pixelColor(58, 2), QColor(Qt::white));
    // Magenta pixels of a picture are transparent.
    const QPixmap port = CBitmapCombo::SerialPortPicture();
    CBitmapCombo c2;
    c2.AddItem(&port, QString());
    img.fill(Qt::white);
    {
        QPainter p(&img);
        c2.DrawItem(p, img.rect(), 0, false, false);
    }
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            ASSERT_NE(img.pixelColor(x, y), QColor(255, 0, 255)) << x << "," << y;
}

// 127.0.0.1 typed over the selected first part of 192.168.1.10 in the shown dialog: each "." goes
// on to the next part, which the digits after it replace.
TEST_F(LinkSettings, AnAddressTypedOverItsFirstPartReplacesEachPart)
{
    iface = emInterfaceEthernet;
    CCommSettingDlg dlg(lib, &record, &connected, &iface, QString());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QLineEdit* ip = dlg.IPEdit();
    ip->setText(QStringLiteral("192.168.1.10"));
    ip->setFocus();
    ip->setSelection(0, 3);
    QTest::keyClicks(ip, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ip->text(), QStringLiteral("127.0.0.1"));
    // At the end of the address a dot is typed as before.
    ip->setText(QStringLiteral("10"));
    ip->setCursorPosition(2);
    QTest::keyClicks(ip, QStringLiteral(".1"));
    EXPECT_EQ(ip->text(), QStringLiteral("10.1"));
}
