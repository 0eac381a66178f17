/*
 * Draws a cutting-cam preview with a tool tip that reads values back from the painted pixels,
 * paints two machine schematics, and builds the common body of the two cut parameter dialogs.
 * Edits and boxes are keyed by field id: Fill() moves the model's texts into them and Exchange()
 * moves them back. The preview holds no data of its own; each paint asks PreviewInput(), which
 * points into the model or at a flat reset line. A derived dialog has to create its model before
 * the preview is first painted, and has to call Build() before Fill() or Exchange(), because those
 * use the controls that Build() creates.
 */
#include "config/cam/camcutdlg.h"
#include "app/strovikapp.h"
#include "config/cam/camdlgs.h"
#include "config/cam/digitedit.h"
#include "extlib/gorlen/camsetting.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using dlgtext::T;

// ---- tool tip

QString g_CutPreviewTip(const CamLines& pts, const CCamPlotGeometry& g, const QColor& pixel, double px, double py, double xScale,
                        bool masterDecimals, const QString& current)
{
    // The colour decides what is under the mouse, and it must match exactly: a blended pixel at
    // the edge of a line counts as neither curve nor handle and gives the empty text.
    const bool onCurve = pixel.rgb() == kCamCurveColor.rgb();
    const bool onHandle = pixel.rgb() == kCamHandleColor.rgb();
    if (!onCurve && !onHandle)
        return QString();
    // These checks also protect the divisions by dPlotWidth below; the negated comparison turns
    // away a NaN width as well as zero.
    if (pts.size() < 2 || !(g.dPlotWidth > 0))
        return current;
    const double M = g.dMasterLength;
    // Pixels to master units: with dLeft 50, a plot 400 wide and a length of 360, px 150 gives
    // (150 - 50) * 360 / 400 = 90. Left of the plot the result is held at 0.
    const double x = std::max(0.0, (px - g.dLeft) * M / g.dPlotWidth);
    // Three pixels expressed in master units, 2.7 for a length of 360 on 400 pixels, so the catch
    // range of a handle looks the same at any cycle length.
    const double tol = 3 * M / g.dPlotWidth;
    const int panel = g.PanelAt(py, 4);
    if (panel < 0)
        return current;
    // Indexed by panel, so PanelAt() may answer at most 2 here. masterDecimals changes only the
    // decimals of Y in the first panel; X is printed whole in all three.
    const char* const fmt[3] = {masterDecimals ? "X=%.0f \r\nY=%.2f" : "X=%.0f \r\nY=%.0f", "X=%.0f \r\nY=%.2f",
                                "X=%.0f \r\nY=%.6f"};
    if (onCurve) {
        // Finds the first point strictly beyond x, whose segment starts at the point before it.
        // With points at 0, 90, 90 and 360 and x = 90 the search passes both points at 90 and
        // takes the segment 90 to 360.
        size_t i = 1;
        while (i < pts.size() && !(pts[i].dMasterPos > x))
            ++i;
        // At or behind the last point no segment is left, so the previous tip stays.
        if (i >= pts.size())
            return current;
        const tagCamLine& a = pts[i - 1];
        const tagCamLine& b = pts[i];
        tagCamLine at;
        // The type stored in a segment's end point describes the whole segment, so b decides and a
        // is only the start.
        const bool curve = b.byLineType == emCamCurve;
        if (curve)
            g_CalcCamPointAt(a, b, at, x);
        double v = 0;
        if (panel == 0) {
            // Linear between the two points: from (90, 0) to (270, 100), x = 135 gives 0 + 100 *
            // 45 / 180 = 25. The span test keeps a segment without length from dividing by zero.
            const double span = b.dMasterPos - a.dMasterPos;
            v = curve      ? at.dSlavePos
                : span > 0 ? a.dSlavePos + (b.dSlavePos - a.dSlavePos) * (x - a.dMasterPos) / span
                           : b.dSlavePos;
        } else if (panel == 1) {
            // A straight segment has one speed ratio along its length, read from its end point;
            // its acceleration in the last panel is therefore 0.
            v = curve ? at.dSpeedRatio : b.dSpeedRatio;
        } else {
            v = curve ? at.dAccRatio : 0;
        }
        return QString::asprintf(fmt[panel], x * xScale, v);
    }
    // The third panel has no key point value to report, so a handle-coloured pixel there leaves
    // the tip as it was.
    if (panel == 2)
        return current;
    // The first point in list order within the tolerance wins, not the nearest. The tip shows the
    // point's own position and not the mouse's, so it stays steady while the mouse moves across
    // the handle.
    for (const tagCamLine& p : pts)
        if (std::abs(p.dMasterPos - x) <= tol)
            return QString::asprintf(fmt[panel], p.dMasterPos * xScale, panel == 0 ? p.dSlavePos : p.dSpeedRatio);
    return current;
}

