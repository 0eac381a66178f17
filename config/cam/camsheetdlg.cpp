/*
 * Shows the cam channel records as a tree of pages and writes the edits back through one shared
 * CCamSheetModel. A page builds its controls when it is first shown and registers them in two maps
 * keyed by field; Push, Pull and UpdateEnables find them there, so building has to come first.
 * Values go from the model to the controls in Push and return in Pull, both when a page is left
 * and on OK. The model does the checking and names the refused field, which then gets the focus.
 * The records change only when OK is accepted.
 */
#include "config/cam/camsheetdlg.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/icons/iconset.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

using dlgtext::T;

namespace {
enum : unsigned { kStrSystemSettings = 62709, kStrOutPulseDir = 64236, kStrOutForwardReverse = 64237, kStrOutPulse = 64238 };

// The caption depends on the kind alone, so the channels' pages share their captions and only the
// channel node above them in the tree tells them apart.
QString CamPageCaption(CCamSheetModel::PageKind kind)
{
    switch (kind) {
    case CCamSheetModel::emAxisPage: return T("轴控设置");
    case CCamSheetModel::emExecPage: return T("执行控制");
    case CCamSheetModel::emStopPage: return T("停止控制");
    }
    return {};
}

// The button is made without a parent and gets one from the layout it is placed in. The id is what
// checkedId returns and what the model keeps as the choice, so the ids given by the Build methods
// must agree with the model's numbers.
QRadioButton* CamRadio(QButtonGroup* group, const QString& text, int id)
{
    auto* b = new QRadioButton(text);
    group->addButton(b, id);
    return b;
}

// An id that no button has, such as the -1 the model uses for a trigger it does not recognise,
// clears the group. Pull then reads -1 back, so the unknown state survives a round trip through
// the page.
void CamCheck(QButtonGroup* group, int id)
{
    if (QAbstractButton* b = group->button(id)) {
        b->setChecked(true);
        return;
    }
    // No choice: every button of the group unchecked.
    group->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, hence the switch to
    // non-exclusive around this loop.
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}
}  // namespace

// The model is held by reference and must outlive the use of the page. The index is 3 * channel +
// kind: page 7 is 3 * 2 + 1, the second page of the third channel.
CCamSettingPage::CCamSettingPage(CCamSheetModel& model, int page)
    : CPropertyPage(CamPageCaption(CCamSheetModel::KindOf(page))), m_model(model), m_page(page),
      m_channel(CCamSheetModel::ChannelOf(page))
{}

// Creates an edit and registers it under its field. The validator limits only the form: the edit
// may be empty or hold 9999999999, and the range check is left to the model.
QLineEdit* CCamSettingPage::AddNumber(CamSheetField field)
{
    auto* e = new QLineEdit;
    // Digit-only, as the number style of an edit: no signs, no decimal points.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), e));
    // Room for ten digits, the longest text the validator admits; the largest 32-bit value,
    // 4294967295, needs all ten.
    e->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
    m_fields[field] = e;
    return e;
}

// The row number is the value exchanged with the model, so the order of the items carries meaning
// and must follow the model's numbering.
QComboBox* CCamSettingPage::AddList(CamSheetField field, const QStringList& items)
{
    auto* c = new QComboBox;
    c->addItems(items);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_fields[field] = c;
    return c;
}

// Makes the group that stands for one choice field. The click handler looks its controls up when
// it runs, so a group may be created before the list or edit it governs.
QButtonGroup* CCamSettingPage::AddChoice(CamSheetField field)
{
    // A button group is no widget and no layout adopts it, so the page is made its owner here.
    auto* g = new QButtonGroup(this);
    m_choices[field] = g;
    // idClicked comes from the user's clicks and not from setChecked, so filling the page in Push
    // does not run this handler and cannot reset the stop edge.
    connect(g, &QButtonGroup::idClicked, this, [this, field](int id) {
        // The stop page's software and compare-interrupt buttons forget the remembered edge.
        if (field == CamSheetField::StopChoice && id != 0)
            static_cast<QComboBox*>(m_fields[CamSheetField::StopEdge])->setCurrentIndex(0);
        UpdateEnables();
    });
    return g;
}

