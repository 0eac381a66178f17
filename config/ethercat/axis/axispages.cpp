/*
 * Builds the axis and axis group pages and connects their widgets to the models that hold the
 * rules. A constructor lays out widgets and handlers once; OnInitialUpdate then makes a new model
 * over the document's current record, and Show, where a page has one, copies the model's state
 * into the widgets. Handlers go the other way: they hand the new value to the model and call Show
 * again where other fields follow from it. Until a record has been found there is no model, so
 * handlers test m_model first. m_bShowing marks the time in which the page itself writes its
 * widgets.
 */
#include "config/ethercat/axis/axispages.h"
#include "config/ethercat/axis/axispagekit.h"
#include "config/ethercat/axis/homingpicture.h"
#include "config/ethercat/document/ecatcontrols.h"
#include "extlib/fieldbus/esilibrary.h"
#include "platform/core/paths.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>
#include <QVBoxLayout>
#include <functional>

using dlgtext::T;

namespace {
using namespace axispage;

// Other axis and group documents show what this change means for them; queued, so that the
// refresh of this document too never runs inside the handler that caused it.
void RefreshAxisDocuments()
{
    // The service is looked up twice: here, so that nothing is queued without a frame, and again
    // when the queued call runs, because the frame may be gone by then.
    if (g_GetService<IFrameHooks>())
        QMetaObject::invokeMethod(qApp, [] {
            if (IFrameHooks* frame = g_GetService<IFrameHooks>())
                frame->RefreshAxisDocuments();
        }, Qt::QueuedConnection);
}

// The limit rows into the grid of their box from `row` on. A negative limit or period the model
// cuts shows the cut text.
template <class Model>
void AddLimitRows(QWidget* page, tagAxisLimitRows& rows, QGridLayout* g, int row, const std::unique_ptr<Model>& model)
{
    // The first label and the box title get no text here, since ShowLimitRows names them for the
    // axis kind. The unit label of this row is not kept either, as the row is shown for both
    // kinds.
    rows.negLabel = new QLabel(rows.box);
    rows.neg = NewEdit(rows.box);
    g->addWidget(rows.negLabel, row, 0);
    g->addWidget(rows.neg, row, 1);
    g->addWidget(new QLabel(QStringLiteral("Unit")), row, 2);
    rows.posLabel = new QLabel(T("正向软件限制值："), rows.box);
    rows.pos = NewEdit(rows.box);
    rows.posUnit = new QLabel(QStringLiteral("Unit"));
    g->addWidget(rows.posLabel, row + 1, 0);
    g->addWidget(rows.pos, row + 1, 1);
    g->addWidget(rows.posUnit, row + 1, 2);
    g->setColumnStretch(3, 1);
    // model is the page's own member and still null while the constructor runs. It is captured by
    // reference, so the handler sees the model that OnInitialUpdate puts there later; a copied
    // pointer would stay null. With page as the context the connection ends together with it.
    QObject::connect(rows.neg, &QLineEdit::textEdited, page, [&model, neg = rows.neg](const QString& t) {
        if (!model)
            return;
        if (const auto cut = model->SetNegOrPeriod(t))
            Restore(neg, *cut);
    });
}

// A rotary axis has a period in place of the two limits.
void ShowLimitRows(const tagAxisLimitRows& rows, bool rotary, const QString& negText)
{
    // One row serves two purposes: the first edit holds the negative limit of a linear axis or the
    // period of a rotary one. The caller must therefore pass the text that belongs to the same
    // mode as the rotary flag.
    rows.box->setTitle(rotary ? T("周期设置") : T("软件限位"));
    rows.negLabel->setText(rotary ? T("旋转周期：") : T("负向软件限制值："));
    rows.neg->setText(negText);
    for (QWidget* w : std::initializer_list<QWidget*>{rows.posLabel, rows.pos, rows.posUnit})
        w->setVisible(!rotary);
}

// The probe box; show runs after an enable changed (the input follows it).
template <class Model>
QGroupBox* NewProbeBox(QWidget* page, tagAxisProbeRows& rows, const std::unique_ptr<Model>& model, const std::function<void()>& show)
{
    // Each of the two probes is one grid row, and n is the probe number in the arrays, the grid
    // and the model calls alike.
    rows.box = new QGroupBox(T("探针设置"), page);
    auto* pg = new QGridLayout(rows.box);
    for (int n = 0; n < 2; ++n) {
        rows.enable[size_t(n)] = new QCheckBox(n ? T("探针1使能") : T("探针0使能"), rows.box);
        rows.input[size_t(n)] = NewCombo(rows.box, axisprobe::InputTexts(u'X'));
        pg->addWidget(rows.enable[size_t(n)], n, 0);
        pg->addWidget(new QLabel(n ? T("探针1输入选择：") : T("探针0输入选择：")), n, 1);
        pg->addWidget(rows.input[size_t(n)], n, 2);
        // show is captured by value, because the callers pass a lambda whose std::function lives
        // only for the call. The model is captured by reference, as it is replaced whenever the
        // page gets its record.
        QObject::connect(rows.enable[size_t(n)], &QCheckBox::clicked, page, [&model, show, n](bool on) {
            if (model) {
                model->SetProbe(n, on);
                show();
            }
        });
        QObject::connect(rows.input[size_t(n)], &QComboBox::activated, page, [&model, n](int i) {
            if (model)
                model->SetProbeInput(n, i);
        });
    }
    pg->setColumnStretch(3, 1);
    return rows.box;
}

// An input can be chosen only while its probe is enabled, but its index is set either way, so a
// disabled list still shows the stored input.
template <class Model> void ShowProbes(const tagAxisProbeRows& rows, const Model& model)
{
    for (int n = 0; n < 2; ++n) {
        rows.enable[size_t(n)]->setChecked(model.ProbeEnabled(n));
        rows.input[size_t(n)]->setCurrentIndex(model.ProbeInput(n));
        rows.input[size_t(n)]->setEnabled(model.ProbeEnabled(n));
    }
}


}  // namespace

