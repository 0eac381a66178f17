#pragma once
// Measurement cursors: drawn over the chart image at every paint (never part of it), so that
// moving one repaints without rebuilding the image. The line cursor is a dashed line across the
// plot with a handle above it, dragged along its axis; it keeps its place on the screen when the
// axis zooms or pans (its value changes), and its place on the plot when the plot is resized.
#include <QColor>
#include <functional>
#include <optional>

class QPainter;

namespace chart {

class CChart;
class CChartAxis;

class CChartCursor {
public:
    // Takes the next cursor id of the chart; the chart owns the cursor once it is added.
    explicit CChartCursor(CChart& chart);
    virtual ~CChartCursor();
    CChartCursor(const CChartCursor&) = delete;
    CChartCursor& operator=(const CChartCursor&) = delete;

    unsigned GetCursorId() const { return m_id; }
    bool IsDragging() const { return m_dragging; }
    bool IsHovering() const { return m_hovering; }
    bool IsVisible() const { return m_visible; }
    void SetColour(const QColor& colour) { m_colour = colour; }
    QColor GetColour() const { return m_colour; }

    virtual void OnMouseMove(int x, int y) = 0;
    virtual void OnMouseButtonDown(int x, int y) = 0;
    virtual void OnMouseButtonUp(int x, int y) = 0;
    virtual void Draw(QPainter& painter) const = 0;

    // Called by the chart after each layout and when an axis is replaced.
    virtual void OnLayoutChanged() {}
    virtual void OnAxisReplaced(CChartAxis* old, CChartAxis* replacement) {}

protected:
    CChart& m_chart;
    QColor m_colour = Qt::black;
    bool m_dragging = false;
    bool m_hovering = false;
    bool m_visible = true;

private:
    unsigned m_id;
};

class CChartCustomLineCursor : public CChartCursor {
public:
    CChartCustomLineCursor(CChart& chart, CChartAxis* axis);

    // Places the cursor at a value (whole values when snapping), kept inside the axis's range;
    // returns the pixel. Before the chart is first laid out the value is kept until it is.
    int SetPositionValue(double value);
    // The value at a fraction of the axis's range.
    int SetPositionFraction(double fraction);
    double GetValue() const;
    int GetPosition() const { return m_position; }
    void SetVisible(bool visible);
    void SetSnapToWholeValues(bool snap) { m_snap = snap; }
    // Called while the user drags the cursor.
    void SetMovedCallback(std::function<void()> callback) { m_moved = std::move(callback); }
    CChartAxis* GetAxis() const { return m_axis; }

    void OnMouseMove(int x, int y) override;
    void OnMouseButtonDown(int x, int y) override;
    void OnMouseButtonUp(int x, int y) override;
    void Draw(QPainter& painter) const override;
    void OnLayoutChanged() override;
    void OnAxisReplaced(CChartAxis* old, CChartAxis* replacement) override;

private:
    bool IsHorizontal() const;
    int Along(int x, int y) const { return IsHorizontal() ? x : y; }

    CChartAxis* m_axis;
    int m_position = 0;
    bool m_snap = true;
    std::function<void()> m_moved;
    // The axis pixels the position was taken at, and a value waiting for the first layout.
    int m_layoutStart = 0;
    int m_layoutEnd = 0;
    std::optional<double> m_pendingValue;
};

}  // namespace chart
