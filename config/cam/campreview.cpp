#include "config/cam/campreview.h"
#include "platform/core/strings.h"
#include <QFontMetricsF>
#include <QLineF>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace {
const QColor kPreviewBack(240, 240, 240);
const QColor kPreviewGrid(128, 128, 128);
const QColor kPreviewTitle(0, 0, 255);
const QColor kPreviewExtreme(255, 0, 0);
constexpr double kHandleRadius = 4;
// The room kept between the frame's left edge and the widest value label.
constexpr double kLabelMargin = 3;

void CenteredText(QPainter& p, double cx, double baseline, const QString& text)
{
    const double w = QFontMetricsF(p.font()).horizontalAdvance(text);
    p.drawText(QPointF(cx - w / 2, baseline), text);
}

// Text centred vertically on y, its right end at x.
void RightText(QPainter& p, double x, double y, const QString& text)
{
    const QFontMetricsF fm(p.font());
    p.drawText(QPointF(x - fm.horizontalAdvance(text), y + (fm.ascent() - fm.descent()) / 2), text);
}

// A number of a label or tip; a value that rounds to zero is written without a sign.
QString CamNumberText(const char* format, double v)
{
    QString t = QString::asprintf(format, v);
    if (t.startsWith(QLatin1Char('-')) && t.toDouble() == 0)
        t.remove(0, 1);
    return t;
}

void DrawHandle(QPainter& p, double x, double y)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(kCamHandleColor);
    p.drawEllipse(QPointF(x, y), kHandleRadius, kHandleRadius);
}

// The part of the segment a-b of panel 1 that lies inside the position range.
bool ClipToPanel(const CCamPlotGeometry& g, const tagCamLine& a, const tagCamLine& b, QPointF& pa, QPointF& pb)
{
    const double ya = g.YOf(0, a.dSlavePos), yb = g.YOf(0, b.dSlavePos);
    const auto inside = [&](double y) { return y >= g.top[0] - 1 && y <= g.bottom[0] + 1; };
    pa = QPointF(g.XOf(a.dMasterPos), ya);
    pb = QPointF(g.XOf(b.dMasterPos), yb);
    const bool ina = inside(ya), inb = inside(yb);
    if (ina && inb)
        return true;
    if (!ina && !inb)
        return false;
    const double dm = b.dMasterPos - a.dMasterPos;
    if (dm == 0)
        return false;
    const double slope = (b.dSlavePos - a.dSlavePos) / dm;
    if (slope == 0)
        return false;
    const tagCamRange r = g.range[0];
    const bool rising = slope > 0;
    // The first inside: the line leaves through the limit it runs to; the second inside: it
    // comes in through the other one.
    const double limit = ina ? (rising ? r.dTop : r.dBottom) : (rising ? r.dBottom : r.dTop);
    const QPointF cross(g.XOf(a.dMasterPos + (limit - a.dSlavePos) / slope), limit == r.dTop ? g.top[0] : g.bottom[0]);
    (ina ? pb : pa) = cross;
    return true;
}
}  // namespace