// Finishes an edit the user is still in, for moments when the focus does not leave it by itself.
// It writes nothing into the record: the keys have done that, and only the shown text and the
// modified flag are put in order.
void CKeyedEditPage::CommitFocusedEdit()
{
    // The field the keys went to: the one with the focus, or the one a box over the window gives
    // them back to.
    QWidget* focus = QApplication::focusWidget();
    // A message box has a focus of its own outside this page; the window still remembers which of
    // its widgets had the focus before. If that one is not on this page either, the check below
    // ends the call.
    if (!isAncestorOf(focus))
        focus = window()->focusWidget();
    auto* edit = qobject_cast<QLineEdit*>(focus);
    if (!edit || !isAncestorOf(edit) || !edit->isModified())
        return;
    // Every key that left a number is in the record; a text that is none shows the number the
    // record holds, as leaving the edit would show it. Neither is left as typed and not entered.
    if (!edit->hasAcceptableInput()) {
        // fixup hands back the last whole number the validator accepted. When 12 is deleted key by
        // key, the edit passes through 1 to empty, so 1 comes back and not 12.
        QString text = edit->text();
        if (const QValidator* v = edit->validator())
            v->fixup(text);
        edit->setText(text);
    }
    // setText has cleared the flag already in the case above; this line is for an acceptable text,
    // which stays as typed. The title is refreshed after that, so that it no longer counts a
    // pending edit.
    edit->setModified(false);
    Doc().UpdateFrameTitle();
}

// ---- basic page ----------------------------------------------------------------------------

CAxisBaseDlg::CAxisBaseDlg(CEtherCATDoc& doc, QWidget* parent) : CEtherCATPage(doc, parent)
{
    // The axis number is shown in a read-only edit. The mapping lists stay empty here, as their
    // entries depend on the device and come with Show.
    auto* lay = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    m_no = NewEdit(this);
    m_no->setReadOnly(true);
    m_type = NewCombo(this, CAxisBaseModel::TypeTexts());
    m_device = NewCombo(this);
    m_device->setMinimumContentsLength(16);
    AddRow(top, 0, T("轴号："), m_no);
    AddRow(top, 1, T("轴类型："), m_type);
    AddRow(top, 2, T("关联设备："), m_device, T("(无关联设备时为虚轴)"));
    m_autoMap = new QPushButton(T("自动映射"), this);
    top->addWidget(m_autoMap, 3, 1, Qt::AlignLeft);
    top->setColumnStretch(3, 1);
    lay->addLayout(top);
    auto* maps = new QHBoxLayout;
    m_outBox = new QGroupBox(T("输出映射（控制器到设备）"), this);
    m_inBox = new QGroupBox(T("输入映射（设备到控制器）"), this);
    auto* og = new QGridLayout(m_outBox);
    auto* ig = new QGridLayout(m_inBox);
    // r is the slot number for the label, the list and the model, so the three agree without a
    // table. The flag true in SelectMapping stands for the output side; the input loop below
    // passes false.
    for (int r = 0; r < ecat::kAxisOutputRefs; ++r) {
        m_out[size_t(r)] = NewCombo(m_outBox);
        m_out[size_t(r)]->setMinimumContentsLength(20);
        AddRow(og, r, ecat::AxisSlotLabel(true, r), m_out[size_t(r)]);
        connect(m_out[size_t(r)], &QComboBox::activated, this, [this, r](int i) {
            if (m_model)
                m_model->SelectMapping(true, r, i);
        });
    }
    // The empty row after the last slot takes the spare height, which keeps the lists together at
    // the top of the box.
    og->setRowStretch(ecat::kAxisOutputRefs, 1);
    for (int r = 0; r < ecat::kAxisInputRefs; ++r) {
        m_in[size_t(r)] = NewCombo(m_inBox);
        m_in[size_t(r)]->setMinimumContentsLength(20);
        AddRow(ig, r, ecat::AxisSlotLabel(false, r), m_in[size_t(r)]);
        connect(m_in[size_t(r)], &QComboBox::activated, this, [this, r](int i) {
            if (m_model)
                m_model->SelectMapping(false, r, i);
        });
    }
    maps->addWidget(m_outBox, 1, Qt::AlignTop);
    maps->addWidget(m_inBox, 1, Qt::AlignTop);
    lay->addLayout(maps);
    lay->addStretch(1);
    // Type, device and automatic mapping can change the other lists or whether the mapping is
    // shown, so these three handlers refill the page. Choosing a single mapping does not.
    connect(m_type, &QComboBox::activated, this, [this](int i) {
        if (m_model) {
            m_model->SelectType(i);
            Show();
        }
    });
    connect(m_device, &QComboBox::activated, this, [this](int i) {
        if (m_model) {
            m_model->SelectDevice(i);
            Show();
        }
    });
    connect(m_autoMap, &QPushButton::clicked, this, [this] {
        if (m_model) {
            m_model->AutoMap();
            Show();
        }
    });
}

