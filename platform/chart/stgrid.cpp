#include "platform/chart/stgrid.h"
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace chart {

namespace {
// More ticks than this on one axis come from a spacing far too small for its range: the axis
// then spaces them itself.
constexpr double kMaxTicks = 1000;

double RoundedStep(double span)
{
    if (!(span > 0) || !std::isfinite(span))
        return 0;
    // At least a tenth of the span, rounded up to 1, 2 or 5 times a power of ten: at most ten
    // divisions, so that the labels of a small chart do not crowd.
    const double raw = span / 10;
    const double unit = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / unit;
    return (f <= 1 + 1e-9 ? 1 : f <= 2 + 1e-9 ? 2 : f <= 5 + 1e-9 ? 5 : 10) * unit;
}

int DecimalsOf(double increment)
{
    if (!(increment > 0) || increment >= 1)
        return 0;
    // The digits a tenth of the range needs, from the first significant one.
    return std::clamp(int(std::ceil(-std::log10(increment) - 1e-9)), 0, 9);
}
}  // namespace

CSTGridAxis::CSTGridAxis()
{
    m_grid.SetVisible(true);
}

int CSTGridAxis::SetMinMax(double min, double max)
{
    m_min = min;
    m_max = max;
    RebuildChart();
    return 0;
}

void CSTGridAxis::SetTickIncrement(bool automatic, double increment)
{
    m_autoTick = automatic;
    m_increment = increment;
    if (!automatic)
        m_decimals = DecimalsOf(increment);
    RebuildChart();
}

void CSTGridAxis::SetDecimals(int decimals)
{
    m_decimals = std::clamp(decimals, 0, 9);
    RebuildChart();
}

void CSTGridAxis::SetAutomatic(bool automatic)
{
    SetAutoMode(automatic ? FitAllPoints : NoAutoRange);
}

double CSTGridAxis::TickStep() const
{
    const double span = m_max - m_min;
    if (!m_autoTick && m_increment > 0 && span / m_increment <= kMaxTicks)
        return m_increment;
    return RoundedStep(span);
}

double CSTGridAxis::GetFirstTickValue() const
{
    const double step = TickStep();
    if (!(step > 0))
        return m_min;
    // A manual spacing counts from the bottom of the range, as the owner set it up.
    if (!m_autoTick && step == m_increment)
        return m_min;
    return std::ceil(m_min / step - 1e-9) * step;
}

bool CSTGridAxis::GetNextTickValue(double current, double& next) const
{
    const double step = TickStep();
    if (!(step > 0))
        return false;
    next = current + step;
    return next <= m_max + step * 1e-6;
}

QString CSTGridAxis::GetTickLabel(double value) const
{
    return g_FixedLabel(value, m_decimals);
}

CSTGrid::CSTGrid(QWidget* parent) : CChartCtrl(parent)
{
    SetLayout(ChartLayout::Path);
    SetBackgroundColour(Qt::white);
    SetPanningAllowed(false);
    SetZoomingAllowed(false);
}

CSTGrid::~CSTGrid() = default;

CSTGridAxis* CSTGrid::CreateStandardAxis(AxisPosition position)
{
    return AttachAxis(std::make_unique<CSTGridAxis>(), position);
}

CSTGridAxis* CSTGrid::GetLeftAxis() const
{
    return dynamic_cast<CSTGridAxis*>(GetAxis(LeftAxis));
}

CSTGridAxis* CSTGrid::GetBottomAxis() const
{
    return dynamic_cast<CSTGridAxis*>(GetAxis(BottomAxis));
}

void CSTGrid::ApplyRange()
{
    CSTGridAxis* axis = GetLeftAxis();
    if (!axis)
        return;
    SetRedrawEnabled(false);
    axis->SetMinMax(m_dRangeMin, m_dRangeMax);
    if (const auto ticks = g_RangeTickIncrement(m_dRangeMin, m_dRangeMax, m_bAutoTick))
        axis->SetTickIncrement(ticks->automatic, ticks->increment);
    SetRedrawEnabled(true);
}

CCustomMouseListener* CSTGrid::InstallMouseListener()
{
    m_listener = std::make_unique<CCustomMouseListener>();
    m_pCustomListener = m_listener.get();
    return m_pCustomListener;
}

unsigned CSTGrid::HandlePlotMouse(CCustomMouseListener::Event event, const QPoint& p)
{
    if (!m_pCustomListener)
        return CCustomMouseListener::emNone;
    const unsigned message = m_pCustomListener->OnMouse(event, PlotRect().Contains(p));
    if (message != CCustomMouseListener::emNone)
        emit ChartMessage(message, g_PackPlotPoint(p.x(), p.y()));
    return message;
}

void CSTGrid::mousePressEvent(QMouseEvent* event)
{
    CChartCtrl::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        HandlePlotMouse(CCustomMouseListener::emPress, event->position().toPoint());
}

void CSTGrid::mouseReleaseEvent(QMouseEvent* event)
{
    CChartCtrl::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        HandlePlotMouse(CCustomMouseListener::emRelease, event->position().toPoint());
}

void CSTGrid::mouseMoveEvent(QMouseEvent* event)
{
    CChartCtrl::mouseMoveEvent(event);
    HandlePlotMouse(CCustomMouseListener::emMove, event->position().toPoint());
}

}  // namespace chart
