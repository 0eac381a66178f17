#include "tools/corvel/corveldlg.h"
#include "platform/chart/chartctrl.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/samplingaxes.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "platform/widgets/waitcursor.h"
#include "tools/corvel/corveldialogs.h"
#include "tools/monitorcore/elemwrite.h"
#include "tools/monitorcore/monitorkit.h"
#include "tools/monitorcore/monitorwidgets.h"
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
enum : int {
    IDC_WRITE = 1003, IDC_CLEAR = 1009, IDC_EXPORT = 1013, IDC_IMPORT = 1014, IDC_TRIGGER = 1004,
    IDC_COMMUNICATE = 1001, IDC_CHANNEL = 1008, IDC_RUN = 1007,
};
constexpr double kColumnFractions[CSequenceModel::kGridCols] = {0.03, 0.18, 0.06, 0.06, 0.075, 0.075, 0.075,
                                                                0.075, 0.075, 0.075, 0.075, 0.075, 0.03, 0.03};
}

CCorvelDlg::CCorvelDlg(CMonitorApp& app, IOscilloLink& link, QWidget* parent) : QDialog(parent), m_app(app)
{
    setWindowTitle(g_LoadString(149));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    m_chart = new chart::CChartCtrl(this);
    m_model = std::make_unique<CSequenceModel>(link, *m_chart, app.UserFolder());
    m_model->SetView(this);
    BuildControls();
    SetupGrid();
    m_grid->installEventFilter(this);
    m_chart->SetMouseMoveCallback([this] { UpdateHoverTip(); });
    m_chart->setMouseTracking(true);
    ShowFields();
    RunStateChanged();
    resize(1220, 640);
    m_model->PostInitialLoad();
}

CCorvelDlg::~CCorvelDlg()
{
    m_model->SetView(nullptr);
    m_model->StopWorkerForClose();
}