// Finds the widget that can take the focus for a field. The result is null for a field this page
// does not have, and for all fields until the controls are built.
QWidget* CCamSettingPage::FieldWidget(CamSheetField field) const
{
    if (auto it = m_fields.find(field); it != m_fields.end())
        return it->second;
    if (auto it = m_choices.find(field); it != m_choices.end()) {
        const QList<QAbstractButton*> buttons = it->second->buttons();
        QAbstractButton* checked = it->second->checkedButton();
        // With nothing chosen the first button stands in, so a refused empty choice still has a
        // place for the focus; value(0) yields null if the group has no buttons.
        return checked ? checked : buttons.value(0);
    }
    return nullptr;
}

// The order matters: Open loads the model's values, the Build method registers the controls, and
// Push needs both.
bool CCamSettingPage::OnInitDialog()
{
    m_model.Open(m_page);
    switch (CCamSheetModel::KindOf(m_page)) {
    case CCamSheetModel::emAxisPage: BuildAxis(); break;
    case CCamSheetModel::emExecPage: BuildExec(); break;
    case CCamSheetModel::emStopPage: BuildStop(); break;
    }
    Push();
    return true;
}

void CCamSettingPage::BuildAxis()
{
    using F = CamSheetField;
    // The number of the channel's first pulse output. For Y2 the first two output mode captions
    // are given 2 and 3, the third only 2.
    const int n = CCamSheetModel::YNumberOf(m_channel);
    auto* lay = new QVBoxLayout(this);

    auto* master = new QGroupBox(T("主轴选择"));
    auto* mg = new QGridLayout(master);
    // Id 1 is the internal master, both for UpdateEnables and for the model.
    QButtonGroup* choice = AddChoice(F::MasterChoice);
    mg->addWidget(CamRadio(choice, T("外部输入"), 0), 0, 0);
    mg->addWidget(AddList(F::CounterList, g_CamCounterNames()), 0, 1);
    mg->addWidget(CamRadio(choice, T("内部虚拟连接"), 1), 1, 0);
    QStringList ys;
    // Row i is output Yi; the model stores the row itself as the master source, so the rows must
    // start at 0 and have no gaps.
    for (int i = 0; i < 8; ++i)
        ys << QStringLiteral("Y%1").arg(i);
    mg->addWidget(AddList(F::YList, ys), 1, 1);
    mg->setColumnStretch(2, 1);
    lay->addWidget(master);

    auto* gear = new QGroupBox(T("齿轮比"));
    auto* gg = new QGridLayout(gear);
    gg->addWidget(new QLabel(T("齿轮比分子：")), 0, 0);
    gg->addWidget(AddNumber(F::Numerator), 0, 1);
    gg->addWidget(new QLabel(T("齿轮比分母：")), 1, 0);
    gg->addWidget(AddNumber(F::Denominator), 1, 1);
    gg->setColumnStretch(2, 1);
    lay->addWidget(gear);

    auto* out = new QGroupBox(T("从轴输出模式"));
    auto* og = new QVBoxLayout(out);
    // These ids are stored unchanged as the output mode. Mode 2 occupies a single output, which is
    // why the model then accepts the next output as an internal master.
    QButtonGroup* mode = AddChoice(F::OutMode);
    og->addWidget(CamRadio(mode, g_FormatString(kStrOutPulseDir, {QString::number(n), QString::number(n + 1)}), 0));
    og->addWidget(CamRadio(mode, g_FormatString(kStrOutForwardReverse, {QString::number(n), QString::number(n + 1)}), 1));
    og->addWidget(CamRadio(mode, g_FormatString(kStrOutPulse, {QString::number(n)}), 2));
    lay->addWidget(out);

    // The mechanical units: pulse position = pulses per revolution x 1000 / travel per revolution
    // x mechanical position.
    auto* units = new QGroupBox(T("机械单位"));
    auto* ug = new QGridLayout(units);
    // The titles and the two edit labels below are repeated in the model's CamNumberLabel, which
    // names the refused field in messages; a changed text has to be changed there too.
    const struct {
        const char* title;
        F pulses, travel;
    } axes[] = {{"主轴脉冲位置 =", F::MasterPulses, F::MasterTravel}, {"从轴脉冲位置 =", F::SlavePulses, F::SlaveTravel}};
    int row = 0;
    // Each axis takes two grid rows, with its title and the closing factor spanning both, so row
    // advances by 2.
    for (const auto& a : axes) {
        ug->addWidget(new QLabel(T(a.title)), row, 0, 2, 1);
        ug->addWidget(new QLabel(T("电机旋转一圈脉冲数：")), row, 1);
        ug->addWidget(AddNumber(a.pulses), row, 2);
        ug->addWidget(new QLabel(QStringLiteral("×1000")), row, 3);
        ug->addWidget(new QLabel(T("电机旋转一圈运动距离：")), row + 1, 1);
        ug->addWidget(AddNumber(a.travel), row + 1, 2);
        ug->addWidget(new QLabel(T("(μm或0.001°)")), row + 1, 3);
        ug->addWidget(new QLabel(T("×机械位置(mm或1°)")), row, 4, 2, 1);
        row += 2;
    }
    ug->setColumnStretch(5, 1);
    lay->addWidget(units);
    lay->addStretch(1);
}

