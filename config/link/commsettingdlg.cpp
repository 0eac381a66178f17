/*
 * Connects the link settings model to its controls and to the communication library. Take copies
 * the controls into the model, a model method acts on that, and Show writes the model back to the
 * controls, so a handler that acts on typed values calls Take first and Show last. The library
 * adaptor passes its calls to CCommunicater and runs the slow baud rate step on a thread while the
 * window keeps handling events. Those events can re-enter the dialog during a test, which is why
 * accept, reject and the test button look at m_bTestRunning first.
 */
#include "config/link/commsettingdlg.h"
#include "config/link/bitmapcombo.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "platform/widgets/waitcursor.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSerialPortInfo>
#include <QThread>
#include <QVBoxLayout>
#include <thread>

// ---- the library -----------------------------------------------------------------------------

void CCommLibrary::SetInterface(EnumInterfaceType type) { CCommunicater::SetInterface(type); }

void CCommLibrary::Close() { CCommunicater::CloseCPPSerialPort(); }

long CCommLibrary::OpenAndProbe(const tagSerialInfo& record)
{
    // The state request opens the link of the record; its result tells a refused port or peer
    // from a controller that does not answer.
    CCommunicater::SetCommunicatCPPCfg(&record, 0);
    // The call needs a place for the state, but the state is not used: the model judges the link
    // by the returned code, where 1 is success.
    EnumGCMState state;
    return CCommunicater::GetGCMState(&state, 0, emExecuteBlock, emCommandLevelNormal);
}

long CCommLibrary::ProbeModem(const tagSerialInfo& record)
{
    // AT commands open the port without the controller's greeting.
    CCommunicater::SetCommunicatCPPCfg(&record, 0);
    // Success is 0 here, unlike OpenAndProbe, where it is 1; OnOK tests each accordingly.
    return CCommunicater::ATCmdSend(QStringLiteral("AT"), emExecuteBlock, emCommandLevelNormal);
}

int CCommLibrary::GetUSBCount() { return CCommunicater::GetUSBCount(); }

long CCommLibrary::TestBaudRate(const tagSerialInfo& record, int wait, QByteArray* answer)
{
    // A step waits seconds on a port without a controller: it runs off the window's thread, so
    // that the window keeps painting and its Stop reaches CancelTest.
    CCommunicater::CancelWaiting(false);
    // Reset before the thread starts, since a cancelled earlier step leaves it set. A cancel that
    // comes before this call is therefore forgotten here, and the caller has to check its own flag
    // first.
    m_cancelled = false;
    std::atomic<bool> done{false};
    long result = 0;
    QByteArray got;
    // The thread works on locals of this function by reference, which holds because it is joined
    // before the function returns. The record must stay unchanged as long as the step runs.
    std::thread step([&] {
        CCommunicater::OpenCPPSerialPort(&record);
        unsigned char first = 0;
        // A cancel that arrives while the port is being opened skips the test itself; the result
        // then stays 0.
        if (!m_cancelled)
            result = CCommunicater::TestBauteRate(&first, wait, &got, 0, emExecuteBlock, emCommandLevelNormal);
        done = true;
    });
    // Handles events for up to 20 ms and then sleeps 5 ms, so the window stays responsive without
    // a busy loop. Clicks on the dialog are delivered from inside this loop.
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // The result and the answer are read after the join, when the thread can no longer write to
    // them.
    step.join();
    // Lifts the cancel that CancelTest may have set, so that it does not carry over to later
    // library calls.
    CCommunicater::CancelWaiting(false);
    if (answer)
        *answer = got;
    // A cancelled step reports 0 even if an answer arrived at the last moment, so it cannot pass
    // for the success code 1.
    return m_cancelled ? 0 : result;
}

void CCommLibrary::CancelTest()
{
    // The flag is set before the wait is broken off, so the step that wakes up is already reported
    // as cancelled.
    m_cancelled = true;
    CCommunicater::CancelWaiting(true);
}

void CCommLibrary::SetSerialDevice(int port, const QString& device) { CCommunicater::SetSerialDeviceName(port, device); }

void CCommLibrary::SetRecord(const tagSerialInfo& record) { CCommunicater::SetCommunicatCPPCfg(&record, 0); }

