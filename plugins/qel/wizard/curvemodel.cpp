#include "plugins/qel/wizard/curvemodel.h"

#include <QColor>
#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace qel {

namespace {

// The plot's logical y of a value: (value − y offset) × y scale, before clamping to the plot.
double CurveY(double value, double offset, double scale)
{
    return (value - offset) * scale;
}

int ClampToPlot(double y)
{
    return int(std::clamp(y, 0.0, double(kCurvePlot)));
}

// An OLE date (days since 30 December 1899) as the local time it was taken from.
QDateTime FromOleDate(double days)
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch.addMSecs(std::llround(days * 86400000.0));
}

// Flushes a finished piece of a curve (a single point draws nothing).
void EndPiece(std::vector<QPolygon>& out, QPolygon& piece)
{
    if (piece.size() >= 2)
        out.push_back(piece);
    piece.clear();
}

// A piece mapped onto the surface with the points that move at least a device pixel from the
// last one kept: a smoothed segment has a point per logical unit, several to a pixel, and
// stroking those joins one by one would cost more than all the rest of a redraw.
QPolygonF ToDevicePixels(const QPolygon& piece, const QTransform& map, double dpr)
{
    QPolygonF out;
    out.reserve(piece.size());
    const double pixel = 1.0 / dpr;
    for (const QPoint& point : piece) {
        const QPointF d = map.map(QPointF(point));
        if (out.isEmpty() || std::abs(d.x() - out.last().x()) + std::abs(d.y() - out.last().y()) >= pixel)
            out << d;
    }
    if (!piece.isEmpty() && out.size() > 0 && out.last() != map.map(QPointF(piece.last())))
        out << map.map(QPointF(piece.last()));
    return out;
}

}  // namespace

bool CCurveModel::NewestInView() const
{
    return double(SampleCount()) <= m_xStep * 10 + m_xOffset;
}

void CCurveModel::FollowNewest()
{
    // The newest sample stands one division before the right edge, as after a regular scroll.
    if (!NewestInView())
        m_xOffset = double(SampleCount()) - 9 * m_xStep;
}

void CCurveModel::SetStation(const CVarnConfigData* r)
{
    // A view that showed the newest sample goes on showing it, however many samples came at once.
    const bool following = r == m_r && m_r && double(m_seen) <= m_xStep * 10 + m_xOffset;
    if (r != m_r)
        m_yFitted = false;
    m_r = r;
    // The newest sample has just reached the right edge: the view moves on by one division.
    if (m_xStep * 10 + m_xOffset == double(SampleCount()))
        m_xOffset += m_xStep;
    else if (following)
        FollowNewest();
    m_seen = SampleCount();
    if (!m_yFitted && !m_yChosen)
        FitValues();
}