void CCamSettingPage::BuildExec()
{
    using F = CamSheetField;
    auto* lay = new QVBoxLayout(this);

    auto* start = new QGroupBox(T("启动模式"));
    auto* sg = new QGridLayout(start);
    // Ids 0, 1 and 2 are translated to triggers by the model's CamTriggerOf; the stop page uses
    // the same numbering.
    QButtonGroup* choice = AddChoice(F::StartChoice);
    sg->addWidget(CamRadio(choice, T("外部输入触发启动"), 0), 0, 0);
    sg->addWidget(AddList(F::StartEdge, g_CamEdgeNames()), 0, 1);
    sg->addWidget(CamRadio(choice, T("软件启动"), 1), 1, 0);
    sg->addWidget(CamRadio(choice, T("比较中断触发启动"), 2), 2, 0);
    sg->setColumnStretch(2, 1);
    lay->addWidget(start);

    auto* camRow = new QHBoxLayout;
    camRow->addWidget(new QLabel(T("凸轮选择：")));
    camRow->addWidget(AddList(F::CamList, g_CamSelectNames()));
    camRow->addStretch(1);
    lay->addLayout(camRow);

    auto* delay = new QGroupBox(T("延时启动"));
    auto* dg = new QGridLayout(delay);
    // Id 1 frees the delay edit. A disabled edit keeps its text, and Pull reads it all the same.
    QButtonGroup* delayChoice = AddChoice(F::DelayChoice);
    dg->addWidget(CamRadio(delayChoice, T("禁止延时启动"), 0), 0, 0);
    dg->addWidget(CamRadio(delayChoice, T("启用延时启动"), 1), 0, 1);
    dg->addWidget(new QLabel(T("延时脉冲数：")), 1, 0);
    dg->addWidget(AddNumber(F::Delay), 1, 1);
    // The hint repeats the range 1 to 1000000 that g_ReadCamExec enforces; the two must be changed
    // together.
    dg->addWidget(new QLabel(QStringLiteral("(1-1000K)")), 1, 2);
    dg->setColumnStretch(3, 1);
    lay->addWidget(delay);

    auto* cycle = new QGroupBox(T("周期设置"));
    auto* cg = new QGridLayout(cycle);
    // Here 0 is the periodic choice and 1 the counted one, so the count edit is enabled by id 1.
    QButtonGroup* cycleChoice = AddChoice(F::CycleChoice);
    cg->addWidget(CamRadio(cycleChoice, T("周期执行"), 0), 0, 0);
    cg->addWidget(CamRadio(cycleChoice, T("非周期执行"), 1), 0, 1);
    cg->addWidget(new QLabel(T("非周期执行次数：")), 1, 0);
    cg->addWidget(AddNumber(F::Count), 1, 1);
    cg->addWidget(new QLabel(QStringLiteral("(1-32767)")), 1, 2);
    cg->setColumnStretch(3, 1);
    lay->addWidget(cycle);

    // Laid out as a fraction, the edit above a line above 100, followed by the factor it
    // multiplies: 150 stands for 1.5 times the slave position.
    auto* scale = new QGroupBox(T("从轴缩放比例："));
    auto* scg = new QGridLayout(scale);
    scg->addWidget(AddNumber(F::Scale), 0, 0);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    scg->addWidget(line, 1, 0);
    auto* hundred = new QLabel(QStringLiteral("100"));
    hundred->setAlignment(Qt::AlignCenter);
    scg->addWidget(hundred, 2, 0);
    scg->addWidget(new QLabel(T("× CAM从轴位置")), 0, 1, 3, 1);
    scg->setColumnStretch(2, 1);
    lay->addWidget(scale);
    lay->addStretch(1);
}

