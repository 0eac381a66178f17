#pragma once
// The motion parameters page: maximum speed, ramp times with their smoothing or acceleration,
// deceleration and jerk directly, and six charts of the acceleration and deceleration ramps drawn
// from the planner after every accepted entry.
#include "config/ethercat/motionslave/motionparammodel.h"
#include "config/ethercat/motionslave/motionslavedlg.h"
#include "config/ethercat/motionslave/profileplanner.h"

#include <QColor>
#include <array>

class QSlider;
namespace chart {
class CSTGrid;
}

class CMotionSlaveMotionPage : public CMotionSlavePage {
    Q_OBJECT
public:
    enum EChart { emAccSpeed, emAcc, emAccJerk, emDecSpeed, emDec, emDecJerk, emChartCount };
    static constexpr QRgb kCurveColour = 0x0080FF;
    static constexpr QRgb kMarkerColour = 0xC0C0C0;

    explicit CMotionSlaveMotionPage(motion::CMotionSheetModel& sheet);
    bool OnInitDialog() override;
    bool OnSetActive() override;
    void Pull() override;
    motion::CMotionParamModel& Model() { return m_sheet.Motion(); }

    // Plans both sides and draws them; the width is the first chart's plot width.
    void DrawCurves();
    int PlotWidth() const { return m_width; }
    const motion::tagRampPreview& Side(bool decel) const { return m_side[decel ? 1 : 0]; }
    QString Status() const;

    std::array<QLineEdit*, motion::CMotionParamModel::emEditCount> m_edits{};
    std::array<QSlider*, 2> m_sliders{};
    std::array<QLabel*, 2> m_sliderLabels{};
    QCheckBox* m_linkTime = nullptr;
    QCheckBox* m_linkAcc = nullptr;
    QRadioButton* m_byTime = nullptr;
    QRadioButton* m_direct = nullptr;
    std::array<chart::CSTGrid*, emChartCount> m_charts{};
    std::array<QLabel*, 4> m_unitLabels{};
    QLabel* m_status = nullptr;

private:
    void Push();
    void ApplyEnable();
    void Accept(motion::CMotionParamModel::EEdit e);
    void AcceptSlider(bool decel);
    void DrawSide(bool decel);

    motion::CProfilePlanner m_planner;
    std::array<motion::tagRampPreview, 2> m_side;
    int m_width = 0;
};
