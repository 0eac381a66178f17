#pragma once
// The control's drawing window: paints the axes and the host's segments (luskdrawing.h) with the
// stored zoom scale, lets the left button drag the origin, and offers the zoom scale and the
// start point in its context menu. The visible range goes to whoever listens to RangeChanged.
#include "controls/lusk/luskdrawing.h"
#include <QFont>
#include <QWidget>

class QMenu;

class CLuskView : public QWidget {
    Q_OBJECT
public:
    explicit CLuskView(QWidget* parent = nullptr);

    // Stores the arrays (by reference) and repaints.
    BOOL SetGraphData(const tagLuskGraph& graph);
    const CLuskDrawing& Drawing() const { return m_drawing; }
    bool IsDragging() const { return m_bDragging; }
    void SetStartPointMenu(BOOL on) { m_bStartPointMenu = on; }
    BOOL IsStartPointMenu() const { return m_bStartPointMenu; }

    // The context menu (the caller owns it): the zoom scale, and the start point while enabled.
    QMenu* BuildContextMenu();
    void OnZoomScale();
    void OnStartPoint();
    // Shows the range for the scale stored now.
    void ShowRange();

signals:
    void RangeChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CLuskDrawing m_drawing;
    QFont m_fontLabels;
    QString m_strRange;
    bool m_bDragging = false;
    BOOL m_bStartPointMenu = TRUE;
};