CCamPlotGeometry g_PaintCamPreview(QImage& image, const tagCamPreviewInput& in)
{
    static const CamLines kNoPoints;
    const CamLines& pts = in.points ? *in.points : kNoPoints;
    CamLines samples;
    tagCamExtremes ext;
    g_CalcCamSamples(pts, in.dMasterLength, samples, ext);
    const std::array<tagCamRange, 3> ranges = {g_CamPositionRange(in.position, in.mode, samples), g_CamSpeedRange(ext),
                                               g_CamAccRange(ext)};
    const int W = image.width(), H = image.height();
    CCamPlotGeometry g = CCamPlotGeometry::Make(W, H, in.dMasterLength, ranges);

    image.fill(kPreviewBack);
    QPainter p(&image);
    QFont font(g_LoadString(63108));
    font.setPointSizeF(9);
    p.setFont(font);
    const QFontMetricsF fm(font);

    // The master labels under the bottom panel stay inside the frame: where the room the panels'
    // proportions leave under it is lower than the labels, the panels are placed in a height
    // that leaves it (the same proportions, so the three grids still line up).
    const double underBottom = 5 + std::ceil(fm.ascent() + fm.descent()) + 1;
    if (H - g.bottom[2] < underBottom && g.bottom[2] > 0) {
        const int placed = std::max(1, int(std::floor((H - underBottom) * H / g.bottom[2])));
        g = CCamPlotGeometry::Make(W, placed, in.dMasterLength, ranges);
        g.nHeight = H;
    }

    // The value labels stand right-aligned 5 pixels left of the panels. A tenth of the width holds
    // short labels; longer ones (a signed acceleration of two whole digits and six decimals) move
    // the panels' left edge right, so that they are never cut at the frame's edge; the right edge
    // stays.
    const char* const valueFormats[3] = {in.bDecimals ? "%.2f" : "%.0f", "%.2f", "%.6f"};
    std::array<std::array<QString, 11>, 3> valueLabels;
    double widestLabel = 0;
    for (size_t k = 0; k < 3; ++k)
        for (int i = 0; i <= 10; ++i) {
            const double v = g.range[k].dTop - (g.range[k].dTop - g.range[k].dBottom) * i / 10;
            valueLabels[k][size_t(i)] = CamNumberText(valueFormats[k], v);
            widestLabel = std::max(widestLabel, fm.horizontalAdvance(valueLabels[k][size_t(i)]));
        }
    const double labelsLeft = std::ceil(widestLabel) + 5 + kLabelMargin;
    if (g.dLeft < labelsLeft) {
        const double right = g.dLeft + g.dPlotWidth;
        g.dLeft = labelsLeft;
        g.dPlotWidth = std::max(1.0, right - labelsLeft);
    }

    // Panels and grid.
    for (int k = 0; k < 3; ++k) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(kPreviewBack);
        p.drawRect(QRectF(g.dLeft, g.top[size_t(k)], g.dPlotWidth, g.dPanelHeight));
        p.setPen(QPen(kPreviewGrid, 1, Qt::DashLine, Qt::FlatCap));
        for (int i = 1; i <= 9; ++i) {
            const double y = g.top[size_t(k)] + i * g.dPanelHeight / 10;
            const double x = g.dLeft + i * g.dPlotWidth / 10;
            p.drawLine(QPointF(g.dLeft, y), QPointF(g.dLeft + g.dPlotWidth, y));
            p.drawLine(QPointF(x, g.top[size_t(k)]), QPointF(x, g.bottom[size_t(k)]));
        }
    }

    // Titles and labels.
    const UINT titles[3] = {63466, 63467, 63468};
    const char* const masterFormat = in.bDecimals ? "%.2f" : "%.0f";
    double labelsWidth = 0;
    for (int i = 0; i <= 10; ++i)
        labelsWidth += fm.horizontalAdvance(QString::asprintf(masterFormat, i * in.dLabelSpan / 10));
    const bool everySecond = labelsWidth >= 0.75 * W;
    // The master labels of the upper panels share the gap with the title of the panel below;
    // when both do not fit, the three panels, whose grids line up, share the bottom panel's.
    const double labelsHeight = 5 + fm.ascent() + fm.descent();
    const double titleHeight = 4 + fm.ascent() + fm.descent();
    const bool labelEveryPanel = g.top[1] - g.bottom[0] >= labelsHeight + titleHeight;
    for (int k = 0; k < 3; ++k) {
        const size_t K = size_t(k);
        p.setPen(kPreviewTitle);
        CenteredText(p, W * 21.0 / 40, g.top[K] - 4 - fm.descent(), g_LoadString(titles[k]));
        p.setPen(Qt::black);
        for (int i = 0; i <= 10; ++i)
            RightText(p, g.dLeft - 5, g.top[K] + i * g.dPanelHeight / 10, valueLabels[K][size_t(i)]);
        if (k < 2 && !labelEveryPanel)
            continue;
        for (int i = 0; i <= 10; i += everySecond ? 2 : 1)
            CenteredText(p, g.dLeft + i * g.dPlotWidth / 10, g.bottom[K] + 5 + fm.ascent(),
                         CamNumberText(masterFormat, i * in.dLabelSpan / 10));
    }

    // Curves.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Square caps and one call for all segments: the raster engine then draws each wide segment
    // as a plain span run; round caps would make it stroke a path per segment, several times
    // slower for a table of thousands of samples.
    p.setPen(QPen(kCamCurveColor, 3, Qt::SolidLine, Qt::SquareCap));
    {
        QList<QLineF> lines;
        lines.reserve(qsizetype(3 * samples.size()));
        for (size_t i = 1; i < samples.size(); ++i) {
            const tagCamLine& a = samples[i - 1];
            const tagCamLine& b = samples[i];
            const double xa = g.XOf(a.dMasterPos), xb = g.XOf(b.dMasterPos);
            lines.append(QLineF(xa, g.YOf(1, a.dSpeedRatio), xb, g.YOf(1, b.dSpeedRatio)));
            lines.append(QLineF(xa, g.YOf(2, a.dAccRatio), xb, g.YOf(2, b.dAccRatio)));
            QPointF pa, pb;
            if (ClipToPanel(g, a, b, pa, pb))
                lines.append(QLineF(pa, pb));
        }
        p.drawLines(lines);
    }

    // Extremes.
    if (!samples.empty()) {
        p.setPen(kPreviewExtreme);
        const auto above = [&](int panel, const tagCamExtreme& e, const char* f) {
            CenteredText(p, g.XOf(e.dMasterPos), g.YOf(panel, e.dValue) - 5 - fm.descent(), CamNumberText(f, e.dValue));
        };
        const auto below = [&](int panel, const tagCamExtreme& e, const char* f) {
            CenteredText(p, g.XOf(e.dMasterPos), g.YOf(panel, e.dValue) + 5 + fm.ascent(), CamNumberText(f, e.dValue));
        };
        above(1, ext.maxSpeed, "%.2f");
        below(1, ext.minSpeed, "%.2f");
        above(2, ext.maxAcc, "%.6f");
        below(2, ext.minAcc, "%.6f");
    }

    // Handles; the dragged one follows the mouse within its limits.
    const int n = int(pts.size());
    for (int i = 0; i < n; ++i) {
        double x = g.XOf(pts[size_t(i)].dMasterPos);
        double y = g.YOf(0, pts[size_t(i)].dSlavePos);
        double ys = g.YOf(1, pts[size_t(i)].dSpeedRatio);
        if (in.drag.nPoint == i && !in.drag.bSpeed) {
            y = std::clamp(in.drag.dY, g.top[0], g.bottom[0]);
            if (i != n - 1 && i > 0) {
                const double lo = g.XOf(pts[size_t(i - 1)].dMasterPos) + 1;
                const double hi = g.XOf(pts[size_t(i + 1)].dMasterPos) - 1;
                x = std::clamp(in.drag.dX, lo, std::max(lo, hi));
            }
        } else if (in.drag.nPoint == i) {
            ys = std::clamp(in.drag.dY, g.top[1], g.bottom[1]);
        }
        if (y >= g.top[0] - 1 && y <= g.bottom[0] + 1)
            DrawHandle(p, x, y);
        DrawHandle(p, x, ys);
    }
    return g;
}

