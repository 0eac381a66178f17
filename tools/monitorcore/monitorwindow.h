#pragma once
// The frame both monitor windows share: the menu bar, the chart above the channel grid, the
// column of controls on the right with the period, the element write group and the command
// buttons, the grid's column shares, the hover text over the chart and the close that leaves
// the controller sampling. A window adds its own controls and binds them to its model.
#include "tools/monitorcore/monitorbase.h"
#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace chart {
class CChartCtrl;
}
class CElemWriteBox;
class CFlexGrid;
class CMonitorApp;
class QLayout;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QVBoxLayout;

class CMonitorWindow : public QDialog, public IMonitorView {
    Q_OBJECT
public:
    ~CMonitorWindow() override;
    chart::CChartCtrl* ChartCtrl() const { return m_chart; }
    CFlexGrid* Grid() const { return m_grid; }
    QMenuBar* MenuBar() const { return m_menu; }
    QLineEdit* PeriodEdit() const { return m_period; }
    QPushButton* Button(int id) const;

    void OnCommunicate();
    void Maximize() override;
    void WriteStatusChanged() override;
    // Closing ends the worker; the controller goes on sampling.
    void reject() override;

protected:
    // The command ids the frame's buttons are known by.
    enum : int {
        IDC_COMMUNICATE = 1001,
        IDC_WRITE = 1003,
        IDC_RUN = 1007,
        IDC_CLEAR = 1009,
        IDC_EXPORT = 1013,
        IDC_IMPORT = 1014
    };

    CMonitorWindow(CMonitorApp& app, UINT titleId, QWidget* parent);
    // The window owns its model from here on; the model draws into ChartCtrl().
    void Adopt(std::unique_ptr<CMonitorModelBase> model);
    // The menu bar and the chart above the grid; returns the right-hand column.
    QVBoxLayout* BuildFrame(const std::vector<std::pair<UINT, std::function<void()>>>& menu);
    // The period edit (taken when it is left and before a run).
    QLineEdit* MakePeriodEdit(QWidget* parent);
    void AddWriteBox(QVBoxLayout* into);
    QPushButton* AddButton(int id, const QString& text, QLayout* into);
    // Export, Import and Communicate do the same in both windows; Run takes the period first.
    void ConnectCommonButtons();
    // The grid's columns keep these shares of its width (one per column), but never less than
    // their title needs, nor than the widest sample text given for the column (its values); a
    // grid too narrow for that scrolls sideways.
    void KeepColumnShares(std::vector<double> shares, std::map<int, QString> widest = {});
    // Run's caption and which buttons a run disables.
    void ShowRunState(UINT runningId, UINT stoppedId, std::initializer_list<int> idleOnly);
    void TakePeriod();
    // Takes what the user typed into an edit while the focus is still in it (the period here); called
    // before the window closes.
    virtual void CommitEdits();
    // The text beside the mouse over the chart (empty hides it).
    virtual QString HoverText(const QPoint& at) const = 0;
    // Enter in one of the window's own edits; false leaves it to the write group.
    virtual bool TakeEnter() { return false; }

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    CMonitorApp& m_app;
    chart::CChartCtrl* m_chart = nullptr;
    CFlexGrid* m_grid = nullptr;
    QMenuBar* m_menu = nullptr;
    QLineEdit* m_period = nullptr;
    CElemWriteBox* m_write = nullptr;
    std::map<int, QPushButton*> m_buttons;
    bool m_showing = false;

private:
    void ApplyColumnWidths();

    std::unique_ptr<CMonitorModelBase> m_base;
    std::vector<double> m_shares;
    std::map<int, QString> m_widest;
};