void CCamSettingPage::BuildStop()
{
    using F = CamSheetField;
    auto* lay = new QVBoxLayout(this);
    auto* mode = new QGroupBox(T("停止模式"));
    auto* mg = new QVBoxLayout(mode);
    QButtonGroup* stopMode = AddChoice(F::StopMode);
    mg->addWidget(CamRadio(stopMode, T("执行完本周期停止"), 0));
    mg->addWidget(CamRadio(stopMode, T("立即停止"), 1));
    lay->addWidget(mode);

    auto* trigger = new QGroupBox(T("触发停止"));
    auto* tg = new QGridLayout(trigger);
    // The click handler in AddChoice sets the edge list back to its first row when button 1 or 2
    // of this group is clicked.
    QButtonGroup* choice = AddChoice(F::StopChoice);
    tg->addWidget(CamRadio(choice, T("外部输入触发停止"), 0), 0, 0);
    tg->addWidget(AddList(F::StopEdge, g_CamEdgeNames()), 0, 1);
    tg->addWidget(CamRadio(choice, T("软件停止"), 1), 1, 0);
    tg->addWidget(CamRadio(choice, T("比较中断触发停止"), 2), 2, 0);
    tg->setColumnStretch(2, 1);
    lay->addWidget(trigger);
    lay->addStretch(1);
}

// Copies the model's values into the controls. The casts rely on the Build method having
// registered each field with the matching control type; a field not registered would come out of
// the map as a null pointer.
void CCamSettingPage::Push()
{
    using F = CamSheetField;
    auto text = [this](F f, const QString& t) { static_cast<QLineEdit*>(m_fields[f])->setText(t); };
    auto index = [this](F f, int i) { static_cast<QComboBox*>(m_fields[f])->setCurrentIndex(i); };
    switch (CCamSheetModel::KindOf(m_page)) {
    case CCamSheetModel::emAxisPage: {
        const tagCamAxisValues& v = m_model.Axis(m_channel);
        CamCheck(m_choices[F::MasterChoice], v.masterChoice);
        index(F::CounterList, v.counterIndex);
        index(F::YList, v.yIndex);
        text(F::Numerator, v.numerator);
        text(F::Denominator, v.denominator);
        CamCheck(m_choices[F::OutMode], v.outMode);
        text(F::MasterPulses, v.masterPulses);
        text(F::MasterTravel, v.masterTravel);
        text(F::SlavePulses, v.slavePulses);
        text(F::SlaveTravel, v.slaveTravel);
        break;
    }
    case CCamSheetModel::emExecPage: {
        const tagCamExecValues& v = m_model.Exec(m_channel);
        CamCheck(m_choices[F::StartChoice], v.startChoice);
        index(F::StartEdge, v.startEdge);
        index(F::CamList, v.camIndex);
        CamCheck(m_choices[F::DelayChoice], v.delayChoice);
        text(F::Delay, v.delay);
        CamCheck(m_choices[F::CycleChoice], v.cycleChoice);
        text(F::Count, v.count);
        text(F::Scale, v.scale);
        break;
    }
    case CCamSheetModel::emStopPage: {
        const tagCamStopValues& v = m_model.Stop(m_channel);
        CamCheck(m_choices[F::StopMode], v.stopMode);
        CamCheck(m_choices[F::StopChoice], v.stopChoice);
        index(F::StopEdge, v.stopEdge);
        break;
    }
    }
    // Setting buttons by code does not emit idClicked, so the enabled states must be brought up to
    // date explicitly.
    UpdateEnables();
}

