#include "tools/dravin/dravindlg.h"
#include "platform/chart/chartctrl.h"
#include "platform/chart/chartserie.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "platform/widgets/waitcursor.h"
#include "tools/monitorcore/elemwrite.h"
#include "tools/monitorcore/monitorkit.h"
#include "tools/monitorcore/monitorwidgets.h"
#include <QButtonGroup>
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
#include <QRadioButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
enum : int { IDC_WRITE = 1003, IDC_CLEAR = 1009, IDC_EXPORT = 1013, IDC_IMPORT = 1014, IDC_COMMUNICATE = 1001, IDC_RUN = 1007, IDC_RESET = 1020 };
constexpr int kTrackGridCols = 6;
constexpr double kTrackColumnFractions[kTrackGridCols] = {0.08, 0.5, 0.08, 0.15, 0.15, 0.04};
}

CDravinDlg::CDravinDlg(CMonitorApp& app, IOscilloLink& link, QWidget* parent) : QDialog(parent), m_app(app)
{
    setWindowTitle(g_LoadString(130));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    m_chart = new chart::CChartCtrl(this);
    m_model = std::make_unique<CTrackModel>(link, *m_chart, app.UserFolder());
    m_model->SetView(this);
    BuildControls();
    SetupGrid();
    m_grid->installEventFilter(this);
    m_chart->SetMouseMoveCallback([this] { UpdateHoverTip(); });
    m_chart->setMouseTracking(true);
    ShowFields();
    RunStateChanged();
    resize(1100, 680);
    m_model->PostInitialLoad();
}

CDravinDlg::~CDravinDlg()
{
    m_model->SetView(nullptr);
    m_model->StopWorkerForClose();
}

QPushButton* CDravinDlg::Button(int id) const
{
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

void CDravinDlg::BuildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_menu = new QMenuBar(this);
    m_menu->addAction(g_LoadString(129), this, [this] { OnLanguage(); });
    m_menu->addAction(g_LoadString(159), this, [this] { OnTrackColour(); });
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

    auto* periodBox = new QGroupBox(g_DialogText(QStringLiteral("采样周期(ms)")), this);
    auto* pl = new QVBoxLayout(periodBox);
    m_period = new QLineEdit(periodBox);
    m_period->setValidator(new QIntValidator(0, 99999, m_period));
    pl->addWidget(m_period);
    right->addWidget(periodBox);

    auto* planeBox = new QGroupBox(g_DialogText(QStringLiteral("显示平面")), this);
    auto* planeLayout = new QVBoxLayout(planeBox);
    auto* planes = new QButtonGroup(this);
    const QString planeTexts[3] = {g_DialogText(QStringLiteral("XY平面")), g_DialogText(QStringLiteral("ZX平面")),
                                   g_DialogText(QStringLiteral("YZ平面"))};
    for (int i = 0; i < 3; ++i) {
        m_planes[i] = new QRadioButton(planeTexts[i], planeBox);
        planes->addButton(m_planes[i], i);
        planeLayout->addWidget(m_planes[i]);
    }
    right->addWidget(planeBox);

    auto* axisBox = new QGroupBox(g_DialogText(QStringLiteral("轴坐标设置")), this);
    auto* al = new QVBoxLayout(axisBox);
    m_autoAdjust = new QCheckBox(g_DialogText(QStringLiteral("自动调整")), axisBox);
    m_equalScale = new QCheckBox(g_DialogText(QStringLiteral("等比例")), axisBox);
    al->addWidget(m_autoAdjust);
    al->addWidget(m_equalScale);
    auto* reset = new QPushButton(g_DialogText(QStringLiteral("重置范围")), axisBox);
    reset->setAutoDefault(false);
    m_buttons[IDC_RESET] = reset;
    al->addWidget(reset);
    right->addWidget(axisBox);

    m_write = new CElemWriteBox(*m_model, this);
    m_buttons[IDC_WRITE] = m_write->WriteButton();
    right->addWidget(m_write);
    const auto addButton = [&](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        m_buttons[id] = b;
        right->addWidget(b);
        return b;
    };
    addButton(IDC_CLEAR, g_DialogText(QStringLiteral("清除轨迹")));
    addButton(IDC_EXPORT, g_DialogText(QStringLiteral("导出数据")));
    addButton(IDC_IMPORT, g_DialogText(QStringLiteral("导入数据")));
    addButton(IDC_COMMUNICATE, g_DialogText(QStringLiteral("通讯设置")));
    right->addStretch(1);
    QPushButton* run = addButton(IDC_RUN, QString());
    run->setMinimumHeight(56);

    connect(planes, &QButtonGroup::idClicked, this, [this](int plane) { m_model->ShowPlane(plane); });
    connect(m_autoAdjust, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            m_model->SetAutoAdjust(on);
    });
    connect(m_equalScale, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            m_model->SetEqualScale(on);
    });
    connect(reset, &QPushButton::clicked, this, [this] { m_model->FitRange(true); });
    connect(m_period, &QLineEdit::editingFinished, this, [this] { TakePeriod(); });
    connect(m_buttons[IDC_CLEAR], &QPushButton::clicked, this, [this] { m_model->OnClearTrack(); });
    connect(m_buttons[IDC_EXPORT], &QPushButton::clicked, this, [this] {
        CWaitCursor wait;
        m_model->OnExport();
    });
    connect(m_buttons[IDC_IMPORT], &QPushButton::clicked, this, [this] {
        CWaitCursor wait;
        m_model->OnImport();
    });
    connect(m_buttons[IDC_COMMUNICATE], &QPushButton::clicked, this, [this] { OnCommunicate(); });
    connect(run, &QPushButton::clicked, this, [this] {
        TakePeriod();
        CWaitCursor wait;
        m_model->OnRun();
    });
}

