#pragma once
// The older cam point-table editor: the point grid beside three charts (slave position, speed
// ratio and acceleration ratio over the master position) on which points are added, deleted and
// dragged. Works on its headless model and writes the live record only on OK; its switch table
// editor writes on its own OK.
#include "config/cam/camgraphmodel.h"
#include <QDialog>
#include <array>
#include <memory>
#include <vector>

class CFlexGrid;
class QLabel;
class QLineEdit;
class QPushButton;
struct tagOldCamSetting;
namespace chart {
class CSTGrid;
class CChartLineSerie;
class CChartPointsSerie;
}  // namespace chart

class CCamGraphDlg : public QDialog {
    Q_OBJECT
public:
    CCamGraphDlg(tagOldCamSetting* record, bool editable, QWidget* parent = nullptr);
    ~CCamGraphDlg() override;

    CCamGraphModel& Model() { return *m_model; }
    chart::CSTGrid* Chart(int which) const { return m_charts[size_t(which)]; }
    CFlexGrid* Grid() const { return m_grid; }
    QLineEdit* MasterLengthEdit() const { return m_length; }
    // How a chart maps values to its pixels now.
    tagCamChartMap ChartMap(int which) const;
    // The series of the drawn segments: five per segment.
    size_t DrawnSegments() const { return m_drawn.size(); }
    // The context menu's commands at a point of the position chart.
    void AddPointAt(const QPoint& p);
    void DeletePointAt(const QPoint& p);
    void accept() override;

private:
    struct DrawnSegment {
        STLineParam segment;
        std::array<chart::CChartLineSerie*, 3> lines{};
        std::array<chart::CChartPointsSerie*, 2> ends{};
    };
    void SetUpCharts();
    void SetBottomRanges();
    void ApplySlaveRange();
    void FillGrid();
    // Brings the charts in line with the model: only the segments that changed are drawn again.
    void Refresh();
    void RedrawSegments(bool all);
    // Empties the charts and draws every segment anew (opening, import).
    void RebuildSegments() { RedrawSegments(true); }
    void DrawSegment(DrawnSegment& drawn);
    void RemoveSegment(const DrawnSegment& drawn);
    void OnChartMessage(int which, unsigned message, quint32 point);
    void OnContextMenu(const QPoint& p);
    void OnLengthEdited();
    void OnSlaveEdited(bool upper);
    void OnExportFile();
    void OnImportFile();
    void OnCamSwitch();
    void ShowTexts();

    tagOldCamSetting* m_record;
    bool m_editable;
    std::unique_ptr<CCamGraphModel> m_model;
    CFlexGrid* m_grid = nullptr;
    QLineEdit* m_length = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
    QLabel* m_lengthHint = nullptr;
    QLabel* m_rangeHint = nullptr;
    std::array<chart::CSTGrid*, 3> m_charts{};
    std::vector<DrawnSegment> m_drawn;
    int m_samples = 0;
    int m_selected = -1;
    int m_selectedChart = -1;
    chart::CChartPointsSerie* m_marker = nullptr;
};

// Runs the editor on one older cam record; true when OK wrote it.
bool g_RunCamGraphDlg(tagOldCamSetting* record, bool editable, QWidget* parent);
