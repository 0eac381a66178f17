#pragma once
// The value axis of the path chart, used for both of its axes: ten divisions of any range, the
// number of decimals chosen from the width of the range (2 below a width of 1, 1 below 10, else
// 0), zoom steps that keep a width of at least 1 and an undo that ends at the range last set.
#include "platform/chart/chartaxis.h"
#include <functional>

namespace chart::path {

class CChartCustomAxisX : public CChartAxis {
public:
    CChartCustomAxisX();

    // Sets the range and the home range an undo returns to; empties the zoom stack.
    int SetMinMax(double a, double b) override;
    double GetFirstTickValue() const override { return m_min; }
    // The tick at max is kept although the steps add up to slightly more than it.
    bool GetNextTickValue(double current, double& next) const override;
    int ValueToScreen(double value) const override { return ValueToScreenLinear(value); }
    int TickToScreen(double value) const override;
    QString GetTickLabel(double value) const override;
    void ScrollBySteps(int from, int to, bool backward) override;
    // Moves both ends by the value between the two pixels (no snapping).
    void Pan(int fromPixel, int toPixel) override;
    void PushRangeAndSetMinMax(double min, double max) override;
    void UndoZoom() override;

    int GetPrecision() const { return m_precision; }
    size_t GetZoomDepth() const { return m_zoomStack.size(); }
    void SetRangeCallback(std::function<int()> callback) { m_rangeCallback = std::move(callback); }

private:
    double DivisionWidth() const { return (m_max - m_min) / m_divisions; }
    void ApplyPrecision();
    int NotifyRange() const { return m_rangeCallback ? m_rangeCallback() : 0; }

    double m_homeMin = -10000;
    double m_homeMax = 10000;
    unsigned m_divisions = 10;
    int m_precision = 0;
    std::vector<tagZoomData> m_zoomStack;
    std::function<int()> m_rangeCallback;
};

}  // namespace chart::path
