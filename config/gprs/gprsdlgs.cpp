/*
 * Shows the windows of the GPRS tool for a transfer, the serial port and the SMS settings, and
 * supplies the tool's port list and number check. CProcessDlg starts the transfer once it is on
 * screen and follows the Progress signal until the last step, a failure or a cancel. CGPComm
 * accepts only after the terminal on the chosen port has passed the password check and been read.
 * CSMSConfig fills its fields from the caller's configuration and writes back only when all checks
 * have passed. The first two can be shown again, so Prepare and Init reset them.
 */
#include "config/gprs/gprsdlgs.h"

#include "config/link/bitmapcombo.h"
#include "extlib/tavrin/modbusgprs.h"
#include "platform/core/prompt.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>
#include <algorithm>

#include <sys/stat.h>

using dlgtext::T;

// Returns a function and not a list, so the ports are looked up at each call and an adapter
// plugged in later is found.
GprsPortSource g_SystemSerialPorts()
{
    return [] {
        QStringList ports;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            ports << info.systemLocation();
        // Pseudo-terminals (a simulated terminal) are not enumerated: the user names them.
        for (const QString& extra :
             qEnvironmentVariable("QUILLET_EXTRA_SERIAL_PORTS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            // Only an existing character device that is not yet listed is added. stat follows
            // links, so a link to a pseudo-terminal counts, while a plain file is left out.
            struct stat st {};
            if (::stat(QFile::encodeName(extra).constData(), &st) == 0 && S_ISCHR(st.st_mode) && !ports.contains(extra))
                ports << extra;
        }
        return ports;
    };
}

// Puts the number into out only when it lies in min to max. A field that is switched off counts as
// accepted and leaves out alone. isEnabledTo looks no higher than the window, so a window that is
// itself disabled does not skip the check.
bool g_GprsTakeInt(QLineEdit* edit, const QString& field, int min, int max, int& out)
{
    if (!edit->isEnabledTo(edit->window()))
        return true;
    bool ok = false;
    // Empty text, letters and numbers too long for the type clear ok, and 70000 for a port fails
    // on the range; all get the same message.
    const qlonglong v = edit->text().trimmed().toLongLong(&ok);
    if (ok && v >= min && v <= max) {
        out = int(v);
        return true;
    }
    AfxMessageBox(g_FieldMessage(field, T("请输入一个介于 %1 和 %2 之间的整数。").arg(min).arg(max)), MB_OK | MB_ICONEXCLAMATION);
    edit->setFocus();
    edit->selectAll();
    return false;
}

// ---- progress ------------------------------------------------------------------------------------

CProcessDlg::CProcessDlg(CGprsTransfer& transfer, QWidget* parent) : QDialog(parent), m_transfer(transfer)
{
    setObjectName(QStringLiteral("CProcessDlg"));
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(T("正在下载数据......"), this);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("id1137"));
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(300);
    m_button = new QPushButton(g_LoadString(63389), this);
    m_button->setObjectName(QStringLiteral("id2"));
    m_button->setAutoDefault(false);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_button, 0, Qt::AlignRight);
    connect(m_button, &QPushButton::clicked, this, &CProcessDlg::reject);
    // The dialog is the context object, so a report sent from the worker's thread runs in the
    // dialog's own. Step 0 brings the number of steps, and a negative step is a failure.
    connect(&m_transfer, &CGprsTransfer::Progress, this, [this](int step, int steps) {
        if (steps > 0 && step == 0)
            SetStepCount(steps);
        ReportStep(step);
    });
}

// Must run before each showing: the window is reused and still holds the flags and texts of the
// last transfer. The start function is only stored here, and showEvent runs it.
void CProcessDlg::Prepare(GprsTransferMode mode, std::function<void()> start)
{
    m_mode = mode;
    m_start = std::move(start);
    m_steps = 0;
    m_cancel = false;
    m_finished = false;
    const bool down = mode == GprsTransferMode::Download;
    setWindowTitle(g_LoadString(down ? 63385 : 63387));
    m_text->setText(g_LoadString(down ? 63386 : 63388));
    // An empty bar until the first report: a range of 0 to 0 would show Qt's busy animation.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    // Without a button, a running transfer can still be cancelled with Esc or the window's close
    // box, which both lead to reject.
    m_button->hide();
    PlaceOverOwner();
}

