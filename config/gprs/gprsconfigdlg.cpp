/*
 * Edits one GPRS terminal configuration, m_cfg, in a form whose widgets are found by number
 * through the map that BuildUi fills. SetSettings puts a configuration into m_cfg and the widgets,
 * and UpdateData brings the widgets back with their checks. Saving, uploading and downloading
 * start with UpdateData, so what they use is what the form shows. A transfer also needs the port
 * and the link password that OnCommConfig takes from its dialog. The transfer's worker runs beside
 * the progress window, and RunTransfer waits for its end before it uses the image.
 */
#include "config/gprs/gprsdlgs.h"

#include "extlib/tavrin/modbusgprs.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"

#include <QButtonGroup>
#include <algorithm>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include "platform/widgets/ipaddressedit.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using dlgtext::T;

CGPConfig::CGPConfig(GprsPortSource ports, QWidget* parent) : QDialog(parent), m_ports(std::move(ports))
{
    setObjectName(QStringLiteral("CGPConfig"));
    setWindowTitle(QStringLiteral("GPRS Config"));
    // The map and the button groups must exist before SetSettings, which goes straight to their
    // entries.
    BuildUi();
    // The stored port is used only while the system still offers it.
    const QString stored = CModbusGPRS::StoredPortName();
    if (m_ports && m_ports().contains(stored))
        m_port = stored;
    SetSettings(tagGprsConfig());
}

CGPConfig::~CGPConfig()
{
    // A cancelled transfer's worker ends before the dialogs and the image go.
    m_transfer.Cancel();
    m_transfer.Wait();
}

// Gives null for a number that BuildUi has not registered. The calls in this class use the result
// directly, so a new number needs its control in BuildUi first.
QWidget* CGPConfig::Control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QLineEdit* CGPConfig::Edit(int id) const
{
    return qobject_cast<QLineEdit*>(Control(id));
}

CIpAddressEdit* CGPConfig::IpEdit(int id) const
{
    return qobject_cast<CIpAddressEdit*>(Control(id));
}