// Defined here and not inline, because destroying a unique_ptr needs the complete type of what it
// holds, and this file includes the ESI library's header.
CAxisBaseDlg::~CAxisBaseDlg() = default;

void CAxisBaseDlg::OnInitialUpdate()
{
    tagEtherCATAxis* axis = EnabledFor(this, Doc().GetAxis());
    if (!axis) {
        // Without a record the model is dropped, so the handlers find null and do nothing.
        m_model.reset();
        return;
    }
    // The library is made on the first call that has an axis and then kept by the page. Later
    // calls only refresh it, which must happen before the model asks for device descriptions.
    if (!m_library)
        m_library = std::make_unique<CEsiLibrary>(g_EsiFolders());
    m_library->Refresh();   // unchanged files come from the cache
    // The model knows neither document nor widgets; what it needs from outside is handed over as
    // this bundle. The master is set first, since the describer is made from it, and the bundle is
    // moved into the model at the end.
    tagAxisPageEnv env;
    env.master = Doc().Master();
    env.describe = g_AxisSlaveDescriber(env.master, *m_library);
    env.modified = Edited(Doc());
    CEtherCATDoc* doc = &Doc();
    // Queued, so that the page list is not rebuilt while a handler of one of its pages is still
    // running. The document is the context object, so the call is dropped if the document is
    // destroyed before it runs.
    env.pageListChanged = [doc] { QMetaObject::invokeMethod(doc, [doc] { doc->RefreshAxisPageList(); }, Qt::QueuedConnection); };
    env.otherAxesChanged = &RefreshAxisDocuments;
    env.groupsChanged = &RefreshAxisDocuments;
    m_model = std::make_unique<CAxisBaseModel>(*axis, std::move(env));
    m_model->Init();
    Show();
}

// Refills the whole page from the model. The device list is rebuilt and not just reselected,
// because FillCombo clears it first and takes entries and index from the same model state.
void CAxisBaseDlg::Show()
{
    m_bShowing = true;
    m_no->setText(m_model->AxisNoText());
    m_type->setCurrentIndex(m_model->TypeIndex());
    FillCombo(m_device, m_model->Devices(), m_model->DeviceIndex());
    const bool shown = m_model->MappingShown();
    m_autoMap->setEnabled(shown);
    m_outBox->setVisible(shown);
    m_inBox->setVisible(shown);
    // Hidden lists are not filled. They may hold old entries meanwhile, but they get new ones in
    // the same call that makes them visible.
    if (shown) {
        for (int r = 0; r < ecat::kAxisOutputRefs; ++r)
            FillCombo(m_out[size_t(r)], m_model->OutputItems(), m_model->OutputIndex(r));
        for (int r = 0; r < ecat::kAxisInputRefs; ++r)
            FillCombo(m_in[size_t(r)], m_model->InputItems(), m_model->InputIndex(r));
    }
    m_bShowing = false;
}

// ---- mode page -----------------------------------------------------------------------------