// ---- preview frame

CCutPreviewFrame::CCutPreviewFrame(Source source, double xScaleOverLength, bool masterDecimals, QWidget* parent)
    : QWidget(parent), m_source(std::move(source)), m_xScaleOverLength(xScaleOverLength), m_masterDecimals(masterDecimals)
{
    setMinimumSize(560, 420);
    // Without tracking, Qt sends move events only while a button is held, and the tip would not
    // follow a plain hover.
    setMouseTracking(true);
}

// Points, geometry and image are replaced together because TipAt() reads a pixel from the one and
// converts it with the others. m_points is borrowed from the source, so the list has to stay alive
// until the next Render().
QImage CCutPreviewFrame::Render()
{
    // One image pixel for each logical widget pixel: TipAt() uses the mouse position directly as
    // an index into this image, so a denser image would need a conversion there.
    QImage plot(size(), QImage::Format_RGB32);
    const tagCamPreviewInput in = m_source();
    m_points = in.points;
    m_geometry = g_PaintCamPreview(plot, in);
    m_last = plot;
    return plot;
}

// The source is asked again on each paint, so update() is enough to show a changed model.
void CCutPreviewFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, Render());
}

// Renders first when no image exists yet or the widget was resized since, as the old pixels would
// not match the mouse position. A change of the data alone does not trigger this; it shows after
// the next paint.
QString CCutPreviewFrame::TipAt(QPointF pos)
{
    if (m_last.isNull() || m_last.size() != size())
        Render();
    const QPoint px = pos.toPoint();
    if (!m_points || !m_last.rect().contains(px))
        return m_tip;
    // The factor takes master units to the wanted cycle: 360 over a length of 500 is 0.72, so
    // position 250 reads as 180 degrees. A setting of 0, or a geometry without length, leaves
    // positions unscaled.
    const double scale =
        m_xScaleOverLength > 0 && m_geometry.dMasterLength > 0 ? m_xScaleOverLength / m_geometry.dMasterLength : 1;
    // The old tip goes in as the fallback and comes back unchanged when the search finds nothing.
    m_tip = g_CutPreviewTip(*m_points, m_geometry, m_last.pixelColor(px), pos.x(), pos.y(), scale, m_masterDecimals, m_tip);
    return m_tip;
}

// The tip is shown again only when its text changed or Qt has hidden it meanwhile. The initial
// text is a single blank, which trimmed() turns into "nothing to show". The carriage returns of
// the format are dropped because the newline alone breaks the line in Qt.
void CCutPreviewFrame::mouseMoveEvent(QMouseEvent* e)
{
    const QString before = m_tip;
    const QString tip = TipAt(e->position());
    if (tip.trimmed().isEmpty())
        QToolTip::hideText();
    else if (tip != before || !QToolTip::isVisible())
        QToolTip::showText(e->globalPosition().toPoint(), QString(tip).remove(QLatin1Char('\r')), this);
}

// ---- schematic pictures

namespace {
void CutRoll(QPainter& p, QPointF c, double r)
{
    p.setBrush(QColor(200, 200, 210));
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::black);
    p.drawEllipse(c, r / 6, r / 6);
}

void CutBox(QPainter& p, const QRectF& r, const QString& text, const QColor& fill, bool small)
{
    p.setBrush(fill);
    p.drawRoundedRect(r, 4, 4);
    if (!small)
        p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
}

