#pragma once
// The axes of the chart: each maps values to pixels along one side of the plot, lays out its
// line, ticks, labels and title, claims its margin around the plot and carries the zoom and pan
// rules of its kind. CChartAxis holds what all kinds share; the kinds (the sampling chart's time
// and value axes, the path chart's value axis) give the tick rule, the labels and the zoom steps.
// No drawing here: Layout() gives the geometry and the chart's painter draws it.
#include "platform/chart/chartgeom.h"
#include <QColor>
#include <QFont>
#include <QLine>
#include <QString>
#include <vector>

namespace chart {

class CChart;
class CChartAxis;
class CChartSerie;

// One saved range of a zoom stack.
struct tagZoomData {
    double min = 0;
    double max = 0;
    double divisionWidth = 0;
};

// The axis title.
class CChartAxisLabel {
public:
    explicit CChartAxisLabel(CChartAxis& axis) : m_axis(axis) { m_font.setPointSizeF(10.0); }

    void SetText(const QString& text);
    const QString& GetText() const { return m_text; }
    void SetVisible(bool visible);
    bool IsVisible() const { return m_visible; }
    void SetColour(const QColor& colour);
    QColor GetColour() const { return m_colour; }
    void SetFont(const QFont& font);
    const QFont& GetFont() const { return m_font; }

private:
    CChartAxis& m_axis;
    bool m_visible = true;
    QString m_text;
    QColor m_colour = Qt::black;
    QFont m_font;
};

// Dashed lines across the plot at the axis's ticks.
class CChartGrid {
public:
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    void SetColour(const QColor& colour) { m_colour = colour; }
    QColor GetColour() const { return m_colour; }

private:
    bool m_visible = true;
    QColor m_colour = QColor(128, 128, 128);
};

// The linear value-to-pixel rule of an axis as last laid out, for mapping many values in a row.
struct tagLinearMap {
    int start = 0;   // the pixel of min (of max when inverted)
    int sign = 1;    // +1 when pixels grow with the offset, -1 when they fall
    int length = 0;  // pixels
    double min = 0;
    double range = 0;  // max - min; 0 maps every value to the middle
    int middle = 0;

    int Map(double value) const;
};

struct tagAxisText {
    QRect rect;
    QString text;
};

// Everything an axis draws, in pixels of the chart image.
struct tagAxisDrawing {
    QLine line;
    std::vector<QLine> tickMarks;
    std::vector<tagAxisText> labels;
    tagAxisText title;
    bool titleVertical = false;  // written upwards
    int titleInset = 2;          // the text starts this far inside the title rectangle
    std::vector<int> gridTicks;  // tick pixels for the grid (x for a horizontal axis, else y)
    bool gridVertical = true;    // grid lines run vertically (horizontal axis)
};

class CChartAxis {
public:
    enum AutoMode { NoAutoRange = 0, FitAllPoints = 1, FitVisiblePoints = 2 };

    CChartAxis();
    virtual ~CChartAxis();
    CChartAxis(const CChartAxis&) = delete;
    CChartAxis& operator=(const CChartAxis&) = delete;

    // Sets the range (each kind applies its own rule) and rebuilds the chart; the result is that
    // of the kind's range callback, 0 without one.
    virtual int SetMinMax(double min, double max);
    virtual void SetDiscrete(bool discrete);
    virtual double ScreenToValue(int pixel) const;
    virtual double GetFirstTickValue() const = 0;
    virtual bool GetNextTickValue(double current, double& next) const = 0;
    virtual int ValueToScreen(double value) const = 0;
    virtual int TickToScreen(double value) const = 0;
    int ValueToScreenLinear(double value) const;
    virtual QString GetTickLabel(double value) const = 0;
    // Moves the range by whole tenths of its width (to - from of them; down when backward).
    virtual void ScrollBySteps(int from, int to, bool backward);
    // Whether a drag from one pixel to another is large enough to pan this axis.
    virtual bool IsMoved(int fromPixel, int toPixel) const { return true; }
    virtual void Pan(int fromPixel, int toPixel);
    virtual void PushRangeAndSetMinMax(double min, double max);
    virtual void UndoZoom();

