/*
 * Builds a monitor window around a CTrackModel and carries values both ways between the two. User
 * actions on buttons, check boxes and grid cells call the model, while ShowFields and
 * ChannelsChanged copy the model's values back into the widgets. The model has to exist before
 * anything else is built, because the build steps and the overrides use m_model without a check.
 * m_showing marks the time when widgets are being filled from the model, so that their signals are
 * not taken for user input. Grid rows 1 to 3 stand for channels 0 to 2, below one title row.
 */
#include "tools/dravin/dravindlg.h"
#include "platform/chart/chartctrl.h"
#include "platform/chart/chartserie.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include "tools/monitorcore/elemwrite.h"
#include "tools/monitorcore/monitorkit.h"
#include "tools/monitorcore/monitorwidgets.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
enum : int { IDC_RESET = 1020 };
constexpr int kTrackGridCols = 6;
}  // namespace

CDravinDlg::CDravinDlg(CMonitorApp& app, IOscilloLink& link, QWidget* parent) : CMonitorWindow(app, 130, parent)
{
    auto model = std::make_unique<CTrackModel>(link, *m_chart, app.UserFolder());
    // The plain pointer is taken before the move, since model is empty once Adopt has been given
    // it.
    m_model = model.get();
    Adopt(std::move(model));
    BuildControls();
    // Needs the controls of BuildControls: it ends in ChannelsChanged, which checks one of the
    // plane buttons.
    SetupGrid();
    ShowFields();
    RunStateChanged();
    resize(1100, 680);
    m_model->PostInitialLoad();
}

void CDravinDlg::BuildControls()
{
    QVBoxLayout* right = BuildFrame({{129, [this] { OnLanguage(); }}, {159, [this] { OnTrackColour(); }}});
    auto* periodBox = new QGroupBox(g_DialogText(QStringLiteral("采样周期(ms)")), this);
    auto* pl = new QVBoxLayout(periodBox);
    pl->addWidget(MakePeriodEdit(periodBox));
    right->addWidget(periodBox);

    auto* planeBox = new QGroupBox(g_DialogText(QStringLiteral("显示平面")), this);
    auto* planeLayout = new QVBoxLayout(planeBox);
    auto* planes = new QButtonGroup(this);
    const QString planeTexts[3] = {g_DialogText(QStringLiteral("XY平面")), g_DialogText(QStringLiteral("ZX平面")),
                                   g_DialogText(QStringLiteral("YZ平面"))};
    for (int i = 0; i < 3; ++i) {
        m_planes[i] = new QRadioButton(planeTexts[i], planeBox);
        // The button's id is the plane number, so idClicked can hand it straight to ShowPlane.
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
    // A push button in a QDialog is an auto-default button unless told otherwise, and Enter typed
    // in an edit could then press it and reset the range.
    reset->setAutoDefault(false);
    m_buttons[IDC_RESET] = reset;
    al->addWidget(reset);
    right->addWidget(axisBox);

    AddWriteBox(right);
    AddButton(IDC_CLEAR, g_DialogText(QStringLiteral("清除轨迹")), right);
    AddButton(IDC_EXPORT, g_DialogText(QStringLiteral("导出数据")), right);
    AddButton(IDC_IMPORT, g_DialogText(QStringLiteral("导入数据")), right);
    AddButton(IDC_COMMUNICATE, g_DialogText(QStringLiteral("通讯设置")), right);
    right->addStretch(1);
    AddButton(IDC_RUN, QString(), right)->setMinimumHeight(56);
    ConnectCommonButtons();

    // idClicked comes from clicks and not from setChecked, so this handler needs no m_showing
    // test. The toggled signals below come from both and do need it.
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
    connect(m_buttons[IDC_CLEAR], &QPushButton::clicked, this, [this] { m_model->OnClearTrack(); });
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
    // Cancels editing everywhere but in the two limit columns, 3 (minimum) and 4 (maximum), of the
    // channel rows.
    g.Events.BeforeEdit = [](int row, int col, bool& cancel) { cancel = row < 1 || (col != 3 && col != 4); };
    // Row and column become a channel index and a maximum flag: an edit in row 2, column 4 calls
    // SetAxisLimit(1, true, text).
    g.Events.AfterEdit = [this](int row, int col) {
        if (row >= 1 && (col == 3 || col == 4))
            m_model->SetAxisLimit(row - 1, col == 4, m_grid->Grid().TextMatrix(row, col));
    };
    // Room for four and a half rows plus the frame. The product is taken before the division: a
    // row height of 20 gives 180 / 2 = 90, whereas 9 / 2 on its own would be cut to 4.
    m_grid->setFixedHeight(m_grid->DefaultRowHeight() * 9 / 2 + 2 * m_grid->frameWidth() + 4);
    // One share for each of the six columns, adding up to 1.
    KeepColumnShares({0.08, 0.5, 0.08, 0.15, 0.15, 0.04});
    ChannelsChanged();
}

void CDravinDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_model->FitRange(false);
}

void CDravinDlg::RunStateChanged()
{
    ShowRunState(154, 155, {IDC_COMMUNICATE, IDC_CLEAR, IDC_EXPORT, IDC_IMPORT});
}

void CDravinDlg::ShowFields()
{
    m_showing = true;
    m_period->setText(QString::number(m_model->m_period));
    // m_plane indexes the array directly and so must be 0, 1 or 2.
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
        // RowTexts has to deliver at least five texts; the sixth column holds only the gear
        // picture.
        for (int c = 0; c < 5; ++c)
            g.SetTextMatrix(i + 1, c, texts[c]);
        g.SetCellPicture(i + 1, 5, g_GridPicture(EGridPicture::Gear, devicePixelRatioF()));
    }
    // A caller that has already set m_showing still relies on it, and the reset at the end would
    // clear it too early.
    if (m_showing)
        return;
    m_showing = true;
    m_planes[m_model->m_plane]->setChecked(true);
    m_showing = false;
}

QString CDravinDlg::HoverText(const QPoint& at) const
{
    return m_model->HoverTip(at);
}

void CDravinDlg::OnLanguage()
{
    if (g_SwitchMonitorLanguage(m_app, 161, 160, this))
        reject();
}

void CDravinDlg::OnTrackColour()
{
    const QColor c = QColorDialog::getColor(g_ColorFromRef(m_model->m_trackColour), this);
    // A cancelled colour dialog returns an invalid colour, which leaves the track colour as it
    // was.
    if (c.isValid())
        m_model->SetTrackColour(g_RefFromColor(c));
}

void CDravinDlg::OnGridClick(int row, int col)
{
    const int i = row - 1;
    // Only the gear column of a channel row opens the dialog, and not while sampling runs. The
    // title row gives i = -1 and is turned away here.
    if (i < 0 || i > 2 || col != 5 || m_model->IsRunning())
        return;
    CElemSelectDlg dlg(CElemSelectModel::emDravin, false, this, m_model->ChannelKinds(g_DravinElemKinds()));
    // The dialog works on a copy of the channel, so cancelling changes nothing. The copy must be
    // in place before Open, which fills the controls from it.
    dlg.Model().m_elem = m_model->m_channels[size_t(i)];
    dlg.Open();
    if (g_RunModal(dlg) == QDialog::Accepted)
        m_model->ModifyChannel(i, dlg.Model().m_elem);
}
