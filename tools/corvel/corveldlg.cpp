/*
 * Connects the window's controls and its channel grid to a CSequenceModel, which holds the
 * channels, the run state and the settings. Input goes from a widget into a model call; the
 * display comes back through RunStateChanged, ShowFields, ChannelsChanged and ReadoutsChanged,
 * which read the model again and fill the widgets. Channel i stands in grid row i + 1, below the
 * titles in row 0. The constructor has to make the model first, then the controls and the grid,
 * because the view methods use them all.
 */
#include "tools/corvel/corveldlg.h"
#include "platform/chart/chartctrl.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/samplingaxes.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "tools/corvel/corveldialogs.h"
#include "tools/monitorcore/elemwrite.h"
#include "tools/monitorcore/monitorkit.h"
#include "tools/monitorcore/monitorwidgets.h"
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// These ids must differ from the shared IDC_ ones, since m_buttons is looked up by id.
enum : int { IDC_TRIGGER = 1004, IDC_CHANNEL = 1008 };
}

CCorvelDlg::CCorvelDlg(CMonitorApp& app, IOscilloLink& link, QWidget* parent) : CMonitorWindow(app, 149, parent)
{
    auto model = std::make_unique<CSequenceModel>(link, *m_chart, app.UserFolder());
    // The plain pointer is taken before Adopt receives the ownership; after the move the local
    // unique_ptr is empty.
    m_model = model.get();
    Adopt(std::move(model));
    BuildControls();
    SetupGrid();
    ShowFields();
    RunStateChanged();
    resize(1220, 640);
    // The settings file is loaded later, from the event loop, when the widgets it refreshes are in
    // place.
    m_model->PostInitialLoad();
}

void CCorvelDlg::BuildControls()
{
    QVBoxLayout* right = BuildFrame({{150, [this] { OnLanguage(); }}, {167, [this] { OnCacheSize(); }}});
    m_measure = new QCheckBox(g_DialogText(QStringLiteral("测量")), this);
    m_adaptive = new QCheckBox(g_DialogText(QStringLiteral("自适应")), this);
    right->addWidget(m_measure);
    right->addWidget(m_adaptive);
    auto* fields = new QGridLayout;
    m_division = new QLineEdit(this);
    // 0 passes the validator and is left to SetDivision: the tests type 0 and expect 1000 in the
    // edit.
    m_division->setValidator(new QIntValidator(0, 99999999, m_division));
    fields->addWidget(new QLabel(g_DialogText(QStringLiteral("采样周期(ms)：")), this), 0, 0);
    fields->addWidget(MakePeriodEdit(this), 0, 1);
    fields->addWidget(new QLabel(g_DialogText(QStringLiteral("时间轴(ms)：")), this), 1, 0);
    fields->addWidget(m_division, 1, 1);
    right->addLayout(fields);

    AddWriteBox(right);
    right->addSpacing(6);
    AddButton(IDC_CLEAR, g_DialogText(QStringLiteral("清除轨迹")), right);
    AddButton(IDC_EXPORT, g_DialogText(QStringLiteral("导出数据")), right);
    AddButton(IDC_IMPORT, g_DialogText(QStringLiteral("导入数据")), right);
    AddButton(IDC_TRIGGER, g_DialogText(QStringLiteral("触发设置")), right);
    AddButton(IDC_COMMUNICATE, g_DialogText(QStringLiteral("通讯设置")), right);
    AddButton(IDC_CHANNEL, g_DialogText(QStringLiteral("通道选择")), right);
    right->addStretch(1);
    // The button has no caption yet; it reads Run or Stop once RunStateChanged has run.
    AddButton(IDC_RUN, QString(), right)->setMinimumHeight(56);
    ConnectCommonButtons();

    connect(m_measure, &QCheckBox::toggled, this, [this](bool on) {
        // ShowFields ticks the boxes from the model, which also emits toggled; m_showing keeps
        // that from going back into the model as user input.
        if (!m_showing)
            m_model->SetMeasurement(on);
    });
    connect(m_adaptive, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            m_model->SetAdaptive(on);
    });
    connect(m_division, &QLineEdit::editingFinished, this, [this] { TakeDivision(); });
    connect(m_buttons[IDC_CLEAR], &QPushButton::clicked, this, [this] { m_model->OnClearTracks(); });
    connect(m_buttons[IDC_TRIGGER], &QPushButton::clicked, this, [this] { OnTrigger(); });
    connect(m_buttons[IDC_CHANNEL], &QPushButton::clicked, this, [this] { OnChannel(); });
}

