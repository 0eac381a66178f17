/*
 * Holds an axis's value range, converts between values and pixels, and works out where its line,
 * ticks, labels and title go. Layout takes three steps in order: ClaimMargin shrinks the plot to
 * make room, SetSizes takes the finished plot and fixes the axis strip and end pixels, and Layout
 * and the conversions read those. Two ranges are kept: SetMinMax sets both the current and the
 * saved one, while panning and scrolling move only the current one, so UndoZoom can go back.
 * Property setters end by asking the chart for a rebuild; pan and range pushes leave that to the
 * caller.
 */
#include "platform/chart/chartaxis.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartserie.h"
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace chart {

namespace {
// A rule that gives more ticks than this is broken (or its range is absurd for its step).
constexpr size_t kMaxTicks = 1000;
// Pixel offsets are held within this, so a point far outside the range stays drawable while
// the slope of its segment across the plot changes by less than a pixel.
constexpr double kPixelLimit = double(1 << 22);
}  // namespace

QString g_FixedLabel(double value, int precision)
{
    QString text = QString::number(value, 'f', std::clamp(precision, 0, 15));
    // A small negative value can round to a signed zero: -0.004 at precision 2 gives "-0.00",
    // which loses its sign here and becomes "0.00".
    if (text.startsWith(QLatin1Char('-')) && QStringView(text).mid(1).toDouble() == 0)
        text.remove(0, 1);
    return text;
}

int g_ClampPixel(double offset)
{
    // NaN passes through std::clamp unchanged, and converting it to int is undefined, so it is
    // caught first.
    if (std::isnan(offset))
        return 0;
    return int(std::clamp(offset, -kPixelLimit, kPixelLimit));
}

// Like the other label setters, this rebuilds the whole chart through the axis, because the
// title's size feeds into the margin that ClaimMargin takes from the plot.
void CChartAxisLabel::SetText(const QString& text)
{
    m_text = text;
    m_axis.RebuildChart();
}

void CChartAxisLabel::SetVisible(bool visible)
{
    m_visible = visible;
    m_axis.RebuildChart();
}

void CChartAxisLabel::SetColour(const QColor& colour)
{
    m_colour = colour;
    m_axis.RebuildChart();
}

void CChartAxisLabel::SetFont(const QFont& font)
{
    m_font = font;
    m_axis.RebuildChart();
}

CChartAxis::CChartAxis()
{
    m_tickFont.setPointSizeF(8.0);
}

CChartAxis::~CChartAxis() = default;

// Sets the orientation flags that the conversions and the layout branch on, so it must come before
// them. Until a chart is attached, RebuildChart does nothing.
void CChartAxis::Attach(CChart* chart, int position)
{
    m_chart = chart;
    m_secondary = position == RightAxis || position == TopAxis;
    m_horizontal = position == BottomAxis || position == TopAxis;
}

void CChartAxis::RebuildChart()
{
    if (m_chart)
        m_chart->RebuildImage();
}

// Overwrites the saved range too, so a later UndoZoom returns to this range and not to an earlier
// one.
int CChartAxis::SetMinMax(double min, double max)
{
    m_min = m_savedMin = min;
    m_max = m_savedMax = max;
    RebuildChart();
    return 0;
}

void CChartAxis::SetDiscrete(bool discrete)
{
    m_discrete = discrete;
    RebuildChart();
}

void CChartAxis::SetInverted(bool inverted)
{
    m_inverted = inverted;
    RebuildChart();
}

void CChartAxis::SetVisible(bool visible)
{
    m_visible = visible;
    RebuildChart();
}

void CChartAxis::SetAutoMode(AutoMode mode)
{
    m_autoMode = mode;
    FitToSeries();
    RebuildChart();
}

void CChartAxis::SetTickMarksShown(bool shown)
{
    m_tickMarks = shown;
    RebuildChart();
}

void CChartAxis::SetTickLabelsShown(bool shown)
{
    m_tickLabels = shown;
    RebuildChart();
}

void CChartAxis::SetTickFont(const QFont& font)
{
    m_tickFont = font;
    RebuildChart();
}

int CChartAxis::GetPixelLength() const
{
    // A vertical axis starts at the plot's bottom, the larger pixel, so the plain difference would
    // be negative.
    return std::abs(m_endPixel - m_startPixel);
}

bool CChartAxis::IsPixelOnAxis(int pixel) const
{
    return pixel >= std::min(m_startPixel, m_endPixel) && pixel <= std::max(m_startPixel, m_endPixel);
}

int tagLinearMap::Map(double value) const
{
    // An empty range would divide by zero; its values all land in the middle of the axis.
    if (range == 0)
        return middle;
    return start + sign * g_ClampPixel(std::floor(length * (value - min) / range));
}

// Gathers everything Map needs once, so that many points can be converted without asking the axis
// again. For a vertical axis from pixel 200 up to 0 with range 0 to 10, start is 200 and sign is
// -1, so 2.5 maps to 200 - 50 = 150. Inverting swaps the starting end and flips the sign.
tagLinearMap CChartAxis::GetLinearMap() const
{
    tagLinearMap map;
    map.length = GetPixelLength();
    map.min = m_min;
    map.range = m_max - m_min;
    map.middle = (m_startPixel + m_endPixel) / 2;
    const bool rising = m_horizontal != m_inverted;  // horizontal grows rightwards, vertical upwards
    map.start = m_inverted ? m_endPixel : m_startPixel;
    map.sign = rising ? 1 : -1;
    return map;
}

int CChartAxis::ValueToScreenLinear(double value) const
{
    return GetLinearMap().Map(value);
}

// The inverse of the linear mapping, up to the pixel rounding. Pixels beyond the ends extrapolate,
// giving values outside the range; an empty range or an axis without length gives the minimum.
double CChartAxis::ScreenToValue(int pixel) const
{
    const int length = GetPixelLength();
    if (m_min == m_max || length == 0)
        return m_min;
    int offset;
    if (m_horizontal)
        offset = m_inverted ? m_endPixel - pixel : pixel - m_startPixel;
    else
        offset = m_inverted ? pixel - m_endPixel : m_startPixel - pixel;
    return m_min + double(offset) / length * (m_max - m_min);
}

int CChartAxis::ValueToPixel(double value) const
{
    if (m_min == m_max)
        return (m_startPixel + m_endPixel) / 2;
    return m_discrete ? TickToScreen(value) : ValueToScreenLinear(value);
}

int CChartAxis::DivisionMiddle(double value, double width) const
{
    if (width == 0)
        return ValueToScreenLinear(value);
    // The tiny push away from zero keeps a quotient that falls just short of a whole number in its
    // own division: 0.3 / 0.1 computes slightly below 3 and would truncate to 2. With it, 0.3 at
    // width 0.1 gives division 3, whose middle is 0.35.
    return ValueToScreenLinear(width * std::trunc((value + std::copysign(1e-10, value)) / width) + width / 2);
}

// One step is a tenth of the current range: from 2 to 5 on 0 to 100 shifts by 30, to 30 to 130, or
// to -30 to 70 when backward.
void CChartAxis::ScrollBySteps(int from, int to, bool backward)
{
    const double shift = (m_max - m_min) / 10 * (to - from);
    if (backward)
        PushRangeAndSetMinMax(m_min - shift, m_max - shift);
    else
        PushRangeAndSetMinMax(m_min + shift, m_max + shift);
    if (m_chart)
        m_chart->RefitAutomaticAxes();
}

// Keeps the value grabbed at fromPixel under the pointer. With 0 to 100 over 200 pixels, dragging
// from offset 100 to 120 gives d = 50 - 60 = -10, so the range becomes -10 to 90 and offset 120
// now shows 50.
void CChartAxis::Pan(int fromPixel, int toPixel)
{
    const double d = ScreenToValue(fromPixel) - ScreenToValue(toPixel);
    PushRangeAndSetMinMax(m_min + d, m_max + d);
}

// Changes the current range without touching the saved one. Nothing happens when zooming is not
// allowed on this axis, which blocks Pan and ScrollBySteps as well, or when the range is empty. A
// range narrower than the minimum width is widened by moving its upper end.
void CChartAxis::PushRangeAndSetMinMax(double min, double max)
{
    if (!m_zoomAllowed || m_min == m_max)
        return;
    m_min = min;
    m_max = std::max(max, min + m_minZoomWidth);
}

void CChartAxis::UndoZoom()
{
    SetMinMax(m_savedMin, m_savedMax);
}

std::vector<double> CChartAxis::TickValues() const
{
    std::vector<double> ticks;
    if (m_min == m_max) {
        ticks.push_back(m_min);
        return ticks;
    }
    double v = GetFirstTickValue();
    ticks.push_back(v);
    double next = v;
    // Stops when the rule has no further tick, when the next value fails to advance (a step lost
    // in rounding would otherwise loop), or at the cap.
    while (ticks.size() < kMaxTicks && GetNextTickValue(v, next) && next > v) {
        ticks.push_back(next);
        v = next;
    }
    return ticks;
}

QSize CChartAxis::MaxLabelSize() const
{
    if (!m_tickLabels)
        return {0, 0};
    const QFontMetrics fm(m_tickFont);
    int width = 0;
    for (double v : TickValues())
        width = std::max(width, fm.horizontalAdvance(GetTickLabel(v)));
    return {width, fm.height()};
}

QSize CChartAxis::TitleSize(ChartLayout layout) const
{
    if (!m_title.IsVisible() || m_title.GetText().isEmpty())
        return {0, 0};
    const QFontMetrics fm(m_title.GetFont());
    const int w = fm.horizontalAdvance(m_title.GetText());
    const int h = fm.height();
    if (layout == ChartLayout::Path)
        return m_horizontal ? QSize(w + 4, h + 4) : QSize(w, h);
    // The sampling layout writes a vertical title rotated, so its text height becomes the width.
    // The 4 extra pixels are the 2-pixel inset on each side.
    return m_horizontal ? QSize(w + 4, h + 4) : QSize(h + 4, w + 4);
}

void CChartAxis::SetSizes(const tagChartRect& control, const tagChartRect& plot)
{
    m_axisRect = control;
    if (m_horizontal) {
        m_startPixel = plot.left;
        m_endPixel = plot.right;
        if (m_secondary)
            m_axisRect.bottom = plot.top;
        else
            m_axisRect.top = plot.bottom;
    } else {
        // Starting at the bottom makes values grow upwards when the axis is not inverted.
        m_startPixel = plot.bottom;
        m_endPixel = plot.top;
        if (m_secondary)
            m_axisRect.left = plot.right;
        else
            m_axisRect.right = plot.left;
    }
}

// Only ever moves the plot's edges inwards, measured from the control, so axes can claim in turn
// and the largest claim on an edge wins. With automatic margins off, the last margin is used
// again.
void CChartAxis::ClaimMargin(const tagChartRect& control, tagChartRect& plot, ChartLayout layout)
{
    if (!m_visible)
        return;
    const QSize label = MaxLabelSize();
    const QSize title = TitleSize(layout);
    if (m_horizontal) {
        if (m_autoMargin)
            m_lastMargin = label.height() + title.height() + 6;
        const bool fixedRight = layout == ChartLayout::Sampling && !m_secondary;
        // The last label is centred on the axis end, so half of it sticks out past the plot. The
        // sampling chart's bottom axis reserves a fixed 20 pixels instead, whatever the label
        // width.
        plot.right = std::min(plot.right, fixedRight ? control.right - 20 : control.right - label.width() / 2 - 3);
        if (m_secondary)
            plot.top = std::max(plot.top, control.top + m_lastMargin);
        else
            plot.bottom = std::min(plot.bottom, control.bottom - m_lastMargin);
    } else {
        if (m_autoMargin)
            m_lastMargin = title.width() + label.width() + (layout == ChartLayout::Sampling && !m_secondary ? 30 : 10);
        plot.top = std::max(plot.top, control.top + label.height() / 2 + 3);
        if (m_secondary)
            plot.right = std::min(plot.right, control.right - m_lastMargin);
        else
            plot.left = std::max(plot.left, control.left + m_lastMargin);
    }
}

// Computes geometry only and draws nothing; it relies on the strip and end pixels from SetSizes.
tagAxisDrawing CChartAxis::Layout(ChartLayout layout) const
{
    tagAxisDrawing d;
    const tagChartRect& r = m_axisRect;
    if (m_horizontal) {
        const int y = m_secondary ? r.bottom - 1 : r.top + 1;
        d.line = QLine(m_startPixel, y, m_endPixel, y);
    } else {
        const int x = m_secondary ? r.left + 1 : r.right - 1;
        d.line = QLine(x, m_startPixel, x, m_endPixel);
    }

    const QSize title = TitleSize(layout);
    if (!title.isEmpty()) {
        const int middle = (m_startPixel + m_endPixel) / 2;
        QPoint topLeft;
        if (m_horizontal)
            topLeft = QPoint(middle - title.width() / 2, m_secondary ? r.top : r.bottom - title.height());
        else
            topLeft = QPoint(m_secondary ? r.right - title.width() - 2 : r.left, middle - title.height() / 2);
        d.title = {QRect(topLeft, title), m_title.GetText()};
        d.titleVertical = !m_horizontal && layout == ChartLayout::Sampling;
        // The path chart's vertical title has no padding to write it into.
        d.titleInset = !m_horizontal && layout == ChartLayout::Path ? 0 : 2;
    }

    const QFontMetrics fm(m_tickFont);
    for (double v : TickValues()) {
        // The mark and grid line stand at t, the label at c. They can differ on a discrete axis,
        // where ValueToPixel goes through TickToScreen.
        const int t = ValueToScreen(v);
        const int c = ValueToPixel(v);
        if (m_tickMarks && IsPixelOnAxis(t)) {
            // Three pixels from the axis line away from the plot.
            if (m_horizontal)
                d.tickMarks.push_back(m_secondary ? QLine(t, r.bottom - 1, t, r.bottom - 3) : QLine(t, r.top + 1, t, r.top + 3));
            else
                d.tickMarks.push_back(m_secondary ? QLine(r.left + 1, t, r.left + 3, t) : QLine(r.right - 1, t, r.right - 3, t));
        }
        if (m_tickLabels && IsPixelOnAxis(c)) {
            const QString text = GetTickLabel(v);
            const int w = fm.horizontalAdvance(text);
            const int h = fm.height();
            QRect rect;
            if (m_horizontal) {
                rect = QRect(c - w / 2, m_secondary ? r.bottom - 5 - h : r.top + 5, w, h);
            } else {
                // Left-axis labels start just right of the title in the sampling layout, but are
                // right-aligned against the plot in the path layout.
                int left = r.left + title.width() + 4;
                if (m_secondary)
                    left = r.left + 6;
                else if (layout == ChartLayout::Path)
                    left = r.right - w - 4;
                rect = QRect(left, c - h / 2, w, h);
            }
            d.labels.push_back({rect, text});
        }
        // Added without the on-axis test applied to marks and labels, so positions here may lie
        // outside the plot.
        d.gridTicks.push_back(t);
    }
    d.gridVertical = m_horizontal;
    return d;
}

// Keeps a bare pointer to a series the chart owns, so RemoveSeries must run before the series is
// destroyed. Adding the same one twice has no effect.
void CChartAxis::AddSeries(CChartSerie* serie)
{
    if (std::find(m_series.begin(), m_series.end(), serie) == m_series.end())
        m_series.push_back(serie);
}

void CChartAxis::RemoveSeries(CChartSerie* serie)
{
    m_series.erase(std::remove(m_series.begin(), m_series.end(), serie), m_series.end());
}

// Takes the union of the series' extents: 2 to 5 and 4 to 9 give 2 to 9. Series that report no
// extent are skipped, and if none reports one the range stays as it is.
void CChartAxis::FitToSeries()
{
    if (m_autoMode == NoAutoRange)
        return;
    bool any = false;
    double lo = 0, hi = 0;
    for (const CChartSerie* serie : m_series) {
        double a = 0, b = 0;
        bool ok;
        if (m_autoMode == FitAllPoints)
            ok = m_horizontal ? serie->GetSerieXMinMax(a, b) : serie->GetSerieYMinMax(a, b);
        else
            ok = m_horizontal ? serie->GetVisibleXMinMax(a, b) : serie->GetVisibleYMinMax(a, b);
        if (!ok)
            continue;
        // The first extent is taken as it is, so the initial zeros never stretch the result.
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    }
    // An unchanged fit skips SetMinMax and with it a rebuild; a changed one also replaces the
    // range UndoZoom returns to.
    if (any && (lo != m_min || hi != m_max))
        SetMinMax(lo, hi);
}

}  // namespace chart
