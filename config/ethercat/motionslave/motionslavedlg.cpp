// The motion-slave sheet, its basic and homing pages, and the editor the opener runs.
#include "config/ethercat/motionslave/motionslavedlg.h"

#include "app/appservices.h"
#include "config/ethercat/axis/homingpicture.h"
#include "config/ethercat/axis/mechpicture.h"
#include "config/ethercat/document/ecatcontrols.h"
#include "config/ethercat/motionslave/motionpage.h"
#include "config/ethercat/motionslave/motiontablepages.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "platform/widgets/typedspinbox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

using dlgtext::T;
using motion::CMotionSheetModel;

namespace {
// Runs the editing of one motion slave as a tree sheet of pages over a shared CMotionSheetModel.
// The model decides which pages exist; the basic and homing pages fill their widgets from it and
// hand their contents back through Pull. OK first pulls each page and then lets the model check
// and commit, showing a page that refused unless it is the motion page. The registered editor
// opens the sheet modally and reports whether the model was committed.
enum : UINT { kStrSystemSettings = 62709 };

// The length limits characters, not values: five characters still admit 99999. Qt also cuts text
// set by code to this length, so a longer text from the model would be shortened on display.
QLineEdit* MotionEdit(QWidget* parent, int maxChars = 32)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxChars);
    return e;
}

CCustomComboBox* MotionCombo(QWidget* parent, const QStringList& items)
{
    auto* c = new CCustomComboBox(parent);
    c->addItems(items);
    return c;
}
}  // namespace

// The page keeps a reference to the sheet's model, which the dialog owns, so its handlers must not
// run once that model is gone.
CMotionSlavePage::CMotionSlavePage(const QString& caption, CMotionSheetModel& sheet, CMotionSheetModel::EPage page)
    : CPropertyPage(caption), m_sheet(sheet), m_page(page)
{
}

// Basic page -----------------------------------------------------------------------------------------

CMotionSlaveBasePage::CMotionSlaveBasePage(CMotionSheetModel& sheet)
    : CMotionSlavePage(T("基本设置"), sheet, CMotionSheetModel::emBasic)
{
}

