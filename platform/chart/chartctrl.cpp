/*
 * Joins a Qt widget to the chart it also derives from. Resizing hands the chart its client size
 * and pixel ratio, mouse events go to its handlers as whole widget pixels, and each of them ends
 * by updating the pointer shape. The chart asks for painting through Invalidate, which queues it,
 * or UpdateNow, which paints at once.
 */
#include "platform/chart/chartctrl.h"
#include <QMouseEvent>
#include <QPainter>

namespace chart {

CChartCtrl::CChartCtrl(QWidget* parent) : QWidget(parent)
{
    // The image covers the whole window: no background erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void CChartCtrl::paintEvent(QPaintEvent*)
{
    // The ratio can change without a resize, as when the window moves to another screen, so the
    // size is set again before painting.
    if (GetImage().devicePixelRatio() != devicePixelRatioF() && !GetImage().isNull())
        SetClientSize(size(), devicePixelRatioF());
    QPainter painter(this);
    PaintWindow(painter);
}

void CChartCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    SetClientSize(size(), devicePixelRatioF());
}

void CChartCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(p);
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(p);
    ApplyPointer();
}

void CChartCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(p);
    else if (event->button() == Qt::RightButton)
        OnRButtonUp(p);
    ApplyPointer();
}

void CChartCtrl::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint());
    ApplyPointer();
}

void CChartCtrl::Invalidate()
{
    update();
}

void CChartCtrl::UpdateNow()
{
    repaint();
}

void CChartCtrl::ApplyPointer()
{
    if (cursor().shape() != GetPointerShape())
        setCursor(GetPointerShape());
}

}  // namespace chart