void CutArrow(QPainter& p, QPointF a, QPointF b)
{
    p.drawLine(a, b);
    // The line is taken from the tip backwards, since setLength() and setAngle() keep the first
    // point fixed; both strokes of the head therefore start at b, 25 degrees to either side of the
    // shaft.
    const QLineF l(b, a);
    QLineF h1 = l, h2 = l;
    h1.setLength(8);
    h2.setLength(8);
    h1.setAngle(l.angle() + 25);
    h2.setAngle(l.angle() - 25);
    p.drawLine(h1);
    p.drawLine(h2);
}

// The material, the two feed rolls and the encoder on the upper roll: the part both machines
// share. Returns the upper roll's centre.
QPointF CutFeedPart(QPainter& p, double w, double y, double r, bool small)
{
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(230, 200, 140));
    p.drawRect(QRectF(0, y - 6, w, 12));  // the material
    // The strip is 12 units thick around y, so centres one radius beyond its faces make both rolls
    // just touch it.
    const QPointF upper(0.14 * w, y - 6 - r), lower(0.14 * w, y + 6 + r);
    CutRoll(p, upper, r);
    CutRoll(p, lower, r);
    if (!small) {
        p.drawText(QRectF(0, y - 30, 0.12 * w, 24), Qt::AlignLeft | Qt::AlignVCenter, T("材料"));
        CutArrow(p, QPointF(0.01 * w, y + 18), QPointF(0.07 * w, y + 18));
        p.drawText(QRectF(upper.x() + r + 4, upper.y() - 10, 0.2 * w, 20), Qt::AlignLeft | Qt::AlignVCenter, T("送料轴"));
    }
    return upper;
}
// Starts a schematic: the picture's fixed page scaled into area (a small copy is drawn at its own
// size) on white. Returns the page size drawn on.
QSizeF BeginCutPage(QPainter& p, const QRectF& area, bool small, const QSizeF& fullPage)
{
    // The caller has to end with restore(), which undoes the shift, the scale and every pen and
    // brush set on the way.
    p.save();
    p.translate(area.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    // The labelled picture is laid out on a fixed page and scaled, so its texts keep their places.
    const QSizeF page = small ? area.size() : fullPage;
    // Width and height scale separately: an area of 700 x 400 on the 720 x 420 page gives about
    // 0.97 and 0.95. For a small copy the page is the area itself, so both factors are 1 and fixed
    // measures such as the strip's thickness stay in painter units.
    p.scale(area.width() / page.width(), area.height() / page.height());
    p.fillRect(QRectF(QPointF(0, 0), page), Qt::white);
    return page;
}

// The encoder on the feed roll, the controller and the servo, and the encoder's signal to the
// controller; leaves the dashed signal pen selected for the controller's own arrow.
void CutSignalBoxes(QPainter& p, const QPointF& roll, double r, const QRectF& encoder, const QRectF& controller,
                    const QRectF& servo, bool small)
{
    // Drawn with the pen CutFeedPart() selected, so that has to run first; the dashed pen is
    // chosen only after the boxes.
    p.drawLine(QPointF(roll.x(), roll.y() - r), QPointF(roll.x(), encoder.bottom()));
    CutBox(p, encoder, T("编码器"), QColor(255, 240, 200), small);
    CutBox(p, controller, T("控制器"), QColor(200, 225, 255), small);
    CutBox(p, servo, T("伺服电机"), QColor(220, 255, 220), small);
    p.setPen(QPen(QColor(0, 90, 200), 1.5, Qt::DashLine));
    CutArrow(p, QPointF(encoder.center().x(), encoder.top()), QPointF(controller.left(), controller.center().y()));
}
}  // namespace

