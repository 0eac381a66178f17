/*
 * Puts the monitoring curve on screen and turns mouse and button input into changes of one curve
 * model. The page, the plot and the legend share that model: the buttons, the drag and the channel
 * menu alter it, and a repaint then draws its new state. Pointer positions are first converted to
 * the plot's logical units, which the drag and the read-out both expect. A zoom or drag repaints
 * only when the model reports that the view moved, while a new station or a toggled curve always
 * repaints.
 */
#include "plugins/qel/wizard/curvepage.h"

#include "plugins/qel/core/qelstrings.h"
#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qel {

// The plot: the model paints it into an image at the widget's pixel size; the mouse reads out,
// drags and opens the channel menu.
class CCurveSurface : public QWidget {
public:
    explicit CCurveSurface(CCurvePage& page) : QWidget(&page), m_page(page)
    {
        setObjectName(QStringLiteral("curveSurface"));
        // Without tracking, move events would arrive only while a button is held, and the read-out
        // could not follow a hovering pointer.
        setMouseTracking(true);
        setCursor(Qt::CrossCursor);
        // Qt may skip erasing the background because the painted image covers the widget.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(320, 200);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    // The frame is rebuilt from the size, font and value name that the painter also uses, so a
    // pointer position maps to the point drawn under it. Changing one of these inputs here alone
    // would shift the read-out and the drag against the picture.
    QPointF Logical(QPointF device) const { return CCurveFrame(size(), font(), CCurvePage::Texts().valueName).ToLogical(device); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const qreal dpr = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * dpr).toSize();
        // The image is kept between paints and reallocated only when the pixel size changes; a 400
        // × 300 widget at a ratio of 1.5 needs 600 × 450 pixels.
        if (m_image.size() != pixels)
            m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Must precede the painting, which divides the pixel size by this ratio to lay out in
        // widget units.
        m_image.setDevicePixelRatio(dpr);
        g_PaintCurve(m_image, m_page.m_model, CCurvePage::Texts(), font());
        QPainter(this).drawImage(0, 0, m_image);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_page.m_model.BeginDrag(Logical(e->position()));
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const QPointF logical = Logical(e->position());
        m_page.ReadOut(logical);
        // A move event carries the held buttons in buttons(), not in button(). DragTo stays false
        // until the pointer has gone a whole division (320 logical units), so smaller moves cost
        // no repaint.
        if ((e->buttons() & Qt::LeftButton) && m_page.m_model.DragTo(logical))
            update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_page.m_model.EndDrag();
    }
    void contextMenuEvent(QContextMenuEvent* e) override { m_page.ShowChannelMenu(e->globalPos()); }

private:
    CCurvePage& m_page;
    QImage m_image;
};

