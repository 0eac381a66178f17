#pragma once
// The sampling monitor's main window: the chart of the sampled channels, the channel grid below
// it and a column of controls on the right, bound to CSequenceModel.
#include "tools/monitorcore/sequencemodel.h"
#include "tools/monitorcore/monitorlang.h"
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

class CCorvelDlg : public QDialog, public IMonitorView {
    Q_OBJECT
public:
    CCorvelDlg(CMonitorApp& app, IOscilloLink& link, QWidget* parent = nullptr);
    ~CCorvelDlg() override;
    CSequenceModel& Model() { return *m_model; }
    chart::CChartCtrl* ChartCtrl() const { return m_chart; }
    CFlexGrid* Grid() const { return m_grid; }
    QPushButton* Button(int id) const;
    QLineEdit* PeriodEdit() const { return m_period; }
    QLineEdit* DivisionEdit() const { return m_division; }
    QMenuBar* MenuBar() const { return m_menu; }

    // Commands, for the buttons and for tests.
    void OnChannel();
    void OnTrigger();
    void OnCommunicate();
    void OnLanguage();
    void OnCacheSize();
    // A click or double-click on a grid cell.
    void OnGridClick(int row, int col);
    void OnGridDoubleClick(int row, int col);

    // IMonitorView
    void RunStateChanged() override;
    void ShowFields() override;
    void ChannelsChanged() override;
    void ReadoutsChanged() override;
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
    void TakeDivision();
    void UpdateHoverTip();

    CMonitorApp& m_app;
    chart::CChartCtrl* m_chart = nullptr;
    std::unique_ptr<CSequenceModel> m_model;
    CFlexGrid* m_grid = nullptr;
    QMenuBar* m_menu = nullptr;
    QCheckBox* m_measure = nullptr;
    QCheckBox* m_adaptive = nullptr;
    QLineEdit* m_period = nullptr;
    QLineEdit* m_division = nullptr;
    CElemWriteBox* m_write = nullptr;
    std::map<int, QPushButton*> m_buttons;
    bool m_showing = false;
};
