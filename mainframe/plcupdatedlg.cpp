/*
 * Builds the two update dialogs and carries a user's click through to the end of the transfer. A
 * derived dialog copies its edit boxes into its model and lets the model prepare the controller;
 * only when that returns true does the base class start the background transfer. Progress and
 * completion then come back through OnMessage, which moves the bar and hands the result to the
 * derived OnTransferDone. The flag m_transferring ties this together: it locks the buttons,
 * refuses closing and decides whether a completion message still counts.
 */
#include "mainframe/plcupdatedlg.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/plcdialogs.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using dlgtext::T;

QLineEdit* ReadOnly(QWidget* parent, const QString& text = {})
{
    auto* e = new QLineEdit(text, parent);
    e->setReadOnly(true);
    return e;
}
}

// The status label and the bar are created here without a layout; each derived constructor places
// them in its own. m_path and m_typed stay null until that constructor calls FileRows.
CUpdateDlgBase::CUpdateDlgBase(QWidget* parent) : QDialog(parent)
{
    m_status = new QLabel(this);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
}

QWidget* CUpdateDlgBase::FileRows(const QString& fileLabel, const QString& codeLabel, const QString& code)
{
    auto* box = new QWidget(this);
    auto* form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    // The package's path may be typed or pasted as well as chosen.
    m_path = new QLineEdit(box);
    // editingFinished comes on Return or when the box loses focus, not on setText, so Browse has
    // to call pathChanged itself. The callback is optional: the FPGA dialog leaves it empty.
    connect(m_path, &QLineEdit::editingFinished, this, [this] {
        if (pathChanged)
            pathChanged();
    });
    auto* browse = new QPushButton(QStringLiteral("…"), box);
    browse->setAutoDefault(false);
    browse->setFixedWidth(32);
    m_lockedButtons << browse;
    // The filter id is read at the click, not now, so the caller can set the property on the
    // returned box afterwards. Without it toUInt gives 0.
    connect(browse, &QPushButton::clicked, this, [this, box] { Browse(box->property("filterId").toUInt()); });
    auto* row = new QHBoxLayout;
    row->addWidget(m_path, 1);
    row->addWidget(browse);
    form->addRow(fileLabel, row);
    m_typed = new QLineEdit(box);
    m_typed->setMaxLength(4);
    form->addRow(codeLabel, m_typed);
    form->addRow(T("验证码："), ReadOnly(box, code));
    return box;
}

void CUpdateDlgBase::Browse(UINT filterId)
{
    const QString path = g_PromptOpenFile(windowTitle(), g_LoadString(filterId));
    // A cancelled file prompt keeps the path already in the box.
    if (path.isEmpty())
        return;
    m_path->setText(path);
    if (pathChanged)
        pathChanged();
}

QString CUpdateDlgBase::PathText() const { return m_path->text().trimmed(); }

QString CUpdateDlgBase::StatusText() const { return m_status->text(); }

void CUpdateDlgBase::SetStatus(const QString& text) { m_status->setText(text); }

void CUpdateDlgBase::SetBusy(bool busy)
{
    m_transferring = busy;
    for (QPushButton* b : m_lockedButtons)
        b->setEnabled(!busy);
    // The window's flags stay as they are: changing them re-creates a shown window, which hides
    // it and ends its modal run. Closing is refused in reject() and closeEvent() instead.
}

