/*
 * Lets the user tick the parts to upload and ends with IDOK or IDCANCEL. Each tick goes straight
 * into the caller's model, held by reference, so that model must outlive the dialog and keeps its
 * ticks after a cancel too. Refresh then brings the boxes and the upload button in line with the
 * model.
 */
#include "mainframe/uploaddlg.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/dialogkeys.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CUpLoadDlg::CUpLoadDlg(CUpLoadModel& model, std::function<bool()> passwordCheck, QWidget* parent)
    : QDialog(parent), m_model(model), m_passwordCheck(std::move(passwordCheck))
{
    setWindowTitle(g_LoadString(63155));
    auto* parts = new QGroupBox(g_DialogText(QStringLiteral("上载内容")), this);
    m_program = new QCheckBox(g_DialogText(QStringLiteral("应用程序")), parts);
    m_sysBlock = new QCheckBox(g_DialogText(QStringLiteral("系统块")), parts);
    m_dataBlock = new QCheckBox(g_DialogText(QStringLiteral("用户数据块")), parts);
    auto* box = new QVBoxLayout(parts);
    box->addWidget(m_program);
    box->addWidget(m_sysBlock);
    box->addWidget(m_dataBlock);

    m_upload = new QPushButton(g_DialogText(QStringLiteral("上载")), this);
    auto* close = new QPushButton(g_DialogText(QStringLiteral("关闭")), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_upload);
    buttons->addWidget(close);
    auto* l = new QVBoxLayout(this);
    l->addWidget(parts);
    l->addLayout(buttons);
    setMinimumWidth(280);
    // OK (Enter) does nothing: only the buttons act.
    g_KeepEnterInDialog(*this);

    connect(m_program, &QCheckBox::toggled, this, [this](bool on) { m_model.m_bProgram = on; Refresh(); });
    connect(m_sysBlock, &QCheckBox::toggled, this, [this](bool on) { m_model.m_bSysBlock = on; Refresh(); });
    connect(m_dataBlock, &QCheckBox::toggled, this, [this](bool on) { m_model.m_bDataBlock = on; Refresh(); });
    connect(m_upload, &QPushButton::clicked, this, &CUpLoadDlg::OnUpload);
    connect(close, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    // New check boxes start unticked while the model may hold true; this first call shows the
    // model's values and sets the button.
    Refresh();
}

void CUpLoadDlg::Refresh()
{
    auto set = [](QCheckBox* box, bool on) {
        // Without the blocker, a box changed here would emit toggled, whose handler writes the
        // model and calls Refresh again from inside this call.
        const QSignalBlocker block(box);
        box->setChecked(on);
    };
    set(m_program, m_model.m_bProgram);
    set(m_sysBlock, m_model.m_bSysBlock);
    set(m_dataBlock, m_model.m_bDataBlock);
    m_upload->setEnabled(m_model.CanUpload());
}

void CUpLoadDlg::OnUpload()
{
    if (!m_model.CanUpload())
        return;
    // A failed check leaves the dialog open with its ticks, so the user can try again or close it.
    if (!m_passwordCheck || m_passwordCheck())
        done(IDOK);
}