CAxisModeDlg::CAxisModeDlg(CEtherCATDoc& doc, QWidget* parent) : CKeyedEditPage(doc, parent)
{
    auto* lay = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    m_encoder = NewCombo(this, {T("增量模式"), T("绝对模式")});
    m_deviceMode = NewCombo(this, {T("线性模式"), T("旋转模式")});
    AddRow(top, 0, T("编码器模式："), m_encoder);
    AddRow(top, 1, T("装置模式："), m_deviceMode);
    top->setColumnStretch(2, 1);
    lay->addLayout(top);

    // The check box takes row 0 of this box, so the limit rows are added from row 1 on.
    m_limit.box = new QGroupBox(T("软件限位"), this);
    auto* lg = new QGridLayout(m_limit.box);
    m_softLimit = new QCheckBox(T("软件限位使能"), m_limit.box);
    lg->addWidget(m_softLimit, 0, 0, 1, 2);
    AddLimitRows(this, m_limit, lg, 1, m_model);
    lay->addWidget(m_limit.box);

    auto* speedBox = new QGroupBox(T("轴速度设置"), this);
    auto* sg = new QGridLayout(speedBox);
    m_abnormal = NewEdit(speedBox);
    m_follow = NewEdit(speedBox);
    m_maxSpeed = NewEdit(speedBox);
    m_maxAcc = NewEdit(speedBox);
    m_maxJerk = NewEdit(speedBox);
    m_torque = NewEdit(speedBox, true);
    AddRow(sg, 0, T("异常减速度："), m_abnormal, QStringLiteral("Unit/s2"));
    AddRow(sg, 1, T("跟随误差阈值："), m_follow, QStringLiteral("Unit"));
    AddRow(sg, 2, T("最大速度："), m_maxSpeed, QStringLiteral("Unit/s"));
    AddRow(sg, 3, T("最大加速度："), m_maxAcc, QStringLiteral("Unit/s2"));
    AddRow(sg, 4, T("最大加加速度："), m_maxJerk, QStringLiteral("Unit/s3"));
    AddRow(sg, 5, T("最大转矩："), m_torque);
    // Rows 1 and 5 are the follow error and the maximum torque, so these numbers must move along
    // when a row is inserted above. The label, edit and unit are fetched from the grid; the torque
    // has no unit and its third cell is null, which leaves 3 + 2 = 5 widgets to hide.
    for (int r : {1, 5})
        for (int c = 0; c < 3; ++c)
            if (QLayoutItem* it = sg->itemAtPosition(r, c))
                m_servoOnly << it->widget();
    sg->setColumnStretch(3, 1);
    lay->addWidget(speedBox);

    lay->addWidget(NewProbeBox(this, m_probes, m_model, [this] { Show(); }));
    m_pulseBox = new QGroupBox(T("脉冲输出设置"), this);
    auto* plg = new QGridLayout(m_pulseBox);
    m_pulseOut = NewCombo(m_pulseBox, {T("脉冲+方向"), QStringLiteral("CW/CCW")});
    AddRow(plg, 0, T("脉冲输出方式："), m_pulseOut);
    plg->setColumnStretch(2, 1);
    lay->addWidget(m_pulseBox);
    lay->addStretch(1);

    // Both lists are read and handed over together, whichever of them changed, so the index that
    // came with the signal is not needed. Show follows because the device mode decides between
    // limits and period.
    auto modes = [this](int) {
        if (m_model) {
            m_model->SetModes(m_encoder->currentIndex(), m_deviceMode->currentIndex());
            Show();
        }
    };
    connect(m_encoder, &QComboBox::activated, this, modes);
    connect(m_deviceMode, &QComboBox::activated, this, modes);
    connect(m_softLimit, &QCheckBox::clicked, this, [this](bool on) {
        if (m_model)
            m_model->SetSoftLimit(on);
    });
    // These edits share one handler: the table pairs each with the model field it writes. The
    // field is copied into the lambda, as the loop variable is gone when a key is typed. The
    // maximum speed has a model call of its own and is connected separately.
    const std::pair<QLineEdit*, CAxisModeModel::EField> fields[] = {{m_limit.pos, CAxisModeModel::fdSoftLimitPos},
                                                                    {m_abnormal, CAxisModeModel::fdAbnormalDec},
                                                                    {m_follow, CAxisModeModel::fdFollowErr},
                                                                    {m_maxAcc, CAxisModeModel::fdMaxAcc},
                                                                    {m_maxJerk, CAxisModeModel::fdMaxJerk}};
    for (const auto& [edit, field] : fields)
        connect(edit, &QLineEdit::textEdited, this, [this, field = field](const QString& t) {
            if (m_model)
                m_model->SetField(field, t);
        });
    connect(m_maxSpeed, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (m_model)
            m_model->SetMaxSpeed(t);
    });
    // The torque can be refused with a message, so it goes through the binding that brings back
    // the value from before the typing. Without a model the store function reports success, so no
    // refusal is handled.
    BindTypedNumber(
        m_torque, [this] { return m_model ? m_model->MaxTorqueText() : QString(); },
        [this](const QString& t) { return !m_model || m_model->SetMaxTorque(t); });
    connect(m_pulseOut, &QComboBox::activated, this, [this](int i) {
        if (m_model)
            m_model->SetPulseOutMode(i);
    });
}

// Show fills what depends on the modes, and the lines after it fill the remaining edits once.
// Those stay out of Show so that a click on a mode or a probe does not rewrite them and move their
// caret.
void CAxisModeDlg::OnInitialUpdate()
{
    tagEtherCATAxis* axis = EnabledFor(this, Doc().GetAxis());
    if (!axis)
        return;
    m_model = std::make_unique<CAxisModeModel>(*axis, Edited(Doc()));
    Show();
    m_bShowing = true;
    m_limit.pos->setText(m_model->Text(CAxisModeModel::fdSoftLimitPos));
    m_abnormal->setText(m_model->Text(CAxisModeModel::fdAbnormalDec));
    m_follow->setText(m_model->Text(CAxisModeModel::fdFollowErr));
    m_maxSpeed->setText(m_model->MaxSpeedText());
    m_maxAcc->setText(m_model->Text(CAxisModeModel::fdMaxAcc));
    m_maxJerk->setText(m_model->Text(CAxisModeModel::fdMaxJerk));
    m_torque->setText(m_model->MaxTorqueText());
    m_pulseOut->setCurrentIndex(m_model->PulseOutMode());
    m_bShowing = false;
}

// Sets the parts that depend on the axis kind and the modes. It runs after the model has taken a
// change, so the visibility and the texts come from the same state.
void CAxisModeDlg::Show()
{
    m_bShowing = true;
    m_encoder->setCurrentIndex(m_model->EncoderMode());
    m_deviceMode->setCurrentIndex(m_model->DeviceMode());
    const bool rotary = m_model->Rotary();
    // A rotary axis has no software limits and hides the switch for them, yet the check mark is
    // kept up to date for the change back to linear.
    m_softLimit->setVisible(!rotary);
    m_softLimit->setChecked(m_model->SoftLimit());
    ShowLimitRows(m_limit, rotary, m_model->NegOrPeriodText());
    for (QWidget* w : m_servoOnly)
        w->setVisible(m_model->ServoRowsShown());
    m_probes.box->setVisible(m_model->LocalRowsShown());
    m_pulseBox->setVisible(m_model->LocalRowsShown());
    ShowProbes(m_probes, *m_model);
    m_bShowing = false;
}

// ---- encoder mode page ---------------------------------------------------------------------