int CCommLibrary::OpenError(QString* target) { return CCommunicater::LastOpenError(target); }

QStringList CCommLibrary::SerialPorts()
{
    QStringList ports;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts())
        ports << p.systemLocation();
    // Sorted as text, so /dev/ttyS10 comes before /dev/ttyS2.
    ports.sort();
    return ports;
}

void CCommLibrary::Wait(int ms) { QThread::msleep(ulong(ms)); }

// ---- the dialog ------------------------------------------------------------------------------

namespace {
// The address typed over a part of the one it shows: "." at the dot that ends the part goes on to
// the next part, selected, so that "127.0.0.1" typed over the selected "192" of 192.168.1.10 is
// 127.0.0.1 (the validator would refuse a second dot, and every digit after it).
class CAddressDots : public QObject {
public:
    // The edit is the parent of the filter and deletes it, so the dialog keeps no pointer to it.
    explicit CAddressDots(QLineEdit* edit) : QObject(edit), m_edit(edit) { edit->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != m_edit || e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->text() != QLatin1String("."))
            return false;
        const QString text = m_edit->text();
        // With a selection the dot is looked for at its end, otherwise at the cursor. A dot typed
        // anywhere else, or at the end of the text, goes on to the edit and its validator.
        const int at = m_edit->hasSelectedText() ? m_edit->selectionEnd() : m_edit->cursorPosition();
        if (at >= text.size() || text[at] != u'.')
            return false;
        const int from = at + 1;
        const qsizetype next = text.indexOf(u'.', from);
        m_edit->setSelection(from, int(next < 0 ? text.size() : next) - from);
        return true;
    }

private:
    QLineEdit* m_edit;
};
}  // namespace