// All places are fractions of the page, so the small copy keeps the arrangement with its labels
// left out. The order matters: the feed part gives the roll centre for the encoder, and the
// controller's arrow uses the dashed pen left by CutSignalBoxes().
void g_PaintFlyCutSchematic(QPainter& p, const QRectF& area, bool small)
{
    const QSizeF page = BeginCutPage(p, area, small, QSizeF(720, 420));
    const double w = page.width(), h = page.height();
    const double y = 0.72 * h, r = 0.09 * h;
    const QPointF roll = CutFeedPart(p, w, y, r, small);
    const QRectF encoder(roll.x() - 0.07 * w, 0.22 * h, 0.14 * w, 0.1 * h);
    const QRectF controller(0.38 * w, 0.06 * h, 0.22 * w, 0.14 * h);
    const QRectF servo(0.72 * w, 0.22 * h, 0.16 * w, 0.12 * h);
    CutSignalBoxes(p, roll, r, encoder, controller, servo, small);
    CutArrow(p, QPointF(controller.right(), controller.center().y()), QPointF(servo.center().x(), servo.top()));
    // The knife drum above the material, one knife reaching down.
    p.setPen(QPen(Qt::black, 1.5));
    // The centre lies exactly the knife's reach, 0.17 h, above the strip. With h = 420 the strip's
    // top is at 296.4 and the centre at 225, so the knife tip at 225 + 71.4 just meets the
    // material.
    const QPointF drum(servo.center().x(), y - 6 - 0.17 * h);
    p.drawLine(QPointF(servo.center().x(), servo.bottom()), drum);
    p.setBrush(QColor(180, 180, 190));
    p.drawEllipse(drum, 0.12 * h, 0.12 * h);
    QPainterPath knife;
    knife.moveTo(drum + QPointF(-0.02 * h, 0.1 * h));
    knife.lineTo(drum + QPointF(0.02 * h, 0.1 * h));
    knife.lineTo(drum + QPointF(0, 0.17 * h));
    knife.closeSubpath();
    p.setBrush(QColor(90, 90, 100));
    p.drawPath(knife);
    if (!small) {
        p.setBrush(Qt::NoBrush);
        p.drawText(QRectF(drum.x() + 0.13 * h, drum.y() - 10, 0.2 * w, 20), Qt::AlignLeft | Qt::AlignVCenter, T("切刀轴"));
        // The caption takes the page's width, wrapped when a language needs more.
        p.drawText(QRectF(0.02 * w, 0.86 * h, 0.96 * w, 0.13 * h), Qt::AlignCenter | Qt::TextWordWrap,
                   T("主轴编码器反馈给控制器，控制器驱动切刀轴伺服"));
    }
    p.restore();
}

