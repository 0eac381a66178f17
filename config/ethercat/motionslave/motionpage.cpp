// The motion parameters page and its six ramp charts.
#include "config/ethercat/motionslave/motionpage.h"

#include "platform/chart/chartserie.h"
#include "platform/chart/stgrid.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

using dlgtext::T;
using motion::CMotionParamModel;

CMotionSlaveMotionPage::CMotionSlaveMotionPage(motion::CMotionSheetModel& sheet)
    : CMotionSlavePage(T("运动参数"), sheet, motion::CMotionSheetModel::emMotion)
{
}

// Makes the widgets, fills them from the model and only then connects their signals, so that
// filling them is not taken for input. The curves come last: they need the charts, the status
// label and the model's quantities.
bool CMotionSlaveMotionPage::OnInitDialog()
{
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (auto*& e : m_edits) {
        e = new QLineEdit(this);
        e->setMaxLength(16);
        e->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000.000")) + 12);
    }
    for (auto*& l : m_unitLabels)
        l = new QLabel(this);
    m_byTime = new QRadioButton(T("通过加速度时间设定"), this);
    m_direct = new QRadioButton(T("直接设定"), this);
    m_linkTime = new QCheckBox(T("同上"), this);
    m_linkAcc = new QCheckBox(T("同上"), this);
    for (int i = 0; i < 2; ++i) {
        // Index 0 is the acceleration side and 1 the deceleration side, here as in m_sliderLabels
        // and m_side; the handlers turn it into the decel flag with i == 1.
        m_sliders[size_t(i)] = new QSlider(Qt::Horizontal, this);
        m_sliders[size_t(i)]->setRange(0, 999);
        m_sliderLabels[size_t(i)] = new QLabel(this);
    }
    using E = CMotionParamModel;
    grid->addWidget(new QLabel(T("最大速度："), this), 0, 0);
    grid->addWidget(m_edits[E::emV], 0, 1);
    grid->addWidget(m_unitLabels[0], 0, 2);
    grid->addWidget(m_edits[E::emRpm], 0, 4);
    grid->addWidget(new QLabel(T("[转/分]"), this), 0, 5);
    grid->addWidget(m_byTime, 1, 0, 1, 2);
    grid->addWidget(m_direct, 1, 3, 1, 2);
    grid->addWidget(new QLabel(T("加速时间："), this), 2, 0);
    grid->addWidget(m_edits[E::emTa], 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("[s]"), this), 2, 2);
    grid->addWidget(m_linkTime, 2, 3);
    grid->addWidget(new QLabel(T("减速时间："), this), 2, 4);
    grid->addWidget(m_edits[E::emTd], 2, 5);
    grid->addWidget(new QLabel(T("加速度平滑："), this), 3, 0);
    grid->addWidget(m_sliders[0], 3, 1);
    grid->addWidget(m_sliderLabels[0], 3, 2);
    grid->addWidget(new QLabel(T("减速度平滑："), this), 3, 4);
    grid->addWidget(m_sliders[1], 3, 5);
    grid->addWidget(m_sliderLabels[1], 3, 6);
    grid->addWidget(new QLabel(T("加速度："), this), 4, 0);
    grid->addWidget(m_edits[E::emA], 4, 1);
    grid->addWidget(m_unitLabels[1], 4, 2);
    grid->addWidget(m_linkAcc, 4, 3);
    grid->addWidget(new QLabel(T("减速度："), this), 4, 4);
    grid->addWidget(m_edits[E::emD], 4, 5);
    grid->addWidget(m_unitLabels[2], 4, 6);
    grid->addWidget(new QLabel(T("加速度变化率："), this), 5, 0);
    grid->addWidget(m_edits[E::emJ], 5, 1);
    grid->addWidget(m_unitLabels[3], 5, 2);
    lay->addLayout(grid);

    auto* charts = new QGridLayout;
    const char* titles[emChartCount] = {"加速曲线：速度", "加速度", "加加速度", "减速曲线：速度", "减速度", "加加速度"};
    for (int i = 0; i < emChartCount; ++i) {
        auto* c = new chart::CSTGrid(this);
        c->setMinimumSize(200, 90);
        c->SetRedrawEnabled(false);
        c->SetBackgroundColour(palette().color(QPalette::Light));
        c->CreateStandardAxis(chart::BottomAxis)->SetDecimals(0);
        // i % 3 is the quantity: speed without decimals, acceleration with 2, jerk with 4.
        c->CreateStandardAxis(chart::LeftAxis)->SetDecimals(i % 3 == 0 ? 0 : i % 3 == 1 ? 2 : 4);
        c->SetTitle(T(titles[i]));
        c->SetRedrawEnabled(true);
        m_charts[size_t(i)] = c;
        // One column for each side, one row for each quantity: chart 4, the deceleration, goes to
        // row 1, column 1. DrawSide counts on the same order within a side when it adds k to the
        // side's first chart.
        charts->addWidget(c, i % 3, i / 3);
    }
    lay->addLayout(charts, 1);
    m_status = new QLabel(this);
    lay->addWidget(m_status);

    // The mechanics go in before Push, which shows the unit word and the values the model holds.
    Model().SetMechanics(m_sheet.Copy());
    Push();
    // editingFinished also comes when an edit is left unchanged; Accept drops that case.
    for (int i = 0; i < E::emEditCount; ++i)
        connect(m_edits[size_t(i)], &QLineEdit::editingFinished, this, [this, i] { Accept(E::EEdit(i)); });
    for (int i = 0; i < 2; ++i) {
        QSlider* s = m_sliders[size_t(i)];
        connect(s, &QSlider::sliderReleased, this, [this, i] { AcceptSlider(i == 1); });
        // While the handle is dragged valueChanged comes at every move and is skipped, so the ramp
        // is solved once, at the release. Steps by key or wheel have no release and are taken
        // here.
        connect(s, &QSlider::valueChanged, this, [this, i, s] {
            if (!s->isSliderDown())
                AcceptSlider(i == 1);
        });
    }
    // clicked, unlike toggled, comes only from the user, not from setChecked. The second argument
    // tells which of the two boxes was used; Push then sets both to the one linked state.
    connect(m_linkTime, &QCheckBox::clicked, this, [this](bool on) {
        Model().SetLinked(on, false);
        Push();
    });
    connect(m_linkAcc, &QCheckBox::clicked, this, [this](bool on) {
        Model().SetLinked(on, true);
        Push();
    });
    // The two radio buttons exclude each other, so this one's toggled reports a change in either
    // direction.
    connect(m_direct, &QRadioButton::toggled, this, [this](bool on) {
        Model().SetDirect(on);
        ApplyEnable();
    });
    DrawCurves();
    return true;
}

