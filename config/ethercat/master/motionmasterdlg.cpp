/*
 * Edits the motion master's settings in a modal dialog and tells the caller whether one changed.
 * The dialog fills its widgets from the model once, when it is built; accept() copies them back
 * and lets the model check and write the master. The editor runs the dialog on the live record and
 * compares it with a copy taken before, so that the project is marked modified only by a real
 * change.
 */
#include "config/ethercat/master/motionmasterdlg.h"
#include "app/appservices.h"
#include "config/ethercat/document/ecatcontrols.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using dlgtext::T;

CMotionMasterDlg::CMotionMasterDlg(tagEtherCATMaster* master, bool editable, QWidget* parent)
    : QDialog(parent), m_model(master)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(CMotionMasterModel::Caption());
    auto* lay = new QVBoxLayout(this);
    auto* box = new QGroupBox(T("常规"), this);
    auto* grid = new QGridLayout(box);
    int row = 0;
    // Captures row by reference and puts the text into the current row. The last widget of a row
    // moves on with row++, so label() has to come before it.
    const auto label = [&](const char* text) { grid->addWidget(new QLabel(T(text), box), row, 0); };
    label("名称：");
    auto* name = new QLineEdit(m_model.Name(), box);
    name->setMaxLength(20);
    name->setEnabled(false);
    grid->addWidget(name, row++, 1, 1, 2);
    label("设备名称：");
    auto* model = new QLineEdit(CMotionMasterModel::ControllerName(), box);
    model->setReadOnly(true);
    grid->addWidget(model, row++, 1, 1, 2);
    label("使能控制：");
    m_enable = new QButtonGroup(this);
    auto* radios = new QHBoxLayout;
    for (const char* t : {"禁用", "使能"}) {
        auto* r = new QRadioButton(T(t), box);
        // The id is the number of buttons already in the group: 0 for the first (off), 1 for the
        // second (on). accept() relies on this when it compares checkedId() with 1.
        m_enable->addButton(r, m_enable->buttons().size());
        radios->addWidget(r);
    }
    radios->addStretch(1);
    m_enable->button(m_model.IsEnabled() ? 1 : 0)->setChecked(true);
    grid->addLayout(radios, row++, 1, 1, 2);
    label("循环时间：");
    m_cycle = new CCustomComboBox(box);
    m_cycle->addItems(CMotionMasterModel::CycleTexts());
    m_cycle->setCurrentIndex(m_model.CycleIndex());
    grid->addWidget(m_cycle, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("us"), box), row++, 2);
    label("同步偏移：");
    m_offset = new QLineEdit(m_model.SyncOffsetText(), box);
    // Takes no digit up to six, so an empty text or 70000 can still be entered; OnOK refuses both.
    m_offset->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), m_offset));
    grid->addWidget(m_offset, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), box), row++, 2);
    label("从站个数：");
    auto* count = new QLineEdit(QString::number(m_model.SlaveCount()), box);
    count->setReadOnly(true);
    grid->addWidget(count, row++, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    lay->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(T("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(T("取消"));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(editable);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
    setMinimumWidth(320);
}

void CMotionMasterDlg::accept()
{
    m_model.SetEnabled(m_enable->checkedId() == 1);
    m_model.SetCycleIndex(m_cycle->currentIndex());
    m_model.SetSyncOffsetText(m_offset->text());
    // A refused offset leaves the master untouched and the dialog open, with the text selected for
    // typing over.
    if (!m_model.OnOK()) {
        m_offset->setFocus();
        m_offset->selectAll();
        return;
    }
    QDialog::accept();
}

namespace {
class CMotionMasterEditor : public IMotionMasterEditor {
public:
    explicit CMotionMasterEditor(const CServiceRegistry& services) : m_services(services) {}
    int EditMotionMaster(tagSysBlockInfo* info, bool editable) override
    {
        if (!info)
            return 0;
        // A full copy, since the dialog writes straight into info->m_ethercat.
        const tagEtherCATMaster before = info->m_ethercat;
        CMotionMasterDlg dlg(&info->m_ethercat, editable);
        // OK on settings left as they were changes nothing the project would have to save.
        if (g_RunModal(dlg) != QDialog::Accepted || info->m_ethercat == before)
            return 0;
        // Looked up at each edit. Without a project service the change still stands and 1 is
        // returned.
        if (IProjectService* project = m_services.Get<IProjectService>())
            project->SetDataModified();
        return 1;
    }

private:
    // Held by reference: the registry has to live as long as this editor.
    const CServiceRegistry& m_services;
};
}  // namespace

void g_RegisterMotionMasterEditor(CServiceRegistry& services)
{
    services.Provide<IMotionMasterEditor>(std::make_unique<CMotionMasterEditor>(services));
}
