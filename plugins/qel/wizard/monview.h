#pragma once
// The monitoring sheet's windows over their models (monpages.h): the diagram page with its
// status fields, its value list and the lists that start or stop a channel; the PID download
// dialog; the curve page's channel menu; and the wait that keeps the wizard painting while a
// command kind waits for its module.
#include "plugins/qel/wizard/monpages.h"
#include <QDialog>
#include <QHeaderView>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace qel {

// The header of the value list: its items are filled with the highlight colour while the
// station monitors.
class CMonitorHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit CMonitorHeader(QWidget* parent = nullptr);
    void SetHighlight(bool on);
    bool Highlight() const { return m_highlight; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    bool m_highlight = false;
};

class CMonitorChartPage : public QWidget {
    Q_OBJECT
public:
    CMonitorChartPage(CMonitorChartModel::Host host, QWidget* parent = nullptr);
    CMonitorChartModel& Model() { return m_model; }
    QTableWidget* Grid() const { return m_grid; }
    QComboBox* List() const { return m_list; }
    // Takes the record (null: none) and shows its values.
    void SetStation(CVarnConfigData* r);
    // What a click on a cell does (column from 1 for the channels).
    void OpenCell(int row, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Refresh();
    void SizeColumns();

    CMonitorChartModel m_model;
    CMonitorHeader* m_header;
    QTableWidget* m_grid;
    QPlainTextEdit* m_errorInfo;
    QLineEdit* m_rangeError;
    QLineEdit* m_coldEnd;
    QPushButton* m_pid;
    QComboBox* m_list;
    int m_listRow = -1;
    int m_listChannel = -1;
};

class CMonitorPidDlg : public QDialog {
    Q_OBJECT
public:
    CMonitorPidDlg(CMonitorPidModel& model, QWidget* parent = nullptr);
    QLineEdit* Field(int field) const { return m_fields[std::size_t(field)]; }
    QComboBox* Channel() const { return m_channel; }
    void accept() override;

private:
    void Load();

    CMonitorPidModel& m_model;
    QComboBox* m_channel;
    std::array<QLineEdit*, CMonitorPidModel::emFields> m_fields{};
};

// The channel menu of the curve page: a submenu per channel with checkable "Temperature" and
// "Duty Ratio"; choosing one toggles its flag and calls changed.
QMenu* g_MonitorChannelMenu(int channels, std::array<bool, 16>& flags, std::function<void()> changed, QWidget* parent);

}  // namespace qel