void g_PaintChaseCutSchematic(QPainter& p, const QRectF& area, bool small)
{
    const QSizeF page = BeginCutPage(p, area, small, QSizeF(720, 560));
    const double w = page.width(), h = page.height();
    // Upper half: the machine.
    const double y = 0.42 * h, r = 0.06 * h;
    // The machine takes the upper part and the two position lines the lower, all on one page, so a
    // change of the page height moves both.
    const QPointF roll = CutFeedPart(p, w, y, r, small);
    const QRectF encoder(roll.x() - 0.07 * w, 0.1 * h, 0.14 * w, 0.08 * h);
    const QRectF controller(0.36 * w, 0.02 * h, 0.2 * w, 0.1 * h);
    const QRectF servo(0.74 * w, 0.04 * h, 0.16 * w, 0.1 * h);
    CutSignalBoxes(p, roll, r, encoder, controller, servo, small);
    CutArrow(p, QPointF(controller.right(), controller.center().y()), QPointF(servo.left(), servo.center().y()));
    p.setPen(QPen(Qt::black, 1.5));
    // The rail and the carriage with its saw above the material.
    const double rail = 0.24 * h;
    p.drawLine(QPointF(0.35 * w, rail), QPointF(0.95 * w, rail));
    p.drawLine(QPointF(servo.center().x(), servo.bottom()), QPointF(servo.center().x(), rail));
    const QRectF carriage(0.5 * w, rail, 0.12 * w, 0.08 * h);
    p.setBrush(QColor(180, 180, 190));
    p.drawRect(carriage);
    p.setBrush(QColor(90, 90, 100));
    // The saw fills the gap between carriage and strip: with h = 560 the carriage ends at 179.2
    // and the strip's top is at 229.2, which leaves a bar 50 high.
    p.drawRect(QRectF(carriage.center().x() - 3, carriage.bottom(), 6, y - 6 - carriage.bottom()));
    CutArrow(p, QPointF(carriage.center().x(), rail - 8), QPointF(carriage.left() - 0.06 * w, rail - 8));
    CutArrow(p, QPointF(carriage.center().x(), rail - 8), QPointF(carriage.right() + 0.06 * w, rail - 8));
    if (!small)
        p.drawText(QRectF(carriage.right() + 4, rail + 2, 0.2 * w, 20), Qt::AlignLeft | Qt::AlignVCenter, T("刀架"));
    // Lower half: the positions. Carriage line: zero, B, synchronous zone D.
    const double cy = 0.64 * h, my = 0.86 * h;
    const double x0 = 0.1 * w, xb = 0.3 * w, xd = 0.62 * w;
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(QPointF(0.05 * w, cy), QPointF(0.95 * w, cy));
    p.fillRect(QRectF(xb, cy - 8, xd - xb, 16), QColor(255, 220, 120));
    for (double x : {x0, xb, xd})
        p.drawLine(QPointF(x, cy - 10), QPointF(x, cy + 10));
    // Material line: two cut points L apart, A after the first.
    p.drawLine(QPointF(0.05 * w, my), QPointF(0.95 * w, my));
    const double c1 = 0.08 * w, c2 = 0.88 * w, xa = 0.22 * w;
    for (double x : {c1, c2, xa})
        p.drawLine(QPointF(x, my - 10), QPointF(x, my + 10));
    if (!small) {
        const auto label = [&](double a, double b, double yy, const QString& t) {
            p.drawText(QRectF(a, yy - 24, b - a, 18), Qt::AlignCenter, t);
            p.drawLine(QPointF(a, yy - 6), QPointF(b, yy - 6));
        };
        label(x0, xb, cy, QStringLiteral("B"));
        label(xb, xd, cy, QStringLiteral("D ") + T("同步区"));
        p.drawText(QRectF(x0 - 40, cy + 10, 80, 18), Qt::AlignCenter, T("零点"));
        p.drawText(QRectF(xb - 60, cy + 10, 120, 18), Qt::AlignCenter, T("从轴同步开始"));
        p.drawText(QRectF(xd - 60, cy + 10, 120, 18), Qt::AlignCenter, T("从轴同步结束"));
        label(c1, xa, my, QStringLiteral("A"));
        label(xa, c2, my, QStringLiteral("L - A + B"));
        p.drawText(QRectF(c1 - 30, my + 10, 60, 18), Qt::AlignCenter, T("切点"));
        p.drawText(QRectF(c2 - 30, my + 10, 60, 18), Qt::AlignCenter, T("切点"));
        p.drawText(QRectF(xa - 60, my + 10, 120, 18), Qt::AlignCenter, T("主轴同步开始"));
        p.drawText(QRectF(c1, my + 26, c2 - c1, 18), Qt::AlignCenter, QStringLiteral("L = ") + T("剪切长度"));
    }
    p.restore();
}

// The image begins uninitialised; the white fill of BeginCutPage() covers it because the area
// passed is the whole image.
QImage g_CutSchematicImage(bool chasing, QSize size, bool small, qreal dpr)
{
    // Drawn at the screen's pixel density: the picture is laid out in logical pixels.
    QImage img(size * dpr, QImage::Format_RGB32);
    QPainter p(&img);
    QFont f(g_LoadString(63108));
    f.setPointSizeF(9);
    p.setFont(f);
    if (chasing)
        g_PaintChaseCutSchematic(p, QRectF(QPointF(0, 0), QSizeF(size) * dpr), small);
    else
        g_PaintFlyCutSchematic(p, QRectF(QPointF(0, 0), QSizeF(size) * dpr), small);
    p.end();
    // Set only after painting. Until then one painter unit is one device pixel, which is why the
    // area is size * dpr; set earlier, the ratio would be applied twice. A 240 x 120 picture at
    // 1.5 holds 360 x 180 pixels and still shows as 240 x 120.
    img.setDevicePixelRatio(dpr);
    return img;
}