namespace {

// The colour legend above the plot: a stroke of each channel's pen and its name.
class CCurveLegend : public QWidget {
public:
    CCurveLegend(const CCurveModel& model, QWidget* parent) : QWidget(parent), m_model(model)
    {
        setObjectName(QStringLiteral("curveLegend"));
        setFixedHeight(fontMetrics().height() + 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int stroke = fontMetrics().horizontalAdvance(QStringLiteral("CH8")) + 4;
        // One entry is stroke, gap of 4, text of stroke + 8 and 4 to spare: with a stroke of 30
        // the step is 76, so CH1 starts at 4 and CH2 at 80.
        const int step = stroke * 2 + 16;
        const int y = height() / 2;
        for (int ch = 0; ch < m_model.Channels(); ++ch) {
            const int x = 4 + ch * step;
            QPen pen(g_CurveColor(ch), 2);
            p.setPen(pen);
            p.drawLine(x, y, x + stroke, y);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(QRect(x + stroke + 4, 0, stroke + 8, height()), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("CH%1").arg(ch + 1));
        }
    }

private:
    const CCurveModel& m_model;
};

}  // namespace

CCurvePage::CCurvePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CMonitorCurvePage"));
    auto* buttons = new QHBoxLayout;
    // Texts, object names and the indexes used in the connections below share one order, so they
    // must be changed together.
    const UINT texts[5] = {57785, 57786, 57787, 57788, 57789};
    const char* names[5] = {"zoomInX", "zoomOutX", "zoomInY", "zoomOutY", "channelSelect"};
    for (int i = 0; i < 5; ++i) {
        m_buttons[i] = new QPushButton(g_QelString(texts[i]), this);
        m_buttons[i]->setObjectName(QString::fromLatin1(names[i]));
        m_buttons[i]->setAutoDefault(false);
        buttons->addWidget(m_buttons[i]);
    }
    buttons->addStretch();
    // Connects a button to one of the model's zoom steps; at a zoom limit the step returns false
    // and nothing is redrawn.
    const auto zoom = [this](int button, bool (CCurveModel::*step)()) {
        connect(m_buttons[button], &QPushButton::clicked, this, [this, step] {
            if ((m_model.*step)())
                Redraw();
        });
    };
    zoom(0, &CCurveModel::ZoomInX);
    zoom(1, &CCurveModel::ZoomOutX);
    zoom(2, &CCurveModel::ZoomInY);
    zoom(3, &CCurveModel::ZoomOutY);
    connect(m_buttons[4], &QPushButton::clicked, this, [this] { ShowChannelMenu(QCursor::pos() + QPoint(0, 10)); });

    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("valueReadOut"));
    m_time = new QLineEdit(this);
    m_time->setObjectName(QStringLiteral("timeReadOut"));
    for (QLineEdit* e : {m_value, m_time}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    m_value->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("-00000.0")) + 16);
    m_time->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) + 16);
    auto* readOut = new QHBoxLayout;
    readOut->addWidget(new QLabel(g_QelString(57790), this));
    readOut->addWidget(m_value);
    readOut->addWidget(new QLabel(g_QelString(57791), this));
    readOut->addSpacing(16);
    readOut->addWidget(new QLabel(g_QelString(57792), this));
    readOut->addWidget(m_time);
    readOut->addStretch();

    m_legend = new CCurveLegend(m_model, this);
    m_surface = new CCurveSurface(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(readOut);
    layout->addWidget(m_legend);
    layout->addWidget(m_surface, 1);
}

QWidget* CCurvePage::Surface() const
{
    return m_surface;
}

CCurveTexts CCurvePage::Texts()
{
    // Filled by position: unit, time, time unit, value name, as CCurveTexts declares them.
    return {g_QelString(57779), g_QelString(57780), g_QelString(57781), g_QelString(57782)};
}

void CCurvePage::SetStation(const CVarnConfigData* r)
{
    // The model keeps the pointer without owning it, so the record must outlive its display; null
    // empties the plot.
    m_model.SetStation(r);
    Redraw();
}

void CCurvePage::Redraw()
{
    m_surface->update();
    // The legend is repainted too, since another station may have 4 channels instead of 8.
    m_legend->update();
}

void CCurvePage::ReadOut(QPointF logical)
{
    m_value->setText(m_model.CursorValue(logical));
    // The text is empty where no valid sample lies under the pointer, which clears the field.
    m_time->setText(m_model.CursorTime(logical));
}

// Built anew for each opening, so the check marks and the number of submenus match the model at
// that moment.
QMenu* CCurvePage::MakeChannelMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("channelMenu"));
    for (int ch = 0; ch < m_model.Channels(); ++ch) {
        QMenu* sub = menu->addMenu(g_QelString(57793).arg(ch + 1));
        QAction* temp = sub->addAction(g_QelString(57794));
        temp->setObjectName(QStringLiteral("cmd%1").arg(ID_CURVE_TEMP1 + UINT(ch)));
        temp->setCheckable(true);
        temp->setChecked(m_model.TempShown(ch));
        // The channel is captured by value because the loop variable is gone when the action
        // fires. Only triggered is connected, so the setChecked call above does not flip the flag.
        connect(temp, &QAction::triggered, this, [this, ch] {
            m_model.ToggleTemp(ch);
            Redraw();
        });
        QAction* duty = sub->addAction(g_QelString(57795));
        duty->setObjectName(QStringLiteral("cmd%1").arg(ID_CURVE_DUTY1 + UINT(ch)));
        duty->setCheckable(true);
        duty->setChecked(m_model.DutyShown(ch));
        connect(duty, &QAction::triggered, this, [this, ch] {
            m_model.ToggleDuty(ch);
            Redraw();
        });
    }
    return menu;
}

void CCurvePage::ShowChannelMenu(const QPoint& global)
{
    QMenu* menu = MakeChannelMenu(this);
    // popup returns at once, so the menu has to live on the heap; this attribute deletes it on
    // closing, where otherwise each opening would leave another child on the page.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

}  // namespace qel