CAxisEncoderModeDlg::CAxisEncoderModeDlg(CEtherCATDoc& doc, QWidget* parent) : CKeyedEditPage(doc, parent)
{
    auto* lay = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    m_deviceMode = NewCombo(this, {T("线性模式"), T("旋转模式")});
    AddRow(top, 0, T("装置模式："), m_deviceMode);
    top->setColumnStretch(2, 1);
    lay->addLayout(top);
    // The box has no title yet, as ShowLimitRows sets it with the mode. There is no enabling check
    // box on this page, so the limit rows start at 0.
    m_limit.box = new QGroupBox(this);
    AddLimitRows(this, m_limit, new QGridLayout(m_limit.box), 0, m_model);
    lay->addWidget(m_limit.box);

    m_counterBox = new QGroupBox(T("计数器设置"), this);
    auto* cg = new QGridLayout(m_counterBox);
    m_counter = NewCombo(m_counterBox);
    m_hint = new QLabel(m_counterBox);
    cg->addWidget(new QLabel(T("计数器模式选择：")), 0, 0);
    cg->addWidget(m_counter, 0, 1);
    cg->addWidget(m_hint, 0, 2);
    const char* rowChecks[] = {"复位信号使能", "使能信号使能"};
    const char* rowLabels[] = {"复位信号输入：", "使能信号输入："};
    const char* rowTitles[] = {"计数器复位输入选择：", "计数器使能输入选择："};
    // A counter signal takes two grid rows, a title over its controls: r = 0 uses rows 1 and 2, r
    // = 1 uses rows 3 and 4. Row 0 belongs to the counter mode.
    for (int r = 0; r < 2; ++r) {
        cg->addWidget(new QLabel(T(rowTitles[r])), 1 + 2 * r, 0, 1, 3);
        m_rowCheck[size_t(r)] = new QCheckBox(T(rowChecks[r]), m_counterBox);
        m_rowInput[size_t(r)] = NewCombo(m_counterBox, axisprobe::InputTexts(u'X'));
        cg->addWidget(m_rowCheck[size_t(r)], 2 + 2 * r, 0);
        cg->addWidget(new QLabel(T(rowLabels[r])), 2 + 2 * r, 1);
        cg->addWidget(m_rowInput[size_t(r)], 2 + 2 * r, 2);
    }
    cg->setColumnStretch(3, 1);
    lay->addWidget(m_counterBox);
    lay->addWidget(NewProbeBox(this, m_probes, m_model, [this] { Show(); }));
    m_presetBox = new QGroupBox(T("计数器预设"), this);
    auto* prg = new QGridLayout(m_presetBox);
    // Index 2 is the preset and 3 the comparison. They sit in boxes of their own but go on with
    // the numbering of the two counter rows, so one loop can connect and refresh the four of them.
    m_rowCheck[2] = new QCheckBox(T("预设使能"), m_presetBox);
    m_rowInput[2] = NewCombo(m_presetBox, axisprobe::InputTexts(u'X'));
    prg->addWidget(m_rowCheck[2], 0, 0);
    prg->addWidget(new QLabel(T("信号输入选择：")), 0, 1);
    prg->addWidget(m_rowInput[2], 0, 2);
    prg->setColumnStretch(3, 1);
    lay->addWidget(m_presetBox);
    m_compareBox = new QGroupBox(T("比较输出设置"), this);
    auto* cmg = new QGridLayout(m_compareBox);
    m_rowCheck[3] = new QCheckBox(T("比较输出使能"), m_compareBox);
    m_rowInput[3] = NewCombo(m_compareBox, axisprobe::InputTexts(u'Y'));
    m_width = NewEdit(m_compareBox, true);
    m_compareUnit = NewCombo(m_compareBox, {QStringLiteral("ms"), QStringLiteral("Unit")});
    cmg->addWidget(m_rowCheck[3], 0, 0);
    cmg->addWidget(new QLabel(T("信号选择：")), 0, 1);
    cmg->addWidget(m_rowInput[3], 0, 2);
    cmg->addWidget(new QLabel(T("比较输出宽度：")), 1, 1);
    cmg->addWidget(m_width, 1, 2);
    cmg->addWidget(m_compareUnit, 1, 3);
    cmg->setColumnStretch(4, 1);
    lay->addWidget(m_compareBox);
    lay->addStretch(1);

    connect(m_deviceMode, &QComboBox::activated, this, [this](int i) {
        if (m_model) {
            m_model->SetDeviceMode(i);
            Show();
        }
    });
    connect(m_limit.pos, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (m_model)
            m_model->SetSoftLimitPos(t);
    });
    connect(m_counter, &QComboBox::activated, this, [this](int i) {
        if (m_model) {
            m_model->SelectCounterMode(i);
            Show();
        }
    });
    // r is passed on as the model's row number, so the order in which m_rowCheck was filled is
    // part of the contract with the model. A check mark needs Show, because it enables the input
    // beside it; an input choice does not.
    for (int r = 0; r < 4; ++r) {
        connect(m_rowCheck[size_t(r)], &QCheckBox::clicked, this, [this, r](bool on) {
            if (m_model) {
                m_model->SetRowChecked(r, on);
                Show();
            }
        });
        connect(m_rowInput[size_t(r)], &QComboBox::activated, this, [this, r](int i) {
            if (m_model)
                m_model->SetRowInput(r, i);
        });
    }
    connect(m_compareUnit, &QComboBox::activated, this, [this](int i) {
        if (m_model)
            m_model->SetCompareUnit(i);
    });
    BindTypedNumber(
        m_width, [this] { return m_model ? m_model->CompareWidthText() : QString(); },
        [this](const QString& t) { return !m_model || m_model->SetCompareWidth(t); });
}