    // Value to pixel as the series and labels place it: the tick rule when discrete, the linear
    // mapping otherwise, the middle of the axis when the range is empty.
    int ValueToPixel(double value) const;
    tagLinearMap GetLinearMap() const;
    // Whether ValueToPixel is the linear map (not the tick rule of a discrete axis).
    bool IsLinear() const { return !m_discrete || m_min == m_max; }

    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    bool IsHorizontal() const { return m_horizontal; }
    bool IsSecondary() const { return m_secondary; }
    bool IsInverted() const { return m_inverted; }
    void SetInverted(bool inverted);
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible);
    bool IsDiscrete() const { return m_discrete; }
    AutoMode GetAutoMode() const { return m_autoMode; }
    void SetAutoMode(AutoMode mode);
    void SetTickMarksShown(bool shown);
    void SetTickLabelsShown(bool shown);
    bool AreTickLabelsShown() const { return m_tickLabels; }
    void SetTickFont(const QFont& font);
    const QFont& GetTickFont() const { return m_tickFont; }
    QColor GetTextColour() const { return m_textColour; }
    QColor GetAxisColour() const { return m_axisColour; }
    void SetAutoMargin(bool automatic) { m_autoMargin = automatic; }
    void SetZoomAllowed(bool allowed) { m_zoomAllowed = allowed; }
    CChartAxisLabel* GetTitle() { return &m_title; }
    const CChartAxisLabel* GetTitle() const { return &m_title; }
    CChartGrid* GetGrid() { return &m_grid; }
    const CChartGrid* GetGrid() const { return &m_grid; }
    CChart* GetChart() const { return m_chart; }

    // Pixels of the axis as last laid out: horizontal from the plot's left to its right, vertical
    // from its bottom to its top.
    int GetStartPixel() const { return m_startPixel; }
    int GetEndPixel() const { return m_endPixel; }
    int GetPixelLength() const;
    bool IsPixelOnAxis(int pixel) const;

    // The tick values from the first by the kind's next-tick rule (the single tick min when the
    // range is empty). A rule that stops advancing ends the list.
    std::vector<double> TickValues() const;

    // Layout, called by the chart: the control rectangle and the plot rectangle; the margin the
    // axis needs, taken from the plot; and what the axis draws once the plot is final.
    void SetSizes(const tagChartRect& control, const tagChartRect& plot);
    void ClaimMargin(const tagChartRect& control, tagChartRect& plot, ChartLayout layout);
    tagAxisDrawing Layout(ChartLayout layout) const;

    // The series drawn against this axis (kept by the chart, not owned).
    void AddSeries(CChartSerie* serie);
    void RemoveSeries(CChartSerie* serie);
    const std::vector<CChartSerie*>& GetSeries() const { return m_series; }
    // The automatic range modes: the extent of all points, or of the points inside the other
    // axis's range, of the series on this axis.
    void FitToSeries();

protected:
    // Redraws the chart the axis belongs to (nothing before it is attached).
    void RebuildChart();
    // The size of the largest tick label and of the title as laid out.
    QSize MaxLabelSize() const;
    QSize TitleSize(ChartLayout layout) const;
    // The pixel of the middle of the division of the given width that holds the value.
    int DivisionMiddle(double value, double width) const;

    double m_min = 0;
    double m_max = 0;
    double m_savedMin = 0;
    double m_savedMax = 0;
    bool m_tickMarks = true;
    bool m_tickLabels = true;
    bool m_zoomAllowed = true;
    double m_minZoomWidth = 0.001;
    AutoMode m_autoMode = NoAutoRange;
    CChartGrid m_grid;

private:
    friend class CChart;
    friend class CChartAxisLabel;
    // Called by the chart when the axis takes one of the four places.
    void Attach(CChart* chart, int position);

    CChart* m_chart = nullptr;
    bool m_horizontal = true;
    bool m_inverted = false;
    bool m_secondary = false;
    bool m_visible = true;
    bool m_discrete = false;
    int m_startPixel = 0;
    int m_endPixel = 0;
    tagChartRect m_axisRect;
    QFont m_tickFont;
    QColor m_textColour = Qt::black;
    QColor m_axisColour = Qt::black;
    CChartAxisLabel m_title{*this};
    std::vector<CChartSerie*> m_series;
    bool m_autoMargin = true;
    int m_lastMargin = 0;
};

// x in fixed-point notation with the given digits after the point; a value that rounds to zero
// reads "0", never "-0".
QString g_FixedLabel(double value, int precision);
// The pixel offset of a floating-point position, held inside what the painter can draw.
int g_ClampPixel(double offset);

}  // namespace chart