QString g_CamPreviewTip(const CCamPlotGeometry& g, const CamLines& pts, bool mm, double px, double py)
{
    const int panel = g.PanelAt(py, 4);
    if (panel < 0 || pts.size() < 2 || g.dMasterLength <= 0 || px < g.dLeft - 4 || px > g.dLeft + g.dPlotWidth + 4)
        return {};
    const char* const xFormat = mm ? "%.2f" : "%.0f";
    const char* const yFormats[3] = {mm ? "%.2f" : "%.0f", "%.2f", "%.6f"};
    const auto text = [&](double x, double y) {
        return QStringLiteral("X=%1\nY=%2").arg(CamNumberText(xFormat, x), CamNumberText(yFormats[panel], y));
    };
    const auto valueOf = [panel](const tagCamLine& l) {
        return panel == 0 ? l.dSlavePos : panel == 1 ? l.dSpeedRatio : l.dAccRatio;
    };
    // A handle of the position or speed panel: the point's own values.
    if (panel < 2)
        for (const tagCamLine& pt : pts)
            if (std::fabs(g.XOf(pt.dMasterPos) - px) <= kHandleRadius + 1 &&
                std::fabs(g.YOf(panel, valueOf(pt)) - py) <= kHandleRadius + 1)
                return text(pt.dMasterPos, valueOf(pt));
    // On the curve: within the pen's width of the value at the cursor's master position.
    const double x = std::clamp(g.MasterAt(px), 0.0, g.dMasterLength);
    const double v = valueOf(g_CamValueAt(pts, x));  // straight segments have no acceleration
    if (std::fabs(g.YOf(panel, v) - py) > 3)
        return {};
    return text(x, v);
}
