#pragma once
// The axis path monitor's main window: the path chart, the grid of the three channels below it
// and a column of controls on the right, bound to CTrackModel.
#include "tools/monitorcore/monitorlang.h"
#include "tools/monitorcore/trackmodel.h"
#include <QDialog>
#include <map>
#include <memory>

namespace chart {
class CChartCtrl;
}
class CElemWriteBox;
class CFlexGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;

class CDravinDlg : public QDialog, public IMonitorView {
    Q_OBJECT
public:
    CDravinDlg(CMonitorApp& app, IOscilloLink& link, QWidget* parent = nullptr);
    ~CDravinDlg() override;
    CTrackModel& Model() { return *m_model; }
    chart::CChartCtrl* ChartCtrl() const { return m_chart; }
    CFlexGrid* Grid() const { return m_grid; }
    QPushButton* Button(int id) const;
    QRadioButton* PlaneButton(int plane) const { return m_planes[plane]; }

    void OnCommunicate();
    void OnLanguage();
    void OnTrackColour();
    void OnGridClick(int row, int col);

    void RunStateChanged() override;
    void ShowFields() override;
    void ChannelsChanged() override;
    void Maximize() override;

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void SetupGrid();
    void ApplyColumnWidths();
    void TakePeriod();
    void UpdateHoverTip();

    CMonitorApp& m_app;
    chart::CChartCtrl* m_chart = nullptr;
    std::unique_ptr<CTrackModel> m_model;
    CFlexGrid* m_grid = nullptr;
    QMenuBar* m_menu = nullptr;
    QLineEdit* m_period = nullptr;
    QRadioButton* m_planes[3] = {};
    QCheckBox* m_autoAdjust = nullptr;
    QCheckBox* m_equalScale = nullptr;
    CElemWriteBox* m_write = nullptr;
    std::map<int, QPushButton*> m_buttons;
    bool m_showing = false;
};