void CCamSettingPage::Pull()
{
    // A page that was never shown has no controls to read. The model has not opened it either, so
    // Confirm leaves its part of the record alone.
    if (!IsCreated())
        return;
    using F = CamSheetField;
    auto text = [this](F f) { return static_cast<QLineEdit*>(m_fields[f])->text(); };
    auto index = [this](F f) { return static_cast<QComboBox*>(m_fields[f])->currentIndex(); };
    auto choice = [this](F f) { return m_choices[f]->checkedId(); };
    switch (CCamSheetModel::KindOf(m_page)) {
    case CCamSheetModel::emAxisPage:
        // The values are filled by position, so this order must match the members of
        // tagCamAxisValues. Six neighbours are plain texts, and swapping two of them would still
        // compile.
        m_model.Axis(m_channel) = {choice(F::MasterChoice), index(F::CounterList), index(F::YList),       text(F::Numerator),
                                   text(F::Denominator),    text(F::MasterPulses), text(F::MasterTravel), text(F::SlavePulses),
                                   text(F::SlaveTravel),    choice(F::OutMode)};
        break;
    case CCamSheetModel::emExecPage:
        // Filled by position as well. Disabled controls are read too, so the model receives the
        // edge, delay and count whatever the choices are.
        m_model.Exec(m_channel) = {choice(F::StartChoice), index(F::StartEdge),    index(F::CamList), choice(F::DelayChoice),
                                   text(F::Delay),         choice(F::CycleChoice), text(F::Count),    text(F::Scale)};
        break;
    case CCamSheetModel::emStopPage:
        m_model.Stop(m_channel) = {choice(F::StopMode), choice(F::StopChoice), index(F::StopEdge)};
        break;
    }
}

// Derives the enabled states from the checked buttons. With no trigger chosen checkedId is -1,
// which leaves the edge list disabled just as the software and compare choices do.
void CCamSettingPage::UpdateEnables()
{
    using F = CamSheetField;
    auto enable = [this](F f, bool on) { m_fields[f]->setEnabled(on); };
    switch (CCamSheetModel::KindOf(m_page)) {
    case CCamSheetModel::emAxisPage: {
        const bool internal = m_choices[F::MasterChoice]->checkedId() == 1;
        enable(F::CounterList, !internal);
        enable(F::YList, internal);
        break;
    }
    case CCamSheetModel::emExecPage:
        enable(F::StartEdge, m_choices[F::StartChoice]->checkedId() == 0);
        enable(F::Delay, m_choices[F::DelayChoice]->checkedId() == 1);
        enable(F::Count, m_choices[F::CycleChoice]->checkedId() == 1);
        break;
    case CCamSheetModel::emStopPage: enable(F::StopEdge, m_choices[F::StopChoice]->checkedId() == 0); break;
    }
}

// Selecting the whole text lets the user type over the refused number. For a choice field the
// focus goes to a radio button, and an unknown field is ignored.
void CCamSettingPage::FocusField(CamSheetField field)
{
    if (QWidget* w = FieldWidget(field)) {
        w->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->selectAll();
    }
}