CCommSettingDlg::CCommSettingDlg(ILinkLibrary& lib, tagSerialInfo* link, int* connected, int* iface, const QString& device,
                                 QWidget* parent)
    : QDialog(parent), m_model(lib, link, connected, iface, device)
{
    setWindowTitle(g_DialogText(QStringLiteral("连接设置")));
    auto* lay = new QVBoxLayout(this);
    auto* kinds = new QHBoxLayout;
    m_radios = new QButtonGroup(this);
    const QString kindTexts[] = {g_DialogText(QStringLiteral("串口")), g_DialogText(QStringLiteral("以太网")), QStringLiteral("USB")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(kindTexts[i], this);
        // The button ids are the model's choice numbers: 0 serial, 1 Ethernet, 2 USB.
        m_radios->addButton(b, i);
        kinds->addWidget(b);
    }
    kinds->addStretch(1);
    lay->addLayout(kinds);

    auto* serial = new QGroupBox(g_DialogText(QStringLiteral("串口")), this);
    auto* sg = new QGridLayout(serial);
    m_ports = new CBitmapCombo(serial);
    m_ports->setEditable(true);   // a device path may be typed (a pty stands in for hardware)
    // Otherwise Enter in the edit would add the typed text to the list as an item without a
    // picture.
    m_ports->setInsertPolicy(QComboBox::NoInsert);
    m_ports->setMinimumContentsLength(18);
    m_baud = new QComboBox(serial);
    for (int b : CCommSettingModel::nBaudRates)
        m_baud->addItem(QString::number(b));
    // The rate is shown, not chosen: Take does not read this box, and the model sets it from the
    // record or during a test.
    m_baud->setEnabled(false);
    m_test = new QPushButton(g_DialogText(QStringLiteral("测试")), serial);
    m_progress = new QLabel(g_DialogText(QStringLiteral("进度：")), serial);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setWordWrap(true);
    // Room for two lines, so that a wrapped message fits without the rows moving.
    m_progress->setMinimumHeight(m_progress->fontMetrics().height() * 2 + 4);
    sg->addWidget(new QLabel(g_DialogText(QStringLiteral("连接串口：")), serial), 0, 0);
    sg->addWidget(m_ports, 0, 1);
    sg->addWidget(new QLabel(g_DialogText(QStringLiteral("波特率：")), serial), 1, 0);
    sg->addWidget(m_baud, 1, 1);
    sg->addWidget(m_test, 0, 2, 2, 1);
    sg->addWidget(m_progress, 2, 0, 1, 3);
    sg->setColumnStretch(1, 1);
    lay->addWidget(serial);

    auto* usb = new QGroupBox(QStringLiteral("USB"), this);
    auto* ug = new QGridLayout(usb);
    m_usb = new QComboBox(usb);
    ug->addWidget(new QLabel(g_DialogText(QStringLiteral("连接USB口：")), usb), 0, 0);
    ug->addWidget(m_usb, 0, 1);
    ug->setColumnStretch(1, 1);
    lay->addWidget(usb);

    auto* eth = new QGroupBox(g_DialogText(QStringLiteral("以太网")), this);
    auto* eg = new QGridLayout(eth);
    m_peer = new QComboBox(eth);
    m_peer->addItem(g_LoadString(64386));
    m_peer->addItem(g_LoadString(64387));
    m_peer->setEnabled(false);
    m_ip = new QLineEdit(eth);
    // One part from 0 to 255 without leading zeros. The pattern below puts it in both places and
    // accepts one to four parts with an optional dot at the end, so an address is valid while it
    // is still being typed.
    static const QString octet = QStringLiteral("(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)");
    m_ip->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^%1(\\.%1){0,3}\\.?$").arg(octet)), m_ip));
    new CAddressDots(m_ip);
    m_portBox = new QLineEdit(eth);
    m_portBox->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), m_portBox));
    eg->addWidget(new QLabel(g_DialogText(QStringLiteral("对端设备类型：")), eth), 0, 0);
    eg->addWidget(m_peer, 0, 1);
    eg->addWidget(new QLabel(g_DialogText(QStringLiteral("对端IP地址：")), eth), 1, 0);
    eg->addWidget(m_ip, 1, 1);
    eg->addWidget(new QLabel(g_DialogText(QStringLiteral("端口号：")), eth), 2, 0);
    eg->addWidget(m_portBox, 2, 1);
    eg->setColumnStretch(1, 1);
    lay->addWidget(eth);

    auto* latency = new QHBoxLayout;
    m_highLatency = new QCheckBox(g_DialogText(QStringLiteral("高延时模式")), this);
    m_timeout = new QLineEdit(this);
    m_timeout->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), m_timeout));
    m_timeout->setMaximumWidth(m_timeout->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    latency->addWidget(m_highLatency);
    latency->addSpacing(12);
    latency->addWidget(new QLabel(g_DialogText(QStringLiteral("超时时间(s)：")), this));
    latency->addWidget(m_timeout);
    latency->addStretch(1);
    lay->addLayout(latency);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(g_DialogText(QStringLiteral("确定")), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(g_DialogText(QStringLiteral("取消")), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCommSettingDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCommSettingDlg::reject);
    lay->addWidget(buttons);

    // The model is filled and shown before the signals are connected, so the first filling of the
    // controls does not run the handlers below.
    m_model.Init();
    FillPorts();
    Show();

    // Sent for clicks but not for setChecked, so Show can set the button without coming back here.
    // During a test the model refuses the change and Show puts the old button back.
    connect(m_radios, &QButtonGroup::idClicked, this, [this](int id) {
        Take();
        m_model.OnInterfaceChange(id);
        Show();
    });
    // Take saves the typed port first, because FillPorts clears the list and then restores the
    // text from the model.
    m_ports->onDropDown = [this] {
        Take();
        m_model.RefillSerialPorts();
        FillPorts();
    };
    connect(m_peer, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_model.OnPeerTypeChange(i);
        Show();
    });
    connect(m_highLatency, &QCheckBox::toggled, this, [this] {
        Take();
        Show();
    });
    // While the search runs, the button stops it (as Cancel and Escape do).
    connect(m_test, &QPushButton::clicked, this, [this] {
        if (m_model.m_bTestRunning) {
            m_model.CancelTest();
            return;
        }
        Take();
        m_test->setText(g_DialogText(QStringLiteral("停止测试")));
        // Called before each step: Show updates the progress text, and the events let it be
        // painted and let a click on the stop button through.
        m_model.OnTest([this] {
            Show();
            QCoreApplication::processEvents();
        });
        m_test->setText(g_DialogText(QStringLiteral("测试")));
        Show();
    });
}

CCommSettingDlg::~CCommSettingDlg() = default;