bool CMotionSlaveMotionPage::OnSetActive()
{
    // The basic page may have changed the unit, the gear or the lead since.
    Model().SetMechanics(m_sheet.Copy());
    Push();
    return true;
}

// Writes the model's whole state into the widgets. Signals are blocked meanwhile, or setting a
// slider or a radio button would run the input handlers in the middle of the update.
void CMotionSlaveMotionPage::Push()
{
    CMotionParamModel& m = Model();
    for (int i = 0; i < CMotionParamModel::emEditCount; ++i) {
        const QSignalBlocker block(m_edits[size_t(i)]);
        m_edits[size_t(i)]->setText(m.Text(CMotionParamModel::EEdit(i)));
    }
    for (int i = 0; i < 2; ++i) {
        const QSignalBlocker block(m_sliders[size_t(i)]);
        m_sliders[size_t(i)]->setValue(m.Slider(i == 1));
        m_sliderLabels[size_t(i)]->setText(m.SliderLabel(i == 1));
    }
    // Both radio buttons are blocked because checking one unchecks the other, and m_direct would
    // report either change to the model.
    const QSignalBlocker b1(m_linkTime), b2(m_linkAcc), b3(m_byTime), b4(m_direct);
    m_linkTime->setChecked(m.Linked());
    m_linkAcc->setChecked(m.Linked());
    (m.Direct() ? m_direct : m_byTime)->setChecked(true);
    const QString unit = m.UnitWord();
    m_unitLabels[0]->setText(QStringLiteral("[") + unit + QStringLiteral("/s]"));
    m_unitLabels[1]->setText(QStringLiteral("[") + unit + QStringLiteral("/s2]"));
    m_unitLabels[2]->setText(QStringLiteral("[") + unit + QStringLiteral("/s2]"));
    m_unitLabels[3]->setText(QStringLiteral("[") + unit + QStringLiteral("/s3]"));
    // Needed here as well, since the blocked m_direct does not call it.
    ApplyEnable();
}

// Which inputs are open is the model's decision; both sliders share one flag.
void CMotionSlaveMotionPage::ApplyEnable()
{
    const CMotionParamModel::tagEnabled e = Model().Enabled();
    m_edits[CMotionParamModel::emTa]->setEnabled(e.Ta);
    m_edits[CMotionParamModel::emTd]->setEnabled(e.Td);
    m_linkTime->setEnabled(e.linkTime);
    m_sliders[0]->setEnabled(e.sliders);
    m_sliders[1]->setEnabled(e.sliders);
    m_edits[CMotionParamModel::emA]->setEnabled(e.A);
    m_edits[CMotionParamModel::emD]->setEnabled(e.D);
    m_linkAcc->setEnabled(e.linkAcc);
    m_edits[CMotionParamModel::emJ]->setEnabled(e.J);
}