void CAxisEncoderModeDlg::OnInitialUpdate()
{
    tagEtherCATAxis* axis = EnabledFor(this, Doc().GetAxis());
    if (!axis)
        return;
    // The master goes to the model along with the axis. The last argument lets it have the other
    // axis and group documents refreshed; that refresh is queued and cannot run inside a handler
    // of this page.
    m_model = std::make_unique<CAxisEncoderModel>(*axis, Doc().Master(), Edited(Doc()), &RefreshAxisDocuments);
    m_model->Init();
    m_bShowing = true;
    // Filled once per record and not in Show, so switching a counter row does not rewrite the
    // limit or the pulse width.
    m_limit.pos->setText(m_model->SoftLimitPosText());
    m_width->setText(m_model->CompareWidthText());
    m_compareUnit->setCurrentIndex(m_model->CompareUnit());
    m_bShowing = false;
    Show();
}

void CAxisEncoderModeDlg::Show()
{
    m_bShowing = true;
    m_deviceMode->setCurrentIndex(m_model->DeviceMode());
    ShowLimitRows(m_limit, m_model->DeviceMode() == 1, m_model->NegOrPeriodText());
    const bool local = m_model->LocalRowsShown();
    // The four boxes exist for a local axis only. Their widgets are still filled below when
    // hidden, so they are up to date without a second pass.
    for (QGroupBox* b : {m_counterBox, m_probes.box, m_presetBox, m_compareBox})
        b->setVisible(local);
    FillCombo(m_counter, m_model->CounterModes(), m_model->CounterModeIndex());
    m_hint->setText(m_model->Hint());
    for (int r = 0; r < 4; ++r) {
        m_rowCheck[size_t(r)]->setChecked(m_model->RowChecked(r));
        m_rowInput[size_t(r)]->setCurrentIndex(m_model->RowInput(r));
        m_rowInput[size_t(r)]->setEnabled(m_model->RowChecked(r));
    }
    // Width and unit say nothing without the comparison output, so they follow its check mark as
    // its signal list does.
    m_width->setEnabled(m_model->RowChecked(CAxisEncoderModel::rwCompare));
    m_compareUnit->setEnabled(m_model->RowChecked(CAxisEncoderModel::rwCompare));
    ShowProbes(m_probes, *m_model);
    m_bShowing = false;
}

// ---- conversion page -----------------------------------------------------------------------

void CAxisCurveWidget::paintEvent(QPaintEvent*)
{
    // Draws from the widget's own copy of the ramp, which Show replaces before it asks for a
    // repaint. A repaint the window system asks for therefore needs no model.
    QPainter p(this);
    axisramp::DrawCurves(p, size(), font(), ramp);
}

CAxisConvertDlg::CAxisConvertDlg(CEtherCATDoc& doc, QWidget* parent) : CEtherCATPage(doc, parent)
{
    auto* lay = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* speed = new QGridLayout;
    // The loop index is the model's edit number, and the rows below pick their edits by the same
    // enumeration. The event filter is what commits a value when the focus leaves.
    for (int e = 0; e < CAxisConvertModel::kEdits; ++e) {
        QLineEdit* edit = m_edits[size_t(e)] = NewEdit(this);
        edit->installEventFilter(this);
        // Wide enough for a "%f" value of ten digits (a jerk of a short ramp runs to 10^9).
        QStyleOptionFrame frame;
        frame.initFrom(edit);
        // The line edit's own margins (2 pixels a side) come on top of the text.
        const QSize text(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0000000000.000000")) + 6, edit->fontMetrics().height());
        edit->setMinimumWidth(edit->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, edit).width());
    }
    AddRow(speed, 0, T("目标速度："), m_edits[CAxisConvertModel::edTargetSpeed], QStringLiteral("Unit/s"));
    AddRow(speed, 1, T("电机转速："), m_edits[CAxisConvertModel::edMotorSpeed], QStringLiteral("r/min"));
    left->addLayout(speed);
    m_same = new QCheckBox(T("减速参数和加速参数相同"), this);
    left->addWidget(m_same);
    m_byTimes = new QRadioButton(T("通过加减速时间设定"), this);
    left->addWidget(m_byTimes);
    auto* times = new QGridLayout;
    AddRow(times, 0, T("加速时间："), m_edits[CAxisConvertModel::edAccTime], QStringLiteral("s"));
    AddRow(times, 1, T("减速时间："), m_edits[CAxisConvertModel::edDecTime], QStringLiteral("s"));
    m_accSmooth = new QSlider(Qt::Horizontal, this);
    m_decSmooth = new QSlider(Qt::Horizontal, this);
    m_accSmoothText = new QLabel(this);
    m_decSmoothText = new QLabel(this);
    // Both sliders end in the same handler, which hands over the two positions together. The range
    // is set before the connections are made, so it triggers nothing.
    for (QSlider* s : {m_accSmooth, m_decSmooth}) {
        s->setRange(0, 100);
        const auto release = [this] {
            // Show moves the sliders one after the other, and setValue sends valueChanged with no
            // handle held down. Without the m_bShowing test the first move would store the new
            // acceleration position together with the old deceleration one and start another Show
            // inside the running one.
            if (m_model && !m_bShowing) {
                m_model->ReleaseSmooth(m_accSmooth->value(), m_decSmooth->value());
                Show();
            }
        };
        connect(s, &QSlider::sliderReleased, this, release);
        // A click into the groove, the arrow keys and the wheel move the handle without a drag: the
        // new position is taken as a release takes it. A drag is taken when it ends.
        connect(s, &QSlider::valueChanged, this, [s, release] {
            if (!s->isSliderDown())
                release();
        });
    }
    // The third column holds a label that Show fills, in place of the fixed unit the other rows
    // have.
    AddRow(times, 2, T("加速度平滑："), m_accSmooth);
    times->addWidget(m_accSmoothText, 2, 2);
    AddRow(times, 3, T("减速度平滑："), m_decSmooth);
    times->addWidget(m_decSmoothText, 3, 2);
    left->addLayout(times);
    m_direct = new QRadioButton(T("直接设定"), this);
    left->addWidget(m_direct);
    auto* direct = new QGridLayout;
    AddRow(direct, 0, T("加速度："), m_edits[CAxisConvertModel::edAcc], QStringLiteral("Unit/s2"));
    AddRow(direct, 1, T("减速度："), m_edits[CAxisConvertModel::edDec], QStringLiteral("Unit/s2"));
    AddRow(direct, 2, T("加速度变化率："), m_edits[CAxisConvertModel::edJerk], QStringLiteral("Unit/s3"));
    left->addLayout(direct);
    left->addStretch(1);
    lay->addLayout(left);
    m_curves = new CAxisCurveWidget(this);
    m_curves->setMinimumSize(360, 300);
    lay->addWidget(m_curves, 1);
    // The button ids are the ramp modes the model takes: 0 by times, 1 direct. Show relies on the
    // same meaning when it checks the button for the mode.
    auto* group = new QButtonGroup(this);
    group->addButton(m_byTimes, 0);
    group->addButton(m_direct, 1);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_model) {
            m_model->SetRampMode(id);
            Show();
        }
    });
    connect(m_same, &QCheckBox::clicked, this, [this](bool on) {
        if (m_model) {
            m_model->SetDecSame(on);
            Show();
        }
    });
}