void CProcessDlg::PlaceOverOwner()
{
    // Every transfer opens the window in the middle of the tool's window, wherever that stands now
    // and wherever the last transfer's window was left, and whole on the tool's screen.
    adjustSize();
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : this->screen();
    QRect r(QPoint(), frameGeometry().size().expandedTo(size()));
    r.moveCenter(owner ? owner->frameGeometry().center() : screen->availableGeometry().center());
    const QRect avail = screen ? screen->availableGeometry() : QRect();
    if (avail.isValid()) {
        // Right and bottom come first, so that a window larger than the screen keeps its top left
        // corner visible. On a screen from 0 to 1919, a window 300 wide starting at 1800 ends at
        // 2099 and moves back to start at 1620.
        r.moveRight(std::min(r.right(), avail.right()));
        r.moveBottom(std::min(r.bottom(), avail.bottom()));
        r.moveLeft(std::max(r.left(), avail.left()));
        r.moveTop(std::max(r.top(), avail.top()));
    }
    move(r.topLeft());
}

void CProcessDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Started once the window is up and drawn, so that no report is lost and a transfer that
    // takes the port at once does not hold the window back before the system has placed it.
    if (m_start)
        QTimer::singleShot(0, this, [this] {
            // Asked again because a second showing may have queued another call. The exchange
            // empties m_start before it runs, so each Prepare starts one transfer at most.
            if (m_start)
                std::exchange(m_start, {})();
        });
}

void CProcessDlg::SetStepCount(int steps)
{
    m_steps = steps;
    m_bar->setRange(0, steps);
}

void CProcessDlg::ReportStep(int step)
{
    if (m_cancel)
        return;
    const bool down = m_mode == GprsTransferMode::Download;
    // m_finished stays false after a failure, so RunTransfer takes no image from it. The reason
    // goes on a second line if there is one.
    if (step < 0) {
        m_button->setText(g_LoadString(63389));
        m_button->show();
        const QString why = m_transfer.FailureText();
        m_text->setText(g_LoadString(down ? 63390 : 63391) + (why.isEmpty() ? QString() : u'\n' + why));
        return;
    }
    m_bar->setValue(step);
    // With 12 steps, reports 0 to 11 only move the bar and 12 ends the transfer. The test on
    // m_steps keeps a step 0 without a count from passing as the end.
    if (step == m_steps && m_steps > 0) {
        m_button->show();
        m_text->setText(g_LoadString(down ? 63392 : 63393));
        m_button->setText(g_LoadString(63389));
        m_finished = true;
    }
}

int CProcessDlg::Step() const
{
    return m_bar->value();
}

QString CProcessDlg::Text() const
{
    return m_text->text();
}

// Called for the button, Esc and the close box alike. It only asks the transfer to stop and does
// not wait; RunTransfer does that after the window has closed. A finished transfer is left as it
// is, so m_cancel stays false.
void CProcessDlg::reject()
{
    if (!m_finished) {
        m_cancel = true;
        m_transfer.Cancel();
    }
    QDialog::reject();
}

void CProcessDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter does nothing; Esc closes as the button does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- serial port ---------------------------------------------------------------------------------