CCutDemoDlg::CCutDemoDlg(bool chasing, QWidget* parent) : QDialog(parent), m_chasing(chasing)
{
    setWindowTitle(chasing ? T("追剪示意图") : T("飞剪示意图"));
    resize(chasing ? QSize(720, 560) : QSize(720, 420));
}

void CCutDemoDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont f(g_LoadString(63108));
    f.setPointSizeF(9);
    p.setFont(f);
    // The page is stretched to the window less a margin of 10 on each side, so resizing the window
    // rescales the picture, its texts included.
    const QRectF area = QRectF(rect()).adjusted(10, 10, -10, -10);
    if (m_chasing)
        g_PaintChaseCutSchematic(p, area, false);
    else
        g_PaintFlyCutSchematic(p, area, false);
}

// ---- the parameter dialogs' common part

namespace {
// The small copy of the schematic; a click opens the large one.
class CCutPictureLabel : public QLabel {
public:
    CCutPictureLabel(bool chasing, QWidget* parent) : QLabel(parent), m_chasing(chasing)
    {
        // The pixel ratio is read once, here; the copy is not drawn again when the label later
        // moves to a screen of another density.
        setPixmap(QPixmap::fromImage(g_CutSchematicImage(chasing, QSize(240, 120), true, devicePixelRatioF())));
        setCursor(Qt::PointingHandCursor);
        setToolTip(chasing ? T("追剪示意图") : T("飞剪示意图"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        CCutDemoDlg dlg(m_chasing, window());
        g_RunModal(dlg);
    }

private:
    bool m_chasing;
};
}  // namespace

// ParamModel() is pure virtual at this level, so nothing here may call it; Build() is left to the
// derived constructor. The record is kept as a plain pointer and has to outlive the dialog.
CCutParamDlg::CCutParamDlg(CCamSetting* record, bool chasing, bool editable, QWidget* parent)
    : QDialog(parent), m_record(record), m_chasing(chasing), m_editable(editable)
{
    setWindowTitle(chasing ? T("追剪") : T("飞剪"));
    // A flat line over 0 to 360, which the preview shows while the model has no cycle.
    m_reset = {{0, 0, 0, 0, emCamLine}, {360, 0, 0, 0, emCamLine}};
}

// Needs m_left, so Build() creates that first. Both kinds listen to textEdited, which Qt sends for
// typing but not for setText(), so filling the dialog does not mark it modified. Registering a
// field id twice would replace the earlier edit in the map.
QLineEdit* CCutParamDlg::AddEdit(int field, bool decimal)
{
    QLineEdit* e = nullptr;
    if (!decimal) {
        e = new QLineEdit(m_left);
        // Accepts digits only, without sign or point; an empty edit passes too, and no upper limit
        // is checked here.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        connect(e, &QLineEdit::textEdited, this, [this] { m_modified = true; });
    } else {
        // Two decimals: leaving a number rewrites it; what the user typed counts as a change.
        auto* digits = new CDigitEdit(m_left);
        digits->SetDecimals(2);
        connect(digits, &QLineEdit::textEdited, this, [this] { m_modified = true; });
        e = digits;
    }
    e->setMaximumWidth(120);
    e->setReadOnly(!m_editable);
    m_edits[field] = e;
    return e;
}

void CCutParamDlg::Build(const std::vector<std::pair<QString, std::vector<std::pair<int, QString>>>>& groups)
{
    auto* top = new QHBoxLayout(this);
    m_left = new QWidget(this);
    auto* left = new QVBoxLayout(m_left);
    left->setContentsMargins(0, 0, 0, 0);
    left->addLayout(g_CamKindRow(m_left, m_chasing ? 2 : 1));
    left->addWidget(new CCutPictureLabel(m_chasing, m_left));

    // Orders.
    auto* orders = new QGroupBox(T("订单管理"), m_left);
    auto* og = new QGridLayout(orders);
    og->addWidget(new QLabel(T("订单选择方式："), orders), 0, 0);
    m_orderMode = new QComboBox(orders);
    m_orderMode->addItems({T("不切换"), T("切换")});
    m_orderMode->setEnabled(m_editable);
    // activated comes only from a choice by the user, so setCurrentIndex() in Fill() leaves the
    // modified flag alone.
    connect(m_orderMode, &QComboBox::activated, this, [this] { m_modified = true; });
    og->addWidget(m_orderMode, 0, 1);
    for (int i = 0; i < 4; ++i) {
        og->addWidget(new QLabel(g_FormatText(T("订单%d剪切长度："), {QString::number(i + 1)}), orders), i + 1, 0);
        og->addWidget(AddEdit(CCutParamModel::OrderLengthField(i), true), i + 1, 1);
        og->addWidget(new QLabel(g_FormatText(T("订单%d剪切次数："), {QString::number(i + 1)}), orders), i + 1, 2);
        og->addWidget(AddEdit(CCutParamModel::OrderCountField(i), false), i + 1, 3);
    }
    left->addWidget(orders);

    // The machine groups: two fields a row.
    for (const auto& [title, fields] : groups) {
        auto* box = new QGroupBox(title, m_left);
        auto* g = new QGridLayout(box);
        int n = 0;
        for (const auto& [field, label] : fields) {
            // Label and control take two columns each: the fourth field (n = 3) goes to row 1, its
            // label in column 2 and its control in column 3.
            const int row = n / 2, col = (n % 2) * 2;
            g->addWidget(new QLabel(label, box), row, col);
            // The cut type is a choice and not a text, so it stays out of m_edits and Edit()
            // answers null for it. Without this field in the groups m_cutType stays null, which
            // Exchange() and Fill() test for.
            if (field == kFlyCutType) {
                m_cutType = new QComboBox(box);
                m_cutType->addItems({T("中间剪切"), T("剪切前固定长度"), T("剪切后固定长度")});
                g->addWidget(m_cutType, row, col + 1);
            } else {
                // Counts and pulses take whole numbers; every other field of the groups gets the
                // two-decimal edit.
                const bool integer = field == kFlyKnifeCount || field == kFlyKnifePulses || field == kCutFeedPulses ||
                                     field == kChaseCarriagePulses;
                g->addWidget(AddEdit(field, !integer), row, col + 1);
            }
            ++n;
        }
        left->addWidget(box);
    }

    auto* prev = new QGroupBox(T("CAM预览"), m_left);
    auto* pl = new QHBoxLayout(prev);
    for (int i = 0; i < 4; ++i) {
        // Radio buttons with the same parent exclude one another in Qt, so with the first one
        // checked below there is one selected order for Exchange() to find.
        m_orders[size_t(i)] = new QRadioButton(g_FormatText(T("订单%d"), {QString::number(i + 1)}), prev);
        pl->addWidget(m_orders[size_t(i)]);
    }
    m_orders[0]->setChecked(true);
    auto* previewBtn = new QPushButton(T("预览"), prev);
    pl->addStretch();
    pl->addWidget(previewBtn);
    left->addWidget(prev);

    auto* buttons = new QHBoxLayout;
    auto* switches = new QPushButton(T("配置顶杆"), m_left);
    auto* ok = new QPushButton(T("确定"), m_left);
    auto* cancel = new QPushButton(T("取消"), m_left);
    buttons->addWidget(switches);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    left->addLayout(buttons);
    left->addStretch();
    ok->setDefault(true);
    // A read-only dialog still offers the preview and the switch editor; only confirming is
    // blocked.
    ok->setEnabled(m_editable);
    top->addWidget(m_left, 0);

    // The lambda runs at each paint of the frame, long after Build(), so it reads the model as it
    // is then. The 360 makes the tip show the master position in degrees of the cycle.
    m_preview = new CCutPreviewFrame([this] { return PreviewInput(); }, 360, false, this);
    top->addWidget(m_preview, 1);

    // OnPreview() is not part of the base class, so the button looks for the actual dialog type; a
    // further derived dialog needs its own branch here, or the button does nothing.
    connect(previewBtn, &QPushButton::clicked, this, [this] {
        if (auto* fly = qobject_cast<CCamFlyCutNewDlg*>(this))
            fly->OnPreview();
        else if (auto* chase = qobject_cast<CCamFollowCutNewDlg*>(this))
            chase->OnPreview();
    });
    connect(switches, &QPushButton::clicked, this, &CCutParamDlg::OnSwitches);
    // accept() and reject() are virtual, so these connections reach the overrides although they
    // name QDialog's functions.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The result points at the cycle's points or at m_reset without copying them. The slave range is
// symmetric about zero: a highest position of 150 gives -150 to 150, and without a cycle both ends
// are 0.
tagCamPreviewInput CCutParamDlg::PreviewInput()
{
    const CCutParamModel& m = ParamModel();
    tagCamPreviewInput in;
    const bool has = m.HasCycle();
    in.points = has ? &m.Cycle().points : &m_reset;
    in.dMasterLength = has ? m.Cycle().dMasterLength : 360;
    const double top = has ? m.Cycle().dSlaveHigh : 0;
    in.position = {-top, top};
    in.mode = CamRangeMode::Symmetric;
    in.dLabelSpan = 360;
    in.bDecimals = false;
    return in;
}

// Has to run before the model calculates or checks anything, or it would work on the texts of the
// last exchange. The map hands the fields over in ascending id, not in the order of the layout.
void CCutParamDlg::Exchange()
{
    CCutParamModel& m = ParamModel();
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        m.SetText(it.key(), it.value()->text());
    m.SetText(kCutOrderMode, QString::number(m_orderMode->currentIndex()));
    if (m_cutType)
        m.SetText(kFlyCutType, QString::number(m_cutType->currentIndex()));
    for (int i = 0; i < 4; ++i)
        if (m_orders[size_t(i)]->isChecked())
            m.SetPreviewOrder(i);
}

// Sets no modified flag, as the signals listened to come only from user input. The selected
// preview order is not touched.
void CCutParamDlg::Fill()
{
    const CCutParamModel& m = ParamModel();
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        it.value()->setText(m.Text(it.key()));
    m_orderMode->setCurrentIndex(m.Text(kCutOrderMode).toInt());
    // Text that is no number reads as 0, and a value outside the three entries is held at the
    // nearest one, so 7 selects the last.
    if (m_cutType)
        m_cutType->setCurrentIndex(std::clamp(m.Text(kFlyCutType).toInt(), 0, 2));
}

// Both parts are optional: an empty text shows no box, and a focus id without an edit moves
// nothing. The focus is set after the box has closed, and the selection lets the next typing
// replace the rejected value.
void CCutParamDlg::ShowMessage(const tagCutMessage& m)
{
    if (!m.text.isEmpty())
        AfxMessageBox(m.text);
    if (QLineEdit* e = m_edits.value(m.focus)) {
        e->setFocus();
        e->selectAll();
    }
}

void CCutParamDlg::OnSwitches()
{
    // The switch editor writes the record's switch table on its own OK.
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* dc = app ? app->GetDataManageCenter() : nullptr;
    // Without an application or a data centre the capability counts as absent, and the editor
    // opens in its non-dynamic form.
    const bool dynamic = dc && dc->GetCapability(QStringLiteral("CamModelSuppert")) == 2;
    CCamEjectorDlg dlg(&m_record->m_CamSwitch, CCamSwitchModel::UnitMode::Cut, QStringLiteral("360"), dynamic, g_CamElemRanges(),
                       m_editable, this);
    g_RunModal(dlg);
}

// Esc and the window's close button arrive here too, since QDialog sends both through reject().
// The changes count only in an editable dialog; when the question is answered against leaving, the
// dialog simply stays open.
void CCutParamDlg::reject()
{
    if (g_CamCancelKeepsNothing(*this, m_modified && m_editable, MB_ICONQUESTION))
        QDialog::reject();
}