bool CCamSettingPage::OnKillActive()
{
    // Leave checks the values held by the model, not the controls, so they have to be pulled
    // first. Rules between pages are not tested here but in Confirm.
    Pull();
    tagCamRefusal why;
    if (m_model.Leave(m_page, &why))
        return true;
    AfxMessageBox(why.message, MB_OK | MB_ICONEXCLAMATION);
    FocusField(why.field);
    return false;
}

// ---- the sheet -------------------------------------------------------------------------------

CCamSettingDlg::CCamSettingDlg(const QString& caption, tagCamSettings* cams, bool editable, QWidget* parent, int startPage)
    : CTreeSheet(caption, parent, startPage), m_model(cams, editable)
{
    SetNavigationWidth(200);
    GetTree()->setRootIsDecorated(true);
    QTreeWidgetItem* root = AddCategory(g_LoadString(kStrSystemSettings), nullptr, g_IconByName(QStringLiteral("tree-cams")));
    const QIcon channelIcon = g_IconByName(QStringLiteral("tree-cam-channel"));
    const QIcon pageIcon = g_IconByName(QStringLiteral("tree-settings"));
    // Pages are created in index order, 3 * ch + kind, because Confirm returns such an index and
    // OnOK uses it both for SetActivePage and for m_pages.
    for (int ch = 0; ch < tagCamSettings::nFixed; ++ch) {
        QTreeWidgetItem* channel = AddCategory(QStringLiteral("Y%1").arg(CCamSheetModel::YNumberOf(ch)), root, channelIcon);
        for (int kind = 0; kind < 3; ++kind) {
            auto* p = new CCamSettingPage(m_model, 3 * ch + kind);
            m_pages.push_back(p);
            AddPage(p, channel, pageIcon);
        }
    }
    GetTree()->expandAll();
    // The whole tree shows whichever page the sheet opens on (the pages differ in height).
    QTreeWidget* tree = GetTree();
    // One root row plus, for each channel, its own row and three pages: 1 + 4 * 4 = 17 rows for
    // four channels.
    const int rows = 1 + tagCamSettings::nFixed * 4;
    tree->setMinimumHeight(rows * std::max(tree->sizeHintForRow(0), tree->fontMetrics().height() + 4) + 2 * tree->frameWidth() +
                           4);
    // An index outside the sheet is pulled to the nearest page: with twelve pages, 20 opens page
    // 11 and -1 opens page 0.
    SetActivePage(std::clamp(startPage, 0, GetPageCount() - 1));
    GetButton(ID_APPLY_NOW)->hide();
    // A read-only sheet can be browsed; Cancel always closes it.
    GetButton(IDOK)->setEnabled(editable);
}

// Stores the sheet and closes it, or stays open on the first refusal. The disabled button is the
// mark of a read-only sheet, so this does nothing there even when called by another route than the
// button.
void CCamSettingDlg::OnOK()
{
    if (!GetButton(IDOK)->isEnabled())
        return;
    // The page on show is read first, as leaving it would; its own prompt comes alone.
    if (CPropertyPage* active = GetActivePage(); active && !active->OnKillActive())
        return;
    // Pages visited earlier are pulled again, which changes nothing for those not yet created.
    for (CCamSettingPage* p : m_pages)
        p->Pull();
    tagCamRefusal why;
    // A result of 0 or more is the index of the refusing page, -1 means accepted and -2 means the
    // model is not editable; in that last case the sheet stays open.
    const int refused = m_model.Confirm(&why);
    if (refused >= 0) {
        AfxMessageBox(why.message, MB_OK | MB_ICONEXCLAMATION);
        // Only opened pages can refuse, so the controls exist; the page is brought to the front
        // before its field takes the focus.
        SetActivePage(refused);
        m_pages[size_t(refused)]->FocusField(why.field);
        return;
    }
    if (refused == -1)
        EndDialog(IDOK);
}
