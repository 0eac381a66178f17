#pragma once
// The axes of the sampling chart. The time axis always spans ten divisions of a whole-number
// width from a time of at least 0, so that every zoom and pan snaps to whole units; the value
// axis spans ten divisions of any range (each channel brings its own scale and offset, so it
// shows no numbers). Both keep a stack of zoom steps that an undo walks back; an undo past the
// bottom resets the axis.
#include "platform/chart/chartaxis.h"
#include <functional>

namespace chart::sampling {

class CChartCustomAxisX : public CChartAxis {
public:
    CChartCustomAxisX();

    // min := floor(a), at least 0; width := ceil((b - min) / 10), at least 1; max := min + 10 widths.
    int SetMinMax(double a, double b) override;
    double GetFirstTickValue() const override { return m_min; }
    bool GetNextTickValue(double current, double& next) const override;
    int ValueToScreen(double value) const override { return ValueToScreenLinear(value); }
    int TickToScreen(double value) const override;
    QString GetTickLabel(double value) const override;
    void ScrollBySteps(int from, int to, bool backward) override;
    // Only a drag of at least one whole unit moves the time axis.
    bool IsMoved(int fromPixel, int toPixel) const override;
    void Pan(int fromPixel, int toPixel) override;
    void PushRangeAndSetMinMax(double min, double max) override;
    void UndoZoom() override;

    // The width of a division (at least 1); the range keeps its start and spans ten of them.
    void SetDivisionWidth(double width);
    double GetDivisionWidth() const { return m_width; }
    double GetBaseDivisionWidth() const { return m_baseWidth; }
    // Moves the range so that it ends at t when t lies beyond its end.
    void FollowTo(double t);
    // Back to 0 ... 10 base widths with an empty zoom stack.
    void Reset();
    // Called whenever the range changes by SetMinMax, a zoom, an undo or a reset.
    void SetRangeCallback(std::function<int()> callback) { m_rangeCallback = std::move(callback); }
    size_t GetZoomDepth() const { return m_zoomStack.size(); }

private:
    void ApplyRange(double a, double b);
    int NotifyRange() const { return m_rangeCallback ? m_rangeCallback() : 0; }
    double WholeUnitsBetween(int fromPixel, int toPixel) const;

    double m_baseWidth = 10;
    double m_width = 10;
    int m_precision = 0;
    std::vector<tagZoomData> m_zoomStack;
    std::function<int()> m_rangeCallback;
};

class CChartCustomAxisY : public CChartAxis {
public:
    CChartCustomAxisY();

    int SetMinMax(double a, double b) override;
    double GetFirstTickValue() const override { return m_min; }
    bool GetNextTickValue(double current, double& next) const override;
    int ValueToScreen(double value) const override { return ValueToScreenLinear(value); }
    int TickToScreen(double value) const override;
    QString GetTickLabel(double value) const override;
    void ScrollBySteps(int from, int to, bool backward) override;
    void Pan(int fromPixel, int toPixel) override;
    // Ten divisions from min, each at least 0.01 wide.
    void PushRangeAndSetMinMax(double min, double max) override;
    void UndoZoom() override;

    // Back to -10000 ... 10000 with an empty zoom stack.
    void Reset();
    double GetDivisionWidth() const { return m_width; }
    size_t GetZoomDepth() const { return m_zoomStack.size(); }

private:
    double m_width = 2000;
    int m_precision = 0;
    std::vector<tagZoomData> m_zoomStack;
};

}  // namespace chart::sampling
