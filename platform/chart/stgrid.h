#pragma once
// The chart window of the cam editors and the motion pages: standard axes with a settable tick
// spacing and label decimals, a value range for the left axis that the owner widens while it
// draws, and a plot mouse listener that turns left-button presses, drags and releases on the plot
// into the owner's messages (the point packed as x in the high 16 bits, y in the low).
#include "platform/chart/chartaxis.h"
#include "platform/chart/chartctrl.h"
#include "platform/chart/plotrules.h"
#include <cstdint>
#include <memory>

namespace chart {

// A plain value axis: ticks every given increment or at a rounded spacing of about a tenth of the
// range, labels with a fixed number of decimals, the range as set or fitted to its series.
class CSTGridAxis : public CChartAxis {
public:
    CSTGridAxis();

    int SetMinMax(double min, double max) override;
    // A given increment also sets the label decimals to the digits it needs.
    void SetTickIncrement(bool automatic, double increment);
    bool IsAutoTick() const { return m_autoTick; }
    double GetTickIncrement() const { return m_increment; }
    void SetDecimals(int decimals);
    int GetDecimals() const { return m_decimals; }
    // The range follows the extent of the axis's series.
    void SetAutomatic(bool automatic);

    double GetFirstTickValue() const override;
    bool GetNextTickValue(double current, double& next) const override;
    int ValueToScreen(double value) const override { return ValueToScreenLinear(value); }
    int TickToScreen(double value) const override { return ValueToScreenLinear(value); }
    QString GetTickLabel(double value) const override;

    // The spacing the ticks use now.
    double TickStep() const;

private:
    bool m_autoTick = true;
    double m_increment = 0;
    int m_decimals = 0;
};

class CSTGrid : public CChartCtrl {
    Q_OBJECT
public:
    explicit CSTGrid(QWidget* parent = nullptr);
    ~CSTGrid() override;

    // A standard axis at the bottom or the left (BottomAxis, LeftAxis); it replaces one there.
    CSTGridAxis* CreateStandardAxis(AxisPosition position);
    CSTGridAxis* GetLeftAxis() const;
    CSTGridAxis* GetBottomAxis() const;

    // The left axis takes [m_dRangeMin, m_dRangeMax]; a span above 0.001 also sets its ticks to a
    // tenth of it (or automatic spacing with m_bAutoTick), a smaller one leaves them as they were.
    void ApplyRange();

    // Makes the plot interactive: a listener, owned by the chart, starts sending ChartMessage.
    CCustomMouseListener* InstallMouseListener();

    // The message (0 for none) a left-button event at p in client pixels gives, as the window's
    // mouse handlers report it; sent as ChartMessage before it returns.
    unsigned HandlePlotMouse(CCustomMouseListener::Event event, const QPoint& p);

    CCustomMouseListener* m_pCustomListener = nullptr;
    double m_dRangeMin = 0.0;
    double m_dRangeMax = 0.0;
    bool m_bAutoTick = false;

signals:
    // message: 1436 press, 1437 drag, 1438 release on the plot; point: g_PackPlotPoint(x, y).
    void ChartMessage(unsigned message, quint32 point);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<CCustomMouseListener> m_listener;
};

}  // namespace chart
