#pragma once
// The configuration sheet's windows over the page models (cfgpages.h): a grid of rows and
// channel columns with a cell editor or list over the current cell and the note under it, the
// alarm page's mode lists and its dead zone and delay, and the save page's buttons.
#include "plugins/qel/wizard/cfgpages.h"
#include <QStackedWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace qel {

class CCfgGridPage : public QWidget {
    Q_OBJECT
public:
    CCfgGridPage(CCfgGridModel& model, QWidget* parent = nullptr);
    CCfgGridModel& Model() { return m_model; }
    QTableWidget* Grid() const { return m_grid; }
    // Builds the columns and cells from the model's station.
    void Refresh();
    // Opens a cell as a click does.
    void OpenCell(int row, int column);
    // A note of a field beside the grid in place of the cell's (empty: the cell's again).
    void ShowNote(const QString& text);
    std::function<void()> onValuesChanged;  // another page may show what changed

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void ShowEditor();
    void CommitEditor();
    void SizeColumns();

    CCfgGridModel& m_model;
    QTableWidget* m_grid;
    QLabel* m_note;
    QLineEdit* m_editor;
    QComboBox* m_list;
};

class CCfgSheet : public QStackedWidget {
    Q_OBJECT
public:
    CCfgSheet(CCfgSaveModel::Host saveHost, QWidget* parent = nullptr);
    ~CCfgSheet() override;
    // Hands the record to the five pages (null: none).
    void SetStation(CVarnConfigData* r);
    CVarnConfigData* Station() const { return m_control.Station(); }
    // The pages show their record's values again (changed from outside the pages); the cell
    // and an open editor stay where they are.
    void ShowValues();
    // The page order: control, channel, multi-stage, alarm, save.
    void SetActivePage(int page);
    // The active page's kill-active check (false: the page stays).
    bool KillActive();
    CCfgGridPage* GridPage(int page) const;
    CCfgSaveModel& SaveModel() { return *m_save; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeAlarmPage();
    QWidget* MakeSavePage();

    CCfgControlModel m_control;
    CCfgChannelModel m_channel;
    CCfgMultiStageModel m_stages;
    CCfgAlarmModel m_alarms;
    std::unique_ptr<CCfgSaveModel> m_save;
    CCfgGridPage* m_pages[4] = {};  // control, channel, multi-stage, alarm
    QComboBox* m_modes[4] = {};
    QSpinBox* m_deadZone = nullptr;
    QSpinBox* m_delay = nullptr;
};

}  // namespace qel