void CUpdateDlgBase::closeEvent(QCloseEvent* e)
{
    if (m_transferring)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void CUpdateDlgBase::reject()
{
    if (!m_transferring)
        QDialog::reject();
}

// The busy state is set before the timer runs, because OnMessage drops a completion that arrives
// while m_transferring is false. A download that does not return 1 is fed through OnMessage as
// result 0, so it ends and unlocks the dialog by the same road as a real transfer. With this as
// the timer's context, the call is dropped if the dialog is destroyed first.
void CUpdateDlgBase::StartTransfer(int code)
{
    m_progress->setValue(0);
    SetBusy(true);
    // The library always posts the end of a started transfer; one that cannot start ends here.
    QTimer::singleShot(30, this, [this, code] {
        if (CCommunicater::Download(PathText(), code, GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground) != 1)
            OnMessage(WM_TRANSFER_FILE_DONE, 0, 0);
    });
}

LRESULT CUpdateDlgBase::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // wParam carries the amount done and lParam the total; a negative position leaves the bar
    // where it is.
    if (msg == WM_TRANSFER_PROGRESS) {
        const int pos = g_UpdateProgress(static_cast<long>(wParam), static_cast<long>(lParam));
        if (pos >= 0)
            m_progress->setValue(pos);
    } else if (msg == WM_TRANSFER_FILE_DONE && m_transferring) {
        // The result is handled before the lock is released, so the dialog can be neither closed
        // nor restarted while the model is still reporting the end. Once unlocked, a second
        // completion is ignored.
        OnTransferDone(static_cast<long>(wParam));
        SetBusy(false);
    }
    return 0;
}

// ---- Firmware -------------------------------------------------------------------------------

CFirmwareDlg::CFirmwareDlg(QWidget* parent) : CUpdateDlgBase(parent)
{
    setObjectName(QStringLiteral("CFirmwareDlg"));
    setWindowTitle(T("固件升级"));
    auto* plc = new QGroupBox(QStringLiteral("PLC"), this);
    auto* plcLayout = new QVBoxLayout(plc);
    auto* plcButtons = new QHBoxLayout;
    auto* setPwd = new QPushButton(T("设置升级密码"), plc);
    auto* clearPwd = new QPushButton(T("清除升级密码"), plc);
    auto* read = new QPushButton(T("读取PLC信息"), plc);
    for (QPushButton* b : {setPwd, clearPwd, read}) {
        b->setAutoDefault(false);
        plcButtons->addWidget(b);
        // Locked along with Browse and the upgrade button, so no other command of this dialog can
        // be started during a transfer.
        m_lockedButtons << b;
    }
    connect(setPwd, &QPushButton::clicked, this, &CFirmwareDlg::OnSetPassword);
    connect(clearPwd, &QPushButton::clicked, this, &CFirmwareDlg::OnClearPassword);
    connect(read, &QPushButton::clicked, this, &CFirmwareDlg::OnReadInfo);
    auto* plcForm = new QFormLayout;
    m_modelText = ReadOnly(plc);
    m_version = ReadOnly(plc);
    plcForm->addRow(T("PLC型号"), m_modelText);
    plcForm->addRow(T("PLC版本"), m_version);
    plcLayout->addLayout(plcButtons);
    plcLayout->addLayout(plcForm);

    auto* package = new QGroupBox(T("升级包"), this);
    auto* packageLayout = new QVBoxLayout(package);
    QWidget* rows = FileRows(T("升级包文件"), T("输入验证码"), m_model.Code());
    rows->setProperty("filterId", 63411);
    packageLayout->addWidget(rows);
    auto* upgrade = new QPushButton(T("升级"), package);
    // Qt makes dialog buttons auto-default; switching that off keeps Return in the path or code
    // box from starting an upgrade.
    upgrade->setAutoDefault(false);
    m_lockedButtons << upgrade;
    connect(upgrade, &QPushButton::clicked, this, &CFirmwareDlg::OnUpgrade);
    packageLayout->addWidget(upgrade, 0, Qt::AlignRight);

    auto* info = m_info = new QPlainTextEdit(this);
    info->setReadOnly(true);
    // Room for about five lines: a line spacing of 16 gives 16 * 5 + 12 = 92 pixels.
    info->setMinimumHeight(info->fontMetrics().lineSpacing() * 5 + 12);
    pathChanged = [this] { DescribeFile(); };
    auto* state = new QHBoxLayout;
    state->addWidget(new QLabel(T("当前状态："), this));
    state->addWidget(m_status, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plc);
    layout->addWidget(package);
    layout->addWidget(new QLabel(T("文件信息"), this));
    layout->addWidget(info);
    layout->addLayout(state);
    layout->addWidget(m_progress);
    Show();
    // PrepareUpgrade blocks the event loop, and setText only schedules a paint. The direct repaint
    // makes each step visible while the procedure is still running.
    m_model.statusChanged = [this] {
        SetStatus(m_model.status);
        m_status->repaint();
    };
}