// Builds the widgets, fills them from the model and only then connects the handlers, so the first
// filling does not write half-set widgets back into the model.
bool CMotionSlaveBasePage::OnInitDialog()
{
    motion::CMotionBaseModel& m = Model();
    auto* lay = new QVBoxLayout(this);

    auto* axis = new QGroupBox(T("轴信息"), this);
    auto* axisForm = new QFormLayout(axis);
    m_name = MotionEdit(axis, ecat::kMaxMotionName);
    m_device = new QLineEdit(m.DeviceName(), axis);
    m_device->setReadOnly(true);
    m_axisNo = new CTypedSpinBox(T("轴号："), axis);
    m_axisNo->setRange(1, m.MaxAxisNumber());
    axisForm->addRow(T("名称："), m_name);
    axisForm->addRow(T("设备名称："), m_device);
    axisForm->addRow(T("轴号："), m_axisNo);
    lay->addWidget(axis);

    m_encoderBox = new QGroupBox(T("编码器"), this);
    auto* encForm = new QFormLayout(m_encoderBox);
    m_encoderMode = MotionCombo(m_encoderBox, motion::CMotionBaseModel::EncoderModes());
    m_sourceType = MotionCombo(m_encoderBox, {QStringLiteral("D"), QStringLiteral("R")});
    m_sourceNo = MotionEdit(m_encoderBox, 5);
    encForm->addRow(T("编码器模式："), m_encoderMode);
    encForm->addRow(T("数据源类型："), m_sourceType);
    encForm->addRow(T("数据源编号："), m_sourceNo);
    lay->addWidget(m_encoderBox);

    // Creates a unit label and also remembers it, so that ApplyRules can rewrite all of them when
    // the unit changes. A unit label made without this helper would keep its old text.
    auto unitLabel = [this](QWidget* parent) {
        auto* l = new QLabel(parent);
        m_unitLabels.push_back(l);
        return l;
    };
    auto* kind = new QGroupBox(T("轴类型"), this);
    auto* kindGrid = new QGridLayout(kind);
    m_linear = new QRadioButton(T("线性轴"), kind);
    m_rotary = new QRadioButton(T("旋转轴"), kind);
    m_modulo = MotionEdit(kind, 5);
    m_unit = MotionCombo(kind, motion::CMotionBaseModel::Units());
    kindGrid->addWidget(m_linear, 0, 0);
    kindGrid->addWidget(m_rotary, 0, 1);
    kindGrid->addWidget(new QLabel(T("模数："), kind), 1, 0);
    kindGrid->addWidget(m_modulo, 1, 1);
    kindGrid->addWidget(unitLabel(kind), 1, 2);
    kindGrid->addWidget(new QLabel(T("单位："), kind), 2, 0);
    kindGrid->addWidget(m_unit, 2, 1);
    lay->addWidget(kind);

    auto* limits = new QGroupBox(T("软件限位"), this);
    auto* limGrid = new QGridLayout(limits);
    m_limits = new QCheckBox(T("启动"), limits);
    m_minPos = MotionEdit(limits);
    m_maxPos = MotionEdit(limits);
    limGrid->addWidget(m_limits, 0, 0);
    limGrid->addWidget(new QLabel(T("最小位置："), limits), 1, 0);
    limGrid->addWidget(m_minPos, 1, 1);
    limGrid->addWidget(unitLabel(limits), 1, 2);
    limGrid->addWidget(new QLabel(T("最大位置："), limits), 2, 0);
    limGrid->addWidget(m_maxPos, 2, 1);
    limGrid->addWidget(unitLabel(limits), 2, 2);
    lay->addWidget(limits);

    auto* mech = new QGroupBox(T("机械参数"), this);
    auto* mechGrid = new QGridLayout(mech);
    m_mechanism = MotionCombo(mech, {T("丝杠"), T("圆盘")});
    m_discLabel = new QLabel(T("圆盘设定："), mech);
    m_disc = MotionCombo(mech, {T("周长"), T("直径")});
    m_valueLabel = new QLabel(mech);
    m_value = MotionEdit(mech);
    m_pulses = MotionEdit(mech, 10);
    m_gearN = MotionEdit(mech, 5);
    m_gearM = MotionEdit(mech, 5);
    mechGrid->addWidget(new QLabel(T("机构："), mech), 0, 0);
    mechGrid->addWidget(m_mechanism, 0, 1);
    mechGrid->addWidget(m_discLabel, 1, 0);
    mechGrid->addWidget(m_disc, 1, 1);
    mechGrid->addWidget(m_valueLabel, 2, 0);
    mechGrid->addWidget(m_value, 2, 1);
    mechGrid->addWidget(unitLabel(mech), 2, 2);
    mechGrid->addWidget(new QLabel(T("每转脉冲数："), mech), 3, 0);
    mechGrid->addWidget(m_pulses, 3, 1);
    mechGrid->addWidget(new QLabel(T("齿轮比 N（输出）："), mech), 4, 0);
    mechGrid->addWidget(m_gearN, 4, 1);
    mechGrid->addWidget(new QLabel(T("齿轮比 M（输入）："), mech), 5, 0);
    mechGrid->addWidget(m_gearM, 5, 1);
    m_mechanismPicture = new CDrawnPicture(mechpic::kWidth, mechpic::kHeight, mech);
    // Spans the six rows beside the fields, so a further field row needs a larger row span here.
    mechGrid->addWidget(m_mechanismPicture, 0, 3, 6, 1, Qt::AlignTop);
    mechGrid->setColumnStretch(1, 1);
    lay->addWidget(mech);
    lay->addStretch(1);

    Push();
    // ApplyRules looks at the model and not at the widgets, so the widgets have to be pulled first
    // or the rules would follow the previous choice.
    const auto rules = [this] {
        Pull();
        ApplyRules();
    };
    // The two radio buttons share a parent and exclude each other, so choosing the rotary one
    // toggles this one too and a single connection serves both.
    connect(m_linear, &QRadioButton::toggled, this, rules);
    connect(m_limits, &QCheckBox::toggled, this, rules);
    connect(m_encoderMode, &QComboBox::currentIndexChanged, this, rules);
    connect(m_unit, &QComboBox::currentIndexChanged, this, rules);
    connect(m_mechanism, &QComboBox::currentIndexChanged, this, rules);
    // The typed value goes into the model before the setting changes, so that SetDiscSetting works
    // on what the edit shows; what it leaves in value then goes back to the edit. Pull does not
    // carry the disc setting, so this handler is where the choice reaches the model.
    connect(m_disc, &QComboBox::currentIndexChanged, this, [this](int setting) {
        Model().value = m_value->text();
        Model().SetDiscSetting(setting);
        m_value->setText(Model().value);
        ApplyRules();
    });
    return true;
}