QPushButton* CCorvelDlg::Button(int id) const
{
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

void CCorvelDlg::BuildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_menu = new QMenuBar(this);
    m_menu->addAction(g_LoadString(150), this, [this] { OnLanguage(); });
    m_menu->addAction(g_LoadString(167), this, [this] { OnCacheSize(); });
    outer->setMenuBar(m_menu);
    auto* body = new QGridLayout;
    body->setContentsMargins(8, 8, 8, 8);
    outer->addLayout(body);
    m_grid = new CFlexGrid(this);
    body->addWidget(m_chart, 0, 0);
    body->addWidget(m_grid, 1, 0);
    body->setRowStretch(0, 1);
    body->setColumnStretch(0, 1);

    auto* right = new QVBoxLayout;
    body->addLayout(right, 0, 1, 2, 1);
    m_measure = new QCheckBox(g_DialogText(QStringLiteral("测量")), this);
    m_adaptive = new QCheckBox(g_DialogText(QStringLiteral("自适应")), this);
    right->addWidget(m_measure);
    right->addWidget(m_adaptive);
    auto* fields = new QGridLayout;
    m_period = new QLineEdit(this);
    m_period->setValidator(new QIntValidator(0, 99999, m_period));
    m_division = new QLineEdit(this);
    m_division->setValidator(new QIntValidator(0, 99999999, m_division));
    fields->addWidget(new QLabel(g_DialogText(QStringLiteral("采样周期(ms)：")), this), 0, 0);
    fields->addWidget(m_period, 0, 1);
    fields->addWidget(new QLabel(g_DialogText(QStringLiteral("时间轴(ms)：")), this), 1, 0);
    fields->addWidget(m_division, 1, 1);
    right->addLayout(fields);

    m_write = new CElemWriteBox(*m_model, this);
    m_buttons[IDC_WRITE] = m_write->WriteButton();
    right->addWidget(m_write);
    right->addSpacing(6);
    const auto addButton = [&](int id, const QString& text, QLayout* into) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        m_buttons[id] = b;
        into->addWidget(b);
        return b;
    };
    addButton(IDC_CLEAR, g_DialogText(QStringLiteral("清除轨迹")), right);
    addButton(IDC_EXPORT, g_DialogText(QStringLiteral("导出数据")), right);
    addButton(IDC_IMPORT, g_DialogText(QStringLiteral("导入数据")), right);
    addButton(IDC_TRIGGER, g_DialogText(QStringLiteral("触发设置")), right);
    addButton(IDC_COMMUNICATE, g_DialogText(QStringLiteral("通讯设置")), right);
    addButton(IDC_CHANNEL, g_DialogText(QStringLiteral("通道选择")), right);
    right->addStretch(1);
    QPushButton* run = addButton(IDC_RUN, QString(), right);
    run->setMinimumHeight(56);

    connect(m_measure, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            m_model->SetMeasurement(on);
    });
    connect(m_adaptive, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            m_model->SetAdaptive(on);
    });
    connect(m_period, &QLineEdit::editingFinished, this, [this] { TakePeriod(); });
    connect(m_division, &QLineEdit::editingFinished, this, [this] { TakeDivision(); });
    connect(m_buttons[IDC_CLEAR], &QPushButton::clicked, this, [this] { m_model->OnClearTracks(); });
    connect(m_buttons[IDC_EXPORT], &QPushButton::clicked, this, [this] {
        CWaitCursor wait;
        m_model->OnExport();
    });
    connect(m_buttons[IDC_IMPORT], &QPushButton::clicked, this, [this] {
        CWaitCursor wait;
        m_model->OnImport();
    });
    connect(m_buttons[IDC_TRIGGER], &QPushButton::clicked, this, [this] { OnTrigger(); });
    connect(m_buttons[IDC_COMMUNICATE], &QPushButton::clicked, this, [this] { OnCommunicate(); });
    connect(m_buttons[IDC_CHANNEL], &QPushButton::clicked, this, [this] { OnChannel(); });
    connect(run, &QPushButton::clicked, this, [this] {
        TakePeriod();
        CWaitCursor wait;
        m_model->OnRun();
    });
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
    for (int c = 4; c <= 11; ++c)
        g.SetColAlignment(c, CFlexGridModel::AlignRightCenter);
    g.Events.Click = [this] { OnGridClick(m_grid->Grid().MouseRow(), m_grid->Grid().MouseCol()); };
    g.Events.BeforeEdit = [this](int row, int col, bool& cancel) { cancel = row < 1 || col != 4; };
    g.Events.AfterEdit = [this](int row, int col) {
        if (row >= 1 && col == 4)
            m_grid->Grid().SetTextMatrix(row, col, m_model->SetChannelScale(row - 1, m_grid->Grid().TextMatrix(row, col)));
    };
    m_grid->setFixedHeight(m_grid->DefaultRowHeight() * 7 + 2 * m_grid->frameWidth() + 6);
    ChannelsChanged();
}

void CCorvelDlg::ApplyColumnWidths()
{
    // The grid's inner width is known before its viewport follows a resize.
    const int width = m_grid->contentsRect().width() - 2;
    for (int c = 0; c < CSequenceModel::kGridCols; ++c)
        m_grid->Grid().SetColWidth(c, int(width * kColumnFractions[c]) * CFlexGridModel::kTwipsPerPixel);
    m_grid->Grid().SetLeftCol(0);
    m_grid->SyncLayout();
}

bool CCorvelDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The columns keep their shares of the grid's width.
    if (watched == m_grid && event->type() == QEvent::Resize)
        ApplyColumnWidths();
    return QDialog::eventFilter(watched, event);
}

void CCorvelDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ReadoutsChanged();
}

// ---- the view ----------------------------------------------------------------------------------