void CFirmwareDlg::Show()
{
    m_modelText->setText(m_model.modelText);
    m_version->setText(m_model.versionText);
    SetStatus(m_model.status);
}

void CFirmwareDlg::DescribeFile() { m_info->setPlainText(g_DescribeFirmwareFile(PathText())); }

void CFirmwareDlg::OnSetPassword()
{
    CSetPassWordDlg dlg(3, this);
    if (g_RunModal(dlg) == QDialog::Accepted) {
        QString p = dlg.TakeNewPassword();
        m_model.RememberPassword(p);
        p.fill(u'\0');
    }
}

void CFirmwareDlg::OnClearPassword() { m_model.ClearUpgradePassword(); }

void CFirmwareDlg::OnReadInfo()
{
    // Show runs whether or not the read succeeded, so the boxes always match what the model now
    // holds.
    m_model.ReadPlcInfo(true);
    Show();
}

void CFirmwareDlg::OnUpgrade()
{
    // Cleared before the preparation, so a bar left full by an earlier run does not stand there
    // during the waits.
    m_progress->setValue(0);
    m_model.path = PathText();
    m_model.typedCode = m_typed->text();
    // Described again here because the file may have changed on disk since its path was entered.
    DescribeFile();
    const bool go = m_model.PrepareUpgrade();
    Show();
    if (go)
        StartTransfer(emCmdUpgrade);
}

void CFirmwareDlg::OnTransferDone(long result)
{
    m_model.OnTransferDone(result);
    Show();
}

// ---- FPGA -----------------------------------------------------------------------------------

CFPGADlg::CFPGADlg(QWidget* parent) : CUpdateDlgBase(parent)
{
    setObjectName(QStringLiteral("CFPGADlg"));
    setWindowTitle(T("FPGA下载"));
    QWidget* rows = FileRows(T("选择文件："), T("输入验证码："), m_model.Code());
    rows->setProperty("filterId", 63412);
    auto* download = new QPushButton(T("下载"), this);
    auto* close = new QPushButton(T("关闭"), this);
    // Unlike in the firmware dialog, Return triggers the main action here.
    download->setDefault(true);
    m_lockedButtons << download << close;
    connect(download, &QPushButton::clicked, this, &CFPGADlg::OnDownload);
    connect(close, &QPushButton::clicked, this, &CFPGADlg::reject);
    auto* state = new QHBoxLayout;
    state->addWidget(new QLabel(T("当前状态："), this));
    state->addWidget(m_status, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(download);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rows);
    layout->addWidget(m_progress);
    layout->addLayout(state);
    layout->addLayout(buttons);
    SetStatus(m_model.status);
}

void CFPGADlg::OnDownload()
{
    m_model.path = PathText();
    m_model.typedCode = m_typed->text();
    const bool go = m_model.PrepareDownload();
    SetStatus(m_model.status);
    // A refused preparation changes the status line but leaves the bar as it was.
    if (go) {
        m_progress->setValue(0);
        StartTransfer(emCmdDownloadFPGA);
    }
}

void CFPGADlg::OnTransferDone(long result)
{
    m_model.OnTransferDone(result);
    SetStatus(m_model.status);
}

// ---- Commands -------------------------------------------------------------------------------

namespace {
// Checked before a dialog is built; under another protocol the user gets message 63403 and nothing
// opens.
bool ProgrammingPort()
{
    if (CCommunicater::GetProtocal() == emProtocalProgramPort)
        return true;
    AfxMessageBox(63403);
    return false;
}
}

void g_OnFirmwareUpgrade()
{
    if (!ProgrammingPort())
        return;
    // The dialog lives on the stack until its modal run ends. Since closing is refused during a
    // transfer, the window the library posts to outlasts it.
    CFirmwareDlg dlg;
    g_RunModal(dlg);
}

void g_OnFpgaDownload()
{
    if (!ProgrammingPort())
        return;
    CFPGADlg dlg;
    g_RunModal(dlg);
}
