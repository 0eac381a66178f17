/*
 * Connects user input and stored settings to the drawing. The first paint places the origin; after
 * that a drag, a new scale or new arrays each schedule a repaint with update, and the settings are
 * read back while painting. ShowRange reports the visible range when its text changes, without
 * waiting for that repaint. The dialogs run modally, and only an accepted one writes to the
 * settings.
 */
#include "controls/lusk/luskview.h"
#include "controls/lusk/luskdialogs.h"
#include "controls/lusk/lusksettings.h"
#include "controls/lusk/luskstrings.h"
#include "platform/widgets/modalrunner.h"
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <memory>

CLuskView::CLuskView(QWidget* parent) : QWidget(parent)
{
    // Paint fills the whole exposed area itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    // Labels 12 pixels high in the table's face (a roman face in English).
    m_fontLabels = QFont(g_LuskString(IDS_LUSK_LABEL_FONT));
    m_fontLabels.setPixelSize(12);
    m_fontLabels.setWeight(QFont::Normal);
    m_fontLabels.setStyleHint(QFont::Serif);
}

BOOL CLuskView::SetGraphData(const tagLuskGraph& graph)
{
    m_drawing.SetGraphData(graph);
    update();
    return TRUE;
}

void CLuskView::ShowRange()
{
    if (!m_drawing.IsPlaced())
        return;
    const QString text = m_drawing.RangeText(CLuskSettings::ZoomScale());
    if (text != m_strRange) {
        m_strRange = text;
        emit RangeChanged(text);
    }
}

void CLuskView::paintEvent(QPaintEvent* event)
{
    // Has to precede ShowRange, which does nothing until the origin is placed.
    if (!m_drawing.IsPlaced())
        m_drawing.PlaceOrigin(rect());
    ShowRange();
    QPainter p(this);
    m_drawing.Paint(p, event->rect(), CLuskSettings::ZoomScale(), CLuskSettings::GraphStart(), palette().color(QPalette::Base),
                    m_fontLabels);
}

void CLuskView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_drawing.IsNearOrigin(event->position().toPoint()))
        m_bDragging = true;
    QWidget::mousePressEvent(event);
}

void CLuskView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bDragging)
        return QWidget::mouseMoveEvent(event);
    // The pointer stays inside the view while it drags the origin.
    const QRect area = rect();
    const QPoint p = event->position().toPoint();
    // QRect's right and bottom are the last pixels inside: in a 500 x 300 view (-40, 900) becomes
    // (0, 299). This also keeps the origin from returning to negative values, which IsPlaced reads
    // as not placed.
    const QPoint kept(std::clamp(p.x(), area.left(), area.right()), std::clamp(p.y(), area.top(), area.bottom()));
    if (kept != p)
        QCursor::setPos(mapToGlobal(kept));
    m_drawing.SetOrigin(kept);
    update();
    ShowRange();
}

void CLuskView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_bDragging = false;
    } else if (event->button() == Qt::RightButton && rect().contains(event->position().toPoint())) {
        // exec blocks until the menu closes, so the menu can be deleted right after; as a child of
        // the view it would otherwise stay until the view goes.
        std::unique_ptr<QMenu> menu(BuildContextMenu());
        menu->exec(mapToGlobal(event->position().toPoint()));
    }
    QWidget::mouseReleaseEvent(event);
}

QMenu* CLuskView::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    QAction* zoom = menu->addAction(g_LuskString(ID_ZOOM_SCALE));
    zoom->setData(int(ID_ZOOM_SCALE));
    connect(zoom, &QAction::triggered, this, &CLuskView::OnZoomScale);
    QAction* start = menu->addAction(g_LuskString(ID_START_POINT));
    start->setData(int(ID_START_POINT));
    start->setEnabled(m_bStartPointMenu);
    connect(start, &QAction::triggered, this, &CLuskView::OnStartPoint);
    return menu;
}

void CLuskView::OnZoomScale()
{
    CCoordinateSet dlg(QString::asprintf("%.2f", CLuskSettings::ZoomScale()), this);
    if (g_RunModal(dlg) != QDialog::Accepted)
        return;
    // An accepted scale lies in 0.01..100, so 1 to 10000 is stored and ZoomScale does not fall
    // back to 1.0.
    CLuskSettings::WriteSettingDword(QStringLiteral("ZoomScale"), CCoordinateSetModel::Hundredths(dlg.Model().m_strScale));
    update();
    ShowRange();
}

void CLuskView::OnStartPoint()
{
    const QPoint start = CLuskSettings::GraphStart();
    CSetStartDlg dlg(start.x(), start.y(), this);
    if (g_RunModal(dlg) != QDialog::Accepted)
        return;
    CLuskSettings::WriteSettingDword(QStringLiteral("GraphStartX"), dlg.Model().m_nX);
    CLuskSettings::WriteSettingDword(QStringLiteral("GraphStartY"), dlg.Model().m_nY);
    // The range does not depend on the start point, so a repaint is enough.
    update();
}