void CMotionSlaveBasePage::Push()
{
    const motion::CMotionBaseModel& m = Model();
    const QSignalBlocker block(this);
    m_name->setText(m.name);
    m_axisNo->setValue(m.axisNo.toInt());
    m_encoderMode->setCurrentIndex(m.encoderMode);
    m_sourceType->setCurrentIndex(m.sourceType);
    m_sourceNo->setText(m.sourceNo);
    (m.rotary ? m_rotary : m_linear)->setChecked(true);
    m_modulo->setText(m.modulo);
    m_unit->setCurrentIndex(m.unit);
    m_limits->setChecked(m.limitsOn);
    m_minPos->setText(m.minPos);
    m_maxPos->setText(m.maxPos);
    m_mechanism->setCurrentIndex(m.mechanism);
    // Once connected, this combo's handler would store the text of m_value, which is not yet
    // refreshed here, over the model's value. Its signals are therefore held back while the index
    // is set.
    m_disc->blockSignals(true);
    m_disc->setCurrentIndex(m.discSetting);
    m_disc->blockSignals(false);
    m_value->setText(m.value);
    m_pulses->setText(m.pulses);
    m_gearN->setText(m.gearN);
    m_gearM->setText(m.gearM);
    ApplyRules();
}

// OK pulls every page, also one that was not opened yet. Such a page has no widgets to read, so it
// returns early and the model keeps the values it has.
void CMotionSlaveBasePage::Pull()
{
    if (!IsCreated())
        return;
    motion::CMotionBaseModel& m = Model();
    m.name = m_name->text();
    m.axisNo = m_axisNo->text();
    m.encoderMode = m_encoderMode->currentIndex();
    m.sourceType = m_sourceType->currentIndex();
    m.sourceNo = m_sourceNo->text();
    m.rotary = m_rotary->isChecked();
    m.modulo = m_modulo->text();
    m.unit = m_unit->currentIndex();
    m.limitsOn = m_limits->isChecked();
    m.minPos = m_minPos->text();
    m.maxPos = m_maxPos->text();
    m.mechanism = m_mechanism->currentIndex();
    m.value = m_value->text();
    m.pulses = m_pulses->text();
    m.gearN = m_gearN->text();
    m.gearM = m_gearM->text();
}

// Derives visibility, enabling and captions from the model alone, so a caller that reacts to a
// widget must bring the model up to date first.
void CMotionSlaveBasePage::ApplyRules()
{
    const motion::CMotionBaseModel& m = Model();
    m_encoderBox->setVisible(m.EncoderShown());
    m_sourceType->setEnabled(m.SourceEnabled());
    m_sourceNo->setEnabled(m.SourceEnabled());
    m_modulo->setEnabled(m.ModuloEnabled());
    m_limits->setEnabled(m.LimitCheckEnabled());
    m_minPos->setEnabled(m.LimitsEnabled());
    m_maxPos->setEnabled(m.LimitsEnabled());
    m_discLabel->setVisible(m.DiscShown());
    m_disc->setVisible(m.DiscShown());
    m_valueLabel->setText(m.ValueLabel());
    for (QLabel* l : m_unitLabels)
        l->setText(m.UnitLabel());
    const auto mechanism = m.mechanism == 1 ? mechpic::emDisc : mechpic::emLeadScrew;
    // Index 0 is the first entry of the disc combo, the circumference; the order of its items and
    // this test have to stay in step.
    const bool byCircumference = m.discSetting == 0;
    // The painter runs later, when the picture is painted, so it captures copies of the two
    // choices. A change therefore shows only after ApplyRules has set a new painter.
    m_mechanismPicture->SetPainter([mechanism, byCircumference](QPainter& p) {
        mechpic::DrawMechanism(p, mechanism, mechpic::emMechanics, g_GetStringLanguage() == 2052, byCircumference);
    });
}