void CCorvelDlg::SetupGrid()
{
    CFlexGridModel& g = m_grid->Grid();
    g.SetCols(CSequenceModel::kGridCols);
    g.SetRows(1);
    g.SetFixedRows(1);
    g.SetFixedCols(0);
    g.SetColumnTitles(g_LoadString(143));
    g.SetCols(CSequenceModel::kGridCols);  // the last columns have no title
    g.SetEditable(CFlexGridModel::EditKbdMouse);
    // Columns 4 to 11 hold numbers: the scale, three values and four cursor readouts.
    for (int c = 4; c <= 11; ++c)
        g.SetColAlignment(c, CFlexGridModel::AlignRightCenter);
    g.Events.Click = [this] { OnGridClick(m_grid->Grid().MouseRow(), m_grid->Grid().MouseCol()); };
    // Only the scale column of a channel row can be edited.
    g.Events.BeforeEdit = [this](int row, int col, bool& cancel) { cancel = row < 1 || col != 4; };
    // SetChannelScale returns the text the cell is to show, so a refused entry is replaced: "2x"
    // typed over 1.000000 leaves 1.000000.
    g.Events.AfterEdit = [this](int row, int col) {
        if (row >= 1 && col == 4)
            m_grid->Grid().SetTextMatrix(row, col, m_model->SetChannelScale(row - 1, m_grid->Grid().TextMatrix(row, col)));
    };
    // Room for the titles and six channels: with rows of 20 pixels and a frame of 1 the height is
    // 140 + 2 + 6 = 148. Further channels are reached by scrolling.
    m_grid->setFixedHeight(m_grid->DefaultRowHeight() * 7 + 2 * m_grid->frameWidth() + 6);
    // The scale column shows the whole scale as "%f" writes it.
    KeepColumnShares({0.03, 0.18, 0.06, 0.06, 0.075, 0.075, 0.075, 0.075, 0.075, 0.075, 0.075, 0.075, 0.03, 0.03},
                     {{4, QStringLiteral("-0000.000000")}});
    ChannelsChanged();
}

void CCorvelDlg::resizeEvent(QResizeEvent* event)
{
    // The cursor readouts depend on how the chart maps pixels to time, so they are read again
    // after a resize.
    QDialog::resizeEvent(event);
    ReadoutsChanged();
}

// ---- the view ----------------------------------------------------------------------------------

void CCorvelDlg::RunStateChanged()
{
    // The listed buttons are the ones locked while sampling runs and released after Stop.
    ShowRunState(151, 152, {IDC_COMMUNICATE, IDC_CHANNEL, IDC_CLEAR, IDC_EXPORT, IDC_IMPORT, IDC_TRIGGER});
}

void CCorvelDlg::ShowFields()
{
    m_showing = true;
    m_period->setText(QString::number(m_model->m_period));
    m_division->setText(QString::number(m_model->m_division));
    m_measure->setChecked(m_model->m_measure);
    m_adaptive->setChecked(m_model->m_adaptive);
    m_write->Show();
    m_showing = false;
}

void CCorvelDlg::ChannelsChanged()
{
    CFlexGridModel& g = m_grid->Grid();
    const qreal dpr = devicePixelRatioF();
    // One row more than there are channels; with none left only the title row remains.
    g.SetRows(int(m_model->m_channels.size()) + 1);
    for (int i = 0; i < m_model->m_channels.size(); ++i) {
        const int row = i + 1;
        // texts[k] belongs to column k + 1. Column 3 shows the colour itself as its background, so
        // texts[2] is not used.
        const QStringList texts = m_model->ChannelTexts(i);
        g.SetCellPicture(row, 0, g_GridPicture(m_model->Serie(i)->IsVisible() ? EGridPicture::Ticked : EGridPicture::Empty, dpr));
        g.SetTextMatrix(row, 1, texts[0]);
        g.SetTextMatrix(row, 2, texts[1]);
        g.SetCellBackColor(row, 3, g_ColorFromRef(m_model->m_channels[i].nColor));
        g.SetTextMatrix(row, 4, texts[3]);
        g.SetCellPicture(row, 12, g_GridPicture(EGridPicture::Gear, dpr));
        g.SetCellPicture(row, 13, g_GridPicture(EGridPicture::Cross, dpr));
    }
    ReadoutsChanged();
}

void CCorvelDlg::ReadoutsChanged()
{
    CFlexGridModel& g = m_grid->Grid();
    // The second bound covers a grid that has not yet grown to the channel count: with three
    // channels and Rows() at 3, only channels 0 and 1 are written.
    for (int i = 0; i < m_model->m_channels.size() && i + 1 < g.Rows(); ++i) {
        const QStringList values = m_model->ValueTexts(i), cursors = m_model->CursorTexts(i);
        for (int c = 0; c < 3; ++c)
            g.SetTextMatrix(i + 1, 5 + c, values[c]);
        for (int c = 0; c < 4; ++c)
            g.SetTextMatrix(i + 1, 8 + c, cursors[c]);
        // The scale is written here too, so that a change arriving only with this call is shown.
        g.SetTextMatrix(i + 1, 4, m_model->ChannelTexts(i)[3]);
    }
}