// Commits an edit that loses the focus. Storing on each key would not work here, because Show
// rewrites the edits and sets the caret to the start. The event is passed on to the base class
// afterwards, so the edit still handles its focus loss.
bool CAxisConvertDlg::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut)
        for (int k = 0; k < CAxisConvertModel::kEdits; ++k)
            if (o == m_edits[size_t(k)])
                CommitEdit(k);
    return CEtherCATPage::eventFilter(o, e);
}

void CAxisConvertDlg::CommitEdit(int k)
{
    // While Show writes the edits their texts are only partly new, so a focus change at that time
    // must not store one.
    if (!m_model || m_bShowing)
        return;
    // A refusal puts back this one edit and leaves the rest. An accepted value can change the
    // derived ones, such as speeds, times and jerk, so then the whole page is refilled.
    if (!m_model->Commit(k, m_edits[size_t(k)]->text()))
        m_edits[size_t(k)]->setText(m_model->Text(k));   // refused without a word
    else
        Show();
}

// Takes over a typed value while the caret is still in its edit. No FocusOut has come then, so the
// event filter has not stored it yet. At most one edit has the focus.
void CAxisConvertDlg::CommitFocusedEdit()
{
    for (int k = 0; k < CAxisConvertModel::kEdits; ++k)
        if (m_edits[size_t(k)]->hasFocus())
            CommitEdit(k);
}

void CAxisConvertDlg::OnInitialUpdate()
{
    tagEtherCATAxis* axis = EnabledFor(this, Doc().GetAxis());
    if (!axis)
        return;
    m_model = std::make_unique<CAxisConvertModel>(*axis, Edited(Doc()));
    m_model->Init();
    Show();
}

// Refills the page under m_bShowing, which here is more than a formality: the slider handler and
// CommitEdit test it and would otherwise write half-refreshed values back.
void CAxisConvertDlg::Show()
{
    m_bShowing = true;
    for (int e = 0; e < CAxisConvertModel::kEdits; ++e) {
        m_edits[size_t(e)]->setText(m_model->Text(e));
        m_edits[size_t(e)]->setCursorPosition(0);   // a number longer than the edit shows its start
        // A value that the present mode derives from others stays readable and can be copied, but
        // takes no keys.
        m_edits[size_t(e)]->setReadOnly(!m_model->Editable(e));
    }
    m_same->setChecked(m_model->DecSame());
    (m_model->RampMode() ? m_direct : m_byTimes)->setChecked(true);
    // The handle may stand between the model's steps after a release; it is set back to the
    // position the model reports, and the label beside it gets the matching text.
    m_accSmooth->setValue(m_model->AccSmoothPos());
    m_decSmooth->setValue(m_model->DecSmoothPos());
    m_accSmooth->setEnabled(m_model->AccSmoothEnabled());
    m_decSmooth->setEnabled(m_model->DecSmoothEnabled());
    m_accSmoothText->setText(m_model->AccSmoothText());
    m_decSmoothText->setText(m_model->DecSmoothText());
    // The widget gets its own copy of the ramp first. update only schedules the painting, so the
    // curves are drawn after this function is done.
    m_curves->ramp = m_model->Ramp();
    m_curves->update();
    m_bShowing = false;
}

// ---- group pages ---------------------------------------------------------------------------