bool CMotionSlaveBasePage::OnKillActive()
{
    // LeavePage judges the model, so the current texts have to be in it before the call; its
    // answer is passed on as the page's own.
    Pull();
    return m_sheet.LeavePage(CMotionSheetModel::emBasic);
}

// Homing page --------------------------------------------------------------------------------------

CMotionSlaveOriginPage::CMotionSlaveOriginPage(CMotionSheetModel& sheet)
    : CMotionSlavePage(T("原点回归"), sheet, CMotionSheetModel::emHoming)
{
}

// The combo is filled and its index set before its handler is connected, so the first picture
// comes from the direct ShowPicture call.
bool CMotionSlaveOriginPage::OnInitDialog()
{
    motion::CMotionHomingModel& m = m_sheet.Homing();
    auto* lay = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    m_method = MotionCombo(this, m.Entries());
    m_method->setCurrentIndex(m.index);
    m_speed1 = MotionEdit(this, 4);
    m_speed1->setText(m.speed1);
    m_speed2 = MotionEdit(this, 2);
    m_speed2->setText(m.speed2);
    form->addWidget(new QLabel(T("模式："), this), 0, 0);
    form->addWidget(m_method, 0, 1);
    form->addWidget(new QLabel(T("速度1："), this), 1, 0);
    form->addWidget(m_speed1, 1, 1);
    form->addWidget(new QLabel(T("（转/分）"), this), 1, 2);
    form->addWidget(new QLabel(T("速度2："), this), 2, 0);
    form->addWidget(m_speed2, 2, 1);
    form->addWidget(new QLabel(T("（转/分）"), this), 2, 2);
    form->setColumnStretch(1, 1);
    lay->addLayout(form);
    m_picture = new CDrawnPicture(axishome::kPictureWidth, axishome::kPictureHeight, this);
    lay->addWidget(m_picture, 0, Qt::AlignLeft | Qt::AlignTop);
    lay->addStretch(1);
    ShowPicture();
    connect(m_method, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Stored at once instead of waiting for Pull, because ShowPicture asks the model for the
        // method.
        m_sheet.Homing().index = index;
        ShowPicture();
    });
    return true;
}

void CMotionSlaveOriginPage::ShowPicture()
{
    // The model libraries carry no pictures of the drive's homing: the program draws them, as it
    // does those of the axis's homing page.
    const int method = m_sheet.Homing().Method();
    // Homing methods count from 1 and the picture index from 0, so method 1 draws picture 0. The
    // method is captured by value, which is why each change of the combo needs a new painter.
    m_picture->SetPainter([method](QPainter& p) { axishome::DrawPicture(p, method - 1, false, g_GetStringLanguage() == 2052); });
}

// The speeds reach the model only here, while the combo's handler has already stored the index.
void CMotionSlaveOriginPage::Pull()
{
    if (!IsCreated())
        return;
    motion::CMotionHomingModel& m = m_sheet.Homing();
    m.index = m_method->currentIndex();
    m.speed1 = m_speed1->text();
    m.speed2 = m_speed2->text();
}

// The sheet ------------------------------------------------------------------------------------------