void CCurveModel::FitValues()
{
    if (!m_r)
        return;
    const QVector<TESTDATA>& samples = m_r->samples;
    const int s0 = std::max(int(m_xOffset), 0);
    const int s1 = int(std::min<double>(samples.size(), m_xOffset + 10 * m_xStep + 1)) - 1;
    int low = 0, high = 0;
    bool any = false;
    for (int s = s0; s <= s1; ++s)
        for (int ch = 0; ch < Channels(); ++ch) {
            const int v = samples[s].pv[std::size_t(ch)];
            if (!TempShown(ch) || v == 0)  // 0: the module had no reading
                continue;
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
    if (!any)
        return;  // the first values decide
    m_yFitted = true;
    const auto inside = [&] { return low >= m_yOffset && high <= m_yOffset + 10 * m_yStep; };
    if (inside())
        return;
    // Whole divisions, a division of room below the lowest value and above the highest, at the
    // finest of the zoom steps that holds them all (from the opening 10 degrees a division).
    while (m_yStep < 800 && high - low > 8 * m_yStep)
        m_yStep *= 2;
    m_yScale = kCurveDiv / m_yStep;
    m_yOffset = (std::floor(low / m_yStep) - 1) * m_yStep;
    if (!inside())
        m_yOffset = std::floor(low / m_yStep) * m_yStep;
}

bool CCurveModel::ZoomInX()
{
    if (m_xStep <= 5)
        return false;
    // Zooming in narrows the view from the right: a view that showed the newest sample keeps it.
    const bool following = NewestInView();
    m_xScale *= 2;
    m_xStep /= 2;
    if (following)
        FollowNewest();
    return true;
}

bool CCurveModel::ZoomOutX()
{
    if (m_xScale <= 1)
        return false;
    m_xScale /= 2;
    m_xStep *= 2;
    return true;
}

bool CCurveModel::ZoomInY()
{
    if (m_yStep <= 6.25)
        return false;
    m_yChosen = true;
    m_yStep /= 2;
    m_yScale = kCurveDiv / m_yStep;
    return true;
}

bool CCurveModel::ZoomOutY()
{
    if (m_yStep >= 800)
        return false;
    m_yChosen = true;
    m_yStep *= 2;
    m_yScale = kCurveDiv / m_yStep;
    return true;
}

void CCurveModel::BeginDrag(QPointF logical)
{
    m_dragging = true;
    m_dragPoint = logical;
}

bool CCurveModel::DragTo(QPointF logical)
{
    if (!m_dragging)
        return false;
    // Whole divisions only; both directions are measured from the same drag point, so a
    // diagonal move shifts both ways at once.
    const int dx = int((logical.x() - m_dragPoint.x()) / kCurveDiv);
    const int dy = int((logical.y() - m_dragPoint.y()) / kCurveDiv);
    if (dx == 0 && dy == 0)
        return false;
    m_xOffset -= dx * m_xStep;
    m_yOffset -= dy * m_yStep;
    m_yChosen = m_yChosen || dy != 0;
    m_dragPoint = logical;
    return true;
}

void CCurveModel::ToggleTemp(int ch)
{
    if (ch >= 0 && ch < 8)
        m_tempShown[std::size_t(ch)] = !m_tempShown[std::size_t(ch)];
}

void CCurveModel::ToggleDuty(int ch)
{
    if (ch >= 0 && ch < 8)
        m_dutyShown[std::size_t(ch)] = !m_dutyShown[std::size_t(ch)];
}

std::vector<QPolygon> CCurveModel::TempCurve(int ch) const
{
    return Curve(ch, false);
}

std::vector<QPolygon> CCurveModel::DutyCurve(int ch) const
{
    return Curve(ch, true);
}

std::vector<QPolygon> CCurveModel::Curve(int ch, bool duty) const
{
    std::vector<QPolygon> out;
    if (!m_r || ch < 0 || ch >= Channels())
        return out;
    const QVector<TESTDATA>& samples = m_r->samples;
    const int n = int(samples.size());
    // The samples in view: from the left edge to the one on the right edge.
    const int s0 = std::max(int(m_xOffset), 0);
    const int s1 = int(std::min<double>(n, m_xOffset + 10 * m_xStep + 1)) - 1;
    if (s1 - s0 + 1 < 2)
        return out;
    const auto value = [&](int s) { return duty ? samples[s].mv[std::size_t(ch)] : samples[s].pv[std::size_t(ch)]; };
    const auto xOf = [&](int s) { return int((s - m_xOffset) * m_xScale); };

    // Slopes of the smoothed curve, from the unclamped values of the window: flat at both ends
    // and at every turning point, so the curve never overshoots a sample.
    const bool smooth = !duty && Smoothed();
    std::vector<float> slope;
    if (smooth) {
        const int count = s1 - s0 + 1;
        slope.assign(std::size_t(count), 0.0f);
        for (int k = 1; k + 1 < count; ++k) {
            const double before = CurveY(value(s0 + k - 1), m_yOffset, m_yScale);
            const double here = CurveY(value(s0 + k), m_yOffset, m_yScale);
            const double after = CurveY(value(s0 + k + 1), m_yOffset, m_yScale);
            const bool turning = (before >= here && here <= after) || (before <= here && here >= after);
            if (!turning)
                slope[std::size_t(k)] = float((after - before) / (2 * m_xStep));
        }
    }

    QPolygon piece;
    int x0 = xOf(s0);
    int y0 = ClampToPlot(CurveY(value(s0), m_yOffset, m_yScale));
    bool zero0 = value(s0) == 0;
    const int span = int(m_xScale);
    for (int s = s0 + 1; s <= s1; ++s) {
        const int x = xOf(s);
        if (x > kCurvePlot)
            break;
        const int v = value(s);
        const int y = ClampToPlot(CurveY(v, m_yOffset, m_yScale));
        const bool alongEdge = y0 == y && (y == kCurvePlot || y == 0);
        if (alongEdge || v == 0 || zero0) {
            EndPiece(out, piece);
        } else {
            if (piece.isEmpty())
                piece << QPoint(x0, y0);
            if (smooth) {
                const int b = int(slope[std::size_t(s - 1 - s0)]);
                const int e = int(slope[std::size_t(s - s0)]);
                const double m = 3.0 * y - 3.0 * y0 - 2.0 * b - e;
                for (int o = 1; o <= span; ++o) {
                    const double t = double(o) / m_xScale;
                    const double yt = y0 + b * t + m * t * t + (e - 2 * m - b) * t * t * t / 3;
                    piece << QPoint(x0 + o, int(yt));
                }
                piece.last() = QPoint(x, y);  // the segment ends exactly on the sample
            } else {
                piece << QPoint(x, y);
            }
        }
        x0 = x;
        y0 = y;
        zero0 = v == 0;
    }
    EndPiece(out, piece);
    return out;
}

QStringList CCurveModel::TimeLabels() const
{
    QStringList labels;
    QString last;
    const int n = SampleCount();
    for (int i = 1; i <= 9; ++i) {
        const int s = int(i * m_xStep + m_xOffset);
        QString text = QStringLiteral("--:--");
        if (s >= 0 && s < n) {
            const double days = m_r->samples[s].dTime - m_r->samples[0].dTime;
            const qint64 seconds = std::max<qint64>(0, std::llround(days * 86400.0));
            // Hours keep counting past a day: a long recording reads 27:10, not 03:10.
            text = QStringLiteral("%1:%2")
                       .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                       .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
        }
        labels << (text == last ? QString() : text);
        last = text;
    }
    return labels;
}

QStringList CCurveModel::ValueLabels() const
{
    QStringList labels;
    for (int i = 1; i <= 10; ++i)
        labels << QString::number((i * m_yStep + m_yOffset) / 10, 'g', 6);
    return labels;
}

QString CCurveModel::CursorValue(QPointF logical) const
{
    return QString::number((logical.y() / m_yScale + m_yOffset) / 10, 'f', 1);
}

QString CCurveModel::CursorTime(QPointF logical) const
{
    const double index = std::floor(logical.x() / m_xScale + m_xOffset);
    if (index < 0 || index >= SampleCount())
        return {};
    const TESTDATA& sample = m_r->samples[int(index)];
    if (sample.nInvalid != 0)
        return {};
    const QDateTime t = FromOleDate(sample.dTime);
    // Numbers only, so that the date reads the same in both languages.
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QColor g_CurveColor(int ch)
{
    static const QColor colors[8] = {QColor(0, 0, 255),   QColor(255, 0, 0),   QColor(255, 0, 255),   QColor(0, 255, 0),
                                     QColor(0, 255, 255), QColor(255, 128, 0), QColor(128, 128, 255), QColor(64, 128, 128)};
    return colors[std::clamp(ch, 0, 7)];
}

CCurveFrame::CCurveFrame(const QSizeF& size, const QFont& font, const QString& valueName)
{
    const QFontMetricsF fm(font);
    const double line = fm.height();
    // Left: the widest value label the zoom can produce and the value axis name; top: the unit;
    // bottom: the time labels and the time unit under them; right: half a time label.
    double left = fm.horizontalAdvance(QStringLiteral("-0000.25"));
    left = std::max(left, fm.horizontalAdvance(valueName));
    const QRectF area(QPointF(0, 0), size);
    m_plot = area.adjusted(left + 10, line * 1.5, -fm.horizontalAdvance(QStringLiteral("00:00")) / 2 - 8, -line * 2.4);
    if (m_plot.width() < 10 || m_plot.height() < 10)
        m_plot = QRectF(m_plot.topLeft(), QSizeF(std::max(10.0, m_plot.width()), std::max(10.0, m_plot.height())));
    const double sx = m_plot.width() / kCurvePlot;
    const double sy = m_plot.height() / kCurvePlot;
    m_toDevice = QTransform(sx, 0, 0, -sy, m_plot.left(), m_plot.bottom());
}

void g_PaintCurve(QImage& image, const CCurveModel& model, const CCurveTexts& texts, const QFont& font)
{
    image.fill(Qt::white);
    const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
    const CCurveFrame frame(size, font, texts.valueName);
    const QTransform map = frame.ToDevice();
    const QRectF plot = frame.Plot();
    QPainter p(&image);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const double line = fm.height();

    // Grid, then the axes over it.
    QPen grid(QColor(96, 96, 96), 0, Qt::DotLine);
    grid.setCosmetic(true);
    p.setPen(grid);
    for (int d = kCurveDiv; d <= kCurvePlot; d += kCurveDiv) {
        p.drawLine(map.map(QPointF(0, d)), map.map(QPointF(kCurvePlot, d)));
        p.drawLine(map.map(QPointF(d, 0)), map.map(QPointF(d, kCurvePlot)));
    }
    QPen axis(Qt::black, 2);
    axis.setCapStyle(Qt::FlatCap);
    p.setPen(axis);
    p.drawLine(map.map(QPointF(0, 0)), map.map(QPointF(0, kCurvePlot)));
    p.drawLine(map.map(QPointF(0, 0)), map.map(QPointF(kCurvePlot, 0)));

    // Labels.
    p.setPen(Qt::black);
    const double gap = 6;
    p.drawText(QRectF(plot.left(), 0, size.width() - plot.left(), plot.top() - 2), Qt::AlignLeft | Qt::AlignBottom, texts.unit);
    const QStringList values = model.ValueLabels();
    for (int i = 1; i <= 10; ++i) {
        const double y = map.map(QPointF(0, i * kCurveDiv)).y();
        p.drawText(QRectF(0, y - line / 2, plot.left() - gap, line), Qt::AlignRight | Qt::AlignVCenter, values[i - 1]);
    }
    const double low = map.map(QPointF(0, 150)).y();
    p.drawText(QRectF(0, low - line / 2, plot.left() - gap, line), Qt::AlignRight | Qt::AlignVCenter, texts.valueName);
    const QStringList times = model.TimeLabels();
    const double below = plot.bottom() + 3;
    p.drawText(QRectF(plot.left(), below, kCurveDiv * plot.width() / kCurvePlot, line), Qt::AlignLeft | Qt::AlignTop, texts.time);
    for (int i = 1; i <= 9; ++i) {
        const double x = map.map(QPointF(i * kCurveDiv, 0)).x();
        const double w = fm.horizontalAdvance(times[i - 1]) + 4;
        p.drawText(QRectF(x - w / 2, below, w, line), Qt::AlignHCenter | Qt::AlignTop, times[i - 1]);
    }
    p.drawText(QRectF(0, below + line, plot.right(), line), Qt::AlignRight | Qt::AlignTop, texts.timeUnit);

    // Curves, clipped to the plot (a smoothed curve may bend a little past an edge), antialiased.
    p.setClipRect(plot.adjusted(-1, -1, 1, 1));
    p.setRenderHint(QPainter::Antialiasing);
    const auto draw = [&](const std::vector<QPolygon>& pieces, const QPen& pen) {
        p.setPen(pen);
        std::vector<QLineF> lines;
        for (const QPolygon& piece : pieces) {
            const QPolygonF d = ToDevicePixels(piece, map, image.devicePixelRatio());
            if (pen.style() != Qt::SolidLine) {
                p.drawPolyline(d);  // one pattern along the whole piece
                continue;
            }
            // Solid curves as separate segments: the raster engine fills each as a simple span
            // run, where a polyline of a smoothed curve would be stroked as one large path.
            for (qsizetype i = 1; i < d.size(); ++i)
                lines.emplace_back(d[i - 1], d[i]);
        }
        p.drawLines(lines.data(), int(lines.size()));
    };
    for (int ch = 0; ch < model.Channels(); ++ch)
        if (model.TempShown(ch))
            draw(model.TempCurve(ch), QPen(g_CurveColor(ch), 2, Qt::SolidLine, Qt::SquareCap));
    for (int ch = 0; ch < model.Channels(); ++ch)
        if (model.DutyShown(ch))
            draw(model.DutyCurve(ch), QPen(g_CurveColor(ch), 2, Qt::DashDotDotLine, Qt::FlatCap, Qt::BevelJoin));
}

}  // namespace qel
