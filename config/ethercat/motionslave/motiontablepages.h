#pragma once
// The two grid pages of a servo motion slave: PDO mapping and start-up parameters, and the
// object browser the start-up page opens to add parameters from the drive's dictionary.
#include "config/ethercat/motionslave/motionpdomodel.h"
#include "config/ethercat/motionslave/motionslavedlg.h"
#include "config/ethercat/motionslave/motionstartupmodel.h"

#include <QDialog>
#include <array>

class QTableWidget;
class QPushButton;

class CMotionSlavePDOPage : public CMotionSlavePage {
    Q_OBJECT
public:
    explicit CMotionSlavePDOPage(motion::CMotionSheetModel& sheet);
    bool OnInitDialog() override;
    void Pull() override;
    motion::CMotionPdoModel& Model() { return m_sheet.Pdo(); }

    // index 0 receive, 1 transmit
    std::array<QCheckBox*, 2> m_mappable{};
    std::array<QLineEdit*, 2> m_start{};
    std::array<QPushButton*, 2> m_renumber{};
    std::array<QTableWidget*, 2> m_grids{};

private:
    void Fill(bool transmit);
};

class CEthObjectsDlg : public QDialog {
    Q_OBJECT
public:
    CEthObjectsDlg(const motion::EthObjectMap& dictionary, QWidget* parent = nullptr);
    motion::CEthObjectsModel& Model() { return m_model; }
    // The add button: the fields into the model, then its add.
    bool OnAdd();

    QTableWidget* m_grid = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_index = nullptr;
    QLineEdit* m_subIndex = nullptr;
    QLineEdit* m_bitLen = nullptr;
    QLineEdit* m_value = nullptr;

private:
    void ShowFields();
    motion::CEthObjectsModel m_model;
};

class CMotionSlaveStartupPage : public CMotionSlavePage {
    Q_OBJECT
public:
    explicit CMotionSlaveStartupPage(motion::CMotionSheetModel& sheet);
    bool OnInitDialog() override;
    motion::CMotionStartupModel& Model() { return m_sheet.Startup(); }

    void OnAdd();
    void OnDelete();
    void OnMove(bool up);
    // The browser while it is open (null otherwise).
    CEthObjectsDlg* Browser() const { return m_browser; }

    QTableWidget* m_grid = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;

private:
    void Fill(int current);
    CEthObjectsDlg* m_browser = nullptr;
    bool m_filling = false;
};
