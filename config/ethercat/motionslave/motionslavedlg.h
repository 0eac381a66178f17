#pragma once
// The motion-slave sheet: a tree-look sheet over CMotionSheetModel with the pages of the axis
// kind (basic, motion parameters, homing, start-up parameters, PDO mapping), and the editor the
// application's opener runs (IMotionSlaveEditor).
#include "config/ethercat/motionslave/motionslavemodel.h"
#include "platform/widgets/propertysheet.h"

#include <memory>

class CServiceRegistry;
class CDrawnPicture;
class CCustomComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class CMotionSlavePage : public CPropertyPage {
    Q_OBJECT
public:
    CMotionSlavePage(const QString& caption, motion::CMotionSheetModel& sheet, motion::CMotionSheetModel::EPage page);
    motion::CMotionSheetModel::EPage Which() const { return m_page; }
    // The controls' values into the page's model (before OK) and back.
    virtual void Pull() {}

protected:
    motion::CMotionSheetModel& m_sheet;

private:
    motion::CMotionSheetModel::EPage m_page;
};

class CMotionSlaveBasePage : public CMotionSlavePage {
    Q_OBJECT
public:
    explicit CMotionSlaveBasePage(motion::CMotionSheetModel& sheet);
    bool OnInitDialog() override;
    bool OnKillActive() override;
    void Pull() override;
    motion::CMotionBaseModel& Model() { return m_sheet.Base(); }

    QLineEdit* m_name = nullptr;
    QLineEdit* m_device = nullptr;
    QSpinBox* m_axisNo = nullptr;
    CCustomComboBox* m_encoderMode = nullptr;
    CCustomComboBox* m_sourceType = nullptr;
    QLineEdit* m_sourceNo = nullptr;
    QRadioButton* m_linear = nullptr;
    QRadioButton* m_rotary = nullptr;
    QLineEdit* m_modulo = nullptr;
    CCustomComboBox* m_unit = nullptr;
    QCheckBox* m_limits = nullptr;
    QLineEdit* m_minPos = nullptr;
    QLineEdit* m_maxPos = nullptr;
    CCustomComboBox* m_mechanism = nullptr;
    CCustomComboBox* m_disc = nullptr;
    QLabel* m_discLabel = nullptr;
    QLabel* m_valueLabel = nullptr;
    QLineEdit* m_value = nullptr;
    QLineEdit* m_pulses = nullptr;
    QLineEdit* m_gearN = nullptr;
    QLineEdit* m_gearM = nullptr;
    QWidget* m_encoderBox = nullptr;
    std::vector<QLabel*> m_unitLabels;
    CDrawnPicture* m_mechanismPicture = nullptr;   // lead screw or disc, as the mechanism list says

private:
    void Push();
    void ApplyRules();
};

class CMotionSlaveOriginPage : public CMotionSlavePage {
    Q_OBJECT
public:
    explicit CMotionSlaveOriginPage(motion::CMotionSheetModel& sheet);
    bool OnInitDialog() override;
    void Pull() override;

    CCustomComboBox* m_method = nullptr;
    QLineEdit* m_speed1 = nullptr;
    QLineEdit* m_speed2 = nullptr;
    CDrawnPicture* m_picture = nullptr;   // the chosen method's homing

private:
    void ShowPicture();
};

class CMotionSlaveDlg : public CTreeSheet {
    Q_OBJECT
public:
    // The sheet on a record; description null when none is stored under the record's key.
    CMotionSlaveDlg(const QString& caption, tagMotionSlave& record, const tagEtherCATCfg* description, bool editable,
                    IHardwareQueryer* queryer, QWidget* parent = nullptr);
    ~CMotionSlaveDlg() override;

    motion::CMotionSheetModel& Model() { return *m_model; }
    // The page of that kind, null when the axis kind does not show it.
    CMotionSlavePage* Page(motion::CMotionSheetModel::EPage page) const;
    void OnOK() override;

private:
    std::unique_ptr<motion::CMotionSheetModel> m_model;
    std::vector<CMotionSlavePage*> m_pages;
};

// Provides IMotionSlaveEditor: CStrovikApp::EditMotionSlave runs the sheet through it.
void g_RegisterMotionSlaveEditor(CServiceRegistry& services);
