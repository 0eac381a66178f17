#pragma once
// The chart window of the monitor programs: a thin widget over CChart that hands it the window
// size and the mouse, repaints from its image and shows the pointer it asks for.
#include "platform/chart/chart.h"
#include <QWidget>

namespace chart {

class CChartCtrl : public QWidget, public CChart {
    Q_OBJECT
public:
    explicit CChartCtrl(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void Invalidate() override;
    void UpdateNow() override;

private:
    void ApplyPointer();
};

}  // namespace chart