CMotionSlaveDlg::CMotionSlaveDlg(const QString& caption, tagMotionSlave& record, const tagEtherCATCfg* description,
                                 bool editable, IHardwareQueryer* queryer, QWidget* parent)
    : CTreeSheet(caption, parent),
      m_model(std::make_unique<CMotionSheetModel>(record, description, editable, queryer))
{
    SetNavigationWidth(180);
    GetTree()->setRootIsDecorated(true);
    QTreeWidgetItem* category = AddCategory(g_LoadString(kStrSystemSettings));
    // The pages appear in the tree in the order the model lists them, and SetActivePage(0) below
    // opens the first of them.
    for (CMotionSheetModel::EPage page : m_model->Pages()) {
        CMotionSlavePage* p = nullptr;
        switch (page) {
        case CMotionSheetModel::emBasic: p = new CMotionSlaveBasePage(*m_model); break;
        case CMotionSheetModel::emMotion: p = new CMotionSlaveMotionPage(*m_model); break;
        case CMotionSheetModel::emHoming: p = new CMotionSlaveOriginPage(*m_model); break;
        case CMotionSheetModel::emStartup: p = new CMotionSlaveStartupPage(*m_model); break;
        case CMotionSheetModel::emPdo: p = new CMotionSlavePDOPage(*m_model); break;
        }
        AddPage(p, category);
        // Kept as plain pointers beside the sheet's own list, so that OnOK, Page and the
        // destructor can reach the pages through their common type.
        m_pages.push_back(p);
    }
    GetTree()->expandAll();
    if (QPushButton* apply = GetButton(ID_APPLY_NOW))
        apply->hide();
    // A read-only sheet can be looked through but not confirmed; OnOK tests the same condition
    // again, in case it is reached without the button.
    if (QPushButton* ok = GetButton(IDOK))
        ok->setEnabled(editable);
    resize(760, 620);
    SetActivePage(0);
}

// Members are destroyed before the base class takes down the child widgets, so m_model is already
// gone by then. Each disconnect drops all connections from an edit to its own page; connections to
// other receivers stay.
CMotionSlaveDlg::~CMotionSlaveDlg()
{
    // The model goes before the pages: an edit that still has the focus must not enter its text
    // into it when it loses the focus as the pages are taken down.
    for (CMotionSlavePage* p : m_pages)
        for (QLineEdit* e : p->findChildren<QLineEdit*>())
            e->disconnect(p);
}

// Gives null when the model's page list left this page out, so callers have to check the result.
CMotionSlavePage* CMotionSlaveDlg::Page(CMotionSheetModel::EPage page) const
{
    for (CMotionSlavePage* p : m_pages)
        if (p->Which() == page)
            return p;
    return nullptr;
}

void CMotionSlaveDlg::OnOK()
{
    if (!m_model->Editable())
        return;
    // The model's OnOK sees only what is in the model, so texts still sitting in widgets must be
    // pulled first, including those of the page now shown.
    for (CMotionSlavePage* p : m_pages)
        p->Pull();
    std::optional<CMotionSheetModel::EPage> failed;
    // The dialog closes only on success. On a refusal it stays open with the entries as they are,
    // and failed may name the page responsible.
    if (m_model->OnOK(&failed)) {
        EndDialog(IDOK);
        return;
    }
    // The refusing page is shown; the motion page only stops the OK.
    if (failed && *failed != CMotionSheetModel::emMotion)
        if (CMotionSlavePage* p = Page(*failed))
            SetActivePage(p);
}

// The editor -----------------------------------------------------------------------------------------

namespace {
// Bridges the editor interface to the dialog; it keeps no state between calls apart from the
// service registry.
class CMotionSlaveEditor : public IMotionSlaveEditor {
public:
    explicit CMotionSlaveEditor(const CServiceRegistry& services) : m_services(services) {}
    int EditMotionSlave(tagMotionSlave& record, const tagEtherCATCfg* description, const QString& caption,
                        bool editable) override
    {
        // Looked up at each call, so the project service may be registered after this editor.
        // Without a project or a data center the dialog gets a null queryer.
        IProjectService* project = m_services.Get<IProjectService>();
        CDataManageCenter* dc = project ? project->DataCenter() : nullptr;
        CMotionSlaveDlg dlg(caption, record, description, editable, dc ? dc->GetHardwareQueryer() : nullptr);
        g_RunModal(dlg);
        // The answer comes from the model and not from how the dialog was closed: 1 when the
        // changes were committed, 0 for a cancelled or read-only sheet.
        return dlg.Model().Committed() ? 1 : 0;
    }

private:
    // A reference, so the registry has to outlive the editor.
    const CServiceRegistry& m_services;
};
}  // namespace

// The editor is handed over to the same registry it refers to.
void g_RegisterMotionSlaveEditor(CServiceRegistry& services)
{
    services.Provide<IMotionSlaveEditor>(std::make_unique<CMotionSlaveEditor>(services));
}
