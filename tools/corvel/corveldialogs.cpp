/*
 * Lays out two modal settings dialogs by hand and returns their results in public fields. Each
 * constructor copies the caller's settings into the fields and shows them in the widgets; the
 * widgets are read back only in accept(), so a cancelled dialog still holds what it was opened
 * with. The caller runs the dialog and copies the fields out once it was accepted.
 */
#include "tools/corvel/corveldialogs.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "tools/monitorcore/sequencemodel.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// The box is a child of the dialog, which deletes it. QDialog::accept is virtual, so OK runs the
// accept() override of the dialog it is given.
QDialogButtonBox* OkCancel(QDialog* dlg)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(g_DialogText(QStringLiteral("确定")));
    buttons->button(QDialogButtonBox::Cancel)->setText(g_DialogText(QStringLiteral("取消")));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}
}  // namespace

CTriggerSettingDlg::CTriggerSettingDlg(const QStringList& channels, int enabled, int channel, int condition, const QString& value,
                                       QWidget* parent)
    : QDialog(parent), m_enabled(enabled), m_channel(channel), m_condition(condition), m_value(value)
{
    setWindowTitle(g_DialogText(QStringLiteral("触发设置")));
    auto* lay = new QVBoxLayout(this);
    m_enable = new QCheckBox(g_DialogText(QStringLiteral("触发使能")), this);
    m_enable->setChecked(enabled);
    lay->addWidget(m_enable);
    auto* form = new QFormLayout;
    m_channels = new QComboBox(this);
    m_channels->addItems(channels);
    m_channels->setCurrentIndex(channel);
    form->addRow(g_DialogText(QStringLiteral("触发通道：")), m_channels);
    m_conditions = new QComboBox(this);
    // The position in this list is the condition code carried by m_condition: 0 is ＞, 1 is ＝, 4 is
    // ≤. Reordering the entries would change what a stored code means.
    m_conditions->addItems(
        {QStringLiteral("＞"), QStringLiteral("＝"), QStringLiteral("＜"), QStringLiteral("≥"), QStringLiteral("≤")});
    m_conditions->setCurrentIndex(condition);
    form->addRow(g_DialogText(QStringLiteral("触发条件：")), m_conditions);
    m_edit = new QLineEdit(value, this);
    form->addRow(g_DialogText(QStringLiteral("触发值：")), m_edit);
    lay->addLayout(form);
    lay->addWidget(OkCancel(this));
    connect(m_enable, &QCheckBox::toggled, this, [this] { ShowEnables(); });
    // The box was ticked before the connection existed, so the first state is applied by hand.
    ShowEnables();
}

void CTriggerSettingDlg::ShowEnables()
{
    const bool on = m_enable->isChecked();
    m_channels->setEnabled(on);
    m_conditions->setEnabled(on);
    m_edit->setEnabled(on);
}

void CTriggerSettingDlg::accept()
{
    // A trigger fires on the value typed, never on the number a text happens to start with, nor
    // on 0 for a text that is none: the dialog stays open on the field instead.
    if (m_enable->isChecked()) {
        bool ok = false;
        const double v = m_edit->text().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v)) {
            AfxMessageBox(g_DialogText(QStringLiteral("触发值：“%1”不是一个数。")).arg(m_edit->text().trimmed()), MB_OK | MB_ICONWARNING);
            m_edit->setFocus();
            m_edit->selectAll();
            return;
        }
    }
    // With the trigger off the text gets here unchecked and is stored as it stands.
    m_enabled = m_enable->isChecked() ? 1 : 0;
    // currentIndex() is -1 when nothing is selected, as with an empty channel list; 0 is stored
    // then.
    m_channel = std::max(0, m_channels->currentIndex());
    m_condition = std::max(0, m_conditions->currentIndex());
    m_value = m_edit->text();
    QDialog::accept();
}

CBufferSettingDlg::CBufferSettingDlg(int autoSave, int maxCache, const QString& folder, QWidget* parent)
    : QDialog(parent), m_autoSave(autoSave), m_maxCache(maxCache)
{
    setWindowTitle(g_DialogText(QStringLiteral("缓存大小设置")));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_list = new QComboBox(this);
    for (int points : CSequenceModel::kCacheChoices)
        m_list->addItem(QString::number(points));
    // The rows follow kCacheChoices; CacheIndex turns a point count into a row and CacheFromIndex
    // turns it back in accept().
    m_list->setCurrentIndex(CSequenceModel::CacheIndex(maxCache));
    form->addRow(g_DialogText(QStringLiteral("最大缓存点数")), m_list);
    lay->addLayout(form);
    m_auto = new QCheckBox(g_DialogText(QStringLiteral("自动保存数据")), this);
    m_auto->setChecked(autoSave);
    lay->addWidget(m_auto);
    auto* path = new QLineEdit(QDir::toNativeSeparators(folder), this);
    // A text 200 pixels wide gives 216 and is raised to 320; one of 700 is held at 640 and scrolls
    // inside the edit.
    path->setReadOnly(true);
    // The whole folder shows where it fits on a screen.
    path->setMinimumWidth(std::clamp(path->fontMetrics().horizontalAdvance(path->text()) + 16, 320, 640));
    lay->addWidget(path);
    lay->addWidget(OkCancel(this));
}

void CBufferSettingDlg::accept()
{
    m_autoSave = m_auto->isChecked() ? 1 : 0;
    m_maxCache = CSequenceModel::CacheFromIndex(m_list->currentIndex());
    QDialog::accept();
}