CGPComm::CGPComm(GprsPortSource ports, QWidget* parent) : QDialog(parent), m_ports(std::move(ports))
{
    setObjectName(QStringLiteral("CGPComm"));
    setWindowTitle(T("串口配置"));
    auto* box = new QGroupBox(T("串口设置"), this);
    auto* grid = new QGridLayout(box);
    m_list = new CBitmapCombo(box);
    m_list->setObjectName(QStringLiteral("id1512"));
    m_list->setMinimumWidth(160);
    m_password = new QLineEdit(box);
    m_password->setObjectName(QStringLiteral("id1052"));
    m_password->setMaxLength(8);
    m_password->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(T("串口号"), box), 0, 0);
    grid->addWidget(m_list, 0, 1);
    grid->addWidget(new QLabel(T("配置密码："), box), 1, 0);
    grid->addWidget(m_password, 1, 1);
    grid->addWidget(new QLabel(T("(8位数字，默认59306142)"), box), 2, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(T("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(T("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGPComm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGPComm::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(buttons);
    m_picture = CBitmapCombo::SerialPortPicture(16, devicePixelRatioF());
}

// Lists the ports anew and selects the last one used, or the first when that is gone. The password
// goes back to the default each time.
void CGPComm::Init()
{
    m_list->clear();
    const QStringList ports = m_ports ? m_ports() : QStringList();
    for (const QString& p : ports)
        m_list->AddItem(&m_picture, p);
    if (m_list->count() > 0) {
        if (m_port.isEmpty())
            m_port = CModbusGPRS::StoredPortName();
        m_list->setCurrentIndex(0);
        const int at = m_list->findText(m_port);
        if (at >= 0)
            m_list->setCurrentIndex(at);
    }
    m_password->setText(QString::fromLatin1(kGprsDefaultPassword));
    m_initialised = true;
}

// OnCommConfig calls Init itself, so this serves a showing without it and does not fill the list
// twice.
void CGPComm::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        Init();
    QDialog::showEvent(event);
}

QString CGPComm::Password() const
{
    return m_password->text();
}

// The checks run from cheap to slow: a port, a password of 8 characters, then the terminal itself,
// first its password and then its information. A failure shows its message and leaves the dialog
// open for another try.
void CGPComm::accept()
{
    const QString port = m_list->currentText();
    if (port.isEmpty()) {
        AfxMessageBox(62784, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (m_password->text().size() != 8) {
        AfxMessageBox(62842, MB_OK | MB_ICONEXCLAMATION);
        m_password->setFocus();
        return;
    }
    // The port is stored before the terminal is asked, so it is remembered even when the checks
    // below fail.
    CRegistry::SetString(CModbusGPRS::CommPortKey(), QStringLiteral("COMMPORTNAME"), port);
    m_port = port;
    if (!g_GprsCheckPassword(port, m_password->text())) {
        AfxMessageBox(63456, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    tagGprsTerminalInfo info;
    if (!g_GprsReadTerminal(port, info)) {
        AfxMessageBox(63457, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_info = info;
    AfxMessageBox(63458, MB_OK | MB_ICONINFORMATION);
    m_initialised = false;  // the next showing fills the list anew
    QDialog::accept();
}

// ---- SMS -----------------------------------------------------------------------------------------

namespace {
// One row for each group: the name, send count and trigger value, then BFM numbers from column 3
// and texts from column 8. The first BFM field of the second group is kSmsIds[1][3], 1483. The
// numbers hold only within this dialog, since CGPConfig uses 1470 too.
constexpr int kSmsIds[kGprsSmsGroups][13] = {
    {1470, 1469, 1059, 1471, 1473, 1506, 1477, 1479, 1472, 1474, 1507, 1478, 1480},
    {1475, 1476, 1060, 1483, 1485, 1508, 1487, 1489, 1484, 1486, 1509, 1488, 1490},
    {1493, 1494, 1061, 1495, 1497, 1510, 1499, 1501, 1496, 1498, 1511, 1500, 1502},
    {1505, 1512, 1062, 1513, 1515, 1517, 1519, 1521, 1514, 1516, 1518, 1520, 1522},
    {1525, 1526, 1063, 1527, 1529, 1531, 1533, 1535, 1528, 1530, 1532, 1534, 1536},
    {1539, 1540, 1064, 1541, 1543, 1545, 1547, 1549, 1542, 1544, 1546, 1548, 1550},
};

QLineEdit* SmsEdit(QWidget* parent, int id, GprsEditKind* kind, int maxLength)
{
    QLineEdit* e = kind ? new CGprsEdit(*kind, parent) : new QLineEdit(parent);
    e->setObjectName(QStringLiteral("id%1").arg(id));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    // Numbers get the width of their digits, texts of five wide characters.
    const QFontMetrics fm = e->fontMetrics();
    // Room for one digit more than the limit and at least four: length 1 gives 4 digits, length 5
    // gives 6, each plus 14 pixels.
    const int width = maxLength > 0 ? fm.horizontalAdvance(QString(std::max(maxLength, 3) + 1, QLatin1Char('0'))) + 14
                                    : fm.horizontalAdvance(QStringLiteral("汉汉汉汉汉")) + 14;
    e->setFixedWidth(width);
    return e;
}
}  // namespace

// Keeps the caller's pointer, so the configuration must outlive the dialog.
CSMSConfig::CSMSConfig(tagGprsConfig* settings, QWidget* parent) : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("CSMSConfig"));
    setWindowTitle(T("SMS配置"));
    GprsEditKind bfm = GprsEditKind::BFM, send = GprsEditKind::SendNum, trig = GprsEditKind::TriggerUnit;
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_trigger = SmsEdit(this, 1052, &bfm, 3);
    m_password = SmsEdit(this, 1058, nullptr, 8);
    m_password->setEchoMode(QLineEdit::Password);
    top->addWidget(new QLabel(T("触发元件"), this));
    top->addWidget(new QLabel(QStringLiteral("#"), this));
    top->addWidget(m_trigger);
    top->addSpacing(20);
    top->addWidget(new QLabel(T("SMS密码"), this));
    top->addWidget(m_password);
    top->addWidget(new QLabel(T("提示：8个数字，默认为“59306142”"), this));
    top->addStretch();
    layout->addLayout(top);
    auto* groups = new QGridLayout;
    for (int g = 0; g < kGprsSmsGroups; ++g) {
        auto* box = new QGroupBox(T("第%1组").arg(g + 1), this);
        auto* grid = new QGridLayout(box);
        Group& w = m_groups[size_t(g)];
        w.name = SmsEdit(box, kSmsIds[g][0], nullptr, 0);
        w.sendCount = SmsEdit(box, kSmsIds[g][1], &send, 1);
        w.triggerValue = SmsEdit(box, kSmsIds[g][2], &trig, 5);
        grid->addWidget(new QLabel(T("组名"), box), 0, 0);
        grid->addWidget(w.name, 0, 1, 1, 2);
        grid->addWidget(new QLabel(T("发送次数"), box), 1, 0);
        grid->addWidget(w.sendCount, 1, 1, 1, 2);
        grid->addWidget(new QLabel(T("触发元件") + QStringLiteral(" ="), box), 2, 0);
        grid->addWidget(w.triggerValue, 2, 1, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("BFM"), box), 3, 1);
        grid->addWidget(new QLabel(T("用户自定义"), box), 3, 2);
        for (int k = 0; k < kGprsSmsRows; ++k) {
            w.bfm[size_t(k)] = SmsEdit(box, kSmsIds[g][3 + k], &bfm, 3);
            w.text[size_t(k)] = SmsEdit(box, kSmsIds[g][8 + k], nullptr, 0);
            grid->addWidget(new QLabel(QStringLiteral("#"), box), 4 + k, 0, Qt::AlignRight);
            grid->addWidget(w.bfm[size_t(k)], 4 + k, 1);
            grid->addWidget(w.text[size_t(k)], 4 + k, 2);
        }
        groups->addWidget(box, g / 3, g % 3);
    }
    layout->addLayout(groups);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(T("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(T("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSMSConfig::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSMSConfig::reject);
    layout->addWidget(buttons);

    const tagGprsConfig& s = *m_settings;
    m_trigger->setText(QString::number(s.smsTrigger));
    m_password->setText(s.smsPassword);
    for (int g = 0; g < kGprsSmsGroups; ++g) {
        const tagSmsGroup& sg = s.sms[size_t(g)];
        Group& w = m_groups[size_t(g)];
        w.name->setText(sg.name);
        w.sendCount->setText(QString::number(sg.sendCount));
        w.triggerValue->setText(QString::number(sg.triggerValue));
        for (int k = 0; k < kGprsSmsRows; ++k) {
            w.bfm[size_t(k)]->setText(QString::number(sg.bfm[size_t(k)]));
            w.text[size_t(k)]->setText(sg.text[size_t(k)]);
        }
    }
}

QLineEdit* CSMSConfig::Field(int id) const
{
    return findChild<QLineEdit*>(QStringLiteral("id%1").arg(id));
}

// Works on a copy that reaches the caller's configuration only at the end, so a refused field or a
// cancel changes nothing there. The first refusal ends the run with its message, and the dialog
// stays open.
void CSMSConfig::accept()
{
    // The exchange order: BFM numbers, trigger element, password, names, send counts, trigger
    // values, user texts.
    tagGprsConfig s = *m_settings;
    // A field is named by its group and its label.
    const auto name = [](int g, const QString& label) { return T("第%1组").arg(g + 1) + u' ' + label; };
    for (int g = 0; g < kGprsSmsGroups; ++g)
        for (int k = 0; k < kGprsSmsRows; ++k)
            if (!g_GprsTakeInt(m_groups[size_t(g)].bfm[size_t(k)], name(g, QStringLiteral("BFM #%1").arg(k + 1)), 100, 149,
                               s.sms[size_t(g)].bfm[size_t(k)]))
                return;
    if (!g_GprsTakeInt(m_trigger, T("触发元件"), 100, 149, s.smsTrigger))
        return;
    for (int g = 0; g < kGprsSmsGroups; ++g)
        if (!g_GprsTakeInt(m_groups[size_t(g)].sendCount, name(g, T("发送次数")), 0, 3, s.sms[size_t(g)].sendCount))
            return;
    for (int g = 0; g < kGprsSmsGroups; ++g)
        if (!g_GprsTakeInt(m_groups[size_t(g)].triggerValue, name(g, T("触发元件")), 1, 65535, s.sms[size_t(g)].triggerValue))
            return;
    if (m_password->text().size() != 8) {
        AfxMessageBox(T("密码配置错误，请输入8位的密码"), MB_OK | MB_ICONEXCLAMATION);
        m_password->setFocus();
        return;
    }
    s.smsPassword = m_password->text();
    for (int g = 0; g < kGprsSmsGroups; ++g) {
        // The name and text fields have no length limit, so the cut to kGprsSmsTextUnits happens
        // here, counted in UTF-16 units.
        s.sms[size_t(g)].name = m_groups[size_t(g)].name->text().left(kGprsSmsTextUnits);
        for (int k = 0; k < kGprsSmsRows; ++k)
            s.sms[size_t(g)].text[size_t(k)] = m_groups[size_t(g)].text[size_t(k)]->text().left(kGprsSmsTextUnits);
    }
    *m_settings = s;
    QDialog::accept();
}