void CCorvelDlg::RunStateChanged()
{
    const bool running = m_model->IsRunning();
    m_buttons[IDC_RUN]->setText(g_LoadString(running ? 151 : 152));
    m_period->setEnabled(!running);
    for (int id : {IDC_COMMUNICATE, IDC_CHANNEL, IDC_CLEAR, IDC_EXPORT, IDC_IMPORT, IDC_TRIGGER})
        m_buttons[id]->setEnabled(!running);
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
    g.SetRows(int(m_model->m_channels.size()) + 1);
    for (int i = 0; i < m_model->m_channels.size(); ++i) {
        const int row = i + 1;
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
    for (int i = 0; i < m_model->m_channels.size() && i + 1 < g.Rows(); ++i) {
        const QStringList values = m_model->ValueTexts(i), cursors = m_model->CursorTexts(i);
        for (int c = 0; c < 3; ++c)
            g.SetTextMatrix(i + 1, 5 + c, values[c]);
        for (int c = 0; c < 4; ++c)
            g.SetTextMatrix(i + 1, 8 + c, cursors[c]);
        g.SetTextMatrix(i + 1, 4, m_model->ChannelTexts(i)[3]);
    }
}

void CCorvelDlg::Maximize() { setWindowState(windowState() | Qt::WindowMaximized); }

void CCorvelDlg::UpdateHoverTip()
{
    const QPoint p = m_chart->GetLastMousePos();
    const QString tip = m_model->HoverTip(p.x());
    g_ShowHoverTip(m_chart, p, tip);
}

// ---- fields ------------------------------------------------------------------------------------

void CCorvelDlg::TakePeriod()
{
    m_model->m_period = CSequenceModel::ClampPeriod(g_LeadingInteger(m_period->text()));
    m_period->setText(QString::number(m_model->m_period));
}

void CCorvelDlg::TakeDivision() { m_model->SetDivision(g_LeadingInteger(m_division->text())); }


void CCorvelDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter never closes the window: in the time-axis edit it applies the division width, in
    // the value edit it writes.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_division->hasFocus()) {
            TakeDivision();
        } else if (m_write->ValueEdit()->hasFocus()) {
            m_write->Write();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void CCorvelDlg::reject()
{
    // Closing ends the worker; the controller goes on sampling.
    m_model->StopWorkerForClose();
    QDialog::reject();
}

// ---- commands ----------------------------------------------------------------------------------

void CCorvelDlg::OnChannel()
{
    if (m_model->IsRunning() || !m_model->CanAddChannel())
        return;
    CElemSelectDlg dlg(CElemSelectModel::emCorvel, true, this);
    dlg.Model().m_elem.nColor = m_model->NextChannelColour();
    dlg.Open();
    if (g_RunModal(dlg) == QDialog::Accepted)
        m_model->AddChannel(dlg.Model().m_elem);
}

void CCorvelDlg::OnTrigger()
{
    if (!m_model->PrepareTriggerDialog())
        return;
    QStringList names;
    for (const tagOscilloElem& ch : m_model->m_channels)
        names << g_ChannelDisplayName(ch);
    const tagTriggerSetting& t = m_model->m_trigger;
    CTriggerSettingDlg dlg(names, t.enabled, t.channel, t.condition, m_model->TriggerValueText(), this);
    if (g_RunModal(dlg) == QDialog::Accepted)
        m_model->SetTrigger(dlg.m_enabled, dlg.m_channel, dlg.m_condition, dlg.m_value);
}

void CCorvelDlg::OnCommunicate() { g_EditMonitorLink(*m_model, this); }

void CCorvelDlg::OnLanguage()
{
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
    const int i = row - 1;
    if (i < 0 || i >= m_model->m_channels.size())
        return;
    if (col == 0) {
        m_model->ToggleVisible(i);
    } else if (col == 3) {
        const QColor c = QColorDialog::getColor(g_ColorFromRef(m_model->m_channels[i].nColor), this);
        if (c.isValid())
            m_model->SetChannelColour(i, g_RefFromColor(c));
    } else if (col == 12 && !m_model->IsRunning()) {
        CElemSelectDlg dlg(CElemSelectModel::emCorvel, false, this);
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