QAbstractButton* CCommSettingDlg::InterfaceButton(int choice) const { return m_radios->button(choice); }

void CCommSettingDlg::FillPorts()
{
    // Adding the first item to an empty combo box selects it and replaces the edit's text, so the
    // text is put back at the end.
    const QString typed = m_model.m_strPortText;
    m_ports->clear();
    for (const QString& p : m_model.m_serialPorts) {
        // The list holds the address of each picture. The pictures are allocated one by one, so
        // growth of the vector does not move them.
        m_bitmaps.push_back(std::make_unique<QPixmap>(CBitmapCombo::SerialPortPicture(16, devicePixelRatioF())));
        m_ports->AddItem(m_bitmaps.back().get(), p);
    }
    m_ports->setCurrentText(typed);
}

void CCommSettingDlg::Show()
{
    const CCommSettingModel& m = m_model;
    if (QAbstractButton* b = m_radios->button(m.m_nChoice))
        b->setChecked(true);
    // Setting the same text again would still move the cursor and drop the selection.
    if (m_ports->currentText() != m.m_strPortText)
        m_ports->setCurrentText(m.m_strPortText);
    m_baud->setCurrentIndex(m.m_nBaudSelection);
    m_progress->setText(m.m_strProgress.isEmpty() ? g_DialogText(QStringLiteral("进度：")) : m.m_strProgress);
    // The entries are USB0, USB1 and so on, so an equal count means an equal list.
    if (m_usb->count() != m.m_usbEntries.size()) {
        m_usb->clear();
        m_usb->addItems(m.m_usbEntries);
    }
    m_usb->setCurrentIndex(m.m_nUSBSelection);
    {
        // Without the blocker a changed index would run OnPeerTypeChange, which replaces the port
        // number of the record with 9016 or 502.
        const QSignalBlocker block(m_peer);
        m_peer->setCurrentIndex(m.m_nPeerType);
    }
    const std::uint32_t ip = m.m_nIPHost;
    // The first part is the top byte: 0xC0A8010A is shown as 192.168.1.10.
    m_ip->setText(QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF));
    m_portBox->setText(m.m_strPortBox);
    {
        // Without the blocker the toggled handler would call Take and overwrite the model's
        // timeout with the old text of a box that is filled further down.
        const QSignalBlocker block(m_highLatency);
        m_highLatency->setChecked(m.m_bHighLatency);
    }
    m_timeout->setText(m.m_strTimeoutBox);
    const auto e = m.GetEnables();
    m_ports->setEnabled(e.ports);
    m_test->setEnabled(e.test);
    m_ip->setEnabled(e.ip);
    m_portBox->setEnabled(e.port);
    m_usb->setEnabled(e.usb);
    m_timeout->setEnabled(e.timeout);
}

// Leaves out the interface and the peer type, which reach the model through their own handlers,
// and the baud rate, which the user cannot edit.
void CCommSettingDlg::Take()
{
    CCommSettingModel& m = m_model;
    m.m_strPortText = m_ports->currentText();
    m.m_strPortBox = m_portBox->text();
    m.m_nUSBSelection = m_usb->currentIndex();
    const QStringList parts = m_ip->text().split(u'.');
    std::uint32_t ip = 0;
    // Missing or empty parts count as 0, so an unfinished "10.0." becomes 10.0.0.0.
    for (int i = 0; i < 4; ++i)
        ip = (ip << 8) | std::uint32_t(i < parts.size() ? parts[i].toUInt() & 0xFF : 0);
    m.m_nIPHost = ip;
    m.m_bHighLatency = m_highLatency->isChecked();
    m.m_strTimeoutBox = m_timeout->text();
}

void CCommSettingDlg::accept()
{
    // Enter can arrive here from the event loop of a running test, while the record is in use by
    // the thread.
    if (m_model.m_bTestRunning)
        return;
    Take();
    bool ok;
    {
        CWaitCursor wait;
        ok = m_model.OnOK();
    }
    Show();
    if (ok)
        QDialog::accept();
}

void CCommSettingDlg::reject()
{
    // During a test the first Cancel or Escape stops the search and leaves the dialog open; the
    // next one closes it.
    if (m_model.m_bTestRunning)
        m_model.CancelTest();
    else if (m_model.OnCancel())
        QDialog::reject();
}