// Hands a typed text to the model and shows the outcome in all the edits, as one entry can change
// other values. The curves are redrawn only when the model reports a solution.
void CMotionSlaveMotionPage::Accept(CMotionParamModel::EEdit e)
{
    CMotionParamModel& m = Model();
    const QString typed = m_edits[size_t(e)]->text();
    // Text equal to the model's is no entry. This keeps a mere change of focus from solving again.
    if (typed == m.Text(e))
        return;
    QString refusal;
    const bool solved = m.Enter(e, typed, &refusal);
    // Comes before the message box: the box takes the focus, which can make the edit report
    // editingFinished again. By then it shows the model's own text, and Accept returns at its
    // comparison.
    Push();
    if (!refusal.isEmpty()) {
        AfxMessageBox(g_FieldMessage(CMotionParamModel::FieldLabel(e), refusal), MB_OK | MB_ICONEXCLAMATION);
        QLineEdit* edit = m_edits[size_t(e)];
        edit->setFocus();
        edit->selectAll();
    }
    if (solved)
        DrawCurves();
}

void CMotionSlaveMotionPage::AcceptSlider(bool decel)
{
    CMotionParamModel& m = Model();
    const int pos = m_sliders[decel ? 1 : 0]->value();
    // Drops a report of a position the model already has, such as a handle pressed and released
    // without moving.
    if (pos == m.Slider(decel))
        return;
    const bool solved = m.SetSlider(decel, pos);
    Push();
    if (solved)
        DrawCurves();
}

// Takes over what is still in the edits. Once one of them differs, its Push rewrites all of them
// from the model, so those after it compare equal and return at once. Before the page is created
// there are no edits to read.
void CMotionSlaveMotionPage::Pull()
{
    if (!IsCreated())
        return;
    // An edit still being typed in counts as left.
    for (int i = 0; i < CMotionParamModel::emEditCount; ++i)
        Accept(CMotionParamModel::EEdit(i));
}

QString CMotionSlaveMotionPage::Status() const
{
    return m_status ? m_status->text() : QString();
}

// Redraws both sides at one common width, taken from the first chart's plot area after that chart
// has been sized and built. Without a usable width 300 is taken.
void CMotionSlaveMotionPage::DrawCurves()
{
    chart::CSTGrid* first = m_charts[0];
    first->SetClientSize(first->size());
    first->RebuildImage();
    m_width = first->PlotRect().Width();
    if (m_width <= 0)
        m_width = 300;
    // Cleared before both sides, as DrawSide writes a text only on failure. When both fail, the
    // deceleration's message stays, being the later one.
    m_status->setText(QString());
    DrawSide(false);
    DrawSide(true);
}

// Plans one side's ramp and fills its three charts from the result. The plan is kept in m_side.
void CMotionSlaveMotionPage::DrawSide(bool decel)
{
    const motion::tagMotionQuantities& q = Model().Quantities();
    motion::tagRampPreview& side = m_side[decel ? 1 : 0];
    side = motion::g_PlanRampPreview(m_planner, decel, decel ? q.Td : q.Ta, decel ? q.rd : q.ra, m_width);
    const int base = decel ? emDecSpeed : emAccSpeed;
    for (int k = 0; k < 3; ++k) {
        chart::CSTGrid* c = m_charts[size_t(base + k)];
        c->SetRedrawEnabled(false);
        c->ClearSeries();
        chart::CSTGridAxis* bottom = c->GetBottomAxis();
        bottom->SetMinMax(0, std::max(m_width, 1));
        // Five steps across the width: 300 gives ticks 60 apart. The lower bound of 10 keeps the
        // step at 2 or more.
        bottom->SetTickIncrement(false, std::max(m_width, 10) / 5.0);
        chart::CSTGridAxis* left = c->GetLeftAxis();
        // Stays automatic when planning failed; the chart then has an empty curve and no markers.
        left->SetAutomatic(true);
        chart::CChartLineSerie* curve = c->AddLineSeries();
        curve->SetColour(QColor::fromRgb(kCurveColour));
        curve->SetOrdering(chart::CChartSerieBase::NoOrdering);
        if (side.planned) {
            const std::vector<float>& values = k == 0 ? side.speed : k == 1 ? side.accel : side.jerk;
            // The index is the x value, on the same axis of 0 to m_width.
            for (size_t i = 0; i < values.size(); ++i)
                curve->AddPoint(double(i), double(values[i]));
            const motion::tagChartRange r = motion::g_PreviewRange(side, decel, k);
            left->SetAutomatic(false);
            left->SetMinMax(r.min, r.max);
            // Four steps over the range: 0 to 100 gives ticks 25 apart.
            left->SetTickIncrement(false, (r.max - r.min) / 4);
            // Two upright lines, each from the bottom to the top of the range, mark where the ramp
            // and the cruise end.
            for (float at : {side.rampEnd, side.cruiseEnd}) {
                chart::CChartLineSerie* marker = c->AddLineSeries();
                marker->SetColour(QColor::fromRgb(kMarkerColour));
                marker->SetOrdering(chart::CChartSerieBase::NoOrdering);
                marker->AddPoint(double(at), r.min);
                marker->AddPoint(double(at), r.max);
            }
        }
        // Redrawing was off while the series and axes changed; the image is now built once from
        // the finished state.
        c->SetRedrawEnabled(true);
        c->RebuildImage();
    }
    if (!side.planned)
        m_status->setText(decel ? T("减速曲线规划失败！") : T("加速曲线规划失败！"));
}