void CDravinDlg::SetupGrid()
{
    CFlexGridModel& g = m_grid->Grid();
    g.SetCols(kTrackGridCols);
    g.SetRows(4);
    g.SetFixedRows(1);
    g.SetFixedCols(0);
    g.SetColumnTitles(g_LoadString(131));
    g.SetCols(kTrackGridCols);  // the last columns have no title
    g.SetEditable(CFlexGridModel::EditKbdMouse);
    for (int c = 0; c < 5; ++c)
        g.SetColAlignment(c, CFlexGridModel::AlignLeftCenter);
    g.Events.Click = [this] { OnGridClick(m_grid->Grid().MouseRow(), m_grid->Grid().MouseCol()); };
    g.Events.BeforeEdit = [](int row, int col, bool& cancel) { cancel = row < 1 || (col != 3 && col != 4); };
    g.Events.AfterEdit = [this](int row, int col) {
        if (row >= 1 && (col == 3 || col == 4))
            m_model->SetAxisLimit(row - 1, col == 4, m_grid->Grid().TextMatrix(row, col));
    };
    m_grid->setFixedHeight(m_grid->DefaultRowHeight() * 9 / 2 + 2 * m_grid->frameWidth() + 4);
    ChannelsChanged();
}

void CDravinDlg::ApplyColumnWidths()
{
    // The grid's inner width is known before its viewport follows a resize.
    const int width = m_grid->contentsRect().width() - 2;
    for (int c = 0; c < kTrackGridCols; ++c)
        m_grid->Grid().SetColWidth(c, int(width * kTrackColumnFractions[c]) * CFlexGridModel::kTwipsPerPixel);
    m_grid->Grid().SetLeftCol(0);
    m_grid->SyncLayout();
}

bool CDravinDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The columns keep their shares of the grid's width.
    if (watched == m_grid && event->type() == QEvent::Resize)
        ApplyColumnWidths();
    return QDialog::eventFilter(watched, event);
}

void CDravinDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_model->FitRange(false);
}

void CDravinDlg::RunStateChanged()
{
    const bool running = m_model->IsRunning();
    m_buttons[IDC_RUN]->setText(g_LoadString(running ? 154 : 155));
    m_period->setEnabled(!running);
    for (int id : {IDC_COMMUNICATE, IDC_CLEAR, IDC_EXPORT, IDC_IMPORT})
        m_buttons[id]->setEnabled(!running);
}

void CDravinDlg::ShowFields()
{
    m_showing = true;
    m_period->setText(QString::number(m_model->m_period));
    m_planes[m_model->m_plane]->setChecked(true);
    m_autoAdjust->setChecked(m_model->m_autoAdjust);
    m_equalScale->setChecked(m_model->m_equalScale);
    m_write->Show();
    m_showing = false;
}

void CDravinDlg::ChannelsChanged()
{
    CFlexGridModel& g = m_grid->Grid();
    for (int i = 0; i < 3; ++i) {
        const QStringList texts = m_model->RowTexts(i);
        for (int c = 0; c < 5; ++c)
            g.SetTextMatrix(i + 1, c, texts[c]);
        g.SetCellPicture(i + 1, 5, g_GridPicture(EGridPicture::Gear, devicePixelRatioF()));
    }
    if (m_showing)
        return;
    m_showing = true;
    m_planes[m_model->m_plane]->setChecked(true);
    m_showing = false;
}

void CDravinDlg::Maximize() { setWindowState(windowState() | Qt::WindowMaximized); }

void CDravinDlg::UpdateHoverTip()
{
    const QPoint p = m_chart->GetLastMousePos();
    const QString tip = m_model->HoverTip(p);
    g_ShowHoverTip(m_chart, p, tip);
}

void CDravinDlg::TakePeriod()
{
    m_model->m_period = CTrackModel::ClampPeriod(g_LeadingInteger(m_period->text()));
    m_period->setText(QString::number(m_model->m_period));
}


void CDravinDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_write->ValueEdit()->hasFocus()) {
            m_write->Write();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDravinDlg::reject()
{
    m_model->StopWorkerForClose();
    QDialog::reject();
}

void CDravinDlg::OnCommunicate() { g_EditMonitorLink(*m_model, this); }

void CDravinDlg::OnLanguage()
{
    if (g_SwitchMonitorLanguage(m_app, 161, 160, this))
        reject();
}

void CDravinDlg::OnTrackColour()
{
    const QColor c = QColorDialog::getColor(g_ColorFromRef(m_model->m_trackColour), this);
    if (c.isValid())
        m_model->SetTrackColour(g_RefFromColor(c));
}

void CDravinDlg::OnGridClick(int row, int col)
{
    const int i = row - 1;
    if (i < 0 || i > 2 || col != 5 || m_model->IsRunning())
        return;
    CElemSelectDlg dlg(CElemSelectModel::emDravin, false, this);
    dlg.Model().m_elem = m_model->m_channels[size_t(i)];
    dlg.Open();
    if (g_RunModal(dlg) == QDialog::Accepted)
        m_model->ModifyChannel(i, dlg.Model().m_elem);
}