CAxisGroupBaseDlg::CAxisGroupBaseDlg(CEtherCATDoc& doc, QWidget* parent) : CEtherCATPage(doc, parent)
{
    auto* lay = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    m_no = NewEdit(this);
    m_no->setReadOnly(true);
    AddRow(g, 0, T("轴组号"), m_no);
    // The texts are indexed by j up to kPositions, so the list must have at least that many
    // entries.
    const QStringList positions = CAxisGroupBaseModel::PositionTexts();
    // Position j sits in grid row j + 1, because row 0 holds the group number.
    for (int j = 0; j < tagEtherCATAxisGroup::kPositions; ++j) {
        m_members[size_t(j)] = NewCombo(this);
        m_members[size_t(j)]->setMinimumContentsLength(12);
        AddRow(g, j + 1, positions[j], m_members[size_t(j)]);
        connect(m_members[size_t(j)], &QComboBox::activated, this, [this, j](int i) {
            if (m_model) {
                // The model is asked for the entries position by position, so after one choice the
                // lists are refilled together and none keeps entries from before it.
                m_model->Select(j, i);
                Show();
            }
        });
    }
    g->setColumnStretch(2, 1);
    lay->addLayout(g);
    lay->addStretch(1);
}

// The same sequence as on the axis pages, with the group record: the page is disabled without one,
// and the model gets the master besides the group.
void CAxisGroupBaseDlg::OnInitialUpdate()
{
    tagEtherCATAxisGroup* group = EnabledFor(this, Doc().GetAxisGroup());
    if (!group)
        return;
    m_model = std::make_unique<CAxisGroupBaseModel>(*group, Doc().Master(), Edited(Doc()));
    m_model->Init();
    Show();
}

void CAxisGroupBaseDlg::Show()
{
    m_bShowing = true;
    m_no->setText(m_model->GroupNoText());
    for (int j = 0; j < tagEtherCATAxisGroup::kPositions; ++j)
        FillCombo(m_members[size_t(j)], m_model->Items(j), m_model->Selected(j));
    m_bShowing = false;
}

CAxisGroupParamDlg::CAxisGroupParamDlg(CEtherCATDoc& doc, QWidget* parent) : CKeyedEditPage(doc, parent)
{
    auto* lay = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    const char* labels[] = {"最大速度", "最大加速度", "最大加加速度"};
    const char* units[] = {"unit/s", "unit/s2", "unit/s3"};
    // i is the place in both text tables, the grid row and the field number for SetField and Text,
    // so the order speed, acceleration, jerk must match the model's.
    for (int i = 0; i < 3; ++i) {
        m_edits[size_t(i)] = NewEdit(this);
        AddRow(g, i, T(labels[i]), m_edits[size_t(i)], QString::fromLatin1(units[i]));
        connect(m_edits[size_t(i)], &QLineEdit::textEdited, this, [this, i](const QString& t) {
            if (m_model)
                m_model->SetField(i, t);
        });
    }
    m_stop = NewCombo(this, CAxisGroupParamModel::StopModeTexts());
    AddRow(g, 3, T("停止方式"), m_stop);
    g->setColumnStretch(3, 1);
    lay->addLayout(g);
    lay->addStretch(1);
}

// This page has no Show, since no field here changes another; filling them once per record is
// enough. The edits store their value with each key through textEdited, which setText does not
// raise.
void CAxisGroupParamDlg::OnInitialUpdate()
{
    tagEtherCATAxisGroup* group = EnabledFor(this, Doc().GetAxisGroup());
    if (!group)
        return;
    m_model = std::make_unique<CAxisGroupParamModel>(*group, Edited(Doc()));
    m_bShowing = true;
    for (int i = 0; i < 3; ++i)
        m_edits[size_t(i)]->setText(m_model->Text(i));
    m_stop->setCurrentIndex(m_model->StopMode());
    // A static question to the model class, so the answer does not depend on the group shown.
    m_stop->setEnabled(CAxisGroupParamModel::StopModeEditable());
    m_bShowing = false;
}

// Ties the page ids to the dialog classes. No page is built here: an id gets a function that
// creates its dialog from a document and a parent widget. It has to run before a page with one of
// these ids is asked for, and a new page class needs a line here to be reachable by its id.
void g_RegisterEtherCATAxisPages()
{
    using namespace ecatdoc;
    g_RegisterEtherCATPage(pgAxisBase, [](CEtherCATDoc& d, QWidget* p) -> CEtherCATPage* { return new CAxisBaseDlg(d, p); });
    g_RegisterEtherCATPage(pgAxisUnit, [](CEtherCATDoc& d, QWidget* p) -> CEtherCATPage* { return new CAxisUnitDlg(d, p); });
    g_RegisterEtherCATPage(pgAxisMode, [](CEtherCATDoc& d, QWidget* p) -> CEtherCATPage* { return new CAxisModeDlg(d, p); });
    g_RegisterEtherCATPage(pgAxisReturn, [](CEtherCATDoc& d, QWidget* p) -> CEtherCATPage* { return new CAxisReturnDlg(d, p); });
    g_RegisterEtherCATPage(pgAxisEncoderMode,
                           [](CEtherCATDoc& d, QWidget* p) -> CEtherCATPage* { return new CAxisEncoderModeDlg(d, p); });
    g_RegisterEtherCATPage(pgAxisConvert, [](CEtherCATDoc& d, QWidget* p) -> CEtherCATPage* { return new CAxisConvertDlg(d, p); });
    g_RegisterEtherCATPage(pgGroupBase, [](CEtherCATDoc& d, QWidget* p) -> CEtherCATPage* { return new CAxisGroupBaseDlg(d, p); });
    g_RegisterEtherCATPage(pgGroupParam, [](CEtherCATDoc& d, QWidget* p) -> CEtherCATPage* { return new CAxisGroupParamDlg(d, p); });
}