QString CCorvelDlg::HoverText(const QPoint& at) const
{
    return m_model->HoverTip(at.x());
}

// ---- fields ------------------------------------------------------------------------------------

void CCorvelDlg::TakeDivision()
{
    m_model->SetDivision(g_LeadingInteger(m_division->text()));
}

void CCorvelDlg::CommitEdits()
{
    CMonitorWindow::CommitEdits();
    // Typing sets the modified flag and setText in ShowFields clears it, so only a text the user
    // changed is taken when the window closes with the focus still in the edit.
    if (m_division->isModified())
        TakeDivision();
}

// Returning false leaves Enter to the caller.
bool CCorvelDlg::TakeEnter()
{
    // In the time-axis edit Enter applies the division width.
    if (!m_division->hasFocus())
        return false;
    TakeDivision();
    return true;
}

// ---- commands ----------------------------------------------------------------------------------

void CCorvelDlg::OnChannel()
{
    if (m_model->IsRunning() || !m_model->CanAddChannel())
        return;
    CElemSelectDlg dlg(CElemSelectModel::emCorvel, true, this, m_model->ChannelKinds(g_CorvelElemKinds()));
    // The dialog's element is filled in before Open(), so that it opens with the proposed colour.
    dlg.Model().m_elem.nColor = m_model->NextChannelColour();
    dlg.Open();
    if (g_RunModal(dlg) == QDialog::Accepted)
        m_model->AddChannel(dlg.Model().m_elem);
}

void CCorvelDlg::OnTrigger()
{
    if (!m_model->PrepareTriggerDialog())
        return;
    // The names are in channel order, so the index chosen in the dialog is the channel index
    // SetTrigger expects.
    QStringList names;
    for (const tagOscilloElem& ch : m_model->m_channels)
        names << g_ChannelDisplayName(ch);
    const tagTriggerSetting& t = m_model->m_trigger;
    CTriggerSettingDlg dlg(names, t.enabled, t.channel, t.condition, m_model->TriggerValueText(), this);
    if (g_RunModal(dlg) == QDialog::Accepted)
        m_model->SetTrigger(dlg.m_enabled, dlg.m_channel, dlg.m_condition, dlg.m_value);
}

void CCorvelDlg::OnLanguage()
{
    // After a switch this window closes and the program runs a new one in the same process.
    if (g_SwitchMonitorLanguage(m_app, 165, 166, this))
        reject();
}

void CCorvelDlg::OnCacheSize()
{
    CBufferSettingDlg dlg(m_model->m_autoSave, m_model->m_maxCache, m_model->AutoSaveFolder(), this);
    if (g_RunModal(dlg) == QDialog::Accepted) {
        m_model->m_autoSave = dlg.m_autoSave;
        m_model->m_maxCache = dlg.m_maxCache;
    }
}

void CCorvelDlg::OnGridClick(int row, int col)
{
    // A click on the title row gives -1 and is dropped, as is one below the last channel.
    const int i = row - 1;
    if (i < 0 || i >= m_model->m_channels.size())
        return;
    if (col == 0) {
        m_model->ToggleVisible(i);
    } else if (col == 3) {
        const QColor c = QColorDialog::getColor(g_ColorFromRef(m_model->m_channels[i].nColor), this);
        // A cancelled colour dialog returns an invalid colour, and the channel keeps its own.
        if (c.isValid())
            m_model->SetChannelColour(i, g_RefFromColor(c));
    } else if (col == 12 && !m_model->IsRunning()) {
        CElemSelectDlg dlg(CElemSelectModel::emCorvel, false, this, m_model->ChannelKinds(g_CorvelElemKinds()));
        // The dialog edits a copy; the channel changes only through ModifyChannel after
        // acceptance. Like deleting, this is shut off while sampling runs, whereas visibility and
        // colour can be changed at any time.
        dlg.Model().m_elem = m_model->m_channels[i];
        dlg.Open();
        if (g_RunModal(dlg) == QDialog::Accepted)
            m_model->ModifyChannel(i, dlg.Model().m_elem);
    } else if (col == 13 && !m_model->IsRunning()) {
        m_model->OnDeleteChannel(i);
    }
}

void CCorvelDlg::OnGridDoubleClick(int row, int col)
{
    if (row >= 1 && col == 4)
        m_grid->Grid().EditCell(row, col);
}
