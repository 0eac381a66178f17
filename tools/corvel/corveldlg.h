#pragma once
// The sampling monitor's main window: the chart of the sampled channels, the channel grid below
// it and a column of controls on the right, bound to CSequenceModel.
#include "tools/monitorcore/monitorwindow.h"
#include "tools/monitorcore/sequencemodel.h"

class QCheckBox;

class CCorvelDlg : public CMonitorWindow {
    Q_OBJECT
public:
    CCorvelDlg(CMonitorApp& app, IOscilloLink& link, QWidget* parent = nullptr);
    CSequenceModel& Model() { return *m_model; }
    QLineEdit* DivisionEdit() const { return m_division; }

    // Commands, for the buttons and for tests.
    void OnChannel();
    void OnTrigger();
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

protected:
    void resizeEvent(QResizeEvent* event) override;
    QString HoverText(const QPoint& at) const override;
    bool TakeEnter() override;
    void CommitEdits() override;

private:
    void BuildControls();
    void SetupGrid();
    void TakeDivision();

    CSequenceModel* m_model = nullptr;
    QCheckBox* m_measure = nullptr;
    QCheckBox* m_adaptive = nullptr;
    QLineEdit* m_division = nullptr;
};
