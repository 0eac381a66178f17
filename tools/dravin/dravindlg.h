#pragma once
// The axis path monitor's main window: the path chart, the grid of the three channels below it
// and a column of controls on the right, bound to CTrackModel.
#include "tools/monitorcore/monitorwindow.h"
#include "tools/monitorcore/trackmodel.h"

class QCheckBox;
class QRadioButton;

class CDravinDlg : public CMonitorWindow {
    Q_OBJECT
public:
    CDravinDlg(CMonitorApp& app, IOscilloLink& link, QWidget* parent = nullptr);
    CTrackModel& Model() { return *m_model; }
    QRadioButton* PlaneButton(int plane) const { return m_planes[plane]; }

    void OnLanguage();
    void OnTrackColour();
    void OnGridClick(int row, int col);

    void RunStateChanged() override;
    void ShowFields() override;
    void ChannelsChanged() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    QString HoverText(const QPoint& at) const override;

private:
    void BuildControls();
    void SetupGrid();

    CTrackModel* m_model = nullptr;
    QRadioButton* m_planes[3] = {};
    QCheckBox* m_autoAdjust = nullptr;
    QCheckBox* m_equalScale = nullptr;
};