void CGPConfig::BuildUi()
{
    // Files the widget under its number and names it after it, so 1052 becomes "id1052". A number
    // given twice would drop the earlier widget from the map.
    const auto reg = [this](int id, QWidget* w) {
        w->setObjectName(QStringLiteral("id%1").arg(id));
        m_controls[id] = w;
        return w;
    };
    // A maxLength of 0 sets no limit, and without a kind the field is a plain QLineEdit that
    // filters nothing.
    const auto edit = [&](int id, int maxLength, std::optional<GprsEditKind> kind = {}) {
        QLineEdit* e = kind ? new CGprsEdit(*kind, this) : new QLineEdit(this);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        // Wide enough for the whole value (long texts scroll beyond 18 characters).
        const int chars = maxLength > 0 ? std::clamp(maxLength, 5, 18) : 6;
        // The width is that of 5 to 18 zeros plus 12 pixels: the 36 characters of the domain count
        // as 18, the 2 of the signal limit as 5, and a field without a limit as 6.
        const int width = e->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 12;
        e->setMinimumWidth(width);
        if (maxLength > 0 && maxLength <= 5)
            e->setMaximumWidth(width + 24);
        reg(id, e);
        return e;
    };
    // Button ids count from 0 in the order of the list, and SetSettings and UpdateData use them as
    // the stored values. Changing the order of the items would change what a configuration means.
    const auto radios = [&](QButtonGroup*& group, std::initializer_list<std::pair<int, const char*>> items, QLayout* into) {
        group = new QButtonGroup(this);
        int value = 0;
        for (const auto& [id, text] : items) {
            auto* b = new QRadioButton(T(text), this);
            reg(id, b);
            group->addButton(b, value++);
            into->addWidget(b);
        }
    };
    const auto label = [this](const char* text) { return new QLabel(T(text), this); };
    const auto box = [this](const QString& title) { return new QGroupBox(title, this); };
    const auto ipEdit = [&](int id) { return reg(id, new CIpAddressEdit(this)); };
    // The position of an item is the value that is stored, so with the baud rates below 115200 is
    // index 4.
    const auto combo = [&](int id, const QStringList& items) {
        auto* c = new QComboBox(this);
        c->addItems(items);
        reg(id, c);
        return c;
    };

    auto* root = new QGridLayout(this);
    // Module information.
    auto* info = new CXPGroupBox(T("模块信息"), this);
    reg(1509, info);
    auto* ig = new QGridLayout(info);
    ig->setContentsMargins(8, QFontMetrics(font()).height() + 4, 8, 8);
    ig->addWidget(label("ID"), 0, 0);
    ig->addWidget(edit(1052, 8, GprsEditKind::ID), 0, 1);
    ig->addWidget(label("密码"), 1, 0);
    QLineEdit* pw = edit(1469, 8);
    pw->setEchoMode(QLineEdit::Password);
    ig->addWidget(pw, 1, 1);
    ig->addWidget(label("卡号"), 2, 0);
    ig->addWidget(edit(1470, 11, GprsEditKind::Num), 2, 1);
    ig->addWidget(label("硬件版本"), 3, 0);
    ig->addWidget(edit(1471, 0), 3, 1);
    ig->addWidget(label("软件版本"), 4, 0);
    ig->addWidget(edit(1472, 0), 4, 1);
    ig->addWidget(label("配置版本"), 5, 0);
    ig->addWidget(edit(1473, 5, GprsEditKind::Num), 5, 1);
    Edit(1471)->setReadOnly(true);
    Edit(1472)->setReadOnly(true);
    root->addWidget(info, 0, 0, 2, 1);

    // Centre.
    auto* centre = box(T("中心类型"));
    auto* cg = new QGridLayout(centre);
    auto* cr = new QHBoxLayout;
    radios(m_centre, {{1145, "IP"}, {1146, "域名"}}, cr);
    cg->addLayout(cr, 0, 0, 1, 4);
    cg->addWidget(label("IP地址"), 1, 0);
    cg->addWidget(ipEdit(1503), 1, 1);
    IpEdit(1503)->SetFieldName(T("IP地址"));
    cg->addWidget(label("端口"), 1, 2);
    cg->addWidget(edit(1478, 5, GprsEditKind::Num), 1, 3);
    cg->addWidget(label("备用IP"), 2, 0);
    cg->addWidget(ipEdit(1504), 2, 1);
    IpEdit(1504)->SetFieldName(T("备用IP"));
    cg->addWidget(label("端口"), 2, 2);
    cg->addWidget(edit(1479, 5, GprsEditKind::Num), 2, 3);
    cg->addWidget(label("域名"), 3, 0);
    cg->addWidget(edit(1474, 36), 3, 1);
    cg->addWidget(label("端口"), 3, 2);
    cg->addWidget(edit(1477, 5, GprsEditKind::Num), 3, 3);
    root->addWidget(centre, 0, 1);

    // APN.
    auto* apn = box(QStringLiteral("APN"));
    auto* ag = new QGridLayout(apn);
    auto* ar = new QVBoxLayout;
    radios(m_operator, {{1255, "中国移动"}, {1256, "中国联通"}, {1257, "其他运营商/专网"}}, ar);
    ag->addLayout(ar, 0, 0, 3, 1);
    ag->addWidget(edit(1480, 0), 0, 1);
    ag->addWidget(edit(1481, 0), 1, 1);
    ag->addWidget(edit(1482, 12), 2, 1);
    // These two texts are only shown. UpdateData leaves them out, so apn0 and apn1 pass through
    // the form unchanged in m_cfg.
    Edit(1480)->setReadOnly(true);
    Edit(1481)->setReadOnly(true);
    root->addWidget(apn, 1, 1);

    // Connection and heartbeat.
    auto* conn = box(T("连接方式"));
    auto* og = new QGridLayout(conn);
    auto* orow = new QHBoxLayout;
    radios(m_mode, {{1485, "TCP"}, {1486, "UDP"}}, orow);
    og->addLayout(orow, 0, 0, 1, 3);
    og->addWidget(label("空闲下线"), 1, 0);
    og->addWidget(edit(1483, 5, GprsEditKind::Num), 1, 1);
    og->addWidget(label("秒"), 1, 2);
    og->addWidget(label("掉线重连"), 2, 0);
    og->addWidget(edit(1484, 5, GprsEditKind::Num), 2, 1);
    og->addWidget(label("秒"), 2, 2);
    og->addWidget(label("信号下限"), 3, 0);
    og->addWidget(edit(1487, 2, GprsEditKind::Num), 3, 1);
    og->addWidget(new QLabel(QStringLiteral("%"), this), 3, 2);
    root->addWidget(conn, 0, 2);

    auto* heart = box(T("心跳包"));
    auto* hg = new QGridLayout(heart);
    auto* hr = new QHBoxLayout;
    // Stop comes first to get the value 0 and send the value 1, although their control numbers run
    // the other way.
    radios(m_heartbeat, {{1489, "停止"}, {1488, "发送"}}, hr);
    hg->addLayout(hr, 0, 0, 1, 3);
    hg->addWidget(label("周期"), 1, 0);
    hg->addWidget(edit(1491, 5, GprsEditKind::Num), 1, 1);
    hg->addWidget(label("秒"), 1, 2);
    hg->addWidget(label("内容"), 2, 0);
    hg->addWidget(edit(1490, 16), 2, 1, 1, 2);
    root->addWidget(heart, 1, 2);

    // Antenna check: kept in the image, not offered.
    auto* antenna = box(T("硬件检测"));
    auto* anr = new QHBoxLayout(antenna);
    anr->addWidget(label("天线检测"));
    radios(m_antenna, {{1495, "关闭"}, {1496, "打开"}}, anr);
    // The group is built and hidden rather than left out because SetSettings and UpdateData still
    // pass the antenna value through its buttons.
    antenna->hide();

    // Centre numbers.
    auto* numbers = box(T("中心号码"));
    auto* ng = new QGridLayout(numbers);
    const char* names[] = {"CAdmin", "CMA", "CMB", "CMC", "CMD"};
    for (int i = 0; i < 5; ++i) {
        ng->addWidget(new QLabel(QString::fromLatin1(names[i]), this), i, 0);
        ng->addWidget(edit(1497 + i, 16, GprsEditKind::CenterNum), i, 1);
    }
    root->addWidget(numbers, 2, 0);

    // Serial settings of the upgrade mode.
    auto* upgrade = box(T("升级通信设置"));
    auto* ug = new QGridLayout(upgrade);
    ug->addWidget(label("波特率"), 0, 0);
    ug->addWidget(combo(1045, {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
                               QStringLiteral("115200")}),
                  0, 1);
    ug->addWidget(label("数据位"), 0, 2);
    ug->addWidget(combo(1067, {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")}), 0, 3);
    ug->addWidget(label("奇偶校验"), 1, 0);
    ug->addWidget(combo(1502, {T("不校验"), T("奇校验"), T("偶校验")}), 1, 1);
    ug->addWidget(label("停止位"), 1, 2);
    ug->addWidget(combo(1070, {QStringLiteral("1"), QStringLiteral("2")}), 1, 3);
    auto* exitRow = new QHBoxLayout;
    exitRow->addWidget(label("自动退出升级模式"));
    exitRow->addWidget(edit(1505, 2, GprsEditKind::Num));
    exitRow->addWidget(label("分钟"));
    exitRow->addStretch();
    ug->addLayout(exitRow, 2, 0, 1, 4);
    QString note = T("提示：");
    if (note.endsWith(QLatin1Char(':')))
        note += QLatin1Char(' ');
    auto* hint = new QLabel(note + T("如果PLC连接485通信模块，请拷贝该模块相应参数"), this);
    hint->setWordWrap(true);
    ug->addWidget(hint, 3, 0, 1, 4);
    root->addWidget(upgrade, 2, 1, 1, 2);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    const auto button = [&](int id, const char* text, void (CGPConfig::*handler)()) {
        auto* b = new QPushButton(T(text), this);
        // With autoDefault on, Enter on a focused button would click it instead of reaching
        // keyPressEvent.
        b->setAutoDefault(false);
        reg(id, b);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
    };
    button(1510, "通信配置", &CGPConfig::OnCommConfig);
    button(1054, "打开配置", &CGPConfig::OnOpenConfig);
    button(1055, "保存配置", &CGPConfig::OnSaveConfig);
    button(1511, "上载", &CGPConfig::OnUpload);
    button(1059, "下载", &CGPConfig::OnDownload);
    button(1226, "短信配置", &CGPConfig::OnSmsConfig);
    buttons->addStretch();
    root->addLayout(buttons, 3, 0, 1, 3);

    // No field depends on the connection mode or the antenna check, so those groups are not
    // connected. The signal comes from clicks and not from setChecked, which is why SetSettings
    // calls ApplyEnabling itself.
    for (QButtonGroup* g : {m_centre, m_operator, m_heartbeat})
        connect(g, &QButtonGroup::idClicked, this, [this] { ApplyEnabling(); });
}

// Switching a field off also frees it from its check, since g_GprsTakeInt passes over disabled
// fields. With the domain chosen, for example, the two addresses and their ports are off and keep
// the values in m_cfg.
void CGPConfig::ApplyEnabling()
{
    const bool ip = m_centre->checkedId() == 0;
    for (int id : {1503, 1504, 1478, 1479})
        Control(id)->setEnabled(ip);
    for (int id : {1474, 1477})
        Control(id)->setEnabled(!ip);
    Control(1482)->setEnabled(m_operator->checkedId() == 2);
    const bool beat = m_heartbeat->checkedId() == 1;
    Control(1490)->setEnabled(beat);
    Control(1491)->setEnabled(beat);
}

// m_cfg is replaced whole, so the parts without a field here, such as the SMS settings, come along
// too. OnCommConfig passes m_cfg itself, which makes the first assignment one to itself.
void CGPConfig::SetSettings(const tagGprsConfig& c)
{
    m_cfg = c;
    Edit(1052)->setText(c.id);
    Edit(1469)->setText(c.password);
    Edit(1470)->setText(c.cardNumber);
    Edit(1471)->setText(QString::number(m_hardware));
    Edit(1472)->setText(QString::number(m_software));
    Edit(1473)->setText(QString::number(c.configVersion));
    // button() gives null for an id the group lacks, so a value from an image is first mapped to a
    // real one: here anything but 0 means the domain.
    m_centre->button(c.centreType == 0 ? 0 : 1)->setChecked(true);
    IpEdit(1503)->SetAddress(c.ip);
    IpEdit(1504)->SetAddress(c.backupIp);
    Edit(1478)->setText(QString::number(c.ipPort));
    Edit(1479)->setText(QString::number(c.backupPort));
    Edit(1474)->setText(c.domain);
    Edit(1477)->setText(QString::number(c.domainPort));
    m_operator->button(std::clamp(c.operatorIndex, 0, 2))->setChecked(true);
    Edit(1480)->setText(c.apn0);
    Edit(1481)->setText(c.apn1);
    Edit(1482)->setText(c.apn2);
    m_mode->button(c.connectionMode == 1 ? 1 : 0)->setChecked(true);
    Edit(1483)->setText(QString::number(c.idleOffline));
    Edit(1484)->setText(QString::number(c.reconnect));
    Edit(1487)->setText(QString::number(c.signalLimit));
    m_heartbeat->button(c.heartbeat == 0 ? 0 : 1)->setChecked(true);
    Edit(1491)->setText(QString::number(c.heartbeatPeriod));
    Edit(1490)->setText(c.heartbeatContent);
    m_antenna->button(c.antennaCheck == 0 ? 0 : 1)->setChecked(true);
    for (int i = 0; i < 5; ++i)
        Edit(1497 + i)->setText(c.centreNumbers[size_t(i)]);
    // An index outside the list leaves the box without a selection instead of showing a wrong
    // entry; with five baud rates, 5 gives -1.
    const auto index = [](QWidget* w, int i) {
        auto* box = qobject_cast<QComboBox*>(w);
        box->setCurrentIndex(i >= 0 && i < box->count() ? i : -1);
    };
    index(Control(1045), c.baudIndex);
    index(Control(1067), c.dataBitsIndex);
    index(Control(1502), c.parityIndex);
    index(Control(1070), c.stopBitsIndex);
    Edit(1505)->setText(QString::number(c.upgradeExit));
    ApplyEnabling();
}

// Gathers everything in a copy and gives it to m_cfg only at the end, so a refused field leaves
// the configuration as it was. On false, g_GprsTakeInt has already told the user and put the focus
// on the field.
bool CGPConfig::UpdateData()
{
    tagGprsConfig c = m_cfg;
    // Fields the form has switched off keep their values unchecked; a refusal names its field.
    // Every part of an address field holds 0 to 255, so an address always reads.
    for (const auto& [id, out] : {std::pair{1503, &c.ip}, std::pair{1504, &c.backupIp}})
        if (IpEdit(id)->isEnabledTo(this))
            *out = IpEdit(id)->Address();
    c.id = Edit(1052)->text();
    c.password = Edit(1469)->text();
    c.cardNumber = Edit(1470)->text();
    // SetSettings leaves one button checked in each exclusive group, so checkedId() is not -1
    // here.
    c.centreType = m_centre->checkedId();
    c.operatorIndex = m_operator->checkedId();
    c.connectionMode = m_mode->checkedId();
    c.heartbeat = m_heartbeat->checkedId();
    c.antennaCheck = m_antenna->checkedId();
    c.domain = Edit(1474)->text();
    // The chain stops at the first refusal, so the user sees one message at a time. While the IP
    // centre is chosen, the domain port is off and passes without being read.
    if (!g_GprsTakeInt(Edit(1477), T("域名端口"), 1, 65535, c.domainPort) ||
        !g_GprsTakeInt(Edit(1478), T("IP地址端口"), 1, 65535, c.ipPort) ||
        !g_GprsTakeInt(Edit(1479), T("备用IP端口"), 1, 65535, c.backupPort))
        return false;
    c.apn2 = Edit(1482)->text();
    if (!g_GprsTakeInt(Edit(1483), T("空闲下线"), 60, 65535, c.idleOffline) ||
        !g_GprsTakeInt(Edit(1484), T("掉线重连"), 5, 65535, c.reconnect) ||
        !g_GprsTakeInt(Edit(1487), T("信号下限"), 10, 50, c.signalLimit) ||
        !g_GprsTakeInt(Edit(1491), T("心跳周期"), 5, 65535, c.heartbeatPeriod))
        return false;
    c.heartbeatContent = Edit(1490)->text();
    for (int i = 0; i < 5; ++i)
        c.centreNumbers[size_t(i)] = Edit(1497 + i)->text();
    c.baudIndex = qobject_cast<QComboBox*>(Control(1045))->currentIndex();
    c.dataBitsIndex = qobject_cast<QComboBox*>(Control(1067))->currentIndex();
    c.parityIndex = qobject_cast<QComboBox*>(Control(1502))->currentIndex();
    c.stopBitsIndex = qobject_cast<QComboBox*>(Control(1070))->currentIndex();
    if (!g_GprsTakeInt(Edit(1505), T("自动退出升级模式"), 5, 30, c.upgradeExit) ||
        !g_GprsTakeInt(Edit(1473), T("配置版本"), 0, 65535, c.configVersion))
        return false;
    m_cfg = c;
    return true;
}

// The form is taken first because SetSettings at the end writes all fields again, and what was
// typed would otherwise be lost.
void CGPConfig::OnCommConfig()
{
    if (!UpdateData())
        return;
    if (!m_comm)
        m_comm = std::make_unique<CGPComm>(m_ports, this);
    m_comm->Init();
    if (g_RunModal(*m_comm) != QDialog::Accepted)
        return;
    m_port = m_comm->Port();
    m_hardware = m_comm->Info().hardwareVersion;
    m_software = m_comm->Info().softwareVersion;
    m_cfg.cardNumber = m_comm->Info().card.left(11);
    // This password is checked before a transfer; the one in m_cfg is part of the image and is a
    // separate value.
    m_configPassword = m_comm->Password().left(8);
    SetSettings(m_cfg);
}

void CGPConfig::OnOpenConfig()
{
    const QString path = g_PromptOpenFile(T("打开配置"), QStringLiteral("*.dat (*.dat)"));
    if (path.isEmpty())
        return;
    // At most the image's size is read; a shorter file leaves the rest zero.
    QFile f(path);
    if (!g_OpenRegularFile(path, f)) {
        AfxMessageBox(T("无法打开文件 %1。").arg(path), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const QByteArray bytes = f.read(kGprsImageSize);
    // Parsing starts from the current configuration, so whatever the parser does not set stays as
    // it is. Values typed since the last UpdateData are replaced, as the form is not read first.
    tagGprsConfig c = m_cfg;
    g_ParseGprsImage(bytes, c);
    SetSettings(c);
}

void CGPConfig::OnSaveConfig()
{
    if (!UpdateData())
        return;
    if (m_cfg.password.size() != 8) {
        Edit(1469)->setFocus();
        return;
    }
    const QString path = g_PromptSaveFile(T("保存配置"), QStringLiteral("*.dat (*.dat)"), QStringLiteral("dat"));
    if (path.isEmpty())
        return;
    // The file holds the terminal's passwords: the owner alone may read it.
    if (!g_WriteFileAtomic(path, g_BuildGprsImage(m_cfg), FileAccess::OwnerOnly))
        AfxMessageBox(T("无法写入文件 %1。").arg(path), MB_OK | MB_ICONEXCLAMATION);
}

void CGPConfig::RunTransfer(GprsTransferMode mode)
{
    if (!g_GprsCheckPassword(m_port, m_configPassword)) {
        AfxMessageBox(63461, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!m_progress)
        m_progress = std::make_unique<CProcessDlg>(m_transfer, this);
    // Built before the window opens and copied into the start function, so the transfer carries
    // the configuration as it was checked. An upload needs no image.
    const QByteArray image = mode == GprsTransferMode::Download ? g_BuildGprsImage(m_cfg) : QByteArray();
    m_progress->Prepare(mode, [this, mode, image] { m_transfer.Start(mode, m_port, image); });
    g_RunModal(*m_progress);
    // Closed mid-transfer: the worker stops after its packet; nothing else may use the port before.
    m_transfer.Wait();
    // The window closes the same way after success, failure and cancelling, so its flags decide.
    // The image is fetched after Wait, when the worker no longer touches it.
    if (mode == GprsTransferMode::Upload && !m_progress->Cancelled() && m_progress->Finished()) {
        const QByteArray uploaded = m_transfer.Image();
        if (uploaded.size() == kGprsImageSize) {
            tagGprsConfig c = m_cfg;
            g_ParseGprsImage(uploaded, c);
            SetSettings(c);
        }
    }
}

// Stricter than saving: the ID needs exactly 8 accepted characters and the card number exactly 11,
// so a card number of 10 digits is refused with message 63460.
void CGPConfig::OnDownload()
{
    if (!UpdateData())
        return;
    // Text that came from a file or the terminal has not passed the fields' filters.
    if (m_cfg.id.size() != 8 || !g_GprsTextFits(GprsEditKind::ID, m_cfg.id)) {
        Edit(1052)->setFocus();
        AfxMessageBox(63459, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (m_cfg.cardNumber.size() != 11 || !g_GprsTextFits(GprsEditKind::Num, m_cfg.cardNumber)) {
        Edit(1470)->setFocus();
        AfxMessageBox(63460, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (m_cfg.password.size() != 8) {
        Edit(1469)->setFocus();
        return;
    }
    RunTransfer(GprsTransferMode::Download);
}

// Taking the form first keeps m_cfg in step with it if the upload fails or is cancelled. A field
// out of range therefore stops the upload as well.
void CGPConfig::OnUpload()
{
    if (!UpdateData())
        return;
    RunTransfer(GprsTransferMode::Upload);
}

// The SMS dialog works on m_cfg directly and writes to it only on OK. The form shows no SMS value
// and needs no refresh, and UpdateData starts from m_cfg, so the new values stay.
void CGPConfig::OnSmsConfig()
{
    CSMSConfig dlg(&m_cfg, this);
    g_RunModal(dlg);
}

void CGPConfig::keyPressEvent(QKeyEvent* event)
{
    // The dialog has no OK button: Enter takes the values (with their checks) and closes.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CGPConfig::accept()
{
    if (UpdateData())
        QDialog::accept();
}

// The dialog lives on the stack, so its destructor has stopped any transfer before this returns.
void g_RunGprsConfigTool(QWidget* parent)
{
    CGPConfig dlg(g_SystemSerialPorts(), parent);
    g_RunModal(dlg);
}
