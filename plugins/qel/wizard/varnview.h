#pragma once
// The wizard window: the station tree, the status line, the menu and toolbar, and the sheets
// (configuration and monitoring) beside the tree. Everything it decides lives in CVarnModel;
// this class shows the model and runs its dialogs.
#include "plugins/qel/wizard/varnmodel.h"
#include <QDialog>
#include <QHash>
#include <QPointer>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStackedWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel {

class CCfgSheet;
class CCurvePage;
class CMonitorChartPage;
class IQelCheckLink;

// The configuration pages and the monitoring pages, in the order the tree names them.
enum VarnPage { emPageControl, emPageChannel, emPageMultiStage, emPageAlarm, emPageSave, emPageDiagram, emPageCurve };

class CVarnView : public QDialog {
    Q_OBJECT
public:
    // link: the controller link every command object and the communication check use.
    CVarnView(IQelCheckLink& link, QWidget* parent = nullptr, CVarnModel::Host host = {});
    ~CVarnView() override;

    CVarnModel& Model() { return *m_model; }
    QTreeWidget* Tree() const { return m_tree; }
    CCfgSheet* Sheet() const { return m_cfgSheet; }
    CCurvePage* CurvePage() const { return m_curvePage; }
    CMonitorChartPage* ChartPage() const { return m_chartPage; }
    QAction* Action(UINT id) const { return m_actions.value(id); }
    // Selects the page item of the current station (what a click on it does).
    void SelectPage(VarnPage page);
    VarnPage ShownPage() const { return m_page; }
    // The connection diagram and its "Display at start" flag (32820, and at start).
    void ShowConnectionDiagram();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void BuildMenus();
    void BuildTree();
    void UpdateCommands();
    void OnSelectionChanged();
    void OnContextMenu(const QPoint& pos);
    void ShowStation();
    void FollowCurrent();
    QTreeWidgetItem* StationItem(int root, const CVarnConfigData* r) const;
    int RunProgress(CProgressModel& progress);
    bool RunModuleDialog(CModuleAddModel& m);

    IQelCheckLink& m_link;
    std::unique_ptr<IQelCmdPrompts> m_prompts;
    std::unique_ptr<CVarnModel> m_model;
    QHash<UINT, QAction*> m_actions;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_moduleMenu = nullptr;
    QMenu* m_monitorMenu = nullptr;
    QMenu* m_stationMenu = nullptr;
    QToolBar* m_toolBar = nullptr;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_status = nullptr;
    QStackedWidget* m_sheet = nullptr;
    CCfgSheet* m_cfgSheet = nullptr;
    CCurvePage* m_curvePage = nullptr;
    CMonitorChartPage* m_chartPage = nullptr;
    bool m_waiting = false;  // a command kind waits for its module: the window stays open
    bool m_reload = false;
    VarnPage m_page = emPageControl;
    bool m_building = false;
    QPointer<QDialog> m_progressDlg;
};

// The connection diagram picture of the tip dialog, drawn for the mode.
QImage g_VarnConnectionDiagram(QelMode mode, const QSize& size, qreal dpr);

}  // namespace qel
